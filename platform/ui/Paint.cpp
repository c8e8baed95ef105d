// Invalidation and painting: update regions, WM_PAINT/WM_ERASEBKGND, device contexts on the
// windows' backing bitmaps with child and sibling clipping, owner-drawn controls, window
// regions and layered-window attributes.

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Surface.h"
#include "platform/ui/Display.h"
#include "platform/ui/Hooks.h"
#include "platform/ui/WindowManager.h"

#include <algorithm>

namespace platform::wm {

namespace {

// Device contexts handed out on windows, with the backing bitmap they draw into kept alive.
struct WindowDC {
    // The window drawn on; null for screen DCs and after ForgetWindowDCs, which makes WindowFromDC
    // return null and ReleaseDC skip the screen notice.
    HWND hwnd = nullptr;
    // Holds the root's backing bitmap the DC draws into, so a DC still out when MakeBacking
    // replaces the backing keeps the old bitmap alive until ReleaseDC.
    std::shared_ptr<gdi::Bitmap> bitmap;
};

// Every DC handed out, keyed by handle; allocated once and never destroyed. Each shown access
// holds S().mutex.
std::map<HDC, WindowDC>& DCs() {
    static auto* dcs = new std::map<HDC, WindowDC>();
    return *dcs;
}

RECT Offset(RECT r, LONG dx, LONG dy) {
    return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// Window rectangle of hwnd in its root window's coordinates.
RECT WindowInRoot(HWND hwnd) {
    // Walks the ancestors, adding each non-root ancestor's position plus its client offset and,
    // for the root, only its client offset, since root coordinates start at the root window's
    // corner. Example: root client at (8, 30), child at x 10 with no frame, grandchild at x 5: dx
    // = 10 + 8 = 18, so the grandchild's left is 23.
    Window* w = Get(hwnd);
    LONG dx = 0;
    LONG dy = 0;
    for (Window* p = w->parent ? Get(w->parent) : nullptr; p;
         p = p->parent ? Get(p->parent) : nullptr) {
        const RECT c = ClientInWindow(*p);
        if (p->parent) {
            dx += p->rect.left + c.left;
            dy += p->rect.top + c.top;
        } else {
            dx += c.left;
            dy += c.top;
        }
    }
    // A top-level window is its own root, so its rectangle starts at (0, 0).
    if (!w->parent) {
        return RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    }
    return Offset(w->rect, dx, dy);
}

// The window's shape in root coordinates; only its part inside within (root coordinates)
// when given: a caller that combines it with a region inside that rectangle needs no more,
// and a skinned window's outline has a band for nearly every row.
gdi::Region ShapeInRoot(HWND hwnd, const RECT* within = nullptr) {
    // w->region is in window coordinates, so the clip rectangle is moved into them for the
    // intersection and the result moved back into root coordinates.
    Window* w = Get(hwnd);
    RECT r = WindowInRoot(hwnd);
    const RECT window = r;
    if (within != nullptr) {
        r = RECT{std::max(r.left, within->left), std::max(r.top, within->top),
                 std::min(r.right, within->right), std::min(r.bottom, within->bottom)};
    }
    if (w->region) {
        gdi::Region shape =
            w->region->Intersect(RECT{r.left - window.left, r.top - window.top,
                                      r.right - window.left, r.bottom - window.top});
        shape.Offset(window.left, window.top);
        return shape;
    }
    return gdi::Region(r);
}

// The part of hwnd's window (or client area) that painting may touch, in root coordinates.
gdi::Region VisibleInRoot(HWND hwnd, bool clientOnly) {
    Window* w = Get(hwnd);
    const RECT wr = WindowInRoot(hwnd);
    // Starts from the window's shape, then is cut down by the client area, the ancestors, the
    // siblings above and, with WS_CLIPCHILDREN, the children.
    gdi::Region visible = ShapeInRoot(hwnd);
    if (clientOnly) {
        visible = visible.Intersect(Offset(ClientInWindow(*w), wr.left, wr.top));
    }
    // Ancestors clip to their client areas and shapes; clip-siblings windows lose the parts
    // covered by siblings above them.
    HWND current = hwnd;
    while (true) {
        Window* c = Get(current);
        if (!c->parent) {
            break;
        }
        Window* p = Get(c->parent);
        // Siblings listed before this window in the parent's children count as above it; the loop
        // stops at the window itself. Each sibling's shape is taken only within the current bounds
        // to keep the regions small.
        if (c->style & WS_CLIPSIBLINGS) {
            for (HWND sibling : p->children) {
                if (sibling == current) {
                    break;
                }
                if (Get(sibling)->style & WS_VISIBLE) {
                    const RECT bounds = visible.Bounds();
                    visible = gdi::Region::Combine(visible, ShapeInRoot(sibling, &bounds),
                                                   gdi::Region::Op::Diff);
                }
            }
        }
        const RECT pr = WindowInRoot(c->parent);
        const RECT bounds = visible.Bounds();
        visible =
            gdi::Region::Combine(visible, ShapeInRoot(c->parent, &bounds), gdi::Region::Op::And);
        // Then clips to the parent's client area, so nothing draws into an ancestor's frame or
        // caption.
        visible = visible.Intersect(Offset(ClientInWindow(*p), pr.left, pr.top));
        current = c->parent;
    }
    // Only direct children are subtracted; their own children lie inside their shapes.
    if (w->style & WS_CLIPCHILDREN) {
        for (HWND child : w->children) {
            if (Get(child)->style & WS_VISIBLE) {
                const RECT bounds = visible.Bounds();
                visible = gdi::Region::Combine(visible, ShapeInRoot(child, &bounds),
                                               gdi::Region::Op::Diff);
            }
        }
    }
    return visible;
}

// Origin of hwnd's client area (or window) in root coordinates.
POINT OriginInRoot(HWND hwnd, bool clientOnly) {
    const RECT wr = WindowInRoot(hwnd);
    if (!clientOnly) {
        return POINT{wr.left, wr.top};
    }
    const RECT c = ClientInWindow(*Get(hwnd));
    return POINT{wr.left + c.left, wr.top + c.top};
}

// Returns a DC whose origin is the window's (or client area's) corner in the root backing and
// whose clip is the visible part, further limited by limitClient. Null for an unknown window or
// when no backing exists or can be made.
HDC MakeDC(HWND hwnd, bool clientOnly, const gdi::Region* limitClient) {
    Lock lock(S().mutex);
    Window* w = Get(hwnd);
    if (!w) {
        return nullptr;
    }
    Window* root = Get(RootOf(hwnd));
    if (root && !root->backing && !root->parent) {
        MakeBacking(*root); // the first drawing on a window that was never shown
    }
    if (!root || !root->backing) {
        return nullptr;
    }
    const POINT origin = OriginInRoot(hwnd, clientOnly);
    gdi::Region clip = VisibleInRoot(hwnd, clientOnly);
    if (limitClient) {
        gdi::Region limit = *limitClient;
        // limitClient is in client (or window) coordinates; moving it by the origin puts it in
        // root coordinates like the clip.
        limit.Offset(origin.x, origin.y);
        clip = gdi::Region::Combine(clip, limit, gdi::Region::Op::And);
    }
    HDC dc = gdi::CreateSurfaceDC(*root->backing, origin, std::move(clip));
    if (dc) {
        // Registered with the backing so ReleaseDC and WindowFromDC can find it and the bitmap
        // stays alive while the DC exists.
        DCs()[dc] = WindowDC{hwnd, root->backing};
    }
    return dc;
}

// A window needs WM_PAINT while its update region is not empty or RDW_INTERNALPAINT has flagged
// it.
bool NeedsPaint(const Window& w) {
    return !w.update.IsEmpty() || w.internalPaint;
}

// Depth-first, a window before its children; a hidden window hides its whole subtree. With a
// filter only that window can match, but the search still descends through others to reach it.
HWND FindInTree(HWND hwnd, DWORD thread, HWND filter) {
    Window* w = Get(hwnd);
    if (!w || !(w->style & WS_VISIBLE)) {
        return nullptr;
    }
    if (w->thread == thread && NeedsPaint(*w) && (!filter || filter == hwnd)) {
        return hwnd;
    }
    for (HWND child : w->children) {
        if (HWND found = FindInTree(child, thread, filter)) {
            return found;
        }
    }
    return nullptr;
}

} // namespace

// MakeBacking does the resize, keeping the contents where old and new sizes overlap.
void ResizeBacking(Window& w) {
    if (!w.backing) {
        return; // made when the window is first shown or drawn on
    }
    MakeBacking(w);
}

void MakeBacking(Window& w) {
    // Negative sizes from an inverted rect become 0.
    const int width = std::max<LONG>(w.rect.right - w.rect.left, 0);
    const int height = std::max<LONG>(w.rect.bottom - w.rect.top, 0);
    // An unchanged size keeps the existing bitmap and what was drawn on it.
    if (w.backing && w.backing->Width() == width && w.backing->Height() == height) {
        return;
    }
    auto bitmap = std::make_shared<gdi::Bitmap>(width, height);
    if (w.backing) {
        // Keep what was drawn where the sizes overlap until the window repaints.
        const int cw = std::min(width, w.backing->Width());
        const int ch = std::min(height, w.backing->Height());
        for (int y = 0; y < ch; ++y) {
            std::copy_n(w.backing->Row(y), cw, bitmap->Row(y));
        }
    }
    // The old bitmap is freed here unless a DC still holds it through WindowDC::bitmap.
    w.backing = std::move(bitmap);
}

// Entries keep their bitmap so outstanding DCs still draw, but no longer name the window.
void ForgetWindowDCs(HWND hwnd) {
    Lock lock(S().mutex);
    for (auto& [dc, entry] : DCs()) {
        if (entry.hwnd == hwnd) {
            entry.hwnd = nullptr; // the DC stays valid (its bitmap is kept) until released
        }
    }
}

// area is in hwnd's client coordinates and is clipped to the client rectangle before being ORed
// into the update region; erase stays pending until BeginPaint or Validate clears it. Windows that
// are hidden or have a hidden ancestor take nothing.
void InvalidateInternal(HWND hwnd, const gdi::Region* clientArea, bool erase, bool children) {
    std::vector<std::pair<HWND, gdi::Region>> childAreas;
    DWORD thread = 0;
    {
        Lock lock(S().mutex);
        Window* w = Get(hwnd);
        if (!w || !IsVisibleChain(hwnd)) {
            return;
        }
        const RECT c = ClientInWindow(*w);
        const RECT client{0, 0, c.right - c.left, c.bottom - c.top};
        gdi::Region area = clientArea ? clientArea->Intersect(client) : gdi::Region(client);
        if (area.IsEmpty()) {
            return;
        }
        w->update = gdi::Region::Combine(w->update, area, gdi::Region::Op::Or);
        w->erasePending = w->erasePending || erase;
        thread = w->thread;
        if (children) {
            for (HWND child : w->children) {
                Window* cw = Get(child);
                if (!(cw->style & WS_VISIBLE)) {
                    continue;
                }
                // Both area and cw->rect are in this window's client coordinates; the offset moves
                // the part into the child's. Example: child rect (10, 10, 110, 60) with client
                // inset (2, 2): parent point (20, 20) becomes (8, 8).
                gdi::Region part = area.Intersect(cw->rect);
                if (part.IsEmpty()) {
                    continue;
                }
                const RECT cc = ClientInWindow(*cw);
                part.Offset(-(cw->rect.left + cc.left), -(cw->rect.top + cc.top));
                childAreas.emplace_back(child, std::move(part));
            }
        }
    }
    // The recursive calls take the lock themselves, so they run after the scope above has released
    // it; each child passes its whole share on to its own children.
    for (auto& [child, part] : childAreas) {
        InvalidateInternal(child, &part, erase, true);
    }
    // Wakes the owning thread so its message loop looks for WM_PAINT.
    if (auto queue = ThreadQueue::Find(thread)) {
        queue->Wake();
    }
}

// Scans topLevels from the end backwards and returns the first window of the thread, in
// depth-first order, that needs painting.
HWND FindWindowToPaint(DWORD thread, HWND filter) {
    Lock lock(S().mutex);
    for (auto it = S().topLevels.rbegin(); it != S().topLevels.rend(); ++it) {
        if (HWND found = FindInTree(*it, thread, filter)) {
            return found;
        }
    }
    return nullptr;
}

} // namespace platform::wm

using namespace platform::wm;
using platform::GetClock;
using platform::ThreadQueue;

namespace {

// Invalidation as the system does it: children are included unless the window clips them,
// and the siblings a non-clipping child paints over are repainted after it.
void Invalidate(HWND hwnd, const gdi::Region* area, bool erase, UINT flags) {
    // Children are included by default; RDW_NOCHILDREN excludes them, RDW_ALLCHILDREN forces them,
    // and otherwise WS_CLIPCHILDREN excludes them.
    bool children = true;
    HWND parent = nullptr;
    std::vector<std::pair<HWND, gdi::Region>> siblings;
    {
        Lock lock(S().mutex);
        Window* w = Get(hwnd);
        if (!w || !IsVisibleChain(hwnd)) {
            return; // nothing of a hidden window is on the screen to be painted again
        }
        if (flags & RDW_NOCHILDREN) {
            children = false;
        } else if (!(flags & RDW_ALLCHILDREN)) {
            children = !(w->style & WS_CLIPCHILDREN);
        }
        parent = w->parent;
        // A window without WS_CLIPSIBLINGS is not clipped by the siblings listed before it, so its
        // painting lands on them; their overlapped parts, moved into the parent's client
        // coordinates and then into each sibling's, are invalidated after it so they paint again
        // on top.
        if (parent && !(w->style & WS_CLIPSIBLINGS)) {
            const RECT c = ClientInWindow(*w);
            gdi::Region inParent =
                area ? *area : gdi::Region(RECT{0, 0, c.right - c.left, c.bottom - c.top});
            inParent.Offset(w->rect.left + c.left, w->rect.top + c.top);
            const RECT bounds = inParent.Bounds();
            for (HWND sibling : Get(parent)->children) {
                if (sibling == hwnd) {
                    break;
                }
                Window* s = Get(sibling);
                // A cheap rectangle test skips siblings that cannot touch the area's bounds before
                // the region intersection.
                if (!(s->style & WS_VISIBLE) || s->rect.left >= bounds.right ||
                    s->rect.right <= bounds.left || s->rect.top >= bounds.bottom ||
                    s->rect.bottom <= bounds.top) {
                    continue;
                }
                gdi::Region part = inParent.Intersect(s->rect);
                if (part.IsEmpty()) {
                    continue;
                }
                const RECT sc = ClientInWindow(*s);
                part.Offset(-(s->rect.left + sc.left), -(s->rect.top + sc.top));
                siblings.emplace_back(sibling, std::move(part));
            }
        }
    }
    // Runs after the lock is released because InvalidateInternal takes it.
    InvalidateInternal(hwnd, area, erase, children);
    for (auto& [sibling, part] : siblings) {
        InvalidateInternal(sibling, &part, erase, true);
    }
}

// A null area clears the whole update region, otherwise only area (client coordinates) is removed.
// erasePending survives while some update remains; internalPaint is always cleared. With children
// the whole subtree is validated after the lock is released.
void Validate(HWND hwnd, const gdi::Region* area, bool children) {
    std::vector<HWND> kids;
    {
        Lock lock(S().mutex);
        Window* w = Get(hwnd);
        if (!w) {
            return;
        }
        w->update =
            area ? gdi::Region::Combine(w->update, *area, gdi::Region::Op::Diff) : gdi::Region();
        if (w->update.IsEmpty()) {
            w->erasePending = false;
        }
        w->internalPaint = false;
        if (children) {
            kids = w->children;
        }
    }
    for (HWND child : kids) {
        Validate(child, nullptr, true);
    }
}

} // namespace

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    if (!hwnd) {
        // The whole screen: every top-level window repaints.
        std::vector<HWND> tops;
        {
            // The list is copied under the lock and each window invalidated after it is released,
            // with RDW_ALLCHILDREN so children repaint even under WS_CLIPCHILDREN.
            Lock lock(S().mutex);
            tops = S().topLevels;
        }
        for (HWND top : tops) {
            Invalidate(top, nullptr, erase != FALSE, RDW_ALLCHILDREN);
        }
        return TRUE;
    }
    if (!IsWindow(hwnd)) {
        return FALSE;
    }
    if (rect) {
        gdi::Region area(*rect);
        Invalidate(hwnd, &area, erase != FALSE, 0);
    } else {
        Invalidate(hwnd, nullptr, erase != FALSE, 0);
    }
    return TRUE;
}

BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase) {
    if (!IsWindow(hwnd)) {
        return FALSE;
    }
    // A handle that is not a known region fails; a null handle invalidates the whole client area.
    const gdi::Region* r = region ? gdi::RegionFromHandle(region) : nullptr;
    if (region && !r) {
        return FALSE;
    }
    Invalidate(hwnd, r, erase != FALSE, 0);
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
    if (!IsWindow(hwnd)) {
        return FALSE;
    }
    if (rect) {
        gdi::Region area(*rect);
        // Only this window is validated; its children keep their update regions.
        Validate(hwnd, &area, false);
    } else {
        Validate(hwnd, nullptr, false);
    }
    return TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
    // Paints the window and then its children now, without going through the queue.
    std::vector<HWND> order;
    {
        Lock lock(S().mutex);
        // Pre-order walk: children are pushed in reverse so the first child in the list is visited
        // first and each parent comes before its children. Hidden windows and those of other
        // threads are skipped along with their subtrees.
        std::vector<HWND> stack{hwnd};
        while (!stack.empty()) {
            HWND h = stack.back();
            stack.pop_back();
            Window* w = Get(h);
            if (!w || !(w->style & WS_VISIBLE) || w->thread != GetCurrentThreadId()) {
                continue;
            }
            order.push_back(h);
            for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
                stack.push_back(*it);
            }
        }
    }
    for (HWND h : order) {
        bool needs = false;
        {
            Lock lock(S().mutex);
            Window* w = Get(h);
            // Checked again just before each dispatch, since painting an earlier window may
            // validate, invalidate or destroy later ones. Only the update region counts here, not
            // internalPaint.
            needs = w && !w->update.IsEmpty();
        }
        if (needs) {
            MSG m;
            m.hwnd = h;
            m.message = WM_PAINT;
            DispatchMessageW(&m);
        }
    }
    // Reports whether the window survived its painting.
    return IsWindow(hwnd);
}

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags) {
    if (!hwnd || !IsWindow(hwnd)) {
        return FALSE;
    }
    // A region takes precedence over a rectangle; a handle that is not a known region leaves area
    // empty, and the whole window is used.
    std::optional<gdi::Region> area;
    if (region) {
        if (const gdi::Region* r = gdi::RegionFromHandle(region)) {
            area = *r;
        }
    } else if (rect) {
        area = gdi::Region(*rect);
    }
    // The steps run in this order: invalidate, flag internal paint, validate, paint now;
    // RDW_ERASENOW also runs the full UpdateWindow.
    if (flags & RDW_INVALIDATE) {
        Invalidate(hwnd, area ? &*area : nullptr, (flags & RDW_ERASE) != 0, flags);
    }
    if (flags & RDW_INTERNALPAINT) {
        Lock lock(S().mutex);
        if (Window* w = Get(hwnd)) {
            w->internalPaint = true;
        }
    }
    if (flags & RDW_VALIDATE) {
        Validate(hwnd, area ? &*area : nullptr, (flags & RDW_ALLCHILDREN) != 0);
    }
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) {
        UpdateWindow(hwnd);
    }
    // Wakes every thread's queue, whichever thread owns the window.
    ThreadQueue::WakeAll();
    return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL) {
    Lock lock(S().mutex);
    Window* w = Get(hwnd);
    if (!w) {
        return FALSE;
    }
    // Bounds of the update region in client coordinates; the erase argument is ignored.
    if (rect) {
        *rect = w->update.Bounds();
    }
    return w->update.IsEmpty() ? FALSE : TRUE;
}

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT paint) {
    if (!paint) {
        return nullptr;
    }
    *paint = PAINTSTRUCT{};
    gdi::Region update;
    bool erase = false;
    {
        Lock lock(S().mutex);
        Window* w = Get(hwnd);
        if (!w) {
            return nullptr;
        }
        const RECT c = ClientInWindow(*w);
        // The pending update, clipped to the client area, becomes paint->rcPaint's source and the
        // DC's clip.
        update = w->update.Intersect(RECT{0, 0, c.right - c.left, c.bottom - c.top});
        erase = w->erasePending;
        // BeginPaint always validates, so WM_PAINT stops once the window painted.
        w->update = gdi::Region();
        w->erasePending = false;
        w->internalPaint = false;
        w->beganPaint = true;
    }
    // A captioned window's frame and caption are drawn with each paint of the window.
    if (HasCaption(hwnd)) {
        // Sent after the lock is released and before the client DC is made.
        SendMessageW(hwnd, WM_NCPAINT, 1, 0);
    }
    HDC dc = MakeDC(hwnd, true, &update);
    paint->hdc = dc;
    paint->rcPaint = update.Bounds();
    paint->fErase = erase ? TRUE : FALSE;
    // fErase tells the caller whether it still must erase: TRUE when WM_ERASEBKGND returned zero,
    // FALSE when the handler erased. Without a DC it keeps the pending flag.
    if (dc && erase) {
        paint->fErase =
            SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
    }
    return dc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* paint) {
    if (!paint || !paint->hdc) {
        return FALSE;
    }
    // ReleaseDC looks the DC up itself, so the window argument is not needed.
    ReleaseDC(nullptr, paint->hdc);
    return TRUE;
}

namespace {
// The screen's DC: good for measuring (fonts, device caps); what is drawn on it goes nowhere,
// as nothing may draw over the windows' backs.
HDC ScreenDC() {
    // Registered with no window and no bitmap, so ReleaseDC accepts and deletes it without
    // notifying the display.
    HDC dc = CreateCompatibleDC(nullptr);
    if (dc) {
        Lock lock(S().mutex);
        DCs()[dc] = WindowDC{};
    }
    return dc;
}
} // namespace

bool platform::wm::HasCaption(HWND hwnd) {
    Lock lock(S().mutex);
    const Window* w = Get(hwnd);
    // WS_CAPTION is two bits and both must be set; only top-level windows count.
    return w != nullptr && w->parent == nullptr && (w->style & WS_CAPTION) == WS_CAPTION;
}

HDC GetDC(HWND hwnd) {
    // Client-area origin and clip; a null window gives the screen DC.
    return hwnd ? MakeDC(hwnd, true, nullptr) : ScreenDC();
}

HDC GetWindowDC(HWND hwnd) {
    // Window origin and a clip that includes the frame and caption.
    return hwnd ? MakeDC(hwnd, false, nullptr) : ScreenDC();
}

int ReleaseDC(HWND, HDC dc) {
    std::shared_ptr<gdi::Bitmap> keep;
    bool shown = false;
    {
        Lock lock(S().mutex);
        auto it = DCs().find(dc);
        if (it == DCs().end()) {
            return 0;
        }
        // The bitmap moves into keep so it is released only after the lock is dropped and the DC
        // deleted.
        keep = std::move(it->second.bitmap);
        // A DC on a hidden window (or one asked for only to make compatible bitmaps) drew
        // nothing that is on the screen: the display is not asked to look.
        shown = it->second.hwnd != nullptr && IsVisibleChain(it->second.hwnd);
        DCs().erase(it);
    }
    // Deletion and the screen notice run outside the lock.
    DeleteDC(dc);
    if (shown) {
        platform::NotifyScreenChanged();
    }
    return 1;
}

HWND WindowFromDC(HDC dc) {
    Lock lock(S().mutex);
    auto it = DCs().find(dc);
    // Null for screen DCs, forgotten windows and DCs not handed out here.
    return it == DCs().end() ? nullptr : it->second.hwnd;
}

BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF key, BYTE alpha, DWORD flags) {
    Lock lock(S().mutex);
    Window* w = Get(hwnd);
    // Only top-level windows with WS_EX_LAYERED take attributes; flags other than LWA_COLORKEY and
    // LWA_ALPHA are dropped.
    if (!w || !(w->exStyle & WS_EX_LAYERED) || w->parent) {
        return FALSE;
    }
    w->colorKey = key;
    w->alpha = alpha;
    w->layeredFlags = flags & (LWA_COLORKEY | LWA_ALPHA);
    platform::NotifyScreenChanged();
    return TRUE;
}

BOOL GetLayeredWindowAttributes(HWND hwnd, COLORREF* key, BYTE* alpha, DWORD* flags) {
    Lock lock(S().mutex);
    Window* w = Get(hwnd);
    // Reading needs only WS_EX_LAYERED; each out pointer may be null.
    if (!w || !(w->exStyle & WS_EX_LAYERED)) {
        return FALSE;
    }
    if (key) {
        *key = w->colorKey;
    }
    if (alpha) {
        *alpha = w->alpha;
    }
    if (flags) {
        *flags = w->layeredFlags;
    }
    return TRUE;
}

int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw) {
    HRGN old = nullptr;
    HWND parent = nullptr;
    RECT area{};
    {
        Lock lock(S().mutex);
        Window* w = Get(hwnd);
        if (!w) {
            return 0;
        }
        // The window takes the handle over: its region is copied into w->region and the handle
        // kept, while an earlier handle is deleted outside the lock unless it is the same one.
        const gdi::Region* r = region ? gdi::RegionFromHandle(region) : nullptr;
        if (region && !r) {
            return 0;
        }
        old = w->regionHandle;
        w->regionHandle = region;
        if (r) {
            w->region = *r;
        } else {
            w->region.reset();
        }
        parent = w->parent;
        area = w->rect;
    }
    if (old && old != region) {
        DeleteObject(old);
    }
    // A new shape may uncover parent area, so the parent is invalidated over the window's
    // rectangle (in its client coordinates) before the window itself.
    if (redraw) {
        if (parent) {
            gdi::Region r(area);
            InvalidateInternal(parent, &r, true, true);
        }
        InvalidateInternal(hwnd, nullptr, true, true);
    }
    // Queues are woken and the display notified whether or not a redraw was asked.
    ThreadQueue::WakeAll();
    platform::NotifyScreenChanged();
    return 1;
}

int GetWindowRgn(HWND hwnd, HRGN region) {
    HRGN own = nullptr;
    {
        Lock lock(S().mutex);
        Window* w = Get(hwnd);
        if (!w || !w->regionHandle || !region) {
            return ERROR;
        }
        own = w->regionHandle;
    }
    // Copies the window's region into the caller's handle and returns CombineRgn's result; ERROR
    // when no region is set or no handle given.
    return CombineRgn(region, own, nullptr, RGN_COPY);
}

// Paints a control once: owner-drawn buttons and statics go to the parent as WM_DRAWITEM; others
// fill with the brush the parent returns for WM_CTLCOLOR*, white when it returns none, and draw
// their window text on one line.
LRESULT platform::PaintControl(HWND hwnd, UINT ownerDrawType) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (!dc) {
        return 0;
    }
    const DWORD style = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE));
    HWND parent = GetParent(hwnd);
    RECT client{};
    GetClientRect(hwnd, &client);
    // Owner drawing applies only when the control kind matches its style: BS_OWNERDRAW for a
    // button, SS_OWNERDRAW for a static.
    const bool ownerDraw = (ownerDrawType == ODT_BUTTON && (style & BS_TYPEMASK) == BS_OWNERDRAW) ||
                           (ownerDrawType == ODT_STATIC && (style & SS_TYPEMASK) == SS_OWNERDRAW);
    if (ownerDraw) {
        DRAWITEMSTRUCT dis;
        dis.CtlType = ownerDrawType;
        dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
        dis.itemAction = ODA_DRAWENTIRE;
        if (ownerDrawType == ODT_BUTTON) {
            const LRESULT state = SendMessageW(hwnd, BM_GETSTATE, 0, 0);
            dis.itemState |= (state & BST_PUSHED) ? ODS_SELECTED : 0;
            dis.itemState |= (state & BST_FOCUS) ? ODS_FOCUS : 0;
        }
        dis.itemState |= (style & WS_DISABLED) ? ODS_DISABLED : 0;
        dis.hwndItem = hwnd;
        dis.hDC = dc;
        dis.rcItem = client;
        // The parent gets the control ID in wParam and the filled DRAWITEMSTRUCT in lParam, as
        // MessageBoxProc reads them.
        SendMessageW(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    } else {
        // Any kind other than button or static asks with WM_CTLCOLOREDIT.
        const UINT query = ownerDrawType == ODT_BUTTON   ? WM_CTLCOLORBTN
                           : ownerDrawType == ODT_STATIC ? WM_CTLCOLORSTATIC
                                                         : WM_CTLCOLOREDIT;
        SetTextColor(dc, RGB(0, 0, 0));
        auto brush = reinterpret_cast<HBRUSH>(parent ? SendMessageW(parent, query,
                                                                    reinterpret_cast<WPARAM>(dc),
                                                                    reinterpret_cast<LPARAM>(hwnd))
                                                     : 0);
        if (!brush) {
            brush = reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        }
        FillRect(dc, &client, brush);
        auto font = reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0));
        HGDIOBJ oldFont = font ? SelectObject(dc, ToGdiObj(font)) : nullptr;
        const int length = GetWindowTextLengthW(hwnd);
        if (length > 0) {
            std::u16string text(static_cast<size_t>(length) + 1, u'\0');
            GetWindowTextW(hwnd, text.data(), length + 1);
            SetBkMode(dc, TRANSPARENT);
            // Buttons are centred; statics follow SS_CENTER or SS_RIGHT and are otherwise
            // left-aligned.
            UINT format = DT_SINGLELINE | DT_VCENTER;
            if (ownerDrawType == ODT_BUTTON) {
                format |= DT_CENTER;
            } else if (ownerDrawType == ODT_STATIC && (style & SS_TYPEMASK) == SS_CENTER) {
                format |= DT_CENTER;
            } else if (ownerDrawType == ODT_STATIC && (style & SS_TYPEMASK) == SS_RIGHT) {
                format |= DT_RIGHT;
            }
            DrawTextW(dc, text.c_str(), length, &client, format);
        }
        if (oldFont) {
            SelectObject(dc, oldFont);
        }
    }
    // EndPaint releases the DC from BeginPaint, which notifies the display when the window is
    // visible.
    EndPaint(hwnd, &ps);
    return 0;
}

void platform::PaintNonClient(HWND hwnd) {
    // The frame and caption colours of every captioned window: the skin's dark blue, white
    // title text.
    constexpr COLORREF kFrame = RGB(0x2F, 0x3E, 0x52);
    constexpr COLORREF kTitle = RGB(0xFF, 0xFF, 0xFF);
    if (!wm::HasCaption(hwnd)) {
        return;
    }
    RECT window{};
    RECT client{};
    GetWindowRect(hwnd, &window);
    GetClientRect(hwnd, &client);
    // The client origin in screen coordinates, taken against the window rectangle, gives the
    // client area's place in window coordinates.
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    const LONG width = window.right - window.left;
    const LONG height = window.bottom - window.top;
    // The client area in window coordinates: everything around it is frame and caption.
    const RECT inner{origin.x - window.left, origin.y - window.top,
                     origin.x - window.left + client.right, origin.y - window.top + client.bottom};
    HDC dc = GetWindowDC(hwnd);
    if (!dc) {
        return;
    }
    HBRUSH frame = CreateSolidBrush(kFrame);
    // The four bands around the client area. Example: window at (100, 100), 300 x 200, client
    // origin (108, 130), client 284 x 162: inner is (8, 30, 292, 192), top band 30 tall, bottom
    // band 8, side bands 8 wide.
    const RECT bands[] = {{0, 0, width, inner.top},
                          {0, inner.bottom, width, height},
                          {0, inner.top, inner.left, inner.bottom},
                          {inner.right, inner.top, width, inner.bottom}};
    for (const RECT& band : bands) {
        // Empty bands, such as a frame side of zero width, are skipped.
        if (band.right > band.left && band.bottom > band.top) {
            FillRect(dc, &band, frame);
        }
    }
    DeleteObject(frame);
    const int length = GetWindowTextLengthW(hwnd);
    if (length > 0) {
        std::u16string title(static_cast<size_t>(length) + 1, u'\0');
        GetWindowTextW(hwnd, title.data(), length + 1);
        // The title sits in the top band, inset 6 pixels from the client's left and right, cut
        // with an ellipsis when too long.
        RECT bar{inner.left + 6, 0, inner.right - 6, inner.top};
        HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, kTitle);
        DrawTextW(dc, title.c_str(), length, &bar,
                  DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
        SelectObject(dc, oldFont);
    }
    // Releasing the window DC notifies the display when the window is visible.
    ReleaseDC(hwnd, dc);
}

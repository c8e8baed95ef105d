// The X window sync: the X windows made, changed and stacked to match the top-level windows
// (position, size, title, icon, opacity, shape, pixels, map state), each thread's windows from
// that thread's message loop.

#include "platform/base/StartMarks.h"
#include "platform/base/WideChar.h"
#include "platform/ui/ThreadQueue.h"
#include "platform/ui/WindowManager.h"
#include "platform/ui/x11/X11WindowIcon.h"
#include "platform/ui/x11/X11WindowSearch.h"
#include "platform/ui/x11/X11WindowShape.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

// Last: it includes Xlib.
#include "platform/ui/x11/X11DisplayImpl.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

namespace platform {

namespace {

// Popups that belong to another window (menus, drop-down lists, tooltips) and tool windows
// bypass the window manager; other top-level windows are managed (and left undecorated: they
// draw their own frame).
bool WantsOverrideRedirect(const wm::Window& w) {
    const bool popup = (w.style & WS_POPUP) != 0;
    const bool caption = (w.style & WS_CAPTION) == WS_CAPTION;
    return popup && !caption && (w.owner != nullptr || (w.exStyle & WS_EX_TOOLWINDOW) != 0);
}

// Only the thread that owns a window reads its pixels: it is the thread that paints them,
// and it synchronises between messages, never in the middle of drawing.
x11::Snapshot TakeSnapshot(const wm::Window& w, DWORD thread) {
    x11::Snapshot s;
    s.hwnd = w.hwnd;
    s.own = w.thread == thread;
    if (!s.own) {
        return s;
    }
    s.owner = w.owner;
    s.rect = w.rect;
    s.shown = (w.style & WS_VISIBLE) && !(w.style & WS_MINIMIZE);
    s.minimized = (w.style & WS_VISIBLE) && (w.style & WS_MINIMIZE);
    s.overrideRedirect = WantsOverrideRedirect(w);
    s.topmost = (w.exStyle & WS_EX_TOPMOST) != 0;
    s.toolWindow = (w.exStyle & WS_EX_TOOLWINDOW) != 0;
    s.clickThrough = (w.exStyle & WS_EX_LAYERED) && (w.exStyle & WS_EX_TRANSPARENT);
    s.region = w.region;
    if (w.exStyle & WS_EX_LAYERED) {
        if (w.layeredFlags & LWA_COLORKEY) {
            s.key = w.colorKey;
        }
        if (w.layeredFlags & LWA_ALPHA) {
            s.alpha = w.alpha;
        }
    }
    s.title = w.text;
    s.className = w.cls ? w.cls->name : std::u16string();
    for (const char16_t* slot : {u"platform.icon.big", u"platform.icon.small"}) {
        auto icon = w.props.find(slot);
        if (s.icon == nullptr && icon != w.props.end()) {
            s.icon = static_cast<HICON>(icon->second);
        }
    }
    if (s.icon == nullptr && w.cls) {
        s.icon = w.cls->wc.hIcon;
    }
    if (!s.shown) {
        return s; // hidden windows keep what the X window last showed
    }
    s.backing = w.backing;
    s.width = s.backing->Width();
    s.height = s.backing->Height();
    return s;
}

int ClampSize(LONG v) {
    return std::clamp(static_cast<int>(v), 1, 32767);
}

} // namespace

void X11Display::Impl::DestroyXWindow(x11::XWin& x) {
    textInput.Detach(x.xid);
    x.pixels.Release(dpy);
    XDestroyWindow(dpy, x.xid);
    XFreeColormap(dpy, x.colormap);
}

void X11Display::Impl::CreateXWindow(const x11::Snapshot& s, x11::XWin& x) {
    XSetWindowAttributes attrs{};
    attrs.override_redirect = s.overrideRedirect ? True : False;
    attrs.background_pixmap = None;
    attrs.border_pixel = 0;
    attrs.colormap = XCreateColormap(dpy, root, visual, AllocNone);
    attrs.event_mask = x11::kWindowEvents;
    const ::Window xid = XCreateWindow(
        dpy, root, static_cast<int>(s.rect.left), static_cast<int>(s.rect.top),
        static_cast<unsigned>(ClampSize(s.rect.right - s.rect.left)),
        static_cast<unsigned>(ClampSize(s.rect.bottom - s.rect.top)), 0, depth, InputOutput, visual,
        CWOverrideRedirect | CWBackPixmap | CWBorderPixel | CWColormap | CWEventMask, &attrs);
    x.xid = xid;
    textInput.Attach(xid);
    x.colormap = attrs.colormap; // freed with the window: freeing it now would unset it
    if (s.clickThrough) {
        // An empty input shape: clicks reach the windows below, as for a transparent layered
        // window.
        XShapeCombineRectangles(dpy, xid, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
    }

    Atom protocols[] = {wmDelete};
    XSetWMProtocols(dpy, xid, protocols, 1);
    XClassHint cls{};
    char resName[] = "borvanta";
    char resClass[] = "Borvanta";
    cls.res_name = resName;
    cls.res_class = resClass;
    XSetClassHint(dpy, xid, &cls);
    // Found by class from other processes (a second start raising the first).
    x11::PublishWindowClass(dpy, xid, s.className);
    // Ask the window manager to keep the position the program chose.
    XSizeHints hints{};
    hints.flags = USPosition | PPosition | USSize | PSize;
    hints.x = static_cast<int>(s.rect.left);
    hints.y = static_cast<int>(s.rect.top);
    hints.width = ClampSize(s.rect.right - s.rect.left);
    hints.height = ClampSize(s.rect.bottom - s.rect.top);
    XSetWMNormalHints(dpy, xid, &hints);
    {
        // No window-manager frame: every window draws its own (a captioned window its
        // caption bar, which drags it), so the frame is the same with or without a window
        // manager and never doubled. flags = decorations, functions = 0, decorations = none
        long motif[5] = {2, 0, 0, 0, 0};
        XChangeProperty(dpy, xid, motifHints, motifHints, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(motif), 5);
    }
    // Initial window-manager state: topmost windows stay above others, tool windows stay
    // out of the task bar.
    std::vector<Atom> states;
    if (s.topmost) {
        states.push_back(netWmStateAbove);
    }
    if (s.toolWindow) {
        states.push_back(netWmStateSkipTaskbar);
    }
    if (!states.empty()) {
        XChangeProperty(dpy, xid, netWmState, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(states.data()),
                        static_cast<int>(states.size()));
    }
    if (s.owner) {
        auto it = windows.find(s.owner);
        if (it != windows.end()) {
            XSetTransientForHint(dpy, xid, it->second.xid);
        }
    }
}

void X11Display::Impl::SetInitialState(x11::XWin& x, int state) {
    XWMHints hints{};
    hints.flags = StateHint | InputHint;
    hints.input = True;
    hints.initial_state = state;
    XSetWMHints(dpy, x.xid, &hints);
    x.iconicHint = state == IconicState;
}

void X11Display::Impl::SyncWindow(x11::Snapshot& s, x11::XWin& x, bool created) {
    if (!created && (s.rect.left != x.rect.left || s.rect.top != x.rect.top ||
                     s.rect.right != x.rect.right || s.rect.bottom != x.rect.bottom)) {
        XMoveResizeWindow(dpy, x.xid, static_cast<int>(s.rect.left), static_cast<int>(s.rect.top),
                          static_cast<unsigned>(ClampSize(s.rect.right - s.rect.left)),
                          static_cast<unsigned>(ClampSize(s.rect.bottom - s.rect.top)));
    }
    x.rect = s.rect;

    if (created || s.alpha != x.alpha) {
        if (s.alpha == 255) {
            XDeleteProperty(dpy, x.xid, opacity);
        } else {
            unsigned long value = static_cast<unsigned long>(s.alpha) * 0xFFFFFFFFul / 255ul;
            XChangeProperty(dpy, x.xid, opacity, XA_CARDINAL, 32, PropModeReplace,
                            reinterpret_cast<unsigned char*>(&value), 1);
        }
        x.alpha = s.alpha;
    }
    if (created || s.title != x.title) {
        const std::string utf8 = ToUtf8(s.title);
        XStoreName(dpy, x.xid, utf8.c_str());
        XChangeProperty(dpy, x.xid, netWmName, utf8String, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(utf8.data()),
                        static_cast<int>(utf8.size()));
        x.title = s.title;
    }
    if (created || s.icon != x.icon) {
        x11::PublishWindowIcon(dpy, x.xid, s.icon);
        x.icon = s.icon;
    }

    if (!s.shown) {
        if (s.minimized && !s.overrideRedirect) {
            // Minimized windows go to the window manager's icons (task bar), not away.
            if (!x.iconic) {
                x.stateSerial = NextRequest(dpy);
                if (x.mapped) {
                    XIconifyWindow(dpy, x.xid, screen);
                } else {
                    SetInitialState(x, IconicState);
                    XMapWindow(dpy, x.xid);
                }
                x.mapped = true;
                x.iconic = true;
            }
            return;
        }
        if (x.mapped) {
            x.stateSerial = NextRequest(dpy);
            if (s.overrideRedirect) {
                XUnmapWindow(dpy, x.xid);
            } else {
                XWithdrawWindow(dpy, x.xid, screen);
            }
            x.mapped = false;
            x.iconic = false;
        }
        return;
    }
    if (x.iconic) {
        // Restored: mapping an iconic window makes it normal again.
        x.stateSerial = NextRequest(dpy);
        XMapWindow(dpy, x.xid);
        x.iconic = false;
        x.forcePush = true;
    }

    const bool sized = created || s.width != x.width || s.height != x.height;
    // Only the rows that differ from what the server got are sent again.
    const x11::WindowPixels::Rows rows = x.pixels.Changed(*s.backing);
    const bool pixelsChanged = sized || !rows.empty();
    // Shape: window region and colour key; the key's part changes with the pixels.
    // The runs of every row are kept: new pixels change only their own rows' runs, and a shape
    // that comes out the same is not sent again.
    const bool wantShape = s.region.has_value() || s.key.has_value();
    const bool wholeShape = created || sized || s.region != x.region || s.key != x.key ||
                            !x.shaped || x.shapeRuns.size() != static_cast<size_t>(s.height);
    if (wantShape && (wholeShape || (s.key && pixelsChanged))) {
        if (wholeShape) {
            x.shapeRuns.clear();
        }
        const x11::ShapeSource source{*s.backing, s.region, s.key};
        if (x11::UpdateRowRuns(source, wholeShape ? x11::WindowPixels::All(*s.backing) : rows,
                               x.shapeRuns) ||
            wholeShape) {
            std::vector<XRectangle> rects;
            for (const x11::ShapeRectangle& r : x11::ShapeRectangles(x.shapeRuns)) {
                rects.push_back(XRectangle{r.x, r.y, r.width, r.height});
            }
            XShapeCombineRectangles(dpy, x.xid, ShapeBounding, 0, 0, rects.data(),
                                    static_cast<int>(rects.size()), ShapeSet, YXBanded);
        }
        x.shaped = true;
    } else if (!wantShape && x.shaped) {
        XShapeCombineMask(dpy, x.xid, ShapeBounding, 0, 0, None, ShapeSet);
        x.shaped = false;
        x.shapeRuns.clear();
    }
    x.region = s.region;
    x.key = s.key;

    if (!x.mapped) {
        if (x.iconicHint) {
            SetInitialState(x, NormalState);
        }
        x.stateSerial = NextRequest(dpy);
        XMapWindow(dpy, x.xid);
        x.mapped = true;
        x.forcePush = true;
    }
    // Pixels drawn into an unmapped window are lost: push once it is mapped.
    if (x.mapped && (pixelsChanged || x.forcePush)) {
        x.pixels.Put(dpy, visual, depth, x.xid, *s.backing,
                     x.forcePush ? x11::WindowPixels::All(*s.backing) : rows, sharedMemory);
        x.width = s.width;
        x.height = s.height;
        x.forcePush = false;
        pixelsPut = true;
    }
}

void X11Display::Impl::ScheduleSyncs() {
    std::set<DWORD> threads;
    {
        wm::Lock lock(wm::S().mutex);
        for (HWND h : wm::S().topLevels) {
            if (const wm::Window* w = wm::Get(h)) {
                threads.insert(w->thread);
            }
        }
    }
    for (DWORD thread : threads) {
        ScheduleSync(thread);
    }
}

bool X11Display::Impl::ScheduleSync(DWORD thread) {
    {
        std::lock_guard pendingLock(pendingMutex);
        if (!syncPending.insert(thread).second) {
            return true; // one is on its way
        }
    }
    std::weak_ptr<Impl> weak = self;
    auto run = [weak, thread] {
        if (auto impl = weak.lock()) {
            {
                std::lock_guard pendingLock(impl->pendingMutex);
                impl->syncPending.erase(thread);
            }
            impl->PaintBeforeMapping();
            impl->Sync();
        }
    };
    if (!PostThreadCallback(thread, run)) {
        std::lock_guard pendingLock(pendingMutex);
        syncPending.erase(thread);
        return false;
    }
    return true;
}

bool X11Display::Impl::SyncInOwnLoop() {
    if (x11::t_isReader) {
        return false;
    }
    const DWORD thread = GetCurrentThreadId();
    {
        wm::Lock lock(wm::S().mutex);
        bool any = false;
        for (HWND h : wm::S().topLevels) {
            const wm::Window* w = wm::Get(h);
            if (w == nullptr) {
                continue;
            }
            if (w->thread != thread) {
                return false; // another thread's windows may need it too
            }
            any = true;
        }
        if (!any) {
            return false; // a window that went: the reader takes its X window away
        }
    }
    return ScheduleSync(thread);
}

void X11Display::Impl::PaintBeforeMapping() {
    const DWORD thread = GetCurrentThreadId();
    std::vector<HWND> shown;
    {
        wm::Lock lock(wm::S().mutex);
        for (HWND h : wm::S().topLevels) {
            const wm::Window* w = wm::Get(h);
            if (w && w->thread == thread && (w->style & WS_VISIBLE) && !w->update.IsEmpty()) {
                shown.push_back(h);
            }
        }
    }
    std::vector<HWND> first;
    {
        std::lock_guard lock(xMutex);
        for (HWND h : shown) {
            auto it = windows.find(h);
            if (it == windows.end() || !it->second.mapped) {
                first.push_back(h);
            }
        }
    }
    for (HWND h : first) {
        UpdateWindow(h);
    }
}

void X11Display::Impl::Sync() {
    WaitForExtensions();
    std::lock_guard syncLock(syncMutex);
    // For the start's marks: the window's painting ends here, its X side begins.
    const std::optional<StartMarkTime> begun =
        !firstFrameMarked && StartMarksWanted() ? std::optional(StartMarkClock()) : std::nullopt;
    std::vector<x11::Snapshot> snaps;
    {
        const DWORD thread = GetCurrentThreadId();
        wm::Lock lock(wm::S().mutex);
        for (HWND h : wm::S().topLevels) {
            const wm::Window* w = wm::Get(h);
            if (w && w->backing && !w->destroying) {
                snaps.push_back(TakeSnapshot(*w, thread));
            }
        }
    }
    std::lock_guard lock(xMutex);
    if (!dpy) {
        return;
    }
    // Windows that are gone.
    for (auto it = windows.begin(); it != windows.end();) {
        const bool alive = std::any_of(snaps.begin(), snaps.end(),
                                       [&](const x11::Snapshot& s) { return s.hwnd == it->first; });
        if (alive) {
            ++it;
            continue;
        }
        byXid.erase(it->second.xid);
        DestroyXWindow(it->second);
        it = windows.erase(it);
    }
    // X windows are made when first needed: for windows shown (or minimized) and the owners
    // of those (a popup names its owner's X window). A window that was never shown, such as a
    // popup created ahead of its use, costs the server nothing.
    std::set<HWND> wanted;
    for (const x11::Snapshot& s : snaps) {
        if (!s.own || !(s.shown || s.minimized)) {
            continue;
        }
        for (HWND h = s.hwnd; h != nullptr && wanted.insert(h).second;) {
            auto owner = std::find_if(snaps.begin(), snaps.end(),
                                      [h](const x11::Snapshot& o) { return o.hwnd == h; });
            h = owner != snaps.end() && owner->own ? owner->owner : nullptr;
        }
    }
    // Owners first, so that a popup can name its owner's X window.
    for (auto it = snaps.rbegin(); it != snaps.rend(); ++it) {
        if (!it->own) {
            continue;
        }
        auto found = windows.find(it->hwnd);
        const bool created = found == windows.end();
        if (created && wanted.count(it->hwnd) == 0) {
            continue;
        }
        if (created) {
            x11::XWin x;
            CreateXWindow(*it, x);
            x.overrideRedirect = it->overrideRedirect;
            byXid[x.xid] = it->hwnd;
            found = windows.emplace(it->hwnd, std::move(x)).first;
        }
        SyncWindow(*it, found->second, created);
    }
    // Stacking order of the shown windows, topmost first.
    std::vector<::Window> order;
    std::vector<bool> bypassing; // override-redirect, by place in order
    for (const x11::Snapshot& s : snaps) {
        auto x = windows.find(s.hwnd);
        if (x != windows.end() && x->second.mapped) {
            order.push_back(x->second.xid);
            bypassing.push_back(x->second.overrideRedirect);
        }
    }
    if (order != stacking && !order.empty()) {
        if (stacking.empty() || order.front() != stacking.front()) {
            XRaiseWindow(dpy, order.front());
        }
        // A window manager puts the windows it manages into frames of its own, while the
        // override-redirect ones stay children of the root: stacking one kind against the
        // other would name a window that is no sibling (BadMatch). Each run of one kind is
        // restacked on its own. Managed windows are each in a frame of their own too, so
        // they are stacked the way a client asks a window manager to: Xlib's
        // XReconfigureWMWindow takes the server's BadMatch and sends the request to the
        // root window instead (without a window manager the plain request succeeds).
        size_t begin = 0;
        while (begin < order.size()) {
            size_t end = begin + 1;
            while (end < order.size() && bypassing[end] == bypassing[begin]) {
                ++end;
            }
            if (end - begin > 1 && bypassing[begin]) {
                XRestackWindows(dpy, order.data() + begin, static_cast<int>(end - begin));
            } else if (end - begin > 1) {
                for (size_t i = begin + 1; i < end; ++i) {
                    XWindowChanges below{};
                    below.sibling = order[i - 1];
                    below.stack_mode = Below;
                    XReconfigureWMWindow(dpy, order[i], DefaultScreen(dpy), CWSibling | CWStackMode,
                                         &below);
                }
            }
            begin = end;
        }
    }
    stacking = std::move(order);
    XFlush(dpy);
    if (begun && pixelsPut) {
        MarkStartAt("paint", *begun);
        MarkStart("frame");
        firstFrameMarked = true;
    }
    if (!x11::t_isReader) {
        // Writing may have read events into Xlib's queue, where the reader's poll cannot see
        // them.
        Wake();
    }
}

} // namespace platform

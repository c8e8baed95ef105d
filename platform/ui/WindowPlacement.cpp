// Where windows are and whether they show: showing, hiding and enabling them, their position,
// size and stacking order, their frame, and window, client and screen coordinates.

#include "platform/gdi/Gdi.h"
#include "platform/ui/Display.h"
#include "platform/ui/ThreadQueue.h"
#include "platform/ui/WindowInternal.h"
#include "platform/ui/WindowManager.h"

#include <algorithm>

namespace platform::wm {

namespace {

// The caption bar's height, added above the client area only when both bits of WS_CAPTION are set.
constexpr LONG kCaptionHeight = 20;

// A thick frame wins over a dialog frame, which wins over a plain border, so only one width
// applies: a style with both WS_THICKFRAME and WS_BORDER gets 4.
LONG BorderWidth(DWORD style) {
    if (style & WS_THICKFRAME) {
        return 4;
    }
    if (style & WS_DLGFRAME) {
        return 3;
    }
    if (style & WS_BORDER) {
        return 1;
    }
    return 0;
}

} // namespace

// Insets the window rectangle by the border on every side and by the caption at the top. The max
// calls keep right >= left and bottom >= top when a window is smaller than its frame. Example: a
// 100x50 window with WS_CAPTION and WS_THICKFRAME gives {4, 24, 96, 46}.
RECT ClientInWindow(const Window& w) {
    const LONG width = w.rect.right - w.rect.left;
    const LONG height = w.rect.bottom - w.rect.top;
    const LONG border = BorderWidth(w.style);
    // The whole mask is compared because WS_CAPTION is WS_BORDER | WS_DLGFRAME, so a window with
    // WS_BORDER alone gets no caption.
    const LONG caption = (w.style & WS_CAPTION) == WS_CAPTION ? kCaptionHeight : 0;
    RECT client{border, border + caption, std::max(border, width - border),
                std::max(border + caption, height - border)};
    return client;
}

// Walks up through the parents, adding each one's position and client offset. A window's rect is
// relative to its parent's client area, and a top-level window's rect is in screen coordinates.
// Call with the lock held; an unknown handle gives {0, 0}.
POINT ClientOrigin(HWND hwnd) {
    POINT origin{};
    Window* w = Get(hwnd);
    while (w) {
        const RECT client = ClientInWindow(*w);
        origin.x += w->rect.left + client.left;
        origin.y += w->rect.top + client.top;
        w = w->parent ? Get(w->parent) : nullptr;
    }
    return origin;
}

} // namespace platform::wm

using namespace platform::wm;
using platform::ThreadQueue;

// Returns whether the window was visible before the call. Messages and invalidation run outside
// the lock because CallProc needs it released. The window is looked up again after WM_SHOWWINDOW
// because the procedure may have destroyed it.
BOOL ShowWindow(HWND hwnd, int cmd) {
    bool wasVisible = false;
    bool show = cmd != SW_HIDE;
    bool topLevel = false;
    {
        Lock lock(S().mutex);
        Window* w = Get(hwnd);
        if (!w) {
            return FALSE;
        }
        wasVisible = (w->style & WS_VISIBLE) != 0;
        topLevel = w->parent == nullptr;
        // The minimize bit changes before the visibility check. SW_MINIMIZE on a visible window
        // therefore only changes the style, and it also skips activation below.
        if (cmd == SW_MINIMIZE || cmd == SW_SHOWMINIMIZED) {
            w->style |= WS_MINIMIZE;
        } else if (cmd == SW_RESTORE || cmd == SW_SHOWNORMAL) {
            w->style &= ~WS_MINIMIZE;
        }
    }
    if (wasVisible != show) {
        // WM_SHOWWINDOW is sent before WS_VISIBLE changes, so the procedure still sees the old
        // visibility.
        CallProc(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
        HWND parent = nullptr;
        RECT area{};
        {
            Lock lock(S().mutex);
            Window* w = Get(hwnd);
            if (!w) {
                return FALSE;
            }
            if (show) {
                w->style |= WS_VISIBLE;
                // A top-level window gets its backing bitmap the first time it is shown.
                if (!w->parent && !w->backing) {
                    MakeBacking(*w);
                }
            } else {
                w->style &= ~WS_VISIBLE;
            }
            parent = w->parent;
            area = w->rect;
        }
        // Showing invalidates the window and its children. Hiding a child invalidates the area it
        // covered in its parent. Hiding a top-level window invalidates nothing here.
        if (show) {
            InvalidateInternal(hwnd, nullptr, true, true);
        } else if (parent) {
            gdi::Region r(area);
            InvalidateInternal(parent, &r, true, true);
        }
        // Focus inside a window being hidden moves to the window's parent. For a top-level window
        // that parent is null, so the focus is cleared.
        if (!show) {
            HWND focus = GetFocus();
            if (focus && (focus == hwnd || IsChild(hwnd, focus))) {
                SetFocus(parent);
            }
        }
        ThreadQueue::WakeAll();
        // The screen change is reported for top-level windows and for children whose whole parent
        // chain is visible.
        bool onScreen = topLevel;
        if (!topLevel) {
            // A child of a hidden window changes nothing on the screen.
            Lock lock(S().mutex);
            onScreen = parent != nullptr && IsVisibleChain(parent);
        }
        if (onScreen) {
            platform::NotifyScreenChanged();
        }
    }
    // Showing a top-level window activates it unless the command says not to, or the window is
    // minimized, disabled or WS_EX_NOACTIVATE. This also runs when the window was already visible,
    // so SW_SHOW on a visible inactive window activates it.
    if (topLevel && show && cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE &&
        cmd != SW_SHOWMINIMIZED && cmd != SW_MINIMIZE) {
        bool noActivate = false;
        {
            Lock lock(S().mutex);
            Window* w = Get(hwnd);
            noActivate = !w || (w->exStyle & WS_EX_NOACTIVATE) || (w->style & WS_DISABLED);
        }
        if (!noActivate && GetActiveWindow() != hwnd) {
            Activate(hwnd, WA_ACTIVE);
        }
    }
    return wasVisible ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
    Lock lock(S().mutex);
    return IsVisibleChain(hwnd) ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd) {
    Lock lock(S().mutex);
    Window* w = Get(hwnd);
    return w && (w->style & WS_MINIMIZE) ? TRUE : FALSE;
}

// Returns whether the window was disabled before. Asking for the state it already has sends no
// message at all.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
    bool wasDisabled = false;
    {
        Lock lock(S().mutex);
        Window* w = Get(hwnd);
        if (!w) {
            return FALSE;
        }
        wasDisabled = (w->style & WS_DISABLED) != 0;
        if (wasDisabled == !enable) {
            return wasDisabled ? TRUE : FALSE;
        }
    }
    if (!enable) {
        // The window being disabled is told to cancel modes (its default processing releases
        // the capture it holds) and loses the focus.
        SendMessageW(hwnd, WM_CANCELMODE, 0, 0);
        // The focus check runs before the disabled bit is set, and SetFocus(nullptr) clears it
        // whether the focus is on the window or on any descendant.
        HWND focus = GetFocus();
        if (focus && (focus == hwnd || IsChild(hwnd, focus))) {
            SetFocus(nullptr);
        }
    }
    {
        Lock lock(S().mutex);
        Window* w = Get(hwnd);
        if (!w) {
            return FALSE;
        }
        if (enable) {
            w->style &= ~WS_DISABLED;
        } else {
            w->style |= WS_DISABLED;
        }
    }
    // WM_ENABLE is sent after the style bit changes, so IsWindowEnabled inside the handler already
    // answers the new state.
    SendMessageW(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
    Lock lock(S().mutex);
    Window* w = Get(hwnd);
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

// repaint FALSE becomes SWP_NOREDRAW; z-order and activation are left alone.
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    return SetWindowPos(hwnd, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0u : SWP_NOREDRAW));
}

// Changes the rectangle and z-order under the lock, then sends WM_NCCALCSIZE, WM_MOVE and WM_SIZE
// without it, then invalidates and shows or hides. It answers TRUE for every known window.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    bool moved = false;
    bool sized = false;
    HWND parent = nullptr;
    RECT oldRect{};
    RECT newRect{};
    {
        Lock lock(S().mutex);
        Window* w = Get(hwnd);
        if (!w) {
            return FALSE;
        }
        oldRect = w->rect;
        newRect = oldRect;
        if (!(flags & SWP_NOMOVE)) {
            // The position is clamped and the old size kept; a size given below is measured from
            // the new left and top. Example: x = 40000 becomes 32767, and with width 100 the right
            // edge is 32867.
            x = ClampPosition(x);
            y = ClampPosition(y);
            newRect.right = x + (oldRect.right - oldRect.left);
            newRect.bottom = y + (oldRect.bottom - oldRect.top);
            newRect.left = x;
            newRect.top = y;
        }
        if (!(flags & SWP_NOSIZE)) {
            newRect.right = newRect.left + ClampSize(cx);
            newRect.bottom = newRect.top + ClampSize(cy);
        }
        // Both flags compare old with new, so a call that changes nothing sends neither WM_MOVE
        // nor WM_SIZE.
        moved = newRect.left != oldRect.left || newRect.top != oldRect.top;
        sized = (newRect.right - newRect.left) != (oldRect.right - oldRect.left) ||
                (newRect.bottom - newRect.top) != (oldRect.bottom - oldRect.top);
        w->rect = newRect;
        parent = w->parent;
        // Only top-level windows own a backing bitmap, so only they resize one.
        if (sized && !parent) {
            ResizeBacking(*w);
        }
        if (!(flags & SWP_NOZORDER)) {
            // The window is taken out of its sibling list and put back in. HWND_BOTTOM puts it at
            // the end. HWND_TOP, HWND_TOPMOST and HWND_NOTOPMOST put it at the front, except that
            // a non-topmost top-level window goes before the first non-topmost one, under all
            // topmost windows. Any other handle places it right after that sibling, or at the
            // front when that sibling is not in the list.
            auto& list = parent ? Get(parent)->children : S().topLevels;
            if (insertAfter == HWND_TOPMOST) {
                w->exStyle |= WS_EX_TOPMOST;
            } else if (insertAfter == HWND_NOTOPMOST) {
                w->exStyle &= ~WS_EX_TOPMOST;
            }
            std::erase(list, hwnd);
            auto pos = list.begin();
            if (insertAfter == HWND_BOTTOM) {
                pos = list.end();
            } else if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST ||
                       insertAfter == HWND_NOTOPMOST) {
                if (!parent && !(w->exStyle & WS_EX_TOPMOST)) {
                    pos = std::find_if(list.begin(), list.end(), [](HWND h) {
                        const Window* t = Get(h);
                        return t && !(t->exStyle & WS_EX_TOPMOST);
                    });
                }
            } else {
                auto after = std::find(list.begin(), list.end(), insertAfter);
                pos = after == list.end() ? list.begin() : after + 1;
            }
            list.insert(pos, hwnd);
        }
    }
    if (flags & SWP_FRAMECHANGED) {
        RECT frame = newRect;
        // The answer to WM_NCCALCSIZE and any change it makes to frame are not used; the stored
        // rectangle stays as set above.
        CallProc(hwnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&frame));
    }
    if (moved) {
        POINT origin{};
        {
            Lock lock(S().mutex);
            if (Window* w = Get(hwnd)) {
                const RECT c = ClientInWindow(*w);
                origin = {w->rect.left + c.left, w->rect.top + c.top};
            }
        }
        // WM_MOVE carries the top-left of the client area in the parent's client coordinates
        // (screen for top-level windows), packed as two 16-bit values.
        CallProc(hwnd, WM_MOVE, 0,
                 MAKELPARAM(static_cast<WORD>(origin.x), static_cast<WORD>(origin.y)));
    }
    if (sized) {
        RECT client{};
        GetClientRect(hwnd, &client);
        CallProc(hwnd, WM_SIZE, SIZE_RESTORED,
                 MAKELPARAM(static_cast<WORD>(client.right), static_cast<WORD>(client.bottom)));
    }
    // A z-order change alone is reason enough to redraw. A child invalidates the area it left in
    // its parent and then itself. A top-level window invalidates itself only when its size
    // changed.
    if (!(flags & SWP_NOREDRAW) && (moved || sized || !(flags & SWP_NOZORDER))) {
        if (parent) {
            gdi::Region old(oldRect);
            InvalidateInternal(parent, &old, true, true);
        }
        if (sized || parent) {
            InvalidateInternal(hwnd, nullptr, true, true);
        }
    }
    // Showing or hiding comes after the move, so a window being shown appears at its new place.
    if (flags & SWP_SHOWWINDOW) {
        ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    } else if (flags & SWP_HIDEWINDOW) {
        ShowWindow(hwnd, SW_HIDE);
    }
    // Queues are woken and the screen change is reported on every successful call, even when
    // nothing changed.
    ThreadQueue::WakeAll();
    platform::NotifyScreenChanged();
    return TRUE;
}

BOOL BringWindowToTop(HWND hwnd) {
    return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// A child's rectangle is turned into screen coordinates by adding its parent's client origin.
BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
    Lock lock(S().mutex);
    Window* w = Get(hwnd);
    if (!w || !rect) {
        return FALSE;
    }
    POINT origin{};
    if (w->parent) {
        origin = ClientOrigin(w->parent);
    }
    *rect = RECT{w->rect.left + origin.x, w->rect.top + origin.y, w->rect.right + origin.x,
                 w->rect.bottom + origin.y};
    return TRUE;
}

// The client rectangle always starts at 0,0; its size is the window size minus frame and caption.
BOOL GetClientRect(HWND hwnd, LPRECT rect) {
    Lock lock(S().mutex);
    Window* w = Get(hwnd);
    if (!w || !rect) {
        return FALSE;
    }
    const RECT c = ClientInWindow(*w);
    *rect = RECT{0, 0, c.right - c.left, c.bottom - c.top};
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, LPPOINT point) {
    Lock lock(S().mutex);
    if (!Get(hwnd) || !point) {
        return FALSE;
    }
    const POINT origin = ClientOrigin(hwnd);
    point->x += origin.x;
    point->y += origin.y;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT point) {
    Lock lock(S().mutex);
    if (!Get(hwnd) || !point) {
        return FALSE;
    }
    const POINT origin = ClientOrigin(hwnd);
    point->x -= origin.x;
    point->y -= origin.y;
    return TRUE;
}

// Converts between client coordinate spaces through screen coordinates, with a null handle
// standing for the screen. The return packs dx in the low word and dy in the high word. Example:
// from a client origin of (10,20) to one of (110,50) gives dx -100 and dy -30.
int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
    Lock lock(S().mutex);
    const POINT a = from ? ClientOrigin(from) : POINT{};
    const POINT b = to ? ClientOrigin(to) : POINT{};
    const LONG dx = a.x - b.x;
    const LONG dy = a.y - b.y;
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    return static_cast<int>(MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy)));
}

// Grows a client rectangle by the same border and caption that ClientInWindow removes. With
// WS_CAPTION | WS_THICKFRAME, {0,0,200,100} becomes {-4,-24,204,104}. The menu and extended-style
// arguments are ignored.
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL, DWORD) {
    if (!rect) {
        return FALSE;
    }
    const LONG border = BorderWidth(style);
    const LONG caption = (style & WS_CAPTION) == WS_CAPTION ? kCaptionHeight : 0;
    rect->left -= border;
    rect->right += border;
    rect->top -= border + caption;
    rect->bottom += border;
    return TRUE;
}

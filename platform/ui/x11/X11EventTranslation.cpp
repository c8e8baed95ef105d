// The event translation: the reader thread reads the X connection, and each X event becomes
// what the window it is for hears on its own thread (input through the input path, focus as
// activation, the window manager's minimize, restore, move and close, exposures as repaints,
// a new screen size as WM_DISPLAYCHANGE).

#include "platform/ui/ThreadQueue.h"
#include "platform/ui/WindowManager.h"
#include "platform/ui/x11/X11InputEvents.h"
#include "platform/ui/x11/X11RawInput.h"
#include "platform/ui/x11/X11TextInput.h"
#include "platform/ui/x11/X11WindowSearch.h"

#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <poll.h>

// Last: it includes Xlib.
#include "platform/ui/x11/X11DisplayImpl.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace platform {

bool X11Display::Impl::IsIconicAtManager(::Window xid) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, xid, wmState, 0, 2, False, wmState, &type, &format, &count, &after,
                           &data) != Success) {
        return false;
    }
    const bool iconic =
        data && format == 32 && count >= 1 && reinterpret_cast<const long*>(data)[0] == IconicState;
    if (data) {
        XFree(data);
    }
    return iconic;
}

void X11Display::Impl::ReaderLoop() {
    x11::t_isReader = true;
    const int xfd = ConnectionNumber(dpy);
    while (!stop) {
        bool pending = false;
        {
            std::lock_guard lock(xMutex);
            pending = XPending(dpy) > 0;
        }
        if (!pending && !dirty) {
            pollfd fds[2] = {{xfd, POLLIN, 0}, {wake.ReadEnd(), POLLIN, 0}};
            poll(fds, 2, -1);
        }
        wake.Drain();
        if (stop) {
            break;
        }
        if (dirty.exchange(false)) {
            // Here only windows that are gone and the stacking order; the pixels are pushed
            // by the threads that own them.
            Sync();
            ScheduleSyncs();
        }
        std::vector<XEvent> events;
        // What each key event among them means (by its index), decided as it is read: the
        // input method's state and the keyboard map are those of that moment.
        std::map<size_t, x11::KeyEventInput> keys;
        // Raw reports, each with the number of events read before it.
        std::vector<std::pair<size_t, x11::RawReport>> rawReports;
        {
            std::lock_guard lock(xMutex);
            while (XPending(dpy) > 0) {
                XEvent e;
                XNextEvent(dpy, &e);
                if (e.type == MappingNotify) {
                    XRefreshKeyboardMapping(&e.xmapping);
                    continue;
                }
                if (e.type == GenericEvent) {
                    if (auto report = rawInput.Translate(dpy, e)) {
                        rawReports.emplace_back(events.size(), *report);
                    }
                    continue;
                }
                if (textInput.Filter(e)) {
                    continue; // the input method's: a dead key, a composition, its own traffic
                }
                if (e.type == KeyPress || e.type == KeyRelease) {
                    keys[events.size()] = textInput.Translate(e);
                } else if (e.type == FocusIn || e.type == FocusOut) {
                    textInput.Focus(e.xfocus.window, e.type == FocusIn);
                }
                events.push_back(e);
            }
        }
        size_t nextRaw = 0;
        for (size_t i = 0; i <= events.size(); ++i) {
            // A device's raw report comes before the window events made from it.
            for (; nextRaw < rawReports.size() && rawReports[nextRaw].first == i; ++nextRaw) {
                x11::X11RawInput::Deliver(rawReports[nextRaw].second);
            }
            if (i == events.size()) {
                break;
            }
            // Only the last of a run of pointer motions matters.
            if (events[i].type == MotionNotify && i + 1 < events.size() &&
                events[i + 1].type == MotionNotify) {
                continue;
            }
            auto key = keys.find(i);
            Handle(events[i], key != keys.end() ? &key->second : nullptr);
        }
        if (focusLost) {
            CheckFocusLeft(std::exchange(focusLost, nullptr));
        }
    }
}

void X11Display::Impl::CheckFocusLeft(HWND hwnd) {
    {
        std::lock_guard lock(xMutex);
        ::Window focus = 0;
        int revert = 0;
        XGetInputFocus(dpy, &focus, &revert);
        if (byXid.count(focus)) {
            return;
        }
    }
    if (const DWORD thread = wm::ThreadOf(hwnd)) {
        PostThreadCallback(thread, [hwnd] {
            if (GetActiveWindow() == hwnd) {
                wm::DeactivateAll();
            }
        });
    }
}

void X11Display::Impl::Handle(const XEvent& e, const x11::KeyEventInput* key) {
    bool minimizedByManager = false;
    bool restoredByManager = false;
    if (e.type == ConfigureNotify && e.xconfigure.window == root) {
        const int width = e.xconfigure.width;
        const int height = e.xconfigure.height;
        const bool widthChanged = screenWidth.exchange(width) != width;
        const bool heightChanged = screenHeight.exchange(height) != height;
        if (widthChanged || heightChanged) {
            // A new resolution: every top-level window hears of it in its own loop.
            std::vector<HWND> tops;
            for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
                tops.push_back(w);
            }
            const LPARAM size = MAKELPARAM(static_cast<WORD>(width), static_cast<WORD>(height));
            for (HWND w : tops) {
                SendNotifyMessageW(w, WM_DISPLAYCHANGE, 24, size);
            }
        }
        return;
    }
    if (e.xany.window == root && pointerGrabbed && x11::IsInputEvent(e)) {
        // Outside our windows while a popup keeps the pointer: the capture holder hears it.
        const HWND capture = GetCapture();
        const DWORD thread = capture != nullptr ? wm::ThreadOf(capture) : 0;
        if (thread != 0) {
            x11::RouteInputEvent(thread, e, key);
        } else {
            std::lock_guard lock(xMutex);
            XUngrabPointer(dpy, CurrentTime);
            XFlush(dpy);
            pointerGrabbed = false;
        }
        return;
    }
    HWND hwnd = nullptr;
    bool forced = false;
    {
        std::lock_guard lock(xMutex);
        auto it = byXid.find(e.xany.window);
        if (it == byXid.end()) {
            return;
        }
        hwnd = it->second;
        auto w = windows.find(hwnd);
        if (w != windows.end() && !w->second.overrideRedirect &&
            e.xany.serial >= w->second.stateSerial) {
            // The window manager minimized or restored the window (task bar, keyboard).
            x11::XWin& x = w->second;
            if (e.type == UnmapNotify && x.mapped && !x.iconic && IsIconicAtManager(x.xid)) {
                x.iconic = true;
                minimizedByManager = true;
            } else if (e.type == MapNotify && x.iconic) {
                x.iconic = false;
                x.forcePush = true;
                restoredByManager = true;
            }
        }
        if (e.type == Expose && w != windows.end()) {
            w->second.forcePush = true;
            forced = true;
        }
    }
    const DWORD thread = wm::ThreadOf(hwnd);
    if (!thread) {
        return;
    }
    if (x11::IsInputEvent(e)) {
        x11::RouteInputEvent(thread, e, key);
        return;
    }
    switch (e.type) {
    case FocusIn:
        // Focus given to the window itself; not the pointer passing over it while the focus
        // follows the pointer (no window manager).
        if ((e.xfocus.mode == NotifyNormal || e.xfocus.mode == NotifyWhileGrabbed) &&
            e.xfocus.detail != NotifyPointer && e.xfocus.detail != NotifyPointerRoot &&
            e.xfocus.detail != NotifyDetailNone) {
            focusLost = nullptr;
            PostThreadCallback(thread, [hwnd] {
                if (IsWindow(hwnd) && GetActiveWindow() != hwnd && IsWindowEnabled(hwnd)) {
                    SetActiveWindow(hwnd);
                }
            });
        }
        break;
    case UnmapNotify:
        if (minimizedByManager) {
            PostThreadCallback(thread, [hwnd] {
                if (IsWindow(hwnd) && !IsIconic(hwnd)) {
                    ShowWindow(hwnd, SW_MINIMIZE);
                }
            });
        }
        break;
    case MapNotify:
        if (restoredByManager) {
            PostThreadCallback(thread, [hwnd] {
                if (IsWindow(hwnd) && IsIconic(hwnd)) {
                    ShowWindow(hwnd, SW_RESTORE);
                }
            });
            dirty = true;
            Wake();
        }
        break;
    case FocusOut:
        // Whether the focus went to another program is known once the events queued with
        // this one are handled (it may have gone to another of our windows).
        if ((e.xfocus.mode == NotifyNormal || e.xfocus.mode == NotifyWhileGrabbed) &&
            e.xfocus.detail != NotifyInferior && e.xfocus.detail != NotifyPointer &&
            e.xfocus.detail != NotifyPointerRoot && e.xfocus.detail != NotifyDetailNone) {
            focusLost = hwnd;
        }
        break;
    case ClientMessage:
        if (static_cast<Atom>(e.xclient.message_type) == wmProtocols &&
            static_cast<Atom>(e.xclient.data.l[0]) == wmDelete) {
            PostMessageW(hwnd, WM_CLOSE, 0, 0);
        } else if (x11::IsActivateRequest(dpy, e.xclient)) {
            std::weak_ptr<Impl> weak = self;
            PostThreadCallback(thread, [weak, hwnd] {
                if (auto impl = weak.lock()) {
                    impl->AnswerActivateRequest(hwnd);
                }
            });
        }
        break;
    case Expose: {
        const RECT area{e.xexpose.x, e.xexpose.y, e.xexpose.x + e.xexpose.width,
                        e.xexpose.y + e.xexpose.height};
        PostThreadCallback(thread, [hwnd, area] {
            if (IsWindow(hwnd)) {
                // The area is in window coordinates; the window is repainted whole where
                // its frame is not its client area.
                RECT client = area;
                POINT origin{0, 0};
                ClientToScreen(hwnd, &origin);
                RECT window{};
                GetWindowRect(hwnd, &window);
                const LONG dx = window.left - origin.x;
                const LONG dy = window.top - origin.y;
                client =
                    RECT{client.left + dx, client.top + dy, client.right + dx, client.bottom + dy};
                // As the system treats an uncovered area: erased and painted again, children
                // included (a list that paints its background only when erased shows it).
                RedrawWindow(hwnd, &client, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
            }
        });
        if (forced) {
            dirty = true;
        }
        break;
    }
    case ConfigureNotify:
        // A window manager that moved a managed window tells where with a synthetic event
        // in root coordinates.
        if (e.xconfigure.send_event) {
            const int x = e.xconfigure.x;
            const int y = e.xconfigure.y;
            PostThreadCallback(thread, [hwnd, x, y] {
                RECT r{};
                if (GetWindowRect(hwnd, &r) && (r.left != x || r.top != y)) {
                    SetWindowPos(hwnd, nullptr, x, y, 0, 0,
                                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
                }
            });
        }
        break;
    default:
        break;
    }
}

void X11Display::Impl::AnswerActivateRequest(HWND hwnd) {
    if (!IsWindow(hwnd)) {
        return;
    }
    HWND popup = GetLastActivePopup(hwnd);
    BringWindowToTop(hwnd);
    if (IsIconic(popup)) {
        ShowWindow(popup, SW_RESTORE);
    }
    SetForegroundWindow(popup);
    Sync(); // mapped again before the focus is asked for
    x11::WakingLock lock(xMutex, wake);
    auto it = windows.find(popup);
    if (dpy && it != windows.end() && it->second.mapped) {
        x11::ActivateThroughManager(dpy, root, it->second.xid);
    }
}

} // namespace platform

#include "platform/ui/x11/X11Display.h"

#include "platform/base/Keyboard.h"
#include "platform/base/WideChar.h"
#include "platform/ui/ThreadQueue.h"
#include "platform/ui/WindowManager.h"
#include "platform/ui/x11/WakePipe.h"
#include "platform/ui/x11/X11Clipboard.h" // destroyed with the display
#include "platform/ui/x11/X11InputEvents.h"
#include "platform/ui/x11/X11Keys.h"
#include "platform/ui/x11/X11RawInput.h"
#include "platform/ui/x11/X11Shell.h"
#include "platform/ui/x11/X11TextInput.h"
#include "platform/ui/x11/X11WindowSearch.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include <poll.h>
#include <unistd.h>

// Last: it includes Xlib, which defines macros (None, Bool, Status, True...) and global names
// (Window, Region) that the window layer's headers must not see.
#include "platform/ui/x11/X11DisplayImpl.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

namespace platform {

namespace {

// A request about a window that another client or the server already removed is not worth
// ending the program for (Xlib's default handler exits): note it and go on.
int IgnoreXError(Display* dpy, XErrorEvent* error) {
    if (x11::NoteSharedMemoryError(dpy, error->serial)) {
        return 0; // a window's shared memory refused: its pixels go through the connection
    }
    char text[128] = {};
    XGetErrorText(dpy, error->error_code, text, sizeof text);
    std::fprintf(stderr, "X11 display: request %d failed: %s\n", error->request_code, text);
    return 0;
}

// The server gone (or the connection broken) ends the program, as Xlib's own handler does.
// Each connection's reader thread meets the loss at about the same moment; only the first
// ends the program, and it ends it at once: exit() run by two threads together, or while the
// other threads still use what its destructors free, corrupts the program's memory.
int ConnectionLost(Display*) {
    static std::atomic_flag ending = ATOMIC_FLAG_INIT;
    if (!ending.test_and_set()) {
        std::fprintf(stderr, "X11 display: the connection to the X server is lost\n");
        std::fflush(nullptr);
        _exit(1);
    }
    for (;;) {
        pause(); // the first thread is ending the program
    }
}

} // namespace

bool X11Display::Impl::Open(const std::string& name) {
    XInitThreads();
    XSetIOErrorHandler(ConnectionLost); // for every connection of the program
    dpy = XOpenDisplay(name.empty() ? nullptr : name.c_str());
    if (!dpy) {
        return false;
    }
    int eventBase = 0;
    int errorBase = 0;
    XVisualInfo info{};
    screen = DefaultScreen(dpy);
    if (!XShapeQueryExtension(dpy, &eventBase, &errorBase) ||
        !XMatchVisualInfo(dpy, screen, 24, TrueColor, &info) || info.red_mask != 0xFF0000 ||
        info.green_mask != 0xFF00 || info.blue_mask != 0xFF) {
        XCloseDisplay(dpy);
        dpy = nullptr;
        return false;
    }
    XSetErrorHandler(IgnoreXError);
    visual = info.visual;
    depth = info.depth;
    root = RootWindow(dpy, screen);
    screenWidth = DisplayWidth(dpy, screen);
    screenHeight = DisplayHeight(dpy, screen);
    // The root window's configure events tell a new screen resolution.
    XSelectInput(dpy, root, StructureNotifyMask);
    // One round trip for all the atoms.
    char* names[] = {const_cast<char*>("WM_PROTOCOLS"),
                     const_cast<char*>("WM_DELETE_WINDOW"),
                     const_cast<char*>("_NET_WM_WINDOW_OPACITY"),
                     const_cast<char*>("_NET_WM_NAME"),
                     const_cast<char*>("UTF8_STRING"),
                     const_cast<char*>("_MOTIF_WM_HINTS"),
                     const_cast<char*>("_NET_WM_STATE"),
                     const_cast<char*>("WM_STATE"),
                     const_cast<char*>("_NET_WM_STATE_ABOVE"),
                     const_cast<char*>("_NET_WM_STATE_SKIP_TASKBAR")};
    Atom atoms[std::size(names)] = {};
    XInternAtoms(dpy, names, static_cast<int>(std::size(names)), False, atoms);
    wmProtocols = atoms[0];
    wmDelete = atoms[1];
    opacity = atoms[2];
    netWmName = atoms[3];
    utf8String = atoms[4];
    motifHints = atoms[5];
    netWmState = atoms[6];
    wmState = atoms[7];
    netWmStateAbove = atoms[8];
    netWmStateSkipTaskbar = atoms[9];

    if (!wake.Open()) {
        XCloseDisplay(dpy);
        dpy = nullptr;
        return false;
    }
    textInput.Open(dpy, x11::kWindowEvents, [this] { Wake(); });
    // Keys are named by what the desktop's layout puts on them.
    std::weak_ptr<Impl> weak = self;
    SetKeyCharacterSource([weak](UINT scan) -> char32_t {
        auto impl = weak.lock();
        if (!impl) {
            return 0;
        }
        x11::WakingLock lock(impl->xMutex, impl->wake);
        return impl->dpy != nullptr ? impl->textInput.CharacterOfScan(scan) : 0;
    });
    open = true;
    // The extensions' set-up is made beside the program's start, not in its way (its round
    // trips wait for the server); what it sets is used under the X lock, as it is set, and the
    // first synchronisation (the reader's too, so it is started first) waits for it.
    extensions = std::thread([this] {
        x11::WakingLock lock(xMutex, wake);
        // Held keys repeat as presses only (no release in between), as key messages expect.
        XkbSetDetectableAutoRepeat(dpy, True, nullptr);
        // A local server reads the windows' pixels from shared memory, others get them
        // through the connection (learnt at the first window's attach).
        sharedMemory = x11::SharedMemoryUsable(dpy);
        // Without XInput 2 the windows still get their keys and clicks, only no raw input.
        rawInput.Open(dpy, root);
    });
    reader = std::thread([this] { ReaderLoop(); });
    return true;
}

void X11Display::Impl::WaitForExtensions() {
    std::call_once(extensionsJoined, [this] {
        if (extensions.joinable()) {
            extensions.join();
        }
    });
}

void X11Display::Impl::Close() {
    if (!dpy) {
        return;
    }
    WaitForExtensions();
    open = false;
    stop = true;
    Wake();
    if (reader.joinable()) {
        reader.join();
    }
    {
        std::lock_guard lock(xMutex);
        for (auto& [hwnd, x] : windows) {
            DestroyXWindow(x);
        }
        windows.clear();
        byXid.clear();
        textInput.Close();
        SetKeyCharacterSource(nullptr);
        XCloseDisplay(dpy);
        dpy = nullptr;
    }
}

X11Display::Impl::~Impl() {
    Close();
}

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

bool X11Display::ActivateOtherProcessWindow(const std::u16string& className) {
    x11::WakingLock lock(m_impl->xMutex, m_impl->wake);
    if (!m_impl->dpy) {
        return false;
    }
    const ::Window found = x11::FindOtherProcessWindow(m_impl->dpy, m_impl->root, className);
    if (found == 0) {
        return false;
    }
    x11::SendActivateRequest(m_impl->dpy, found);
    return true;
}

X11Display::X11Display(const std::string& displayName)
    : m_impl(std::make_shared<Impl>()), m_displayName(displayName) {
    m_impl->self = m_impl;
    if (m_impl->Open(displayName)) {
        SetDisplayBackend(this);
        m_impl->Wake();
        m_shell = std::make_unique<X11Shell>(*this, displayName);
    }
}

X11Display::~X11Display() {
    m_clipboard.reset();
    m_shell.reset();
    if (GetDisplayBackend() == this) {
        SetDisplayBackend(nullptr);
    }
    m_impl->Close();
}

bool X11Display::IsOpen() const {
    return m_impl->open;
}

SIZE X11Display::ScreenSize() const {
    return IsOpen() ? SIZE{m_impl->screenWidth.load(), m_impl->screenHeight.load()}
                    : SIZE{1024, 768};
}

RECT X11Display::PrimaryMonitorRect() const {
    if (m_shell) {
        if (auto primary = m_shell->PrimaryMonitorRect()) {
            return *primary;
        }
    }
    return DisplayBackend::PrimaryMonitorRect();
}

void X11Display::ScreenChanged() {
    if (!IsOpen() || m_impl->SyncInOwnLoop()) {
        return;
    }
    if (!m_impl->dirty.exchange(true)) {
        m_impl->Wake();
    }
}

void X11Display::Flush() {
    if (!IsOpen()) {
        return;
    }
    m_impl->dirty = false;
    m_impl->Sync();
    x11::WakingLock lock(m_impl->xMutex, m_impl->wake);
    XSync(m_impl->dpy, False);
}

void X11Display::CaptureChanged(HWND capture) {
    if (!IsOpen()) {
        return;
    }
    const bool want = x11::WantsPointerGrab(capture);
    x11::WakingLock lock(m_impl->xMutex, m_impl->wake);
    if (want && !m_impl->pointerGrabbed) {
        // Our own clicks still reach our windows as usual (owner events); the rest of the
        // screen reports to the root window, which hands it to the capture.
        m_impl->pointerGrabbed =
            XGrabPointer(m_impl->dpy, m_impl->root, True,
                         ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                         GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
    } else if (!want && m_impl->pointerGrabbed) {
        XUngrabPointer(m_impl->dpy, CurrentTime);
        m_impl->pointerGrabbed = false;
    }
    XFlush(m_impl->dpy);
}

unsigned long X11Display::XWindowOf(HWND hwnd) {
    std::lock_guard lock(m_impl->xMutex);
    auto it = m_impl->windows.find(hwnd);
    return it == m_impl->windows.end() ? 0 : it->second.xid;
}

bool WantX11Display() {
    const char* display = std::getenv("DISPLAY");
    const char* choice = std::getenv("BORVANTA_DISPLAY");
    return display && *display && !(choice && std::strcmp(choice, "headless") == 0);
}

std::unique_ptr<DisplayBackend> CreateDesktopDisplay(int headlessWidth, int headlessHeight) {
    if (WantX11Display()) {
        auto x11 = std::make_unique<X11Display>();
        if (x11->IsOpen()) {
            return x11;
        }
    }
    return std::make_unique<HeadlessDisplay>(headlessWidth, headlessHeight);
}

} // namespace platform

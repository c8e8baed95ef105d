#include "platform/ui/x11/X11Display.h"

#include "platform/base/Keyboard.h"
#include "platform/ui/x11/BrokenPipes.h"
#include "platform/ui/x11/WakePipe.h"
#include "platform/ui/x11/X11Clipboard.h" // destroyed with the display
#include "platform/ui/x11/X11InputEvents.h"
#include "platform/ui/x11/X11Shell.h"
#include "platform/ui/x11/X11WindowSearch.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <unistd.h>

// Last: it includes Xlib, which defines macros (None, Bool, Status, True...) and global names
// (Window, Region) that the window layer's headers must not see.
#include "platform/ui/x11/X11DisplayImpl.h"

#include <X11/XKBlib.h>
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
    x11::IgnoreBrokenPipes();           // a write to a lost server fails, it does not kill
    dpy = XOpenDisplay(name.empty() ? nullptr : name.c_str());
    if (!dpy) {
        return false;
    }
    int opcode = 0;
    int eventBase = 0;
    int errorBase = 0;
    XVisualInfo info{};
    screen = DefaultScreen(dpy);
    // Only whether the server has the extension: one round trip. Xlib's own set-up of it (and
    // of the generic events behind it), two more, is made with the other extensions' beside
    // the start.
    if (!XQueryExtension(dpy, SHAPENAME, &opcode, &eventBase, &errorBase) ||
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
    // One round trip for all the atoms: also those that the first window's creation and the
    // activation requests name (its class, process and icon), which Xlib's atom cache then
    // answers without asking the server again while the first frame is on its way.
    char* names[] = {const_cast<char*>("WM_PROTOCOLS"),
                     const_cast<char*>("WM_DELETE_WINDOW"),
                     const_cast<char*>("_NET_WM_WINDOW_OPACITY"),
                     const_cast<char*>("_NET_WM_NAME"),
                     const_cast<char*>("UTF8_STRING"),
                     const_cast<char*>("_MOTIF_WM_HINTS"),
                     const_cast<char*>("_NET_WM_STATE"),
                     const_cast<char*>("WM_STATE"),
                     const_cast<char*>("_NET_WM_STATE_ABOVE"),
                     const_cast<char*>("_NET_WM_STATE_SKIP_TASKBAR"),
                     const_cast<char*>(x11::kClassProperty),
                     const_cast<char*>("_NET_WM_PID"),
                     const_cast<char*>("_NET_WM_ICON"),
                     const_cast<char*>(x11::kActivateMessage)};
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
        SetUpExtensions();
        // The first window's shared memory, made beside the start, is attached at the server
        // now (waiting for it when it is still being made): the first frame goes without that
        // round trip.
        x11::AttachPreparedPixels(
            dpy,
            [this](const std::function<void()>& calls) {
                x11::WakingLock lock(xMutex, wake);
                calls();
            },
            sharedMemory);
    });
    reader = std::thread([this] { ReaderLoop(); });
    return true;
}

void X11Display::Impl::SetUpExtensions() {
    {
        x11::WakingLock lock(xMutex, wake);
        // Held keys repeat as presses only (no release in between), as key messages expect.
        XkbSetDetectableAutoRepeat(dpy, True, nullptr);
        // The window shapes' requests find their extension set up (its presence was asked).
        int shapeEvents = 0;
        int shapeErrors = 0;
        XShapeQueryExtension(dpy, &shapeEvents, &shapeErrors);
        // A local server reads the windows' pixels from shared memory, others get them
        // through the connection (learnt at the first window's attach).
        sharedMemory = x11::SharedMemoryUsable(dpy);
        // Without XInput 2 the windows still get their keys and clicks, only no raw input.
        rawInput.Open(dpy, root);
    }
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

#pragma once
// The X11 display's inner state, shared by the sources that make up the display: the display
// itself (X11Display.cpp: the connection, its set-up and the public calls), the X window sync
// (X11WindowSync.cpp: the X windows kept in step with the top-level windows) and the event
// translation (X11EventTranslation.cpp: X events into messages). Not for use elsewhere.
//
// Include it after every other header: it includes Xlib, which defines macros (None, Bool,
// Status, True...) and global names (Window, Region) that the window layer's headers must not
// see.

#include "platform/gdi/Region.h"
#include "platform/ui/WindowManager.h"
#include "platform/ui/x11/WakePipe.h"
#include "platform/ui/x11/X11Display.h"
#include "platform/ui/x11/X11Pixels.h"
#include "platform/ui/x11/X11RawInput.h"
#include "platform/ui/x11/X11TextInput.h"
#include "platform/ui/x11/X11WindowShape.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <X11/Xlib.h>

namespace platform {

namespace x11 {

// What the X side needs to know of one top-level window, copied under the window manager's
// lock so that the X calls run without it.
struct Snapshot {
    HWND hwnd = nullptr;
    bool own = false; // a window of the synchronising thread: its pixels can be read
    HWND owner = nullptr;
    RECT rect{};
    bool shown = false;
    bool minimized = false;
    bool overrideRedirect = false;
    bool topmost = false;
    bool toolWindow = false;
    bool clickThrough = false; // layered and transparent: input passes to what is below
    std::optional<gdi::Region> region;
    std::optional<COLORREF> key;
    BYTE alpha = 255;
    std::u16string title;
    std::u16string className;
    HICON icon = nullptr; // the icon the program set for the window, else its class's
    int width = 0;
    int height = 0;
    // The backing bitmap of a shown window, read (never copied) by its own thread, which is
    // the thread that draws on it.
    std::shared_ptr<const gdi::Bitmap> backing;
};

// The X side of one top-level window.
struct XWin {
    ::Window xid = 0;
    Colormap colormap = 0;
    RECT rect{};
    bool mapped = false; // not withdrawn: shown, or minimized by the window manager
    bool iconic = false; // minimized by the window manager
    bool iconicHint = false;
    bool overrideRedirect = false;
    unsigned long stateSerial = 0; // first request after our last change of map state
    bool shaped = false;
    bool forcePush = true;
    int width = 0;
    int height = 0;
    x11::WindowPixels pixels; // as the server last got them
    x11::RowRuns shapeRuns;   // the shape's visible runs of each row
    std::optional<gdi::Region> region;
    std::optional<COLORREF> key;
    BYTE alpha = 255;
    std::u16string title;
    HICON icon = nullptr; // as published
};

// The events each of the program's X windows selects.
constexpr long kWindowEvents = ExposureMask | ButtonPressMask | ButtonReleaseMask |
                               PointerMotionMask | KeyPressMask | KeyReleaseMask | FocusChangeMask |
                               StructureNotifyMask | LeaveWindowMask;

// Set on the reader thread.
inline thread_local bool t_isReader = false;

} // namespace x11

struct X11Display::Impl {
    Display* dpy = nullptr;
    int screen = 0;
    ::Window root = 0;
    Visual* visual = nullptr;
    int depth = 0;
    std::atomic<int> screenWidth{0};
    std::atomic<int> screenHeight{0};
    Atom wmProtocols = 0;
    Atom wmDelete = 0;
    Atom opacity = 0;
    Atom netWmName = 0;
    Atom utf8String = 0;
    Atom motifHints = 0;
    Atom netWmState = 0;
    Atom wmState = 0;
    Atom netWmStateAbove = 0;
    Atom netWmStateSkipTaskbar = 0;

    std::mutex xMutex;    // every Xlib call and the window maps
    std::mutex syncMutex; // one synchronisation at a time
    std::map<HWND, x11::XWin> windows;
    std::unordered_map<::Window, HWND> byXid;
    std::vector<::Window> stacking;

    // Closed with the object, after Close: a late wake-up must not write into a descriptor
    // number reused meanwhile.
    x11::WakePipe wake;
    std::atomic<bool> open{false};
    std::atomic<bool> dirty{true};
    std::atomic<bool> stop{false};
    std::thread reader;
    std::thread extensions; // their set-up, beside the start (WaitForExtensions)
    std::once_flag extensionsJoined;
    std::mutex pendingMutex;
    std::set<DWORD> syncPending; // threads asked to synchronise their windows
    std::weak_ptr<Impl> self;
    x11::X11RawInput rawInput;               // the desktop's raw keys and buttons
    x11::X11TextInput textInput;             // the input method and the keys' characters (xMutex)
    std::atomic<bool> pointerGrabbed{false}; // for a popup holding the capture
    bool sharedMemory = false;               // window pixels go through MIT-SHM
    bool pixelsPut = false;                  // some window's pixels were sent (xMutex)
    bool firstFrameMarked = false;           // the start's marks name the first frame (syncMutex)

    Impl() = default;
    ~Impl();
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    bool Open(const std::string& name);
    void Close();
    // Waits until the extensions' set-up made beside the start has ended.
    void WaitForExtensions();
    // The extensions' set-up (on its thread).
    void SetUpExtensions();
    void Wake() { wake.Wake(); }
    // Brings the X windows of the calling thread's windows up to date, and removes the X
    // windows of windows that are gone.
    void Sync();
    // Paints the calling thread's windows that are about to appear, so that they appear with
    // their pixels rather than blank.
    void PaintBeforeMapping();
    // Asks every thread that owns a top-level window to synchronise in its message loop.
    void ScheduleSyncs();
    // Asks one thread to synchronise in its message loop (once while one is pending); false
    // when the thread has no message queue.
    bool ScheduleSync(DWORD thread);
    // A change made by a thread that owns every top-level window is synchronised in that
    // thread's own loop, without waking the reader thread (which would only ask the same
    // thread back, one more hand-over before a new window's first frame); false when the
    // change needs the reader.
    bool SyncInOwnLoop();
    void SyncWindow(x11::Snapshot& s, x11::XWin& x, bool created);
    void SetInitialState(x11::XWin& x, int state);
    // The window manager's WM_STATE of the window says iconic (xMutex held).
    bool IsIconicAtManager(::Window xid);
    // Creates the X window (and its colormap) of a window.
    void CreateXWindow(const x11::Snapshot& s, x11::XWin& x);
    void DestroyXWindow(x11::XWin& x);
    void ReaderLoop();
    // The window lost the X focus: if no window of ours has it now, another program became
    // active and the window is deactivated.
    void CheckFocusLeft(HWND hwnd);
    HWND focusLost = nullptr; // reader thread only
    // key: what a key event means, read with it (null for other events).
    void Handle(const XEvent& e, const x11::KeyEventInput* key);
    // Another process asked for the window: raise it, restore or activate its last active
    // popup, and make that active at the X server (window thread).
    void AnswerActivateRequest(HWND hwnd);
};

} // namespace platform

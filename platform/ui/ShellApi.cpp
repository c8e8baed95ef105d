// The notification area kept in memory, the shell backend, the active-window listeners and
// the handles of other programs' windows.

#include "platform/ui/ShellApi.h"

#include "platform/ui/Display.h"
#include "platform/ui/TrayTip.h"
#include "platform/ui/WindowManager.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

namespace {

// Atomic because a backend may be installed on one thread while tray calls and listeners run on
// others; null means the headless case.
std::atomic<platform::ShellBackend*> g_backend{nullptr};

// The mutex and the icon vector live in function-local statics, so they exist before any caller
// reaches them, whatever order static objects are built in.
std::mutex& TrayMutex() {
    static std::mutex m;
    return m;
}
// Kept in insertion order; an icon's index here is its slot, and GetTrayIconRect places the icon
// on screen from that slot.
std::vector<platform::TrayIconRecord>& Icons() {
    static std::vector<platform::TrayIconRecord> icons;
    return icons;
}

// An icon is keyed by the pair (window, id), as Shell_NotifyIconW gives it; the caller must hold
// TrayMutex.
std::vector<platform::TrayIconRecord>::iterator FindIcon(HWND hwnd, UINT id) {
    return std::find_if(Icons().begin(), Icons().end(), [&](const platform::TrayIconRecord& r) {
        return r.hwnd == hwnd && r.id == id;
    });
}

// Records whose window no longer exists are pruned lazily on each access, so a program that ends
// without NIM_DELETE leaves no stale icon behind.
void DropIconsOfDeadWindows() {
    std::erase_if(Icons(), [](const platform::TrayIconRecord& r) { return !IsWindow(r.hwnd); });
}

// The tip as the record holds it: up to the terminator within the field, at most one less
// than the field, and not ending in the first half of a surrogate pair.
std::u16string TipOf(const NOTIFYICONDATAW& data) {
    // An older struct (cbSize below the V2 size) has a 64-unit tip field, a newer one 128; the
    // loop stops at 63 or 127 units even when no terminator is present.
    const size_t field = data.cbSize < NOTIFYICONDATAW_V2_SIZE ? 64 : 128;
    size_t n = 0;
    while (n < field - 1 && data.szTip[n] != 0) {
        ++n;
    }
    // A lone high surrogate at the cut is dropped: a 127-unit tip whose last unit is 0xD83D keeps
    // only 126 units.
    if (n > 0 && data.szTip[n - 1] >= 0xD800 && data.szTip[n - 1] <= 0xDBFF) {
        --n;
    }
    return std::u16string(data.szTip, n);
}

// Only the fields named in uFlags change; the others keep what earlier calls set, as NIM_MODIFY
// needs.
void Apply(platform::TrayIconRecord& r, const NOTIFYICONDATAW& data) {
    if (data.uFlags & NIF_MESSAGE) {
        r.callbackMessage = data.uCallbackMessage;
    }
    if (data.uFlags & NIF_ICON) {
        r.icon = data.hIcon;
    }
    if (data.uFlags & NIF_TIP) {
        r.tip = TipOf(data);
    }
}

std::mutex& ListenerMutex() {
    static std::mutex m;
    return m;
}
std::map<int, platform::ActiveWindowListener>& Listeners() {
    static std::map<int, platform::ActiveWindowListener> listeners;
    return listeners;
}
// Guarded by ListenerMutex; cookies start at 1 and grow, so a removed cookie is never handed out
// again and 0 never names a listener.
int g_nextListener = 1;

// Bit 62 marks handles made for other programs' windows; window handles of this process come from
// a small counter and never reach it.
constexpr std::uintptr_t kForeignBit = std::uintptr_t{1} << 62;

} // namespace

// Runs in two phases: the in-memory list changes under TrayMutex, then the backend is called with
// a copy of the record and without the lock, so a backend that calls back into this code cannot
// deadlock. A cbSize smaller than the oldest struct layout is refused.
BOOL Shell_NotifyIconW(DWORD message, PNOTIFYICONDATAW data) {
    if (!data || data->cbSize < NOTIFYICONDATAW_V1_SIZE) {
        return FALSE;
    }
    platform::TrayIconRecord record;
    {
        std::lock_guard lock(TrayMutex());
        DropIconsOfDeadWindows();
        auto it = FindIcon(data->hWnd, data->uID);
        switch (message) {
        case NIM_ADD:
            // A duplicate (window, id) pair or a window that does not exist fails NIM_ADD before
            // anything is stored.
            if (it != Icons().end() || !IsWindow(data->hWnd)) {
                return FALSE;
            }
            record.hwnd = data->hWnd;
            record.id = data->uID;
            Apply(record, *data);
            Icons().push_back(record);
            break;
        case NIM_MODIFY:
            if (it == Icons().end()) {
                return FALSE;
            }
            Apply(*it, *data);
            // The copy carries the merged state, so the backend sees every field, not only those
            // in this call's uFlags.
            record = *it;
            break;
        case NIM_DELETE:
            if (it == Icons().end()) {
                return FALSE;
            }
            Icons().erase(it);
            break;
        case NIM_SETVERSION:
            // The version stays in memory only and is never sent to the backend; it decides how
            // DeliverTrayMouseMessage packs its callback.
            if (it == Icons().end() || data->uVersion > NOTIFYICON_VERSION_4) {
                return FALSE;
            }
            it->version = data->uVersion;
            return TRUE;
        case NIM_SETFOCUS:
            // NIM_SETFOCUS only reports whether the icon exists.
            return it != Icons().end() ? TRUE : FALSE;
        default:
            return FALSE;
        }
    }
    // With no backend the in-memory change alone counts as success.
    platform::ShellBackend* backend = g_backend.load();
    if (!backend) {
        return TRUE;
    }
    switch (message) {
    case NIM_ADD:
        // A backend that refuses the icon undoes the add, so the list never shows an icon the
        // desktop does not have; the lock is taken again because it was released before the call.
        if (!backend->AddTrayIcon(record)) {
            std::lock_guard lock(TrayMutex());
            if (auto it = FindIcon(data->hWnd, data->uID); it != Icons().end()) {
                Icons().erase(it);
            }
            return FALSE;
        }
        return TRUE;
    case NIM_MODIFY:
        return backend->ModifyTrayIcon(record) ? TRUE : FALSE;
    case NIM_DELETE:
        // The tip is told first, so it does not outlive its icon on screen.
        platform::traytip::IconDeleted(data->hWnd, data->uID);
        backend->DeleteTrayIcon(data->hWnd, data->uID);
        return TRUE;
    default:
        return TRUE;
    }
}

// Returns a copy, so the caller can walk it without holding TrayMutex.
std::vector<platform::TrayIconRecord> platform::GetTrayIcons() {
    std::lock_guard lock(TrayMutex());
    DropIconsOfDeadWindows();
    return Icons();
}

BOOL platform::GetTrayIconRect(HWND hwnd, UINT id, RECT* rect) {
    std::lock_guard lock(TrayMutex());
    DropIconsOfDeadWindows();
    auto it = FindIcon(hwnd, id);
    if (it == Icons().end() || !rect) {
        return FALSE;
    }
    // Icons sit 26 pixels apart from the bottom-right corner, each 24 by 24. On an 800x600 screen
    // slot 0 gives right = 796 and {772, 572, 796, 596}; slot 1 gives right = 770 and {746, 572,
    // 770, 596}.
    const SIZE screen = ScreenSize();
    const LONG slot = static_cast<LONG>(it - Icons().begin());
    const LONG right = screen.cx - 4 - slot * 26;
    *rect = RECT{right - 24, screen.cy - 28, right, screen.cy - 4};
    return TRUE;
}

void platform::DeliverTrayMouseMessage(const TrayIconRecord& icon, UINT mouseMessage,
                                       POINT screen) {
    {
        // The cursor and pointer are set to the click point first, so a program that asks for the
        // cursor position in its callback (to place a menu, say) finds it there.
        wm::Lock lock(wm::S().mutex);
        wm::S().cursor = screen;
        wm::S().pointer = screen;
    }
    if (mouseMessage == WM_LBUTTONDOWN || mouseMessage == WM_RBUTTONDOWN ||
        mouseMessage == WM_MBUTTONDOWN || mouseMessage == WM_LBUTTONDBLCLK) {
        traytip::Pressed(icon.hwnd, icon.id); // a press hides the icon's tip
    }
    // An icon with no callback message still gets its tip hidden, but nothing is posted.
    if (!icon.callbackMessage) {
        return;
    }
    // Version 4 packs the screen point into wParam and, into lParam, the mouse message in the low
    // word and the icon id in the high word; earlier versions send the id in wParam and the
    // message in lParam.
    if (icon.version >= NOTIFYICON_VERSION_4) {
        PostMessageW(icon.hwnd, icon.callbackMessage,
                     MAKEWPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y)),
                     static_cast<LPARAM>(
                         MAKELONG(static_cast<WORD>(mouseMessage), static_cast<WORD>(icon.id))));
        return;
    }
    PostMessageW(icon.hwnd, icon.callbackMessage, static_cast<WPARAM>(icon.id),
                 static_cast<LPARAM>(mouseMessage));
}

// Simulates a click at the icon's centre. The rect check runs first and also prunes dead windows;
// the record is copied under the lock, so the messages are posted without holding it.
BOOL platform::ClickTrayIcon(HWND hwnd, UINT id, TrayClick click) {
    RECT r{};
    if (!GetTrayIconRect(hwnd, id, &r)) {
        return FALSE;
    }
    TrayIconRecord icon;
    {
        std::lock_guard lock(TrayMutex());
        auto it = FindIcon(hwnd, id);
        if (it == Icons().end()) {
            return FALSE;
        }
        icon = *it;
    }
    const POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    std::vector<UINT> messages;
    switch (click) {
    case TrayClick::Left:
        messages = {WM_LBUTTONDOWN, WM_LBUTTONUP};
        break;
    case TrayClick::Right:
        messages = {WM_RBUTTONDOWN, WM_RBUTTONUP};
        break;
    case TrayClick::Middle:
        messages = {WM_MBUTTONDOWN, WM_MBUTTONUP};
        break;
    case TrayClick::Double:
        // A double click is sent as down, up, double-click, up, which is the sequence a real
        // double click produces.
        messages = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP};
        break;
    }
    for (UINT m : messages) {
        DeliverTrayMouseMessage(icon, m, at);
    }
    return TRUE;
}

// The message is registered by name, so every program gets the same number. The top-level list is
// copied under the window manager lock and posted outside it, so no window procedure runs while
// the lock is held.
void platform::BroadcastTaskbarCreated() {
    const UINT message = RegisterWindowMessageW(u"TaskbarCreated");
    std::vector<HWND> tops;
    {
        wm::Lock lock(wm::S().mutex);
        tops = wm::S().topLevels;
    }
    for (HWND h : tops) {
        PostMessageW(h, message, 0, 0);
    }
}

// Only the in-memory records are cleared and the backend is not told; each program re-adds its
// icons when TaskbarCreated arrives.
void platform::RecreateTaskbar() {
    {
        std::lock_guard lock(TrayMutex());
        Icons().clear();
    }
    BroadcastTaskbarCreated();
}

// ---- the shell backend and the active window ------------------------------------------------

void platform::SetShellBackend(ShellBackend* backend) {
    g_backend = backend;
}

platform::ShellBackend* platform::GetShellBackend() {
    return g_backend.load();
}

// It waits for the backend to hear the desktop before taking a cookie, so no change that happens
// after the call returns can be missed. A null backend skips both the wait and the report of the
// current window.
int platform::AddActiveWindowListener(ActiveWindowListener listener, bool tellCurrent) {
    ShellBackend* backend = g_backend.load();
    if (backend) {
        backend->WaitUntilListening();
    }
    int cookie = 0;
    {
        std::lock_guard lock(ListenerMutex());
        // Cookie allocation and insertion happen under one lock, so two threads adding at once
        // never share a cookie.
        cookie = g_nextListener++;
        Listeners()[cookie] = std::move(listener);
    }
    // Asked once the listener is there: a change after this reaches it after the answer.
    if (tellCurrent && backend) {
        backend->TellActiveWindow(cookie);
    }
    return cookie;
}

void platform::RemoveActiveWindowListener(int cookie) {
    std::lock_guard lock(ListenerMutex());
    Listeners().erase(cookie);
}

// The listeners are copied under the lock and called after it is released, so a listener may add
// or remove listeners without deadlocking; a listener removed during the loop may still hear this
// one change.
void platform::NotifyActiveWindowChanged(HWND activated, bool fromDesktop) {
    std::vector<ActiveWindowListener> listeners;
    {
        std::lock_guard lock(ListenerMutex());
        for (const auto& [cookie, listener] : Listeners()) {
            listeners.push_back(listener);
        }
    }
    // Nobody to tell (a program without the shell hook): the desktop is not asked, so that a
    // window shown while its connection still opens does not wait for it.
    if (listeners.empty()) {
        return;
    }
    ShellBackend* backend = g_backend.load();
    const bool desktopReports = backend && backend->ReportsActiveWindow();
    // Only one source reports. With a backend that reports the desktop, the window manager's own
    // calls (fromDesktop false) are dropped; without one, only those calls pass. This keeps one
    // activation from being delivered twice.
    if (fromDesktop != desktopReports) {
        return;
    }
    for (const auto& listener : listeners) {
        listener(activated);
    }
}

// The function is copied out under the lock and called after it is released, as
// NotifyActiveWindowChanged does.
void platform::NotifyActiveWindowListener(int cookie, HWND activated) {
    ActiveWindowListener listener;
    {
        std::lock_guard lock(ListenerMutex());
        const auto found = Listeners().find(cookie);
        if (found == Listeners().end()) {
            return;
        }
        listener = found->second;
    }
    listener(activated);
}

// The native id sits in the low bits with bit 62 set: native window 0x1234 becomes
// 0x4000000000001234. A pointer-sized handle of 64 bits is assumed.
HWND platform::ForeignWindowHandle(unsigned long nativeWindow) {
    return reinterpret_cast<HWND>(kForeignBit | static_cast<std::uintptr_t>(nativeWindow));
}

bool platform::IsForeignWindowHandle(HWND hwnd) {
    return (reinterpret_cast<std::uintptr_t>(hwnd) & kForeignBit) != 0;
}

// Returns 0 for a handle of ours; otherwise it clears the marker bit to give back the native id
// that was passed in.
unsigned long platform::NativeWindowOfForeignHandle(HWND hwnd) {
    if (!IsForeignWindowHandle(hwnd)) {
        return 0;
    }
    return static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(hwnd) & ~kForeignBit);
}

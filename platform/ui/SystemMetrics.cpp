// The cursor, the work area and the system metrics.

#include "platform/ui/Display.h"
#include "platform/ui/WinUser.h"

#include <atomic>
#include <cstdint>

namespace {
// Only records the cursor handle; SetCursor swaps it atomically and returns the previous one, so
// concurrent callers each see a consistent old value.
std::atomic<HCURSOR> g_cursor{nullptr};

// Pseudo handles for cursor (kind 1) and icon (kind 2) resource ids.
std::uintptr_t ResourceToken(LPCWSTR name, std::uintptr_t kind) {
    if (!name || !IS_INTRESOURCE(name)) {
        return 0;
    }
    // Integer resource ids only; a named resource gives 0. Kind 1 with id 5 gives 0x70000000 +
    // 0x10000 + 5 = 0x70010005, so cursor and icon tokens of the same id differ.
    return 0x70000000u + kind * 0x10000u + reinterpret_cast<std::uintptr_t>(name);
}
} // namespace

HCURSOR LoadCursorW(HINSTANCE, LPCWSTR name) {
    return reinterpret_cast<HCURSOR>(ResourceToken(name, 1));
}

HCURSOR SetCursor(HCURSOR cursor) {
    return g_cursor.exchange(cursor);
}

HCURSOR GetCursor() {
    return g_cursor.load();
}

// Only SPI_GETWORKAREA is answered; the work area is the whole screen, since no taskbar is
// reserved.
BOOL SystemParametersInfoW(UINT action, UINT, PVOID param, UINT) {
    if (action == SPI_GETWORKAREA && param) {
        const SIZE screen = platform::ScreenSize();
        *static_cast<RECT*>(param) = RECT{0, 0, screen.cx, screen.cy};
        return TRUE;
    }
    return FALSE;
}

// Fixed metrics that match the sizes the window code uses (1-pixel border, 20-pixel caption); an
// unknown index gives 0.
int GetSystemMetrics(int index) {
    switch (index) {
    case SM_CXSCREEN:
        return platform::ScreenSize().cx;
    case SM_CYSCREEN:
        return platform::ScreenSize().cy;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CYCAPTION:
        return 20;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
        return 4;
    case SM_CXDRAG:
    case SM_CYDRAG:
        return 4;
    default:
        return 0;
    }
}

#pragma once
// Helpers shared by the sources of the window manager's windows (WindowClass.cpp,
// WindowTree.cpp, WindowPlacement.cpp). Not for callers outside platform/ui.

#include "platform/ui/WindowManager.h"

#include <algorithm>
#include <memory>
#include <string>

namespace platform::wm {

// Window coordinates and sizes are kept within 16 bits, so that a position plus a size never
// overflows however wild the numbers a caller (or a skin file) passes.
inline constexpr int kMaxCoordinate = 32767;

inline int ClampPosition(int value) {
    return std::clamp(value, -kMaxCoordinate - 1, kMaxCoordinate);
}

inline int ClampSize(int value) {
    return std::clamp(value, 0, kMaxCoordinate);
}

// A class name as the class table keys it: class names are found without regard to case.
std::u16string FoldName(LPCWSTR name);

// The class of that name, the system classes included; null when there is none. Call with
// the lock held.
std::shared_ptr<WindowClass> FindClass(LPCWSTR name);

} // namespace platform::wm

#pragma once
// A window's icon published for the desktop: `_NET_WM_ICON`, which task bars, window lists
// and the Alt+Tab switchers show.

#include "platform/ui/WinUser.h"

#include <vector>

struct _XDisplay;

namespace platform::x11 {

// The sizes published, in pixels: the desktops' small, normal and large icons.
inline constexpr int kWindowIconSizes[] = {16, 32, 48};

// The `_NET_WM_ICON` value of an icon: for each size its width, its height and its rows of
// ARGB pixels (alpha unmultiplied), scaled from the icon's picture by the area each pixel
// covers. Empty for an icon without a picture (a token icon) or none.
std::vector<unsigned long> WindowIconProperty(HICON icon);

// Sets the window's `_NET_WM_ICON` to the icon's, or removes it when the icon has no picture.
// Call with the connection's lock held.
void PublishWindowIcon(_XDisplay* dpy, unsigned long xid, HICON icon);

} // namespace platform::x11

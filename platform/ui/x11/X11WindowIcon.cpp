#include "platform/ui/x11/X11WindowIcon.h"

#include "platform/gdi/Bitmap.h"
#include "platform/ui/Icon.h"

#include <algorithm>
#include <cstdint>

// Xlib last: its macros must not meet the window layer's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace platform::x11 {

namespace {

// One pixel of the square of the given side: the average of the source pixels its area
// covers, colours weighted by their alpha (transparent pixels lend the edge no colour).
std::uint32_t ScaledPixel(const gdi::Bitmap& source, int side, int x, int y) {
    const int w = source.Width();
    const int h = source.Height();
    const int x0 = x * w / side;
    const int y0 = y * h / side;
    const int x1 = std::max(x0 + 1, (x + 1) * w / side);
    const int y1 = std::max(y0 + 1, (y + 1) * h / side);
    std::uint64_t a = 0, r = 0, g = 0, b = 0;
    int count = 0;
    for (int sy = y0; sy < y1; ++sy) {
        for (int sx = x0; sx < x1; ++sx) {
            const std::uint32_t p = source.GetPixel(sx, sy);
            const std::uint32_t alpha = p >> 24;
            a += alpha;
            r += ((p >> 16) & 0xFF) * alpha;
            g += ((p >> 8) & 0xFF) * alpha;
            b += (p & 0xFF) * alpha;
            ++count;
        }
    }
    if (a == 0) {
        return 0;
    }
    const auto channel = [a](std::uint64_t sum) { return static_cast<std::uint32_t>(sum / a); };
    const auto alpha = static_cast<std::uint32_t>(a / static_cast<std::uint64_t>(count));
    return alpha << 24 | channel(r) << 16 | channel(g) << 8 | channel(b);
}

} // namespace

std::vector<unsigned long> WindowIconProperty(HICON icon) {
    std::vector<unsigned long> value;
    gdi::Bitmap source(0, 0);
    if (icon == nullptr || !GetIconImage(icon, source) || source.Width() <= 0 ||
        source.Height() <= 0) {
        return value;
    }
    for (const int side : kWindowIconSizes) {
        value.push_back(static_cast<unsigned long>(side));
        value.push_back(static_cast<unsigned long>(side));
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                value.push_back(ScaledPixel(source, side, x, y));
            }
        }
    }
    return value;
}

void PublishWindowIcon(_XDisplay* dpy, unsigned long xid, HICON icon) {
    const Atom property = XInternAtom(dpy, "_NET_WM_ICON", False);
    const std::vector<unsigned long> value = WindowIconProperty(icon);
    if (value.empty()) {
        XDeleteProperty(dpy, xid, property);
        return;
    }
    // Format 32 properties are handed to Xlib as longs.
    XChangeProperty(dpy, xid, property, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(value.data()),
                    static_cast<int>(value.size()));
}

} // namespace platform::x11

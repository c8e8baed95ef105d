#pragma once
// The shape of a top-level window's X window: what of its pixels is shown, worked out from the
// window region and the colour key without the X server. The shape is kept as the visible runs
// of each row, so that new pixels recompute only their own rows and a shape that comes out the
// same is not sent again; the server gets it as y-x banded rectangles.
//
// Xlib is not included here (its macros clash with the window layer's names).

#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Region.h"
#include "platform/ui/x11/X11Pixels.h"

#include <optional>
#include <vector>

namespace platform::x11 {

// What decides a window's shape: its pixels, its window region (none: the whole window) and
// its colour key (none: every pixel is shown).
struct ShapeSource {
    const gdi::Bitmap& pixels;
    const std::optional<gdi::Region>& region;
    std::optional<COLORREF> key;
};

// The visible runs of each row: left0, right0, left1, right1, ... ([left, right) each).
using RowRuns = std::vector<std::vector<int>>;

// One rectangle of the shape, as the server takes it.
struct ShapeRectangle {
    short x = 0;
    short y = 0;
    unsigned short width = 0;
    unsigned short height = 0;
    friend bool operator==(const ShapeRectangle&, const ShapeRectangle&) = default;
};

// The visible runs of the given rows (the window region without colour-key pixels) into
// rowRuns, which takes one entry per row of the pixels; true when any of them changed.
bool UpdateRowRuns(const ShapeSource& s, const WindowPixels::Rows& rows, RowRuns& rowRuns);

// The visible shape as y-x banded rectangles; rows with the same runs share one band.
std::vector<ShapeRectangle> ShapeRectangles(const RowRuns& rowRuns);

} // namespace platform::x11

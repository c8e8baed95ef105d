/*
 * Turns a window's pixels into the rectangles of its visible shape. UpdateRowRuns recomputes, for
 * the given row ranges, each row's runs of pixels that lie inside the window region and are not of
 * the key colour. ShapeRectangles then merges identical consecutive rows into bands of rectangles.
 * The RowRuns cache holds one list of [left, right) pairs per pixel row and is kept between calls,
 * so only changed rows need rescanning.
 */
#include "platform/ui/x11/X11WindowShape.h"

#include "platform/gdi/PixelScan.h"

#include <algorithm>

namespace platform::x11 {

namespace {

// The runs [left, right) of one row that lie in the given spans of the window region and are
// not of the key colour; appended to runs.
void VisibleRuns(const ShapeSource& s, int y, const std::vector<LONG>& spans,
                 std::vector<int>& runs) {
    const int width = s.pixels.Width();
    // Compared without the top byte, as the key is a colour only.
    const gdi::Pixel keyPixel = s.key ? gdi::PixelFromColorRef(*s.key) & 0xFFFFFF : 0;
    const gdi::Pixel* row = s.pixels.Row(y);
    for (size_t i = 0; i + 1 < spans.size(); i += 2) {
        // Region spans may reach outside the bitmap, and clamping keeps the scan inside the row: a
        // span [-3, 10) in a 6-wide bitmap gives [0, 6).
        const int left = std::clamp(static_cast<int>(spans[i]), 0, width);
        const int right = std::clamp(static_cast<int>(spans[i + 1]), 0, width);
        if (!s.key) {
            if (right > left) {
                runs.push_back(left);
                runs.push_back(right);
            }
            continue;
        }
        // Alternately the key-coloured pixels to skip and the run of others to keep.
        int x = left;
        while (x < right) {
            x = gdi::FindOtherColor(row, x, right, keyPixel);
            const int start = x;
            x = gdi::FindColor(row, x, right, keyPixel);
            if (x > start) {
                runs.push_back(start);
                runs.push_back(x);
            }
        }
    }
}

// The spans of the window region on row y (the whole row without a region).
const std::vector<LONG>& RegionSpans(const ShapeSource& s, int y,
                                     const std::vector<LONG>& wholeRow) {
    // Rows in a gap between bands, or past the last band, get these empty spans and so no runs.
    static const std::vector<LONG> none;
    if (!s.region) {
        return wholeRow;
    }
    const auto& bands = s.region->Bands();
    auto band =
        std::upper_bound(bands.begin(), bands.end(), y,
                         [](int row, const gdi::Region::Band& b) { return row < b.bottom; });
    return band != bands.end() && band->top <= y ? band->spans : none;
}

} // namespace

bool UpdateRowRuns(const ShapeSource& s, const WindowPixels::Rows& rows, RowRuns& rowRuns) {
    const std::vector<LONG> wholeRow{0, s.pixels.Width()};
    // Rows outside the given ranges keep their earlier runs.
    rowRuns.resize(static_cast<size_t>(s.pixels.Height()));
    bool changed = false;
    std::vector<int> runs;
    for (const auto& [first, last] : rows) {
        for (int y = first; y < last; ++y) {
            runs.clear();
            VisibleRuns(s, y, RegionSpans(s, y, wholeRow), runs);
            auto& kept = rowRuns[static_cast<size_t>(y)];
            // swap keeps the new runs and hands the old buffer back, to be cleared and reused for
            // the next row.
            if (runs != kept) {
                kept.swap(runs);
                changed = true;
            }
        }
    }
    return changed;
}

std::vector<ShapeRectangle> ShapeRectangles(const RowRuns& rowRuns) {
    std::vector<ShapeRectangle> rects;
    size_t bandStart = 0;
    for (size_t y = 0; y < rowRuns.size(); ++y) {
        const std::vector<int>& runs = rowRuns[y];
        // Rows 0 to 2 with runs {2, 5} and row 3 with {0, 5} give a 3-by-3 rectangle at (2, 0) and
        // a 5-by-1 one at (0, 3). An empty row starts a band with no rectangles.
        if (y > 0 && runs == rowRuns[y - 1]) {
            for (size_t i = bandStart; i < rects.size(); ++i) {
                ++rects[i].height;
            }
            continue;
        }
        bandStart = rects.size();
        for (size_t i = 0; i + 1 < runs.size(); i += 2) {
            rects.push_back(ShapeRectangle{static_cast<short>(runs[i]), static_cast<short>(y),
                                           static_cast<unsigned short>(runs[i + 1] - runs[i]), 1});
        }
    }
    return rects;
}

} // namespace platform::x11

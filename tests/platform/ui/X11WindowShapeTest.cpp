// The shape of a window's X window, worked out without an X server: the window region without
// the colour-key pixels, kept as each row's visible runs and given to the server as y-x banded
// rectangles.

#include "platform/ui/x11/X11WindowShape.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Region.h"
#include "platform/ui/x11/X11Pixels.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using platform::x11::RowRuns;
using platform::x11::ShapeRectangle;
using platform::x11::ShapeRectangles;
using platform::x11::ShapeSource;
using platform::x11::UpdateRowRuns;
using platform::x11::WindowPixels;

constexpr COLORREF kKey = RGB(255, 0, 255);
constexpr COLORREF kFace = RGB(20, 90, 160);

// A bitmap drawn from rows of text: '.' is the key colour, 'a' the key colour with an alpha
// byte of its own, anything else the face colour.
gdi::Bitmap Picture(const std::vector<std::string>& rows) {
    gdi::Bitmap bitmap(static_cast<int>(rows.front().size()), static_cast<int>(rows.size()));
    for (int y = 0; y < bitmap.Height(); ++y) {
        for (int x = 0; x < bitmap.Width(); ++x) {
            const char c = rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
            bitmap.SetPixel(x, y,
                            c == '.'   ? gdi::PixelFromColorRef(kKey)
                            : c == 'a' ? gdi::PixelFromColorRef(kKey, 0x80)
                                       : gdi::PixelFromColorRef(kFace, 0xFF));
        }
    }
    return bitmap;
}

RowRuns RunsOf(const gdi::Bitmap& bitmap, const std::optional<gdi::Region>& region,
               std::optional<COLORREF> key) {
    RowRuns runs;
    UpdateRowRuns(ShapeSource{bitmap, region, key}, WindowPixels::All(bitmap), runs);
    return runs;
}

TEST(X11WindowShape, TheRegionWithoutTheKeyColourMakesEachRowsVisibleRuns) {
    const gdi::Bitmap bitmap = Picture({
        "##..##..",
        "a######.",
        "........",
        "#.#.#.#.",
    });
    const std::optional<gdi::Region> none;

    // Neither region nor key: every row whole, whatever its pixels.
    EXPECT_EQ(RunsOf(bitmap, none, std::nullopt), (RowRuns{{0, 8}, {0, 8}, {0, 8}, {0, 8}}));

    // The key: its pixels are left out whatever their alpha byte; a row all of the key
    // colour has no run at all.
    EXPECT_EQ(RunsOf(bitmap, none, kKey),
              (RowRuns{{0, 2, 4, 6}, {1, 7}, {}, {0, 1, 2, 3, 4, 5, 6, 7}}));
    // Another key keeps every pixel here.
    EXPECT_EQ(RunsOf(bitmap, none, RGB(1, 2, 3)), (RowRuns{{0, 8}, {0, 8}, {0, 8}, {0, 8}}));

    // A region of two rectangles on rows 0-1 reaching past the bitmap's left and right edges
    // (cut to the bitmap), nothing on rows 2-3.
    const std::optional<gdi::Region> region =
        gdi::Region::FromRects({RECT{-5, 0, 3, 2}, RECT{5, 0, 40, 2}});
    EXPECT_EQ(RunsOf(bitmap, region, std::nullopt), (RowRuns{{0, 3, 5, 8}, {0, 3, 5, 8}, {}, {}}));
    // Both: the region's spans without the key's pixels.
    EXPECT_EQ(RunsOf(bitmap, region, kKey), (RowRuns{{0, 2, 5, 6}, {1, 3, 5, 7}, {}, {}}));

    // An empty region shows nothing; so does a region wholly outside the bitmap.
    EXPECT_EQ(RunsOf(bitmap, gdi::Region(), std::nullopt), (RowRuns{{}, {}, {}, {}}));
    EXPECT_EQ(RunsOf(bitmap, gdi::Region(RECT{10, 0, 20, 4}), std::nullopt),
              (RowRuns{{}, {}, {}, {}}));
}

TEST(X11WindowShape, OnlyTheRowsGivenAreWorkedOutAgainAndAChangeIsToldOnlyWhenThereIsOne) {
    gdi::Bitmap bitmap = Picture({
        "####",
        "#..#",
        "####",
    });
    const std::optional<gdi::Region> none;
    RowRuns runs;
    const ShapeSource source{bitmap, none, kKey};
    EXPECT_TRUE(UpdateRowRuns(source, WindowPixels::All(bitmap), runs));
    EXPECT_EQ(runs, (RowRuns{{0, 4}, {0, 1, 3, 4}, {0, 4}}));
    // The same pixels again: nothing changed, nothing to send.
    EXPECT_FALSE(UpdateRowRuns(source, WindowPixels::All(bitmap), runs));

    // Rows 0 and 2 change; only row 2 is given, so only row 2 is worked out again.
    bitmap.SetPixel(1, 0, gdi::PixelFromColorRef(kKey));
    bitmap.SetPixel(2, 2, gdi::PixelFromColorRef(kKey));
    EXPECT_TRUE(UpdateRowRuns(source, WindowPixels::Rows{{2, 3}}, runs));
    EXPECT_EQ(runs, (RowRuns{{0, 4}, {0, 1, 3, 4}, {0, 2, 3, 4}}));
    // A new pixel of the face colour where the face was: the row's runs stay as they were.
    bitmap.SetPixel(0, 1, gdi::PixelFromColorRef(kFace));
    EXPECT_FALSE(UpdateRowRuns(source, WindowPixels::Rows{{1, 2}}, runs));
    EXPECT_TRUE(UpdateRowRuns(source, WindowPixels::Rows{{0, 1}}, runs));
    EXPECT_EQ(runs, (RowRuns{{0, 1, 2, 4}, {0, 1, 3, 4}, {0, 2, 3, 4}}));

    // Runs kept for a taller bitmap are cut to this one's rows; none given, none changed.
    RowRuns longer{{0, 4}, {0, 4}, {0, 4}, {0, 4}, {0, 4}};
    EXPECT_FALSE(UpdateRowRuns(source, WindowPixels::Rows{}, longer));
    EXPECT_EQ(longer.size(), 3u);
}

TEST(X11WindowShape, RowsWithTheSameRunsShareOneBandOfRectangles) {
    EXPECT_TRUE(ShapeRectangles(RowRuns{}).empty());
    EXPECT_TRUE(ShapeRectangles(RowRuns{{}, {}, {}}).empty());

    // Rows 0-2 alike (one band of two rectangles, three rows high), row 3 alone, rows 4-5 empty
    // (no rectangle, but the band ends), rows 6-7 as rows 0-2 again: a band of their own.
    const RowRuns runs{{1, 3, 5, 9}, {1, 3, 5, 9}, {1, 3, 5, 9}, {0, 10},
                       {},           {},           {1, 3, 5, 9}, {1, 3, 5, 9}};
    EXPECT_EQ(ShapeRectangles(runs), (std::vector<ShapeRectangle>{
                                         {1, 0, 2, 3},
                                         {5, 0, 4, 3},
                                         {0, 3, 10, 1},
                                         {1, 6, 2, 2},
                                         {5, 6, 4, 2},
                                     }));

    // Worked out from a picture and back: every visible pixel lies in exactly one rectangle.
    const gdi::Bitmap bitmap = Picture({
        "..##..",
        ".####.",
        ".####.",
        "######",
        "..##..",
    });
    const std::optional<gdi::Region> none;
    const std::vector<ShapeRectangle> rects = ShapeRectangles(RunsOf(bitmap, none, kKey));
    EXPECT_EQ(rects.size(), 4u);
    for (int y = 0; y < bitmap.Height(); ++y) {
        for (int x = 0; x < bitmap.Width(); ++x) {
            int covering = 0;
            for (const ShapeRectangle& r : rects) {
                covering += x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
            }
            EXPECT_EQ(covering, bitmap.GetColor(x, y) == kKey ? 0 : 1) << x << "," << y;
        }
    }
}

} // namespace

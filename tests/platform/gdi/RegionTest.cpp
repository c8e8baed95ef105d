/*
 * Tests the GDI region calls and the Region type behind them. Rectangle lists are packed into
 * RGNDATA buffers and turned into handles, then combined, offset, compared, read back and probed
 * with points and rectangles. Several tests build one shape two ways, such as one batch against
 * many unions or the general Combine against Intersect, and expect equal results, so equality is
 * by pixels and bands. Each test deletes the handles it makes, and the last one checks that a
 * deleted handle is refused.
 */
#include "platform/gdi/Region.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Surface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

using gdi::Region;

// Packs the header and the rectangles into one buffer. For 3 rectangles that is
// sizeof(RGNDATAHEADER) + 3 * sizeof(RECT) bytes, with nCount 3 and rcBound left at zero.
std::vector<BYTE> MakeRgnData(const std::vector<RECT>& rects) {
    std::vector<BYTE> bytes(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
    RGNDATAHEADER h;
    h.nCount = static_cast<DWORD>(rects.size());
    h.nRgnSize = static_cast<DWORD>(rects.size() * sizeof(RECT));
    h.rcBound = RECT{0, 0, 0, 0};
    std::memcpy(bytes.data(), &h, sizeof(h));
    // An empty list is not copied, since memcpy from a possibly null data() is undefined even for
    // zero bytes.
    if (!rects.empty()) {
        std::memcpy(bytes.data() + sizeof(h), rects.data(), rects.size() * sizeof(RECT));
    }
    return bytes;
}

// Returns a new handle, which the caller deletes.
HRGN FromRects(const std::vector<RECT>& rects) {
    std::vector<BYTE> bytes = MakeRgnData(rects);
    return ExtCreateRegion(nullptr, static_cast<DWORD>(bytes.size()),
                           reinterpret_cast<const RGNDATA*>(bytes.data()));
}

TEST(Region, CombineOperationsGiveTheExpectedPixels) {
    HRGN a = CreateRectRgn(0, 0, 10, 10);
    HRGN b = CreateRectRgn(5, 5, 15, 15);
    HRGN r = CreateRectRgn(0, 0, 0, 0);

    // The squares overlap in 5..10 on both axes, so AND is one rectangle.
    EXPECT_EQ(SIMPLEREGION, CombineRgn(r, a, b, RGN_AND));
    RECT box;
    GetRgnBox(r, &box);
    EXPECT_EQ((RECT{5, 5, 10, 10}), box);

    // (14, 0) lies right of a and above b, so the union leaves it out.
    EXPECT_EQ(COMPLEXREGION, CombineRgn(r, a, b, RGN_OR));
    EXPECT_TRUE(PtInRegion(r, 0, 0));
    EXPECT_TRUE(PtInRegion(r, 14, 14));
    EXPECT_FALSE(PtInRegion(r, 14, 0));
    EXPECT_FALSE(PtInRegion(r, 15, 15)); // right and bottom edges are outside

    // XOR drops the shared 5..10 square and keeps both outer corners.
    EXPECT_EQ(COMPLEXREGION, CombineRgn(r, a, b, RGN_XOR));
    EXPECT_FALSE(PtInRegion(r, 7, 7));
    EXPECT_TRUE(PtInRegion(r, 2, 2));
    EXPECT_TRUE(PtInRegion(r, 12, 12));

    EXPECT_EQ(COMPLEXREGION, CombineRgn(r, a, b, RGN_DIFF));
    EXPECT_FALSE(PtInRegion(r, 7, 7));
    // (7, 2) is in a but above b, so it survives the difference.
    EXPECT_TRUE(PtInRegion(r, 7, 2));
    EXPECT_FALSE(PtInRegion(r, 12, 12));

    // The destination may be a source; RGN_COPY ignores the second source.
    EXPECT_EQ(SIMPLEREGION, CombineRgn(a, b, nullptr, RGN_COPY));
    EXPECT_TRUE(EqualRgn(a, b));
    // After the copy a equals b, so a minus b is empty.
    EXPECT_EQ(NULLREGION, CombineRgn(a, a, b, RGN_DIFF));
    // A mode outside the RGN_ operations gives ERROR.
    EXPECT_EQ(ERROR, CombineRgn(a, a, b, 99));

    DeleteObject(a);
    DeleteObject(b);
    DeleteObject(r);
}

TEST(Region, EqualityIsStructural) {
    // An L shape built two ways: one call with unit rows, and a union of two rectangles.
    std::vector<RECT> rows;
    for (int y = 0; y < 4; ++y) {
        // Every row is split at x = 2, so two touching pieces must be merged into one 0..6 span
        // and four equal rows into one band.
        rows.push_back(RECT{0, y, 2, y + 1});
        rows.push_back(RECT{2, y, 6, y + 1});
    }
    rows.push_back(RECT{0, 4, 2, 8});
    HRGN a = FromRects(rows);
    // The column and the 1..6 top overlap at x 1..2, yet cover the same pixels as the rows.
    HRGN b = CreateRectRgn(0, 0, 2, 8);
    HRGN top = CreateRectRgn(1, 0, 6, 4);
    CombineRgn(b, b, top, RGN_OR);
    EXPECT_TRUE(EqualRgn(a, b));
    EXPECT_EQ(Region::FromRects(rows), *gdi::RegionFromHandle(b));
    // Two bands: (0..4: 0..6), (4..8: 0..2).
    EXPECT_EQ(2u, gdi::RegionFromHandle(a)->Bands().size());

    // Moving one pixel and back restores equality.
    OffsetRgn(b, 1, 0);
    EXPECT_FALSE(EqualRgn(a, b));
    OffsetRgn(b, -1, 0);
    EXPECT_TRUE(EqualRgn(a, b));
    DeleteObject(a);
    DeleteObject(b);
    DeleteObject(top);
}

TEST(Region, RegionDataRoundTripAndBounds) {
    HRGN a = CreateRectRgn(10, 20, 30, 40);
    HRGN hole = CreateRectRgn(15, 25, 20, 30);
    // The hole splits 20..40 into bands 20..25, 25..30 and 30..40, and the middle band has two
    // pieces, which makes four rectangles.
    CombineRgn(a, a, hole, RGN_DIFF);

    // A null buffer asks only for the needed size.
    const DWORD size = GetRegionData(a, 0, nullptr);
    ASSERT_EQ(sizeof(RGNDATAHEADER) + 4 * sizeof(RECT), size);
    std::vector<BYTE> buffer(size);
    auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
    // One byte short returns 0.
    EXPECT_EQ(0u, GetRegionData(a, size - 1, data));
    EXPECT_EQ(size, GetRegionData(a, size, data));
    EXPECT_EQ(4u, data->rdh.nCount);
    EXPECT_EQ((RECT{10, 20, 30, 40}), data->rdh.rcBound);

    HRGN copy = ExtCreateRegion(nullptr, size, data);
    EXPECT_TRUE(EqualRgn(a, copy));

    // A count that claims more rectangles than the buffer holds is refused.
    data->rdh.nCount = 5;
    // The header claims five rectangles, but the buffer holds four.
    EXPECT_EQ(nullptr, ExtCreateRegion(nullptr, size, data));
    // Four bytes is smaller than the header itself.
    EXPECT_EQ(nullptr, ExtCreateRegion(nullptr, 4, data));

    RECT box;
    EXPECT_EQ(COMPLEXREGION, GetRgnBox(a, &box));
    EXPECT_EQ((RECT{10, 20, 30, 40}), box);
    RECT inHole{16, 26, 19, 29};
    // This box runs past the hole's right edge at 20 into the filled part.
    RECT touching{16, 26, 25, 29};
    EXPECT_FALSE(RectInRegion(a, &inHole));
    EXPECT_TRUE(RectInRegion(a, &touching));
    for (HRGN h : {a, hole, copy}) {
        DeleteObject(h);
    }
}

TEST(Region, BatchedUnionEqualsOneBatch) {
    // A mask of 4500 one-pixel runs, combined in batches of 2000 as a window region is.
    std::vector<RECT> all;
    for (int y = 0; y < 90; ++y) {
        for (int i = 0; i < 50; ++i) {
            // Runs are 2 wide with a gap of 1, and odd rows shift one right. The 4500 runs form
            // batches of 2000, 2000 and 500.
            all.push_back(RECT{i * 3 + (y % 2), y, i * 3 + (y % 2) + 2, y + 1});
        }
    }
    HRGN result = nullptr;
    for (size_t start = 0; start < all.size(); start += 2000) {
        // The end is clamped to 4500 for the last batch.
        std::vector<RECT> batch(all.begin() + static_cast<long>(start),
                                all.begin() +
                                    static_cast<long>(std::min(all.size(), start + 2000)));
        HRGN part = FromRects(batch);
        if (result == nullptr) {
            // The first batch becomes the result, and later ones are ORed in and then deleted.
            result = part;
        } else {
            CombineRgn(result, result, part, RGN_OR);
            DeleteObject(part);
        }
    }
    HRGN single = FromRects(all);
    EXPECT_TRUE(EqualRgn(result, single));
    // Row 1 is odd, so its first run starts at x = 1.
    EXPECT_TRUE(PtInRegion(single, 1, 1));
    EXPECT_FALSE(PtInRegion(single, 0, 1));
    DeleteObject(result);
    DeleteObject(single);
}

TEST(Region, XorOfPixelsCutsAShape) {
    // The thumb shape: the whole window XOR every pixel of the background colour.
    HRGN shape = CreateRectRgn(0, 0, 4, 4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            // The 7 pixels of the top row and left column are XORed away, which leaves the 1..4
            // square.
            if (x == 0 || y == 0) {
                HRGN pixel = CreateRectRgn(x, y, x + 1, y + 1);
                CombineRgn(shape, shape, pixel, RGN_XOR);
                DeleteObject(pixel);
            }
        }
    }
    HRGN expected = CreateRectRgn(1, 1, 4, 4);
    EXPECT_TRUE(EqualRgn(shape, expected));
    DeleteObject(shape);
    DeleteObject(expected);
}

TEST(Region, ARectanglesPartIsWhatCombiningWithItGives) {
    // Shapes of many bands (rows of holes, a skin's outline) cut by rectangles inside, across,
    // touching and outside them: Intersect and Intersects read only the bands the rectangle
    // crosses and give what the general Combine gives, merged bands included.
    std::mt19937 random(420);
    for (int round = 0; round < 200; ++round) {
        std::vector<RECT> rects;
        for (int i = 0; i < 12; ++i) {
            // Shapes take x and y in 0..39, widths 1..15 and heights 1..6.
            const LONG x = static_cast<LONG>(random() % 40);
            const LONG y = static_cast<LONG>(random() % 40);
            rects.push_back(RECT{x, y, x + 1 + static_cast<LONG>(random() % 15),
                                 y + 1 + static_cast<LONG>(random() % 6)});
        }
        const Region shape = Region::FromRects(rects);
        for (int i = 0; i < 20; ++i) {
            // Clips start in -10..49 and may have zero width or height, so empty clips, outside
            // clips and clips across the shape all occur.
            const LONG left = static_cast<LONG>(random() % 60) - 10;
            const LONG top = static_cast<LONG>(random() % 60) - 10;
            const RECT clip{left, top, left + static_cast<LONG>(random() % 30),
                            top + static_cast<LONG>(random() % 30)};
            // The general AND is the reference for both fast paths.
            const Region expected = Region::Combine(shape, Region(clip), Region::Op::And);
            ASSERT_EQ(shape.Intersect(clip), expected) << "round " << round;
            ASSERT_EQ(shape.Intersects(clip), !expected.IsEmpty()) << "round " << round;
        }
    }
}

TEST(Region, BadHandlesAreRefused) {
    HRGN r = CreateRectRgn(0, 0, 5, 5);
    DeleteObject(r);
    // A deleted handle reports object type 0.
    EXPECT_EQ(0u, GetObjectType(ToGdiObj(r)));
    EXPECT_FALSE(PtInRegion(r, 1, 1));
    EXPECT_EQ(ERROR, OffsetRgn(r, 1, 1));
    RECT box;
    EXPECT_EQ(ERROR, GetRgnBox(r, &box));
    // A second delete fails.
    EXPECT_FALSE(DeleteObject(r));
    // Inverted corners are put in order.
    HRGN inverted = CreateRectRgn(5, 5, 0, 0);
    EXPECT_TRUE(PtInRegion(inverted, 2, 2));
    DeleteObject(inverted);
}

} // namespace

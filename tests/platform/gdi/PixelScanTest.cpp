#include "platform/gdi/PixelScan.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using gdi::Pixel;

// The first x in [from, to) whose colour is (or is not) the given one, a pixel at a time.
int Reference(const std::vector<Pixel>& row, int from, int to, Pixel color, bool equal) {
    for (int x = from; x < to; ++x) {
        if (((row[static_cast<size_t>(x)] & 0xFFFFFF) == (color & 0xFFFFFF)) == equal) {
            return x;
        }
    }
    return to;
}

TEST(PixelScanTest, FindsEveryRunBoundaryAsAPixelByPixelScanWouldWhateverTheAlpha) {
    // Rows of few colours in runs of every length, with random alpha bytes, scanned from every
    // start to every end: each step of eight pixels, the pixels left over and the empty range.
    std::mt19937 random(5600);
    const Pixel colors[] = {0xFF00FF, 0xFFFFFF, 0x000000, 0xFE00FF};
    for (int round = 0; round < 40; ++round) {
        std::vector<Pixel> row;
        while (row.size() < 61) {
            const Pixel color = colors[random() % std::size(colors)];
            const size_t length = random() % 19;
            for (size_t i = 0; i < length; ++i) {
                row.push_back(color | static_cast<Pixel>(random() % 256) << 24);
            }
        }
        const int width = static_cast<int>(row.size());
        for (const Pixel wanted : {0xFF00FFu, 0x7FFFFFFFu}) {
            for (int from = 0; from <= width; ++from) {
                for (int to = from; to <= width; to += 3) {
                    ASSERT_EQ(gdi::FindColor(row.data(), from, to, wanted),
                              Reference(row, from, to, wanted, true))
                        << "round " << round << " from " << from << " to " << to;
                    ASSERT_EQ(gdi::FindOtherColor(row.data(), from, to, wanted),
                              Reference(row, from, to, wanted, false))
                        << "round " << round << " from " << from << " to " << to;
                }
            }
        }
    }
}

} // namespace

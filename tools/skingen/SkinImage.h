/*
 * Pixels are stored row by row, with y = 0 as the top row. Set ignores coordinates outside the
 * image, but Get does not check them. Fill passes each in-range position to a paint callback; the
 * callbacks can use Mix and InsideRounded to work out a colour. SaveBmp then writes the rows
 * bottom-up, in blue-green-red byte order.
 */
#pragma once
// The pictures the skin generator draws: colours, an image of them that is written as a
// 24-bit BMP file, and the shapes several drawings share.

#include "platform/base/SafeFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace skingen {

struct Colour {
    int r;
    int g;
    int b;
};

// Clamping t makes 0 give a and 1 give b. Each channel is rounded to the nearest integer, so
// mixing 0 and 255 at t = 0.5 gives lround(127.5) = 128.
inline Colour Mix(Colour a, Colour b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    auto channel = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
    return {channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b)};
}

class Image {
public:
    Image(int width, int height) : m_width(width), m_height(height) {
        // Every pixel starts black, and width * height is computed in int.
        m_pixels.resize(static_cast<size_t>(width * height), Colour{0, 0, 0});
    }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    void Set(int x, int y, Colour c) {
        if (x >= 0 && y >= 0 && x < m_width && y < m_height) {
            m_pixels[static_cast<size_t>(y * m_width + x)] = c;
        }
    }
    // There is no bounds check here, so x and y must lie inside the image.
    Colour Get(int x, int y) const { return m_pixels[static_cast<size_t>(y * m_width + x)]; }
    void Fill(const std::function<Colour(int, int)>& paint) {
        for (int y = 0; y < m_height; ++y) {
            for (int x = 0; x < m_width; ++x) {
                Set(x, y, paint(x, y));
            }
        }
    }

    bool SaveBmp(const std::filesystem::path& file) const {
        // Each BMP row is padded to a multiple of 4 bytes. For example, width 5 gives 15 bytes,
        // and (15 + 3) / 4 * 4 = 16, so one padding byte is added.
        const int rowBytes = (m_width * 3 + 3) / 4 * 4;
        const auto imageBytes = static_cast<std::uint32_t>(rowBytes * m_height);
        std::string out;
        // BMP fields are little-endian, so the low byte goes first.
        auto put16 = [&out](std::uint32_t v) {
            out.push_back(static_cast<char>(v & 0xFF));
            out.push_back(static_cast<char>((v >> 8) & 0xFF));
        };
        auto put32 = [&put16](std::uint32_t v) {
            put16(v & 0xFFFF);
            put16(v >> 16);
        };
        out += "BM";
        // The total file size is the 54 header bytes plus the pixel data. Then come a reserved
        // zero, the pixel data offset 54, and the 40-byte info header size.
        put32(54 + imageBytes);
        put32(0);
        put32(54);
        put32(40);
        put32(static_cast<std::uint32_t>(m_width));
        // A positive height means the rows are stored bottom-up, which is why the loop below
        // starts at the last row.
        put32(static_cast<std::uint32_t>(m_height));
        put16(1);
        put16(24);
        // The compression field is 0, meaning uncompressed. Next come the pixel data size, the two
        // resolution fields and two zero palette counts.
        put32(0);
        put32(imageBytes);
        put32(2835);
        put32(2835);
        put32(0);
        put32(0);
        for (int y = m_height - 1; y >= 0; --y) {
            int written = 0;
            for (int x = 0; x < m_width; ++x) {
                const Colour c = Get(x, y);
                // Only the low byte of each channel is kept, so values are expected to lie between
                // 0 and 255.
                out.push_back(static_cast<char>(c.b));
                out.push_back(static_cast<char>(c.g));
                out.push_back(static_cast<char>(c.r));
                written += 3;
            }
            out.append(static_cast<size_t>(rowBytes - written), '\0');
        }
        return platform::WriteWholeFile(file, out).ok();
    }

private:
    int m_width;
    int m_height;
    std::vector<Colour> m_pixels;
};

// True when (x, y) lies inside the rectangle of the given size with rounded corners.
inline bool InsideRounded(int x, int y, int width, int height, int radius) {
    // The test samples the pixel centre and clamps it into the inner rectangle to find the nearest
    // point. Width 10 and radius 3 at (0, 0) gives dx = dy = -2.5 and 12.5 > 9, so the pixel is
    // outside.
    const double px = x + 0.5;
    const double py = y + 0.5;
    const double cx =
        std::clamp(px, static_cast<double>(radius), static_cast<double>(width - radius));
    const double cy =
        std::clamp(py, static_cast<double>(radius), static_cast<double>(height - radius));
    const double dx = px - cx;
    const double dy = py - cy;
    return dx * dx + dy * dy <= static_cast<double>(radius) * radius;
}

// The skin's colours.
constexpr Colour kWhite{255, 255, 255};
constexpr Colour kBlack{0, 0, 0};
constexpr Colour kTop{0x2B, 0x3A, 0x4F};
constexpr Colour kBottom{0x0E, 0x14, 0x1C};
constexpr Colour kAccent{0x2F, 0xB5, 0x6A};

} // namespace skingen

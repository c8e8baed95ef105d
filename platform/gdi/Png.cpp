/*
 * Saves a bitmap as PNG: the pixels are repacked as tightly packed RGB bytes, libpng's simplified
 * write API encodes them in memory, and the result goes to disk through platform::WriteWholeFile.
 * libpng is opened through LoadedLibrary the first time Png() is called. A missing library or
 * symbol makes every save return false.
 */
#include "platform/gdi/Picture.h"

#include "platform/base/SafeFile.h"
#include "platform/gdi/LoadedLibrary.h"

#include <png.h>

#include <optional>
#include <string>
#include <vector>

namespace gdi {

namespace {

// libpng is loaded when the first picture is saved (screenshots): the programs never need it
// otherwise.
struct PngCalls {
    decltype(&::png_image_write_to_memory) image_write_to_memory;
    decltype(&::png_image_free) image_free;
};

const PngCalls* Png() {
    static const std::optional<PngCalls> calls = []() -> std::optional<PngCalls> {
        static auto* library = new LoadedLibrary("libpng16.so.16"); // kept for the process
        PngCalls c{};
        // An unopened library makes Find give null, so this also covers a library that is not
        // installed.
        if (!library->Find(c.image_write_to_memory, "png_image_write_to_memory") ||
            !library->Find(c.image_free, "png_image_free")) {
            return std::nullopt;
        }
        return c;
    }();
    return calls ? &*calls : nullptr;
}

} // namespace

bool SaveBitmapAsPng(const Bitmap& bitmap, const std::filesystem::path& file) {
    const PngCalls* png = Png();
    if (png == nullptr || bitmap.Width() <= 0 || bitmap.Height() <= 0) {
        return false;
    }
    const size_t w = static_cast<size_t>(bitmap.Width());
    std::vector<png_byte> rgb(w * static_cast<size_t>(bitmap.Height()) * 3);
    for (int y = 0; y < bitmap.Height(); ++y) {
        const Pixel* row = bitmap.Row(y);
        png_byte* out = rgb.data() + static_cast<size_t>(y) * w * 3;
        for (size_t x = 0; x < w; ++x) {
            // Bits 16-23 become red, 8-15 green and 0-7 blue; the top byte is dropped, so
            // 0xFF112233 is written as 0x11, 0x22, 0x33.
            out[3 * x] = static_cast<png_byte>((row[x] >> 16) & 0xFF);
            out[3 * x + 1] = static_cast<png_byte>((row[x] >> 8) & 0xFF);
            out[3 * x + 2] = static_cast<png_byte>(row[x] & 0xFF);
        }
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(bitmap.Width());
    image.height = static_cast<png_uint_32>(bitmap.Height());
    image.format = PNG_FORMAT_RGB;
    // Made in memory, then written whole as every saved file is (never through a link, never
    // into another account's file).
    const auto stride = static_cast<png_int_32>(w * 3);
    png_alloc_size_t size = 0;
    // With no buffer, the call only stores the encoded size in size; the second call fills a
    // buffer of that size.
    bool ok =
        png->image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), stride, nullptr) != 0;
    std::string bytes(ok ? size : 0, '\0');
    ok = ok && png->image_write_to_memory(&image, bytes.data(), &size, 0, rgb.data(), stride,
                                          nullptr) != 0;
    // Releases libpng's state for the image whether or not encoding succeeded.
    png->image_free(&image);
    return ok && platform::WriteWholeFile(file, std::string_view(bytes.data(), size)).ok();
}

} // namespace gdi

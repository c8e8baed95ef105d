/*
 * Holds one FreeType face at one size and turns characters into 8-bit coverage bitmaps on demand,
 * caching each glyph for the instance's life. FontEngine::MakeInstanceLocked supplies the face,
 * which the instance then owns, and a shared mapped file that stays alive while the face reads
 * from it. Bold and slant that the face lacks are added to each glyph before it is rendered.
 */
#include "platform/gdi/FontInstance.h"

#include "platform/gdi/FontLibraries.h"

#include <algorithm>

namespace gdi {

namespace {

FT_Face AsFace(void* f) {
    return static_cast<FT_Face>(f);
}

} // namespace

FontInstance::FontInstance(std::shared_ptr<const FontFile> file, void* face, int ascent,
                           int descent, int emPixels, bool embolden, bool oblique, LONG weight,
                           bool italic, std::string family)
    : file_(std::move(file)), face_(face), ascent_(ascent), descent_(descent), emPixels_(emPixels),
      embolden_(embolden), oblique_(oblique), weight_(weight), italic_(italic),
      family_(std::move(family)) {}

// An instance exists only once FreeType was loaded.
FontInstance::~FontInstance() {
    FreeType()->Done_Face(AsFace(face_));
}

const Glyph& FontInstance::GetGlyph(char32_t code) {
    auto it = glyphs_.find(code);
    if (it != glyphs_.end()) {
        return it->second;
    }
    Glyph g;
    if (code < 0x20 || code == 0x7F) {
        // Control characters take no room and draw nothing.
        return glyphs_.emplace(code, std::move(g)).first->second;
    }
    const FreeTypeCalls& ft = *FreeType();
    FT_Face face = AsFace(face_);
    // Index 0 means the face has no glyph for the code. The load below still fills the box and
    // advance from glyph 0, so text keeps its width.
    g.missing = ft.Get_Char_Index(face, code) == 0;
    // When loading fails, a default Glyph is cached and the character is not tried again.
    if (ft.Load_Char(face, code, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) == 0) {
        FT_GlyphSlot slot = face->glyph;
        if (embolden_) {
            ft.GlyphSlot_Embolden(slot);
        }
        if (oblique_) {
            ft.GlyphSlot_Oblique(slot);
        }
        if (ft.Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0) {
            const FT_Bitmap& bm = slot->bitmap;
            g.left = slot->bitmap_left;
            g.top = slot->bitmap_top;
            g.width = static_cast<int>(bm.width);
            g.rows = static_cast<int>(bm.rows);
            g.coverage.resize(static_cast<size_t>(g.width) * static_cast<size_t>(g.rows));
            for (int y = 0; y < g.rows; ++y) {
                // Rows can be padded beyond the width, so each row is copied on its own into
                // tightly packed coverage.
                const unsigned char* src = bm.buffer + static_cast<long>(y) * bm.pitch;
                std::copy(src, src + g.width, g.coverage.begin() + static_cast<long>(y) * g.width);
            }
        }
        // The advance is in 26.6 units, and adding 32 rounds to the nearest pixel: 600 (9.375 px)
        // gives 9. It includes any widening from emboldening.
        g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    }
    return glyphs_.emplace(code, std::move(g)).first->second;
}

int FontInstance::MaxAdvance() const {
    FT_Face face = AsFace(face_);
    // Rounds up rather than to nearest: 1000 (15.625 px) gives 16.
    return static_cast<int>((face->size->metrics.max_advance + 63) >> 6);
}

} // namespace gdi

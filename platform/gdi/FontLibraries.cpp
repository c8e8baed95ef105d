/*
 * FreeType and fontconfig are opened with dlopen on the first request, and each entry point the
 * gdi uses is resolved into a table of function pointers. FreeType() and Fontconfig() hold that
 * table in a function-local static, so the loader runs once even when several threads ask at the
 * same time. A failed load is not tried again. The atomic flags let FreeTypeLoaded and
 * FontconfigLibraryLoaded answer without loading anything.
 */
#include "platform/gdi/FontLibraries.h"

#include "platform/gdi/LoadedLibrary.h"

#include <atomic>
#include <optional>

namespace gdi {

namespace {

// Set when a load is attempted, before it is known whether the library opened or its symbols were
// found.
std::atomic<bool> g_freeTypeLoaded{false};
std::atomic<bool> g_fontconfigLoaded{false};

std::optional<FreeTypeCalls> LoadFreeType() {
    // Never closed: faces and glyphs are used until the process ends.
    static auto* library = new LoadedLibrary("libfreetype.so.6");
    g_freeTypeLoaded = true;
    FreeTypeCalls c{};
    // The || chain stops at the first missing symbol, and any miss discards the whole table, so
    // callers see every entry point or none.
    if (!library->IsOpen() || !library->Find(c.Init_FreeType, "FT_Init_FreeType") ||
        !library->Find(c.New_Memory_Face, "FT_New_Memory_Face") ||
        !library->Find(c.Done_Face, "FT_Done_Face") ||
        !library->Find(c.Set_Char_Size, "FT_Set_Char_Size") ||
        !library->Find(c.Get_Sfnt_Table, "FT_Get_Sfnt_Table") ||
        !library->Find(c.Get_Char_Index, "FT_Get_Char_Index") ||
        !library->Find(c.Load_Char, "FT_Load_Char") ||
        !library->Find(c.Render_Glyph, "FT_Render_Glyph") ||
        !library->Find(c.GlyphSlot_Embolden, "FT_GlyphSlot_Embolden") ||
        !library->Find(c.GlyphSlot_Oblique, "FT_GlyphSlot_Oblique")) {
        return std::nullopt;
    }
    return c;
}

std::optional<FontconfigCalls> LoadFontconfig() {
    static auto* library = new LoadedLibrary("libfontconfig.so.1");
    g_fontconfigLoaded = true;
    FontconfigCalls c{};
    if (!library->IsOpen() || !library->Find(c.Init, "FcInit") ||
        !library->Find(c.PatternCreate, "FcPatternCreate") ||
        !library->Find(c.PatternDestroy, "FcPatternDestroy") ||
        !library->Find(c.PatternAddString, "FcPatternAddString") ||
        !library->Find(c.PatternAddInteger, "FcPatternAddInteger") ||
        !library->Find(c.PatternAddBool, "FcPatternAddBool") ||
        !library->Find(c.PatternAddCharSet, "FcPatternAddCharSet") ||
        !library->Find(c.PatternGetString, "FcPatternGetString") ||
        !library->Find(c.PatternGetInteger, "FcPatternGetInteger") ||
        !library->Find(c.PatternGetCharSet, "FcPatternGetCharSet") ||
        !library->Find(c.ConfigSubstitute, "FcConfigSubstitute") ||
        !library->Find(c.DefaultSubstitute, "FcDefaultSubstitute") ||
        !library->Find(c.FontMatch, "FcFontMatch") ||
        !library->Find(c.CharSetCreate, "FcCharSetCreate") ||
        !library->Find(c.CharSetAddChar, "FcCharSetAddChar") ||
        !library->Find(c.CharSetHasChar, "FcCharSetHasChar") ||
        !library->Find(c.CharSetDestroy, "FcCharSetDestroy")) {
        return std::nullopt;
    }
    return c;
}

} // namespace

const FreeTypeCalls* FreeType() {
    // Initialised on the first call only; later calls, even after a failure, return the same
    // result.
    static const std::optional<FreeTypeCalls> calls = LoadFreeType();
    return calls ? &*calls : nullptr;
}

const FontconfigCalls* Fontconfig() {
    static const std::optional<FontconfigCalls> calls = LoadFontconfig();
    return calls ? &*calls : nullptr;
}

bool FreeTypeLoaded() {
    return g_freeTypeLoaded;
}

bool FontconfigLibraryLoaded() {
    return g_fontconfigLoaded;
}

} // namespace gdi

#pragma once
// The font stack, FreeType and fontconfig, loaded into the process when it is first needed
// rather than with the program: a program that shows no text yet (the tray companion until its
// menu, tip or on-screen display) neither maps their code nor resolves their symbols at start.
// Each library is loaded once and stays loaded for the life of the process; every call of
// ours goes through the table of its entry points. A library that cannot be loaded gives no
// table: the fonts then find no face (text takes no room and draws nothing).
//
// Only the gdi sources include this header (it brings the libraries' own headers for their
// types).

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

namespace gdi {

struct FreeTypeCalls {
    decltype(&::FT_Init_FreeType) Init_FreeType;
    decltype(&::FT_New_Memory_Face) New_Memory_Face;
    decltype(&::FT_Done_Face) Done_Face;
    decltype(&::FT_Set_Char_Size) Set_Char_Size;
    decltype(&::FT_Get_Sfnt_Table) Get_Sfnt_Table;
    decltype(&::FT_Get_Char_Index) Get_Char_Index;
    decltype(&::FT_Load_Char) Load_Char;
    decltype(&::FT_Render_Glyph) Render_Glyph;
    decltype(&::FT_GlyphSlot_Embolden) GlyphSlot_Embolden;
    decltype(&::FT_GlyphSlot_Oblique) GlyphSlot_Oblique;
};

struct FontconfigCalls {
    decltype(&::FcInit) Init;
    decltype(&::FcPatternCreate) PatternCreate;
    decltype(&::FcPatternDestroy) PatternDestroy;
    decltype(&::FcPatternAddString) PatternAddString;
    decltype(&::FcPatternAddInteger) PatternAddInteger;
    decltype(&::FcPatternAddBool) PatternAddBool;
    decltype(&::FcPatternAddCharSet) PatternAddCharSet;
    decltype(&::FcPatternGetString) PatternGetString;
    decltype(&::FcPatternGetInteger) PatternGetInteger;
    decltype(&::FcPatternGetCharSet) PatternGetCharSet;
    decltype(&::FcConfigSubstitute) ConfigSubstitute;
    decltype(&::FcDefaultSubstitute) DefaultSubstitute;
    decltype(&::FcFontMatch) FontMatch;
    decltype(&::FcCharSetCreate) CharSetCreate;
    decltype(&::FcCharSetAddChar) CharSetAddChar;
    decltype(&::FcCharSetHasChar) CharSetHasChar;
    decltype(&::FcCharSetDestroy) CharSetDestroy;
};

// The entry points, the library loaded on the first call (from any thread); null when the
// library or one of its entry points is missing.
const FreeTypeCalls* FreeType();
const FontconfigCalls* Fontconfig();

// Whether the library has been loaded by now (it is not loaded by asking).
bool FreeTypeLoaded();
bool FontconfigLibraryLoaded();

} // namespace gdi

/*
 * Turns a GDI font description into a sized FontInstance, with all state guarded by the engine's
 * one mutex. Resolve folds the face name to lower case, then looks for a face in this order: the
 * faces added for the process, the bundled dialog face by its file path, and last a fontconfig
 * match. It hands the location found to MakeInstanceLocked, which caches one instance per file,
 * index, height and style. Font files are mapped through MapFileLocked, whose weak-pointer table
 * reuses a mapping for as long as some instance still shares it. fontconfig is set up on the first
 * system lookup or fallback, and FallbackLocked remembers its answers per character on the
 * instance being drawn.
 */
#include "platform/gdi/FontEngine.h"

#include "platform/base/WideChar.h"
#include "platform/gdi/FontLibraries.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <system_error>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gdi {

namespace {

// Folds byte by byte. The cast to unsigned char keeps bytes above 0x7F (parts of UTF-8 names) from
// reaching tolower as negative values, which it does not accept.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](char c) {
        return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    });
    return s;
}

// The style the face file declares for itself. AddFile records it for each added face, and
// LocatePrivate scores a request against it.
bool FaceIsBold(FT_Face f) {
    return (f->style_flags & FT_STYLE_FLAG_BOLD) != 0;
}
bool FaceIsItalic(FT_Face f) {
    return (f->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
}

// The face behind the window system's own dialog and menu font ("MS Shell Dlg"): DejaVu Sans
// from fonts-dejavu-core, found by its files, so that the common case of a dialog, its units
// and its menus needs no fontconfig set-up (which reads and parses the whole font
// configuration). Without those files the name goes to fontconfig like any other.
#ifndef BORVANTA_UI_FONT_DIR
#define BORVANTA_UI_FONT_DIR "/usr/share/fonts/truetype/dejavu"
#endif
// Compared with the name after Resolve has folded it, so "MS Shell Dlg" matches in any case.
constexpr const char* kUiFaceName = "ms shell dlg";

// The index is bold times 2 plus italic: bold alone gives 2 ("DejaVuSans-Bold.ttf"), italic alone
// gives 1 (the Oblique file).
std::string UiFaceFile(bool bold, bool italic) {
    static const char* const kFiles[4] = {"DejaVuSans.ttf", "DejaVuSans-Oblique.ttf",
                                          "DejaVuSans-Bold.ttf", "DejaVuSans-BoldOblique.ttf"};
    return std::string(BORVANTA_UI_FONT_DIR) + "/" + kFiles[(bold ? 2 : 0) + (italic ? 1 : 0)];
}

// Cell default for a height of 0.
constexpr long long kDefaultCell = 16;
// Upper bound, in pixels, on the em or cell size that MakeInstanceLocked derives from a height;
// larger requests are clamped to it.
constexpr long long kMaxPixels = 2048;

// The largest font file mapped.
constexpr off_t kMaxFontFileBytes = off_t{256} << 20;

} // namespace

// Leaves data_ null on any failure, and MapFileLocked tests for that through Data(). O_CLOEXEC
// keeps the descriptor out of child processes.
FontFile::FontFile(const std::string& path) {
    // Only a regular file: opening a named pipe would wait for a writer for ever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return;
    }
    struct stat info {};
    // A zero size is refused because mmap rejects a length of 0, and a file above 256 MiB is not
    // mapped. The mapping stays valid after the descriptor is closed below.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
        info.st_size <= kMaxFontFileBytes) {
        void* data =
            ::mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        // mmap reports failure with MAP_FAILED, not null. Only success sets data_ and size_, so
        // the destructor unmaps exactly what was mapped.
        if (data != MAP_FAILED) {
            data_ = data;
            size_ = static_cast<size_t>(info.st_size);
        }
    }
    ::close(fd);
}

FontFile::~FontFile() {
    if (data_ != nullptr) {
        ::munmap(data_, size_);
    }
}

// Calling Instance constructs the engine, which loads FreeType and initializes it; fontconfig is
// left untouched.
void StartFontEngine() {
    FontEngine::Instance();
}

bool FontLibraryLoaded() {
    return FreeTypeLoaded();
}

FontEngine& FontEngine::Instance() {
    // Never deleted, so the cached instances and their faces are never torn down at exit. The
    // local static is initialized once, even when the first calls come from several threads at the
    // same time.
    static FontEngine* engine = new FontEngine; // lives to the end of the process
    return *engine;
}

// library_ stays null when FreeType cannot be loaded or initialized. AddFile and Resolve test it
// first and return 0 or null, which lets the code after them call FreeType() without testing it
// again.
FontEngine::FontEngine() {
    FT_Library lib = nullptr;
    if (const FreeTypeCalls* ft = FreeType(); ft != nullptr && ft->Init_FreeType(&lib) == 0) {
        library_ = lib;
    }
}

// The caller holds mutex_. The flag is set after the first attempt whether or not fontconfig could
// be loaded, so Init is attempted at most once.
void FontEngine::EnsureFontconfigLocked() {
    if (!fontconfigReady_) {
        if (const FontconfigCalls* fc = Fontconfig()) {
            fc->Init();
        }
        fontconfigReady_ = true;
    }
}

std::shared_ptr<const FontFile> FontEngine::MapFileLocked(const std::string& file) {
    // One name for the file however it was reached (a link, a relative path).
    std::error_code ec;
    // weakly_canonical resolves links and relative parts for as much of the path as exists. On
    // error the name as given becomes the key.
    std::string path = std::filesystem::weakly_canonical(file, ec).string();
    if (ec || path.empty()) {
        path = file;
    }
    if (auto it = files_.find(path); it != files_.end()) {
        // An entry whose mapping has expired falls through, and a fresh mapping replaces it below.
        if (auto mapped = it->second.lock()) {
            return mapped;
        }
    }
    auto mapped = std::make_shared<const FontFile>(path);
    // A failed mapping is not recorded, so a later call tries the file again.
    if (mapped->Data() == nullptr) {
        return nullptr;
    }
    // Expired entries are swept only when a new mapping is stored, which keeps the table to about
    // the files still in use.
    std::erase_if(files_, [](const auto& entry) { return entry.second.expired(); });
    files_[path] = mapped;
    return mapped;
}

void* FontEngine::OpenFaceLocked(const FontFile& file, long index) {
    FT_Face face = nullptr;
    // FreeType reads the face straight from the mapped bytes. Callers therefore keep the FontFile
    // alive, through FontInstance's shared pointer, for as long as the face exists.
    if (FreeType()->New_Memory_Face(static_cast<FT_Library>(library_), file.Data(),
                                    static_cast<FT_Long>(file.Size()), index, &face) != 0) {
        return nullptr;
    }
    return face;
}

bool FontEngine::FontconfigLoaded() {
    // Takes the lock because EnsureFontconfigLocked writes the flag under it.
    std::lock_guard lock(mutex_);
    return fontconfigReady_;
}

// Matches only the exact folded name. The style it reports is the one asked for, since each style
// has its own file, so MakeInstanceLocked synthesizes neither bold nor slant for it.
bool FontEngine::LocateUiFace(const std::string& family, bool bold, bool italic, Located& out) {
    if (family != kUiFaceName) {
        return false;
    }
    // Each style has its file; a missing one leaves the name to fontconfig.
    std::string file = UiFaceFile(bold, italic);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        return false;
    }
    out = Located{std::move(file), 0, bold, italic};
    return true;
}

// Adding a file that is already registered only raises the count on each of its faces and returns
// that many. RemoveFile must then be called just as often before the faces go.
int FontEngine::AddFile(const std::filesystem::path& file) {
    std::lock_guard lock(mutex_);
    if (library_ == nullptr) {
        return 0;
    }
    std::error_code ec;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(file, ec);
    int added = 0;
    bool known = false;
    for (PrivateFace& f : private_) {
        if (f.file == canonical) {
            ++f.references;
            ++added;
            known = true;
        }
    }
    if (known) {
        return added;
    }
    const std::shared_ptr<const FontFile> mapped = MapFileLocked(canonical.string());
    if (mapped == nullptr) {
        return 0;
    }
    // A face index of -1 asks FreeType only for the number of faces in the file, read from
    // num_faces.
    auto* face = static_cast<FT_Face>(OpenFaceLocked(*mapped, -1));
    if (face == nullptr) {
        return 0;
    }
    const FreeTypeCalls& ft = *FreeType();
    const long count = face->num_faces;
    ft.Done_Face(face);
    // Each face, up to 64, is opened only to read its names and style and is closed right away;
    // only the path and index are kept.
    for (long i = 0; i < count && i < 64; ++i) {
        face = static_cast<FT_Face>(OpenFaceLocked(*mapped, i));
        if (face == nullptr) {
            continue;
        }
        // Only scalable faces with a family name are recorded, so a file holding bitmap faces
        // alone adds 0.
        if (face->family_name != nullptr && FT_IS_SCALABLE(face)) {
            std::string full = face->family_name;
            // For example, family "DejaVu Sans" with style "Bold" gives "dejavu sans bold", while
            // style "Regular" leaves just "dejavu sans".
            if (face->style_name != nullptr && std::string(face->style_name) != "Regular") {
                full += std::string(" ") + face->style_name;
            }
            private_.push_back(PrivateFace{canonical, i, Lower(face->family_name), Lower(full),
                                           FaceIsBold(face), FaceIsItalic(face), 1});
            ++added;
        }
        ft.Done_Face(face);
    }
    return added;
}

// Each call takes one reference from every face of the file, and faces that reach zero are
// dropped. The result is true when any face matched, even if some references remain.
bool FontEngine::RemoveFile(const std::filesystem::path& file) {
    std::lock_guard lock(mutex_);
    std::error_code ec;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(file, ec);
    bool found = false;
    for (PrivateFace& f : private_) {
        if (f.file == canonical) {
            --f.references;
            found = true;
        }
    }
    std::erase_if(private_, [](const PrivateFace& f) { return f.references <= 0; });
    // Fonts made from the file keep drawing with what they loaded; new fonts no longer find it.
    return found;
}

// A full-name match scores 4, above any family match (at most 3). Within a family, agreeing on
// bold is worth 2 and agreeing on italic is worth 1. For example, asking bold upright from
// Regular, Bold and Bold Italic scores 1, 3 and 2, so Bold wins. On equal scores the face added
// first stays, because the test is strict.
bool FontEngine::LocatePrivate(const std::string& family, bool bold, bool italic, Located& out) {
    // A family name picks the face closest to the asked style; a full name ("Family Bold")
    // picks that face whatever the style asked.
    int best = -1;
    for (const PrivateFace& f : private_) {
        int score = 0;
        if (f.fullName == family) {
            score = 4;
        } else if (f.family == family) {
            score = (f.bold == bold ? 2 : 0) + (f.italic == italic ? 1 : 0);
        } else {
            continue;
        }
        if (score > best) {
            best = score;
            // Records the face's own style, so MakeInstanceLocked synthesizes only what the face
            // lacks.
            out = Located{f.file.string(), f.index, f.bold, f.italic};
        }
    }
    return best >= 0;
}

// The caller holds mutex_. An empty family leaves only the generic family in the pattern.
bool FontEngine::LocateSystem(const std::string& family, bool bold, bool italic,
                              BYTE pitchAndFamily, Located& out) {
    EnsureFontconfigLocked();
    const FontconfigCalls* fc = Fontconfig();
    if (fc == nullptr) {
        return false;
    }
    FcPattern* pattern = fc->PatternCreate();
    if (pattern == nullptr) {
        return false;
    }
    if (!family.empty()) {
        fc->PatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    }
    const char* generic = "sans-serif";
    // The high nibble of LOGFONT's pitch-and-family picks the generic family added after the asked
    // one, so fontconfig falls back to serif, monospace or sans-serif when the asked family is
    // absent.
    switch (pitchAndFamily & 0xF0) {
    case FF_ROMAN:
        generic = "serif";
        break;
    case FF_MODERN:
        generic = "monospace";
        break;
    default:
        break;
    }
    fc->PatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(generic));
    fc->PatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    fc->PatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    fc->PatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // fontconfig expects both substitution steps before FontMatch: they apply the configuration's
    // rules and fill in defaults such as size.
    fc->ConfigSubstitute(nullptr, pattern, FcMatchPattern);
    fc->DefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = fc->FontMatch(nullptr, pattern, &result);
    fc->PatternDestroy(pattern);
    if (match == nullptr) {
        return false;
    }
    FcChar8* file = nullptr;
    int index = 0;
    int weight = FC_WEIGHT_REGULAR;
    int slant = FC_SLANT_ROMAN;
    bool ok = fc->PatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr;
    if (ok) {
        fc->PatternGetInteger(match, FC_INDEX, 0, &index);
        fc->PatternGetInteger(match, FC_WEIGHT, 0, &weight);
        fc->PatternGetInteger(match, FC_SLANT, 0, &slant);
        // Demibold or heavier counts as bold, and any slant but roman counts as italic. The file
        // name is copied into the std::string before match is destroyed.
        out = Located{reinterpret_cast<const char*>(file), index, weight >= FC_WEIGHT_DEMIBOLD,
                      slant != FC_SLANT_ROMAN};
    }
    fc->PatternDestroy(match);
    return ok;
}

std::shared_ptr<FontInstance> FontEngine::Resolve(const LOGFONTW& lf) {
    std::lock_guard lock(mutex_);
    if (library_ == nullptr) {
        return nullptr;
    }
    size_t nameLength = 0;
    // A name that fills all LF_FACESIZE units carries no terminator, so the count is bounded.
    while (nameLength < LF_FACESIZE && lf.lfFaceName[nameLength] != 0) {
        ++nameLength;
    }
    const std::string family = Lower(ToUtf8(std::u16string_view(lf.lfFaceName, nameLength)));
    // Weights from FW_SEMIBOLD (600) upward count as bold.
    const bool bold = lf.lfWeight >= 600;
    const bool italic = lf.lfItalic != 0;

    Located where;
    // Added faces come first, so they can even stand in for "MS Shell Dlg". fontconfig is loaded
    // only when the first two lookups fail.
    if (!LocatePrivate(family, bold, italic, where) && !LocateUiFace(family, bold, italic, where) &&
        !LocateSystem(family, bold, italic, lf.lfPitchAndFamily, where)) {
        return nullptr;
    }

    // lfHeight keeps its GDI meaning here: negative for the em height, positive for the cell
    // height, and 0 for the default.
    return MakeInstanceLocked(where, lf.lfHeight, bold, italic);
}

// The caller holds mutex_. The cache also stores null results, so fontconfig is asked about a
// character no font has only once per instance.
FontInstance* FontEngine::FallbackLocked(FontInstance& like, char32_t code) {
    auto& cache = like.Fallbacks();
    if (auto it = cache.find(code); it != cache.end()) {
        return it->second;
    }
    FontInstance* found = nullptr;
    EnsureFontconfigLocked();
    const FontconfigCalls* fc = Fontconfig();
    if (fc == nullptr) {
        cache.emplace(code, nullptr);
        return nullptr;
    }
    FcPattern* pattern = fc->PatternCreate();
    FcCharSet* chars = fc->CharSetCreate();
    if (pattern != nullptr && chars != nullptr) {
        fc->CharSetAddChar(chars, code);
        fc->PatternAddCharSet(pattern, FC_CHARSET, chars);
        fc->PatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
        fc->PatternAddInteger(pattern, FC_WEIGHT,
                              like.Weight() >= 600 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        fc->PatternAddInteger(pattern, FC_SLANT, like.Italic() ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        fc->PatternAddBool(pattern, FC_SCALABLE, FcTrue);
        fc->ConfigSubstitute(nullptr, pattern, FcMatchPattern);
        fc->DefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = fc->FontMatch(nullptr, pattern, &result);
        if (match != nullptr) {
            FcCharSet* has = nullptr;
            FcChar8* file = nullptr;
            int index = 0;
            int weight = FC_WEIGHT_REGULAR;
            int slant = FC_SLANT_ROMAN;
            // FontMatch returns its best match even when that face lacks the character, so the
            // match's character set is checked for the code.
            if (fc->PatternGetCharSet(match, FC_CHARSET, 0, &has) == FcResultMatch &&
                fc->CharSetHasChar(has, code) &&
                fc->PatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
                file != nullptr) {
                fc->PatternGetInteger(match, FC_INDEX, 0, &index);
                fc->PatternGetInteger(match, FC_WEIGHT, 0, &weight);
                fc->PatternGetInteger(match, FC_SLANT, 0, &slant);
                const Located where{reinterpret_cast<const char*>(file), index,
                                    weight >= FC_WEIGHT_DEMIBOLD, slant != FC_SLANT_ROMAN};
                // The em is passed as a negative height, so the fallback gets the same em pixels
                // rather than the same cell.
                std::shared_ptr<FontInstance> instance =
                    MakeInstanceLocked(where, -static_cast<long long>(like.EmPixels()),
                                       like.Weight() >= 600, like.Italic());
                // The match may be the very face being drawn, which the cache would return as like
                // itself; that result counts as none. The raw pointer stays valid because
                // instances_ keeps the instance and the engine is never deleted.
                if (instance && instance.get() != &like) {
                    found = instance.get(); // instances live as long as the engine
                }
            }
            fc->PatternDestroy(match);
        }
    }
    // Either object may have been made without the other, so each is destroyed on its own.
    if (chars != nullptr) {
        fc->CharSetDestroy(chars);
    }
    if (pattern != nullptr) {
        fc->PatternDestroy(pattern);
    }
    cache.emplace(code, found);
    return found;
}

std::shared_ptr<FontInstance> FontEngine::MakeInstanceLocked(const Located& where, long long height,
                                                             bool bold, bool italic) {
    // For example, "/f/a.ttf\n0\n-12\nb" names face 0 of that file at em height 12, bold. The same
    // location, height and style return the same shared instance.
    const std::string key = where.file + '\n' + std::to_string(where.index) + '\n' +
                            std::to_string(height) + '\n' + (bold ? "b" : "") + (italic ? "i" : "");
    if (auto it = instances_.find(key); it != instances_.end()) {
        return it->second;
    }

    std::shared_ptr<const FontFile> file = MapFileLocked(where.file);
    if (file == nullptr) {
        return nullptr;
    }
    auto* face = static_cast<FT_Face>(OpenFaceLocked(*file, where.index));
    if (face == nullptr) {
        return nullptr;
    }
    const FreeTypeCalls& ft = *FreeType();
    // A face reporting no units per em is treated as having 1000.
    double upem = face->units_per_EM > 0 ? face->units_per_EM : 1000.0;
    double asc = face->ascender;
    double desc = -static_cast<double>(face->descender);
    // The OS/2 table's Windows ascent and descent are preferred, which are the values GDI builds
    // its text metrics from.
    if (auto* os2 = static_cast<TT_OS2*>(ft.Get_Sfnt_Table(face, FT_SFNT_OS2));
        os2 != nullptr && os2->usWinAscent + os2->usWinDescent > 0) {
        asc = os2->usWinAscent;
        desc = os2->usWinDescent;
    }
    // Without usable metrics, the em is split 80/20 between ascent and descent.
    if (asc + desc <= 0) {
        asc = upem * 0.8;
        desc = upem * 0.2;
    }
    double em = 0;
    int ascent = 0;
    int descent = 0;
    // Take units per em 2048, ascent 1901 and descent 483. A height of -16 gives em 16, ascent
    // lround(14.85)=15 and descent lround(3.77)=4. A height of 16 is a cell, so em is
    // 16*2048/2384=13.75, ascent is lround(12.76)=13, and descent takes the remaining 3.
    if (height < 0) {
        em = static_cast<double>(std::min(-height, kMaxPixels));
        ascent = static_cast<int>(std::lround(em * asc / upem));
        descent = static_cast<int>(std::lround(em * desc / upem));
    } else {
        const long long cell = height == 0 ? kDefaultCell : std::min(height, kMaxPixels);
        em = static_cast<double>(cell) * upem / (asc + desc);
        ascent = static_cast<int>(std::lround(static_cast<double>(cell) * asc / (asc + desc)));
        descent = static_cast<int>(cell) - ascent;
    }
    // FreeType takes the size in 26.6 fixed point, and at 72 dpi points equal pixels: em 13.75
    // becomes 880. The floor of 1 pixel keeps the size valid.
    const auto size26 = static_cast<FT_F26Dot6>(std::lround(std::max(em, 1.0) * 64.0));
    ft.Set_Char_Size(face, 0, size26, 72, 72);
    // The instance takes ownership of the face and shares the mapping. Bold and slant are
    // synthesized only where the request wants them and the face lacks them.
    auto instance = std::make_shared<FontInstance>(
        std::move(file), face, ascent, descent, static_cast<int>(std::lround(em)),
        bold && !where.bold, italic && !where.italic, bold ? FW_BOLD : FW_NORMAL, italic,
        face->family_name != nullptr ? face->family_name : "");
    instances_.emplace(key, instance);
    return instance;
}

} // namespace gdi

// fontconfig loses a few bytes while it parses its configuration files; that is not ours to
// fix, so leak checks in sanitizer builds leave the library's allocations out.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BORVANTA_GDI_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(BORVANTA_GDI_ASAN)
extern "C" const char* __lsan_default_suppressions();
// LeakSanitizer calls this hook at start for extra suppressions; a "leak:" line ignores leaks
// whose stack passes through the named library.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
#endif

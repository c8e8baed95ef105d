#pragma once
// Fonts through FreeType: faces are found among the font files added for the process first,
// then (for the window system's own dialog face) among DejaVu Sans's files, then through
// fontconfig, and each (face, size, style) is made once. FreeType is loaded when the engine is
// first needed (FontLibraries.h); fontconfig is loaded and set up on its first use only: a
// program whose fonts all come from its own files never pays for it. Each font file is mapped
// into memory once, however many faces, sizes and styles are made from it.

#include "platform/base/WinTypes.h"
#include "platform/gdi/FontInstance.h"
#include "platform/gdi/Gdi.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace gdi {

// A font file mapped into memory (read-only), shared by every face made from it.
class FontFile {
public:
    // Maps the file; check Data() (null when it cannot be read or is empty).
    explicit FontFile(const std::string& path);
    ~FontFile();
    FontFile(const FontFile&) = delete;
    FontFile& operator=(const FontFile&) = delete;

    const BYTE* Data() const { return static_cast<const BYTE*>(data_); }
    size_t Size() const { return size_; }

private:
    void* data_ = nullptr;
    size_t size_ = 0;
};

// Sets up the font engine now (the font library loaded), rather than at the first text: a
// program that shows text as soon as it starts calls it on a helper thread meanwhile.
void StartFontEngine();
// Whether the font library has been loaded into the process.
bool FontLibraryLoaded();

class FontEngine {
public:
    static FontEngine& Instance();
    std::mutex& Mutex() { return mutex_; }

    // Adds / removes a font file's faces for this process; the count of faces added.
    int AddFile(const std::filesystem::path& file);
    bool RemoveFile(const std::filesystem::path& file);

    // The instance for a font description; null when no font at all can be found.
    std::shared_ptr<FontInstance> Resolve(const LOGFONTW& font);
    // A face of the same size and style that has a character `like` lacks, or null. The
    // caller holds Mutex().
    FontInstance* FallbackLocked(FontInstance& like, char32_t code);
    // True once fontconfig has been set up in this process.
    bool FontconfigLoaded();

private:
    FontEngine();
    struct PrivateFace {
        std::filesystem::path file;
        long index;
        std::string family;   // folded to lower case
        std::string fullName; // family and style ("dejavu sans bold"), folded
        bool bold;
        bool italic;
        int references;
    };
    struct Located {
        std::string file;
        long index = 0;
        bool bold = false;
        bool italic = false;
    };
    bool LocatePrivate(const std::string& family, bool bold, bool italic, Located& out);
    bool LocateUiFace(const std::string& family, bool bold, bool italic, Located& out);
    void EnsureFontconfigLocked();
    bool LocateSystem(const std::string& family, bool bold, bool italic, BYTE pitchAndFamily,
                      Located& out);
    std::shared_ptr<FontInstance> MakeInstanceLocked(const Located& where, long long height,
                                                     bool bold, bool italic);
    // The mapping of a font file: the one in use, else a new one (null when unreadable).
    std::shared_ptr<const FontFile> MapFileLocked(const std::string& file);
    // A face of the file (FT_Face; null when none): it reads the mapping, which the caller
    // keeps for as long as the face lives.
    void* OpenFaceLocked(const FontFile& file, long index);

    std::mutex mutex_;
    void* library_ = nullptr; // FT_Library
    bool fontconfigReady_ = false;
    // The files mapped now, by path; a mapping goes with the last face made from it.
    std::unordered_map<std::string, std::weak_ptr<const FontFile>> files_;
    std::vector<PrivateFace> private_;
    std::unordered_map<std::string, std::shared_ptr<FontInstance>> instances_;
};

} // namespace gdi

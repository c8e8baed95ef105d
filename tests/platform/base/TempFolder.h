#pragma once
// A fresh, empty temporary folder for one test (made new with a name no other process chose,
// mode 700), removed with everything in it afterwards.

#include "platform/base/CString.h"
#include "platform/base/Path.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() /
                               ("borvanta-test-" + std::to_string(::getpid()) + "-XXXXXX"))
                                  .string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::filesystem::filesystem_error(
                "no temporary folder", pattern, std::error_code(errno, std::generic_category()));
        }
        m_path = pattern;
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }

    const std::filesystem::path& Native() const { return m_path; }
    // The folder in the system's backslash form, with a trailing backslash.
    CString Path() const { return FromNativePath(m_path) + u"\\"; }
    // A file in the folder, in backslash form.
    CString File(const char16_t* name) const { return Path() + name; }

private:
    std::filesystem::path m_path;
};

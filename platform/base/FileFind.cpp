/*
 * Emulates the Windows folder-search calls and two single-file calls on top of std::filesystem.
 * FindFirstFileW reads the whole folder at once and keeps the entries that match the pattern. It
 * sorts them ignoring case, fills in the first one, and returns the heap-allocated Search itself
 * as the handle. FindNextFileW walks that snapshot, so files made or removed later are not seen,
 * and FindClose frees it. Each call checks the handle against the open-search set under
 * g_searchMutex first, so an unknown or closed handle gives FALSE instead of being dereferenced.
 */
#include "platform/base/FileFind.h"

#include "platform/base/Path.h"
#include "platform/base/WideChar.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace {

struct FoundFile {
    std::u16string name;
    DWORD attributes = 0;
    std::uint64_t size = 0;
};

struct Search {
    std::vector<FoundFile> files;
    size_t next = 0;
};

// Open searches; a handle is valid only while its search is in this set.
std::mutex g_searchMutex;
std::set<Search*>& OpenSearches() {
    static std::set<Search*> searches;
    return searches;
}

// Matches a name against a pattern of '*' and '?' ignoring letter case.
bool Matches(std::u16string_view pattern, std::u16string_view name) {
    // Greedy matching with one backtrack point: starP is the last '*' seen and starN the name
    // position it currently covers. On a mismatch the '*' takes one more character and matching
    // resumes after it. Example "*.TXT" against "a.txt": '.' fails against 'a', so starN becomes
    // 1, and then ".txt" matches ".TXT" ignoring case.
    size_t p = 0;
    size_t n = 0;
    size_t starP = std::u16string_view::npos;
    size_t starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == u'?' || FoldCase(pattern[p]) == FoldCase(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::u16string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Trailing stars match the empty rest, so "abc*" matches "abc".
    while (p < pattern.size() && pattern[p] == u'*') {
        ++p;
    }
    return p == pattern.size();
}

// Orders by folded case first, then by length, then by raw code units, so names that differ only
// in case still get a fixed order for std::sort. "README" comes before "Readme", because 'E' is
// less than 'e'.
bool FoldedLess(const std::u16string& a, const std::u16string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const WCHAR fa = FoldCase(a[i]);
        const WCHAR fb = FoldCase(b[i]);
        if (fa != fb) {
            return fa < fb;
        }
    }
    if (a.size() != b.size()) {
        return a.size() < b.size();
    }
    return a < b;
}

void Fill(const FoundFile& file, LPWIN32_FIND_DATAW data) {
    *data = WIN32_FIND_DATAW{};
    data->dwFileAttributes = file.attributes;
    // The 64-bit size is split into two DWORDs: 0x100000005 gives high 1 and low 5.
    data->nFileSizeHigh = static_cast<DWORD>(file.size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(file.size & 0xFFFFFFFFu);
    // The name fits, because FindFirstFileW drops names of MAX_PATH units or more.
    wcscpy_s(data->cFileName, MAX_PATH, file.name.c_str());
}

DWORD AttributesOf(const std::filesystem::directory_entry& entry, const std::u16string& name) {
    std::error_code ec;
    DWORD attributes = 0;
    if (entry.is_directory(ec)) {
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    }
    if (!name.empty() && name.front() == u'.') {
        attributes |= FILE_ATTRIBUTE_HIDDEN;
    }
    const auto perms = entry.status(ec).permissions();
    if (!ec && (perms & std::filesystem::perms::owner_write) == std::filesystem::perms::none) {
        attributes |= FILE_ATTRIBUTE_READONLY;
    }
    // As on Windows, FILE_ATTRIBUTE_NORMAL is reported only when no other bit is set. A dot name
    // counts as hidden, and a file without owner write permission counts as read-only.
    return attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
}

} // namespace

HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data) {
    if (pattern == nullptr || data == nullptr || *pattern == 0) {
        return INVALID_HANDLE_VALUE;
    }
    const std::u16string full(pattern);
    // The pattern is split at its last separator: "save\*.sav" gives folder "save\" and name
    // pattern "*.sav". A pattern that ends in a separator has no name part and finds nothing.
    const size_t sep = full.find_last_of(u"\\/");
    const std::u16string folderPart = sep == std::u16string::npos ? u"" : full.substr(0, sep + 1);
    const std::u16string namePattern = sep == std::u16string::npos ? full : full.substr(sep + 1);
    if (namePattern.empty()) {
        return INVALID_HANDLE_VALUE;
    }
    // The folder goes through ToNativePath, so a folder written in another letter case is still
    // found.
    std::filesystem::path folder =
        folderPart.empty() ? std::filesystem::path(".") : ToNativePath(folderPart.c_str());
    if (folder.empty()) {
        folder = ".";
    }

    auto search = std::make_unique<Search>();
    std::error_code ec;
    // An error while reading the folder ends the loop; entries gathered before it are kept.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::u16string name = FromUtf8(it->path().filename().string());
        // A backslash of a name is a character of it, held as the backslash form holds it.
        std::replace(name.begin(), name.end(), u'\\', kNativeBackslash);
        if (name == u"." || name == u".." || name.size() >= MAX_PATH ||
            !Matches(namePattern, name)) {
            continue;
        }
        FoundFile file;
        file.attributes = AttributesOf(*it, name);
        std::error_code sizeError;
        // Folders get size 0, and so does a file whose size cannot be read.
        if ((file.attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
            const auto size = it->file_size(sizeError);
            file.size = sizeError ? 0 : size;
        }
        file.name = std::move(name);
        search->files.push_back(std::move(file));
    }
    // A search with no matches gives no handle, as when the folder is missing.
    if (search->files.empty()) {
        return INVALID_HANDLE_VALUE;
    }
    std::sort(search->files.begin(), search->files.end(),
              [](const FoundFile& a, const FoundFile& b) { return FoldedLess(a.name, b.name); });
    Fill(search->files[0], data);
    search->next = 1;
    // Ownership passes to the open-search set; only FindClose deletes it.
    Search* raw = search.release();
    const std::lock_guard<std::mutex> guard(g_searchMutex);
    OpenSearches().insert(raw);
    return raw;
}

BOOL FindNextFileW(HANDLE handle, LPWIN32_FIND_DATAW data) {
    const std::lock_guard<std::mutex> guard(g_searchMutex);
    auto* search = static_cast<Search*>(handle);
    // Membership is checked before search->next is read, so a stale handle is never dereferenced.
    if (data == nullptr || OpenSearches().count(search) == 0 ||
        search->next >= search->files.size()) {
        return FALSE;
    }
    Fill(search->files[search->next++], data);
    return TRUE;
}

BOOL FindClose(HANDLE handle) {
    const std::lock_guard<std::mutex> guard(g_searchMutex);
    auto* search = static_cast<Search*>(handle);
    // erase returns 0 for a handle that is unknown or already closed, so closing twice gives FALSE
    // and never deletes twice.
    if (OpenSearches().erase(search) == 0) {
        return FALSE;
    }
    delete search;
    return TRUE;
}

BOOL DeleteFileW(LPCWSTR fileName) {
    if (fileName == nullptr || *fileName == 0) {
        return FALSE;
    }
    const std::filesystem::path path = ToNativePath(fileName);
    std::error_code ec;
    // symlink_status judges the link itself and not its target, so a link is removed rather than
    // followed. Folders and other kinds of entry are refused.
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ec)) &&
        !std::filesystem::is_symlink(std::filesystem::symlink_status(path, ec))) {
        return FALSE;
    }
    return std::filesystem::remove(path, ec) && !ec ? TRUE : FALSE;
}

DWORD GetFileAttributesW(LPCWSTR fileName) {
    if (fileName == nullptr || *fileName == 0) {
        return INVALID_FILE_ATTRIBUTES;
    }
    const std::filesystem::path path = ToNativePath(fileName);
    std::error_code ec;
    // Unlike AttributesOf, status follows symbolic links, so a link reports the attributes of its
    // target.
    const auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) {
        return INVALID_FILE_ATTRIBUTES;
    }
    DWORD attributes = 0;
    if (std::filesystem::is_directory(status)) {
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    }
    if ((status.permissions() & std::filesystem::perms::owner_write) ==
        std::filesystem::perms::none) {
        attributes |= FILE_ATTRIBUTE_READONLY;
    }
    const std::u16string name = FromUtf8(path.filename().string());
    if (!name.empty() && name.front() == u'.') {
        attributes |= FILE_ATTRIBUTE_HIDDEN;
    }
    return attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
}

/*
 * Tests the Win32-style file search layer (FindFirstFileW, FindNextFileW, FindClose,
 * ScopedFindHandle, DeleteFileW and GetFileAttributesW) against a real temporary folder. Each test
 * creates entries with std::filesystem through TempFolder::Native(), then queries them through the
 * backslash CString form from TempFolder::Path(). FindAll drains one search into a list of names,
 * so the tests can compare whole results, including their order. Together the tests pin
 * case-insensitive wildcard matching, a fixed result order, size and kind reporting, failure on
 * bad or closed handles, handle ownership, and backslashes inside Linux names being treated as
 * ordinary characters.
 */
#include "TempFolder.h"

#include "platform/base/FileFind.h"
#include "platform/base/Path.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

void Touch(const std::filesystem::path& path, const std::string& content = "x") {
    // The default content "x" makes a one-byte file.
    std::ofstream(path, std::ios::binary) << content;
}

// The first match arrives with FindFirstFileW itself, so the do-while records it before asking
// FindNextFileW for more. A pattern with no match gives an empty vector. ScopedFindHandle closes
// the search when the function returns.
std::vector<std::u16string> FindAll(const CString& pattern) {
    std::vector<std::u16string> names;
    WIN32_FIND_DATAW data;
    ScopedFindHandle search(FindFirstFileW(pattern, &data));
    if (!search.IsValid()) {
        return names;
    }
    do {
        names.emplace_back(data.cFileName);
    } while (FindNextFileW(search.Get(), &data));
    return names;
}

} // namespace

TEST(FileFindTest, MatchesIgnoringCaseInAFixedOrder) {
    TempFolder dir;
    // "x.qmpx" and "notes.txt" must not match "*.qmp", which shows that the extension has to match
    // as a whole.
    for (const char* name : {"b.qmp", "A.QMP", "c.qmp", "a2.qmp", "notes.txt", "x.qmpx", "C.qmp"}) {
        Touch(dir.Native() / name);
    }
    std::filesystem::create_directory(dir.Native() / "sub.qmp");
    const auto names = FindAll(dir.Path() + u"*.qmp");
    // The order ignores case first: "A.QMP" comes before "a2.qmp" because '.' sorts below '2'.
    // Names equal apart from case keep byte order, so "C.qmp" comes before "c.qmp". The folder
    // "sub.qmp" is listed like a file.
    EXPECT_EQ(names, (std::vector<std::u16string>{u"A.QMP", u"a2.qmp", u"b.qmp", u"C.qmp", u"c.qmp",
                                                  u"sub.qmp"}));
    // "?" stands for exactly one character, which drops "a2.qmp" and "sub.qmp".
    EXPECT_EQ(FindAll(dir.Path() + u"?.QMP"),
              (std::vector<std::u16string>{u"A.QMP", u"b.qmp", u"C.qmp", u"c.qmp"}));
    EXPECT_EQ(FindAll(dir.Path() + u"notes.TXT"), std::vector<std::u16string>{u"notes.txt"});
}

TEST(FileFindTest, ReportsSizeAndKind) {
    TempFolder dir;
    Touch(dir.Native() / "five.bin", "12345");
    std::filesystem::create_directory(dir.Native() / "folder");
    WIN32_FIND_DATAW data;
    ScopedFindHandle file(FindFirstFileW(dir.Path() + u"five.bin", &data));
    ASSERT_TRUE(file.IsValid());
    EXPECT_EQ(data.nFileSizeLow, 5u);
    EXPECT_EQ(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    // An exact name yields one match, so a second FindNextFileW call reports the end.
    EXPECT_FALSE(FindNextFileW(file.Get(), &data));
    ScopedFindHandle folder(FindFirstFileW(dir.Path() + u"fold*", &data));
    ASSERT_TRUE(folder.IsValid());
    EXPECT_NE(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
}

TEST(FileFindTest, NoMatchAndBadHandles) {
    TempFolder dir;
    WIN32_FIND_DATAW data;
    // An empty folder, a missing folder inside the pattern, and a null pattern all give
    // INVALID_HANDLE_VALUE rather than a handle.
    EXPECT_EQ(FindFirstFileW(dir.Path() + u"*.qmp", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(FindFirstFileW(dir.Path() + u"nofolder\\*.qmp", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(FindFirstFileW(nullptr, &data), INVALID_HANDLE_VALUE);
    EXPECT_FALSE(FindNextFileW(INVALID_HANDLE_VALUE, &data));
    EXPECT_FALSE(FindClose(INVALID_HANDLE_VALUE));

    Touch(dir.Native() / "one.qmp");
    HANDLE h = FindFirstFileW(dir.Path() + u"*.qmp", &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(FindClose(h));
    EXPECT_FALSE(FindClose(h)); // already closed
    // A handle that is already closed is refused both by FindClose and by FindNextFileW.
    EXPECT_FALSE(FindNextFileW(h, &data));
}

TEST(FileFindTest, ScopedHandleMovesAndCloses) {
    TempFolder dir;
    Touch(dir.Native() / "one.qmp");
    WIN32_FIND_DATAW data;
    HANDLE raw = FindFirstFileW(dir.Path() + u"*.qmp", &data);
    {
        ScopedFindHandle a(raw);
        ScopedFindHandle b(std::move(a));
        // After the move, only b owns the search, so the search is closed exactly once, when b
        // leaves scope.
        EXPECT_FALSE(a.IsValid());
        EXPECT_EQ(b.Get(), raw);
    }
    EXPECT_FALSE(FindClose(raw)); // closed by the owner
}

TEST(FileFindTest, DeleteAndAttributes) {
    TempFolder dir;
    Touch(dir.Native() / "Gone.qmp");
    std::filesystem::create_directory(dir.Native() / "keep");
    EXPECT_NE(GetFileAttributesW(dir.Path() + u"gone.QMP"), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(DeleteFileW(dir.Path() + u"gone.qmp")); // found ignoring case
    EXPECT_FALSE(std::filesystem::exists(dir.Native() / "Gone.qmp"));
    EXPECT_FALSE(DeleteFileW(dir.Path() + u"gone.qmp"));
    EXPECT_EQ(GetFileAttributesW(dir.Path() + u"gone.qmp"), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(DeleteFileW(dir.Path() + u"keep"));
    // A folder cannot be deleted through DeleteFileW, and its attributes are exactly
    // FILE_ATTRIBUTE_DIRECTORY, with no other flag set.
    EXPECT_EQ(GetFileAttributesW(dir.Path() + u"keep"), FILE_ATTRIBUTE_DIRECTORY);
}

// In a folder whose name holds a backslash, a file whose name holds one is found, and the
// path the program builds from its folder and the found name leads to it.
TEST(FileFindTest, BackslashesInNamesAreCharacters) {
    TempFolder dir;
    // "save\\old" is one folder name on Linux, not two levels.
    const std::filesystem::path folder = dir.Native() / "save\\old";
    std::filesystem::create_directories(folder);
    Touch(folder / "my\\profile.qmp");
    const CString search = FromNativePath(folder) + u"\\";
    const auto names = FindAll(search + u"*.qmp");
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(ToNativePath(search + names[0].c_str()), folder / "my\\profile.qmp");
}

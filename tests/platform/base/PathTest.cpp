/*
 * Tests the path helpers: _wsplitpath_s and _wmakepath_s on backslash paths, the program-folder
 * global ExeFolder, and conversion between native paths and the program's backslash form.
 * ToNativePath is expected to find existing entries while ignoring case, and to keep backslashes
 * that belong to Linux names apart from the separators the program adds. SetExeFolder and
 * SetCurrentDirectoryW change process-wide state. The long-path test therefore moves the current
 * directory to the temporary folder and calls InitExeFolder at its end, so later tests see the
 * usual program folder.
 */
#include "ProcessTestSupport.h"
#include "TempFolder.h"

#include "platform/base/Path.h"
#include "platform/base/WideChar.h"

#include <fstream>
#include <gtest/gtest.h>

TEST(PathTest, SplitAndJoinBackslashPaths) {
    // Each buffer length passed below matches its array. Three characters are enough for "C:" plus
    // its terminator.
    WCHAR drive[3], dir[256], fname[256], ext[256];
    ASSERT_EQ(_wsplitpath_s(u"C:\\Program Files\\Borvanta\\Borvanta5600.exe", drive, 3, dir, 256,
                            fname, 256, ext, 256),
              0);
    EXPECT_EQ(std::u16string(drive), u"C:");
    EXPECT_EQ(std::u16string(dir), u"\\Program Files\\Borvanta\\");
    EXPECT_EQ(std::u16string(fname), u"Borvanta5600");
    EXPECT_EQ(std::u16string(ext), u".exe");

    // The dot in "me.d" belongs to a folder name, so it is not taken as an extension. "prog"
    // therefore gets an empty extension, and a path without a drive gets an empty drive.
    ASSERT_EQ(_wsplitpath_s(u"\\home\\me.d\\prog", drive, 3, dir, 256, fname, 256, ext, 256), 0);
    EXPECT_EQ(std::u16string(drive), u"");
    EXPECT_EQ(std::u16string(dir), u"\\home\\me.d\\");
    EXPECT_EQ(std::u16string(fname), u"prog");
    EXPECT_EQ(std::u16string(ext), u"");

    WCHAR joined[MAX_PATH];
    // _wmakepath_s adds the missing backslash after "\\a\\b" and the dot before "txt".
    ASSERT_EQ(_wmakepath_s(joined, MAX_PATH, u"C:", u"\\a\\b", u"file", u"txt"), 0);
    EXPECT_EQ(std::u16string(joined), u"C:\\a\\b\\file.txt");

    WCHAR small[4];
    // The folder part "\\long\\dir\\" needs 10 characters plus a terminator, which does not fit in
    // 4. The call fails and leaves an empty string in the buffer.
    EXPECT_NE(_wsplitpath_s(u"\\long\\dir\\x", nullptr, 0, small, 4, nullptr, 0, nullptr, 0), 0);
    EXPECT_EQ(small[0], 0);
}

TEST(PathTest, ExeFolderAndCaseInsensitiveLookup) {
    InitExeFolder();
    const std::u16string folder(ExeFolder);
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), u'\\');

    const TempFolder dir;
    const auto& root = dir.Native();
    std::filesystem::create_directories(root / "Xml");
    std::ofstream(root / "Xml" / "MainPage.xml") << "x";
    SetExeFolder(root);
    CString wanted(ExeFolder);
    // The name's case differs from the disk's on purpose. The resolved path must carry the on-disk
    // spelling "MainPage.xml".
    wanted += u"xml\\mainpage.XML";
    const auto native = ToNativePath(wanted);
    EXPECT_TRUE(std::filesystem::exists(native)) << native;
    EXPECT_EQ(native.filename(), "MainPage.xml");
}

// A program copied to a folder past 260 characters whose names hold backslashes (a character
// like any other in a Linux name) finds its own folder and the files below it.
TEST(PathTest, AProgramFolderOfAnyLengthAndWithBackslashesInItsNames) {
    const TempFolder dir;
    std::filesystem::path folder = dir.Native() / "odd\\name";
    // Components are added until the path reaches 300 characters, past the 260 of MAX_PATH. Each
    // added name holds a backslash and the current length.
    while (folder.string().size() < 300) {
        folder /=
            std::string("a folder\\of the install ").append(std::to_string(folder.string().size()));
    }
    std::filesystem::create_directories(folder / "xml");
    std::ofstream(folder / "marker") << "x";
    std::ofstream(folder / "xml" / "MainPage.xml") << "x";

    // The separators the program adds become "/"; the backslashes of the names stay.
    const CString backslashForm = FromNativePath(folder);
    EXPECT_EQ(ToNativePath(backslashForm), folder);
    EXPECT_EQ(ToNativePath(backslashForm + u"\\xml\\MainPage.xml"),
              folder / "xml" / "MainPage.xml");
    SetExeFolder(folder);
    EXPECT_EQ(CString(ExeFolder), backslashForm + u"\\");
    ASSERT_TRUE(SetCurrentDirectoryW(ExeFolder));
    // The buffer uses kMaxPathChars, because MAX_PATH could not hold this path.
    std::vector<WCHAR> current(kMaxPathChars);
    ASSERT_GT(GetCurrentDirectoryW(kMaxPathChars, current.data()), 0u);
    EXPECT_EQ(CString(current.data()), backslashForm);
    std::filesystem::current_path(dir.Native());

    const std::filesystem::path program = folder / "helper";
    std::filesystem::copy_file(PROCESS_TEST_HELPER, program);
    const std::filesystem::path answer = dir.Native() / "answer.txt";
    // Appended in turn: a literal in front of a temporary string makes the optimiser warn.
    std::string command = "'";
    // The single quotes keep the shell from splitting the paths at their spaces or reading their
    // backslashes as escapes.
    command.append(program.string()).append("' exe-folder '").append(answer.string()).append("'");
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(answer);
    std::string told;
    std::string found;
    std::getline(in, told);
    std::getline(in, found);
    // The helper's first line must be its own folder in native form; (folder / "") adds the
    // trailing "/".
    EXPECT_EQ(told, (folder / "").string());
    EXPECT_EQ(found, "1");
    // Resets ExeFolder so that later tests do not inherit the deep folder.
    InitExeFolder();
}

#include "platform/base/SafeFile.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::FileRefusal;

std::string Contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct stat LinkStat(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info;
}

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Another account's: the ownership cases need the right to give a file away.
constexpr uid_t kOtherAccount = 65534;

TEST(SafeFileTest, LinksForeignFilesAndOpenFoldersAreRefusedAndNothingIsWrittenThroughThem) {
    TempFolder folder;
    const fs::path dir = folder.Native();
    const fs::path victim = dir / "victim";
    std::ofstream(victim) << "precious";

    // A file written whole: made, then rewritten keeping its mode; no temporary file remains.
    ASSERT_TRUE(platform::WriteWholeFile(dir / "out.txt", "one").ok());
    ::chmod((dir / "out.txt").c_str(), 0640);
    // Links at the names earlier versions wrote through are never opened.
    fs::create_symlink(victim, dir / "out.txt.part");
    fs::create_symlink(victim, dir / "out.txt.tmp");
    ASSERT_TRUE(platform::WriteWholeFile(dir / "out.txt", "two").ok());
    EXPECT_EQ(Contents(dir / "out.txt"), "two");
    EXPECT_EQ(LinkStat(dir / "out.txt").st_mode & 07777, 0640u);
    ASSERT_TRUE(platform::WriteWholeFile(dir / "private.txt", "three", 0600).ok());
    EXPECT_EQ(LinkStat(dir / "private.txt").st_mode & 07777, 0600u);
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"out.txt", "out.txt.part", "out.txt.tmp",
                                                    "private.txt", "victim"}));

    // A link at the target is refused and stays a link to an untouched file.
    fs::create_symlink(victim, dir / "link.txt");
    const platform::FileOutcome link = platform::WriteWholeFile(dir / "link.txt", "evil");
    EXPECT_EQ(link.refusal, FileRefusal::Link);
    EXPECT_TRUE(link.refused());
    EXPECT_EQ(platform::DescribeFileOutcome(link), "it is a symbolic link");
    EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
    EXPECT_EQ(Contents(victim), "precious");
    // So is a named pipe or a folder.
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    EXPECT_EQ(platform::WriteWholeFile(dir / "pipe", "x").refusal, FileRefusal::NotAFile);
    EXPECT_EQ(platform::CheckReplaceable(dir).refusal, FileRefusal::NotAFile);
    // A failure is a failure, not a refusal, and leaves nothing behind.
    const platform::FileOutcome missing = platform::WriteWholeFile(dir / "no" / "f", "x");
    EXPECT_EQ(missing.refusal, FileRefusal::Failed);
    EXPECT_FALSE(missing.refused());

    // Lock files: made 600, never through a link, never one with another name.
    {
        platform::FileOutcome why;
        const platform::UniqueFd lock = platform::OpenOwnFile(dir / "a.lock", true, &why);
        EXPECT_TRUE(lock.valid());
        EXPECT_EQ(LinkStat(dir / "a.lock").st_mode & 07777, 0600u);
    }
    fs::create_symlink(dir / "made-by-link", dir / "b.lock");
    platform::FileOutcome why;
    EXPECT_FALSE(platform::OpenOwnFile(dir / "b.lock", true, &why).valid());
    EXPECT_EQ(why.refusal, FileRefusal::Link);
    EXPECT_FALSE(fs::exists(dir / "made-by-link"));
    fs::create_hard_link(victim, dir / "c.lock");
    EXPECT_FALSE(platform::OpenOwnFile(dir / "c.lock", true, &why).valid());
    EXPECT_EQ(why.refusal, FileRefusal::SeveralNames);

    // A private folder: made 700; refused when others may use it, when it is a link (also to a
    // folder of the user's own) or no folder.
    EXPECT_TRUE(platform::MakePrivateFolder(dir / "made" / "locks").ok());
    EXPECT_EQ(LinkStat(dir / "made").st_mode & 07777, 0700u);
    EXPECT_EQ(LinkStat(dir / "made" / "locks").st_mode & 07777, 0700u);
    fs::create_directory(dir / "open");
    ::chmod((dir / "open").c_str(), 0777);
    const platform::FileOutcome open = platform::MakePrivateFolder(dir / "open");
    EXPECT_EQ(open.refusal, FileRefusal::OpenToOthers);
    EXPECT_EQ(platform::DescribeFileOutcome(open), "other accounts may use it (mode 0777)");
    ::chmod((dir / "open").c_str(), 0750);
    EXPECT_EQ(platform::MakePrivateFolder(dir / "open").refusal, FileRefusal::OpenToOthers);
    fs::create_directory_symlink(dir / "made" / "locks", dir / "linked");
    EXPECT_EQ(platform::MakePrivateFolder(dir / "linked").refusal, FileRefusal::Link);
    EXPECT_EQ(platform::MakePrivateFolder(dir / "linked/").refusal, FileRefusal::Link);
    EXPECT_EQ(platform::MakePrivateFolder(victim).refusal, FileRefusal::NotAFolder);
    // Ordinary folders follow the user's links.
    EXPECT_TRUE(platform::MakeFolders(dir / "linked" / "deeper").ok());
    EXPECT_TRUE(fs::is_directory(dir / "made" / "locks" / "deeper"));

    // Narrowing: group and other permissions are taken, once.
    ::chmod(victim.c_str(), 0664);
    EXPECT_TRUE(platform::NarrowToOwner(victim));
    EXPECT_EQ(LinkStat(victim).st_mode & 07777, 0600u);
    EXPECT_FALSE(platform::NarrowToOwner(victim));
    EXPECT_FALSE(platform::NarrowToOwner(dir / "link.txt"));
}

TEST(SafeFileTest, AnotherAccountsFilesAndFoldersAreRefused) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "giving a file to another account needs root (run as root to check)";
    }
    TempFolder folder;
    const fs::path dir = folder.Native();
    // A folder everyone may write, as the temporary folder is.
    const fs::path shared = dir / "shared";
    fs::create_directory(shared);
    ::chmod(shared.c_str(), 01777);

    const fs::path theirs = shared / "cfg.png";
    std::ofstream(theirs) << "theirs";
    ::chmod(theirs.c_str(), 0666);
    ASSERT_EQ(::chown(theirs.c_str(), kOtherAccount, kOtherAccount), 0);
    const platform::FileOutcome written = platform::WriteWholeFile(theirs, "mine");
    EXPECT_EQ(written.refusal, FileRefusal::OtherOwner);
    EXPECT_EQ(platform::DescribeFileOutcome(written), "it belongs to another account");
    EXPECT_EQ(Contents(theirs), "theirs");
    EXPECT_EQ(LinkStat(theirs).st_uid, kOtherAccount);
    EXPECT_EQ(Names(shared), std::vector<std::string>{"cfg.png"});

    const fs::path lock = shared / "mutex-x.lock";
    std::ofstream(lock) << "";
    ASSERT_EQ(::chown(lock.c_str(), kOtherAccount, kOtherAccount), 0);
    platform::FileOutcome why;
    EXPECT_FALSE(platform::OpenOwnFile(lock, true, &why).valid());
    EXPECT_EQ(why.refusal, FileRefusal::OtherOwner);

    // The other account made the lock folder first, closed to others as it should be.
    const fs::path locks = shared / "borvanta-0";
    fs::create_directory(locks);
    ::chmod(locks.c_str(), 0700);
    ASSERT_EQ(::chown(locks.c_str(), kOtherAccount, kOtherAccount), 0);
    EXPECT_EQ(platform::MakePrivateFolder(locks).refusal, FileRefusal::OtherOwner);
    EXPECT_FALSE(platform::NarrowToOwner(theirs));
}

} // namespace

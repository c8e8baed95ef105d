// A mouse's database damaged or replaced from outside: what opening makes of it, and that a
// file that is not the mouse's is left exactly as it was.

#include "ServiceTestSupport.h"
#include "platform/base/Registry.h"
#include "service/Store.h"
#include "tests/support/AnotherUser.h"

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <pwd.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace servicetest;

namespace {

std::vector<std::u16string> ProfileNames(ServiceMouse& m) {
    std::vector<std::u16string> names;
    UINT count = 0;
    EXPECT_EQ(m.manager->GetProfileCount(&count), S_OK);
    for (UINT i = 0; i < count; ++i) {
        CComPtr<IProfile> p;
        EXPECT_EQ(m.manager->GetProfile(i, &p), S_OK);
        names.push_back(p ? NameOf(p) : u"<none>");
    }
    return names;
}

void Sql(const std::filesystem::path& file, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

std::string BytesOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return std::move(text).str();
}

HRESULT CreateServiceResult() {
    CComPtr<IDeviceService> service;
    return CoCreateInstance(CLSID_DeviceService, nullptr, 0x17, IID_IDeviceService,
                            reinterpret_cast<void**>(&service));
}

} // namespace

TEST_F(ServiceTest, AMouseWithoutItsDeviceRecordKeepsItsProfilesAndIsToldOnce) {
    const std::filesystem::path db = std::getenv("BORVANTA_SERVICE_DB");
    std::vector<std::u16string> before;
    {
        ServiceMouse m;
        for (int i = 0; i < 4; ++i) {
            CComPtr<IProfile> p;
            ASSERT_EQ(m.manager->CreateProfile(&p), S_OK);
        }
        ASSERT_EQ(Feature<IPollingRate>(m.device)->Set(2), S_OK);
        before = ProfileNames(m);
    }
    ASSERT_EQ(before.size(), 5u);
    Sql(db, "DELETE FROM device");

    testing::internal::CaptureStderr();
    {
        ServiceMouse m;
        // The five profiles as they were: none added on top (the mouse holds five at most).
        EXPECT_EQ(ProfileNames(m), before);
        INT rate = 0;
        ASSERT_EQ(Feature<IPollingRate>(m.device)->Get(&rate), S_OK);
        EXPECT_EQ(rate, service::DeviceSettings{}.pollingRate);
        CComPtr<IProfile> active = m.Active();
        ASSERT_NE(active, nullptr);
        EXPECT_EQ(NameOf(active), before.front());
        // The programs of this process learn it from creating the service.
        EXPECT_EQ(CreateServiceResult(), SERVICE_S_STATE_REPAIRED);
    }
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_NE(told.find("device settings"), std::string::npos) << told;
    EXPECT_NE(told.find("its profiles (5) are kept"), std::string::npos) << told;

    // Once: the record is back, and the next opening says nothing.
    testing::internal::CaptureStderr();
    {
        ServiceMouse m;
        EXPECT_EQ(ProfileNames(m), before);
        EXPECT_EQ(CreateServiceResult(), S_OK);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(ServiceTest, AnotherProgramsDatabaseOrAnUnreadableFileIsToldAndLeftUntouched) {
    const std::filesystem::path db = std::getenv("BORVANTA_SERVICE_DB");
    Sql(db, "CREATE TABLE notes(id INTEGER PRIMARY KEY, text TEXT); "
            "INSERT INTO notes(text) VALUES('somebody''s notes');");
    const std::string foreign = BytesOf(db);
    EXPECT_EQ(CreateServiceResult(), SERVICE_E_STATE_UNAVAILABLE);
    service::StoreOpenError why{};
    EXPECT_EQ(service::Store::Get(&why), nullptr);
    EXPECT_EQ(why, service::StoreOpenError::Foreign);
    EXPECT_TRUE(BytesOf(db) == foreign) << "the file was changed";
    EXPECT_FALSE(std::filesystem::exists(db.string() + "-wal"));

    // A file that may not be read. The superuser may read any file, so there the check runs
    // as an ordinary user (nobody) in a child process, on a mouse in a folder that user can
    // enter (the test's own folder may lie where it cannot).
    EXPECT_EQ(service::DescribeStoreOpenError(service::StoreOpenError::Unreadable),
              std::string("the file cannot be read (no permission)"));
    std::filesystem::remove(db);
    if (::geteuid() != 0) {
        { ServiceMouse m; }
        std::filesystem::permissions(db, std::filesystem::perms::none);
        EXPECT_EQ(service::Store::Get(&why), nullptr);
        EXPECT_EQ(why, service::StoreOpenError::Unreadable);
        std::filesystem::permissions(db, std::filesystem::perms::owner_all);
        return;
    }
    constexpr uid_t kNobody = 65534;
    testsupport::FolderForAnotherUser shared(kNobody, "borvanta-svc-nobody-");
    const std::filesystem::path helper = shared.CopyProgram(SERVICE_TEST_HELPER);
    if (helper.empty()) {
        GTEST_SKIP() << "the unreadable file as another user: " << shared.Problem();
    }
    const std::filesystem::path sharedDb = shared.Path() / "mouse.db";
    ::setenv("BORVANTA_SERVICE_DB", sharedDb.c_str(), 1);
    { ServiceMouse m; }
    std::filesystem::permissions(sharedDb, std::filesystem::perms::none);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!testsupport::BecomeUser(kNobody)) {
            ::_exit(100);
        }
        execl(helper.c_str(), helper.c_str(), "open-error", nullptr);
        ::_exit(101);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ::setenv("BORVANTA_SERVICE_DB", db.c_str(), 1);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(service::StoreOpenError::Unreadable));
}

namespace {

// Runs argv in a child process as a user that the user database does not know, without HOME
// and without the files named, in folder; its exit code and standard error.
int RunAsUnknownUser(const std::vector<std::string>& args, const std::filesystem::path& folder,
                     uid_t uid, std::string& errors) {
    int pipeFds[2] = {-1, -1};
    if (::pipe(pipeFds) != 0) {
        return -1;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeFds[1], 2);
        ::close(pipeFds[0]);
        ::unsetenv("HOME");
        ::unsetenv("XDG_DATA_HOME");
        ::unsetenv("BORVANTA_SERVICE_DB");
        ::unsetenv("BORVANTA_REGISTRY");
        if (::chdir(folder.c_str()) != 0 || !testsupport::BecomeUser(uid)) {
            ::_exit(100);
        }
        std::vector<char*> argv;
        for (const std::string& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(101);
    }
    ::close(pipeFds[1]);
    char buffer[512];
    ssize_t n = 0;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) {
        errors.append(buffer, static_cast<size_t>(n));
    }
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

TEST_F(ServiceTest, WithoutAHomeFolderTheUserDatabaseNamesItAndWithoutEitherTheMouseHasNoPlace) {
    const std::string savedHome = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
    const std::string savedDb = std::getenv("BORVANTA_SERVICE_DB");
    const std::string savedHive = std::getenv("BORVANTA_REGISTRY");
    ::unsetenv("BORVANTA_SERVICE_DB");
    ::unsetenv("BORVANTA_REGISTRY");
    ::unsetenv("XDG_DATA_HOME");
    const passwd* user = ::getpwuid(::getuid());
    ASSERT_NE(user, nullptr);
    const std::filesystem::path home = user->pw_dir;
    for (const char* value : {static_cast<const char*>(nullptr), ""}) {
        if (value == nullptr) {
            ::unsetenv("HOME");
        } else {
            ::setenv("HOME", value, 1);
        }
        EXPECT_EQ(service::Store::DatabasePath(),
                  home / ".local" / "share" / "borvanta" / "mouse.db");
        EXPECT_EQ(RegistryHivePath(), home / ".local" / "share" / "borvanta" / "registry.txt");
        EXPECT_FALSE(service::MissingPlaceOfTheMouse().has_value());
    }
    ::setenv("HOME", savedHome.c_str(), 1);
    ::setenv("BORVANTA_SERVICE_DB", savedDb.c_str(), 1);
    ::setenv("BORVANTA_REGISTRY", savedHive.c_str(), 1);

    // A user the user database does not know, without HOME: mousectl says the mouse has no
    // place and ends with 1, and makes nothing in the folder it was started from. Only the
    // superuser can start a process as such a user; it runs a copy of mousectl that the user
    // can reach.
    uid_t unknown = 54321;
    while (::getpwuid(unknown) != nullptr) {
        ++unknown;
    }
    testsupport::FolderForAnotherUser shared(unknown, "borvanta-svc-unknown-");
    const std::filesystem::path mousectl = shared.CopyProgram(BORVANTA_MOUSECTL);
    if (mousectl.empty()) {
        GTEST_SKIP() << "mousectl as a user without a home folder: " << shared.Problem();
    }
    const std::filesystem::path folder = shared.Path() / "started-here";
    std::filesystem::create_directories(folder);
    std::filesystem::permissions(folder, std::filesystem::perms::all);
    std::string errors;
    EXPECT_EQ(RunAsUnknownUser({mousectl.string(), "show"}, folder, unknown, errors), 1);
    EXPECT_NE(errors.find("mousectl: the mouse cannot be kept"), std::string::npos) << errors;
    EXPECT_NE(errors.find("HOME"), std::string::npos) << errors;
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

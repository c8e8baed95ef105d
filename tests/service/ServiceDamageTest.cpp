// A mouse's database damaged or replaced from outside: what opening makes of it, and that a
// file that is not the mouse's is left exactly as it was.

#include "ServiceTestSupport.h"
#include "service/Store.h"

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iterator>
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
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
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
    }
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_NE(told.find("device settings"), std::string::npos) << told;
    EXPECT_NE(told.find("5 profiles are kept"), std::string::npos) << told;

    // Once: the record is back, and the next opening says nothing.
    testing::internal::CaptureStderr();
    {
        ServiceMouse m;
        EXPECT_EQ(ProfileNames(m), before);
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
    // as an ordinary user (nobody) in a child process.
    std::filesystem::remove(db);
    { ServiceMouse m; }
    std::filesystem::permissions(db, std::filesystem::perms::none);
    if (::geteuid() != 0) {
        EXPECT_EQ(service::Store::Get(&why), nullptr);
        EXPECT_EQ(why, service::StoreOpenError::Unreadable);
    } else {
        std::filesystem::permissions(m_dir, std::filesystem::perms::all);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
                ::_exit(100);
            }
            execl(SERVICE_TEST_HELPER, SERVICE_TEST_HELPER, "open-error", nullptr);
            ::_exit(101);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(service::StoreOpenError::Unreadable));
    }
    EXPECT_EQ(service::DescribeStoreOpenError(service::StoreOpenError::Unreadable),
              std::string("the file cannot be read (no permission)"));
    std::filesystem::permissions(db, std::filesystem::perms::owner_all);
}

// Several processes on one mouse: each sees the others' writes and events, a process killed
// in the middle of a write leaves the state whole, and concurrent writers lose nothing.

#include "ServiceTestSupport.h"
#include "platform/ui/Dbt.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/WinUser.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <set>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <sqlite3.h>

using namespace servicetest;
using Entry = EventLog::Entry;

// environ is passed to posix_spawn so each helper inherits this process's environment, including
// the variable this file reads for the database path.
extern char** environ;

namespace {

// Starts the helper program with args as its arguments and returns its pid without waiting. When
// stdoutFd is given, the child's standard output goes into a pipe whose read end is stored there
// for the caller to read and close. For example {"setdpi", "1200", "600"} becomes argv
// {SERVICE_TEST_HELPER, "setdpi", "1200", "600", null}.
pid_t Spawn(std::vector<std::string> args, int* stdoutFd = nullptr) {
    args.emplace_back(SERVICE_TEST_HELPER);
    // Rotating the reversed range by one moves the helper path just appended from the back to the
    // front, so it becomes argv[0].
    std::rotate(args.rbegin(), args.rbegin() + 1, args.rend());
    std::vector<char*> argv;
    for (auto& a : args) {
        // argv points into the strings held by args, which live until this function returns, past
        // the posix_spawn call.
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int pipeFds[2] = {-1, -1};
    if (stdoutFd) {
        // The child gets the write end as descriptor 1 and drops its copy of the read end.
        EXPECT_EQ(::pipe(pipeFds), 0);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    }
    pid_t pid = -1;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only compile in functions returning
    // void; a failed spawn leaves pid at -1.
    EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end, so the child holds the only one left.
    if (stdoutFd) {
        ::close(pipeFds[1]);
        *stdoutFd = pipeFds[0];
    }
    return pid;
}

// Reaps the child and gives its exit code, or -1 when it did not exit normally, as after the
// SIGKILL used in the tests below.
int Wait(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs a helper to completion; 0 means the helper's own checks passed.
int RunHelper(std::vector<std::string> args) {
    return Wait(Spawn(std::move(args)));
}

using Mouse = ServiceMouse;

} // namespace

TEST_F(ServiceTest, AnotherProcessSeesOurWritesAndWeSeeItsEvents) {
    Mouse m;
    auto active = m.Active();
    auto dpi = Feature<IDPI>(active);
    EventLog log;
    auto* sink = new RecordingSink(log);
    // One sink records events from all three connection points into the same log, so their
    // relative order can be compared.
    const DWORD dpiCookie = Advise(dpi, DIID_IDPIEvents, sink);
    const DWORD managerCookie = Advise(m.manager, DIID_IProfileManagerEvents2, sink);
    const DWORD profileCookie = Advise(active, DIID_IProfileEvents, sink);

    // The other process brings the PROFILES key up to date when it opens the mouse, and
    // finding it current writes nothing.
    struct stat before {};
    // Comparing the inode before and after shows the registry file is still the same file, not
    // replaced by a new one.
    ASSERT_EQ(::stat((m_dir / "registry.txt").c_str(), &before), 0);
    ASSERT_EQ(RunHelper({"setdpi", "1200", "600"}), 0);
    struct stat after {};
    ASSERT_EQ(::stat((m_dir / "registry.txt").c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino);
    ASSERT_EQ(RunHelper({"dpi-up"}), 0);
    ASSERT_EQ(RunHelper({"switch", "4", "1"}), 0); // show-profile-name off, then on again
    // Six entries: one DPI event from each of the two DPI helpers, then a profile event followed
    // by a manager event for each of the two switch writes.
    ASSERT_TRUE(PumpUntil([&] { return log.entries.size() >= 6; }));
    EXPECT_EQ(log.entries, (std::vector<Entry>{{'d', 1200, 600, 0},
                                               {'d', 4000, 4000, 0},
                                               {'p', 0x2, 0, 0},
                                               {'m', 0x2, 0, 0},
                                               {'p', 0x2, 1, 0},
                                               {'m', 0x2, 0, 0}}));
    // Events caused in another process are delivered on this thread, the one that pumps messages.
    for (const auto& e : log.entries) {
        EXPECT_EQ(e.thread, GetCurrentThreadId());
    }
    INT x = 0;
    INT y = 0;
    ASSERT_EQ(dpi->GetDpi(&x, &y), S_OK);
    // Our own object sees 4000, the value the dpi-up helper left.
    EXPECT_EQ(x, 4000);

    // And the other way round: the helper reads what we wrote (it fails on a wrong value).
    ASSERT_EQ(RunHelper({"stage-count", "5"}), 0);
    // The temporary vector lives until the end of the full expression, so its data stays valid
    // during the call.
    ASSERT_EQ(dpi->SetStages(2, std::vector<DeviceDpiStage>{{100, 100}, {200, 200}}.data()), S_OK);
    EXPECT_EQ(RunHelper({"stage-count", "2"}), 0);
    ASSERT_EQ(RunHelper({"profile-up"}), 0); // a single profile: stays
    CComPtr<IProfile> second;
    ASSERT_EQ(m.manager->CreateProfile(&second), S_OK);
    // With a second profile present, profile-up moves the active profile to it, which our object
    // for it then reports.
    ASSERT_EQ(RunHelper({"profile-up"}), 0);
    BOOL isActive = FALSE;
    ASSERT_EQ(second->IsActive(&isActive), S_OK);
    EXPECT_TRUE(isActive);

    Unadvise(dpi, DIID_IDPIEvents, dpiCookie);
    Unadvise(m.manager, DIID_IProfileManagerEvents2, managerCookie);
    Unadvise(active, DIID_IProfileEvents, profileCookie);
    // The sink is released only after all three connections are undone.
    sink->Release();
}

TEST_F(ServiceTest, ConcurrentWritersLoseNoUpdate) {
    Mouse m;
    auto macros = Feature<IMacroManager>(m.device);
    // Four children run while this process also writes: two add 15 macros each and two write
    // switches 40 times, so with the 10 created here the device ends with 15 + 15 + 10 = 40
    // macros.
    std::vector<pid_t> children = {Spawn({"macros", "15"}), Spawn({"macros", "15"}),
                                   Spawn({"switch", "2", "40"}), Spawn({"switch", "4", "40"})};
    for (int i = 0; i < 10; ++i) {
        CComPtr<IMacro> macro;
        ASSERT_EQ(macros->CreateMacro(&macro), S_OK);
    }
    for (pid_t pid : children) {
        EXPECT_EQ(Wait(pid), 0);
    }
    UINT count = 0;
    ASSERT_EQ(macros->GetMacroCount(&count), S_OK);
    EXPECT_EQ(count, 40u);
    // Macro names stay unique even when chosen by competing processes.
    std::set<std::u16string> names;
    for (UINT i = 0; i < count; ++i) {
        CComPtr<IMacro> macro;
        ASSERT_EQ(macros->GetMacro(i, &macro), S_OK);
        WCHAR* name = nullptr;
        ASSERT_EQ(macro->GetName(&name), S_OK);
        names.insert(name);
        CoTaskMemFree(name);
    }
    // Forty distinct names in the set means no two of the 40 macros share one.
    EXPECT_EQ(names.size(), 40u);
    auto props = Feature<IProfileProperties>(m.Active());
    WORD switches = 0;
    // size is in bytes: on input the room in switches, a WORD.
    DWORD size = 2;
    ASSERT_EQ(props->GetProperty(PROFILE_PROP_SWITCHES, 0, &switches, 0, &size), S_OK);
    EXPECT_EQ(switches, 0x6); // both writers' last values, neither lost
}

TEST_F(ServiceTest, AProcessKilledInTheMiddleOfWritingLeavesWholeState) {
    {
        Mouse m; // creates the database before the writer starts
    }
    // Three rounds kill the writer 20, 50 and 80 ms after it reports ready, so the kill lands at
    // different points of its writes.
    for (int round = 0; round < 3; ++round) {
        int out = -1;
        const pid_t pid = Spawn({"stages-loop"}, &out);
        char ready[8] = {};
        // Blocks until the helper prints something on its standard output, so the sleep below
        // counts from that signal.
        ASSERT_GT(::read(out, ready, sizeof ready), 0);
        ::usleep(static_cast<useconds_t>(20000 + 30000 * round));
        ::kill(pid, SIGKILL);
        // Reaps the killed child; its -1 result is not checked.
        Wait(pid);
        ::close(out);
    }
    Mouse m;
    auto dpi = Feature<IDPI>(m.Active());
    INT count = 0;
    DeviceDpiStage* stages = nullptr;
    ASSERT_EQ(dpi->GetStages(&count, &stages), S_OK);
    // All five stages are still there after three interrupted writers.
    ASSERT_EQ(count, 5);
    for (INT i = 1; i < count; ++i) {
        EXPECT_EQ(stages[i].x, stages[0].x); // one whole write, never half of one
    }
    CoTaskMemFree(stages);
    // Writing still succeeds, so no killed writer left the database locked.
    EXPECT_EQ(dpi->SetDpi(700, 700), S_OK);
}

TEST_F(ServiceTest, OpeningAndReadingNeedNoWriteLockAndWritersTakeTurns) {
    {
        Mouse m; // creates the database
    }
    // Another connection holds the write lock: a program starting now opens the mouse and
    // reads it all the same.
    sqlite3* holder = nullptr;
    // Opens the same database file as the service, through the path in the environment.
    ASSERT_EQ(sqlite3_open(std::getenv("BORVANTA_SERVICE_DB"), &holder), SQLITE_OK);
    // BEGIN IMMEDIATE takes SQLite's write lock at once and keeps it until the ROLLBACK below.
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    {
        Mouse m;
        WCHAR* name = nullptr;
        ASSERT_EQ(m.Active()->GetName(&name), S_OK);
        // The first profile's default name, read while the other connection still holds the write
        // lock.
        EXPECT_EQ(std::u16string(name), u"Profile 1");
        CoTaskMemFree(name);
    }
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);

    // Beside a process that writes without pause, this one still opens, reads and writes.
    int out = -1;
    const pid_t writer = Spawn({"stages-loop"}, &out);
    char ready[8] = {};
    ASSERT_GT(::read(out, ready, sizeof ready), 0);
    // Twenty times in a row a fresh mouse is opened, read and written while the helper writes;
    // SetDpi cycles through 400, 500, 600, 700 and 800 as i % 5 goes from 0 to 4.
    for (int i = 0; i < 20; ++i) {
        Mouse m;
        auto dpi = Feature<IDPI>(m.Active());
        INT x = 0;
        INT y = 0;
        EXPECT_EQ(dpi->GetDpi(&x, &y), S_OK);
        EXPECT_EQ(dpi->SetDpi(400 + 100 * (i % 5), 400), S_OK);
    }
    ::kill(writer, SIGKILL);
    // Reaps the writer, which ends only by the kill.
    Wait(writer);
    ::close(out);
}

namespace {

// The window procedure reaches the test's vector only through this pointer; while it is null,
// changes are ignored.
std::vector<std::pair<WPARAM, std::u16string>>* g_changes = nullptr;

// Records arrivals and completed removals with their device interface name; every other message
// goes to the default procedure.
LRESULT DeviceChangeProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_DEVICECHANGE && g_changes &&
        (wParam == DBT_DEVICEARRIVAL || wParam == DBT_DEVICEREMOVECOMPLETE)) {
        // For these two messages lParam points to a device-interface broadcast record, whose name
        // is copied before returning.
        const auto* record = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(lParam);
        g_changes->emplace_back(wParam, std::u16string(record->dbcc_name));
        return TRUE;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

} // namespace

TEST_F(ServiceTest, UnplugAndPlugInAnotherProcessArriveAsDeviceChanges) {
    // Registered before the service is opened, as a program that starts without a mouse.
    WNDCLASSW wc{};
    wc.lpfnWndProc = DeviceChangeProc;
    wc.lpszClassName = u"ServiceDeviceChangeTest";
    RegisterClassW(&wc);
    HWND hwnd = CreateWindowExW(0, u"ServiceDeviceChangeTest", u"", WS_POPUP, 0, 0, 10, 10, nullptr,
                                nullptr, nullptr, nullptr);
    // The filter asks for notifications on the mouse device interface class only.
    DEV_BROADCAST_DEVICEINTERFACE_W filter;
    filter.dbcc_size = sizeof filter;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    filter.dbcc_classguid = GUID_DEVINTERFACE_MOUSE;
    HDEVNOTIFY handle = RegisterDeviceNotificationW(hwnd, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
    ASSERT_NE(handle, nullptr);
    std::vector<std::pair<WPARAM, std::u16string>> changes;
    g_changes = &changes;
    {
        Mouse m; // opens the store: its watcher starts, since a window listens
        ASSERT_EQ(RunHelper({"unplug"}), 0);
        ASSERT_EQ(RunHelper({"plug"}), 0);
        // Pumps for at most 300 rounds of 10 ms, about three seconds, stopping early once both
        // changes have come in.
        for (int i = 0; i < 300 && changes.size() < 2; ++i) {
            platform::PumpUntilIdle();
            ::usleep(10000);
        }
    }
    // Cleared after the mouse closes, so the procedure stops writing into the local vector.
    g_changes = nullptr;
    ASSERT_EQ(changes.size(), 2u);
    // The removal comes first, in the order the helpers ran.
    EXPECT_EQ(changes[0].first, DBT_DEVICEREMOVECOMPLETE);
    EXPECT_EQ(changes[1].first, DBT_DEVICEARRIVAL);
    EXPECT_NE(changes[1].second.find(u"VID_2F3A&PID_001E"), std::u16string::npos);
    // The arrival's name is exactly DEVICE_INTERFACE_NAME, not only a string containing the ids.
    EXPECT_EQ(changes[1].second, std::u16string(DEVICE_INTERFACE_NAME));
    UnregisterDeviceNotification(handle);
    DestroyWindow(hwnd);
}

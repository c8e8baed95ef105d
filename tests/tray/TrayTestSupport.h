#pragma once
// Shared helpers of the tray tests: a private mouse database and registry per test, a handler
// that records what the sinks hand on, message pumping and a second program on the mouse.

#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"
#include "platform/com/ObjBase.h"
#include "platform/ui/Clock.h"
#include "platform/ui/ThreadQueue.h"
#include "service/DeviceService.h"
#include "tests/device/EventRecording.h"
#include "tests/support/ServiceSandboxTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace traytest {

// Every test gets its own mouse and registry hive, and must release every object and free
// every block it was given.
class TrayTest : public testsupport::ServiceSandboxTest {
protected:
    TrayTest() : ServiceSandboxTest("borvanta-tray-") {}
};

// Runs the calling thread's queued callbacks until pred holds (at most five seconds).
template <class Pred> bool PumpUntil(Pred pred, int ms = 5000) {
    auto queue = platform::ThreadQueue::Current();
    for (int waited = 0; waited < ms; waited += 10) {
        const std::uint64_t wakeups = queue->WakeCount();
        queue->RunIncoming();
        if (pred()) {
            return true;
        }
        queue->Wait(platform::GetClock().NowMs() + 10, wakeups);
    }
    queue->RunIncoming();
    return pred();
}

inline void PumpFor(int ms) {
    PumpUntil([] { return false; }, ms);
}

// Runs the helper program on the same mouse; its exit code.
inline int RunOtherProgram(std::vector<std::string> args) {
    args.emplace_back(TRAY_TEST_HELPER);
    std::rotate(args.rbegin(), args.rbegin() + 1, args.rend());
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        return -1;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

using eventtest::Event;
using eventtest::RecordingHandler;

} // namespace traytest

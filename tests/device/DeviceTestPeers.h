#pragma once
// Other programs on the same mouse for the device tests: another process (the test helper,
// mousectl), a second client of the service in this process, and what the mouse's records
// say of its buttons.

#include "DeviceTestSupport.h"
#include "tests/support/DelayMacro.h"

#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace devicetest {

// Runs a program of the build (another process on the same mouse) and waits for it; its exit
// code, and its standard output (with its errors when asked) into *out when asked for.
inline int RunProgram(const std::vector<std::string>& args, std::string* out = nullptr,
                      bool withErrors = false) {
    int fds[2] = {-1, -1};
    if (::pipe(fds) != 0) {
        return -1;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], 1);
        if (withErrors) {
            ::dup2(fds[1], 2);
        }
        ::close(fds[0]);
        ::close(fds[1]);
        std::vector<char*> argv;
        for (const auto& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string text;
    char buffer[512];
    for (ssize_t n = 0; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (out != nullptr) {
        *out = text;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline int Helper(const char* command, const std::string& argument) {
    return RunProgram({DEVICE_TEST_HELPER, command, argument});
}

// A macro made on the mouse by another client of the service, with one delay event.
inline GUID MakeDeviceMacro(Direct& direct, const WCHAR* name) {
    return testsupport::StoreDelayMacro(direct.Feature<IMacroManager>(), name, 1, 40);
}

inline CComPtr<IProfile> MakeDeviceProfile(Direct& direct, const WCHAR* name) {
    CComPtr<IProfile> profile;
    EXPECT_EQ(direct.Feature<IProfileManager>()->CreateProfile(&profile), S_OK);
    EXPECT_EQ(profile->SetName(name), S_OK);
    return profile;
}

inline std::vector<GUID> DeviceMacroGuids(Direct& direct) {
    std::vector<GUID> guids;
    auto manager = direct.Feature<IMacroManager>();
    for (UINT i = 0;; ++i) {
        CComPtr<IMacro> macro;
        if (FAILED(manager->GetMacro(i, &macro))) {
            break;
        }
        GUID guid{};
        macro->GetGuid(&guid);
        guids.push_back(guid);
    }
    return guids;
}

// What a button of a device profile does, as its record says.
inline DeviceButtonAssignment DeviceButton(IProfile* profile, INT number) {
    auto buttons = Direct::Feature<IButtonAssignments>(profile);
    DeviceButtonAssignment records[16] = {};
    INT count = 16;
    EXPECT_EQ(buttons->GetAssignments(&count, records), S_OK);
    for (INT i = 0; i < count; ++i) {
        if (records[i].button == number) {
            return records[i];
        }
    }
    return {};
}

inline GUID MacroOf(const DeviceButtonAssignment& record) {
    GUID guid{};
    std::memcpy(static_cast<void*>(&guid), record.data, sizeof guid);
    return guid;
}

inline GUID ProfileOf(const DeviceButtonAssignment& record) {
    GUID guid{};
    std::memcpy(static_cast<void*>(&guid), record.data + 4, sizeof guid);
    return guid;
}

// The device button number of configuration button 4.
inline INT DeviceNumberOfButton4(const CMouse& mouse) {
    return mouse.GetCodeTables().AssignmentToDevice(ButtonAssignment{}, 4).button;
}

// The device button number of a configuration button.
inline INT DeviceNumberOf(const CMouse& mouse, ButtonId button) {
    return mouse.GetCodeTables().AssignmentToDevice(ButtonAssignment{}, button).button;
}

} // namespace devicetest

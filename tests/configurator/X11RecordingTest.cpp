// Recording a macro from real X input: the configurator runs on the X11 display of a private
// Xvfb, keys and clicks injected with the XTest extension land in the macro event list with
// the delays between them, Apply writes the macro to the virtual mouse, and a fresh process
// (this test program started again) reads the same macro back from the mouse.

#include "configurator/BorvantaApp.h"
#include "configurator/BorvantaAppDlg.h"
#include "device/IMouseDevice.h"
#include "device/Mouse.h"
#include "gui/BitmapBtn.h"
#include "gui/DropdownListItem.h"
#include "gui/MacroDisplayItem.h"
#include "gui/SkinResourceCache.h"
#include "model/BorvantaConfig.h"
#include "model/Macro.h"
#include "model/NameTables.h"
#include "platform/base/Path.h"
#include "platform/base/WideChar.h"
#include "platform/ui/Hooks.h"
#include "platform/ui/WinUser.h"
#include "platform/ui/x11/X11Display.h"
#include "tests/support/XvfbServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

constexpr const char* kReadBackVariable = "BORVANTA_TEST_READBACK";

// The macros of the mouse, one line each: name, then type:code:flags of every event.
std::string DeviceMacrosText() {
    CBorvantaConfig config;
    CMouse mouse;
    const WORD id = BORVANTA_PRODUCT_ID;
    if (!mouse.Initialize(&config, &id) || !mouse.SyncDevice(&config, SYNC_READ, SECTION_ALL)) {
        return "unreadable";
    }
    std::ostringstream out;
    for (int i = 0; i < config.GetMacroCount(); ++i) {
        const CMacro* macro = config.GetMacro(i, nullptr);
        out << ToUtf8(macro->GetName());
        for (const MacroEvent& e : macro->GetEvents()) {
            out << ' ' << e.type << ':' << e.code << ':'
                << (e.type == MACRO_EVENT_DELAY ? 0 : e.flags);
        }
        out << '\n';
    }
    return out.str();
}

// Makes a master device "borvanta-second" and opens its XTest keyboard (null on failure).
XDevice* OpenSecondKeyboard(Display* x) {
    char name[] = "borvanta-second";
    XIAddMasterInfo add{XIAddMaster, name, True, True};
    if (XIChangeHierarchy(x, reinterpret_cast<XIAnyHierarchyChangeInfo*>(&add), 1) != Success) {
        return nullptr;
    }
    XSync(x, False);
    int count = 0;
    XIDeviceInfo* devices = XIQueryDevice(x, XIAllDevices, &count);
    XID id = 0;
    for (int i = 0; i < count; ++i) {
        if (std::string(devices[i].name) == "borvanta-second XTEST keyboard") {
            id = static_cast<XID>(devices[i].deviceid);
        }
    }
    XIFreeDeviceInfo(devices);
    return id != 0 ? XOpenDevice(x, id) : nullptr;
}

POINT Centre(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

class X11RecordingTest : public ::testing::Test {
protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        if (std::getenv(kReadBackVariable) != nullptr) {
            GTEST_SKIP() << "the read-back run";
        }
        const auto xvfb = testsupport::FindXvfb();
        if (!xvfb) {
            GTEST_SKIP() << "Xvfb is not installed";
        }
        ASSERT_TRUE(m_server.Start(*xvfb));
        // A folder of each test's own: the single-instance locks of one test's program are
        // no other's.
        m_dir = fs::temp_directory_path() /
                ("borvanta-x11rec-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "locks");
        // The lock folder is the user's alone, or no lock is taken in it.
        fs::permissions(m_dir / "locks", fs::perms::owner_all);
        ::setenv("BORVANTA_SERVICE_DB", (m_dir / "mouse.db").c_str(), 1);
        ::setenv("BORVANTA_REGISTRY", (m_dir / "registry.txt").c_str(), 1);
        ::setenv("BORVANTA_LOCK_DIR", (m_dir / "locks").c_str(), 1);
        const fs::path program = m_dir / "program";
        fs::create_directories(program);
        for (const char* folder : {"xml", "skins", "fonts", "lang", "Manuals"}) {
            const fs::path from = fs::path(BORVANTA_PROGRAM_DIR) / folder;
            if (fs::exists(from)) {
                fs::copy(from, program / folder, fs::copy_options::recursive);
            }
        }
        fs::create_directories(program / "save");
        SetExeFolder(program);
        InitNameTables();
        SkinResourceCache::Clear();
    }
    void TearDown() override {
        platform::SetModalIdleHook(nullptr);
        // The quit the program's end left in the queue is no next test's.
        MSG msg{};
        while (PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        SkinResourceCache::Clear();
        if (!m_dir.empty()) {
            std::filesystem::current_path(std::filesystem::temp_directory_path());
            std::filesystem::remove_all(m_dir);
        }
        m_server.Stop();
    }

    testsupport::XvfbServer m_server;
    std::filesystem::path m_dir;
};

TEST_F(X11RecordingTest, RealKeysAndClicksAreRecordedSavedAndReadBack) {
    platform::X11Display display(m_server.Name());
    ASSERT_TRUE(display.IsOpen());
    Display* x = XOpenDisplay(m_server.Name().c_str());
    ASSERT_NE(x, nullptr);
    int unused = 0;
    ASSERT_TRUE(XTestQueryExtension(x, &unused, &unused, &unused, &unused));
    // A second keyboard: the XTest keyboard of a master device of its own, whose keys reach
    // the desktop as a slave device's and its master's.
    std::unique_ptr<XDevice, std::function<void(XDevice*)>> second(
        OpenSecondKeyboard(x), [x](XDevice* device) { XCloseDevice(x, device); });
    ASSERT_NE(second, nullptr);
    auto clickAt = [x](POINT at, unsigned button, unsigned long delay) {
        XTestFakeMotionEvent(x, 0, at.x, at.y, delay);
        XTestFakeButtonEvent(x, button, True, 200);
        XTestFakeButtonEvent(x, button, False, 50);
        XSync(x, False);
    };

    CBorvantaApp app;
    app.keepProgramFolder = true;
    app.startProgram = [](const WCHAR*) {};
    CBorvantaAppDlg* main = nullptr;
    app.onMainWindow = [&](CBorvantaAppDlg& dialog) {
        main = &dialog;
        dialog.openDocument = [](const WCHAR*) {};
    };
    int stage = 0;
    UINT_PTR ticker = 0;
    MacroEventList recorded;
    std::chrono::steady_clock::time_point pressedAt;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    platform::SetModalIdleHook([&](HWND dialog) {
        if (ticker == 0) {
            ticker = SetTimer(nullptr, 0, 20, nullptr); // keeps the idle turns coming
        }
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "stuck at stage " << stage << " events "
                          << (main ? main->macroDisplay->events.size() : 0) << " capture "
                          << (GetCapture() == nullptr                                     ? 0
                              : main && GetCapture() == main->macroDisplay->GetSafeHwnd() ? 1
                                                                                          : 2)
                          << " hover " << (main ? int{main->macroRecordButton->hover} : -1);
            EndDialog(dialog, -99);
            return;
        }
        if (main == nullptr || dialog != main->GetSafeHwnd()) {
            return; // the writing popup: its own timer ends it
        }
        CBorvantaAppDlg& d = *main;
        switch (stage) {
        case 0:
            // A macro to record into, chosen on the macros page; then a real click on Record.
            d.config->CreateMacro(u"xrec", nullptr);
            d.FillMacroList();
            d.macroList->SetCurSel(0);
            d.OnMacroChosen(0);
            d.ShowPage(PAGE_MACROS);
            display.Flush();
            clickAt(Centre(d.macroRecordButton->GetSafeHwnd()), 1, 100);
            stage = 1;
            break;
        case 1:
            if (d.IsRecording()) {
                // Shift+A, A held for 300 ms, ...
                XTestFakeKeyEvent(x, XKeysymToKeycode(x, XK_Shift_L), True, 0);
                XTestFakeKeyEvent(x, XKeysymToKeycode(x, XK_a), True, 20);
                XSync(x, False);
                pressedAt = std::chrono::steady_clock::now();
                stage = 8;
            }
            break;
        case 8:
            if (std::chrono::steady_clock::now() - pressedAt >= std::chrono::milliseconds(300)) {
                // ... Shift released twice, as xdotool sends it (the server passes both on);
                // then Ctrl from a keyboard of another master device, released twice as well;
                // then the right button on the list.
                XTestFakeKeyEvent(x, XKeysymToKeycode(x, XK_a), False, 0);
                XTestFakeKeyEvent(x, XKeysymToKeycode(x, XK_Shift_L), False, 20);
                XTestFakeKeyEvent(x, XKeysymToKeycode(x, XK_Shift_L), False, 20);
                const KeyCode control = XKeysymToKeycode(x, XK_Control_L);
                XTestFakeDeviceKeyEvent(x, second.get(), control, True, nullptr, 0, 20);
                XTestFakeDeviceKeyEvent(x, second.get(), control, False, nullptr, 0, 20);
                XTestFakeDeviceKeyEvent(x, second.get(), control, False, nullptr, 0, 20);
                XSync(x, False);
                clickAt(Centre(d.macroDisplay->GetSafeHwnd()), 3, 50);
                stage = 2;
            }
            break;
        case 2:
            if (d.macroDisplay->events.size() >= 15) {
                // The pointer goes to Record first; the click follows once the program has
                // seen it arrive there (the list lets go of the pointer), as a user's does.
                XTestFakeMotionEvent(x, 0, Centre(d.macroRecordButton->GetSafeHwnd()).x,
                                     Centre(d.macroRecordButton->GetSafeHwnd()).y, 100);
                XSync(x, False);
                stage = 6;
            }
            break;
        case 6:
            if (GetCapture() != d.macroDisplay->GetSafeHwnd()) {
                // A pointer moving on over the button lights it up.
                const POINT at = Centre(d.macroRecordButton->GetSafeHwnd());
                XTestFakeMotionEvent(x, 0, at.x + 2, at.y, 50);
                XSync(x, False);
                stage = 7;
            }
            break;
        case 7:
            if (d.macroRecordButton->hover != 0) {
                XTestFakeButtonEvent(x, 1, True, 100);
                XTestFakeButtonEvent(x, 1, False, 50);
                XSync(x, False);
                stage = 3;
            }
            break;
        case 3:
            if (!d.IsRecording()) {
                recorded = d.SelectedMacro()->GetEvents();
                clickAt(Centre(d.applyButton->GetSafeHwnd()), 1, 100);
                stage = 4;
            }
            break;
        case 4:
            if (d.timerId == IDT_WRITE_APPLY && !d.device->IsWriting() &&
                d.writingPopup == nullptr && d.PendingChangeMask == 0) {
                PostMessageW(d.GetSafeHwnd(), WM_COMMAND, IDCANCEL, 0);
                stage = 5;
            }
            break;
        default:
            break;
        }
    });
    app.InitInstance();
    platform::SetModalIdleHook(nullptr);
    if (ticker != 0) {
        KillTimer(nullptr, ticker);
    }
    second.reset();
    XCloseDisplay(x);
    ASSERT_EQ(stage, 5);

    // Shift down, A down, A up, Shift up, Ctrl down, Ctrl up, right button down and up, each
    // after a delay but the first: one release per press. The stopping click on Record is not
    // in it.
    std::string seen;
    for (const MacroEvent& e : recorded) {
        if (e.type == MACRO_EVENT_DELAY) {
            seen += "d ";
            continue;
        }
        const bool release = (e.flags & 0xFF) == 1; // MACRO_KEY_RELEASE and the button's
        seen += release ? "^" : "v";
        if (e.type == MACRO_EVENT_KEY) {
            seen += std::to_string(e.code & 0xFFFF);
        } else {
            seen += 'b';
            seen += std::to_string(e.code);
        }
        seen += ' ';
    }
    EXPECT_EQ(seen, "v42 d v30 d ^30 d ^42 d v29 d ^29 d vb2 d ^b2 ");
    ASSERT_EQ(recorded.size(), 15u);
    // A was held for 300 ms; the loops add little to it.
    EXPECT_GE(recorded[3].code, 250);
    EXPECT_LE(recorded[3].code, 1500);

    // A fresh process reads the same macro from the mouse.
    const std::string expected = DeviceMacrosText();
    EXPECT_NE(expected.find("xrec 0:"), std::string::npos) << expected;
    const std::filesystem::path file = m_dir / "expected.txt";
    std::ofstream(file) << expected;
    const pid_t child = fork();
    if (child == 0) {
        ::setenv(kReadBackVariable, file.c_str(), 1);
        execl("/proc/self/exe", "test", "--gtest_filter=X11RecordingReadBack.*",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(X11RecordingTest, AButtonHeldWhenRecordingStartsLeavesNoReleaseBehind) {
    // The right button goes down on Record and stays down while Record is clicked; it is let
    // go over the list once recording runs. Its release is no event of the macro: a macro
    // holds a button's release only after its press. A click on the list afterwards is.
    platform::X11Display display(m_server.Name());
    ASSERT_TRUE(display.IsOpen());
    Display* x = XOpenDisplay(m_server.Name().c_str());
    ASSERT_NE(x, nullptr);
    CBorvantaApp app;
    app.keepProgramFolder = true;
    app.startProgram = [](const WCHAR*) {};
    CBorvantaAppDlg* main = nullptr;
    app.onMainWindow = [&](CBorvantaAppDlg& dialog) {
        main = &dialog;
        dialog.openDocument = [](const WCHAR*) {};
    };
    int stage = 0;
    UINT_PTR ticker = 0;
    MacroEventList recorded;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    platform::SetModalIdleHook([&](HWND dialog) {
        if (ticker == 0) {
            ticker = SetTimer(nullptr, 0, 20, nullptr);
        }
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "stuck at stage " << stage;
            EndDialog(dialog, -99);
            return;
        }
        if (main == nullptr || dialog != main->GetSafeHwnd()) {
            return;
        }
        CBorvantaAppDlg& d = *main;
        const POINT record = Centre(d.macroRecordButton->GetSafeHwnd());
        const POINT list = Centre(d.macroDisplay->GetSafeHwnd());
        switch (stage) {
        case 0:
            d.config->CreateMacro(u"held", nullptr);
            d.FillMacroList();
            d.macroList->SetCurSel(0);
            d.OnMacroChosen(0);
            d.ShowPage(PAGE_MACROS);
            display.Flush();
            XTestFakeMotionEvent(x, 0, record.x, record.y, 100);
            XTestFakeButtonEvent(x, 3, True, 100);
            XTestFakeButtonEvent(x, 1, True, 100);
            XTestFakeButtonEvent(x, 1, False, 50);
            XSync(x, False);
            stage = 1;
            break;
        case 1:
            if (d.IsRecording()) {
                XTestFakeMotionEvent(x, 0, list.x, list.y, 100);
                XTestFakeButtonEvent(x, 3, False, 100);
                XTestFakeButtonEvent(x, 1, True, 300);
                XTestFakeButtonEvent(x, 1, False, 50);
                XSync(x, False);
                stage = 2;
            }
            break;
        case 2:
            if (d.macroDisplay->events.size() >= 3) {
                XTestFakeMotionEvent(x, 0, record.x, record.y, 300);
                XSync(x, False);
                stage = 3;
            }
            break;
        case 3:
            if (GetCapture() != d.macroDisplay->GetSafeHwnd()) {
                XTestFakeMotionEvent(x, 0, record.x + 2, record.y, 50);
                XSync(x, False);
                stage = 4;
            }
            break;
        case 4:
            if (d.macroRecordButton->hover != 0) {
                XTestFakeButtonEvent(x, 1, True, 100);
                XTestFakeButtonEvent(x, 1, False, 50);
                XSync(x, False);
                stage = 5;
            }
            break;
        case 5:
            if (!d.IsRecording()) {
                recorded = d.SelectedMacro()->GetEvents();
                PostMessageW(d.GetSafeHwnd(), WM_COMMAND, IDCANCEL, 0);
                stage = 6;
            }
            break;
        default:
            break;
        }
    });
    app.InitInstance();
    platform::SetModalIdleHook(nullptr);
    if (ticker != 0) {
        KillTimer(nullptr, ticker);
    }
    XCloseDisplay(x);
    ASSERT_EQ(stage, 6);
    std::string seen;
    for (const MacroEvent& e : recorded) {
        seen += e.type == MACRO_EVENT_DELAY                ? std::string("d")
                : e.type != MACRO_EVENT_MOUSE_BUTTON       ? "key"
                : (e.flags & 0xFF) == MACRO_BUTTON_RELEASE ? "^b" + std::to_string(e.code)
                                                           : "vb" + std::to_string(e.code);
        seen += ' ';
    }
    EXPECT_EQ(seen, "vb1 d ^b1 ");
}

// Run only in the child started above: the mouse's macros equal what the parent saw.
TEST(X11RecordingReadBack, MacrosEqualTheRecordedOnes) {
    const char* file = std::getenv(kReadBackVariable);
    if (file == nullptr) {
        GTEST_SKIP() << "started by the recording test only";
    }
    std::ifstream in(file);
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(DeviceMacrosText(), expected.str());
}

} // namespace

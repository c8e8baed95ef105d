/*
 * Exercises the shell-facing calls on a headless 800 by 600 display: tray icons (adding, changing,
 * deleting, tip truncation, click callbacks, taskbar recreation), icons loaded from files, modal
 * message boxes steered from a modal idle hook, device-change broadcasts, session-change
 * registration and which process owns a window. Each test gets a fresh invisible owner popup.
 * TearDown clears the idle hook, deletes every tray icon the platform still lists, and destroys
 * the owner, so tray and hook state never reach the next test. Results are read either from the
 * platform's own lists (GetTrayIcons) or from messages the Recorder captured after PumpUntilIdle.
 */
#include "UiTestSupport.h"
#include "platform/base/Process.h"
#include "platform/gdi/Gdi.h"
#include "platform/ui/Dbt.h"
#include "platform/ui/Display.h"
#include "platform/ui/Hooks.h"
#include "platform/ui/Icon.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/ShellApi.h"
#include "platform/ui/WtsApi.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

using platform::HeadlessDisplay;
using uitest::Recorder;

namespace {

// Tray icons send this message to their window. Placing it above WM_USER keeps it apart from
// system messages.
constexpr UINT kCallback = WM_USER + 100;

// Builds an add record with the message, icon and tip flags set. At most 128 UTF-16 units of the
// tip are copied into szTip.
NOTIFYICONDATAW IconData(HWND hwnd, UINT id, const std::u16string& tip) {
    NOTIFYICONDATAW data;
    data.cbSize = NOTIFYICONDATAW_V3_SIZE + 4;
    data.hWnd = hwnd;
    data.uID = id;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = kCallback;
    // Loads icon id 131, the same id that IconFilesGiveIconsWithTransparentKeyPixels binds to a
    // file.
    data.hIcon = LoadIconW(nullptr, MAKEINTRESOURCEW(131));
    std::memcpy(data.szTip, tip.c_str(), std::min<size_t>(tip.size(), 128) * sizeof(WCHAR));
    return data;
}

// Returns the lParam of each callback message in order of arrival. Before version 4, lParam holds
// the mouse message itself.
std::vector<LPARAM> Callbacks(HWND hwnd) {
    std::vector<LPARAM> out;
    for (const auto& m : Recorder::Get().Of(hwnd, kCallback)) {
        out.push_back(m.lParam);
    }
    return out;
}

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        Recorder::Get().Clear();
        owner = uitest::CreateTestWindow(WS_POPUP, 0, 0, 10, 10);
    }
    void TearDown() override {
        // Hooks capture test locals by reference, so the hook is cleared before those locals go
        // away.
        platform::SetModalIdleHook(nullptr);
        // Deleting needs only the window and id, so the other fields of data are left unset.
        for (const auto& icon : platform::GetTrayIcons()) {
            NOTIFYICONDATAW data;
            data.cbSize = sizeof data;
            data.hWnd = icon.hwnd;
            data.uID = icon.id;
            Shell_NotifyIconW(NIM_DELETE, &data);
        }
        DestroyWindow(owner);
    }
    HeadlessDisplay display{800, 600};
    HWND owner = nullptr;
};

TEST_F(ShellTest, IconsAreAddedModifiedAndDeletedOncePerWindowAndId) {
    NOTIFYICONDATAW data = IconData(owner, 129, u"Tip");
    EXPECT_TRUE(Shell_NotifyIconW(NIM_ADD, &data));
    // A second add with the same window and id fails, so each pair exists only once.
    EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &data)); // already there
    data.uVersion = NOTIFYICON_VERSION;
    EXPECT_TRUE(Shell_NotifyIconW(NIM_SETVERSION, &data));
    auto icons = platform::GetTrayIcons();
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].tip, u"Tip");
    EXPECT_EQ(icons[0].callbackMessage, kCallback);
    EXPECT_EQ(icons[0].version, NOTIFYICON_VERSION);

    NOTIFYICONDATAW change = IconData(owner, 129, u"New tip");
    change.uFlags = NIF_TIP;
    // With only NIF_TIP set, only the tip changes and the callback message stays as it was.
    EXPECT_TRUE(Shell_NotifyIconW(NIM_MODIFY, &change));
    EXPECT_EQ(platform::GetTrayIcons()[0].tip, u"New tip");
    EXPECT_EQ(platform::GetTrayIcons()[0].callbackMessage, kCallback); // not in the flags

    NOTIFYICONDATAW other = IconData(owner, 130, u"");
    EXPECT_FALSE(Shell_NotifyIconW(NIM_MODIFY, &other));
    EXPECT_FALSE(Shell_NotifyIconW(NIM_DELETE, &other));
    NOTIFYICONDATAW tooSmall = IconData(owner, 131, u"");
    // A cbSize of 100 is refused as too small.
    tooSmall.cbSize = 100;
    EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &tooSmall));
    NOTIFYICONDATAW noWindow = IconData(nullptr, 1, u"");
    EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &noWindow));

    EXPECT_TRUE(Shell_NotifyIconW(NIM_DELETE, &data));
    EXPECT_TRUE(platform::GetTrayIcons().empty());
}

TEST_F(ShellTest, ATipThatFillsItsFieldIsCutNeverInsideASurrogatePair) {
    // 126 letters, then a pair: the field keeps 127 characters, which would split the pair.
    std::u16string tip(126, u'a');
    tip += u"\U0001F600";
    tip += u"bbbb";
    NOTIFYICONDATAW data = IconData(owner, 1, tip);
    ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &data));
    // 126 letters plus a surrogate pair fill 128 units. Keeping 127 characters plus the terminator
    // would leave a lone high surrogate, so the cut falls back to 126.
    EXPECT_EQ(platform::GetTrayIcons()[0].tip, std::u16string(126, u'a'));
    // A first-generation record has a 64-character field.
    NOTIFYICONDATAW old = IconData(owner, 2, std::u16string(100, u'c'));
    old.cbSize = NOTIFYICONDATAW_V1_SIZE;
    ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &old));
    // A record sized as V1 keeps 63 characters plus the terminator. GetTrayIcons lists icons in
    // the order they were added.
    EXPECT_EQ(platform::GetTrayIcons()[1].tip, std::u16string(63, u'c'));
}

TEST_F(ShellTest, ClicksOnTheIconArriveAsCallbacksWithTheCursorOnTheIcon) {
    NOTIFYICONDATAW data = IconData(owner, 129, u"Tip");
    ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &data));
    RECT r{};
    ASSERT_TRUE(platform::GetTrayIconRect(owner, 129, &r));
    // The icon is anchored 4 pixels in from the bottom-right corner of the 800 by 600 display.
    EXPECT_EQ(r.right, 800 - 4);
    EXPECT_EQ(r.bottom, 600 - 4);

    ASSERT_TRUE(platform::ClickTrayIcon(owner, 129, platform::TrayClick::Right));
    platform::PumpUntilIdle();
    EXPECT_EQ(Callbacks(owner), (std::vector<LPARAM>{WM_RBUTTONDOWN, WM_RBUTTONUP}));
    // Before version 4, wParam carries the icon id (129).
    EXPECT_EQ(Recorder::Get().Of(owner, kCallback)[0].wParam, 129u);
    POINT cursor{};
    GetCursorPos(&cursor);
    // The cursor is moved to the centre of the icon's rectangle before the click is delivered.
    EXPECT_EQ(cursor.x, (r.left + r.right) / 2);
    EXPECT_EQ(cursor.y, (r.top + r.bottom) / 2);

    Recorder::Get().Clear();
    ASSERT_TRUE(platform::ClickTrayIcon(owner, 129, platform::TrayClick::Double));
    platform::PumpUntilIdle();
    // A double click arrives as down, up, double-click, up.
    EXPECT_EQ(Callbacks(owner),
              (std::vector<LPARAM>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}));

    // Version 4 packs the message and the id into lParam.
    data.uVersion = NOTIFYICON_VERSION_4;
    ASSERT_TRUE(Shell_NotifyIconW(NIM_SETVERSION, &data));
    Recorder::Get().Clear();
    platform::ClickTrayIcon(owner, 129, platform::TrayClick::Left);
    platform::PumpUntilIdle();
    ASSERT_EQ(Callbacks(owner).size(), 2u);
    // From version 4 on, LOWORD(lParam) holds the mouse message and HIWORD(lParam) holds the id.
    EXPECT_EQ(LOWORD(static_cast<DWORD_PTR>(Callbacks(owner)[0])), WM_LBUTTONDOWN);
    EXPECT_EQ(HIWORD(static_cast<DWORD_PTR>(Callbacks(owner)[0])), 129u);
    // Clicking an id that was never added fails.
    EXPECT_FALSE(platform::ClickTrayIcon(owner, 5, platform::TrayClick::Left));
}

TEST_F(ShellTest, ANewTaskbarLosesTheIconsAndTellsEveryTopLevelWindow) {
    const UINT taskbarCreated = RegisterWindowMessageW(u"TaskbarCreated");
    HWND hidden = uitest::CreateTestWindow(WS_OVERLAPPEDWINDOW, 0, 0, 10, 10);
    NOTIFYICONDATAW data = IconData(owner, 129, u"Tip");
    ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &data));
    // Every icon is dropped, and the registered TaskbarCreated message goes to each top-level
    // window, including hidden ones that were never shown.
    platform::RecreateTaskbar();
    platform::PumpUntilIdle();
    EXPECT_TRUE(platform::GetTrayIcons().empty());
    EXPECT_EQ(Recorder::Get().Of(owner, taskbarCreated).size(), 1u);
    EXPECT_EQ(Recorder::Get().Of(hidden, taskbarCreated).size(), 1u);
    EXPECT_TRUE(Shell_NotifyIconW(NIM_ADD, &data)); // added again
    DestroyWindow(hidden);
    // The icon of a window that is gone goes with it.
    HWND gone = uitest::CreateTestWindow(WS_POPUP, 0, 0, 10, 10);
    NOTIFYICONDATAW goneData = IconData(gone, 7, u"");
    ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &goneData));
    DestroyWindow(gone);
    // The count is 1 because owner's re-added icon remains while the destroyed window's icon is
    // gone.
    EXPECT_EQ(platform::GetTrayIcons().size(), 1u);
}

TEST_F(ShellTest, IconFilesGiveIconsWithTransparentKeyPixels) {
    // A 2 x 1 24-bit BMP: one magenta pixel (keyed out), one red pixel.
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("shelltest-icon-" + std::to_string(getpid()) + ".bmp");
    {
        const unsigned char bmp[] = {
            'B', 'M', 62,   0,    0,    0,    0,    0,    0, 0, 54, 0, 0, 0, // file header
            40,  0,   0,    0,    2,    0,    0,    0,    1, 0, 0,  0, 1, 0,
            24,  0,   0,    0,    0,    0,    8,    0,    0, 0, // info
            0,   0,   0,    0,    0,    0,    0,    0,    0, 0, 0,  0, 0, 0,
            0,   0,   0xFF, 0x00, 0xFF, 0x00, 0x00, 0xFF, 0, 0}; // BGR magenta, BGR red, padding
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bmp), sizeof bmp);
    }
    // Binds icon id 131 to the file, so LoadIconW with that id now reads it.
    platform::RegisterIconFile(131, file.u16string());
    HICON icon = LoadIconW(nullptr, MAKEINTRESOURCEW(131));
    gdi::Bitmap pixels(0, 0);
    ASSERT_TRUE(platform::GetIconImage(icon, pixels));
    ASSERT_EQ(pixels.Width(), 2);
    // The keyed pixel has alpha 0. The red pixel reads back fully opaque.
    EXPECT_EQ(pixels.GetPixel(0, 0) >> 24, 0u);
    EXPECT_EQ(pixels.GetPixel(1, 0), 0xFFFF0000u);
    EXPECT_TRUE(DestroyIcon(icon));
    // A destroyed handle no longer yields pixels.
    EXPECT_FALSE(platform::GetIconImage(icon, pixels));
    HANDLE sized =
        LoadImageW(nullptr, file.u16string().c_str(), IMAGE_ICON, 16, 16, LR_LOADFROMFILE);
    ASSERT_TRUE(platform::GetIconImage(static_cast<HICON>(sized), pixels));
    // With LR_LOADFROMFILE and a requested 16 by 16, the image comes back at that size.
    EXPECT_EQ(pixels.Width(), 16);
    DestroyIcon(static_cast<HICON>(sized));
    // Without a file the id gives a token icon without pixels.
    platform::RegisterIconFile(131, u"");
    HICON token = LoadIconW(nullptr, MAKEINTRESOURCEW(131));
    EXPECT_NE(token, nullptr);
    EXPECT_FALSE(platform::GetIconImage(token, pixels));
    std::filesystem::remove(file);
}

TEST_F(ShellTest, MessageBoxShowsItsButtonsAndAnswersTheChosenOne) {
    // The modal loop asks the hook again whenever it is idle (no sleeping on a virtual clock).
    platform::ScopedVirtualClock clock;
    std::u16string title;
    std::vector<int> buttons;
    platform::SetModalIdleHook([&](HWND box) {
        WCHAR text[64] = {};
        GetWindowTextW(box, text, 64);
        title = text;
        for (int id : {IDOK, IDCANCEL, IDYES, IDNO}) {
            if (GetDlgItem(box, id)) {
                buttons.push_back(id);
            }
        }
        EXPECT_NE(GetDlgItem(box, platform::kMessageBoxTextId), nullptr);
        // The owner is disabled while the box is open, and it is enabled again once MessageBoxW
        // returns.
        EXPECT_FALSE(IsWindowEnabled(owner)); // modal for its owner
        RECT r{};
        GetWindowRect(GetDlgItem(box, IDNO), &r);
        // Clicks the centre of the No button through the display, so the answer comes from real
        // input.
        display.Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    });
    EXPECT_EQ(MessageBoxW(owner, u"Failed to create borvanta tray icon", u"Tray",
                          MB_YESNO | MB_ICONERROR),
              IDNO);
    EXPECT_EQ(title, u"Tray");
    EXPECT_EQ(buttons, (std::vector<int>{IDYES, IDNO}));
    EXPECT_TRUE(IsWindowEnabled(owner));

    // Escape answers OK in a box with only OK, Cancel where there is one, nothing in yes/no.
    int presses = 0;
    platform::SetModalIdleHook([&](HWND box) {
        // The first idle call presses Escape. If the box is still open on the next call, it is
        // closed with 99, which marks "Escape did nothing".
        ++presses;
        if (presses > 1) {
            EndDialog(box, 99); // the test's way out
            return;
        }
        display.PressKey(VK_ESCAPE);
    });
    EXPECT_EQ(MessageBoxW(nullptr, u"text", nullptr, MB_OK), IDOK);
    // presses is reset between boxes so each box gets its own Escape.
    presses = 0;
    EXPECT_EQ(MessageBoxW(nullptr, u"text", nullptr, MB_OKCANCEL), IDCANCEL);
    presses = 0;
    EXPECT_EQ(MessageBoxW(nullptr, u"text", nullptr, MB_YESNO), 99);
    // Return takes the default button.
    platform::SetModalIdleHook([&](HWND) { display.PressKey(VK_RETURN); });
    // With MB_DEFBUTTON2 in a yes/no box, Return picks the second button, No.
    EXPECT_EQ(MessageBoxW(nullptr, u"text", nullptr, MB_YESNO | MB_DEFBUTTON2), IDNO);
}

// A message naming a path of 300 characters and more, and one of thousands: the text wraps
// inside the box, and the whole box, its OK button included, stays on the screen.
TEST_F(ShellTest, MessageBoxesWrapLongPathsAndStayOnTheScreen) {
    std::u16string path = u"/tmp";
    // Keeps appending segments until the path reaches at least 300 characters.
    while (path.size() < 300) {
        path += u"/a_long_folder_name_of_the_install";
    }
    const std::u16string texts[] = {u"A file of the program's skin could not be read.\n\n" + path +
                                        u"/xml/MainPage.xml",
                                    std::u16string(4000, u'x')};
    for (const std::u16string& text : texts) {
        RECT box{};
        RECT ok{};
        RECT label{};
        // Records the box, OK and label rectangles, then closes the box at once. The hook is
        // cleared after each box because it captures this pass's locals.
        platform::SetModalIdleHook([&](HWND dialog) {
            GetWindowRect(dialog, &box);
            GetWindowRect(GetDlgItem(dialog, IDOK), &ok);
            GetWindowRect(GetDlgItem(dialog, platform::kMessageBoxTextId), &label);
            EndDialog(dialog, IDOK);
        });
        EXPECT_EQ(MessageBoxW(nullptr, text.c_str(), u"Problem", MB_OK | MB_ICONERROR), IDOK);
        platform::SetModalIdleHook(nullptr);
        EXPECT_GE(box.left, 0);
        EXPECT_GE(box.top, 0);
        EXPECT_LE(box.right, 800);
        EXPECT_LE(box.bottom, 600);
        EXPECT_GE(ok.left, box.left);
        EXPECT_LE(ok.bottom, box.bottom);
        EXPECT_GT(ok.right - ok.left, 0);
        // The text wrapped: its label is narrower than the screen and several lines high.
        EXPECT_LT(label.right - label.left, 800 / 2);
        // Text counts as wrapped when the label is narrower than half the screen and more than
        // three times 14 pixels high.
        EXPECT_GT(label.bottom - label.top, 3 * 14);
    }
}

TEST_F(ShellTest, DeviceAnnouncementsReachRegisteredWindowsAsDeviceChange) {
    std::vector<std::pair<WPARAM, std::u16string>> seen;
    Recorder::Get().SetHandler(
        owner, [&](HWND, UINT msg, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
            // Only arrivals and complete removals are checked here. Any other WM_DEVICECHANGE
            // falls through with std::nullopt.
            if (msg == WM_DEVICECHANGE &&
                (w == DBT_DEVICEARRIVAL || w == DBT_DEVICEREMOVECOMPLETE)) {
                const auto* record = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(l);
                EXPECT_EQ(record->dbcc_devicetype, DBT_DEVTYP_DEVICEINTERFACE);
                EXPECT_EQ(record->dbcc_classguid, GUID_DEVINTERFACE_MOUSE);
                seen.emplace_back(w, std::u16string(record->dbcc_name));
                return TRUE;
            }
            return std::nullopt;
        });
    HWND other = uitest::CreateTestWindow(WS_POPUP, 0, 0, 10, 10);
    DEV_BROADCAST_DEVICEINTERFACE_W filter;
    filter.dbcc_size = sizeof filter;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    filter.dbcc_classguid = GUID_DEVINTERFACE_MOUSE;
    // Registers owner for the mouse interface class only. A header of another device type is
    // refused with nullptr.
    HDEVNOTIFY handle = RegisterDeviceNotificationW(owner, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
    ASSERT_NE(handle, nullptr);
    DEV_BROADCAST_HDR wrongType;
    wrongType.dbch_size = sizeof wrongType;
    wrongType.dbch_devicetype = 2;
    EXPECT_EQ(RegisterDeviceNotificationW(owner, &wrongType, 0), nullptr);

    platform::AnnounceDevice({true, GUID_DEVINTERFACE_MOUSE, u"\\\\?\\HID#VID_2F3A&PID_001E#x"});
    // An announcement of another class does not reach owner, so seen gets only the two mouse
    // events.
    platform::AnnounceDevice({false, GUID{1, 2, 3, {}}, u"keyboard"}); // another class
    platform::AnnounceDevice({false, GUID_DEVINTERFACE_MOUSE, u"\\\\?\\HID#VID_2F3A&PID_001E#x"});
    platform::PumpUntilIdle();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].first, DBT_DEVICEARRIVAL);
    EXPECT_EQ(seen[0].second, u"\\\\?\\HID#VID_2F3A&PID_001E#x");
    EXPECT_EQ(seen[1].first, DBT_DEVICEREMOVECOMPLETE);
    // Every top-level window hears that the device tree changed.
    size_t nodesChanged = 0;
    for (const auto& m : Recorder::Get().Of(other, WM_DEVICECHANGE)) {
        nodesChanged += m.wParam == DBT_DEVNODES_CHANGED ? 1u : 0u;
    }
    // All three announcements, whatever their class, send DBT_DEVNODES_CHANGED to an unregistered
    // top-level window.
    EXPECT_EQ(nodesChanged, 3u);

    EXPECT_TRUE(UnregisterDeviceNotification(handle));
    // A second unregister fails. After unregistering, the next arrival no longer reaches owner.
    EXPECT_FALSE(UnregisterDeviceNotification(handle));
    platform::AnnounceDevice({true, GUID_DEVINTERFACE_MOUSE, u"x"});
    platform::PumpUntilIdle();
    EXPECT_EQ(seen.size(), 2u);
    DestroyWindow(other);
}

TEST_F(ShellTest, SessionChangesGoToRegisteredWindowsOnly) {
    // Registering a null window fails.
    EXPECT_FALSE(WTSRegisterSessionNotification(nullptr, NOTIFY_FOR_THIS_SESSION));
    EXPECT_TRUE(WTSRegisterSessionNotification(owner, NOTIFY_FOR_THIS_SESSION));
    // DeliverSessionChange returns how many registered windows it reached: 1 here, and 0 once
    // owner is unregistered.
    EXPECT_EQ(platform::DeliverSessionChange(WTS_SESSION_LOCK), 1);
    platform::PumpUntilIdle();
    auto changes = Recorder::Get().Of(owner, WM_WTSSESSION_CHANGE);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].wParam, WTS_SESSION_LOCK);
    EXPECT_TRUE(WTSUnRegisterSessionNotification(owner));
    EXPECT_FALSE(WTSUnRegisterSessionNotification(owner));
    EXPECT_EQ(platform::DeliverSessionChange(WTS_SESSION_UNLOCK), 0);
}

TEST_F(ShellTest, OurWindowsBelongToThisProcess) {
    DWORD process = 0;
    // Returns the creating thread's id and fills in this process's id.
    EXPECT_EQ(GetWindowThreadProcessId(owner, &process), GetCurrentThreadId());
    EXPECT_EQ(process, GetCurrentProcessId());
    // Another program's window is unknown without a desktop.
    process = 7;
    // An unknown foreign handle gives 0 and sets the out value to 0. The native number still
    // round-trips, but IsWindow rejects the handle.
    EXPECT_EQ(GetWindowThreadProcessId(platform::ForeignWindowHandle(0x1234), &process), 0u);
    EXPECT_EQ(process, 0u);
    EXPECT_EQ(platform::NativeWindowOfForeignHandle(platform::ForeignWindowHandle(0x1234)),
              0x1234ul);
    EXPECT_FALSE(IsWindow(platform::ForeignWindowHandle(0x1234)));
}

} // namespace

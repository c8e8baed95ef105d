// The tray program's hidden dialog on the headless display against the virtual mouse: start-
// up, the tray menu's build, the profile commands, per-program switching, the on-screen
// display following the active profile, device and session changes, the store's watchers,
// the icon's clicks and timers, and the one closing routine.

#include "TrayTestSupport.h"

#include "gui/LangTable.h"
#include "gui/SkinResourceCache.h"
#include "platform/base/Mutex.h"
#include "platform/base/Path.h"
#include "platform/base/Process.h"
#include "platform/base/Registry.h"
#include "platform/base/WideChar.h"
#include "platform/ui/Dbt.h"
#include "platform/ui/Display.h"
#include "platform/ui/Hooks.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/ShellApi.h"
#include "platform/ui/WtsApi.h"
#include "qmhook/QmHook.h"
#include "service/MouseControl.h"
#include "tray/BorvantaSysTrayApp.h"
#include "tray/BorvantaSysTrayDlg.h"
#include "tray/OsdDisplay.h"
#include "tray/ProcessHelpers.h"
#include "tray/TrayNotifyIcon.h"
#include "tray/TrayResources.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace traytest;

namespace {

// Fixture: each test gets a headless 1024 by 768 display, an English language setting under the
// product key and the exe folder set to the program's resources. Tests call Open to create the
// tray dialog, and TearDown closes it.
class TrayDialogTest : public TrayTest {
protected:
    void SetUp() override {
        TrayTest::SetUp();
        // The dialog reads its skins, language files and XML from the exe folder, so this must be
        // set before any Open.
        SetExeFolder(BORVANTA_PROGRAM_DIR);
        HKEY key = nullptr;
        // Writes Language=English under the product key, so the menu texts and tips compared below
        // come out in English.
        ASSERT_EQ(RegCreateKeyW(HKEY_LOCAL_MACHINE, kProductKey, &key), ERROR_SUCCESS);
        const std::u16string english = u"English";
        // The byte count includes the terminating null: "English" has 7 characters, so (7 + 1) * 2
        // = 16 bytes.
        RegSetValueExW(key, u"Language", 0, REG_SZ, reinterpret_cast<const BYTE*>(english.c_str()),
                       static_cast<DWORD>((english.size() + 1) * sizeof(char16_t)));
        RegCloseKey(key);
        // The returned handle is dropped at once; only the creation through the service matters
        // here.
        Mouse(); // the database and its profile store
    }
    void TearDown() override {
        Close();
        // The tests set hooks as lambdas that capture their locals by reference. A hook left in
        // place would point into a finished test's stack.
        platform::SetModalIdleHook(nullptr);
        TrayTest::TearDown();
    }

    // The mouse as another program sees it.
    struct MouseHandle {
        // Each step runs only when the previous one produced its pointer, so a missing service
        // leaves device and manager null instead of failing in the constructor.
        MouseHandle() {
            CoCreateInstance(CLSID_DeviceService, nullptr, CLSCTX_ALL, IID_IDeviceService,
                             reinterpret_cast<void**>(&service));
            if (service) {
                // Device index 0 is the first device the service reports.
                service->GetDevice(0, &device);
            }
            if (device) {
                device->GetFeature(IID_IProfileManager, reinterpret_cast<void**>(&manager));
            }
        }
        // Returns an empty pointer when GetProfile yields nothing for that index.
        CComPtr<IProfile> At(UINT index) {
            CComPtr<IProfile> p;
            manager->GetProfile(index, &p);
            return p;
        }
        // Returns an empty string when there is no active profile or its name cannot be read. The
        // buffer from GetName is freed here with CoTaskMemFree.
        CString ActiveName() {
            CComPtr<IProfile> p;
            WCHAR* text = nullptr;
            CString name;
            if (SUCCEEDED(manager->GetActiveProfile(&p)) && SUCCEEDED(p->GetName(&text))) {
                name = text;
                CoTaskMemFree(text);
            }
            return name;
        }
        CComPtr<IDeviceService> service;
        CComPtr<IDevice> device;
        CComPtr<IProfileManager> manager;
    };
    // Returns a fresh handle by value, so each call asks the service anew and never reads a state
    // kept from earlier.
    static MouseHandle Mouse() { return MouseHandle(); }

    // Profiles named as given (the first renames the mouse's own profile).
    static void MakeProfiles(const std::vector<const WCHAR*>& names) {
        MouseHandle m;
        for (size_t i = 0; i < names.size(); ++i) {
            CComPtr<IProfile> p;
            // Index 0 renames the mouse's existing profile instead of creating one, so {"Alpha",
            // "Bravo"} gives exactly two profiles.
            if (i == 0) {
                p = m.At(0);
            } else {
                // A failing ASSERT here returns from MakeProfiles only, and the test then goes on
                // with fewer profiles than it named.
                ASSERT_EQ(m.manager->CreateProfile(&p), S_OK);
            }
            ASSERT_EQ(p->SetName(names[i]), S_OK);
        }
    }

    // Pumps until idle, so the messages queued while the dialog was being created are handled
    // before a test inspects it.
    void Open() {
        m_dialog = new CBorvantaSysTrayDlg();
        // On failure the ASSERT returns from Open and leaves m_hwnd null, so Close then does
        // nothing.
        ASSERT_TRUE(m_dialog->Create(IDD_BORVANTASYSTRAY_DIALOG));
        m_hwnd = m_dialog->GetSafeHwnd();
        platform::PumpUntilIdle();
    }
    // Sends WM_CLOSE only to a window that still exists, so calling Close after a test has already
    // closed the dialog, or calling it twice, sends nothing. m_dialog is reset without a delete.
    void Close() {
        if (m_hwnd && IsWindow(m_hwnd)) {
            SendMessageW(m_hwnd, WM_CLOSE, 0, 0);
        }
        m_hwnd = nullptr;
        m_dialog = nullptr;
    }
    // Runs the thread's messages and the service's events until pred holds.
    template <class Pred> static bool Run(Pred pred, int ms = 5000) {
        // The pump runs before every check of pred, so a result that arrives as a posted message
        // is seen in the same poll.
        return PumpUntil(
            [&] {
                platform::PumpUntilIdle();
                return pred();
            },
            ms);
    }
    // A device-interface record of the mouse (or of another device).
    static std::vector<BYTE> DeviceRecord(const std::u16string& name) {
        // Size is the offset of dbcc_name plus the name and its null in WCHARs. For a 30-character
        // name that is the offset plus 62 bytes.
        std::vector<BYTE> bytes(offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name) +
                                (name.size() + 1) * sizeof(WCHAR));
        auto* record = reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_W*>(bytes.data());
        if (record == nullptr) {
            return bytes; // not reached: the record's bytes are there
        }
        // dbcc_size covers the whole buffer. A test below cuts it to 20 bytes to make a record
        // that stops before its name.
        record->dbcc_size = static_cast<DWORD>(bytes.size());
        record->dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
        // Every record carries the mouse interface class, whatever the name, so only the name
        // tells one device from another.
        record->dbcc_classguid = GUID_DEVINTERFACE_MOUSE;
        std::memcpy(record->dbcc_name, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
        return bytes;
    }
    // Returns false while the dialog has no on-screen display, so tests can poll it before one
    // exists.
    bool SliderShown() const {
        return m_dialog->GetOsd() && IsWindowVisible(m_dialog->GetOsd()->GetSliderWindow());
    }
    // The popup's items as "id", "-" for a separator, "*id" checked, "!id" default.
    static std::vector<std::u16string> Items(HMENU popup) {
        std::vector<std::u16string> out;
        // With FALSE this returns the default item's command id, or -1 as UINT when there is none.
        // Each item's id is compared against it below.
        const UINT def = GetMenuDefaultItem(popup, FALSE, 0);
        for (int i = 0; i < GetMenuItemCount(popup); ++i) {
            const UINT state = GetMenuState(popup, static_cast<UINT>(i), MF_BYPOSITION);
            if (state & MF_SEPARATOR) {
                out.push_back(u"-");
                continue;
            }
            // Texts longer than 63 characters come back cut to fit this 64-character buffer.
            WCHAR text[64] = {};
            GetMenuStringW(popup, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
            // A checked default item becomes "*!id": the check mark comes first.
            std::u16string item = (state & MF_CHECKED) ? u"*" : u"";
            if (GetMenuItemID(popup, i) == def) {
                item += u"!";
            }
            out.push_back(item + text);
        }
        return out;
    }

    // Every test's screen is 1024 by 768. The long-name test measures the menu and the name
    // display against these numbers.
    platform::HeadlessDisplay m_display{1024, 768};
    CBorvantaSysTrayDlg* m_dialog = nullptr;
    HWND m_hwnd = nullptr;
};

TEST_F(TrayDialogTest, StartsHiddenWithItsIconDisplayHookAndConnections) {
    // With two profiles made, GetProfiles must list exactly two, with Bravo second. The tip must
    // be exactly the product name.
    MakeProfiles({u"Alpha", u"Bravo"});
    Open();
    EXPECT_FALSE(IsWindowVisible(m_hwnd));
    const auto icons = platform::GetTrayIcons();
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].hwnd, m_hwnd);
    EXPECT_EQ(icons[0].id, IDR_TRAYMENU);
    EXPECT_EQ(icons[0].callbackMessage, WM_TRAYNOTIFY);
    EXPECT_EQ(icons[0].tip, u"Tolvi Borvanta 5600");
    EXPECT_NE(m_dialog->GetOsd(), nullptr);
    EXPECT_TRUE(m_dialog->IsConnected());
    EXPECT_TRUE(m_dialog->GetWatcher().IsRunning());
    EXPECT_NE(m_dialog->GetDeviceNotification(), nullptr);
    ASSERT_EQ(m_dialog->GetProfiles().GetSize(), 2);
    EXPECT_EQ(m_dialog->GetProfiles()[1].name.view(), u"Bravo");
    // The window menu ends with a separator and the About item.
    HMENU system = GetSystemMenu(m_hwnd, FALSE);
    ASSERT_NE(system, nullptr);
    // Needs at least two items (last >= 1), so that the position before About exists for the
    // separator check.
    const int last = GetMenuItemCount(system) - 1;
    ASSERT_GE(last, 1);
    EXPECT_EQ(GetMenuItemID(system, last), IDM_ABOUTBOX);
    EXPECT_NE(GetMenuState(system, static_cast<UINT>(last - 1), MF_BYPOSITION) & MF_SEPARATOR, 0u);
    WCHAR text[64] = {};
    GetMenuStringW(system, IDM_ABOUTBOX, text, 64, MF_BYCOMMAND);
    EXPECT_EQ(std::u16string(text), u"&About BorvantaSysTray...");
}

TEST_F(TrayDialogTest, SecondCopyEndsAtOnce) {
    // Holding the named mutex before InitInstance makes a copy look as if it is already running.
    // InitInstance must then fail with no main window and no tray icon.
    HANDLE running = CreateMutexW(nullptr, FALSE, kTrayMutexName);
    ASSERT_NE(running, nullptr);
    CBorvantaSysTrayApp app;
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    EXPECT_TRUE(platform::GetTrayIcons().empty());
    CloseHandle(running);
}

TEST_F(TrayDialogTest, ALockFolderThatCannotHoldTheGuardIsToldAndTheTrayEndsWithAnError) {
    // A file where the lock folder should be: the single-instance guard cannot be had, and
    // the tray must not take that for "no other copy runs".
    const std::filesystem::path folder = m_dir / "locks-file";
    // A one-byte regular file sits at the lock path, so no lock can be created inside it.
    std::ofstream(folder) << "x";
    ::setenv("BORVANTA_LOCK_DIR", folder.c_str(), 1);
    std::vector<std::u16string> told;
    // Runs while the message box is modal: it records the box's text and ends the box with IDOK,
    // so InitInstance does not block.
    platform::SetModalIdleHook([&told](HWND dialog) {
        HWND text = GetDlgItem(dialog, platform::kMessageBoxTextId);
        WCHAR buffer[1024] = {};
        if (text != nullptr) {
            GetWindowTextW(text, buffer, 1024);
            told.emplace_back(buffer);
        }
        EndDialog(dialog, IDOK);
    });
    // Stderr is captured across both InitInstance and ExitInstance. The line naming the folder
    // must appear in it.
    testing::internal::CaptureStderr();
    CBorvantaSysTrayApp app;
    const BOOL started = app.InitInstance();
    // ExitInstance is called even though InitInstance failed, and its return value is the exit
    // code checked below.
    const int exitCode = app.ExitInstance();
    const std::string errors = testing::internal::GetCapturedStderr();
    // Both resets run before any check, so an ASSERT below that returns early cannot leave the
    // hook or the variable set for later tests.
    platform::SetModalIdleHook(nullptr);
    ::unsetenv("BORVANTA_LOCK_DIR");
    EXPECT_FALSE(started);
    EXPECT_EQ(exitCode, 1);
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    EXPECT_TRUE(platform::GetTrayIcons().empty());
    EXPECT_NE(errors.find("BorvantaSysTray: the lock folder \"" + folder.string() +
                          "\" cannot be used: it is not a folder"),
              std::string::npos)
        << errors;
    ASSERT_EQ(told.size(), 1u);
    // Compares with the translated text of the key rather than a literal, so the check holds
    // whatever the English file says.
    EXPECT_NE(told[0].find(TranslateText(u"$TrayLockFolderFailed").str()), std::u16string::npos);
    EXPECT_NE(told[0].find(FromUtf8(folder.string())), std::u16string::npos);
}

TEST_F(TrayDialogTest, SkinFilesThatCannotBeReadAreNamedALineEachAndTheTrayStillStarts) {
    // A copy of the skin in which files cannot be read by any user: folders stand in their
    // place. The cache knows its files by name: it is emptied before and after.
    namespace fs = std::filesystem;
    // The resource folders are copied so the real BORVANTA_PROGRAM_DIR is never changed. The four
    // files listed below are then replaced by folders of the same names, which exist but cannot be
    // read as files.
    const fs::path program = m_dir / "program";
    fs::create_directories(program);
    for (const char* folder : {"xml", "lang", "skins"}) {
        fs::copy(fs::path(BORVANTA_PROGRAM_DIR) / folder, program / folder,
                 fs::copy_options::recursive);
    }
    std::vector<fs::path> unreadable = {
        program / "skins" / "AppIcon.bmp", program / "skins" / "TrayIcon.bmp",
        program / "lang" / "English.txt", program / "lang" / "German.txt"};
    for (const fs::path& file : unreadable) {
        fs::remove(file);
        fs::create_directory(file);
    }
    // The destructor runs on every way out of the test, returns from ASSERT included. It closes
    // the dialog, empties the cache and sets the exe folder back.
    struct Restore {
        std::function<void()> undo;
        ~Restore() { undo(); }
    } restore{[this] {
        Close();
        platform::PumpUntilIdle();
        SkinResourceCache::Clear();
        SetExeFolder(BORVANTA_PROGRAM_DIR);
    }};
    SetExeFolder(program);
    const auto startAndCheck = [&] {
        // Clearing first makes the dialog read from the copy rather than reuse images that earlier
        // tests cached under the same names.
        SkinResourceCache::Clear();
        testing::internal::CaptureStderr();
        Open();
        const std::string told = testing::internal::GetCapturedStderr();
        // One line for each file, naming it; nothing else.
        std::vector<std::string> lines;
        std::istringstream text(told);
        for (std::string line; std::getline(text, line);) {
            lines.push_back(line);
        }
        // Exactly one stderr line per unreadable file: four in the first round and three in the
        // second.
        EXPECT_EQ(lines.size(), unreadable.size()) << told;
        for (const fs::path& file : unreadable) {
            const std::string named = "BorvantaSysTray: the skin file \"" + file.string() + "\"";
            EXPECT_EQ(
                std::count_if(lines.begin(), lines.end(),
                              [&](const std::string& line) { return line.rfind(named, 0) == 0; }),
                1)
                << told;
        }
        // Started all the same: its icon, the on-screen display, the hook and the events, the
        // tip in English.
        const auto icons = platform::GetTrayIcons();
        ASSERT_EQ(icons.size(), 1u);
        EXPECT_EQ(icons[0].tip, u"Tolvi Borvanta 5600");
        EXPECT_NE(m_dialog->GetOsd(), nullptr);
        EXPECT_TRUE(m_dialog->IsConnected());
        // Returns 1 here and removes the dialog's hook. The closing test expects 0 once the hook
        // has already been removed.
        EXPECT_EQ(UninstallShellHook(), 1);
        Close();
        platform::PumpUntilIdle();
    };
    startAndCheck();
    // Without the list of languages: that file is named.
    fs::remove(program / "xml" / "Language.xml");
    fs::create_directory(program / "xml" / "Language.xml");
    unreadable = {program / "skins" / "AppIcon.bmp", program / "skins" / "TrayIcon.bmp",
                  program / "xml" / "Language.xml"};
    startAndCheck();
}

TEST_F(TrayDialogTest, MenuListsTheProfilesBetweenSeparatorsWithTheActiveOneChecked) {
    // "R&D" must appear as "R&&D" in the menu, with the ampersand doubled so it is not taken as a
    // mnemonic marker.
    MakeProfiles({u"Alpha", u"Bravo", u"Charlie", u"Delta", u"R&D"});
    MouseHandle m;
    // Index 2 is Charlie, the profile expected with the check mark.
    ASSERT_EQ(m.manager->SetActiveProfile(m.At(2)), S_OK);
    Open();
    CStringArray names;
    ASSERT_TRUE(m_dialog->GetDeviceManager().GetProfileNames(names));
    // Only names are passed in, yet Charlie comes out checked, so the build finds the active
    // profile some other way.
    m_dialog->BuildTrayMenu(names);
    HMENU popup = m_dialog->GetTrayIcon().GetPopupMenu();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(Items(popup), (std::vector<std::u16string>{u"!Load Borvanta Configurator", u"-",
                                                         u"Alpha", u"Bravo", u"*Charlie", u"Delta",
                                                         u"R&&D", u"-", u"Close Tray Icon"}));
    // Position 0 is the configurator command and position 1 a separator. Profiles start at
    // position 2 with ID_PROFILE_FIRST, so the fifth profile, at position 6, has ID_PROFILE_FIRST
    // + 4.
    EXPECT_EQ(GetMenuItemID(popup, 2), ID_PROFILE_FIRST);
    EXPECT_EQ(GetMenuItemID(popup, 6), ID_PROFILE_FIRST + 4);

    // Eleven and more: the first eleven, no separator after the last.
    CStringArray many;
    // Thirteen names are given but eleven go in: 2 leading items + 11 profiles + the close item =
    // 14. The eleventh profile is ID_PROFILE_LAST at position 12, with no separator before the
    // close item.
    for (int i = 0; i < 13; ++i) {
        CString n;
        n.Format(u"P%d", i + 1);
        many.Add(n);
    }
    m_dialog->BuildTrayMenu(many);
    popup = m_dialog->GetTrayIcon().GetPopupMenu();
    ASSERT_EQ(GetMenuItemCount(popup), 14);
    EXPECT_EQ(GetMenuItemID(popup, 12), ID_PROFILE_LAST);
    EXPECT_EQ(GetMenuItemID(popup, 13), ID_CLOSE_TRAY_ICON);

    // None: the two commands alone.
    CStringArray none;
    // With no profiles both separators are left out as well, which leaves the two commands.
    m_dialog->BuildTrayMenu(none);
    EXPECT_EQ(Items(m_dialog->GetTrayIcon().GetPopupMenu()),
              (std::vector<std::u16string>{u"!Load Borvanta Configurator", u"Close Tray Icon"}));
}

TEST_F(TrayDialogTest, ALongProfileNameIsCutWithAnEllipsisInTheMenuAndOnTheDisplay) {
    // 255 characters, the most the mouse holds: neither the menu nor the name display may run
    // past the screen. The user opens the menu with a right click and picks the long one.
    const std::u16string longName = u"Evening" + std::u16string(248, u'W');
    MakeProfiles({u"Alpha", longName.c_str()});
    Open();
    // Turns on the name display for the long profile, so choosing it puts its name on screen.
    ASSERT_TRUE(m_dialog->GetDeviceManager().SetProfileSwitches(longName.c_str(), 0, 1, 1));
    RECT menuRect{};
    std::u16string item(512, u'\0');
    // The hook is called repeatedly while the menu is modal. menuRect.right becomes nonzero on the
    // first pass, so the item is read and clicked only once.
    platform::SetModalIdleHook([&](HWND) {
        HWND menu = platform::OpenMenuWindow();
        if (menu == nullptr || menuRect.right != 0) {
            return;
        }
        GetWindowRect(menu, &menuRect);
        HMENU popup = m_dialog->GetTrayIcon().GetPopupMenu();
        // GetMenuStringW returns the number of characters copied, which shrinks item to the text
        // actually shown.
        item.resize(
            static_cast<size_t>(GetMenuStringW(popup, ID_PROFILE_FIRST + 1, item.data(),
                                               static_cast<int>(item.size()), MF_BYCOMMAND)));
        RECT r{};
        // Position 3 is the second profile: positions 0 and 1 are the command and the separator,
        // and 2 is Alpha.
        ASSERT_TRUE(platform::GetMenuItemScreenRect(menu, 3, &r));
        m_display.SetAutoPump(false);
        m_display.Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        m_display.SetAutoPump(true);
    });
    // SendMessageW returns only when the menu has closed, which the click on the item does. By
    // then the hook has filled menuRect and item.
    SendMessageW(m_hwnd, WM_TRAYNOTIFY, IDR_TRAYMENU, WM_RBUTTONUP);
    platform::SetModalIdleHook(nullptr);
    ASSERT_GT(menuRect.right, 0) << "no menu";
    EXPECT_GE(menuRect.left, 0);
    EXPECT_LE(menuRect.right, 1024);
    // The menu may be at most half the screen plus 100 pixels wide: 612 pixels for 1024.
    EXPECT_LE(menuRect.right - menuRect.left, 1024 / 2 + 100);
    ASSERT_GT(item.size(), 8u);
    EXPECT_LT(item.size(), longName.size());
    EXPECT_EQ(item.substr(0, 7), u"Evening");
    // The cut text ends in U+2026, the single-character ellipsis.
    EXPECT_EQ(item.back(), u'\u2026');

    // The chosen profile's name on the display: the start of it, then the ellipsis, and the
    // screen's first pixels left alone.
    ASSERT_TRUE(Run([&] { return Mouse().ActiveName().view() == longName; }));
    COsdDisplay* osd = m_dialog->GetOsd();
    ASSERT_NE(osd, nullptr);
    ASSERT_TRUE(Run([&] { return !osd->GetShownName().IsEmpty(); }));
    // The raw name text keeps OSD_NAME_TEXT_SIZE - 1 characters, leaving the last place for the
    // null. The shown name is cut further and ends in an ellipsis.
    EXPECT_EQ(std::u16string(osd->GetNameText()), longName.substr(0, OSD_NAME_TEXT_SIZE - 1));
    const CString shown = osd->GetShownName();
    EXPECT_LT(shown.GetLength(), static_cast<int>(longName.size()));
    EXPECT_EQ(std::u16string(shown.Left(7).GetString()), u"Evening");
    EXPECT_EQ(shown[shown.GetLength() - 1], u'\u2026');
    const gdi::Bitmap& screen = m_display.Composite();
    RECT name{};
    GetWindowRect(osd->GetTextWindow(), &name);
    bool margin = true;
    bool drawn = false;
    // Scans every pixel in the rows of the text window across the full screen width. At least one
    // pixel must have the text colour, and none may lie left of OSD_NAME_LEFT_MARGIN.
    for (int y = name.top; y < name.bottom; ++y) {
        for (int x = 0; x < 1024; ++x) {
            const bool text = screen.GetColor(x, y) == OSD_TEXT_COLOR;
            drawn = drawn || text;
            margin = margin && !(text && x < OSD_NAME_LEFT_MARGIN);
        }
    }
    EXPECT_TRUE(drawn);
    EXPECT_TRUE(margin);
}

TEST_F(TrayDialogTest, ProfileItemsSwitchWithTheChosenProfilesOwnRecord) {
    MakeProfiles({u"Alpha", u"Bravo", u"Charlie"});
    Open();
    // Charlie shows the sensitivity display and Alpha shows nothing, so each switch between the
    // two flips showDpiOsd.
    ASSERT_TRUE(m_dialog->GetDeviceManager().SetProfileSwitches(u"Charlie", 0, 1, 1));
    ASSERT_TRUE(m_dialog->GetDeviceManager().SetProfileSwitches(u"Alpha", 0, 0, 0));
    // The menu shown (and closed at once) fills the names the items index into.
    platform::SetModalIdleHook([](HWND) { EndMenu(); });
    SendMessageW(m_hwnd, WM_TRAYNOTIFY, IDR_TRAYMENU, WM_RBUTTONUP);
    platform::SetModalIdleHook(nullptr);
    ASSERT_EQ(m_dialog->GetProfileNames().GetSize(), 3);
    EXPECT_TRUE(m_dialog->IsMenuGuardSet());

    // ID_PROFILE_FIRST + 2 is the third name, Charlie.
    SendMessageW(m_hwnd, WM_COMMAND, ID_PROFILE_FIRST + 2, 0);
    EXPECT_EQ(Mouse().ActiveName().view(), u"Charlie");
    EXPECT_EQ(m_dialog->GetCurrentProfile().name.view(), u"Charlie");
    EXPECT_NE(m_dialog->GetCurrentProfile().showDpiOsd, 0);
    EXPECT_EQ(CString(m_dialog->GetOsd()->GetNameText()).view(), u"Charlie");

    // Items past the profiles do nothing.
    SendMessageW(m_hwnd, WM_COMMAND, ID_PROFILE_FIRST + 6, 0);
    SendMessageW(m_hwnd, WM_COMMAND, ID_PROFILE_LAST, 0);
    EXPECT_EQ(Mouse().ActiveName().view(), u"Charlie");
    SendMessageW(m_hwnd, WM_COMMAND, ID_PROFILE_FIRST, 0);
    EXPECT_EQ(Mouse().ActiveName().view(), u"Alpha");
    EXPECT_EQ(m_dialog->GetCurrentProfile().showDpiOsd, 0);
}

TEST_F(TrayDialogTest, AProfileItemActsOnTheProfileItWasMadeFromWhenNamesRepeat) {
    // Two profiles share a name, so only the GUID tells them apart.
    MakeProfiles({u"Twin", u"Twin"});
    MouseHandle m;
    GUID second{};
    ASSERT_EQ(m.At(1)->GetGuid(&second), S_OK);
    // Only the second "Twin" shows its name on screen.
    CComPtr<IProfileProperties> properties;
    ASSERT_EQ(m.At(1)->GetFeature(IID_IProfileProperties, reinterpret_cast<void**>(&properties)),
              S_OK);
    // A write record of switch bit and value, turning on the name display for the second Twin
    // only. A nonzero showProfileOsd after the switch then shows that the second Twin's record was
    // read.
    const ProfileSwitchWrite nameOn{PROFILE_SWITCH_NAME_OSD, 1};
    ASSERT_EQ(properties->SetProperty(PROFILE_PROP_SWITCHES, &nameOn, 0, sizeof nameOn, 0), S_OK);
    Open();
    platform::SetModalIdleHook([](HWND) { EndMenu(); });
    SendMessageW(m_hwnd, WM_TRAYNOTIFY, IDR_TRAYMENU, WM_RBUTTONUP);
    platform::SetModalIdleHook(nullptr);
    ASSERT_EQ(m_dialog->GetProfileNames().GetSize(), 2);

    // Only the active one of the two is checked.
    HMENU popup = m_dialog->GetTrayIcon().GetPopupMenu();
    // Only the first Twin carries the check: the check follows the active profile, not a name
    // match.
    EXPECT_EQ(Items(popup),
              (std::vector<std::u16string>{u"!Load Borvanta Configurator", u"-", u"*Twin", u"Twin",
                                           u"-", u"Close Tray Icon"}));

    // Offset 1 picks the second Twin by position, and the active GUID must be that one's.
    SendMessageW(m_hwnd, WM_COMMAND, ID_PROFILE_FIRST + 1, 0);
    CComPtr<IProfile> active;
    ASSERT_EQ(m.manager->GetActiveProfile(&active), S_OK);
    GUID activeGuid{};
    ASSERT_EQ(active->GetGuid(&activeGuid), S_OK);
    EXPECT_EQ(activeGuid, second);
    EXPECT_EQ(m_dialog->GetCurrentProfile().guid, second);
    EXPECT_NE(m_dialog->GetCurrentProfile().showProfileOsd, 0);
    EXPECT_EQ(CString(m_dialog->GetOsd()->GetNameText()).view(), u"Twin");
}

TEST_F(TrayDialogTest, TheDisplayFollowsTheActiveProfileAfterEverySwitch) {
    MakeProfiles({u"Alpha", u"Bravo"});
    Open();
    // Both profiles show sensitivity changes, so the slider must appear after each switch.
    ASSERT_TRUE(m_dialog->GetDeviceManager().SetProfileSwitches(u"Alpha", 0, 1, 0));
    ASSERT_TRUE(m_dialog->GetDeviceManager().SetProfileSwitches(u"Bravo", 0, 1, 1));
    service::MouseControl mouse;
    // Each PressProfile(true) steps to the next profile: Alpha to Bravo, Bravo back round to
    // Alpha, then Bravo again.
    for (const char16_t* expected : {u"Bravo", u"Alpha", u"Bravo"}) {
        ASSERT_EQ(mouse.PressProfile(true), S_OK);
        ASSERT_TRUE(Run([&] { return m_dialog->GetCurrentProfile().name.view() == expected; }));
        // The slider is hidden by hand before each press, so SliderShown proves that this press
        // showed it.
        ShowWindow(m_dialog->GetOsd()->GetSliderWindow(), SW_HIDE);
        ASSERT_EQ(mouse.PressDpi(true), S_OK);
        EXPECT_TRUE(Run([&] { return SliderShown(); }))
            << "after switching to " << CString(expected).ToUtf8();
    }
    // The profile sink follows too: the new profile's switch reaches the current record.
    ASSERT_TRUE(m_dialog->GetDeviceManager().SetProfileSwitches(u"Bravo", 0, 0, 1));
    EXPECT_TRUE(Run([&] { return m_dialog->GetCurrentProfile().showDpiOsd == 0; }));
}

TEST_F(TrayDialogTest, AnActivatedWindowSwitchesToTheProfileBoundToItsProgram) {
    MakeProfiles({u"Alpha", u"Bravo", u"Charlie"});
    CString image;
    // The test process's own image name serves as the bound program.
    GetProcessImageName(GetCurrentProcessId(), image);
    ASSERT_FALSE(image.IsEmpty());
    {
        CDeviceManager devices;
        const WCHAR* program = image.GetString();
        ASSERT_TRUE(devices.SetProfileProgram(u"Bravo", &program));
        ASSERT_TRUE(devices.SetProfileSwitches(u"Bravo", 0, 0, 1)); // bound, but no auto-switch
        ASSERT_TRUE(devices.SetProfileProgram(u"Charlie", &program));
        ASSERT_TRUE(devices.SetProfileSwitches(u"Charlie", 1, 0, 1));
        // Alpha, first in the list, is bound to the upper-cased name with auto-switch on, yet
        // Charlie is the expected result.
        CString upper = image;
        upper.MakeUpper();
        const WCHAR* other = upper.GetString();
        ASSERT_TRUE(devices.SetProfileProgram(u"Alpha", &other));
        ASSERT_TRUE(devices.SetProfileAutoSwitch(u"Alpha", 1));
    }
    Open();
    ASSERT_TRUE(Run([&] { return m_dialog->GetProfiles().GetSize() == 3; }));
    // A window of this program: the first bound profile with auto-switch on.
    SendMessageW(m_hwnd, WM_SHELLHOOK_ACTIVATE, reinterpret_cast<WPARAM>(m_hwnd), 0);
    EXPECT_EQ(Mouse().ActiveName().view(), u"Charlie");
    EXPECT_EQ(CString(m_dialog->GetOsd()->GetNameText()).view(), u"Charlie");
    // No window (no program): nothing changes.
    ASSERT_TRUE(m_dialog->GetDeviceManager().ActivateProfile(u"Bravo"));
    SendMessageW(m_hwnd, WM_SHELLHOOK_ACTIVATE, 0, 0);
    EXPECT_EQ(Mouse().ActiveName().view(), u"Bravo");
    // The same window again activates again.
    SendMessageW(m_hwnd, WM_SHELLHOOK_ACTIVATE, reinterpret_cast<WPARAM>(m_hwnd), 0);
    EXPECT_EQ(Mouse().ActiveName().view(), u"Charlie");
}

TEST_F(TrayDialogTest, AnActivatedWindowSwitchesToTheBoundProfileWhenAnotherSharesItsName) {
    // Bravo comes first, then two Alphas. Only the one at index 2 gets the program binding.
    MakeProfiles({u"Bravo", u"Alpha", u"Alpha"});
    CString image;
    GetProcessImageName(GetCurrentProcessId(), image);
    ASSERT_FALSE(image.IsEmpty());
    // Only the second "Alpha" is bound to this program, switches automatically and shows its
    // name on screen.
    MouseHandle m;
    GUID bound{};
    ASSERT_EQ(m.At(2)->GetGuid(&bound), S_OK);
    CComPtr<IProfileProperties> properties;
    ASSERT_EQ(m.At(2)->GetFeature(IID_IProfileProperties, reinterpret_cast<void**>(&properties)),
              S_OK);
    // The program property is written as a whole buffer of DEVICE_MAX_PROGRAM + 1 WCHARs, zero
    // after the name, so the name always ends in a null.
    std::vector<WCHAR> program(DEVICE_MAX_PROGRAM + 1, 0);
    std::memcpy(program.data(), image.GetString(),
                static_cast<size_t>(image.GetLength()) * sizeof(WCHAR));
    ASSERT_EQ(properties->SetProperty(PROFILE_PROP_PROGRAM, program.data(), 0,
                                      static_cast<DWORD>(program.size() * sizeof(WCHAR)), 0),
              S_OK);
    // Two writes, one for each switch bit, each setting that bit to 1.
    for (WORD bit : {PROFILE_SWITCH_AUTO, PROFILE_SWITCH_NAME_OSD}) {
        const ProfileSwitchWrite on{bit, 1};
        ASSERT_EQ(properties->SetProperty(PROFILE_PROP_SWITCHES, &on, 0, sizeof on, 0), S_OK);
    }
    Open();
    ASSERT_TRUE(Run([&] { return m_dialog->GetProfiles().GetSize() == 3; }));
    SendMessageW(m_hwnd, WM_SHELLHOOK_ACTIVATE, reinterpret_cast<WPARAM>(m_hwnd), 0);
    CComPtr<IProfile> active;
    ASSERT_EQ(m.manager->GetActiveProfile(&active), S_OK);
    GUID activeGuid{};
    ASSERT_EQ(active->GetGuid(&activeGuid), S_OK);
    EXPECT_EQ(activeGuid, bound);
    // The text would match either Alpha. The GUID check above is what shows that the bound one was
    // chosen.
    EXPECT_EQ(CString(m_dialog->GetOsd()->GetNameText()).view(), u"Alpha");
}

TEST_F(TrayDialogTest, AfterASwitchTheRecordIsTheActiveProfilesOwnWhenAnotherSharesItsName) {
    MakeProfiles({u"Twin", u"Twin"});
    MouseHandle m;
    GUID second{};
    ASSERT_EQ(m.At(1)->GetGuid(&second), S_OK);
    // Only the second "Twin" shows sensitivity changes on screen.
    CComPtr<IProfileProperties> properties;
    ASSERT_EQ(m.At(1)->GetFeature(IID_IProfileProperties, reinterpret_cast<void**>(&properties)),
              S_OK);
    const ProfileSwitchWrite dpiOn{PROFILE_SWITCH_DPI_OSD, 1};
    ASSERT_EQ(properties->SetProperty(PROFILE_PROP_SWITCHES, &dpiOn, 0, sizeof dpiOn, 0), S_OK);
    Open();
    // The mouse's own profile button switches to the second.
    service::MouseControl mouse;
    // From the first Twin, the mouse's own profile button moves to the second.
    ASSERT_EQ(mouse.PressProfile(true), S_OK);
    EXPECT_TRUE(Run([&] { return m_dialog->GetCurrentProfile().guid == second; }));
    EXPECT_NE(m_dialog->GetCurrentProfile().showDpiOsd, 0);
    ShowWindow(m_dialog->GetOsd()->GetSliderWindow(), SW_HIDE);
    ASSERT_EQ(mouse.PressDpi(true), S_OK);
    EXPECT_TRUE(Run([&] { return SliderShown(); }));
    // The values handler reads it anew, the same one.
    SendMessageW(m_hwnd, WM_PROFILES_VALUES_CHANGED, 0, 0);
    EXPECT_EQ(m_dialog->GetCurrentProfile().guid, second);
}

TEST_F(TrayDialogTest, TheValuesHandlerReadsTheActiveProfileAnew) {
    MakeProfiles({u"Alpha", u"Bravo"});
    Open();
    CString name;
    ASSERT_TRUE(m_dialog->GetDeviceManager().GetActiveProfileName(name)); // cached
    MouseHandle m;
    ASSERT_EQ(m.manager->SetActiveProfile(m.At(1)), S_OK);
    // The handler must read the active profile again, so the record names Bravo and not the Alpha
    // read before.
    SendMessageW(m_hwnd, WM_PROFILES_VALUES_CHANGED, 0, 0);
    EXPECT_EQ(m_dialog->GetCurrentProfile().name.view(), u"Bravo");
}

TEST_F(TrayDialogTest, RemovalArrivalAndSessionChangesDisconnectAndConnect) {
    Open();
    ASSERT_TRUE(m_dialog->IsConnected());
    // A device path with a vendor id other than DEVICE_VENDOR_ID. Removing it must leave the mouse
    // connected.
    auto other = DeviceRecord(u"\\\\?\\HID#VID_046D&PID_001E#1");
    SendMessageW(m_hwnd, WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE,
                 reinterpret_cast<LPARAM>(other.data()));
    EXPECT_TRUE(m_dialog->IsConnected()); // another maker's device
    CString ours;
    // Lower-case hex here, and upper case in the next test: both must be recognised as the mouse.
    ours.Format(u"\\\\?\\hid#vid_%04x&pid_001e#7&1", static_cast<unsigned>(DEVICE_VENDOR_ID));
    auto mouse = DeviceRecord(std::u16string(ours.view()));
    // The handler answers TRUE to the removal of the mouse.
    EXPECT_EQ(SendMessageW(m_hwnd, WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE,
                           reinterpret_cast<LPARAM>(mouse.data())),
              TRUE);
    EXPECT_FALSE(m_dialog->IsConnected());
    // A record cut short names nothing.
    auto cut = mouse;
    // 20 bytes end before dbcc_name (size, type and reserved take 12 bytes, the GUID 16 more), so
    // the arrival carries no name and is ignored.
    reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_W*>(cut.data())->dbcc_size = 20;
    SendMessageW(m_hwnd, WM_DEVICECHANGE, DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(cut.data()));
    EXPECT_FALSE(m_dialog->IsConnected());
    SendMessageW(m_hwnd, WM_DEVICECHANGE, DBT_DEVICEARRIVAL,
                 reinterpret_cast<LPARAM>(mouse.data()));
    EXPECT_TRUE(m_dialog->IsConnected());

    // Locked: no display of sensitivity changes; unlocked: again.
    ASSERT_TRUE(m_dialog->GetDeviceManager().SetProfileSwitches(u"Profile 1", 0, 1, 0));
    // lParam is the session id that comes with the change.
    SendMessageW(m_hwnd, WM_WTSSESSION_CHANGE, WTS_SESSION_LOCK, 1);
    EXPECT_FALSE(m_dialog->IsConnected());
    service::MouseControl control;
    ASSERT_EQ(control.PressDpi(true), S_OK);
    // Gives an event caused by the press 300 ms to arrive. The slider must still be hidden after
    // that.
    PumpFor(300);
    platform::PumpUntilIdle();
    EXPECT_FALSE(SliderShown());
    SendMessageW(m_hwnd, WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK, 1);
    EXPECT_TRUE(m_dialog->IsConnected());
    ASSERT_EQ(control.PressDpi(true), S_OK);
    EXPECT_TRUE(Run([&] { return SliderShown(); }));
}

TEST_F(TrayDialogTest, AMousePluggedInAfterTheStartIsFound) {
    service::MouseControl control;
    // Unplugged before Open, so the dialog starts without a connection.
    ASSERT_EQ(control.SetPlugged(false), S_OK);
    Open();
    EXPECT_FALSE(m_dialog->IsConnected());
    ASSERT_EQ(control.SetPlugged(true), S_OK);
    CString ours;
    // Upper-case path with the same vendor. The arrival connects and reads the mouse's single
    // profile.
    ours.Format(u"\\\\?\\HID#VID_%04X&PID_001E#1", static_cast<unsigned>(DEVICE_VENDOR_ID));
    auto mouse = DeviceRecord(std::u16string(ours.view()));
    SendMessageW(m_hwnd, WM_DEVICECHANGE, DBT_DEVICEARRIVAL,
                 reinterpret_cast<LPARAM>(mouse.data()));
    EXPECT_TRUE(m_dialog->IsConnected());
    EXPECT_EQ(m_dialog->GetProfiles().GetSize(), 1);
}

TEST_F(TrayDialogTest, ALeftClickArmsTheSingleClickTimerAndADoubleClickEndsIt) {
    Open();
    // WM_TRAYNOTIFY carries the icon id in wParam and the mouse message in lParam.
    SendMessageW(m_hwnd, WM_TRAYNOTIFY, IDR_TRAYMENU, WM_LBUTTONDOWN);
    EXPECT_EQ(m_dialog->GetSingleClickTimer(), kSingleClickTimer);
    // A double click ends the timer and never opens the menu (no configurator is installed
    // here: nothing starts).
    SendMessageW(m_hwnd, WM_TRAYNOTIFY, IDR_TRAYMENU, WM_LBUTTONDBLCLK);
    EXPECT_EQ(m_dialog->GetSingleClickTimer(), 0u);
    EXPECT_FALSE(m_dialog->IsMenuGuardSet());

    // The single click's tick shows the menu and sets the guard; 702 clears it.
    SendMessageW(m_hwnd, WM_TRAYNOTIFY, IDR_TRAYMENU, WM_LBUTTONDOWN);
    platform::SetModalIdleHook([](HWND) { EndMenu(); });
    // The timer tick is sent by hand, and the hook ends the menu as soon as it opens. The
    // single-click timer then reads 0 because it has fired.
    SendMessageW(m_hwnd, WM_TIMER, kSingleClickTimer, 0);
    platform::SetModalIdleHook(nullptr);
    EXPECT_TRUE(m_dialog->IsMenuGuardSet());
    EXPECT_EQ(m_dialog->GetSingleClickTimer(), 0u);
    // The guard timer's own tick clears the guard.
    SendMessageW(m_hwnd, WM_TIMER, kMenuGuardTimer, 0);
    EXPECT_FALSE(m_dialog->IsMenuGuardSet());
}

TEST_F(TrayDialogTest, ANewTrayHostGetsTheIconAgain) {
    Open();
    // Recreating the taskbar drops every icon. The icon is expected back only after the pending
    // messages have been pumped.
    platform::RecreateTaskbar();
    EXPECT_TRUE(platform::GetTrayIcons().empty());
    platform::PumpUntilIdle();
    ASSERT_EQ(platform::GetTrayIcons().size(), 1u);
    EXPECT_TRUE(m_dialog->GetTrayIcon().IsAdded());
}

TEST_F(TrayDialogTest, ClosingByTheMenuOrByWmCloseRunsOneRoutine) {
    // Runs twice, once by the menu command and once by WM_CLOSE, each with a fresh dialog. Both
    // must end in the same state.
    for (bool byMenu : {true, false}) {
        Open();
        HWND helper = m_dialog->GetTrayIcon().GetHelperWindow();
        ASSERT_TRUE(IsWindow(helper));
        ASSERT_NE(FindWindowW(OSD_TEXT_CLASS, nullptr), nullptr);
        if (byMenu) {
            SendMessageW(m_hwnd, WM_COMMAND, ID_CLOSE_TRAY_ICON, 0);
        } else {
            SendMessageW(m_hwnd, WM_CLOSE, 0, 0);
        }
        EXPECT_FALSE(IsWindow(m_hwnd));
        EXPECT_FALSE(IsWindow(helper));
        EXPECT_TRUE(platform::GetTrayIcons().empty());
        EXPECT_EQ(FindWindowW(OSD_TEXT_CLASS, nullptr), nullptr);
        EXPECT_EQ(UninstallShellHook(), 0); // already removed
        // Cleared so TearDown's Close does not act on a handle that no longer belongs to the
        // dialog.
        m_hwnd = nullptr;
        platform::PumpUntilIdle();
    }
}

// Whether a library whose file name starts so is mapped into this process.
bool LibraryMapped(const std::string& name) {
    // Each line of /proc/self/maps ends with the path of the mapped file, so "/libfreetype" also
    // matches any version suffix.
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        if (line.find("/" + name) != std::string::npos) {
            return true;
        }
    }
    return false;
}

TEST_F(TrayDialogTest, TheFontLibrariesComeWithTheFirstTextShownNotBefore) {
    Open();
    // Started with its icon, on-screen display and hook: nothing has shown text yet.
    EXPECT_TRUE(platform::GetTrayIcons().size() == 1u);
    // Checked right after start, before anything has drawn text.
    EXPECT_FALSE(LibraryMapped("libfreetype"));
    EXPECT_FALSE(LibraryMapped("libfontconfig"));
    // A right click on the icon opens the menu, which draws its items.
    bool menuShown = false;
    bool loadedWithTheMenu = false;
    platform::SetModalIdleHook([&](HWND) {
        if (platform::OpenMenuWindow() != nullptr) {
            menuShown = true;
            // Read inside the hook while the menu is open, so it tells whether the library was
            // loaded by the time the menu showed.
            loadedWithTheMenu = LibraryMapped("libfreetype");
        }
        EndMenu();
    });
    ASSERT_TRUE(platform::ClickTrayIcon(m_hwnd, IDR_TRAYMENU, platform::TrayClick::Right));
    platform::PumpUntilIdle();
    platform::SetModalIdleHook(nullptr);
    EXPECT_TRUE(menuShown);
    EXPECT_TRUE(loadedWithTheMenu);
}

TEST(TrayTip, ALongTipIsCutNeverInsideASurrogatePair) {
    // A 128-character field holds 127 characters and the null.
    WCHAR field[128];
    std::u16string tip(200, u'a');
    CopyTipText(field, 128, tip.c_str());
    EXPECT_EQ(std::u16string(field), std::u16string(127, u'a'));
    // A pair at characters 126 and 127: the high half alone does not stay.
    tip = std::u16string(126, u'b') + u"\U0001F5B1" + u"cc";
    CopyTipText(field, 128, tip.c_str());
    EXPECT_EQ(std::u16string(field), std::u16string(126, u'b'));
    // A pair that fits whole stays whole.
    tip = std::u16string(125, u'b') + u"\U0001F5B1";
    CopyTipText(field, 128, tip.c_str());
    EXPECT_EQ(std::u16string(field), tip);
    // A null tip leaves an empty field.
    CopyTipText(field, 128, nullptr);
    EXPECT_EQ(field[0], 0);
}

} // namespace

/*
 * Prepares the configurator's start. It registers the main window's class and dialog template,
 * then looks for a running copy: first in this process, then through the display backend in
 * another process. It also settles the program folder, the registry values and the language table.
 * InitProgramFolder fills ExeFolder, which RegisterProgramIcon builds on, and makes it current;
 * ApplyInstallDir may then replace that current folder with the registry's InstallDir.
 * SelectLanguage sets CurrentLangTable, whose texts ReportLockFolderProblem looks up, and
 * WriteInstallerDefaults writes the two values that ReadLanguageId and ApplyInstallDir read.
 */
#include "configurator/StartUp.h"

#include "gui/LangTable.h"
#include "model/NameTables.h"
#include "platform/base/LockFolderCheck.h"
#include "platform/base/Mutex.h"
#include "platform/base/Path.h"
#include "platform/base/WideChar.h"
#include "platform/base/WinError.h"
#include "platform/framework/ColorChooserDialog.h"
#include "platform/framework/FileChooserDialog.h"
#include "platform/gdi/Gdi.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Display.h"
#include "platform/ui/Icon.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WinUser.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {
// CS_DBLCLKS | CS_SAVEBITS | CS_BYTEALIGNWINDOW.
constexpr UINT kClassStyle = 0x2808;
// The window extra bytes of a dialog.
constexpr int kDialogWindowExtra = 30;
} // namespace

void RegisterSingleInstanceClass() {
    WNDCLASSW wc;
    wc.style = kClassStyle;
    wc.lpfnWndProc = &DefDlgProcW;
    wc.cbWndExtra = kDialogWindowExtra;
    wc.hIcon = LoadIconW(nullptr, MAKEINTRESOURCEW(static_cast<WORD>(IDR_MAINFRAME)));
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = GetStockBrush(BLACK_BRUSH);
    wc.lpszClassName = kSingleInstanceClass;
    // The returned atom is not checked, so a class already registered under this name stays as it
    // was.
    RegisterClassW(&wc);

    // The main window: a layered application popup of 320 x 201 dialog units without
    // caption; its skin gives the real size and outline.
    DialogTemplate main;
    main.exStyle = WS_EX_APPWINDOW | WS_EX_LAYERED;
    main.style = WS_POPUP | DS_SETFONT | DS_FIXEDSYS;
    main.cx = 320;
    main.cy = 201;
    // The template names the class, so the dialog made from IDD_BORVANTA_DIALOG is a window of
    // kSingleInstanceClass, which is the window ActivateRunningInstance finds by class alone.
    main.className = kSingleInstanceClass;
    RegisterDialogTemplate(IDD_BORVANTA_DIALOG, main);
}

BOOL ActivateRunningInstance() {
    // Looks up by class only (no title), so any window of this class counts as the running copy.
    HWND running = FindWindowW(kSingleInstanceClass, nullptr);
    if (running == nullptr) {
        return FALSE;
    }
    // GetLastActivePopup gives the window itself when none of its popups was active, so the
    // restore or activation below then falls on the main window.
    HWND popup = GetLastActivePopup(running);
    BringWindowToTop(running);
    if (IsIconic(popup)) {
        ShowWindow(popup, SW_RESTORE);
    } else {
        SetForegroundWindow(popup);
    }
    return TRUE;
}

BOOL ActivateOtherProcessInstance() {
    // Window look-ups see this process only: a copy in another process showing on the same
    // display is asked to raise, restore and activate its window itself.
    platform::DisplayBackend* display = platform::GetDisplayBackend();
    // Without an open display nothing is looked up and the result is FALSE.
    return display != nullptr && display->ActivateOtherProcessWindow(kSingleInstanceClass) ? TRUE
                                                                                           : FALSE;
}

LSTATUS ReadRegistryString(WCHAR* buffer, HKEY key, const WCHAR* valueName) {
    // The size is in bytes: 40 characters give 80. A longer value makes the query fail, and the
    // else branch leaves an empty string.
    DWORD size = kRegistryStringChars * static_cast<DWORD>(sizeof(WCHAR));
    const LSTATUS status =
        RegQueryValueExW(key, valueName, nullptr, nullptr, reinterpret_cast<LPBYTE>(buffer), &size);
    // A value read in full is terminated, also when it was stored without its terminator.
    if (status == ERROR_SUCCESS) {
        // For example, "English" stored with its terminator is 16 bytes, so chars is 8 and
        // buffer[8] is set to 0. A value filling all 40 characters gets its last character
        // replaced by the terminator.
        const DWORD chars = size / static_cast<DWORD>(sizeof(WCHAR));
        buffer[chars < kRegistryStringChars ? chars : kRegistryStringChars - 1] = 0;
    } else {
        buffer[0] = 0;
    }
    return status;
}

void InitProgramFolder() {
    // Buffers for any path the system can hold: a folder past 260 characters is no error.
    auto module = std::make_unique<WCHAR[]>(kMaxPathChars);
    GetModuleFileNameW(nullptr, module.get(), kMaxPathChars);
    WCHAR drive[3]{};
    auto dir = std::make_unique<WCHAR[]>(kMaxPathChars);
    auto name = std::make_unique<WCHAR[]>(kMaxPathChars);
    auto ext = std::make_unique<WCHAR[]>(kMaxPathChars);
    // For a module path "C:\Prog\Borvanta\Config.exe", drive is "C:" and dir is "\Prog\Borvanta\";
    // name and ext are dropped by passing null below.
    _wsplitpath_s(module.get(), drive, 3, dir.get(), kMaxPathChars, name.get(), kMaxPathChars,
                  ext.get(), kMaxPathChars);
    auto folder = std::make_unique<WCHAR[]>(kMaxPathChars);
    _wmakepath_s(folder.get(), kMaxPathChars, drive, dir.get(), nullptr, nullptr);
    // ExeFolder keeps the trailing separator ("C:\Prog\Borvanta\"), which lets RegisterProgramIcon
    // append "skins\\..." directly.
    wcscpy_s(ExeFolder, kMaxPathChars, folder.get());
    // Makes relative paths such as the skin files resolve against the program folder until
    // ApplyInstallDir changes it.
    SetCurrentDirectoryW(ExeFolder);
}

void RegisterProgramIcon() {
    const CString path = CString(ExeFolder) + u"skins\\AppIcon.bmp";
    platform::RegisterIconFile(IDR_MAINFRAME, std::u16string(path.view()));
}

HKEY OpenProgramKey() {
    HKEY key = nullptr;
    // Opening with full access can fail when the key is missing or that access is refused.
    // Creating then also opens an existing key, with default access.
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kProgramRegistryKey, 0, KEY_ALL_ACCESS, &key) ==
        ERROR_SUCCESS) {
        return key;
    }
    key = nullptr;
    if (RegCreateKeyW(HKEY_LOCAL_MACHINE, kProgramRegistryKey, &key) == ERROR_SUCCESS) {
        return key;
    }
    return nullptr;
}

LONG ReadLanguageId(HKEY key) {
    WCHAR language[kRegistryStringChars]{};
    // A missing or overlong value gives English, while a readable but unknown name is passed on to
    // FindLanguageId.
    if (ReadRegistryString(language, key, u"Language") != ERROR_SUCCESS) {
        return kDefaultLanguageId;
    }
    return FindLanguageId(language);
}

void ApplyInstallDir(HKEY key) {
    WCHAR installDir[kRegistryStringChars]{};
    if (ReadRegistryString(installDir, key, u"InstallDir") != ERROR_SUCCESS) {
        return;
    }
    const size_t length = wcslen(installDir);
    // Strips one trailing separator: "C:\Prog\" becomes "C:\Prog".
    if (length > 0 && installDir[length - 1] == u'\\') {
        installDir[length - 1] = 0;
    }
    // An empty folder cannot be made current: the program folder stays current.
    SetCurrentDirectoryW(installDir);
}

std::string DescribeLockFolderProblem(const std::filesystem::path& folder) {
    return platform::DescribeLockFolderProblem(folder);
}

void ReportLockFolderProblem() {
    const std::filesystem::path folder = LockFolder();
    // An empty description means none of the checked causes applied, so a general reason is put in
    // its place.
    std::string why = DescribeLockFolderProblem(folder);
    if (why.empty()) {
        why = "its lock files cannot be opened";
    }
    // The line on standard error is written in every case, so the problem is told even when no
    // message box can be shown below.
    std::fprintf(stderr, "Borvanta5600: the lock folder \"%s\" cannot be used: %s\n",
                 folder.c_str(), why.c_str());
    if (platform::GetDisplayBackend() == nullptr) {
        return;
    }
    CString text;
    // Each text falls back to English when the current table has no entry for its key.
    if (!CLangTable::Lookup(CurrentLangTable, text, u"$LockFolderFailed")) {
        text = u"The configurator cannot start: the folder of its lock files cannot be used.";
    }
    CString caption;
    if (!CLangTable::Lookup(CurrentLangTable, caption, u"$ProblemCaption")) {
        caption = u"Tolvi Borvanta 5600";
    }
    text += u"\n\n";
    text += CString(FromUtf8(folder.string()).c_str());
    text += u"\n";
    text += CString(FromUtf8(why).c_str());
    MessageBoxW(nullptr, text, caption, MB_OK | MB_ICONERROR);
}

void SelectLanguage(LONG languageId) {
    // Key descriptions tell modifiers in the keyboard layout of the table chosen here.
    UseLanguageKeyboardLayout();
    auto found = LanguageTableMap.find(languageId);
    // A missing id and an id whose table pointer is null both fall back to the default language.
    if (found == LanguageTableMap.end() || found->second == nullptr) {
        found = LanguageTableMap.find(kDefaultLanguageId);
    }
    if (found != LanguageTableMap.end() && found->second != nullptr) {
        CurrentLangTable = found->second;
    }
}

void InstallStandardDialogs() {
    CFileChooserDialog::Install();
    CColorChooserDialog::Install();
    InstallLanguageTextProvider();
}

LSTATUS WriteInstallerDefaults(const WCHAR* installDir) {
    HKEY key = nullptr;
    const LSTATUS status = RegCreateKeyW(HKEY_LOCAL_MACHINE, kProgramRegistryKey, &key);
    if (status != ERROR_SUCCESS) {
        return status;
    }
    auto writeMissing = [key](const WCHAR* name, const WCHAR* value) {
        DWORD size = 0;
        // A query without a data buffer only tests whether the value exists; any value already
        // there is kept unchanged.
        if (RegQueryValueExW(key, name, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS) {
            return static_cast<LSTATUS>(ERROR_SUCCESS);
        }
        // The size in bytes includes the terminator: "English" is (7 + 1) * 2 = 16.
        return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                              static_cast<DWORD>((wcslen(value) + 1) * sizeof(WCHAR)));
    };
    LSTATUS result = writeMissing(u"InstallDir", installDir);
    if (result == ERROR_SUCCESS) {
        // Language is written only when InstallDir succeeded, so the first failure's status is
        // returned.
        result = writeMissing(u"Language", u"English");
    }
    // The key is closed on every path that created it, including after a failed write.
    RegCloseKey(key);
    return result;
}

/*
 * InitInstance works in a fixed order: first the home folder check, then the named mutex, then the
 * hidden dialog, which becomes the main window. Any failure returns FALSE, but exit code 1 is set
 * only for the first two. Those first load the language tables, so that ReportStartProblem can
 * show translated text. The mutex handle stays open until the destructor closes it. ExitInstance
 * deletes a main window that is still held.
 */
#include "tray/BorvantaSysTrayApp.h"

#include "gui/StartProblem.h"
#include "platform/base/LockFolderCheck.h"
#include "platform/base/Mutex.h"
#include "platform/base/Path.h"
#include "platform/base/WinError.h"
#include "platform/ui/CommCtrl.h"
#include "service/Store.h"
#include "tray/BorvantaSysTrayDlg.h"
#include "tray/TrayResources.h"
#include "tray/TrayStartUp.h"

#include <filesystem>
#include <string>

CBorvantaSysTrayApp::CBorvantaSysTrayApp() : CWinApp(u"BorvantaSysTray") {}

CBorvantaSysTrayApp::~CBorvantaSysTrayApp() {
    if (mutex) {
        CloseHandle(mutex);
    }
}

void CBorvantaSysTrayApp::LoadLanguageToTell() {
    // The program folder is filled only once; an empty first character means it is not set yet.
    // These early reports run before the dialog sets the folder itself.
    if (ExeFolder[0] == 0) {
        InitExeFolder();
    }
    LoadTrayLanguage(m_languageItems);
}

BOOL CBorvantaSysTrayApp::InitInstance() {
    m_exitCode = 0;
    // Without a place for the mouse, and without the single-instance guard, the tray would
    // work on a mouse of its own or run beside other copies: it says why and ends.
    if (const auto why = service::MissingPlaceOfTheMouse()) {
        LoadLanguageToTell();
        ReportStartProblem(
            "BorvantaSysTray", "the mouse cannot be kept: " + *why, u"$NoPlaceForTheMouse",
            u"The mouse's settings cannot be kept: there is no home folder.", {*why});
        m_exitCode = 1;
        return FALSE;
    }
    mutex = CreateMutexW(nullptr, FALSE, kTrayMutexName);
    if (mutex == nullptr) {
        const std::filesystem::path folder = LockFolder();
        std::string why = platform::DescribeLockFolderProblem(folder);
        // When the folder itself shows no problem, a generic reason is given instead.
        if (why.empty()) {
            why = "its lock files cannot be opened";
        }
        LoadLanguageToTell();
        ReportStartProblem("BorvantaSysTray",
                           "the lock folder \"" + folder.string() + "\" cannot be used: " + why,
                           u"$TrayLockFolderFailed",
                           u"The tray program cannot start: the folder of its lock files cannot "
                           u"be used.",
                           {folder.string(), why});
        m_exitCode = 1;
        return FALSE;
    }
    // CreateMutexW also succeeds on an existing mutex, so only this error code reveals a second
    // copy. The handle is closed and cleared so the destructor does not close it again, and the
    // exit code stays 0.
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        mutex = nullptr;
        return FALSE; // another copy runs: this one ends at once
    }
    InitCommonControls();
    CWinApp::InitInstance();
    SetRegistryKey(u"Local AppWizard-Generated Applications");

    auto* dialog = new CBorvantaSysTrayDlg();
    m_pMainWnd = dialog;
    if (!dialog->Create(IDD_BORVANTASYSTRAY_DIALOG)) {
        // The pointer is cleared before the delete, so ExitInstance does not delete the dialog a
        // second time.
        m_pMainWnd = nullptr;
        delete dialog;
        return FALSE;
    }
    return TRUE;
}

int CBorvantaSysTrayApp::ExitInstance() {
    // Still set only when the window never came or outlived the loop.
    if (m_pMainWnd) {
        CWnd* main = m_pMainWnd;
        // The pointer is cleared before the delete, so the deleted window cannot be reached
        // through m_pMainWnd.
        m_pMainWnd = nullptr;
        delete main;
    }
    return CWinApp::ExitInstance();
}

void CBorvantaSysTrayApp::OnHelp() {
    CWinApp::OnHelp();
}

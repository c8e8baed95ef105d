#pragma once
// The tray program's application object: one copy per user (the mutex "BorvantaSysTray"),
// the hidden main dialog created modeless, then the framework's message loop until the
// dialog is gone.

#include "gui/GUIItem.h"
#include "platform/framework/CWinApp.h"

class CBorvantaSysTrayApp : public CWinApp {
public:
    CBorvantaSysTrayApp();
    ~CBorvantaSysTrayApp() override;

    // FALSE (the program ends) for a second copy or when the dialog cannot be created; also,
    // with the exit code 1 and the user told why, without a place for the mouse or a lock
    // folder that cannot hold the single-instance guard.
    BOOL InitInstance() override;
    int ExitInstance() override;
    void OnHelp() override;

    // The single-instance guard, open for the program's life.
    HANDLE mutex = nullptr;

private:
    // The language tables, for telling why the program cannot start.
    void LoadLanguageToTell();
    CGUIItemList m_languageItems;
};

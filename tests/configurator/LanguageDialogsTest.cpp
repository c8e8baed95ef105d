// The standard dialogs the configurator opens (the colour chooser, the file chooser and the
// message box it asks with) speak the language the registry names, as its own windows do.
#include "PageTestSupport.h"
#include "configurator/StartUp.h"
#include "gui/DropdownColorButton.h"
#include "platform/framework/ColorChooserDialog.h"
#include "platform/framework/FileChooserDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StandardText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using apptest::Driver;

// A dialog's title, then the texts of its statics and buttons in the order they were made.
std::vector<std::u16string> Texts(HWND dialog) {
    std::vector<std::u16string> texts;
    WCHAR text[256] = {};
    // The same 256-character buffer takes the title and then each child's text in turn, so each
    // call overwrites the last; longer texts come back cut to 255 characters.
    GetWindowTextW(dialog, text, 256);
    texts.emplace_back(text);
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        WCHAR kind[32] = {};
        GetClassNameW(child, kind, 32);
        GetWindowTextW(child, text, 256);
        // Only children whose window class is Static or Button and whose text is not empty are
        // kept, and the control with the id kFolderText is left out even when it shows text.
        if ((std::u16string(kind) == u"Static" || std::u16string(kind) == u"Button") &&
            text[0] != 0 && GetDlgCtrlID(child) != CFileChooserDialog::kFolderText) {
            texts.emplace_back(text);
        }
    }
    return texts;
}

class LanguageDialogsTest : public pagetest::PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        HKEY key = nullptr;
        // The language value goes into the program's key before InstallStandardDialogs runs, so it
        // is already present when the dialogs are set up; its size counts the closing null, so
        // "German" gives (6 + 1) * 2 = 14 bytes.
        ASSERT_EQ(RegCreateKeyW(HKEY_LOCAL_MACHINE, kProgramRegistryKey, &key), ERROR_SUCCESS);
        const std::u16string german = u"German";
        RegSetValueExW(key, u"Language", 0, REG_SZ, reinterpret_cast<const BYTE*>(german.c_str()),
                       static_cast<DWORD>((german.size() + 1) * sizeof(WCHAR)));
        RegCloseKey(key);
        // What the program installs at its start.
        InstallStandardDialogs();
    }
    void TearDown() override {
        // The colour chooser and text provider installed for the German test are reset before the
        // base teardown, so the next test does not start with them.
        platform::SetColorChooser(nullptr);
        platform::SetStandardTextProvider(nullptr);
        PageTest::TearDown();
    }
    // A step on a modal window of the given kind over the main window.
    template <class Kind> Driver::Step On(std::function<void(HWND)> act, bool kind = true) {
        // The predicate compares the cast result with kind: with kind true a step matches only a
        // window of that class, and with false it matches any other modal window, such as the
        // question asked over the file chooser.
        return OnPopupWhere(
            [kind](HWND dialog) {
                return (dynamic_cast<Kind*>(CWnd::FromHandle(dialog)) != nullptr) == kind;
            },
            std::move(act));
    }
    Driver::Step OnPopupWhere(std::function<bool(HWND)> is, std::function<void(HWND)> act) {
        return [this, is, act](HWND dialog) {
            // The main window itself, a window that fails the predicate, or a call before the main
            // window exists all give false, and act is not run.
            if (main == nullptr || dialog == main->GetSafeHwnd() || !is(dialog)) {
                return false;
            }
            act(dialog);
            return true;
        };
    }
    // The button is clicked through the headless display, as a user clicks it, not by a message
    // sent to the dialog.
    void ClickButton(HWND dialog, int id) { apptest::ClickItem(m_display, GetDlgItem(dialog, id)); }
};

TEST_F(LanguageDialogsTest, TheColourAndFileChoosersAndTheReplaceQuestionSpeakGerman) {
    namespace fs = std::filesystem;
    // A file with the name that will be typed already exists, so the export runs into the replace
    // question.
    const fs::path existing = m_dir / "Mein Profil.qmp";
    std::ofstream(existing) << "kept\n";
    std::vector<std::u16string> colour;
    std::vector<std::u16string> save;
    std::vector<std::u16string> question;
    std::u16string questionText;
    Run({OnMain([this](CBorvantaAppDlg& d) { Click(d.lightingTab); }),
         WaitMain([](CBorvantaAppDlg& d) { return d.GetCurrentPage() == &d.lightingPage; }),
         OnMain([this](CBorvantaAppDlg& d) { Click(d.scrollColor); }),
         WaitMain([](CBorvantaAppDlg& d) { return d.scrollColor->popupOpen; }),
         OnMain([this](CBorvantaAppDlg& d) {
             // The palette's wide "custom" cell opens the colour chooser.
             RECT r{};
             GetWindowRect(d.scrollColor->popup->GetSafeHwnd(), &r);
             // Pumping is off around the click, so the chooser it opens is not handled inside this
             // step but is met by the next one.
             m_display.SetAutoPump(false);
             // The point is midway across the popup and 12 pixels above its bottom edge: a popup
             // from x 100 to 300 with its bottom at 400 is clicked at (200, 388).
             m_display.Click((r.left + r.right) / 2, r.bottom - 12);
             m_display.SetAutoPump(true);
         }),
         On<CColorChooserDialog>([&](HWND dialog) {
             colour = Texts(dialog);
             ClickButton(dialog, IDCANCEL);
         }),
         WaitMain([](CBorvantaAppDlg& d) { return !d.scrollColor->popupOpen; }),
         OnMain([](CBorvantaAppDlg& d) { apptest::PostItemCommand(d, BUTTON_MANAGEPROFILES); }),
         WaitMain([](CBorvantaAppDlg& d) { return d.GetCurrentPage() == &d.profilesPage; }),
         OnMain([](CBorvantaAppDlg& d) { PostPageCommand(d, BUTTON_EXPORTPROFILE); }),
         On<CFileChooserDialog>([&](HWND dialog) {
             save = Texts(dialog);
             // The full path of the existing file is typed as the name, so pressing OK meets the
             // file that is already there.
             SetDlgItemTextW(dialog, CFileChooserDialog::kNameEdit, existing.u16string().c_str());
             ClickButton(dialog, IDOK);
         }),
         On<CFileChooserDialog>(
             [&](HWND dialog) {
                 // This step takes a modal window that is not a file chooser, and its Texts list
                 // holds the message as a Static.
                 question = Texts(dialog);
                 WCHAR text[256] = {};
                 GetDlgItemTextW(dialog, platform::kMessageBoxTextId, text, 256);
                 questionText = text;
                 // "No" closes only the question, and the chooser stays open for the next step to
                 // cancel.
                 ClickButton(dialog, IDNO);
             },
             false),
         On<CFileChooserDialog>([&](HWND dialog) { ClickButton(dialog, IDCANCEL); }),
         OnMain([](CBorvantaAppDlg& d) { PostMessageW(d.GetSafeHwnd(), WM_CLOSE, 0, 0); })});
    // Run was given 14 steps, so 14 means each one was reached, down to closing the main window.
    EXPECT_EQ(stepsDone, 14u);
    EXPECT_EQ(colour, (std::vector<std::u16string>{
                          u"Farbe", u"Aktuell", u"Neu", u"#RRGGBB:", u"Rot:", u"Grün:", u"Blau:",
                          u"Farbton:", u"Sättigung:", u"Hellwert:", u"OK", u"Abbrechen"}));
    EXPECT_EQ(save, (std::vector<std::u16string>{u"Speichern unter", u"Dateiname:", u"Speichern",
                                                 u"Abbrechen"}));
    // The question's title is the chooser's; "No" keeps the file as it was.
    EXPECT_EQ(question,
              (std::vector<std::u16string>{u"Speichern unter", questionText, u"&Ja", u"&Nein"}));
    // The message quotes only the file name, inside German quotation marks, although the whole
    // path was typed.
    EXPECT_EQ(
        questionText,
        u"\u201EMein Profil.qmp\u201C ist bereits vorhanden.\nMöchten Sie die Datei ersetzen?");
    std::ifstream kept(existing);
    std::ostringstream keptText;
    keptText << kept.rdbuf();
    // Unchanged content shows that "No" left the existing file as it was.
    EXPECT_EQ(keptText.str(), "kept\n");
}

} // namespace

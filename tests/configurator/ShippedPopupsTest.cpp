// Runs the popups on the skin files our own skin ships, where the build lays them out: every
// file the configurator names loads, shows a translated heading, and can be closed by its
// items (or, for the writing popup, by its owner).
#include "PopupTestSupport.h"
#include "configurator/BorvantaNameEntryPopup.h"
#include "configurator/BorvantaWarningDlg.h"
#include "gui/EditItem.h"
#include "gui/LangTable.h"
#include "gui/TextItem.h"
#include "platform/ui/Clock.h"
#include "platform/ui/Display.h"
#include "platform/ui/MessageLoop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#ifdef BORVANTA_PROGRAM_DIR

using popuptest::Script;

namespace {

// Each test starts from the skin files in BORVANTA_PROGRAM_DIR with the English table current and
// a visible owner window, and TearDown puts the shared globals back to empty so the next test
// cannot see this one's skins or language.
class ShippedPopups : public ::testing::Test {
protected:
    // The name tables and dialog templates are registered before any skin is loaded, and the
    // resource cache is cleared so each skin is read from the program folder and not from an
    // earlier test's load.
    void SetUp() override {
        InitNameTables();
        RegisterPopupDialogTemplates();
        SetExeFolder(BORVANTA_PROGRAM_DIR);
        SkinResourceCache::Clear();
        ASSERT_TRUE(LoadSkinFile(m_languages, u"Language.xml", nullptr));
        ASSERT_EQ(LanguageTableMap.count(320), 1u);
        // Any later test that reads text goes through this table, so the assertion above stops the
        // test early if Language.xml lacks the English entry.
        CurrentLangTable = LanguageTableMap[320]; // English
        // The owner is as large as the headless display, and pumping until idle lets its creation
        // messages finish before any popup is shown over it.
        ASSERT_TRUE(m_owner.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480,
                                     nullptr, nullptr));
        platform::PumpUntilIdle();
    }
    // The owner window is destroyed and its messages pumped first, and only then are the language
    // globals and cache emptied, while nothing that uses them is still alive.
    void TearDown() override {
        m_owner.DestroyWindow();
        platform::PumpUntilIdle();
        CurrentLangTable = nullptr;
        LanguageTableMap.clear();
        SkinResourceCache::Clear();
    }
    // Clicks the centre of the item's screen rectangle through the display, so the click travels
    // the same message path as a user's. For example, a rectangle of 10,20,110,60 is clicked at
    // (60,40).
    void ClickItem(CPopupBox& popup, int id) {
        CGUIItem* item = FindGUIItemById(popup.items, id);
        ASSERT_NE(item, nullptr);
        RECT r{};
        GetWindowRect(item->hwnd, &r);
        m_display.Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }

    platform::ScopedVirtualClock m_clock;
    // The skin's own creators where they are registered, stand-ins for the others.
    popuptest::TestCreators m_creators{true};
    CGUIItemList m_languages;
    platform::HeadlessDisplay m_display{640, 480};
    CWnd m_owner;
};

} // namespace

// Every file is shown modally once: the script step records the window size, the heading and
// whether OK and Cancel exist, then closes the popup.
TEST_F(ShippedPopups, EveryWarningSkinShowsItsHeadingAndCloses) {
    const WCHAR* const files[] = {
        u"NoMousePopup.xml",
        u"MouseStatePopup.xml",
        u"RestorePopup.xml",
        u"ProfileLimitReachedPopup.xml",
        u"DuplicateProfileWarningPopup.xml",
        u"ExportProfileWarningPopup.xml",
        u"ImporttProfileWarningPopup.xml",
        u"DisallowDeletePopup.xml",
        u"ConfirmDeletePopup.xml",
        u"NoClickPopup.xml",
        u"DuplicateMacroWarningPopup.xml",
        u"DefaultDelayWarningPopup.xml",
        u"ExportMacroWarningPopup.xml",
        u"ConfirmDeleteMacroPopup.xml",
        u"WritingToVelmoraPopup.xml",
        u"SelectApplicationWarningPopup.xml",
        u"WriteFailedPopup.xml",
        u"MacroLimitReachedPopup.xml",
        u"MouseFullPopup.xml",
        u"EmptyMacrosPopup.xml",
    };
    for (const WCHAR* file : files) {
        SCOPED_TRACE(ToUtf8(file));
        // The text passed here is appended to the translated heading, which the check on ends_with
        // confirms.
        CBorvantaWarningDlg popup(&m_owner, file, u": Gamer");
        CString heading;
        SIZE size{};
        bool hasOk = false;
        bool hasCancel = false;
        Script script({[&](HWND dialog) {
            RECT window{};
            GetWindowRect(dialog, &window);
            size = SIZE{window.right - window.left, window.bottom - window.top};
            if (popup.heading != nullptr) {
                heading = popup.heading->GetText();
            }
            hasOk = FindGUIItemById(popup.items, BUTTON_POPUP_OK) != nullptr;
            hasCancel = FindGUIItemById(popup.items, BUTTON_POPUP_CANCEL) != nullptr;
            if (hasOk) {
                ClickItem(popup, BUTTON_POPUP_OK);
            } else {
                popup.EndDialog(0); // the writing popup: its owner ends it
            }
        }});
        // DoModal returns only after the script step closes the popup, so the result is IDOK when
        // OK was clicked and 0 when EndDialog(0) ended it.
        const INT_PTR result = popup.DoModal();
        EXPECT_GT(size.cx, 0);
        EXPECT_GT(size.cy, 0);
        // Translated by the English table, with the extra text after it.
        EXPECT_FALSE(heading.IsEmpty());
        // A heading that still starts with '$' is a text key that the language table did not
        // replace.
        EXPECT_NE(heading.GetString()[0], u'$');
        EXPECT_TRUE(heading.str().ends_with(u": Gamer")) << heading.ToUtf8();
        // Only the writing popup is expected to lack OK, so its result is 0 and every other
        // popup's result is IDOK.
        const bool writing = std::u16string(file) == u"WritingToVelmoraPopup.xml";
        EXPECT_EQ(hasOk, !writing);
        EXPECT_EQ(result, writing ? 0 : IDOK);
        // Questions can be declined; notices only acknowledged.
        const bool question = std::u16string(file) == u"RestorePopup.xml" ||
                              std::u16string(file) == u"ConfirmDeletePopup.xml" ||
                              std::u16string(file) == u"ConfirmDeleteMacroPopup.xml";
        EXPECT_EQ(hasCancel, question);
    }
}

// The keys 'A' to 'V' are pressed without Shift, so they type lowercase letters. The edit keeps
// only the first twenty, so 'u' and 'v' never reach the name.
TEST_F(ShippedPopups, EveryNameSkinTakesANameOfTwentyCharacters) {
    for (const WCHAR* file :
         {u"ProfileNamePopup.xml", u"ProfileRenamePopup.xml", u"MacroNamePopup.xml"}) {
        SCOPED_TRACE(ToUtf8(file));
        CString name;
        CBorvantaNameEntryPopup popup(&m_owner, file, &name);
        CString heading;
        // There are two script steps: the first reads the heading and types the keys, and the
        // second clicks OK in a later pass.
        Script script({[&](HWND) {
                           auto* text = dynamic_cast<CTextItem*>(
                               FindGUIItemById(popup.items, TEXT_WARNDLG_HEADING));
                           if (text != nullptr) {
                               heading = text->GetText();
                           }
                           for (int i = 0; i < 22; ++i) {
                               m_display.PressKey('A' + i);
                           }
                       },
                       [&](HWND) { ClickItem(popup, BUTTON_POPUP_OK); }});
        EXPECT_EQ(popup.DoModal(), IDOK);
        EXPECT_NE(popup.edit, nullptr);
        EXPECT_FALSE(heading.IsEmpty());
        EXPECT_NE(heading.GetString()[0], u'$');
        // The popup writes the entered text through the pointer it was given at construction.
        EXPECT_EQ(name, u"abcdefghijklmnopqrst");
    }
}

#endif

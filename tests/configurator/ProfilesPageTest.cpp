/*
 * Drives the configurator's profiles page end to end through scripted runs. Each test hands Run a
 * list of steps and then checks how many ran: OnMain acts on the main window, WaitMain waits for a
 * state, and OnPopup or Answer handle a popup. Notifications whose handling finishes at once are
 * sent with a record on the stack. Those that open a popup are posted, so the popup runs in the
 * window's own loop, and their record is kept in the fixture's deque. File choices come from a
 * replaced chooser, and most tests read the mouse back afterwards to see what was written.
 */
#include "PageTestSupport.h"
#include "configurator/BorvantaWarningDlg.h"
#include "configurator/ProfileRowCommands.h"
#include "device/DeviceServiceApi.h"
#include "gui/BitmapBtn.h"
#include "gui/FontItem.h"
#include "gui/LangTable.h"
#include "gui/TextItem.h"
#include "gui/WidgetMessages.h"
#include "gui/XListCtrl.h"
#include "model/ProfileNames.h"
#include "platform/base/Path.h"
#include "platform/com/ComPtr.h"
#include "platform/framework/CDC.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using apptest::Driver;
using pagetest::PageTest;

class ProfilesPageTest : public PageTest {
protected:
    // A notification of the profile list, sent as the list sends it.
    static void Notify(CBorvantaAppDlg& d, UINT message, int rowId, const WCHAR* text,
                       bool* checked = nullptr) {
        // The column is always 0 here; the row is named by its id, and checked stays null unless a
        // check change is being reported.
        ListCtrlNotify notify;
        notify.row = rowId;
        notify.column = 0;
        notify.text = text;
        notify.checked = checked;
        // The list's window in wParam marks the message as the profile list's; a stack record is
        // enough because SendMessageW returns only after the handler ran.
        SendMessageW(d.GetSafeHwnd(), message, reinterpret_cast<WPARAM>(d.profileList->m_hWnd),
                     reinterpret_cast<LPARAM>(&notify));
    }
    // The same, posted: for notifications whose handling opens a popup, so that the popup
    // runs in the window's own loop (the record lives in the test).
    void PostNotify(CBorvantaAppDlg& d, UINT message, int rowId, const WCHAR* text) {
        // A deque keeps the addresses of its elements when more are appended at the end, so a
        // record still in the queue is not moved by a later post.
        ListCtrlNotify& notify = posted.emplace_back();
        notify.row = rowId;
        notify.column = 0;
        notify.text = text;
        PostMessageW(d.GetSafeHwnd(), message, reinterpret_cast<WPARAM>(d.profileList->m_hWnd),
                     reinterpret_cast<LPARAM>(&notify));
    }
    // A click on a button of the profiles page, as the button reports it.
    static void PostPageCommand(CBorvantaAppDlg& d, int id) {
        // Looked up so lParam carries the button's real window, as its own BN_CLICKED would; a
        // missing id fails with the id printed.
        const CGUIItem* item = FindGUIItemById(d.profilesPage, id);
        ASSERT_NE(item, nullptr) << id;
        PostMessageW(d.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                     reinterpret_cast<LPARAM>(item->hwnd));
    }
    std::deque<ListCtrlNotify> posted;
    // A posted check change points at this flag, which must outlive the message; a local of the
    // posting step would not.
    bool checkedOn = true;
    // Clears selection and focus on every row first so that only the row with the given id ends up
    // selected and focused.
    static void Select(CBorvantaAppDlg& d, int rowId) {
        const int row = d.profileList->FindRow(rowId);
        ASSERT_GE(row, 0);
        for (int i = 0; i < d.profileList->GetItemCount(); ++i) {
            d.profileList->SetItemState(i, 0, LVIS_SELECTED | LVIS_FOCUSED);
        }
        d.profileList->SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED,
                                    LVIS_SELECTED | LVIS_FOCUSED);
    }
    static CString Name(CBorvantaAppDlg& d, int index) {
        IMouseProfile* profile = d.config->GetProfile(index);
        return profile != nullptr ? CString(profile->GetName()) : CString(u"<none>");
    }
    // Types the name into the name popup and clicks its OK.
    Driver::Step EnterName(const WCHAR* name) {
        // Sets the edit's text directly instead of typing, so the whole name arrives in one step
        // before OK is clicked.
        return OnPopup([this, name](HWND dialog) {
            // The handle is mapped back to the skin panel behind the popup; a popup that is no
            // CGUIPanel fails here.
            auto* panel = dynamic_cast<CGUIPanel*>(CWnd::FromHandle(dialog));
            ASSERT_NE(panel, nullptr);
            const CGUIItem* edit = FindGUIItemById(panel->items, EDITCTRL_POPUP_NAMEENTRY);
            ASSERT_NE(edit, nullptr);
            SetWindowTextW(edit->hwnd, name);
            ClickPopupItem(m_display, dialog, BUTTON_POPUP_OK);
        });
    }
};

using apptest::PostItemCommand;

TEST_F(ProfilesPageTest, CreateCopyRenameAndDeleteKeepNamesAndAssignmentsRight) {
    // Counters handed to the Answer steps of one popup skin each; the end expects one duplicate,
    // two limit and one refusal popup.
    int duplicates = 0;
    int limits = 0;
    int refused = 0;
    Run({OnMain([](CBorvantaAppDlg& d) { PostItemCommand(d, BUTTON_MANAGEPROFILES); }),
         WaitMain([](CBorvantaAppDlg& d) { return d.GetCurrentPage() == &d.profilesPage; }),
         OnMain([](CBorvantaAppDlg& d) {
             ASSERT_EQ(d.config->GetProfileCount(), 1);
             // The caption keeps its one colon, also a full-width one.
             EXPECT_EQ(d.profileInfoText->GetText(), u"Profile: ");
             // The English caption is kept and restored so later steps see it again; a caption
             // ending in the full-width colon U+FF1A gains only a trailing blank.
             const CString english = d.captionText;
             d.captionText = u"\u914D\u7F6E\u6587\u4EF6\uFF1A";
             d.UpdateProfileCaption();
             EXPECT_EQ(d.profileInfoText->GetText(), u"\u914D\u7F6E\u6587\u4EF6\uFF1A ");
             d.captionText = english;
             d.UpdateProfileCaption();
             PostPageCommand(d, BUTTON_NEWPROFILE);
         }),
         EnterName(u"Gaming"), OnMain([&](CBorvantaAppDlg& d) {
             // The new profile becomes the active one, its name shows at once, and only the
             // profiles are marked as pending.
             EXPECT_EQ(d.config->GetProfileCount(), 2);
             EXPECT_EQ(CString(d.config->GetActiveProfile()->GetName()), u"Gaming");
             EXPECT_EQ(d.profileNameText->GetText(), u"Gaming");
             EXPECT_EQ(d.profileList->GetItemCount(), 2);
             EXPECT_EQ(d.profileList->GetCellText(1, 0), u"02");
             EXPECT_EQ(d.PendingChangeMask, PENDING_PROFILES);
             // Copying Gaming while Gaming00 exists makes Gaming01.
             d.config->AddProfile(u"Gaming00");
             // Gaming00 was added straight to the config, so the list is refilled to get a row for
             // it before the copy is sent.
             d.FillProfileList();
             // Sent, not posted: a copy within the limit opens no popup; it lands at index 3 and
             // becomes active.
             Notify(d, WM_XLIST_COMMAND, 1, u"$Copy");
             EXPECT_EQ(Name(d, 3), u"Gaming01");
             EXPECT_EQ(d.config->GetActiveProfile(), d.config->GetProfile(3));
             // The first profile names Gaming01 by name (it has no identifier yet).
             d.config->GetProfile(0)->SetButtonAssignment(
                 4, ButtonAssignment::WithName(ASSIGNMENT_PROFILE_NAME, u"Gaming01"));
             // A blank name in place is refused and the cell shows the name again.
             d.profileList->SetItemText(1, u"  ", 3);
             // SetItemText above takes column, text and row id, leaving the blanks in row 3's Name
             // cell as the editor would, so the test can see the page put the name back.
             Notify(d, WM_XLIST_EDITDONE, 3, u"  ");
             EXPECT_EQ(Name(d, 3), u"Gaming01");
             EXPECT_EQ(d.profileList->GetCellText(3, 1), u"Gaming01");
             // A name differing only in case is another name; the button follows it.
             Notify(d, WM_XLIST_EDITDONE, 3, u"gaming01");
             EXPECT_EQ(Name(d, 3), u"gaming01");
             // The name-based assignment keeps its kind and now carries the new spelling.
             ButtonAssignment named;
             d.config->GetProfile(0)->GetButtonAssignment(named, 4);
             EXPECT_EQ(named.kind, ASSIGNMENT_PROFILE_NAME);
             EXPECT_EQ(named.GetName(), u"gaming01");
             // An exact duplicate shows the duplicate popup.
             PostNotify(d, WM_XLIST_EDITDONE, 3, u"Gaming");
         }),
         Answer(u"DuplicateProfileWarningPopup.xml", IDOK, &duplicates),
         OnMain([&](CBorvantaAppDlg& d) {
             // After the duplicate popup the rename is dropped: profile and cell keep the earlier
             // name.
             EXPECT_EQ(Name(d, 3), u"gaming01");
             EXPECT_EQ(d.profileList->GetCellText(3, 1), u"gaming01");
             // The fifth profile, then the limit.
             d.config->AddProfile(u"Fifth");
             d.FillProfileList();
             d.ClearPendingChanges();
             PostNotify(d, WM_XLIST_COMMAND, 0, u"$Copy");
         }),
         Answer(u"ProfileLimitReachedPopup.xml", IDOK, &limits), OnMain([&](CBorvantaAppDlg& d) {
             EXPECT_EQ(d.PendingChangeMask, 0); // a copy stopped at the limit marks nothing
             PostNotify(d, WM_XLIST_COMMAND, 0, u"$New");
         }),
         Answer(u"ProfileLimitReachedPopup.xml", IDOK, &limits), OnMain([&](CBorvantaAppDlg& d) {
             EXPECT_EQ(d.PendingChangeMask, 0); // nor does a new profile refused at the limit
             // The first profile cannot be deleted.
             Select(d, 0);
             PostPageCommand(d, BUTTON_DELETEPROFILE);
         }),
         Answer(u"DisallowDeletePopup.xml", IDOK, &refused), OnMain([&](CBorvantaAppDlg& d) {
             EXPECT_EQ(d.config->GetProfileCount(), 5);
             // A new profile without an identifier can be deleted; the button naming it
             // gets its factory assignment back. The row menu acts on its own row, whatever
             // row was selected.
             PostNotify(d, WM_XLIST_COMMAND, 3, u"$Delete");
         }),
         Answer(u"ConfirmDeletePopup.xml", IDOK), OnMain([&](CBorvantaAppDlg& d) {
             // Deleting index 3 moves Fifth down from 4 to 3, and profile 0's button 4, which
             // named gaming01, is back to its default.
             EXPECT_EQ(d.config->GetProfileCount(), 4);
             EXPECT_EQ(Name(d, 3), u"Fifth");
             ButtonAssignment reset;
             d.config->GetProfile(0)->GetButtonAssignment(reset, 4);
             EXPECT_EQ(reset, GetDefaultAssignment(4));
             EXPECT_EQ(d.profileList->GetItemCount(), 4);
             // Apply writes the profiles to the mouse; the next step waits for the write timer
             // with no write running, so the mouse read after the run sees the result.
             PostItemCommand(d, BUTTON_APPLY);
         }),
         WaitMain([](CBorvantaAppDlg& d) {
             return d.timerId == IDT_WRITE_APPLY && !d.device->IsWriting();
         }),
         OnMain([](CBorvantaAppDlg& d) { PostMessageW(d.GetSafeHwnd(), WM_CLOSE, 0, 0); })});
    EXPECT_EQ(stepsDone, 17u);
    EXPECT_EQ(duplicates, 1);
    EXPECT_EQ(limits, 2);
    EXPECT_EQ(refused, 1);

    CBorvantaConfig mouse;
    ReadMouse(mouse);
    // The deleted gaming01 is gone from the mouse as well; Gaming keeps index 1 and Fifth sits at
    // 3.
    ASSERT_EQ(mouse.GetProfileCount(), 4);
    EXPECT_EQ(CString(mouse.GetProfile(1)->GetName()), u"Gaming");
    EXPECT_EQ(CString(mouse.GetProfile(3)->GetName()), u"Fifth");
}

TEST_F(ProfilesPageTest, AutoSwitchNeedsAProgramNamedByItsBareFileName) {
    // The chooser checks that only programs are offered and answers with a path whose last part,
    // spacegame, has no extension.
    platform::SetFileChooser([](const OPENFILENAMEW& request, std::u16string& path) {
        EXPECT_NE(request.Flags & OFN_EXECUTABLEONLY, 0u);
        path = u"/usr/local/games/spacegame";
        return TRUE;
    });
    int warnings = 0;
    Run({OnMain([](CBorvantaAppDlg& d) { PostItemCommand(d, BUTTON_MANAGEPROFILES); }),
         WaitMain([](CBorvantaAppDlg& d) { return d.GetCurrentPage() == &d.profilesPage; }),
         OnMain([this](CBorvantaAppDlg& d) {
             // The check is set on the list as a click would set it, then the change is posted
             // because, with no program assigned, it opens the warning popup.
             d.profileList->SetCheck(0, 1);
             ListCtrlNotify& notify = posted.emplace_back();
             notify.row = 0;
             notify.column = 3;
             notify.checked = &checkedOn;
             PostMessageW(d.GetSafeHwnd(), WM_XLIST_CHECKCHANGED,
                          reinterpret_cast<WPARAM>(d.profileList->m_hWnd),
                          reinterpret_cast<LPARAM>(&notify));
         }),
         Answer(u"SelectApplicationWarningPopup.xml", IDOK, &warnings),
         OnMain([&](CBorvantaAppDlg& d) {
             // Refused: auto switch stays off, the list's check is cleared again and nothing is
             // pending.
             EXPECT_EQ(d.config->GetAutoSwitch(d.config->GetProfile(0)), 0);
             EXPECT_EQ(d.profileList->GetCheck(0, CXListCtrl::kCheckColumnId), 0);
             EXPECT_EQ(d.PendingChangeMask, 0);
             // The row menu assigns a program (right click on the first row).
             RECT cell{};
             // The middle of row 0 in screen coordinates; auto pump is off during the right click
             // and on again after, and the row menu it opens is ended by the next OnPopup step.
             d.profileList->GetItemRect(0, &cell, LVIR_BOUNDS);
             POINT at{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
             ClientToScreen(d.profileList->m_hWnd, &at);
             m_display.SetAutoPump(false);
             m_display.Click(at.x, at.y, platform::input::MouseButtonId::Right);
             m_display.SetAutoPump(true);
         }),
         OnPopup([](HWND dialog) {
             // The row menu: "$AssignApplication".
             EndDialog(dialog, 8);
         }),
         OnMain([&](CBorvantaAppDlg& d) {
             // The chooser's path is kept by its bare file name, in the profile and in the program
             // cell.
             EXPECT_EQ(CString(d.config->GetProfile(0)->GetExeName()), u"spacegame");
             EXPECT_EQ(d.profileList->GetCellText(0, kProfileProgramColumn), u"spacegame");
             // With a program assigned the same check change needs no popup, so it is sent and
             // turns auto switch on at once.
             bool on = true;
             Notify(d, WM_XLIST_CHECKCHANGED, 0, nullptr, &on);
             EXPECT_EQ(d.config->GetAutoSwitch(d.config->GetProfile(0)), 1);
             EXPECT_EQ(d.PendingChangeMask, PENDING_PROFILES);
             PostItemCommand(d, BUTTON_APPLY);
         }),
         WaitMain([](CBorvantaAppDlg& d) {
             return d.timerId == IDT_WRITE_APPLY && !d.device->IsWriting();
         }),
         OnMain([](CBorvantaAppDlg& d) { PostMessageW(d.GetSafeHwnd(), WM_CLOSE, 0, 0); })});
    EXPECT_EQ(stepsDone, 9u);
    EXPECT_EQ(warnings, 1);
    CBorvantaConfig mouse;
    ReadMouse(mouse);
    // Both the program and the auto switch reached the mouse through Apply.
    EXPECT_EQ(CString(mouse.GetProfile(0)->GetExeName()), u"spacegame");
    EXPECT_EQ(mouse.GetAutoSwitch(mouse.GetProfile(0)), 1);
}

TEST_F(ProfilesPageTest, ProgramNamesTheMouseCannotHoldAndNamesWithLineBreaksAreRefusedWhereTyped) {
    // One character over and exactly at the limit after the /opt/ folder: only the bare file name
    // is measured, so fitting is stored with PROFILE_PROGRAM_MAX_CHARS characters.
    const std::u16string longName = u"/opt/" + std::u16string(PROFILE_PROGRAM_MAX_CHARS + 1, u'g');
    const std::u16string fitting = u"/opt/" + std::u16string(PROFILE_PROGRAM_MAX_CHARS, u'f');
    int notices = 0;
    Run({OnMain([](CBorvantaAppDlg& d) { PostItemCommand(d, BUTTON_MANAGEPROFILES); }),
         WaitMain([](CBorvantaAppDlg& d) { return d.GetCurrentPage() == &d.profilesPage; }),
         OnMain([&](CBorvantaAppDlg& d) {
             // Sent first so the profile has a program, chess, to keep; pending changes are then
             // cleared so the refusal can be seen to mark nothing.
             Notify(d, WM_XLIST_TEXTCHANGED, 0, u"/usr/games/chess");
             d.ClearPendingChanges();
             // Posted because the too-long name opens the notice popup.
             PostNotify(d, WM_XLIST_TEXTCHANGED, 0, longName.c_str());
         }),
         Answer(u"ProgramNameTooLongPopup.xml", IDOK, &notices), OnMain([&](CBorvantaAppDlg& d) {
             // The profile keeps its program, the cell shows it, and nothing is pending.
             EXPECT_EQ(CString(d.config->GetProfile(0)->GetExeName()), u"chess");
             EXPECT_EQ(d.profileList->GetCellText(0, kProfileProgramColumn), u"chess");
             EXPECT_EQ(d.PendingChangeMask, 0);
             // A name of exactly the length the mouse holds is taken.
             Notify(d, WM_XLIST_TEXTCHANGED, 0, fitting.c_str());
             EXPECT_EQ(CString(d.config->GetProfile(0)->GetExeName()).GetLength(),
                       static_cast<int>(PROFILE_PROGRAM_MAX_CHARS));
             EXPECT_EQ(d.PendingChangeMask, PENDING_PROFILES);
             // A typed name with a line break is no name: the profile keeps its own.
             Notify(d, WM_XLIST_EDITDONE, 0, u"Two\nLines");
             EXPECT_EQ(CString(d.config->GetProfile(0)->GetName()), u"Profile 1");
             PostMessageW(d.GetSafeHwnd(), WM_CLOSE, 0, 0);
         })});
    EXPECT_EQ(stepsDone, 5u);
    EXPECT_EQ(notices, 1);
}

TEST_F(ProfilesPageTest, ExportAndImportGoThroughTheFileDialogAndRefuseBadFiles) {
    namespace fs = std::filesystem;
    // Set before each chooser call; the chooser also records whether each request was a save
    // dialog.
    std::u16string answer;
    std::vector<BOOL> saves;
    platform::SetFileChooser([&](const OPENFILENAMEW& request, std::u16string& path) {
        saves.push_back(request.saveDialog);
        path = answer;
        return TRUE;
    });
    const fs::path folder = m_dir / "files";
    fs::create_directories(folder);
    // A file with the import's extension whose content is not a profile.
    const fs::path broken = folder / "broken.qmp";
    std::ofstream(broken) << "not a profile at all\n";
    int failures = 0;
    Run({OnMain([](CBorvantaAppDlg& d) { PostItemCommand(d, BUTTON_MANAGEPROFILES); }),
         WaitMain([](CBorvantaAppDlg& d) { return d.GetCurrentPage() == &d.profilesPage; }),
         OnMain([&](CBorvantaAppDlg& d) {
             // Only the extension: nothing is written.
             answer = FromNativePath(folder / ".qmp").GetString();
             d.ExportProfile();
             EXPECT_FALSE(fs::exists(folder / ".qmp"));
             // A name without extension gets it.
             answer = FromNativePath(folder / "mine").GetString();
             d.ExportProfile();
             EXPECT_TRUE(fs::exists(folder / "mine.qmp"));
             // A damaged file: a notice, nothing added.
             answer = FromNativePath(broken).GetString();
             // Posted because the failed import opens the notice popup.
             PostPageCommand(d, BUTTON_IMPORTPROFILE);
         }),
         Answer(u"ProfileFileFailedPopup.xml", IDOK, &failures), OnMain([&](CBorvantaAppDlg& d) {
             EXPECT_EQ(d.config->GetProfileCount(), 1);
             // The exported file is imported again; a successful import opens no popup, so the
             // next step only waits for the count.
             answer = FromNativePath(folder / "mine.qmp").GetString();
             PostPageCommand(d, BUTTON_IMPORTPROFILE);
         }),
         WaitMain([](CBorvantaAppDlg& d) { return d.config->GetProfileCount() == 2; }),
         OnMain([&](CBorvantaAppDlg& d) {
             // The import adds a row, and its taken name gets the copy suffix: an imported Profile
             // 1 beside Profile 1 becomes Profile 100.
             EXPECT_EQ(d.profileList->GetItemCount(), 2);
             // Its name was taken: it is named as a copy would be.
             EXPECT_EQ(Name(d, 1), Name(d, 0) + u"00");
             PostMessageW(d.GetSafeHwnd(), WM_CLOSE, 0, 0);
         })});
    EXPECT_EQ(stepsDone, 7u);
    EXPECT_EQ(failures, 1);
    // Two exports used a save dialog, the extension-only one included, and two imports an open
    // dialog.
    EXPECT_EQ(saves, (std::vector<BOOL>{TRUE, TRUE, FALSE, FALSE}));
    // The imported profile is on the mouse already.
    CBorvantaConfig mouse;
    ReadMouse(mouse);
    EXPECT_EQ(mouse.GetProfileCount(), 2);
}

TEST_F(ProfilesPageTest, AnExportIntoASharedFolderWritesThroughNoLinkAndSaysItWasRefused) {
    namespace fs = std::filesystem;
    // A folder every account may write, as the temporary folder is, where another account
    // planted links to the user's file at the name chosen and at the name earlier versions
    // wrote first.
    const fs::path shared = m_dir / "shared";
    // All permissions plus the sticky bit give the folder the modes of a shared temporary folder.
    fs::create_directories(shared);
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    // The user's own file, whose content must survive; links to it sit at the chosen name and at
    // that name plus .part.
    const fs::path victim = m_dir / "bashrc";
    std::ofstream(victim) << "export PATH\n";
    fs::create_symlink(victim, shared / "prof.qmp");
    fs::create_symlink(victim, shared / "prof.qmp.part");
    platform::SetFileChooser([&](const OPENFILENAMEW&, std::u16string& path) {
        path = FromNativePath(shared / "prof.qmp").GetString();
        return TRUE;
    });
    std::u16string skin;
    std::u16string message;
    Run({OnMain([](CBorvantaAppDlg& d) { PostItemCommand(d, BUTTON_MANAGEPROFILES); }),
         WaitMain([](CBorvantaAppDlg& d) { return d.GetCurrentPage() == &d.profilesPage; }),
         OnMain([](CBorvantaAppDlg& d) { PostPageCommand(d, BUTTON_EXPORTPROFILE); }),
         OnPopup([&](HWND dialog) {
             // FromHandlePermanent finds only a window's own attached object, so a popup without
             // one fails the check.
             auto* popup = dynamic_cast<CGUIPanel*>(CWnd::FromHandlePermanent(dialog));
             ASSERT_NE(popup, nullptr);
             skin = popup->skinFile.str();
             const auto* text = dynamic_cast<const CTextItem*>(
                 FindGUIItemById(popup->items, TEXT_WARNDLG_MESSAGE));
             ASSERT_NE(text, nullptr);
             message = text->GetText().str();
             EndDialog(dialog, IDOK);
         }),
         OnMain([](CBorvantaAppDlg& d) { PostMessageW(d.GetSafeHwnd(), WM_CLOSE, 0, 0); })});
    // Five steps: the export gave exactly one popup, the file-failed notice with the refusal
    // message.
    EXPECT_EQ(stepsDone, 5u);
    EXPECT_EQ(skin, u"ProfileFileFailedPopup.xml");
    EXPECT_EQ(message, TranslateText(u"$FileRefusedMessage").str());
    // The linked file still holds what it held before.
    std::ifstream in(victim);
    std::stringstream kept;
    kept << in.rdbuf();
    EXPECT_EQ(kept.str(), "export PATH\n");
    // Both links are still links and the folder holds nothing else, so no file was left behind
    // under another name.
    EXPECT_TRUE(fs::is_symlink(shared / "prof.qmp"));
    EXPECT_TRUE(fs::is_symlink(shared / "prof.qmp.part"));
    EXPECT_EQ(std::distance(fs::directory_iterator(shared), fs::directory_iterator()), 2);
}

TEST_F(ProfilesPageTest, TheNameDisplaySwitchIsOneSettingForEveryProfile) {
    std::vector<BYTE> shown;
    int before = -1;
    Run({OnMain([](CBorvantaAppDlg& d) {
             // A second profile so the setting can be compared over more than one.
             d.config->AddProfile(u"Second");
             d.FillProfileList();
             PostItemCommand(d, BUTTON_MANAGEPROFILES);
         }),
         WaitMain([](CBorvantaAppDlg& d) { return d.GetCurrentPage() == &d.profilesPage; }),
         OnMain([&](CBorvantaAppDlg& d) {
             // The switch's state before the click, so the test needs no knowledge of its start
             // value.
             before = d.profileOsdButton->checked;
             // A click on the label works the switch.
             apptest::ClickItem(m_display, d.profileOsdText->GetSafeHwnd());
         }),
         WaitMain([](CBorvantaAppDlg& d) { return d.PendingChangeMask == PENDING_PROFILES; }),
         OnMain([&](CBorvantaAppDlg& d) {
             EXPECT_NE(d.profileOsdButton->checked, before);
             // Each profile's value and then the switch's state; all three must agree.
             for (INT i = 0; i < d.config->GetProfileCount(); ++i) {
                 shown.push_back(d.config->GetShowProfileOsd(d.config->GetProfile(i)));
             }
             shown.push_back(static_cast<BYTE>(d.profileOsdButton->checked));
             PostMessageW(d.GetSafeHwnd(), WM_CLOSE, 0, 0);
         })});
    EXPECT_EQ(stepsDone, 5u);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0], shown[2]);
    EXPECT_EQ(shown[1], shown[2]);
}

// The animation button at the main window's top right (BUTTON_AVI).
constexpr int kAnimationButton = 148;

TEST_F(ProfilesPageTest,
       ALongProfileNameEndsInAnEllipsisBeforeTheTopRightButtonAndAKeyLikeNameShowsAsItIs) {
    // The mouse's active profile has a name of 255 characters (another program gave it).
    const std::u16string longName = u"Evening" + std::u16string(248, u'W');
    {
        // The active profile is renamed through the device service before Run, so the page starts
        // with the 255-character name: 7 letters of Evening plus 248 W.
        CComPtr<IDeviceService> service;
        ASSERT_EQ(CoCreateInstance(CLSID_DeviceService, nullptr, CLSCTX_ALL, IID_IDeviceService,
                                   reinterpret_cast<void**>(&service)),
                  S_OK);
        CComPtr<IDevice> device;
        ASSERT_EQ(service->GetDevice(0, &device), S_OK);
        CComPtr<IProfileManager> profiles;
        ASSERT_EQ(device->GetFeature(IID_IProfileManager, reinterpret_cast<void**>(&profiles)),
                  S_OK);
        CComPtr<IProfile> active;
        ASSERT_EQ(profiles->GetActiveProfile(&active), S_OK);
        ASSERT_EQ(active->SetName(longName.c_str()), S_OK);
    }
    CString caption;
    RECT nameRect{};
    RECT buttonRect{};
    int fits = -1;
    CString keyLike;
    Run({OnMain([&](CBorvantaAppDlg& d) {
        // Both rectangles are in screen coordinates, so the name item's right edge can be compared
        // with the button's left edge.
        caption = d.profileNameText->GetText();
        d.profileNameText->GetWindowRect(&nameRect);
        const CGUIItem* avi = FindGUIItemById(d.items, kAnimationButton);
        ASSERT_NE(avi, nullptr);
        GetWindowRect(avi->hwnd, &buttonRect);
        // The text as the item draws it is no wider than the item.
        CDC measure;
        // Measures the shown caption with the item's own font in a memory DC, restoring the old
        // font afterwards.
        measure.CreateCompatibleDC(nullptr);
        CFont* old = measure.SelectObject(d.profileNameText->font);
        SIZE size{};
        GetTextExtentPoint32W(measure, caption.GetString(), caption.GetLength(), &size);
        measure.SelectObject(old);
        fits = size.cx <= nameRect.right - nameRect.left ? 1 : 0;
        // A name that reads like a language key is the user's name, shown as it is.
        d.config->GetActiveProfile()->SetName(u"$Click");
        d.UpdateProfileCaption();
        keyLike = d.profileNameText->GetText();
        PostMessageW(d.GetSafeHwnd(), WM_CLOSE, 0, 0);
    })});
    EXPECT_EQ(stepsDone, 1u);
    // Longer than Evening plus the ellipsis yet shorter than the full name, so the name was cut,
    // not dropped.
    ASSERT_GT(caption.GetLength(), 8);
    EXPECT_LT(caption.GetLength(), static_cast<int>(longName.size()));
    EXPECT_EQ(std::u16string(caption.Left(7).GetString()), u"Evening");
    EXPECT_EQ(caption[caption.GetLength() - 1], u'\u2026');
    EXPECT_EQ(fits, 1);
    EXPECT_LE(nameRect.right, buttonRect.left);
    EXPECT_EQ(keyLike, u"$Click");
}

} // namespace

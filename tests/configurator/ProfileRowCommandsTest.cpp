// The profiles page's row commands on a cell list of the profile list's columns: the row
// menu's program entries and the program cell's chooser, reported to the list's owner as the
// user's own edits are.

#include "configurator/ProfileRowCommands.h"
#include "gui/ListPanel.h"
#include "gui/ListPanelItem.h"
#include "gui/WidgetMessages.h"
#include "gui/XListCtrl.h"
#include "platform/ui/CommDlg.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/HeaderCtrl.h"
#include "platform/ui/Hooks.h"
#include "platform/ui/MessageLoop.h"
#include "tests/gui/ListOwnerSupport.h"
#include "tests/gui/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Registered as a bare visible popup template and made CListPanel's default in the row-menu test,
// so the row menu opens without any skin.
constexpr UINT kMenuTemplate = 9331;

// Column ids as the profile list uses them; the check column is id 3.
constexpr int kIdCol = 0;
constexpr int kNameCol = 1;
// Taken from the row commands' own constant so the test and SetProfileRowCommands agree on the
// program column; the notifications below expect it to report as column 2.
constexpr int kExeCol = kProfileProgramColumn;
constexpr int kAutoCol = 3;

using widgettest::Heard;
using widgettest::MenuAnswer;
using Owner = widgettest::ListOwner;

// The list at (0, 0) of the owner with the profile list's row commands: header 20 pixels,
// rows 18 pixels high, columns 0-30, 30-110, 110-170, 170-200.
class ProfileRowCommandsTest : public ::testing::Test {
protected:
    // Row ids are 100 + index, so tests address rows by id (101 is the second row) while clicks
    // find rows by index through RowY.
    void SetUp() override {
        ASSERT_TRUE(m_owner.CreateAt(300, 200));
        ASSERT_TRUE(m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL,
                                  RECT{0, 0, 220, 150}, &m_owner, 5));
        // Each AddColumn returns the new column's index; asserting 0 to 3 keeps index and column
        // id equal, so a reported column number names both.
        ASSERT_EQ(m_list.AddColumn(kIdCol, CELL_STATIC, u"Id", 30), 0);
        ASSERT_EQ(m_list.AddColumn(kNameCol, CELL_EDIT, u"Name", 80), 1);
        ASSERT_EQ(m_list.AddColumn(kExeCol, CELL_FILEDIALOG, u"Program", 60), 2);
        ASSERT_EQ(m_list.AddColumn(kAutoCol, CELL_CHECKBOX, u"Auto", 30), 3);
        for (int i = 0; i < 3; ++i) {
            const int row = m_list.InsertItem(i);
            ASSERT_EQ(row, i);
            ASSERT_TRUE(m_list.SetRowId(row, 100 + i));
            (*m_list.GetCells(row))[3].check = 0;
        }
        // Installs the commands under test on the filled list, then pumps so nothing left from
        // setup is handled in the middle of a test.
        SetProfileRowCommands(m_list);
        platform::PumpUntilIdle();
    }
    static LPARAM At(int x, int y) {
        return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y));
    }
    // Middle of a row in client coordinates: with the 20-pixel header, RowY(1) = 20 + 18 + 9 = 47.
    static int RowY(int row) { return kHeaderHeight + row * 18 + 9; }

    Owner m_owner;
    CXListCtrl m_list;
};

TEST_F(ProfileRowCommandsTest, RowMenuUnassignsTheProgramAndPassesOtherEntriesOn) {
    DialogTemplate dialog;
    dialog.style = WS_POPUP | WS_VISIBLE;
    RegisterDialogTemplate(kMenuTemplate, dialog);
    CListPanel::DefaultTemplateId() = kMenuTemplate;
    // Its entries' indexes are what MenuAnswer picks: 1 is $UnassignApplication, 2 is $Delete.
    CListPanelItem menu(100, 60);
    menu.parent = &m_owner;
    menu.SetEntries({{u"$AssignApplication", nullptr},
                     {u"$UnassignApplication", nullptr},
                     {u"$Delete", nullptr}});
    // Cleared at the end of the test because the menu is a local that goes away with it.
    m_list.rowMenu = &menu;
    // Gives row 101 a program and a check so unassigning has both to clear.
    m_list.SetItemText(kExeCol, u"game.exe", 101);
    m_list.SetCheck(101, 1);
    {
        MenuAnswer answer(1);
        // x = 50 lies in the Name column; the menu acts on the clicked row, id 101.
        m_list.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, At(50, RowY(1)));
        platform::PumpUntilIdle();
    }
    EXPECT_EQ(m_list.GetCellText(101, kExeCol), CString());
    EXPECT_EQ(m_list.GetCheck(101, kAutoCol), 0);
    // Unassigning reports two edits in order: the program text emptied, then the check turned off.
    ASSERT_EQ(m_owner.heard.size(), 2u);
    EXPECT_EQ(m_owner.heard[0].message, WM_XLIST_TEXTCHANGED);
    EXPECT_EQ(m_owner.heard[0].column, 2);
    EXPECT_EQ(m_owner.heard[0].text, u"");
    EXPECT_EQ(m_owner.heard[1].message, WM_XLIST_CHECKCHANGED);
    EXPECT_EQ(m_owner.heard[1].column, 3);
    EXPECT_EQ(m_owner.heard[1].checked, std::optional<bool>(false));
    {
        // $Delete is no row command, so the list passes it on with its text and the row id.
        MenuAnswer answer(2);
        m_list.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, At(50, RowY(2)));
        platform::PumpUntilIdle();
    }
    ASSERT_EQ(m_owner.heard.size(), 3u);
    EXPECT_EQ(m_owner.heard[2].message, WM_XLIST_COMMAND);
    EXPECT_EQ(m_owner.heard[2].row, 102);
    EXPECT_EQ(m_owner.heard[2].text, u"$Delete");
    m_list.rowMenu = nullptr;
}

TEST_F(ProfileRowCommandsTest, AProgramCellAsksForAProgram) {
    // The cell shows the program's name, the owner hears its path.
    m_list.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, At(120, RowY(0))); // cancelled
    EXPECT_EQ(m_owner.heard.size(), 0u);
    platform::SetFileChooser([](const OPENFILENAMEW&, std::u16string& path) {
        path = u"C:\\Games\\Arena\\arena.exe";
        return TRUE;
    });
    // x = 120 is in the Program column of row 0, id 100; the chooser stays set only for this
    // double click.
    m_list.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, At(120, RowY(0)));
    platform::SetFileChooser(nullptr);
    EXPECT_EQ(m_list.GetCellText(100, kExeCol), CString(u"arena.exe"));
    ASSERT_EQ(m_owner.heard.size(), 1u);
    EXPECT_EQ(m_owner.heard[0].message, WM_XLIST_TEXTCHANGED);
    EXPECT_EQ(m_owner.heard[0].row, 100);
    EXPECT_EQ(m_owner.heard[0].column, 2);
    EXPECT_EQ(m_owner.heard[0].text, u"C:\\Games\\Arena\\arena.exe");
}

} // namespace

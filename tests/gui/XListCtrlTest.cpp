/*
 * Exercises CXListCtrl, a report list whose cells are addressed by row id and column id, together
 * with its in-place editor, its choice drop-down CXComboList, its cell tooltips and its
 * owner-drawn header. The fixture builds an owner window and a four-column list holding three rows
 * with ids 100 to 102. Each test then drives the list by sending mouse messages straight to a
 * window, by feeding WM_KEYDOWN messages through PreTranslateMessage, or by moving a headless
 * display's mouse. Posted work and timers only run when the test pumps the loop and advances the
 * virtual clock. Results are read back from the list's getters, from drawn pixels, and from the
 * notifications the owner records in heard.
 */
#include "gui/XListCtrl.h"
#include "ListOwnerSupport.h"
#include "WidgetTestSupport.h"
#include "gui/ListPanel.h"
#include "gui/ListPanelItem.h"
#include "gui/WidgetMessages.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Surface.h"
#include "platform/ui/Clock.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Display.h"
#include "platform/ui/Hooks.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/ScrollBar.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

// The three colours differ in every channel, so a single pixel read tells background, text and
// selected background apart.
constexpr COLORREF kBack = RGB(0, 0, 90);
constexpr COLORREF kText = RGB(250, 250, 0);
constexpr COLORREF kSelBack = RGB(0, 160, 0);
// The id under which the row-menu test registers its dialog template and makes it CListPanel's
// default.
constexpr UINT kMenuTemplate = 9331;

// Column ids as the profile list uses them; the check column is id 3.
constexpr int kIdCol = 0;
constexpr int kNameCol = 1;
constexpr int kExeCol = 2;
constexpr int kAutoCol = 3;

using widgettest::Heard;
using widgettest::MenuAnswer;
using Owner = widgettest::ListOwner;

// The list at (0, 0) of the owner: header 20 pixels, rows 18 pixels high (the image list),
// columns 0-30, 30-110, 110-170, 170-200.
class XListCtrlTest : public ::testing::Test {
protected:
    // Every ASSERT here aborts the test when setup fails. The column indices 0 to 3 equal their
    // ids, so index and id can be swapped in these tests. The closing pump lets messages posted
    // during creation run before any test starts counting what the owner heard.
    void SetUp() override {
        ASSERT_TRUE(m_owner.CreateAt(300, 200));
        ASSERT_TRUE(m_list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL,
                                  RECT{0, 0, 220, 150}, &m_owner, 5));
        m_list.backgroundColor = kBack;
        m_list.textColor = kText;
        m_list.selectedBackgroundColor = kSelBack;
        ASSERT_EQ(m_list.AddColumn(kIdCol, CELL_STATIC, u"Id", 30), 0);
        ASSERT_EQ(m_list.AddColumn(kNameCol, CELL_EDIT, u"Name", 80), 1);
        ASSERT_EQ(m_list.AddColumn(kExeCol, CELL_FILEDIALOG, u"Program", 60), 2);
        ASSERT_EQ(m_list.AddColumn(kAutoCol, CELL_CHECKBOX, u"Auto", 30), 3);
        // Each row is appended, so its index equals i, and it gets the row id 100 + i. The check
        // of its Auto cell starts at 0, which the header-mark test counts from.
        for (int i = 0; i < 3; ++i) {
            const int row = m_list.InsertItem(i);
            ASSERT_EQ(row, i);
            ASSERT_TRUE(m_list.SetRowId(row, 100 + i));
            (*m_list.GetCells(row))[3].check = 0;
        }
        // SetItemText takes the column id, then the text, then the row id, which is the reverse
        // order of GetCellText(rowId, columnId).
        m_list.SetItemText(kNameCol, u"alpha", 100);
        m_list.SetItemText(kNameCol, u"Beta", 101);
        m_list.SetItemText(kNameCol, u"gamma", 102);
        platform::PumpUntilIdle();
    }
    // Packs client coordinates the way mouse messages carry them, x in the low word and y in the
    // high word.
    static LPARAM At(int x, int y) {
        return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y));
    }
    // Gives the vertical middle of a row. For example, row 1 gives kHeaderHeight + 18 + 9 =
    // kHeaderHeight + 27.
    static int RowY(int row) { return kHeaderHeight + row * 18 + 9; }
    // Sends only the button press, synchronously. The list's handler has run when this returns,
    // but anything it posts waits for a pump.
    void Click(int x, int y) { m_list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(x, y)); }
    // Addresses the key to the editor's window even when no edit is running, because the editor
    // stays created while hidden. m_swallowed keeps whether the list consumed the key.
    void Key(UINT vk) {
        MSG msg{};
        msg.hwnd = m_list.GetEditor()->GetSafeHwnd();
        msg.message = WM_KEYDOWN;
        msg.wParam = vk;
        m_swallowed = m_list.PreTranslateMessage(&msg) != FALSE;
    }

    Owner m_owner;
    CXListCtrl m_list;
    bool m_swallowed = false;
};

// Three kinds of column are refused: a negative id, a type of -1, and an id already in use.
TEST_F(XListCtrlTest, ColumnsAreRefusedWhenInvalidDuplicateOrBeyondTen) {
    EXPECT_EQ(m_list.AddColumn(-1, CELL_STATIC, u"", 10), -1);
    EXPECT_EQ(m_list.AddColumn(20, -1, u"", 10), -1);
    EXPECT_EQ(m_list.AddColumn(kNameCol, CELL_STATIC, u"", 10), -1);
    // Four columns exist already, so ids 10 to 15 land at indices 4 to 9 (id - 6), which brings
    // the total to ten.
    for (int id = 10; id < 16; ++id) {
        EXPECT_EQ(m_list.AddColumn(id, CELL_STATIC, u"", 1), id - 6);
    }
    EXPECT_EQ(m_list.GetColumnCount(), 10);
    EXPECT_EQ(m_list.AddColumn(16, CELL_STATIC, u"", 1), -1); // the eleventh
    // An id that was never added reads back with both type and index set to -1.
    EXPECT_EQ(m_list.GetColumn(16).type, -1);
    EXPECT_EQ(m_list.GetColumn(16).index, -1);
    EXPECT_EQ(m_list.GetColumn(kAutoCol).type, CELL_CHECKBOX);
    EXPECT_EQ(m_list.GetColumn(kAutoCol).index, 3);
    EXPECT_EQ(m_list.ColumnIdAt(1), kNameCol);
}

TEST_F(XListCtrlTest, CellsAreFoundByRowIdAndColumnIdAndSortIgnoringCase) {
    EXPECT_EQ(m_list.GetCellText(101, kNameCol), CString(u"Beta"));
    EXPECT_EQ(m_list.GetItemText(1, 1), CString(u"Beta")); // the list's own text follows
    EXPECT_EQ(m_list.GetCellText(999, kNameCol), CString());
    EXPECT_EQ(m_list.GetCellText(101, 42), CString());
    // SetItemText returns 0 when the row id (999) or the column id (42) is unknown, and it then
    // changes nothing.
    EXPECT_EQ(m_list.SetItemText(kNameCol, u"x", 999), 0);
    EXPECT_EQ(m_list.SetItemText(42, u"x", 101), 0);
    EXPECT_EQ(m_list.FindRow(102), 2);
    EXPECT_EQ(m_list.FindRow(7), -1);
    RECT row{};
    // Row 2 starts two 18-pixel rows below the header, so its top is kHeaderHeight + 36 and its
    // bottom is kHeaderHeight + 54.
    m_list.GetItemRect(2, &row, LVIR_BOUNDS); // 18-pixel rows below the header
    EXPECT_EQ(row.top, kHeaderHeight + 36);
    EXPECT_EQ(row.bottom, kHeaderHeight + 54);
    EXPECT_EQ(m_list.GetSelectedRow(), -1);

    // The sort ignores case. With the names BETA (100), alpha (101) and gamma (102), the order
    // becomes alpha, BETA, gamma, so row id 101 moves to index 0.
    m_list.SetItemText(kNameCol, u"BETA", 100);
    m_list.SetItemText(kNameCol, u"alpha", 101);
    m_list.SortByColumn(1);
    EXPECT_EQ(m_list.FindRow(101), 0);
    EXPECT_EQ(m_list.FindRow(100), 1);

    // Deleting index 0 removes row id 101. Index 5 is past the two rows that remain, so that
    // delete fails.
    EXPECT_TRUE(m_list.DeleteItem(0));
    EXPECT_FALSE(m_list.DeleteItem(5));
    EXPECT_EQ(m_list.FindRow(101), -1);
    m_list.DeleteAllItems(); // the rows' cells are freed (the sanitizer checks)
    EXPECT_EQ(m_list.GetItemCount(), 0);
    EXPECT_EQ(m_list.GetCells(0), nullptr);
}

TEST_F(XListCtrlTest, ASortedListKeepsItsRowsInTheOrderOfTheFirstColumn) {
    m_list.SetItemText(kIdCol, u"zeta", 100);
    m_list.SetItemText(kIdCol, u"Eta", 101);
    EXPECT_EQ(m_list.FindRow(100), 0); // not sorted: the rows stay where they were put
    // Once sorted is set, only a text change in the column at index 0 moves rows. With delta on
    // 102, Eta on 101 and zeta on 100, the case-blind order is 102, 101, 100.
    m_list.sorted = true;
    m_list.SetItemText(kIdCol, u"delta", 102);
    EXPECT_EQ(m_list.FindRow(102), 0);
    EXPECT_EQ(m_list.FindRow(101), 1);
    EXPECT_EQ(m_list.FindRow(100), 2);
    m_list.SetItemText(kIdCol, u"Alpha", 100);
    EXPECT_EQ(m_list.FindRow(100), 0);
    EXPECT_EQ(m_list.GetCellText(100, kNameCol), CString(u"alpha")); // whole rows move
    m_list.SetItemText(kNameCol, u"aaa", 102);                       // another column: no re-sort
    EXPECT_EQ(m_list.FindRow(102), 1);
}

// SetHeaderCheck gives column index 3 a header mark starting at 0. The mark turns 1 only when all
// rows are checked.
TEST_F(XListCtrlTest, CheckBoxClicksFlipTheCheckAndTheHeaderMarkFollows) {
    m_list.SetHeaderCheck(3, 0); // the column shows a mark
    m_list.SetCheck(100, 1);
    m_list.SetCheck(101, 1);
    EXPECT_EQ(m_list.GetHeaderCheck(3), 0);
    EXPECT_EQ(m_list.CountCheckedRows(3), 2);

    // The Auto column spans 170 to 200, centred at 185. At x 178 the click is 7 pixels off centre,
    // which is outside the box, so nothing changes and nothing is sent.
    Click(178, RowY(2)); // inside the column, outside the box around its centre
    EXPECT_EQ(m_list.GetCheck(102, kAutoCol), 0);
    EXPECT_TRUE(m_owner.heard.empty());

    // Checking row 102 makes all three rows checked, so the header mark becomes 1. The click also
    // selects the row, and GetSelectedRow reports its row id rather than its index.
    Click(185, RowY(2)); // the last unchecked row
    EXPECT_EQ(m_list.GetCheck(102, kAutoCol), 1);
    ASSERT_EQ(m_owner.heard.size(), 1u);
    EXPECT_EQ(m_owner.heard[0].message, WM_XLIST_CHECKCHANGED);
    EXPECT_EQ(m_owner.heard[0].row, 102);
    EXPECT_EQ(m_owner.heard[0].column, 3);
    EXPECT_EQ(m_owner.heard[0].checked, std::optional<bool>(true));
    EXPECT_EQ(m_list.GetHeaderCheck(3), 1);
    EXPECT_EQ(m_list.GetSelectedRow(), 102);

    // Unchecking row 100 leaves two of three rows checked, so the mark falls back to 0.
    Click(185, RowY(0));
    EXPECT_EQ(m_list.GetHeaderCheck(3), 0);
    EXPECT_EQ(m_owner.heard.back().checked, std::optional<bool>(false));

    // A disabled row takes no clicks, but the click on it is still reported.
    (*m_list.GetCells(1))[0].enabled = 0;
    m_owner.heard.clear();
    Click(185, RowY(1));
    EXPECT_EQ(m_list.GetCheck(101, kAutoCol), 1);
    EXPECT_TRUE(m_owner.heard.empty());

    // The row clicks are posted: they arrive once the queue runs.
    EXPECT_TRUE(m_owner.Of(WM_XLIST_ROWCLICK).empty());
    platform::PumpUntilIdle();
    const auto clicks = m_owner.Of(WM_XLIST_ROWCLICK);
    ASSERT_EQ(clicks.size(), 4u);
    EXPECT_EQ(static_cast<int>(clicks[0].first), 102);
    EXPECT_EQ(static_cast<int>(clicks[3].first), 101);
    // The rows end at kHeaderHeight + 54, so y 140 hits no row, and the click is posted with row
    // id -1.
    Click(100, 140); // below the rows
    platform::PumpUntilIdle();
    EXPECT_EQ(static_cast<int>(m_owner.Of(WM_XLIST_ROWCLICK).back().first), -1);
}

TEST_F(XListCtrlTest, InPlaceEditCommitsChangedTextsOnlyAndEscapeCancels) {
    // StartEdit takes a row index and a column id. It refuses an index with no row (7) and an
    // unknown column id (42).
    EXPECT_FALSE(m_list.StartEdit(7, kNameCol));
    EXPECT_FALSE(m_list.StartEdit(0, 42));
    ASSERT_TRUE(m_list.StartEdit(0, kNameCol));
    CXListEdit* editor = m_list.GetEditor();
    ASSERT_NE(editor->GetSafeHwnd(), nullptr);
    EXPECT_TRUE(editor->IsWindowVisible());
    // The editor takes a 20-character limit and the list's background colour, and it opens holding
    // the cell's current text.
    EXPECT_EQ(editor->GetLimitText(), 20u);
    EXPECT_EQ(editor->backgroundColor, kBack);
    CString text;
    editor->GetWindowText(text);
    EXPECT_EQ(text, CString(u"alpha"));

    // Return on an unchanged text ends the edit and consumes the key, but the owner hears no
    // WM_XLIST_EDITDONE.
    Key(VK_RETURN); // unchanged: nothing is sent
    EXPECT_TRUE(m_swallowed);
    EXPECT_FALSE(m_list.IsEditing());
    EXPECT_FALSE(editor->IsWindowVisible());
    EXPECT_TRUE(m_owner.heard.empty());

    ASSERT_TRUE(m_list.StartEdit(0, kNameCol));
    editor->SetWindowText(u"changed");
    // Escape throws away the typed text, so the cell keeps alpha and nothing is sent.
    Key(VK_ESCAPE);
    EXPECT_TRUE(m_swallowed);
    EXPECT_EQ(m_list.GetCellText(100, kNameCol), CString(u"alpha"));
    EXPECT_TRUE(m_owner.heard.empty());

    ASSERT_TRUE(m_list.StartEdit(1, kNameCol));
    editor->SetWindowText(u"Bravo");
    // Restarting the cell being edited keeps the typed Bravo. Starting a different cell first
    // commits Bravo, which gives one WM_XLIST_EDITDONE for row id 101 and column 1, and then opens
    // the new edit.
    EXPECT_TRUE(m_list.StartEdit(1, kNameCol)); // the same cell: the edit goes on
    EXPECT_TRUE(m_owner.heard.empty());
    EXPECT_TRUE(m_list.StartEdit(2, kNameCol)); // another cell commits the first
    ASSERT_EQ(m_owner.heard.size(), 1u);
    EXPECT_EQ(m_owner.heard[0].message, WM_XLIST_EDITDONE);
    EXPECT_EQ(m_owner.heard[0].row, 101);
    EXPECT_EQ(m_owner.heard[0].column, 1);
    EXPECT_EQ(m_owner.heard[0].text, u"Bravo");
    EXPECT_EQ(m_list.GetCellText(101, kNameCol), CString(u"Bravo"));
    EXPECT_TRUE(m_list.IsEditing());

    // A click on the list commits the running edit.
    editor->SetWindowText(u"Golf");
    // The click at x 50 in row 0 commits Golf into row 102, the cell being edited, and adds the
    // second EDITDONE.
    Click(50, RowY(0));
    EXPECT_FALSE(m_list.IsEditing());
    EXPECT_EQ(m_list.GetCellText(102, kNameCol), CString(u"Golf"));
    EXPECT_EQ(m_owner.heard.size(), 2u);

    // Space is swallowed outside an edit; other keys are not.
    Key(VK_SPACE);
    EXPECT_TRUE(m_swallowed);
    Key(VK_RETURN);
    EXPECT_FALSE(m_swallowed);
}

// A double click on the Name cell (x 50, an edit cell) opens the editor. One on the Id cell (x 10,
// static) sends WM_XLIST_ROWDBLCLK with the row id and column 0 instead.
TEST_F(XListCtrlTest, DoubleClicksEditTextCellsAndReportStaticCells) {
    m_list.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, At(50, RowY(1)));
    EXPECT_TRUE(m_list.IsEditing());
    // Ends the first edit so that the second double click starts with no edit open. Only one
    // notification is heard after this.
    m_list.EndEdit(false);
    m_list.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, At(10, RowY(2)));
    EXPECT_FALSE(m_list.IsEditing());
    ASSERT_EQ(m_owner.heard.size(), 1u);
    EXPECT_EQ(m_owner.heard[0].message, WM_XLIST_ROWDBLCLK);
    EXPECT_EQ(m_owner.heard[0].row, 102);
    EXPECT_EQ(m_owner.heard[0].column, 0);
}

TEST_F(XListCtrlTest, CellsAreDrawnInTheSkinColoursWithTheSelectedRowHighlighted) {
    // Row 1 is selected so that its cell draws on kSelBack. Its Name cell is also set bold.
    m_list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    (*m_list.GetCells(1))[1].bold = 1;
    // The object count is compared again at the end, which checks that drawing the cells leaves
    // behind no GDI objects.
    const size_t liveBefore = gdi::LiveObjectCount();
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // A white canvas differs from all three skin colours, so any pixel matching one of them was
    // painted by DrawCell.
    HBITMAP bitmap = widgettest::MakeSolidBitmap(220, 150, RGB(255, 255, 255));
    HGDIOBJ old = SelectObject(dc, ToGdiObj(bitmap));
    RECT cell{};
    ASSERT_TRUE(m_list.GetSubItemRect(0, 1, LVIR_BOUNDS, cell));
    m_list.DrawCell(dc, 0, 1, cell);
    RECT selected{};
    m_list.GetSubItemRect(1, 1, LVIR_BOUNDS, selected);
    m_list.DrawCell(dc, 1, 1, selected);
    // Background in the corners, text colour somewhere in the cell from 8 pixels on.
    EXPECT_EQ(GetPixel(dc, cell.left + 1, cell.top), kBack);
    EXPECT_EQ(GetPixel(dc, selected.left + 1, selected.top), kSelBack);
    int textPixels = 0;
    for (int y = cell.top; y < cell.bottom; ++y) {
        for (int x = cell.left; x < cell.right; ++x) {
            textPixels += GetPixel(dc, x, y) == kText ? 1 : 0;
            // The text starts after an 8-pixel left margin, so no text-coloured pixel may appear
            // in the first 8 columns of the cell.
            EXPECT_FALSE(x < cell.left + 8 && GetPixel(dc, x, y) == kText);
        }
    }
    EXPECT_GT(textPixels, 0);
    // A progress cell: frame and a bar of the percentage.
    (*m_list.GetCells(2))[2].progressCell = 1;
    (*m_list.GetCells(2))[2].progress = 50;
    RECT bar{};
    m_list.GetSubItemRect(2, 2, LVIR_BOUNDS, bar);
    m_list.DrawCell(dc, 2, 2, bar);
    EXPECT_EQ(GetPixel(dc, bar.left + 3, bar.top + 3), kSelBack);
    EXPECT_EQ(GetPixel(dc, bar.right - 3, bar.top + 3), kBack);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    EXPECT_EQ(gdi::LiveObjectCount(), liveBefore);
}

TEST_F(XListCtrlTest, ToolTipsShowCutTextsOfEditAndProgramCellsOnly) {
    const CString longText(u"a very long profile name that does not fit");
    m_list.SetItemText(kNameCol, longText.GetString(), 100);
    m_list.SetItemText(kExeCol, u"a_much_longer_program_name_than_fits.exe", 100);
    m_list.SetItemText(kIdCol, u"an identifier text far too wide", 100);
    RECT cell{};
    // The tool id is ((row << 10) | column) + 1, so row 0, column 1 gives 2. The rectangle is
    // filled with the cell's bounds, which start at x 30.
    const int nameTool = m_list.ToolHitTest(CPoint(50, RowY(0)), &cell);
    EXPECT_EQ(nameTool, ((0 << 10) | 1) + 1);
    EXPECT_EQ(cell.left, 30);
    EXPECT_EQ(m_list.ToolTipText(nameTool), longText);
    EXPECT_EQ(m_list.ToolTipText(m_list.ToolHitTest(CPoint(120, RowY(0)), nullptr)),
              CString(u"a_much_longer_program_name_than_fits.exe"));
    // The Id column is static, so its over-long text gets no tip. Beta fits its cell, so its tip
    // text is empty too. A point below the rows gives no tool at all, which is -1.
    EXPECT_EQ(m_list.ToolTipText(m_list.ToolHitTest(CPoint(10, RowY(0)), nullptr)), CString());
    EXPECT_EQ(m_list.ToolTipText(m_list.ToolHitTest(CPoint(50, RowY(1)), nullptr)),
              CString()); // "Beta" fits
    EXPECT_EQ(m_list.ToolHitTest(CPoint(50, 140), nullptr), -1);
    // A text of 200 W's is cut to 80 UTF-16 units in the tip.
    const std::u16string huge(200, u'W');
    m_list.SetItemText(kNameCol, huge.c_str(), 101);
    EXPECT_EQ(m_list.ToolTipText(m_list.ToolHitTest(CPoint(50, RowY(1)), nullptr)).GetLength(), 80);
    // An emoji across the 80th unit is left out whole, not cut in half.
    const std::u16string emoji = std::u16string(79, u'W') + u"\U0001F600" + u"WWWW";
    m_list.SetItemText(kNameCol, emoji.c_str(), 101);
    EXPECT_EQ(std::u16string(
                  m_list.ToolTipText(m_list.ToolHitTest(CPoint(50, RowY(1)), nullptr)).GetString()),
              std::u16string(79, u'W'));
}

TEST_F(XListCtrlTest, ChoiceCellsOpenADropDownWhoseEntryKeysAndReturnChoose) {
    RegisterWidgetMessages();
    // Under the virtual clock, timers fire only when the test advances it.
    platform::ScopedVirtualClock clock;
    CStringArray choices;
    for (const char16_t* text : {u"Low", u"", u"Medium", u"High", u"Maximum"}) {
        choices.Add(CString(text));
    }
    // The cell keeps a pointer to the local choices array, so the test sets that pointer back to
    // null before the array goes out of scope. defaultChoice 2 selects Medium.
    ListCellInfo& cell = (*m_list.GetCells(1))[2];
    cell.choice = 1;
    cell.choices = &choices;
    cell.defaultChoice = 2;
    // Selecting the row and pumping lets the cell show its default choice. No drop-down is created
    // yet.
    m_list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    platform::PumpUntilIdle();
    EXPECT_EQ(m_list.GetCellText(101, kExeCol), CString(u"Medium")); // the default choice
    EXPECT_EQ(m_list.GetComboList(), nullptr);

    Click(120, RowY(1)); // left of the arrow square: nothing opens
    EXPECT_FALSE(m_list.IsComboOpen());
    // The arrow square covers the rightmost 18 pixels of 110 to 170, which is x 152 to 170. So x
    // 165 opens the drop-down and x 120 does not.
    Click(165, RowY(1)); // the arrow square (18 pixels at the right of 110-170)
    EXPECT_TRUE(m_list.IsComboOpen());
    EXPECT_EQ(cell.open, 1);
    // The click only sets the cell's open flag. The drop-down window is created when the open cell
    // is drawn, which is why a pump is needed first.
    platform::PumpUntilIdle(); // drawing the open cell makes the drop-down
    CXComboList* combo = m_list.GetComboList();
    ASSERT_NE(combo, nullptr);
    // With the empty choice left out, the entries are Low, Medium, High and Maximum, so Medium
    // sits at index 1.
    EXPECT_EQ(combo->list.GetCount(), 4);  // the empty choice is left out
    EXPECT_EQ(combo->list.GetCurSel(), 1); // "Medium"

    // Routes a key through the drop-down's PreTranslateMessage and returns whether it was
    // consumed.
    const auto key = [&](UINT vk) {
        MSG msg{};
        msg.hwnd = combo->list.GetSafeHwnd();
        msg.message = WM_KEYDOWN;
        msg.wParam = vk;
        return combo->PreTranslateMessage(&msg) != FALSE;
    };
    EXPECT_TRUE(key(VK_DOWN));
    EXPECT_EQ(combo->list.GetCurSel(), 2);
    // After 60 ms on the clock, the cell text follows the selection to High and the same drop-down
    // stays open.
    clock.Advance(60);
    platform::PumpUntilIdle();
    EXPECT_EQ(m_list.GetCellText(101, kExeCol), CString(u"High")); // follows, stays open
    EXPECT_EQ(m_list.GetComboList(), combo);
    // End selects index 3, and Down stays at 3. Typing L searches forward from 3, wraps past the
    // end, and stops at Low, index 0.
    EXPECT_TRUE(key(VK_END));
    EXPECT_TRUE(key(VK_DOWN)); // clamped at the last entry
    EXPECT_EQ(combo->list.GetCurSel(), 3);
    EXPECT_TRUE(key('L')); // the next entry starting with L, wrapping
    EXPECT_EQ(combo->list.GetCurSel(), 0);
    // Return takes Low. Once the clock runs, the drop-down is destroyed and the cell's open flag
    // is cleared.
    EXPECT_TRUE(key(VK_RETURN));
    clock.Advance(60);
    platform::PumpUntilIdle();
    EXPECT_EQ(m_list.GetCellText(101, kExeCol), CString(u"Low"));
    EXPECT_EQ(m_list.GetComboList(), nullptr); // closed
    EXPECT_EQ(cell.open, 0);
    EXPECT_FALSE(m_list.IsComboOpen());

    // Opened again, the drop-down closes once the cursor is outside it.
    Click(165, RowY(1));
    platform::PumpUntilIdle();
    ASSERT_NE(m_list.GetComboList(), nullptr);
    // The cursor moves to screen point 290, 190, away from the drop-down. After 110 ms the
    // drop-down closes without taking the current entry.
    SetCursorPos(290, 190);
    clock.Advance(110);
    platform::PumpUntilIdle();
    EXPECT_EQ(m_list.GetComboList(), nullptr);
    EXPECT_EQ(cell.open, 0);
    EXPECT_EQ(m_list.GetCellText(101, kExeCol), CString(u"Low")); // nothing taken

    // Escape closes it and ends the choice without taking the selected entry.
    Click(165, RowY(1));
    platform::PumpUntilIdle();
    combo = m_list.GetComboList();
    ASSERT_NE(combo, nullptr);
    // Maximum is selected but Escape discards it, so the cell keeps Low.
    combo->list.SetCurSel(3);
    EXPECT_TRUE(key(VK_ESCAPE));
    clock.Advance(60);
    platform::PumpUntilIdle();
    EXPECT_EQ(m_list.GetComboList(), nullptr);
    EXPECT_EQ(cell.open, 0);
    EXPECT_FALSE(m_list.IsComboOpen());
    EXPECT_EQ(m_list.GetCellText(101, kExeCol), CString(u"Low"));
    cell.choices = nullptr;
}

TEST_F(XListCtrlTest, RowMenuEntriesArePassedOnToTheOwner) {
    DialogTemplate dialog;
    dialog.style = WS_POPUP | WS_VISIBLE;
    // The menu panel is created from this popup template, which is registered and made
    // CListPanel's default.
    RegisterDialogTemplate(kMenuTemplate, dialog);
    CListPanel::DefaultTemplateId() = kMenuTemplate;
    CListPanelItem menu(100, 60);
    menu.parent = &m_owner;
    menu.SetEntries({{u"$AssignApplication", nullptr},
                     {u"$UnassignApplication", nullptr},
                     {u"$Delete", nullptr}});
    // The list keeps a pointer to the local menu, and that pointer is cleared before the test
    // ends.
    m_list.rowMenu = &menu;
    {
        // With the answer 2, the owner hears the third entry's text, $Delete, for row id 102. The
        // block limits the answer to this one right click.
        MenuAnswer answer(2);
        m_list.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, At(50, RowY(2)));
        platform::PumpUntilIdle();
    }
    ASSERT_EQ(m_owner.heard.size(), 1u);
    EXPECT_EQ(m_owner.heard[0].message, WM_XLIST_COMMAND);
    EXPECT_EQ(m_owner.heard[0].row, 102);
    EXPECT_EQ(m_owner.heard[0].text, u"$Delete");
    {
        // A menu closed without a choice still sends WM_XLIST_COMMAND, but with an empty text.
        MenuAnswer answer(-1); // closed without a choice: an empty command
        m_list.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, At(50, RowY(2)));
        platform::PumpUntilIdle();
    }
    ASSERT_EQ(m_owner.heard.size(), 2u);
    EXPECT_EQ(m_owner.heard[1].text, u"");
    // A right click below the rows opens no menu, so the heard list stays at two entries.
    m_list.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, At(50, 140)); // no row: no menu
    EXPECT_EQ(m_owner.heard.size(), 2u);
    m_list.rowMenu = nullptr;
}

} // namespace

TEST_F(XListCtrlTest, CutOffCellTextsPopUpInTheCellTip) {
    // The headless display produces real mouse moves. The loop filter passes each message through
    // WalkPreTranslateTree, so the cell tip gets to see the list's mouse messages.
    platform::HeadlessDisplay display{300, 200};
    platform::ScopedVirtualClock clock;
    const std::function<bool(MSG&)> preTranslate = [](MSG& msg) {
        return WalkPreTranslateTree(nullptr, &msg) != FALSE;
    };
    platform::ScopedLoopFilter loop(platform::LoopFilter{nullptr, &preTranslate});
    const CString longText(u"a very long profile name that does not fit");
    m_list.SetItemText(kNameCol, longText.GetString(), 100);
    m_owner.SetActiveWindow();
    const auto advance = [&](std::uint64_t ms) {
        clock.Advance(ms);
        platform::PumpUntilIdle();
    };
    // The pointer rests on row 0's Name cell. After 600 ms on the virtual clock, the tip is shown
    // with the full text of the cut-off cell.
    display.MoveMouse(50, RowY(0));
    advance(600);
    const HWND tip = m_list.cellTip.GetSafeHwnd();
    ASSERT_NE(tip, nullptr);
    ASSERT_TRUE(IsWindowVisible(tip));
    CString shown;
    // Tool id 2 is row 0, column 1, by the ((row << 10) | column) + 1 encoding.
    m_list.cellTip.GetText(shown, &m_list, ((0 << 10) | 1) + 1);
    EXPECT_EQ(shown, longText);
    // A cell whose text fits ("Beta") has no tip: the shown one goes.
    display.MoveMouse(50, RowY(1));
    advance(600);
    EXPECT_FALSE(IsWindowVisible(tip));
    EXPECT_EQ(m_list.cellTip.GetToolCount(), 0);
}

TEST_F(XListCtrlTest, AnInPlaceEditShowsTheNameSelectedAndTypingReplacesIt) {
    platform::HeadlessDisplay display{300, 200, RGB(0, 0, 0)};
    const std::function<bool(MSG&)> preTranslate = [](MSG& msg) {
        return WalkPreTranslateTree(nullptr, &msg) != FALSE;
    };
    platform::ScopedLoopFilter loop(platform::LoopFilter{nullptr, &preTranslate});
    m_owner.SetActiveWindow();
    // The display works in screen coordinates, so the client point of row 1's Name cell is
    // converted before the double click.
    POINT at{50, RowY(1)};
    m_list.ClientToScreen(&at);
    display.DoubleClick(static_cast<int>(at.x), static_cast<int>(at.y));
    ASSERT_TRUE(m_list.IsEditing());
    // The whole name shows selected, in the desktop's highlight colour.
    RECT box{};
    ::GetWindowRect(m_list.GetEditor()->GetSafeHwnd(), &box);
    // The test counts pixels of the highlight colour inside the editor's window. More than 40 such
    // pixels shows that the whole name is drawn selected.
    const gdi::Bitmap& screen = display.Composite();
    int highlighted = 0;
    for (LONG y = box.top; y < box.bottom; ++y) {
        for (LONG x = box.left; x < box.right; ++x) {
            highlighted +=
                screen.GetColor(static_cast<int>(x), static_cast<int>(y)) == RGB(0, 120, 215) ? 1
                                                                                              : 0;
        }
    }
    EXPECT_GT(highlighted, 40);
    // The Z key replaces the selected Beta with z, and Return commits it to row id 101.
    display.PressKey('Z');
    display.PressKey(VK_RETURN);
    EXPECT_FALSE(m_list.IsEditing());
    EXPECT_EQ(m_list.GetCellText(101, kNameCol), CString(u"z"));
}

TEST_F(XListCtrlTest, HeaderItemsDrawTheirOwnBitmapAtTheRight) {
    const COLORREF mark = RGB(250, 0, 250);
    HDC screen = GetDC(nullptr);
    // The 10-by-10 picture is filled with mark. The 220-by-20 canvas takes the header's drawing.
    HBITMAP picture = CreateCompatibleBitmap(screen, 10, 10);
    HBITMAP canvas = CreateCompatibleBitmap(screen, 220, 20);
    ReleaseDC(nullptr, screen);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, ToGdiObj(picture));
    RECT all{0, 0, 10, 10};
    HBRUSH brush = CreateSolidBrush(mark);
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    // Selecting the canvas deselects the picture from the DC. A bitmap can be selected into only
    // one DC at a time, so the header can then use the picture.
    SelectObject(dc, ToGdiObj(canvas));

    HDITEMW item;
    item.mask = HDI_BITMAP | HDI_FORMAT;
    item.fmt = HDF_BITMAP;
    item.hbm = picture;
    // Only the Name item, at 30 to 110, gets the bitmap. DrawItems paints every header item onto
    // the canvas.
    m_list.header.SetItem(1, &item); // "Name", 30..110
    m_list.header.DrawItems(dc);
    // The picture's right edge sits 2 pixels in from 110, and its centre is 5 pixels further left,
    // at x 103. The centre row is y 10 of the 20-pixel header. x 40 is at the left of the Name
    // item, and x 163 is in Program, which has no bitmap.
    EXPECT_EQ(GetPixel(dc, 110 - 2 - 5, 10), mark); // at the right, centred
    EXPECT_NE(GetPixel(dc, 30 + 10, 10), mark);
    EXPECT_NE(GetPixel(dc, 170 - 2 - 5, 10), mark); // other items have none

    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(canvas);
    DeleteObject(picture);
}

TEST_F(XListCtrlTest, ChoiceDropDownHasItsOwnScrollBar) {
    platform::HeadlessDisplay display{300, 200, RGB(0, 0, 0)};
    CXComboList combo(&m_list);
    // Nine entries do not fit in a 50-pixel-high popup, so the drop-down shows its own scroll bar.
    ASSERT_TRUE(combo.CreatePopup(RECT{100, 50, 200, 100}, &m_list));
    for (const char16_t* text : {u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9"}) {
        combo.list.AddString(text);
    }
    combo.list.SetCurSel(0);
    combo.ShowList();
    platform::PumpUntilIdle();
    // The parts are the up arrow, thumb and down arrow rectangles, in the drop-down's client
    // coordinates.
    const CXComboList::ScrollParts parts = combo.GetScrollParts();
    RECT client{};
    combo.GetClientRect(&client);
    EXPECT_EQ(parts.up.right, client.right - 1); // the 11-pixel strip at the right
    EXPECT_EQ(parts.up.right - parts.up.left, CXComboList::kScrollBarWidth);
    // A thumb shorter than the track between the arrows means there is room to scroll.
    EXPECT_LT(parts.thumb.bottom - parts.thumb.top, parts.down.top - parts.up.bottom);
    POINT thumb{(parts.thumb.left + parts.thumb.right) / 2, parts.thumb.top + 1};
    combo.ClientToScreen(&thumb);
    EXPECT_EQ(display.ScreenPixel(thumb.x, thumb.y), kText); // drawn in the list's colours

    // A click below the thumb scrolls a page, one on the up arrow a line back.
    SCROLLINFO info;
    info.fMask = SIF_ALL;
    GetScrollInfo(combo.m_hWnd, SB_VERT, &info);
    const int page = static_cast<int>(info.nPage);
    ASSERT_GE(page, 1);
    combo.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(parts.up.left + 5, parts.down.top - 1));
    GetScrollInfo(combo.m_hWnd, SB_VERT, &info);
    EXPECT_EQ(info.nPos, page);
    EXPECT_GT(combo.GetScrollParts().thumb.top, parts.thumb.top);
    // The up arrow steps back one line, to page - 1.
    combo.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(parts.up.left + 5, parts.up.top + 2));
    GetScrollInfo(combo.m_hWnd, SB_VERT, &info);
    EXPECT_EQ(info.nPos, page - 1);
    // The wheel (given to the focused entry list) scrolls three entries a notch, held in range.
    display.Wheel(1);
    GetScrollInfo(combo.m_hWnd, SB_VERT, &info);
    EXPECT_EQ(info.nPos, std::max(page - 4, 0));
    // Five notches down would move 15 entries, but the position is held at the last page, nMax -
    // nPage + 1.
    display.Wheel(-5);
    GetScrollInfo(combo.m_hWnd, SB_VERT, &info);
    EXPECT_EQ(info.nPos, info.nMax - static_cast<int>(info.nPage) + 1); // the last page
    combo.DestroyWindow();
}

TEST_F(XListCtrlTest, ChoiceDropDownThumbIsDraggedAndTheListFollows) {
    platform::HeadlessDisplay display{300, 200, RGB(0, 0, 0)};
    CXComboList combo(&m_list);
    ASSERT_TRUE(combo.CreatePopup(RECT{100, 20, 200, 140}, &m_list));
    for (int i = 0; i < 40; ++i) {
        combo.list.AddString(std::u16string(1, static_cast<char16_t>(u'A' + i % 26)).c_str());
    }
    combo.list.SetCurSel(0);
    combo.ShowList();
    platform::PumpUntilIdle();
    SCROLLINFO info;
    info.fMask = SIF_ALL;
    GetScrollInfo(combo.m_hWnd, SB_VERT, &info);
    // span is the largest top index with 40 entries and page entries visible.
    const int span = 40 - static_cast<int>(info.nPage);
    ASSERT_GT(span, 1);
    const CXComboList::ScrollParts start = combo.GetScrollParts();
    const int x = static_cast<int>(start.thumb.left) + 5;
    const int grabY = static_cast<int>(start.thumb.top) + 2;
    // travel is how far the thumb's top can move: the track between the arrows minus the thumb's
    // height.
    const int travel = static_cast<int>(start.down.top - start.up.bottom) -
                       static_cast<int>(start.thumb.bottom - start.thumb.top);
    ASSERT_GT(travel, 0);
    const auto move = [&](int y) { combo.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, At(x, y)); };
    const auto position = [&] {
        GetScrollInfo(combo.m_hWnd, SB_VERT, &info);
        return info.nPos;
    };

    // A press on the thumb starts the drag and captures the mouse, but it does not scroll.
    combo.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(x, grabY));
    EXPECT_TRUE(combo.IsDraggingThumb());
    EXPECT_EQ(GetCapture(), combo.m_hWnd);
    EXPECT_EQ(position(), 0); // a press on the thumb scrolls nothing

    // Half the travel down: the list's top row is half the span down.
    move(grabY + travel / 2);
    EXPECT_NEAR(position(), span / 2, 1);
    EXPECT_EQ(combo.list.GetTopIndex(), position());
    // Far below the bar: the last page, the thumb at the bottom of its track.
    move(grabY + 1000);
    EXPECT_EQ(position(), span);
    EXPECT_EQ(combo.list.GetTopIndex(), span);
    EXPECT_EQ(combo.GetScrollParts().thumb.bottom, start.down.top);
    // Far above: back at the top.
    move(-500);
    EXPECT_EQ(position(), 0);
    EXPECT_EQ(combo.list.GetTopIndex(), 0);
    EXPECT_EQ(combo.GetScrollParts().thumb.top, start.up.bottom);

    move(grabY + travel / 4);
    const int dropped = position();
    EXPECT_GT(dropped, 0);
    // The release ends the drag and the capture. Later moves, even with MK_LBUTTON, no longer
    // scroll.
    combo.SendMessage(WM_LBUTTONUP, 0, At(x, grabY + travel / 4));
    EXPECT_FALSE(combo.IsDraggingThumb());
    EXPECT_NE(GetCapture(), combo.m_hWnd);
    move(grabY + 1000); // after the release the thumb stays where it was let go
    EXPECT_EQ(position(), dropped);
    EXPECT_EQ(combo.list.GetTopIndex(), dropped);
    combo.DestroyWindow();
}

TEST_F(XListCtrlTest, ChoiceStaysOpenWhileItsThumbIsDraggedOutsideTheDropDown) {
    RegisterWidgetMessages();
    platform::ScopedVirtualClock clock;
    CStringArray choices;
    // Thirty entries give the drop-down a thumb that can be dragged.
    for (int i = 0; i < 30; ++i) {
        choices.Add(CString(std::u16string(1, static_cast<char16_t>(u'A' + i % 26)).c_str()));
    }
    ListCellInfo& cell = (*m_list.GetCells(1))[2];
    cell.choice = 1;
    cell.choices = &choices;
    m_list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    platform::PumpUntilIdle();
    Click(165, RowY(1));
    platform::PumpUntilIdle();
    CXComboList* combo = m_list.GetComboList();
    ASSERT_NE(combo, nullptr);
    const RECT thumb = combo->GetScrollParts().thumb;
    combo->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON,
                       At((thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2));
    ASSERT_TRUE(combo->IsDraggingThumb());
    // With the cursor outside, the 110 ms check does not close the drop-down while its thumb is
    // being dragged.
    SetCursorPos(290, 190);
    clock.Advance(110);
    platform::PumpUntilIdle();
    EXPECT_EQ(m_list.GetComboList(), combo); // held: still open
    EXPECT_TRUE(m_list.IsComboOpen());
    // After the release, the next check finds the cursor still outside and ends the choice.
    combo->SendMessage(WM_LBUTTONUP, 0, At(0, 0));
    clock.Advance(110);
    platform::PumpUntilIdle();
    EXPECT_EQ(m_list.GetComboList(), nullptr); // released outside: the choice ends
    EXPECT_EQ(cell.open, 0);
    cell.choices = nullptr;
}

TEST_F(XListCtrlTest, AClickElsewhereInTheListEndsAnOpenChoice) {
    RegisterWidgetMessages();
    platform::ScopedVirtualClock clock;
    CStringArray choices;
    for (const char16_t* text : {u"Low", u"Medium", u"High"}) {
        choices.Add(CString(text));
    }
    ListCellInfo& cell = (*m_list.GetCells(1))[2];
    cell.choice = 1;
    cell.choices = &choices;
    m_list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    platform::PumpUntilIdle();

    // Another row: the drop-down goes and the choice ends, taking nothing.
    Click(165, RowY(1));
    platform::PumpUntilIdle();
    ASSERT_NE(m_list.GetComboList(), nullptr);
    m_list.GetComboList()->list.SetCurSel(2);
    Click(50, RowY(0));
    platform::PumpUntilIdle();
    EXPECT_EQ(m_list.GetComboList(), nullptr);
    EXPECT_FALSE(m_list.IsComboOpen());
    EXPECT_EQ(cell.open, 0);
    // Selected again later, the row does not bring the drop-down back by itself.
    m_list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    platform::PumpUntilIdle();
    EXPECT_EQ(m_list.GetComboList(), nullptr);
    EXPECT_EQ(m_list.GetCellText(101, kExeCol), CString(u"Low"));

    // The text part of the open cell itself ends it too; its arrow opens it again.
    Click(165, RowY(1));
    platform::PumpUntilIdle();
    ASSERT_NE(m_list.GetComboList(), nullptr);
    // x 120 is in the open cell but left of its arrow square (152 to 170), so the click closes the
    // drop-down. The next arrow click opens it again.
    Click(120, RowY(1));
    platform::PumpUntilIdle();
    EXPECT_EQ(m_list.GetComboList(), nullptr);
    EXPECT_FALSE(m_list.IsComboOpen());
    Click(165, RowY(1));
    platform::PumpUntilIdle();
    EXPECT_NE(m_list.GetComboList(), nullptr);
    EXPECT_TRUE(m_list.IsComboOpen());
    cell.choices = nullptr;
}

TEST_F(XListCtrlTest, ChoiceDropDownKeysBringTheEntryIntoViewAndTheThumbFollows) {
    platform::HeadlessDisplay display{300, 200, RGB(0, 0, 0)};
    CXComboList combo(&m_list);
    ASSERT_TRUE(combo.CreatePopup(RECT{100, 20, 200, 140}, &m_list));
    for (int i = 0; i < 40; ++i) {
        combo.list.AddString(std::u16string(1, static_cast<char16_t>(u'A' + i % 26)).c_str());
    }
    combo.list.SetCurSel(0);
    combo.ShowList();
    platform::PumpUntilIdle();
    SCROLLINFO info;
    info.fMask = SIF_ALL;
    GetScrollInfo(combo.m_hWnd, SB_VERT, &info);
    const int page = static_cast<int>(info.nPage);
    ASSERT_GT(page, 1);
    ASSERT_LT(page, 40);
    const CXComboList::ScrollParts start = combo.GetScrollParts();
    const auto key = [&](UINT vk) {
        MSG msg{};
        msg.hwnd = combo.list.GetSafeHwnd();
        msg.message = WM_KEYDOWN;
        msg.wParam = vk;
        combo.PreTranslateMessage(&msg);
    };
    const auto shows = [&](int entry) {
        const int top = combo.list.GetTopIndex();
        return entry >= top && entry < top + page;
    };

    for (int i = 0; i < page - 1; ++i) {
        key(VK_DOWN);
    }
    EXPECT_EQ(combo.list.GetTopIndex(), 0); // still on the first page: nothing scrolls
    key(VK_DOWN);
    EXPECT_EQ(combo.list.GetCurSel(), page);
    EXPECT_TRUE(shows(page));
    EXPECT_EQ(combo.list.GetTopIndex(), 1);
    key(VK_END);
    EXPECT_TRUE(shows(39));
    EXPECT_EQ(combo.GetScrollParts().thumb.bottom, start.down.top); // the thumb at the bottom
    key(VK_HOME);
    EXPECT_EQ(combo.list.GetTopIndex(), 0);
    EXPECT_EQ(combo.GetScrollParts().thumb.top, start.up.bottom);
    key(VK_NEXT);
    key(VK_NEXT);
    EXPECT_TRUE(shows(combo.list.GetCurSel()));
    combo.DestroyWindow();
}

TEST_F(XListCtrlTest, OpeningAnotherChoiceCellEndsTheOpenOne) {
    RegisterWidgetMessages();
    platform::ScopedVirtualClock clock;
    CStringArray choices;
    for (const char16_t* text : {u"Low", u"Medium", u"High"}) {
        choices.Add(CString(text));
    }
    // The Name cell's arrow square covers 92 to 110, and the Program cell's covers 152 to 170.
    ListCellInfo& name = (*m_list.GetCells(1))[1];    // 30..110
    ListCellInfo& program = (*m_list.GetCells(1))[2]; // 110..170
    for (ListCellInfo* cell : {&name, &program}) {
        cell->choice = 1;
        cell->choices = &choices;
    }
    m_list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    platform::PumpUntilIdle();
    Click(165, RowY(1));
    platform::PumpUntilIdle();
    ASSERT_NE(m_list.GetComboList(), nullptr);
    // x 105 is in Name's arrow square. Opening Name closes Program, and the new drop-down's left
    // edge lines up with the screen x of client point 30.
    Click(105, RowY(1)); // the arrow square of the other choice cell
    platform::PumpUntilIdle();
    EXPECT_EQ(program.open, 0);
    EXPECT_EQ(name.open, 1);
    CXComboList* combo = m_list.GetComboList();
    ASSERT_NE(combo, nullptr);
    RECT popup{};
    combo->GetWindowRect(&popup);
    POINT cellLeft{30, 0};
    m_list.ClientToScreen(&cellLeft);
    EXPECT_EQ(popup.left, cellLeft.x); // the drop-down of the cell just opened
    // Clears both cells' pointers to the local array before the array is destroyed.
    name.choices = nullptr;
    program.choices = nullptr;
}

/*
 * Implements the list control a list panel shows as its pop-up. CreateList fills it from the entry
 * list (sorted by text when asked), sizes its rows from the panel's font, puts an optional skinned
 * scroll bar to its right, and takes focus and the mouse capture. The hovered row is kept as the
 * list's only selected row; mouse moves, the wheel and keys change it, and a left click chooses
 * it, first running the entry's second-level list when it has one. The choice is not reported at
 * once: a close timer later posts the sub-list's choice and the row's entry index to the panel,
 * while a right click or a lost focus reports no row. Each row's item data is its index in the
 * entry list, so sorting never loses the link from a row to its entry.
 */
#include "gui/ListPanelList.h"

#include "gui/LangTable.h"
#include "gui/ListPanel.h"
#include "gui/ListPanelItem.h"
#include "gui/MemDC.h"
#include "gui/WidgetMessages.h"
#include "platform/base/WideChar.h"
#include "platform/gdi/Gdi.h"
#include "platform/ui/ScrollBar.h"

#include <algorithm>
#include <cstdlib>

// The scroll bar, created with a pointer to this list, is released first; then the list's own
// window is destroyed if it still exists.
CListPanelList::~CListPanelList() {
    scrollBar.reset();
    if (m_hWnd != nullptr) {
        DestroyWindow();
    }
}

// Every per-popup field is reset, so a list used again starts with nothing hovered, chosen or
// pressed. The list is narrowed by the scroll bar's width, and the bar fills the strip to its
// right.
BOOL CListPanelList::CreateList(CListPanel* owner, const DropdownEntryList* entryList,
                                bool sortedRows, int left, int top, int right, int bottom) {
    panel = owner;
    m_entries = entryList;
    sorted = sortedRows;
    hoverRow = -1;
    subChoice = -1;
    pressed = false;
    rowHeight = kDefaultRowHeight;

    // A negative width from the panel counts as no bar: the list keeps its full width and gets
    // LVS_NOSCROLL.
    const int barWidth = std::max(panel->scrollBarWidth, 0);
    DWORD style = WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | LVS_NOCOLUMNHEADER;
    if (barWidth == 0) {
        style |= LVS_NOSCROLL;
    }
    if (!Create(style, RECT{left, top, right - barWidth, bottom}, panel, 0)) {
        return FALSE;
    }
    // The list's flat scroll bars are disabled in both directions; the skinned bar shows the
    // position instead.
    InitializeFlatSB(m_hWnd);
    FlatSB_EnableScrollBar(m_hWnd, SB_BOTH, ESB_DISABLE_BOTH);

    if (panel->font != nullptr) {
        SetFont(panel->font);
    }
    SetTextColor(panel->textColor);
    // The one column spans the list minus the panel's border width, so row text stops before the
    // border strip CustomDraw paints at the right edge.
    InsertColumn(0, u"", LVCFMT_LEFT, right - barWidth - left - panel->borderWidth);
    rowHeight = RowHeightFor(panel->font);

    if (barWidth > 0) {
        scrollBar = std::make_unique<CVScrollBar>(barWidth, this);
        // When the bar's window cannot be created the list goes on without a bar; the later uses
        // of scrollBar check it for null.
        if (scrollBar->Create(u"", WS_CHILD | WS_VISIBLE | SS_NOTIFY,
                              RECT{right - barWidth, top, right, bottom}, panel, 0xFFFF)) {
            scrollBar->backgroundColor = panel->backgroundColor;
            scrollBar->borderColor = panel->borderColor;
            scrollBar->borderWidth = panel->borderWidth;
            scrollBar->SetBitmaps(panel->scrollTop, panel->scrollBottom, panel->scrollArrowUp,
                                  panel->scrollArrowDown, panel->scrollSpin, panel->scrollThumb);
        } else {
            scrollBar.reset();
        }
    }
    FillItems(this, m_entries);
    RefreshScrollBar();
    // The row under a resting pointer is highlighted from the start.
    ::GetCursorPos(&m_lastPointer);
    POINT inList = m_lastPointer;
    ScreenToClient(&inList);
    SetHoverRow(RowAt(CPoint(inList.x, inList.y)));
    // Focus and capture bring keys and clicks from anywhere on the screen: a click outside the
    // rows finds no row through RowAt and is reported as none.
    SetFocus();
    SetCapture();
    return TRUE;
}

// Rows are inserted in entry order, each with its entry index as item data; sorting then reorders
// rows by the entries' text read through those indices, so RowId still maps a row back to its
// entry. A null list does nothing and a null entry list leaves the list empty.
void CListPanelList::FillItems(CListCtrl* list, const DropdownEntryList* entryList) {
    if (list == nullptr) {
        return;
    }
    list->DeleteAllItems();
    if (entryList == nullptr) {
        return;
    }
    for (size_t i = 0; i < entryList->size(); ++i) {
        const int row = static_cast<int>(i);
        list->InsertItem(row, (*entryList)[i].text.GetString());
        list->SetItemData(row, i);
    }
    if (sorted) {
        list->SortItems(&CListPanelList::CompareItemText, reinterpret_cast<DWORD_PTR>(entryList));
    }
}

// Sort callback: the first two values are two rows' item data (entry indices) and the third is the
// entry list. Texts compare without case; a missing list or an index past the end compares equal.
int CListPanelList::CompareItemText(LPARAM first, LPARAM second, LPARAM entryList) {
    const auto* entries = reinterpret_cast<const DropdownEntryList*>(entryList);
    const auto a = static_cast<size_t>(first);
    const auto b = static_cast<size_t>(second);
    if (entries == nullptr || a >= entries->size() || b >= entries->size()) {
        return 0;
    }
    return wcsicmp((*entries)[a].text.GetString(), (*entries)[b].text.GetString());
}

// lfHeight may be negative when it gives a character height, so its magnitude is used: -14 and 14
// both give rows of 15 pixels. Without a font, or when its log font cannot be read, the default
// height applies.
int CListPanelList::RowHeightFor(CFont* font) {
    LOGFONTW logFont;
    if (font != nullptr && font->GetLogFont(&logFont) != 0) {
        return std::abs(static_cast<int>(logFont.lfHeight)) + 1;
    }
    return kDefaultRowHeight;
}

// Maps a row to the entry index kept as its item data; a row outside the list, such as a hover row
// of -1, gives -1.
int CListPanelList::RowId(int row) const {
    if (row < 0 || row >= GetItemCount()) {
        return -1;
    }
    return static_cast<int>(GetItemData(row));
}

// The capture sends the list mouse messages meant for the bar: points in the strip right of the
// client area, as wide as the bar and as high as the list, are posted to the bar in its own
// coordinates, so x = client.right + 3 reaches the bar at x = 3. Returns whether the message went
// to the bar.
bool CListPanelList::ForwardToScrollBar(UINT message, UINT flags, CPoint point) {
    if (scrollBar == nullptr || scrollBar->m_hWnd == nullptr) {
        return false;
    }
    RECT client{};
    GetClientRect(&client);
    if (point.x < client.right || point.x >= client.right + scrollBar->barWidth ||
        point.y < client.top || point.y >= client.bottom) {
        return false;
    }
    scrollBar->PostMessage(
        message, flags,
        MAKELPARAM(static_cast<WORD>(point.x - client.right), static_cast<WORD>(point.y)));
    return true;
}

void CListPanelList::RefreshScrollBar() {
    if (scrollBar != nullptr) {
        scrollBar->Update();
    }
}

int CListPanelList::RowAt(CPoint point) const {
    // Only rows in view count: the capture brings points from all over the screen, and rows
    // scrolled out of view must not be chosen by a click outside the list.
    RECT client{};
    GetClientRect(&client);
    if (point.x < client.left || point.x >= client.right || point.y < client.top ||
        point.y >= client.bottom) {
        return -1;
    }
    // When rows overlap, the last row that holds the point wins.
    int found = -1;
    for (int row = 0; row < GetItemCount(); ++row) {
        RECT r{};
        if (GetItemRect(row, &r, LVIR_BOUNDS) && point.x >= r.left && point.x < r.right &&
            point.y >= r.top && point.y < r.bottom) {
            found = row;
        }
    }
    return found;
}

// Clears selection and focus from all rows (item -1) before selecting the new row, so the hover
// row stays the only selected one; -1 leaves none. An unchanged row returns early and saves a
// repaint on each mouse move.
void CListPanelList::SetHoverRow(int row) {
    if (row == hoverRow) {
        return;
    }
    hoverRow = row;
    SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    if (row >= 0) {
        SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
    Invalidate();
}

// Called after scrolling, when rows moved under a resting pointer: the hover row is picked again
// from the pointer's position. Nothing changes while a choice is pending.
void CListPanelList::HoverAtCursor() {
    if (pressed) {
        return;
    }
    POINT cursor{};
    ::GetCursorPos(&cursor);
    ScreenToClient(&cursor);
    RECT client{};
    GetClientRect(&client);
    if (cursor.x < client.left || cursor.x >= client.right || cursor.y < client.top ||
        cursor.y >= client.bottom) {
        return; // the pointer is elsewhere: the row the keys chose stays chosen
    }
    SetHoverRow(RowAt(CPoint(cursor.x, cursor.y)));
}

// Searches by item data because sorting may have moved the entry's row; the row is highlighted and
// scrolled into view, and an entry with no row changes nothing.
void CListPanelList::ShowEntry(int entry) {
    for (int row = 0; row < GetItemCount(); ++row) {
        if (RowId(row) == entry) {
            SetHoverRow(row);
            EnsureVisible(row, FALSE);
            RefreshScrollBar();
            return;
        }
    }
}

void CListPanelList::OnMouseMove(UINT flags, CPoint point) {
    // While a choice is pending the hover row stays fixed, so the row reported when the timer
    // fires is the one clicked.
    if (ForwardToScrollBar(WM_MOUSEMOVE, flags, point) || pressed) {
        return;
    }
    // A move report without a move (a window appearing or grabbing under a resting pointer)
    // keeps the row the keys or the opening chose.
    POINT screen{point.x, point.y};
    ClientToScreen(&screen);
    if (screen.x == m_lastPointer.x && screen.y == m_lastPointer.y) {
        return;
    }
    m_lastPointer = screen;
    SetHoverRow(RowAt(point));
}

void CListPanelList::OnLButtonDown(UINT flags, CPoint point) {
    if (ForwardToScrollBar(WM_LBUTTONDOWN, flags, point)) {
        return;
    }
    if (!pressed) {
        // The row under the press, also when the rows moved under a resting pointer.
        SetHoverRow(RowAt(point));
    }
    ChooseHoverRow();
}

// The hovered entry's second-level list, when it has entries, runs as a nested modal popup at the
// row's top right corner before the row counts as chosen. Either way the choice is only posted
// when the close timer fires; without a sub-list subChoice keeps its earlier value, -1 after
// CreateList. A second call while pressed does nothing.
void CListPanelList::ChooseHoverRow() {
    if (pressed) {
        return;
    }
    const int id = RowId(hoverRow);
    if (id >= 0 && m_entries != nullptr && static_cast<size_t>(id) < m_entries->size()) {
        CListPanelItem* set = (*m_entries)[static_cast<size_t>(id)].subList;
        if (set != nullptr && set->GetCount() > 0) {
            RECT row{};
            GetItemRect(hoverRow, &row, LVIR_BOUNDS);
            CPoint corner(row.right, row.top);
            ClientToScreen(&corner);
            // Example: 15-pixel rows, 3 entries and a border of 1 make a sub-list 46 pixels high;
            // with more entries than kMaxSubListRows only that many rows' height is used.
            const int rows = std::min(set->GetCount(), kMaxSubListRows);
            // The rows and the frame's bottom edge: every row of a short list shows whole.
            const RECT subRect{corner.x, corner.y, corner.x + set->width,
                               corner.y + rowHeight * rows + std::max(set->borderWidth, 0)};
            subChoice = CListPanel::RunForItem(*set, panel, subRect);
            if (subChoice >= 0) {
                // The chosen sub-entry becomes the sub-list item's current entry, so its
                // FindCurrentEntry finds it later.
                set->SelectEntry(subChoice);
            } else {
                // The second-level list was cancelled (Escape, a click outside, closed): the
                // row is not chosen either, so nothing chosen earlier in that list applies.
                hoverRow = -1;
            }
        }
    }
    // pressed freezes the hover row, blocks further choices and keys until the timer fires.
    pressed = true;
    SetTimer(kCloseTimer, kCloseDelayMs);
}

void CListPanelList::OnLButtonUp(UINT flags, CPoint point) {
    ForwardToScrollBar(WM_LBUTTONUP, flags, point);
}

// A right click outside the bar cancels: after the delay the panel is told of no row and no
// sub-choice.
void CListPanelList::OnRButtonDown(UINT flags, CPoint point) {
    if (ForwardToScrollBar(WM_RBUTTONDOWN, flags, point)) {
        return;
    }
    hoverRow = -1;
    subChoice = -1;
    SetTimer(kCloseTimer, kCloseDelayMs);
}

// Other timers go to the list control. The close timer runs once: it is killed, pressed is cleared
// and the panel is posted the sub-list's choice in wParam and the chosen entry index (-1 for none)
// in lParam.
void CListPanelList::OnTimer(UINT_PTR id) {
    if (id != kCloseTimer) {
        CListCtrl::OnTimer(id);
        return;
    }
    pressed = false;
    KillTimer(kCloseTimer);
    if (panel != nullptr) {
        panel->PostMessage(WM_LISTPANEL_SELECT, static_cast<WPARAM>(subChoice),
                           static_cast<LPARAM>(RowId(hoverRow)));
    }
}

// Losing focus reports no row to the panel, except while the hovered entry has a sub-list, which
// keeps the hover row and reports nothing.
void CListPanelList::OnKillFocus(CWnd* newWnd) {
    const int id = RowId(hoverRow);
    if (id >= 0 && m_entries != nullptr && static_cast<size_t>(id) < m_entries->size() &&
        (*m_entries)[static_cast<size_t>(id)].subList != nullptr) {
        return; // the second-level list took the focus
    }
    hoverRow = -1;
    subChoice = -1;
    if (panel != nullptr) {
        panel->PostMessage(WM_LISTPANEL_SELECT, 0, -1);
    }
    CListCtrl::OnKillFocus(newWnd);
}

// Without a skinned bar the list scrolls itself and the hover row follows the pointer. With one,
// each whole notch of delta posts one line scroll, up for a positive delta; a partial notch posts
// nothing (a delta of 60 gives 0 notches), and the WM_VSCROLL handling re-picks the hover row.
BOOL CListPanelList::OnMouseWheel(UINT flags, short delta, CPoint point) {
    if (scrollBar == nullptr) {
        const BOOL handled = CListCtrl::OnMouseWheel(flags, delta, point);
        HoverAtCursor();
        return handled;
    }
    RefreshScrollBar();
    const int notches = delta / WHEEL_DELTA;
    const UINT code = notches > 0 ? SB_LINEUP : SB_LINEDOWN;
    for (int i = 0; i < std::abs(notches); ++i) {
        PostMessage(WM_VSCROLL, code, 0);
    }
    return TRUE;
}

// The right arrow, and every key while a choice is pending, is swallowed without reaching the list
// control.
void CListPanelList::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
    RefreshScrollBar();
    if (ch == VK_RIGHT || pressed) {
        return;
    }
    CListCtrl::OnKeyDown(ch, repeat, flags); // from the highlighted row, the list's selection
    // The row the keys moved to is the highlighted one, and the bar follows the rows.
    const int selected = GetNextItem(-1, LVNI_SELECTED);
    if (selected >= 0) {
        SetHoverRow(selected);
    }
    RefreshScrollBar();
}

void CListPanelList::OnKeyUp(UINT ch, UINT repeat, UINT flags) {
    RefreshScrollBar();
    if (ch == VK_RIGHT) {
        return;
    }
    CListCtrl::OnKeyUp(ch, repeat, flags);
}

BOOL CListPanelList::OnEraseBkgnd(CDC*) {
    RefreshScrollBar();
    return TRUE;
}

// The list's own scroll bar styles are removed each time its frame is computed, so only the
// skinned bar shows; the default non-client calculation is not called.
void CListPanelList::OnNcCalcSize(BOOL, NCCALCSIZE_PARAMS*) {
    ModifyStyle(WS_HSCROLL | WS_VSCROLL, 0);
}

// WM_LIST_SCROLLROWS carries a signed row count in wParam and scrolls by that many row heights: -2
// with 15-pixel rows scrolls 30 pixels up. Every WM_VSCROLL gets the normal handling, then the
// hover row follows the pointer.
BOOL CListPanelList::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == WM_VSCROLL) {
        const BOOL handled = CListCtrl::OnWndMsg(message, wParam, lParam, result);
        HoverAtCursor();
        return handled;
    }
    if (message == WM_LIST_SCROLLROWS) {
        const auto rows = static_cast<int>(static_cast<LONG_PTR>(wParam));
        Scroll(CSize(0, rows * rowHeight));
        Invalidate();
        if (result != nullptr) {
            *result = 0;
        }
        return TRUE;
    }
    return CListCtrl::OnWndMsg(message, wParam, lParam, result);
}

void CListPanelList::MeasureItem(LPMEASUREITEMSTRUCT measureItem) {
    if (measureItem != nullptr) {
        measureItem->itemHeight = 18;
    }
}

// Only custom draw is taken over; every other reflected notification goes to the list control.
BOOL CListPanelList::OnNotifyReflect(NMHDR* header, LRESULT* result) {
    if (header == nullptr || header->code != NM_CUSTOMDRAW) {
        return CListCtrl::OnNotifyReflect(header, result);
    }
    *result = CustomDraw(reinterpret_cast<NMLVCUSTOMDRAW*>(header));
    return TRUE;
}

// At pre-paint, when there is a bar, the background is filled and the border strip painted at the
// right edge, then per-item notifications are asked for; each row is then drawn here entirely and
// the default drawing skipped. The notification's DC is attached only for this call and detached
// before returning.
LRESULT CListPanelList::CustomDraw(NMLVCUSTOMDRAW* draw) {
    CDC dc;
    dc.Attach(draw->nmcd.hdc);
    LRESULT answer = CDRF_DODEFAULT;
    const int border = panel->borderWidth;
    if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) {
        if (scrollBar != nullptr) {
            RECT client{};
            GetClientRect(&client);
            dc.FillSolidRect(client.left, client.top, client.right - client.left - border,
                             client.bottom - client.top, panel->backgroundColor);
            dc.FillSolidRect(client.right - border, client.top, border, client.bottom - client.top,
                             panel->borderColor);
        }
        answer = CDRF_NOTIFYITEMDRAW;
    } else if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
        const auto row = static_cast<int>(draw->nmcd.dwItemSpec);
        // A row is highlighted when it is the hover row or when the list control still has it
        // selected.
        const bool highlighted = row == hoverRow || (GetItemState(row, LVIS_SELECTED) != 0);
        const COLORREF text = highlighted ? panel->hoverTextColor : panel->textColor;
        const COLORREF back = highlighted ? panel->hoverBackgroundColor : panel->backgroundColor;
        // The text box moves one pixel down and is indented by twice the border width: a border of
        // 1 indents it 2 pixels.
        RECT r = draw->nmcd.rc;
        r.top += 1;
        r.bottom += 1;
        r.left += 2 * border;
        {
            CMemDC mem(&dc, &r);
            mem.FillSolidRect(&r, back);
            CFont* old = panel->font != nullptr ? mem.SelectObject(panel->font) : nullptr;
            mem.SetBkMode(TRANSPARENT);
            mem.SetTextColor(text);
            // The stored text is passed through TranslateText only when drawn, so sorting works on
            // the stored text rather than on what is shown.
            const CString shown = TranslateText(GetItemText(row, 0).GetString());
            mem.DrawText(shown.GetString(), -1, &r,
                         DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
            if (old != nullptr) {
                mem.SelectObject(old);
            }
        }
        answer = CDRF_SKIPDEFAULT;
    }
    dc.Detach();
    return answer;
}

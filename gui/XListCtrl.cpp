/*
 * Implements the extended list control. Each row's lParam points to a heap vector of ListCellInfo,
 * one cell per column that existed at insertion; the row owns that vector, and each delete path
 * frees it before the list forgets the row. Columns are addressed by an id mapped to their
 * position, and rows by a row id kept in the first cell, so re-sorting leaves callers' handles
 * valid. Cells are custom drawn: clicks toggle check cells and open choice drop-downs, while
 * double clicks start an in-place edit, run the file chooser or notify the parent. A cell tooltip
 * shows edit texts too wide for their column, and changes reach the parent as WM_XLIST_* messages
 * carrying a ListCtrlNotify.
 */
#include "gui/XListCtrl.h"

#include "gui/FontItem.h"
#include "gui/ListPanelItem.h"
#include "model/ProfileFiles.h"
#include "platform/base/WideChar.h"
#include "platform/gdi/Gdi.h"

namespace {

using Cells = std::vector<ListCellInfo>;

// Item data is set to 0 once a row's cells are freed, so this then gives null.
Cells* CellsOf(DWORD_PTR data) {
    return reinterpret_cast<Cells*>(data);
}

// The right and bottom edges are excluded, as with Windows rectangles: a point at r.right is
// outside.
bool Holds(const RECT& r, CPoint p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

} // namespace

// Gives -1 for a null list, a list without a window, or one with nothing selected; the search
// starts before the first row.
int GetFirstSelectedItem(const CListCtrl* list) {
    if (list == nullptr || list->GetSafeHwnd() == nullptr) {
        return -1;
    }
    return list->GetNextItem(-1, LVNI_SELECTED);
}

CXListCtrl::CXListCtrl() : m_editor(std::make_unique<CXListEdit>()) {
    type = GUIITEM_XLISTCTRL;
}

// The window goes first, so OnDestroy frees every row's cells while this object's members still
// exist.
CXListCtrl::~CXListCtrl() {
    if (m_hWnd != nullptr) {
        DestroyWindow();
    }
    if (m_images != nullptr) {
        ImageList_Destroy(m_images);
    }
}

// Called on creation and on subclassing; the framework may subclass before the list has
// made its state, so the image list is handed over again each time (it sets the row height).
void CXListCtrl::AttachHeader() {
    // Created once; later calls only hand the same list over again.
    if (m_images == nullptr) {
        m_images = ImageList_Create(18, 18, ILC_COLOR4, 10, 10);
    }
    SetImageList(m_images, LVSIL_SMALL);
    // The header is subclassed only once. When it has no window yet, or subclassing fails, a later
    // call tries again. The colours are copied only at the moment it succeeds.
    if (m_headerAttached) {
        return;
    }
    HWND headerWnd = GetHeaderCtrlHwnd();
    if (headerWnd != nullptr && header.SubclassWindow(headerWnd)) {
        m_headerAttached = true;
        header.textColor = textColor;
        header.backgroundColor = backgroundColor;
        header.borderColor = borderColor;
    }
}

int CXListCtrl::OnCreate(LPCREATESTRUCTW cs) {
    if (CListCtrl::OnCreate(cs) == -1) {
        return -1;
    }
    // Both creation paths record the handle before attaching the header.
    hwnd = m_hWnd;
    AttachHeader();
    return 0;
}

void CXListCtrl::PreSubclassWindow() {
    CListCtrl::PreSubclassWindow();
    hwnd = m_hWnd;
    AttachHeader();
}

int CXListCtrl::AddColumn(int columnId, int controlType, LPCWSTR heading, int width) {
    // Refused with -1: an id or type of -1, an id already in use, or kMaxColumns reached. A new
    // column always goes last, so its index is the count before insertion; the third column added
    // gets index 2.
    if (columnId == -1 || controlType == -1 || m_columns.count(columnId) != 0 ||
        GetColumnCount() >= kMaxColumns) {
        return -1;
    }
    const int index = GetColumnCount();
    m_columns[columnId] = ListColumnInfo{controlType, index};
    InsertColumn(index, heading != nullptr ? heading : u"", LVCFMT_LEFT, width);
    return index;
}

ListColumnInfo CXListCtrl::GetColumn(int columnId) const {
    const auto it = m_columns.find(columnId);
    return it == m_columns.end() ? ListColumnInfo{} : it->second;
}

int CXListCtrl::ColumnIdAt(int index) const {
    for (const auto& [columnId, column] : m_columns) {
        if (column.index == index) {
            return columnId;
        }
    }
    return -1;
}

int CXListCtrl::InsertItem(int index) {
    // Sized to the columns that exist now; a column added later finds this vector too short, which
    // every accessor checks.
    auto cells = std::make_unique<Cells>(static_cast<size_t>(CListCtrl::GetColumnCount()));
    LVITEMW item;
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = index;
    item.pszText = const_cast<LPWSTR>(u"");
    item.lParam = reinterpret_cast<LPARAM>(cells.get());
    const auto at =
        static_cast<int>(SendMessage(LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    // Ownership passes to the row only when the list accepted it; on -1 the unique_ptr frees the
    // vector here.
    if (at >= 0) {
        cells.release(); // owned by the row from now on
    }
    return at;
}

std::vector<ListCellInfo>* CXListCtrl::GetCells(int index) const {
    // Range checked, so callers may pass -1 from FindRow or a hit test and get null.
    if (index < 0 || index >= GetItemCount()) {
        return nullptr;
    }
    return CellsOf(GetItemData(index));
}

BOOL CXListCtrl::DeleteAllItems() {
    // An open edit holds a row index that is about to vanish, so it is ended without commit.
    if (IsEditing()) {
        EndEdit(false);
    }
    // Each row's cells are freed and its data zeroed before the base class drops the rows.
    for (int i = 0; i < GetItemCount(); ++i) {
        delete CellsOf(GetItemData(i));
        SetItemData(i, 0);
    }
    return CListCtrl::DeleteAllItems();
}

BOOL CXListCtrl::DeleteItem(int index) {
    if (index < 0 || index >= GetItemCount()) {
        return FALSE;
    }
    if (IsEditing()) {
        EndEdit(false);
    }
    delete CellsOf(GetItemData(index));
    SetItemData(index, 0);
    return CListCtrl::DeleteItem(index);
}

// Rows are freed here too, since the window can be destroyed without DeleteAllItems. The base
// DeleteAllItems is called, so no edit handling runs on a dying window.
void CXListCtrl::OnDestroy() {
    KillTimer(kComboWatchTimer);
    DestroyComboList();
    for (int i = 0; i < GetItemCount(); ++i) {
        delete CellsOf(GetItemData(i));
        SetItemData(i, 0);
    }
    CListCtrl::DeleteAllItems();
    CListCtrl::OnDestroy();
}

int CXListCtrl::RowIdAt(int index) const {
    const Cells* cells = GetCells(index);
    // The row id lives in the first cell only; a missing row, or a row without cells, has id -1.
    return cells != nullptr && !cells->empty() ? cells->front().rowId : -1;
}

// This is a linear scan per lookup; if ids repeat, the first matching row wins.
int CXListCtrl::FindRow(int rowId) const {
    for (int i = 0; i < GetItemCount(); ++i) {
        if (RowIdAt(i) == rowId) {
            return i;
        }
    }
    return -1;
}

bool CXListCtrl::SetRowId(int index, int rowId) {
    Cells* cells = GetCells(index);
    if (cells == nullptr || cells->empty()) {
        return false;
    }
    cells->front().rowId = rowId;
    return true;
}

void CXListCtrl::RedrawCell(int row, int column) {
    RECT box{};
    if (GetSubItemRect(row, column, LVIR_BOUNDS, box)) {
        // FALSE invalidates without erasing, as custom drawing paints every subitem itself.
        InvalidateRect(&box, FALSE);
    }
}

void CXListCtrl::RedrawRow(int index) {
    RECT box{};
    if (GetItemRect(index, &box, LVIR_BOUNDS)) {
        InvalidateRect(&box, FALSE);
    }
}

// Updates both the cell vector, which drawing, sorting and tips read, and the list's own text.
// Null text is stored as empty. An unknown row or column returns 0 and changes nothing.
BOOL CXListCtrl::SetItemText(int columnId, LPCWSTR text, int rowId) {
    const int row = FindRow(rowId);
    const ListColumnInfo column = GetColumn(columnId);
    Cells* cells = GetCells(row);
    if (cells == nullptr || column.index < 0 ||
        static_cast<size_t>(column.index) >= cells->size()) {
        return 0;
    }
    (*cells)[static_cast<size_t>(column.index)].text = text != nullptr ? text : u"";
    CListCtrl::SetItemText(row, column.index, text != nullptr ? text : u"");
    RedrawCell(row, column.index);
    KeepSorted(column.index);
    return 1;
}

void CXListCtrl::KeepSorted(int changedColumn) {
    // Rows are found by their row id, so moving them changes nothing for the owner; an open
    // choice or edit keeps its row index until it ends.
    if (sorted && changedColumn == 0 && !m_comboOpen && !IsEditing()) {
        SortByColumn(0);
        Invalidate(FALSE);
    }
}

CString CXListCtrl::GetCellText(int rowId, int columnId) const {
    const Cells* cells = GetCells(FindRow(rowId));
    const ListColumnInfo column = GetColumn(columnId);
    if (cells == nullptr || column.index < 0 ||
        static_cast<size_t>(column.index) >= cells->size()) {
        return CString();
    }
    return (*cells)[static_cast<size_t>(column.index)].text;
}

int CXListCtrl::GetCheck(int rowId, int columnId) const {
    const Cells* cells = GetCells(FindRow(rowId));
    const ListColumnInfo column = GetColumn(columnId);
    if (cells == nullptr || column.index < 0 ||
        static_cast<size_t>(column.index) >= cells->size()) {
        return -1;
    }
    return (*cells)[static_cast<size_t>(column.index)].check;
}

int CXListCtrl::CountCheckedRows(int columnIndex) const {
    int count = 0;
    for (int i = 0; i < GetItemCount(); ++i) {
        const Cells* cells = GetCells(i);
        // Counts only cells holding exactly 1. Unchecked (0), non-check cells (-1) and rows too
        // short for the column are all left out.
        if (cells != nullptr && columnIndex >= 0 &&
            static_cast<size_t>(columnIndex) < cells->size() &&
            (*cells)[static_cast<size_t>(columnIndex)].check == 1) {
            ++count;
        }
    }
    return count;
}

int CXListCtrl::GetHeaderCheck(int columnIndex) const {
    // Before the header is subclassed there is no mark. After that, the header item's image index
    // is the mark, or -1 when the item cannot be read.
    if (!m_headerAttached) {
        return -1;
    }
    HDITEMW item;
    item.mask = HDI_IMAGE;
    if (!header.GetItem(columnIndex, &item)) {
        return -1;
    }
    return item.iImage;
}

void CXListCtrl::SetHeaderCheck(int columnIndex, int image) {
    if (!m_headerAttached) {
        return;
    }
    HDITEMW item;
    item.mask = HDI_IMAGE;
    item.iImage = image;
    header.SetItem(columnIndex, &item);
}

void CXListCtrl::UpdateHeaderMark(int columnIndex) {
    // Only a column whose header already shows an image is kept in step: it gets 1 when every row
    // is checked, else 0. With 3 of 4 rows checked it gets 0. An empty list counts as all checked
    // (0 == 0) and gets 1.
    if (GetHeaderCheck(columnIndex) >= 0) {
        SetHeaderCheck(columnIndex, CountCheckedRows(columnIndex) == GetItemCount() ? 1 : 0);
    }
}

// Always acts on the column with id kCheckColumnId. Unlike a click, it sends no notification to
// the parent.
BOOL CXListCtrl::SetCheck(int rowId, int state) {
    const int row = FindRow(rowId);
    const ListColumnInfo column = GetColumn(kCheckColumnId);
    Cells* cells = GetCells(row);
    if (cells == nullptr || column.index < 0 ||
        static_cast<size_t>(column.index) >= cells->size()) {
        return FALSE;
    }
    (*cells)[static_cast<size_t>(column.index)].check = state;
    RedrawCell(row, column.index);
    UpdateHeaderMark(column.index);
    return TRUE;
}

int CXListCtrl::GetSelectedRow() const {
    return RowIdAt(GetFirstSelectedItem(this));
}

// Sort callback: SortItems passes each row's lParam (its cell vector) and the column index given
// to SortByColumn. Texts are compared ignoring case, and a missing cell compares as empty.
int CXListCtrl::CompareItems(LPARAM first, LPARAM second, LPARAM columnIndex) {
    const auto* a = reinterpret_cast<const Cells*>(first);
    const auto* b = reinterpret_cast<const Cells*>(second);
    const auto c = static_cast<size_t>(columnIndex);
    const WCHAR* ta = a != nullptr && c < a->size() ? (*a)[c].text.GetString() : u"";
    const WCHAR* tb = b != nullptr && c < b->size() ? (*b)[c].text.GetString() : u"";
    return _wcsicmp(ta, tb);
}

void CXListCtrl::SortByColumn(int columnIndex) {
    SortItems(&CXListCtrl::CompareItems, static_cast<DWORD_PTR>(columnIndex));
}

void CXListCtrl::SendNotify(UINT message, int rowId, int column, const WCHAR* text, bool* checked) {
    ListCtrlNotify notify;
    notify.row = rowId;
    notify.column = column;
    notify.text = text;
    notify.checked = checked;
    HWND parentWnd = ::GetParent(m_hWnd);
    if (parentWnd != nullptr) {
        ::SendMessageW(parentWnd, message, reinterpret_cast<WPARAM>(m_hWnd),
                       reinterpret_cast<LPARAM>(&notify));
    }
}

// row is a list index here, not a row id as in SetItemText.
bool CXListCtrl::StartEdit(int row, int columnId) {
    const ListColumnInfo column = GetColumn(columnId);
    Cells* cells = GetCells(row);
    if (cells == nullptr || column.index < 0 ||
        static_cast<size_t>(column.index) >= cells->size()) {
        return false;
    }
    if (row == m_editRow && column.index == m_editColumn) {
        return true; // the same cell again: the edit goes on
    }
    if (IsEditing()) {
        EndEdit(true);
        cells = GetCells(row); // the commit went to the owner, who may have changed the rows
        if (cells == nullptr || static_cast<size_t>(column.index) >= cells->size()) {
            return false;
        }
    }
    m_editor->fontItem = fontItem;
    m_editor->textColor = textColor;
    m_editor->selectedTextColor = selectedTextColor;
    m_editor->backgroundColor = backgroundColor;
    m_editor->selectedBackgroundColor = selectedBackgroundColor;
    m_editor->borderColor = borderColor;
    RECT box{};
    GetSubItemRect(row, column.index, LVIR_LABEL, box);
    // Both edges move 5 pixels right, so the editor keeps the label's width.
    box.left += 5;
    box.right += 5;
    // The editor is created on the first edit, then only moved, filled and shown again.
    if (m_editor->GetSafeHwnd() == nullptr &&
        !m_editor->Create(WS_CHILD | WS_BORDER | ES_AUTOHSCROLL, box, this, 0)) {
        return false;
    }
    m_editor->LimitText(kEditLimit);
    m_editor->MoveWindow(&box);
    m_editor->SetWindowText((*cells)[static_cast<size_t>(column.index)].text.GetString());
    m_editor->ShowWindow(SW_SHOW);
    // All the text is selected, so typing replaces it.
    m_editor->SetSel(0, -1);
    m_editor->SetFocus();
    m_editRow = row;
    m_editColumn = column.index;
    return true;
}

void CXListCtrl::EndEdit(bool commit) {
    // Capture is released before the edit check, so even a call with no edit open frees a capture
    // the list holds.
    if (::GetCapture() == m_hWnd) {
        ::ReleaseCapture();
    }
    if (!IsEditing()) {
        return;
    }
    const int row = m_editRow;
    const int column = m_editColumn;
    // Cleared first: the owner's answer to the notification may start another edit.
    m_editRow = -1;
    m_editColumn = -1;
    CString text;
    m_editor->GetWindowText(text);
    m_editor->ShowWindow(SW_HIDE);
    Cells* cells = GetCells(row);
    // Only a commit that changed the text stores it, notifies the parent (row id and column
    // position) and may re-sort. Cancelling, or an unchanged text, just hides the editor.
    if (commit && cells != nullptr && static_cast<size_t>(column) < cells->size() &&
        text != (*cells)[static_cast<size_t>(column)].text) {
        (*cells)[static_cast<size_t>(column)].text = text;
        CListCtrl::SetItemText(row, column, text.GetString());
        RedrawCell(row, column);
        SendNotify(WM_XLIST_EDITDONE, RowIdAt(row), column, text.GetString(), nullptr);
        KeepSorted(column);
    }
}

// The tooltip control is made on first use. Tools are keyed by ToolHitTest ids, one cell at a
// time: moving to another cell deletes the old tool and adds a new one only if the new cell has
// text to show.
void CXListCtrl::RelayToCellTip(MSG* msg) {
    if (cellTip.GetSafeHwnd() == nullptr) {
        if (!cellTip.Create(this)) {
            return;
        }
        cellTip.Activate(TRUE);
    }
    if (msg->message == WM_MOUSEMOVE && msg->hwnd == m_hWnd) {
        const auto packed = static_cast<DWORD_PTR>(msg->lParam);
        // The halves of lParam are read as signed 16-bit values, so points left of or above the
        // client area stay negative.
        const CPoint point(static_cast<SHORT>(LOWORD(packed)), static_cast<SHORT>(HIWORD(packed)));
        RECT cell{};
        const int tool = ToolHitTest(point, &cell);
        if (tool != m_cellTipTool) {
            // Another cell: the previous cell's tool goes (and its tip with it).
            TOOLINFOW info;
            info.hwnd = m_hWnd;
            info.uId = static_cast<UINT_PTR>(m_cellTipTool);
            cellTip.SendMessage(TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info));
            m_cellTipTool = tool;
            const CString text = ToolTipText(tool);
            if (tool > 0 && !text.IsEmpty()) {
                cellTip.AddTool(this, text.GetString(), &cell, static_cast<UINT_PTR>(tool));
            }
        }
    }
    cellTip.RelayEvent(msg);
}

BOOL CXListCtrl::PreTranslateMessage(MSG* msg) {
    // Mouse and key-down messages aimed at the list itself feed the tooltip first.
    if (msg != nullptr && msg->hwnd == m_hWnd &&
        ((msg->message >= WM_MOUSEFIRST && msg->message <= WM_MOUSELAST) ||
         msg->message == WM_KEYDOWN)) {
        RelayToCellTip(msg);
    }
    if (msg != nullptr && msg->message == WM_KEYDOWN) {
        if (IsEditing()) {
            // Return commits and Escape cancels; both are consumed here and go no further.
            if (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE) {
                EndEdit(msg->wParam == VK_RETURN);
                return TRUE;
            }
        } else if (msg->wParam == VK_SPACE) {
            return TRUE;
        }
    }
    return CListCtrl::PreTranslateMessage(msg);
}

int CXListCtrl::ColumnAt(int row, CPoint point) const {
    const Cells* cells = GetCells(row);
    if (cells == nullptr) {
        return -1;
    }
    for (int c = 0; c < CListCtrl::GetColumnCount() && static_cast<size_t>(c) < cells->size();
         ++c) {
        RECT box{};
        if (!GetSubItemRect(row, c, LVIR_BOUNDS, box)) {
            continue;
        }
        // A check cell answers only to a 12 by 12 square at its centre: box (100,0,160,20) becomes
        // (124,4,136,16).
        if ((*cells)[static_cast<size_t>(c)].check >= 0) {
            const int cx = (box.left + box.right) / 2;
            const int cy = (box.top + box.bottom) / 2;
            box = RECT{cx - 6, cy - 6, cx + 6, cy + 6};
        }
        if (Holds(box, point)) {
            return c;
        }
    }
    return -1;
}

void CXListCtrl::OnLButtonDown(UINT flags, CPoint point) {
    // Any press first commits an open edit.
    EndEdit(true);
    const int row = HitTest(point);
    // A press outside every row stops the drop-down watch timer.
    if (row < 0) {
        KillTimer(kComboWatchTimer);
    }
    if (row >= 0) {
        Cells* cells = GetCells(row);
        // Rows whose first cell has enabled 0 ignore presses on their cells, though the row click
        // below is still posted.
        if (cells != nullptr && !cells->empty() && cells->front().enabled != 0) {
            const int column = ColumnAt(row, point);
            ListCellInfo* choice = column >= 0 && (*cells)[static_cast<size_t>(column)].choice != 0
                                       ? &(*cells)[static_cast<size_t>(column)]
                                       : nullptr;
            if (choice != nullptr) {
                // A choice open in another cell ends with its drop-down, so that no second
                // cell stays marked open and takes the next drop-down.
                if (m_comboOpen && (m_comboRow != row || m_comboColumn != column)) {
                    EndComboEdit(); // tells the owner nothing: the rows stay as they are
                }
                DestroyComboList();
                RECT box{};
                GetSubItemRect(row, column, LVIR_BOUNDS, box);
                // Only presses on the arrow square open the drop-down. In a 20-pixel-high cell
                // spanning x 100 to 200, that means x 180 and to the right.
                const int arrow = box.bottom - box.top; // the arrow square at the right edge
                if (point.x >= box.right - arrow) {
                    choice->open = 1;
                    m_comboOpen = true;
                    // Marks this press, so the NM_CLICK it produces does not end the choice just
                    // opened; the mark is cleared at the end of this handler.
                    m_pressOpenedCombo = true;
                    m_comboRow = row;
                    m_comboColumn = column;
                    RedrawCell(row, column);
                    SetTimer(kComboWatchTimer, 100);
                }
            } else if (m_combo) {
                KillTimer(kComboWatchTimer);
            }
            if (column >= 0 && (*cells)[static_cast<size_t>(column)].check >= 0) {
                ListCellInfo& cell = (*cells)[static_cast<size_t>(column)];
                // Any value other than 1 becomes 1, and 1 becomes 0. The parent receives a pointer
                // to the new state.
                cell.check = cell.check == 1 ? 0 : 1;
                RedrawCell(row, column);
                bool checked = cell.check == 1;
                SendNotify(WM_XLIST_CHECKCHANGED, RowIdAt(row), column, nullptr, &checked);
                UpdateHeaderMark(column);
            }
        }
    }
    // The row click is posted, so it arrives after this press is handled. A press outside the rows
    // sends row id -1.
    HWND parentWnd = ::GetParent(m_hWnd);
    if (parentWnd != nullptr) {
        ::PostMessageW(parentWnd, WM_XLIST_ROWCLICK, static_cast<WPARAM>(RowIdAt(row)),
                       reinterpret_cast<LPARAM>(m_hWnd));
    }
    // The parent's answers to the notifications sent above may have destroyed the list, so the
    // base handler runs only while the window still exists.
    if (::IsWindow(m_hWnd)) {
        CListCtrl::OnLButtonDown(flags, point);
    }
    m_pressOpenedCombo = false;
}

void CXListCtrl::OnLButtonDblClk(UINT flags, CPoint point) {
    LVHITTESTINFO info;
    info.pt = point;
    // SubItemHitTest gives both the row and the column position. The column's type picks the
    // action, and other types get the default double-click.
    const int row = SubItemHitTest(&info);
    if (row >= 0) {
        const int columnId = ColumnIdAt(info.iSubItem);
        switch (GetColumn(columnId).type) {
        case CELL_EDIT:
            StartEdit(row, columnId);
            return;
        case CELL_STATIC:
            SendNotify(WM_XLIST_ROWDBLCLK, RowIdAt(row), info.iSubItem, nullptr, nullptr);
            return;
        case CELL_FILEDIALOG:
            if (chooseFile) {
                chooseFile(*this, row, columnId);
            }
            return;
        default:
            break;
        }
    }
    CListCtrl::OnLButtonDblClk(flags, point);
}

void CXListCtrl::OnRButtonDown(UINT flags, CPoint point) {
    EndEdit(true);
    CListCtrl::OnRButtonDown(flags, point);
    if (rowMenu == nullptr) {
        return;
    }
    LVHITTESTINFO info;
    info.pt = point;
    const int row = SubItemHitTest(&info);
    if (row < 0) {
        return;
    }
    // The popup opens at the click point; a non-negative result indexes rowMenu->entries.
    const int chosen = rowMenu->ShowPopup(0, this, point.x, point.y);
    // The entry's text key; closing the list without a choice gives an empty key.
    const CString key =
        chosen >= 0 ? rowMenu->entries[static_cast<size_t>(chosen)].text : CString();
    // runRowCommand may handle the command itself; when it returns true, the parent gets no
    // WM_XLIST_COMMAND.
    if (runRowCommand && runRowCommand(*this, row, key)) {
        return;
    }
    SendNotify(WM_XLIST_COMMAND, RowIdAt(row), 0, key.GetString(), nullptr);
}

BOOL CXListCtrl::OnNotifyReflect(NMHDR* hdr, LRESULT* result) {
    if (hdr->code == NM_CLICK) {
        EndEdit(true);
        // A click anywhere else in the list ends an open choice, taking nothing; otherwise
        // the drop-down would stay over the list with nothing watching it, and the cell,
        // still marked open, would bring it back whenever its row is selected again.
        if (m_comboOpen && !m_pressOpenedCombo) {
            EndComboEdit();
        }
        *result = 0;
        return TRUE;
    }
    // Apart from clicks, only custom draw is handled; other notifications return FALSE and take
    // their usual route.
    if (hdr->code != NM_CUSTOMDRAW) {
        return FALSE;
    }
    auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(hdr);
    switch (draw->nmcd.dwDrawStage) {
    // Asks for item, then subitem, notifications. Each subitem is painted by DrawCell with default
    // drawing skipped, and any other stage gets default drawing.
    case CDDS_PREPAINT:
        *result = CDRF_NOTIFYITEMDRAW;
        return TRUE;
    case CDDS_ITEMPREPAINT:
        *result = CDRF_NOTIFYSUBITEMDRAW;
        return TRUE;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM:
        DrawCell(draw->nmcd.hdc, static_cast<int>(draw->nmcd.dwItemSpec), draw->iSubItem,
                 draw->nmcd.rc);
        *result = CDRF_SKIPDEFAULT;
        return TRUE;
    default:
        *result = CDRF_DODEFAULT;
        return TRUE;
    }
}

int CXListCtrl::ToolHitTest(CPoint point, RECT* cell) const {
    LVHITTESTINFO info;
    info.pt = point;
    const int row = SubItemHitTest(&info);
    // Only rows on screen get a tool: from the top row through one partly visible row below the
    // page.
    if (row < 0 || row < GetTopIndex() || row >= GetTopIndex() + GetCountPerPage() + 1) {
        return -1;
    }
    if (cell != nullptr) {
        GetSubItemRect(row, info.iSubItem, LVIR_BOUNDS, *cell);
    }
    // Packs the cell as ((row << 10) | column) + 1, so 0 is never an id: row 3, column 2 gives
    // 3075. Column positions must stay below 1024 for the packing to hold.
    return ((row << 10) | info.iSubItem) + 1;
}

CString CXListCtrl::ToolTipText(int toolId) const {
    if (toolId <= 0) {
        return CString();
    }
    // Undoes ToolHitTest's packing: 3075 gives row 3, column 2.
    const int row = (toolId - 1) >> 10;
    const int column = (toolId - 1) & 0x3FF;
    const int kind = GetColumn(ColumnIdAt(column)).type;
    const Cells* cells = GetCells(row);
    // Only edit and file-dialog cells get a tip.
    if ((kind != CELL_EDIT && kind != CELL_FILEDIALOG) || cells == nullptr ||
        static_cast<size_t>(column) >= cells->size()) {
        return CString();
    }
    const CString& text = (*cells)[static_cast<size_t>(column)].text;
    HDC dc = ::GetDC(m_hWnd);
    HFONT font = fontItem != nullptr ? reinterpret_cast<HFONT>(fontItem->GetSafeHandle())
                                     : reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
    // The text is measured in the font the list draws with: the skin font when set, else the
    // window's own font.
    HGDIOBJ old = font != nullptr ? ::SelectObject(dc, ToGdiObj(font)) : nullptr;
    SIZE extent{};
    ::GetTextExtentPoint32W(dc, text.GetString(), text.GetLength(), &extent);
    if (old != nullptr) {
        ::SelectObject(dc, old);
    }
    ::ReleaseDC(m_hWnd, dc);
    // A tip appears only when the text is wider than the column less an 8-pixel margin; in a
    // 100-pixel column, text up to 92 pixels wide gets none.
    if (extent.cx <= GetColumnWidth(column) - 8) {
        return CString();
    }
    return CutText(text, kToolTipMax); // never half a surrogate pair
}

// The cell list's choice cells: the drop-down of the open cell, its timers and the messages
// it sends.

#include "gui/XListCtrl.h"

#include <algorithm>

namespace {

using Cells = std::vector<ListCellInfo>;

} // namespace

// Builds the drop-down for the open choice cell. It does nothing when a drop-down already exists
// or the column lies outside the row's cells. The popup starts one pixel above the cell's bottom
// edge and ends one pixel short of its right edge. It is turned into screen coordinates in
// m_comboRect, which the watch timer tests the cursor against.
void CXListCtrl::OpenComboList(int row, int column, const RECT& cell) {
    Cells* cells = GetCells(row);
    if (m_combo || cells == nullptr || column < 0 || static_cast<size_t>(column) >= cells->size()) {
        return;
    }
    ListCellInfo& info = (*cells)[static_cast<size_t>(column)];
    RECT popup{cell.left, cell.bottom - 1, cell.right - 1, 0};
    // Each visible entry is two pixels less than the cell height. For example, a 20-pixel cell
    // with visibleEntries 10 gives a popup 18 * 10 = 180 pixels tall; a count of zero or less
    // still gives one entry.
    popup.bottom = popup.top + (cell.bottom - cell.top - 2) * std::max(info.visibleEntries, 1);
    POINT topLeft{popup.left, popup.top};
    POINT bottomRight{popup.right, popup.bottom};
    ::ClientToScreen(m_hWnd, &topLeft);
    ::ClientToScreen(m_hWnd, &bottomRight);
    m_comboRect = RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
    // The list's font is copied only once. The flag is set even when the copy fails, so a failed
    // copy is not retried and the drop-down keeps its own font.
    if (!m_comboFontMade) {
        LOGFONTW logFont{};
        HFONT font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
        if (font != nullptr && ::GetObjectW(font, sizeof(logFont), &logFont) != 0) {
            m_comboFont.CreateFontIndirect(&logFont);
        }
        m_comboFontMade = true;
    }
    m_combo = std::make_unique<CXComboList>(this);
    if (!m_combo->CreatePopup(m_comboRect, this)) {
        // m_combo is left empty after a failed create, so the next paint of the open cell tries
        // again.
        m_combo.reset();
        return;
    }
    if (m_comboFont.GetSafeHandle() != nullptr) {
        m_combo->list.SetFont(&m_comboFont, FALSE);
    }
    // Empty choices are skipped, so current is an index into the drop-down, not into choices. When
    // several entries equal the cell text, the last one is selected; when none does, the first is.
    int current = 0;
    if (info.choices != nullptr) {
        for (INT_PTR i = 0; i < info.choices->GetSize(); ++i) {
            const CString& entry = info.choices->GetAt(i);
            if (entry.IsEmpty()) {
                continue;
            }
            const int at = m_combo->list.AddString(entry.GetString());
            if (entry == info.text) {
                current = at;
            }
        }
    }
    m_combo->list.SetCurSel(current);
    m_chosenText = m_combo->list.GetText(current);
    // An empty cell takes the text the drop-down shows as selected, so the cell and the list
    // agree.
    if (info.text.IsEmpty()) {
        info.text = m_chosenText;
    }
    m_combo->ShowList();
}

void CXListCtrl::DestroyComboList() {
    if (m_combo) {
        // Ownership is moved out first, so m_combo is already empty while the window is destroyed
        // and any message it sends on the way out finds no drop-down. The object is freed when
        // closing goes out of scope.
        std::unique_ptr<CXComboList> closing = std::move(m_combo);
        closing->DestroyWindow();
    }
}

namespace {
// The choice ends from timers and from messages the drop-down sends while it closes.
bool g_endingComboEdit = false;
} // namespace

void CXListCtrl::EndComboEdit() {
    // The guard is one flag for the whole file, shared by every list. A nested call made while any
    // list is ending its choice returns at once.
    if (g_endingComboEdit) {
        return;
    }
    g_endingComboEdit = true;
    KillTimer(kComboWatchTimer);
    Cells* cells = GetCells(m_comboRow);
    if (cells != nullptr && m_comboColumn >= 0 &&
        static_cast<size_t>(m_comboColumn) < cells->size()) {
        (*cells)[static_cast<size_t>(m_comboColumn)].open = 0;
        RedrawRow(m_comboRow);
    }
    // The drop-down goes with the choice, so it does not stay behind on the screen.
    DestroyComboList();
    m_comboOpen = false;
    g_endingComboEdit = false;
}

// Copies the drop-down's selected entry into both the cell data and the list's own item text. With
// no selection (-1), the cell is left as it was.
void CXListCtrl::TakeComboEntry() {
    if (!m_combo) {
        return;
    }
    const int current = m_combo->list.GetCurSel();
    m_chosenText = m_combo->list.GetText(current);
    Cells* cells = GetCells(m_comboRow);
    if (current >= 0 && cells != nullptr && m_comboColumn >= 0 &&
        static_cast<size_t>(m_comboColumn) < cells->size()) {
        (*cells)[static_cast<size_t>(m_comboColumn)].text = m_chosenText;
        CListCtrl::SetItemText(m_comboRow, m_comboColumn, m_chosenText.GetString());
        RedrawCell(m_comboRow, m_comboColumn);
    }
}

void CXListCtrl::OnTimer(UINT_PTR timerId) {
    switch (timerId) {
    case kComboWatchTimer: {
        if (!m_combo) {
            KillTimer(kComboWatchTimer);
            return;
        }
        POINT cursor{};
        ::GetCursorPos(&cursor);
        const bool inside = cursor.x >= m_comboRect.left && cursor.x < m_comboRect.right &&
                            cursor.y >= m_comboRect.top && cursor.y < m_comboRect.bottom;
        // A thumb being dragged keeps the choice open wherever the mouse goes.
        if (inside || m_combo->IsDraggingThumb()) {
            m_combo->ShowList();
        } else {
            EndComboEdit();
        }
        return;
    }
    case kComboCloseTimer:
        // Each of these timers kills itself first, so it fires once per SetTimer.
        KillTimer(kComboCloseTimer);
        DestroyComboList();
        return;
    case kComboTakeTimer:
        KillTimer(kComboTakeTimer);
        // The entry is taken before EndComboEdit, because that call destroys the drop-down the
        // selection is read from.
        TakeComboEntry();
        EndComboEdit();
        return;
    case kComboFollowTimer:
        KillTimer(kComboFollowTimer);
        // Unlike the take timer, the drop-down stays open, so each key press updates the cell
        // while the user keeps choosing.
        TakeComboEntry();
        return;
    case kComboEscapeTimer:
        KillTimer(kComboEscapeTimer);
        EndComboEdit();
        return;
    default:
        CListCtrl::OnTimer(timerId);
    }
}

BOOL CXListCtrl::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // Each drop-down message only starts a 50 ms timer. The drop-down is then changed or destroyed
    // outside its own message handling.
    if (message != 0 &&
        (message == WM_XCOMBOLIST_VK_RETURN || message == WM_XCOMBOLIST_LBUTTONUP)) {
        // The watch timer stops first. Otherwise the cursor could leave during the delay and end
        // the choice before the entry is taken.
        KillTimer(kComboWatchTimer);
        SetTimer(kComboTakeTimer, 50);
        *result = 0;
        return TRUE;
    }
    if (message != 0 && message == WM_XCOMBOLIST_KEYDOWN) {
        SetTimer(kComboFollowTimer, 50);
        *result = 0;
        return TRUE;
    }
    if (message != 0 && message == WM_XCOMBOLIST_VK_ESCAPE) {
        // Escape (or the drop-down losing the focus for good) closes it without taking the
        // entry under the selection; closed from a timer, not inside the drop-down's own
        // key handling.
        KillTimer(kComboWatchTimer);
        SetTimer(kComboEscapeTimer, 50);
        *result = 0;
        return TRUE;
    }
    return CListCtrl::OnWndMsg(message, wParam, lParam, result);
}

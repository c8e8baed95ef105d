// The cell list's painting: the cells in the skin's colours and the area below the rows.

#include "gui/XListCtrl.h"

#include "gui/FontItem.h"
#include "gui/SkinResourceCache.h"
#include "platform/framework/CDC.h"
#include "platform/gdi/Gdi.h"

#include <algorithm>

namespace {

using Cells = std::vector<ListCellInfo>;

void FillColour(HDC dc, const RECT& box, COLORREF colour) {
    HBRUSH brush = ::CreateSolidBrush(colour);
    ::FillRect(dc, &box, brush);
    ::DeleteObject(brush);
}

} // namespace

// The cell is filled with the background first, so a missing row or column leaves a blank cell.
// One drawing is chosen in this order: progress, then choice (only on the selected row), then
// check box, then plain text. For example, a choice cell with check 1 on an unselected row is
// drawn as a check box.
void CXListCtrl::DrawCell(HDC dc, int row, int column, RECT box) {
    FillColour(dc, box, backgroundColor);
    Cells* cells = GetCells(row);
    if (cells == nullptr || column < 0 || static_cast<size_t>(column) >= cells->size()) {
        return;
    }
    const ListCellInfo& cell = (*cells)[static_cast<size_t>(column)];
    // Only the first selected row counts as selected.
    const bool selected = row == GetFirstSelectedItem(this);
    if (cell.progressCell != 0) {
        DrawProgressCell(dc, cell, box);
    } else if (cell.choice != 0 && selected) {
        DrawTextCell(dc, row, column, (*cells)[static_cast<size_t>(column)], box);
    } else if (cell.check >= 0) {
        DrawCheckCell(dc, cell, box, selected);
    } else {
        // Alignment comes from the header item's format when the header is attached; otherwise the
        // text is left-aligned.
        int format = HDF_LEFT;
        if (m_headerAttached) {
            HDITEMW item;
            item.mask = HDI_FORMAT;
            if (header.GetItem(column, &item)) {
                format = item.fmt & HDF_JUSTIFYMASK;
            }
        }
        DrawPlainCell(dc, cell, box, selected, format);
    }
}

void CXListCtrl::DrawPlainCell(HDC dc, const ListCellInfo& cell, RECT box, bool selected,
                               int format) {
    FillColour(dc, box, selected ? selectedBackgroundColor : backgroundColor);
    // The skin font item wins; the window's font is used only without one.
    HFONT base = fontItem != nullptr ? reinterpret_cast<HFONT>(fontItem->GetSafeHandle())
                                     : reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
    // The bold font lives only for this call. The old font is put back into dc before bold is
    // destroyed at the end of the function.
    CFont bold;
    if (cell.bold != 0) {
        LOGFONTW logFont{};
        if (base != nullptr && ::GetObjectW(base, sizeof(logFont), &logFont) != 0) {
            logFont.lfWeight = 700;
            bold.CreateFontIndirect(&logFont);
        }
    }
    HFONT font =
        bold.GetSafeHandle() != nullptr ? reinterpret_cast<HFONT>(bold.GetSafeHandle()) : base;
    HGDIOBJ oldFont = font != nullptr ? ::SelectObject(dc, ToGdiObj(font)) : nullptr;
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, selected ? selectedTextColor : textColor);
    RECT textRect = box;
    // Only the left edge is inset by 8 pixels, so right-aligned text reaches the cell's right
    // edge.
    textRect.left += 8;
    const UINT align = format == HDF_RIGHT ? DT_RIGHT : format == HDF_CENTER ? DT_CENTER : DT_LEFT;
    ::DrawTextW(dc, cell.text.GetString(), -1, &textRect,
                align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    if (oldFont != nullptr) {
        ::SelectObject(dc, oldFont);
    }
}

void CXListCtrl::DrawCheckCell(HDC dc, const ListCellInfo& cell, RECT box, bool selected) {
    FillColour(dc, box, selected ? selectedBackgroundColor : backgroundColor);
    SkinResource* picture =
        SkinResourceCache::Find(cell.check == 1 ? u"checkbox4.bmp" : u"checkbox3.bmp", 1);
    // Without the skin picture, the cell stays a plain filled box.
    if (picture == nullptr || picture->GetBitmap() == nullptr) {
        return;
    }
    // The 13-pixel box is centred. For example, a cell from x 0 to 40 puts it at (0 + 40 - 13) / 2
    // = 13.
    const int x = (box.left + box.right - kCheckBoxSize) / 2;
    const int y = (box.top + box.bottom - kCheckBoxSize) / 2;
    HDC memory = ::CreateCompatibleDC(dc);
    HGDIOBJ old = ::SelectObject(memory, ToGdiObj(picture->GetBitmap()));
    ::BitBlt(dc, x, y, kCheckBoxSize, kCheckBoxSize, memory, 0, 0, SRCCOPY);
    ::SelectObject(memory, old);
    ::DeleteDC(memory);
}

// A one-pixel frame is inset by one pixel. The bar sits one pixel further in, and its width
// follows the clamped percent. For example, a box from 0 to 104 gives a bar from 2 to 102;
// progress 37 ends the bar at 2 + 100 * 37 / 100 = 39.
void CXListCtrl::DrawProgressCell(HDC dc, const ListCellInfo& cell, RECT box) {
    const RECT frame{box.left + 1, box.top + 1, box.right - 1, box.bottom - 1};
    HBRUSH border = ::CreateSolidBrush(borderColor);
    ::FrameRect(dc, &frame, border);
    ::DeleteObject(border);
    const int percent = std::clamp(cell.progress, 0, 100);
    RECT bar{frame.left + 1, frame.top + 1, frame.right - 1, frame.bottom - 1};
    bar.right = bar.left + (bar.right - bar.left) * percent / 100;
    if (bar.right > bar.left) {
        FillColour(dc, bar, selectedBackgroundColor);
    }
    CString text;
    // The percent text shows the unclamped progress. A non-empty cell text is used as the format
    // and takes the progress as its one integer.
    if (cell.text.IsEmpty()) {
        text.Format(u"%d%%", cell.progress);
    } else {
        text.Format(cell.text.GetString(), cell.progress);
    }
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, textColor);
    RECT textBox = frame;
    ::DrawTextW(dc, text.GetString(), -1, &textBox, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
}

void CXListCtrl::DrawTextCell(HDC dc, int row, int column, ListCellInfo& cell, RECT box) {
    // The default choice is stored in the cell data and in the list's item text, so later reads
    // agree with what is drawn.
    if (cell.text.IsEmpty() && cell.choices != nullptr && cell.choices->GetSize() > 0) {
        cell.text = cell.choices->GetAt(cell.defaultChoice); // empty outside the entries
        CListCtrl::SetItemText(row, column, cell.text.GetString());
    }
    FillColour(dc, box, selectedBackgroundColor);
    HFONT font = fontItem != nullptr ? reinterpret_cast<HFONT>(fontItem->GetSafeHandle())
                                     : reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
    HGDIOBJ oldFont = font != nullptr ? ::SelectObject(dc, ToGdiObj(font)) : nullptr;
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, selectedTextColor);
    RECT textBox = box;
    textBox.left += 2;
    ::DrawTextW(dc, cell.text.GetString(), -1, &textBox,
                DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    if (oldFont != nullptr) {
        ::SelectObject(dc, oldFont);
    }
    // A closed choice cell is drawn as plain text. An open one also gets a frame and an arrow, and
    // it opens its drop-down from here.
    if (cell.open == 0) {
        return;
    }
    HBRUSH frame = ::CreateSolidBrush(borderColor);
    ::FrameRect(dc, &box, frame);
    // A small downward triangle (5, 3 and 1 pixels) in the arrow square.
    const int arrow = box.bottom - box.top;
    // The arrow is centred in a square as wide as the cell is tall. For example, a 20-pixel-tall
    // cell puts its centre 10 pixels left of the right edge.
    const int cx = box.right - arrow / 2;
    const int cy = (box.top + box.bottom) / 2 - 1;
    for (int line = 0; line < 3; ++line) {
        const RECT stroke{cx - 2 + line, cy + line, cx + 3 - line, cy + line + 1};
        ::FillRect(dc, &stroke, frame);
    }
    ::DeleteObject(frame);
    if (!m_combo) {
        OpenComboList(row, column, box);
    }
}

void CXListCtrl::OnPaint() {
    const int rows = GetItemCount();
    // The background colour is set only when rows exist; an empty list keeps the colour it has.
    if (rows > 0) {
        SetBkColor(backgroundColor);
    }
    CListCtrl::OnPaint();
    // The area below the last row is the list's too: filled here, so that it never shows what
    // a closed popup left there when the repaint came without an erase.
    RECT last{};
    if (rows > 0 && GetItemRect(rows - 1, &last, LVIR_BOUNDS)) {
        RECT client{};
        GetClientRect(&client);
        if (last.bottom < client.bottom) {
            const RECT below{client.left, last.bottom, client.right, client.bottom};
            const HDC dc = ::GetDC(m_hWnd);
            FillColour(dc, below, backgroundColor);
            ::ReleaseDC(m_hWnd, dc);
        }
    }
}

BOOL CXListCtrl::OnEraseBkgnd(CDC* dc) {
    RECT client{};
    GetClientRect(&client);
    FillColour(dc->GetSafeHdc(), client, backgroundColor);
    // TRUE tells the framework that the background is already erased.
    return TRUE;
}

/*
 * Implements the skinned drop-down field. Entries are kept as text plus an optional second-level
 * list, and the current choice as a text, a sub-text and the index chosen last. A click sends
 * WM_DROPDOWN_OPENING so the parent can refill the entries. RunList then shows a modal CListPanel
 * on a copy of the entries below the field, and ApplyChoice applies the result through SetCurSel
 * and sends WM_DROPDOWN_SELECT. OnPaint draws the border, the display text and the arrow from the
 * public skin fields.
 */
#include "gui/DropdownListItem.h"

#include "gui/LangTable.h"
#include "gui/ListPanel.h"
#include "gui/ListPanelItem.h"
#include "gui/MemDC.h"
#include "gui/SkinText.h"
#include "gui/WidgetMessages.h"
#include "platform/framework/CPaintDC.h"

CDropdownListItem::CDropdownListItem() {
    type = GUIITEM_DROPDOWNLIST;
}

BOOL CDropdownListItem::Create(const RECT& fieldRect, CWnd* parentWnd, UINT controlId,
                               int dropHeight) {
    listHeight = dropHeight;
    listRect = fieldRect;
    if (!CStatic::Create(u"", WS_CHILD | WS_VISIBLE | SS_NOTIFY, fieldRect, parentWnd, controlId)) {
        return FALSE;
    }
    hwnd = m_hWnd;
    parent = parentWnd;
    return TRUE;
}

int CDropdownListItem::AddString(const WCHAR* text, CListPanelItem* subList) {
    // A null text becomes an empty entry; the returned index is count - 1, e.g. 0 for the first
    // entry added.
    entries.push_back(DropdownEntry{CString(text != nullptr ? text : u""), subList});
    return GetCount() - 1;
}

bool CDropdownListItem::InsertString(int index, const WCHAR* text) {
    // index may equal the count, which appends the entry at the end.
    if (index < 0 || index > GetCount()) {
        return false;
    }
    entries.insert(entries.begin() + index,
                   DropdownEntry{CString(text != nullptr ? text : u""), nullptr});
    return true;
}

CString CDropdownListItem::GetText(int index) const {
    if (index < 0 || index >= GetCount()) {
        return CString();
    }
    return entries[static_cast<size_t>(index)].text;
}

int CDropdownListItem::FindString(const LVFINDINFOW* findInfo) const {
    if (findInfo == nullptr || (findInfo->flags & LVFI_STRING) == 0 || findInfo->psz == nullptr) {
        return -1;
    }
    for (int i = 0; i < GetCount(); ++i) {
        // Exact comparison with the first match winning, so of two entries with the same text the
        // lower index is returned.
        if (entries[static_cast<size_t>(i)].text == findInfo->psz) {
            return i;
        }
    }
    return -1;
}

int CDropdownListItem::GetCurSel() const {
    // An empty current text means nothing is chosen, even when some entry has an empty text.
    if (currentText.IsEmpty()) {
        return -1;
    }
    // Two entries may share a text: the one chosen is the answer while it keeps that text.
    if (currentIndex >= 0 && currentIndex < GetCount() &&
        entries[static_cast<size_t>(currentIndex)].text == currentText) {
        return currentIndex;
    }
    // The fallback after a refill: with entry 2 chosen as "B" and the list refilled to "A", "B",
    // the answer becomes 1.
    for (int i = 0; i < GetCount(); ++i) {
        if (entries[static_cast<size_t>(i)].text == currentText) {
            return i;
        }
    }
    return -1;
}

int CDropdownListItem::GetCurSelAndSubText(CString& subText) const {
    const int index = GetCurSel();
    // subText is left untouched when nothing is chosen or no sub-text is current.
    if (index >= 0 && !currentSubText.IsEmpty()) {
        subText = currentSubText;
    }
    return index;
}

int CDropdownListItem::SetCurSel(int index, const WCHAR* subText) {
    if (index < 0 || index >= GetCount()) {
        return 0;
    }
    // The old sub-text is cleared first, so a call without one drops it.
    currentSubText.Empty();
    if (subText != nullptr) {
        currentSubText = subText;
    }
    currentText = entries[static_cast<size_t>(index)].text;
    currentIndex = index;
    // SetCurSel may run before Create, so a repaint is asked for only once the window exists.
    if (m_hWnd != nullptr) {
        Invalidate();
    }
    return 1;
}

CString CDropdownListItem::DisplayText() const {
    CString text = TranslateText(currentText.GetString());
    if (!currentSubText.IsEmpty()) {
        text += u": ";
        text += currentSubText;
    }
    return text;
}

void CDropdownListItem::OnPaint() {
    CPaintDC dc(this);
    RECT client{};
    GetClientRect(&client);
    dc.SetBkMode(TRANSPARENT);
    dc.FillSolidRect(&client, disabled ? disabledBackgroundColor : backgroundColor);

    // The border; while the list is open its bottom edge stays open towards the list.
    {
        CPen pen;
        pen.CreatePen(PS_SOLID, borderWidth, disabled ? disabledBorderColor : borderColor);
        CPen* oldPen = dc.SelectObject(&pen);
        // r and b are the right and bottom edge lines, inset by borderWidth from the client edges.
        const int r = client.right - borderWidth;
        const int b = client.bottom - borderWidth;
        dc.MoveTo(client.left, b);
        dc.LineTo(client.left, client.top);
        dc.LineTo(r, client.top);
        if (open) {
            // While open, the right edge runs one pixel further down because LineTo leaves out its
            // end point, and the bottom edge is drawn only for kGlobalMacroListId.
            dc.LineTo(r, b + 1);
            if (id == kGlobalMacroListId) {
                dc.MoveTo(r, b);
                dc.LineTo(client.left, b);
            }
        } else {
            dc.LineTo(r, b);
            dc.LineTo(client.left, b);
        }
        dc.SelectObject(oldPen);
    }

    const int height = client.bottom - client.top;
    const COLORREF text = SkinTextColor(textColor);

    // The text, left of the arrow's square, inside the border.
    RECT textRect{client.left + 2 + borderWidth, client.top + borderWidth,
                  client.top + client.right - client.bottom - borderWidth,
                  client.bottom - borderWidth};
    // The right end leaves room for the arrow's square, which is as wide as the client height: for
    // client 0,0,120,20 and border 1, textRect is 3,1,99,19. Nothing is drawn when the field is
    // too narrow.
    if (textRect.right > textRect.left && textRect.bottom > textRect.top) {
        CFont fallback;
        CFont* useFont = font;
        // With no skin font a fallback font is made on the stack; it lives only for this paint.
        if (useFont == nullptr && CreateFallbackFont(fallback)) {
            useFont = &fallback;
        }
        CMemDC memDC(&dc, &textRect);
        memDC.SetBkMode(TRANSPARENT);
        memDC.SetTextColor(text);
        CFont* oldFont = useFont != nullptr ? memDC.SelectObject(useFont) : nullptr;
        const CString shown = DisplayText();
        RECT drawRect = textRect;
        // A text longer than the field (a long macro or profile name after the entry) ends in
        // an ellipsis rather than being cut off.
        memDC.DrawText(shown, &drawRect,
                       DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
        if (oldFont != nullptr) {
            memDC.SelectObject(oldFont);
        }
    }

    // The arrow: a small downward triangle centred in the square at the right end.
    CPen arrowPen;
    arrowPen.CreatePen(PS_SOLID, 1, text);
    CPen* oldPen = dc.SelectObject(&arrowPen);
    const int squareLeft = client.right - height;
    // For height 20: squareLeft is 100, x0 is 105 and y0 is 7. Rows i = 0..4 start at x0 + i and,
    // since LineTo excludes its end, are 9, 7, 5, 3 and 1 pixels wide, forming a downward
    // triangle.
    const int x0 = squareLeft + (height - 9) / 2;
    const int y0 = (height - 5) / 2;
    for (int i = 0; i < 5; ++i) {
        dc.MoveTo(x0 + i, y0 + i);
        dc.LineTo(x0 + i + 9 - 2 * i, y0 + i);
    }
    dc.SelectObject(oldPen);
}

void CDropdownListItem::OnLButtonDown(UINT, CPoint) {
    if (disabled) {
        return;
    }
    const HWND self = m_hWnd;
    CWnd* parentWnd = GetParent();
    if (parentWnd != nullptr) {
        // The parent may refill the entries before the list opens, or destroy this window, so the
        // handle is saved beforehand and checked afterwards.
        parentWnd->SendMessage(WM_DROPDOWN_OPENING, 0, reinterpret_cast<LPARAM>(self));
        if (!::IsWindow(self)) {
            return; // the owner closed the page while refilling
        }
    }
    const int result = RunList();
    if (result >= 0) {
        ApplyChoice(result);
    }
}

void CDropdownListItem::OnLButtonDblClk(UINT flags, CPoint point) {
    CStatic::OnLButtonDblClk(flags, point);
}

int CDropdownListItem::RunList() {
    RECT client{};
    GetClientRect(&client);
    ClientToScreen(&client);
    // listRect is in screen coordinates, directly below the field and listHeight tall.
    listRect = RECT{client.left, client.bottom, client.right, client.bottom + listHeight};

    // The panel works on a copy, so that whatever the owner does to the entries while the
    // list runs cannot pull them from under it; the answer is checked against them later.
    const DropdownEntryList shown = entries;
    CListPanel panel(GetParent(), CListPanel::DefaultTemplateId(), sorted != 0, &shown, listRect);
    panel.font = font;
    panel.textColor = textColor;
    panel.hoverTextColor = hoverTextColor;
    panel.backgroundColor = backgroundColor;
    panel.hoverBackgroundColor = hoverBackgroundColor;
    panel.borderColor = borderColor;
    panel.borderWidth = borderWidth;
    if (scrollBarWidth != 0) {
        panel.scrollThumb = scrollThumb;
        panel.scrollTop = scrollTop;
        panel.scrollBottom = scrollBottom;
        panel.scrollArrowUp = scrollArrowUp;
        panel.scrollArrowDown = scrollArrowDown;
        panel.scrollSpin = scrollSpin;
        panel.scrollBarWidth = scrollBarWidth;
    }
    // The panel highlights the current choice, or nothing when GetCurSel gives -1.
    panel.currentEntry = GetCurSel();

    const HWND self = m_hWnd;
    // open makes OnPaint draw the border open towards the list while the modal loop runs.
    open = 1;
    Invalidate();
    const int result = static_cast<int>(panel.DoModal());
    // The window may be destroyed during the modal loop; its members must not be touched then.
    if (!::IsWindow(self)) {
        return -1;
    }
    open = 0;
    Invalidate();
    // The panel's index refers to the copy, so it is range-checked against the copy first.
    if (result < 0 || result >= static_cast<int>(shown.size())) {
        return -1;
    }
    // The entries may have changed while the list ran: the choice only stands when the same
    // entry is still there.
    if (result >= GetCount() ||
        entries[static_cast<size_t>(result)].text != shown[static_cast<size_t>(result)].text) {
        return -1;
    }
    return result;
}

bool CDropdownListItem::ApplyChoice(int index) {
    // index is valid here: RunList only returns indices below the current count.
    CListPanelItem* subList = entries[static_cast<size_t>(index)].subList;
    if (subList != nullptr) {
        const int subIndex = subList->FindCurrentEntry();
        // An entry with a second-level list is applied only together with that list's current
        // entry, whose text becomes the sub-text.
        if (subIndex < 0) {
            return false; // no second-level choice: nothing applied, nobody told
        }
        const CString subText = subList->GetEntryText(subIndex);
        SetCurSel(index, subText.GetString());
    } else {
        SetCurSel(index, nullptr);
    }
    CWnd* parentWnd = GetParent();
    if (parentWnd != nullptr) {
        parentWnd->SendMessage(WM_DROPDOWN_SELECT, static_cast<WPARAM>(index),
                               reinterpret_cast<LPARAM>(m_hWnd));
    }
    return true;
}

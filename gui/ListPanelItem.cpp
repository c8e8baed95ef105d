/*
 * Keeps a pop-up list's entries, its look and its current entry, and opens it as a popup. The
 * current entry is held both as a text and as an index: SelectEntry sets both, and
 * FindCurrentEntry trusts the index only while it still matches the text, otherwise searching by
 * text. ShowPopup turns a point in a window's client area into a screen rectangle and hands the
 * item to the list panel, which returns the chosen index.
 */
#include "gui/ListPanelItem.h"

#include "gui/ListPanel.h"
#include "gui/ListPanelList.h"
#include "platform/framework/CWnd.h"

#include <algorithm>

CListPanelItem::CListPanelItem(int listWidth, int listDefaultHeight)
    : width(listWidth), defaultHeight(listDefaultHeight) {
    type = GUIITEM_LISTPANELITEM;
}

CString CListPanelItem::GetEntryText(int index) const {
    if (index < 0 || index >= GetCount()) {
        return CString();
    }
    return entries[static_cast<size_t>(index)].text;
}

int CListPanelItem::FindCurrentEntry() const {
    if (currentText.IsEmpty()) {
        return -1;
    }
    if (currentIndex >= 0 && currentIndex < GetCount() &&
        entries[static_cast<size_t>(currentIndex)].text == currentText) {
        return currentIndex;
    }
    for (int i = 0; i < GetCount(); ++i) {
        if (entries[static_cast<size_t>(i)].text == currentText) {
            return i;
        }
    }
    return -1;
}

bool CListPanelItem::SelectEntry(int index) {
    if (index < 0 || index >= GetCount()) {
        return false;
    }
    currentText = entries[static_cast<size_t>(index)].text;
    currentIndex = index;
    return true;
}

int CListPanelItem::ShowPopup(int height, CWnd* window, int x, int y) {
    POINT origin{0, 0};
    if (window != nullptr && window->m_hWnd != nullptr) {
        window->ClientToScreen(&origin);
    }
    int panelHeight = height != 0 ? height : defaultHeight;
    // Example: a default height of 200, rows of 15 pixels from the font, 4 entries and a border of
    // 1 give min(200, 15 * 4 + 1) = 61; a negative border adds nothing, and an explicit height is
    // never shortened.
    if (height == 0 && GetCount() > 0) {
        // A menu is as high as its rows and its frame's bottom edge: the skin's height was
        // made for larger rows than the font gives, and left an empty band below the last.
        panelHeight = std::min(panelHeight, CListPanelList::RowHeightFor(font) * GetCount() +
                                                std::max(borderWidth, 0));
    }
    const RECT screenRect{origin.x + x, origin.y + y, origin.x + x + width,
                          origin.y + y + panelHeight};
    return CListPanel::RunForItem(*this, parent, screenRect);
}

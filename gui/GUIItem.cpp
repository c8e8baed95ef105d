/*
 * Keeps an owned list of skin items, finds items in it by id, window handle or type, and destroys
 * lists. CGUIItemList holds each item through a unique_ptr, and look-ups hand out raw pointers
 * that stay valid only until that item is deleted. All deletion goes through DeleteLast, so the
 * list's destructor, DeleteGUIItems and DestroyGUIItemList all free items last-added first.
 */
#include "gui/GUIItem.h"

#include "gui/SkinResourceCache.h"

#include <algorithm>
#include <limits>
#include <utility>

// The sum is taken in a wider type and clamped instead of wrapping: origin 2147483647 with extent
// 10 gives 2147483647, not a negative edge.
LONG AddSkinExtent(LONG origin, LONG extent) {
    const long long sum = static_cast<long long>(origin) + extent;
    return static_cast<LONG>(std::clamp<long long>(sum, std::numeric_limits<LONG>::min(),
                                                   std::numeric_limits<LONG>::max()));
}

// Right and bottom are origin plus size, so (10, 20, 100, 50) gives {10, 20, 110, 70}; any earlier
// rect is replaced.
void CGUIItem::SetRect(int x, int y, int width, int height) {
    rect = std::make_unique<RECT>(RECT{x, y, AddSkinExtent(x, width), AddSkinExtent(y, height)});
}

CGUIItemList::~CGUIItemList() {
    DeleteGUIItems(*this);
}

void CGUIItemList::Add(std::unique_ptr<CGUIItem> item) {
    // Null is dropped rather than stored, so it never adds to the count.
    if (item != nullptr) {
        m_items.push_back(std::move(item));
    }
}

CGUIItem* CGUIItemList::GetAt(int i) const {
    if (i < 0 || static_cast<size_t>(i) >= m_items.size()) {
        return nullptr;
    }
    return m_items[static_cast<size_t>(i)].get();
}

void CGUIItemList::DeleteLast() {
    if (!m_items.empty()) {
        // The item leaves the list before it is destroyed, so that a look-up made while it
        // goes (a window message its destruction sends) never meets an empty slot.
        std::unique_ptr<CGUIItem> item = std::move(m_items.back());
        m_items.pop_back();
        item.reset();
    }
}

CGUIItem* FindGUIItemById(const CGUIItemList& list, int id) {
    for (int i = 0; i < list.GetCount(); ++i) {
        CGUIItem* item = list.GetAt(i);
        if (item != nullptr && item->id == id) {
            return item;
        }
    }
    return nullptr;
}

CGUIItem* FindGUIItemByHwnd(const CGUIItemList& list, HWND hwnd) {
    // Windowless handles are refused up front, so they never match an item.
    if (hwnd == nullptr || hwnd == GUIITEM_NO_WINDOW) {
        return nullptr;
    }
    for (int i = 0; i < list.GetCount(); ++i) {
        CGUIItem* item = list.GetAt(i);
        if (item != nullptr && item->hwnd == hwnd) {
            return item;
        }
    }
    return nullptr;
}

CGUIItem* FindBitmapItemById(int id, const CGUIItemList& list) {
    CGUIItem* item = FindGUIItemById(list, id);
    // Only the first item with that id is checked: if it is not a bitmap item, the result is null
    // even when a later item with the same id is one.
    return item != nullptr && item->type == GUIITEM_BITMAPITEM ? item : nullptr;
}

HBITMAP LoadSkinBitmapByName(const WCHAR* key) {
    return SkinResourceCache::Find(key, SKINRES_BITMAP)->GetBitmap();
}

void DeleteGUIItems(CGUIItemList& list) {
    while (!list.IsEmpty()) {
        list.DeleteLast();
    }
}

void DestroyGUIItemList(CGUIItemList* list) {
    if (list != nullptr) {
        DeleteGUIItems(*list);
        // The list must come from new; its destructor then finds it already empty.
        delete list;
    }
}

#include "gui/PanelSkinCheck.h"

#include "gui/PanelBitmap.h"

CString FindPanelSkinProblem(const CGUIItemList& items, const CPanelBitmap* background,
                             const CWnd* panel, const CString& skinPath,
                             const std::vector<int>& requiredItems) {
    if (background == nullptr) {
        return skinPath;
    }
    for (const int id : requiredItems) {
        if (FindGUIItemById(items, id) == nullptr) {
            return skinPath;
        }
    }
    const SIZE size = background->GetSize();
    for (int i = 0; i < items.GetCount(); ++i) {
        const CGUIItem* item = items.GetAt(i);
        // Items on a bitmap item of the skin are placed in that item's window, and the
        // panel bitmaps have no rectangle.
        if (item == nullptr || item->rect == nullptr || item->parent != panel) {
            continue;
        }
        const RECT& rc = *item->rect;
        if (rc.left < 0 || rc.top < 0 || rc.right > size.cx || rc.bottom > size.cy) {
            return background->picturePath.IsEmpty() ? skinPath : background->picturePath;
        }
    }
    return {};
}

#pragma once
// Whether a skin read whole can still make a usable skinned window: a window takes its size
// from the BACKGROUND picture, so a skin without one (an item skin, or a panel frame damaged
// so that only an item list is read) or with one too small to hold the widgets placed on the
// window gives a window of no size or of a few pixels, without its buttons.

#include "gui/GUIItem.h"
#include "platform/base/CString.h"

#include <vector>

class CPanelBitmap;

// The file to tell the user about, empty when the window can be made: the skin file (at
// skinPath) when there is no background or an item the window cannot do without (its id in
// requiredItems: the buttons that close it) is missing, the background's picture when an
// item that stands on the panel itself (its parent is panel) does not lie within it.
CString FindPanelSkinProblem(const CGUIItemList& items, const CPanelBitmap* background,
                             const CWnd* panel, const CString& skinPath,
                             const std::vector<int>& requiredItems = {});

#pragma once
// The item lists behind menu handles, shared by the menu calls (MenuItems.cpp) and the popup
// menu's tracking (MenuTracking.cpp). Not for callers outside platform/ui.

#include "platform/ui/Menu.h"

#include <mutex>
#include <string>
#include <vector>

namespace platform::menu {

struct MenuItem {
    UINT flags = 0; // MF_SEPARATOR, MF_CHECKED, MF_GRAYED, MF_DISABLED, MF_POPUP, MF_DEFAULT
    UINT_PTR id = 0;
    std::u16string text;
    HMENU sub = nullptr;
};

struct MenuData {
    std::vector<MenuItem> items;
    bool popup = false;
};

// Guards every menu's items.
std::recursive_mutex& Mutex();

// The items of a menu; null when the handle names no menu. Call with Mutex() held.
MenuData* Find(HMENU menu);

} // namespace platform::menu

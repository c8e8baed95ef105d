// Menus: the item lists behind menu handles, menu templates and the system menu.

#include "platform/ui/Menu.h"

#include "platform/ui/MenuInternal.h"
#include "platform/ui/WindowManager.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>

namespace platform::menu {

namespace {

// The handle-to-items map. A std::map keeps each MenuData at a fixed address while other menus are
// added or erased, so a pointer from Find stays usable until its own menu is erased. Callers hold
// Mutex().
std::map<HMENU, MenuData>& Menus() {
    static std::map<HMENU, MenuData> menus;
    return menus;
}

} // namespace

// Recursive because a call that already holds it can create or fill menus on the same thread:
// GetSystemMenu holds it while calling CreatePopupMenu and AppendMenuW, which lock it again.
std::recursive_mutex& Mutex() {
    static std::recursive_mutex m;
    return m;
}

// The pointer is into the map and dies when that menu is erased (DestroyTree), so code that
// destroys menus looks the item up again before using it.
MenuData* Find(HMENU menu) {
    auto it = Menus().find(menu);
    return it == Menus().end() ? nullptr : &it->second;
}

} // namespace platform::menu

using namespace platform::menu;

namespace {

// The flags that describe an item's state rather than its kind. MakeItem keeps only these, plus
// MF_POPUP and MF_SEPARATOR, from a caller's flags.
constexpr UINT kStateFlags = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_DEFAULT | MF_HILITE;

// Handles are counted up from here in steps of 4 and are not reused. A handle is only a key into
// Menus(). Example: the first menu is 0x72000000, the second 0x72000004.
std::uintptr_t g_nextMenu = 0x72000000u;

std::map<UINT, std::vector<MenuTemplateItem>>& Templates() {
    static std::map<UINT, std::vector<MenuTemplateItem>> templates;
    return templates;
}

std::map<HWND, HMENU>& SystemMenus() {
    static std::map<HWND, HMENU> menus;
    return menus;
}

// Takes the lock itself, so it works whether or not the caller already holds Mutex().
HMENU NewMenu(bool popup) {
    std::lock_guard lock(Mutex());
    HMENU h = reinterpret_cast<HMENU>(g_nextMenu);
    g_nextMenu += 4;
    Menus()[h].popup = popup;
    return h;
}

// The item that position names: by position in this menu, or by command id in this menu and
// its submenus (depth first).
struct Located {
    // The list that holds the item. When it is found by command this can be a submenu's list, not
    // the one passed in.
    MenuData* menu = nullptr;
    // Index into that list's items.
    size_t index = 0;
};
// By command, this menu's own items are checked before any submenu, and submenus are searched in
// item order, so an id in the top menu wins over the same id deeper down. Popup and separator
// items never match an id. Past depth 16 the search gives up, which also stops a menu that
// contains itself. Callers hold Mutex().
std::optional<Located> Locate(HMENU menu, UINT position, UINT flags, int depth = 0) {
    MenuData* data = Find(menu);
    if (!data || depth > 16) {
        return std::nullopt;
    }
    if (flags & MF_BYPOSITION) {
        // Example: position 3 in a three-item menu is not found. Unlike InsertMenuW, positions
        // here are never clamped.
        if (position >= data->items.size()) {
            return std::nullopt;
        }
        return Located{data, position};
    }
    for (size_t i = 0; i < data->items.size(); ++i) {
        const MenuItem& item = data->items[i];
        if (!(item.flags & (MF_POPUP | MF_SEPARATOR)) && item.id == position) {
            return Located{data, i};
        }
    }
    for (const MenuItem& item : data->items) {
        if (item.sub) {
            if (auto found = Locate(item.sub, position, flags, depth + 1)) {
                return found;
            }
        }
    }
    return std::nullopt;
}

// Turns API arguments into a stored item. For MF_POPUP the id argument is the submenu handle and
// must name an existing menu, otherwise nullopt. Other ids keep only their low 16 bits, so 0x10005
// is stored as 5. A separator keeps no other flag and no text.
std::optional<MenuItem> MakeItem(UINT flags, UINT_PTR id, LPCWSTR text) {
    MenuItem item;
    item.flags = flags & (kStateFlags | MF_POPUP | MF_SEPARATOR);
    if (flags & MF_SEPARATOR) {
        item.flags = MF_SEPARATOR;
        return item;
    }
    if (flags & MF_POPUP) {
        item.sub = reinterpret_cast<HMENU>(id);
        if (!Find(item.sub)) {
            return std::nullopt;
        }
    } else {
        item.id = id & 0xFFFF;
    }
    if (text) {
        item.text = text;
    }
    return item;
}

// Erases the menu and then each submenu reachable from it, down to depth 16. The submenu handles
// are copied out first because erasing the menu frees its items. A submenu reached twice, or
// already gone, is skipped through Find returning null.
void DestroyTree(HMENU menu, int depth = 0) {
    MenuData* data = Find(menu);
    if (!data || depth > 16) {
        return;
    }
    std::vector<HMENU> subs;
    for (const MenuItem& item : data->items) {
        if (item.sub) {
            subs.push_back(item.sub);
        }
    }
    Menus().erase(menu);
    for (HMENU sub : subs) {
        DestroyTree(sub, depth + 1);
    }
}

// A template item that has children or MF_POPUP becomes a new popup menu. That menu is filled
// recursively before it is appended, with its handle as the id. Each create and append call takes
// the lock on its own.
void FillFromTemplate(HMENU menu, const std::vector<MenuTemplateItem>& items) {
    for (const MenuTemplateItem& t : items) {
        if (!t.children.empty() || (t.flags & MF_POPUP)) {
            HMENU sub = CreatePopupMenu();
            FillFromTemplate(sub, t.children);
            AppendMenuW(menu, (t.flags & ~MF_POPUP) | MF_POPUP, reinterpret_cast<UINT_PTR>(sub),
                        t.text.c_str());
        } else {
            AppendMenuW(menu, t.flags, t.id, t.text.c_str());
        }
    }
}

} // namespace

HMENU CreateMenu() {
    return NewMenu(false);
}

HMENU CreatePopupMenu() {
    return NewMenu(true);
}

BOOL DestroyMenu(HMENU menu) {
    std::lock_guard lock(Mutex());
    if (!Find(menu)) {
        return FALSE;
    }
    DestroyTree(menu);
    return TRUE;
}

BOOL IsMenu(HMENU menu) {
    std::lock_guard lock(Mutex());
    return Find(menu) ? TRUE : FALSE;
}

BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR idNewItem, LPCWSTR text) {
    // A position of -1 is clamped to the item count in InsertMenuW, so the item goes at the end.
    return InsertMenuW(menu, static_cast<UINT>(-1), flags | MF_BYPOSITION, idNewItem, text);
}

BOOL InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idNewItem, LPCWSTR text) {
    std::lock_guard lock(Mutex());
    MenuData* data = Find(menu);
    if (!data) {
        return FALSE;
    }
    // MF_BYPOSITION only selects how the position is read and is not stored on the item.
    std::optional<MenuItem> item = MakeItem(flags & ~MF_BYPOSITION, idNewItem, text);
    if (!item) {
        return FALSE;
    }
    if (flags & MF_BYPOSITION) {
        // By position, anything past the end appends instead of failing.
        const size_t at = std::min<size_t>(position, data->items.size());
        data->items.insert(data->items.begin() + static_cast<std::ptrdiff_t>(at), *item);
        return TRUE;
    }
    // By command, the new item goes before the item with that id, in whichever menu (possibly a
    // submenu) holds it.
    std::optional<Located> where = Locate(menu, position, MF_BYCOMMAND);
    if (!where) {
        return FALSE;
    }
    auto& items = where->menu->items;
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(where->index), *item);
    return TRUE;
}

// Replaces the located item in place. The old item's submenu is destroyed unless the new item
// points at the same menu.
BOOL ModifyMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR idNewItem, LPCWSTR text) {
    std::lock_guard lock(Mutex());
    std::optional<Located> where = Locate(menu, position, flags & MF_BYPOSITION);
    if (!where) {
        return FALSE;
    }
    std::optional<MenuItem> item = MakeItem(flags & ~MF_BYPOSITION, idNewItem, text);
    if (!item) {
        return FALSE;
    }
    MenuItem& old = where->menu->items[where->index];
    // Destroying that tree erases menus, perhaps even the one holding this item. That is why the
    // item is located again below before the write.
    if (old.sub && old.sub != item->sub) {
        DestroyTree(old.sub);
    }
    // The default mark belongs to the item, not to its text.
    item->flags |= old.flags & MF_DEFAULT;
    where = Locate(menu, position, flags & MF_BYPOSITION); // the tree may have changed
    if (!where) {
        return FALSE;
    }
    where->menu->items[where->index] = *item;
    return TRUE;
}

namespace {
// Shared by DeleteMenu and RemoveMenu. The item is erased from whichever menu Locate found it in.
// Only DeleteMenu also destroys its submenu tree; RemoveMenu leaves the submenu alive for the
// caller to reuse or destroy.
BOOL Remove(HMENU menu, UINT position, UINT flags, bool destroySub) {
    std::lock_guard lock(Mutex());
    std::optional<Located> where = Locate(menu, position, flags & MF_BYPOSITION);
    if (!where) {
        return FALSE;
    }
    // Copied before the erase because the item is gone afterwards.
    const HMENU sub = where->menu->items[where->index].sub;
    where->menu->items.erase(where->menu->items.begin() +
                             static_cast<std::ptrdiff_t>(where->index));
    if (destroySub && sub) {
        DestroyTree(sub);
    }
    return TRUE;
}
} // namespace

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) {
    return Remove(menu, position, flags, true);
}

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) {
    return Remove(menu, position, flags, false);
}

// Only the MF_CHECKED bit of the argument is applied. Returns the previous bit (0 or MF_CHECKED),
// or -1 when the item is not found.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT check) {
    std::lock_guard lock(Mutex());
    std::optional<Located> where = Locate(menu, item, check & MF_BYPOSITION);
    if (!where) {
        return static_cast<DWORD>(-1);
    }
    UINT& flags = where->menu->items[where->index].flags;
    const DWORD previous = flags & MF_CHECKED;
    flags = (flags & ~MF_CHECKED) | (check & MF_CHECKED);
    return previous;
}

// Applies only the MF_GRAYED and MF_DISABLED bits of the argument. Returns those bits as they were
// before, or -1 when the item is not found.
BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable) {
    std::lock_guard lock(Mutex());
    std::optional<Located> where = Locate(menu, item, enable & MF_BYPOSITION);
    if (!where) {
        return -1;
    }
    UINT& flags = where->menu->items[where->index].flags;
    const UINT previous = flags & (MF_GRAYED | MF_DISABLED);
    flags = (flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    return static_cast<BOOL>(previous);
}

// An item of -1 clears the mark without setting a new one. By command, only this menu's own items
// are searched, not its submenus as Locate would. Every mark in the menu is cleared first, so
// afterwards at most one item holds MF_DEFAULT.
BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition) {
    std::lock_guard lock(Mutex());
    MenuData* data = Find(menu);
    if (!data) {
        return FALSE;
    }
    std::optional<size_t> index;
    if (item != static_cast<UINT>(-1)) {
        if (byPosition) {
            if (item >= data->items.size()) {
                return FALSE;
            }
            index = item;
        } else {
            for (size_t i = 0; i < data->items.size() && !index; ++i) {
                const MenuItem& it = data->items[i];
                if (!(it.flags & (MF_POPUP | MF_SEPARATOR)) && it.id == item) {
                    index = i;
                }
            }
            if (!index) {
                return FALSE;
            }
        }
    }
    for (MenuItem& it : data->items) {
        it.flags &= ~MF_DEFAULT;
    }
    if (index) {
        data->items[*index].flags |= MF_DEFAULT;
    }
    return TRUE;
}

// Only the first item marked default counts. If it is grayed or disabled and GMDI_USEDISABLED is
// not given, the result is -1 rather than a later item. Returns the position or the id, as
// byPosition asks.
UINT GetMenuDefaultItem(HMENU menu, UINT byPosition, UINT flags) {
    std::lock_guard lock(Mutex());
    MenuData* data = Find(menu);
    if (!data) {
        return static_cast<UINT>(-1);
    }
    for (size_t i = 0; i < data->items.size(); ++i) {
        const MenuItem& it = data->items[i];
        if (!(it.flags & MF_DEFAULT)) {
            continue;
        }
        if ((it.flags & (MF_GRAYED | MF_DISABLED)) && !(flags & GMDI_USEDISABLED)) {
            return static_cast<UINT>(-1);
        }
        return byPosition ? static_cast<UINT>(i) : static_cast<UINT>(it.id);
    }
    return static_cast<UINT>(-1);
}

// -1 for an unknown handle, 0 for an empty menu.
int GetMenuItemCount(HMENU menu) {
    std::lock_guard lock(Mutex());
    MenuData* data = Find(menu);
    return data ? static_cast<int>(data->items.size()) : -1;
}

// -1 for an unknown menu, a position out of range, or an item that opens a submenu.
UINT GetMenuItemID(HMENU menu, int position) {
    std::lock_guard lock(Mutex());
    MenuData* data = Find(menu);
    if (!data || position < 0 || static_cast<size_t>(position) >= data->items.size()) {
        return static_cast<UINT>(-1);
    }
    const MenuItem& it = data->items[static_cast<size_t>(position)];
    if (it.flags & MF_POPUP) {
        return static_cast<UINT>(-1);
    }
    return static_cast<UINT>(it.id);
}

// Also null for an ordinary item, whose sub is null.
HMENU GetSubMenu(HMENU menu, int position) {
    std::lock_guard lock(Mutex());
    MenuData* data = Find(menu);
    if (!data || position < 0 || static_cast<size_t>(position) >= data->items.size()) {
        return nullptr;
    }
    return data->items[static_cast<size_t>(position)].sub;
}

// The stored flags as they are, or -1 when the item is not found.
UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
    std::lock_guard lock(Mutex());
    std::optional<Located> where = Locate(menu, item, flags & MF_BYPOSITION);
    if (!where) {
        return static_cast<UINT>(-1);
    }
    return where->menu->items[where->index].flags;
}

// With a null buffer, returns the text length and writes nothing. Otherwise copies at most
// maxCount - 1 characters plus a terminator and returns how many were copied. Example: "Open" with
// maxCount 3 gives "Op" and returns 2. An item that is not found leaves an empty string in a
// usable buffer.
int GetMenuStringW(HMENU menu, UINT item, LPWSTR buffer, int maxCount, UINT flags) {
    std::lock_guard lock(Mutex());
    std::optional<Located> where = Locate(menu, item, flags & MF_BYPOSITION);
    if (!where) {
        if (buffer && maxCount > 0) {
            buffer[0] = 0;
        }
        return 0;
    }
    const std::u16string& text = where->menu->items[where->index].text;
    if (!buffer) {
        return static_cast<int>(text.size());
    }
    if (maxCount <= 0) {
        return 0;
    }
    const size_t n = std::min(text.size(), static_cast<size_t>(maxCount - 1));
    std::copy_n(text.begin(), n, buffer);
    buffer[n] = 0;
    return static_cast<int>(n);
}

// A later call with the same id replaces the earlier template.
void RegisterMenuTemplate(UINT id, std::vector<MenuTemplateItem> items) {
    std::lock_guard lock(Mutex());
    Templates()[id] = std::move(items);
}

// Only integer resource ids are looked up, and the instance is ignored. The template is copied and
// the lock released before the menu is built. Each call builds a new menu tree.
HMENU LoadMenuW(HINSTANCE, LPCWSTR name) {
    if (!name || !IS_INTRESOURCE(name)) {
        return nullptr;
    }
    std::vector<MenuTemplateItem> items;
    {
        std::lock_guard lock(Mutex());
        auto it = Templates().find(static_cast<UINT>(reinterpret_cast<UINT_PTR>(name)));
        if (it == Templates().end()) {
            return nullptr;
        }
        items = it->second;
    }
    HMENU menu = CreateMenu();
    FillFromTemplate(menu, items);
    return menu;
}

// A window without WS_SYSMENU gets none. A window's menu is made on its first call with a single
// Close item and then returned again. Revert destroys it and returns null, so the next call builds
// it fresh.
HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
    if (!IsWindow(hwnd) || !(GetWindowLongW(hwnd, GWL_STYLE) & static_cast<LONG>(WS_SYSMENU))) {
        return nullptr;
    }
    std::lock_guard lock(Mutex());
    // Menus of windows that are gone go with them.
    for (auto it = SystemMenus().begin(); it != SystemMenus().end();) {
        if (!IsWindow(it->first)) {
            DestroyTree(it->second);
            it = SystemMenus().erase(it);
        } else {
            ++it;
        }
    }
    auto it = SystemMenus().find(hwnd);
    if (revert) {
        if (it != SystemMenus().end()) {
            DestroyTree(it->second);
            SystemMenus().erase(it);
        }
        return nullptr;
    }
    if (it != SystemMenus().end()) {
        return it->second;
    }
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, SC_CLOSE, u"&Close");
    SystemMenus()[hwnd] = menu;
    return menu;
}

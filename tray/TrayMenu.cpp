/*
 * Builds the tray's popup menu template in code, once, and loads it as the menu resource
 * IDR_TRAYMENU.
 */
#include "tray/TrayMenu.h"

#include "platform/base/CString.h"
#include "tray/TrayResources.h"

#include <string>
#include <vector>

namespace {

// Menu resource IDR_TRAYMENU, registered once.
void RegisterTrayMenu() {
    // The static's initialiser runs once, so the template is registered a single time however
    // often the menu loads.
    static const bool registered = [] {
        std::vector<MenuTemplateItem> items;
        items.emplace_back(u"Load Borvanta Configurator", ID_LOAD_CONFIGURATOR);
        for (UINT id = ID_PROFILE_FIRST; id <= ID_PROFILE_LAST; ++id) {
            CString text;
            // Numbered from 1: ID_PROFILE_FIRST becomes "Profile1".
            text.Format(u"Profile%d", static_cast<int>(id - ID_PROFILE_FIRST + 1));
            items.emplace_back(text.GetString(), id);
        }
        items.emplace_back(u"Close Tray Icon", ID_CLOSE_TRAY_ICON);
        RegisterMenuTemplate(IDR_TRAYMENU, {MenuTemplateItem(u"_POP_UP_", std::move(items))});
        return true;
    }();
    (void)registered;
}

} // namespace

CTrayMenu LoadTrayMenu() {
    RegisterTrayMenu();
    CTrayMenu menu(LoadMenuW(nullptr, MAKEINTRESOURCEW(static_cast<WORD>(IDR_TRAYMENU))));
    // A menu with no popup is returned as an empty CTrayMenu.
    if (!menu.GetPopup()) {
        return CTrayMenu();
    }
    return menu;
}

/*
 * Loads the tray's two icons from image files in the program folder's skins subfolder and supplies
 * its one string, each through a platform registration that must precede the matching Load call.
 */
#include "tray/TrayIcons.h"

#include "platform/base/Path.h"
#include "platform/ui/Icon.h"
#include "platform/ui/StringTable.h"
#include "tray/TrayResources.h"

// Only the two known ids map to a file; any other id returns null without loading.
HICON LoadTrayIcon(UINT id, CString* unloadedFile) {
    const WCHAR* file = nullptr;
    if (id == IDI_TRAYICON) {
        file = u"TrayIcon.bmp";
    } else if (id == IDR_MAINFRAME) {
        file = u"AppIcon.bmp";
    } else {
        return nullptr;
    }
    // The icon resource is the skin's image file (magenta is transparent).
    const CString path = CString(ExeFolder) + u"skins\\" + file;
    // Registered under the id first, so LoadIconW with a null instance can find it.
    platform::RegisterIconFile(id, std::u16string(path.view()));
    HICON icon = LoadIconW(nullptr, MAKEINTRESOURCEW(static_cast<WORD>(id)));
    gdi::Bitmap pixels(0, 0);
    // An icon whose image cannot be read counts as unloaded, and the path is reported only when
    // the caller passes a target.
    if (unloadedFile != nullptr && !platform::GetIconImage(icon, pixels)) {
        *unloadedFile = path;
    }
    return icon;
}

void DestroyTrayIcon(HICON& icon) {
    if (icon) {
        DestroyIcon(icon);
        icon = nullptr;
    }
}

CString TrayString(UINT id) {
    // The program's string table.
    static const bool registered = [] {
        RegisterStringResource(IDS_ABOUTBOX, u"&About BorvantaSysTray...");
        return true;
    }();
    (void)registered;
    WCHAR text[256] = {};
    // Zero or less means no string for the id; the buffer holds up to 255 characters and the
    // terminator.
    if (LoadStringW(nullptr, id, text, 256) <= 0) {
        return CString();
    }
    return CString(text);
}

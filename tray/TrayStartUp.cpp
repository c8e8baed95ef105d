/*
 * Prepares the tray's message ids and language: it loads the language skin file, picks a table id
 * from the registry's language setting, makes that table current and reports skin files that could
 * not be loaded.
 */
#include "tray/TrayStartUp.h"

#include "gui/LangTable.h"
#include "gui/SkinFile.h"
#include "gui/WidgetMessages.h"
#include "model/NameTables.h"
#include "platform/base/Path.h"
#include "tray/ProcessHelpers.h"

#include <cstdio>

namespace {

// The languages "Language" may name (letter case ignored); any other name is English's.
struct LanguageName {
    const WCHAR* name;
    LONG id;
};
constexpr LanguageName kLanguages[] = {
    {u"ChineseSimplified", 321}, {u"ChineseTraditional", 322},
    {u"English", 320},           {u"French", 323},
    {u"FrenchCanadian", 324},    {u"German", 325},
    {u"Japanese", 328},          {u"Korean", 326},
    {u"Russian", 327},
};
constexpr LONG kLanguageDefault = 320;

} // namespace

void RegisterTrayMessages() {
    RegisterWidgetMessages();
}

// Name tables are initialised before the skin file is read. Returns the paths the skin loader
// could not read, for TellUnloadedSkinFile.
std::vector<CString> LoadTrayLanguage(CGUIItemList& items) {
    InitNameTables();
    std::vector<CString> unloaded;
    LoadSkinFile(items, u"Language.xml", nullptr, unloaded);
    // A missing setting or an unlisted name keeps the default id.
    LONG id = kLanguageDefault;
    CString setting;
    if (ReadLanguageSetting(setting)) {
        for (const LanguageName& language : kLanguages) {
            // Case is ignored, so "german" matches "German".
            if (setting.CompareNoCase(language.name) == 0) {
                id = language.id;
                break;
            }
        }
    }
    auto found = LanguageTableMap.find(id);
    // When no table, or a null one, is stored for the chosen id, CurrentLangTable is left
    // unchanged.
    if (found != LanguageTableMap.end() && found->second) {
        CurrentLangTable = found->second;
    }
    return unloaded;
}

void TellUnloadedSkinFile(const CString& path) {
    // Writes to standard error, with the path converted to its native form.
    std::fprintf(stderr, "BorvantaSysTray: the skin file \"%s\" cannot be loaded\n",
                 ToNativePath(path).string().c_str());
}

#include "gui/LanguageFileCheck.h"

#include "gui/LangTable.h"
#include "platform/base/Path.h"
#include "platform/base/WideChar.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StandardText.h"

#include <cstdio>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

// The English table's id.
constexpr LONG kEnglish = 320;

CString TextOr(const WCHAR* key, const WCHAR* english) {
    CString text;
    return CLangTable::Lookup(CurrentLangTable, text, key) && !text.IsEmpty() ? text
                                                                              : CString(english);
}

} // namespace

LanguageFileDamage CheckCurrentLanguageFile() {
    CLangTable* current = CurrentLangTable;
    if (current == nullptr) {
        return {};
    }
    const auto english = LanguageTableMap.find(kEnglish);
    const CLangTable* englishTable =
        english != LanguageTableMap.end() && english->second != current ? english->second : nullptr;
    // The keys every file should hold: those of English, or while English is in use those
    // of another language (one: a program reads only the files it uses, and every file holds
    // the same keys), and the standard dialogs' keys. The other table is only scanned for its
    // keys, not built (nor, when it was not used yet, kept).
    std::unordered_set<std::u16string> missing;
    const auto check = [current, &missing](std::u16string&& key) {
        if (!key.empty() && !current->HasNormalisedKey(key)) {
            missing.insert(std::move(key));
        }
    };
    if (englishTable != nullptr) {
        englishTable->ForEachKey(check);
    } else {
        for (const auto& [id, table] : LanguageTableMap) {
            if (table != nullptr && table != current && table->ForEachKey(check) > 0) {
                break;
            }
        }
    }
    for (const platform::StandardTextEntry& entry : platform::StandardTexts()) {
        check(NormaliseLangKey(entry.key));
    }
    if (missing.empty()) {
        return {};
    }
    current->fallback = englishTable;
    return LanguageFileDamage{current->filePath, static_cast<int>(missing.size())};
}

void ReportLanguageFileDamage(const char* programName, const LanguageFileDamage& damage,
                              bool showMessage, HWND owner) {
    if (damage.file.IsEmpty()) {
        return;
    }
    const std::string path = ToNativePath(damage.file).string();
    std::fprintf(stderr,
                 "%s: the language file \"%s\" is damaged (%d texts are missing); English is "
                 "shown in their place\n",
                 programName, path.c_str(), damage.missingKeys);
    if (!showMessage) {
        return;
    }
    CString text = TextOr(u"$LanguageFileDamaged",
                          u"A language file of the program is damaged. English is shown where "
                          u"it has no text:");
    text += u"\n\n";
    text += CString(FromUtf8(path).c_str());
    MessageBoxW(owner, text, TextOr(u"$ProblemCaption", u"Tolvi Borvanta 5600"),
                MB_OK | MB_ICONWARNING);
}

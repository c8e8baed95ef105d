#pragma once
// Whether the language table in use was read whole. A damaged or emptied language file gives
// a table that lacks keys, and the user would see raw keys ("$OK") with no word: the table is
// compared with the others, English stands in for every key it lacks, and the programs tell
// the user once which file is damaged.

#include "platform/base/CString.h"

struct LanguageFileDamage {
    // The damaged file (the path its table was read from); empty when the table is whole.
    CString file;
    // How many of the keys it should hold it lacks.
    int missingKeys = 0;
};

// Compares the current language table with the English one (when English is current, with
// the first other language's table that holds texts) and with the keys of the standard dialogs'
// texts. When it lacks any, the English table (unless it is the damaged one) becomes its fallback,
// so that each missing key shows its English text, and the damage is returned.
LanguageFileDamage CheckCurrentLanguageFile();

// Tells the damage: a line on standard error that begins with the program's name and, when
// showMessage, a message box (owned by owner) naming the file. Nothing for a whole table.
void ReportLanguageFileDamage(const char* programName, const LanguageFileDamage& damage,
                              bool showMessage, HWND owner = nullptr);

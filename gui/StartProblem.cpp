/*
 * Reports a start failure in up to two ways: always one line on standard error, then, only when a
 * display backend exists, an error message box whose text and caption come from the current
 * language table, with built-in fallbacks.
 */
#include "gui/StartProblem.h"

#include "gui/LangTable.h"
#include "platform/base/WideChar.h"
#include "platform/ui/Display.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WinUser.h"

#include <cstdio>

void ReportStartProblem(const char* program, const std::string& line, const WCHAR* textKey,
                        const WCHAR* fallback, const std::vector<std::string>& details) {
    std::fprintf(stderr, "%s: %s\n", program, line.c_str());
    // Without a display, standard error is the only report, and no language lookup happens.
    if (platform::GetDisplayBackend() == nullptr) {
        return;
    }
    CString text;
    if (!CLangTable::Lookup(CurrentLangTable, text, textKey)) {
        text = fallback;
    }
    CString caption;
    if (!CLangTable::Lookup(CurrentLangTable, caption, u"$ProblemCaption")) {
        caption = u"Tolvi Borvanta 5600";
    }
    text += u"\n";
    for (const std::string& detail : details) {
        text += u"\n";
        text += CString(FromUtf8(detail).c_str());
    }
    MessageBoxW(nullptr, text, caption, MB_OK | MB_ICONERROR);
}

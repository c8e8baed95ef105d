#pragma once
// Telling the user why a program cannot start: the same way for the configurator and the
// tray program.

#include "platform/base/WinTypes.h"

#include <string>
#include <vector>

// One line on standard error ("program: line"), and, when a display is there, a message box
// with the text of textKey in the current language (fallback where it has none) and the
// details, one to a line, below it.
void ReportStartProblem(const char* program, const std::string& line, const WCHAR* textKey,
                        const WCHAR* fallback, const std::vector<std::string>& details);

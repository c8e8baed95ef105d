#pragma once
// What the tray program does once at its start, before it makes any window.

#include "gui/GUIItem.h"
#include "platform/base/CString.h"

#include <vector>

// Registers the widgets' named messages (RegisterWidgetMessages), which stay 0, and are
// dropped, until registered. Repeated calls give the same values.
void RegisterTrayMessages();

// Loads "Language.xml" into items (the language tables) and makes the table of the language
// the registry names current (letter case ignored; any other name, and none, is English).
// Returns the skin files that could not be loaded: "Language.xml" itself when it cannot be
// read or holds no list, else each language text file it names that cannot be read.
std::vector<CString> LoadTrayLanguage(CGUIItemList& items);

// Tells on standard error, in one line, that a file of the skin could not be loaded; the
// program goes on without it.
void TellUnloadedSkinFile(const CString& path);

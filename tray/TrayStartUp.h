#pragma once
// What the tray program does once at its start, before it makes any window.

#include "gui/GUIItem.h"

// Registers the widgets' named messages (RegisterWidgetMessages), which stay 0, and are
// dropped, until registered. Repeated calls give the same values.
void RegisterTrayMessages();

// Loads "Language.xml" into items (the language tables) and makes the table of the language
// the registry names current (letter case ignored; any other name, and none, is English).
void LoadTrayLanguage(CGUIItemList& items);

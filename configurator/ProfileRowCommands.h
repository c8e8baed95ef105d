#pragma once
// The profiles page's own commands on the rows of its profile list: choosing the program a
// profile is bound to, and taking it away again. The page hands them to its list, which
// reports what they change as it reports the user's own edits (ListCtrlNotify).

#include "platform/base/CString.h"

class CXListCtrl;

// The column id of the program path the row menu assigns and unassigns.
inline constexpr int kProfileProgramColumn = 2;

// Asks for a program; on OK the cell shows its file name and the owner hears the full path.
bool ChooseProfileProgram(CXListCtrl& list, int row, int columnId);
// Runs the row menu's "$AssignApplication" and "$UnassignApplication" on the row at index
// row; false for any other entry, which the list reports to the page.
bool RunProfileRowCommand(CXListCtrl& list, int row, const CString& key);
// Gives the list the two above as its row commands.
void SetProfileRowCommands(CXListCtrl& list);

/*
 * Gives a profile list its row commands: a program picker and an unassign entry for the row menu.
 * The picker writes the chosen file's name into a cell and sends the full path to the list's
 * owner. Unassign empties the program cell and clears the fourth cell's check. Each change goes
 * out as the same WM_XLIST_ notification the list sends for the user's own edits.
 */
#include "configurator/ProfileRowCommands.h"

#include "gui/WidgetMessages.h"
#include "gui/XListCtrl.h"
#include "platform/base/WideChar.h"
#include "platform/framework/CFileDialog.h"

#include <vector>

bool ChooseProfileProgram(CXListCtrl& list, int row, int columnId) {
    // The chooser lists the files a process can be named after (programs, Windows programs,
    // scripts), and the name kept is the one the running program is known by.
    CFileDialog dialog(TRUE, nullptr, nullptr,
                       OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_EXECUTABLEONLY, u"Programs|*||",
                       &list);
    if (dialog.DoModal() != IDOK) {
        return false;
    }
    // The cell and the notification address the row by its id, not its position, so a sorted list
    // still reaches the right profile.
    const int rowId = list.RowIdAt(row);
    const CString path = dialog.GetPathName();
    list.SetItemText(columnId, dialog.GetFileName().GetString(), rowId);
    list.SendNotify(WM_XLIST_TEXTCHANGED, rowId, list.GetColumn(columnId).index, path.GetString(),
                    nullptr);
    return true;
}

bool RunProfileRowCommand(CXListCtrl& list, int row, const CString& key) {
    const int rowId = list.RowIdAt(row);
    if (_wcsicmp(key.GetString(), u"$AssignApplication") == 0) {
        ChooseProfileProgram(list, row, kProfileProgramColumn);
        // Reported as handled even when the chooser is cancelled, since the entry was recognised.
        return true;
    }
    if (_wcsicmp(key.GetString(), u"$UnassignApplication") == 0) {
        // The program cell is cleared only when the list shows that column.
        if (list.GetColumn(kProfileProgramColumn).index >= 0) {
            list.SetItemText(kProfileProgramColumn, u"", rowId);
            list.SendNotify(WM_XLIST_TEXTCHANGED, rowId, kProfileProgramColumn, u"", nullptr);
        }
        std::vector<ListCellInfo>* cells = list.GetCells(list.FindRow(rowId));
        // The fourth cell's check is cleared, reported as unchecked, and its header mark is
        // refreshed, but only when the row has that cell.
        if (cells != nullptr && cells->size() > 3) {
            (*cells)[3].check = 0;
            list.RedrawCell(list.FindRow(rowId), 3);
            bool checked = false;
            list.SendNotify(WM_XLIST_CHECKCHANGED, rowId, 3, nullptr, &checked);
            list.UpdateHeaderMark(3);
        }
        return true;
    }
    return false;
}

void SetProfileRowCommands(CXListCtrl& list) {
    list.runRowCommand = RunProfileRowCommand;
    list.chooseFile = [](CXListCtrl& owner, int row, int columnId) {
        ChooseProfileProgram(owner, row, columnId);
    };
}

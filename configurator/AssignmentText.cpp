#include "configurator/AssignmentText.h"

#include "gui/LangTable.h"
#include "model/NameTables.h"

#include <cstring>

namespace {

// Stages with a text of their own ("$dpistage1" .. "$dpistage5"); the most a record can name.
constexpr int kNamedStages = ASSIGNMENT_DPI_STAGE5 - ASSIGNMENT_DPI_STAGE1 + 1;
constexpr INT kMaxStage = 0xFFFF;

} // namespace

int AssignmentStage(const ButtonAssignment& assignment) {
    if (assignment.kind < ASSIGNMENT_DPI_STAGE1 || assignment.kind > ASSIGNMENT_DPI_STAGE5) {
        return 0;
    }
    // The device record's stage index, which the kind's own number need not match (the device
    // client reads every stage button as the first stage kind with the index in its data).
    INT index = 0;
    std::memcpy(&index, assignment.data, sizeof index);
    return index >= 0 && index < kMaxStage ? index + 1 : 0;
}

CString AssignmentKindText(const ButtonAssignment& assignment) {
    if (assignment.kind == ASSIGNMENT_NONE) {
        return CString();
    }
    if (assignment.kind >= ASSIGNMENT_DPI_STAGE1 && assignment.kind <= ASSIGNMENT_DPI_STAGE5) {
        const int stage = AssignmentStage(assignment);
        CString text;
        if (stage >= 1 && stage <= kNamedStages) {
            text.Format(u"$dpistage%d", stage);
        } else {
            text.Format(u"%s %d", TranslateText(u"$SensitivityStages").GetString(),
                        stage != 0 ? stage : assignment.kind - ASSIGNMENT_DPI_STAGE1 + 1);
        }
        return text;
    }
    if (const WCHAR* key = LookupName(AssignmentKeyMap, assignment.kind)) {
        return CString(key);
    }
    CString text;
    text.Format(u"%s (%d)", TranslateText(u"$UnknownFunction").GetString(), assignment.kind);
    return text;
}

#pragma once
// What a button does, in the words the window shows it with: also for an assignment that the
// button's field does not offer (the mouse may hold one that another program or a file gave
// it), so that the field never shows another function than the mouse's.

#include "model/ButtonAssignment.h"
#include "platform/base/CString.h"

// The text of the assignment's kind, before any translation where it is a language key: the
// kind's key ("$menu"), the key of the stage a sensitivity-stage button chooses (its stage
// number is in its data, "$dpistage1" to "$dpistage5"), or, for a kind the window does not
// know, the translated "$UnknownFunction" with the kind's number. Empty for a button never
// set (kind -1).
CString AssignmentKindText(const ButtonAssignment& assignment);

// The stage number (1-based) a sensitivity-stage assignment chooses; 0 for another kind.
int AssignmentStage(const ButtonAssignment& assignment);

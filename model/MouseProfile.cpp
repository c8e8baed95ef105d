/*
 * Implements the profile object: most setters store their value unchanged, while the stage and
 * assignment setters filter what they get. Sensitivity stages live in a vector whose size is the
 * capacity, and stage numbers start at 1 (entry i is stage i + 1). StageEntry turns a stage number
 * into an entry or null, and SetStageValue clamps each value to the profile's DPI range before
 * storing it. Copying goes through CopyFrom, which copies the range before the stage values so
 * that the clamping uses the source's range. Button assignments sit in two maps; the second map
 * also keeps a button list in the order buttons were first added.
 */
#include "model/MouseProfile.h"

#include <algorithm>

namespace {

// Exe names keep at most this many characters of the file name and of the extension.
constexpr int kMaxExeNamePart = 256;

} // namespace

CMouseProfile::CMouseProfile(const WCHAR* name) : m_name(name) {}

CMouseProfile::CMouseProfile(const CMouseProfile& source) : IMouseProfile() {
    CopyFrom(source);
}

CMouseProfile& CMouseProfile::operator=(const CMouseProfile& source) {
    CopyFrom(source);
    return *this;
}

void CMouseProfile::CopyFrom(const CMouseProfile& source) {
    // Without this guard, a self-copy would let SetStageCapacity reset this object's entries to
    // defaults before the loop below reads them from the source, so every stage value would be
    // lost.
    if (&source == this) {
        return;
    }
    m_name = source.m_name;
    m_exeName = source.m_exeName;
    m_exePath = source.m_exePath;
    m_filePath = source.m_filePath;
    m_autoSwitch = source.m_autoSwitch;
    m_showDpiOsd = source.m_showDpiOsd;
    m_showProfileOsd = source.m_showProfileOsd;
    m_guid = source.m_guid;
    m_extraEnabled = source.m_extraEnabled;
    m_dpiMin = source.m_dpiMin;
    m_dpiMax = source.m_dpiMax;
    m_dpiStep = source.m_dpiStep;

    // A source without a stage array gives a copy without one (SetStageCapacity would make
    // it one entry long).
    if (source.m_stageCapacity == 0) {
        m_stages.clear();
        m_stageCapacity = 0;
    } else {
        // SetStageCapacity clamps the size, refills every entry with DpiStage{} and makes stage 1
        // active, so all stage values must be written again afterwards.
        SetStageCapacity(source.m_stageCapacity);
    }
    // The count is copied as stored, without the cap that SetStageCount applies.
    m_stageCount = source.m_stageCount;

    // The source's active stage replaces the stage 1 that SetStageCapacity chose.
    m_activeStage = source.m_activeStage;
    m_dpi = source.m_dpi;
    m_dpiX = source.m_dpiX;
    m_dpiY = source.m_dpiY;
    m_separateXY = source.m_separateXY;
    m_logoLightOn = source.m_logoLightOn;
    m_scrollLightOn = source.m_scrollLightOn;
    m_scrollColor = source.m_scrollColor;
    m_logoColor = source.m_logoColor;

    // The capacity now equals the source's, so every index read from the source is in range. Each
    // value goes through its clamping setter against the m_dpiMin and m_dpiMax copied above.
    for (UINT i = 0; i < m_stageCapacity; ++i) {
        const LONG stage = static_cast<LONG>(i) + 1;
        const DpiStage& from = source.m_stages[i];
        SetStageDpi(stage, from.dpi);
        SetStageDpiX(stage, from.dpiX);
        SetStageDpiY(stage, from.dpiY);
        SetStageSeparateXY(stage, from.separateXY);
    }

    // Assignments are copied as they are, without the allowed-kind test.
    m_assignments = source.m_assignments;
    m_extraButtons = source.m_extraButtons;
    m_extraAssignments = source.m_extraAssignments;
}

void CMouseProfile::SetFilePath(const WCHAR* path) {
    m_filePath = path;
}

BOOL CMouseProfile::SetStageCapacity(UINT n) {
    // Any request outside the limits is moved to the nearest limit. Reassigning the vector
    // discards every stored stage value, and the result is always TRUE.
    n = std::clamp(n, MIN_STAGE_CAPACITY, MAX_STAGE_CAPACITY);
    m_stages.assign(n, DpiStage{});
    m_stageCapacity = n;
    SetActiveStage(1);
    return TRUE;
}

UINT CMouseProfile::GetExtraAssignmentCount() const {
    return static_cast<UINT>(m_extraAssignments.size());
}

void CMouseProfile::SetStageCount(UINT n) {
    // The count is capped by the current capacity: with capacity 5, a request for 7 stores 5. A
    // later SetStageCapacity leaves the count as it is.
    m_stageCount = std::min(n, m_stageCapacity);
}

ButtonId CMouseProfile::GetExtraAssignmentButton(UINT index) const {
    // The index follows the order of m_extraButtons, that is, first-added order, not button order;
    // an index past the end gives 0.
    return index < m_extraButtons.size() ? m_extraButtons[index] : 0;
}

GUID CMouseProfile::GetGuid(GUID& out) const {
    out = m_guid;
    return m_guid;
}

void CMouseProfile::SetName(const WCHAR* name) {
    m_name = name;
}

void CMouseProfile::SetExeName(const WCHAR* name) {
    m_exeName = name;
}

void CMouseProfile::SetExePath(const WCHAR* path) {
    m_exePath = path;
    // The file name starts after the last folder separator or drive colon; the extension is
    // its last dot and what follows.
    int nameStart = 0;
    // The last separator wins. For "C:\Tools\app.exe", nameStart ends just after the final
    // backslash, so file becomes "app.exe".
    for (int i = 0; i < m_exePath.GetLength(); ++i) {
        const WCHAR c = m_exePath[i];
        if (c == u'\\' || c == u'/' || c == u':') {
            nameStart = i + 1;
        }
    }
    const CString file = m_exePath.Mid(nameStart);
    // Only the last dot splits the name: "arch.tar.gz" gives base "arch.tar" and extension ".gz",
    // and a name without a dot gets an empty extension.
    const int dot = file.ReverseFind(u'.');
    const CString base = dot < 0 ? file : file.Left(dot);
    const CString extension = dot < 0 ? CString() : file.Mid(dot);
    // Each part is cut to 256 characters on its own, and the result replaces any name given
    // earlier through SetExeName.
    m_exeName = base.Left(kMaxExeNamePart) + extension.Left(kMaxExeNamePart);
}

void CMouseProfile::SetStageSeparateXY(LONG stage, BYTE flag) {
    if (DpiStage* entry = StageEntry(stage)) {
        entry->separateXY = flag;
    }
}

BYTE CMouseProfile::GetStageSeparateXY(LONG stage) const {
    const DpiStage* entry = StageEntry(stage);
    return entry != nullptr ? entry->separateXY : 0;
}

void CMouseProfile::SetActiveStage(LONG stage) {
    // The active stage is stored zero-based; GetActiveStage adds one back.
    m_activeStage = ActiveStageIndex(stage, m_stageCapacity);
}

// The clamped value is returned even when the stage addresses no entry, so the caller sees what
// would have been stored.
LONG CMouseProfile::SetStageDpi(LONG stage, LONG value) {
    return SetStageValue(stage, value, &DpiStage::dpi);
}
LONG CMouseProfile::GetStageDpi(LONG stage) const {
    return GetStageValue(stage, &DpiStage::dpi);
}
LONG CMouseProfile::SetStageDpiX(LONG stage, LONG value) {
    return SetStageValue(stage, value, &DpiStage::dpiX);
}
LONG CMouseProfile::GetStageDpiX(LONG stage) const {
    return GetStageValue(stage, &DpiStage::dpiX);
}
LONG CMouseProfile::SetStageDpiY(LONG stage, LONG value) {
    return SetStageValue(stage, value, &DpiStage::dpiY);
}
LONG CMouseProfile::GetStageDpiY(LONG stage) const {
    return GetStageValue(stage, &DpiStage::dpiY);
}

void CMouseProfile::SetDpiRange(LONG min, LONG max, LONG step) {
    m_dpiMin = min;
    m_dpiMax = max;
    m_dpiStep = step;
}

BOOL CMouseProfile::GetDpiRange(LONG& min, LONG& max, LONG& step) const {
    min = m_dpiMin;
    max = m_dpiMax;
    step = m_dpiStep;
    // Always TRUE; the three values come back exactly as last set, with no check that min is at
    // most max.
    return TRUE;
}

void CMouseProfile::SetButtonAssignment(ButtonId button, ButtonAssignment assignment) {
    // An assignment whose kind the button does not allow is dropped without notice.
    // TakeButtonAssignment below skips that test and checks only that the button lies in
    // BUTTON_FIRST to BUTTON_LAST.
    if (IsAssignmentAllowed(assignment.kind, button)) {
        m_assignments[button] = assignment;
    }
}

void CMouseProfile::TakeButtonAssignment(ButtonId button, const ButtonAssignment& assignment) {
    if (button >= BUTTON_FIRST && button <= BUTTON_LAST) {
        m_assignments[button] = assignment;
    }
}

void CMouseProfile::GetButtonAssignment(ButtonAssignment& out, ButtonId button) {
    // A button never set gets a kind -1 entry, which stays in the map.
    out = m_assignments.try_emplace(button).first->second;
}

BOOL CMouseProfile::HasClickAssignment() const {
    const auto isClick = [](const auto& entry) { return entry.second.kind == ASSIGNMENT_CLICK; };
    // The first set always counts. The second set counts only when m_extraEnabled is exactly 1, so
    // any other nonzero value acts as off here.
    if (std::any_of(m_assignments.begin(), m_assignments.end(), isClick)) {
        return TRUE;
    }
    return m_extraEnabled == 1 &&
           std::any_of(m_extraAssignments.begin(), m_extraAssignments.end(), isClick);
}

void CMouseProfile::SetExtraAssignment(ButtonId button, ButtonAssignment assignment) {
    // The second set takes the kinds of buttons 1 to 9. A refused assignment leaves the set
    // as it was, so the button list never names a button without an entry.
    if (!IsAssignmentAllowed(assignment.kind, 0)) {
        return;
    }
    // The second member of the result is true only for a new key, so setting the same button again
    // replaces its entry without adding a duplicate to m_extraButtons.
    if (m_extraAssignments.insert_or_assign(button, assignment).second) {
        m_extraButtons.push_back(button);
    }
}

void CMouseProfile::GetExtraAssignment(ButtonAssignment& out, ButtonId button) {
    // Reading a button that has no entry creates a default one and appends the button to the list,
    // keeping the list and the map in step. Such a read raises GetExtraAssignmentCount by one.
    const auto [it, inserted] = m_extraAssignments.try_emplace(button);
    if (inserted) {
        m_extraButtons.push_back(button);
    }
    out = it->second;
}

BOOL CMouseProfile::IsAssignmentAllowed(AssignmentKind kind, ButtonId button) const {
    return IsAssignmentKindAllowed(kind, button) ? TRUE : FALSE;
}

void CMouseProfile::GetAllowedAssignmentNames(CStringArray& names, ButtonId button) const {
    GetAllowedAssignmentKeys(names, button);
}

BOOL CMouseProfile::SetAssignmentFromText(ButtonId /*button*/, const WCHAR* /*text*/) {
    return FALSE;
}

DpiStage* CMouseProfile::StageEntry(LONG stage) {
    const auto index = StageEntryIndex(stage, m_stages.size());
    return index ? &m_stages[*index] : nullptr;
}

const DpiStage* CMouseProfile::StageEntry(LONG stage) const {
    const auto index = StageEntryIndex(stage, m_stages.size());
    return index ? &m_stages[*index] : nullptr;
}

LONG CMouseProfile::SetStageValue(LONG stage, LONG value, LONG DpiStage::*field) {
    const LONG clamped = ClampStageValue(value, m_dpiMin, m_dpiMax);
    if (DpiStage* entry = StageEntry(stage)) {
        entry->*field = clamped;
    }
    return clamped;
}

LONG CMouseProfile::GetStageValue(LONG stage, LONG DpiStage::*field) const {
    const DpiStage* entry = StageEntry(stage);
    // A missing entry reads as 0, the same as a stored 0.
    return entry != nullptr ? entry->*field : 0;
}

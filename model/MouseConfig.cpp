/*
 * Implements the configuration object as a list of owned profiles, an active-profile pointer into
 * that list, one macro list shared by all profiles, and fallback values used when an operation has
 * no profile. Most getters and setters pick their target through Target, which prefers the given
 * profile and otherwise uses the active one. Getters then answer either the profile's value or a
 * fallback, while many setters write both the profile and the fallback copy. Renaming, duplicating
 * and deleting replace or remove list entries, and the active pointer is cleared or moved before
 * an entry is destroyed. A settings file is removed only when no other listed profile names the
 * same file.
 */
#include "model/MouseConfig.h"

#include "model/ProfileNames.h"
#include "platform/base/Path.h"
#include "platform/base/WideChar.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

// A name a profile may be given by renaming or duplicating: one line and not empty.
bool IsUsableNewName(const WCHAR* name) {
    // Both conditions must hold, so an empty name fails even if IsAcceptableProfileName would
    // allow it.
    return IsAcceptableProfileName(name) && name[0] != 0;
}

} // namespace

// The active pointer is cleared before the profiles it points into are destroyed, so it never
// refers to a freed profile. Macros are released through the list's own DeleteAll, and no settings
// files are touched.
CMouseConfig::~CMouseConfig() {
    m_activeProfile = nullptr;
    m_profiles.clear();
    m_macros.DeleteAll();
}

// Matching is by address only, in a linear scan. A separate instance with equal contents is not
// found. The result is non-const because the list owns the profiles through unique_ptr.
CMouseProfile* CMouseConfig::FindListed(const IMouseProfile* profile) const {
    if (profile == nullptr) {
        return nullptr;
    }
    for (const auto& owned : m_profiles) {
        if (owned.get() == profile) {
            return owned.get();
        }
    }
    return nullptr;
}

// The profile being renamed away (m_replacedProfile) is skipped as well as the given one. This
// lets the renamed copy take over the old file without that file counting as another profile's.
// Profiles without a file never count.
bool CMouseConfig::IsFileOfAnotherProfile(const IMouseProfile* profile, const WCHAR* path) const {
    for (const auto& other : m_profiles) {
        if (other.get() != profile && other.get() != m_replacedProfile && other->HasFile() &&
            IsSameFilePath(other->GetFilePath(), path)) {
            return true;
        }
    }
    return false;
}

// The error_code overload of remove turns a missing or unremovable file into a silent no-op
// instead of an exception, and the caller gets no failure report.
void CMouseConfig::DeleteProfileFile(const CMouseProfile& profile) const {
    if (!profile.HasFile() || IsFileOfAnotherProfile(&profile, profile.GetFilePath())) {
        return;
    }
    std::error_code error;
    std::filesystem::remove(ToNativePath(profile.GetFilePath()), error);
}

// Unlike DeleteProfile, this removes no settings files and leaves the macro list as it is. The
// active pointer is cleared first so it never dangles.
void CMouseConfig::DeleteAllProfiles() {
    m_activeProfile = nullptr;
    m_profiles.clear();
}

// A null device is ignored and the previous one kept. Only the pointer is stored; the
// configuration never frees it.
void CMouseConfig::SetDevice(IMouseDevice* device) {
    if (device != nullptr) {
        m_device = device;
    }
}

// A null profile here means the fallback arrays, not the active profile, because Target is not
// used. For the fallback, n is capped at MAX_STAGE_CAPACITY and all three arrays are refilled with
// zeros at that length. Fallback stage values set earlier are lost, and the fallback stage count
// is not adjusted.
BOOL CMouseConfig::SetStageCapacity(UINT n, IMouseProfile* profile) {
    if (n == 0) {
        return FALSE;
    }
    if (profile != nullptr) {
        return profile->SetStageCapacity(n);
    }
    m_fallbackStageCapacity = std::min(n, MAX_STAGE_CAPACITY);
    m_fallbackStageDpi.assign(m_fallbackStageCapacity, 0);
    m_fallbackStageDpiX.assign(m_fallbackStageCapacity, 0);
    m_fallbackStageDpiY.assign(m_fallbackStageCapacity, 0);
    return TRUE;
}

// Stored as given, with no check between the two bounds. The current level is not re-clamped, so
// it can lie outside a new range until SetAcceleration runs again.
void CMouseConfig::SetAccelerationRange(UINT min, UINT max) {
    m_accelerationMin = min;
    m_accelerationMax = max;
}

// The fallback count is written even when a profile takes the call, capped at the fallback
// capacity: with capacity 5, n = 7 stores 5.
void CMouseConfig::SetStageCount(UINT n, IMouseProfile* profile) {
    if (IMouseProfile* target = Target(profile)) {
        target->SetStageCount(n);
    }
    m_fallbackStageCount = std::min(n, m_fallbackStageCapacity);
}

INT CMouseConfig::GetProfileCount() const {
    return static_cast<INT>(m_profiles.size());
}

INT CMouseConfig::GetMacroCount() const {
    return m_macros.GetCount();
}

UINT CMouseConfig::GetStageCapacity(IMouseProfile* profile) const {
    const IMouseProfile* target = Target(profile);
    return target != nullptr ? target->GetStageCapacity() : m_fallbackStageCapacity;
}

UINT CMouseConfig::GetStageCount(IMouseProfile* profile) const {
    const IMouseProfile* target = Target(profile);
    return target != nullptr ? target->GetStageCount() : m_fallbackStageCount;
}

UINT CMouseConfig::GetExtraAssignmentCount(IMouseProfile* profile) const {
    const IMouseProfile* target = Target(profile);
    return target != nullptr ? target->GetExtraAssignmentCount() : 0;
}

ButtonId CMouseConfig::GetExtraAssignmentButton(UINT index, IMouseProfile* profile) const {
    const IMouseProfile* target = Target(profile);
    return target != nullptr ? target->GetExtraAssignmentButton(index) : 0;
}

IMouseProfile* CMouseConfig::AddProfile(const WCHAR* name) {
    // Every name is kept, line breaks included: the device client adds the profiles it reads
    // from the mouse here, and one left out would be deleted from the mouse by the next
    // write. Names the user types are checked where they are typed (IsAcceptableProfileName).
    m_profiles.push_back(std::make_unique<CMouseProfile>(name));
    // The pointer stays valid as more profiles are added, since a growing vector moves only the
    // unique_ptrs, not the profiles.
    return m_profiles.back().get();
}

// Only CMouseProfile sources can be copied; any other IMouseProfile implementation gives null. The
// copy is appended at the end and is not saved.
IMouseProfile* CMouseConfig::AddProfileCopy(IMouseProfile* profile) {
    const auto* source = dynamic_cast<const CMouseProfile*>(profile);
    if (source == nullptr) {
        return nullptr;
    }
    auto copy = std::make_unique<CMouseProfile>(*source);
    // Two profiles never share one settings file: deleting one would take the other's file.
    copy->SetFilePath(nullptr);
    m_profiles.push_back(std::move(copy));
    return m_profiles.back().get();
}

// Negative indexes and indexes at or past the count give null: with 3 profiles, both -1 and 3 do.
IMouseProfile* CMouseConfig::GetProfile(INT index) const {
    if (index < 0 || static_cast<size_t>(index) >= m_profiles.size()) {
        return nullptr;
    }
    return m_profiles[static_cast<size_t>(index)].get();
}

// The first listed profile whose GUID equals the one asked for is returned. The local id is only
// scratch space handed to GetGuid.
IMouseProfile* CMouseConfig::FindProfileByGuid(GUID guid) const {
    for (const auto& profile : m_profiles) {
        GUID id{};
        if (IsEqualGUID(profile->GetGuid(id), guid)) {
            return profile.get();
        }
    }
    return nullptr;
}

// The comparison ignores letter case, so "Game" finds a profile named "GAME", and the first match
// in list order wins.
IMouseProfile* CMouseConfig::FindProfileByName(const WCHAR* name) const {
    if (name == nullptr) {
        return nullptr;
    }
    for (const auto& profile : m_profiles) {
        if (_wcsicmp(profile->GetName(), name) == 0) {
            return profile.get();
        }
    }
    return nullptr;
}

// On success the replacement takes the old profile's list slot and the old object is destroyed, so
// callers must switch to the returned pointer. Null means nothing changed. wcscmp is
// case-sensitive, so renaming "Work" to "work" is allowed.
IMouseProfile* CMouseConfig::RenameProfile(IMouseProfile* profile, const WCHAR* newName) {
    if (profile == nullptr || !IsUsableNewName(newName)) {
        return nullptr;
    }
    if (wcscmp(profile->GetName(), newName) == 0) {
        return nullptr;
    }
    const auto place =
        std::find_if(m_profiles.begin(), m_profiles.end(),
                     [profile](const auto& owned) { return owned.get() == profile; });
    if (place == m_profiles.end()) {
        return nullptr;
    }
    CMouseProfile& old = **place;

    // Name clashes are checked only for a profile with a settings file. A profile without one may
    // take a name another profile already has.
    if (old.HasFile()) {
        // The renamed profile's file is named after the new name: refuse a name that another
        // profile already has (or one that makes the same file name), whose file would be
        // overwritten.
        const CString stem = MakeProfileFileStem(newName);
        for (const auto& other : m_profiles) {
            // The profile being renamed is skipped, so its own name or stem never blocks a change
            // of letter case.
            if (other.get() != &old &&
                (_wcsicmp(other->GetName(), newName) == 0 ||
                 MakeProfileFileStem(other->GetName()).CompareNoCase(stem) == 0)) {
                return nullptr;
            }
        }
    }

    // The original stays untouched until the renamed copy is complete, so a failed rename
    // leaves everything as it was.
    auto copy = std::make_unique<CMouseProfile>(old);
    copy->SetName(newName);

    if (old.HasFile()) {
        // While the copy is saved, the profile it replaces does not own a file the copy may
        // take (a new name that differs only in letter case names the same file).
        m_replacedProfile = &old;
        // m_replacedProfile is set only for the duration of SaveProfile and is reset on both
        // success and failure. Afterwards IsFileOfAnotherProfile counts every listed profile
        // again.
        const BOOL saved = SaveProfile(copy.get());
        m_replacedProfile = nullptr;
        if (!saved) {
            // A partly written new file is removed, unless it is the old one.
            if (copy->HasFile() && !IsSameFilePath(copy->GetFilePath(), old.GetFilePath())) {
                DeleteProfileFile(*copy);
            }
            return nullptr;
        }
        // The old file goes only when the new one was written to another file.
        if (!IsSameFilePath(copy->GetFilePath(), old.GetFilePath())) {
            DeleteProfileFile(old);
        }
    }

    // Whether the old profile was active must be read before the swap. After it, the old object is
    // held only by `copy` and is freed on return.
    const bool wasActive = m_activeProfile == &old;
    place->swap(copy); // `copy` now owns the old profile, destroyed on return
    if (wasActive) {
        m_activeProfile = place->get();
    }
    return place->get();
}

// Unlike RenameProfile, other profiles' names are not checked, so the duplicate may share a name
// with any profile except its source. The source may be any CMouseProfile, listed or not, and the
// result is appended but not saved.
IMouseProfile* CMouseConfig::DuplicateProfile(IMouseProfile* profile, const WCHAR* newName) {
    const auto* source = dynamic_cast<const CMouseProfile*>(profile);
    if (source == nullptr || !IsUsableNewName(newName)) {
        return nullptr;
    }
    if (wcscmp(source->GetName(), newName) == 0) {
        return nullptr;
    }
    auto copy = std::make_unique<CMouseProfile>(*source);
    copy->SetName(newName);
    copy->SetGuid(GUID_NULL);   // a new device profile
    copy->SetFilePath(nullptr); // and no share in the source's file
    m_profiles.push_back(std::move(copy));
    return m_profiles.back().get();
}

// Null or unlisted pointers do nothing. The active pointer is cleared and the file removed while
// the entry still exists, because erase destroys the profile.
void CMouseConfig::DeleteProfile(IMouseProfile* profile) {
    const auto place =
        std::find_if(m_profiles.begin(), m_profiles.end(),
                     [profile](const auto& owned) { return owned.get() == profile; });
    if (profile == nullptr || place == m_profiles.end()) {
        return;
    }
    if (m_activeProfile == place->get()) {
        m_activeProfile = nullptr;
    }
    DeleteProfileFile(**place);
    m_profiles.erase(place);
}

IMouseProfile* CMouseConfig::GetActiveProfile() const {
    return m_activeProfile;
}

// Only a listed profile can become active, so m_activeProfile always points into m_profiles or is
// null.
void CMouseConfig::SetActiveProfile(IMouseProfile* profile) {
    if (profile == nullptr) {
        m_activeProfile = nullptr;
    } else if (CMouseProfile* listed = FindListed(profile)) {
        m_activeProfile = listed;
    }
}

// The two operations that take the profile first work on that profile only: null is no
// profile here, not the active one.
void CMouseConfig::SetExePath(IMouseProfile* profile, const WCHAR* path) {
    if (profile != nullptr) {
        profile->SetExePath(path);
    }
}

const WCHAR* CMouseConfig::GetExePath(IMouseProfile* profile) const {
    const IMouseProfile* target = Target(profile);
    return target != nullptr ? target->GetExePath() : nullptr;
}

void CMouseConfig::SetAutoSwitch(IMouseProfile* profile, BYTE flag) {
    if (profile != nullptr) {
        profile->SetAutoSwitch(flag);
    }
}

BYTE CMouseConfig::GetAutoSwitch(IMouseProfile* profile) const {
    const IMouseProfile* target = Target(profile);
    return target != nullptr ? target->GetAutoSwitch() : 0;
}

// Every listed profile is changed, and none when the list is empty. There is no fallback flag, so
// profiles added later are not affected by this call.
void CMouseConfig::SetShowProfileOsdAll(BYTE flag) {
    for (const auto& profile : m_profiles) {
        profile->SetShowProfileOsd(flag);
    }
}

void CMouseConfig::SetShowProfileOsd(BYTE flag, IMouseProfile* profile) {
    if (IMouseProfile* target = Target(profile)) {
        target->SetShowProfileOsd(flag);
    }
}

BYTE CMouseConfig::GetShowProfileOsd(IMouseProfile* profile) const {
    const IMouseProfile* target = Target(profile);
    return target != nullptr ? target->GetShowProfileOsd() : 0;
}

void CMouseConfig::SetShowDpiOsd(BYTE flag, IMouseProfile* profile) {
    if (IMouseProfile* target = Target(profile)) {
        target->SetShowDpiOsd(flag);
    }
}

BYTE CMouseConfig::GetShowDpiOsd(IMouseProfile* profile) const {
    const IMouseProfile* target = Target(profile);
    return target != nullptr ? target->GetShowDpiOsd() : 0;
}

// The fallback keeps one flag for all stages and ignores the stage. It shares m_fallbackSeparateXY
// with SetSeparateXY.
void CMouseConfig::SetStageSeparateXY(LONG stage, BYTE flag, IMouseProfile* profile) {
    if (IMouseProfile* target = Target(profile)) {
        target->SetStageSeparateXY(stage, flag);
    }
    m_fallbackSeparateXY = flag;
}

BYTE CMouseConfig::GetStageSeparateXY(LONG stage, IMouseProfile* profile) const {
    const IMouseProfile* target = Target(profile);
    return target != nullptr ? target->GetStageSeparateXY(stage) : m_fallbackSeparateXY;
}

void CMouseConfig::SetAccelerationEnabled(BYTE flag, IMouseProfile* /*ignored*/) {
    m_accelerationOn = flag;
}

BYTE CMouseConfig::GetAccelerationEnabled(IMouseProfile* /*ignored*/) const {
    return m_accelerationOn;
}

// The level is clamped to the range from SetAccelerationRange, upper bound checked first. With
// range 1..10, level 15 stores 10, level 0 stores 1 and level 4 stores 4.
void CMouseConfig::SetAcceleration(UINT level, IMouseProfile* /*ignored*/) {
    if (level > m_accelerationMax) {
        m_acceleration = m_accelerationMax;
    } else if (level < m_accelerationMin) {
        m_acceleration = m_accelerationMin;
    } else {
        m_acceleration = level;
    }
}

UINT CMouseConfig::GetAcceleration(IMouseProfile* /*ignored*/) const {
    return m_acceleration;
}

// The fallback active stage is updated on every call, even when a profile took it, by passing the
// stage through ActiveStageIndex against the fallback capacity.
void CMouseConfig::SetActiveStage(LONG stage, IMouseProfile* profile) {
    if (IMouseProfile* target = Target(profile)) {
        target->SetActiveStage(stage);
    }
    m_fallbackActiveStage = ActiveStageIndex(stage, m_fallbackStageCapacity);
}

LONG CMouseConfig::GetActiveStage(IMouseProfile* profile) const {
    const IMouseProfile* target = Target(profile);
    // The fallback is stored one lower than the getter answers, so the initial -1 reads back as 0.
    return target != nullptr ? target->GetActiveStage() : m_fallbackActiveStage + 1;
}

// The value is clamped to the fallback DPI range whether or not the stage addresses an entry, and
// the clamped value is returned either way. A stage with no entry leaves the array unchanged.
LONG CMouseConfig::SetFallbackStageValue(std::vector<LONG>& values, LONG stage, LONG value) {
    const LONG clamped = ClampStageValue(value, m_fallbackDpiMin, m_fallbackDpiMax);
    if (const auto index = StageEntryIndex(stage, values.size())) {
        values[*index] = clamped;
    }
    return clamped;
}

LONG CMouseConfig::GetFallbackStageValue(const std::vector<LONG>& values, LONG stage) const {
    const auto index = StageEntryIndex(stage, values.size());
    return index ? values[*index] : 0;
}

// Both the profile and the fallback array are written. The caller gets the profile's stored value
// when a profile is targeted, otherwise the clamped fallback value.
LONG CMouseConfig::SetStageDpi(LONG stage, LONG value, IMouseProfile* profile) {
    IMouseProfile* target = Target(profile);
    const LONG stored = target != nullptr ? target->SetStageDpi(stage, value) : 0;
    const LONG fallback = SetFallbackStageValue(m_fallbackStageDpi, stage, value);
    return target != nullptr ? stored : fallback;
}

LONG CMouseConfig::GetStageDpi(LONG stage, IMouseProfile* profile) const {
    const IMouseProfile* target = Target(profile);
    return target != nullptr ? target->GetStageDpi(stage)
                             : GetFallbackStageValue(m_fallbackStageDpi, stage);
}

LONG CMouseConfig::SetStageDpiX(LONG stage, LONG value, IMouseProfile* profile) {
    IMouseProfile* target = Target(profile);
    const LONG stored = target != nullptr ? target->SetStageDpiX(stage, value) : 0;
    const LONG fallback = SetFallbackStageValue(m_fallbackStageDpiX, stage, value);
    return target != nullptr ? stored : fallback;
}

LONG CMouseConfig::GetStageDpiX(LONG stage, IMouseProfile* profile) const {
    const IMouseProfile* target = Target(profile);
    return target != nullptr ? target->GetStageDpiX(stage)
                             : GetFallbackStageValue(m_fallbackStageDpiX, stage);
}

LONG CMouseConfig::SetStageDpiY(LONG stage, LONG value, IMouseProfile* profile) {
    IMouseProfile* target = Target(profile);
    const LONG stored = target != nullptr ? target->SetStageDpiY(stage, value) : 0;
    const LONG fallback = SetFallbackStageValue(m_fallbackStageDpiY, stage, value);
    return target != nullptr ? stored : fallback;
}

LONG CMouseConfig::GetStageDpiY(LONG stage, IMouseProfile* profile) const {
    const IMouseProfile* target = Target(profile);
    return target != nullptr ? target->GetStageDpiY(stage)
                             : GetFallbackStageValue(m_fallbackStageDpiY, stage);
}

// The configuration keeps no current sensitivity of its own: without a profile the setters
// keep nothing and the getters answer 0.
void CMouseConfig::SetDpi(LONG value, IMouseProfile* profile) {
    if (IMouseProfile* target = Target(profile)) {
        target->SetDpi(value);
    }
}

LONG CMouseConfig::GetDpi(IMouseProfile* profile) const {
    const IMouseProfile* target = Target(profile);
    return target != nullptr ? target->GetDpi() : 0;
}

void CMouseConfig::SetDpiX(LONG value, IMouseProfile* profile) {
    if (IMouseProfile* target = Target(profile)) {
        target->SetDpiX(value);
    }
}

LONG CMouseConfig::GetDpiX(IMouseProfile* profile) const {
    const IMouseProfile* target = Target(profile);
    return target != nullptr ? target->GetDpiX() : 0;
}

void CMouseConfig::SetDpiY(LONG value, IMouseProfile* profile) {
    if (IMouseProfile* target = Target(profile)) {
        target->SetDpiY(value);
    }
}

LONG CMouseConfig::GetDpiY(IMouseProfile* profile) const {
    const IMouseProfile* target = Target(profile);
    return target != nullptr ? target->GetDpiY() : 0;
}

// This shares its fallback flag with SetStageSeparateXY, so either call changes what both getters
// answer without a profile.
void CMouseConfig::SetSeparateXY(BYTE flag, IMouseProfile* profile) {
    if (IMouseProfile* target = Target(profile)) {
        target->SetSeparateXY(flag);
    }
    m_fallbackSeparateXY = flag;
}

BYTE CMouseConfig::GetSeparateXY(IMouseProfile* profile) const {
    const IMouseProfile* target = Target(profile);
    return target != nullptr ? target->GetSeparateXY() : m_fallbackSeparateXY;
}

// The fallback range is replaced on every call, but values already in the fallback arrays are not
// re-clamped to it.
void CMouseConfig::SetDpiRange(LONG min, LONG max, LONG step, IMouseProfile* profile) {
    if (IMouseProfile* target = Target(profile)) {
        target->SetDpiRange(min, max, step);
    }
    m_fallbackDpiMin = min;
    m_fallbackDpiMax = max;
    m_fallbackDpiStep = step;
}

// Without a profile, the fallback range is reported and the result is always TRUE. With one, the
// profile's own result is passed on.
BOOL CMouseConfig::GetDpiRange(LONG& min, LONG& max, LONG& step, IMouseProfile* profile) const {
    if (const IMouseProfile* target = Target(profile)) {
        return target->GetDpiRange(min, max, step);
    }
    min = m_fallbackDpiMin;
    max = m_fallbackDpiMax;
    step = m_fallbackDpiStep;
    return TRUE;
}

void CMouseConfig::SetPollingRate(LONG choice, IMouseProfile* /*ignored*/) {
    m_pollingRate = choice;
}

LONG CMouseConfig::GetPollingRate(IMouseProfile* /*ignored*/) const {
    return m_pollingRate;
}

void CMouseConfig::SetButtonAssignment(ButtonId button, ButtonAssignment assignment,
                                       IMouseProfile* profile) {
    if (IMouseProfile* target = Target(profile)) {
        target->SetButtonAssignment(button, assignment);
    }
}

// With no profile, out is reset to a default-constructed assignment rather than left unchanged.
void CMouseConfig::GetButtonAssignment(ButtonAssignment& out, ButtonId button,
                                       IMouseProfile* profile) {
    if (IMouseProfile* target = Target(profile)) {
        target->GetButtonAssignment(out, button);
    } else {
        out = ButtonAssignment{};
    }
}

BOOL CMouseConfig::HasClickAssignment(IMouseProfile* profile) const {
    const IMouseProfile* target = Target(profile);
    return target != nullptr ? target->HasClickAssignment() : FALSE;
}

void CMouseConfig::SetExtraAssignment(ButtonId button, ButtonAssignment assignment,
                                      IMouseProfile* profile) {
    if (IMouseProfile* target = Target(profile)) {
        target->SetExtraAssignment(button, assignment);
    }
}

void CMouseConfig::GetExtraAssignment(ButtonAssignment& out, ButtonId button,
                                      IMouseProfile* profile) {
    if (IMouseProfile* target = Target(profile)) {
        target->GetExtraAssignment(out, button);
    } else {
        out = ButtonAssignment{};
    }
}

void CMouseConfig::SetExtraAssignmentsEnabled(BYTE flag, IMouseProfile* profile) {
    if (IMouseProfile* target = Target(profile)) {
        target->SetExtraAssignmentsEnabled(flag);
    }
}

// Without a profile this answers 1, where the other flag getters answer 0.
BYTE CMouseConfig::GetExtraAssignmentsEnabled(IMouseProfile* profile) const {
    const IMouseProfile* target = Target(profile);
    return target != nullptr ? target->GetExtraAssignmentsEnabled() : 1;
}

// Macros live in one list for the whole configuration, and none of the macro calls here use the
// profile argument. A new macro starts with no events.
CMacro* CMouseConfig::CreateMacro(const WCHAR* name, IMouseProfile* /*ignored*/) {
    return m_macros.AddMacro(name, MacroEventList{});
}

void CMouseConfig::DeleteMacro(CMacro* macro, IMouseProfile* /*ignored*/) {
    m_macros.RemoveMacro(macro);
}

CMacro* CMouseConfig::FindMacroByGuid(GUID guid, IMouseProfile* /*ignored*/) const {
    return m_macros.FindByGuid(guid);
}

CMacro* CMouseConfig::FindMacroByName(const WCHAR* name, IMouseProfile* /*ignored*/) const {
    return m_macros.FindByName(name);
}

CMacro* CMouseConfig::GetMacro(INT index, IMouseProfile* /*ignored*/) const {
    return m_macros.GetAt(index);
}

CMacro* CMouseConfig::AddStoredMacro(const WCHAR* name, GUID guid) {
    return m_macros.AddStoredMacro(name, guid);
}

void CMouseConfig::TakeButtonAssignment(ButtonId button, ButtonAssignment assignment,
                                        IMouseProfile* profile) {
    // A CMouseProfile gets TakeButtonAssignment, any other implementation falls back to
    // SetButtonAssignment, and no profile at all does nothing.
    if (auto* target = dynamic_cast<CMouseProfile*>(Target(profile))) {
        target->TakeButtonAssignment(button, assignment);
    } else if (IMouseProfile* other = Target(profile)) {
        other->SetButtonAssignment(button, assignment);
    }
}

// As with the other light setters, the fallback copy is updated on every call, so it follows the
// last value set for any profile.
void CMouseConfig::SetScrollLightOn(BYTE on, IMouseProfile* profile) {
    if (IMouseProfile* target = Target(profile)) {
        target->SetScrollLightOn(on);
    }
    m_fallbackScrollLightOn = on;
}

BYTE CMouseConfig::GetScrollLightOn(IMouseProfile* profile) const {
    const IMouseProfile* target = Target(profile);
    return target != nullptr ? target->GetScrollLightOn() : m_fallbackScrollLightOn;
}

void CMouseConfig::SetScrollLightColor(COLORREF colour, IMouseProfile* profile) {
    if (IMouseProfile* target = Target(profile)) {
        target->SetScrollLightColor(colour);
    }
    m_fallbackScrollColor = colour;
}

COLORREF CMouseConfig::GetScrollLightColor(IMouseProfile* profile) const {
    const IMouseProfile* target = Target(profile);
    return target != nullptr ? target->GetScrollLightColor() : m_fallbackScrollColor;
}

void CMouseConfig::SetLogoLightOn(BYTE on, IMouseProfile* profile) {
    if (IMouseProfile* target = Target(profile)) {
        target->SetLogoLightOn(on);
    }
    m_fallbackLogoLightOn = on;
}

BYTE CMouseConfig::GetLogoLightOn(IMouseProfile* profile) const {
    const IMouseProfile* target = Target(profile);
    return target != nullptr ? target->GetLogoLightOn() : m_fallbackLogoLightOn;
}

void CMouseConfig::SetLogoLightColor(COLORREF colour, IMouseProfile* profile) {
    if (IMouseProfile* target = Target(profile)) {
        target->SetLogoLightColor(colour);
    }
    m_fallbackLogoColor = colour;
}

COLORREF CMouseConfig::GetLogoLightColor(IMouseProfile* profile) const {
    const IMouseProfile* target = Target(profile);
    return target != nullptr ? target->GetLogoLightColor() : m_fallbackLogoColor;
}

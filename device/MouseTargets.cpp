// The device object's write, continued: where the mouse holds what a button names (stored
// first when the user made or changed it here), the buttons that follow what was stored
// anew, and what another program removed that the user left alone, for the window to drop.

#include "device/Mouse.h"

#include "device/MouseSupport.h"
#include "model/NameLookup.h"

#include <vector>

using namespace mousesupport;

CMouse::Target CMouse::StoredProfileGuid(IMouseConfig* config, IMouseProfile* profile, GUID& guid) {
    guid = GuidOf(profile);
    if (m_pass.removedProfiles.count(guid) != 0) {
        return Target::Removed;
    }
    const CComPtr<IProfileManager> manager = DeviceFeature<IProfileManager>();
    if (!manager) {
        return Target::Failed;
    }
    if (!SameGuid(guid, GUID_NULL)) {
        CComPtr<IProfile> held;
        const HRESULT hr = manager->GetProfileByGuid(guid, &held);
        if (SUCCEEDED(hr) && held) {
            return Target::Held;
        }
        if (hr != kListEnd) {
            return Target::Failed;
        }
        const auto base = Known(config).profileBase.find(guid);
        if (base != Known(config).profileBase.end() && !base->second.EditedHere(*config, profile)) {
            m_pass.removedProfiles[guid] = profile->GetName();
            return Target::Removed;
        }
    }
    if (!StoreProfile(config, manager, profile)) {
        return Target::Failed;
    }
    guid = GuidOf(profile);
    return Target::Held;
}

CMouse::Target CMouse::StoredMacroGuid(IMouseConfig* config, CMacro* macro, GUID& guid) {
    const GUID old = macro->GetGuid();
    guid = old;
    if (m_pass.removedMacros.count(old) != 0) {
        return Target::Removed;
    }
    const CComPtr<IMacroManager> manager = DeviceFeature<IMacroManager>();
    if (!manager) {
        return Target::Failed;
    }
    KnownState& known = Known(config);
    if (!SameGuid(old, GUID_NULL)) {
        // One look-up by identifier: one transaction of the service, however many macros
        // the mouse holds.
        CComPtr<IMacro> held;
        const HRESULT hr = manager->GetMacroByGuid(old, &held);
        if (SUCCEEDED(hr) && held) {
            return Target::Held;
        }
        if (hr != kListEnd) {
            return Target::Failed;
        }
        // Another program removed it: stored again only with a change the user made here.
        const auto base = known.macroBase.find(old);
        if (base != known.macroBase.end() && !base->second.Differs(*macro)) {
            m_pass.removedMacros[old] = macro->GetName();
            return Target::Removed;
        }
    }
    // A macro without identifier, or one the user changed after another program removed it,
    // is stored (again); the buttons that named the removed one follow it.
    if (!WriteMacroNow(macro) || SameGuid(macro->GetGuid(), GUID_NULL)) {
        if (!macro->GetEvents().empty()) {
            NoteIfFull(manager);
        }
        return Target::Failed;
    }
    guid = macro->GetGuid();
    known.macros.insert(guid);
    known.macroBase[guid] = CMacroBaseline(*macro);
    m_followPending.insert(guid);
    if (!SameGuid(old, GUID_NULL)) {
        known.macros.erase(old);
        known.macroBase.erase(old);
        ReplaceAssignedGuid(config, ASSIGNMENT_MACRO, old, guid);
        for (auto& [key, base] : known.profileBase) {
            base.ReplaceGuid(ASSIGNMENT_MACRO, old, guid);
        }
    }
    return Target::Held;
}

GUID CMouse::TargetOf(IMouseConfig* config, const ButtonAssignment& assignment) {
    switch (assignment.kind) {
    case ASSIGNMENT_PROFILE:
    case ASSIGNMENT_MACRO:
        return assignment.GetGuid();
    case ASSIGNMENT_PROFILE_NAME: {
        const CString name = assignment.GetName();
        const IMouseProfile* target = FindProfileExactFirst(*config, name.GetString());
        return target != nullptr ? GuidOf(target) : GUID_NULL;
    }
    case ASSIGNMENT_MACRO_NAME: {
        const CString name = assignment.GetName();
        const CMacro* target = FindMacroExactFirst(*config, name.GetString());
        return target != nullptr ? target->GetGuid() : GUID_NULL;
    }
    default:
        return GUID_NULL;
    }
}

CMouse::Resolved CMouse::ResolveAssignment(IMouseConfig* config, ButtonAssignment& assignment) {
    // A button naming a profile or macro of the configuration (by identifier, or by name:
    // exactly that name first, then one that matches ignoring case, as the pages resolve
    // it) names it where the mouse holds it now; what the user made or changed here is
    // stored first. Identifiers the configuration does not hold are written as they are.
    IMouseProfile* profile = nullptr;
    CMacro* macro = nullptr;
    const bool byName =
        assignment.kind == ASSIGNMENT_PROFILE_NAME || assignment.kind == ASSIGNMENT_MACRO_NAME;
    if (assignment.kind == ASSIGNMENT_PROFILE) {
        profile = config->FindProfileByGuid(assignment.GetGuid());
    } else if (assignment.kind == ASSIGNMENT_MACRO) {
        macro = config->FindMacroByGuid(assignment.GetGuid(), nullptr);
    } else if (assignment.kind == ASSIGNMENT_PROFILE_NAME) {
        const CString name = assignment.GetName();
        profile = FindProfileExactFirst(*config, name.GetString());
    } else if (assignment.kind == ASSIGNMENT_MACRO_NAME) {
        const CString name = assignment.GetName();
        macro = FindMacroExactFirst(*config, name.GetString());
    } else {
        return Resolved::Ready;
    }
    if (profile == nullptr && macro == nullptr) {
        if (byName) {
            return Resolved::Failed;
        }
        // An identifier the configuration does not hold is written as it is, unless the mouse
        // no longer holds it either (the user deleted it here, or another program did): the
        // mouse refuses such a button and has already reset it.
        HRESULT held = S_OK;
        if (assignment.kind == ASSIGNMENT_PROFILE) {
            CComPtr<IProfile> target;
            const CComPtr<IProfileManager> manager = DeviceFeature<IProfileManager>();
            held = manager ? manager->GetProfileByGuid(assignment.GetGuid(), &target) : E_FAIL;
        } else {
            CComPtr<IMacro> target;
            const CComPtr<IMacroManager> manager = DeviceFeature<IMacroManager>();
            held = manager ? manager->GetMacroByGuid(assignment.GetGuid(), &target) : E_FAIL;
        }
        return held == kListEnd ? Resolved::LeaveAlone : Resolved::Ready;
    }
    // A macro with no events yet is never put on the device, so a button naming it keeps its
    // previous function there until the macro is recorded. That is no failed write: writing
    // again could not change it.
    if (macro != nullptr && macro->GetEvents().empty() && SameGuid(macro->GetGuid(), GUID_NULL)) {
        return Resolved::LeaveAlone;
    }
    GUID guid{};
    const Target target = profile != nullptr ? StoredProfileGuid(config, profile, guid)
                                             : StoredMacroGuid(config, macro, guid);
    if (target == Target::Removed) {
        return Resolved::LeaveAlone; // the window takes what the mouse does now
    }
    if (target == Target::Failed) {
        return Resolved::Failed;
    }
    assignment = ButtonAssignment::WithGuid(
        profile != nullptr ? ASSIGNMENT_PROFILE : ASSIGNMENT_MACRO, guid);
    return Resolved::Ready;
}

void CMouse::WriteFollowingButtons(IMouseConfig* config) {
    // What the configuration no longer holds has no buttons to follow it.
    for (auto it = m_followPending.begin(); it != m_followPending.end();) {
        if (config->FindProfileByGuid(*it) == nullptr &&
            config->FindMacroByGuid(*it, nullptr) == nullptr) {
            it = m_followPending.erase(it);
        } else {
            ++it;
        }
    }
    if (m_followPending.empty()) {
        return;
    }
    bool all = true;
    for (const auto& [profile, twin] : m_pass.twins) {
        const auto base = Known(config).profileBase.find(GuidOf(profile));
        ProfileFields* fields =
            base != Known(config).profileBase.end() ? &base->second.Fields() : nullptr;
        all = WriteButtons(config, profile, twin, true, fields) && all;
    }
    if (all) {
        m_followPending.clear();
    } else {
        m_writeIncomplete = true; // kept: the next write sends them again
    }
}

void CMouse::CaptureRemovedElsewhere(IMouseConfig* config, IProfileManager* manager) {
    m_removed.profiles = m_pass.removedProfiles;
    m_removed.macros = m_pass.removedMacros;
    auto removed = [&](const GUID& guid) {
        return m_removed.profiles.count(guid) != 0 || m_removed.macros.count(guid) != 0;
    };
    for (const auto& [profile, twin] : m_pass.twins) {
        std::vector<ButtonId> naming;
        for (ButtonId button = BUTTON_FIRST; button <= BUTTON_LAST; ++button) {
            ButtonAssignment assignment;
            config->GetButtonAssignment(assignment, button, profile);
            const GUID target = TargetOf(config, assignment);
            if (!SameGuid(target, GUID_NULL) && removed(target)) {
                naming.push_back(button);
            }
        }
        const CComPtr<IButtonAssignments> buttons = ProfileFeature<IButtonAssignments>(twin);
        if (naming.empty() || !buttons) {
            continue;
        }
        // What the mouse does on them now (the service reset them when the target went).
        std::vector<DeviceButtonAssignment> records(static_cast<size_t>(kMaxButtons));
        INT count = kMaxButtons;
        if (FAILED(buttons->GetAssignments(&count, records.data()))) {
            continue;
        }
        for (INT i = 0; i < std::clamp(count, 0, kMaxButtons); ++i) {
            const DeviceButtonAssignment& record = records[static_cast<size_t>(i)];
            const ButtonId button = m_tables.FindButtonIdByIndex(record.button);
            if (std::find(naming.begin(), naming.end(), button) != naming.end()) {
                m_removed.buttons.push_back(
                    {GuidOf(profile), button, m_tables.AssignmentFromDevice(record)});
            }
        }
    }
    CComPtr<IProfile> active;
    if (SUCCEEDED(manager->GetActiveProfile(&active)) && active) {
        active->GetGuid(&m_removed.deviceActive);
    }
}

BOOL CMouse::TakeRemovedElsewhere(IMouseConfig* config, CStringArray& names) {
    names.RemoveAll();
    if (config == nullptr || IsWriting()) {
        return FALSE;
    }
    const RemovedElsewhere removed = std::move(m_removed);
    m_removed = RemovedElsewhere{};
    KnownState& known = Known(config);
    // The buttons first, while the profiles they belong to are all there.
    for (const CapturedButton& captured : removed.buttons) {
        IMouseProfile* profile = config->FindProfileByGuid(captured.profile);
        if (profile == nullptr || removed.profiles.count(captured.profile) != 0) {
            continue;
        }
        config->TakeButtonAssignment(captured.button, captured.assignment, profile);
        if (const auto base = known.profileBase.find(captured.profile);
            base != known.profileBase.end()) {
            base->second.SetButton(captured.button, captured.assignment);
        }
    }
    // Named in the order the window lists them (the maps are ordered by identifier).
    std::vector<GUID> macros;
    for (INT i = 0; i < config->GetMacroCount(); ++i) {
        const CMacro* macro = config->GetMacro(i, nullptr);
        if (macro != nullptr && removed.macros.count(macro->GetGuid()) != 0) {
            macros.push_back(macro->GetGuid());
        }
    }
    std::vector<GUID> profiles;
    for (INT i = 0; i < config->GetProfileCount(); ++i) {
        const GUID guid = GuidOf(config->GetProfile(i));
        if (removed.profiles.count(guid) != 0) {
            profiles.push_back(guid);
        }
    }
    for (const auto& [guid, name] : removed.macros) {
        known.macros.erase(guid);
        known.macroBase.erase(guid);
    }
    for (const auto& [guid, name] : removed.profiles) {
        known.profiles.erase(guid);
        known.profileBase.erase(guid);
    }
    for (const GUID& guid : macros) {
        if (CMacro* macro = config->FindMacroByGuid(guid, nullptr)) {
            names.Add(removed.macros.at(guid));
            config->DeleteMacro(macro, nullptr);
        }
    }
    for (const GUID& guid : profiles) {
        IMouseProfile* profile = config->FindProfileByGuid(guid);
        if (profile == nullptr) {
            continue;
        }
        names.Add(removed.profiles.at(guid));
        const bool wasActive = config->GetActiveProfile() == profile;
        config->DeleteProfile(profile);
        if (wasActive) {
            // The window follows the mouse's active profile.
            IMouseProfile* next = config->FindProfileByGuid(removed.deviceActive);
            if (next == nullptr && config->GetProfileCount() > 0) {
                next = config->GetProfile(0);
            }
            config->SetActiveProfile(next);
            known.active = next != nullptr ? GuidOf(next) : GUID_NULL;
        }
    }
    return names.IsEmpty() ? FALSE : TRUE;
}

void CMouse::AdoptStored(IMouseConfig* config, IMouseProfile* profile, const CMacro* macro) {
    if (config == nullptr || m_writing.load()) {
        return;
    }
    KnownState& known = Known(config);
    if (profile != nullptr) {
        const GUID guid = GuidOf(profile);
        if (guid != GUID_NULL) {
            known.profiles.insert(guid);
            known.profileBase[guid].Take(*config, profile,
                                         CProfileBaseline::kProperties | SECTION_SENSITIVITY |
                                             SECTION_BUTTONS | SECTION_LIGHTS);
        }
    }
    if (macro != nullptr && macro->GetGuid() != GUID_NULL) {
        known.macros.insert(macro->GetGuid());
        known.macroBase[macro->GetGuid()] = CMacroBaseline(*macro);
    }
}

// The device object's write, on the write thread inside the connection SyncDevice opened.

#include "device/Mouse.h"

#include "device/MouseSupport.h"
#include "model/NameLookup.h"
#include "model/ProfileNames.h"
#include "platform/base/WideChar.h"
#include "platform/ui/Clock.h"

#include <cstring>

using namespace mousesupport;

namespace {

bool WriteSwitch(IProfileProperties* properties, WORD mask, BYTE value) {
    const ProfileSwitchWrite record{mask, static_cast<WORD>(value != 0 ? 1 : 0)};
    return SUCCEEDED(properties->SetProperty(PROFILE_PROP_SWITCHES, &record, 0, sizeof record, 0));
}

} // namespace

namespace mousesupport {

void ReplaceAssignedGuid(IMouseConfig* config, INT kind, const GUID& from, const GUID& to) {
    for (INT index = 0; index < config->GetProfileCount(); ++index) {
        IMouseProfile* profile = config->GetProfile(index);
        if (profile == nullptr) {
            continue;
        }
        for (ButtonId button = BUTTON_FIRST; button <= BUTTON_LAST; ++button) {
            ButtonAssignment assignment;
            profile->GetButtonAssignment(assignment, button);
            if (assignment.kind == kind && SameGuid(assignment.GetGuid(), from)) {
                profile->SetButtonAssignment(button, ButtonAssignment::WithGuid(kind, to));
            }
        }
    }
}

} // namespace mousesupport

// ---- writing -----------------------------------------------------------------------------

void CMouse::WriteThreadProc(IMouseConfig* config, int sections) {
    m_writeIncomplete = false;
    m_writeProblems.store(0);
    m_pass = WritePass{};
    m_removed = RemovedElsewhere{};
    const bool written = m_found.load() && WriteAll(config, sections) && !m_writeIncomplete;
    m_pass = WritePass{};
    // Let the device settle before the connection closes.
    Sleep(kSettleMs);
    m_lastWriteResult.store(written, std::memory_order_release);
    Disconnect();
    m_writing.store(false, std::memory_order_release);
}

bool CMouse::WriteAll(IMouseConfig* config, int sections) {
    if (!m_device) {
        return false;
    }
    const CComPtr<IProfileManager> manager = DeviceFeature<IProfileManager>();
    if (!manager) {
        return false;
    }
    // The device always holds a profile, so a configuration without any was never read from
    // it: writing that would only strip the device of its profiles.
    if (config->GetProfileCount() <= 0) {
        return false;
    }
    // The active profile is written only when the user chose another one in this
    // configuration (a new profile has no identifier yet), so that a switch another program
    // made (the tray, the mouse's profile button, automatic switching) stays.
    IMouseProfile* const activeProfile = config->GetActiveProfile();
    const bool activeChosen =
        activeProfile != nullptr && !SameGuid(GuidOf(activeProfile), Known(config).active);

    // What the user deleted goes first, so that a full mouse has room for what is new.
    const bool activeMoved = DeleteProfilesNotIn(config, manager);
    const CComPtr<IMacroManager> macros = DeviceFeature<IMacroManager>();
    if (macros) {
        DeleteMacrosNotIn(config, macros);
    }

    CComPtr<IProfile> activeTwin;
    const INT profileCount = config->GetProfileCount();
    for (INT index = 0; index < profileCount; ++index) {
        IMouseProfile* profile = config->GetProfile(index);
        if (profile == nullptr) {
            continue;
        }
        bool fresh = false;
        const CComPtr<IProfile> twin = TwinOf(config, manager, profile, fresh);
        if (!twin) {
            // A profile another program removed, which the user left alone, stays removed;
            // any other missing twin means this profile's changes did not reach the device.
            if (m_pass.removedProfiles.count(GuidOf(profile)) == 0) {
                m_writeIncomplete = true;
            }
            continue;
        }
        m_pass.twins.emplace_back(profile, twin);
        if (profile == activeProfile) {
            activeTwin = twin;
        }
        // A profile stored by this write holds the factory settings on the device: it gets
        // every field of the configuration's. Otherwise a field is written only where the
        // user changed it here (it differs from what this configuration last read or wrote):
        // what another program changed stays. A part never read is never written.
        CProfileBaseline& base = Known(config).profileBase[GuidOf(profile)];
        // A profile this object stored holds, of a part not written in full yet, what the
        // mouse made: that part is written whole (here, or by a later write).
        const bool madeHere = fresh || base.MadeHere();
        int written = sections | CProfileBaseline::kProperties;
        const ProfileFields mine = ProfileFields::Of(*config, profile);
        for (const int part : {static_cast<int>(CProfileBaseline::kProperties), SECTION_SENSITIVITY,
                               SECTION_BUTTONS, SECTION_LIGHTS}) {
            const bool whole = fresh || !base.Knows(part);
            if (whole && madeHere) {
                written |= part;
            } else if (whole) {
                continue; // never read: never written, and the write is incomplete
            }
            if ((written & part) == 0) {
                continue;
            }
            ProfileFields* fields = whole ? nullptr : &base.Fields();
            bool ok = false;
            switch (part) {
            case CProfileBaseline::kProperties:
                ok = WriteProfileProperties(twin, mine, fields);
                break;
            case SECTION_SENSITIVITY:
                ok = WriteSensitivity(twin, mine, fields);
                break;
            case SECTION_BUTTONS:
                ok = WriteButtons(config, profile, twin, false, fields);
                break;
            default:
                ok = WriteLights(twin, mine, fields);
                break;
            }
            if (ok && whole) {
                // Written in full: what the mouse holds of it is what the window holds.
                base.Take(*config, profile, part);
            }
            m_writeIncomplete = m_writeIncomplete || !ok;
        }
        for (const int part : {static_cast<int>(CProfileBaseline::kProperties), SECTION_SENSITIVITY,
                               SECTION_BUTTONS, SECTION_LIGHTS}) {
            if (((sections | CProfileBaseline::kProperties) & part) != 0 && !base.Knows(part)) {
                m_writeIncomplete = true; // a part never read was asked for
            }
        }
    }

    // Each device-wide section sets the result in turn; a failed one also marks the write
    // incomplete, so that a later section's success does not hide it.
    bool result = true;
    if (sections & SECTION_ACCELERATION) {
        result = WriteAcceleration(config);
        m_writeIncomplete = m_writeIncomplete || !result;
    }
    if (sections & SECTION_POLLING_RATE) {
        result = WritePollingRate(config);
        m_writeIncomplete = m_writeIncomplete || !result;
    }

    if (!macros) {
        return false;
    }
    const bool macrosWritten = SyncMacros(config, (sections & SECTION_MACROS) != 0);
    if (sections & SECTION_MACROS) {
        result = macrosWritten;
    }
    // Then the buttons naming what was stored anew (or for the first time), whatever the
    // mask: every button the window shows is the mouse's.
    WriteFollowingButtons(config);
    if (!m_pass.removedProfiles.empty() || !m_pass.removedMacros.empty()) {
        CaptureRemovedElsewhere(config, manager);
    }

    if (!activeTwin) {
        // An active profile another program removed is dropped by the window, which then
        // follows the device's active profile: that is no failure.
        return activeProfile != nullptr &&
               m_pass.removedProfiles.count(GuidOf(activeProfile)) != 0 && result;
    }
    // Also when deleting a profile the user dropped made the device give up its active one.
    if (activeChosen || activeMoved) {
        if (FAILED(manager->SetActiveProfile(activeTwin))) {
            result = false;
        } else {
            Known(config).active = GuidOf(activeProfile);
        }
    }
    return result;
}

CComPtr<IProfile> CMouse::TwinOf(IMouseConfig* config, IProfileManager* manager,
                                 IMouseProfile* profile, bool& fresh) {
    const GUID guid = GuidOf(profile);
    fresh = false;
    if (SameGuid(guid, GUID_NULL)) {
        fresh = true;
        return StoreProfile(config, manager, profile);
    }
    if (m_pass.removedProfiles.count(guid) != 0) {
        return nullptr;
    }
    CComPtr<IProfile> twin;
    const HRESULT found = manager->GetProfileByGuid(guid, &twin);
    if (found == kListEnd) {
        // Another program removed it from the mouse. The user's changes to it are stored
        // anew (buttons naming it follow); one the user left alone stays removed.
        const auto base = Known(config).profileBase.find(guid);
        if (base != Known(config).profileBase.end() && !base->second.EditedHere(*config, profile)) {
            m_pass.removedProfiles[guid] = profile->GetName();
            return nullptr;
        }
        fresh = true;
        return StoreProfile(config, manager, profile);
    }
    if (FAILED(found) || !twin) {
        return nullptr;
    }
    // The name is one of the properties: written with them where the user changed it.
    fresh = m_pass.storedProfiles.count(guid) != 0;
    return twin;
}

void CMouse::NoteIfFull(IMacroManager* manager) {
    UINT count = 0;
    if (SUCCEEDED(manager->GetMacroCount(&count)) && count >= DEVICE_MAX_MACROS) {
        m_writeProblems.fetch_or(WRITE_PROBLEM_MACROS_FULL);
    }
}

void CMouse::NoteIfFull(IProfileManager* manager) {
    UINT count = 0;
    if (SUCCEEDED(manager->GetProfileCount(&count)) && count >= DEVICE_MAX_PROFILES) {
        m_writeProblems.fetch_or(WRITE_PROBLEM_PROFILES_FULL);
    }
}

CComPtr<IProfile> CMouse::StoreProfile(IMouseConfig* config, IProfileManager* manager,
                                       IMouseProfile* profile) {
    CComPtr<IProfile> created;
    GUID guid{};
    if (FAILED(manager->CreateProfile(&created)) || !created) {
        NoteIfFull(manager);
        return nullptr;
    }
    if (FAILED(created->GetGuid(&guid))) {
        return nullptr;
    }
    // The name first: a profile whose name the mouse refuses leaves it again at once, so
    // that no profile of factory settings stays behind under a name nobody gave it.
    if (const HRESULT named = created->SetName(profile->GetName()); FAILED(named)) {
        manager->DeleteProfile(created);
        if (named == E_INVALIDARG) {
            m_writeProblems.fetch_or(WRITE_PROBLEM_NAME_REFUSED);
        }
        return nullptr;
    }
    const GUID old = GuidOf(profile);
    profile->SetGuid(guid);
    KnownState& known = Known(config);
    known.profiles.insert(guid);
    known.profileBase[guid].MarkMadeHere();
    m_pass.storedProfiles.insert(guid);
    m_followPending.insert(guid);
    if (!SameGuid(old, GUID_NULL)) {
        // The buttons that named the removed profile name the one stored in its place.
        known.profiles.erase(old);
        known.profileBase.erase(old);
        ReplaceAssignedGuid(config, ASSIGNMENT_PROFILE, old, guid);
        for (auto& [key, base] : known.profileBase) {
            base.ReplaceGuid(ASSIGNMENT_PROFILE, old, guid);
        }
        if (SameGuid(known.active, old)) {
            known.active = guid;
        }
    }
    return created;
}

bool CMouse::DeleteProfilesNotIn(IMouseConfig* config, IProfileManager* manager) {
    KnownState& known = Known(config);
    bool activeMoved = false;
    CComPtr<IProfile> first;
    INT steps = 0;
    for (INT index = 0; index >= 0 && steps < kMaxEnumeration; ++index, ++steps) {
        CComPtr<IProfile> profile;
        if (FAILED(manager->GetProfile(static_cast<UINT>(index), &profile)) || !profile) {
            break;
        }
        if (index == 0) {
            first = profile;
        }
        // Only a profile this configuration took from the mouse (or put there) and no longer
        // holds goes: one made by another program, or never read, stays.
        GUID guid{};
        if (FAILED(profile->GetGuid(&guid)) || known.profiles.count(guid) == 0 ||
            config->FindProfileByGuid(guid) != nullptr) {
            continue;
        }
        HRESULT hr = manager->DeleteProfile(profile);
        if (hr == E_ACCESSDENIED) {
            // The active profile cannot go: make another one active, then delete it once
            // more. The first profile serves, unless it is this one; then the next.
            CComPtr<IProfile> stand = first;
            if (index == 0) {
                stand.Release();
                manager->GetProfile(1, &stand);
            }
            if (stand && SUCCEEDED(manager->SetActiveProfile(stand))) {
                activeMoved = true;
                hr = manager->DeleteProfile(profile);
            }
        }
        if (SUCCEEDED(hr)) {
            known.profiles.erase(guid);
            known.profileBase.erase(guid);
            --index; // the next profile moved to this index
        } else {
            m_writeIncomplete = true; // the device keeps a profile the configuration dropped
        }
    }
    return activeMoved;
}

void CMouse::DeleteMacrosNotIn(IMouseConfig* config, IMacroManager* manager) {
    // Only a macro this configuration read (or stored) and no longer holds goes: one
    // another program made, or one the read could not take, stays. Each is looked up by its
    // identifier.
    KnownState& known = Known(config);
    std::vector<GUID> dropped;
    for (const GUID& guid : known.macros) {
        if (config->FindMacroByGuid(guid, nullptr) == nullptr) {
            dropped.push_back(guid);
        }
    }
    for (const GUID& guid : dropped) {
        CComPtr<IMacro> macro;
        const HRESULT hr = manager->GetMacroByGuid(guid, &macro);
        if (hr == kListEnd || (SUCCEEDED(hr) && macro && SUCCEEDED(manager->DeleteMacro(macro)))) {
            known.macros.erase(guid);
            known.macroBase.erase(guid);
        } else {
            m_writeIncomplete = true; // the device keeps a macro the configuration dropped
        }
    }
}

bool CMouse::WriteProfileProperties(IProfile* device, const ProfileFields& mine,
                                    ProfileFields* base) {
    bool result = true;
    // The name exactly as the user wrote it (a change of letter case is a change); a name the
    // mouse refuses leaves the write incomplete and the rename pending.
    if (base == nullptr || mine.name != base->name) {
        if (const HRESULT named = device->SetName(mine.name.c_str()); SUCCEEDED(named)) {
            if (base != nullptr) {
                base->name = mine.name;
            }
        } else {
            if (named == E_INVALIDARG) {
                m_writeProblems.fetch_or(WRITE_PROBLEM_NAME_REFUSED);
            }
            result = false;
        }
    }
    const bool programChanged = base == nullptr || mine.program != base->program;
    const bool autoChanged = programChanged || mine.autoSwitch != base->autoSwitch;
    const bool dpiOsdChanged = base == nullptr || mine.dpiOsd != base->dpiOsd;
    const bool nameOsdChanged = base == nullptr || mine.nameOsd != base->nameOsd;
    if (!programChanged && !autoChanged && !dpiOsdChanged && !nameOsdChanged) {
        return result;
    }
    const CComPtr<IProfileProperties> properties = ProfileFeature<IProfileProperties>(device);
    if (!properties) {
        return false;
    }
    // The program name, terminated in the record. A name longer than the record holds is
    // not written cut (that would bind the profile to another program): the mouse keeps its
    // program and this profile is not written in full.
    const bool hasProgram = !mine.program.empty();
    bool programWritten = !programChanged;
    if (programChanged) {
        WCHAR program[kProgramBytes / sizeof(WCHAR)] = {};
        static_assert(PROFILE_PROGRAM_MAX_CHARS == DEVICE_MAX_PROGRAM, "one limit for the name");
        if (IsStorableProgramName(mine.program.c_str())) {
            if (hasProgram) {
                wcsncpy_s(program, std::size(program), mine.program.c_str(), DEVICE_MAX_PROGRAM);
            }
            programWritten = SUCCEEDED(
                properties->SetProperty(PROFILE_PROP_PROGRAM, program, 0, kProgramBytes, 0));
        }
        if (programWritten && base != nullptr) {
            base->program = mine.program;
        }
        result = result && programWritten;
    }
    // Each switch is written on its own (the record names the one it sets). A profile
    // without a program never switches automatically.
    auto write = [&](bool changed, WORD mask, BYTE value, BYTE mineValue, BYTE* known) {
        if (!changed) {
            return;
        }
        if (WriteSwitch(properties, mask, value)) {
            if (base != nullptr) {
                *known = mineValue;
            }
        } else {
            result = false;
        }
    };
    BYTE scratch = 0;
    write(autoChanged && programWritten, PROFILE_SWITCH_AUTO, hasProgram ? mine.autoSwitch : 0,
          mine.autoSwitch, base != nullptr ? &base->autoSwitch : &scratch);
    write(dpiOsdChanged, PROFILE_SWITCH_DPI_OSD, mine.dpiOsd, mine.dpiOsd,
          base != nullptr ? &base->dpiOsd : &scratch);
    write(nameOsdChanged, PROFILE_SWITCH_NAME_OSD, mine.nameOsd, mine.nameOsd,
          base != nullptr ? &base->nameOsd : &scratch);
    return result && (programWritten || !autoChanged);
}

bool CMouse::WriteSensitivity(IProfile* device, const ProfileFields& mine, ProfileFields* base) {
    const CComPtr<IDPI> dpi = ProfileFeature<IDPI>(device);
    if (!dpi) {
        return false;
    }
    // The stage list is one record on the mouse: it is read just before and only the stages
    // the user changed here are put in (a changed stage count writes the window's count).
    if (base == nullptr || mine.stages != base->stages) {
        INT count = 0;
        DeviceDpiStage* raw = nullptr;
        const HRESULT hr = dpi->GetStages(&count, &raw);
        const TaskMemPtr<DeviceDpiStage> held(raw);
        if (FAILED(hr) || count < 0 || (count > 0 && !held)) {
            return false;
        }
        const std::vector<DeviceDpiStage> theirs(held.get(),
                                                 held.get() + std::min(count, kMaxStages));
        const bool countChanged = base == nullptr || mine.stages.size() != base->stages.size();
        const size_t n = std::min<size_t>(countChanged ? mine.stages.size() : theirs.size(),
                                          static_cast<size_t>(kMaxStages));
        std::vector<DeviceDpiStage> record(n);
        for (size_t i = 0; i < n; ++i) {
            const bool changedHere =
                i < mine.stages.size() &&
                (base == nullptr || i >= base->stages.size() || mine.stages[i] != base->stages[i]);
            if (changedHere || i >= theirs.size()) {
                record[i] = {mine.stages[i].x, mine.stages[i].y};
            } else {
                record[i] = theirs[i];
            }
        }
        if (FAILED(dpi->SetStages(static_cast<INT>(n), record.empty() ? nullptr : record.data()))) {
            return false;
        }
        if (base != nullptr) {
            base->stages = mine.stages;
        }
    }
    // The active stage, like the active profile, is written only when the user chose it
    // here: a stage the mouse's own button (or another program) chose stays. So is the
    // current sensitivity, unless the user changed it here. Whether the stage must be set
    // is read from the mouse: a failed read fails the write.
    const bool stageChosen = base == nullptr || mine.activeStage != base->activeStage;
    if (stageChosen) {
        INT deviceStage = 0;
        if (FAILED(dpi->GetActiveStage(&deviceStage))) {
            return false;
        }
        if (deviceStage != mine.activeStage && FAILED(dpi->SetActiveStage(mine.activeStage))) {
            return false;
        }
        if (base != nullptr) {
            base->activeStage = mine.activeStage;
        }
    }
    if (stageChosen || base == nullptr || !(mine.current == base->current)) {
        if (FAILED(dpi->SetDpi(mine.current.x, mine.current.y))) {
            return false;
        }
        if (base != nullptr) {
            base->current = mine.current;
        }
    }
    return true;
}

bool CMouse::WriteButtons(IMouseConfig* config, IMouseProfile* profile, IProfile* device,
                          bool followOnly, ProfileFields* base) {
    if (config == nullptr || profile == nullptr || device == nullptr) {
        return false;
    }
    std::vector<ButtonId> changed;
    for (const DWORD bit : m_buttonBits) {
        const ButtonId button = m_tables.FindButtonIdByBit(bit);
        ButtonAssignment assignment;
        config->GetButtonAssignment(assignment, button, profile);
        if (followOnly) {
            const GUID target = TargetOf(config, assignment);
            if (SameGuid(target, GUID_NULL) || m_followPending.count(target) == 0) {
                continue;
            }
        } else if (base != nullptr && assignment == base->Button(button)) {
            continue; // not changed here: what the mouse does on it stays
        }
        changed.push_back(button);
    }
    if (changed.empty()) {
        return true;
    }
    // A profile whose buttons the mouse cannot give out cannot take the user's change.
    const CComPtr<IButtonAssignments> buttons = ProfileFeature<IButtonAssignments>(device);
    if (!buttons) {
        return false;
    }
    bool result = true;
    for (const ButtonId button : changed) {
        ButtonAssignment assignment;
        config->GetButtonAssignment(assignment, button, profile);
        const Resolved resolved = ResolveAssignment(config, assignment);
        if (resolved != Resolved::Ready) {
            result = result && resolved == Resolved::LeaveAlone;
            continue;
        }
        const DeviceButtonAssignment record = m_tables.AssignmentToDevice(assignment, button);
        if (FAILED(buttons->SetAssignments(1, &record))) {
            result = false;
        } else if (base != nullptr) {
            // What the configuration holds now (a stored target gave it its identifier).
            ButtonAssignment now;
            config->GetButtonAssignment(now, button, profile);
            base->Button(button) = now;
        }
    }
    return result;
}

bool CMouse::WriteLights(IProfile* device, const ProfileFields& mine, ProfileFields* base) {
    const bool scrollOn = base == nullptr || mine.scrollOn != base->scrollOn;
    const bool scrollColour = base == nullptr || mine.scrollColour != base->scrollColour;
    const bool logoOn = base == nullptr || mine.logoOn != base->logoOn;
    const bool logoColour = base == nullptr || mine.logoColour != base->logoColour;
    if (!scrollOn && !scrollColour && !logoOn && !logoColour) {
        return true;
    }
    const CComPtr<ILightCollection> lights = ProfileFeature<ILightCollection>(device);
    if (!lights) {
        return false;
    }
    // Each light's state and colour is a field of its own. A light the device would not set
    // leaves the write incomplete. The colour is written whether the light is on or off: the
    // reading takes it either way.
    bool result = true;
    int seen = 0;
    for (UINT index = 0; index < static_cast<UINT>(kMaxEnumeration); ++index) {
        CComPtr<ILight> light;
        if (FAILED(lights->GetItem(index, &light)) || !light) {
            break;
        }
        INT kind = 0;
        CComPtr<ILightColor> color;
        if (FAILED(light->GetKind(&kind)) || FAILED(light.QueryInterface(&color)) || !color) {
            result = false;
            continue;
        }
        const bool scroll = kind == LIGHT_KIND_SCROLL;
        if (!scroll && kind != LIGHT_KIND_LOGO) {
            continue;
        }
        seen |= scroll ? 1 : 2;
        if (scroll ? scrollColour : logoColour) {
            const COLORREF colour = scroll ? mine.scrollColour : mine.logoColour;
            if (FAILED(color->SetColor(colour))) {
                result = false;
            } else if (base != nullptr) {
                (scroll ? base->scrollColour : base->logoColour) = colour;
            }
        }
        if (scroll ? scrollOn : logoOn) {
            const BYTE on = scroll ? mine.scrollOn : mine.logoOn;
            if (FAILED(on != 0 ? light->TurnOn() : light->TurnOff())) {
                result = false;
            } else if (base != nullptr) {
                (scroll ? base->scrollOn : base->logoOn) = on;
            }
        }
    }
    // A light the user changed that the mouse did not list was not written.
    const bool scrollWanted = scrollOn || scrollColour;
    const bool logoWanted = logoOn || logoColour;
    return result && (!scrollWanted || (seen & 1) != 0) && (!logoWanted || (seen & 2) != 0);
}

bool CMouse::WriteAcceleration(IMouseConfig* config) {
    // The level and the switch are two fields, each written where the user changed it here;
    // one never read is never written.
    DeviceFields& base = Known(config).device;
    const UINT level = config->GetAcceleration(nullptr);
    const BYTE enabled = config->GetAccelerationEnabled(nullptr) != 0 ? 1 : 0;
    if (!base.levelKnown || !base.switchKnown) {
        return false;
    }
    const bool levelChanged = level != base.level;
    const bool switchChanged = enabled != base.enabled;
    if (!levelChanged && !switchChanged) {
        return true;
    }
    const CComPtr<IAcceleration> acceleration = DeviceFeature<IAcceleration>();
    if (!acceleration) {
        return false;
    }
    if (levelChanged) {
        if (FAILED(acceleration->SetLevel(static_cast<INT>(level)))) {
            return false;
        }
        base.level = level;
    }
    if (switchChanged) {
        if (FAILED(enabled != 0 ? acceleration->Enable() : acceleration->Disable())) {
            return false;
        }
        base.enabled = enabled;
    }
    return true;
}

bool CMouse::WritePollingRate(IMouseConfig* config) {
    DeviceFields& base = Known(config).device;
    const LONG choice = config->GetPollingRate(nullptr);
    if (base.rateKnown && choice == base.rate) {
        return true; // not changed here: another program's rate stays
    }
    if (!base.rateKnown) {
        return false; // never read: never written
    }
    INT value = 0;
    switch (choice) {
    case 0:
        value = 8;
        break;
    case 1:
        value = 2;
        break;
    case 2:
        value = 1;
        break;
    default:
        return false;
    }
    const CComPtr<IPollingRate> rate = DeviceFeature<IPollingRate>();
    if (!rate || FAILED(rate->Set(value))) {
        return false;
    }
    base.rate = choice;
    return true;
}

bool CMouse::SyncMacros(IMouseConfig* config, bool store) {
    const CComPtr<IMacroManager> manager = DeviceFeature<IMacroManager>();
    if (!manager) {
        return false;
    }
    KnownState& known = Known(config);
    const INT count = config->GetMacroCount();
    for (INT index = 0; index < count; ++index) {
        CMacro* macro = config->GetMacro(index, nullptr);
        if (macro == nullptr) {
            continue;
        }
        const GUID before = macro->GetGuid();
        const auto base = known.macroBase.find(before);
        const bool changed = base != known.macroBase.end() && base->second.Differs(*macro);
        if (base == known.macroBase.end() && !SameGuid(before, GUID_NULL)) {
            // Never read (nor stored by this configuration): never written.
            m_writeIncomplete = m_writeIncomplete || store;
            continue;
        }
        GUID guid{};
        if (SameGuid(before, GUID_NULL)) {
            // A new macro is stored (one without events never is).
            if (store && !macro->GetEvents().empty() &&
                StoredMacroGuid(config, macro, guid) != Target::Held) {
                m_writeIncomplete = true;
            }
            continue;
        }
        if (!changed || !store) {
            // Left alone here: the mouse's copy stands. Only whether another program removed
            // it is looked up (one transaction), so that the window can drop it.
            if (!changed) {
                StoredMacroGuid(config, macro, guid);
            }
            continue;
        }
        // Changed here: a macro the device still holds is updated in place, so that buttons
        // naming its identifier keep naming it; one another program removed is stored anew
        // (and the buttons that named it follow).
        CComPtr<IMacro> device;
        const HRESULT hr = manager->GetMacroByGuid(before, &device);
        if (hr == kListEnd) {
            if (StoredMacroGuid(config, macro, guid) != Target::Held) {
                m_writeIncomplete = true;
            }
            continue;
        }
        if (FAILED(hr) || !device || !UpdateDeviceMacro(device, *macro, known.macroBase[before])) {
            m_writeIncomplete = true;
        }
    }
    return true; // failures of single macros count as an incomplete write
}

bool CMouse::UpdateDeviceMacro(IMacro* device, const CMacro& macro, CMacroBaseline& base) {
    // The name and the events are two fields: each is written where the user changed it here
    // (names compared exactly, so that a change of letter case is written too).
    bool ok = true;
    if (base.NameDiffers(macro)) {
        if (SUCCEEDED(device->SetName(macro.GetName()))) {
            base.name = macro.GetName();
        } else {
            ok = false;
        }
    }
    if (!base.EventsDiffer(macro)) {
        return ok;
    }
    const INT count = DeviceEventCount(macro);
    const MacroEventBlock block = AllocateMacroEventBlock(count);
    if (!block) {
        return false;
    }
    if (count != 0) {
        m_tables.ConvertMacroEventsToDevice(macro.GetEvents(), MacroEventBlockEvents(block.get()));
    }
    if (FAILED(device->SetEvents(block.get()))) {
        return false;
    }
    base.events = macro.GetEvents();
    return ok;
}

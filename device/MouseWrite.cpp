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
        // every section of the configuration's. Otherwise a part is written only when the
        // user changed it here: what another program changed in it stays.
        int written = sections | CProfileBaseline::kProperties;
        if (fresh) {
            written |= SECTION_SENSITIVITY | SECTION_BUTTONS | SECTION_LIGHTS;
        } else if (const auto base = Known(config).profileBase.find(GuidOf(profile));
                   base != Known(config).profileBase.end()) {
            for (const int part : {static_cast<int>(CProfileBaseline::kProperties),
                                   SECTION_SENSITIVITY, SECTION_BUTTONS, SECTION_LIGHTS}) {
                if (!base->second.PartDiffers(*config, profile, part)) {
                    written &= ~part;
                }
            }
        }
        int taken = 0;
        auto note = [&](bool ok, int part) {
            if (ok) {
                taken |= part;
            } else {
                m_writeIncomplete = true;
            }
        };
        if (written & CProfileBaseline::kProperties) {
            note(WriteProfileProperties(twin, profile), CProfileBaseline::kProperties);
        }
        if (written & SECTION_SENSITIVITY) {
            note(WriteSensitivity(config, profile, twin, fresh), SECTION_SENSITIVITY);
        }
        if (written & SECTION_BUTTONS) {
            note(WriteButtons(config, profile, twin, false), SECTION_BUTTONS);
        }
        if (written & SECTION_LIGHTS) {
            note(WriteLights(config, profile, twin), SECTION_LIGHTS);
        }
        Known(config).profileBase[GuidOf(profile)].Take(*config, profile, taken);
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
    fresh = m_pass.storedProfiles.count(guid) != 0;
    // The name goes with the properties, when the user changed them here (a name another
    // program gave the profile stays otherwise).
    const auto base = Known(config).profileBase.find(guid);
    if (!fresh && base != Known(config).profileBase.end() &&
        !base->second.PartDiffers(*config, profile, CProfileBaseline::kProperties)) {
        return twin;
    }
    const ServiceString name = NameOf(twin);
    if (!name) {
        return nullptr;
    }
    if (wcsicmp(name.get(), profile->GetName()) != 0 && FAILED(twin->SetName(profile->GetName()))) {
        return nullptr;
    }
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
    const GUID old = GuidOf(profile);
    profile->SetGuid(guid);
    KnownState& known = Known(config);
    known.profiles.insert(guid);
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
    if (FAILED(created->SetName(profile->GetName()))) {
        return nullptr;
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

bool CMouse::WriteProfileProperties(IProfile* device, IMouseProfile* profile) {
    device->SetName(profile->GetName());
    const CComPtr<IProfileProperties> properties = ProfileFeature<IProfileProperties>(device);
    if (!properties) {
        return false;
    }
    WCHAR current[kProgramBytes / sizeof(WCHAR) + 1] = {};
    DWORD currentSize = kProgramBytes;
    const bool gate =
        SUCCEEDED(properties->GetProperty(PROFILE_PROP_PROGRAM, 0, current, 0, &currentSize));

    // The program name, terminated in the record. A name longer than the record holds is
    // not written cut (that would bind the profile to another program): the mouse keeps its
    // program and this profile is not written in full.
    WCHAR program[kProgramBytes / sizeof(WCHAR)] = {};
    const WCHAR* exeName = profile->GetExeName();
    static_assert(PROFILE_PROGRAM_MAX_CHARS == DEVICE_MAX_PROGRAM, "one limit for the name");
    const bool fits = IsStorableProgramName(exeName);
    const bool hasProgram = exeName != nullptr && exeName[0] != 0;
    if (hasProgram && fits) {
        wcsncpy_s(program, std::size(program), exeName, DEVICE_MAX_PROGRAM);
    }
    bool last = false;
    bool made = false;
    const bool programWritten =
        fits &&
        SUCCEEDED(properties->SetProperty(PROFILE_PROP_PROGRAM, program, 0, kProgramBytes, 0));
    if (programWritten) {
        if (gate) {
            // A profile without a program never switches automatically.
            last = WriteSwitch(properties, PROFILE_SWITCH_AUTO,
                               hasProgram ? profile->GetAutoSwitch() : 0);
            made = true;
        }
    } else {
        last = gate;
        made = gate;
    }
    if (made && last) {
        last = WriteSwitch(properties, PROFILE_SWITCH_DPI_OSD, profile->GetShowDpiOsd());
        if (last) {
            last = WriteSwitch(properties, PROFILE_SWITCH_NAME_OSD, profile->GetShowProfileOsd());
        }
    }
    // The switches may have gone through without the program: the profile is then not
    // written in full.
    return made && last && programWritten;
}

bool CMouse::WriteSensitivity(IMouseConfig* config, IMouseProfile* profile, IProfile* device,
                              bool fresh) {
    const CComPtr<IDPI> dpi = ProfileFeature<IDPI>(device);
    if (!dpi) {
        return false;
    }
    const UINT count = std::min<UINT>(config->GetStageCount(profile), kMaxStages);
    std::vector<DeviceDpiStage> stages(count);
    for (UINT i = 0; i < count; ++i) {
        const LONG s = static_cast<LONG>(i + 1);
        if (config->GetStageSeparateXY(s, profile)) {
            stages[i] = {config->GetStageDpiX(s, profile), config->GetStageDpiY(s, profile)};
        } else {
            const LONG value = config->GetStageDpi(s, profile);
            stages[i] = {value, value};
        }
    }
    const bool stagesWritten = SUCCEEDED(
        dpi->SetStages(static_cast<INT>(count), stages.empty() ? nullptr : stages.data()));
    // The active stage, like the active profile, is written only when the user chose it
    // here: a stage the mouse's own button (or another program) chose stays. So is the
    // current sensitivity, unless the user changed it here.
    const KnownState& known = Known(config);
    const auto base = known.profileBase.find(GuidOf(profile));
    const bool baseKnown = !fresh && base != known.profileBase.end();
    const bool stageChosen = !baseKnown || base->second.ActiveStageDiffers(*config, profile);
    const bool currentChanged =
        stageChosen || !baseKnown || base->second.CurrentDiffers(*config, profile);
    bool activeWritten = true;
    if (stageChosen) {
        const LONG wanted = config->GetActiveStage(profile);
        INT deviceStage = 0;
        if (SUCCEEDED(dpi->GetActiveStage(&deviceStage)) && deviceStage != wanted) {
            activeWritten = SUCCEEDED(dpi->SetActiveStage(wanted));
        }
    }
    bool currentWritten = true;
    if (currentChanged) {
        INT x = 0;
        INT y = 0;
        if (config->GetSeparateXY(profile)) {
            x = config->GetDpiX(profile);
            y = config->GetDpiY(profile);
        } else {
            x = y = config->GetDpi(profile);
        }
        currentWritten = SUCCEEDED(dpi->SetDpi(x, y));
    }
    return currentWritten && stagesWritten && activeWritten;
}

bool CMouse::WriteButtons(IMouseConfig* config, IMouseProfile* profile, IProfile* device,
                          bool followOnly) {
    if (config == nullptr || profile == nullptr || device == nullptr) {
        return false;
    }
    const CComPtr<IButtonAssignments> buttons = ProfileFeature<IButtonAssignments>(device);
    if (!buttons) {
        return true;
    }
    bool result = true;
    for (const DWORD bit : m_buttonBits) {
        const ButtonId button = m_tables.FindButtonIdByBit(bit);
        ButtonAssignment assignment;
        config->GetButtonAssignment(assignment, button, profile);
        if (followOnly) {
            const GUID target = TargetOf(config, assignment);
            if (SameGuid(target, GUID_NULL) || m_followPending.count(target) == 0) {
                continue;
            }
        }
        const Resolved resolved = ResolveAssignment(config, assignment);
        if (resolved != Resolved::Ready) {
            result = result && resolved == Resolved::LeaveAlone;
            continue;
        }
        const DeviceButtonAssignment record = m_tables.AssignmentToDevice(assignment, button);
        if (FAILED(buttons->SetAssignments(1, &record))) {
            result = false;
        }
    }
    return result;
}

bool CMouse::WriteLights(IMouseConfig* config, IMouseProfile* profile, IProfile* device) {
    if (config == nullptr || profile == nullptr || device == nullptr) {
        return false;
    }
    const CComPtr<ILightCollection> lights = ProfileFeature<ILightCollection>(device);
    if (!lights) {
        return false;
    }
    // A light the device would not set leaves the write incomplete.
    bool result = true;
    for (UINT index = 0; index < static_cast<UINT>(kMaxEnumeration); ++index) {
        CComPtr<ILight> light;
        if (FAILED(lights->GetItem(index, &light)) || !light) {
            break;
        }
        INT kind = 0;
        if (FAILED(light->GetKind(&kind))) {
            continue;
        }
        CComPtr<ILightColor> color;
        if (FAILED(light.QueryInterface(&color)) || !color) {
            continue;
        }
        // The colour is written whether the light is on or off: the reading takes it either
        // way, so an unlit light's colour would otherwise be lost.
        bool on = false;
        COLORREF colour = 0;
        if (kind == LIGHT_KIND_SCROLL) {
            on = config->GetScrollLightOn(profile) != 0;
            colour = config->GetScrollLightColor(profile);
        } else if (kind == LIGHT_KIND_LOGO) {
            on = config->GetLogoLightOn(profile) != 0;
            colour = config->GetLogoLightColor(profile);
        } else {
            continue;
        }
        const bool colourWritten = SUCCEEDED(color->SetColor(colour));
        const bool switched = SUCCEEDED(on ? light->TurnOn() : light->TurnOff());
        result = result && colourWritten && switched;
    }
    return result;
}

bool CMouse::WriteAcceleration(IMouseConfig* config) {
    const CComPtr<IAcceleration> acceleration = DeviceFeature<IAcceleration>();
    if (!acceleration) {
        return false;
    }
    if (FAILED(acceleration->SetLevel(static_cast<INT>(config->GetAcceleration(nullptr))))) {
        return false;
    }
    const HRESULT hr =
        config->GetAccelerationEnabled(nullptr) ? acceleration->Enable() : acceleration->Disable();
    return SUCCEEDED(hr);
}

bool CMouse::WritePollingRate(IMouseConfig* config) {
    INT value = 0;
    switch (config->GetPollingRate(nullptr)) {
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
    return rate && SUCCEEDED(rate->Set(value));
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
        const bool changed = base == known.macroBase.end() || base->second.Differs(*macro);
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
        if (FAILED(hr) || !device || !UpdateDeviceMacro(device, *macro)) {
            m_writeIncomplete = true;
            continue;
        }
        known.macroBase[before] = CMacroBaseline(*macro);
    }
    return true; // failures of single macros count as an incomplete write
}

bool CMouse::UpdateDeviceMacro(IMacro* device, const CMacro& macro) {
    bool ok = true;
    const ServiceString name = NameOf(device);
    // Names are compared exactly, so that a change of letter case is written too.
    if (!name || std::u16string_view(name.get()) != macro.GetName()) {
        ok = SUCCEEDED(device->SetName(macro.GetName()));
    }
    const INT count = DeviceEventCount(macro);
    const MacroEventBlock block = AllocateMacroEventBlock(count);
    if (!block) {
        return false;
    }
    if (count != 0) {
        m_tables.ConvertMacroEventsToDevice(macro.GetEvents(), MacroEventBlockEvents(block.get()));
    }
    return SUCCEEDED(device->SetEvents(block.get())) && ok;
}

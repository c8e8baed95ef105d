// The device object's reading: the profile list at initialisation and the sections of a
// section mask, on the UI thread inside a connection the caller opened.

#include "device/Mouse.h"

#include "device/MouseSupport.h"

#include <cstring>

using namespace mousesupport;

// ---- reading -----------------------------------------------------------------------------

bool CMouse::ReadDeviceVersions() {
    if (!m_device) {
        return false;
    }
    DeviceInfo info{};
    if (FAILED(m_device->GetInfo(&info))) {
        return false;
    }
    // The text field is released with the COM task allocator right after the call and never kept;
    // only the two version pairs are used.
    CoTaskMemFree(info.text);
    // %02d pads the minor number to two digits, so major 1 and minor 5 give "1.05" and minor 12
    // gives "1.12".
    m_versionA.Format(u"%d.%02d", info.versionAMajor, info.versionAMinor);
    m_versionB.Format(u"%d.%02d", info.versionBMajor, info.versionBMinor);
    return true;
}

bool CMouse::ReadProfileList(IMouseConfig* config) {
    const CComPtr<IProfileManager> manager = DeviceFeature<IProfileManager>();
    if (!manager) {
        return false;
    }
    // The configuration's profiles are rebuilt from the mouse, so any profile it held before this
    // read is gone.
    config->DeleteAllProfiles();
    // The list is read afresh: the profiles known are those read now.
    KnownState& known = Known(config);
    known.profiles.clear();
    known.profileBase.clear();
    bool ok = true;
    // Enumeration stops at the first index the service fails or answers with null (its list end),
    // and never goes past kMaxEnumeration entries.
    for (UINT index = 0; index < static_cast<UINT>(kMaxEnumeration); ++index) {
        CComPtr<IProfile> device;
        if (FAILED(manager->GetProfile(index, &device)) || !device) {
            break;
        }
        // A profile whose name cannot be read is not added to the configuration.
        const ServiceString name = NameOf(device);
        if (!name) {
            continue;
        }
        IMouseProfile* profile = config->AddProfile(name.get());
        if (profile == nullptr) {
            continue;
        }
        GUID guid{};
        // A profile whose identifier cannot be read stays in the configuration, but it is not
        // known and its sensitivity limits are not read.
        if (SUCCEEDED(device->GetGuid(&guid))) {
            profile->SetGuid(guid);
            known.profiles.insert(guid);
            ok = ReadSensitivityLimits(config, device, profile);
        }
    }
    // The button layout is read from the active profile only, into m_buttonBits, which ReadButtons
    // later uses for every profile.
    CComPtr<IProfile> active;
    if (SUCCEEDED(manager->GetActiveProfile(&active)) && active) {
        GUID activeGuid{};
        // An unreadable identifier leaves the known active profile as GUID_NULL, which matches no
        // profile.
        known.active = SUCCEEDED(active->GetGuid(&activeGuid)) ? activeGuid : GUID_NULL;
        if (ok) {
            ok = ReadButtonLayout(active);
        }
    }
    return ok;
}

bool CMouse::ReadSensitivityLimits(IMouseConfig* config, IProfile* device, IMouseProfile* profile) {
    const CComPtr<IDPI> dpi = ProfileFeature<IDPI>(device);
    if (!dpi) {
        return false;
    }
    INT minStages = 0;
    INT capacity = 0;
    if (FAILED(dpi->GetStageLimits(&minStages, &capacity))) {
        return false;
    }
    // The reported capacity is clamped to 0..kMaxStages, so 16 becomes 10 and -1 becomes 0.
    const BOOL capacitySet =
        config->SetStageCapacity(static_cast<UINT>(std::clamp(capacity, 0, kMaxStages)), profile);
    INT minimum = 0;
    INT maximum = 0;
    INT step = 0;
    // A failure here returns false with the stage capacity already set on the profile.
    if (FAILED(dpi->GetDpiRange(&minimum, &maximum, &step))) {
        return false;
    }
    config->SetDpiRange(minimum, maximum, step, profile);
    // Only the capacity call's result counts; the return of SetDpiRange is not checked.
    return capacitySet != FALSE;
}

bool CMouse::ReadButtonLayout(IProfile* device) {
    const CComPtr<IButtonAssignments> buttons = ProfileFeature<IButtonAssignments>(device);
    if (!buttons) {
        return false;
    }
    ButtonInfo info{};
    if (FAILED(buttons->GetButtonInfo(&info))) {
        return false;
    }
    // Negative counts become 0 and counts above kMaxButtons become kMaxButtons.
    const INT count = std::clamp(info.buttonCount, 0, kMaxButtons);
    m_buttonBits.clear();
    // Walks single bits from 0x1 up to kLastButtonBit, keeping those set in the mask until count
    // are kept; bit != 0 ends the loop if the shift runs past the top bit. Example: mask 0x0B with
    // count 2 keeps 0x1 and 0x2, and 0x8 is dropped.
    for (DWORD bit = 0x1; bit != 0 && bit <= kLastButtonBit; bit <<= 1) {
        if (m_buttonBits.size() >= static_cast<size_t>(count)) {
            break;
        }
        if (static_cast<DWORD>(info.buttonMask) & bit) {
            m_buttonBits.push_back(bit);
        }
    }
    // A non-zero count succeeds even when no mask bit matched; ReadButtons then fails on the empty
    // list.
    return count != 0;
}

bool CMouse::ReadSupportedRates() {
    const CComPtr<IPollingRate> rate = DeviceFeature<IPollingRate>();
    if (!rate) {
        return false;
    }
    INT count = 0;
    INT* raw = nullptr;
    const HRESULT hr = rate->GetSupported(&count, &raw);
    // The block is owned at once, so it is freed on every return below, failures included.
    const TaskMemPtr<INT> values(raw);
    // A count of 0 with a null block is accepted and leaves the list empty.
    if (FAILED(hr) || (count > 0 && !values)) {
        return false;
    }
    // Copies at most kMaxRates values; a negative count copies none.
    m_supportedRates.assign(values.get(), values.get() + std::clamp(count, 0, kMaxRates));
    return true;
}

bool CMouse::ReadAll(IMouseConfig* config, int sections) {
    if (!m_device) {
        return false;
    }
    const CComPtr<IProfileManager> manager = DeviceFeature<IProfileManager>();
    if (!manager) {
        return false;
    }
    // Stays GUID_NULL when the mouse reports no active profile.
    GUID activeGuid{};
    {
        CComPtr<IProfile> active;
        if (SUCCEEDED(manager->GetActiveProfile(&active)) && active) {
            if (FAILED(active->GetGuid(&activeGuid))) {
                activeGuid = GUID_NULL;
            }
        }
    }
    // The active profile as the configuration now has it from the mouse: a write changes it
    // only when the user chooses another one.
    KnownState& known = Known(config);
    known.active = activeGuid;
    // Holds the names of profiles that were only partly read, for the caller to report.
    m_unreadProfiles.RemoveAll();
    UINT deviceProfiles = 0;
    UINT profilesRead = 0;
    for (UINT index = 0; index < static_cast<UINT>(kMaxEnumeration); ++index) {
        CComPtr<IProfile> device;
        if (FAILED(manager->GetProfile(index, &device)) || !device) {
            break;
        }
        // Counts every profile on the mouse, including those the configuration does not hold.
        ++deviceProfiles;
        GUID guid{};
        if (FAILED(device->GetGuid(&guid))) {
            continue;
        }
        // Only profiles already in the configuration, matched by identifier, are read; the rest
        // are skipped.
        IMouseProfile* profile = config->FindProfileByGuid(guid);
        if (profile == nullptr) {
            continue;
        }
        ++profilesRead;
        known.profiles.insert(guid);
        // The GUID_NULL test keeps an unknown active profile from matching any profile.
        if (!SameGuid(activeGuid, GUID_NULL) && SameGuid(activeGuid, guid)) {
            config->SetActiveProfile(profile);
        }
        // What is read is, from now on, what the mouse held before the user changed it here.
        // A part that cannot be read fails the read and names the profile; it is never
        // written (its fields hold nothing the mouse said).
        int taken = ReadProfileProperties(device, profile) ? CProfileBaseline::kProperties : 0;
        // Example: asking for sensitivity and lights when the lights fail gives taken =
        // properties|sensitivity and asked = properties|sensitivity|lights; they differ, so the
        // profile is named.
        int asked = CProfileBaseline::kProperties;
        if (sections & SECTION_SENSITIVITY) {
            asked |= SECTION_SENSITIVITY;
            taken |= ReadSensitivity(config, device, profile) ? SECTION_SENSITIVITY : 0;
        }
        if (sections & SECTION_BUTTONS) {
            asked |= SECTION_BUTTONS;
            taken |= ReadButtons(config, profile, device) ? SECTION_BUTTONS : 0;
        }
        if (sections & SECTION_LIGHTS) {
            asked |= SECTION_LIGHTS;
            taken |= ReadLights(config, device, profile) ? SECTION_LIGHTS : 0;
        }
        // The baseline records only the parts in taken, so parts that failed are left out of it.
        known.profileBase[guid].Take(*config, profile, taken);
        if (taken != asked) {
            m_unreadProfiles.Add(profile->GetName());
        }
    }
    // Every section asked must be read: a failed one is never answered as success.
    bool result = m_unreadProfiles.IsEmpty();
    // The read is called before the && so it still runs when result is already false.
    if (sections & SECTION_ACCELERATION) {
        result = ReadAcceleration(config) && result;
    }
    if (sections & SECTION_POLLING_RATE) {
        result = ReadPollingRate(config) && result;
    }
    if (sections & SECTION_MACROS) {
        result = ReadMacroList(config) && result;
    }
    // The mouse holds profiles but none of them is in the configuration (its profile list
    // was never read, as when the mouse was missing at Initialize): nothing of theirs was
    // read, and the read says so.
    if (deviceProfiles > 0 && profilesRead == 0) {
        // Checked after the device-wide sections, so those are still read when this fails.
        return FALSE;
    }
    return result;
}

bool CMouse::ReadProfileProperties(IProfile* device, IMouseProfile* profile) {
    const ServiceString name = NameOf(device);
    GUID guid{};
    if (!name || FAILED(device->GetGuid(&guid))) {
        return false;
    }
    // The name and identifier are set before the properties are read, so they stay set when a
    // later step fails.
    profile->SetName(name.get());
    profile->SetGuid(guid);
    const CComPtr<IProfileProperties> properties = ProfileFeature<IProfileProperties>(device);
    if (!properties) {
        return false;
    }
    // One more character than the buffer the service fills, so the text always ends.
    WCHAR program[kProgramBytes / sizeof(WCHAR) + 1] = {};
    DWORD size = kProgramBytes;
    // size goes in as the buffer's byte count and comes back as the bytes given; 0 means the
    // profile names no program.
    if (FAILED(properties->GetProperty(PROFILE_PROP_PROGRAM, 0, program, 0, &size))) {
        return false;
    }
    // The program name and the auto-switch flag are taken only when a program is named.
    if (size != 0) {
        profile->SetExeName(program);
        WORD switches = 0;
        DWORD switchSize = sizeof switches;
        if (FAILED(properties->GetProperty(PROFILE_PROP_SWITCHES, 0, &switches, 0, &switchSize))) {
            return false;
        }
        if (switchSize != 0) {
            profile->SetAutoSwitch((switches & PROFILE_SWITCH_AUTO) ? 1 : 0);
        }
    }
    // The OSD flags are read for every profile, whether or not it names a program.
    WORD switches = 0;
    DWORD switchSize = sizeof switches;
    if (FAILED(properties->GetProperty(PROFILE_PROP_SWITCHES, 0, &switches, 0, &switchSize))) {
        return false;
    }
    if (switchSize != 0) {
        profile->SetShowDpiOsd((switches & PROFILE_SWITCH_DPI_OSD) ? 1 : 0);
        profile->SetShowProfileOsd((switches & PROFILE_SWITCH_NAME_OSD) ? 1 : 0);
    }
    return true;
}

bool CMouse::ReadSensitivity(IMouseConfig* config, IProfile* device, IMouseProfile* profile) {
    const CComPtr<IDPI> dpi = ProfileFeature<IDPI>(device);
    if (!dpi) {
        return false;
    }
    INT count = 0;
    DeviceDpiStage* raw = nullptr;
    const HRESULT hr = dpi->GetStages(&count, &raw);
    const TaskMemPtr<DeviceDpiStage> stages(raw);
    // A negative count, or a positive count with no block, fails before any stage is touched.
    if (FAILED(hr) || count < 0 || (count > 0 && !stages)) {
        return false;
    }
    // At most kMaxStages stages are taken from what the service reports.
    count = std::min(count, kMaxStages);
    INT x = 0;
    INT y = 0;
    // A failure here is reported only after the stages have been written.
    const bool dpiRead = SUCCEEDED(dpi->GetDpi(&x, &y));
    // Configuration stages are numbered from 1 and the array from 0.
    for (INT s = 1; s <= count; ++s) {
        const DeviceDpiStage& stage = stages.get()[s - 1];
        // Example: x 800 and y 1600 marks the stage separate, and its single value is the smaller,
        // 800.
        if (stage.x != stage.y) {
            config->SetStageSeparateXY(s, 1, profile);
            config->SetStageDpiX(s, stage.x, profile);
            config->SetStageDpiY(s, stage.y, profile);
            config->SetStageDpi(s, std::min(stage.x, stage.y), profile);
        } else {
            config->SetStageSeparateXY(s, 0, profile);
            config->SetStageDpi(s, stage.x, profile);
            config->SetStageDpiX(s, stage.x, profile);
            config->SetStageDpiY(s, stage.x, profile);
        }
    }
    if (!dpiRead) {
        return false;
    }
    INT activeStage = 0;
    if (FAILED(dpi->GetActiveStage(&activeStage))) {
        return false; // the stage the mouse uses is not known
    }
    config->SetActiveStage(activeStage, profile);
    // The current DPI follows the same rule as the stages: separate when x and y differ, with the
    // smaller as the single value.
    config->SetSeparateXY(x != y ? 1 : 0, profile);
    config->SetDpiX(x, profile);
    config->SetDpiY(y, profile);
    config->SetDpi(std::min(x, y), profile);
    // The stage count is set last, only once everything else has been read.
    config->SetStageCount(static_cast<UINT>(count), profile);
    return true;
}

bool CMouse::ReadButtons(IMouseConfig* config, IMouseProfile* profile, IProfile* device) {
    // Depends on m_buttonBits, which ReadButtonLayout fills; its size is the number of records
    // asked for.
    if (profile == nullptr || m_buttonBits.empty()) {
        return false;
    }
    const CComPtr<IButtonAssignments> buttons = ProfileFeature<IButtonAssignments>(device);
    if (!buttons) {
        return false;
    }
    const INT capacity = static_cast<INT>(m_buttonBits.size());
    const TaskMemPtr<DeviceButtonAssignment> records(static_cast<DeviceButtonAssignment*>(
        CoTaskMemAlloc(static_cast<SIZE_T>(capacity) * sizeof(DeviceButtonAssignment))));
    if (!records) {
        return false;
    }
    // Zeroed so that records the service does not fill read as zero.
    std::memset(records.get(), 0, static_cast<size_t>(capacity) * sizeof(DeviceButtonAssignment));
    // count goes in as the buffer's capacity and comes back as the records written.
    INT count = capacity;
    if (FAILED(buttons->GetAssignments(&count, records.get()))) {
        return false; // the buttons were not read
    }
    // A reported count above the buffer is cut to the buffer, so records past it are never read.
    count = std::clamp(count, 0, capacity);
    for (INT i = 0; i < count; ++i) {
        const DeviceButtonAssignment& record = records.get()[i];
        const ButtonId button = m_tables.FindButtonIdByIndex(record.button);
        // Device indexes with no button in the tables give 0 and are skipped.
        if (button == 0) {
            continue;
        }
        // As the mouse holds it, also a kind the button's table does not offer.
        config->TakeButtonAssignment(button, m_tables.AssignmentFromDevice(record), profile);
    }
    return true;
}

bool CMouse::ReadLights(IMouseConfig* config, IProfile* device, IMouseProfile* profile) {
    const CComPtr<ILightCollection> lights = ProfileFeature<ILightCollection>(device);
    if (!lights) {
        return false;
    }
    // Every light's state and colour must be read: one that could not be is no success.
    bool result = true;
    for (UINT index = 0; index < static_cast<UINT>(kMaxEnumeration); ++index) {
        CComPtr<ILight> light;
        if (FAILED(lights->GetItem(index, &light)) || !light) {
            break;
        }
        INT kind = 0;
        BOOL on = FALSE;
        CComPtr<ILightColor> color;
        COLORREF value = 0;
        // A light that fails any step marks the read as failed, and the loop goes on to the next
        // light.
        if (FAILED(light->GetKind(&kind)) || FAILED(light->IsOn(&on)) ||
            FAILED(light.QueryInterface(&color)) || !color || FAILED(color->GetColor(&value))) {
            result = false;
            continue;
        }
        // Lights of any other kind are ignored without failing the read.
        if (kind == LIGHT_KIND_SCROLL) {
            config->SetScrollLightOn(on ? 1 : 0, profile);
            config->SetScrollLightColor(value, profile);
        } else if (kind == LIGHT_KIND_LOGO) {
            config->SetLogoLightOn(on ? 1 : 0, profile);
            config->SetLogoLightColor(value, profile);
        }
    }
    return result;
}

bool CMouse::ReadAcceleration(IMouseConfig* config) {
    const CComPtr<IAcceleration> acceleration = DeviceFeature<IAcceleration>();
    if (!acceleration) {
        return false;
    }
    INT level = 0;
    // Level and switch are read and recorded each on its own, so one can succeed when the other
    // fails.
    const bool levelRead = SUCCEEDED(acceleration->GetLevel(&level));
    if (levelRead) {
        // A negative level is stored as 0.
        config->SetAcceleration(static_cast<UINT>(std::max(level, 0)), nullptr);
    }
    BOOL enabled = FALSE;
    const bool enabledRead = SUCCEEDED(acceleration->IsEnabled(&enabled));
    if (enabledRead) {
        config->SetAccelerationEnabled(enabled ? 1 : 0, nullptr);
    }
    // What was read is what the mouse held (each field on its own).
    DeviceFields& base = Known(config).device;
    if (levelRead) {
        base.levelKnown = true;
        // The baseline takes the value back from the configuration, so it matches what the
        // configuration stores.
        base.level = config->GetAcceleration(nullptr);
    }
    if (enabledRead) {
        base.switchKnown = true;
        base.enabled = config->GetAccelerationEnabled(nullptr) != 0 ? 1 : 0;
    }
    return levelRead && enabledRead;
}

bool CMouse::ReadPollingRate(IMouseConfig* config) {
    const CComPtr<IPollingRate> rate = DeviceFeature<IPollingRate>();
    if (!rate) {
        return false;
    }
    INT value = 0;
    if (FAILED(rate->Get(&value))) {
        return false;
    }
    // Device values 8, 2 and 1 map to choices 0, 1 and 2; any other value, 4 for example, maps to
    // -1.
    config->SetPollingRate(PollingRateChoice(value), nullptr);
    DeviceFields& base = Known(config).device;
    base.rateKnown = true;
    // The baseline keeps the choice as the configuration stores it, -1 included.
    base.rate = config->GetPollingRate(nullptr);
    return true;
}

bool CMouse::ReadMacroList(IMouseConfig* config) {
    const CComPtr<IMacroManager> manager = DeviceFeature<IMacroManager>();
    if (!manager) {
        return false;
    }
    // Holds the names of macros that could not be read, for the caller to report.
    m_unreadMacros.RemoveAll();
    KnownState& known = Known(config);
    for (UINT index = 0; index < static_cast<UINT>(kMaxEnumeration); ++index) {
        CComPtr<IMacro> device;
        if (FAILED(manager->GetMacro(index, &device)) || !device) {
            break;
        }
        // Every macro is read, told apart by its identifier: two whose names differ only in
        // letter case (or that have no name) are two macros. One that cannot be read in full
        // is left out and reported; it is not known, so no write deletes it.
        const ServiceString name = NameOf(device);
        GUID guid{};
        // An identifier of GUID_NULL counts as unread.
        const bool guidRead = SUCCEEDED(device->GetGuid(&guid)) && !SameGuid(guid, GUID_NULL);
        const StoredEvents stored =
            name && guidRead ? ReadStoredEvents(m_tables, device) : StoredEvents{};
        if (!stored.read) {
            CString which;
            if (name) {
                which = name.get();
            } else if (guidRead) {
                which = GuidToString(guid).c_str();
            } else {
                // index + 1, so the first macro in the list is reported as #1.
                which.Format(u"#%u", index + 1); // its place in the mouse's list
            }
            m_unreadMacros.Add(which);
            continue;
        }
        // A macro the configuration already holds is not read again.
        if (config->FindMacroByGuid(guid, nullptr) != nullptr) {
            known.macros.insert(guid);
            continue;
        }
        CMacro* macro = config->AddStoredMacro(name.get(), guid);
        // A macro the configuration would not add is not marked known.
        if (macro == nullptr) {
            continue;
        }
        known.macros.insert(guid);
        // When conversion fails, the macro is still known, but it keeps the events AddStoredMacro
        // gave it, and the baseline is taken from those.
        if (stored.converted) {
            macro->SetEvents(stored.events);
        }
        known.macroBase[guid] = CMacroBaseline(*macro);
    }
    // Succeeds whenever the manager exists; unread macros are reported only through
    // m_unreadMacros.
    return true;
}

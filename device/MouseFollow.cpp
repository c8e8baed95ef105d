// The device object's following: what other programs changed on the mouse in the profiles
// and macros this configuration holds is taken in, field by field, where the user left the
// field alone here (on the user-interface thread, in a connection of its own).

#include "device/Mouse.h"

#include "device/MouseSupport.h"
#include "model/BorvantaConfig.h"

using namespace mousesupport;

namespace {

// Takes theirs into mine and the base where mine still equals the base and the mouse moved
// on; true when it did.
template <class T> bool Follow(T& mine, T& base, const T& theirs) {
    // Example: mine 800, base 800, theirs 1600 moves mine and base to 1600 and returns true. With
    // mine 1200 (changed here), nothing moves, so the user's value stays for the next write. When
    // all three are equal, nothing moves either.
    if (mine == base && !(theirs == base)) {
        mine = theirs;
        base = theirs;
        return true;
    }
    return false;
}

} // namespace

int CMouse::ReadTheirs(IMouseConfig& config, IMouseProfile* profile, IProfile* device, int parts,
                       ProfileFields& theirs) {
    // Read as the read puts it into a configuration, so that theirs compares with the base.
    CBorvantaConfig scratch;
    IMouseProfile* copy = scratch.AddProfile(profile->GetName());
    if (copy == nullptr) {
        // Without a scratch copy nothing is read, and the caller follows nothing.
        return 0;
    }
    // The copy takes the real profile's stage capacity before sensitivity is read into it.
    scratch.SetStageCapacity(config.GetStageCapacity(profile), copy);
    // Only parts whose read succeeded are reported. A failed part leaves scratch defaults in
    // theirs, which the caller then ignores.
    int read = 0;
    if ((parts & CProfileBaseline::kProperties) && ReadProfileProperties(device, copy)) {
        read |= CProfileBaseline::kProperties;
    }
    if ((parts & SECTION_SENSITIVITY) && ReadSensitivity(&scratch, device, copy)) {
        read |= SECTION_SENSITIVITY;
    }
    if ((parts & SECTION_BUTTONS) && ReadButtons(&scratch, copy, device)) {
        read |= SECTION_BUTTONS;
    }
    if ((parts & SECTION_LIGHTS) && ReadLights(&scratch, device, copy)) {
        read |= SECTION_LIGHTS;
    }
    theirs = ProfileFields::Of(scratch, copy);
    return read;
}

DWORD CMouse::FollowProfile(IMouseConfig& config, IMouseProfile* profile, IProfile* device,
                            int parts) {
    // FollowMouse only calls this for identifiers already in profileBase, so this finds an
    // existing baseline.
    CProfileBaseline& baseline = Known(&config).profileBase[GuidOf(profile)];
    // Only the parts this configuration knows: one never read has no base to compare with.
    int asked = 0;
    for (const int part : {static_cast<int>(CProfileBaseline::kProperties), SECTION_SENSITIVITY,
                           SECTION_BUTTONS, SECTION_LIGHTS}) {
        if ((parts & part) != 0 && baseline.Knows(part)) {
            asked |= part;
        }
    }
    ProfileFields theirs;
    // With no part known nothing is read, every block below is skipped, and 0 is returned.
    const int read = asked != 0 ? ReadTheirs(config, profile, device, asked, theirs) : 0;
    // mine is a copy that Follow changes. The configuration sees the changes only through the Put
    // and Set calls below. base is the baseline itself, so it moves at once.
    ProfileFields mine = ProfileFields::Of(config, profile);
    ProfileFields& base = baseline.Fields();
    DWORD changed = 0;
    if (read & CProfileBaseline::kProperties) {
        bool any = Follow(mine.name, base.name, theirs.name);
        // The call comes before `|| any`, so every field is followed even after an earlier one
        // changed.
        any = Follow(mine.program, base.program, theirs.program) || any;
        any = Follow(mine.autoSwitch, base.autoSwitch, theirs.autoSwitch) || any;
        any = Follow(mine.dpiOsd, base.dpiOsd, theirs.dpiOsd) || any;
        any = Follow(mine.nameOsd, base.nameOsd, theirs.nameOsd) || any;
        if (any) {
            mine.PutProperties(profile);
            changed |= FOLLOW_PROPERTIES;
        }
    }
    if (read & SECTION_SENSITIVITY) {
        bool stages = false;
        // With equal counts each stage follows on its own. Example: the user changed stage 2 here
        // and another program changed stage 3; stage 3 is still taken in.
        if (mine.stages.size() == base.stages.size() &&
            theirs.stages.size() == base.stages.size()) {
            for (size_t i = 0; i < mine.stages.size(); ++i) {
                stages = Follow(mine.stages[i], base.stages[i], theirs.stages[i]) || stages;
            }
        } else {
            // Another count: the whole list follows unless the user changed it here.
            stages = Follow(mine.stages, base.stages, theirs.stages);
        }
        if (stages) {
            mine.PutStages(config, profile);
        }
        const bool active = Follow(mine.activeStage, base.activeStage, theirs.activeStage);
        if (active) {
            config.SetActiveStage(mine.activeStage, profile);
        }
        const bool current = Follow(mine.current, base.current, theirs.current);
        if (current) {
            mine.PutCurrent(config, profile);
        }
        changed |= stages || active || current ? SECTION_SENSITIVITY : 0;
    }
    if (read & SECTION_BUTTONS) {
        for (ButtonId button = BUTTON_FIRST; button <= BUTTON_LAST; ++button) {
            // Each button follows on its own. TakeButtonAssignment puts only the buttons that
            // moved into the configuration.
            if (Follow(mine.Button(button), base.Button(button), theirs.Button(button))) {
                config.TakeButtonAssignment(button, mine.Button(button), profile);
                changed |= SECTION_BUTTONS;
            }
        }
    }
    if (read & SECTION_LIGHTS) {
        bool any = false;
        if (Follow(mine.scrollOn, base.scrollOn, theirs.scrollOn)) {
            config.SetScrollLightOn(mine.scrollOn, profile);
            any = true;
        }
        if (Follow(mine.scrollColour, base.scrollColour, theirs.scrollColour)) {
            config.SetScrollLightColor(mine.scrollColour, profile);
            any = true;
        }
        if (Follow(mine.logoOn, base.logoOn, theirs.logoOn)) {
            config.SetLogoLightOn(mine.logoOn, profile);
            any = true;
        }
        if (Follow(mine.logoColour, base.logoColour, theirs.logoColour)) {
            config.SetLogoLightColor(mine.logoColour, profile);
            any = true;
        }
        changed |= any ? SECTION_LIGHTS : 0;
    }
    return changed;
}

// Follows the polling rate, acceleration level and acceleration switch, each only when its base is
// known and the mouse answered. A missing feature or failed read leaves that field alone. A null
// profile means the device-wide value.
DWORD CMouse::FollowDeviceWide(IMouseConfig& config) {
    DeviceFields& base = Known(&config).device;
    DWORD changed = 0;
    const CComPtr<IPollingRate> rate = DeviceFeature<IPollingRate>();
    INT value = 0;
    if (rate && base.rateKnown && SUCCEEDED(rate->Get(&value))) {
        LONG mine = config.GetPollingRate(nullptr);
        // The mouse's raw rate is turned into the configuration's choice with PollingRateChoice
        // before it is compared with the base.
        if (Follow(mine, base.rate, PollingRateChoice(value))) {
            config.SetPollingRate(mine, nullptr);
            changed |= SECTION_POLLING_RATE;
        }
    }
    const CComPtr<IAcceleration> acceleration = DeviceFeature<IAcceleration>();
    INT level = 0;
    if (acceleration && base.levelKnown && SUCCEEDED(acceleration->GetLevel(&level))) {
        UINT mine = config.GetAcceleration(nullptr);
        // A negative level from the mouse counts as 0.
        if (Follow(mine, base.level, static_cast<UINT>(std::max(level, 0)))) {
            config.SetAcceleration(mine, nullptr);
            changed |= SECTION_ACCELERATION;
        }
    }
    BOOL enabled = FALSE;
    if (acceleration && base.switchKnown && SUCCEEDED(acceleration->IsEnabled(&enabled))) {
        // Any nonzero switch value counts as 1, so the configuration and the mouse compare as 0 or
        // 1. The level and the switch both report SECTION_ACCELERATION.
        BYTE mine = config.GetAccelerationEnabled(nullptr) != 0 ? 1 : 0;
        if (Follow(mine, base.enabled, static_cast<BYTE>(enabled ? 1 : 0))) {
            config.SetAccelerationEnabled(mine, nullptr);
            changed |= SECTION_ACCELERATION;
        }
    }
    return changed;
}

DWORD CMouse::FollowMacros(IMouseConfig& config) {
    KnownState& known = Known(&config);
    DWORD changed = 0;
    for (INT index = 0; index < config.GetMacroCount(); ++index) {
        CMacro* macro = config.GetMacro(index, nullptr);
        // A macro without an identifier was never stored, so it has nothing to follow.
        if (macro == nullptr || SameGuid(macro->GetGuid(), GUID_NULL)) {
            continue;
        }
        const auto base = known.macroBase.find(macro->GetGuid());
        CMacro theirs;
        if (base == known.macroBase.end() || !ReadMacroNow(macro->GetGuid(), &theirs)) {
            continue; // never read here, or gone: a write finds that out
        }
        // Name and events follow separately, so a name changed here does not block events changed
        // elsewhere.
        std::u16string name = macro->GetName();
        if (Follow(name, base->second.name, std::u16string(theirs.GetName()))) {
            macro->SetName(name.c_str());
            changed |= SECTION_MACROS;
        }
        MacroEventList events = macro->GetEvents();
        if (Follow(events, base->second.events, theirs.GetEvents())) {
            macro->SetEvents(events);
            changed |= SECTION_MACROS;
        }
    }
    return changed;
}

DWORD CMouse::FollowMouse(IMouseConfig* config, int parts) {
    // Only the configuration this object last read has baselines. Any other returns 0 without
    // connecting.
    if (config == nullptr || m_known.config != config) {
        return 0; // this configuration was never read by this object
    }
    // The connection closes on every return below.
    Connection connection(*this);
    if (!connection) {
        return 0;
    }
    const CComPtr<IProfileManager> manager = DeviceFeature<IProfileManager>();
    if (!manager) {
        return 0;
    }
    KnownState& known = Known(config);
    // The active profile the window took from the mouse is what it knows of it now.
    CComPtr<IProfile> active;
    GUID activeGuid{};
    // known.active moves only when the mouse's active profile is the one the configuration has
    // active. Otherwise it stays as it was.
    if (SUCCEEDED(manager->GetActiveProfile(&active)) && active &&
        SUCCEEDED(active->GetGuid(&activeGuid)) && config->GetActiveProfile() != nullptr &&
        SameGuid(GuidOf(config->GetActiveProfile()), activeGuid)) {
        known.active = activeGuid;
    }
    DWORD changed = 0;
    for (INT index = 0; index < config->GetProfileCount(); ++index) {
        IMouseProfile* profile = config->GetProfile(index);
        const GUID guid = profile != nullptr ? GuidOf(profile) : GUID_NULL;
        // Profiles without an identifier or without a baseline are skipped. A profile the mouse no
        // longer holds is skipped too.
        if (SameGuid(guid, GUID_NULL) || known.profileBase.count(guid) == 0) {
            continue; // made here and not written yet, or never read
        }
        CComPtr<IProfile> device;
        if (FAILED(manager->GetProfileByGuid(guid, &device)) || !device) {
            continue; // removed elsewhere: the next write finds that out
        }
        changed |= FollowProfile(*config, profile, device, parts);
    }
    // Either bit leads to all three device-wide fields being checked.
    if (parts & (SECTION_POLLING_RATE | SECTION_ACCELERATION)) {
        changed |= FollowDeviceWide(*config);
    }
    if (parts & SECTION_MACROS) {
        changed |= FollowMacros(*config);
    }
    return changed;
}

BOOL CMouse::GetUnreadProfiles(CStringArray& names) const {
    // The names come from the last read.
    return CopyNames(m_unreadProfiles, names);
}

/*
 * Builds and compares field-by-field snapshots of a profile or macro. ProfileFields::Of reads
 * every field of one profile out of the configuration into the form the mouse holds, and the Put
 * methods write groups of those fields back. CProfileBaseline::Take copies chosen parts of such a
 * snapshot into the base and records which parts it now knows. Differs, EditedHere and PartDiffers
 * rebuild mine with Of on each call and compare it part by part, treating any part never taken as
 * changed. CMacroBaseline keeps and compares a macro's name and events the same way.
 */
#include "device/MouseBaseline.h"

#include "device/IMouseDevice.h"
#include "model/IMouseProfile.h"
#include "model/Macro.h"

#include <algorithm>

namespace {

// A null text becomes an empty string, so a profile or macro without a name compares equal to one
// named "" instead of failing the copy.
std::u16string TextOf(const WCHAR* text) {
    return text != nullptr ? std::u16string(text) : std::u16string();
}

} // namespace

ProfileFields ProfileFields::Of(IMouseConfig& config, IMouseProfile* profile) {
    ProfileFields f;
    // A null profile gives default fields: empty strings, zero switches, no stages.
    if (profile == nullptr) {
        return f;
    }
    f.name = TextOf(profile->GetName());
    f.program = TextOf(profile->GetExeName());
    f.autoSwitch = config.GetAutoSwitch(profile);
    f.dpiOsd = config.GetShowDpiOsd(profile);
    f.nameOsd = config.GetShowProfileOsd(profile);
    const auto count = static_cast<LONG>(config.GetStageCount(profile));
    // Stages are numbered from 1 and only the count in use is copied. Stages past the count take
    // no part in any comparison.
    for (LONG s = 1; s <= count; ++s) {
        // A stage not split into X and Y keeps its single value in both x and y, so 800 becomes
        // {800,800}. PutStages reads equal x and y back as not separate, so the two stay
        // consistent.
        if (config.GetStageSeparateXY(s, profile)) {
            f.stages.push_back({config.GetStageDpiX(s, profile), config.GetStageDpiY(s, profile)});
        } else {
            const LONG value = config.GetStageDpi(s, profile);
            f.stages.push_back({value, value});
        }
    }
    f.activeStage = config.GetActiveStage(profile);
    // The current sensitivity follows the same rule as a stage.
    if (config.GetSeparateXY(profile)) {
        f.current = {config.GetDpiX(profile), config.GetDpiY(profile)};
    } else {
        f.current = {config.GetDpi(profile), config.GetDpi(profile)};
    }
    // Each button goes through Button(), which maps the identifier to its array slot.
    for (ButtonId button = BUTTON_FIRST; button <= BUTTON_LAST; ++button) {
        config.GetButtonAssignment(f.Button(button), button, profile);
    }
    f.scrollOn = config.GetScrollLightOn(profile);
    f.scrollColour = config.GetScrollLightColor(profile);
    f.logoOn = config.GetLogoLightOn(profile);
    f.logoColour = config.GetLogoLightColor(profile);
    return f;
}

// Only the properties part. It is set on the profile itself, not through the configuration.
void ProfileFields::PutProperties(IMouseProfile* profile) const {
    profile->SetName(name.c_str());
    profile->SetExeName(program.c_str());
    profile->SetAutoSwitch(autoSwitch);
    profile->SetShowDpiOsd(dpiOsd);
    profile->SetShowProfileOsd(nameOsd);
}

void ProfileFields::PutStages(IMouseConfig& config, IMouseProfile* profile) const {
    // As the read puts them: a stage of two values is a separate one, its value the smaller.
    for (size_t i = 0; i < stages.size(); ++i) {
        const auto s = static_cast<LONG>(i + 1);
        const SensitivityXY& stage = stages[i];
        // Example: {800,1600} gives separate 1, X 800, Y 1600 and single value 800. {400,400}
        // gives separate 0 and single value 400.
        config.SetStageSeparateXY(s, stage.x != stage.y ? 1 : 0, profile);
        config.SetStageDpiX(s, stage.x, profile);
        config.SetStageDpiY(s, stage.y, profile);
        config.SetStageDpi(s, std::min(stage.x, stage.y), profile);
    }
    // The count is set after the stages. Stages past the new count keep whatever the configuration
    // held.
    config.SetStageCount(static_cast<UINT>(stages.size()), profile);
}

void ProfileFields::PutCurrent(IMouseConfig& config, IMouseProfile* profile) const {
    config.SetSeparateXY(current.x != current.y ? 1 : 0, profile);
    config.SetDpiX(current.x, profile);
    config.SetDpiY(current.y, profile);
    config.SetDpi(std::min(current.x, current.y), profile);
}

// Out-of-range identifiers are clamped to the first or last slot, so the index never leaves the
// array.
ButtonAssignment& ProfileFields::Button(ButtonId button) {
    return buttons[static_cast<size_t>(std::clamp<ButtonId>(button, BUTTON_FIRST, BUTTON_LAST) -
                                       BUTTON_FIRST)];
}

const ButtonAssignment& ProfileFields::Button(ButtonId button) const {
    return buttons[static_cast<size_t>(std::clamp<ButtonId>(button, BUTTON_FIRST, BUTTON_LAST) -
                                       BUTTON_FIRST)];
}

// The full snapshot is read, but only the requested parts are copied. Bits outside kAllParts are
// not recorded. Example: kProperties|SECTION_BUTTONS leaves sensitivity unknown, so PartDiffers
// keeps reporting it as changed.
void CProfileBaseline::Take(IMouseConfig& config, IMouseProfile* profile, int parts) {
    if (profile == nullptr) {
        return;
    }
    const ProfileFields mine = ProfileFields::Of(config, profile);
    if (parts & kProperties) {
        m_fields.name = mine.name;
        m_fields.program = mine.program;
        m_fields.autoSwitch = mine.autoSwitch;
        m_fields.dpiOsd = mine.dpiOsd;
        m_fields.nameOsd = mine.nameOsd;
    }
    if (parts & SECTION_SENSITIVITY) {
        m_fields.stages = mine.stages;
        m_fields.activeStage = mine.activeStage;
        m_fields.current = mine.current;
    }
    if (parts & SECTION_BUTTONS) {
        m_fields.buttons = mine.buttons;
    }
    if (parts & SECTION_LIGHTS) {
        m_fields.scrollOn = mine.scrollOn;
        m_fields.scrollColour = mine.scrollColour;
        m_fields.logoOn = mine.logoOn;
        m_fields.logoColour = mine.logoColour;
    }
    m_parts |= parts & kAllParts;
}

bool CProfileBaseline::Differs(IMouseConfig& config, IMouseProfile* profile) const {
    // Stops at the first differing part. A baseline never taken always differs.
    for (const int part : {kProperties, SECTION_SENSITIVITY, SECTION_BUTTONS, SECTION_LIGHTS}) {
        if (PartDiffers(config, profile, part)) {
            return true;
        }
    }
    return false;
}

bool CProfileBaseline::EditedHere(IMouseConfig& config, IMouseProfile* profile) const {
    // Unknown properties count as edited, the same rule PartDiffers keeps.
    if (!Knows(kProperties)) {
        return true;
    }
    const ProfileFields mine = ProfileFields::Of(config, profile);
    if (mine.name != m_fields.name || mine.program != m_fields.program ||
        mine.autoSwitch != m_fields.autoSwitch || mine.dpiOsd != m_fields.dpiOsd) {
        return true;
    }
    for (const int part : {SECTION_SENSITIVITY, SECTION_BUTTONS, SECTION_LIGHTS}) {
        if (PartDiffers(config, profile, part)) {
            return true;
        }
    }
    return false;
}

// Knows needs every bit of the part. An unrecognised part also counts as differing.
bool CProfileBaseline::PartDiffers(IMouseConfig& config, IMouseProfile* profile, int part) const {
    if (!Knows(part)) {
        return true;
    }
    const ProfileFields mine = ProfileFields::Of(config, profile);
    const ProfileFields& base = m_fields;
    switch (part) {
    case kProperties:
        return mine.name != base.name || mine.program != base.program ||
               mine.autoSwitch != base.autoSwitch || mine.dpiOsd != base.dpiOsd ||
               mine.nameOsd != base.nameOsd;
    case SECTION_SENSITIVITY:
        return mine.stages != base.stages || mine.activeStage != base.activeStage ||
               !(mine.current == base.current);
    case SECTION_BUTTONS:
        return mine.buttons != base.buttons;
    case SECTION_LIGHTS:
        return mine.scrollOn != base.scrollOn || mine.scrollColour != base.scrollColour ||
               mine.logoOn != base.logoOn || mine.logoColour != base.logoColour;
    default:
        return true;
    }
}

void CProfileBaseline::SetButton(ButtonId button, const ButtonAssignment& assignment) {
    // Identifiers out of range are ignored here, while Button() would clamp them.
    if (button >= BUTTON_FIRST && button <= BUTTON_LAST) {
        m_fields.Button(button) = assignment;
    }
}

// Only buttons of this kind naming from are rewritten; a button of another kind with the same
// identifier stays. Known parts do not change.
void CProfileBaseline::ReplaceGuid(INT kind, const GUID& from, const GUID& to) {
    for (ButtonAssignment& assignment : m_fields.buttons) {
        if (assignment.kind == kind && IsEqualGUID(assignment.GetGuid(), from)) {
            assignment = ButtonAssignment::WithGuid(kind, to);
        }
    }
}

// The snapshot is the macro as it is at construction.
CMacroBaseline::CMacroBaseline(const CMacro& macro)
    : name(TextOf(macro.GetName())), events(macro.GetEvents()) {}

bool CMacroBaseline::Differs(const CMacro& macro) const {
    return NameDiffers(macro) || EventsDiffer(macro);
}

bool CMacroBaseline::NameDiffers(const CMacro& macro) const {
    return name != TextOf(macro.GetName());
}

bool CMacroBaseline::EventsDiffer(const CMacro& macro) const {
    return !(macro.GetEvents() == events);
}

#include "device/MouseBaseline.h"

#include "device/IMouseDevice.h"
#include "model/Macro.h"

namespace {

std::u16string TextOf(const WCHAR* text) {
    return text != nullptr ? std::u16string(text) : std::u16string();
}

} // namespace

CProfileBaseline::Properties CProfileBaseline::PropertiesOf(IMouseConfig& config,
                                                            IMouseProfile* profile) {
    Properties p;
    p.name = TextOf(profile->GetName());
    p.program = TextOf(profile->GetExeName());
    p.autoSwitch = config.GetAutoSwitch(profile);
    p.dpiOsd = config.GetShowDpiOsd(profile);
    p.nameOsd = config.GetShowProfileOsd(profile);
    return p;
}

std::vector<CProfileBaseline::Stage> CProfileBaseline::StagesOf(IMouseConfig& config,
                                                                IMouseProfile* profile) {
    std::vector<Stage> stages;
    const auto count = static_cast<LONG>(config.GetStageCount(profile));
    for (LONG s = 1; s <= count; ++s) {
        stages.push_back({config.GetStageDpi(s, profile), config.GetStageDpiX(s, profile),
                          config.GetStageDpiY(s, profile), config.GetStageSeparateXY(s, profile)});
    }
    return stages;
}

CProfileBaseline::Current CProfileBaseline::CurrentOf(IMouseConfig& config,
                                                      IMouseProfile* profile) {
    return {config.GetDpi(profile), config.GetDpiX(profile), config.GetDpiY(profile),
            config.GetSeparateXY(profile)};
}

CProfileBaseline::Lights CProfileBaseline::LightsOf(IMouseConfig& config, IMouseProfile* profile) {
    return {config.GetScrollLightOn(profile), config.GetScrollLightColor(profile),
            config.GetLogoLightOn(profile), config.GetLogoLightColor(profile)};
}

CProfileBaseline::Buttons CProfileBaseline::ButtonsOf(IMouseConfig& config,
                                                      IMouseProfile* profile) {
    Buttons buttons{};
    for (ButtonId button = BUTTON_FIRST; button <= BUTTON_LAST; ++button) {
        config.GetButtonAssignment(buttons[static_cast<size_t>(button - BUTTON_FIRST)], button,
                                   profile);
    }
    return buttons;
}

void CProfileBaseline::Take(IMouseConfig& config, IMouseProfile* profile, int parts) {
    if (profile == nullptr) {
        return;
    }
    if (parts & kProperties) {
        m_properties = PropertiesOf(config, profile);
    }
    if (parts & SECTION_SENSITIVITY) {
        m_stages = StagesOf(config, profile);
        m_activeStage = config.GetActiveStage(profile);
        m_current = CurrentOf(config, profile);
    }
    if (parts & SECTION_BUTTONS) {
        m_buttons = ButtonsOf(config, profile);
    }
    if (parts & SECTION_LIGHTS) {
        m_lights = LightsOf(config, profile);
    }
    m_parts |= parts & (kProperties | SECTION_SENSITIVITY | SECTION_BUTTONS | SECTION_LIGHTS);
}

bool CProfileBaseline::Differs(IMouseConfig& config, IMouseProfile* profile) const {
    for (const int part : {kProperties, SECTION_SENSITIVITY, SECTION_BUTTONS, SECTION_LIGHTS}) {
        if (PartDiffers(config, profile, part)) {
            return true;
        }
    }
    return false;
}

bool CProfileBaseline::EditedHere(IMouseConfig& config, IMouseProfile* profile) const {
    if ((m_parts & kProperties) != kProperties) {
        return true;
    }
    Properties properties = PropertiesOf(config, profile);
    properties.nameOsd = m_properties.nameOsd;
    if (!(properties == m_properties)) {
        return true;
    }
    for (const int part : {SECTION_SENSITIVITY, SECTION_BUTTONS, SECTION_LIGHTS}) {
        if (PartDiffers(config, profile, part)) {
            return true;
        }
    }
    return false;
}

bool CProfileBaseline::PartDiffers(IMouseConfig& config, IMouseProfile* profile, int part) const {
    if ((m_parts & part) != part) {
        return true;
    }
    switch (part) {
    case kProperties:
        return !(PropertiesOf(config, profile) == m_properties);
    case SECTION_SENSITIVITY:
        return StagesOf(config, profile) != m_stages || ActiveStageDiffers(config, profile) ||
               CurrentDiffers(config, profile);
    case SECTION_BUTTONS:
        return ButtonsOf(config, profile) != m_buttons;
    case SECTION_LIGHTS:
        return !(LightsOf(config, profile) == m_lights);
    default:
        return true;
    }
}

bool CProfileBaseline::ActiveStageDiffers(IMouseConfig& config, IMouseProfile* profile) const {
    return (m_parts & SECTION_SENSITIVITY) == 0 || config.GetActiveStage(profile) != m_activeStage;
}

bool CProfileBaseline::CurrentDiffers(IMouseConfig& config, IMouseProfile* profile) const {
    return (m_parts & SECTION_SENSITIVITY) == 0 || !(CurrentOf(config, profile) == m_current);
}

void CProfileBaseline::SetButton(ButtonId button, const ButtonAssignment& assignment) {
    if (button >= BUTTON_FIRST && button <= BUTTON_LAST) {
        m_buttons[static_cast<size_t>(button - BUTTON_FIRST)] = assignment;
    }
}

void CProfileBaseline::ReplaceGuid(INT kind, const GUID& from, const GUID& to) {
    for (ButtonAssignment& assignment : m_buttons) {
        if (assignment.kind == kind && IsEqualGUID(assignment.GetGuid(), from)) {
            assignment = ButtonAssignment::WithGuid(kind, to);
        }
    }
}

CMacroBaseline::CMacroBaseline(const CMacro& macro)
    : m_name(TextOf(macro.GetName())), m_events(macro.GetEvents()) {}

bool CMacroBaseline::Differs(const CMacro& macro) const {
    return m_name != TextOf(macro.GetName()) || !(macro.GetEvents() == m_events);
}

#pragma once
// What the mouse held of one profile or one macro when this configuration last read it from
// the mouse or wrote it there. A write compares the configuration with it to tell what the
// user changed in this window from what only other programs changed on the mouse: a change of
// the user's is written; what the user did not touch follows the mouse.

#include "model/ButtonAssignment.h"
#include "model/IMouseConfig.h"
#include "model/MacroEvent.h"

#include <array>
#include <string>
#include <vector>

class CMacro;

class CProfileBaseline {
public:
    // The parts a baseline holds: the SECTION_* bits of the sections, and this one for the
    // name, program and switches.
    static constexpr int kProperties = 0x100;

    // Takes the given parts from the configuration's profile (the others stay as they were).
    void Take(IMouseConfig& config, IMouseProfile* profile, int parts);
    // Whether the configuration's profile differs from the baseline in any part; a part
    // never taken counts as changed (nothing tells that the user left it alone).
    bool Differs(IMouseConfig& config, IMouseProfile* profile) const;
    // Whether the user changed this profile itself: as Differs, but the show-profile-name
    // switch does not count (the window sets it on every profile at once).
    bool EditedHere(IMouseConfig& config, IMouseProfile* profile) const;
    // Whether one part (kProperties or one SECTION_* bit) differs, or was never taken.
    bool PartDiffers(IMouseConfig& config, IMouseProfile* profile, int part) const;
    // Whether the active stage, or the current sensitivity, differs (or was never taken).
    bool ActiveStageDiffers(IMouseConfig& config, IMouseProfile* profile) const;
    bool CurrentDiffers(IMouseConfig& config, IMouseProfile* profile) const;
    // The baseline's button is now this one (the window took it from the mouse).
    void SetButton(ButtonId button, const ButtonAssignment& assignment);
    // Its buttons of this kind naming `from` name `to` (what they name was stored anew).
    void ReplaceGuid(INT kind, const GUID& from, const GUID& to);

private:
    struct Properties {
        std::u16string name;
        std::u16string program;
        BYTE autoSwitch = 0;
        BYTE dpiOsd = 0;
        BYTE nameOsd = 0;
        friend bool operator==(const Properties&, const Properties&) = default;
    };
    struct Stage {
        LONG dpi = 0;
        LONG x = 0;
        LONG y = 0;
        BYTE separate = 0;
        friend bool operator==(const Stage&, const Stage&) = default;
    };
    struct Current {
        LONG dpi = 0;
        LONG x = 0;
        LONG y = 0;
        BYTE separate = 0;
        friend bool operator==(const Current&, const Current&) = default;
    };
    struct Lights {
        BYTE scrollOn = 0;
        COLORREF scrollColour = 0;
        BYTE logoOn = 0;
        COLORREF logoColour = 0;
        friend bool operator==(const Lights&, const Lights&) = default;
    };
    using Buttons = std::array<ButtonAssignment, BUTTON_LAST>;

    static Properties PropertiesOf(IMouseConfig& config, IMouseProfile* profile);
    static std::vector<Stage> StagesOf(IMouseConfig& config, IMouseProfile* profile);
    static Current CurrentOf(IMouseConfig& config, IMouseProfile* profile);
    static Lights LightsOf(IMouseConfig& config, IMouseProfile* profile);
    static Buttons ButtonsOf(IMouseConfig& config, IMouseProfile* profile);

    int m_parts = 0;
    Properties m_properties;
    std::vector<Stage> m_stages;
    LONG m_activeStage = 0;
    Current m_current;
    Buttons m_buttons{};
    Lights m_lights;
};

class CMacroBaseline {
public:
    CMacroBaseline() = default;
    explicit CMacroBaseline(const CMacro& macro);
    // Whether the macro's name (exactly) or events differ from the baseline.
    bool Differs(const CMacro& macro) const;

private:
    std::u16string m_name;
    MacroEventList m_events;
};

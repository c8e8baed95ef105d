#pragma once
// What the mouse held of one profile or one macro, field by field, when this configuration
// last read the field from the mouse or wrote it there (the "base"). The configuration holds
// what the window shows ("mine"); the mouse what it holds now ("theirs"). A field where mine
// differs from the base was changed in this window and is written; a field where mine equals
// the base follows the mouse: another program's change is taken into mine and the base.

#include "device/IMouseDevice.h"
#include "model/ButtonAssignment.h"
#include "model/IMouseConfig.h"
#include "model/MacroEvent.h"

#include <array>
#include <string>
#include <vector>

class CMacro;

// A stage or the current sensitivity as the mouse holds it.
struct SensitivityXY {
    LONG x = 0;
    LONG y = 0;
    friend bool operator==(const SensitivityXY&, const SensitivityXY&) = default;
};

// Every field of one profile, in the form the mouse holds it.
struct ProfileFields {
    std::u16string name;
    std::u16string program;
    BYTE autoSwitch = 0;
    BYTE dpiOsd = 0;
    BYTE nameOsd = 0;
    std::vector<SensitivityXY> stages; // the stages in use
    LONG activeStage = 0;
    SensitivityXY current;
    std::array<ButtonAssignment, BUTTON_LAST> buttons{};
    BYTE scrollOn = 0;
    COLORREF scrollColour = 0;
    BYTE logoOn = 0;
    COLORREF logoColour = 0;

    // The fields as the configuration holds them for the profile.
    static ProfileFields Of(IMouseConfig& config, IMouseProfile* profile);
    // Puts the fields of one part (kProperties or a SECTION_* bit) into the configuration.
    void PutProperties(IMouseProfile* profile) const;
    void PutStages(IMouseConfig& config, IMouseProfile* profile) const;
    void PutCurrent(IMouseConfig& config, IMouseProfile* profile) const;
    ButtonAssignment& Button(ButtonId button);
    const ButtonAssignment& Button(ButtonId button) const;
};

class CProfileBaseline {
public:
    // The parts a baseline holds: the SECTION_* bits of the sections, and this one for the
    // name, program and switches.
    static constexpr int kProperties = 0x100;
    static constexpr int kAllParts =
        kProperties | SECTION_SENSITIVITY | SECTION_BUTTONS | SECTION_LIGHTS;

    // Takes the given parts from the configuration's profile (the others stay as they were).
    void Take(IMouseConfig& config, IMouseProfile* profile, int parts);
    // Whether the part was ever read or written (a part never read is never written).
    bool Knows(int part) const { return (m_parts & part) == part; }
    // The profile was stored on the mouse by this object: a part it does not know yet holds
    // what the mouse made, and is written whole.
    void MarkMadeHere() { m_madeHere = true; }
    bool MadeHere() const { return m_madeHere; }
    // Whether the configuration's profile differs from the baseline in any part; a part
    // never taken counts as changed (nothing tells that the user left it alone).
    bool Differs(IMouseConfig& config, IMouseProfile* profile) const;
    // Whether the user changed this profile itself: as Differs, but the show-profile-name
    // switch does not count (the window sets it on every profile at once).
    bool EditedHere(IMouseConfig& config, IMouseProfile* profile) const;
    // Whether one part (kProperties or one SECTION_* bit) differs, or was never taken.
    bool PartDiffers(IMouseConfig& config, IMouseProfile* profile, int part) const;
    // The baseline's button is now this one (the window took it from the mouse).
    void SetButton(ButtonId button, const ButtonAssignment& assignment);
    // Its buttons of this kind naming `from` name `to` (what they name was stored anew).
    void ReplaceGuid(INT kind, const GUID& from, const GUID& to);

    // The fields, to compare with mine and theirs field by field, and to move one field
    // once it was written or followed.
    const ProfileFields& Fields() const { return m_fields; }
    ProfileFields& Fields() { return m_fields; }

private:
    int m_parts = 0;
    bool m_madeHere = false;
    ProfileFields m_fields;
};

class CMacroBaseline {
public:
    CMacroBaseline() = default;
    explicit CMacroBaseline(const CMacro& macro);
    // Whether the macro's name (exactly) or events differ from the baseline.
    bool Differs(const CMacro& macro) const;
    bool NameDiffers(const CMacro& macro) const;
    bool EventsDiffer(const CMacro& macro) const;

    std::u16string name;
    MacroEventList events;
};

// The mouse's own settings, field by field (each known once read or written).
struct DeviceFields {
    bool rateKnown = false;
    LONG rate = 0;
    bool levelKnown = false;
    UINT level = 0;
    bool switchKnown = false;
    BYTE enabled = 0;
};

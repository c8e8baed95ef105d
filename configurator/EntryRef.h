#pragma once
// Who an entry of a page's list stands for. A macro or profile the mouse holds is known by its
// identifier, one not yet stored by the object itself: two of them may share a name (another
// program can give them one), so a name only ever says what the user reads.

#include "platform/base/CString.h"
#include "platform/base/Guid.h"

class CMacro;
class IMouseConfig;
class IMouseProfile;

class CMacroRef {
public:
    CMacroRef() = default;
    explicit CMacroRef(const CMacro& macro);
    // The macro of the configuration it stands for, null when that macro is gone.
    CMacro* Find(const IMouseConfig& config) const;

private:
    GUID m_guid{};
    const CMacro* m_object = nullptr; // compared with the list's macros, never used itself
};

class CProfileRef {
public:
    CProfileRef() = default;
    explicit CProfileRef(const IMouseProfile& profile);
    // The profile of the configuration it stands for, null when that profile is gone.
    IMouseProfile* Find(const IMouseConfig& config) const;

private:
    GUID m_guid{};
    const IMouseProfile* m_object = nullptr; // compared with the list's profiles only
};

// The text a macro shows in the lists: its name, or the translated "$UnnamedMacro" for one
// without a name.
CString MacroShownName(const CMacro& macro);

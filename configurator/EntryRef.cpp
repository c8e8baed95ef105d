/*
 * Finds again the macro or profile a list entry stands for. The object recorded at construction is
 * accepted when it is still in the configuration and, if an identifier was stored, still carries
 * it. Otherwise the entry falls back to a lookup by identifier, which finds nothing for one
 * without an identifier.
 */
#include "configurator/EntryRef.h"

#include "gui/LangTable.h"
#include "model/IMouseConfig.h"
#include "model/IMouseProfile.h"
#include "model/Macro.h"

CMacroRef::CMacroRef(const CMacro& macro) : m_guid(macro.GetGuid()), m_object(&macro) {}

CMacro* CMacroRef::Find(const IMouseConfig& config) const {
    // The same object, unless its place was taken by another one since (identifiers differ).
    for (INT i = 0; i < config.GetMacroCount(); ++i) {
        CMacro* macro = config.GetMacro(i, nullptr);
        // With no identifier stored (GUID_NULL), the object being in the list is all that is
        // checked.
        if (macro != nullptr && macro == m_object &&
            (m_guid == GUID_NULL || macro->GetGuid() == m_guid)) {
            return macro;
        }
    }
    return m_guid != GUID_NULL ? config.FindMacroByGuid(m_guid, nullptr) : nullptr;
}

CProfileRef::CProfileRef(const IMouseProfile& profile) : m_object(&profile) {
    profile.GetGuid(m_guid);
}

IMouseProfile* CProfileRef::Find(const IMouseConfig& config) const {
    for (INT i = 0; i < config.GetProfileCount(); ++i) {
        IMouseProfile* profile = config.GetProfile(i);
        if (profile == nullptr || profile != m_object) {
            continue;
        }
        GUID guid{};
        profile->GetGuid(guid);
        // A profile object found by address but now carrying another identifier is skipped.
        if (m_guid == GUID_NULL || guid == m_guid) {
            return profile;
        }
    }
    return m_guid != GUID_NULL ? config.FindProfileByGuid(m_guid) : nullptr;
}

CString MacroShownName(const CMacro& macro) {
    const WCHAR* name = macro.GetName();
    if (name == nullptr || name[0] == 0) {
        return TranslateText(u"$UnnamedMacro");
    }
    return CString(name);
}

/*
 * Looks profiles and macros up by name and builds free copy names. The exact lookups first scan
 * the configuration's list with a case-sensitive Compare and fall back to the configuration's own
 * lookup only when nothing matches exactly. FreeProfileName tries numbered candidates in order and
 * lets the caller's predicate decide which names are taken.
 */
#include "model/NameLookup.h"

#include "model/IMouseConfig.h"
#include "model/Macro.h"
#include "model/ProfileFiles.h"

namespace {

// Profile names cut to this many characters before a copy's two digits are added.
constexpr int kCopyBaseLimit = 19;
constexpr int kCopyBaseKept = 18;
constexpr int kCopyCandidates = 100;

} // namespace

IMouseProfile* FindProfileExactFirst(const IMouseConfig& config, const WCHAR* name) {
    if (name == nullptr) {
        return nullptr;
    }
    for (INT i = 0; i < config.GetProfileCount(); ++i) {
        IMouseProfile* profile = config.GetProfile(i);
        if (profile != nullptr && CString(profile->GetName()).Compare(name) == 0) {
            return profile;
        }
    }
    // Reached only when no name matched exactly.
    return config.FindProfileByName(name);
}

CMacro* FindMacroExactFirst(const IMouseConfig& config, const WCHAR* name) {
    if (name == nullptr) {
        return nullptr;
    }
    for (INT i = 0; i < config.GetMacroCount(); ++i) {
        CMacro* macro = config.GetMacro(i, nullptr);
        if (macro != nullptr && CString(macro->GetName()).Compare(name) == 0) {
            return macro;
        }
    }
    return config.FindMacroByName(name, nullptr);
}

bool HasProfileNamedExactly(const IMouseConfig& config, const WCHAR* name) {
    if (name == nullptr) {
        return false;
    }
    for (INT i = 0; i < config.GetProfileCount(); ++i) {
        IMouseProfile* profile = config.GetProfile(i);
        if (profile != nullptr && CString(profile->GetName()).Compare(name) == 0) {
            return true;
        }
    }
    return false;
}

CString FreeProfileName(const WCHAR* name, const std::function<bool(const CString&)>& taken) {
    CString base = name != nullptr ? name : u"";
    if (base.GetLength() > kCopyBaseLimit) {
        // A 25-character name keeps its first 18 characters, so with two digits added the copy
        // name is at most 20 characters.
        base = CutText(base, kCopyBaseKept); // never half a surrogate pair
    }
    for (int i = 0; i < kCopyCandidates; ++i) {
        CString candidate;
        // For "Gaming" the candidates run "Gaming00", "Gaming01" and on to "Gaming99". A null name
        // gives "00".
        candidate.Format(u"%s%02d", base.GetString(), i);
        if (!taken(candidate)) {
            return candidate;
        }
    }
    // Empty means every one of the hundred candidates was taken, and callers must check for it.
    return CString();
}

// The main window's word on what a write could not do and on what the mouse cannot hold: a
// mouse full of macros or profiles, macros left out for being empty, a mouse that was missing.

#include "configurator/BorvantaAppDlg.h"

#include "configurator/BorvantaWarningDlg.h"
#include "configurator/MouseFollower.h"
#include "device/IMouseDevice.h"
#include "gui/LangTable.h"
#include "model/IMouseConfig.h"
#include "model/Macro.h"
#include "model/ProfileFiles.h"
#include "service/DeviceService.h"

namespace {

// A translated text with "%1" (and "%2") replaced by the numbers.
CString WithNumbers(const WCHAR* key, UINT first, UINT second = 0) {
    CString text = TranslateText(key);
    CString number;
    number.Format(u"%u", first);
    text.Replace(u"%1", number.GetString());
    number.Format(u"%u", second);
    text.Replace(u"%2", number.GetString());
    return text;
}

} // namespace

CString HeadingNameList(const CStringArray& names) {
    constexpr int kMostNameCharacters = 32;
    CString list;
    for (INT_PTR i = 0; i < names.GetSize(); ++i) {
        const CString next = (i == 0 ? u": " : u", ") + names[i];
        if (i > 0 && list.GetLength() + next.GetLength() > kMostNameCharacters) {
            // Whole names only: a name cut short would read as another name.
            return list + u", ...";
        }
        list += next;
    }
    if (list.GetLength() > kMostNameCharacters) {
        // One long name: cut, keeping a surrogate pair whole.
        list = CutText(list, kMostNameCharacters - 3) + u"...";
    }
    return list;
}

void CBorvantaAppDlg::TellWriteFailed() {
    const DWORD problems = device != nullptr ? device->GetLastWriteProblems() : 0;
    const bool macrosFull = (problems & WRITE_PROBLEM_MACROS_FULL) != 0;
    const bool profilesFull = (problems & WRITE_PROBLEM_PROFILES_FULL) != 0;
    if (!macrosFull && !profilesFull) {
        CBorvantaWarningDlg failed(this, u"WriteFailedPopup.xml");
        failed.DoModal();
        return;
    }
    // Another program filled the mouse: pressing Apply again cannot help, making room does.
    CBorvantaWarningDlg full(this, u"MouseFullPopup.xml");
    const UINT maxProfiles = device->GetMaxProfiles();
    if (macrosFull && profilesFull) {
        full.SetMessage(WithNumbers(u"$MouseFullBoth", maxProfiles, DEVICE_MAX_MACROS));
    } else if (macrosFull) {
        full.SetMessage(WithNumbers(u"$MouseFullMacros", DEVICE_MAX_MACROS));
    } else {
        full.SetMessage(WithNumbers(u"$MouseFullProfiles", maxProfiles));
    }
    full.DoModal();
}

CStringArray CBorvantaAppDlg::EmptyMacroNames() const {
    CStringArray names;
    for (INT i = 0; i < config->GetMacroCount(); ++i) {
        const CMacro* macro = config->GetMacro(i, nullptr);
        if (macro != nullptr && macro->GetEvents().empty()) {
            names.Add(macro->GetName());
        }
    }
    return names;
}

void CBorvantaAppDlg::TellEmptyMacros(const CStringArray& names) {
    if (names.IsEmpty()) {
        return;
    }
    const CString list = HeadingNameList(names);
    CBorvantaWarningDlg notice(this, u"EmptyMacrosPopup.xml", list.GetString());
    notice.DoModal();
}

void CBorvantaAppDlg::TellMouseMissing() {
    CBorvantaWarningDlg missing(this, u"NoMousePopup.xml");
    missing.SetMessage(u"$MouseMissingMessage");
    missing.DoModal();
}

void CBorvantaAppDlg::TellMouseRepaired() {
    CBorvantaWarningDlg repaired(this, u"MouseStatePopup.xml");
    repaired.SetText(u"$MouseStateRepaired");
    repaired.SetMessage(u"$MouseStateRepairedMessage");
    repaired.DoModal();
}

void CBorvantaAppDlg::TellUnreadProfiles() {
    CStringArray names;
    if (device == nullptr || !device->GetUnreadProfiles(names)) {
        return;
    }
    const CString list = HeadingNameList(names);
    CBorvantaWarningDlg notice(this, u"UnreadProfilesPopup.xml", list.GetString());
    notice.DoModal();
}

bool CBorvantaAppDlg::RefuseMacroPastCapacity() {
    // The macros the read could not take hold places on the mouse too.
    CStringArray unread;
    if (device != nullptr) {
        device->GetUnreadMacros(unread);
    }
    const INT_PTR held = config->GetMacroCount() + unread.GetSize();
    if (held < static_cast<INT_PTR>(DEVICE_MAX_MACROS)) {
        return false;
    }
    CBorvantaWarningDlg limit(this, u"MacroLimitReachedPopup.xml");
    limit.SetMessage(WithNumbers(u"$MacroLimitMessage", DEVICE_MAX_MACROS));
    limit.DoModal();
    return true;
}

bool CBorvantaAppDlg::HasOwnProfileListChanges() {
    if (follower != nullptr) {
        return follower->HasOwnProfileListChanges();
    }
    return config->GetProfileCount() != static_cast<INT>(device->GetDeviceProfileCount());
}

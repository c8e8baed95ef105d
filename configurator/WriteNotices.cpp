// The main window's word on what a write could not do and on what the mouse cannot hold: a
// mouse full of macros or profiles, macros left out for being empty, a mouse that was missing.

#include "configurator/BorvantaAppDlg.h"

#include "configurator/BorvantaWarningDlg.h"
#include "configurator/MouseFollower.h"
#include "device/IMouseDevice.h"
#include "gui/LangTable.h"
#include "model/IMouseConfig.h"
#include "model/IMouseProfile.h"
#include "model/Macro.h"
#include "model/MouseText.h"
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

// The message telling why the mouse cannot hold a text (a MouseTextProblem).
CString ReasonText(int problem, size_t maxChars) {
    switch (static_cast<MouseTextProblem>(problem)) {
    case MouseTextProblem::TooLong:
        return WithNumbers(u"$NameTooLongReason", static_cast<UINT>(maxChars));
    case MouseTextProblem::BrokenCharacter:
        return TranslateText(u"$NameBrokenReason");
    case MouseTextProblem::DirectionMark:
        return TranslateText(u"$NameDirectionReason");
    case MouseTextProblem::ControlOnly:
        return TranslateText(u"$NameControlReason");
    case MouseTextProblem::None:
        break;
    }
    return CString();
}

// A name as a notice shows it: what would not show as itself written out.
CString ShownName(const WCHAR* name) {
    return CString(EscapeMouseText(name != nullptr ? name : u"").c_str());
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

void CBorvantaAppDlg::TellTextRefused(const WCHAR* headingKey, const CString& extra, int problem,
                                      size_t maxChars) {
    CBorvantaWarningDlg refused(this, u"NameRefusedPopup.xml",
                                extra.IsEmpty() ? nullptr : extra.GetString());
    if (headingKey != nullptr) {
        // The heading's own text, so that the extra text (a name) still follows it.
        refused.SetHeading(headingKey);
    }
    refused.SetMessage(ReasonText(problem, maxChars));
    refused.DoModal();
}

bool CBorvantaAppDlg::RefuseNameTheMouseCannotHold(const CString& name) {
    const MouseTextProblem problem = CheckMouseName(name.GetString());
    if (problem == MouseTextProblem::None) {
        return false;
    }
    TellTextRefused(nullptr, CString(), static_cast<int>(problem), MOUSE_NAME_MAX_CHARS);
    return true;
}

bool CBorvantaAppDlg::TellImportRefused(bool macro) {
    const HRESULT result = device != nullptr ? device->GetLastImportResult() : S_OK;
    const int name = FileTextRefusedReason(result, false);
    const int program = macro ? 0 : FileTextRefusedReason(result, true);
    if (name == 0 && program == 0) {
        return false;
    }
    if (name != 0) {
        TellTextRefused(u"$ImportNameRefusedHeading", CString(), name, MOUSE_NAME_MAX_CHARS);
    } else {
        TellTextRefused(u"$ImportProgramRefusedHeading", CString(), program,
                        MOUSE_PROGRAM_MAX_CHARS);
    }
    return true;
}

bool CBorvantaAppDlg::TellNamesRefusedByMouse() {
    // The profiles the write could not store under their names: the rule the mouse keeps
    // names them and tells why (the first one's reason).
    CStringArray names;
    int reason = 0;
    for (INT i = 0; i < config->GetProfileCount(); ++i) {
        const IMouseProfile* profile = config->GetProfile(i);
        const WCHAR* name = profile != nullptr ? profile->GetName() : nullptr;
        const MouseTextProblem problem = CheckMouseName(name != nullptr ? name : u"");
        if (problem != MouseTextProblem::None) {
            names.Add(ShownName(name));
            reason = reason != 0 ? reason : static_cast<int>(problem);
        }
    }
    if (names.IsEmpty()) {
        return false; // refused for a reason the rule does not know: the general notice
    }
    const CString list = HeadingNameList(names);
    TellTextRefused(u"$WriteNameRefusedHeading", list, reason, MOUSE_NAME_MAX_CHARS);
    return true;
}

void CBorvantaAppDlg::TellWriteFailed() {
    const DWORD problems = device != nullptr ? device->GetLastWriteProblems() : 0;
    if ((problems & WRITE_PROBLEM_NAME_REFUSED) != 0 && TellNamesRefusedByMouse()) {
        return;
    }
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

// The main window's write: Apply and OK hand the pending changes to the device object, and
// what the write found is told afterwards (objects another program removed, a missing mouse,
// a mouse whose stored state could not be opened).

#include "configurator/BorvantaAppDlg.h"

#include "configurator/BorvantaWarningDlg.h"
#include "configurator/MouseFollower.h"
#include "device/IMouseDevice.h"
#include "gui/DropdownListItem.h"
#include "gui/LangTable.h"
#include "gui/MacroDisplayItem.h"
#include "model/IMouseConfig.h"
#include "model/Macro.h"
#include "service/DeviceService.h"

bool CBorvantaAppDlg::SaveToDevice() {
    if (device == nullptr || device->IsWriting() || PendingChangeMask == 0) {
        return false;
    }
    // Macros without events are not stored: the user is told which once the write ends.
    const CStringArray emptyMacros =
        (PendingChangeMask & PENDING_MACROS) != 0 ? EmptyMacroNames() : CStringArray();
    const BOOL started = device->SyncDevice(config, SYNC_WRITE, PendingChangeMask);
    lastWriteStarted = started != FALSE;
    if (lastWriteStarted && follower != nullptr) {
        follower->DropWaitingWrite(); // this write carries what waited for the mouse
    }

    // Shown until the write timer finds the device idle (at most one tick when the write
    // did not start).
    CBorvantaWarningDlg popup(this, u"WritingToVelmoraPopup.xml");
    popup.holdOpen = true; // ended by the write timer alone
    writingPopup = &popup;
    popup.DoModal();
    writingPopup = nullptr;
    // What the mouse did meanwhile (the write's own events too) is taken before the user acts.
    if (follower != nullptr) {
        follower->Run();
    }

    if (!started) {
        // A mouse pulled out after the start costs no edit: they wait for it to come back.
        if (follower != nullptr && !device->IsDeviceFound() &&
            !IsServiceStateError(device->GetServiceResult())) {
            follower->WriteWhenBack(timerId == IDT_WRITE_AND_CLOSE);
            TellMouseMissing();
            return false;
        }
        ShowNoMouseAndClose();
        return false;
    }
    // OK that wrote everything closes the window: nothing is left to show or tell.
    const bool closing =
        timerId == IDT_WRITE_AND_CLOSE && !device->IsWriting() && device->GetLastWriteResult();
    NoticeRemovedElsewhere(!closing);
    // A write that did not reach the mouse keeps its changes pending; the user is told.
    if (!device->IsWriting() && !device->GetLastWriteResult()) {
        TellWriteFailed();
    }
    TellEmptyMacros(emptyMacros);
    return true;
}

void CBorvantaAppDlg::NoticeRemovedElsewhere(bool tell) {
    CStringArray names;
    if (device == nullptr || device->IsWriting()) {
        return;
    }
    if (!device->TakeRemovedElsewhere(config, names)) {
        return;
    }
    FillProfileList();
    // The choice stays on the macro chosen while it is still there (by its identity, not its
    // name: two macros may share one); one that left takes the choice with it.
    FillMacroList();
    if (macroList != nullptr) {
        const int chosen = macroList->GetCurSel();
        if (chosen >= 0 && SelectedMacro() != nullptr) {
            OnMacroChosen(chosen);
        } else if (macroDisplay != nullptr) {
            macroDisplay->ClearEvents();
        }
    }
    UpdateControls();
    if (!tell) {
        return;
    }
    // The heading names them, as the notice of unread macros does (a long list is cut).
    const CString list = HeadingNameList(names);
    CBorvantaWarningDlg notice(this, u"RemovedElsewherePopup.xml", list.GetString());
    notice.DoModal();
}

void CBorvantaAppDlg::ShowNoMouseAndClose() {
    // A mouse whose stored state the service could not open is not a missing mouse, and
    // neither is one whose settings hold no profile: say what happened.
    const HRESULT why = device != nullptr ? device->GetServiceResult() : S_OK;
    const bool noProfiles = !IsServiceStateError(why) && device != nullptr &&
                            device->IsDeviceFound() && config->GetProfileCount() == 0;
    const bool stateError = IsServiceStateError(why) || noProfiles;
    CBorvantaWarningDlg noMouse(this, stateError ? u"MouseStatePopup.xml" : u"NoMousePopup.xml");
    if (noProfiles) {
        noMouse.SetText(u"$MouseStateNoProfiles");
        noMouse.SetMessage(u"$MouseStateNoProfilesMessage");
    } else if (why == SERVICE_E_STATE_DAMAGED) {
        noMouse.SetText(u"$MouseStateDamaged");
    } else if (why == SERVICE_E_STATE_READONLY) {
        noMouse.SetText(u"$MouseStateReadOnly");
    } else if (why == SERVICE_E_STATE_NEWER) {
        noMouse.SetText(u"$MouseStateNewer");
    } else if (why == SERVICE_E_STATE_BUSY) {
        // The file is sound: the message must not ask to repair it.
        noMouse.SetText(u"$MouseStateBusy");
        noMouse.SetMessage(u"$MouseStateBusyMessage");
    } else if (why == SERVICE_E_STATE_FULL) {
        noMouse.SetText(u"$MouseStateFull");
        noMouse.SetMessage(u"$MouseStateFullMessage");
    }
    noMouse.DoModal();
    PostMessage(WM_CLOSE);
}

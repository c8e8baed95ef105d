#pragma once
// CMouseFollower: keeps the open main window a view of the one mouse that other programs
// (the tray, automatic switching, the mouse's own buttons, a second configurator) change too.
// It hears the device service's profile and sensitivity events and the mouse's arrival and
// removal, and brings into the window what it did not change itself:
// - the active profile the mouse switched to (caption, profile list and pages follow),
// - what other programs changed in the profiles and macros the window shows, field by field
//   (the device object's FollowMouse: a field the user left alone here takes the mouse's
//   value, one the user changed stays and is written at Apply); the stage and sensitivity at
//   once on the stage events, the profiles and the mouse's own settings on the service's
//   events and every half second, the macros every two seconds (the service reports no
//   macro events),
// - profiles and macros other programs added (looked for on the service's profile events and
//   every two seconds).
// What the user changed in the window stays as it is, on whichever profile it was made; what
// the user deleted here is not brought back. Nothing it takes in lights Apply. A write that
// found the mouse missing runs once the mouse is back.
//
// Everything runs on the window's thread. No write may be running when the configuration
// changes. The stage is taken at once otherwise; the rest (which rebuilds the lists) only
// while the window is free: no popup of it open (it is enabled), no recording, no name being
// edited in the profile list. Until then the work waits for the follower's timer, or for the
// end of the write.

#include "device/DpiEventConnection.h"
#include "device/EventHandlers.h"
#include "device/ProfileEventConnection.h"
#include "platform/base/Guid.h"
#include "platform/base/WinTypes.h"
#include "platform/com/ComPtr.h"
#include "platform/ui/Dbt.h"
#include "service/DeviceService.h"

#include <memory>
#include <set>

class CBorvantaAppDlg;

// The follower's timer (500 ms): runs what waited for the window to be free.
inline constexpr UINT_PTR IDT_FOLLOW_MOUSE = 4;

class CMouseFollower final : public IDpiEventHandler, public IProfileEventHandler {
public:
    // The window must outlive the follower.
    explicit CMouseFollower(CBorvantaAppDlg& window);
    ~CMouseFollower();
    CMouseFollower(const CMouseFollower&) = delete;
    CMouseFollower& operator=(const CMouseFollower&) = delete;

    // Starts following once the window has read the mouse: the service's events, the
    // mouse's arrival and removal, the timer. What the mouse holds now counts as seen.
    void Start();

    // WM_DEVICECHANGE of the window.
    void OnDeviceChange(WPARAM event, LPARAM data);
    // IDT_FOLLOW_MOUSE.
    void OnTimer();

    // The write the user asked for found the mouse missing: it runs when the mouse is back
    // (close: the window closes after it, as after OK).
    void WriteWhenBack(bool close);
    bool IsWriteWaiting() const { return m_writeWaits; }
    // Does what waited and may be done now (the window calls it when a write has ended).
    void Run();
    // A write started: nothing waits any longer.
    void DropWaitingWrite() { m_writeWaits = false; }

    // True when this window made or copied a profile that is not on the mouse yet, or deleted
    // one the mouse still holds: profile changes of its own that a write must carry first.
    // What other programs added or removed does not count.
    bool HasOwnProfileListChanges();

    // The service's events (on the window's thread).
    void OnDpiChanged(int x, int y) override;
    void OnActiveProfileChanged() override {}
    void OnProfileManagerEvent(int flags, int a, int b, int c, int d) override;
    void OnProfileEvent(int /*flags*/, int /*value*/, int, int, int) override {}

private:
    // Finds the mouse and advises the event sinks; false without a mouse.
    bool Connect();
    // Lets go of the mouse's objects and the event connections (not of the service).
    void ReleaseMouse();
    // The sensitivity events of the profile the mouse uses now.
    void ListenToActiveProfile();
    // True when the window's configuration may be changed now.
    bool IsWindowFree() const;
    void TakeAddedObjects();
    void FollowActiveProfile();
    // Takes what other programs changed in these parts (FOLLOW_* bits) of what the window
    // shows, and shows it; false when it could not look (a write runs).
    bool FollowFields(int parts);
    // Shows what FollowFields took (FOLLOW_* bits): lists, caption, pages, switches.
    void ShowFollowed(DWORD changed);
    // The identifiers of the window's profiles and macros count as seen.
    void RememberWindowObjects();
    CComPtr<IProfile> MouseActiveProfile() const;

    CBorvantaAppDlg& m_window;
    CComPtr<IDeviceService> m_service;
    CComPtr<IProfileManager> m_manager;
    CComPtr<IMacroManager> m_macros;
    std::unique_ptr<CProfileEventConnection> m_profileEvents;
    std::unique_ptr<CDpiEventConnection> m_dpiEvents;
    HDEVNOTIFY m_deviceNotify = nullptr;
    bool m_timerArmed = false;
    int m_ticks = 0;

    // Every profile and macro the window held or was shown: one missing from the window was
    // deleted here and is not brought back.
    std::set<GUID> m_seenProfiles;
    std::set<GUID> m_seenMacros;

    bool m_followActive = false;
    bool m_followStage = false;
    bool m_followFields = false;
    bool m_followMacros = false;
    bool m_lookForAdded = false;
    bool m_writeWaits = false;
    bool m_closeAfterWrite = false;
};

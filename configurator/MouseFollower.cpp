#include "configurator/MouseFollower.h"

#include "configurator/BorvantaAppDlg.h"
#include "device/IMouseDevice.h"
#include "device/Mouse.h"
#include "gui/DropdownListItem.h"
#include "gui/MacroDisplayItem.h"
#include "gui/XListCtrl.h"
#include "model/BorvantaConfig.h"
#include "model/IMouseConfig.h"
#include "model/Macro.h"
#include "platform/base/CString.h"
#include "platform/com/ObjBase.h"
#include "platform/ui/WinUser.h"

#include <algorithm>
#include <vector>

namespace {

// Enumerations stop at the first failure; this bound stops a service that never fails.
constexpr UINT kMaxListed = 4096;
// Objects others added are looked for every this many ticks of the timer (two seconds).
constexpr int kLookEveryTicks = 4;

template <class Object> GUID GuidOf(Object* object) {
    GUID guid{};
    if (object == nullptr || FAILED(object->GetGuid(&guid))) {
        return GUID_NULL;
    }
    return guid;
}

// The identifiers of the mouse's profiles, in its order.
std::vector<GUID> ProfileGuids(IProfileManager* manager) {
    std::vector<GUID> guids;
    for (UINT index = 0; manager != nullptr && index < kMaxListed; ++index) {
        CComPtr<IProfile> profile;
        if (FAILED(manager->GetProfile(index, &profile)) || !profile) {
            break;
        }
        guids.push_back(GuidOf(profile.Get()));
    }
    return guids;
}

// The identifiers of the mouse's macros, in its order.
std::vector<GUID> MacroGuids(IMacroManager* manager) {
    std::vector<GUID> guids;
    for (UINT index = 0; manager != nullptr && index < kMaxListed; ++index) {
        CComPtr<IMacro> macro;
        if (FAILED(manager->GetMacro(index, &macro)) || !macro) {
            break;
        }
        guids.push_back(GuidOf(macro.Get()));
    }
    return guids;
}

// True for an announcement naming our mouse ("VID_2F3A" and "PID_001E" in its device path).
bool NamesOurMouse(LPARAM data) {
    const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(data);
    if (header == nullptr || header->dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE ||
        header->dbch_size <= offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name)) {
        return false;
    }
    const auto* record = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(data);
    const size_t most =
        (header->dbch_size - offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name)) / sizeof(WCHAR);
    const WCHAR* name = record->dbcc_name;
    CString text(std::u16string(name, std::find(name, name + most, u'\0')).c_str());
    text.MakeUpper();
    CString vendor;
    vendor.Format(u"VID_%04X", static_cast<unsigned>(DEVICE_VENDOR_ID));
    CString product;
    product.Format(u"PID_%04X", static_cast<unsigned>(DEVICE_PRODUCT_ID));
    return text.Find(vendor.GetString()) >= 0 && text.Find(product.GetString()) >= 0;
}

} // namespace

CMouseFollower::CMouseFollower(CBorvantaAppDlg& window) : m_window(window) {}

CMouseFollower::~CMouseFollower() {
    if (m_deviceNotify != nullptr) {
        UnregisterDeviceNotification(m_deviceNotify);
    }
    if (m_timerArmed && IsWindow(m_window.GetSafeHwnd())) {
        m_window.KillTimer(IDT_FOLLOW_MOUSE);
    }
    ReleaseMouse();
    m_service.Release();
}

void CMouseFollower::Start() {
    DEV_BROADCAST_DEVICEINTERFACE_W filter{};
    filter.dbcc_size = sizeof filter;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    filter.dbcc_classguid = GUID_DEVINTERFACE_MOUSE;
    if (m_deviceNotify == nullptr) {
        m_deviceNotify = RegisterDeviceNotificationW(m_window.GetSafeHwnd(), &filter,
                                                     DEVICE_NOTIFY_WINDOW_HANDLE);
    }
    Connect();
    // What the mouse holds now was read, or could not be read (a damaged macro): neither is
    // brought in as new.
    RememberWindowObjects();
    for (const GUID& guid : ProfileGuids(m_manager)) {
        m_seenProfiles.insert(guid);
    }
    for (const GUID& guid : MacroGuids(m_macros)) {
        m_seenMacros.insert(guid);
    }
    m_timerArmed = m_window.SetTimer(IDT_FOLLOW_MOUSE, kMainTimerMs, nullptr) != 0;
}

bool CMouseFollower::Connect() {
    ReleaseMouse();
    // The service is kept for the window's life (also while the mouse is away): its arrival
    // is heard through it.
    if (!m_service &&
        (FAILED(CoCreateInstance(CLSID_DeviceService, nullptr, CLSCTX_ALL, IID_IDeviceService,
                                 reinterpret_cast<void**>(&m_service))) ||
         !m_service)) {
        m_service.Release();
        return false;
    }
    CComPtr<IDevice> mouse;
    for (UINT index = 0; index < kMaxListed; ++index) {
        CComPtr<IDevice> device;
        if (FAILED(m_service->GetDevice(index, &device)) || !device) {
            break;
        }
        DeviceInfo info{};
        if (SUCCEEDED(device->GetInfo(&info))) {
            CoTaskMemFree(info.text);
            if (info.productId == BORVANTA_PRODUCT_ID) {
                mouse = device;
                break;
            }
        }
    }
    if (!mouse ||
        FAILED(mouse->GetFeature(IID_IProfileManager, reinterpret_cast<void**>(&m_manager))) ||
        !m_manager) {
        ReleaseMouse();
        return false;
    }
    if (FAILED(mouse->GetFeature(IID_IMacroManager, reinterpret_cast<void**>(&m_macros)))) {
        m_macros.Release();
    }
    m_profileEvents = std::make_unique<CProfileEventConnection>(m_manager, this);
    ListenToActiveProfile();
    return true;
}

void CMouseFollower::ReleaseMouse() {
    m_dpiEvents.reset();
    m_profileEvents.reset();
    m_macros.Release();
    m_manager.Release();
}

CComPtr<IProfile> CMouseFollower::MouseActiveProfile() const {
    CComPtr<IProfile> active;
    if (!m_manager || FAILED(m_manager->GetActiveProfile(&active))) {
        active.Release();
    }
    return active;
}

void CMouseFollower::ListenToActiveProfile() {
    m_dpiEvents.reset();
    const CComPtr<IProfile> active = MouseActiveProfile();
    CComPtr<IDPI> dpi;
    if (!active || FAILED(active->GetFeature(IID_IDPI, reinterpret_cast<void**>(&dpi))) || !dpi) {
        return;
    }
    m_dpiEvents = std::make_unique<CDpiEventConnection>(dpi, this);
}

void CMouseFollower::OnDpiChanged(int /*x*/, int /*y*/) {
    // The values are read when the window takes them: by then the mouse may have moved on.
    m_followStage = true;
    Run();
}

void CMouseFollower::OnProfileManagerEvent(int flags, int, int, int, int) {
    if ((flags & PROFILE_MANAGER_EVENT_ACTIVE) != 0) {
        // The sensitivity events of the profile used now, at once: none is missed while the
        // window is busy.
        ListenToActiveProfile();
        m_followActive = true;
    }
    m_lookForAdded = true;
    m_followFields = true;
    Run();
}

void CMouseFollower::OnDeviceChange(WPARAM event, LPARAM data) {
    if (event != DBT_DEVICEARRIVAL && event != DBT_DEVICEREMOVECOMPLETE) {
        return;
    }
    if (!NamesOurMouse(data)) {
        return;
    }
    if (event == DBT_DEVICEREMOVECOMPLETE) {
        ReleaseMouse();
        return;
    }
    // The mouse is back as a new device: new connections, and what changed meanwhile.
    Connect();
    m_followActive = true;
    m_lookForAdded = true;
    m_followFields = true;
    m_followMacros = true;
    Run();
}

void CMouseFollower::OnTimer() {
    if (++m_ticks % kLookEveryTicks == 0) {
        m_lookForAdded = true;
        m_followMacros = true;
    }
    // The service tells no change of a profile's name, program, switches, buttons or lights:
    // they are looked at on every tick.
    m_followFields = true;
    // The write that waited for the mouse runs from here, outside the handlers of events.
    if (m_writeWaits && m_manager && IsWindowFree()) {
        m_writeWaits = false;
        m_window.StartWrite(m_closeAfterWrite);
        return;
    }
    Run();
}

void CMouseFollower::WriteWhenBack(bool close) {
    m_writeWaits = true;
    m_closeAfterWrite = close;
}

bool CMouseFollower::IsWindowFree() const {
    const HWND hwnd = m_window.GetSafeHwnd();
    return hwnd != nullptr && IsWindowEnabled(hwnd) && m_window.writingPopup == nullptr &&
           (m_window.device == nullptr || !m_window.device->IsWriting()) &&
           !m_window.IsRecording() && m_window.config->GetActiveProfile() != nullptr &&
           (m_window.profileList == nullptr || !m_window.profileList->IsEditing());
}

void CMouseFollower::Run() {
    if (!m_manager) {
        return;
    }
    const bool writing = m_window.writingPopup != nullptr ||
                         (m_window.device != nullptr && m_window.device->IsWriting());
    // The stage the mouse chose is taken at once, also under a popup (the stages popup works
    // on a copy, which its OK stores afterwards: the later choice wins); never while a write
    // reads the configuration.
    if (m_followStage && !writing && FollowFields(SECTION_SENSITIVITY)) {
        m_followStage = false;
    }
    if (!IsWindowFree()) {
        return; // the timer tries again
    }
    if (m_lookForAdded) {
        m_lookForAdded = false;
        TakeAddedObjects();
    }
    if (m_followActive) {
        m_followActive = false;
        FollowActiveProfile();
    }
    if (m_followFields || m_followMacros) {
        const int parts = FOLLOW_ALL & ~(m_followMacros ? 0 : SECTION_MACROS);
        if (FollowFields(parts)) {
            m_followFields = false;
            m_followMacros = false;
        }
    }
}

void CMouseFollower::RememberWindowObjects() {
    IMouseConfig& config = *m_window.config;
    for (INT i = 0; i < config.GetProfileCount(); ++i) {
        GUID guid{};
        if (IMouseProfile* profile = config.GetProfile(i)) {
            profile->GetGuid(guid);
            if (guid != GUID_NULL) {
                m_seenProfiles.insert(guid);
            }
        }
    }
    for (INT i = 0; i < config.GetMacroCount(); ++i) {
        if (const CMacro* macro = config.GetMacro(i, nullptr)) {
            if (macro->GetGuid() != GUID_NULL) {
                m_seenMacros.insert(macro->GetGuid());
            }
        }
    }
}

void CMouseFollower::TakeAddedObjects() {
    RememberWindowObjects();
    std::vector<GUID> profiles;
    for (const GUID& guid : ProfileGuids(m_manager)) {
        if (guid != GUID_NULL && m_seenProfiles.count(guid) == 0) {
            profiles.push_back(guid);
        }
    }
    std::vector<GUID> macros;
    for (const GUID& guid : MacroGuids(m_macros)) {
        if (guid != GUID_NULL && m_seenMacros.count(guid) == 0) {
            macros.push_back(guid);
        }
    }
    if (profiles.empty() && macros.empty()) {
        return;
    }
    // The newcomers as the device client reads them, by a reader of their own: the window's
    // device object keeps its account of what this window read and wrote.
    CBorvantaConfig read;
    CMouse reader;
    const WORD productId = BORVANTA_PRODUCT_ID;
    const bool ok =
        reader.Initialize(&read, &productId) && reader.SyncDevice(&read, SYNC_READ, SECTION_ALL);
    IMouseConfig& config = *m_window.config;
    // The window's device object takes each as read, so that a write neither takes it for the
    // user's own new one nor leaves it on the mouse once the user deleted it here.
    auto adopt = [&](IMouseProfile* profile, const CMacro* macro) {
        if (m_window.device != nullptr) {
            m_window.device->AdoptStored(&config, profile, macro);
        }
    };
    bool profilesAdded = false;
    bool macrosAdded = false;
    for (const GUID& guid : profiles) {
        // Tried once: one that cannot be read is not read again every two seconds.
        m_seenProfiles.insert(guid);
        IMouseProfile* profile = ok ? read.FindProfileByGuid(guid) : nullptr;
        if (profile == nullptr || config.FindProfileByGuid(guid) != nullptr) {
            continue;
        }
        if (IMouseProfile* added = config.AddProfileCopy(profile)) {
            adopt(added, nullptr);
            profilesAdded = true;
        }
    }
    for (const GUID& guid : macros) {
        m_seenMacros.insert(guid);
        const CMacro* macro = ok ? read.FindMacroByGuid(guid, nullptr) : nullptr;
        if (macro == nullptr || config.FindMacroByGuid(guid, nullptr) != nullptr) {
            continue;
        }
        if (CMacro* added = config.AddStoredMacro(macro->GetName(), guid)) {
            added->SetEvents(macro->GetEvents());
            adopt(nullptr, added);
            macrosAdded = true;
        }
    }
    if (profilesAdded) {
        m_window.FillProfileList();
    }
    if (macrosAdded) {
        m_window.FillMacroList();
    }
}

void CMouseFollower::FollowActiveProfile() {
    const GUID guid = GuidOf(MouseActiveProfile().Get());
    IMouseProfile* profile = guid != GUID_NULL ? m_window.config->FindProfileByGuid(guid) : nullptr;
    if (profile != nullptr && profile != m_window.config->GetActiveProfile()) {
        // What the user changed on the profile shown before stays with that profile.
        m_window.ActivateProfile(profile);
    }
}

bool CMouseFollower::FollowFields(int parts) {
    IMouseDevice* device = m_window.device;
    if (device == nullptr || device->IsWriting() || m_window.writingPopup != nullptr) {
        return false;
    }
    ShowFollowed(device->FollowMouse(m_window.config, parts));
    return true;
}

void CMouseFollower::ShowFollowed(DWORD changed) {
    if (changed == 0) {
        return;
    }
    // Shown as taken, without a mark: nothing here lights Apply.
    if ((changed & FOLLOW_PROPERTIES) != 0) {
        m_window.FillProfileList(); // names, programs, switching; the caption with them
    }
    if ((changed & SECTION_MACROS) != 0) {
        m_window.FillMacroList();
        if (m_window.macroList != nullptr && m_window.macroList->GetCurSel() >= 0 &&
            m_window.SelectedMacro() != nullptr) {
            m_window.OnMacroChosen(m_window.macroList->GetCurSel());
        }
        m_window.RefreshAssignSubmenus();
    }
    if ((changed & ~static_cast<DWORD>(SECTION_MACROS)) != 0) {
        m_window.UpdateControls();
    }
    m_window.Invalidate(TRUE);
}

bool CMouseFollower::HasOwnProfileListChanges() {
    RememberWindowObjects();
    IMouseConfig& config = *m_window.config;
    std::set<GUID> held;
    for (INT i = 0; i < config.GetProfileCount(); ++i) {
        GUID guid{};
        if (IMouseProfile* profile = config.GetProfile(i)) {
            if (profile->GetGuid(guid) == GUID_NULL) {
                return true; // made or copied here, not written yet
            }
            held.insert(guid);
        }
    }
    // Deleted here while the mouse still holds it (without a connection: taken as held).
    const std::vector<GUID> listed = ProfileGuids(m_manager);
    for (const GUID& guid : m_seenProfiles) {
        if (held.count(guid) == 0 &&
            (!m_manager || std::find(listed.begin(), listed.end(), guid) != listed.end())) {
            return true;
        }
    }
    return false;
}

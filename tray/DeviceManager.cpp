/*
 * Implements CDeviceManager on top of the device service: the constructor creates the service and
 * picks the first device whose product id matches, and every profile operation first resolves the
 * profile manager through Manager(), which re-finds the mouse when it is missing or stale.
 * Profiles are walked by index through ProfileAt until the service fails or kMaxProfiles is
 * reached, and names are matched exactly through NameOf and HasName. The active profile is cached
 * in m_activeProfile; reads check that it still answers and drop it for one fresh query, while
 * activations and a device change replace or clear it.
 */
#include "tray/DeviceManager.h"

#include "platform/base/WideChar.h"
#include "platform/com/ObjBase.h"
#include "tray/ServiceValues.h"

#include <cstring>

namespace {

// Enumerations stop at the first failure; these bounds stop a service that never fails.
constexpr UINT kMaxDevices = 64;
// ProfileAt answers null from this index on without asking the service, so every profile loop ends
// by index 1024 at the latest.
constexpr UINT kMaxProfiles = 1024;

// Every name read in this file goes through here, so a profile whose name cannot be read is
// skipped in lists and never matched by HasName.
bool NameOf(IProfile* profile, CString& out) {
    WCHAR* text = nullptr;
    const HRESULT hr = profile->GetName(&text);
    return TakeServiceText(hr, text, out);
}

// A profile whose name cannot be read never matches, whatever name is asked for.
bool HasName(IProfile* profile, const CString& name) {
    CString actual;
    return NameOf(profile, actual) && actual.view() == name.view();
}

// Null on failure, so callers only have to test the pointer.
CComPtr<IProfileProperties> PropertiesOf(IProfile* profile) {
    CComPtr<IProfileProperties> props;
    if (FAILED(profile->GetFeature(IID_IProfileProperties, reinterpret_cast<void**>(&props)))) {
        props.Release();
    }
    return props;
}

} // namespace

// When the service cannot be created, m_service and m_device stay null and m_productId stays 0, so
// FindMouse and Manager answer null for every later operation.
CDeviceManager::CDeviceManager() {
    // S_FALSE (COM already initialised on this thread) also counts as success and is balanced by
    // the destructor's CoUninitialize.
    m_comInitialized = SUCCEEDED(CoInitialize(nullptr));
    if (FAILED(CoCreateInstance(CLSID_DeviceService, nullptr, CLSCTX_ALL, IID_IDeviceService,
                                reinterpret_cast<void**>(&m_service))) ||
        !m_service) {
        m_service.Release();
        return;
    }
    m_productId = kProductId;
    m_device = FindMouse();
}

CDeviceManager::~CDeviceManager() {
    // The interfaces are released before CoUninitialize so that no release runs after COM is shut
    // down on this thread.
    m_service.Release();
    m_device.Release();
    m_activeProfile.Release();
    if (m_comInitialized) {
        CoUninitialize();
    }
}

CComPtr<IDevice> CDeviceManager::FindMouse() const {
    CComPtr<IDevice> found;
    if (!m_service) {
        return found;
    }
    // The scan stops at the first failed or null device, and the bound stops a service that keeps
    // answering.
    for (UINT index = 0; index < kMaxDevices; ++index) {
        CComPtr<IDevice> device;
        if (FAILED(m_service->GetDevice(index, &device)) || !device) {
            break;
        }
        CComPtr<IDeviceIdentity> identity;
        // A device without an identity is skipped, and the scan goes on to the next index.
        if (FAILED(device.QueryInterface(&identity)) || !identity) {
            continue;
        }
        INT firstValue = 0;
        INT productId = 0;
        // Only the product id is compared and firstValue is ignored; the first match ends the
        // scan, so a second mouse with the same id is never chosen.
        if (SUCCEEDED(identity->GetIds(&firstValue, &productId)) && productId == m_productId) {
            found = device;
            break;
        }
    }
    return found;
}

bool CDeviceManager::ChooseMouse() {
    // A mouse that was not there when this object was made (plugged in later) is chosen
    // once the service lists it.
    if (!m_device) {
        m_device = FindMouse();
    }
    return static_cast<bool>(m_device);
}

CComPtr<IProfileManager> CDeviceManager::Manager() {
    CComPtr<IProfileManager> manager;
    if (!ChooseMouse()) {
        return manager;
    }
    if (SUCCEEDED(m_device->GetFeature(IID_IProfileManager, reinterpret_cast<void**>(&manager))) &&
        manager) {
        return manager;
    }
    manager.Release();
    // The chosen mouse may have been unplugged and plugged in again: its old objects stay
    // dead, so take the device the service lists now (the mouse stays chosen while none is).
    CComPtr<IDevice> again = FindMouse();
    if (!again) {
        return manager;
    }
    // The cached active profile belonged to the old device's objects, so it is dropped. If the new
    // device's manager cannot be had, it stays chosen and the caller gets null.
    m_device = again;
    m_activeProfile.Release();
    if (FAILED(m_device->GetFeature(IID_IProfileManager, reinterpret_cast<void**>(&manager)))) {
        manager.Release();
    }
    return manager;
}

CComPtr<IProfile> CDeviceManager::ProfileAt(IProfileManager* manager, UINT index) {
    CComPtr<IProfile> profile;
    if (index >= kMaxProfiles || FAILED(manager->GetProfile(index, &profile))) {
        profile.Release();
    }
    return profile;
}

// A profile whose name cannot be read is passed over. When fn answers false, the walk goes on to
// the next profile with the same name.
template <class Fn>
void CDeviceManager::ForEachNamed(IProfileManager* manager, const CString& name, Fn fn) {
    for (UINT index = 0;; ++index) {
        CComPtr<IProfile> profile = ProfileAt(manager, index);
        if (!profile) {
            return;
        }
        if (HasName(profile, name) && fn(profile.Get())) {
            return;
        }
    }
}

// The array is emptied first, so it is empty on failure. Profiles without a readable name or
// without properties are left out, so array positions can differ from device indexes.
bool CDeviceManager::LoadProfiles(CProfileSettingArray& profiles) {
    profiles.RemoveAll();
    CComPtr<IProfileManager> manager = Manager();
    if (!manager) {
        return false;
    }
    for (UINT index = 0;; ++index) {
        CComPtr<IProfile> profile = ProfileAt(manager, index);
        if (!profile) {
            break;
        }
        _Profile_Setting_ record;
        if (!NameOf(profile, record.name)) {
            continue;
        }
        CComPtr<IProfileProperties> props = PropertiesOf(profile);
        if (!props) {
            continue;
        }
        // A profile whose GUID cannot be read is still listed, with GUID_NULL.
        if (FAILED(profile->GetGuid(&record.guid))) {
            record.guid = GUID_NULL;
        }
        ReadProgram(props, record.program);
        ReadSwitches(props, record);
        profiles.Add(record);
    }
    return true;
}

bool CDeviceManager::GetProfileNames(CStringArray& names) {
    std::vector<GUID> guids;
    return GetProfileNames(names, guids);
}

// Each name and its GUID are added together, so both arrays always have the same length. For
// example, if device profile 1 has no readable name, the lists get two entries and entry 1 is
// device profile 2.
bool CDeviceManager::GetProfileNames(CStringArray& names, std::vector<GUID>& guids) {
    names.RemoveAll();
    guids.clear();
    CComPtr<IProfileManager> manager = Manager();
    if (!manager) {
        return false;
    }
    for (UINT index = 0;; ++index) {
        CComPtr<IProfile> profile = ProfileAt(manager, index);
        if (!profile) {
            break;
        }
        CString name;
        if (NameOf(profile, name)) {
            GUID guid = GUID_NULL;
            if (FAILED(profile->GetGuid(&guid))) {
                guid = GUID_NULL;
            }
            names.Add(name);
            guids.push_back(guid);
        }
    }
    return true;
}

// When no profile with that name has properties, out is left as it was and the answer is false.
// The first profile with properties ends the search even when its reads fail.
bool CDeviceManager::GetProfileSetting(const CString& name, _Profile_Setting_& out) {
    CComPtr<IProfileManager> manager = Manager();
    if (!manager) {
        return false;
    }
    bool result = false;
    ForEachNamed(manager, name, [&](IProfile* profile) {
        GUID guid = GUID_NULL;
        if (FAILED(profile->GetGuid(&guid))) {
            guid = GUID_NULL;
        }
        CComPtr<IProfileProperties> props = PropertiesOf(profile);
        if (!props) {
            return false; // the next profile of that name
        }
        out.guid = guid;
        out.name = name;
        // The answer stays false here, yet the search still stops at this profile.
        if (!ReadProgram(props, out.program)) {
            // Nothing of the record's earlier profile stays behind.
            out.autoSwitch = out.showDpiOsd = out.showProfileOsd = 0;
            return true;
        }
        result = ReadSwitches(props, out);
        return true;
    });
    return result;
}

// GetActiveProfileName leaves m_activeProfile set and answering whenever it succeeds, which is why
// it can be used below without another check.
bool CDeviceManager::GetActiveProfileSetting(_Profile_Setting_& out) {
    CString name;
    if (!GetActiveProfileName(name)) { // also caches the active profile
        return false;
    }
    GUID guid = GUID_NULL;
    if (FAILED(m_activeProfile->GetGuid(&guid))) {
        guid = GUID_NULL;
    }
    CComPtr<IProfileProperties> props = PropertiesOf(m_activeProfile);
    if (!props) {
        return false;
    }
    out.guid = guid;
    out.name = name;
    if (!ReadProgram(props, out.program)) {
        out.autoSwitch = out.showDpiOsd = out.showProfileOsd = 0;
        return false;
    }
    return ReadSwitches(props, out);
}

// A cached profile is returned without checking that it is still alive; the callers that check it
// release it and call again.
bool CDeviceManager::CacheActiveProfile() {
    if (m_activeProfile) {
        return true;
    }
    CComPtr<IProfileManager> manager = Manager();
    if (!manager) {
        return false;
    }
    CComPtr<IProfile> active;
    if (FAILED(manager->GetActiveProfile(&active)) || !active) {
        return false;
    }
    m_activeProfile = active;
    return true;
}

bool CDeviceManager::GetActiveProfileName(CString& out) {
    if (!ChooseMouse()) {
        return false;
    }
    // A cached profile that no longer answers (deleted, or the mouse came back as a new
    // device) is dropped and the active profile asked for once more.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!CacheActiveProfile()) {
            return false;
        }
        if (NameOf(m_activeProfile, out)) {
            return true;
        }
        m_activeProfile.Release();
    }
    return false;
}

// On every failure path *out is set back to null, so the caller never gets a stale pointer.
bool CDeviceManager::QueryActiveProfile(void** out) {
    if (!out) {
        return false;
    }
    *out = nullptr;
    if (!ChooseMouse()) {
        return false;
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!CacheActiveProfile()) {
            return false;
        }
        // The interface query answers even for a profile that is gone; its GUID does not.
        GUID guid = GUID_NULL;
        if (SUCCEEDED(m_activeProfile->GetGuid(&guid)) &&
            SUCCEEDED(m_activeProfile->QueryInterface(IID_IProfileEx, out)) && *out) {
            return true;
        }
        *out = nullptr;
        m_activeProfile.Release();
    }
    return false;
}

bool CDeviceManager::SetActiveProfileObject(IProfile* profile) {
    m_activeProfile = profile;
    return true;
}

// Only the first profile with that name is tried. If the service refuses to activate it, no other
// profile with the same name is tried, and the cache is left unchanged.
bool CDeviceManager::ActivateProfile(const CString& name) {
    CComPtr<IProfileManager> manager = Manager();
    if (!manager) {
        return false;
    }
    bool result = false;
    bool found = false;
    ForEachNamed(manager, name, [&](IProfile* profile) {
        found = true;
        if (SUCCEEDED(manager->SetActiveProfile(profile))) {
            m_activeProfile = profile;
            result = true;
        }
        return true;
    });
    return found && result;
}

// out is reset first. True means only that the profile was activated; the name, program and
// switches stay empty as far as they could not be read.
bool CDeviceManager::ActivateProfile(const GUID& guid, _Profile_Setting_& out) {
    out = _Profile_Setting_{};
    CComPtr<IProfile> profile;
    if (!GetProfileByGuid(guid, &profile)) {
        return false;
    }
    CComPtr<IProfileManager> manager = Manager();
    if (!manager || FAILED(manager->SetActiveProfile(profile))) {
        return false;
    }
    m_activeProfile = profile;
    out.guid = guid;
    if (NameOf(profile, out.name)) {
        if (CComPtr<IProfileProperties> props = PropertiesOf(profile)) {
            if (ReadProgram(props, out.program)) {
                ReadSwitches(props, out);
            }
        }
    }
    return true;
}

bool CDeviceManager::GetProfileByGuid(GUID guid, IProfile** out) {
    if (!out) {
        return false;
    }
    *out = nullptr;
    // Entries that GetProfileNames filled with GUID_NULL therefore never resolve, and the service
    // is not asked.
    if (IsEqualGUID(guid, GUID_NULL)) {
        return false;
    }
    CComPtr<IProfileManager> manager = Manager();
    if (!manager) {
        return false;
    }
    if (FAILED(manager->GetProfileByGuid(guid, out)) || !*out) {
        *out = nullptr;
        return false;
    }
    return true;
}

std::unique_ptr<CDpiEventConnection> CDeviceManager::ConnectDpiEvents(IDpiEventHandler* handler) {
    CComPtr<IProfileManager> manager = Manager();
    if (!manager) {
        return nullptr;
    }
    // This asks the manager for the active profile rather than using the cache, so the cache is
    // left as it is.
    CComPtr<IProfile> active;
    if (FAILED(manager->GetActiveProfile(&active)) || !active) {
        return nullptr;
    }
    CComPtr<IDPI> dpi;
    if (FAILED(active->GetFeature(IID_IDPI, reinterpret_cast<void**>(&dpi))) || !dpi) {
        return nullptr;
    }
    auto connection = std::make_unique<CDpiEventConnection>(dpi, handler);
    // A connection whose sink is not advised would never report anything.
    if (!connection->IsAdvised()) {
        return nullptr;
    }
    return connection;
}

std::unique_ptr<CProfileEventConnection>
CDeviceManager::ConnectProfileEvents(IProfileEventHandler* handler) {
    CComPtr<IProfileManager> manager = Manager();
    if (!manager) {
        return nullptr;
    }
    auto connection = std::make_unique<CProfileEventConnection>(manager, handler);
    // Both sinks must be advised; otherwise the half-made connection is destroyed here and null is
    // returned.
    if (!connection->IsManagerAdvised() || !connection->IsProfileAdvised()) {
        return nullptr;
    }
    return connection;
}

bool CDeviceManager::SetProfileProgram(const CString& name, const WCHAR** program) {
    if (!program) {
        return false;
    }
    CComPtr<IProfileManager> manager = Manager();
    if (!manager) {
        return false;
    }
    // The buffer starts zeroed and at most DEVICE_MAX_PROGRAM characters are copied into it. The
    // whole kProgramBytes are written, so a null *program writes all zeros.
    WCHAR buffer[kProgramChars] = {};
    if (*program) {
        const size_t chars = wcsnlen(*program, DEVICE_MAX_PROGRAM);
        std::memcpy(buffer, *program, chars * sizeof(WCHAR));
    }
    bool result = false;
    ForEachNamed(manager, name, [&](IProfile* profile) {
        CComPtr<IProfileProperties> props = PropertiesOf(profile);
        if (!props) {
            return false;
        }
        result = SUCCEEDED(props->SetProperty(PROFILE_PROP_PROGRAM, buffer, 0, kProgramBytes, 0));
        return true;
    });
    return result;
}

// Each call resolves the manager and searches by name again. For example, value 0x10001 is sent as
// 0x0001, and -1 as 0xFFFF.
bool CDeviceManager::WriteSwitch(const CString& name, WORD mask, int value) {
    CComPtr<IProfileManager> manager = Manager();
    if (!manager) {
        return false;
    }
    // The value goes as its low 16 bits (the record's width); the service sets the switch for
    // any non-zero value.
    const ProfileSwitchWrite record{mask,
                                    static_cast<WORD>(static_cast<unsigned>(value) & 0xFFFFu)};
    bool result = false;
    ForEachNamed(manager, name, [&](IProfile* profile) {
        CComPtr<IProfileProperties> props = PropertiesOf(profile);
        if (!props) {
            return false;
        }
        result = SUCCEEDED(props->SetProperty(PROFILE_PROP_SWITCHES, &record, 0, sizeof record, 0));
        return true;
    });
    return result;
}

bool CDeviceManager::SetProfileAutoSwitch(const CString& name, int value) {
    return WriteSwitch(name, PROFILE_SWITCH_AUTO, value);
}

bool CDeviceManager::SetProfileSwitches(const CString& name, int autoSwitch, int showDpiOsd,
                                        int showProfileOsd) {
    // Because && stops at the first false, a failed auto-switch write leaves both display switches
    // unwritten.
    return WriteSwitch(name, PROFILE_SWITCH_AUTO, autoSwitch) &&
           WriteSwitch(name, PROFILE_SWITCH_DPI_OSD, showDpiOsd) &&
           WriteSwitch(name, PROFILE_SWITCH_NAME_OSD, showProfileOsd);
}

// The tray's device manager against the virtual mouse: listing and reading profiles,
// activating by name, writing programs and switches, no mouse, unplugging and faults.

#include "TrayTestSupport.h"

#include "platform/base/WideChar.h"
#include "service/MouseControl.h"
#include "tray/DeviceManager.h"

#include <thread>

using namespace traytest;

namespace {

// The test's own view of the mouse, through the service directly.
struct Mouse {
    // Each step fills the pointer the next one calls through, so the order is fixed: first the
    // service, then device 0, then that device's profile-manager feature.
    Mouse() {
        EXPECT_EQ(CoCreateInstance(CLSID_DeviceService, nullptr, CLSCTX_ALL, IID_IDeviceService,
                                   reinterpret_cast<void**>(&service)),
                  S_OK);
        EXPECT_EQ(service->GetDevice(0, &device), S_OK);
        EXPECT_EQ(device->GetFeature(IID_IProfileManager, reinterpret_cast<void**>(&manager)),
                  S_OK);
    }
    // Reads the active profile straight from the service, past any cache the tray's manager keeps,
    // so tests can compare what the manager reports with what the mouse holds.
    CComPtr<IProfile> Active() {
        CComPtr<IProfile> p;
        EXPECT_EQ(manager->GetActiveProfile(&p), S_OK);
        return p;
    }
    // New profiles follow the existing ones in device order; the listing test relies on this when
    // it expects Alpha, alpha, Alpha, Plain.
    CComPtr<IProfile> Add(const WCHAR* name) {
        CComPtr<IProfile> p;
        EXPECT_EQ(manager->CreateProfile(&p), S_OK);
        EXPECT_EQ(p->SetName(name), S_OK);
        return p;
    }
    static CComPtr<IProfileProperties> Props(IProfile* p) {
        CComPtr<IProfileProperties> props;
        EXPECT_EQ(p->GetFeature(IID_IProfileProperties, reinterpret_cast<void**>(&props)), S_OK);
        return props;
    }
    // Writes the program once, then makes one switch write per switch bit, carrying 1 or 0
    // depending on whether switches has that bit. For example, AUTO | NAME_OSD sends AUTO=1,
    // DPI_OSD=0 and NAME_OSD=1, so bits that are not asked for are cleared rather than left as
    // they were.
    static void Setup(IProfile* p, const WCHAR* program, WORD switches) {
        auto props = Props(p);
        // Zeroed so the name is terminated and the rest of the 128-character buffer, which goes
        // out whole as sizeof buffer bytes, holds nothing stale.
        WCHAR buffer[128] = {};
        wcscpy_s(buffer, program);
        EXPECT_EQ(props->SetProperty(PROFILE_PROP_PROGRAM, buffer, 0, sizeof buffer, 0), S_OK);
        for (WORD bit : {PROFILE_SWITCH_AUTO, PROFILE_SWITCH_DPI_OSD, PROFILE_SWITCH_NAME_OSD}) {
            const ProfileSwitchWrite w{bit, static_cast<WORD>((switches & bit) ? 1 : 0)};
            EXPECT_EQ(props->SetProperty(PROFILE_PROP_SWITCHES, &w, 0, sizeof w, 0), S_OK);
        }
    }
    // Starts as GUID_NULL, so a failed GetGuid returns the null identifier.
    static GUID GuidOf(IProfile* p) {
        GUID g{};
        EXPECT_EQ(p->GetGuid(&g), S_OK);
        return g;
    }
    GUID ActiveGuid() { return GuidOf(Active()); }

    // The smart pointers release in reverse order of declaration, so the manager goes first, then
    // the device, then the service.
    CComPtr<IDeviceService> service;
    CComPtr<IDevice> device;
    CComPtr<IProfileManager> manager;
};

// Alpha (active; game.exe; auto + name), alpha (other.exe; dpi), Alpha again (dup.exe; all),
// Plain (nothing).
struct FourProfiles {
    // Renames the already active profile instead of adding one, so the device ends up with exactly
    // four profiles in the order first, lower, twin, plain. The twin repeats first's name exactly
    // and lower differs from it only in case, which is what the name-lookup tests need.
    explicit FourProfiles(Mouse& m) {
        first = m.Active();
        EXPECT_EQ(first->SetName(u"Alpha"), S_OK);
        Mouse::Setup(first, u"game.exe", PROFILE_SWITCH_AUTO | PROFILE_SWITCH_NAME_OSD);
        lower = m.Add(u"alpha");
        Mouse::Setup(lower, u"other.exe", PROFILE_SWITCH_DPI_OSD);
        twin = m.Add(u"Alpha");
        Mouse::Setup(twin, u"dup.exe", 0x7);
        plain = m.Add(u"Plain");
        Mouse::Setup(plain, u"", 0);
    }
    CComPtr<IProfile> first, lower, twin, plain;
};

} // namespace

// Indexes outside 0..size-1 read as a default record through both GetAt and operator[]: empty
// name, zero switches, GUID_NULL. SetAt and RemoveAt outside the range leave the size at 1. Add
// returns the new index, 0 for the first record.
TEST(ProfileSettingArray, OutOfRangeReadsGiveAnEmptyRecordAndWritesDoNothing) {
    CProfileSettingArray profiles;
    _Profile_Setting_ record;
    record.name = u"One";
    record.autoSwitch = 1;
    EXPECT_EQ(profiles.Add(record), 0);
    EXPECT_EQ(profiles.GetAt(0).name.view(), u"One");
    EXPECT_TRUE(profiles.GetAt(1).name.IsEmpty());
    EXPECT_EQ(profiles[-1].autoSwitch, 0);
    EXPECT_TRUE(IsEqualGUID(profiles[5].guid, GUID_NULL));
    profiles.SetAt(3, record);
    profiles.RemoveAt(7);
    EXPECT_EQ(profiles.GetSize(), 1);
    // ElementAt returns a writable reference, so the change shows through operator[].
    profiles.ElementAt(0).program = u"x.exe";
    EXPECT_EQ(profiles[0].program.view(), u"x.exe");
}

TEST_F(TrayTest, ListsEveryProfileWithItsProgramAndSwitchesInDeviceOrder) {
    Mouse m;
    FourProfiles p(m);
    CDeviceManager devices;
    ASSERT_TRUE(devices.IsConnected());
    EXPECT_EQ(devices.GetProductId(), 0x1E);

    CProfileSettingArray profiles;
    // Pre-filled so that a size of 4 proves LoadProfiles replaces the contents instead of
    // appending to them.
    profiles.Add(_Profile_Setting_{});
    ASSERT_TRUE(devices.LoadProfiles(profiles));
    ASSERT_EQ(profiles.GetSize(), 4);
    EXPECT_EQ(profiles[0].name.view(), u"Alpha");
    EXPECT_EQ(profiles[0].program.view(), u"game.exe");
    // Each switch field keeps its own bit value rather than 1: auto is 0x1, DPI OSD 0x2 and name
    // OSD 0x4, as the other checks show.
    EXPECT_EQ(profiles[0].autoSwitch, 0x1);
    EXPECT_EQ(profiles[0].showDpiOsd, 0);
    EXPECT_EQ(profiles[0].showProfileOsd, 0x4);
    EXPECT_EQ(profiles[1].name.view(), u"alpha");
    EXPECT_EQ(profiles[1].showDpiOsd, 0x2);
    EXPECT_EQ(profiles[2].program.view(), u"dup.exe");
    EXPECT_EQ(profiles[3].name.view(), u"Plain");
    EXPECT_TRUE(profiles[3].program.IsEmpty());
    EXPECT_EQ(profiles[3].autoSwitch + profiles[3].showDpiOsd + profiles[3].showProfileOsd, 0);
    // Each with its own identifier, also where names repeat.
    for (INT_PTR i = 0; i < profiles.GetSize(); ++i) {
        EXPECT_FALSE(IsEqualGUID(profiles[i].guid, GUID_NULL));
        // Compares each identifier with every earlier one, so any duplicate pair among the four is
        // caught.
        for (INT_PTR j = 0; j < i; ++j) {
            EXPECT_FALSE(IsEqualGUID(profiles[i].guid, profiles[j].guid));
        }
    }

    CStringArray names;
    // A stale entry that must be gone afterwards, which shows the names are replaced and not
    // added.
    names.Add(u"stale");
    ASSERT_TRUE(devices.GetProfileNames(names));
    ASSERT_EQ(names.GetSize(), 4);
    EXPECT_EQ(names[0].view(), u"Alpha");
    EXPECT_EQ(names[1].view(), u"alpha");
    EXPECT_EQ(names[2].view(), u"Alpha");
    EXPECT_EQ(names[3].view(), u"Plain");

    // The first of two profiles named alike; names that differ in case are different names.
    _Profile_Setting_ record;
    // The name match is exact and case-sensitive and takes the first hit in device order. "Alpha"
    // therefore finds first and never twin, while "ALPHA" and "" match no profile and return
    // false.
    ASSERT_TRUE(devices.GetProfileSetting(u"Alpha", record));
    EXPECT_TRUE(IsEqualGUID(record.guid, Mouse::GuidOf(p.first)));
    EXPECT_EQ(record.program.view(), u"game.exe");
    EXPECT_EQ(record.autoSwitch, 0x1);
    ASSERT_TRUE(devices.GetProfileSetting(u"alpha", record));
    EXPECT_TRUE(IsEqualGUID(record.guid, Mouse::GuidOf(p.lower)));
    EXPECT_EQ(record.program.view(), u"other.exe");
    EXPECT_EQ(record.autoSwitch, 0);
    // Reading a profile without program into a used record leaves nothing of the old one.
    ASSERT_TRUE(devices.GetProfileSetting(u"Plain", record));
    EXPECT_EQ(record.name.view(), u"Plain");
    EXPECT_TRUE(record.program.IsEmpty());
    EXPECT_EQ(record.showDpiOsd, 0);
    EXPECT_FALSE(devices.GetProfileSetting(u"ALPHA", record));
    EXPECT_FALSE(devices.GetProfileSetting(u"", record));
}

// Activation by name follows the same first-exact-match rule. The manager caches the active
// profile object, so a change made through the service directly stays hidden until
// SetActiveProfileObject resets that cache.
TEST_F(TrayTest, ActivatesTheFirstProfileOfANameAndCachesTheActiveProfile) {
    Mouse m;
    FourProfiles p(m);
    CDeviceManager devices;

    CString name;
    ASSERT_TRUE(devices.GetActiveProfileName(name));
    EXPECT_EQ(name.view(), u"Alpha");
    ASSERT_TRUE(devices.ActivateProfile(u"alpha"));
    EXPECT_TRUE(IsEqualGUID(m.ActiveGuid(), Mouse::GuidOf(p.lower)));
    ASSERT_TRUE(devices.GetActiveProfileName(name));
    EXPECT_EQ(name.view(), u"alpha");
    ASSERT_TRUE(devices.ActivateProfile(u"Alpha"));
    EXPECT_TRUE(IsEqualGUID(m.ActiveGuid(), Mouse::GuidOf(p.first)));
    // A failed activation leaves the device's active profile alone, as the check after "Missing"
    // confirms.
    EXPECT_FALSE(devices.ActivateProfile(u"ALPHA"));
    EXPECT_FALSE(devices.ActivateProfile(u"Missing"));
    EXPECT_TRUE(IsEqualGUID(m.ActiveGuid(), Mouse::GuidOf(p.first)));

    // The active profile's position through IProfileEx.
    void* raw = reinterpret_cast<void*>(1);
    // raw starts non-null so success has to overwrite it. The IProfileEx reference handed out is
    // adopted by Attach without an extra AddRef and released when ex goes out of scope.
    ASSERT_TRUE(devices.QueryActiveProfile(&raw));
    CComPtr<IProfileEx> ex;
    ex.Attach(static_cast<IProfileEx*>(raw));
    UINT index = 99;
    ASSERT_EQ(ex->GetIndex(&index), S_OK);
    // Index 0, because first is the device's first profile.
    EXPECT_EQ(index, 0u);
    // A null out-pointer makes QueryActiveProfile fail.
    EXPECT_FALSE(devices.QueryActiveProfile(nullptr));

    // Another program's switch is not seen until the cache is dropped (as the dialog does on
    // the active-profile event).
    ASSERT_EQ(m.manager->SetActiveProfile(p.plain), S_OK);
    ASSERT_TRUE(devices.GetActiveProfileName(name));
    EXPECT_EQ(name.view(), u"Alpha");
    // nullptr drops the cache, so the next read asks the device and gets Plain. Passing a profile
    // object instead makes the name come from that object, twin, even though the device still has
    // Plain active.
    EXPECT_TRUE(devices.SetActiveProfileObject(nullptr));
    ASSERT_TRUE(devices.GetActiveProfileName(name));
    EXPECT_EQ(name.view(), u"Plain");
    EXPECT_TRUE(devices.SetActiveProfileObject(p.twin));
    ASSERT_TRUE(devices.GetActiveProfileName(name));
    EXPECT_EQ(name.view(), u"Alpha");

    CComPtr<IProfile> found;
    // The lookup fails for GUID_NULL, for a null out-pointer and for an identifier no profile has.
    // Because found was released beforehand, the null check at the end shows that nothing was
    // written on failure.
    ASSERT_TRUE(devices.GetProfileByGuid(Mouse::GuidOf(p.lower), &found));
    EXPECT_TRUE(IsEqualGUID(Mouse::GuidOf(found), Mouse::GuidOf(p.lower)));
    found.Release();
    EXPECT_FALSE(devices.GetProfileByGuid(GUID_NULL, &found));
    EXPECT_FALSE(devices.GetProfileByGuid(Mouse::GuidOf(p.lower), nullptr));
    const GUID unknown{0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    EXPECT_FALSE(devices.GetProfileByGuid(unknown, &found));
    EXPECT_EQ(found.Get(), nullptr);
}

// SetProfileProgram takes a pointer to the text pointer. A null text pointer clears the program,
// while a null outer pointer or an unknown name returns false.
TEST_F(TrayTest, WritesProgramsAndSwitchesOfTheFirstProfileOfAName) {
    Mouse m;
    FourProfiles p(m);
    CDeviceManager devices;
    _Profile_Setting_ record;

    // A program longer than the device keeps is cut to 127 characters.
    std::u16string longName(200, u'x');
    longName += u".exe";
    const WCHAR* program = longName.c_str();
    ASSERT_TRUE(devices.SetProfileProgram(u"Alpha", &program));
    ASSERT_TRUE(devices.GetProfileSetting(u"Alpha", record));
    EXPECT_EQ(record.program.view(), std::u16string(127, u'x'));
    ASSERT_TRUE(devices.GetProfileSetting(u"alpha", record));
    EXPECT_EQ(record.program.view(), u"other.exe"); // another name, untouched
    const WCHAR* none = nullptr;
    ASSERT_TRUE(devices.SetProfileProgram(u"Alpha", &none));
    ASSERT_TRUE(devices.GetProfileSetting(u"Alpha", record));
    EXPECT_TRUE(record.program.IsEmpty());
    EXPECT_FALSE(devices.SetProfileProgram(u"Alpha", nullptr));
    EXPECT_FALSE(devices.SetProfileProgram(u"Nobody", &program));

    // Each value goes as its low 16 bits: 0x10000 clears its switch, 2 sets one.
    ASSERT_TRUE(devices.SetProfileSwitches(u"Plain", 1, 0, 1));
    ASSERT_TRUE(devices.SetProfileSwitches(u"Plain", 0x10000, 2, 0x10000));
    ASSERT_TRUE(devices.GetProfileSetting(u"Plain", record));
    EXPECT_EQ(record.autoSwitch, 0);
    EXPECT_EQ(record.showDpiOsd, 0x2);
    EXPECT_EQ(record.showProfileOsd, 0);
    // SetProfileAutoSwitch changes only the auto switch; DPI stays 0x2 through both calls, and
    // "plain" fails because the match is case-sensitive.
    ASSERT_TRUE(devices.SetProfileAutoSwitch(u"Plain", 1));
    ASSERT_TRUE(devices.GetProfileSetting(u"Plain", record));
    EXPECT_EQ(record.autoSwitch, 0x1);
    ASSERT_TRUE(devices.SetProfileAutoSwitch(u"Plain", 0));
    ASSERT_TRUE(devices.GetProfileSetting(u"Plain", record));
    EXPECT_EQ(record.autoSwitch, 0);
    EXPECT_EQ(record.showDpiOsd, 0x2);
    EXPECT_FALSE(devices.SetProfileAutoSwitch(u"plain", 1));

    // A failed write stops the switches that follow it.
    service::MouseControl mouse;
    // With the first write refused, SetProfileSwitches(1, 0, 1) returns false and the record reads
    // exactly as before: auto 0, DPI 0x2, name 0.
    ASSERT_EQ(mouse.InjectFault(service::Fault::WriteFailure, 1), S_OK);
    EXPECT_FALSE(devices.SetProfileSwitches(u"Plain", 1, 0, 1));
    ASSERT_TRUE(devices.GetProfileSetting(u"Plain", record));
    EXPECT_EQ(record.autoSwitch, 0);
    EXPECT_EQ(record.showDpiOsd, 0x2);
    EXPECT_EQ(record.showProfileOsd, 0);
}

// With the mouse unplugged, IsConnected is false yet GetProductId still answers. LoadProfiles
// fails and still empties the array, SetActiveProfileObject(nullptr) still succeeds, and both
// event connections come back null.
TEST_F(TrayTest, WithoutAMouseEveryProfileOperationFails) {
    {
        Mouse m; // makes the database
    }
    service::MouseControl mouse;
    ASSERT_EQ(mouse.SetPlugged(false), S_OK);
    CDeviceManager devices;
    EXPECT_FALSE(devices.IsConnected());
    EXPECT_EQ(devices.GetProductId(), 0x1E); // the service was there
    CProfileSettingArray profiles;
    profiles.Add(_Profile_Setting_{});
    EXPECT_FALSE(devices.LoadProfiles(profiles));
    EXPECT_EQ(profiles.GetSize(), 0);
    CStringArray names;
    EXPECT_FALSE(devices.GetProfileNames(names));
    _Profile_Setting_ record;
    EXPECT_FALSE(devices.GetProfileSetting(u"Profile 1", record));
    void* raw = nullptr;
    EXPECT_FALSE(devices.QueryActiveProfile(&raw));
    CString name;
    EXPECT_FALSE(devices.GetActiveProfileName(name));
    EXPECT_TRUE(devices.SetActiveProfileObject(nullptr));
    EXPECT_FALSE(devices.ActivateProfile(u"Profile 1"));
    RecordingHandler handler;
    EXPECT_EQ(devices.ConnectDpiEvents(&handler), nullptr);
    EXPECT_EQ(devices.ConnectProfileEvents(&handler), nullptr);
    EXPECT_FALSE(devices.SetProfileAutoSwitch(u"Profile 1", 1));
    EXPECT_FALSE(devices.SetProfileSwitches(u"Profile 1", 1, 1, 1));

    // A mouse plugged in after the start is found by the next profile operation.
    ASSERT_EQ(mouse.SetPlugged(true), S_OK);
    // Plugging the mouse back in does not by itself change IsConnected; the next profile operation
    // finds the mouse. One name comes back, because this database holds only the profile the
    // device starts with.
    EXPECT_FALSE(devices.IsConnected());
    EXPECT_TRUE(devices.GetProfileNames(names));
    EXPECT_TRUE(devices.IsConnected());
    EXPECT_EQ(names.GetSize(), 1);
    auto dpi = devices.ConnectDpiEvents(&handler);
    EXPECT_NE(dpi, nullptr);
    dpi.reset();
    CDeviceManager later;
    EXPECT_TRUE(later.IsConnected());

    // A device list the service cannot give at the start counts as no mouse.
    ASSERT_EQ(mouse.InjectFault(service::Fault::NoDevice, 1), S_OK);
    CDeviceManager faulted;
    EXPECT_FALSE(faulted.IsConnected());
}

// While unplugged, profile operations fail and the cached active profile is dropped, yet the mouse
// stays chosen. Once plugged back in, the next call reaches the same mouse again.
TEST_F(TrayTest, TheChosenMouseIsFoundAgainAfterItWasUnpluggedAndPluggedIn) {
    Mouse m;
    m.Add(u"Second");
    CDeviceManager devices;
    CString name;
    ASSERT_TRUE(devices.GetActiveProfileName(name));

    service::MouseControl mouse;
    ASSERT_EQ(mouse.SetPlugged(false), S_OK);
    CStringArray names;
    EXPECT_FALSE(devices.GetProfileNames(names));
    EXPECT_FALSE(devices.ActivateProfile(u"Second"));
    EXPECT_FALSE(devices.GetActiveProfileName(name)); // the cached profile is gone too
    EXPECT_TRUE(devices.IsConnected());               // the mouse stays chosen

    ASSERT_EQ(mouse.SetPlugged(true), S_OK);
    // The profile cached before the mouse went away is asked for again.
    void* raw = nullptr;
    ASSERT_TRUE(devices.QueryActiveProfile(&raw));
    // The pointer is not attached to a smart pointer here, so the reference handed over is
    // released directly.
    static_cast<IProfileEx*>(raw)->Release();
    ASSERT_TRUE(devices.GetActiveProfileName(name));
    EXPECT_EQ(name.view(), u"Profile 1");
    ASSERT_TRUE(devices.GetProfileNames(names));
    EXPECT_EQ(names.GetSize(), 2);
    ASSERT_TRUE(devices.ActivateProfile(u"Second"));
    ASSERT_TRUE(devices.GetActiveProfileName(name));
    EXPECT_EQ(name.view(), u"Second");

    // Gone and back between two calls: the cached profile no longer answers and is asked for
    // again, first through IProfileEx, then by name.
    for (bool queryFirst : {true, false}) {
        // Unplugged and plugged back in with no call in between, so the manager still holds the
        // old cached profile; each path has to notice it fails and ask again. Index 1 is Second,
        // the second profile.
        ASSERT_EQ(mouse.SetPlugged(false), S_OK);
        ASSERT_EQ(mouse.SetPlugged(true), S_OK);
        if (queryFirst) {
            ASSERT_TRUE(devices.QueryActiveProfile(&raw));
            CComPtr<IProfileEx> ex;
            ex.Attach(static_cast<IProfileEx*>(raw));
            UINT index = 0;
            ASSERT_EQ(ex->GetIndex(&index), S_OK);
            EXPECT_EQ(index, 1u);
        }
        ASSERT_TRUE(devices.GetActiveProfileName(name));
        EXPECT_EQ(name.view(), u"Second");
    }
}

TEST_F(TrayTest, RefusedCallsLeaveTheActiveProfileAsItWas) {
    Mouse m;
    m.Add(u"Second");
    CDeviceManager devices;
    service::MouseControl mouse;
    // While this fault holds, both activating and reading the active profile fail. After the
    // second InjectFault call the read works again and shows Profile 1 still active.
    ASSERT_EQ(mouse.InjectFault(service::Fault::AccessDenied, 1000), S_OK);
    EXPECT_FALSE(devices.ActivateProfile(u"Second"));
    CString name;
    EXPECT_FALSE(devices.GetActiveProfileName(name));
    ASSERT_EQ(mouse.InjectFault(service::Fault::AccessDenied, 0), S_OK);
    ASSERT_TRUE(devices.GetActiveProfileName(name));
    EXPECT_EQ(name.view(), u"Profile 1");

    // A single refused write fails the activation without moving the active profile, and the next
    // attempt succeeds.
    ASSERT_EQ(mouse.InjectFault(service::Fault::WriteFailure, 1), S_OK);
    EXPECT_FALSE(devices.ActivateProfile(u"Second"));
    ASSERT_TRUE(devices.GetActiveProfileName(name));
    EXPECT_EQ(name.view(), u"Profile 1");
    ASSERT_TRUE(devices.ActivateProfile(u"Second"));
}

TEST_F(TrayTest, ComIsInitialisedForTheManagersLifeAndUndoneOnlyWhenItWasDone) {
    { Mouse m; }
    // Counted only after the Mouse from the line above is gone, so the manager's own
    // initialisation is all that changes the count.
    const int before = CoGetInitializeCount();
    {
        CDeviceManager devices;
        EXPECT_EQ(CoGetInitializeCount(), before + 1);
    }
    EXPECT_EQ(CoGetInitializeCount(), before);

    // A thread of the other threading model: the manager's own initialisation is refused, so
    // it must not take the thread's away either.
    std::thread other([] {
        // The thread's own initialisation makes the count 1; it must still be 1 after the manager
        // is destroyed, and the thread undoes it itself.
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        {
            CDeviceManager devices;
            EXPECT_TRUE(devices.IsConnected());
        }
        EXPECT_EQ(CoGetInitializeCount(), 1);
        CoUninitialize();
    });
    other.join();
}

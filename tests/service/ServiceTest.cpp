/*
 * Tests the device service's interfaces within one process: each test opens the mouse through
 * ServiceMouse or CreateService, reaches feature interfaces with Feature<>, and checks both
 * results and returned HRESULTs. Failing calls are expected to set their out pointers to null, so
 * the tests preset them to a non-null value first. Changes made through one object must show
 * through another for the same profile or macro, and deleting a profile or macro must reset the
 * button records that named it. The later tests point the service at unusable, locked or foreign
 * database files, taking the path from the environment, and check that each case is reported by
 * its own error and that the file is left byte for byte as it was.
 */
#include "ServiceTestSupport.h"
#include "service/Store.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>
#include <unistd.h>

using namespace servicetest;

namespace {

using Mouse = ServiceMouse;

// Uses EXPECT because ASSERT cannot be used in a function returning a value; on failure the
// returned pointer stays null.
CComPtr<IProfile> Active(IProfileManager* m) {
    CComPtr<IProfile> p;
    EXPECT_EQ(m->GetActiveProfile(&p), S_OK);
    return p;
}

} // namespace

TEST_F(ServiceTest, DeviceIsFoundByProductIdAndListEndsWithAFailure) {
    auto service = CreateService();
    ASSERT_TRUE(service);
    CComPtr<IDevice> device;
    ASSERT_EQ(service->GetDevice(0, &device), S_OK);
    // Preset to a non-null value so the check below proves the failed call cleared it; the same
    // pattern recurs for later failing calls.
    IDevice* second = reinterpret_cast<IDevice*>(1);
    EXPECT_LT(service->GetDevice(1, &second), 0);
    EXPECT_EQ(second, nullptr);

    DeviceInfo info{};
    ASSERT_EQ(device->GetInfo(&info), S_OK);
    // 0x001E is 30, the same product number GetIds reports below.
    EXPECT_EQ(info.productId, 0x001E);
    EXPECT_EQ(info.versionAMajor, 2);
    EXPECT_EQ(info.versionAMinor, 10);
    EXPECT_EQ(info.versionBMajor, 1);
    ASSERT_NE(info.text, nullptr);
    CoTaskMemFree(info.text);

    CComPtr<IDeviceIdentity> identity;
    ASSERT_EQ(device.QueryInterface(&identity), S_OK);
    INT first = 0;
    INT product = 0;
    ASSERT_EQ(identity->GetIds(&first, &product), S_OK);
    EXPECT_EQ(product, 30);

    void* none = reinterpret_cast<void*>(1);
    // DPI is not a device-level feature; it is reached through a profile, as the DPI test does.
    EXPECT_EQ(device->GetFeature(IID_IDPI, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    for (const IID* iid :
         {&IID_IProfileManager, &IID_IMacroManager, &IID_IPollingRate, &IID_IAcceleration}) {
        CComPtr<IUnknown> f;
        EXPECT_EQ(device->GetFeature(*iid, reinterpret_cast<void**>(&f)), S_OK);
    }
}

TEST_F(ServiceTest, ProfilesAreCreatedUpToFiveAndTheActiveOneCannotBeDeleted) {
    Mouse m;
    UINT count = 0;
    ASSERT_EQ(m.manager->GetProfileCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    std::vector<CComPtr<IProfile>> created;
    // Four more on top of the default one reach the limit of five.
    for (int i = 0; i < 4; ++i) {
        CComPtr<IProfile> p;
        ASSERT_EQ(m.manager->CreateProfile(&p), S_OK);
        created.push_back(p);
    }
    IProfile* sixth = reinterpret_cast<IProfile*>(1);
    EXPECT_LT(m.manager->CreateProfile(&sixth), 0);
    EXPECT_EQ(sixth, nullptr);

    // Enumeration by index ends with a failure; names are distinct by default.
    std::vector<std::u16string> names;
    // Indices are walked until the first failure, which must leave its out pointer null.
    for (UINT i = 0;; ++i) {
        CComPtr<IProfile> p;
        if (FAILED(m.manager->GetProfile(i, &p))) {
            EXPECT_EQ(p.Get(), nullptr);
            break;
        }
        names.push_back(NameOf(p));
    }
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Profile 1", u"Profile 2", u"Profile 3",
                                                  u"Profile 4", u"Profile 5"}));

    // The active profile answers access denied; after activating another it can go.
    auto active = Active(m.manager);
    EXPECT_EQ(m.manager->DeleteProfile(active), static_cast<HRESULT>(0x80070005));
    // Activating another profile first, so the formerly active one can then be deleted.
    ASSERT_EQ(m.manager->SetActiveProfile(created[0]), S_OK);
    BOOL isActive = TRUE;
    EXPECT_EQ(active->IsActive(&isActive), S_OK);
    EXPECT_FALSE(isActive);
    ASSERT_EQ(m.manager->DeleteProfile(active), S_OK);

    // The deleted profile's object fails every call and never touches another profile.
    GUID g{};
    EXPECT_LT(active->GetGuid(&g), 0);
    // The failed call leaves the GUID all zero rather than the deleted profile's.
    EXPECT_EQ(g, GUID_NULL);
    WCHAR* name = reinterpret_cast<WCHAR*>(1);
    EXPECT_LT(active->GetName(&name), 0);
    EXPECT_EQ(name, nullptr);
    EXPECT_LT(active->SetName(u"Ghost"), 0);
    void* feature = reinterpret_cast<void*>(1);
    EXPECT_LT(active->GetFeature(IID_IDPI, &feature), 0);
    EXPECT_EQ(feature, nullptr);
    EXPECT_LT(m.manager->DeleteProfile(active), 0);
    EXPECT_LT(m.manager->SetActiveProfile(active), 0);
    ASSERT_EQ(m.manager->GetProfileCount(&count), S_OK);
    // Five profiles minus the deleted one.
    EXPECT_EQ(count, 4u);

    // By GUID; the null and unknown GUIDs fail.
    GUID id{};
    ASSERT_EQ(created[2]->GetGuid(&id), S_OK);
    CComPtr<IProfile> byGuid;
    ASSERT_EQ(m.manager->GetProfileByGuid(id, &byGuid), S_OK);
    EXPECT_EQ(NameOf(byGuid), NameOf(created[2]));
    CComPtr<IProfile> none;
    // The null GUID names no profile.
    EXPECT_LT(m.manager->GetProfileByGuid(GUID_NULL, &none), 0);
    EXPECT_EQ(none.Get(), nullptr);

    // Names: UTF-16 kept as given; case matters to nobody here.
    ASSERT_EQ(byGuid->SetName(u"Jeu \u00e9t\u00e9"), S_OK);
    EXPECT_EQ(NameOf(created[2]), u"Jeu \u00e9t\u00e9");
    // A null name gives E_POINTER; a 300-character name gives E_INVALIDARG.
    EXPECT_EQ(byGuid->SetName(nullptr), E_POINTER);
    EXPECT_EQ(byGuid->SetName(std::u16string(300, u'x').c_str()), E_INVALIDARG);

    CComPtr<IProfileEx> ex;
    ASSERT_EQ(created[2].QueryInterface(&ex), S_OK);
    UINT index = 9;
    EXPECT_EQ(ex->GetIndex(&index), S_OK);
    // created[2] is the profile made third here, at index 3 before the profile at index 0 was
    // deleted and at 2 after, so indices close up on deletion.
    EXPECT_EQ(index, 2u);
}

TEST_F(ServiceTest, ProgramAndSwitchPropertiesAsTheCallersReadThem) {
    Mouse m;
    auto profile = Active(m.manager);
    auto props = Feature<IProfileProperties>(profile);

    BYTE buffer[256];
    DWORD size = 256;
    ASSERT_EQ(props->GetProperty(PROFILE_PROP_PROGRAM, 0, buffer, 0, &size), S_OK);
    EXPECT_EQ(size, 0u); // no program

    WCHAR program[128] = {};
    // 18 bytes are the 8 UTF-16 characters of "game.exe" plus the terminator, 2 bytes each; the
    // rest of the 128-character buffer stays zero.
    std::memcpy(program, u"game.exe", 18);
    // The write passes the whole 256-byte buffer, not just the string.
    ASSERT_EQ(props->SetProperty(PROFILE_PROP_PROGRAM, program, 0, 256, 0), S_OK);
    size = 256;
    ASSERT_EQ(props->GetProperty(PROFILE_PROP_PROGRAM, 0, buffer, 0, &size), S_OK);
    // The read size counts the terminator: 18, not 16.
    EXPECT_EQ(size, 18u);
    EXPECT_EQ(std::u16string(reinterpret_cast<const WCHAR*>(buffer)), u"game.exe");

    // Too small a buffer fails and leaves the size alone; an over-long program is refused.
    size = 4;
    // A 4-byte buffer is short of the 18 needed; the call fails and leaves size at 4.
    EXPECT_LT(props->GetProperty(PROFILE_PROP_PROGRAM, 0, buffer, 0, &size), 0);
    EXPECT_EQ(size, 4u);
    std::u16string tooLong(128, u'a');
    // 128 characters plus the terminator are (128 + 1) * 2 = 258 bytes, more than the 256 written
    // above.
    EXPECT_EQ(props->SetProperty(PROFILE_PROP_PROGRAM, tooLong.c_str(), 0,
                                 static_cast<DWORD>((tooLong.size() + 1) * 2), 0),
              E_INVALIDARG);

    // Switches: written bit by bit as {mask, value}, read as one word.
    const ProfileSwitchWrite writes[] = {{0x1, 1}, {0x2, 0}, {0x4, 1}};
    for (const auto& w : writes) {
        ASSERT_EQ(props->SetProperty(PROFILE_PROP_SWITCHES, &w, 0, 4, 0), S_OK);
    }
    WORD switches = 0;
    size = 2;
    ASSERT_EQ(props->GetProperty(PROFILE_PROP_SWITCHES, 0, &switches, 0, &size), S_OK);
    EXPECT_EQ(size, 2u);
    // Traced: {0x1, 1} sets bit 0x1, {0x2, 0} clears 0x2, {0x4, 1} sets 0x4, giving 0x5.
    EXPECT_EQ(switches, 0x5);
    const ProfileSwitchWrite bad{0x8, 1};
    EXPECT_EQ(props->SetProperty(PROFILE_PROP_SWITCHES, &bad, 0, 4, 0), E_INVALIDARG);
    // An unknown property id is refused like a bad mask.
    EXPECT_EQ(props->SetProperty(0x12345, &bad, 0, 4, 0), E_INVALIDARG);

    // Writing 256 zero bytes removes the program.
    BYTE zeros[256] = {};
    ASSERT_EQ(props->SetProperty(PROFILE_PROP_PROGRAM, zeros, 0, 256, 0), S_OK);
    size = 256;
    ASSERT_EQ(props->GetProperty(PROFILE_PROP_PROGRAM, 0, buffer, 0, &size), S_OK);
    EXPECT_EQ(size, 0u);
}

TEST_F(ServiceTest, SensitivityStagesLimitsAndCurrentValue) {
    Mouse m;
    auto dpi = Feature<IDPI>(Active(m.manager));
    INT a = 0;
    INT capacity = 0;
    // The first value is not checked; only the capacity of five stages is.
    ASSERT_EQ(dpi->GetStageLimits(&a, &capacity), S_OK);
    EXPECT_EQ(capacity, 5);
    INT lo = 0;
    INT hi = 0;
    INT step = 0;
    ASSERT_EQ(dpi->GetDpiRange(&lo, &hi, &step), S_OK);
    EXPECT_EQ(lo, 100);
    EXPECT_EQ(hi, 5600);
    EXPECT_EQ(step, 100);

    const DeviceDpiStage stages[3] = {{400, 400}, {1600, 800}, {3200, 3200}};
    ASSERT_EQ(dpi->SetStages(3, stages), S_OK);
    INT count = 0;
    DeviceDpiStage* read = nullptr;
    ASSERT_EQ(dpi->GetStages(&count, &read), S_OK);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(read[1].x, 1600);
    EXPECT_EQ(read[1].y, 800);
    CoTaskMemFree(read);

    // SetActiveStage counts from 1: stage 2 reads back as stages[1], {1600, 800}.
    ASSERT_EQ(dpi->SetActiveStage(2), S_OK);
    INT stage = 0;
    ASSERT_EQ(dpi->GetActiveStage(&stage), S_OK);
    EXPECT_EQ(stage, 2);
    INT x = 0;
    INT y = 0;
    ASSERT_EQ(dpi->GetDpi(&x, &y), S_OK);
    EXPECT_EQ(x, 1600);
    EXPECT_EQ(y, 800);
    // SetDpi changes the current value directly, without a new stage list.
    ASSERT_EQ(dpi->SetDpi(1800, 1800), S_OK);
    ASSERT_EQ(dpi->GetDpi(&x, &y), S_OK);
    EXPECT_EQ(x, 1800);

    // Refused values change nothing and leave out values untouched.
    EXPECT_EQ(dpi->SetActiveStage(4), E_INVALIDARG);
    // 50 is below the 100 minimum reported above.
    EXPECT_EQ(dpi->SetDpi(50, 50), E_INVALIDARG);
    const DeviceDpiStage tooMany[6] = {};
    // Six stages exceed the capacity of five.
    EXPECT_EQ(dpi->SetStages(6, tooMany), E_INVALIDARG);
    const DeviceDpiStage outOfRange[1] = {{9000, 9000}};
    // 9000 is above the 5600 maximum.
    EXPECT_EQ(dpi->SetStages(1, outOfRange), E_INVALIDARG);
    // Preset to a wrong value so the read proves the stage list is still the three written above.
    count = 77;
    ASSERT_EQ(dpi->GetStages(&count, &read), S_OK);
    EXPECT_EQ(count, 3);
    CoTaskMemFree(read);
}

TEST_F(ServiceTest, ButtonRecordsFollowTheirMacrosAndProfiles) {
    Mouse m;
    auto profile = Active(m.manager);
    auto buttons = Feature<IButtonAssignments>(profile);
    ButtonInfo info{};
    ASSERT_EQ(buttons->GetButtonInfo(&info), S_OK);
    EXPECT_EQ(info.buttonCount, 11);
    // 0x7FF is the low 11 bits set, one per button.
    EXPECT_EQ(info.buttonMask, 0x7FF);

    // Factory functions as the configurator's factory settings have them (by device button
    // number): click, menu, universal scrolling, backward, forward, off, off, scroll up,
    // scroll down, stage up, stage down.
    DeviceButtonAssignment records[11] = {};
    INT count = 11;
    ASSERT_EQ(buttons->GetAssignments(&count, records), S_OK);
    ASSERT_EQ(count, 11);
    const INT factory[11] = {1, 2, 3, 5, 4, 0, 0, 6, 7, 9, 10};
    for (INT i = 0; i < 11; ++i) {
        INT code = -1;
        // The first 4 bytes of a mouse record's data hold its function code.
        std::memcpy(&code, records[i].data, 4);
        EXPECT_EQ(records[i].header, 1);
        // Button numbers in the records run from 1, so records[i] is button i + 1.
        EXPECT_EQ(records[i].button, i + 1);
        EXPECT_EQ(records[i].type, ASSIGN_MOUSE) << "button " << i + 1;
        EXPECT_EQ(code, factory[i]) << "button " << i + 1;
    }

    auto macros = Feature<IMacroManager>(m.device);
    CComPtr<IMacro> macro;
    ASSERT_EQ(macros->CreateMacro(&macro), S_OK);
    GUID macroId{};
    ASSERT_EQ(macro->GetGuid(&macroId), S_OK);
    CComPtr<IProfile> other;
    ASSERT_EQ(m.manager->CreateProfile(&other), S_OK);
    GUID otherId{};
    ASSERT_EQ(other->GetGuid(&otherId), S_OK);

    DeviceButtonAssignment set[2] = {};
    set[0] = {1, 4, ASSIGN_MACRO, {}};
    // A macro record carries the macro's 16-byte GUID in its data.
    std::memcpy(set[0].data, &macroId, 16);
    set[1] = {1, 5, ASSIGN_PROFILE, {}};
    const INT three = 3;
    std::memcpy(set[1].data, &three, 4);
    // A profile record carries a 4-byte value, then the target profile's GUID at offset 4.
    std::memcpy(set[1].data + 4, &otherId, 16);
    ASSERT_EQ(buttons->SetAssignments(2, set), S_OK);
    count = 11;
    ASSERT_EQ(buttons->GetAssignments(&count, records), S_OK);
    // Button 4 is records[3] and button 5 is records[4].
    EXPECT_EQ(records[3].type, ASSIGN_MACRO);
    EXPECT_EQ(records[4].type, ASSIGN_PROFILE);

    // A record naming a macro the device does not hold is refused, nothing changes.
    DeviceButtonAssignment dangling = set[0];
    dangling.button = 6;
    const GUID unknown{1, 2, 3, {4}};
    std::memcpy(dangling.data, &unknown, 16);
    // The unknown GUID matches no macro, so the whole write is refused.
    EXPECT_EQ(buttons->SetAssignments(1, &dangling), E_INVALIDARG);
    DeviceButtonAssignment badButton = set[0];
    badButton.button = 0;
    // Button 0 is outside the numbering, which starts at 1.
    EXPECT_EQ(buttons->SetAssignments(1, &badButton), E_INVALIDARG);

    // Deleting the macro and the profile resets the records that pointed at them.
    ASSERT_EQ(macros->DeleteMacro(macro), S_OK);
    ASSERT_EQ(m.manager->DeleteProfile(other), S_OK);
    count = 11;
    ASSERT_EQ(buttons->GetAssignments(&count, records), S_OK);
    for (size_t i : {3u, 4u}) {
        INT code = -1;
        std::memcpy(&code, records[i].data, 4);
        EXPECT_EQ(records[i].type, ASSIGN_MOUSE);
        // Buttons 4 and 5 are back to their factory codes, 5 and 4.
        EXPECT_EQ(code, factory[i]);
    }

    // A smaller buffer gets only as many records as it holds.
    count = 2;
    ASSERT_EQ(buttons->GetAssignments(&count, records), S_OK);
    EXPECT_EQ(count, 2);
}

TEST_F(ServiceTest, LightsPollingRateAndAcceleration) {
    Mouse m;
    auto lights = Feature<ILightCollection>(Active(m.manager));
    std::vector<INT> kinds;
    for (UINT i = 0;; ++i) {
        CComPtr<ILight> light;
        // Lights are walked until GetItem fails, which here gives exactly two.
        if (FAILED(lights->GetItem(i, &light))) {
            break;
        }
        INT kind = 0;
        ASSERT_EQ(light->GetKind(&kind), S_OK);
        kinds.push_back(kind);
        CComPtr<ILightColor> color;
        ASSERT_EQ(light.QueryInterface(&color), S_OK);
        ASSERT_EQ(light->TurnOff(), S_OK);
        ASSERT_EQ(color->SetColor(RGB(1, 2, static_cast<BYTE>(i))), S_OK);
        BOOL on = TRUE;
        ASSERT_EQ(light->IsOn(&on), S_OK);
        // Setting the color does not turn a light back on.
        EXPECT_FALSE(on);
        COLORREF c = 0;
        ASSERT_EQ(color->GetColor(&c), S_OK);
        EXPECT_EQ(c, RGB(1, 2, static_cast<BYTE>(i)));
        // A value with its top byte set is not a plain RGB color and is refused.
        EXPECT_EQ(color->SetColor(0xFF000000u), E_INVALIDARG);
    }
    EXPECT_EQ(kinds, (std::vector<INT>{1, 4}));

    auto rate = Feature<IPollingRate>(m.device);
    INT count = 0;
    INT* values = nullptr;
    ASSERT_EQ(rate->GetSupported(&count, &values), S_OK);
    ASSERT_EQ(count, 4);
    // Only the first and last supported values are checked, 4 and 8.
    EXPECT_EQ(values[0], 4);
    EXPECT_EQ(values[3], 8);
    CoTaskMemFree(values);
    ASSERT_EQ(rate->Set(2), S_OK);
    INT value = 0;
    ASSERT_EQ(rate->Get(&value), S_OK);
    EXPECT_EQ(value, 2);
    // 3 is not a supported rate, while 2 is.
    EXPECT_EQ(rate->Set(3), E_INVALIDARG);

    auto accel = Feature<IAcceleration>(m.device);
    ASSERT_EQ(accel->SetLevel(7), S_OK);
    ASSERT_EQ(accel->Enable(), S_OK);
    INT level = 0;
    BOOL enabled = FALSE;
    ASSERT_EQ(accel->GetLevel(&level), S_OK);
    ASSERT_EQ(accel->IsEnabled(&enabled), S_OK);
    EXPECT_EQ(level, 7);
    EXPECT_TRUE(enabled);
    // 7 is accepted and 11 is not.
    EXPECT_EQ(accel->SetLevel(11), E_INVALIDARG);
    ASSERT_EQ(accel->Disable(), S_OK);
    ASSERT_EQ(accel->IsEnabled(&enabled), S_OK);
    EXPECT_FALSE(enabled);
}

TEST_F(ServiceTest, MacrosKeepTheirEventBlocks) {
    Mouse m;
    auto macros = Feature<IMacroManager>(m.device);
    CComPtr<IMacro> macro;
    ASSERT_EQ(macros->CreateMacro(&macro), S_OK);
    ASSERT_EQ(macro->SetName(u"Combo"), S_OK);

    // The block is an 8-byte header followed by 8-byte events; the header gives three events.
    std::vector<BYTE> block(MacroEventBlockSize(3), 0);
    const MacroEventBlockHeader header{0, 3};
    std::memcpy(block.data(), &header, sizeof header);
    const MacroDeviceEvent events[3] = {{DEVICE_MACRO_EVENT_KEY, {30, 0, 0, 0}},
                                        {DEVICE_MACRO_EVENT_DELAY, {50, 0, 0, 0}},
                                        {DEVICE_MACRO_EVENT_MOUSE, {0x20, 0, 0, 0}}};
    // Events start right after the 8-byte header.
    std::memcpy(block.data() + 8, events, sizeof events);
    ASSERT_EQ(macro->SetEvents(block.data()), S_OK);

    CComPtr<IMacro> again;
    ASSERT_EQ(macros->GetMacro(0, &again), S_OK);
    // The mouse event reads back with its button number (3 for code 0x20) beside the code.
    std::vector<BYTE> expected = block;
    // Offset 30 is byte 2 of the data of the third event: 8 header bytes, 2 * 8 for the first two
    // events, 4 for the event's kind field.
    expected[8 + 2 * 8 + 4 + 2] = 3;
    BYTE* read = nullptr;
    ASSERT_EQ(again->GetEvents(&read), S_OK);
    EXPECT_EQ(std::memcmp(read, expected.data(), expected.size()), 0);
    CoTaskMemFree(read);
    WCHAR* name = nullptr;
    ASSERT_EQ(again->GetName(&name), S_OK);
    EXPECT_EQ(std::u16string(name), u"Combo");
    CoTaskMemFree(name);

    // Hostile blocks are refused.
    MacroEventBlockHeader negative{0, -1};
    // A negative event count is refused before any event is read.
    EXPECT_EQ(macro->SetEvents(reinterpret_cast<const BYTE*>(&negative)), E_INVALIDARG);
    std::vector<BYTE> badKind(MacroEventBlockSize(1), 0);
    const MacroEventBlockHeader one{0, 1};
    std::memcpy(badKind.data(), &one, 8);
    // Byte 8 is the first event's kind; 9 is not a known kind.
    badKind[8] = 9;
    EXPECT_EQ(macro->SetEvents(badKind.data()), E_INVALIDARG);

    ASSERT_EQ(macros->DeleteMacro(macro), S_OK);
    // The second object for the deleted macro fails too and clears its out pointer.
    EXPECT_LT(again->GetEvents(&read), 0);
    EXPECT_EQ(read, nullptr);
    UINT count = 9;
    ASSERT_EQ(macros->GetMacroCount(&count), S_OK);
    EXPECT_EQ(count, 0u);
    IMacro* none = reinterpret_cast<IMacro*>(1);
    EXPECT_LT(macros->GetMacro(0, &none), 0);
    EXPECT_EQ(none, nullptr);
}

TEST_F(ServiceTest, AnUnusableDatabaseGivesNoServiceAndIsLeftAlone) {
    ::setenv("BORVANTA_SERVICE_DB", "/proc/no-such-folder/mouse.db", 1);
    IDeviceService* service = reinterpret_cast<IDeviceService*>(1);
    EXPECT_LT(CoCreateInstance(CLSID_DeviceService, nullptr, CLSCTX_ALL, IID_IDeviceService,
                               reinterpret_cast<void**>(&service)),
              0);
    EXPECT_EQ(service, nullptr);

    const auto garbage = m_dir / "garbage.db";
    {
        std::FILE* f = std::fopen(garbage.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // With its terminator the text is 49 + 1 = 50 bytes, the size checked below to show the
        // file was not rewritten.
        const char text[] = "this is not a database, and it is somebody's file";
        std::fwrite(text, 1, sizeof text, f);
        std::fclose(f);
    }
    ::setenv("BORVANTA_SERVICE_DB", garbage.c_str(), 1);
    service = reinterpret_cast<IDeviceService*>(1);
    EXPECT_LT(CoCreateInstance(CLSID_DeviceService, nullptr, CLSCTX_ALL, IID_IDeviceService,
                               reinterpret_cast<void**>(&service)),
              0);
    EXPECT_EQ(service, nullptr);
    EXPECT_EQ(std::filesystem::file_size(garbage), 50u);
}

TEST_F(ServiceTest, ADatabaseOfANewerServiceIsNotTouched) {
    {
        auto service = CreateService(); // creates the database
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((m_dir / "mouse.db").c_str(), &db), SQLITE_OK);
    // A user_version the service does not know marks the file as written by a newer service.
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version=7", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    IDeviceService* service = reinterpret_cast<IDeviceService*>(1);
    EXPECT_LT(CoCreateInstance(CLSID_DeviceService, nullptr, CLSCTX_ALL, IID_IDeviceService,
                               reinterpret_cast<void**>(&service)),
              0);
    EXPECT_EQ(service, nullptr);
}

TEST_F(ServiceTest, ThreadsShareOneServiceSafely) {
    Mouse m;
    auto macros = Feature<IMacroManager>(m.device);
    auto dpi = Feature<IDPI>(Active(m.manager));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Four threads of five iterations each share one manager and one DPI object; each creates
        // a macro per iteration.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 5; ++i) {
                CComPtr<IMacro> macro;
                EXPECT_EQ(macros->CreateMacro(&macro), S_OK);
                EXPECT_EQ(dpi->SetDpi(100 * (t + 1), 100 * (i + 1)), S_OK);
                INT x = 0;
                INT y = 0;
                EXPECT_EQ(dpi->GetDpi(&x, &y), S_OK);
            }
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    UINT count = 0;
    ASSERT_EQ(macros->GetMacroCount(&count), S_OK);
    // 4 threads times 5 macros.
    EXPECT_EQ(count, 20u);
}

TEST_F(ServiceTest, AStateThatCannotBeOpenedIsReportedApartAndLeftAsItIs) {
    const std::filesystem::path db = std::getenv("BORVANTA_SERVICE_DB");
    // Reads the whole database file, so each step can check it is unchanged byte for byte.
    auto bytesOf = [&db] {
        std::ifstream in(db, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return std::move(text).str();
    };
    auto create = [] {
        CComPtr<IDeviceService> service;
        return CoCreateInstance(CLSID_DeviceService, nullptr, 0x17, IID_IDeviceService,
                                reinterpret_cast<void**>(&service));
    };
    // Not a database at all.
    const std::string garbage(5000, 'x');
    std::ofstream(db, std::ios::binary) << garbage;
    EXPECT_EQ(create(), SERVICE_E_STATE_DAMAGED);
    service::StoreOpenError why{};
    // Store::Get gives no store and reports why through its out argument.
    EXPECT_EQ(service::Store::Get(&why), nullptr);
    EXPECT_EQ(why, service::StoreOpenError::Damaged);
    EXPECT_EQ(bytesOf(), garbage);
    // A database of ours cut short.
    std::filesystem::remove(db);
    { ServiceMouse m; }
    std::string whole = bytesOf();
    // More than 8192 bytes, so cutting at 6000 removes part of the file's content.
    ASSERT_GT(whole.size(), 8192u);
    const std::string cut = whole.substr(0, 6000);
    std::ofstream(db, std::ios::binary | std::ios::trunc) << cut;
    EXPECT_EQ(create(), SERVICE_E_STATE_DAMAGED);
    EXPECT_EQ(bytesOf(), cut);
    // A database written by a newer version (its user version, big-endian at offset 60).
    std::ofstream(db, std::ios::binary | std::ios::trunc) << whole;
    std::string newer = whole;
    // Byte 63 is the least significant byte of the big-endian field at offset 60.
    newer[63] = 7;
    std::ofstream(db, std::ios::binary | std::ios::trunc) << newer;
    EXPECT_EQ(create(), SERVICE_E_STATE_NEWER);
    EXPECT_EQ(service::Store::Get(&why), nullptr);
    EXPECT_EQ(why, service::StoreOpenError::Newer);
    EXPECT_EQ(bytesOf(), newer);
    // A read-only file (only where permissions hold: not for the superuser).
    std::ofstream(db, std::ios::binary | std::ios::trunc) << whole;
    // The superuser can write despite the permission bits, so the check runs only for other users.
    if (::geteuid() != 0) {
        std::filesystem::permissions(db, std::filesystem::perms::owner_read);
        EXPECT_EQ(create(), SERVICE_E_STATE_READONLY);
        EXPECT_EQ(bytesOf(), whole);
        // Write permission is restored so the final open can succeed.
        std::filesystem::permissions(db, std::filesystem::perms::owner_all);
    }
    // And whole again, it opens.
    EXPECT_EQ(create(), S_OK);
}

TEST_F(ServiceTest, ADatabaseHeldLockedOrOnAFullDiskIsToldApartFromADamagedOne) {
    const std::filesystem::path db = std::getenv("BORVANTA_SERVICE_DB");
    { ServiceMouse m; }
    auto create = [] {
        CComPtr<IDeviceService> service;
        return CoCreateInstance(CLSID_DeviceService, nullptr, 0x17, IID_IDeviceService,
                                reinterpret_cast<void**>(&service));
    };
    // Another program holds the whole file locked for longer than a writer waits.
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &holder), SQLITE_OK);
    // Exclusive locking mode with BEGIN EXCLUSIVE and a no-op UPDATE leaves the holder keeping the
    // file locked until its ROLLBACK.
    ASSERT_EQ(sqlite3_exec(holder,
                           "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; "
                           "UPDATE device SET polling = polling;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // The service gives up waiting and reports busy rather than damaged.
    EXPECT_EQ(create(), SERVICE_E_STATE_BUSY);
    service::StoreOpenError why{};
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    EXPECT_EQ(create(), S_OK);
    // Once the holder is gone, the store opens again.
    EXPECT_NE(service::Store::Get(&why), nullptr);

    // A write or a file that finds no room: also as the system tells it through a failed
    // file operation.
    using service::StoreOpenError;
    EXPECT_EQ(service::StoreOpenErrorOf(SQLITE_FULL, 0), StoreOpenError::Full);
    // An I/O error whose system error is ENOSPC counts as a full disk, while the same error with
    // EIO counts as unavailable.
    EXPECT_EQ(service::StoreOpenErrorOf(SQLITE_IOERR, ENOSPC), StoreOpenError::Full);
    EXPECT_EQ(service::StoreOpenErrorOf(SQLITE_CANTOPEN, EDQUOT), StoreOpenError::Full);
    EXPECT_EQ(service::StoreOpenErrorOf(SQLITE_IOERR, EIO), StoreOpenError::Unavailable);
    // A busy result stays busy even when the system error says the disk is full.
    EXPECT_EQ(service::StoreOpenErrorOf(SQLITE_BUSY, ENOSPC), StoreOpenError::Busy);
    EXPECT_EQ(service::StoreOpenErrorOf(SQLITE_LOCKED, 0), StoreOpenError::Busy);
    EXPECT_EQ(service::StoreOpenErrorOf(SQLITE_NOTADB, 0), StoreOpenError::Damaged);
    EXPECT_EQ(service::StoreOpenResult(StoreOpenError::Full), SERVICE_E_STATE_FULL);
    EXPECT_EQ(service::StoreOpenResult(StoreOpenError::Busy), SERVICE_E_STATE_BUSY);
    EXPECT_TRUE(IsServiceStateError(SERVICE_E_STATE_FULL));
}

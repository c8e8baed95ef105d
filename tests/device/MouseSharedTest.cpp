// One mouse, several programs: two clients of the service (two device objects on one
// database, or a second process) and the mouse's own buttons change the mouse while a
// configuration is open. What the user changed in it wins when written; what the user did
// not touch follows the mouse; a write that cannot do all it was asked says so and keeps it.

#include "DeviceTestPeers.h"

#include "platform/base/Path.h"
#include "platform/base/WideChar.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace devicetest {
namespace {

class MouseSharedTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        SetExeFolder(m_dir);
    }
};

MacroEventList Delays(std::initializer_list<INT> ms) {
    MacroEventList events;
    for (const INT m : ms) {
        events.push_back({MACRO_EVENT_DELAY, m, 0});
    }
    return events;
}

// What the mouse does on a configuration button of a device profile, in the configuration's
// terms.
ButtonAssignment MouseButton(const CMouse& mouse, IProfile* profile, ButtonId button) {
    return mouse.GetCodeTables().AssignmentFromDevice(
        DeviceButton(profile, DeviceNumberOf(mouse, button)));
}

// The logo light's colour of a device profile.
COLORREF LogoColour(IProfile* profile) {
    auto lights = Direct::Feature<ILightCollection>(profile);
    COLORREF logo = 0;
    for (UINT i = 0;; ++i) {
        CComPtr<ILight> light;
        if (FAILED(lights->GetItem(i, &light))) {
            break;
        }
        INT kind = 0;
        CComPtr<ILightColor> colour;
        if (SUCCEEDED(light->GetKind(&kind)) && kind == LIGHT_KIND_LOGO &&
            SUCCEEDED(light.QueryInterface(&colour))) {
            colour->GetColor(&logo);
        }
    }
    return logo;
}

CComPtr<IProfile> DeviceProfile(Direct& direct, const GUID& guid) {
    CComPtr<IProfile> profile;
    direct.Feature<IProfileManager>()->GetProfileByGuid(guid, &profile);
    return profile;
}

TEST_F(MouseSharedTest, WhatTheUserDeletedGoesFirstAndAMacrosOnlyWriteGivesButtonsTheirMacro) {
    Direct direct;
    // The mouse holds as many macros as it can.
    for (UINT i = 0; i < DEVICE_MAX_MACROS; ++i) {
        const std::u16string name = std::u16string(u"M") +
                                    std::u16string(1, static_cast<char16_t>(u'A' + i / 26)) +
                                    std::u16string(1, static_cast<char16_t>(u'a' + i % 26));
        MakeDeviceMacro(direct, name.c_str());
    }
    CBorvantaConfig config;
    CMouse mouse;
    OpenAndRead(mouse, config);
    ASSERT_EQ(config.GetMacroCount(), static_cast<INT>(DEVICE_MAX_MACROS));
    IMouseProfile* first = config.GetActiveProfile();
    // A button names a macro made earlier and still empty: the mouse keeps the button's
    // function, and that is no failure.
    config.CreateMacro(u"Fire", nullptr);
    config.SetButtonAssignment(4, ButtonAssignment::WithName(ASSIGNMENT_MACRO_NAME, u"Fire"),
                               first);
    const ButtonAssignment before = MouseButton(mouse, direct.Profile(0), 4);
    ASSERT_TRUE(WriteAndWait(mouse, config, SECTION_BUTTONS | SECTION_MACROS));
    EXPECT_EQ(MouseButton(mouse, direct.Profile(0), 4), before);

    // The user deletes one macro and records "Fire"; only the macros are pending. The
    // deletion makes the room, the macro is stored, and the button plays it.
    config.DeleteMacro(config.GetMacro(0, nullptr), nullptr);
    config.FindMacroByName(u"Fire", nullptr)->SetEvents(Delays({30, 40}));
    EXPECT_TRUE(WriteAndWait(mouse, config, SECTION_MACROS));
    EXPECT_EQ(mouse.GetLastWriteProblems(), 0u);
    EXPECT_EQ(direct.MacroCount(), DEVICE_MAX_MACROS);
    const GUID fire = config.FindMacroByName(u"Fire", nullptr)->GetGuid();
    ASSERT_FALSE(IsEqualGUID(fire, GUID_NULL));
    EXPECT_EQ(MacroOf(DeviceButton(direct.Profile(0), DeviceNumberOf(mouse, 4))), fire);
}

TEST_F(MouseSharedTest, AFullMouseIsToldTheRestIsWrittenAndWhatFailedStaysPending) {
    Direct direct;
    for (UINT i = 1; i < DEVICE_MAX_MACROS; ++i) {
        MakeDeviceMacro(direct, (std::u16string(u"M") +
                                 std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) +
                                 std::u16string(1, static_cast<char16_t>(u'A' + i / 10)))
                                    .c_str());
    }
    for (UINT i = 2; i < DEVICE_MAX_PROFILES; ++i) {
        MakeDeviceProfile(
            direct,
            (std::u16string(u"P") + std::u16string(1, static_cast<char16_t>(u'0' + i))).c_str());
    }
    CBorvantaConfig config;
    CMouse mouse;
    OpenAndRead(mouse, config);
    // Another client fills the mouse: the last macro and the last profile.
    const GUID theirMacro = MakeDeviceMacro(direct, u"Theirs");
    const CComPtr<IProfile> theirProfile = MakeDeviceProfile(direct, u"TheirProfile");
    ASSERT_EQ(direct.MacroCount(), DEVICE_MAX_MACROS);
    ASSERT_EQ(direct.ProfileCount(), DEVICE_MAX_PROFILES);

    // The user here makes a macro and a profile, and changes the polling rate.
    CMacro* mine = config.CreateMacro(u"Mine", nullptr);
    mine->SetEvents(Delays({25}));
    IMouseProfile* added = config.AddProfile(u"Added");
    config.SetPollingRate(2, nullptr);
    EXPECT_FALSE(WriteAndWait(mouse, config, SECTION_ALL));
    EXPECT_EQ(mouse.GetLastWriteProblems(),
              WRITE_PROBLEM_MACROS_FULL | WRITE_PROBLEM_PROFILES_FULL);
    INT rate = 0;
    ASSERT_EQ(direct.Feature<IPollingRate>()->Get(&rate), S_OK);
    EXPECT_EQ(rate, 1); // the rest was written
    EXPECT_TRUE(IsEqualGUID(mine->GetGuid(), GUID_NULL));
    EXPECT_TRUE(IsEqualGUID(GuidOf(added), GUID_NULL));

    // Once the other client makes room, the same write stores both and tells nothing.
    CComPtr<IMacro> theirs;
    ASSERT_EQ(direct.Feature<IMacroManager>()->GetMacroByGuid(theirMacro, &theirs), S_OK);
    ASSERT_EQ(direct.Feature<IMacroManager>()->DeleteMacro(theirs), S_OK);
    ASSERT_EQ(direct.Feature<IProfileManager>()->DeleteProfile(theirProfile), S_OK);
    EXPECT_TRUE(WriteAndWait(mouse, config, SECTION_ALL));
    EXPECT_EQ(mouse.GetLastWriteProblems(), 0u);
    EXPECT_FALSE(IsEqualGUID(mine->GetGuid(), GUID_NULL));
    EXPECT_FALSE(IsEqualGUID(GuidOf(added), GUID_NULL));
}

TEST_F(MouseSharedTest, ButtonsFollowWhatTheUserChangedAfterAnotherProgramRemovedIt) {
    Direct direct;
    MakeDeviceProfile(direct, u"Second");
    const GUID fire = MakeDeviceMacro(direct, u"Fire");
    CBorvantaConfig config;
    CMouse mouse;
    OpenAndRead(mouse, config);
    IMouseProfile* first = config.GetProfile(0);
    IMouseProfile* second = config.GetProfile(1);
    const GUID oldSecond = GuidOf(second);
    config.SetButtonAssignment(4, ButtonAssignment::WithGuid(ASSIGNMENT_MACRO, fire), first);
    config.SetButtonAssignment(5, ButtonAssignment::WithGuid(ASSIGNMENT_PROFILE, oldSecond), first);
    ASSERT_TRUE(WriteAndWait(mouse, config, SECTION_BUTTONS));

    // Another process removes both; the user here then changes each of them.
    ASSERT_EQ(Helper("delete-macro", "Fire"), 0);
    ASSERT_EQ(Helper("delete-profile", "Second"), 0);
    CMacro* macro = config.FindMacroByGuid(fire, nullptr);
    macro->SetEvents(Delays({70, 80}));
    config.SetLogoLightColor(RGB(1, 2, 3), second);

    // A write of the macros alone stores "Fire" anew, and the mouse's button follows it.
    EXPECT_TRUE(WriteAndWait(mouse, config, SECTION_MACROS));
    const GUID newFire = macro->GetGuid();
    EXPECT_FALSE(IsEqualGUID(newFire, fire));
    ButtonAssignment shown;
    config.GetButtonAssignment(shown, 4, first);
    EXPECT_EQ(shown.GetGuid(), newFire);
    EXPECT_EQ(MacroOf(DeviceButton(DeviceProfile(direct, GuidOf(first)), DeviceNumberOf(mouse, 4))),
              newFire);

    // A write of the sensitivity stores "Second" anew with every section of it, and the
    // button naming it follows.
    EXPECT_TRUE(WriteAndWait(mouse, config, SECTION_SENSITIVITY));
    const GUID newSecond = GuidOf(second);
    EXPECT_FALSE(IsEqualGUID(newSecond, oldSecond));
    EXPECT_EQ(
        ProfileOf(DeviceButton(DeviceProfile(direct, GuidOf(first)), DeviceNumberOf(mouse, 5))),
        newSecond);
    const COLORREF logo = LogoColour(DeviceProfile(direct, newSecond));
    EXPECT_EQ(logo, RGB(1, 2, 3));
    CStringArray names;
    EXPECT_FALSE(mouse.TakeRemovedElsewhere(&config, names));
}

TEST_F(MouseSharedTest, WhatAnotherConfigurationDeletedStaysDeletedUnlessChangedHere) {
    Direct direct;
    MakeDeviceProfile(direct, u"Second");
    MakeDeviceMacro(direct, u"M08");
    const GUID m37 = MakeDeviceMacro(direct, u"M37");
    const GUID keep = MakeDeviceMacro(direct, u"Keep");
    {
        CBorvantaConfig setup;
        CMouse mouse;
        OpenAndRead(mouse, setup);
        setup.SetButtonAssignment(4, ButtonAssignment::WithGuid(ASSIGNMENT_MACRO, m37),
                                  setup.GetProfile(0));
        setup.SetButtonAssignment(6, ButtonAssignment::WithName(ASSIGNMENT_MACRO_NAME, u"M08"),
                                  setup.GetProfile(0));
        ASSERT_TRUE(WriteAndWait(mouse, setup, SECTION_BUTTONS));
    }
    // Two configurations open on one mouse.
    CBorvantaConfig a;
    CMouse mouseA;
    OpenAndRead(mouseA, a);
    CBorvantaConfig b;
    CMouse mouseB;
    OpenAndRead(mouseB, b);
    IMouseProfile* aFirst = a.GetProfile(0);
    // A keeps a button naming "M08" by name (as the window sets it).
    a.SetButtonAssignment(6, ButtonAssignment::WithName(ASSIGNMENT_MACRO_NAME, u"M08"), aFirst);
    ASSERT_TRUE(WriteAndWait(mouseA, a, SECTION_BUTTONS));

    // B deletes M08, M37 and the profile "Second", and applies.
    b.DeleteMacro(b.FindMacroByName(u"M08", nullptr), nullptr);
    b.DeleteMacro(b.FindMacroByName(u"M37", nullptr), nullptr);
    b.DeleteProfile(b.GetProfile(1));
    ASSERT_TRUE(WriteAndWait(mouseB, b, SECTION_ALL));
    ASSERT_EQ(DeviceMacroGuids(direct), std::vector<GUID>{keep});

    // A changes one delay of another macro and applies the macros, then everything: nothing
    // B deleted comes back, and neither write fails.
    a.FindMacroByName(u"Keep", nullptr)->SetEvents(Delays({55}));
    EXPECT_TRUE(WriteAndWait(mouseA, a, SECTION_MACROS));
    EXPECT_EQ(DeviceMacroGuids(direct), std::vector<GUID>{keep});
    EXPECT_TRUE(WriteAndWait(mouseA, a, SECTION_ALL));
    EXPECT_EQ(DeviceMacroGuids(direct), std::vector<GUID>{keep});
    EXPECT_EQ(direct.ProfileCount(), 1u);
    CComPtr<IMacro> kept;
    ASSERT_EQ(direct.Feature<IMacroManager>()->GetMacroByGuid(keep, &kept), S_OK);
    BYTE* block = nullptr;
    ASSERT_EQ(kept->GetEvents(&block), S_OK);
    std::span<const MacroDeviceEvent> events;
    ASSERT_TRUE(GetMacroEventBlockEvents(block, events));
    ASSERT_EQ(events.size(), 1u);
    INT ms = 0;
    std::memcpy(&ms, events[0].data, sizeof ms);
    EXPECT_EQ(ms, 55);
    CoTaskMemFree(block);

    // A's configuration drops them once, and its buttons that named them show what the
    // mouse does now.
    CStringArray names;
    ASSERT_TRUE(mouseA.TakeRemovedElsewhere(&a, names));
    std::vector<std::u16string> told;
    for (INT_PTR i = 0; i < names.GetSize(); ++i) {
        told.emplace_back(names[i].GetString());
    }
    std::sort(told.begin(), told.end());
    EXPECT_EQ(told, (std::vector<std::u16string>{u"M08", u"M37", u"Second"}));
    EXPECT_EQ(a.GetMacroCount(), 1);
    EXPECT_EQ(a.GetProfileCount(), 1);
    const CComPtr<IProfile> firstOnMouse = direct.Profile(0);
    for (const ButtonId button : {4, 6}) {
        ButtonAssignment shown;
        a.GetButtonAssignment(shown, button, aFirst);
        EXPECT_EQ(shown, MouseButton(mouseA, firstOnMouse, button)) << button;
        EXPECT_NE(shown.kind, ASSIGNMENT_MACRO) << button;
        EXPECT_NE(shown.kind, ASSIGNMENT_MACRO_NAME) << button;
    }
    EXPECT_FALSE(mouseA.TakeRemovedElsewhere(&a, names));
    EXPECT_TRUE(WriteAndWait(mouseA, a, SECTION_ALL));
    EXPECT_EQ(DeviceMacroGuids(direct), std::vector<GUID>{keep});
    EXPECT_EQ(direct.ProfileCount(), 1u);
}

TEST_F(MouseSharedTest, WhatAnotherConfigurationChangedInWhatIsLeftAloneHereStays) {
    Direct direct;
    MakeDeviceProfile(direct, u"Second");
    const GUID theirs = MakeDeviceMacro(direct, u"Theirs");
    MakeDeviceMacro(direct, u"Mine");
    CBorvantaConfig a;
    CMouse mouseA;
    OpenAndRead(mouseA, a);
    CBorvantaConfig b;
    CMouse mouseB;
    OpenAndRead(mouseB, b);
    // B renames "Second", gives it another logo colour and another macro's events.
    IMouseProfile* bSecond = b.GetProfile(1);
    b.RenameProfile(bSecond, u"Renamed");
    b.SetLogoLightColor(RGB(9, 8, 7), b.GetProfile(1));
    b.FindMacroByGuid(theirs, nullptr)->SetEvents(Delays({90, 91}));
    ASSERT_TRUE(WriteAndWait(mouseB, b, SECTION_ALL));

    // A changes its first profile's logo colour and its own macro, and writes everything.
    a.SetLogoLightColor(RGB(1, 1, 1), a.GetProfile(0));
    a.FindMacroByName(u"Mine", nullptr)->SetEvents(Delays({5}));
    EXPECT_TRUE(WriteAndWait(mouseA, a, SECTION_ALL));
    const CComPtr<IProfile> second = direct.Profile(1);
    EXPECT_EQ(Direct::NameOf(second), u"Renamed");
    EXPECT_EQ(LogoColour(second), RGB(9, 8, 7));
    EXPECT_EQ(LogoColour(direct.Profile(0)), RGB(1, 1, 1));
    CComPtr<IMacro> macro;
    ASSERT_EQ(direct.Feature<IMacroManager>()->GetMacroByGuid(theirs, &macro), S_OK);
    BYTE* block = nullptr;
    ASSERT_EQ(macro->GetEvents(&block), S_OK);
    std::span<const MacroDeviceEvent> events;
    EXPECT_TRUE(GetMacroEventBlockEvents(block, events));
    EXPECT_EQ(events.size(), 2u);
    CoTaskMemFree(block);

    // What A changes there afterwards wins (last explicit action).
    a.SetLogoLightColor(RGB(2, 2, 2), a.GetProfile(1));
    EXPECT_TRUE(WriteAndWait(mouseA, a, SECTION_LIGHTS));
    EXPECT_EQ(LogoColour(direct.Profile(1)), RGB(2, 2, 2));
}

TEST_F(MouseSharedTest, AnActiveProfileAnotherProgramRemovedGivesWayToTheMousesActiveOne) {
    Direct direct;
    const CComPtr<IProfile> second = MakeDeviceProfile(direct, u"Second");
    CBorvantaConfig config;
    CMouse mouse;
    OpenAndRead(mouse, config);
    ASSERT_EQ(config.GetActiveProfile(), config.GetProfile(0));
    // Another program makes "Second" active and deletes the first profile.
    auto manager = direct.Feature<IProfileManager>();
    ASSERT_EQ(manager->SetActiveProfile(second), S_OK);
    ASSERT_EQ(manager->DeleteProfile(direct.Profile(0)), S_OK);

    config.SetPollingRate(0, nullptr);
    EXPECT_TRUE(WriteAndWait(mouse, config, SECTION_POLLING_RATE));
    EXPECT_EQ(direct.ProfileCount(), 1u);
    CStringArray names;
    ASSERT_TRUE(mouse.TakeRemovedElsewhere(&config, names));
    ASSERT_EQ(names.GetSize(), 1);
    EXPECT_EQ(names[0], CString(u"Profile 1"));
    ASSERT_EQ(config.GetProfileCount(), 1);
    EXPECT_EQ(GuidOf(config.GetActiveProfile()), Direct::GuidOf(second));
    EXPECT_TRUE(WriteAndWait(mouse, config, SECTION_ALL));
    EXPECT_EQ(direct.ProfileCount(), 1u);
    EXPECT_EQ(direct.ActiveGuid(), Direct::GuidOf(second));
}

TEST_F(MouseSharedTest, TheShowProfileNameSwitchOfEveryProfileBringsNoRemovedProfileBack) {
    Direct direct;
    const CComPtr<IProfile> second = MakeDeviceProfile(direct, u"Second");
    CBorvantaConfig config;
    CMouse mouse;
    OpenAndRead(mouse, config);
    ASSERT_EQ(config.GetProfileCount(), 2);
    // Another program deletes "Second"; the user flips the profiles page's switch, which the
    // configuration sets on every profile, and applies the profiles.
    ASSERT_EQ(direct.Feature<IProfileManager>()->DeleteProfile(second), S_OK);
    const BYTE wanted = config.GetShowProfileOsd(config.GetProfile(0)) != 0 ? 0 : 1;
    config.SetShowProfileOsdAll(wanted);
    EXPECT_TRUE(WriteAndWait(mouse, config, 0x07));
    EXPECT_EQ(direct.ProfileCount(), 1u);
    CStringArray names;
    ASSERT_TRUE(mouse.TakeRemovedElsewhere(&config, names));
    ASSERT_EQ(names.GetSize(), 1);
    EXPECT_EQ(names[0], CString(u"Second"));
    EXPECT_EQ(config.GetProfileCount(), 1);
    // The switch itself reached the profile that is left.
    CBorvantaConfig reread;
    CMouse reader;
    OpenAndRead(reader, reread);
    ASSERT_EQ(reread.GetProfileCount(), 1);
    EXPECT_EQ(reread.GetShowProfileOsd(reread.GetProfile(0)), wanted);
}

TEST_F(MouseSharedTest, WhatAnotherProgramRemovedIsNamedInTheOrderTheWindowListsIt) {
    Direct direct;
    std::vector<GUID> made;
    for (const WCHAR* name : {u"M1", u"M2", u"M3", u"M4", u"M5", u"M6", u"M7"}) {
        made.push_back(MakeDeviceMacro(direct, name));
    }
    CBorvantaConfig config;
    CMouse mouse;
    OpenAndRead(mouse, config);
    ASSERT_EQ(config.GetMacroCount(), 7);
    // Another program deletes all but the fourth, the last first.
    auto manager = direct.Feature<IMacroManager>();
    for (size_t i = made.size(); i-- > 0;) {
        CComPtr<IMacro> macro;
        if (i != 3 && SUCCEEDED(manager->GetMacroByGuid(made[i], &macro))) {
            ASSERT_EQ(manager->DeleteMacro(macro), S_OK);
        }
    }
    config.SetPollingRate(0, nullptr);
    EXPECT_TRUE(WriteAndWait(mouse, config, SECTION_MACROS | SECTION_POLLING_RATE));
    CStringArray names;
    ASSERT_TRUE(mouse.TakeRemovedElsewhere(&config, names));
    std::vector<std::u16string> told;
    for (INT_PTR i = 0; i < names.GetSize(); ++i) {
        told.emplace_back(names[i].GetString());
    }
    EXPECT_EQ(told, (std::vector<std::u16string>{u"M1", u"M2", u"M3", u"M5", u"M6", u"M7"}));
    ASSERT_EQ(config.GetMacroCount(), 1);
    EXPECT_EQ(std::u16string(config.GetMacro(0, nullptr)->GetName()), u"M4");
}

TEST_F(MouseSharedTest, AStageChosenOnTheMouseIsNotPutBackButOneChosenHereIs) {
    Direct direct;
    CBorvantaConfig config;
    CMouse mouse;
    OpenAndRead(mouse, config);
    IMouseProfile* profile = config.GetActiveProfile();
    auto dpi = Direct::Feature<IDPI>(direct.Profile(0));
    INT stage = 0;
    ASSERT_EQ(dpi->GetActiveStage(&stage), S_OK);
    ASSERT_EQ(config.GetActiveStage(profile), stage);

    // The mouse's stage button, then the user here ticks only "show profile name".
    ASSERT_EQ(RunProgram({BORVANTA_MOUSECTL, "dpi-up"}), 0);
    INT x = 0;
    INT y = 0;
    ASSERT_EQ(dpi->GetDpi(&x, &y), S_OK);
    config.SetShowProfileOsdAll(config.GetShowProfileOsd(profile) != 0 ? 0 : 1);
    ASSERT_TRUE(
        WriteAndWait(mouse, config, SECTION_BUTTONS | SECTION_LIGHTS | SECTION_SENSITIVITY));
    INT after = 0;
    ASSERT_EQ(dpi->GetActiveStage(&after), S_OK);
    EXPECT_EQ(after, stage + 1);
    INT afterX = 0;
    INT afterY = 0;
    ASSERT_EQ(dpi->GetDpi(&afterX, &afterY), S_OK);
    EXPECT_EQ(afterX, x);
    EXPECT_EQ(afterY, y);

    // A stage value the user changes here is written; so is a stage the user chooses here.
    config.SetStageDpi(5, 5000, profile);
    config.SetStageDpiX(5, 5000, profile);
    config.SetStageDpiY(5, 5000, profile);
    config.SetActiveStage(1, profile);
    config.SetDpi(config.GetStageDpi(1, profile), profile);
    ASSERT_TRUE(WriteAndWait(mouse, config, SECTION_SENSITIVITY));
    ASSERT_EQ(dpi->GetActiveStage(&after), S_OK);
    EXPECT_EQ(after, 1);
    INT count = 0;
    DeviceDpiStage* stages = nullptr;
    ASSERT_EQ(dpi->GetStages(&count, &stages), S_OK);
    ASSERT_GE(count, 5);
    EXPECT_EQ(stages[4].x, 5000);
    CoTaskMemFree(stages);
}

// Another program's events for a macro: delays of these lengths.
void SetDelays(IMacro* macro, std::initializer_list<INT> ms) {
    std::vector<BYTE> block(MacroEventBlockSize(static_cast<INT>(ms.size())), 0);
    const MacroEventBlockHeader header{0, static_cast<INT>(ms.size())};
    std::memcpy(block.data(), &header, sizeof header);
    size_t at = sizeof header;
    for (const INT m : ms) {
        MacroDeviceEvent delay{DEVICE_MACRO_EVENT_DELAY, {}};
        std::memcpy(delay.data, &m, sizeof m);
        std::memcpy(block.data() + at, &delay, sizeof delay);
        at += sizeof delay;
    }
    ASSERT_EQ(macro->SetEvents(block.data()), S_OK);
}

void SetSwitch(IProfile* profile, WORD mask, bool on) {
    auto properties = Direct::Feature<IProfileProperties>(profile);
    const ProfileSwitchWrite record{mask, static_cast<WORD>(on ? 1 : 0)};
    ASSERT_EQ(properties->SetProperty(PROFILE_PROP_SWITCHES, &record, 0, sizeof record, 0), S_OK);
}

void SetProgram(IProfile* profile, const WCHAR* name) {
    auto properties = Direct::Feature<IProfileProperties>(profile);
    WCHAR program[128] = {};
    std::memcpy(program, name, std::char_traits<char16_t>::length(name) * sizeof(WCHAR));
    ASSERT_EQ(properties->SetProperty(PROFILE_PROP_PROGRAM, program, 0, sizeof program, 0), S_OK);
}

// The stages of a device profile with one changed.
void SetStage(IProfile* profile, INT stage, INT value) {
    auto dpi = Direct::Feature<IDPI>(profile);
    INT count = 0;
    DeviceDpiStage* raw = nullptr;
    ASSERT_EQ(dpi->GetStages(&count, &raw), S_OK);
    std::vector<DeviceDpiStage> stages(raw, raw + count);
    CoTaskMemFree(raw);
    ASSERT_LE(stage, count);
    stages[static_cast<size_t>(stage - 1)] = {value, value};
    ASSERT_EQ(dpi->SetStages(count, stages.data()), S_OK);
}

void SetStageHere(IMouseConfig& config, IMouseProfile* profile, LONG stage, LONG value) {
    config.SetStageSeparateXY(stage, 0, profile);
    config.SetStageDpi(stage, value, profile);
    config.SetStageDpiX(stage, value, profile);
    config.SetStageDpiY(stage, value, profile);
}

CComPtr<ILight> Light(IProfile* profile, INT kind) {
    auto lights = Direct::Feature<ILightCollection>(profile);
    for (UINT i = 0;; ++i) {
        CComPtr<ILight> light;
        INT k = 0;
        if (FAILED(lights->GetItem(i, &light))) {
            return {};
        }
        if (SUCCEEDED(light->GetKind(&k)) && k == kind) {
            return light;
        }
    }
}

TEST_F(MouseSharedTest, EachFieldChangedHereIsWrittenAloneAndWhatAnotherProgramChangedStays) {
    Direct direct;
    const CComPtr<IProfile> second = MakeDeviceProfile(direct, u"Second");
    const GUID one = MakeDeviceMacro(direct, u"One");
    const GUID two = MakeDeviceMacro(direct, u"Two");
    CBorvantaConfig config;
    CMouse mouse;
    OpenAndRead(mouse, config);
    IMouseProfile* mineFirst = config.GetProfile(0);
    IMouseProfile* mineSecond = config.GetProfile(1);
    const CComPtr<IProfile> first = direct.Profile(0);
    const ButtonAssignment off{ASSIGNMENT_BUTTON_OFF};
    const ButtonAssignment universal{ASSIGNMENT_UNIVERSAL_SCROLLING};
    auto buttons = Direct::Feature<IButtonAssignments>(first);
    auto acceleration = direct.Feature<IAcceleration>();
    auto macros = direct.Feature<IMacroManager>();
    CComPtr<IMacro> macroOne;
    CComPtr<IMacro> macroTwo;
    ASSERT_EQ(macros->GetMacroByGuid(one, &macroOne), S_OK);
    ASSERT_EQ(macros->GetMacroByGuid(two, &macroTwo), S_OK);

    // Another program changes field F of each part; the user here changes field G of it.
    ASSERT_EQ(first->SetName(u"Office"), S_OK); // name / program and switching
    mineFirst->SetExeName(u"xlogo");
    config.SetAutoSwitch(mineFirst, 1);
    SetProgram(second, u"xclock"); // program and switching / name
    SetSwitch(second, PROFILE_SWITCH_AUTO, true);
    mineSecond = config.RenameProfile(mineSecond, u"Play");
    ASSERT_NE(mineSecond, nullptr);
    SetSwitch(first, PROFILE_SWITCH_DPI_OSD, true); // a switch / the other switch
    config.SetShowProfileOsdAll(config.GetShowProfileOsd(mineFirst) != 0 ? 0 : 1);
    const BYTE nameOsd = config.GetShowProfileOsd(mineFirst);
    SetStage(first, 2, 1600); // stage / stage
    SetStageHere(config, mineFirst, 1, 900);
    SetStage(first, 3, 2000); // the same stage on both sides: the user's stays
    SetStageHere(config, mineFirst, 3, 2400);
    const DeviceButtonAssignment record = mouse.GetCodeTables().AssignmentToDevice(off, 5);
    ASSERT_EQ(buttons->SetAssignments(1, &record), S_OK); // button / button
    config.SetButtonAssignment(3, universal, mineFirst);
    CComPtr<ILightColor> logo; // light / light
    ASSERT_EQ(Light(first, LIGHT_KIND_LOGO).QueryInterface(&logo), S_OK);
    ASSERT_EQ(logo->SetColor(RGB(0, 0, 200)), S_OK);
    config.SetScrollLightOn(config.GetScrollLightOn(mineFirst) != 0 ? 0 : 1, mineFirst);
    const BYTE scrollOn = config.GetScrollLightOn(mineFirst);
    SetDelays(macroOne, {11, 12, 13}); // events / name
    config.FindMacroByGuid(one, nullptr)->SetName(u"MyOne");
    ASSERT_EQ(macroTwo->SetName(u"Deux"), S_OK); // name / events
    config.FindMacroByGuid(two, nullptr)->SetEvents(Delays({70, 80}));
    ASSERT_EQ(acceleration->SetLevel(3), S_OK); // acceleration level / switch
    config.SetAccelerationEnabled(1, nullptr);
    ASSERT_EQ(acceleration->Disable(), S_OK);

    EXPECT_TRUE(WriteAndWait(mouse, config, SECTION_ALL));

    CBorvantaConfig held;
    CMouse reader;
    OpenAndRead(reader, held);
    IMouseProfile* heldFirst = held.FindProfileByGuid(GuidOf(mineFirst));
    IMouseProfile* heldSecond = held.FindProfileByGuid(GuidOf(mineSecond));
    ASSERT_NE(heldFirst, nullptr);
    ASSERT_NE(heldSecond, nullptr);
    EXPECT_EQ(std::u16string(heldFirst->GetName()), u"Office");
    EXPECT_EQ(std::u16string(heldFirst->GetExeName()), u"xlogo");
    EXPECT_EQ(held.GetAutoSwitch(heldFirst), 1);
    EXPECT_EQ(held.GetShowDpiOsd(heldFirst), 1);
    EXPECT_EQ(held.GetShowProfileOsd(heldFirst), nameOsd);
    EXPECT_EQ(std::u16string(heldSecond->GetName()), u"Play");
    EXPECT_EQ(std::u16string(heldSecond->GetExeName()), u"xclock");
    EXPECT_EQ(held.GetAutoSwitch(heldSecond), 1);
    EXPECT_EQ(held.GetStageDpi(1, heldFirst), 900);
    EXPECT_EQ(held.GetStageDpi(2, heldFirst), 1600);
    EXPECT_EQ(held.GetStageDpi(3, heldFirst), 2400);
    ButtonAssignment button;
    held.GetButtonAssignment(button, 5, heldFirst);
    EXPECT_EQ(button.kind, ASSIGNMENT_BUTTON_OFF);
    held.GetButtonAssignment(button, 3, heldFirst);
    EXPECT_EQ(button.kind, ASSIGNMENT_UNIVERSAL_SCROLLING);
    EXPECT_EQ(held.GetLogoLightColor(heldFirst), RGB(0, 0, 200));
    EXPECT_EQ(held.GetScrollLightOn(heldFirst), scrollOn);
    const CMacro* heldOne = held.FindMacroByGuid(one, nullptr);
    const CMacro* heldTwo = held.FindMacroByGuid(two, nullptr);
    ASSERT_NE(heldOne, nullptr);
    ASSERT_NE(heldTwo, nullptr);
    EXPECT_EQ(std::u16string(heldOne->GetName()), u"MyOne");
    EXPECT_EQ(heldOne->GetEvents(), Delays({11, 12, 13}));
    EXPECT_EQ(std::u16string(heldTwo->GetName()), u"Deux");
    EXPECT_EQ(heldTwo->GetEvents(), Delays({70, 80}));
    EXPECT_EQ(held.GetAcceleration(nullptr), 3u);
    EXPECT_EQ(held.GetAccelerationEnabled(nullptr), 1);

    // Following: what the mouse holds is taken where the user left the field alone, and the
    // window then holds what the mouse holds; a second write has nothing to do.
    ASSERT_EQ(second->SetName(u"Theirs"), S_OK);
    SetStage(first, 4, 3000);
    ASSERT_EQ(macroOne->SetName(u"Uno"), S_OK);
    ASSERT_EQ(acceleration->SetLevel(7), S_OK);
    const DWORD followed = mouse.FollowMouse(&config, FOLLOW_ALL);
    EXPECT_EQ(followed & (FOLLOW_PROPERTIES | SECTION_SENSITIVITY | SECTION_BUTTONS |
                          SECTION_LIGHTS | SECTION_MACROS | SECTION_ACCELERATION),
              static_cast<DWORD>(FOLLOW_PROPERTIES | SECTION_SENSITIVITY | SECTION_BUTTONS |
                                 SECTION_LIGHTS | SECTION_MACROS | SECTION_ACCELERATION));
    EXPECT_EQ(std::u16string(mineFirst->GetName()), u"Office");
    EXPECT_EQ(std::u16string(mineSecond->GetName()), u"Theirs");
    EXPECT_EQ(config.GetStageDpi(4, mineFirst), 3000);
    EXPECT_EQ(config.GetLogoLightColor(mineFirst), RGB(0, 0, 200));
    config.GetButtonAssignment(button, 5, mineFirst);
    EXPECT_EQ(button.kind, ASSIGNMENT_BUTTON_OFF);
    EXPECT_EQ(std::u16string(config.FindMacroByGuid(one, nullptr)->GetName()), u"Uno");
    EXPECT_EQ(config.FindMacroByGuid(one, nullptr)->GetEvents(), Delays({11, 12, 13}));
    EXPECT_EQ(config.GetAcceleration(nullptr), 7u);
    EXPECT_EQ(mouse.FollowMouse(&config, FOLLOW_ALL), 0u);
    // A field the user changed here while another program changed it too keeps the user's.
    ASSERT_EQ(second->SetName(u"Again"), S_OK);
    mineSecond = config.RenameProfile(mineSecond, u"Mine");
    ASSERT_NE(mineSecond, nullptr);
    mouse.FollowMouse(&config, FOLLOW_ALL);
    EXPECT_EQ(std::u16string(mineSecond->GetName()), u"Mine");
    EXPECT_TRUE(WriteAndWait(mouse, config, SECTION_ALL));
    EXPECT_EQ(Direct::NameOf(second), u"Mine");
    EXPECT_EQ(Direct::NameOf(first), u"Office");
}

TEST_F(MouseSharedTest, ARenameTheMouseRefusedIsAFailedWriteAndStaysPending) {
    Direct direct;
    CBorvantaConfig config;
    CMouse mouse;
    OpenAndRead(mouse, config);
    // A change of letter case only; the mouse refuses the first change a write makes.
    IMouseProfile* renamed = config.RenameProfile(config.GetProfile(0), u"PROFILE 1");
    ASSERT_NE(renamed, nullptr);
    InjectFault(service::Fault::WriteFailure, 1);
    EXPECT_FALSE(WriteAndWait(mouse, config, 0));
    EXPECT_EQ(Direct::NameOf(direct.Profile(0)), u"Profile 1");
    // Kept pending: the next write sends it.
    EXPECT_TRUE(WriteAndWait(mouse, config, 0));
    EXPECT_EQ(Direct::NameOf(direct.Profile(0)), u"PROFILE 1");
}

TEST_F(MouseSharedTest, TheCommandLineSaysTheMouseHoldsNoProfile) {
    {
        Direct direct; // the mouse is made
        ASSERT_GE(direct.ProfileCount(), 1u);
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(std::getenv("BORVANTA_SERVICE_DB"), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "DELETE FROM profiles", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    std::string shown;
    ASSERT_EQ(RunProgram({BORVANTA_MOUSECTL, "show"}, &shown), 0);
    EXPECT_NE(shown.find("the mouse holds no profile"), std::string::npos) << shown;
    for (const char* press : {"dpi-up", "dpi-down", "profile-up", "profile-down"}) {
        std::string said;
        EXPECT_EQ(RunProgram({BORVANTA_MOUSECTL, press}, &said, true), 1) << press;
        EXPECT_NE(said.find("the mouse holds no profile"), std::string::npos) << said;
        EXPECT_EQ(said.find("0x8"), std::string::npos) << said;
    }
}

} // namespace
} // namespace devicetest

/*
 * Tests for the mouse configuration model: a bare base class and the product configuration are
 * driven through their profile list, their per-profile settings and the fallback values that
 * answer when no profile is given or active. Setters are checked for clamping and for writing both
 * the profile and the fallback, and rename, duplicate and copy are checked for what they keep. A
 * subclass that writes marker files into a temporary folder lets rename and delete be checked on
 * disk without the settings-file format. Further tests cover file-stem sanitizing and the names
 * chosen for copies. One test repoints the global ExeFolder and restores it before returning.
 */
#include "model/BorvantaConfig.h"
#include "model/NameLookup.h"
#include "model/ProfileNames.h"

#include "platform/base/Path.h"
#include "platform/base/WideChar.h"
#include "tests/platform/base/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Null maps to a visible marker string, so a null result fails an equality check against an empty
// string instead of dereferencing null.
std::u16string Str(const WCHAR* s) {
    return s == nullptr ? u"<null>" : std::u16string(s);
}

// The base configuration, without the product's defaults.
class PlainConfig : public CMouseConfig {
public:
    // Gives the base configuration its own profile extension, so the base class can be tested
    // without the product defaults that CBorvantaConfig adds.
    const WCHAR* GetProfileExtension() const override { return u"cfg"; }
};

// The base class adds profiles without stages, so a stage setter here only shows how the active
// profile and the fallback answer, not real stage switching.
TEST(MouseConfigTest, DeletingTheActiveProfileLeavesTheFallback) {
    PlainConfig config;
    IMouseProfile* p = config.AddProfile(u"Only");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetStageCapacity(), 0u) << "the base class adds plain profiles";
    config.SetActiveProfile(p);
    // The setter writes both the active profile and the fallback, yet the next check reads 1 and
    // not 2, because neither the stageless profile nor the fallback without arrays has a stage 2.
    config.SetActiveStage(2, nullptr);
    EXPECT_EQ(config.GetActiveStage(nullptr), 1);
    config.DeleteProfile(p);
    EXPECT_EQ(config.GetActiveProfile(), nullptr);
    EXPECT_EQ(config.GetActiveStage(nullptr), 1) << "fallback index 0 without fallback arrays";

    // A second configuration whose fallback stage was never written still answers 0 once its only
    // profile is deleted, unlike the first half, where the setter had already touched the
    // fallback.
    PlainConfig fresh;
    // A null name is stored as an empty name, not rejected.
    IMouseProfile* q = fresh.AddProfile(nullptr);
    EXPECT_EQ(Str(q->GetName()), u"");
    fresh.SetActiveProfile(q);
    fresh.DeleteProfile(q);
    EXPECT_EQ(fresh.GetActiveStage(nullptr), 0);
}

// With no profiles and no active profile, every getter given nullptr answers from the fallback, so
// these are the fallback's starting values: polling rate -1, fixed light colors, extra assignments
// switched on and no stages.
TEST(MouseConfigTest, NewConfigurationAnswersNeutrally) {
    CBorvantaConfig config;
    EXPECT_EQ(config.GetProfileCount(), 0);
    EXPECT_EQ(config.GetActiveProfile(), nullptr);
    EXPECT_EQ(config.GetPollingRate(nullptr), -1);
    EXPECT_EQ(config.GetAcceleration(nullptr), 0u);
    EXPECT_EQ(config.GetActiveStage(nullptr), 0);
    EXPECT_EQ(config.GetStageCapacity(nullptr), 0u);
    EXPECT_EQ(config.GetStageDpi(1, nullptr), 0);
    EXPECT_EQ(config.GetLogoLightColor(nullptr), 0x00FF0000u);
    EXPECT_EQ(config.GetScrollLightColor(nullptr), 0x00FF0000u);
    EXPECT_EQ(config.GetExtraAssignmentsEnabled(nullptr), 1);
    EXPECT_EQ(config.GetExtraAssignmentButton(0, nullptr), 0);
    EXPECT_EQ(config.GetDpi(nullptr), 0);
    EXPECT_EQ(config.GetExePath(nullptr), nullptr);
    EXPECT_FALSE(config.HasClickAssignment(nullptr));
    // Each assignment is prefilled with a click before the call, so the check proves the getter
    // overwrote it with an empty assignment rather than leaving it untouched.
    ButtonAssignment a = ButtonAssignment::Of(ASSIGNMENT_CLICK);
    config.GetButtonAssignment(a, 1, nullptr);
    EXPECT_EQ(a, ButtonAssignment{});
    a = ButtonAssignment::Of(ASSIGNMENT_CLICK);
    config.GetExtraAssignment(a, 1, nullptr);
    EXPECT_EQ(a, ButtonAssignment{});
    // Without a profile these do nothing and must not crash.
    config.SetButtonAssignment(1, ButtonAssignment::Of(ASSIGNMENT_CLICK), nullptr);
    config.SetExtraAssignment(1, ButtonAssignment::Of(ASSIGNMENT_CLICK), nullptr);
    config.SetDpi(800, nullptr);
    // SetExePath and SetAutoSwitch take the profile first, and a null profile makes them do
    // nothing, as GetAutoSwitch still reading 0 shows.
    config.SetExePath(nullptr, u"C:\\x.exe");
    config.SetAutoSwitch(nullptr, 1);
    EXPECT_EQ(config.GetAutoSwitch(nullptr), 0);
    EXPECT_EQ(Str(config.GetProfileExtension()), u"qmp");
    EXPECT_EQ(config.GetDevice(), nullptr);
}

// ExeFolder is a global buffer, and the configuration builds its paths from it, so the test
// repoints it to the temp folder and puts the old text back at the end.
TEST(MouseConfigTest, PathsAreBuiltBelowTheProgramFolder) {
    const std::u16string saved = ExeFolder;
    SetExeFolder(std::filesystem::temp_directory_path());
    // The folder is read back after SetExeFolder, so the expectations use the exact form that was
    // stored, including its trailing separator.
    const std::u16string folder = ExeFolder;
    {
        CBorvantaConfig config;
        EXPECT_EQ(config.GetSettingsFilePath().str(), folder + u"save\\Borvanta.qmc");
        EXPECT_EQ(config.GetProfileFolder().str(), folder + u"save\\");
        EXPECT_EQ(config.GetMacroFolder().str(), folder + u"save\\");
    }
    // Copies the saved text and its terminator (size() + 1 units) straight back into the global
    // buffer after the configuration in the inner scope has been destroyed.
    std::char_traits<WCHAR>::copy(ExeFolder, saved.c_str(), saved.size() + 1);
}

// A profile added to the product configuration gets the factory settings: five stages of 800 to
// 5600, stage 3 active, so its DPI is stage 3's 1800, and the button defaults for buttons 1 to 11.
TEST(MouseConfigTest, NewProfileGetsTheFactorySettings) {
    CBorvantaConfig config;
    // The acceleration range and polling rate are set first so that the end of the test can show
    // that adding a profile left these device-wide values alone.
    config.SetAccelerationRange(1, 10);
    config.SetPollingRate(2, nullptr);
    IMouseProfile* p = config.AddProfile(u"Office");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(config.GetProfile(0), p);
    EXPECT_EQ(p->GetStageCapacity(), 5u);
    EXPECT_EQ(p->GetStageCount(), 5u);
    EXPECT_EQ(p->GetActiveStage(), 3);
    EXPECT_EQ(p->GetDpi(), 1800);
    const LONG stages[] = {800, 1200, 1800, 4000, 5600};
    for (LONG s = 1; s <= 5; ++s) {
        EXPECT_EQ(p->GetStageDpi(s), stages[s - 1]);
        EXPECT_EQ(p->GetStageDpiX(s), 0) << "X is not touched by the defaults";
        EXPECT_EQ(p->GetStageSeparateXY(s), 0);
    }
    LONG mn = 0, mx = 0, st = 0;
    p->GetDpiRange(mn, mx, st);
    EXPECT_EQ(mn, 100);
    EXPECT_EQ(mx, 5600);
    EXPECT_EQ(st, 100);
    for (ButtonId b = 1; b <= 11; ++b) {
        ButtonAssignment a;
        p->GetButtonAssignment(a, b);
        EXPECT_EQ(a, GetDefaultAssignment(b)) << b;
    }
    EXPECT_TRUE(p->HasClickAssignment());
    EXPECT_EQ(p->GetScrollLightOn(), 1);
    EXPECT_EQ(p->GetLogoLightOn(), 1);
    EXPECT_EQ(p->GetScrollLightColor(), 0x00FF0000u);
    EXPECT_EQ(p->GetLogoLightColor(), 0x00FF0000u);
    EXPECT_EQ(p->GetShowDpiOsd(), 1);
    EXPECT_EQ(p->GetShowProfileOsd(), 0) << "no active profile: the switch is off";

    // The device-wide options are not a profile's: a new profile leaves them alone.
    EXPECT_EQ(config.GetPollingRate(nullptr), 2);
    // Acceleration still reads 0 although the range now starts at 1: setting the range did not
    // clamp the stored value, and adding the profile did not set it.
    EXPECT_EQ(config.GetAcceleration(nullptr), 0u);
    EXPECT_EQ(config.GetAccelerationEnabled(nullptr), 0);
}

// SetDefaults with a profile resets only that profile, even when it is the active one; SetDefaults
// with nullptr also resets the device-wide polling rate (to 1), acceleration (to 5 within the
// range 1 to 10) and acceleration switch (off).
TEST(MouseConfigTest, OnlyTheDeviceWideResetRestoresPollingRateAndAcceleration) {
    CBorvantaConfig config;
    config.SetAccelerationRange(1, 10);
    IMouseProfile* a = config.AddProfile(u"A");
    IMouseProfile* b = config.AddProfile(u"B");
    config.SetActiveProfile(a);
    config.SetPollingRate(0, nullptr);
    config.SetAcceleration(9, nullptr);
    config.SetAccelerationEnabled(1, nullptr);

    // One profile's defaults, the active one's included.
    config.SetDefaults(b);
    config.SetDefaults(a);
    EXPECT_EQ(config.GetPollingRate(nullptr), 0);
    EXPECT_EQ(config.GetAcceleration(nullptr), 9u);
    EXPECT_EQ(config.GetAccelerationEnabled(nullptr), 1);

    // The factory settings of the whole mouse.
    config.SetDefaults(nullptr);
    EXPECT_EQ(config.GetPollingRate(nullptr), 1);
    EXPECT_EQ(config.GetAcceleration(nullptr), 5u);
    EXPECT_EQ(config.GetAccelerationEnabled(nullptr), 0);
}

// The show-profile switch behaves as one value shared by all profiles: a device-wide reset turns
// it on for every profile, and a new profile copies the active one's value.
TEST(MouseConfigTest, ProfileNameSwitchActsForAllProfiles) {
    CBorvantaConfig config;
    IMouseProfile* a = config.AddProfile(u"A");
    IMouseProfile* b = config.AddProfile(u"B");
    config.SetActiveProfile(a);
    config.SetDefaults(nullptr);
    EXPECT_EQ(a->GetShowProfileOsd(), 1);
    EXPECT_EQ(b->GetShowProfileOsd(), 1);

    IMouseProfile* c = config.AddProfile(u"C");
    EXPECT_EQ(c->GetShowProfileOsd(), 1) << "a new profile takes the active one's value";

    config.SetShowProfileOsd(0, a);
    // Resetting c does not put the switch back to 1: the 0 written through a has already reached b
    // and c, and c's reset keeps that shared value.
    config.SetDefaults(c);
    EXPECT_EQ(a->GetShowProfileOsd(), 0);
    EXPECT_EQ(b->GetShowProfileOsd(), 0);
    EXPECT_EQ(c->GetShowProfileOsd(), 0);
}

// With no profiles, SetDefaults(nullptr) writes the factory values into the fallback.
TEST(MouseConfigTest, DefaultsWithoutAnyProfileSetTheFallbacks) {
    CBorvantaConfig config;
    config.SetAccelerationRange(1, 10);
    // A fallback capacity of 5 gives the stage values somewhere to go; the bare configuration
    // further down shows the same reset without it.
    config.SetStageCapacity(5, nullptr);
    config.SetDefaults(nullptr);
    EXPECT_EQ(config.GetStageDpi(1, nullptr), 800);
    EXPECT_EQ(config.GetStageDpi(5, nullptr), 5600);
    EXPECT_EQ(config.GetStageDpiX(2, nullptr), 0) << "X and Y are not touched";
    EXPECT_EQ(config.GetActiveStage(nullptr), 3);
    EXPECT_EQ(config.GetStageCount(nullptr), 5u);
    LONG mn = 0, mx = 0, st = 0;
    EXPECT_TRUE(config.GetDpiRange(mn, mx, st, nullptr));
    EXPECT_EQ(mx, 5600);
    EXPECT_EQ(config.GetScrollLightOn(nullptr), 1);
    EXPECT_EQ(config.GetLogoLightColor(nullptr), 0x00FF0000u);
    EXPECT_EQ(config.GetSeparateXY(nullptr), 0);
    EXPECT_EQ(config.GetPollingRate(nullptr), 1);
    EXPECT_EQ(config.GetAcceleration(nullptr), 5u);
    // The fallback DPI stays 0 even though stage 3 is active and holds a value, so the reset does
    // not derive the DPI from the active stage.
    EXPECT_EQ(config.GetDpi(nullptr), 0);

    // Without fallback arrays the stage values have nowhere to go, and nothing breaks.
    CBorvantaConfig bare;
    bare.SetDefaults(nullptr);
    EXPECT_EQ(bare.GetStageDpi(1, nullptr), 0);
    EXPECT_EQ(bare.GetActiveStage(nullptr), 1) << "no fallback array: index 0";
    EXPECT_EQ(bare.GetStageCount(nullptr), 0u);
}

// Setters given nullptr write the active profile and the fallback together, so values stay
// readable after the profile is deactivated; some setters treat nullptr as the fallback alone.
TEST(MouseConfigTest, SettersWriteTheProfileAndTheFallback) {
    CBorvantaConfig config;
    IMouseProfile* p = config.AddProfile(u"P");
    config.SetActiveProfile(p);
    // The call succeeds, yet p keeps its 5 stages: for the capacity setter, nullptr addresses only
    // the fallback.
    EXPECT_TRUE(config.SetStageCapacity(4, nullptr));
    EXPECT_EQ(p->GetStageCapacity(), 5u) << "null means the fallback here, not the active one";
    // A capacity of 0 is refused for a profile and for the fallback alike, and nothing changes.
    EXPECT_FALSE(config.SetStageCapacity(0, p));
    EXPECT_FALSE(config.SetStageCapacity(0, nullptr));
    EXPECT_EQ(p->GetStageCapacity(), 5u);

    // The profile-first operations never fall back to the active profile; their getters,
    // whose profile argument is the last one, do.
    config.SetExePath(nullptr, u"C:\\other.exe");
    config.SetAutoSwitch(nullptr, 1);
    EXPECT_EQ(Str(p->GetExePath()), u"");
    EXPECT_EQ(p->GetAutoSwitch(), 0);
    config.SetExePath(p, u"C:\\Games\\run.exe");
    config.SetAutoSwitch(p, 1);
    EXPECT_EQ(Str(config.GetExePath(nullptr)), u"C:\\Games\\run.exe");
    // The exe name is the last component of the stored path.
    EXPECT_EQ(Str(p->GetExeName()), u"run.exe");
    EXPECT_EQ(config.GetAutoSwitch(nullptr), 1);

    // With the range 200 to 3000 in steps of 50, a stage DPI of 9000 is cut to the maximum 3000;
    // the setter returns the value it stored, and that value also reached the active profile.
    config.SetDpiRange(200, 3000, 50, nullptr);
    EXPECT_EQ(config.SetStageDpi(2, 9000, nullptr), 3000);
    EXPECT_EQ(p->GetStageDpi(2), 3000);
    config.SetLogoLightColor(0x123456, nullptr);
    // From here on no profile is active, so every getter answers from the fallback written
    // alongside p.
    config.SetActiveProfile(nullptr);
    EXPECT_EQ(config.GetLogoLightColor(nullptr), 0x123456u);
    EXPECT_EQ(config.GetStageDpi(2, nullptr), 3000);
    EXPECT_EQ(config.GetStageDpi(9, nullptr), 0) << "last fallback entry, never written";
    // Stage 9 lies past the fallback capacity of 4 and lands on the last entry, stage 4, and -5 is
    // raised to the range minimum 200; reading stage 4 shows both.
    EXPECT_EQ(config.SetStageDpiY(9, -5, nullptr), 200);
    EXPECT_EQ(config.GetStageDpiY(4, nullptr), 200);
    // Stage 0 addresses no fallback entry.
    EXPECT_EQ(config.SetStageDpiX(0, 1000, nullptr), 1000);
    // None of stages 1 to 4 picked up the 1000 written to stage 0.
    for (LONG s = 1; s <= 4; ++s) {
        EXPECT_EQ(config.GetStageDpiX(s, nullptr), 0);
    }
    EXPECT_EQ(config.GetStageDpiX(0, nullptr), 0);
    // Capacity and stage count are both cut to 10 when asked for more.
    config.SetStageCapacity(20, nullptr);
    EXPECT_EQ(config.GetStageCapacity(nullptr), 10u);
    config.SetStageCount(12, nullptr);
    EXPECT_EQ(config.GetStageCount(nullptr), 10u);
    // Active stage 0 is kept as it is, while 11 is cut to 10.
    config.SetActiveStage(0, nullptr);
    EXPECT_EQ(config.GetActiveStage(nullptr), 0);
    config.SetActiveStage(11, nullptr);
    EXPECT_EQ(config.GetActiveStage(nullptr), 10);
    // There is only one fallback flag, so setting it through stage 3 also shows in stage 1 and in
    // the overall separate-XY value.
    config.SetStageSeparateXY(3, 1, nullptr);
    EXPECT_EQ(config.GetStageSeparateXY(1, nullptr), 1) << "one fallback flag for all stages";
    EXPECT_EQ(config.GetSeparateXY(nullptr), 1);
}

// Acceleration is clamped when it is set, not when the range changes: before any range is given, 5
// is stored as 0; with 1 to 10, 0 rises to 1 and 12 falls to 10. The polling rate has no such
// check.
TEST(MouseConfigTest, AccelerationIsClampedToItsRange) {
    CBorvantaConfig config;
    config.SetAcceleration(5, nullptr);
    EXPECT_EQ(config.GetAcceleration(nullptr), 0u);
    config.SetAccelerationRange(1, 10);
    EXPECT_EQ(config.GetAccelerationMin(), 1u);
    EXPECT_EQ(config.GetAccelerationMax(), 10u);
    config.SetAcceleration(5, nullptr);
    EXPECT_EQ(config.GetAcceleration(nullptr), 5u);
    config.SetAcceleration(0, nullptr);
    EXPECT_EQ(config.GetAcceleration(nullptr), 1u);
    config.SetAcceleration(12, nullptr);
    EXPECT_EQ(config.GetAcceleration(nullptr), 10u);
    config.SetPollingRate(7, nullptr);
    EXPECT_EQ(config.GetPollingRate(nullptr), 7) << "stored unchanged";
}

// Name lookup ignores letter case but needs the whole name, GUID lookup needs an equal GUID, and
// an index outside 0..count-1 gives null.
TEST(MouseConfigTest, ProfileListLookupsAndActiveProfile) {
    CBorvantaConfig config;
    IMouseProfile* a = config.AddProfile(u"Gaming");
    IMouseProfile* b = config.AddProfile(u"Office");
    b->SetGuid(GUID{9, 0, 0, {}});
    EXPECT_EQ(config.FindProfileByName(u"OFFICE"), b);
    EXPECT_EQ(config.FindProfileByName(u"Offic"), nullptr);
    EXPECT_EQ(config.FindProfileByName(nullptr), nullptr);
    EXPECT_EQ(config.FindProfileByGuid(GUID{9, 0, 0, {}}), b);
    EXPECT_EQ(config.FindProfileByGuid(GUID{8, 0, 0, {}}), nullptr);
    EXPECT_EQ(config.GetProfile(2), nullptr);
    EXPECT_EQ(config.GetProfile(-1), nullptr);

    // A profile from outside the list never becomes the active one.
    CMouseProfile stranger(u"Stranger");
    config.SetActiveProfile(a);
    config.SetActiveProfile(&stranger);
    EXPECT_EQ(config.GetActiveProfile(), a);
    // Deleting a profile that is not in the list, or null, leaves the list unchanged.
    config.DeleteProfile(&stranger);
    EXPECT_EQ(config.GetProfileCount(), 2);
    config.DeleteProfile(nullptr);

    // Names with line breaks are kept (the mouse may hold such profiles), but no settings
    // file is written for them, since a file holds the name on one line.
    IMouseProfile* twoLines = config.AddProfile(u"Two\nLines");
    ASSERT_NE(twoLines, nullptr);
    EXPECT_EQ(Str(twoLines->GetName()), u"Two\nLines");
    ASSERT_NE(config.AddProfile(u"Two\rLines"), nullptr);
    EXPECT_EQ(config.GetProfileCount(), 4);
    CString fileName;
    {
        const TempFolder folder;
        // SaveToFile refuses a name with a line break and creates nothing in the folder; the
        // folder is given as a UTF-8 path with a trailing slash, converted to WCHAR.
        EXPECT_FALSE(twoLines->SaveToFile(
            fileName, FromUtf8(folder.Native().string() + "/").c_str(), u"ini"));
        EXPECT_TRUE(std::filesystem::is_empty(folder.Native()));
    }
    // Index 3 is the profile with the carriage return, added after twoLines.
    config.DeleteProfile(config.GetProfile(3));
    config.DeleteProfile(twoLines);
    EXPECT_EQ(config.GetProfileCount(), 2);

    // AddProfileCopy keeps the source's GUID, Data1 9 here, unlike DuplicateProfile below, which
    // clears it.
    IMouseProfile* copy = config.AddProfileCopy(b);
    ASSERT_NE(copy, nullptr);
    GUID g;
    EXPECT_EQ(copy->GetGuid(g).Data1, 9u);
    EXPECT_EQ(config.AddProfileCopy(nullptr), nullptr);

    config.DeleteProfile(a);
    // Deleting the active profile leaves no profile active; it does not move on to another one.
    EXPECT_EQ(config.GetActiveProfile(), nullptr);
    // The fallback answers now; the factory settings of the added profiles also set the
    // fallback active stage (no fallback array: index 0).
    EXPECT_EQ(config.GetActiveStage(nullptr), 1);
    EXPECT_EQ(config.GetProfile(0), b);
    // DeleteAllProfiles empties the list.
    config.DeleteAllProfiles();
    EXPECT_EQ(config.GetProfileCount(), 0);
}

// Renaming builds a new profile object in the old one's list position, carrying over its GUID, its
// settings and its active status; callers have to continue with the returned pointer.
TEST(MouseConfigTest, RenameReplacesTheProfileInPlace) {
    CBorvantaConfig config;
    IMouseProfile* a = config.AddProfile(u"Alpha");
    IMouseProfile* b = config.AddProfile(u"Beta");
    IMouseProfile* c = config.AddProfile(u"Gamma");
    b->SetGuid(GUID{5, 0, 0, {}});
    b->SetStageDpi(2, 2500);
    config.SetActiveProfile(b);

    // The same name, a null profile, a null or empty name and a name with line breaks are all
    // refused with null, and b keeps its name.
    EXPECT_EQ(config.RenameProfile(b, u"Beta"), nullptr);
    EXPECT_EQ(config.GetProfile(1), b);
    EXPECT_EQ(config.RenameProfile(nullptr, u"X"), nullptr);
    EXPECT_EQ(config.RenameProfile(b, nullptr), nullptr);
    EXPECT_EQ(config.RenameProfile(b, u""), nullptr);
    EXPECT_EQ(config.RenameProfile(b, u"Bad\r\nName"), nullptr);
    EXPECT_EQ(Str(b->GetName()), u"Beta");

    // A change of letter case alone counts as a new name and is accepted.
    IMouseProfile* renamed = config.RenameProfile(b, u"BETA");
    ASSERT_NE(renamed, nullptr);
    EXPECT_NE(renamed, b);
    EXPECT_EQ(config.GetProfile(0), a);
    EXPECT_EQ(config.GetProfile(1), renamed);
    EXPECT_EQ(config.GetProfile(2), c);
    EXPECT_EQ(config.GetProfileCount(), 3);
    EXPECT_EQ(config.GetActiveProfile(), renamed);
    EXPECT_EQ(Str(renamed->GetName()), u"BETA");
    GUID g;
    EXPECT_EQ(renamed->GetGuid(g).Data1, 5u);
    EXPECT_EQ(renamed->GetStageDpi(2), 2500);

    // A profile that is not in the list is not renamed.
    CMouseProfile stranger(u"Stranger");
    EXPECT_EQ(config.RenameProfile(&stranger, u"Other"), nullptr);
    EXPECT_EQ(Str(stranger.GetName()), u"Stranger");
    // Renaming an inactive profile leaves the active one alone.
    IMouseProfile* renamedA = config.RenameProfile(a, u"Omega");
    ASSERT_NE(renamedA, nullptr);
    EXPECT_EQ(config.GetActiveProfile(), renamed);
}

// DuplicateProfile appends a copy under a new name with a cleared GUID and no file, and keeps the
// copied settings.
TEST(MouseConfigTest, DuplicateIsANewDeviceProfileWithoutFile) {
    CBorvantaConfig config;
    IMouseProfile* src = config.AddProfile(u"Source");
    src->SetGuid(GUID{77, 1, 1, {1}});
    src->SetStageDpi(1, 1000);
    // The file path is set through the concrete class, so src has a file whose absence on the
    // copies can be checked.
    dynamic_cast<CMouseProfile*>(src)->SetFilePath(u"\\tmp\\Source.qmp");
    config.AddProfile(u"Other");

    // A copy with the source's exact name, a null source, a null name or a name with a line break
    // is refused, while the case variant "source" is accepted.
    EXPECT_EQ(config.DuplicateProfile(src, u"Source"), nullptr);
    EXPECT_EQ(config.DuplicateProfile(nullptr, u"X"), nullptr);
    EXPECT_EQ(config.DuplicateProfile(src, nullptr), nullptr);
    EXPECT_EQ(config.DuplicateProfile(src, u"A\nB"), nullptr);
    IMouseProfile* dup = config.DuplicateProfile(src, u"source");
    ASSERT_NE(dup, nullptr);
    EXPECT_EQ(config.GetProfile(2), dup);
    GUID g;
    EXPECT_EQ(dup->GetGuid(g), GUID_NULL);
    EXPECT_EQ(Str(dup->GetName()), u"source");
    EXPECT_EQ(dup->GetStageDpi(1), 1000);
    EXPECT_FALSE(dup->HasFile());
    EXPECT_TRUE(src->HasFile());
    // AddProfileCopy does not take over the source's file either.
    EXPECT_FALSE(config.AddProfileCopy(src)->HasFile());
}

// Macro names are unique regardless of letter case: a second "COMBO" is refused and lookup by
// "combo" finds the first one. A deleted macro can no longer be found.
TEST(MouseConfigTest, MacroListThroughTheConfiguration) {
    CBorvantaConfig config;
    CMacro* m = config.CreateMacro(u"Combo", nullptr);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(config.CreateMacro(u"COMBO", nullptr), nullptr);
    EXPECT_EQ(config.GetMacroCount(), 1);
    EXPECT_EQ(config.FindMacroByName(u"combo", nullptr), m);
    m->SetGuid(GUID{3, 0, 0, {}});
    EXPECT_EQ(config.FindMacroByGuid(GUID{3, 0, 0, {}}, nullptr), m);
    EXPECT_EQ(config.GetMacro(0, nullptr), m);
    EXPECT_EQ(config.GetMacro(1, nullptr), nullptr);
    config.DeleteMacro(m, nullptr);
    EXPECT_EQ(config.GetMacroCount(), 0);
    EXPECT_EQ(config.FindMacroByName(u"Combo", nullptr), nullptr);
}

// The reserved interface slots, called through IMouseConfig, do nothing: they return 0 or false
// and leave the profile list empty.
TEST(MouseConfigTest, ReservedSlotsDoNothing) {
    CBorvantaConfig config;
    IMouseConfig& i = config;
    i.Reserved21();
    i.Reserved130();
    EXPECT_EQ(i.Reserved22(), 0);
    EXPECT_EQ(i.Reserved123(), 0);
    EXPECT_FALSE(i.Reserved59());
    EXPECT_FALSE(i.Reserved129());
    EXPECT_EQ(config.GetProfileCount(), 0);
}

namespace fs = std::filesystem;

// A configuration whose profile files are plain marker files in a temporary folder, so that
// renaming and deleting can be checked on disk without the settings-file format.
class FileConfig : public CBorvantaConfig {
public:
    // A configuration whose SaveProfile writes a marker file holding only the profile name, at the
    // folder plus the sanitized stem plus ".qmp".
    explicit FileConfig(fs::path folder) : m_folder(std::move(folder)) {}

    BOOL SaveProfile(IMouseProfile* profile) override {
        auto* p = dynamic_cast<CMouseProfile*>(profile);
        if (p == nullptr) {
            return FALSE;
        }
        const fs::path file = m_folder / (MakeProfileFileStem(p->GetName()).ToUtf8() + ".qmp");
        // The file path is recorded and the file written before the result is decided, so a save
        // reported as failed still leaves a file behind for RenameProfile to clean up.
        p->SetFilePath(FromNativePath(file).GetString());
        std::ofstream(file) << CString(p->GetName()).ToUtf8();
        return failSaves ? FALSE : TRUE;
    }

    // When set, every save writes its file but reports failure.
    bool failSaves = false;

private:
    fs::path m_folder;
};

class ProfileFileTest : public ::testing::Test {
protected:
    // A folder of this process alone, so that runs side by side never meet.
    void SetUp() override { m_folder = m_dir.Native(); }

    // Path of a file inside the per-test folder.
    fs::path File(const char* name) const { return m_folder / name; }
    // Reads the whole file as bytes; the marker files hold just a profile name.
    static std::string Content(const fs::path& file) {
        std::ifstream in(file);
        std::ostringstream text;
        text << in.rdbuf();
        return std::move(text).str();
    }
    // Adds a profile and saves it at once, so it has a marker file on disk.
    IMouseProfile* AddSaved(FileConfig& config, const WCHAR* name) {
        IMouseProfile* p = config.AddProfile(name);
        config.SaveProfile(p);
        return p;
    }

    TempFolder m_dir;
    fs::path m_folder;
};

// Renaming writes the new file first and only then removes the old one, and the returned profile
// points to the new file.
TEST_F(ProfileFileTest, RenameMovesTheFileOnlyAfterTheNewOneWasWritten) {
    FileConfig config(m_folder);
    IMouseProfile* p = AddSaved(config, u"Office");
    ASSERT_TRUE(fs::exists(File("Office.qmp")));

    IMouseProfile* renamed = config.RenameProfile(p, u"Work");
    ASSERT_NE(renamed, nullptr);
    EXPECT_TRUE(fs::exists(File("Work.qmp")));
    EXPECT_FALSE(fs::exists(File("Office.qmp")));
    EXPECT_EQ(fs::path(ToNativePath(renamed->GetFilePath())), File("Work.qmp"));

    // A failed save renames nothing and keeps the old file; the partial new one goes.
    config.failSaves = true;
    EXPECT_EQ(config.RenameProfile(renamed, u"Home"), nullptr);
    EXPECT_EQ(config.GetProfile(0), renamed);
    EXPECT_EQ(Str(renamed->GetName()), u"Work");
    EXPECT_TRUE(fs::exists(File("Work.qmp")));
    // FileConfig did write Home.qmp before reporting the failure, so its absence shows that the
    // failed rename removed it while keeping Work.qmp.
    EXPECT_FALSE(fs::exists(File("Home.qmp")));
}

// A rename is refused when the new file would be another profile's, whether because the names
// differ only in case ("beta") or because they sanitize to the same stem ("x/y" to "x_y"), and the
// other files keep their contents.
TEST_F(ProfileFileTest, RenameNeverOverwritesAnotherProfilesFile) {
    FileConfig config(m_folder);
    IMouseProfile* a = AddSaved(config, u"Alpha");
    AddSaved(config, u"Beta");
    AddSaved(config, u"x_y");
    EXPECT_EQ(config.RenameProfile(a, u"beta"), nullptr);
    EXPECT_EQ(config.RenameProfile(a, u"x/y"), nullptr) << "same file name after replacement";
    EXPECT_EQ(Content(File("Beta.qmp")), "Beta");
    EXPECT_EQ(Content(File("x_y.qmp")), "x_y");
    EXPECT_TRUE(fs::exists(File("Alpha.qmp")));
    EXPECT_EQ(config.GetProfile(0), a);

    // A name with folder parts stays in the folder.
    IMouseProfile* moved = config.RenameProfile(a, u"..\\../escape");
    ASSERT_NE(moved, nullptr);
    EXPECT_TRUE(fs::exists(File(".._.._escape.qmp")));
    EXPECT_FALSE(fs::exists(m_folder.parent_path() / "escape.qmp"));
}

TEST_F(ProfileFileTest, RenameInLetterCaseKeepsASharedFile) {
    FileConfig config(m_folder);
    IMouseProfile* p = AddSaved(config, u"Office");
    // Both spellings name one file here when the file system ignores case; on one that
    // does not, the new file is written and the old one goes.
    IMouseProfile* renamed = config.RenameProfile(p, u"OFFICE");
    ASSERT_NE(renamed, nullptr);
    ASSERT_TRUE(renamed->HasFile());
    EXPECT_TRUE(fs::exists(ToNativePath(renamed->GetFilePath())));
    // The content "OFFICE" shows that the file was written again under the new name and was not
    // deleted as the old file.
    EXPECT_EQ(Content(ToNativePath(renamed->GetFilePath())), "OFFICE");
}

// Deleting a profile removes its file, unless another profile in the list still refers to the same
// path.
TEST_F(ProfileFileTest, DeleteRemovesTheFileUnlessAnotherProfileUsesIt) {
    FileConfig config(m_folder);
    IMouseProfile* a = AddSaved(config, u"Alpha");
    IMouseProfile* b = AddSaved(config, u"Beta");
    config.DeleteProfile(a);
    EXPECT_FALSE(fs::exists(File("Alpha.qmp")));
    EXPECT_TRUE(fs::exists(File("Beta.qmp")));

    // Two profiles pointing at one file (set by hand): deleting one keeps the file.
    IMouseProfile* c = config.AddProfile(u"Gamma");
    // Gamma is pointed at Beta's file by hand to make two profiles share one file.
    dynamic_cast<CMouseProfile*>(c)->SetFilePath(b->GetFilePath());
    config.DeleteProfile(c);
    EXPECT_TRUE(fs::exists(File("Beta.qmp")));
    EXPECT_EQ(config.GetProfileCount(), 1);
}

// An acceptable name is non-null and has no line breaks. The stem turns separators, colons, tabs
// and question marks into '_', a name that is only dots gets one '_' per dot, and an empty or null
// name becomes "_".
TEST(ProfileNamesTest, FileStemsStayInsideTheFolder) {
    EXPECT_TRUE(IsAcceptableProfileName(u"Office 2"));
    EXPECT_FALSE(IsAcceptableProfileName(nullptr));
    EXPECT_FALSE(IsAcceptableProfileName(u"a\nb"));
    EXPECT_FALSE(IsAcceptableProfileName(u"a\rb"));
    EXPECT_EQ(MakeProfileFileStem(u"Office").str(), u"Office");
    EXPECT_EQ(MakeProfileFileStem(u"..\\..\\evil").str(), u".._.._evil");
    EXPECT_EQ(MakeProfileFileStem(u"../x/y").str(), u".._x_y");
    EXPECT_EQ(MakeProfileFileStem(u"C:x").str(), u"C_x");
    EXPECT_EQ(MakeProfileFileStem(u"..").str(), u"__");
    EXPECT_EQ(MakeProfileFileStem(u".").str(), u"_");
    EXPECT_EQ(MakeProfileFileStem(u"").str(), u"_");
    EXPECT_EQ(MakeProfileFileStem(nullptr).str(), u"_");
    EXPECT_EQ(MakeProfileFileStem(u"a\tb?").str(), u"a_b_");
}

} // namespace

// The name of a copy: a long name is cut to 18 units, never inside a surrogate pair, and the
// first two digits no profile has follow it.
TEST(FreeProfileName, ALongNameIsCutWholeBeforeItsDigits) {
    // 20 units: 17 letters, an emoji (units 18 and 19), one letter.
    const std::u16string name = u"ABCDEFGHIJKLMNOPQ\U0001F600Z";
    ASSERT_EQ(name.size(), 20u);
    const CString taken(u"ABCDEFGHIJKLMNOPQ00");
    // Cutting at 18 units would keep only the first half of the emoji, so the copy is cut to the
    // 17 letters; "00" is already taken, so "01" follows.
    const CString copy =
        FreeProfileName(name.c_str(), [&](const CString& c) { return c == taken; });
    EXPECT_EQ(std::u16string(copy.GetString()), u"ABCDEFGHIJKLMNOPQ01");
    // A pair that ends at unit 18 stays whole.
    const std::u16string whole = u"ABCDEFGHIJKLMNOP\U0001F600QRS";
    // Here the 16 letters and the emoji make exactly 18 units, so the pair stays whole and the
    // free digits "00" follow it.
    EXPECT_EQ(std::u16string(
                  FreeProfileName(whole.c_str(), [](const CString&) { return false; }).GetString()),
              u"ABCDEFGHIJKLMNOP\U0001F60000");
}

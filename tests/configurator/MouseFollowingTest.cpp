// The open main window on a mouse that other programs change too: it follows the profile and
// stage the mouse uses and shows what others add, refuses what the mouse cannot hold, tells
// what a write could not do, and keeps the user's changes when the mouse is pulled out.

#include "ForwardingDevice.h"
#include "PageTestSupport.h"
#include "configurator/BorvantaWarningDlg.h"
#include "configurator/ProfileRowCommands.h"
#include "gui/BitmapBtn.h"
#include "gui/LangTable.h"
#include "gui/TextItem.h"
#include "gui/XListCtrl.h"
#include "model/IMouseConfig.h"
#include "model/IMouseProfile.h"
#include "model/Macro.h"
#include "platform/base/WideChar.h"
#include "platform/com/ObjBase.h"
#include "service/DeviceService.h"
#include "service/MouseControl.h"
#include "tests/support/DelayMacro.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using apptest::Driver;
using pagetest::MouseState;

namespace {

// Another client of the device service, as a second program would hold it.
struct OtherProgram {
    // Each program gets its own service connection through COM; the constructor asks for device 0
    // and then reads the profile and macro features from it.
    CComPtr<IDeviceService> service;
    CComPtr<IDevice> device;
    CComPtr<IProfileManager> profiles;
    CComPtr<IMacroManager> macros;
    OtherProgram() {
        EXPECT_EQ(CoCreateInstance(CLSID_DeviceService, nullptr, CLSCTX_ALL, IID_IDeviceService,
                                   reinterpret_cast<void**>(&service)),
                  S_OK);
        EXPECT_EQ(service->GetDevice(0, &device), S_OK);
        // If GetDevice failed, the EXPECT above has already recorded it, and the null check stops
        // a crash here. Later calls still assume both managers exist.
        if (device) {
            device->GetFeature(IID_IProfileManager, reinterpret_cast<void**>(&profiles));
            device->GetFeature(IID_IMacroManager, reinterpret_cast<void**>(&macros));
        }
    }
    // Creates a profile on the mouse, names it, and returns its GUID. The windows under test later
    // look profiles up by this GUID.
    GUID AddProfile(const WCHAR* name) {
        CComPtr<IProfile> profile;
        GUID guid{};
        EXPECT_EQ(profiles->CreateProfile(&profile), S_OK);
        if (profile) {
            EXPECT_EQ(profile->SetName(name), S_OK);
            // If CreateProfile produced no profile, the GUID stays value-initialized, so lookups
            // in the tests will fail instead of matching something else.
            profile->GetGuid(&guid);
        }
        return guid;
    }
    void DeleteProfile(const GUID& guid) {
        CComPtr<IProfile> profile;
        ASSERT_EQ(profiles->GetProfileByGuid(guid, &profile), S_OK);
        EXPECT_EQ(profiles->DeleteProfile(profile), S_OK);
    }
    // Renames the profile and binds it to a program with automatic switching on.
    void RenameAndBind(const GUID& guid, const WCHAR* name, const WCHAR* program) {
        CComPtr<IProfile> profile;
        ASSERT_EQ(profiles->GetProfileByGuid(guid, &profile), S_OK);
        ASSERT_EQ(profile->SetName(name), S_OK);
        CComPtr<IProfileProperties> properties;
        ASSERT_EQ(
            profile->GetFeature(IID_IProfileProperties, reinterpret_cast<void**>(&properties)),
            S_OK);
        // The buffer is zero-filled, so every WCHAR after the copied program name stays zero. The
        // full 128-WCHAR size is passed as the property length.
        WCHAR record[128] = {};
        std::memcpy(record, program, std::char_traits<char16_t>::length(program) * sizeof(WCHAR));
        ASSERT_EQ(properties->SetProperty(PROFILE_PROP_PROGRAM, record, 0, sizeof record, 0), S_OK);
        // Turning on automatic switching is what the window later shows as a checked box, and what
        // the mouse reports as GetAutoSwitch equal to 1.
        const ProfileSwitchWrite on{PROFILE_SWITCH_AUTO, 1};
        ASSERT_EQ(properties->SetProperty(PROFILE_PROP_SWITCHES, &on, 0, sizeof on, 0), S_OK);
    }
    // A macro of one 10 ms delay.
    GUID AddMacro(const WCHAR* name) { return testsupport::StoreDelayMacro(macros, name, 1, 10); }
    // Gives the GUID of the profile the mouse currently uses. If the call fails or no profile is
    // active, it gives the value-initialized GUID.
    GUID ActiveGuid() {
        CComPtr<IProfile> active;
        GUID guid{};
        if (SUCCEEDED(profiles->GetActiveProfile(&active)) && active) {
            active->GetGuid(&guid);
        }
        return guid;
    }
    // The active profile's active stage and current sensitivity.
    void ActiveStage(INT& stage, INT& x) {
        CComPtr<IProfile> active;
        CComPtr<IDPI> dpi;
        // The second sensitivity axis is read only because GetDpi requires it. Only the first axis
        // is handed back.
        INT y = 0;
        ASSERT_EQ(profiles->GetActiveProfile(&active), S_OK);
        ASSERT_EQ(active->GetFeature(IID_IDPI, reinterpret_cast<void**>(&dpi)), S_OK);
        ASSERT_EQ(dpi->GetActiveStage(&stage), S_OK);
        ASSERT_EQ(dpi->GetDpi(&x, &y), S_OK);
    }
};

// Lets null profiles be compared without a guard at each call site. Null yields the
// value-initialized GUID rather than a call.
GUID GuidOf(const IMouseProfile* profile) {
    GUID guid{};
    return profile != nullptr ? profile->GetGuid(guid) : guid;
}

std::u16string Text(const CGUIItemList& items, int id) {
    const auto* text = dynamic_cast<const CTextItem*>(FindGUIItemById(items, id));
    return text != nullptr ? text->GetText().str() : u"<none>";
}

// A device that forwards everything but reports a write that found the mouse full.
class FullMouseDevice : public apptest::ForwardingDevice {
public:
    using ForwardingDevice::ForwardingDevice;
    // The problem bits are public, so a test can change what the failed write reports before
    // pressing Apply.
    DWORD problems = WRITE_PROBLEM_MACROS_FULL;
    // Every write is reported as failed, whatever the forwarded call actually did. This is what
    // makes the window show its full-mouse notice.
    BOOL GetLastWriteResult() const override { return FALSE; }
    DWORD GetLastWriteProblems() const override { return problems; }
    // Hands back the wrapped device, so a test can put it back into the window before the wrapper
    // is destroyed.
    IMouseDevice* Real() const { return m_real; }
};

class MouseFollowingTest : public pagetest::PageTest {
protected:
    // A step that waits, in real time too, until the condition holds: the service's events
    // come from its own thread.
    Driver::Step Eventually(std::function<bool(CBorvantaAppDlg&)> condition) {
        // Returning false leaves the step unfinished, so the driver calls it again. The condition
        // is checked only while the main window is the active dialog.
        return [this, condition](HWND dialog) {
            if (main != nullptr && dialog == main->GetSafeHwnd() && condition(*main)) {
                return true;
            }
            // The short sleep gives the service thread real time to deliver its events between
            // polls, instead of spinning.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return false;
        };
    }
    // A notice (a popup while no write runs): its skin file, heading and message.
    Driver::Step Notice(std::u16string* skin, std::u16string* heading, std::u16string* message) {
        // The string pointers are captured by value, so they must point at locals that outlive
        // Run. Each test declares them before Run for this reason.
        return OnPopup([=](HWND dialog) {
            auto* popup = dynamic_cast<CGUIPanel*>(CWnd::FromHandlePermanent(dialog));
            ASSERT_NE(popup, nullptr);
            *skin = popup->skinFile.str();
            *heading = Text(popup->items, TEXT_WARNDLG_HEADING);
            *message = Text(popup->items, TEXT_WARNDLG_MESSAGE);
            // Closing the popup with IDOK lets the code that raised the notice carry on.
            EndDialog(dialog, IDOK);
        });
    }
};

TEST_F(MouseFollowingTest, TheWindowFollowsTheProfileAndStageTheMouseUsesAndShowsWhatOthersAdd) {
    // A temporary program adds "Second" before the window opens, so the window starts with two
    // profiles, as the first step asserts.
    const GUID second = OtherProgram().AddProfile(u"Second");
    GUID first{};
    GUID third{};
    LONG dragged = 0;
    INT pressedStage = 0;
    INT pressedDpi = 0;
    Run(pagetest::Steps(
        {{OnMain([&](CBorvantaAppDlg& d) {
              // Remembers the profile in use at start, so the final check can show the lighting
              // change stayed with that profile.
              first = GuidOf(d.config->GetActiveProfile());
              ASSERT_EQ(d.config->GetProfileCount(), 2);
              // The user turns the first profile's scroll light off.
              Click(d.lightingTab);
          }),
          OnMain([&](CBorvantaAppDlg& d) { Click(d.scrollLedOff); }),
          OnMain([&](CBorvantaAppDlg& d) {
              // The click has reached the window's copy of the configuration, but nothing has been
              // written to the mouse yet.
              EXPECT_EQ(d.config->GetScrollLightOn(nullptr), 0);
              // The mouse's profile button.
              ASSERT_EQ(service::MouseControl().PressProfile(true), S_OK);
          }),
          Eventually(
              [&](CBorvantaAppDlg& d) { return GuidOf(d.config->GetActiveProfile()) == second; }),
          OnMain([&](CBorvantaAppDlg& d) {
              // The caption and the list show the profile the mouse uses.
              EXPECT_EQ(d.profileNameText->GetText().str(), u"Second");
              // Row 1 is "Second" because it was created after the profile already on the mouse.
              EXPECT_EQ(d.profileList->GetSelectedRow(), 1);
              // The user's change stays with the first profile.
              EXPECT_EQ(d.config->GetScrollLightOn(d.config->GetProfile(0)), 0);
              // Switching profiles from the mouse must not clear the pending lighting bit;
              // otherwise Apply would drop the user's change.
              EXPECT_EQ(d.PendingChangeMask & PENDING_LIGHTING, PENDING_LIGHTING);
              // The stage button, and another program adds a profile and a macro.
              ASSERT_EQ(service::MouseControl().PressDpi(true), S_OK);
              // A fresh connection, made after the stage press, reads back from the service the
              // stage and sensitivity the window has to reach.
              OtherProgram other;
              other.ActiveStage(pressedStage, pressedDpi);
              third = other.AddProfile(u"Third");
              other.AddMacro(u"Theirs");
          }),
          Eventually([&](CBorvantaAppDlg& d) {
              // All four conditions are polled together because the service thread may deliver the
              // stage, profile and macro events in any order.
              return d.config->GetActiveStage(nullptr) == pressedStage &&
                     d.config->GetDpi(nullptr) == pressedDpi &&
                     d.config->FindProfileByGuid(third) != nullptr &&
                     d.config->FindMacroByName(u"Theirs", nullptr) != nullptr;
          }),
          OnMain([&](CBorvantaAppDlg& d) {
              // Three rows are expected: the starting profile, "Second" and the one the other
              // program just added.
              EXPECT_EQ(d.profileList->GetItemCount(), 3);
              EXPECT_EQ(d.macroList->GetCount(), 1);
              // The macro keeps the single delay event AddMacro stored, which shows its contents
              // came across as well as its name.
              EXPECT_EQ(d.config->FindMacroByName(u"Theirs", nullptr)->GetEvents().size(), 1u);
              // Still the mouse's profile shown; a slider move goes to it.
              EXPECT_EQ(d.profileNameText->GetText().str(), u"Second");
              Click(d.performanceTab);
          }),
          OnMain([&](CBorvantaAppDlg& d) {
              // The slider counts in hundreds, so a sensitivity of 1600 would show as position 16.
              EXPECT_EQ(Position(d.dpiSlider) * 100, pressedDpi);
              // Moving the thumb by -40 is enough to make the value differ from the pressed one.
              // The next step checks exactly that.
              DragThumb(d.dpiSlider, -40);
          }),
          OnMain([&](CBorvantaAppDlg& d) {
              dragged = d.config->GetDpi(nullptr);
              EXPECT_NE(dragged, pressedDpi);
          })},
         ApplyAndWait(),
         {Cancel()}}));
    // The step count shows the run reached its last step instead of stalling in one of the waits.
    EXPECT_EQ(stepsDone, 12u);
    // MouseState reads the mouse again after the window has closed, so these checks see what Apply
    // actually wrote.
    MouseState mouse;
    ASSERT_TRUE(mouse.read);
    IMouseProfile* one = mouse.config.FindProfileByGuid(first);
    IMouseProfile* two = mouse.config.FindProfileByGuid(second);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    // The light is off only on the first profile and still on for the second. The user's change
    // was written to the profile it was made on.
    EXPECT_EQ(mouse.config.GetScrollLightOn(one), 0);
    EXPECT_NE(mouse.config.GetScrollLightOn(two), 0);
    // The slider value went to "Second", the profile the mouse had switched to, not to the one
    // shown at start.
    EXPECT_EQ(mouse.config.GetDpi(two), dragged);
    EXPECT_EQ(GuidOf(mouse.config.GetActiveProfile()), second);
    EXPECT_NE(mouse.config.FindProfileByGuid(third), nullptr);
}

TEST_F(MouseFollowingTest, AProfileAnotherProgramRenamesAndBindsIsShownAndKeptAtAnApply) {
    GUID first{};
    // The two timestamps bound how long the window takes to show another program's rename. The
    // check after Run requires at most 2000 ms.
    std::uint64_t changedAt = 0;
    std::uint64_t shownAt = 0;
    BYTE nameOsd = 0;
    Run(pagetest::Steps(
        {{OnMain([&](CBorvantaAppDlg& d) { Click(d.profilesTab); }),
          OnMain([&](CBorvantaAppDlg& d) {
              first = GuidOf(d.config->GetActiveProfile());
              // Another program renames the profile shown and binds it to a program.
              OtherProgram().RenameAndBind(first, u"Office", u"xlogo");
              changedAt = m_clock.clock().NowMs();
          }),
          Eventually([&](CBorvantaAppDlg& d) {
              IMouseProfile* shown = d.config->FindProfileByGuid(first);
              if (shown == nullptr || std::u16string_view(shown->GetName()) != u"Office" ||
                  std::u16string_view(shown->GetExeName()) != u"xlogo") {
                  return false;
              }
              // The time is taken on the first poll that sees both the name and the program, so
              // the measured delay includes the polling.
              shownAt = m_clock.clock().NowMs();
              return true;
          }),
          OnMain([&](CBorvantaAppDlg& d) {
              // The caption and the list show it; nothing lights Apply.
              EXPECT_EQ(d.profileNameText->GetText().str(), u"Office");
              const int rowId = 0; // the first profile's
              EXPECT_EQ(d.profileList->GetCellText(rowId, 1).str(), u"Office");
              EXPECT_EQ(d.profileList->GetCellText(rowId, kProfileProgramColumn).str(),
                        u"xlogo");
              // A check in the switch column is how the list shows the automatic switching that
              // RenameAndBind turned on.
              EXPECT_EQ(d.profileList->GetCheck(rowId, CXListCtrl::kCheckColumnId), 1);
              // Changes that come from another program set no pending bits, so Apply stays
              // disabled.
              EXPECT_EQ(d.PendingChangeMask, 0);
              EXPECT_FALSE(d.applyButton->IsWindowEnabled());
              // The user flips the name display (one switch for every profile).
              Click(d.profileOsdButton);
          }),
          OnMain([&](CBorvantaAppDlg& d) {
              // Reads the value after the click. The final check then compares whatever the flip
              // produced, not an assumed on or off.
              nameOsd = d.config->GetShowProfileOsd(nullptr);
              EXPECT_NE(d.PendingChangeMask, 0);
          })},
         ApplyAndWait(),
         {Cancel()}}));
    EXPECT_EQ(stepsDone, 8u);
    // Both times come from the same clock, so the difference is the display delay in milliseconds.
    EXPECT_LE(shownAt - changedAt, 2000u);
    MouseState mouse;
    ASSERT_TRUE(mouse.read);
    IMouseProfile* kept = mouse.config.FindProfileByGuid(first);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(std::u16string(kept->GetName()), u"Office");
    EXPECT_EQ(std::u16string(kept->GetExeName()), u"xlogo");
    // The Apply for the name display must not overwrite the other program's rename, binding or
    // automatic switch on that profile.
    EXPECT_EQ(mouse.config.GetAutoSwitch(kept), 1);
    EXPECT_EQ(mouse.config.GetShowProfileOsd(kept), nameOsd);
}

TEST_F(MouseFollowingTest, WhatOthersAddedAndTheUserDeletesHereLeavesTheMouseAtApply) {
    GUID theirs{};
    GUID third{};
    Run(pagetest::Steps(
        {{OnMain([&](CBorvantaAppDlg&) {
              OtherProgram other;
              // Both items are added before any Apply, so the window knows them only through its
              // refresh from the mouse.
              theirs = other.AddMacro(u"Theirs");
              third = other.AddProfile(u"Third");
          }),
          Eventually([&](CBorvantaAppDlg& d) {
              return d.config->FindMacroByGuid(theirs, nullptr) != nullptr &&
                     d.config->FindProfileByGuid(third) != nullptr;
          }),
          OnMain([&](CBorvantaAppDlg& d) {
              Click(d.macrosTab);
              // Clicking the list gives it focus before PickRow selects the first row. The wait
              // that follows confirms the selection landed.
              apptest::ClickItem(m_display, d.macroList->GetSafeHwnd());
          }),
          PickRow(0), WaitMain([](CBorvantaAppDlg& d) { return d.macroList->GetCurSel() == 0; }),
          OnMain([&](CBorvantaAppDlg& d) {
              // Confirms the selected row really is the other program's macro, so the delete hits
              // that one.
              ASSERT_EQ(d.SelectedMacro(), d.config->FindMacroByGuid(theirs, nullptr));
              apptest::ClickItem(m_display, d.macroDeleteButton->GetSafeHwnd());
          }),
          Answer(u"ConfirmDeleteMacroPopup.xml", IDOK), OnMain([&](CBorvantaAppDlg& d) {
              EXPECT_EQ(d.config->FindMacroByGuid(theirs, nullptr), nullptr);
          })},
         ApplyAndWait(),
         {Cancel()}}));
    EXPECT_EQ(stepsDone, 11u);
    MouseState mouse;
    ASSERT_TRUE(mouse.read);
    // The macro the user deleted here is gone; the profile the window only showed is kept as
    // the other program made it.
    EXPECT_EQ(mouse.config.FindMacroByGuid(theirs, nullptr), nullptr);
    // The profile the window only displayed is left on the mouse with its name unchanged.
    IMouseProfile* kept = mouse.config.FindProfileByGuid(third);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(std::u16string(kept->GetName()), u"Third");
}

TEST_F(MouseFollowingTest, AMacroAnotherProgramAddsAloneAppearsBeforeAnyApply) {
    // Nothing was applied here yet, and a new macro raises no profile event: only the
    // window's own look at the mouse brings it in.
    GUID theirs{};
    // The run has no Apply step, so the macro can only arrive through the window reading the mouse
    // again.
    Run(pagetest::Steps(
        {{OnMain([&](CBorvantaAppDlg&) { theirs = OtherProgram().AddMacro(u"Lone"); }),
          Eventually([&](CBorvantaAppDlg& d) {
              return d.config->FindMacroByGuid(theirs, nullptr) != nullptr;
          }),
          OnMain([&](CBorvantaAppDlg& d) {
              EXPECT_EQ(d.macroList->GetCount(), 1);
              // A macro brought in from the mouse must not light Apply.
              EXPECT_EQ(d.PendingChangeMask, 0);
          })},
         {Cancel()}}));
    EXPECT_EQ(stepsDone, 4u);
}

TEST_F(MouseFollowingTest, AMousePulledOutAtApplyKeepsTheChangesAndTheyAreWrittenWhenItIsBack) {
    LONG wanted = 0;
    std::u16string skin;
    std::u16string heading;
    std::u16string message;
    Run(pagetest::Steps(
        {{OnMain([&](CBorvantaAppDlg& d) { Click(d.performanceTab); }),
          OnMain([&](CBorvantaAppDlg& d) {
              // The user picks another polling rate, then the cable is pulled and Apply pressed.
              const bool first = d.config->GetPollingRate(nullptr) == 0;
              wanted = first ? 2 : 0;
              Click(first ? d.rateButton3 : d.rateButton1);
          }),
          OnMain([&](CBorvantaAppDlg& d) {
              ASSERT_EQ(d.config->GetPollingRate(nullptr), wanted);
              // The mouse is unplugged before Apply is pressed, so the write finds no device and
              // the window raises its no-mouse notice.
              ASSERT_EQ(service::MouseControl().SetPlugged(false), S_OK);
              Click(d.applyButton);
          }),
          Notice(&skin, &heading, &message),
          // Some turns later the window is still there with its change pending.
          [n = 0](HWND) mutable { return ++n == 30; }, OnMain([&](CBorvantaAppDlg& d) {
              EXPECT_EQ(d.PendingChangeMask, PENDING_POLLING_RATE);
              EXPECT_TRUE(d.applyButton->IsWindowEnabled());
              EXPECT_EQ(d.config->GetPollingRate(nullptr), wanted);
              // Plugging the mouse back in is the only trigger here; the final wait expects the
              // write to start without another click.
              ASSERT_EQ(service::MouseControl().SetPlugged(true), S_OK);
          }),
          // The mouse is back: the change is written without another press.
          Eventually([](CBorvantaAppDlg& d) {
              // The write counts as finished only when nothing is pending, the writing popup is
              // gone and the device reports no write in progress.
              return d.PendingChangeMask == 0 && d.writingPopup == nullptr &&
                     !d.device->IsWriting();
          })},
         {Cancel()}}));
    EXPECT_EQ(stepsDone, 8u);
    EXPECT_EQ(skin, u"NoMousePopup.xml");
    EXPECT_EQ(heading, TranslateText(u"$NoMouseHeading").str());
    EXPECT_EQ(message, TranslateText(u"$MouseMissingMessage").str());
    // Cancel closes the window with IDCANCEL after the change is already on the mouse. Closing
    // does not undo the write.
    EXPECT_EQ(app.mainWindowResult, IDCANCEL);
    MouseState mouse;
    ASSERT_TRUE(mouse.read);
    // The rate the user picked while unplugged reached the mouse.
    EXPECT_EQ(mouse.config.GetPollingRate(nullptr), wanted);
}

TEST_F(MouseFollowingTest, TheMacroLimitIsToldBeforeAndAFullMouseAfterAWrite) {
    {
        OtherProgram other;
        // Names are "M", then a letter for i mod 26, then a letter for i divided by 26. For
        // example, i equal to 27 gives "MBb". Each name is distinct while the count stays below
        // 676.
        for (UINT i = 0; i < DEVICE_MAX_MACROS; ++i) {
            other.AddMacro((std::u16string(u"M") +
                            std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
                            std::u16string(1, static_cast<char16_t>(u'a' + i / 26)))
                               .c_str());
        }
    }
    int chooserRuns = 0;
    // The chooser counts its runs and returns FALSE. A count of zero at the end shows that create
    // and import were refused before any file dialog opened.
    platform::SetFileChooser([&](const OPENFILENAMEW&, std::u16string&) {
        ++chooserRuns;
        return FALSE;
    });
    std::vector<std::u16string> skins;
    std::vector<std::u16string> messages;
    std::u16string heading;
    std::u16string skin;
    std::u16string message;
    // Both limit popups go through this handler. It records the skin and message of each in order
    // and closes them with IDOK.
    auto told = [&](HWND dialog) {
        auto* popup = dynamic_cast<CGUIPanel*>(CWnd::FromHandlePermanent(dialog));
        ASSERT_NE(popup, nullptr);
        skins.push_back(popup->skinFile.str());
        messages.push_back(Text(popup->items, TEXT_WARNDLG_MESSAGE));
        EndDialog(dialog, IDOK);
    };
    std::unique_ptr<FullMouseDevice> full;
    Run(pagetest::Steps(
        {{OnMain([&](CBorvantaAppDlg& d) {
              // The window starts with the mouse already holding DEVICE_MAX_MACROS macros.
              ASSERT_EQ(d.config->GetMacroCount(), static_cast<INT>(DEVICE_MAX_MACROS));
              Click(d.macrosTab);
          }),
          OnMain([&](CBorvantaAppDlg& d) { Click(d.macroCreateButton); }), OnPopup(told),
          OnMain([&](CBorvantaAppDlg& d) { Click(d.macroImportButton); }), OnPopup(told),
          OnMain([&](CBorvantaAppDlg& d) {
              // Neither the create nor the import added a macro after the limit notices.
              EXPECT_EQ(d.config->GetMacroCount(), static_cast<INT>(DEVICE_MAX_MACROS));
              // Another program filled the mouse before a write of this window's.
              full = std::make_unique<FullMouseDevice>(d.device);
              d.device = full.get();
              // Marking macros as pending makes Apply start a write without any edit in the
              // window.
              d.MarkPending(PENDING_MACROS);
              Click(d.applyButton);
          }),
          Notice(&skin, &heading, &message),
          WaitMain([](CBorvantaAppDlg& d) { return d.timerId == IDT_WRITE_APPLY; }),
          OnMain([&](CBorvantaAppDlg& d) {
              // A write the mouse could not hold keeps the macros bit pending, so the user's
              // changes are not lost.
              EXPECT_EQ(d.PendingChangeMask, PENDING_MACROS); // kept
              // The real device goes back into the window before Cancel runs. The wrapper stays
              // alive in full until the test ends.
              d.device = full->Real();
          })},
         {Cancel()}}));
    EXPECT_EQ(stepsDone, 10u);
    EXPECT_EQ(chooserRuns, 0);
    EXPECT_EQ(skins, (std::vector<std::u16string>{u"MacroLimitReachedPopup.xml",
                                                  u"MacroLimitReachedPopup.xml"}));
    ASSERT_EQ(messages.size(), 2u);
    // The limit message must contain the digits "60". The full text goes into the failure output.
    EXPECT_NE(messages[0].find(u"60"), std::u16string::npos) << ToUtf8(messages[0]);
    EXPECT_EQ(skin, u"MouseFullPopup.xml");
    EXPECT_EQ(heading, TranslateText(u"$MouseFullHeading").str());
    EXPECT_NE(message.find(u"60"), std::u16string::npos);
    // The full-mouse notice must not tell the user to press Apply.
    EXPECT_EQ(message.find(u"Apply"), std::u16string::npos);
}

TEST_F(MouseFollowingTest, ImportIsRefusedOnlyForProfileChangesOfThisWindow) {
    // A profile from another program, made before the window opens, is one the window did not
    // change itself.
    const GUID theirs = OtherProgram().AddProfile(u"Theirs");
    int chooserRuns = 0;
    platform::SetFileChooser([&](const OPENFILENAMEW&, std::u16string&) {
        ++chooserRuns;
        return FALSE;
    });
    std::u16string skin;
    std::u16string heading;
    std::u16string message;
    Run(pagetest::Steps(
        {{OnMain([&](CBorvantaAppDlg& d) {
              ASSERT_EQ(d.config->GetProfileCount(), 2);
              // Another program deletes its profile again: nothing is pending here.
              OtherProgram().DeleteProfile(theirs);
              Click(d.profilesTab);
          }),
          OnMain([&](CBorvantaAppDlg& d) { PostPageCommand(d, BUTTON_IMPORTPROFILE); }),
          WaitMain([&](CBorvantaAppDlg&) { return chooserRuns == 1; }),
          // A profile made here and not written: now the warning stands.
          OnMain([&](CBorvantaAppDlg& d) {
              // Adding the profile, refilling the list and marking profiles pending together stand
              // for a profile change made in this window and not yet written.
              ASSERT_NE(d.config->AddProfile(u"Mine"), nullptr);
              d.FillProfileList();
              d.MarkPending(PENDING_PROFILES);
              PostPageCommand(d, BUTTON_IMPORTPROFILE);
          }),
          Notice(&skin, &heading, &message)},
         {Cancel()}}));
    EXPECT_EQ(stepsDone, 6u);
    // The chooser ran only for the first import. After the warning was closed with IDOK, no second
    // file dialog opened.
    EXPECT_EQ(chooserRuns, 1);
    EXPECT_EQ(skin, u"ImporttProfileWarningPopup.xml");
}

TEST_F(MouseFollowingTest, ApplyNamesTheEmptyMacrosItLeavesOutAndAFailedMacroExportIsTold) {
    // "Stored" holds one delay event, so it is not empty. Only the macro created in the window
    // should be named by the notice.
    OtherProgram().AddMacro(u"Stored");
    // The returned path points into a folder that does not exist, so the macro export cannot write
    // its file.
    platform::SetFileChooser([&](const OPENFILENAMEW&, std::u16string& path) {
        path = (m_dir / "missing-folder" / "out.qmm").u16string();
        return TRUE;
    });
    std::u16string skin;
    std::u16string heading;
    std::u16string message;
    std::u16string exportSkin;
    std::u16string exportHeading;
    std::u16string exportMessage;
    Run(pagetest::Steps(
        {{OnMain([&](CBorvantaAppDlg& d) { Click(d.macrosTab); }), OnMain([&](CBorvantaAppDlg& d) {
              // Made here and never recorded.
              ASSERT_NE(d.config->CreateMacro(u"Blank", nullptr), nullptr);
              d.FillMacroList();
              d.MarkPending(PENDING_MACROS);
              Click(d.applyButton);
          }),
          Notice(&skin, &heading, &message),
          WaitMain([](CBorvantaAppDlg& d) { return d.timerId == IDT_WRITE_APPLY; }),
          OnMain([&](CBorvantaAppDlg& d) {
              // It stays in the window until it is recorded or deleted.
              EXPECT_NE(d.config->FindMacroByName(u"Blank", nullptr), nullptr);
              // Row 0 is "Stored". The check on the current text makes sure the export targets
              // that macro and not "Blank".
              d.macroList->SetCurSel(0);
              ASSERT_EQ(d.macroList->currentText, u"Stored");
              Click(d.macroExportButton);
          }),
          Notice(&exportSkin, &exportHeading, &exportMessage)},
         {Cancel()}}));
    EXPECT_EQ(stepsDone, 7u);
    EXPECT_EQ(skin, u"EmptyMacrosPopup.xml");
    // The heading is the translated text followed by ": " and the name of each empty macro left
    // out, here only "Blank".
    EXPECT_EQ(heading, TranslateText(u"$EmptyMacrosHeading").str() + u": Blank");
    EXPECT_EQ(exportSkin, u"ProfileFileFailedPopup.xml");
    EXPECT_EQ(exportHeading, TranslateText(u"$ExportMacroFailedHeading").str());
}

} // namespace

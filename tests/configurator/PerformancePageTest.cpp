/*
 * Tests of the performance page: each test runs the program once through PageTest::Run with a list
 * of driver steps that act inside the main window's modal loop. OpenPage clicks the tab and OnPage
 * waits until that page is current. OnMain steps then act on the controls, and WaitMain steps hold
 * the list until the handled input shows in the window's configuration. Most tests end with
 * ApplyAndWait and Cancel, then read the mouse back through MouseState's own device object.
 * ReportingDevice wraps the real device so that odd rate lists and version strings can be shown.
 * Each stepsDone check equals the test's step count, so a step that never ran fails the test.
 */
#include "ForwardingDevice.h"
#include "PageTestSupport.h"
#include "configurator/DPIStagesPopup.h"
#include "gui/DPIStageWindow.h"
#include "gui/TextItem.h"
#include "gui/WidgetMessages.h"
#include "model/IMouseConfig.h"
#include "model/IMouseProfile.h"

#include <gtest/gtest.h>

#include <string>

using apptest::Driver;
using pagetest::MouseState;
using pagetest::Steps;

namespace {

std::u16string Text(const CTextItem* item) {
    return item != nullptr ? item->GetText().str() : u"<none>";
}
std::u16string Caption(const CBitmapBtn* button) {
    return button != nullptr ? button->caption.str() : u"<none>";
}
// std::to_string gives only ASCII digits and '-', so widening each char to char16_t is exact: 1800
// becomes u"1800".
std::u16string Number(LONG value) {
    const std::string digits = std::to_string(value);
    return std::u16string(digits.begin(), digits.end());
}
// A null window counts as hidden, so checks on items the page never made fail cleanly.
bool Shown(const CWnd* window) {
    return window != nullptr && window->IsWindowVisible();
}

// A device that forwards everything to the real one but reports other polling rates and
// version strings.
class ReportingDevice : public apptest::ForwardingDevice {
public:
    explicit ReportingDevice(IMouseDevice* real) : ForwardingDevice(real) {}
    // Replaces the real device's rate list. An index past its end reports 0, so a button with no
    // rate of its own can be checked.
    std::vector<INT> rates;
    CString versionA;
    CString versionB;

    UINT GetSupportedRateCount() const override { return static_cast<UINT>(rates.size()); }
    INT GetSupportedRate(UINT i) const override { return i < rates.size() ? rates[i] : 0; }
    // An empty versionA reports failure, so the window must keep the texts it had.
    BOOL GetVersionA(CString& out) override {
        out = versionA;
        return !versionA.IsEmpty();
    }
    // Unlike GetVersionA, this reports success even with an empty string, which tests that a
    // delivered but empty string also leaves the texts alone.
    BOOL GetVersionB(CString& out) override {
        out = versionB;
        return TRUE; // delivered, but empty
    }
};

class PerformancePageTest : public pagetest::PageTest {
protected:
    // Only clicks the tab. The click is handled once the step returns, so OnPage must follow
    // before the page's controls are checked.
    Driver::Step OpenPage() {
        return OnMain([this](CBorvantaAppDlg& d) { Click(d.performanceTab); });
    }
    Driver::Step OnPage() {
        return WaitMain(
            [](CBorvantaAppDlg& d) { return d.GetCurrentPage() == &d.performancePage; });
    }
};

// Checks deferred page making: item counts are taken when the window is created, and again on the
// loop's first idle turn.
TEST_F(PerformancePageTest, ThePagesNotShownFirstAreMadeOnceTheWindowShowsAndBeforeItsInput) {
    // When the window opens, the page shown first is made and the other four are not yet:
    // their skins would hold the first frame up.
    int othersWhenOpened = -1;
    int assignWhenOpened = 0;
    // The fixture's callback is kept and called first, so main is still set and openDocument still
    // stubbed.
    const auto kept = app.onMainWindow;
    app.onMainWindow = [&, kept](CBorvantaAppDlg& d) {
        kept(d);
        // The assign page is the one shown first, so it alone must have items at creation.
        assignWhenOpened = d.assignPage.GetCount();
        othersWhenOpened = d.performancePage.GetCount() + d.profilesPage.GetCount() +
                           d.macrosPage.GetCount() + d.lightingPage.GetCount();
    };
    Run(Steps({{OnMain([&](CBorvantaAppDlg& d) {
                    // The first time the loop is idle they are there, hidden, with nothing of
                    // the first page changed.
                    for (const CGUIItemList* page :
                         {&d.performancePage, &d.profilesPage, &d.macrosPage, &d.lightingPage}) {
                        EXPECT_GT(page->GetCount(), 0);
                    }
                    EXPECT_EQ(d.GetCurrentPage(), &d.assignPage);
                    EXPECT_FALSE(Shown(d.dpiSlider));
                    EXPECT_FALSE(Shown(d.rateButton1));
                    EXPECT_FALSE(d.applyButton->IsWindowEnabled());
                    Click(d.performanceTab);
                }),
                OnPage(), OnMain([&](CBorvantaAppDlg& d) {
                    // Shown by its tab, filled as the opening fills every page.
                    EXPECT_TRUE(Shown(d.dpiSlider));
                    // Slider positions count hundreds of dpi: 1600 dpi sits at position 16.
                    EXPECT_EQ(Position(d.dpiSlider), d.config->GetDpi(nullptr) / 100);
                    EXPECT_EQ(Caption(d.rateButton1), u"8ms");
                    EXPECT_EQ(Caption(d.rateButton3), u"1ms");
                    // Zero means a click on a rate button does not toggle it off again.
                    EXPECT_EQ(d.rateButton1->toggleOnClick, 0);
                    EXPECT_FALSE(d.applyButton->IsWindowEnabled());
                }),
                Cancel()}}));
    // Four steps: the idle check, OnPage, the page check and Cancel.
    EXPECT_EQ(stepsDone, 4u);
    EXPECT_GT(assignWhenOpened, 0);
    // Zero here, with every page filled by the first idle turn, shows the four pages were made
    // after the window showed and before any input.
    EXPECT_EQ(othersWhenOpened, 0);
}

// Drives the one-value slider, turns on separate X/Y, drags X alone, then turns it off again and
// applies. The mouse must end with the X value as its single sensitivity.
TEST_F(PerformancePageTest, SensitivitySlidersAndSeparateXYReachTheMouse) {
    LONG dragged = 0;
    LONG draggedX = 0;
    Run(Steps({{OpenPage(), OnPage(), OnMain([&](CBorvantaAppDlg& d) {
                    // Every item of the page is there, of its kind.
                    for (void* item : std::initializer_list<void*>{
                             d.enableXYButton,      d.enableXYText,  d.dpiSlider,
                             d.dpiSliderX,          d.dpiSliderY,    d.dpiTrackXY,
                             d.dpiTrackX,           d.dpiTrackY,     d.accelSlider,
                             d.accelSliderDisabled, d.accelTrack,    d.accelTrackDisabled,
                             d.enableAccelButton,   d.dpiText1,      d.dpiText2,
                             d.dpiValueText1,       d.dpiValueText2, d.sensWindow2,
                             d.headingXText,        d.headingYText,  d.rateButton1,
                             d.rateButton2,         d.rateButton3,   d.dpiOsdButton,
                             d.dpiOsdText}) {
                        // The list is of void pointers so that items of different types can be
                        // checked for null in one loop.
                        EXPECT_NE(item, nullptr);
                    }
                    // Separate X/Y is off: the one-value view is shown.
                    d.config->SetSeparateXY(0, nullptr);
                    // Refreshes the controls after the direct config change, so the visibility
                    // checks see the one-value view.
                    d.UpdateControls();
                    EXPECT_TRUE(Shown(d.dpiSlider));
                    EXPECT_FALSE(Shown(d.dpiSliderX));
                    EXPECT_FALSE(Shown(d.headingXText));
                    EXPECT_EQ(d.enableXYButton->checked, 0);
                    const LONG dpi = d.config->GetDpi(nullptr);
                    EXPECT_EQ(Position(d.dpiSlider), dpi / 100);
                    EXPECT_EQ(Text(d.dpiValueText1), Number(dpi));
                    // The drag is handled right inside DragThumb, and the WaitMain after it waits
                    // for the pending mask the move sets.
                    DragThumb(d.dpiSlider, 60);
                }),
                WaitMain([](CBorvantaAppDlg& d) { return d.PendingChangeMask != 0; }),
                OnMain([&](CBorvantaAppDlg& d) {
                    // The move is stored at once in the active profile and shown.
                    dragged = d.config->GetDpi(nullptr);
                    // The stored value is the thumb position times 100, so a drag always lands on
                    // a whole step.
                    EXPECT_EQ(dragged, Position(d.dpiSlider) * 100);
                    EXPECT_EQ(Text(d.dpiValueText1), Number(dragged));
                    EXPECT_EQ(d.PendingChangeMask, PENDING_SENSITIVITY);
                    EXPECT_TRUE(d.applyButton->IsWindowEnabled());
                    // Separate X/Y on (by its label): both axes take the one value.
                    Click(d.enableXYText);
                }),
                WaitMain([](CBorvantaAppDlg& d) { return d.config->GetSeparateXY(nullptr) != 0; }),
                OnMain([&](CBorvantaAppDlg& d) {
                    EXPECT_EQ(d.enableXYButton->checked, 1);
                    // Turning separate X/Y on copies the one value into both axes.
                    EXPECT_EQ(d.config->GetDpiX(nullptr), dragged);
                    EXPECT_EQ(d.config->GetDpiY(nullptr), dragged);
                    EXPECT_FALSE(Shown(d.dpiSlider));
                    EXPECT_TRUE(Shown(d.dpiSliderX));
                    EXPECT_TRUE(Shown(d.dpiSliderY));
                    EXPECT_TRUE(Shown(d.headingYText));
                    EXPECT_EQ(Position(d.dpiSliderY), dragged / 100);
                    // A leftward drag, so the WaitMain below can tell X apart from the shared
                    // value.
                    DragThumb(d.dpiSliderX, -40);
                }),
                WaitMain([&](CBorvantaAppDlg& d) { return d.config->GetDpiX(nullptr) != dragged; }),
                OnMain([&](CBorvantaAppDlg& d) {
                    draggedX = d.config->GetDpiX(nullptr);
                    EXPECT_EQ(d.config->GetDpiY(nullptr), dragged);
                    EXPECT_EQ(Text(d.dpiValueText1), Number(draggedX));
                    EXPECT_EQ(Text(d.dpiValueText2), Number(dragged));
                    // Off again: the one value takes X, the one-value slider shows it.
                    Click(d.enableXYButton);
                }),
                WaitMain([](CBorvantaAppDlg& d) { return d.config->GetSeparateXY(nullptr) == 0; }),
                OnMain([&](CBorvantaAppDlg& d) {
                    // Turning separate X/Y off makes X the one value. Y, still holding the old
                    // value, is dropped.
                    EXPECT_EQ(d.config->GetDpi(nullptr), draggedX);
                    EXPECT_EQ(Position(d.dpiSlider), draggedX / 100);
                    EXPECT_TRUE(Shown(d.dpiSlider));
                    EXPECT_FALSE(Shown(d.dpiSliderY));
                })},
               ApplyAndWait(),
               {Cancel()}}));
    // Eleven page steps, two from ApplyAndWait and Cancel.
    EXPECT_EQ(stepsDone, 14u);
    // Asserted after the run: if the drag had not moved X, the mouse check below could not tell
    // the two values apart.
    ASSERT_NE(draggedX, dragged);
    MouseState mouse;
    ASSERT_TRUE(mouse.read);
    EXPECT_EQ(mouse.config.GetDpi(nullptr), draggedX);
    EXPECT_EQ(mouse.config.GetSeparateXY(nullptr), 0);
}

TEST_F(PerformancePageTest, AccelerationAndPollingRateReachTheMouse) {
    UINT level = 0;
    Run(Steps({{OpenPage(), OnPage(), OnMain([&](CBorvantaAppDlg& d) {
                    // The first fill: the buttons name the rates their choices write (the
                    // mouse lists 4, 1, 2, 8; button k shows value n - k), unit from the skin.
                    EXPECT_EQ(Caption(d.rateButton1), u"8ms");
                    EXPECT_EQ(Caption(d.rateButton2), u"2ms");
                    EXPECT_EQ(Caption(d.rateButton3), u"1ms");
                    // Refreshing does not append the unit again.
                    d.UpdateControls();
                    d.UpdateControls();
                    EXPECT_EQ(Caption(d.rateButton1), u"8ms");
                    EXPECT_EQ(d.rateButton1->toggleOnClick, 0);
                    // Acceleration starts off (factory setting of the mouse).
                    EXPECT_EQ(d.enableAccelButton->checked, 0);
                    EXPECT_FALSE(Shown(d.accelSlider));
                    EXPECT_TRUE(Shown(d.accelSliderDisabled));
                    EXPECT_EQ(d.accelSlider->GetMin(), 1);
                    EXPECT_EQ(d.accelSlider->GetMax(), 10);
                    Click(d.enableAccelButton);
                }),
                WaitMain([](CBorvantaAppDlg& d) {
                    return d.config->GetAccelerationEnabled(nullptr) != 0;
                }),
                OnMain([&](CBorvantaAppDlg& d) {
                    EXPECT_EQ(d.PendingChangeMask, PENDING_ACCELERATION);
                    EXPECT_TRUE(Shown(d.accelSlider));
                    EXPECT_FALSE(Shown(d.accelSliderDisabled));
                    DragThumb(d.accelSlider, 80);
                }),
                WaitMain([](CBorvantaAppDlg& d) {
                    // Waits both for a change from 5, which the level is later expected to exceed,
                    // and for the thumb to be released, since the value can change while the drag
                    // is still going on.
                    return d.config->GetAcceleration(nullptr) != 5 &&
                           d.accelSlider->GetThumb(0)->dragging == 0;
                }),
                OnMain([&](CBorvantaAppDlg& d) {
                    level = d.config->GetAcceleration(nullptr);
                    EXPECT_GT(level, 5u);
                    // Acceleration positions are the level itself, unlike sensitivity's hundreds.
                    EXPECT_EQ(Position(d.accelSlider), static_cast<int>(level));
                    // Off keeps the level, and the disabled slider shows it.
                    Click(d.enableAccelButton);
                }),
                WaitMain([](CBorvantaAppDlg& d) {
                    return d.config->GetAccelerationEnabled(nullptr) == 0;
                }),
                OnMain([&](CBorvantaAppDlg& d) {
                    EXPECT_EQ(d.config->GetAcceleration(nullptr), level);
                    EXPECT_EQ(Position(d.accelSliderDisabled), static_cast<int>(level));
                    Click(d.enableAccelButton); // on again for the write
                }),
                WaitMain([](CBorvantaAppDlg& d) {
                    return d.config->GetAccelerationEnabled(nullptr) != 0;
                }),
                OnMain([&](CBorvantaAppDlg& d) {
                    // The first rate button: choice 0, and only it is checked.
                    Click(d.rateButton1);
                }),
                WaitMain([](CBorvantaAppDlg& d) { return d.config->GetPollingRate(nullptr) == 0; }),
                OnMain([&](CBorvantaAppDlg& d) {
                    EXPECT_EQ(d.rateButton1->checked, 1);
                    EXPECT_EQ(d.rateButton2->checked, 0);
                    EXPECT_EQ(d.rateButton3->checked, 0);
                    // A click on the checked button keeps it checked.
                    Click(d.rateButton1);
                }),
                OnMain([&](CBorvantaAppDlg& d) {
                    EXPECT_EQ(d.rateButton1->checked, 1);
                    // Acceleration stays pending from earlier, so both bits are set together.
                    EXPECT_EQ(d.PendingChangeMask, PENDING_ACCELERATION | PENDING_POLLING_RATE);
                })},
               ApplyAndWait(),
               {Cancel()}}));
    EXPECT_EQ(stepsDone, 17u);
    MouseState mouse;
    ASSERT_TRUE(mouse.read);
    EXPECT_EQ(mouse.config.GetPollingRate(nullptr), 0);
    EXPECT_EQ(mouse.config.GetAccelerationEnabled(nullptr), 1);
    EXPECT_EQ(mouse.config.GetAcceleration(nullptr), level);
}

TEST_F(PerformancePageTest, TheStagesPopupMarksNothingWhenCancelledAndStoresOnOk) {
    UINT countBefore = 0;
    Run(Steps(
        {{OpenPage(), OnPage(), OnMain([&](CBorvantaAppDlg& d) {
              countBefore = d.config->GetStageCount(nullptr);
              // Posts the command as a click would, without pointer input.
              PostPageCommand(d, BUTTON_SENSITIVITY_STAGES);
          }),
          OnPopup([](HWND popup) { EndDialog(popup, IDCANCEL); }), OnMain([&](CBorvantaAppDlg& d) {
              // Cancelled: nothing stored and nothing pending.
              EXPECT_EQ(d.config->GetStageCount(nullptr), countBefore);
              EXPECT_EQ(d.PendingChangeMask, 0);
              EXPECT_FALSE(d.applyButton->IsWindowEnabled());
              // A user's click on the page's stages button this time.
              CGUIItem* stages = FindGUIItemById(d.performancePage, BUTTON_SENSITIVITY_STAGES);
              ASSERT_NE(stages, nullptr);
              // This time a real click on the item's window goes through the display.
              apptest::ClickItem(m_display, stages->hwnd);
          }),
          OnPopup([this](HWND popup) {
              auto* stagesPopup = dynamic_cast<CDPIStagesPopup*>(CWnd::FromHandle(popup));
              ASSERT_NE(stagesPopup, nullptr);
              // One stage fewer, then the popup's own OK.
              for (int id : {BUTTON_DPISTAGES_DEC, BUTTON_DPISTAGES_OK}) {
                  const CGUIItem* item = FindGUIItemById(stagesPopup->items, id);
                  ASSERT_NE(item, nullptr);
                  // Both commands are queued to the popup's loop and handled in order, so the
                  // decrement lands before OK ends the popup.
                  PostMessageW(popup, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), 0),
                               reinterpret_cast<LPARAM>(item->hwnd));
              }
          }),
          WaitMain([](CBorvantaAppDlg& d) { return d.PendingChangeMask != 0; }),
          OnMain([&](CBorvantaAppDlg& d) {
              EXPECT_EQ(d.config->GetStageCount(nullptr), countBefore - 1);
              // The active stage must stay within the reduced count.
              EXPECT_LE(d.config->GetActiveStage(nullptr), static_cast<LONG>(countBefore - 1));
              // The current sensitivity is the active stage's.
              EXPECT_EQ(d.config->GetDpi(nullptr),
                        d.config->GetStageDpi(d.config->GetActiveStage(nullptr), nullptr));
          })},
         ApplyAndWait(),
         {Cancel()}}));
    EXPECT_EQ(stepsDone, 11u);
    // Checked after the run: with a single stage, removing one could not be observed.
    ASSERT_GT(countBefore, 1u);
    MouseState mouse;
    ASSERT_TRUE(mouse.read);
    EXPECT_EQ(mouse.config.GetStageCount(nullptr), countBefore - 1);
}

TEST_F(PerformancePageTest, OddDevicesAndRangesAreShownSoundly) {
    IMouseProfile* active = nullptr;
    LONG rate = -2;
    BYTE osd = 0;
    Run({OpenPage(), OnPage(), OnMain([&](CBorvantaAppDlg& d) {
             IMouseDevice* real = d.device;
             // The wrapper lives only inside this step, so d.device is set back to real before the
             // step returns.
             ReportingDevice two(real);
             // A mouse with two rates: the first button shows the second value, the second
             // the first, the third keeps its skin caption.
             two.rates = {2, 8};
             d.device = &two;
             d.UpdateControls();
             EXPECT_EQ(Caption(d.rateButton1), u"8ms");
             EXPECT_EQ(Caption(d.rateButton2), u"2ms");
             EXPECT_EQ(Caption(d.rateButton3), u"ms");
             // Versions: only a delivered, non-empty string changes the texts.
             const std::u16string firmware = Text(d.firmwareVersionText);
             const std::u16string driver = Text(d.driverVersionText);
             // versionA empty makes GetVersionA fail, while versionB stays delivered but empty.
             // Neither text may change.
             two.versionA = u"";
             d.ShowVersionTexts();
             EXPECT_EQ(Text(d.firmwareVersionText), firmware);
             EXPECT_EQ(Text(d.driverVersionText), driver);
             // No placeholder from the skin may be left in the text shown.
             EXPECT_EQ(firmware.find(u'$'), std::u16string::npos);
             EXPECT_NE(firmware.find(u": "), std::u16string::npos) << "the mouse's own version";
             d.device = real;

             // A range without a step: one unit per position, nothing divides by zero.
             d.config->SetDpiRange(100, 5600, 0, nullptr);
             d.config->SetSeparateXY(0, nullptr);
             d.config->SetDpi(1800, nullptr);
             d.InitPerformanceControls();
             d.UpdateControls();
             EXPECT_EQ(d.dpiSlider->GetMax(), 5600);
             EXPECT_EQ(Position(d.dpiSlider), 1800);
             // Cleared so that the slider message below is the only change this part of the test
             // makes.
             d.ClearPendingChanges();
             d.dpiSlider->GetThumb(0)->SetPos(700);
             // SendMessage is handled before it returns, so the result can be checked right away.
             d.SendMessage(WM_SLIDER_POSCHANGED, 700, SLIDER_DPI_MULTI_STAGE1);
             EXPECT_EQ(d.config->GetDpi(nullptr), 700);
             EXPECT_EQ(Text(d.dpiValueText1), u"700");

             // No active profile (the grace period before a mouse is there): page commands
             // and slider moves are ignored, the tabs still work.
             active = d.config->GetActiveProfile();
             rate = d.config->GetPollingRate(nullptr);
             osd = d.config->GetShowDpiOsd(active);
             // The values read just above are compared later, after the ignored commands have been
             // handled.
             d.config->SetActiveProfile(nullptr);
             d.ClearPendingChanges();
             d.SendMessage(WM_SLIDER_POSCHANGED, 9, SLIDER_DPI_MULTI_STAGE1);
             PostPageCommand(d, BUTTON_RATE2);
             PostPageCommand(d, BUTTON_ENABLE_DPI_OSD);
             // The tab command is posted last. The loop handles posted messages in order, so
             // waiting for the lighting page means the earlier commands were handled too.
             apptest::PostItemCommand(d, BUTTON_LIGHTINGMAINTENANCE);
         }),
         WaitMain([](CBorvantaAppDlg& d) { return d.GetCurrentPage() == &d.lightingPage; }),
         OnMain([&](CBorvantaAppDlg& d) {
             EXPECT_EQ(d.PendingChangeMask, 0);
             EXPECT_EQ(d.config->GetPollingRate(nullptr), rate);
             EXPECT_EQ(d.config->GetShowDpiOsd(active), osd);
             // The active profile is put back before Cancel, so the window closes with the state
             // it opened with.
             d.config->SetActiveProfile(active);
             apptest::PostItemCommand(d, BUTTON_CANCEL);
         })});
    EXPECT_EQ(stepsDone, 5u);
}

// The on-screen sensitivity display is a setting of a profile, so toggling it marks the profiles
// as pending rather than a setting of its own.
TEST_F(PerformancePageTest, TheSensitivityDisplaySwitchMarksTheProfiles) {
    BYTE before = 0;
    Run(Steps(
        {{OpenPage(), OnPage(), OnMain([&](CBorvantaAppDlg& d) {
              before = d.config->GetShowDpiOsd(nullptr);
              EXPECT_EQ(d.dpiOsdButton->checked, before);
              // A click on the label toggles the button, as the separate X/Y label does.
              Click(d.dpiOsdText);
          }),
          WaitMain([&](CBorvantaAppDlg& d) { return d.config->GetShowDpiOsd(nullptr) != before; }),
          OnMain([&](CBorvantaAppDlg& d) {
              EXPECT_EQ(d.dpiOsdButton->checked, before ? 0 : 1);
              EXPECT_EQ(d.PendingChangeMask, PENDING_PROFILES);
          })},
         ApplyAndWait(),
         {Cancel()}}));
    EXPECT_EQ(stepsDone, 8u);
    MouseState mouse;
    ASSERT_TRUE(mouse.read);
    // The value read back from the mouse's first profile must differ from the one before the
    // toggle.
    EXPECT_NE(mouse.config.GetShowDpiOsd(mouse.config.GetProfile(0)), before);
}

} // namespace

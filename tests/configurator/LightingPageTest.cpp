/*
 * Drives the main dialog's lighting page through the headless display, as a user would, and checks
 * the dialog's state after each action. The tests cover four things: the on/off pairs of the
 * scroll light and the glow light, previews in the colour palettes and the undoing of a preview,
 * the custom cell that opens the colour chooser, and restoring the factory settings. Each test
 * opens the page and waits for it, then takes its own steps, then ApplyAndWait and Cancel. Going
 * by the step counts, ApplyAndWait adds two steps. Afterwards MouseState reads back what was
 * written to the mouse.
 */
#include "PageTestSupport.h"
#include "gui/DropdownColorButton.h"
#include "model/IMouseConfig.h"
#include "platform/framework/ColorChooserDialog.h"
#include "platform/ui/MessageLoop.h"

#include <gtest/gtest.h>

#include <string>

using apptest::Driver;
using pagetest::MouseState;
using pagetest::Steps;

namespace {

class LightingPageTest : public pagetest::PageTest {
protected:
    // OpenPage only clicks the tab. OnPage is the step that waits until the lighting page is
    // current, so the two are used together and in this order.
    Driver::Step OpenPage() {
        return OnMain([this](CBorvantaAppDlg& d) { Click(d.lightingTab); });
    }
    Driver::Step OnPage() {
        return WaitMain([](CBorvantaAppDlg& d) { return d.GetCurrentPage() == &d.lightingPage; });
    }
    // Pumping is off while the key is pressed, so the open palette handles the key after the step
    // and not inside it.
    void Key(int vk) {
        m_display.SetAutoPump(false);
        m_display.PressKey(vk);
        m_display.SetAutoPump(true);
    }
    // The order is fixed as scroll on, scroll off, glow on, glow off, so {1, 0, 1, 0} means both
    // lights are on.
    static std::vector<int> Checks(const CBorvantaAppDlg& d) {
        return {d.scrollLedOn->checked, d.scrollLedOff->checked, d.glowLedOn->checked,
                d.glowLedOff->checked};
    }
};

TEST_F(LightingPageTest, TheOnOffPairsSwitchTheLightsOfTheMouse) {
    std::vector<std::vector<int>> checks;
    Run(Steps(
        {{OpenPage(), OnPage(), OnMain([&](CBorvantaAppDlg& d) {
              // Each of the eight controls these tests reach through the dialog must exist before
              // it is clicked.
              for (void* item : std::initializer_list<void*>{
                       d.scrollLedOn, d.scrollLedOff, d.glowLedOn, d.glowLedOff, d.scrollColor,
                       d.logoColor, d.firmwareVersionText, d.driverVersionText}) {
                  EXPECT_NE(item, nullptr);
              }
              // The mouse comes with both lights on.
              checks.push_back(Checks(d));
              Click(d.scrollLedOff);
          }),
          WaitMain([](CBorvantaAppDlg& d) { return d.config->GetScrollLightOn(nullptr) == 0; }),
          OnMain([&](CBorvantaAppDlg& d) {
              checks.push_back(Checks(d));
              // A real change marks only the lighting bit. The mask is cleared next, so the
              // following click is judged on its own.
              EXPECT_EQ(d.PendingChangeMask, PENDING_LIGHTING);
              d.ClearPendingChanges();
              // A click on the light that is on keeps it on and changes nothing: no mark.
              Click(d.glowLedOn);
          }),
          WaitMain([](CBorvantaAppDlg& d) { return d.glowLedOn->checked == 1; }),
          OnMain([&](CBorvantaAppDlg& d) {
              checks.push_back(Checks(d));
              EXPECT_EQ(d.config->GetLogoLightOn(nullptr), 1);
              // The mask stays at zero and Apply stays disabled, because clicking the light that
              // is already on changed nothing.
              EXPECT_EQ(d.PendingChangeMask, 0);
              EXPECT_FALSE(d.applyButton->IsWindowEnabled());
              Click(d.glowLedOff);
          }),
          WaitMain([](CBorvantaAppDlg& d) { return d.config->GetLogoLightOn(nullptr) == 0; }),
          OnMain([&](CBorvantaAppDlg& d) {
              checks.push_back(Checks(d));
              Click(d.scrollLedOn);
          }),
          WaitMain([](CBorvantaAppDlg& d) { return d.config->GetScrollLightOn(nullptr) != 0; }),
          OnMain([&](CBorvantaAppDlg& d) { checks.push_back(Checks(d)); })},
         ApplyAndWait(),
         {Cancel()}}));
    // The first group holds 11 steps and Cancel adds 1, so 14 means ApplyAndWait's two steps ran
    // as well.
    EXPECT_EQ(stepsDone, 14u);
    // Each row is one Checks snapshot: scroll off (0, 1), glow on clicked with no change, glow off
    // (0, 1), then scroll on again (1, 0).
    EXPECT_EQ(checks, (std::vector<std::vector<int>>{
                          {1, 0, 1, 0}, {0, 1, 1, 0}, {0, 1, 1, 0}, {0, 1, 0, 1}, {1, 0, 0, 1}}));
    MouseState mouse;
    // MouseState reads the mouse after the dialog has closed, and read tells whether that read
    // succeeded.
    ASSERT_TRUE(mouse.read);
    EXPECT_EQ(mouse.config.GetScrollLightOn(nullptr), 1);
    EXPECT_EQ(mouse.config.GetLogoLightOn(nullptr), 0);
}

TEST_F(LightingPageTest, PreviewsShowAtOnceACancelPutsTheColourBackAndAChoiceIsWritten) {
    COLORREF before = 0;
    COLORREF logo = 0;
    COLORREF previewed = 0;
    Run(Steps({{OpenPage(), OnPage(), OnMain([&](CBorvantaAppDlg& d) {
                    before = d.config->GetScrollLightColor(nullptr);
                    logo = d.config->GetLogoLightColor(nullptr);
                    EXPECT_EQ(d.scrollColor->GetColor(), before);
                    EXPECT_EQ(d.logoColor->GetColor(), logo);
                    Click(d.scrollColor);
                }),
                WaitMain([](CBorvantaAppDlg& d) { return d.scrollColor->popupOpen; }),
                // Two moves with the arrow key: each previews its colour at once.
                OnMain([&](CBorvantaAppDlg&) { Key(VK_RIGHT); }),
                OnMain([&](CBorvantaAppDlg&) { Key(VK_DOWN); }), WaitMain([&](CBorvantaAppDlg& d) {
                    // A preview must reach the configuration at once, equal the button's colour
                    // and set a pending bit while the palette is still open.
                    return d.config->GetScrollLightColor(nullptr) != before &&
                           d.config->GetScrollLightColor(nullptr) == d.scrollColor->GetColor() &&
                           d.PendingChangeMask != 0;
                }),
                OnMain([&](CBorvantaAppDlg& d) {
                    previewed = d.scrollColor->GetColor();
                    EXPECT_TRUE(d.scrollColor->popupOpen);
                    EXPECT_TRUE(d.applyButton->IsWindowEnabled());
                    // A preview on the scroll palette leaves the logo colour alone.
                    EXPECT_EQ(d.config->GetLogoLightColor(nullptr), logo);
                    // Escape closes the palette without a choice.
                    Key(VK_ESCAPE);
                }),
                WaitMain([](CBorvantaAppDlg& d) { return !d.scrollColor->popupOpen; }),
                OnMain([&](CBorvantaAppDlg& d) {
                    // Escape puts the colour from before the palette opened back into both the
                    // button and the configuration.
                    EXPECT_EQ(d.scrollColor->GetColor(), before);
                    EXPECT_EQ(d.config->GetScrollLightColor(nullptr), before);
                    // Now a choice with the mouse: the palette's first cell (white).
                    Click(d.logoColor);
                }),
                WaitMain([](CBorvantaAppDlg& d) { return d.logoColor->popupOpen; }),
                OnMain([&](CBorvantaAppDlg& d) {
                    RECT r{};
                    GetWindowRect(d.logoColor->popup->GetSafeHwnd(), &r);
                    m_display.SetAutoPump(false);
                    // The first cell sits 12 pixels in from the popup's top left corner, and
                    // choosing it closes the palette.
                    m_display.Click(r.left + 12, r.top + 12);
                    m_display.SetAutoPump(true);
                }),
                WaitMain([](CBorvantaAppDlg& d) {
                    return !d.logoColor->popupOpen &&
                           d.config->GetLogoLightColor(nullptr) == RGB(255, 255, 255);
                }),
                OnMain([&](CBorvantaAppDlg& d) {
                    EXPECT_EQ(d.logoColor->GetColor(), RGB(255, 255, 255));
                    EXPECT_EQ(d.config->GetScrollLightColor(nullptr), before);
                })},
               ApplyAndWait(),
               {Cancel()}}));
    // 14 steps in the first group, 1 for Cancel and 2 for ApplyAndWait give 17.
    EXPECT_EQ(stepsDone, 17u);
    EXPECT_NE(previewed, before);
    MouseState mouse;
    ASSERT_TRUE(mouse.read);
    EXPECT_EQ(mouse.config.GetLogoLightColor(nullptr), RGB(255, 255, 255));
    // Only the chosen logo colour reached the mouse; the scroll colour that was previewed and then
    // undone did not.
    EXPECT_EQ(mouse.config.GetScrollLightColor(nullptr), before);
}

TEST_F(LightingPageTest, TheCustomCellOpensTheColourChooserWhoseColourIsWritten) {
    // The chooser the program installs at its start.
    CColorChooserDialog::Install();
    // In hex this colour is C04080, the text typed into the chooser below.
    constexpr COLORREF kChosen = RGB(0xC0, 0x40, 0x80); // none of the palette's cells
    bool chooserShown = false;
    Run(Steps({{OpenPage(), OnPage(), OnMain([&](CBorvantaAppDlg& d) { Click(d.scrollColor); }),
                WaitMain([](CBorvantaAppDlg& d) { return d.scrollColor->popupOpen; }),
                OnMain([&](CBorvantaAppDlg& d) {
                    // The wide cell under the 48 colours.
                    RECT r{};
                    GetWindowRect(d.scrollColor->popup->GetSafeHwnd(), &r);
                    m_display.SetAutoPump(false);
                    m_display.Click((r.left + r.right) / 2, r.bottom - 12);
                    m_display.SetAutoPump(true);
                }),
                OnPopup([&](HWND dialog) {
                    chooserShown =
                        dynamic_cast<CColorChooserDialog*>(CWnd::FromHandle(dialog)) != nullptr;
                    // The hex field is clicked and the queue pumped so that it has focus.
                    // Selecting all of its text then lets the six typed characters replace the
                    // text already there.
                    const HWND hex = GetDlgItem(dialog, CColorChooserDialog::kHex);
                    apptest::ClickItem(m_display, hex);
                    platform::PumpUntilIdle();
                    SendMessageW(hex, EM_SETSEL, 0, -1);
                    for (const char key : std::string("C04080")) {
                        m_display.PressKey(key);
                    }
                    apptest::ClickItem(m_display, GetDlgItem(dialog, IDOK));
                }),
                WaitMain([&](CBorvantaAppDlg& d) {
                    return !d.scrollColor->popupOpen &&
                           d.config->GetScrollLightColor(nullptr) == kChosen;
                }),
                OnMain([&](CBorvantaAppDlg& d) {
                    EXPECT_EQ(d.scrollColor->GetColor(), kChosen);
                    EXPECT_EQ(d.PendingChangeMask, PENDING_LIGHTING);
                })},
               ApplyAndWait(),
               {Cancel()}}));
    // The chooser installed at the start is removed once Run is over, so later tests do not find
    // it installed.
    platform::SetColorChooser(nullptr);
    EXPECT_TRUE(chooserShown);
    // 8 steps in the first group, 1 for Cancel and 2 for ApplyAndWait give 11.
    EXPECT_EQ(stepsDone, 11u);
    MouseState mouse;
    ASSERT_TRUE(mouse.read);
    EXPECT_EQ(mouse.config.GetScrollLightColor(nullptr), kChosen);
}

TEST_F(LightingPageTest, RestoringTheFactorySettingsRefreshesEveryPage) {
    Run(Steps({{OpenPage(), OnPage(), OnMain([&](CBorvantaAppDlg& d) {
                    // Settings that belong to other pages are changed too, so that the reset can
                    // be seen to refresh controls beyond the lighting page.
                    d.config->SetScrollLightOn(0, nullptr);
                    d.config->SetLogoLightColor(RGB(1, 2, 3), nullptr);
                    d.config->SetPollingRate(0, nullptr);
                    d.config->SetAccelerationEnabled(1, nullptr);
                    d.config->SetSeparateXY(1, nullptr);
                    // UpdateControls carries the changed values into the controls, and the next
                    // two checks confirm that before the reset.
                    d.UpdateControls();
                    EXPECT_EQ(d.scrollLedOff->checked, 1);
                    EXPECT_EQ(d.rateButton1->checked, 1);
                    CGUIItem* reset = FindGUIItemById(d.lightingPage, BUTTON_RESET);
                    ASSERT_NE(reset, nullptr);
                    apptest::ClickItem(m_display, reset->hwnd);
                }),
                OnPopup([](HWND popup) { EndDialog(popup, IDOK); }),
                WaitMain([](CBorvantaAppDlg& d) { return d.PendingChangeMask == PENDING_ALL; }),
                OnMain([&](CBorvantaAppDlg& d) {
                    // Every control follows the factory settings.
                    EXPECT_EQ(Checks(d), (std::vector<int>{1, 0, 1, 0}));
                    // 0x00FF0000 as a COLORREF, whose bytes run 0x00BBGGRR, is RGB(0, 0, 255).
                    EXPECT_EQ(d.logoColor->GetColor(), 0x00FF0000u);
                    // Polling rate 0 had checked rateButton1; the factory rate, which reads back
                    // as 1 below, checks rateButton2 instead.
                    EXPECT_EQ(d.rateButton2->checked, 1);
                    EXPECT_EQ(d.rateButton1->checked, 0);
                    EXPECT_EQ(d.enableAccelButton->checked, 0);
                    EXPECT_EQ(d.enableXYButton->checked, 0);
                })},
               ApplyAndWait(),
               {Cancel()}}));
    // 6 steps in the first group, 1 for Cancel and 2 for ApplyAndWait give 9.
    EXPECT_EQ(stepsDone, 9u);
    MouseState mouse;
    ASSERT_TRUE(mouse.read);
    EXPECT_EQ(mouse.config.GetScrollLightOn(nullptr), 1);
    EXPECT_EQ(mouse.config.GetLogoLightColor(nullptr), 0x00FF0000u);
    // The mouse holds the factory values after Apply, not the values set by hand before the reset.
    EXPECT_EQ(mouse.config.GetPollingRate(nullptr), 1);
    EXPECT_EQ(mouse.config.GetAccelerationEnabled(nullptr), 0);
}

} // namespace

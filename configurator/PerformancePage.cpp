// The performance page: sensitivity sliders and stages, acceleration, polling rate.

#include "configurator/BorvantaAppDlg.h"
#include "configurator/DPIStagesPopup.h"
#include "device/IMouseDevice.h"
#include "gui/BitmapBtn.h"
#include "gui/BitmapItem.h"
#include "gui/PHSlider.h"
#include "gui/SliderHMulti.h"
#include "gui/TextItem.h"
#include "model/DpiStage.h"
#include "model/IMouseConfig.h"

#include <algorithm>

namespace {

// The first thumb's position, 0 for a slider without thumbs.
int FirstThumbPosition(const CSliderHMulti* slider) {
    // Any null link in the chain, from slider to thumb, gives position 0, so callers need no
    // checks of their own.
    const CPHSlider* thumb = slider != nullptr ? slider->GetThumb(0) : nullptr;
    return thumb != nullptr ? thumb->GetPos() : 0;
}

// Does nothing for a null slider or one without thumbs; otherwise moves the first thumb and
// repaints the slider.
void SetFirstThumbPosition(CSliderHMulti* slider, LONG position) {
    CPHSlider* thumb = slider != nullptr ? slider->GetThumb(0) : nullptr;
    if (thumb == nullptr) {
        return;
    }
    thumb->SetPos(static_cast<int>(position));
    // Repaints only once the control has a window; before that the new position is simply kept for
    // the first paint.
    if (slider->m_hWnd != nullptr) {
        slider->Invalidate();
    }
}

void SetButtonCheck(CBitmapBtn* button, bool checked) {
    if (button != nullptr) {
        button->SetCheck(checked ? 1 : 0);
    }
}

} // namespace

// Only the step of the configuration's sensitivity range is used here; min and max are read and
// dropped.
LONG CBorvantaAppDlg::DpiStep() const {
    LONG min = 0;
    LONG max = 0;
    LONG step = 0;
    config->GetDpiRange(min, max, step, nullptr);
    // A range without a step would divide by zero: one unit per position instead.
    return std::max<LONG>(step, 1);
}

// Positions are sensitivity divided by the step, truncated: with step 50, a value of 1625 goes to
// position 32, which UpdateDpiTexts then shows as 1600.
void CBorvantaAppDlg::SetDpiSliderPositions(LONG dpi, LONG dpiX, LONG dpiY) {
    const LONG step = DpiStep();
    SetFirstThumbPosition(dpiSlider, dpi / step);
    SetFirstThumbPosition(dpiSliderX, dpiX / step);
    SetFirstThumbPosition(dpiSliderY, dpiY / step);
}

// Ranges are in steps too: a range of 100 to 16000 with step 50 gives positions 2 to 320.
void CBorvantaAppDlg::InitPerformanceControls() {
    LONG min = 0;
    LONG max = 0;
    LONG step = 0;
    config->GetDpiRange(min, max, step, nullptr);
    // Same clamp as DpiStep, repeated here because min and max are needed as well.
    step = std::max<LONG>(step, 1);
    // The ranges before the positions: a thumb keeps to its range.
    for (CSliderHMulti* slider : {dpiSlider, dpiSliderX, dpiSliderY}) {
        if (slider != nullptr) {
            slider->SetRange(static_cast<int>(min / step), static_cast<int>(max / step));
        }
    }
    // The acceleration sliders take the configuration's acceleration range as it is, one position
    // per unit, with no step.
    for (CSliderHMulti* slider : {accelSlider, accelSliderDisabled}) {
        if (slider != nullptr) {
            slider->SetRange(static_cast<int>(config->GetAccelerationMin()),
                             static_cast<int>(config->GetAccelerationMax()));
        }
    }
    ShowPerformanceValues();
}

// SetSeparateXY gets the stored state, so it finds no change and writes nothing: it only shows the
// matching sliders and positions them.
void CBorvantaAppDlg::InitSeparateXYView() {
    const bool separate = config->GetSeparateXY(nullptr) != 0;
    SetButtonCheck(enableXYButton, separate);
    SetSeparateXY(separate);
}

void CBorvantaAppDlg::UpdatePerformanceControls() {
    InitSeparateXYView();
    ShowPerformanceValues();
}

// SetAccelerationEnabled is given the stored state, so it writes no switch and only chooses which
// acceleration slider is visible.
void CBorvantaAppDlg::ShowPerformanceValues() {
    SetDpiSliderPositions(config->GetDpi(nullptr), config->GetDpiX(nullptr),
                          config->GetDpiY(nullptr));
    UpdateDpiTexts();
    const bool accelerationOn = config->GetAccelerationEnabled(nullptr) != 0;
    SetButtonCheck(enableAccelButton, accelerationOn);
    SetAccelerationEnabled(accelerationOn);
    // Both acceleration sliders hold the same level, so toggling between them shows no jump.
    SetFirstThumbPosition(accelSlider, static_cast<LONG>(config->GetAcceleration(nullptr)));
    SetFirstThumbPosition(accelSliderDisabled, static_cast<LONG>(config->GetAcceleration(nullptr)));
    ShowPollingRates();
}

void CBorvantaAppDlg::ShowPollingRates() {
    CBitmapBtn* buttons[] = {rateButton1, rateButton2, rateButton3};
    // The skin's captions (the unit) are kept at the first fill, so that a refresh builds
    // the caption from them again instead of appending the unit to the last caption.
    if (!rateCaptionsKept &&
        (buttons[0] != nullptr || buttons[1] != nullptr || buttons[2] != nullptr)) {
        for (size_t k = 0; k < 3; ++k) {
            if (buttons[k] != nullptr) {
                rateSkinCaptions[k] = buttons[k]->caption;
            }
        }
        rateCaptionsKept = true;
    }
    // Without a device no rate is reported, so all three buttons fall back to their skin captions.
    const UINT count = device != nullptr ? device->GetSupportedRateCount() : 0;
    const LONG choice = config->GetPollingRate(nullptr);
    for (UINT k = 1; k <= 3; ++k) {
        CBitmapBtn* button = buttons[k - 1];
        if (button == nullptr) {
            continue;
        }
        if (k > count) {
            // A rate the mouse does not report: the skin's caption, the state as it is.
            if (button->caption != rateSkinCaptions[k - 1]) {
                button->SetCaption(rateSkinCaptions[k - 1].GetString(), 0);
                if (button->m_hWnd != nullptr) {
                    button->Invalidate();
                }
            }
            continue;
        }
        // Button k shows supported rate n - k: the first button the last value.
        CString text;
        // The rate comes first, then the kept caption, so a kept " Hz" and a rate of 1000 give
        // "1000 Hz" on every refresh.
        text.Format(u"%d%s", device->GetSupportedRate(count - k),
                    rateSkinCaptions[k - 1].GetString());
        button->SetCaption(text.GetString(), 0);
        button->SetCheck(choice == static_cast<LONG>(k) - 1 ? 1 : 0);
        if (button->m_hWnd != nullptr) {
            button->Invalidate();
        }
    }
}

// On a change, switching to separate copies the common value into X and Y (800 gives X 800, Y
// 800); switching back makes X the common value (X 1200, Y 400 gives 1200).
void CBorvantaAppDlg::SetSeparateXY(bool state) {
    const bool changed = (config->GetSeparateXY(nullptr) != 0) != state;
    if (changed) {
        config->SetSeparateXY(state ? 1 : 0, nullptr);
    }
    LONG dpi = config->GetDpi(nullptr);
    LONG dpiX = config->GetDpiX(nullptr);
    LONG dpiY = config->GetDpiY(nullptr);
    // On another page only the switch is stored; the values are neither copied nor written.
    if (currentPage != &performancePage) {
        return;
    }
    if (state) {
        if (changed) {
            dpiX = dpi;
            dpiY = dpi;
        }
    } else if (changed) {
        dpi = dpiX;
    }
    for (CGUIItem* item : {static_cast<CGUIItem*>(dpiSlider), static_cast<CGUIItem*>(dpiTrackXY),
                           static_cast<CGUIItem*>(dpiText1)}) {
        ShowGUIItem(item, !state);
    }
    for (CGUIItem* item :
         {static_cast<CGUIItem*>(dpiSliderX), static_cast<CGUIItem*>(dpiSliderY),
          static_cast<CGUIItem*>(dpiTrackX), static_cast<CGUIItem*>(dpiTrackY),
          static_cast<CGUIItem*>(sensWindow2), static_cast<CGUIItem*>(headingXText),
          static_cast<CGUIItem*>(headingYText), static_cast<CGUIItem*>(dpiText2),
          static_cast<CGUIItem*>(dpiValueText2)}) {
        ShowGUIItem(item, state);
    }
    // Values are written only when the switch changed, so re-showing the stored state leaves the
    // configuration untouched.
    if (changed) {
        config->SetDpi(dpi, nullptr);
        config->SetDpiX(dpiX, nullptr);
        config->SetDpiY(dpiY, nullptr);
    }
    SetDpiSliderPositions(dpi, dpiX, dpiY);
    UpdateDpiTexts();
}

// The texts are read back from the thumb positions, not from the configuration, so they show the
// value rounded to the step.
void CBorvantaAppDlg::UpdateDpiTexts() {
    const LONG step = DpiStep();
    CString text;
    if (dpiValueText1 != nullptr) {
        // In separate mode the first text shows X and the second Y; otherwise the first shows the
        // common value.
        const CSliderHMulti* first = config->GetSeparateXY(nullptr) != 0 ? dpiSliderX : dpiSlider;
        text.Format(u"%d", static_cast<int>(step * FirstThumbPosition(first)));
        dpiValueText1->SetText(text.GetString());
    }
    if (dpiValueText2 != nullptr) {
        text.Format(u"%d", static_cast<int>(step * FirstThumbPosition(dpiSliderY)));
        dpiValueText2->SetText(text.GetString());
    }
}

// Like SetSeparateXY, off the performance page only the switch is stored.
void CBorvantaAppDlg::SetAccelerationEnabled(bool state) {
    const bool changed = (config->GetAccelerationEnabled(nullptr) != 0) != state;
    if (changed) {
        config->SetAccelerationEnabled(state ? 1 : 0, nullptr);
    }
    if (currentPage != &performancePage) {
        return;
    }
    ShowGUIItem(accelSlider, state);
    ShowGUIItem(accelTrack, state);
    ShowGUIItem(accelSliderDisabled, !state);
    ShowGUIItem(accelTrackDisabled, !state);
    // On a change, the enabled slider's position becomes the stored level, whichever way the
    // switch went; both sliders then show that level.
    if (changed && accelSlider != nullptr) {
        config->SetAcceleration(static_cast<UINT>(FirstThumbPosition(accelSlider)), nullptr);
    }
    const auto level = static_cast<LONG>(config->GetAcceleration(nullptr));
    SetFirstThumbPosition(accelSlider, level);
    SetFirstThumbPosition(accelSliderDisabled, level);
    // Erasing the background clears the sliders and tracks just hidden.
    Invalidate(TRUE);
}

// Checks the button whose id matches and unchecks the rest; an id matching none unchecks all
// three.
void CBorvantaAppDlg::SetPollingRateButtons(int clickedId) {
    CBitmapBtn* buttons[] = {rateButton1, rateButton2, rateButton3};
    for (CBitmapBtn* button : buttons) {
        if (button != nullptr) {
            button->SetCheck(button->id == clickedId ? 1 : 0);
        }
    }
}

// The buttons are updated in any case, but the pending flag is returned only when the stored rate
// really changed, so clicking the current rate again returns 0.
BYTE CBorvantaAppDlg::OnPollingRate(int choice) {
    const LONG before = config->GetPollingRate(nullptr);
    config->SetPollingRate(choice, nullptr);
    SetPollingRateButtons(BUTTON_RATE1 + choice);
    return config->GetPollingRate(nullptr) != before ? PENDING_POLLING_RATE : 0;
}

// The switch's checked state decides; the pending flag is returned only when the stored switch
// actually changed.
BYTE CBorvantaAppDlg::OnSeparateXY() {
    if (enableXYButton == nullptr) {
        return 0;
    }
    const bool before = config->GetSeparateXY(nullptr) != 0;
    SetSeparateXY(enableXYButton->checked != 0);
    return (config->GetSeparateXY(nullptr) != 0) != before ? PENDING_SENSITIVITY : 0;
}

BYTE CBorvantaAppDlg::OnAccelerationSwitch() {
    if (enableAccelButton == nullptr) {
        return 0;
    }
    const bool before = config->GetAccelerationEnabled(nullptr) != 0;
    SetAccelerationEnabled(enableAccelButton->checked != 0);
    return (config->GetAccelerationEnabled(nullptr) != 0) != before ? PENDING_ACCELERATION : 0;
}

// Applies both switch buttons' states to the page; the pending flags they return are dropped.
void CBorvantaAppDlg::OnPerformanceTab() {
    OnSeparateXY();
    OnAccelerationSwitch();
}

BYTE CBorvantaAppDlg::OnSensitivityStages() {
    return ShowDpiStagesPopup() ? PENDING_SENSITIVITY : 0;
}

// Copies every stage slot up to the capacity, runs the popup on the copy, and writes back only on
// OK; Cancel leaves the configuration untouched.
bool CBorvantaAppDlg::ShowDpiStagesPopup() {
    DpiStageSet set;
    config->GetDpiRange(set.min, set.max, set.step, nullptr);
    set.stageCount = static_cast<LONG>(config->GetStageCount(nullptr));
    set.activeStage = config->GetActiveStage(nullptr);
    const auto capacity = static_cast<LONG>(config->GetStageCapacity(nullptr));
    for (LONG n = 1; n <= capacity; ++n) {
        DpiStageEntry entry;
        entry.dpi = config->GetStageDpi(n, nullptr);
        entry.dpiX = config->GetStageDpiX(n, nullptr);
        entry.dpiY = config->GetStageDpiY(n, nullptr);
        entry.selected = n == set.activeStage ? 1 : 0;
        // With stage count 3 and capacity 5, stages 1 to 3 are enabled and 4 and 5 are not.
        entry.enabled = n - 1 < set.stageCount ? 1 : 0;
        entry.separateXY = config->GetStageSeparateXY(n, nullptr);
        set.stages.push_back(entry);
    }
    set.ResetUnusedStages();

    CBorvantaDPIStagesPopup popup(this, &set);
    if (popup.DoModal() != IDOK) {
        return false;
    }
    config->SetStageCount(static_cast<UINT>(set.stageCount), nullptr);
    for (size_t i = 0; i < set.stages.size(); ++i) {
        const DpiStageEntry& entry = set.stages[i];
        const auto n = static_cast<LONG>(i) + 1;
        config->SetStageDpi(n, entry.dpi, nullptr);
        config->SetStageDpiX(n, entry.dpiX, nullptr);
        config->SetStageDpiY(n, entry.dpiY, nullptr);
        config->SetStageSeparateXY(n, entry.separateXY, nullptr);
        // Each selected entry overwrites the current sensitivity, so if several are selected the
        // last one wins.
        if (entry.selected != 0) {
            config->SetActiveStage(n, nullptr);
            config->SetDpi(entry.dpi, nullptr);
            config->SetDpiX(entry.dpiX, nullptr);
            config->SetDpiY(entry.dpiY, nullptr);
            config->SetSeparateXY(entry.separateXY, nullptr);
        }
    }
    // The stages may have changed the current sensitivity and switch, so every control is
    // refreshed from the configuration.
    UpdateControls();
    return true;
}

BYTE CBorvantaAppDlg::OnDpiOsdSwitch() {
    if (dpiOsdButton == nullptr) {
        return 0;
    }
    // Always reports pending profiles, even when the switch did not change.
    config->SetShowDpiOsd(dpiOsdButton->checked != 0 ? 1 : 0, nullptr);
    return PENDING_PROFILES;
}

// wParam carries the thumb's position and lParam the identifier of the thumb that moved.
LRESULT CBorvantaAppDlg::OnSliderChanged(WPARAM wParam, LPARAM lParam) {
    // The current sensitivity lives in the active profile: nothing to change without one.
    if (config->GetActiveProfile() == nullptr) {
        return 0;
    }
    const int position = static_cast<int>(static_cast<unsigned int>(wParam));
    const auto thumb = static_cast<int>(lParam);
    // Position times step: position 32 with step 50 sets 1600.
    const LONG value = static_cast<LONG>(position) * DpiStep();
    if (thumb >= SLIDER_DPI_MULTI_STAGE1 && thumb <= SLIDER_DPI_MULTI_STAGE5) {
        config->SetDpi(value, nullptr);
    } else if (thumb >= SLIDER_DPI_MULTI_X_STAGE1 && thumb <= SLIDER_DPI_MULTI_X_STAGE5) {
        config->SetDpiX(value, nullptr);
    } else if (thumb >= SLIDER_DPI_MULTI_Y_STAGE1 && thumb <= SLIDER_DPI_MULTI_Y_STAGE5) {
        config->SetDpiY(value, nullptr);
    } else if (thumb == SLIDER_ACCEL_STAGE1) {
        // A negative position becomes 0 before the unsigned conversion, so it cannot wrap to a
        // huge level.
        config->SetAcceleration(static_cast<UINT>(std::max(position, 0)), nullptr);
        MarkPending(PENDING_ACCELERATION);
        return 0;
    } else {
        return 0;
    }
    // Only the sensitivity thumbs get here; the texts follow the new positions before the change
    // is marked pending.
    UpdateDpiTexts();
    MarkPending(PENDING_SENSITIVITY);
    return 0;
}

// The main window on a mouse that other programs change while it is open: after a write that
// found profiles and macros another program deleted, they leave the window, the buttons that
// used them show what the mouse does, and the user is told once; a stage the mouse's own
// button chose is not put back by an Apply of something else.

#include "PageTestSupport.h"
#include "device/DeviceServiceApi.h"
#include "gui/TextItem.h"
#include "model/Macro.h"
#include "service/MouseControl.h"
#include "tests/support/DelayMacro.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using apptest::Driver;

namespace {

class SharedMouseTest : public pagetest::PageTest {
protected:
    // A second client of the service in this process.
    template <class T> static CComPtr<T> Feature() {
        CComPtr<IDeviceService> service;
        CComPtr<IDevice> device;
        CComPtr<T> feature;
        CoCreateInstance(CLSID_DeviceService, nullptr, CLSCTX_ALL, IID_IDeviceService,
                         reinterpret_cast<void**>(&service));
        if (service && SUCCEEDED(service->GetDevice(0, &device))) {
            device->GetFeature(uuidof<T>(), reinterpret_cast<void**>(&feature));
        }
        return feature;
    }
    static GUID MakeMacro(const WCHAR* name) {
        return testsupport::StoreDelayMacro(Feature<IMacroManager>(), name, 1, 20);
    }
    static void DeleteMacro(const GUID& guid) {
        auto manager = Feature<IMacroManager>();
        CComPtr<IMacro> macro;
        ASSERT_EQ(manager->GetMacroByGuid(guid, &macro), S_OK);
        ASSERT_EQ(manager->DeleteMacro(macro), S_OK);
    }
    // Waits for the notice (not the writing popup), keeps its heading and presses its OK.
    Driver::Step OnNotice(CString& heading) {
        return [this, &heading](HWND dialog) {
            auto* panel = dynamic_cast<CGUIPanel*>(CWnd::FromHandlePermanent(dialog));
            if (main == nullptr || panel == nullptr || dialog == main->GetSafeHwnd() ||
                main->writingPopup != nullptr) {
                return false;
            }
            notices.emplace_back(panel->skinFile.GetString());
            if (auto* text =
                    dynamic_cast<CTextItem*>(FindGUIItemById(panel->items, TEXT_WARNDLG_HEADING))) {
                heading = text->GetText();
            }
            const CGUIItem* ok = FindGUIItemById(panel->items, BUTTON_POPUP_OK);
            EXPECT_NE(ok, nullptr);
            if (ok != nullptr) {
                apptest::ClickItem(m_display, ok->hwnd);
            }
            return true;
        };
    }

    std::vector<std::u16string> notices;
};

TEST_F(SharedMouseTest, WhatAnotherProgramDeletedLeavesTheWindowWithOneNotice) {
    const GUID gone = MakeMacro(u"Gone");
    MakeMacro(u"Stay");
    {
        // Button 4 of the active profile plays "Gone".
        pagetest::MouseState setup;
        ASSERT_TRUE(setup.read);
        setup.config.SetButtonAssignment(4, ButtonAssignment::WithGuid(ASSIGNMENT_MACRO, gone),
                                         setup.config.GetActiveProfile());
        ASSERT_TRUE(setup.mouse.SyncDevice(&setup.config, SYNC_WRITE, SECTION_BUTTONS));
        while (setup.mouse.IsWriting()) {
            m_clock.Advance(100);
        }
    }
    CString heading;
    ButtonAssignment shown;
    int macrosShown = -1;
    bool goneInConfig = true;
    std::vector<Driver::Step> steps{
        OnMain([&](CBorvantaAppDlg& d) {
            ASSERT_NE(d.config->FindMacroByGuid(gone, nullptr), nullptr);
            // Another program deletes "Gone"; the user here picks another polling rate.
            DeleteMacro(gone);
            Click(d.performanceTab);
            Click(d.rateButton3);
            Click(d.applyButton);
        }),
        OnNotice(heading), WaitMain([&](CBorvantaAppDlg& d) {
            if (d.device->IsWriting() || d.writingPopup != nullptr) {
                return false;
            }
            goneInConfig = d.config->FindMacroByGuid(gone, nullptr) != nullptr;
            macrosShown = d.macroList != nullptr ? d.macroList->GetCount() : -1;
            d.config->GetButtonAssignment(shown, 4, nullptr);
            return true;
        }),
        // Another change and Apply: no second notice.
        OnMain([&](CBorvantaAppDlg& d) {
            Click(d.rateButton1);
            Click(d.applyButton);
        }),
        WaitMain([](CBorvantaAppDlg& d) {
            return d.timerId == IDT_WRITE_APPLY && d.writingPopup == nullptr &&
                   !d.device->IsWriting();
        }),
        Cancel()};
    Run(std::move(steps));
    EXPECT_EQ(stepsDone, 6u);
    EXPECT_EQ(notices, std::vector<std::u16string>{u"RemovedElsewherePopup.xml"});
    EXPECT_NE(heading.Find(u": Gone"), -1) << heading.ToUtf8();
    EXPECT_FALSE(goneInConfig);
    EXPECT_EQ(macrosShown, 1);
    EXPECT_NE(shown.kind, ASSIGNMENT_MACRO);
    // The mouse kept the deletion.
    pagetest::MouseState after;
    ASSERT_TRUE(after.read);
    ASSERT_EQ(after.config.GetMacroCount(), 1);
    EXPECT_EQ(std::u16string_view(after.config.GetMacro(0, nullptr)->GetName()), u"Stay");
}

TEST_F(SharedMouseTest, AStageTheMouseChoseStaysAfterAnApplyOfTheProfileSwitches) {
    INT stage = 0;
    INT x = 0;
    INT y = 0;
    auto nameOsd = [this] {
        CComPtr<IProfile> active;
        EXPECT_EQ(Feature<IProfileManager>()->GetActiveProfile(&active), S_OK);
        CComPtr<IProfileProperties> properties;
        active->GetFeature(IID_IProfileProperties, reinterpret_cast<void**>(&properties));
        WORD switches = 0;
        DWORD size = sizeof switches;
        EXPECT_EQ(properties->GetProperty(PROFILE_PROP_SWITCHES, 0, &switches, 0, &size), S_OK);
        return (switches & PROFILE_SWITCH_NAME_OSD) != 0;
    };
    const bool nameOsdBefore = nameOsd();
    std::vector<Driver::Step> steps{
        OnMain([&](CBorvantaAppDlg& d) {
            // The mouse's stage button, then the user flips "show profile name" and applies.
            service::MouseControl control;
            ASSERT_EQ(control.PressDpi(true), S_OK);
            CComPtr<IProfile> active;
            ASSERT_EQ(Feature<IProfileManager>()->GetActiveProfile(&active), S_OK);
            CComPtr<IDPI> dpi;
            active->GetFeature(IID_IDPI, reinterpret_cast<void**>(&dpi));
            ASSERT_EQ(dpi->GetActiveStage(&stage), S_OK);
            ASSERT_EQ(dpi->GetDpi(&x, &y), S_OK);
            Click(d.profilesTab);
            Click(d.profileOsdButton);
            Click(d.applyButton);
        }),
        WaitMain([](CBorvantaAppDlg& d) {
            return d.timerId == IDT_WRITE_APPLY && d.writingPopup == nullptr &&
                   !d.device->IsWriting() && !d.applyButton->IsWindowEnabled();
        }),
        Cancel()};
    Run(std::move(steps));
    EXPECT_EQ(stepsDone, 3u);
    CComPtr<IProfile> active;
    ASSERT_EQ(Feature<IProfileManager>()->GetActiveProfile(&active), S_OK);
    CComPtr<IDPI> dpi;
    active->GetFeature(IID_IDPI, reinterpret_cast<void**>(&dpi));
    INT after = 0;
    ASSERT_EQ(dpi->GetActiveStage(&after), S_OK);
    EXPECT_EQ(after, stage);
    INT afterX = 0;
    INT afterY = 0;
    ASSERT_EQ(dpi->GetDpi(&afterX, &afterY), S_OK);
    EXPECT_EQ(afterX, x);
    EXPECT_EQ(afterY, y);
    EXPECT_NE(nameOsd(), nameOsdBefore); // the user's click reached the mouse
}

} // namespace

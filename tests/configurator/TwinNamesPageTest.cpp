// Macros and profiles that share a name, or have none, as another program of the mouse makes
// them: on the macros page and in the buttons page's sub-menus the entry the user picks (by a
// click on its row) is the one acted on, and the mouse holds exactly that after Apply.

#include "PageTestSupport.h"
#include "device/DeviceServiceApi.h"
#include "gui/ListPanel.h"
#include "gui/ListPanelList.h"
#include "gui/MacroDisplayItem.h"
#include "model/IMouseProfile.h"
#include "model/Macro.h"
#include "platform/com/ComPtr.h"
#include "platform/ui/CommDlg.h"
#include "tests/support/DelayMacro.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using apptest::Driver;
using pagetest::PageTest;

constexpr ButtonId kMacroButton = 5;
constexpr ButtonId kProfileButton = 4;

// The mouse as a second program reaches it through the service.
struct OtherClient {
    OtherClient() {
        EXPECT_EQ(CoCreateInstance(CLSID_DeviceService, nullptr, CLSCTX_ALL, IID_IDeviceService,
                                   reinterpret_cast<void**>(&service)),
                  S_OK);
        EXPECT_EQ(service->GetDevice(0, &device), S_OK);
        EXPECT_EQ(device->GetFeature(IID_IMacroManager, reinterpret_cast<void**>(&macros)), S_OK);
        EXPECT_EQ(device->GetFeature(IID_IProfileManager, reinterpret_cast<void**>(&profiles)),
                  S_OK);
    }
    // A macro of `delays` delay events with that name (which may be empty).
    GUID Macro(const WCHAR* name, int delays) {
        return testsupport::StoreDelayMacro(macros, name, delays, 10);
    }
    GUID Profile(const WCHAR* name) {
        CComPtr<IProfile> profile;
        EXPECT_EQ(profiles->CreateProfile(&profile), S_OK);
        EXPECT_EQ(profile->SetName(name), S_OK);
        GUID guid{};
        profile->GetGuid(&guid);
        return guid;
    }
    CComPtr<IDeviceService> service;
    CComPtr<IDevice> device;
    CComPtr<IMacroManager> macros;
    CComPtr<IProfileManager> profiles;
};

class TwinNamesPageTest : public PageTest {
protected:
    // A click handled at once (it opens no popup).
    void ClickNow(CWnd* window) {
        RECT r{};
        GetWindowRect(window->GetSafeHwnd(), &r);
        PointAt(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        m_display.Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    static int EntryIndex(const CDropdownListItem* field, const char16_t* text) {
        for (int i = 0; i < field->GetCount(); ++i) {
            if (field->GetText(i) == text) {
                return i;
            }
        }
        return -1;
    }
    static std::vector<CString> Texts(const CDropdownListItem* field) {
        std::vector<CString> texts;
        for (const DropdownEntry& entry : field->entries) {
            texts.push_back(entry.text);
        }
        return texts;
    }
};

TEST_F(TwinNamesPageTest, TheMacroPickedIsTheOneShownExportedRecordedDeletedAndWritten) {
    OtherClient other;
    const GUID fireOne = other.Macro(u"Fire", 1);
    const GUID fireThree = other.Macro(u"Fire", 3);
    const GUID unnamed = other.Macro(u"", 2);
    const std::filesystem::path second = m_dir / "second.qmm";
    const std::filesystem::path nameless = m_dir / "nameless.qmm";
    std::filesystem::path chosenFile;
    platform::SetFileChooser([&](const OPENFILENAMEW&, std::u16string& path) {
        path = chosenFile.u16string();
        return TRUE;
    });
    std::vector<CString> listed;
    std::vector<CString> afterDelete;
    int rowsOfSecond = -1;
    int rowsOfUnnamed = -1;
    CString unnamedShown;
    MacroEventList recorded;
    Run(pagetest::Steps(
        {{OnMain([&](CBorvantaAppDlg& d) {
              ClickNow(d.macrosTab);
              listed = Texts(d.macroList);
              apptest::ClickItem(m_display, d.macroList->GetSafeHwnd());
          }),
          PickRow(1), WaitMain([](CBorvantaAppDlg& d) { return d.macroList->GetCurSel() == 1; }),
          OnMain([&](CBorvantaAppDlg& d) {
              rowsOfSecond = d.macroDisplay->GetItemCount();
              chosenFile = second;
              ClickNow(d.macroExportButton);
              apptest::ClickItem(m_display, d.macroDeleteButton->GetSafeHwnd());
          }),
          Answer(u"ConfirmDeleteMacroPopup.xml", IDOK), OnMain([&](CBorvantaAppDlg& d) {
              afterDelete = Texts(d.macroList);
              apptest::ClickItem(m_display, d.macroList->GetSafeHwnd());
          }),
          PickRow(1), WaitMain([](CBorvantaAppDlg& d) { return d.macroList->GetCurSel() == 1; }),
          OnMain([&](CBorvantaAppDlg& d) {
              rowsOfUnnamed = d.macroDisplay->GetItemCount();
              unnamedShown = d.macroList->DisplayText();
              chosenFile = nameless;
              ClickNow(d.macroExportButton);
              // A key recorded into it, its release a tenth of a second later.
              ClickNow(d.macroRecordButton);
              ASSERT_TRUE(d.IsRecording());
              m_display.KeyDown('A');
              m_clock.Advance(100);
              m_display.KeyUp('A');
              m_clock.Advance(1000);
              ClickNow(d.macroRecordButton);
              ASSERT_FALSE(d.IsRecording());
              ASSERT_NE(d.SelectedMacro(), nullptr);
              recorded = d.SelectedMacro()->GetEvents();
          })},
         ApplyAndWait(),
         {Cancel()}}));
    EXPECT_EQ(stepsDone, 12u);
    EXPECT_EQ(listed, (std::vector<CString>{u"Fire", u"Fire", u"(unnamed)"}));
    EXPECT_EQ(rowsOfSecond, 3);
    EXPECT_TRUE(std::filesystem::exists(second));
    EXPECT_EQ(afterDelete, (std::vector<CString>{u"Fire", u"(unnamed)"}));
    EXPECT_EQ(rowsOfUnnamed, 2);
    EXPECT_EQ(unnamedShown, u"(unnamed)");
    EXPECT_TRUE(std::filesystem::exists(nameless));
    ASSERT_EQ(recorded.size(), 3u);

    // The mouse kept the "Fire" the user did not delete, and the nameless one holds the key.
    pagetest::MouseState mouse;
    ASSERT_TRUE(mouse.read);
    ASSERT_EQ(mouse.config.GetMacroCount(), 2);
    const CMacro* kept = mouse.config.FindMacroByGuid(fireOne, nullptr);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->GetEvents().size(), 1u);
    EXPECT_EQ(mouse.config.FindMacroByGuid(fireThree, nullptr), nullptr);
    const CMacro* nameless2 = mouse.config.FindMacroByGuid(unnamed, nullptr);
    ASSERT_NE(nameless2, nullptr);
    EXPECT_EQ(CString(nameless2->GetName()), u"");
    EXPECT_EQ(nameless2->GetEvents().size(), recorded.size());
}

TEST_F(TwinNamesPageTest, TheSubMenusPutTheEntryPickedOnTheButton) {
    OtherClient other;
    other.Macro(u"Fire", 1);
    const GUID fireThree = other.Macro(u"Fire", 3);
    other.Profile(u"Twin");
    const GUID secondTwin = other.Profile(u"Twin");
    CDropdownListItem* field = nullptr;
    int twinEntry = -1;
    ButtonAssignment macroOnButton;
    ButtonAssignment profileOnButton;
    Run(pagetest::Steps(
        {{OnMain([&](CBorvantaAppDlg& d) {
              field = d.buttonItems.at(kMacroButton);
              apptest::ClickItem(m_display, field->GetSafeHwnd());
          }),
          OnPopup([&](HWND dialog) {
              CListPanel* panel = Panel(dialog);
              ASSERT_NE(panel, nullptr);
              const POINT at = RowCentre(*panel, EntryIndex(field, u"$macro"));
              PointAt(at);
              m_display.SetAutoPump(false);
              m_display.Click(at.x, at.y);
              m_display.SetAutoPump(true);
          }),
          PickRow(1), // the second "Fire" of the sub-menu
          WaitMain([&](CBorvantaAppDlg&) { return field->currentSubText == u"Fire"; }),
          OnMain([&](CBorvantaAppDlg& d) {
              d.config->GetButtonAssignment(macroOnButton, kMacroButton, nullptr);
              for (int i = 0; i < d.config->GetProfileCount(); ++i) {
                  GUID guid{};
                  d.config->GetProfile(i)->GetGuid(guid);
                  if (guid == secondTwin) {
                      twinEntry = i;
                  }
              }
              field = d.buttonItems.at(kProfileButton);
              apptest::ClickItem(m_display, field->GetSafeHwnd());
          }),
          OnPopup([&](HWND dialog) {
              CListPanel* panel = Panel(dialog);
              ASSERT_NE(panel, nullptr);
              const POINT at = RowCentre(*panel, EntryIndex(field, u"$profile"));
              PointAt(at);
              m_display.SetAutoPump(false);
              m_display.Click(at.x, at.y);
              m_display.SetAutoPump(true);
          }),
          OnPopup([&](HWND dialog) { // the second "Twin" of the sub-menu
              CListPanel* panel = Panel(dialog);
              ASSERT_NE(panel, nullptr);
              ASSERT_GE(twinEntry, 0);
              const POINT at = RowCentre(*panel, twinEntry);
              PointAt(at);
              m_display.SetAutoPump(false);
              m_display.Click(at.x, at.y);
              m_display.SetAutoPump(true);
          }),
          WaitMain([&](CBorvantaAppDlg&) { return field->currentSubText == u"Twin"; }),
          OnMain([&](CBorvantaAppDlg& d) {
              d.config->GetButtonAssignment(profileOnButton, kProfileButton, nullptr);
          })},
         ApplyAndWait(),
         {Cancel()}}));
    EXPECT_EQ(stepsDone, 12u);
    ASSERT_EQ(macroOnButton.kind, ASSIGNMENT_MACRO);
    EXPECT_EQ(macroOnButton.GetGuid(), fireThree);
    ASSERT_EQ(profileOnButton.kind, ASSIGNMENT_PROFILE);
    EXPECT_EQ(profileOnButton.GetGuid(), secondTwin);

    CBorvantaConfig mouse;
    ReadMouse(mouse);
    ButtonAssignment stored;
    mouse.GetButtonAssignment(stored, kMacroButton, nullptr);
    EXPECT_EQ(stored.GetGuid(), fireThree);
    mouse.GetButtonAssignment(stored, kProfileButton, nullptr);
    EXPECT_EQ(stored.GetGuid(), secondTwin);
}

} // namespace

// Macros and profiles that share a name, or have none, as another program of the mouse makes
// them: on the macros page and in the buttons page's sub-menus the entry the user picks (by a
// click on its row) is the one acted on, and the mouse holds exactly that after Apply.

#include "PageTestSupport.h"
#include "configurator/PopupBox.h"
#include "device/DeviceServiceApi.h"
#include "gui/ListPanel.h"
#include "gui/ListPanelList.h"
#include "gui/MacroDisplayItem.h"
#include "model/IMouseProfile.h"
#include "model/Macro.h"
#include "platform/com/ComPtr.h"
#include "platform/ui/CommDlg.h"
#include "platform/ui/Input.h"
#include "tests/support/DelayMacro.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using apptest::Driver;
using pagetest::PageTest;

// These are the two buttons whose sub-menu choices the last test puts on the mouse and reads back.
constexpr ButtonId kMacroButton = 5;
constexpr ButtonId kProfileButton = 4;

// The mouse as a second program reaches it through the service.
struct OtherClient {
    // Opens its own service instance in this process, so macros and profiles made here reach the
    // mouse as another program's would, before the window is started.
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
        // Passes the name through unchanged, including an empty one, and makes `delays` events;
        // the returned GUID is the only way to tell apart macros that share a name.
        return testsupport::StoreDelayMacro(macros, name, delays, 10);
    }
    // The created profile is given the name, and its GUID is returned so that twins with equal
    // names can be told apart afterwards.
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
    // Does a linear search for an exact text match and returns the first matching index, or -1 if
    // no entry matches.
    static int EntryIndex(const CDropdownListItem* field, const char16_t* text) {
        for (int i = 0; i < field->GetCount(); ++i) {
            if (field->GetText(i) == text) {
                return i;
            }
        }
        return -1;
    }
    // Copies the entry texts in list order, so the tests can compare the whole list, duplicates
    // included.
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
    // Every file dialog is answered with chosenFile, so each export goes to the path set just
    // before its click.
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
              // The click opens the dropdown list, PickRow(1) picks its second row, and the next
              // step waits until the window has taken that selection.
              apptest::ClickItem(m_display, d.macroList->GetSafeHwnd());
          }),
          PickRow(1), WaitMain([](CBorvantaAppDlg& d) { return d.macroList->GetCurSel() == 1; }),
          OnMain([&](CBorvantaAppDlg& d) {
              // The second "Fire" was made with three events, so three rows show that the window
              // shows fireThree and not fireOne.
              rowsOfSecond = d.macroDisplay->GetItemCount();
              chosenFile = second;
              ClickNow(d.macroExportButton);
              // Delete opens the confirmation popup, which the next step answers with OK.
              apptest::ClickItem(m_display, d.macroDeleteButton->GetSafeHwnd());
          }),
          Answer(u"ConfirmDeleteMacroPopup.xml", IDOK), OnMain([&](CBorvantaAppDlg& d) {
              // After the second "Fire" is deleted, row 1 holds the nameless macro, which the next
              // PickRow(1) selects.
              afterDelete = Texts(d.macroList);
              apptest::ClickItem(m_display, d.macroList->GetSafeHwnd());
          }),
          PickRow(1), WaitMain([](CBorvantaAppDlg& d) { return d.macroList->GetCurSel() == 1; }),
          OnMain([&](CBorvantaAppDlg& d) {
              rowsOfUnnamed = d.macroDisplay->GetItemCount();
              // The macro's name is empty, and the list shows it as "(unnamed)".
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
    // Nine listed steps, the steps of ApplyAndWait and Cancel add up to 12, so no other popup came
    // in between.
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
    // "(unnamed)" is only how the window shows the name; the stored name stays empty.
    EXPECT_EQ(CString(nameless2->GetName()), u"");
    EXPECT_EQ(nameless2->GetEvents().size(), recorded.size());
}

TEST_F(TwinNamesPageTest, ANewMacroShownLikeAnotherIsTheOneRecordedAndWritten) {
    // Another program's macro without a name shows as "(unnamed)"; the user makes a new macro
    // and names it so, records into it and applies: the new one gets the keys, the other one
    // keeps its five events.
    OtherClient other;
    const GUID nameless = other.Macro(u"", 5);
    std::vector<CString> listed;
    int chosen = -1;
    size_t eventsOfChosen = 99;
    MacroEventList recorded;
    Run(pagetest::Steps({{OnMain([&](CBorvantaAppDlg& d) {
                              ClickNow(d.macrosTab);
                              apptest::ClickItem(m_display, d.macroCreateButton->GetSafeHwnd());
                          }),
                          OnPopup([this](HWND dialog) {
                              auto* panel =
                                  dynamic_cast<CGUIPanel*>(CWnd::FromHandlePermanent(dialog));
                              ASSERT_NE(panel, nullptr);
                              const CGUIItem* edit =
                                  FindGUIItemById(panel->items, EDITCTRL_POPUP_NAMEENTRY);
                              ASSERT_NE(edit, nullptr);
                              // The name is set straight into the edit control so it matches the
                              // text the other macro shows, and then OK is clicked.
                              SetWindowTextW(edit->hwnd, u"(unnamed)");
                              ClickPopupItem(m_display, dialog, BUTTON_POPUP_OK);
                          }),
                          OnMain([&](CBorvantaAppDlg& d) {
                              listed = Texts(d.macroList);
                              chosen = d.macroList->GetCurSel();
                              ASSERT_NE(d.SelectedMacro(), nullptr);
                              eventsOfChosen = d.SelectedMacro()->GetEvents().size();
                              ClickNow(d.macroRecordButton);
                              ASSERT_TRUE(d.IsRecording());
                              m_display.KeyDown('Z');
                              m_clock.Advance(100);
                              m_display.KeyUp('Z');
                              m_clock.Advance(1000);
                              ClickNow(d.macroRecordButton);
                              ASSERT_FALSE(d.IsRecording());
                              recorded = d.SelectedMacro()->GetEvents();
                          })},
                         ApplyAndWait(),
                         {Cancel()}}));
    // No notice of an empty macro came between Apply and Cancel.
    EXPECT_EQ(stepsDone, 6u);
    EXPECT_EQ(listed, (std::vector<CString>{u"(unnamed)", u"(unnamed)"}));
    // The new macro is appended after the existing one and selected, so row 1 and zero events show
    // the selection is the new macro.
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(eventsOfChosen, 0u);
    ASSERT_EQ(recorded.size(), 3u);

    pagetest::MouseState mouse;
    ASSERT_TRUE(mouse.read);
    ASSERT_EQ(mouse.config.GetMacroCount(), 2);
    const CMacro* kept = mouse.config.FindMacroByGuid(nameless, nullptr);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(CString(kept->GetName()), u"");
    EXPECT_EQ(kept->GetEvents().size(), 5u);
    // Only the new macro's stored name is "(unnamed)", because the other macro's name is empty, so
    // this lookup cannot find the other one.
    const CMacro* made = mouse.config.FindMacroByName(u"(unnamed)", nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, kept);
    EXPECT_EQ(made->GetEvents().size(), recorded.size());
}

TEST_F(TwinNamesPageTest, EventsWithoutAButtonAndLongDelaysShowAsTheyAre) {
    // Another program stored a macro whose mouse events name no button (codes the mouse
    // takes from a file) and whose delays are long: the list says what they are, with their
    // numbers and to the millisecond, and editing the longest delay starts from its exact
    // milliseconds.
    OtherClient other;
    {
        CComPtr<IMacro> macro;
        ASSERT_EQ(other.macros->CreateMacro(&macro), S_OK);
        // Each loop pass appends a mouse event carrying a code and then a delay event carrying
        // milliseconds, so three passes give the six events the header announces.
        const WORD codes[] = {0xFFFF, 0x400, 0};
        const INT delays[] = {2147483647, 50, 1001};
        std::vector<BYTE> block;
        const auto append = [&block](const auto& part) {
            const auto* bytes = reinterpret_cast<const BYTE*>(&part);
            block.insert(block.end(), bytes, bytes + sizeof part);
        };
        append(MacroEventBlockHeader{0, 6});
        for (int i = 0; i < 3; ++i) {
            MacroDeviceEvent mouse{DEVICE_MACRO_EVENT_MOUSE, {}};
            // The code is copied into the event's raw data bytes, just as the delay is copied into
            // the bytes of the event after it.
            std::memcpy(mouse.data, &codes[i], sizeof codes[i]);
            append(mouse);
            MacroDeviceEvent delay{DEVICE_MACRO_EVENT_DELAY, {}};
            std::memcpy(delay.data, &delays[i], sizeof delays[i]);
            append(delay);
        }
        // The block is padded with zeros to the size the service expects for six events.
        block.resize(MacroEventBlockSize(6), 0);
        ASSERT_EQ(macro->SetEvents(block.data()), S_OK);
        ASSERT_EQ(macro->SetName(u"Odd"), S_OK);
    }
    std::vector<CString> rows;
    CString editing;
    Run({OnMain([&](CBorvantaAppDlg& d) {
             ClickNow(d.macrosTab);
             apptest::ClickItem(m_display, d.macroList->GetSafeHwnd());
         }),
         PickRow(0), WaitMain([](CBorvantaAppDlg& d) {
             // The step waits until the display has loaded all six events of the selected macro
             // before reading rows.
             return d.macroList->GetCurSel() == 0 && d.macroDisplay->GetItemCount() == 6;
         }),
         OnMain([&](CBorvantaAppDlg& d) {
             // The description column is found by its id, so the index does not depend on the
             // order of the columns.
             const int text = d.macroDisplay->GetColumn(LCITEM_MCREVENT_DESCRIP).index;
             for (int row = 0; row < d.macroDisplay->GetItemCount(); ++row) {
                 rows.push_back(d.macroDisplay->GetItemText(row, text));
             }
             // The row menu of the longest delay, opened by a right click on its row.
             RECT r{};
             // Row 1 is the first delay, 2147483647 ms, which is the longest of the three.
             d.macroDisplay->GetItemRect(1, &r, LVIR_BOUNDS);
             POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
             d.macroDisplay->ClientToScreen(&at);
             PointAt(at);
             // With auto pump off, Click does not handle the messages it posts, so the menu that
             // the right click opens is handled by the next step.
             m_display.SetAutoPump(false);
             m_display.Click(at.x, at.y, platform::input::MouseButtonId::Right);
             m_display.SetAutoPump(true);
         }),
         PickRow(2), // "$Edit"
         WaitMain([](CBorvantaAppDlg& d) { return d.macroDisplay->labelEditing; }),
         OnMain([&](CBorvantaAppDlg& d) {
             // The label edit control is fetched from the list view; its text is the value that
             // editing starts from.
             HWND edit = reinterpret_cast<HWND>(d.macroDisplay->SendMessage(LVM_GETEDITCONTROL));
             ASSERT_NE(edit, nullptr);
             // Sixteen characters hold the ten digits of 2147483647 and the terminator.
             WCHAR typed[16]{};
             GetWindowTextW(edit, typed, 16);
             editing = typed;
             // Posting WM_CLOSE ends the window while the label edit is still open, without
             // applying anything.
             PostMessageW(d.GetSafeHwnd(), WM_CLOSE, 0, 0);
         })});
    EXPECT_EQ(stepsDone, 7u);
    // Delays are shown in seconds to three decimals and codes as four hex digits. For example,
    // 2147483647 ms shows as 2147483.647 sec, 50 ms as 0.050 sec, and code 0x400 as 0x0400.
    EXPECT_EQ(rows, (std::vector<CString>{u"Unknown Mouse Event (0xFFFF)", u"2147483.647 sec delay",
                                          u"Unknown Mouse Event (0x0400)", u"0.050 sec delay",
                                          u"Unknown Mouse Event (0x0000)", u"1.001 sec delay"}));
    // The edit starts from the raw milliseconds and not from the seconds text shown in the row.
    EXPECT_EQ(editing, u"2147483647");
}

TEST_F(TwinNamesPageTest, TheSubMenusPutTheEntryPickedOnTheButton) {
    OtherClient other;
    other.Macro(u"Fire", 1);
    const GUID fireThree = other.Macro(u"Fire", 3);
    // Two profiles are named "Twin", and only the second one's GUID is kept, to check which of
    // them reaches the button.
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
              // Clicking the row of the "$macro" entry opens its sub-menu, whose second row
              // PickRow(1) then picks.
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
              // The test takes the index of secondTwin in the window's config as its row in the
              // profile sub-menu.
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
    // Nine listed steps, the steps of ApplyAndWait and Cancel add up to 12.
    EXPECT_EQ(stepsDone, 12u);
    ASSERT_EQ(macroOnButton.kind, ASSIGNMENT_MACRO);
    // Matching fireThree shows that the second "Fire" row is the one that went on the button.
    EXPECT_EQ(macroOnButton.GetGuid(), fireThree);
    ASSERT_EQ(profileOnButton.kind, ASSIGNMENT_PROFILE);
    EXPECT_EQ(profileOnButton.GetGuid(), secondTwin);

    // The mouse is read into a separate config, so the assignments checked are the ones that Apply
    // wrote.
    CBorvantaConfig mouse;
    ReadMouse(mouse);
    ButtonAssignment stored;
    mouse.GetButtonAssignment(stored, kMacroButton, nullptr);
    EXPECT_EQ(stored.GetGuid(), fireThree);
    mouse.GetButtonAssignment(stored, kProfileButton, nullptr);
    EXPECT_EQ(stored.GetGuid(), secondTwin);
}

} // namespace

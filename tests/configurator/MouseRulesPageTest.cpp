// The window against what the mouse can hold and does: names it cannot hold are refused where
// they are typed, read or written, with the reason; what changes nothing lights no Apply; and
// a stage chosen on the mouse is followed whatever its sensitivity.

#include "PageTestSupport.h"
#include "gui/LangTable.h"
#include "gui/MacroDisplayItem.h"
#include "gui/TextItem.h"
#include "gui/WidgetMessages.h"
#include "gui/XListCtrl.h"
#include "model/IMouseConfig.h"
#include "model/IMouseProfile.h"
#include "model/Macro.h"
#include "platform/base/Path.h"
#include "platform/com/ObjBase.h"
#include "service/DeviceService.h"
#include "service/DeviceState.h"
#include "service/MouseControl.h"
#include "service/ServiceFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

using apptest::Driver;
using apptest::PostItemCommand;
using pagetest::MouseState;

namespace {

// The mouse's profile manager, as another program holds it.
CComPtr<IProfileManager> MouseProfiles() {
    CComPtr<IDeviceService> service;
    EXPECT_EQ(CoCreateInstance(CLSID_DeviceService, nullptr, CLSCTX_ALL, IID_IDeviceService,
                               reinterpret_cast<void**>(&service)),
              S_OK);
    CComPtr<IDevice> device;
    CComPtr<IProfileManager> profiles;
    if (service && SUCCEEDED(service->GetDevice(0, &device)) && device) {
        device->GetFeature(IID_IProfileManager, reinterpret_cast<void**>(&profiles));
    }
    return profiles;
}

std::u16string Text(const CGUIItemList& items, int id) {
    const auto* text = dynamic_cast<const CTextItem*>(FindGUIItemById(items, id));
    return text != nullptr ? text->GetText().str() : u"<none>";
}

// What a notice showed.
struct Told {
    std::u16string skin;
    std::u16string heading;
    std::u16string message;
};

class MouseRulesTest : public pagetest::PageTest {
protected:
    // A notice: its skin file, heading and message are kept, and OK ends it.
    Driver::Step Notice() {
        return OnPopup([this](HWND dialog) {
            auto* popup = dynamic_cast<CGUIPanel*>(CWnd::FromHandlePermanent(dialog));
            ASSERT_NE(popup, nullptr);
            told.push_back({popup->skinFile.str(), Text(popup->items, TEXT_WARNDLG_HEADING),
                            Text(popup->items, TEXT_WARNDLG_MESSAGE)});
            EndDialog(dialog, IDOK);
        });
    }
    // The user types the text into the name popup (the keyboard's road: the focused edit
    // field takes it from the message loop) and clicks its OK.
    Driver::Step TypeName(std::u16string text) {
        return OnPopup([this, text](HWND dialog) {
            m_display.TypeText(text);
            ClickPopupItem(m_display, dialog, BUTTON_POPUP_OK);
        });
    }
    // A click on a popup's item of that id (OK or Cancel).
    Driver::Step ClickInPopup(int id) {
        return OnPopup([this, id](HWND dialog) { ClickPopupItem(m_display, dialog, id); });
    }
    // A notification of the profile list, posted as the list sends it, so that what it opens
    // runs in the window's own loop.
    void PostListNotify(CBorvantaAppDlg& d, UINT message, int rowId, const WCHAR* text) {
        ListCtrlNotify& notify = posted.emplace_back();
        notify.row = rowId;
        notify.text = text;
        PostMessageW(d.GetSafeHwnd(), message, reinterpret_cast<WPARAM>(d.profileList->m_hWnd),
                     reinterpret_cast<LPARAM>(&notify));
    }
    // Apply is dark and nothing is pending.
    static void ExpectNothingPending(CBorvantaAppDlg& d, const char* after) {
        EXPECT_EQ(d.PendingChangeMask, 0) << after;
        EXPECT_FALSE(d.applyButton->IsWindowEnabled()) << after;
    }
    std::vector<Told> told;
    std::deque<ListCtrlNotify> posted;
};

} // namespace

TEST_F(MouseRulesTest, NamesTheMouseCannotHoldAreRefusedWhereTypedReadOrWritten) {
    namespace fs = std::filesystem;
    // A profile file whose name holds a direction mark (the service refuses to import it).
    const fs::path file = m_dir / "reversed.qmp";
    {
        const auto bytes = service::EncodeProfile(service::DefaultProfile(u"Ab\x202E"
                                                                          u"cd"));
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    platform::SetFileChooser([&](const OPENFILENAMEW&, std::u16string& path) {
        path = FromNativePath(file).GetString();
        return TRUE;
    });
    const std::u16string reversed = u"Ab\x202E"
                                    u"cd";
    Run({OnMain([](CBorvantaAppDlg& d) { PostItemCommand(d, BUTTON_MANAGEPROFILES); }),
         WaitMain([](CBorvantaAppDlg& d) { return d.GetCurrentPage() == &d.profilesPage; }),
         OnMain(
             [](CBorvantaAppDlg& d) { pagetest::PageTest::PostPageCommand(d, BUTTON_NEWPROFILE); }),
         TypeName(reversed),
         Notice(),
         OnMain([this](CBorvantaAppDlg& d) {
             // Nothing was added and nothing waits for Apply.
             EXPECT_EQ(d.config->GetProfileCount(), 1);
             ExpectNothingPending(d, "a refused new name");
             // Control characters alone, renamed in place.
             PostListNotify(d, WM_XLIST_EDITDONE, 0, u"\x1B\x07");
         }),
         Notice(),
         OnMain([this](CBorvantaAppDlg& d) {
             EXPECT_EQ(CString(d.config->GetProfile(0)->GetName()), u"Profile 1");
             EXPECT_EQ(d.profileList->GetCellText(0, 1), u"Profile 1");
             // A program holding an isolate.
             PostListNotify(d, WM_XLIST_TEXTCHANGED, 0, u"/opt/run\x2067me");
         }),
         Notice(),
         OnMain([](CBorvantaAppDlg& d) {
             EXPECT_EQ(CString(d.config->GetProfile(0)->GetExeName()), u"");
             // The file whose name the service refuses.
             pagetest::PageTest::PostPageCommand(d, BUTTON_IMPORTPROFILE);
         }),
         Notice(),
         OnMain([](CBorvantaAppDlg& d) {
             EXPECT_EQ(d.config->GetProfileCount(), 1);
             PostItemCommand(d, BUTTON_MANAGEMACROS);
         }),
         WaitMain([](CBorvantaAppDlg& d) { return d.GetCurrentPage() == &d.macrosPage; }),
         OnMain([](CBorvantaAppDlg& d) {
             pagetest::PageTest::PostPageCommand(d, BUTTON_MACRO_CREATE);
         }),
         TypeName(u"M\x202Dx"),
         Notice(),
         OnMain([this](CBorvantaAppDlg& d) {
             EXPECT_EQ(d.config->GetMacroCount(), 0);
             ExpectNothingPending(d, "refused names");
             // A name that came past the pages (as another way in could bring one): the write
             // stores nothing under it, removes the profile it made for it, and says so.
             d.config->AddProfile(u"Ab\x202E"
                                  u"cd");
             d.MarkPending(PENDING_PROFILES);
         }),
         OnMain([this](CBorvantaAppDlg& d) { Click(d.applyButton); }),
         Notice(),
         WaitMain([](CBorvantaAppDlg& d) { return !d.device->IsWriting(); }),
         OnMain([](CBorvantaAppDlg& d) {
             EXPECT_TRUE(d.applyButton->IsWindowEnabled()); // the name waits to be mended
             PostMessageW(d.GetSafeHwnd(), WM_CLOSE, 0, 0);
         })});
    EXPECT_EQ(stepsDone, 21u);
    const std::u16string direction = TranslateText(u"$NameDirectionReason").str();
    ASSERT_EQ(told.size(), 6u);
    for (const Told& notice : told) {
        EXPECT_EQ(notice.skin, u"NameRefusedPopup.xml");
    }
    EXPECT_EQ(told[0].heading, TranslateText(u"$NameRefusedHeading").str());
    EXPECT_EQ(told[0].message, direction);
    EXPECT_EQ(told[1].message, TranslateText(u"$NameControlReason").str());
    EXPECT_EQ(told[2].heading, TranslateText(u"$ProgramRefusedHeading").str());
    EXPECT_EQ(told[2].message, direction);
    EXPECT_EQ(told[3].heading, TranslateText(u"$ImportNameRefusedHeading").str());
    EXPECT_EQ(told[3].message, direction);
    EXPECT_EQ(told[4].message, direction);
    // The write's notice names the profile, its direction mark written out, and why.
    EXPECT_EQ(told[5].heading, TranslateText(u"$WriteNameRefusedHeading").str() + u": Ab\\u202ecd");
    EXPECT_EQ(told[5].message, direction);
    // No half-made profile stays on the mouse.
    MouseState mouse;
    ASSERT_TRUE(mouse.read);
    EXPECT_EQ(mouse.config.GetProfileCount(), 1);
}

TEST_F(MouseRulesTest, RefusedCancelledAndDismissedActionsLeaveApplyDark) {
    {
        const CComPtr<IProfileManager> profiles = MouseProfiles();
        ASSERT_TRUE(profiles);
        CComPtr<IProfile> second;
        ASSERT_EQ(profiles->CreateProfile(&second), S_OK);
        ASSERT_EQ(second->SetName(u"Second"), S_OK);
    }
    int chooserRuns = 0;
    platform::SetFileChooser([&](const OPENFILENAMEW&, std::u16string&) {
        ++chooserRuns;
        return FALSE; // the user cancels the file dialog
    });
    POINT rowAt{};
    Run({OnMain([](CBorvantaAppDlg& d) { PostItemCommand(d, BUTTON_MANAGEPROFILES); }),
         WaitMain([](CBorvantaAppDlg& d) { return d.GetCurrentPage() == &d.profilesPage; }),
         OnMain([](CBorvantaAppDlg& d) {
             ASSERT_EQ(d.config->GetProfileCount(), 2);
             pagetest::PageTest::PostPageCommand(d, BUTTON_NEWPROFILE);
         }),
         ClickInPopup(BUTTON_POPUP_CANCEL), OnMain([this](CBorvantaAppDlg& d) {
             ExpectNothingPending(d, "a cancelled new profile");
             pagetest::PageTest::PostPageCommand(d, BUTTON_IMPORTPROFILE);
         }),
         WaitMain([&](CBorvantaAppDlg&) { return chooserRuns == 1; }),
         OnMain([this](CBorvantaAppDlg& d) {
             ExpectNothingPending(d, "a cancelled import");
             PostListNotify(d, WM_XLIST_COMMAND, 1, u"$Delete");
         }),
         ClickInPopup(BUTTON_POPUP_CANCEL), OnMain([&](CBorvantaAppDlg& d) {
             EXPECT_EQ(d.config->GetProfileCount(), 2);
             ExpectNothingPending(d, "a cancelled delete");
             // The row menu, opened with the right button and dismissed with Escape.
             const int row = d.profileList->FindRow(1);
             RECT r{};
             d.profileList->GetItemRect(row, &r, LVIR_BOUNDS);
             rowAt = POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
             d.profileList->ClientToScreen(&rowAt);
             PointAt(rowAt);
             m_display.SetAutoPump(false);
             m_display.Click(rowAt.x, rowAt.y, platform::input::MouseButtonId::Right);
             m_display.SetAutoPump(true);
         }),
         OnPopup([this](HWND) {
             m_display.SetAutoPump(false);
             m_display.PressKey(VK_ESCAPE);
             m_display.SetAutoPump(true);
         }),
         OnMain([this](CBorvantaAppDlg& d) {
             ExpectNothingPending(d, "a row menu dismissed with Escape");
             // The macros page: a recording that took nothing the macro did not have.
             d.config->CreateMacro(u"Quiet", nullptr);
             d.FillMacroList();
             PostItemCommand(d, BUTTON_MANAGEMACROS);
         }),
         WaitMain([](CBorvantaAppDlg& d) { return d.GetCurrentPage() == &d.macrosPage; }),
         OnMain([this](CBorvantaAppDlg& d) {
             d.macroList->SetCurSel(0);
             d.OnMacroChosen(0);
             Click(d.macroRecordButton);
         }),
         OnMain([this](CBorvantaAppDlg& d) {
             EXPECT_TRUE(d.IsRecording());
             Click(d.macroRecordButton);
         }),
         OnMain([this](CBorvantaAppDlg& d) {
             EXPECT_FALSE(d.IsRecording());
             ExpectNothingPending(d, "a recording that took nothing");
             // The mouse full of macros: New and Import are refused.
             for (UINT i = 1; i < DEVICE_MAX_MACROS; ++i) {
                 d.config->CreateMacro((u"Filler " +
                                        std::u16string(1, static_cast<char16_t>(u'0' + i / 10)) +
                                        std::u16string(1, static_cast<char16_t>(u'0' + i % 10)))
                                           .c_str(),
                                       nullptr);
             }
             pagetest::PageTest::PostPageCommand(d, BUTTON_MACRO_CREATE);
         }),
         Notice(), OnMain([this](CBorvantaAppDlg& d) {
             ExpectNothingPending(d, "a refused new macro");
             pagetest::PageTest::PostPageCommand(d, BUTTON_MACRO_IMPORT);
         }),
         Notice(), OnMain([this](CBorvantaAppDlg& d) {
             ExpectNothingPending(d, "a refused macro import");
             PostMessageW(d.GetSafeHwnd(), WM_CLOSE, 0, 0);
         })});
    EXPECT_EQ(stepsDone, 19u);
    EXPECT_EQ(chooserRuns, 1);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0].skin, u"MacroLimitReachedPopup.xml");
    EXPECT_EQ(told[1].skin, u"MacroLimitReachedPopup.xml");
}

TEST_F(MouseRulesTest, AStageChosenOnTheMouseIsFollowedAlsoAtAnEqualSensitivity) {
    // Stages 3 and 4 of the active profile have one sensitivity; stage 3 is in use.
    {
        const CComPtr<IProfileManager> profiles = MouseProfiles();
        ASSERT_TRUE(profiles);
        CComPtr<IProfile> active;
        ASSERT_EQ(profiles->GetActiveProfile(&active), S_OK);
        CComPtr<IDPI> dpi;
        ASSERT_EQ(active->GetFeature(IID_IDPI, reinterpret_cast<void**>(&dpi)), S_OK);
        const DeviceDpiStage stages[5] = {
            {800, 800}, {1200, 1200}, {1800, 1800}, {1800, 1800}, {5600, 5600}};
        ASSERT_EQ(dpi->SetStages(5, stages), S_OK);
        ASSERT_EQ(dpi->SetActiveStage(3), S_OK);
    }
    auto eventually = [this](std::function<bool(CBorvantaAppDlg&)> condition) -> Driver::Step {
        return [this, condition](HWND dialog) {
            if (main != nullptr && dialog == main->GetSafeHwnd() && condition(*main)) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return false;
        };
    };
    Run({OnMain([](CBorvantaAppDlg& d) {
             ASSERT_EQ(d.config->GetActiveStage(nullptr), 3);
             // The mouse's stage button: stage 4, at the same 1800.
             ASSERT_EQ(service::MouseControl().PressDpi(true), S_OK);
         }),
         eventually([](CBorvantaAppDlg& d) { return d.config->GetActiveStage(nullptr) == 4; }),
         OnMain([](CBorvantaAppDlg& d) {
             EXPECT_EQ(d.config->GetDpi(nullptr), 1800);
             // Taken from the mouse: nothing to write.
             EXPECT_EQ(d.PendingChangeMask, 0);
             ASSERT_EQ(service::MouseControl().PressDpi(false), S_OK);
         }),
         eventually([](CBorvantaAppDlg& d) { return d.config->GetActiveStage(nullptr) == 3; }),
         OnMain([](CBorvantaAppDlg& d) { PostMessageW(d.GetSafeHwnd(), WM_CLOSE, 0, 0); })});
    EXPECT_EQ(stepsDone, 5u);
}

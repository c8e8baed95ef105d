/*
 * Runs the main window. It makes the first page's skin at once and the other four after the first
 * frame, binds skin items to typed pointers that may each be null, reads the mouse into the
 * configuration, and fills the pages. Commands, widget messages and timers are then routed to
 * per-feature handlers. Each change ORs its sections into PendingChangeMask, which enables Apply.
 * OK and Apply start a device write whose timer closes the window only once the write has reached
 * the mouse. currentPage decides which page's items can receive commands, and the follower, made
 * once the pages are filled, tracks device changes.
 */
#include "configurator/BorvantaAppDlg.h"

#include "configurator/BorvantaWarningDlg.h"
#include "configurator/MouseFollower.h"
#include "configurator/StartUp.h"
#include "device/IMouseDevice.h"
#include "gui/BitmapBtn.h"
#include "gui/BitmapItem.h"
#include "gui/DropdownColorButton.h"
#include "gui/DropdownListItem.h"
#include "gui/EditItem.h"
#include "gui/LangTable.h"
#include "gui/ListPanelItem.h"
#include "gui/MacroDisplayItem.h"
#include "gui/SkinFile.h"
#include "gui/SliderHMulti.h"
#include "gui/TextItem.h"
#include "gui/WidgetMessages.h"
#include "gui/XListCtrl.h"
#include "model/BorvantaConfig.h"
#include "model/IMouseConfig.h"
#include "platform/base/Path.h"
#include "platform/base/Process.h"
#include "platform/base/StartMarks.h"
#include "platform/ui/Hooks.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Module.h"
#include "platform/ui/WinUser.h"
#include "service/DeviceService.h"

namespace {

// The maker's pages for driver updates and add-ons.
constexpr const WCHAR* kUpdateAddress = u"https://www.tolvi.example/borvanta/drivers";
constexpr const WCHAR* kAddOnsAddress = u"https://www.tolvi.example/borvanta/addons";

using SetLayeredWindowAttributesFn = BOOL (*)(HWND, COLORREF, BYTE, DWORD);

// The item of that id when it also is of that kind; null otherwise.
template <class T> T* BindItem(const CGUIItemList& list, int id, int kind) {
    // The result is null when the id is missing, when the type tag differs, or when the object is
    // not of class T. Every bound pointer may therefore be null, and its users check it.
    CGUIItem* item = FindGUIItemById(list, id);
    if (item == nullptr || item->type != kind) {
        return nullptr;
    }
    return dynamic_cast<T*>(item);
}

// The commands that act on the active profile (or on what the mouse reported): the window's
// own commands (tabs, help, exit, OK, Apply, Cancel, the web pages) do not need one.
bool NeedsActiveProfile(int id) {
    // The listed commands are the window's own; every other id needs an active profile, and
    // OnCommand passes it straight to the base class while there is none.
    switch (id) {
    case BUTTON_HELP:
    case BUTTON_EXIT:
    case BUTTON_OK:
    case BUTTON_APPLY:
    case BUTTON_CANCEL:
    case BUTTON_UPDATE:
    case BUTTON_CHECKADDONS:
    case BUTTON_ASSIGNBUTTONS:
    case BUTTON_ADJUSTPERFORMANCE:
    case BUTTON_MANAGEPROFILES:
    case BUTTON_MANAGEMACROS:
    case BUTTON_LIGHTINGMAINTENANCE:
        return false;
    default:
        return true;
    }
}

} // namespace

// Keeps the device and configuration pointers the application made and names what the base panel
// must find in the main skin.
CBorvantaAppDlg::CBorvantaAppDlg(IMouseDevice* mouseDevice, IMouseConfig* mouseConfig)
    : CGUIPanel(kSkinFile, IDD_BORVANTA_DIALOG, nullptr), config(mouseConfig), device(mouseDevice) {
    // Without its whole main skin (tabs, OK, Cancel) the window could not be used or closed:
    // it is not made, the user is told which file failed, and the program ends.
    skinProblemText = u"$SkinFileFailedMain";
    // Its tabs and the buttons that close it: a skin read only in part (damaged, or nested
    // too deep) that lacks one is refused as well.
    requiredItems = {BUTTON_ASSIGNBUTTONS, BUTTON_ADJUSTPERFORMANCE,   BUTTON_MANAGEPROFILES,
                     BUTTON_MANAGEMACROS,  BUTTON_LIGHTINGMAINTENANCE, BUTTON_OK,
                     BUTTON_CANCEL};
    m_icon = LoadIconW(nullptr, MAKEINTRESOURCEW(static_cast<WORD>(IDR_MAINFRAME)));
    // ShellExecuteW returns a value above 32 on success. A value of 32 or less is an error code,
    // which ReportOpenFailure turns into a message.
    openDocument = [this](const WCHAR* target) {
        const auto result = reinterpret_cast<INT_PTR>(
            ShellExecuteW(nullptr, u"OPEN", target, nullptr, nullptr, SW_SHOWNORMAL));
        if (result <= 32) {
            ReportOpenFailure(target, result);
        }
    };
}

CBorvantaAppDlg::~CBorvantaAppDlg() {
    // The follower was made from a reference to this window, so it goes first, while every member
    // it might touch still exists.
    follower.reset();
    // The sliders outlive nothing of this window: they stop reporting to it first.
    for (CSliderHMulti* slider : OwnedSliders()) {
        if (slider != nullptr) {
            slider->SetOwner(nullptr);
        }
    }
}

// The five sliders of the performance page; any of them is null when unbound.
std::array<CSliderHMulti*, 5> CBorvantaAppDlg::OwnedSliders() const {
    return {dpiSlider, dpiSliderX, dpiSliderY, accelSlider, accelSliderDisabled};
}

BOOL CBorvantaAppDlg::OnInitDialog() {
    CGUIPanel::OnInitDialog();
    // The same icon serves as the large and the small window icon.
    SendMessage(WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_icon));
    SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_icon));

    // Magenta pixels of the skin are see-through.
    FARPROC setLayered =
        GetProcAddress(GetModuleHandleW(u"USER32.DLL"), "SetLayeredWindowAttributes");
    SetWindowLongW(m_hWnd, GWL_EXSTYLE,
                   GetWindowLongW(m_hWnd, GWL_EXSTYLE) | static_cast<LONG>(WS_EX_LAYERED));
    if (setLayered != nullptr) {
        // With LWA_COLORKEY alone only the colour key counts and the alpha argument is unused.
        reinterpret_cast<SetLayeredWindowAttributesFn>(setLayered)(m_hWnd, RGB(0xFF, 0x00, 0xFF), 0,
                                                                   LWA_COLORKEY);
    }
    SetWindowText(u"Tolvi Borvanta 5600");

    // A page whose skin fails shows what it could make; the user is told which files failed
    // once the window shows. The page shown first is made now; the other four once the
    // window's first frame is out (posted here, so before any input the window handles): their
    // skins would only hold that frame up.
    pageSkinProblems.clear();
    // Both flags start false so LoadHiddenPages runs its work once and knows whether there is data
    // to fill in.
    hiddenPagesLoaded = false;
    pagesFilled = false;
    CString failed;
    LoadSkinFile(assignPage, u"AssignButtons.xml", this, failed);
    if (!failed.IsEmpty()) {
        pageSkinProblems.push_back(failed);
    }
    // Posted, so it is handled after the first frame and before any later input.
    PostMessage(WM_LOAD_HIDDEN_PAGES);
    platform::MarkStart("skins");

    // The hidden pages' lists are still empty here, so their pointers stay null until
    // LoadHiddenPages binds again.
    BindItems();
    if (profileInfoText != nullptr) {
        // Keeps the profile-info text the skin gave, before anything replaces it.
        captionText = profileInfoText->GetText();
    }
    // The sliders' position messages come to this window.
    for (CSliderHMulti* slider : OwnedSliders()) {
        if (slider != nullptr) {
            slider->SetOwner(this);
        }
    }

    // Returns FALSE when there is no mouse or no profile.
    const BOOL result = InitDialogState();
    platform::MarkStart("load");
    if (onInitialized) {
        // Runs after the state is set, so a hook sees the filled window or the no-mouse state.
        onInitialized();
    }
    return result;
}

BOOL CBorvantaAppDlg::InitDialogState() {
    // The assign page is shown first, so the no-mouse paths below have a current page to hide.
    ShowPage(PAGE_ASSIGN);
    ClearPendingChanges();
    // Without a mouse (or a profile of it) the window shows no page behind the notice that
    // follows: its fields would stand empty.
    if (device == nullptr || !device->IsDeviceFound()) {
        // No page bit: every page is hidden and no tab is checked. The timer's first tick shows
        // the notice and closes the window.
        ShowPage(0);
        // A non-zero timerId lets OnTimer act on this window's own timers.
        timerId = SetTimer(IDT_NO_DEVICE, kMainTimerMs, nullptr);
        return FALSE;
    }
    // The start's connection (Initialize) is the one that found the mouse's settings repaired.
    mouseRepaired = device->GetServiceResult() == SERVICE_S_STATE_REPAIRED;
    // Every section is read from the mouse into the configuration before any list is filled.
    device->SyncDevice(config, SYNC_READ, SECTION_ALL);
    FillProfileList();
    // With no active profile reported, the first profile becomes active; if that is null too, the
    // window takes the no-mouse path.
    if (config->GetActiveProfile() == nullptr) {
        config->SetActiveProfile(config->GetProfile(0));
    }
    if (config->GetActiveProfile() == nullptr) {
        ShowPage(0);
        timerId = SetTimer(IDT_NO_DEVICE, kMainTimerMs, nullptr);
        return FALSE;
    }
    // MapButtonItems must come first: FillAssignmentLists, called by InitPages, only loops over
    // buttonItems.
    MapButtonItems();
    InitPages();
    // Cleared again because filling the pages may have marked sections pending.
    ClearPendingChanges();
    // Tells LoadHiddenPages that the four hidden pages must be filled as well.
    pagesFilled = true;
    // From here on the window follows what others do to the mouse.
    follower = std::make_unique<CMouseFollower>(*this);
    follower->Start();
    return TRUE;
}

// Runs once, from the message posted in OnInitDialog.
void CBorvantaAppDlg::LoadHiddenPages() {
    if (hiddenPagesLoaded) {
        return;
    }
    hiddenPagesLoaded = true;
    if (afterFirstFrame) {
        afterFirstFrame();
    }
    {
        // Made hidden: nothing on the screen is touched until a tab shows them.
        const platform::ChildWindowsCreatedHidden hidden(m_hWnd);
        const std::pair<CGUIItemList*, const WCHAR*> pages[] = {
            {&performancePage, u"AdjustPerformance.xml"},
            {&profilesPage, u"ManageProfiles.xml"},
            {&macrosPage, u"ManageMacros.xml"},
            {&lightingPage, u"LightingMaintenance.xml"}};
        for (const auto& [page, file] : pages) {
            CString failed;
            LoadSkinFile(*page, file, this, failed);
            if (!failed.IsEmpty()) {
                pageSkinProblems.push_back(failed);
            }
        }
    }
    // Binding again now that the lists hold items resets every pointer, those of the first page
    // included.
    BindItems();
    // The sliders sit on the performance page and are bound only now, so their owner is set again.
    for (CSliderHMulti* slider : OwnedSliders()) {
        if (slider != nullptr) {
            slider->SetOwner(this);
        }
    }
    // After a no-mouse start pagesFilled is false, and the hidden pages are made but get no data.
    if (pagesFilled) {
        // What InitPages and the opening gave the other pages, for these four (filling the
        // first page's lists again changes nothing there).
        FillProfileList();
        InitPages();
        ClearPendingChanges();
    }
    // Each report is posted, so it shows after this method returns, in the order posted.
    if (!pageSkinProblems.empty()) {
        PostMessage(WM_REPORT_PAGE_SKINS);
    }
    if (mouseRepaired) {
        PostMessage(WM_TELL_MOUSE_REPAIRED);
    }
    if (CStringArray unread;
        pagesFilled && device != nullptr && device->GetUnreadProfiles(unread)) {
        PostMessage(WM_TELL_UNREAD_PROFILES);
    }
    // Anything the making asked to repaint is painted at once, in one piece: the same pixels.
    UpdateWindow();
}

// Looks up each item by id and type in its own list; any pointer is null when the skin lacks the
// item. It is safe to call again, and each call rebinds every pointer.
void CBorvantaAppDlg::BindItems() {
    assignTab = BindItem<CBitmapBtn>(items, BUTTON_ASSIGNBUTTONS, GUIITEM_BITMAPBTN);
    performanceTab = BindItem<CBitmapBtn>(items, BUTTON_ADJUSTPERFORMANCE, GUIITEM_BITMAPBTN);
    profilesTab = BindItem<CBitmapBtn>(items, BUTTON_MANAGEPROFILES, GUIITEM_BITMAPBTN);
    macrosTab = BindItem<CBitmapBtn>(items, BUTTON_MANAGEMACROS, GUIITEM_BITMAPBTN);
    lightingTab = BindItem<CBitmapBtn>(items, BUTTON_LIGHTINGMAINTENANCE, GUIITEM_BITMAPBTN);
    okButton = BindItem<CBitmapBtn>(items, BUTTON_OK, GUIITEM_BITMAPBTN);
    cancelButton = BindItem<CBitmapBtn>(items, BUTTON_CANCEL, GUIITEM_BITMAPBTN);
    applyButton = BindItem<CBitmapBtn>(items, BUTTON_APPLY, GUIITEM_BITMAPBTN);
    profileInfoText = BindItem<CTextItem>(items, TEXT_PROFILEINFO, GUIITEM_TEXTITEM);
    profileNameText = BindItem<CTextItem>(items, TEXT_PROFILENAME, GUIITEM_TEXTITEM);

    const CGUIItemList& lp = lightingPage;
    scrollLedOn = BindItem<CBitmapBtn>(lp, SCROLL_LEDON, GUIITEM_BITMAPBTN);
    scrollLedOff = BindItem<CBitmapBtn>(lp, SCROLL_LEDOFF, GUIITEM_BITMAPBTN);
    glowLedOn = BindItem<CBitmapBtn>(lp, GLOW_LEDON, GUIITEM_BITMAPBTN);
    glowLedOff = BindItem<CBitmapBtn>(lp, GLOW_LEDOFF, GUIITEM_BITMAPBTN);
    scrollColor = BindItem<CDropdownColorButton>(lp, SCROLL_COLOR, GUIITEM_DROPDOWNCOLOR);
    logoColor = BindItem<CDropdownColorButton>(lp, LOGO_COLOR, GUIITEM_DROPDOWNCOLOR);
    firmwareVersionText = BindItem<CTextItem>(lp, TEXT_FIRMWAREVER, GUIITEM_TEXTITEM);
    driverVersionText = BindItem<CTextItem>(lp, TEXT_DRIVERVER, GUIITEM_TEXTITEM);

    const CGUIItemList& pp = performancePage;
    enableXYButton = BindItem<CBitmapBtn>(pp, BUTTON_ENABLEXY, GUIITEM_BITMAPBTN);
    enableXYText = BindItem<CTextItem>(pp, TEXT_ENABLEXY, GUIITEM_TEXTITEM);
    dpiSlider = BindItem<CSliderHMulti>(pp, SLIDER_DPI_MULTI, GUIITEM_SLIDERHMULTI);
    dpiSliderX = BindItem<CSliderHMulti>(pp, SLIDER_DPI_MULTI_X, GUIITEM_SLIDERHMULTI);
    dpiSliderY = BindItem<CSliderHMulti>(pp, SLIDER_DPI_MULTI_Y, GUIITEM_SLIDERHMULTI);
    dpiTrackXY = BindItem<CBitmapItem>(pp, BITMAP_SLSENSTRK_XY, GUIITEM_BITMAPITEM);
    dpiTrackX = BindItem<CBitmapItem>(pp, BITMAP_SLSENSTRK_X, GUIITEM_BITMAPITEM);
    dpiTrackY = BindItem<CBitmapItem>(pp, BITMAP_SLSENSTRK_Y, GUIITEM_BITMAPITEM);
    accelSlider = BindItem<CSliderHMulti>(pp, SLIDER_ID_ACCEL, GUIITEM_SLIDERHMULTI);
    accelSliderDisabled = BindItem<CSliderHMulti>(pp, SLIDER_ID_ACCELDISB, GUIITEM_SLIDERHMULTI);
    accelTrack = BindItem<CBitmapItem>(pp, BITMAP_SLACCLTRK, GUIITEM_BITMAPITEM);
    accelTrackDisabled = BindItem<CBitmapItem>(pp, BITMAP_SLACCLTRKDISB, GUIITEM_BITMAPITEM);
    enableAccelButton = BindItem<CBitmapBtn>(pp, BUTTON_ENABLEACCELERATION, GUIITEM_BITMAPBTN);
    dpiText1 = BindItem<CTextItem>(pp, TEXT_DPI1, GUIITEM_TEXTITEM);
    dpiText2 = BindItem<CTextItem>(pp, TEXT_DPI2, GUIITEM_TEXTITEM);
    dpiValueText1 = BindItem<CTextItem>(pp, TEXT_DPIVALUE1, GUIITEM_TEXTITEM);
    dpiValueText2 = BindItem<CTextItem>(pp, TEXT_DPIVALUE2, GUIITEM_TEXTITEM);
    sensWindow2 = BindItem<CBitmapItem>(pp, BITMAP_SENSWINDOW2, GUIITEM_BITMAPITEM);
    headingXText = BindItem<CTextItem>(pp, TEXT_HEADING_X, GUIITEM_TEXTITEM);
    headingYText = BindItem<CTextItem>(pp, TEXT_HEADING_Y, GUIITEM_TEXTITEM);
    rateButton1 = BindItem<CBitmapBtn>(pp, BUTTON_RATE1, GUIITEM_BITMAPBTN);
    rateButton2 = BindItem<CBitmapBtn>(pp, BUTTON_RATE2, GUIITEM_BITMAPBTN);
    rateButton3 = BindItem<CBitmapBtn>(pp, BUTTON_RATE3, GUIITEM_BITMAPBTN);
    dpiOsdButton = BindItem<CBitmapBtn>(pp, BUTTON_ENABLE_DPI_OSD, GUIITEM_BITMAPBTN);
    dpiOsdText = BindItem<CTextItem>(pp, TEXT_ENABLE_DPI_OSD, GUIITEM_TEXTITEM);

    // These typed pointers sit beside buttonItems, which MapButtonItems builds from the same ids.
    const CGUIItemList& ap = assignPage;
    assignLeftClick = BindItem<CDropdownListItem>(ap, BUTTON_ASSNLEFTCLICK, GUIITEM_DROPDOWNLIST);
    assignRightClick = BindItem<CDropdownListItem>(ap, BUTTON_ASSNRIGHTCLICK, GUIITEM_DROPDOWNLIST);
    assignScrollButton =
        BindItem<CDropdownListItem>(ap, BUTTON_ASSNSCROLLBUTTON, GUIITEM_DROPDOWNLIST);
    assignLeftSideRear =
        BindItem<CDropdownListItem>(ap, BUTTON_ASSNLSIDEREAR, GUIITEM_DROPDOWNLIST);
    assignLeftSideFront =
        BindItem<CDropdownListItem>(ap, BUTTON_ASSNLSIDEFRONT, GUIITEM_DROPDOWNLIST);
    assignRightSideRear =
        BindItem<CDropdownListItem>(ap, BUTTON_ASSNRSIDEREAR, GUIITEM_DROPDOWNLIST);
    assignRightSideFront =
        BindItem<CDropdownListItem>(ap, BUTTON_ASSNRSIDEFRONT, GUIITEM_DROPDOWNLIST);
    assignCentreRear = BindItem<CDropdownListItem>(ap, BUTTON_ASSNCENTREREAR, GUIITEM_DROPDOWNLIST);
    assignCentreFront =
        BindItem<CDropdownListItem>(ap, BUTTON_ASSNCENTREFRONT, GUIITEM_DROPDOWNLIST);
    assignScrollUp = BindItem<CDropdownListItem>(ap, BUTTON_ASSNSCROLLUP, GUIITEM_DROPDOWNLIST);
    assignScrollDown = BindItem<CDropdownListItem>(ap, BUTTON_ASSNSCROLLDOWN, GUIITEM_DROPDOWNLIST);
    // The two sub-menus that RefreshAssignSubmenus fills and SubmenuChoice reads back.
    profileSubmenu =
        BindItem<CListPanelItem>(ap, LISTPANEL_ASSIGNSUBMENU_PR, GUIITEM_LISTPANELITEM);
    macroSubmenu = BindItem<CListPanelItem>(ap, LISTPANEL_ASSIGNSUBMENU_MA, GUIITEM_LISTPANELITEM);

    const CGUIItemList& mp = macrosPage;
    macroList = BindItem<CDropdownListItem>(mp, LIST_GLOBALMACROLIST, GUIITEM_DROPDOWNLIST);
    macroDisplay = BindItem<CMacroDisplayItem>(mp, MACRO_DISPLAY, GUIITEM_MACRODISPLAY);
    macroOptions = BindItem<CListPanelItem>(mp, LISTPANEL_MACROOPTIONS, GUIITEM_LISTPANELITEM);
    macroOptions2 = BindItem<CListPanelItem>(mp, LISTPANEL_MACROOPTIONS2, GUIITEM_LISTPANELITEM);
    ignoreDelayButton = BindItem<CBitmapBtn>(mp, BUTTON_IGNORE_DELAY, GUIITEM_BITMAPBTN);
    insertDefaultDelayButton =
        BindItem<CBitmapBtn>(mp, BUTTON_INSERTDEFAULT_DELAY, GUIITEM_BITMAPBTN);
    defaultDelayEdit = BindItem<CEditItem>(mp, EDITCTRL_DEFAULT_DELAY, GUIITEM_EDITITEM);
    macroCreateButton = BindItem<CBitmapBtn>(mp, BUTTON_MACRO_CREATE, GUIITEM_BITMAPBTN);
    macroImportButton = BindItem<CBitmapBtn>(mp, BUTTON_MACRO_IMPORT, GUIITEM_BITMAPBTN);
    macroExportButton = BindItem<CBitmapBtn>(mp, BUTTON_MACRO_EXPORT, GUIITEM_BITMAPBTN);
    macroDeleteButton = BindItem<CBitmapBtn>(mp, BUTTON_MACRO_DELETE, GUIITEM_BITMAPBTN);
    macroRecordButton = BindItem<CBitmapBtn>(mp, BUTTON_MACRO_RECORD, GUIITEM_BITMAPBTN);
    macroAdvancedButton = BindItem<CBitmapBtn>(mp, BUTTON_MACRO_ADVANCED, GUIITEM_BITMAPBTN);
    ignoreDelayText = BindItem<CTextItem>(mp, TEXT_IGNORE_DELAY, GUIITEM_TEXTITEM);
    insertDefaultDelayText = BindItem<CTextItem>(mp, TEXT_INSERTDEFAULT_DELAY, GUIITEM_TEXTITEM);

    const CGUIItemList& rp = profilesPage;
    profileList = BindItem<CXListCtrl>(rp, LIST_PROFILELIST, GUIITEM_XLISTCTRL);
    profileOptions = BindItem<CListPanelItem>(rp, LISTPANEL_PROFILEOPTIONS, GUIITEM_LISTPANELITEM);
    profileOsdButton = BindItem<CBitmapBtn>(rp, BUTTON_ENABLE_PROFILE_OSD, GUIITEM_BITMAPBTN);
    profileOsdText = BindItem<CTextItem>(rp, TEXT_ENABLE_PROFILE_OSD, GUIITEM_TEXTITEM);
}

// currentPage becomes the first set page in the order assign, performance, profiles, macros,
// lighting; bits of 0 give a null page. Showing the page that is already current changes nothing
// and repaints nothing.
void CBorvantaAppDlg::ShowPage(int bits) {
    CGUIItemList* page = nullptr;
    if ((bits & PAGE_ASSIGN) != 0) {
        page = &assignPage;
    } else if ((bits & PAGE_PERFORMANCE) != 0) {
        page = &performancePage;
    } else if ((bits & PAGE_PROFILES) != 0) {
        page = &profilesPage;
    } else if ((bits & PAGE_MACROS) != 0) {
        page = &macrosPage;
    } else if ((bits & PAGE_LIGHTING) != 0) {
        page = &lightingPage;
    }
    if (page == currentPage) {
        return;
    }
    // The items of each page are shown or hidden by that page's own bit.
    ShowGUIItems(assignPage, (bits & PAGE_ASSIGN) != 0);
    ShowGUIItems(performancePage, (bits & PAGE_PERFORMANCE) != 0);
    ShowGUIItems(profilesPage, (bits & PAGE_PROFILES) != 0);
    ShowGUIItems(macrosPage, (bits & PAGE_MACROS) != 0);
    ShowGUIItems(lightingPage, (bits & PAGE_LIGHTING) != 0);

    auto check = [](CBitmapBtn* tab, bool checked) {
        if (tab != nullptr) {
            tab->SetCheck(checked ? 1 : 0);
        }
    };
    check(assignTab, (bits & 0x03) != 0);
    check(performanceTab, (bits & PAGE_PERFORMANCE) != 0);
    check(profilesTab, (bits & PAGE_PROFILES) != 0);
    check(macrosTab, (bits & PAGE_MACROS) != 0);
    check(lightingTab, (bits & PAGE_LIGHTING) != 0);

    // From here on FindCommandItem looks up command items on this page only.
    currentPage = page;
    Invalidate(TRUE);
}

// ORs the sections into the pending mask; zero is ignored so a refused command enables nothing.
void CBorvantaAppDlg::MarkPending(BYTE sections) {
    if (sections == 0) {
        return;
    }
    PendingChangeMask = static_cast<BYTE>(PendingChangeMask | sections);
    // While a macro is recorded the page keeps Apply disabled; it comes back when recording
    // stops (EnableMacroControls).
    if (applyButton != nullptr && !IsRecording()) {
        applyButton->EnableWindow(TRUE);
    }
}

// Clears the mask and disables Apply, whatever was pending.
void CBorvantaAppDlg::ClearPendingChanges() {
    PendingChangeMask = 0;
    if (applyButton != nullptr) {
        applyButton->EnableWindow(FALSE);
    }
}

void CBorvantaAppDlg::InitPages() {
    FillMacroList();
    FillAssignmentLists();
    // The tabs and the polling-rate buttons are checked by this window alone.
    for (CBitmapBtn* button : {assignTab, performanceTab, profilesTab, macrosTab, lightingTab,
                               rateButton1, rateButton2, rateButton3}) {
        if (button != nullptr) {
            button->toggleOnClick = 0;
        }
    }
    UpdateLightingControls();
    InitSeparateXYView();
    UpdateOsdSwitches();
    InitMacroPage();
    InitPerformanceControls();
    ShowVersionTexts();
}

void CBorvantaAppDlg::UpdateControls() {
    // Redraws the controls of every page from the configuration, as after a reset to defaults.
    UpdateAssignmentLists();
    UpdateLightingControls();
    UpdatePerformanceControls();
    UpdateOsdSwitches();
}

void CBorvantaAppDlg::UpdateOsdSwitches() {
    if (profileOsdButton != nullptr) {
        // Any non-zero setting shows the switch checked.
        profileOsdButton->SetCheck(config->GetShowProfileOsd(nullptr) != 0 ? 1 : 0);
    }
    if (dpiOsdButton != nullptr) {
        dpiOsdButton->SetCheck(config->GetShowDpiOsd(nullptr) != 0 ? 1 : 0);
    }
}

bool CBorvantaAppDlg::IsRecording() const {
    // Recording counts only while the macros page is current.
    return currentPage == &macrosPage && macroDisplay != nullptr && macroDisplay->recording;
}

void CBorvantaAppDlg::OnTimer(UINT_PTR id) {
    // The follower's timer runs for the window's life, also before any write armed one.
    if (id == IDT_FOLLOW_MOUSE) {
        if (follower != nullptr) {
            follower->OnTimer();
        }
        return;
    }
    // A timerId of 0 means this window armed no timer of its own, so those ticks are ignored.
    if (timerId == 0) {
        return;
    }
    if (id == IDT_NO_DEVICE) {
        KillTimer(id);
        ShowNoMouseAndClose();
        return;
    }
    if (id != IDT_WRITE_AND_CLOSE && id != IDT_WRITE_APPLY) {
        // Timers that belong to neither the notice nor a write go to the base panel.
        CGUIPanel::OnTimer(id);
        return;
    }
    if (device != nullptr && device->IsWriting()) {
        // The timer stays armed while the device writes.
        return; // the next tick looks again
    }
    if (writingPopup != nullptr && writingPopup->GetSafeHwnd() != nullptr) {
        // The writing popup is closed only if its window still exists.
        writingPopup->EndDialog(0);
    }
    KillTimer(id);
    // A write that did not reach the mouse keeps the window open with its changes pending.
    if (id == IDT_WRITE_AND_CLOSE && lastWriteStarted &&
        (device == nullptr || device->GetLastWriteResult())) {
        PostMessage(WM_CLOSE);
    }
}

// Frame items are looked up first and then the current page's items. Items of hidden pages are
// never found, so their commands are not handled here.
CGUIItem* CBorvantaAppDlg::FindCommandItem(HWND control) const {
    if (CGUIItem* item = FindGUIItemByHwnd(items, control)) {
        return item;
    }
    return currentPage != nullptr ? FindGUIItemByHwnd(*currentPage, control) : nullptr;
}

BOOL CBorvantaAppDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    CGUIItem* item = FindCommandItem(reinterpret_cast<HWND>(lParam));
    // Only bitmap buttons and text items act here; every other item type goes to the base panel
    // untouched.
    if (item == nullptr || (item->type != GUIITEM_BITMAPBTN && item->type != GUIITEM_TEXTITEM)) {
        return CGUIPanel::OnCommand(wParam, lParam);
    }
    // While recording, only the record button acts.
    if (IsRecording() && item->id != BUTTON_MACRO_RECORD) {
        return CGUIPanel::OnCommand(wParam, lParam);
    }
    // Before a profile is active (no mouse yet) only the window's own commands act.
    if (config->GetActiveProfile() == nullptr && NeedsActiveProfile(item->id)) {
        return CGUIPanel::OnCommand(wParam, lParam);
    }
    // The sections the command changed; a refused or cancelled one changed none.
    BYTE changed = 0;
    switch (item->id) {
    case BUTTON_HELP:
        OnHelpInfo();
        break;
    case BUTTON_EXIT:
    case BUTTON_CANCEL:
        PostMessage(WM_CLOSE);
        break;
    case BUTTON_OK:
        // With nothing pending, OK closes at once; otherwise the write's timer closes the window
        // after a successful write.
        if (PendingChangeMask == 0) {
            PostMessage(WM_CLOSE);
        } else {
            StartWrite(true);
        }
        break;
    case BUTTON_APPLY:
        StartWrite(false);
        break;
    case BUTTON_RESET: {
        // The factory settings, only when the user confirms; they touch every section.
        CBorvantaWarningDlg confirm(this, u"RestorePopup.xml");
        if (confirm.DoModal() == IDOK) {
            // Defaults are set only when the configuration is of that class, but the controls are
            // redrawn and every section is marked in either case.
            if (auto* borvanta = dynamic_cast<CBorvantaConfig*>(config)) {
                borvanta->SetDefaults(nullptr);
            }
            UpdateControls();
            changed = PENDING_ALL;
        }
        break;
    }
    case BUTTON_RATE1:
    case BUTTON_RATE2:
    case BUTTON_RATE3:
        // The offset from BUTTON_RATE1 gives 0 to 2, which relies on the three ids being
        // consecutive.
        changed = OnPollingRate(item->id - BUTTON_RATE1);
        break;
    case SCROLL_LEDON:
    case SCROLL_LEDOFF:
        changed = OnScrollLight(item->id == SCROLL_LEDON);
        break;
    case GLOW_LEDON:
    case GLOW_LEDOFF:
        changed = OnLogoLight(item->id == GLOW_LEDON);
        break;
    case BUTTON_ENABLEXY:
        changed = OnSeparateXY();
        break;
    case BUTTON_ENABLEACCELERATION:
        changed = OnAccelerationSwitch();
        break;
    case BUTTON_SENSITIVITY_STAGES:
        changed = OnSensitivityStages();
        break;
    case BUTTON_ENABLE_DPI_OSD:
        changed = OnDpiOsdSwitch();
        break;
    case BUTTON_ENABLE_PROFILE_OSD:
        changed = OnProfileOsdSwitch();
        break;
    case BUTTON_NEWPROFILE:
    case BUTTON_IMPORTPROFILE:
    case BUTTON_EXPORTPROFILE:
    case BUTTON_SAVEPROFILE:
    case BUTTON_DELETEPROFILE:
        // These act only on the profiles page.
        if (currentPage == &profilesPage) {
            if (item->id == BUTTON_NEWPROFILE) {
                changed = CreateProfile();
            } else if (item->id == BUTTON_IMPORTPROFILE) {
                changed = ImportProfile();
            } else if (item->id == BUTTON_DELETEPROFILE) {
                changed = DeleteProfile();
            } else {
                // An export changes nothing, so no section is marked.
                ExportProfile();
            }
        }
        break;
    case BUTTON_MACRO_CREATE:
        changed = OnMacroCreate();
        break;
    case BUTTON_MACRO_SAVE:
    case BUTTON_MACRO_EXPORT:
        OnMacroExport();
        break;
    case BUTTON_MACRO_IMPORT:
        changed = OnMacroImport();
        break;
    case BUTTON_MACRO_DELETE:
        changed = OnMacroDelete();
        break;
    case BUTTON_MACRO_RECORD:
        changed = OnMacroRecord();
        break;
    case BUTTON_MACRO_ADVANCED:
        changed = OnMacroAdvanced();
        break;
    case BUTTON_IGNORE_DELAY:
    case BUTTON_INSERTDEFAULT_DELAY:
        OnMacroDelayOption(item->id);
        break;
    case BUTTON_UPDATE:
        openDocument(kUpdateAddress);
        break;
    case BUTTON_CHECKADDONS:
        openDocument(kAddOnsAddress);
        break;
    case BUTTON_ASSIGNBUTTONS:
        ShowPage(PAGE_ASSIGN);
        break;
    case BUTTON_ADJUSTPERFORMANCE:
        ShowPage(PAGE_PERFORMANCE);
        OnPerformanceTab();
        break;
    case BUTTON_MANAGEPROFILES:
        ShowPage(PAGE_PROFILES);
        break;
    case BUTTON_MANAGEMACROS:
        ShowPage(PAGE_MACROS);
        NoticeUnreadMacros();
        break;
    case BUTTON_LIGHTINGMAINTENANCE:
        ShowPage(PAGE_LIGHTING);
        break;
    default:
        break;
    }
    // Marks what the command changed; for the commands that leave changed at 0 nothing happens.
    MarkPending(changed);
    // The base panel always sees the command afterwards.
    return CGUIPanel::OnCommand(wParam, lParam);
}

void CBorvantaAppDlg::StartWrite(bool close) {
    // The timer is armed before the write, so its ticks wait for IsWriting to end. Apply clears
    // the pending sections only after a full write; OK leaves them for the timer's close.
    timerId = SetTimer(close ? IDT_WRITE_AND_CLOSE : IDT_WRITE_APPLY, kMainTimerMs, nullptr);
    // Only a write that reached the mouse in full clears the pending sections.
    if (SaveToDevice() && device->GetLastWriteResult() && !close) {
        ClearPendingChanges();
    }
}

// The dialog's own OK path is ignored while recording, like Cancel.
void CBorvantaAppDlg::OnOK() {
    if (IsRecording()) {
        return;
    }
    timerId = SetTimer(IDT_WRITE_AND_CLOSE, kMainTimerMs, nullptr);
    const bool started = SaveToDevice();
    // A write that failed keeps the window open with its changes pending, and so does one
    // that waits for the mouse to come back; any other refused start has already reported
    // the missing mouse and asked the window to close.
    if ((started && device->GetLastWriteResult() == FALSE) ||
        (follower != nullptr && follower->IsWriteWaiting())) {
        return;
    }
    CGUIPanel::OnOK();
}

void CBorvantaAppDlg::OnCancel() {
    if (IsRecording()) {
        return;
    }
    CGUIPanel::OnCancel();
}

void CBorvantaAppDlg::ReportOpenFailure(const WCHAR* target, INT_PTR result) {
    CString text = TranslateText(u"$OpenFailed");
    text += u"\n";
    // A file is named as the user's system writes paths; a web address as it stands.
    const bool web = std::u16string_view(target).find(u"://") != std::u16string_view::npos;
    text += (web ? std::u16string(target) : ToNativePath(target).u16string()).c_str();
    text += u"\n\n";
    // SE_ERR_FNF means the file was not found; any other error is reported as no program to open
    // it.
    text += TranslateText(result == SE_ERR_FNF ? u"$OpenFileMissing" : u"$NoOpener");
    MessageBox(text.GetString(), u"Tolvi Borvanta 5600", MB_OK | MB_ICONWARNING);
}

BOOL CBorvantaAppDlg::OnHelpInfo() {
    if (IsRecording()) {
        return FALSE;
    }
    CString path;
    // The manual's index page under the program folder, opened like any document.
    path.Format(u"%sManuals\\index.html", ExeFolder);
    openDocument(path.GetString());
    return FALSE;
}

BOOL CBorvantaAppDlg::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    using Handler = LRESULT (CBorvantaAppDlg::*)(WPARAM, LPARAM);
    // A fixed table, searched in order after the messages handled one by one above.
    static const std::pair<UINT, Handler> kWidgetMessages[] = {
        {WM_SLIDER_POSCHANGED, &CBorvantaAppDlg::OnSliderChanged},
        {WM_DROPDOWN_SELECT, &CBorvantaAppDlg::OnAssignmentSelected},
        {WM_DROPDOWN_OPENING, &CBorvantaAppDlg::OnAssignmentListEvent},
        {WM_XLIST_EDITDONE, &CBorvantaAppDlg::OnProfileNameEdited},
        {WM_XLIST_TEXTCHANGED, &CBorvantaAppDlg::OnProfileProgramChanged},
        {WM_XLIST_CHECKCHANGED, &CBorvantaAppDlg::OnProfileAutoSwitchChanged},
        {WM_XLIST_COMMAND, &CBorvantaAppDlg::OnProfileListCommand},
        {WM_XLIST_ROWDBLCLK, &CBorvantaAppDlg::OnProfileSelected},
        {WM_MACRODISPLAY_CHANGED, &CBorvantaAppDlg::OnMacroEventsChanged},
        {WM_MACRODISPLAY_EDITEVENT, &CBorvantaAppDlg::OnMacroEventEdit},
        {WM_MACRODISPLAY_FULL, &CBorvantaAppDlg::OnMacroRecordDone},
        {WM_COLORPALETTE_SELECT, &CBorvantaAppDlg::OnColorChanged},
        {WM_COLORPALETTE_CANCEL, &CBorvantaAppDlg::OnColorCancelled},
    };
    if (message == WM_DEVICECHANGE) {
        if (follower != nullptr) {
            follower->OnDeviceChange(wParam, lParam);
        }
        *result = TRUE;
        // Device-change messages are always answered TRUE, with or without a follower.
        return TRUE;
    }
    if (message == WM_HELP) {
        *result = OnHelpInfo();
        return TRUE;
    }
    if (message == WM_LOAD_HIDDEN_PAGES) {
        LoadHiddenPages();
        *result = 0;
        return TRUE;
    }
    if (message == WM_TELL_MOUSE_REPAIRED) {
        TellMouseRepaired();
        *result = 0;
        return TRUE;
    }
    if (message == WM_TELL_UNREAD_PROFILES) {
        TellUnreadProfiles();
        *result = 0;
        return TRUE;
    }
    if (message == WM_REPORT_PAGE_SKINS) {
        if (!pageSkinProblems.empty()) {
            ReportSkinProblem(this, u"$SkinFileFailedPage", pageSkinProblems);
        }
        *result = 0;
        return TRUE;
    }
    // The macros page's own drop-down: the macro choice.
    if (message == WM_DROPDOWN_SELECT && macroList != nullptr &&
        reinterpret_cast<HWND>(lParam) == macroList->GetSafeHwnd()) {
        OnMacroChosen(static_cast<int>(wParam));
        Invalidate(TRUE);
        *result = 0;
        return TRUE;
    }
    for (const auto& [id, handler] : kWidgetMessages) {
        if (message == id) {
            *result = (this->*handler)(wParam, lParam);
            return TRUE;
        }
    }
    // Messages none of these handle go to the base panel.
    return CGUIPanel::OnWndMsg(message, wParam, lParam, result);
}

BOOL CBorvantaAppDlg::OnEraseBkgnd(CDC* /*dc*/) {
    // The background is reported as erased, so the system does not fill it before the window
    // paints.
    return TRUE;
}

LRESULT CBorvantaAppDlg::OnNcHitTest(CPoint point) {
    const LRESULT hit = CGUIPanel::OnNcHitTest(point);
    // Any point of the client area that no child takes counts as caption, so dragging there moves
    // the window.
    return hit == HTCLIENT ? HTCAPTION : hit;
}

HCURSOR CBorvantaAppDlg::OnQueryDragIcon() {
    // The window icon doubles as the icon shown while the minimized window is dragged.
    return reinterpret_cast<HCURSOR>(m_icon);
}

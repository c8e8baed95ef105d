// Drop-down, colour drop-down, pop-up list and edit field skin elements written into a
// temporary program folder and loaded into a host window on the headless display.
#include "gui/SkinListCreators.h"
#include "ButtonTestSupport.h"
#include "SkinTestSupport.h"
#include "gui/DropdownColorButton.h"
#include "gui/DropdownListItem.h"
#include "gui/EditItem.h"
#include "gui/EditItemSingleKeyInput.h"
#include "gui/FontItem.h"
#include "gui/LangTable.h"
#include "gui/ListPanelItem.h"
#include "gui/MacroDisplayItem.h"
#include "gui/RawInputDevices.h"
#include "gui/XListCtrl.h"
#include "model/MacroEvent.h"
#include "platform/gdi/Surface.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/RawInput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using buttontest::HostWindow;
using skintest::MakeBmp;
using skintest::ProgramFolder;

namespace {

using skintest::WindowRectIn;

// Fill colour of the headless display behind every window, so the pixel checks read either a
// control's paint or this colour.
constexpr COLORREF kDesktop = RGB(0, 0, 0);

// Looks the name up as a skin item id, then finds the item with that id in the list. The
// dynamic_cast gives null both when nothing was created under that name and when the item has
// another class, so the tests can simply ASSERT_NE the result.
template <typename T> T* ItemAs(const CGUIItemList& list, const WCHAR* name) {
    return dynamic_cast<T*>(FindGUIItemById(list, FindSkinItemId(name)));
}

// Whether the window is registered for the keyboard's raw reports.
bool RegisteredForKeyboard(HWND window) {
    UINT count = 0;
    // First call with a null buffer only writes the number of registrations into count.
    GetRegisteredRawInputDevices(nullptr, &count, sizeof(RAWINPUTDEVICE));
    std::vector<RAWINPUTDEVICE> devices(count);
    // Returns false when nothing is registered, or when the second call fills a different number
    // of entries than the first one reported.
    if (count == 0 ||
        GetRegisteredRawInputDevices(devices.data(), &count, sizeof(RAWINPUTDEVICE)) != count) {
        return false;
    }
    for (const RAWINPUTDEVICE& device : devices) {
        // Usage page 1 with usage 6 is the HID generic-desktop keyboard. Only a registration aimed
        // at this exact window counts.
        if (device.usUsagePage == 1 && device.usUsage == 6 && device.hwndTarget == window) {
            return true;
        }
    }
    return false;
}

// Tests compare item fields with the same name lookup the skin loader uses, not with fixed RGB
// values.
COLORREF Colour(const WCHAR* name) {
    return static_cast<COLORREF>(FindColourByName(name));
}

// A VSCROLL whose thumb is `thumbWidth` pixels wide, with every other picture.
std::string Scroll(const char* thumb) {
    // thumb is a file name under skins. The four other scroll pictures all reuse cap.bmp, which
    // SetUp writes, so only the thumb differs between tests, for example thumb12.bmp against the
    // absent missing.bmp.
    return std::string("<VSCROLL><VSBMP_TMB>") + thumb +
           "</VSBMP_TMB><VSBMP_TOP>cap.bmp</VSBMP_TOP><VSBMP_BOT>cap.bmp</VSBMP_BOT>"
           "<VSBMP_AUP>cap.bmp</VSBMP_AUP><VSBMP_ADN>cap.bmp</VSBMP_ADN>"
           "<VSBMP_SPN>cap.bmp</VSBMP_SPN></VSCROLL>";
}

// Each test gets a fresh host window on a headless display and a temporary program folder that
// already holds the two pictures the Scroll helper names.
class SkinListCreatorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The host matches the display's 400 by 300, so every skin rectangle used below lies
        // inside it.
        ASSERT_TRUE(m_host.CreateAt(400, 300));
        // A 12-pixel-wide thumb. The drop-down and macro display tests check that their bar width
        // comes from this width.
        m_folder.Write("skins/thumb12.bmp", MakeBmp(12, 20, [](int, int) { return 0x808080u; }));
        m_folder.Write("skins/cap.bmp", MakeBmp(12, 12, [](int, int) { return 0x404040u; }));
    }
    void TearDown() override {
        // The edit test points CurrentLangTable at a table on its own stack. Clearing it here
        // keeps later tests from reading a destroyed table.
        CurrentLangTable = nullptr;
        m_host.DestroyWindow();
        // Destroying the host also destroys the child controls made from the skin. Pumping lets
        // the messages that destruction posts run before the next test.
        platform::PumpUntilIdle();
    }

    void Load(CGUIItemList& list, const std::string& items) {
        // Each skin is wrapped in an ITEMLIST that first declares FONT_ARIAL12, so every loaded
        // list holds the font as one extra item. That is why each count check adds one.
        m_folder.Write("xml/T.xml", "<ITEMLIST><FONTLIST><FONT name='FONT_ARIAL12' pitch='12'/>"
                                    "</FONTLIST>" +
                                        items + "</ITEMLIST>");
        // Reads xml/T.xml from the program folder and creates the items as children of the host.
        LoadSkinFile(list, u"T.xml", &m_host);
        // Handles the messages posted while the controls were created before the test inspects
        // them.
        platform::PumpUntilIdle();
    }

    CFontItem* Font(const CGUIItemList& list) { return ItemAs<CFontItem>(list, u"FONT_ARIAL12"); }

    // Declared first, so it is built before the folder and host and destroyed after them.
    platform::HeadlessDisplay m_display{400, 300, kDesktop};
    ProgramFolder m_folder;
    HostWindow m_host;
};

} // namespace

TEST_F(SkinListCreatorsTest, CellListTakesItsColumnsHeaderAndLook) {
    // Builds one LISTCOLUMN element whose text is the heading. The list trims that text, so " Name
    // " shows as "Name".
    const auto column = [](const char* name, const char* type, const char* width,
                           const char* heading) {
        return std::string("<LISTCOLUMN name='") + name + "' type='" + type + "' width='" + width +
               "'>" + heading + "</LISTCOLUMN>";
    };
    CGUIItemList list;
    Load(list, "<COMBOLIST>"
               "<LISTCTRL name='LIST_PROFILELIST' fontid='FONT_ARIAL12' fontclr='RED' "
               "fontclrhi='GREEN' backclr='BLUE' backclrhi='WHITE' bdrclr='MIDGREY' "
               "bdrwidth='12' sorted='1'><RECT left='10' top='20' right='300' bottom='150'/>"
               "<LISTHDR backclr='DARKGREY' fontclr='WHITE'/>" +
                   column("LCITEM_PROFILENAME", "EDIT", "180", " Name ") +
                   column("LCITEM_AUTOSWITCH", "checkbox", "40", "") +
                   "</LISTCTRL>"
                   // No LISTHDR: no header, and LISTHDR colours are not read.
                   "<LISTCTRL name='LIST_GLOBALMACROLIST'><RECT left='10' top='200' "
                   "right='200' bottom='60'/>" +
                   column("LCITEM_PROFILEID", "STATIC", "50", "Id") +
                   "</LISTCTRL>"
                   // One unreadable column (width 0, unknown type, unknown name) or none at
                   // all: nothing.
                   "<LISTCTRL name='LIST_GLOBAL_BASIC_COMMANDS'><RECT right='99' bottom='9'/>" +
                   column("LCITEM_PROFILEID", "STATIC", "50", "A") +
                   column("LCITEM_PROFILENAME", "STATIC", "0", "B") +
                   column("LCITEM_PROFILEEXE", "STATIC", "50", "C") +
                   "</LISTCTRL><LISTCTRL name='LIST_GLOBAL_ADDITIONAL_COMMANDS'>" +
                   column("LCITEM_PROFILEID", "SLIDER", "50", "A") +
                   "</LISTCTRL><LISTCTRL name='LISTPANEL_MACROOPTIONS'>" +
                   column("LCITEM_NOTHING", "STATIC", "50", "A") +
                   "</LISTCTRL><LISTCTRL name='LISTPANEL_MACROOPTIONS2'><LISTHDR/></LISTCTRL>"
                   "</COMBOLIST>");
    // Four of the six lists are dropped, each for one unreadable column or for having no column at
    // all, so only the font and the first two lists remain.
    ASSERT_EQ(list.GetCount(), 3); // the font and two lists

    auto* cells = ItemAs<CXListCtrl>(list, u"LIST_PROFILELIST");
    ASSERT_NE(cells, nullptr);
    EXPECT_EQ(cells->type, GUIITEM_XLISTCTRL);
    EXPECT_EQ(cells->hwnd, cells->m_hWnd);
    EXPECT_EQ(cells->parent, &m_host);
    EXPECT_EQ(cells->GetDlgCtrlID(), FindSkinItemId(u"LIST_PROFILELIST"));
    EXPECT_TRUE(cells->sorted);
    const CXListCtrl* macros = ItemAs<CXListCtrl>(list, u"LIST_GLOBALMACROLIST");
    ASSERT_NE(macros, nullptr);
    EXPECT_FALSE(macros->sorted);
    // A skin RECT's right and bottom are width and height. Left 10, top 20, right 300 and bottom
    // 150 give {10, 20, 310, 170}.
    EXPECT_EQ(WindowRectIn(*cells, m_host), (RECT{10, 20, 310, 170}));
    // Report view with single selection, and the header is shown because LISTHDR is present.
    EXPECT_EQ(cells->GetStyle() & (LVS_REPORT | LVS_SINGLESEL | LVS_NOCOLUMNHEADER),
              LVS_REPORT | LVS_SINGLESEL);
    EXPECT_EQ(cells->GetExtendedStyle(), 0x10120u);
    EXPECT_EQ(cells->fontItem, Font(list));
    // The font item is also set on the window itself, so WM_GETFONT returns its handle.
    EXPECT_EQ(reinterpret_cast<HFONT>(cells->SendMessage(WM_GETFONT)),
              static_cast<HFONT>(*Font(list)));
    EXPECT_EQ(cells->textColor, Colour(u"RED"));
    EXPECT_EQ(cells->selectedTextColor, Colour(u"GREEN"));
    EXPECT_EQ(cells->backgroundColor, Colour(u"BLUE"));
    EXPECT_EQ(cells->selectedBackgroundColor, Colour(u"WHITE"));
    // The border colour is the list's outline only.
    EXPECT_EQ(cells->GetOutlineColor(), Colour(u"MIDGREY"));
    // borderColor keeps the value a default-constructed list has, because bdrclr only reached the
    // outline.
    EXPECT_EQ(cells->borderColor, CXListCtrl().borderColor);
    EXPECT_EQ(cells->header.backgroundColor, Colour(u"DARKGREY"));
    EXPECT_EQ(cells->header.textColor, Colour(u"WHITE"));
    ASSERT_EQ(cells->GetColumnCount(), 2);
    // Positions 0 and 1 hold the ids of the two named columns, 1 and 3. The lowercase type
    // "checkbox" still maps to CELL_CHECKBOX.
    EXPECT_EQ(cells->ColumnIdAt(0), 1);
    EXPECT_EQ(cells->ColumnIdAt(1), 3);
    EXPECT_EQ(cells->GetColumn(3).type, CELL_CHECKBOX);
    LVCOLUMNW info;
    WCHAR heading[16]{};
    info.mask = LVCF_TEXT | LVCF_WIDTH;
    info.pszText = heading;
    info.cchTextMax = 16;
    // Calls the base class's GetColumn to read the native heading and width by position, because
    // CXListCtrl's own GetColumn takes a column id.
    ASSERT_TRUE(cells->CListCtrl::GetColumn(0, &info));
    EXPECT_EQ(std::u16string(heading), u"Name");
    EXPECT_EQ(info.cx, 180);

    auto* bare = ItemAs<CXListCtrl>(list, u"LIST_GLOBALMACROLIST");
    ASSERT_NE(bare, nullptr);
    // Without LISTHDR the list is created with LVS_NOCOLUMNHEADER, although it still gets its one
    // column.
    EXPECT_EQ(bare->GetStyle() & LVS_NOCOLUMNHEADER, LVS_NOCOLUMNHEADER);
    EXPECT_EQ(bare->GetColumnCount(), 1);
}

TEST_F(SkinListCreatorsTest, DropDownTakesItsFieldListLookAndEntries) {
    CGUIItemList list;
    Load(list, "<COMBOLIST>"
               "<COMBO name='LIST_GLOBALMACROLIST' fontclr='RED' fontclrhi='GREEN' backclr='BLUE' "
               "backclrhi='WHITE' bdrclr='RED' bdrwidth='9' disbbackclr='MIDGREY' "
               "disbbdrclr='DARKGREY' fontid='FONT_ARIAL12' sorted='1'>"
               "<CBOX><RECT left='20' top='30' right='100' bottom='20'/></CBOX>"
               "<CLIST height='120'/>" +
                   Scroll("thumb12.bmp") +
                   "<COMBOITEM> One </COMBOITEM><COMBOITEM>Two</COMBOITEM><COMBOITEM/></COMBO>"
                   // A border width of 12 and unknown colours leave the defaults; no list height.
                   "<COMBO name='LIST_PROFILELIST' bdrwidth='12' backclr='PINK' sorted='true'>"
                   "<CBOX><RECT left='20' top='80' right='100' bottom='20'/></CBOX><CLIST/></COMBO>"
                   // Without CLIST, without CBOX, or with an unknown name: nothing.
                   "<COMBO name='LIST_GLOBAL_BASIC_COMMANDS'><CBOX><RECT right='9' bottom='9'/>"
                   "</CBOX></COMBO>"
                   "<COMBO name='LIST_GLOBAL_ADDITIONAL_COMMANDS'><RECT right='9' bottom='9'/>"
                   "<CLIST height='9'/></COMBO>"
                   "<COMBO name='NO_SUCH_LIST'><CBOX/><CLIST/></COMBO>"
                   "</COMBOLIST>");
    // The third, fourth and fifth COMBO lack CLIST, lack CBOX (their RECT stands outside one), or
    // have an unknown name.
    ASSERT_EQ(list.GetCount(), 3); // the font and two drop-downs

    auto* drop = ItemAs<CDropdownListItem>(list, u"LIST_GLOBALMACROLIST");
    ASSERT_NE(drop, nullptr);
    EXPECT_EQ(drop->type, GUIITEM_DROPDOWNLIST);
    EXPECT_EQ(drop->hwnd, drop->m_hWnd);
    EXPECT_EQ(drop->parent, &m_host);
    EXPECT_EQ(drop->GetDlgCtrlID(), FindSkinItemId(u"LIST_GLOBALMACROLIST"));
    // The CBOX RECT gives left 20, top 30, width 100 and height 20, so {20, 30, 120, 50}. listRect
    // starts as the same box, and the CLIST height is kept apart in listHeight.
    EXPECT_EQ(*drop->rect, (RECT{20, 30, 120, 50}));
    EXPECT_EQ(WindowRectIn(*drop, m_host), (RECT{20, 30, 120, 50}));
    EXPECT_EQ(drop->listRect, (RECT{20, 30, 120, 50}));
    EXPECT_EQ(drop->listHeight, 120);
    EXPECT_EQ(drop->textColor, Colour(u"RED"));
    EXPECT_EQ(drop->hoverTextColor, Colour(u"GREEN"));
    EXPECT_EQ(drop->backgroundColor, Colour(u"BLUE"));
    EXPECT_EQ(drop->hoverBackgroundColor, Colour(u"WHITE"));
    EXPECT_EQ(drop->borderColor, Colour(u"RED"));
    EXPECT_EQ(drop->borderWidth, 9);
    EXPECT_EQ(drop->disabledBackgroundColor, Colour(u"MIDGREY"));
    EXPECT_EQ(drop->disabledBorderColor, Colour(u"DARKGREY"));
    EXPECT_EQ(drop->font, Font(list));
    EXPECT_EQ(drop->sorted, 1);
    // The bar width is the thumb picture's width, 12 for thumb12.bmp.
    EXPECT_EQ(drop->scrollBarWidth, 12);
    EXPECT_NE(drop->scrollThumb, nullptr);
    EXPECT_NE(drop->scrollSpin, nullptr);
    ASSERT_EQ(drop->GetCount(), 3);
    // Entry text is trimmed, so " One " becomes "One". The empty COMBOITEM still adds an empty
    // entry, which makes three.
    EXPECT_EQ(drop->GetText(0), u"One");
    EXPECT_EQ(drop->GetText(1), u"Two");
    EXPECT_EQ(drop->GetText(2), u"");

    // What it draws: the skin's border around the skin's background.
    drop->Invalidate();
    // Pumping delivers the paint that Invalidate raised, so the headless display now holds the
    // drawn pixels.
    platform::PumpUntilIdle();
    EXPECT_EQ(m_display.ScreenPixel(20, 40), Colour(u"RED"));
    // A 9-pixel border starting at x 20 covers 20 to 28, so 28 is still red. 60, inside the box,
    // is the background.
    EXPECT_EQ(m_display.ScreenPixel(28, 40), Colour(u"RED"));
    EXPECT_EQ(m_display.ScreenPixel(60, 40), Colour(u"BLUE"));

    auto* plain = ItemAs<CDropdownListItem>(list, u"LIST_PROFILELIST");
    ASSERT_NE(plain, nullptr);
    // The reference for what a refused width or unknown colour leaves behind.
    const CDropdownListItem defaults;
    EXPECT_EQ(plain->borderWidth, defaults.borderWidth);
    EXPECT_EQ(plain->backgroundColor, defaults.backgroundColor);
    EXPECT_EQ(plain->sorted, 0); // "true" is no integer
    // An empty CLIST gives height 0. With no fontid and no VSCROLL there is no font and no bar
    // width.
    EXPECT_EQ(plain->listHeight, 0);
    EXPECT_EQ(plain->font, nullptr);
    EXPECT_EQ(plain->scrollBarWidth, 0);
    EXPECT_EQ(plain->GetCount(), 0);
}

TEST_F(SkinListCreatorsTest, ColourDropDownTakesNoTextColoursEntriesOrScrollPictures) {
    CGUIItemList list;
    Load(list, "<COMBOLIST><COMBOCOLOR name='LOGO_COLOR' fontclr='RED' fontclrhi='GREEN' "
               "backclr='BLUE' bdrclr='WHITE' bdrwidth='3' disbbackclr='MIDGREY' sorted='1'>"
               "<CBOX><RECT left='200' top='10' right='60' bottom='22'/></CBOX>"
               "<CLIST height='90'/>" +
                   Scroll("thumb12.bmp") +
                   "<COMBOITEM>Ignored</COMBOITEM></COMBOCOLOR>"
                   "<COMBOCOLOR name='SCROLL_COLOR'><CBOX><RECT right='9' bottom='9'/></CBOX>"
                   "</COMBOCOLOR></COMBOLIST>");
    // The second COMBOCOLOR has no CLIST and is dropped, which leaves the font and one button.
    ASSERT_EQ(list.GetCount(), 2);
    auto* button = ItemAs<CDropdownColorButton>(list, u"LOGO_COLOR");
    ASSERT_NE(button, nullptr);
    const CDropdownColorButton defaults;
    EXPECT_EQ(button->type, GUIITEM_DROPDOWNCOLOR);
    EXPECT_EQ(button->hwnd, button->m_hWnd);
    EXPECT_EQ(button->parent, &m_host);
    EXPECT_EQ(button->GetDlgCtrlID(), FindSkinItemId(u"LOGO_COLOR"));
    // Left 200 plus width 60 and top 10 plus height 22.
    EXPECT_EQ(WindowRectIn(*button, m_host), (RECT{200, 10, 260, 32}));
    EXPECT_EQ(button->listHeight, 90);
    // The text colours stay at the defaults, sorted='1' is read as 0, the COMBOITEM adds no entry,
    // and only the thumb's width is kept, not its picture.
    EXPECT_EQ(button->textColor, defaults.textColor);
    EXPECT_EQ(button->hoverTextColor, defaults.hoverTextColor);
    EXPECT_EQ(button->backgroundColor, Colour(u"BLUE"));
    EXPECT_EQ(button->borderColor, Colour(u"WHITE"));
    EXPECT_EQ(button->borderWidth, 3);
    EXPECT_EQ(button->disabledBackgroundColor, Colour(u"MIDGREY"));
    EXPECT_EQ(button->sorted, 0);
    EXPECT_EQ(button->GetCount(), 0);
    EXPECT_EQ(button->scrollBarWidth, 12);
    EXPECT_EQ(button->scrollThumb, nullptr);
}

TEST_F(SkinListCreatorsTest, ListPanelIsAWindowlessListOfItsSize) {
    CGUIItemList list;
    Load(list, "<LISTPANELLIST>"
               "<LISTPANEL name='LISTPANEL_PROFILEOPTIONS' fontclr='RED' fontclrhi='GREEN' "
               "backclr='BLUE' backclrhi='WHITE' bdrclr='MIDGREY' bdrwidth='0' sorted='2' "
               "fontid='FONT_ARIAL12'><RECT left='5' top='6' right='150' bottom='200'/>" +
                   Scroll("thumb12.bmp") +
                   // Entries count wherever they stand, as long as LISTPANELITEMS exists.
                   "<LISTPANELITEM>First</LISTPANELITEM><LISTPANELITEMS>"
                   "<LISTPANELITEM> Second </LISTPANELITEM></LISTPANELITEMS></LISTPANEL>"
                   "<LISTPANEL name='LISTPANEL_MACROOPTIONS'><RECT right='80' bottom='40'/>"
                   "<LISTPANELITEM>Dropped</LISTPANELITEM>" +
                   Scroll("missing.bmp") + "</LISTPANEL></LISTPANELLIST>");
    // Both panels are kept, even the one whose entry and thumb are dropped.
    ASSERT_EQ(list.GetCount(), 3);
    auto* panel = ItemAs<CListPanelItem>(list, u"LISTPANEL_PROFILEOPTIONS");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->type, GUIITEM_LISTPANELITEM);
    // A panel is drawn without a window. Its null hwnd is never matched by a lookup by handle.
    EXPECT_EQ(panel->hwnd, nullptr);
    EXPECT_EQ(FindGUIItemByHwnd(list, nullptr), nullptr);
    EXPECT_EQ(panel->parent, &m_host);
    EXPECT_EQ(panel->width, 150);
    EXPECT_EQ(panel->defaultHeight, 200);
    // RECT right and bottom become width 150 and defaultHeight 200, so the rectangle is {5, 6,
    // 155, 206}.
    EXPECT_EQ(*panel->rect, (RECT{5, 6, 155, 206}));
    EXPECT_EQ(panel->textColor, Colour(u"RED"));
    EXPECT_EQ(panel->hoverTextColor, Colour(u"GREEN"));
    EXPECT_EQ(panel->backgroundColor, Colour(u"BLUE"));
    EXPECT_EQ(panel->hoverBackgroundColor, Colour(u"WHITE"));
    EXPECT_EQ(panel->borderColor, Colour(u"MIDGREY"));
    EXPECT_EQ(panel->borderWidth, 1); // 0 is outside 1 to 9
    // sorted='2' is stored as 1.
    EXPECT_EQ(panel->sorted, 1);
    EXPECT_EQ(panel->font, Font(list));
    // Set because the thumb loaded, which also lets the other scroll pictures load.
    EXPECT_EQ(panel->hasScrollBitmaps, 1);
    EXPECT_NE(panel->scrollThumb, nullptr);
    EXPECT_NE(panel->scrollArrowDown, nullptr);
    ASSERT_EQ(panel->GetCount(), 2);
    // " Second " inside LISTPANELITEMS is trimmed like a drop-down entry.
    EXPECT_EQ(panel->GetEntryText(0), u"First");
    EXPECT_EQ(panel->GetEntryText(1), u"Second");

    auto* bare = ItemAs<CListPanelItem>(list, u"LISTPANEL_MACROOPTIONS");
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->GetCount(), 0); // no LISTPANELITEMS: its items are not read
    EXPECT_EQ(bare->hasScrollBitmaps, 0);
    EXPECT_EQ(bare->scrollTop, nullptr); // without a thumb nothing else is read
}

TEST_F(SkinListCreatorsTest, EditFieldsTakeTheirLookLimitAndKeyboard) {
    CLangTable table;
    // Same order as a skin RECT: left, top, width and height. {7, 8, 90, 21} places the field at
    // {7, 8, 97, 29}.
    const LONG moved[4] = {7, 8, 90, 21};
    // Both edit fields get the same override. The checks below show only the plain edit applies
    // it.
    CLangTable::AddOverride(&table, FindSkinItemId(u"EDITCTRL_POPUP_NAMEENTRY"), moved,
                            sizeof(moved), u"RECT");
    CLangTable::AddOverride(&table, FindSkinItemId(u"EDITCTRL_POPUP_SINGLEKEYENTRY"), moved,
                            sizeof(moved), u"RECT");
    CurrentLangTable = &table;
    CGUIItemList list;
    Load(list, "<EDITCTRLLIST>"
               "<EDITCTRL name='EDITCTRL_POPUP_NAMEENTRY' max='20' fontclr='RED' "
               "fontclrhi='GREEN' bdrclr='MIDGREY' bdrwidth='9' fontid='FONT_ARIAL12' "
               "backclr='BLUE' backclrhi='WHITE'><RECT left='20' top='30' right='160' "
               "bottom='20'/></EDITCTRL>"
               "<EDITCTRL name='EDITCTRL_DEFAULT_DELAY' max='-3'><RECT left='20' top='60' "
               "right='60' bottom='20'/></EDITCTRL>"
               "<EDITCTRL name='NOT_AN_EDIT'><RECT right='60' bottom='20'/></EDITCTRL>"
               "<EDITCTRLSK name='EDITCTRL_POPUP_SINGLEKEYENTRY' bdrwidth='10'><RECT "
               "left='200' top='30' right='100' bottom='20'/></EDITCTRLSK>"
               "</EDITCTRLLIST>");
    // NOT_AN_EDIT has no known id and is dropped, which leaves the font and three fields.
    ASSERT_EQ(list.GetCount(), 4);

    auto* edit = ItemAs<CEditItem>(list, u"EDITCTRL_POPUP_NAMEENTRY");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->type, GUIITEM_EDITITEM);
    EXPECT_EQ(edit->parent, &m_host);
    EXPECT_EQ(edit->GetDlgCtrlID(), FindSkinItemId(u"EDITCTRL_POPUP_NAMEENTRY"));
    // The language's rectangle wins over the skin's.
    EXPECT_EQ(WindowRectIn(*edit, m_host), (RECT{7, 8, 97, 29}));
    // The plain edit is left-aligned. Only the single-key field below is centred.
    EXPECT_EQ(edit->GetStyle() & ES_CENTER, 0u);
    EXPECT_EQ(edit->textColor, Colour(u"RED"));
    EXPECT_EQ(edit->hoverTextColor, Colour(u"GREEN"));
    EXPECT_EQ(edit->borderColor, Colour(u"MIDGREY"));
    EXPECT_EQ(edit->borderWidth, 9);
    EXPECT_EQ(edit->backgroundColor, Colour(u"BLUE"));
    EXPECT_EQ(edit->hoverBackgroundColor, Colour(u"WHITE"));
    ASSERT_NE(Font(list), nullptr);
    EXPECT_EQ(edit->fontItem, Font(list));
    EXPECT_EQ(reinterpret_cast<HFONT>(edit->SendMessage(WM_GETFONT)),
              static_cast<HFONT>(*Font(list)));
    // At most 20 characters are accepted.
    EXPECT_EQ(edit->GetLimitText(), 20u);
    // Typing 25 characters one WM_CHAR at a time stops at the 20-character limit.
    for (int i = 0; i < 25; ++i) {
        edit->SendMessage(WM_CHAR, 'a');
    }
    EXPECT_EQ(edit->GetWindowTextLength(), 20);

    // A negative limit is the largest one.
    auto* delay = ItemAs<CEditItem>(list, u"EDITCTRL_DEFAULT_DELAY");
    ASSERT_NE(delay, nullptr);
    // A freshly created edit given LimitText(0) serves as the reference for the largest limit,
    // instead of a fixed number.
    CEditItem fresh;
    ASSERT_TRUE(fresh.Create(WS_CHILD, RECT{0, 0, 10, 10}, &m_host, 1));
    fresh.LimitText(0);
    EXPECT_EQ(delay->GetLimitText(), fresh.GetLimitText());
    // No fontid, so no font item.
    EXPECT_EQ(delay->fontItem, nullptr);

    auto* key = ItemAs<CEditItemSingleKeyInput>(list, u"EDITCTRL_POPUP_SINGLEKEYENTRY");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->type, GUIITEM_EDITSINGLEKEY);
    EXPECT_EQ(key->parent, &m_host);
    EXPECT_EQ(key->GetDlgCtrlID(), FindSkinItemId(u"EDITCTRL_POPUP_SINGLEKEYENTRY"));
    // The key field stands where the skin says, whatever the language says.
    EXPECT_EQ(WindowRectIn(*key, m_host), (RECT{200, 30, 300, 50}));
    EXPECT_EQ(key->GetStyle() & ES_CENTER, ES_CENTER);
    // bdrwidth 10 is refused, which leaves the width of a default-constructed CEditItem.
    EXPECT_EQ(key->borderWidth, CEditItem().borderWidth);
    // It is registered for the keyboard's raw reports.
    EXPECT_TRUE(RegisteredForKeyboard(key->m_hWnd));
}

TEST_F(SkinListCreatorsTest, DroppedListItemsLeaveNoGdiObjects) {
    // One of each creator that holds GDI objects: a drop-down with an entry, a colour drop-down, a
    // list with header and column, an edit with a background colour, and a macro display with a
    // picture and a bar.
    const std::string items =
        "<COMBOLIST><COMBO name='LIST_PROFILELIST' backclr='BLUE'><CBOX><RECT right='90' "
        "bottom='20'/></CBOX><CLIST height='50'/><COMBOITEM>A</COMBOITEM></COMBO>"
        "<COMBOCOLOR name='LOGO_COLOR'><CBOX><RECT top='30' right='60' bottom='20'/></CBOX>"
        "<CLIST/></COMBOCOLOR><LISTCTRL name='LIST_GLOBALMACROLIST'><RECT top='90' "
        "right='100' bottom='40'/><LISTHDR/><LISTCOLUMN name='LCITEM_PROFILEID' type='STATIC' "
        "width='50'>Id</LISTCOLUMN></LISTCTRL></COMBOLIST>"
        "<EDITCTRLLIST><EDITCTRL name='EDITCTRL_DEFAULT_DELAY' backclr='RED'><RECT top='60' "
        "right='60' bottom='20'/></EDITCTRL></EDITCTRLLIST>"
        "<MACRODISPLAY name='MACRO_DISPLAY'><RECT top='140' right='120' bottom='60'/>"
        "<MDBMP_KEYDN>cap.bmp</MDBMP_KEYDN><VSCROLL><VSBMP_TMB>thumb12.bmp</VSBMP_TMB>"
        "<VSBMP_SPN>cap.bmp</VSBMP_SPN></VSCROLL><LISTCOLUMN name='LCITEM_MCREVENT_ICON' "
        "type='ICON' width='30'/></MACRODISPLAY>";
    // Each call builds the whole skin, then lets the list go out of scope so its items are
    // destroyed. It pumps what that destruction posted, empties the picture cache and returns how
    // many GDI objects are alive.
    const auto settled = [&] {
        {
            CGUIItemList list;
            Load(list, items);
            // The font and the five controls.
            EXPECT_EQ(list.GetCount(), 6);
        }
        platform::PumpUntilIdle();
        SkinResourceCache::Clear();
        return gdi::LiveObjectCount();
    };
    // The second round is compared only with the first, so objects that were alive before the
    // tests do not matter. Any growth from one build and teardown to the next fails.
    const size_t first = settled();
    EXPECT_EQ(settled(), first);
}

TEST_F(SkinListCreatorsTest, KeyFieldMadeAgainStillReceivesTheKeys) {
    const std::string items = "<EDITCTRLLIST><EDITCTRLSK name='EDITCTRL_POPUP_SINGLEKEYENTRY'>"
                              "<RECT right='100' bottom='20'/></EDITCTRLSK></EDITCTRLLIST>";
    // Each iteration destroys its list at the end, before the next iteration creates the field
    // again.
    for (int round = 0; round < 2; ++round) {
        CGUIItemList list;
        Load(list, items);
        auto* key = ItemAs<CEditItemSingleKeyInput>(list, u"EDITCTRL_POPUP_SINGLEKEYENTRY");
        ASSERT_NE(key, nullptr);
        // The registration must target the new window in each round, not the window the first
        // round destroyed.
        EXPECT_TRUE(RegisteredForKeyboard(key->m_hWnd)) << "round " << round;
        EXPECT_TRUE(TheRawInputDevices().IsRegistered());
    }
    // The field that went took every registration with it.
    UINT count = 0;
    // Asks only for the count of registrations still held by the process.
    GetRegisteredRawInputDevices(nullptr, &count, sizeof(RAWINPUTDEVICE));
    EXPECT_EQ(count, 0u);
    // Resets the shared tracker's own state too, whatever the windows' teardown left in it.
    TheRawInputDevices().Unregister();
}

TEST_F(SkinListCreatorsTest, MacroDisplayTakesItsPicturesBarAndColumns) {
    // Solid 28 by 18 pictures in distinct colours, so a drawn pixel shows which picture it came
    // from. For example, 0x100000 reads back as RGB(0x10, 0, 0).
    const auto solid = [](std::uint32_t rgb) {
        return MakeBmp(28, 18, [rgb](int, int) { return rgb; });
    };
    m_folder.Write("skins/kd.bmp", solid(0x100000));
    m_folder.Write("skins/ms.bmp", solid(0x200000));
    m_folder.Write("skins/clk.bmp", solid(0x300000));
    m_folder.Write("skins/thumb8.bmp", MakeBmp(8, 20, [](int, int) { return 0x808080u; }));
    CGUIItemList list;
    Load(list, "<MACRODISPLAY name='MACRO_DISPLAY' max='40' readonly='1' fontclr='RED' "
               "fontclrhi='GREEN' backclr='BLUE' backclrhi='WHITE' bdrclr='MIDGREY' "
               "bdrwidth='3' fontid='FONT_ARIAL12'><RECT left='10' top='10' right='200' "
               "bottom='100'/>"
               // No key-up picture: key-up rows take the key-down one.
               "<MDBMP_KEYDN>kd.bmp</MDBMP_KEYDN><MDBMP_MSE>ms.bmp</MDBMP_MSE>"
               "<MDBMP_CLK>clk.bmp</MDBMP_CLK>" +
                   Scroll("thumb12.bmp") +
                   "<LISTCOLUMN name='LCITEM_MCREVENT_ICON' type='ICON' width='30'/>"
                   "<LISTCOLUMN name='LCITEM_MCREVENT_DESCRIP' type='static' width='150' "
                   "justify='R'/></MACRODISPLAY>");
    ASSERT_EQ(list.GetCount(), 2);
    auto* display = ItemAs<CMacroDisplayItem>(list, u"MACRO_DISPLAY");
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->type, GUIITEM_MACRODISPLAY);
    EXPECT_EQ(display->parent, &m_host);
    EXPECT_EQ(display->GetDlgCtrlID(), FindSkinItemId(u"MACRO_DISPLAY"));
    EXPECT_EQ(display->maxEventCount, 40);
    EXPECT_TRUE(display->readOnly);
    EXPECT_EQ(display->textColor, Colour(u"RED"));
    EXPECT_EQ(display->selectedTextColor, Colour(u"GREEN"));
    EXPECT_EQ(display->backgroundColor, Colour(u"BLUE"));
    EXPECT_EQ(display->selectedBackgroundColor, Colour(u"WHITE"));
    EXPECT_EQ(display->borderColor, Colour(u"MIDGREY"));
    EXPECT_EQ(display->borderWidth, 3);
    EXPECT_EQ(display->fontItem, Font(list));
    // RECT gives left 10, top 10, width 190 and height 90, so {10, 10, 210, 110}.
    EXPECT_EQ(*display->rect, (RECT{10, 10, 210, 110}));
    // The list leaves the bar's width at its right for the bar.
    EXPECT_EQ(WindowRectIn(*display, m_host), (RECT{10, 10, 198, 110}));
    const HWND bar = display->GetCompanionWindow();
    ASSERT_NE(bar, nullptr);
    RECT barRect{};
    GetWindowRect(bar, &barRect);
    m_host.ScreenToClient(&barRect);
    // The bar takes exactly the 12 pixels the list gave up, over the full height.
    EXPECT_EQ(barRect, (RECT{198, 10, 210, 110}));
    EXPECT_NE(display->GetExtendedStyle() & LVS_EX_FULLROWSELECT, 0u);
    // The description column is narrowed by the border on both sides and right-aligned.
    EXPECT_EQ(display->GetColumn(5).format, LVCFMT_RIGHT);
    EXPECT_EQ(display->GetColumn(4).format, LVCFMT_LEFT);
    // Both borders of 3 come off the description: 150 - 2 * 3 = 144. The icon column keeps its 30.
    EXPECT_EQ(display->GetColumnWidth(display->GetColumn(5).index), 144);
    EXPECT_EQ(display->GetColumnWidth(display->GetColumn(4).index), 30);

    // Press and release of the same key, then one mouse-button event. The release row has no
    // picture of its own.
    const std::vector<MacroEvent> macro{
        MacroEvent{MACRO_EVENT_KEY, 0x1E | (0x41 << 16), MACRO_KEY_PRESS},
        MacroEvent{MACRO_EVENT_KEY, 0x1E | (0x41 << 16), MACRO_KEY_RELEASE},
        MacroEvent{MACRO_EVENT_MOUSE_BUTTON, 1, 0xFFu}};
    display->readOnly = false;
    // SetEvents is called with the display made writable.
    ASSERT_TRUE(display->SetEvents(&macro));
    HDC screen = GetDC(nullptr);
    // Off-screen 100 by 20 canvas. Every cell is drawn at its origin, so it is reused for each
    // row.
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP canvas = CreateCompatibleBitmap(screen, 100, 20);
    HGDIOBJ old = SelectObject(dc, ToGdiObj(canvas));
    // Draws a row's icon cell into a box the size of that cell at the canvas origin, then samples
    // a pixel inside the 28 by 18 picture.
    const auto iconOf = [&](int row) {
        RECT cell{};
        EXPECT_TRUE(display->GetSubItemRect(row, display->GetColumn(4).index, LVIR_BOUNDS, cell));
        const RECT box{0, 0, cell.right - cell.left, cell.bottom - cell.top};
        display->DrawCell(dc, row, display->GetColumn(4).index, box);
        return GetPixel(dc, 5, 5);
    };
    // Press and release both show kd.bmp, and the mouse row shows ms.bmp.
    EXPECT_EQ(iconOf(0), RGB(0x10, 0, 0));
    EXPECT_EQ(iconOf(1), RGB(0x10, 0, 0));
    EXPECT_EQ(iconOf(2), RGB(0x20, 0, 0));
    // Puts the old bitmap back first so the canvas is not selected into the DC when it is deleted.
    SelectObject(dc, old);
    DeleteObject(ToGdiObj(canvas));
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
}

TEST_F(SkinListCreatorsTest, MacroDisplayWithoutUsableColumnsOrWideThumbs) {
    m_folder.Write("skins/thumb8.bmp", MakeBmp(8, 20, [](int, int) { return 0x808080u; }));
    {
        // An 8-pixel thumb gives no bar; no bdrwidth takes nothing off the description.
        CGUIItemList list;
        // With no readonly or max attributes the display is writable with a maxEventCount of 0.
        // With no bdrwidth the description keeps its 80.
        Load(list, "<MACRODISPLAY name='MACRO_DISPLAY_READONLY'><RECT right='100' bottom='50'/>" +
                       Scroll("thumb8.bmp") +
                       "<LISTCOLUMN name='LCITEM_MCREVENT_DESCRIP' type='STATIC' width='80'/>"
                       "</MACRODISPLAY>");
        auto* display = ItemAs<CMacroDisplayItem>(list, u"MACRO_DISPLAY_READONLY");
        ASSERT_NE(display, nullptr);
        EXPECT_EQ(display->GetCompanionWindow(), nullptr);
        EXPECT_EQ(WindowRectIn(*display, m_host), (RECT{0, 0, 100, 50}));
        EXPECT_EQ(display->GetColumnWidth(0), 80);
        EXPECT_FALSE(display->readOnly);
        EXPECT_EQ(display->maxEventCount, 0);
    }
    // bdrwidth 20 narrows the 40-pixel description to 40 - 2 * 20 = 0. CHECKBOX is not accepted as
    // a display column type.
    const std::string cases[] = {
        // A description narrowed to nothing, an unknown column type, no columns at all.
        "<MACRODISPLAY name='MACRO_DISPLAY' bdrwidth='20'><RECT right='99' bottom='9'/>"
        "<LISTCOLUMN name='LCITEM_MCREVENT_ICON' type='ICON' width='30'/>"
        "<LISTCOLUMN name='LCITEM_MCREVENT_DESCRIP' type='STATIC' width='40'/></MACRODISPLAY>",
        "<MACRODISPLAY name='MACRO_DISPLAY'><RECT right='99' bottom='9'/>"
        "<LISTCOLUMN name='LCITEM_MCREVENT_ICON' type='CHECKBOX' width='30'/></MACRODISPLAY>",
        "<MACRODISPLAY name='MACRO_DISPLAY'><RECT right='99' bottom='9'/></MACRODISPLAY>",
    };
    for (const std::string& skin : cases) {
        CGUIItemList list;
        Load(list, skin);
        EXPECT_EQ(list.GetCount(), 1) << skin; // the font only
        // A dropped display leaves no child window behind, not even a bar.
        EXPECT_EQ(m_host.GetWindow(GW_CHILD), nullptr) << skin;
    }
}

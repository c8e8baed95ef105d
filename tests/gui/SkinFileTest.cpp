/*
 * Tests the skin loader. LoadSkinFile reads a panel or item-list XML file from the xml folder of a
 * temporary ProgramFolder and appends the items it builds to a CGUIItemList. The free readers
 * (ReadSkinRect, ReadSkinSize, ReadSkinText, ReadSkinItemId, ReadSkinItemRect) and the bitmap
 * loaders are called directly on parsed branches. ProbeCreators swaps the registered element
 * creators for ones that make ProbeItem records, so a test can see which elements were read, in
 * what order, and with which id and rectangle, without building real widgets; each test gets the
 * real creators back when its ProbeCreators goes out of scope. Elements flattens a list into
 * "NAME:id" strings so the whole list can be compared at once. CurrentLangTable is global state,
 * and every test here that sets it puts it back to null.
 */
#include "gui/SkinFile.h"
#include "SkinTestSupport.h"
#include "gui/PanelBitmap.h"
#include "gui/xml/PugXmlArray.h"
#include "gui/xml/PugXmlParser.h"
#include "platform/base/WideChar.h"
#include "platform/framework/CWnd.h"
#include "platform/gdi/Gdi.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

using skintest::MakeBmp;
using skintest::ProgramFolder;

namespace {

// An item made by the probe creators below: remembers its element name and rectangle.
class ProbeItem : public CGUIItem {
public:
    // Stores the creating element's name and the position taken from the SkinElementContext. The
    // type is fixed to a text item for every kind, so only elementName tells the kinds apart.
    ProbeItem(std::u16string element, int itemId, int position)
        : elementName(std::move(element)), order(position) {
        id = itemId;
        type = GUIITEM_TEXTITEM;
    }
    std::u16string elementName;
    int order;
};

// Registers a probe creator for every item element during a test, restoring the real
// creators afterwards.
class ProbeCreators {
public:
    // Each name's previous creator, as returned by RegisterSkinElementCreator, is kept in m_saved
    // so the destructor can register it again.
    ProbeCreators() {
        for (const WCHAR* name :
             {u"FONT", u"BITMAPITEM", u"BITMAPWINDOW", u"BUTTON", u"PROFBUTTON", u"AVIBUTTON",
              u"VSLIDER", u"HSLIDERM", u"HSLIDERMAPM", u"DMARKER", u"TEXTITEM", u"DPISTAGEWINDOW",
              u"MACRODISPLAY", u"LISTCTRL", u"COMBO", u"COMBOCOLOR", u"LISTPANEL", u"EDITCTRL",
              u"EDITCTRLSK"}) {
            // Copied into a std::u16string so the lambda captures its own copy of the name rather
            // than the loop's pointer.
            const std::u16string element = name;
            m_saved[element] = RegisterSkinElementCreator(
                name, [element](const SkinElementContext& context) -> std::unique_ptr<CGUIItem> {
                    // An element without a known item name yields -1 and no item; this is how
                    // NOT_A_SKIN_ITEM in the first test is left out of the list.
                    const int id = ReadSkinItemId(context.element);
                    if (id == -1) {
                        return nullptr;
                    }
                    auto item = std::make_unique<ProbeItem>(element, id, context.position);
                    item->parent = context.parent;
                    // The rectangle comes from the context's first RECT, read with mode 0, and is
                    // passed to SetRect. An element without a RECT never calls SetRect.
                    if (!context.firstRect.IsEmpty()) {
                        const RECT rc = ReadSkinRect(context.firstRect, 0);
                        item->SetRect(rc.left, rc.top, rc.right, rc.bottom);
                    }
                    return item;
                });
        }
    }
    // Registers each saved creator again by its name. The map's alphabetical order does not
    // matter, because each name is registered on its own.
    ~ProbeCreators() {
        for (auto& [name, creator] : m_saved) {
            RegisterSkinElementCreator(name.c_str(), std::move(creator));
        }
    }
    // Copying is deleted so the saved creators are restored exactly once.
    ProbeCreators(const ProbeCreators&) = delete;
    ProbeCreators& operator=(const ProbeCreators&) = delete;

private:
    std::map<std::u16string, SkinElementCreator> m_saved;
};

// Probe items become "ELEMENT:id" and any other item becomes "#id". For example, a probe BUTTON
// with id 8 gives BUTTON:8, and the panel background with id 0 gives #0.
std::vector<std::u16string> Elements(const CGUIItemList& list) {
    std::vector<std::u16string> names;
    for (int i = 0; i < list.GetCount(); ++i) {
        if (auto* probe = dynamic_cast<ProbeItem*>(list.GetAt(i))) {
            names.push_back(probe->elementName + u":" + FromUtf8(std::to_string(probe->id)));
        } else {
            names.push_back(
                std::u16string(u"#").append(FromUtf8(std::to_string(list.GetAt(i)->id))));
        }
    }
    return names;
}

// Writes a 40x30 background whose left and right halves differ, and a 40x30 mask with only a 5x5
// corner set. A panel needs both files under skins.
void WritePanelBitmaps(const ProgramFolder& folder) {
    folder.Write("skins/bg.bmp",
                 MakeBmp(40, 30, [](int x, int) { return x < 20 ? 0x0000FFu : 0xFF0000u; }));
    folder.Write("skins/mask.bmp",
                 MakeBmp(40, 30, [](int x, int y) { return (x < 5 && y < 5) ? 0xFFFFFFu : 0u; }));
}

// A non-null CWnd pointer value, used to check that items receive the parent passed to
// LoadSkinFile. The tests only compare it and never call through it.
CWnd* FakeParent() {
    return reinterpret_cast<CWnd*>(static_cast<std::uintptr_t>(0x1000));
}

} // namespace

TEST(SkinFile, ReadingOrderFollowsTheListElements) {
    ProgramFolder folder;
    ProbeCreators probes;
    WritePanelBitmaps(folder);
    folder.Write("xml/Panel.xml", R"(<!DOCTYPE GUIPANEL>
<GUIPANEL>
  <BACKGROUND> bg.bmp </BACKGROUND><MASK>mask.bmp</MASK>
  <EDITCTRLLIST><EDITCTRLSK name="EDITCTRL_POPUP_SINGLEKEYENTRY"/><EDITCTRL name="EDITCTRL_DEFAULT_DELAY"/></EDITCTRLLIST>
  <BUTTONLIST>
    <AVIBUTTON name="BUTTON_AVI"/><AVIBUTTON name="BUTTON_AVI"/>
    <BUTTON name="BUTTON_OK"><RECT left="10" top="20" right="30" bottom="40"/></BUTTON>
    <BUTTON name="NOT_A_SKIN_ITEM"/>
    <GROUP><BUTTON name="button_cancel"/></GROUP>
    <PROFBUTTON name="BUTTON_PROFILE01"/><PROFBUTTON name="BUTTON_PROFILE02"/>
  </BUTTONLIST>
  <FONTLIST><FONT name="FONT_ARIAL12"/><FONT name="FONT_ARIAL14"/></FONTLIST>
  <MACRODISPLAY name="MACRO_DISPLAY"/>
  <DPISTAGELIST><DPISTAGEWINDOW name="DPISTAGEWINDOW_01"/><DPISTAGEWINDOW name="DPISTAGEWINDOW_02"/></DPISTAGELIST>
  <TEXTLIST><TEXTITEM name="TEXT_PROFILENAME"/></TEXTLIST>
  <BITMAPLIST><BITMAPWINDOW name="BITMAPWIN_ASSIGNKEY"/><BITMAPITEM name="BITMAP_MIRUNE"/></BITMAPLIST>
  <SLIDERLIST><DMARKER name="SLIDER_SCROLL"/><VSLIDER name="SLIDER_SENSITIVITY"/></SLIDERLIST>
  <LISTPANELLIST><LISTPANEL name="LISTPANEL_PROFILEOPTIONS"/></LISTPANELLIST>
  <COMBOLIST><COMBO name="BUTTON_SELECT"/><LISTCTRL name="LIST_PROFILELIST"/></COMBOLIST>
</GUIPANEL>
<ITEMLIST><TEXTLIST><TEXTITEM name="TEXT_LOGO"/></TEXTLIST></ITEMLIST>
)");
    CGUIItemList list;
    ASSERT_TRUE(LoadSkinFile(list, u"Panel.xml", FakeParent()));
    // Items come grouped by element kind, in the same sequence as the names in ProbeCreators
    // rather than in file order: EDITCTRLLIST comes first in the file, but its items come last. #0
    // is the panel background checked below and #1 is another item that is not a probe. The
    // repeated BUTTON_AVI gives one item, and the lower-case button_cancel inside GROUP still
    // reads as BUTTON:10. TEXT_LOGO, which lies in the ITEMLIST after GUIPANEL, is not read.
    const std::vector<std::u16string> expected = {u"#0",
                                                  u"#1",
                                                  u"FONT:231",
                                                  u"FONT:234",
                                                  u"BITMAPITEM:218",
                                                  u"BITMAPWINDOW:330",
                                                  u"BUTTON:8",
                                                  u"BUTTON:10",
                                                  u"PROFBUTTON:50",
                                                  u"AVIBUTTON:148",
                                                  u"VSLIDER:205",
                                                  u"DMARKER:206",
                                                  u"TEXTITEM:227",
                                                  u"DPISTAGEWINDOW:338",
                                                  u"DPISTAGEWINDOW:339",
                                                  u"MACRODISPLAY:208",
                                                  u"LISTCTRL:331",
                                                  u"COMBO:124",
                                                  u"LISTPANEL:363",
                                                  u"EDITCTRL:337",
                                                  u"EDITCTRLSK:336"};
    EXPECT_EQ(Elements(list), expected);
    auto* ok = dynamic_cast<ProbeItem*>(FindGUIItemById(list, 8));
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(ok->rect, nullptr);
    // The RECT 10,20,30,40 ends up as 10,20,40,60. SetRect takes the last two values as width and
    // height, so right is 10+30 and bottom is 20+40, the same result ReadSkinRect gives with mode
    // 1.
    EXPECT_EQ(*ok->rect, (RECT{10, 20, 40, 60}));
    EXPECT_EQ(ok->parent, FakeParent());
    EXPECT_EQ(dynamic_cast<ProbeItem*>(FindGUIItemById(list, 339))->order, 2);
    EXPECT_EQ(dynamic_cast<ProbeItem*>(FindGUIItemById(list, 8))->order, 0);

    auto* background = dynamic_cast<CPanelBitmap*>(list.GetAt(0));
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->type, GUIITEM_PANELBITMAP);
    EXPECT_EQ(background->parent, FakeParent());
    // 40 and 30 are the dimensions WritePanelBitmaps gave bg.bmp.
    EXPECT_EQ(background->GetSize().cx, 40);
    EXPECT_EQ(background->GetSize().cy, 30);
    EXPECT_EQ(background->GetBitmapHandle(), background->GetBitmapCopy());
    // The panel holds its own copy, not the cached picture.
    EXPECT_NE(background->GetBitmapHandle(),
              SkinResourceCache::Find(u"bg.bmp", SKINRES_PICTURE)->GetBitmap());
    // DeleteBitmap clears both the handle and the copy, which the check above showed to be the
    // same handle.
    background->DeleteBitmap();
    EXPECT_EQ(background->GetBitmapHandle(), nullptr);
    EXPECT_EQ(background->GetBitmapCopy(), nullptr);
    background->DeleteBitmap(); // a second release does nothing
    // A handle made after the release survives the item: the panel bitmap never releases
    // its old handle a second time, whatever handle value comes next.
    HBITMAP later = CreateBitmap(2, 2, 1, 32, nullptr);
    DeleteGUIItems(list);
    BITMAP info{};
    // GetObjectW returns zero for a handle that has been deleted, so a nonzero result shows that
    // DeleteGUIItems left the later handle alone.
    EXPECT_NE(GetObjectW(later, sizeof(info), &info), 0);
    DeleteObject(later);
}

TEST(SkinFile, IncompleteFramesAndFiles) {
    ProgramFolder folder;
    ProbeCreators probes;
    WritePanelBitmaps(folder);
    CGUIItemList list;
    // A skin file that does not exist fails without touching the list.
    EXPECT_FALSE(LoadSkinFile(list, u"Missing.xml", nullptr));
    folder.Write("xml/NoMask.xml", "<GUIPANEL><BACKGROUND>bg.bmp</BACKGROUND><MASK>gone.bmp</MASK>"
                                   "<TEXTLIST><TEXTITEM name='TEXT_LOGO'/></TEXTLIST></GUIPANEL>");
    // The missing mask fails the load after the background item has already been appended, so the
    // caller still holds that item and must delete it.
    EXPECT_FALSE(LoadSkinFile(list, u"NoMask.xml", nullptr));
    EXPECT_EQ(Elements(list), (std::vector<std::u16string>{u"#0"})); // the background stays
    DeleteGUIItems(list);
    folder.Write("xml/NoBackground.xml",
                 "<GUIPANEL><MASK>mask.bmp</MASK><TEXTLIST><TEXTITEM name='TEXT_LOGO'/>"
                 "</TEXTLIST></GUIPANEL>");
    // Without a BACKGROUND nothing is appended, even though the TEXTLIST names a known item.
    EXPECT_FALSE(LoadSkinFile(list, u"NoBackground.xml", nullptr));
    EXPECT_TRUE(list.IsEmpty());
    folder.Write("xml/Neither.xml",
                 "<SKIN><TEXTLIST><TEXTITEM name='TEXT_LOGO'/></TEXTLIST></SKIN>");
    // A root element other than GUIPANEL or ITEMLIST is not read.
    EXPECT_FALSE(LoadSkinFile(list, u"Neither.xml", nullptr));
    folder.Write("xml/EmptyList.xml",
                 "<ITEMLIST><TEXTLIST><TEXTITEM name='nothing'/></TEXTLIST></ITEMLIST>");
    // An ITEMLIST whose entries name no known item builds nothing and counts as a failure.
    EXPECT_FALSE(LoadSkinFile(list, u"EmptyList.xml", nullptr));
    EXPECT_TRUE(list.IsEmpty());
    folder.Write("xml/Items.xml",
                 "<ITEMLIST><TEXTLIST><TEXTITEM name='TEXT_LOGO'/><texts><TEXTITEM "
                 "name='TEXT_DPI1'/></texts></TEXTLIST></ITEMLIST>");
    // The TEXTITEM nested inside the texts element is found as well, after TEXT_LOGO, in file
    // order.
    EXPECT_TRUE(LoadSkinFile(list, u"Items.xml", nullptr));
    EXPECT_EQ(Elements(list), (std::vector<std::u16string>{u"TEXTITEM:280", u"TEXTITEM:263"}));
    // Element names are case-sensitive: a lower-case list is not read.
    folder.Write("xml/Lower.xml",
                 "<ITEMLIST><textlist><TEXTITEM name='TEXT_LOGO'/></textlist></ITEMLIST>");
    EXPECT_FALSE(LoadSkinFile(list, u"Lower.xml", nullptr));
    // A failed load leaves the list as it was: LoadSkinFile only appends, so the two items from
    // Items.xml remain.
    EXPECT_EQ(list.GetCount(), 2);
}

// A hostile skin of thousands of nested items: every item looks for its RECT below itself, so
// the searches must not walk the rest of the file once per item.
TEST(SkinFile, NestedItemsCostSearchStepsInProportionToTheFile) {
    ProgramFolder folder;
    ProbeCreators probes;
    WritePanelBitmaps(folder);
    const std::string head =
        "<GUIPANEL><BACKGROUND>bg.bmp</BACKGROUND><MASK>mask.bmp</MASK><BUTTONLIST>";
    // There are 30000 buttons, each opened inside the last and never closed, and the file also
    // lacks the closing BUTTONLIST and GUIPANEL tags; the load is still expected to succeed.
    const int count = 30000;
    std::string nested = head;
    for (int i = 0; i < count; ++i) {
        nested += "<BUTTON name=\"BUTTON_OK\">";
    }
    folder.Write("xml/Nested.xml", nested);
    // The same number of buttons in chains as deep as the reader takes, closed again.
    const int chain = pug::CPugXmlParser::kMaxDepth - 2;
    std::string chains = head;
    // Integer division drops the remainder, so Chains.xml holds at most count buttons. The
    // innermost button of each chain gets the RECT.
    for (int i = 0; i < count / chain; ++i) {
        for (int j = 0; j < chain; ++j) {
            chains += "<BUTTON name=\"BUTTON_OK\">";
        }
        chains += "<RECT left=\"1\" top=\"2\" right=\"3\" bottom=\"4\"/>";
        for (int j = 0; j < chain; ++j) {
            chains += "</BUTTON>";
        }
    }
    chains += "</BUTTONLIST></GUIPANEL>";
    folder.Write("xml/Chains.xml", chains);

    for (const WCHAR* file : {u"Nested.xml", u"Chains.xml"}) {
        // SearchSteps is a running total, so the cost of one load is the difference taken around
        // it.
        const std::uint64_t before = pug::CPugXmlBranch::SearchSteps();
        CGUIItemList list;
        EXPECT_TRUE(LoadSkinFile(list, file, FakeParent()));
        const std::uint64_t steps = pug::CPugXmlBranch::SearchSteps() - before;
        // A few dozen walks over the whole file (the list and item names), and each node
        // walked once more for every item it stands below.
        EXPECT_LE(steps, std::uint64_t{64} * 2 * count) << ToUtf8(file);
        // More than the two panel entries (#0 and #1 in the first test) shows that buttons were
        // actually read.
        EXPECT_GT(list.GetCount(), 2) << ToUtf8(file);
        DeleteGUIItems(list);
    }
}

TEST(SkinFile, FoldersEmptyKeysAndBrokenQuotesAreMissingFiles) {
    ProgramFolder folder;
    ProbeCreators probes;
    WritePanelBitmaps(folder);
    // Creates directories named like the bitmap, the language file and a skin file, so each one
    // can be named where a file is expected.
    std::filesystem::create_directories(folder.Root() / "skins" / "folder.bmp");
    std::filesystem::create_directories(folder.Root() / "lang" / "folder.txt");
    std::filesystem::create_directories(folder.Root() / "xml" / "Folder.xml");
    const std::string items = "<TEXTLIST><TEXTITEM name='TEXT_LOGO'/></TEXTLIST></GUIPANEL>";
    CGUIItemList list;
    // A skin whose BACKGROUND or MASK names a folder, is empty, or is what an unterminated
    // quote leaves of it, makes no panel; nothing is thrown.
    const std::pair<const char*, std::string> skins[] = {
        {"xml/FolderBackground.xml",
         "<GUIPANEL><BACKGROUND>folder.bmp</BACKGROUND><MASK>mask.bmp</MASK>" + items},
        {"xml/EmptyBackground.xml",
         "<GUIPANEL><BACKGROUND></BACKGROUND><MASK>mask.bmp</MASK>" + items},
        {"xml/BlankBackground.xml",
         "<GUIPANEL><BACKGROUND>  </BACKGROUND><MASK>mask.bmp</MASK>" + items},
        {"xml/EmptyMask.xml", "<GUIPANEL><BACKGROUND>bg.bmp</BACKGROUND><MASK/>" + items},
        {"xml/BrokenQuote.xml",
         "<GUIPANEL><BACKGROUND>bg.bmp</BACKGROUND><MASK name='x>mask.bmp</MASK>" + items},
    };
    for (const auto& [file, text] : skins) {
        folder.Write(file, text);
        // Drops the leading "xml/", since LoadSkinFile takes a name inside the xml folder.
        const CString name = FromUtf8(std::string(file).substr(4));
        EXPECT_NO_THROW(EXPECT_FALSE(LoadSkinFile(list, name, nullptr))) << file;
        for (int i = 0; i < list.GetCount(); ++i) {
            EXPECT_EQ(list.GetAt(i)->id, 0) << file; // at most the background was made
        }
        DeleteGUIItems(list);
    }
    // A skin file name that is a folder, or empty (the "xml" folder itself).
    EXPECT_NO_THROW(EXPECT_FALSE(LoadSkinFile(list, u"Folder.xml", nullptr)));
    EXPECT_NO_THROW(EXPECT_FALSE(LoadSkinFile(list, u"", nullptr)));
    EXPECT_TRUE(list.IsEmpty());
    // A language whose text file is a folder makes no table; the next language still loads.
    folder.Write("lang/English.txt", skintest::Utf16File(u"English\r\n-\r\nOK\r\nFine\r\n"));
    folder.Write("xml/Language.xml",
                 "<ITEMLIST><LANGLIST><LANG name='LANGUAGE_GERMAN' file='folder.txt'/>"
                 "<LANG name='LANGUAGE_ENGLISH' file=''/>"
                 "<LANG name='LANGUAGE_DEFAULT' file='English.txt'/></LANGLIST></ITEMLIST>");
    // German names a folder and English gives an empty file attribute, so only LANGUAGE_DEFAULT
    // makes a table; the load still succeeds.
    EXPECT_NO_THROW(EXPECT_TRUE(LoadSkinFile(list, u"Language.xml", nullptr)));
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetAt(0)->id, FindSkinItemId(u"LANGUAGE_DEFAULT"));
    DeleteGUIItems(list);
    // A button state bitmap that names a folder is no bitmap.
    pug::CPugXmlParser parser;
    ASSERT_TRUE(parser.Parse(u"<BUTTON><SBMN>folder.bmp</SBMN><SBMO></SBMO></BUTTON>"));
    const pug::CPugXmlBranch button = parser.GetRoot().FindByName(u"BUTTON");
    EXPECT_EQ(LoadSkinStateBitmap(button, u"SBMN", 0, true, nullptr), nullptr);
    // An empty SBMO element gives a null bitmap as well.
    EXPECT_EQ(LoadSkinStateBitmap(button, u"SBMO", 0, true, nullptr), nullptr);
}

TEST(SkinFile, RectsSizesAndTexts) {
    pug::CPugXmlParser parser;
    ASSERT_TRUE(parser.Parse(u"<E><RECT left='10' top='20' right='30' bottom='40'/>"
                             u"<HALF left=' 7x'/><BMPSZ width='16' height='-2'/>"
                             u"<T>  key.bmp \r\n</T></E>"));
    pug::CPugXmlBranch root = parser.GetRoot();
    // Mode 0 returns the four attributes as written. Mode 1 takes right and bottom as width and
    // height, so 10+30 gives 40 and 20+40 gives 60.
    EXPECT_EQ(ReadSkinRect(root.FindByName(u"RECT"), 0), (RECT{10, 20, 30, 40}));
    EXPECT_EQ(ReadSkinRect(root.FindByName(u"RECT"), 1), (RECT{10, 20, 40, 60}));
    // Extreme values: the sums are held at the ends of the range.
    ASSERT_TRUE(parser.Parse(u"<E><RECT left='10' top='-2147483648' right='2147483647' "
                             u"bottom='-1'/></E>"));
    // 10 + INT_MAX stops at INT_MAX, and INT_MIN + (-1) stops at INT_MIN, rather than wrapping
    // around.
    EXPECT_EQ(ReadSkinRect(parser.GetRoot().FindByName(u"RECT"), 1),
              (RECT{10, INT_MIN, INT_MAX, INT_MIN}));
    // Parsing again replaces the previous document, so the first text is parsed anew and root is
    // taken again before HALF and the rest are read.
    ASSERT_TRUE(parser.Parse(u"<E><RECT left='10' top='20' right='30' bottom='40'/>"
                             u"<HALF left=' 7x'/><BMPSZ width='16' height='-2'/>"
                             u"<T>  key.bmp \r\n</T></E>"));
    root = parser.GetRoot();
    pug::CPugXmlBranch half = root.FindByName(u"HALF");
    // " 7x" reads as 7, so a leading space and trailing characters are tolerated; absent
    // attributes read as 0.
    EXPECT_EQ(ReadSkinRect(half, 0), (RECT{7, 0, 0, 0}));
    EXPECT_EQ(half.GetAttributeCount(), 4); // reading adds the missing attributes
    // A negative height is passed through unchanged.
    EXPECT_EQ(ReadSkinSize(root.FindByName(u"BMPSZ")), (SIZE{16, -2}));
    // Surrounding spaces and the CR/LF are trimmed. An element with no text gives an empty string.
    EXPECT_EQ(ReadSkinText(root.FindByName(u"T")).str(), u"key.bmp");
    EXPECT_EQ(ReadSkinText(root.FindByName(u"RECT")).str(), u"");
    // E has no name attribute, so it yields no item id.
    EXPECT_EQ(ReadSkinItemId(root.FindByName(u"E")), -1);
}

TEST(SkinFile, StateAndScrollBitmaps) {
    ProgramFolder folder;
    folder.Write("skins/n.bmp", MakeBmp(3, 3, [](int, int) { return 1u; }));
    folder.Write("skins/n_fr.bmp", MakeBmp(3, 3, [](int, int) { return 2u; }));
    folder.Write("skins/thumb.bmp", MakeBmp(12, 5, [](int, int) { return 3u; }));
    folder.Write("skins/up.bmp", MakeBmp(12, 4, [](int, int) { return 4u; }));
    pug::CPugXmlParser parser;
    ASSERT_TRUE(
        parser.Parse(u"<BUTTON name='BUTTON_OK'><SBMN fontclr='red'>n.bmp</SBMN>"
                     u"<SBMO fontclr='nocolour'>n.bmp</SBMO><SBMD>gone.bmp</SBMD>"
                     u"<VSCROLL><VSBMP_TMB>thumb.bmp</VSBMP_TMB><VSBMP_AUP>up.bmp</VSBMP_AUP>"
                     u"</VSCROLL><NOSCROLL><VSBMP_AUP>up.bmp</VSBMP_AUP></NOSCROLL></BUTTON>"));
    pug::CPugXmlBranch button = parser.GetRoot().FindByName(u"BUTTON");
    // Loads n.bmp into the cache. LoadSkinStateBitmap is expected to return this same cached
    // handle.
    HBITMAP normal = SkinResourceCache::Find(u"n.bmp", SKINRES_PICTURE)->GetBitmap();
    ASSERT_NE(normal, nullptr);
    COLORREF colour = 7;
    // With the fourth argument false, nothing is returned and colour keeps its 7.
    EXPECT_EQ(LoadSkinStateBitmap(button, u"SBMN", 8, false, &colour), nullptr);
    EXPECT_EQ(colour, 7u);
    // A state element that the button lacks gives null.
    EXPECT_EQ(LoadSkinStateBitmap(button, u"SBMDS", 8, true, &colour), nullptr);
    EXPECT_EQ(LoadSkinStateBitmap(button, u"SBMN", 8, true, &colour), normal);
    // fontclr='red' is stored as the COLORREF 0x000000FF, with red in the low byte.
    EXPECT_EQ(colour, 0x000000FFu);
    EXPECT_EQ(LoadSkinStateBitmap(button, u"SBMO", 8, true, &colour), normal);
    EXPECT_EQ(colour, 0x000000FFu); // an unknown colour is not stored
    // A state bitmap whose file is missing gives null, and the colour pointer may be null.
    EXPECT_EQ(LoadSkinStateBitmap(button, u"SBMD", 8, true, nullptr), nullptr);

    CLangTable french;
    const WCHAR key[] = u"n_fr.bmp";
    // The override is stored under id 8 (BUTTON_OK, as in the first test) and the attribute SBMN.
    // Its size is in bytes and includes the terminator, as sizeof(key) does; the 18 below is
    // likewise the 9 UTF-16 units of gone.bmp with its terminator.
    CLangTable::AddOverride(&french, 8, key, sizeof(key), u"SBMN");
    CLangTable::AddOverride(&french, 8, u"gone.bmp", 18, u"SBMO");
    CurrentLangTable = &french;
    EXPECT_EQ(LoadSkinStateBitmap(button, u"SBMN", 8, true, nullptr),
              SkinResourceCache::Find(u"n_fr.bmp", SKINRES_PICTURE)->GetBitmap());
    // An override that names a missing file falls back to the skin's own n.bmp, and id 9 has no
    // override at all.
    EXPECT_EQ(LoadSkinStateBitmap(button, u"SBMO", 8, true, nullptr), normal);
    EXPECT_EQ(LoadSkinStateBitmap(button, u"SBMN", 9, true, nullptr), normal);
    CurrentLangTable = nullptr;

    // Every part starts at a sentinel value so the test can see which outputs were written.
    HBITMAP parts[6] = {};
    for (HBITMAP& part : parts) {
        part = reinterpret_cast<HBITMAP>(static_cast<std::uintptr_t>(0x99));
    }
    // Given the NOSCROLL element, the call returns 0 and leaves the up-arrow part unwritten, even
    // though the element has a VSBMP_AUP child.
    EXPECT_EQ(LoadSkinScrollBitmaps(button.FindByName(u"NOSCROLL"), &parts[0], &parts[1], &parts[2],
                                    &parts[3], &parts[4], &parts[5]),
              0);
    EXPECT_EQ(parts[3], reinterpret_cast<HBITMAP>(static_cast<std::uintptr_t>(0x99)));
    // The VSCROLL element returns 12, the width shared by thumb.bmp and up.bmp. The thumb and up
    // arrow come from the cache, and a part with no element of its own is set to null.
    EXPECT_EQ(LoadSkinScrollBitmaps(button.FindByName(u"VSCROLL"), &parts[0], &parts[1], &parts[2],
                                    &parts[3], &parts[4], &parts[5]),
              12);
    EXPECT_EQ(parts[0], SkinResourceCache::Find(u"thumb.bmp", SKINRES_PICTURE)->GetBitmap());
    EXPECT_EQ(parts[1], nullptr);
    EXPECT_EQ(parts[3], SkinResourceCache::Find(u"up.bmp", SKINRES_PICTURE)->GetBitmap());
}

namespace {

// A bitmap item with a window object, as the widget library makes them.
class WindowedBitmapItem : public CWnd, public CGUIItem {
public:
    // Deriving from both CWnd and CGUIItem gives the item a window that ResolveSkinParentWindow
    // can return.
    explicit WindowedBitmapItem(int itemId) {
        id = itemId;
        type = GUIITEM_BITMAPITEM;
    }
};

} // namespace

TEST(SkinFile, ItemRectsFollowTheLanguageAndWindowIdsFindBitmapItems) {
    InitNameTables();
    pug::CPugXmlParser parser;
    ASSERT_TRUE(parser.Parse(u"<L><RECT left='5' top='5' right='80' bottom='24'/>"
                             u"<TEXTITEM name='TEXT_LOGO' windowid='BITMAP_MIRUNE'/>"
                             u"<TEXTITEM name='TEXT_DPI1' windowid='TEXT_LOGO'/>"
                             u"<TEXTITEM name='TEXT_DPI2' windowid='NO_SUCH_ITEM'/>"
                             u"<TEXTITEM name='TEXT_DPI2' windowid='BITMAP_VIEWPLAN'/>"
                             u"<TEXTITEM name='TEXT_DPI2'/></L>"));
    pug::CPugXmlBranch root = parser.GetRoot();
    pug::CPugXmlBranch rect = root.FindByName(u"RECT");
    // With no current language table, the skin's rectangle is returned as written.
    EXPECT_EQ(ReadSkinItemRect(rect, 8), (RECT{5, 5, 80, 24}));
    CLangTable french;
    const LONG moved[4] = {1, 2, 3, 4};
    // Four LONGs, stored as raw bytes under id 8 and the key "rect", replace the rectangle for
    // that id only.
    CLangTable::AddOverride(&french, 8, moved, sizeof(moved), u"rect");
    CurrentLangTable = &french;
    EXPECT_EQ(ReadSkinItemRect(rect, 8), (RECT{1, 2, 3, 4}));
    EXPECT_EQ(ReadSkinItemRect(rect, 9), (RECT{5, 5, 80, 24}));
    CurrentLangTable = nullptr;

    CGUIItemList list;
    auto bitmapItem = std::make_unique<WindowedBitmapItem>(218); // BITMAP_MIRUNE
    CWnd* bitmapWindow = bitmapItem.get();
    list.Add(std::move(bitmapItem));
    list.Add(std::make_unique<ProbeItem>(u"TEXTITEM", 280, 0)); // TEXT_LOGO, not a bitmap
    pug::CPugXmlBranchArray texts;
    root.FindAllByName(u"TEXTITEM", texts);
    SkinElementContext context;
    context.parent = FakeParent();
    context.items = &list;
    std::vector<CWnd*> parents;
    // Only BITMAP_MIRUNE, a bitmap item with a window, yields its window. TEXT_LOGO is in the list
    // but is not a bitmap, NO_SUCH_ITEM and BITMAP_VIEWPLAN are not in the list, and the last
    // TEXTITEM has no windowid, so all four fall back to context.parent.
    for (int i = 0; i < texts.GetCount(); ++i) {
        context.element = texts.GetBranch(i);
        parents.push_back(ResolveSkinParentWindow(context, u"windowid"));
    }
    EXPECT_EQ(parents, (std::vector<CWnd*>{bitmapWindow, FakeParent(), FakeParent(), FakeParent(),
                                           FakeParent()}));
}

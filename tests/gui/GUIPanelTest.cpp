/*
 * Tests a skinned panel whose size, window outline and face come from a skin XML file naming a
 * background and a mask bitmap, all written into a temporary program folder by the fixture. Most
 * tests create the panel modelessly, pump the message loop until idle, then read pixels from a
 * headless display: the face shows inside the mask and the desktop colour shows everywhere the
 * window is cut away or absent. Modal runs install a modal idle hook that sees which dialog came
 * up and ends it. The skin resource cache is process-wide, so the tests that count its entries
 * clear it first and again afterwards.
 */
#include "gui/GUIPanel.h"
#include "SkinTestSupport.h"
#include "gui/SkinResourceCache.h"
#include "platform/base/WideChar.h"
#include "platform/gdi/Gdi.h"
#include "platform/ui/Display.h"
#include "platform/ui/Hooks.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/MessageLoop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

using skintest::MakeBmp;
using skintest::ProgramFolder;

namespace {

// Every panel here is created from this one template id, registered anew by each SetUp.
constexpr UINT kTemplate = 9310;
// Any pixel no window paints keeps this colour, so matching it means the point is outside the
// panel's outline.
constexpr COLORREF kDesktop = RGB(0x20, 0x40, 0x60);

// Kept apart from the fixture because the shipped-sample test, which has no fixture, registers the
// template too.
void RegisterTemplate() {
    DialogTemplate dialog;
    dialog.style = WS_POPUP | WS_VISIBLE;
    dialog.cx = 300; // the skin decides the size, not the template
    dialog.cy = 300;
    RegisterDialogTemplate(kTemplate, dialog);
}

// The counter only records calls; these tests check the skin and window, not the items the panel
// binds.
class TestPanel : public CGUIPanel {
public:
    using CGUIPanel::CGUIPanel;
    void BindItems() override { ++bound; }
    int bound = 0;
};

// The popup test reads this counter to prove BindItems ran exactly once during initialisation.
class TestPopup : public CPopupBox {
public:
    using CPopupBox::CPopupBox;
    void BindItems() override { ++bound; }
    int bound = 0;
};

class GUIPanelTest : public ::testing::Test {
protected:
    // Mask pixels of exactly 0xFFFFFF are cut away and the near-white 0xFEFFFF ones are kept, so
    // the outline keeps x < 50 minus the top-left corner.
    void SetUp() override {
        RegisterTemplate();
        // A 60 x 40 panel: red face with a blue square at (10, 10); the mask cuts away
        // the 8 x 8 corner at the top left and everything right of x = 50.
        m_folder.Write("skins/face.bmp", MakeBmp(60, 40, [](int x, int y) {
                           // The square covers x and y from 10 up to but not including 20, so (15,
                           // 15) is blue and (30, 30) red.
                           return x >= 10 && x < 20 && y >= 10 && y < 20 ? 0x0000FFu : 0xFF0000u;
                       }));
        m_folder.Write("skins/shape.bmp", MakeBmp(60, 40, [](int x, int y) {
                           return (x < 8 && y < 8) || x >= 50 ? 0xFFFFFFu : 0xFEFFFFu;
                       }));
        m_folder.Write("skins/white.bmp", MakeBmp(60, 40, [](int, int) { return 0xFFFFFFu; }));
        m_folder.Write("xml/Panel.xml", "<!DOCTYPE GUIPANEL>\n<GUIPANEL><BACKGROUND>face.bmp"
                                        "</BACKGROUND><MASK>shape.bmp</MASK></GUIPANEL>");
        // An all-white mask cuts away every pixel, which the hidden-window test relies on.
        m_folder.Write("xml/Invisible.xml", "<GUIPANEL><BACKGROUND>face.bmp</BACKGROUND>"
                                            "<MASK>white.bmp</MASK></GUIPANEL>");
    }

    ProgramFolder m_folder;
    // The display is larger than the 60 x 40 panel, leaving desktop all around it to check
    // against.
    platform::HeadlessDisplay m_display{200, 150, kDesktop};
};

} // namespace

TEST_F(GUIPanelTest, SkinGivesSizeOutlineAndFace) {
    TestPanel panel(u"Panel.xml", kTemplate, nullptr);
    EXPECT_FALSE(panel.loaded);
    ASSERT_TRUE(panel.Create(kTemplate));
    platform::PumpUntilIdle();
    EXPECT_TRUE(panel.loaded);
    ASSERT_NE(panel.background, nullptr);
    ASSERT_NE(panel.mask, nullptr);
    EXPECT_NE(panel.region, nullptr);
    // The panel's rect takes the background bitmap's 60 x 40, not the template's 300 x 300.
    EXPECT_EQ(panel.rect, (RECT{0, 0, 60, 40}));
    RECT window{};
    panel.GetWindowRect(&window);
    EXPECT_EQ(window, (RECT{0, 0, 60, 40}));

    EXPECT_EQ(m_display.ScreenPixel(30, 30), RGB(255, 0, 0)); // face inside the mask
    EXPECT_EQ(m_display.ScreenPixel(15, 15), RGB(0, 0, 255));
    EXPECT_EQ(m_display.ScreenPixel(2, 2), kDesktop);     // cut-away corner
    EXPECT_EQ(m_display.ScreenPixel(55, 20), kDesktop);   // right of the outline
    EXPECT_EQ(m_display.ScreenPixel(100, 100), kDesktop); // beyond the window

    CPanelBitmap* background = panel.background;
    panel.DestroyWindow();
    platform::PumpUntilIdle();
    EXPECT_FALSE(panel.loaded);
    EXPECT_EQ(background->GetBitmapHandle(), nullptr); // released once, with the window
    EXPECT_EQ(panel.items.GetCount(), 2);              // the items stay until the panel goes
    EXPECT_EQ(m_display.ScreenPixel(30, 30), kDesktop);
}

TEST_F(GUIPanelTest, TheMaskIsLetGoOnceTheOutlineIsCutAndReadAgainForTheNextWindow) {
    // Cleared first so the count checked below holds only entries from this test.
    SkinResourceCache::Clear();
    TestPanel panel(u"Panel.xml", kTemplate, nullptr);
    for (int window = 0; window < 2; ++window) {
        ASSERT_TRUE(panel.Create(kTemplate));
        platform::PumpUntilIdle();
        // The outline is cut; the mask's picture is held neither by the panel nor the cache:
        // the cache keeps the face only.
        EXPECT_EQ(m_display.ScreenPixel(30, 30), RGB(255, 0, 0));
        EXPECT_EQ(m_display.ScreenPixel(2, 2), kDesktop);
        EXPECT_EQ(m_display.ScreenPixel(55, 20), kDesktop);
        ASSERT_NE(panel.mask, nullptr);
        EXPECT_EQ(panel.mask->GetBitmapHandle(), nullptr);
        // One entry: the face stays cached for reuse while the mask was released after the region
        // was made.
        EXPECT_EQ(SkinResourceCache::GetCount(), 1);
        panel.DestroyWindow();
        platform::PumpUntilIdle();
    }
    SkinResourceCache::Clear();
}

TEST_F(GUIPanelTest, AllWhiteMaskHidesTheWindow) {
    TestPanel panel(u"Invisible.xml", kTemplate, nullptr);
    ASSERT_TRUE(panel.Create(kTemplate));
    platform::PumpUntilIdle();
    EXPECT_EQ(m_display.ScreenPixel(30, 30), kDesktop);
    panel.DestroyWindow();
}

TEST_F(GUIPanelTest, PanelsWithoutSkinOrWithAMissingSkin) {
    // Without a skin file the given rect sets the window size, and the panel still counts as
    // loaded.
    TestPanel plain(nullptr, RECT{0, 0, 30, 20}, kTemplate);
    ASSERT_TRUE(plain.Create(kTemplate));
    platform::PumpUntilIdle();
    RECT window{};
    plain.GetWindowRect(&window);
    EXPECT_EQ(window.right - window.left, 30);
    EXPECT_EQ(window.bottom - window.top, 20);
    EXPECT_TRUE(plain.loaded);
    EXPECT_EQ(plain.background, nullptr);
    plain.DestroyWindow();

    // Made without its skin when modeless; the maker learns which file failed.
    TestPanel missing(u"NoSuchSkin.xml", kTemplate, nullptr);
    ASSERT_TRUE(missing.Create(kTemplate));
    platform::PumpUntilIdle();
    // skinProblem holds the full path of the file that failed, here the skin XML itself.
    EXPECT_EQ(ToNativePath(missing.skinProblem), m_folder.Root() / "xml" / "NoSuchSkin.xml");
    EXPECT_TRUE(missing.loaded);
    EXPECT_EQ(missing.background, nullptr);
    EXPECT_EQ(missing.region, nullptr);
    EXPECT_TRUE(missing.items.IsEmpty());
    missing.DestroyWindow();
}

TEST_F(GUIPanelTest, AModalPanelWhoseSkinFailsTellsWhichFileAndDoesNotShow) {
    // An empty file and a folder named like a bitmap both give a bitmap name that cannot be read.
    m_folder.Write("skins/empty.bmp", "");
    std::filesystem::create_directories(m_folder.Root() / "skins" / "folder.bmp");
    m_folder.Write("xml/NoBackground.xml", "<GUIPANEL><BACKGROUND>gone.bmp</BACKGROUND>"
                                           "<MASK>shape.bmp</MASK></GUIPANEL>");
    m_folder.Write("xml/FolderMask.xml", "<GUIPANEL><BACKGROUND>face.bmp</BACKGROUND>"
                                         "<MASK>folder.bmp</MASK></GUIPANEL>");
    m_folder.Write("xml/NoMask.xml", "<GUIPANEL><BACKGROUND>face.bmp</BACKGROUND></GUIPANEL>");
    m_folder.Write("xml/EmptyButton.xml",
                   "<GUIPANEL><BACKGROUND>face.bmp</BACKGROUND><MASK>shape.bmp</MASK>"
                   "<BUTTONLIST><BUTTON name='BUTTON_OK'><RECT right='9' bottom='9'/>"
                   "<SBMN>empty.bmp</SBMN></BUTTON></BUTTONLIST></GUIPANEL>");
    // A panel skin damaged so that only an item list is read (its GUIPANEL and BACKGROUND
    // gone), and backgrounds too small for the skin's OK button at (40, 20).
    m_folder.Write(
        "xml/OnlyItems.xml",
        "<ITEMLIST><BUTTONLIST><BUTTON name='BUTTON_OK'><RECT left='40' top='20' "
        "right='16' bottom='16'/><SBMN>face.bmp</SBMN><SBMO>face.bmp</SBMO><SBMD>face.bmp</SBMD>"
        "<SBMDS>face.bmp</SBMDS></BUTTON></BUTTONLIST></ITEMLIST>");
    // Each background is too small on at least one side for a 16 x 16 button at (40, 20): the tall
    // one is 1 pixel wide, the wide one 1 pixel high, and the tiny one ends at 16 on both axes.
    const std::pair<const char*, SIZE> smallBackgrounds[] = {
        {"tall", {1, 100000}}, {"wide", {100000, 1}}, {"tiny", {16, 16}}};
    for (const auto& [name, size] : smallBackgrounds) {
        m_folder.Write(std::string("skins/") + name + ".bmp",
                       MakeBmp(size.cx, size.cy, [](int, int) { return 0xFF0000u; }));
        m_folder.Write(std::string("xml/") + name + ".xml",
                       std::string("<GUIPANEL><BACKGROUND>") + name +
                           ".bmp</BACKGROUND><MASK>shape.bmp</MASK><BUTTONLIST><BUTTON "
                           "name='BUTTON_OK'><RECT left='40' top='20' right='16' bottom='16'/>"
                           "<SBMN>face.bmp</SBMN><SBMO>face.bmp</SBMO><SBMD>face.bmp</SBMD>"
                           "<SBMDS>face.bmp</SBMDS></BUTTON></BUTTONLIST></GUIPANEL>");
    }
    // Each skin is paired with the file expected to be blamed; a missing or unreadable bitmap
    // names the bitmap, a missing mask or damaged structure names the XML.
    const std::pair<const char16_t*, std::filesystem::path> cases[] = {
        {u"OnlyItems.xml", m_folder.Root() / "xml" / "OnlyItems.xml"},
        {u"tall.xml", m_folder.Root() / "skins" / "tall.bmp"},
        {u"wide.xml", m_folder.Root() / "skins" / "wide.bmp"},
        {u"tiny.xml", m_folder.Root() / "skins" / "tiny.bmp"},
        {u"NoSuchSkin.xml", m_folder.Root() / "xml" / "NoSuchSkin.xml"},
        {u"NoBackground.xml", m_folder.Root() / "skins" / "gone.bmp"},
        {u"FolderMask.xml", m_folder.Root() / "skins" / "folder.bmp"},
        {u"NoMask.xml", m_folder.Root() / "xml" / "NoMask.xml"},
        {u"EmptyButton.xml", m_folder.Root() / "skins" / "empty.bmp"},
    };
    for (const auto& [skin, file] : cases) {
        TestPanel popup(skin, kTemplate, nullptr);
        std::vector<std::u16string> told;
        // The hook fires on the first idle turn of whatever modal dialog runs, records its
        // message-box text and closes it, so one entry proves the panel itself never reached its
        // loop.
        platform::SetModalIdleHook([&](HWND dialog) {
            WCHAR text[512] = {};
            GetDlgItemTextW(dialog, platform::kMessageBoxTextId, text, 512);
            told.emplace_back(text);
            EndDialog(dialog, IDOK);
        });
        // A failed skin makes DoModal return IDCANCEL even though the message box was closed with
        // IDOK.
        EXPECT_EQ(popup.DoModal(), IDCANCEL);
        platform::SetModalIdleHook(nullptr);
        // Only the message box ran (the panel never showed), naming the file.
        ASSERT_EQ(told.size(), 1u) << file;
        EXPECT_NE(told[0].find(FromUtf8(file.string())), std::u16string::npos) << ToUtf8(told[0]);
        EXPECT_EQ(ToNativePath(popup.skinProblem), file);
    }

    // A whole skin runs as before, also with the button inside its 60 x 40 background.
    m_folder.Write("xml/Fits.xml",
                   "<GUIPANEL><BACKGROUND>face.bmp</BACKGROUND><MASK>shape.bmp</MASK><BUTTONLIST>"
                   "<BUTTON name='BUTTON_OK'><RECT left='40' top='20' right='20' bottom='20'/>"
                   "<SBMN>face.bmp</SBMN><SBMO>face.bmp</SBMO><SBMD>face.bmp</SBMD>"
                   "<SBMDS>face.bmp</SBMDS></BUTTON></BUTTONLIST></GUIPANEL>");
    // Fits.xml puts a 20 x 20 button at (40, 20), so it ends at 40 + 20 = 60 and 20 + 20 = 40,
    // exactly the background's edges.
    for (const WCHAR* skin : {u"Panel.xml", u"Fits.xml"}) {
        TestPanel whole(skin, kTemplate, nullptr);
        bool shown = false;
        platform::SetModalIdleHook([&](HWND dialog) {
            // Set true only if the modal loop that ran belongs to the panel, not to a message box.
            shown = dialog == whole.GetSafeHwnd();
            EndDialog(dialog, IDOK);
        });
        EXPECT_EQ(whole.DoModal(), IDOK);
        platform::SetModalIdleHook(nullptr);
        EXPECT_TRUE(shown);
        EXPECT_TRUE(whole.skinProblem.IsEmpty()) << ToUtf8(whole.skinProblem.GetString());
    }
}

TEST_F(GUIPanelTest, PopupBindsItsItemsWhenItInitialises) {
    TestPopup popup(u"Panel.xml", kTemplate, nullptr);
    EXPECT_STREQ(CPopupBox::GetRuntimeClassName(), "CPopupBox");
    ASSERT_TRUE(popup.Create(kTemplate));
    platform::PumpUntilIdle();
    EXPECT_EQ(popup.bound, 1);
    // loaded is already true when BindItems runs, so items can rely on the skin at bind time.
    EXPECT_TRUE(popup.loaded); // the skin was there before the items were bound
    popup.DestroyWindow();
}

#ifdef BORVANTA_PROGRAM_DIR
// Runs only when the build defines the program folder, and checks the sample skin found there.
TEST(ShippedSamplePanel, ShowsItsFaceInsideTheMaskInTheHeadlessDisplay) {
    RegisterTemplate();
    InitNameTables();
    // Skin files are looked up under the folder given here, so this must come before the panel is
    // made.
    SetExeFolder(BORVANTA_PROGRAM_DIR);
    // Cleared on both sides so cached bitmaps from the sample folder do not mix with the fixture
    // tests' files.
    SkinResourceCache::Clear();
    platform::HeadlessDisplay display{400, 300, kDesktop};
    {
        TestPanel panel(u"SamplePanel.xml", kTemplate, nullptr);
        ASSERT_TRUE(panel.Create(kTemplate));
        platform::PumpUntilIdle();
        ASSERT_NE(panel.background, nullptr);
        EXPECT_EQ(panel.rect, (RECT{0, 0, 320, 200}));
        EXPECT_EQ(display.ScreenPixel(1, 1), kDesktop);     // outside the rounded outline
        EXPECT_NE(display.ScreenPixel(160, 100), kDesktop); // the face
        EXPECT_EQ(display.ScreenPixel(350, 250), kDesktop);
        // The process id in the name keeps parallel runs from sharing one file; only that saving
        // succeeds is checked before it is removed.
        const auto shot = std::filesystem::temp_directory_path() /
                          ("borvanta_sample_panel_" + std::to_string(::getpid()) + ".png");
        EXPECT_TRUE(display.SaveScreenshot(shot));
        std::filesystem::remove(shot);
        panel.DestroyWindow();
    }
    SkinResourceCache::Clear();
}
#endif

TEST_F(GUIPanelTest, WindowMadeAgainLoadsItsSkinAfreshWithItsSizeAndFace) {
    TestPanel panel(u"Panel.xml", kTemplate, nullptr);
    // The same object is created twice to show that a second window reloads the skin instead of
    // reusing the first window's state.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(panel.Create(kTemplate));
        platform::PumpUntilIdle();
        // Two items per round: loading again must not append the BACKGROUND and MASK entries a
        // second time.
        EXPECT_EQ(panel.items.GetCount(), 2); // BACKGROUND and MASK once, not twice
        RECT window{};
        panel.GetWindowRect(&window);
        EXPECT_EQ(window, (RECT{0, 0, 60, 40}));
        EXPECT_EQ(m_display.ScreenPixel(30, 30), RGB(255, 0, 0));
        panel.DestroyWindow();
        platform::PumpUntilIdle();
    }
}

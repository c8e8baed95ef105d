/*
 * Reads a skin XML file from the program's xml folder into a CGUIItemList. A GUIPANEL frame first
 * yields the panel's BACKGROUND and MASK bitmaps; an ITEMLIST frame yields no bitmaps. After
 * either, the item elements are read in the fixed order of kReadingOrder, each through the creator
 * registered for its element name. The registry can be changed at run time, and creators use the
 * reader helpers below to get rectangles, texts, ids and cached pictures. Panel pictures can be
 * loaded ahead on a helper thread through SkinResourceCache before the panel is built.
 */
#include "gui/SkinFile.h"

#include "gui/LangTable.h"
#include "gui/PanelBitmap.h"
#include "gui/SkinCreators.h"
#include "gui/SkinLanguage.h"
#include "gui/SkinListCreators.h"
#include "gui/SkinResourceCache.h"
#include "gui/SkinSliderCreators.h"
#include "gui/xml/PugXmlArray.h"
#include "gui/xml/PugXmlParser.h"
#include "model/NameTables.h"
#include "platform/base/Path.h"
#include "platform/base/WideChar.h"
#include "platform/framework/CWnd.h"
#include "platform/gdi/Gdi.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

using pug::CPugXmlBranch;
using pug::CPugXmlBranchArray;

namespace {

// How many elements of one item name a list element gives its creator.
enum class Take { All, First };

// One item element name, and whether every match or only the first is handed to its creator.
struct ItemElement {
    const WCHAR* name;
    Take take;
};

// A list element and the item elements read from it, in this order.
struct ListElement {
    const WCHAR* name; // null: the item elements stand anywhere below the frame
    std::initializer_list<ItemElement> items;
};

// The order in which the loader reads a skin, so that fonts and bitmap items exist before
// the widgets that name them.
const ListElement kReadingOrder[] = {
    {u"LANGLIST", {{u"LANG", Take::All}}},
    {u"FONTLIST", {{u"FONT", Take::All}}},
    {u"BITMAPLIST", {{u"BITMAPITEM", Take::All}, {u"BITMAPWINDOW", Take::All}}},
    {u"BUTTONLIST",
     {{u"BUTTON", Take::All}, {u"PROFBUTTON", Take::First}, {u"AVIBUTTON", Take::First}}},
    {u"SLIDERLIST",
     {{u"VSLIDER", Take::All},
      {u"HSLIDERM", Take::All},
      {u"HSLIDERMAPM", Take::All},
      {u"DMARKER", Take::All}}},
    {u"TEXTLIST", {{u"TEXTITEM", Take::All}}},
    {u"DPISTAGELIST", {{u"DPISTAGEWINDOW", Take::All}}},
    {nullptr, {{u"MACRODISPLAY", Take::First}}},
    {u"COMBOLIST", {{u"LISTCTRL", Take::All}, {u"COMBO", Take::All}, {u"COMBOCOLOR", Take::All}}},
    {u"LISTPANELLIST", {{u"LISTPANEL", Take::All}}},
    {u"EDITCTRLLIST", {{u"EDITCTRL", Take::All}, {u"EDITCTRLSK", Take::All}}},
};

// The one registry shared by RegisterSkinElementCreator and FindSkinElementCreator. As a
// function-local static it is built with the built-in creators on first use, so a registration
// made during another file's static initialisation still finds it filled.
std::map<std::u16string, SkinElementCreator>& Creators() {
    static std::map<std::u16string, SkinElementCreator> creators = [] {
        std::map<std::u16string, SkinElementCreator> builtIn;
        builtIn[u"LANG"] = CreateSkinLanguage;
        builtIn[u"FONT"] = LoadSkinFont;
        builtIn[u"BITMAPITEM"] = CreateSkinBitmapItem;
        builtIn[u"BITMAPWINDOW"] = CreateSkinBitmapWindow;
        builtIn[u"BUTTON"] = CreateSkinButton;
        builtIn[u"PROFBUTTON"] = CreateSkinProfileButton;
        builtIn[u"AVIBUTTON"] = CreateSkinAviButton;
        builtIn[u"TEXTITEM"] = CreateSkinText;
        builtIn[u"VSLIDER"] = CreateSkinVertSlider;
        builtIn[u"HSLIDERM"] = CreateSkinMultiSlider;
        builtIn[u"HSLIDERMAPM"] = CreateSkinApmSlider;
        builtIn[u"DMARKER"] = CreateSkinMarker;
        builtIn[u"DPISTAGEWINDOW"] = CreateSkinDpiStageWindow;
        builtIn[u"MACRODISPLAY"] = CreateSkinMacroDisplay;
        builtIn[u"LISTCTRL"] = CreateSkinListCtrl;
        builtIn[u"COMBO"] = CreateSkinCombo;
        builtIn[u"COMBOCOLOR"] = CreateSkinColorCombo;
        builtIn[u"LISTPANEL"] = CreateSkinListPanel;
        builtIn[u"EDITCTRL"] = CreateSkinEdit;
        builtIn[u"EDITCTRLSK"] = CreateSkinKeyEdit;
        return builtIn;
    }();
    return creators;
}

// _wtoi gives 0 for text that does not start with a number, so a malformed value reads as 0.
int ReadIntAttribute(CPugXmlBranch element, const WCHAR* name) {
    return _wtoi(element.Attribute(name).GetValue());
}

// Creates one item and appends it; true when something was made.
bool CreateItem(const SkinElementCreator& creator, CPugXmlBranch element, CWnd* parent,
                CGUIItemList& list, int position) {
    // firstRect is the RECT element found by name from the item element, handed over so creators
    // need not search for it again.
    SkinElementContext context;
    context.element = element;
    context.parent = parent;
    context.items = &list;
    context.firstRect = element.FindByName(u"RECT");
    context.position = position;
    std::unique_ptr<CGUIItem> item = creator(context);
    if (item == nullptr) {
        return false;
    }
    list.Add(std::move(item));
    return true;
}

// An element name without a registered creator is skipped silently, and a creator that makes
// nothing is ignored; neither stops the load.
void ReadItemElements(CPugXmlBranch container, const ItemElement& itemElement, CWnd* parent,
                      CGUIItemList& list) {
    const SkinElementCreator creator = FindSkinElementCreator(itemElement.name);
    if (!creator) {
        return;
    }
    // Take::First: only the first match is created, with position 0.
    if (itemElement.take == Take::First) {
        CPugXmlBranch first = container.FindByName(itemElement.name);
        if (!first.IsEmpty()) {
            CreateItem(creator, first, parent, list, 0);
        }
        return;
    }
    CPugXmlBranchArray found;
    container.FindAllByName(itemElement.name, found);
    // Only DPISTAGEWINDOW items get 1-based positions (the third match gets 3); all others get 0.
    const bool numbered = std::u16string_view(itemElement.name) == u"DPISTAGEWINDOW";
    for (int i = 0; i < found.GetCount(); ++i) {
        CreateItem(creator, found.GetBranch(i), parent, list, numbered ? i + 1 : 0);
    }
}

} // namespace

// Replaces the creator for elementName and returns the one it held, or an empty one. An empty
// creator removes the entry, so re-registering the returned value restores the earlier state. A
// null name changes nothing.
SkinElementCreator RegisterSkinElementCreator(const WCHAR* elementName,
                                              SkinElementCreator creator) {
    if (elementName == nullptr) {
        return {};
    }
    auto& creators = Creators();
    SkinElementCreator previous;
    const auto found = creators.find(elementName);
    if (found != creators.end()) {
        previous = std::move(found->second);
        creators.erase(found);
    }
    if (creator) {
        creators[elementName] = std::move(creator);
    }
    return previous;
}

// Returns a copy of the creator; it is empty for a null or unknown name.
SkinElementCreator FindSkinElementCreator(const WCHAR* elementName) {
    if (elementName == nullptr) {
        return {};
    }
    const auto& creators = Creators();
    const auto found = creators.find(elementName);
    return found == creators.end() ? SkinElementCreator() : found->second;
}

namespace {

// A null file name gives the xml folder itself.
CString SkinFilePath(const WCHAR* fileName) {
    return CString(ExeFolder) + u"xml\\" + (fileName == nullptr ? u"" : fileName);
}

} // namespace

// Parses the file only to start ahead loads of the GUIPANEL's BACKGROUND and MASK pictures; only
// the background load gets the callback. True only when a BACKGROUND element exists and its ahead
// load was started. An ITEMLIST skin returns false.
bool LoadSkinPicturesAhead(const WCHAR* fileName, std::function<void(SIZE)> backgroundLoaded) {
    auto parser = std::make_unique<pug::CPugXmlParser>();
    if (!parser->ParseFile(SkinFilePath(fileName))) {
        return false;
    }
    CPugXmlBranch frame = parser->GetRoot().FindByName(u"GUIPANEL");
    if (frame.IsEmpty()) {
        return false;
    }
    bool background = false;
    for (const WCHAR* name : {u"BACKGROUND", u"MASK"}) {
        if (CPugXmlBranch element = frame.FindByName(name); !element.IsEmpty()) {
            const bool isBackground = name == std::u16string_view(u"BACKGROUND");
            const bool loading = SkinResourceCache::LoadPictureAhead(
                ReadSkinText(element),
                isBackground ? backgroundLoaded : std::function<void(SIZE)>());
            background = background || (isBackground && loading);
        }
    }
    return background;
}

void DropSkinPicturesAhead() {
    SkinResourceCache::DropPicturesAhead();
}

namespace {

// LoadSkinPanel; wholeFrame tells whether the file was read and its frame was whole.
bool LoadSkinFrameAndItems(const WCHAR* path, CGUIItemList& list, CWnd* parent, bool& wholeFrame) {
    // Cleared first so that every early return reports a frame that was not whole.
    wholeFrame = false;
    auto parser = std::make_unique<pug::CPugXmlParser>();
    if (!parser->ParseFile(path)) {
        return false;
    }
    // The list may already hold items, so success is measured against this count.
    const int countBefore = list.GetCount();
    CPugXmlBranch root = parser->GetRoot();
    CPugXmlBranch frame = root.FindByName(u"GUIPANEL");
    if (!frame.IsEmpty()) {
        // The mask is read and decoded on a helper thread while the background is here.
        CPugXmlBranch maskElement = frame.FindByName(u"MASK");
        // The mask's ahead load starts before the background is copied, so the two pictures are
        // decoded at the same time.
        const CString maskKey = maskElement.IsEmpty() ? CString() : ReadSkinText(maskElement);
        if (!maskElement.IsEmpty()) {
            SkinResourceCache::LoadPictureAhead(maskKey);
        }
        // Without a background, the pending mask load is dropped and no items are read.
        if (!LoadSkinPanelBitmap(frame, parent, u"BACKGROUND", list)) {
            if (!maskElement.IsEmpty()) {
                SkinResourceCache::DropPictureAhead(maskKey);
            }
            return false;
        }
        // MASK is required in a GUIPANEL frame: a missing or unusable mask fails here, and the
        // background item already added stays in the list.
        if (!LoadSkinPanelBitmap(frame, parent, u"MASK", list)) {
            return false;
        }
    } else {
        // An item-only skin: no panel bitmaps, items are read straight from ITEMLIST.
        frame = root.FindByName(u"ITEMLIST");
        if (frame.IsEmpty()) {
            return false;
        }
    }
    // Set before the items are read, so failed items never make the frame count as broken.
    wholeFrame = true;
    for (const ListElement& listElement : kReadingOrder) {
        CPugXmlBranch container = frame;
        // A null list name means the item elements are searched from the frame itself.
        if (listElement.name != nullptr) {
            container = frame.FindByName(listElement.name);
            if (container.IsEmpty()) {
                continue;
            }
        }
        for (const ItemElement& itemElement : listElement.items) {
            ReadItemElements(container, itemElement, parent, list);
        }
    }
    // With a GUIPANEL frame the two bitmaps already count, so this is true whenever that frame was
    // read whole.
    return list.GetCount() > countBefore;
}

} // namespace

bool LoadSkinFile(CGUIItemList& list, const WCHAR* fileName, CWnd* parent) {
    return LoadSkinPanel(SkinFilePath(fileName), list, parent);
}

// failedFile is the first file reported by the SkinReadFailures object, else the skin file when
// its frame was not whole, else empty.
bool LoadSkinFile(CGUIItemList& list, const WCHAR* fileName, CWnd* parent, CString& failedFile) {
    const CString path = SkinFilePath(fileName);
    const SkinReadFailures failures;
    bool wholeFrame = false;
    const bool loaded = LoadSkinFrameAndItems(path, list, parent, wholeFrame);
    if (!failures.Files().empty()) {
        failedFile = failures.Files().front();
    } else {
        failedFile = wholeFrame ? CString() : path;
    }
    return loaded;
}

// failedFiles gets every reported file; the skin file is added only when the frame was not whole
// and nothing else was reported.
bool LoadSkinFile(CGUIItemList& list, const WCHAR* fileName, CWnd* parent,
                  std::vector<CString>& failedFiles) {
    const CString path = SkinFilePath(fileName);
    const SkinReadFailures failures;
    bool wholeFrame = false;
    const bool loaded = LoadSkinFrameAndItems(path, list, parent, wholeFrame);
    failedFiles = failures.Files();
    if (!wholeFrame && failedFiles.empty()) {
        failedFiles.push_back(path);
    }
    return loaded;
}

// Takes a full path, unlike LoadSkinFile, which is relative to the xml folder.
bool LoadSkinPanel(const WCHAR* path, CGUIItemList& list, CWnd* parent) {
    bool wholeFrame = false;
    return LoadSkinFrameAndItems(path, list, parent, wholeFrame);
}

// Copies the cached picture into a new bitmap that the panel item owns through AttachBitmap, so
// releasing the panel's bitmap never touches the cache's. Fails on a missing element, picture or
// bitmap, or a failed copy.
bool LoadSkinPanelBitmap(CPugXmlBranch frame, CWnd* parent, const WCHAR* elementName,
                         CGUIItemList& list) {
    CPugXmlBranch element = frame.FindByName(elementName);
    if (element.IsEmpty()) {
        return false;
    }
    const CString key = ReadSkinText(element);
    const SkinResource* picture = SkinResourceCache::Find(key, SKINRES_PICTURE);
    if (picture == nullptr || picture->GetBitmap() == nullptr) {
        return false;
    }
    BITMAP info{};
    if (GetObjectW(picture->GetBitmap(), sizeof(info), &info) == 0) {
        return false;
    }
    // Every bitmap of this platform has the display's 32-bit format, so a memory context
    // gives the copy the same format the parent window's context would.
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP copy = nullptr;
    CopyBitmapSection(copy, dc, picture->GetBitmap(), 0, 0, info.bmWidth, info.bmHeight);
    DeleteDC(dc);
    if (copy == nullptr) {
        return false;
    }
    auto item = std::make_unique<CPanelBitmap>();
    item->AttachBitmap(copy);
    // Kept so FindPanelSkinProblem can name the picture file when items do not fit.
    item->picturePath = picture->path;
    item->id = FindSkinItemId(elementName);
    item->parent = parent;
    list.Add(std::move(item));
    return true;
}

// Mode 1 reads right and bottom as extents combined with left and top through AddSkinExtent; any
// other mode takes them as coordinates.
RECT ReadSkinRect(CPugXmlBranch element, int mode) {
    const int top = ReadIntAttribute(element, u"top");
    const int left = ReadIntAttribute(element, u"left");
    const int right = ReadIntAttribute(element, u"right");
    const int bottom = ReadIntAttribute(element, u"bottom");
    if (mode == 1) {
        return RECT{left, top, AddSkinExtent(left, right), AddSkinExtent(top, bottom)};
    }
    return RECT{left, top, right, bottom};
}

// A language-table RECT override for itemId replaces the rectangle read from the skin.
RECT ReadSkinItemRect(CPugXmlBranch rectElement, int itemId) {
    RECT rc = ReadSkinRect(rectElement, 0);
    if (const LangOverride* entry = CLangTable::GetOverride(CurrentLangTable, itemId, u"RECT")) {
        entry->GetRect(rc);
    }
    return rc;
}

// Returns the window of the bitmap item named by the attribute, so a widget is placed in that
// window. It falls back to context.parent when the attribute or item list is missing, the name is
// unknown (-1), or no bitmap item with that id exists yet. This is why BITMAPLIST comes before the
// widget lists in kReadingOrder.
CWnd* ResolveSkinParentWindow(const SkinElementContext& context, const WCHAR* attributeName) {
    const pug::XMLATTR attribute = context.element.FindAttribute(attributeName);
    if (attribute.IsNull() || context.items == nullptr) {
        return context.parent;
    }
    const LONG id = FindSkinItemId(attribute.GetValue());
    if (id == -1) {
        return context.parent;
    }
    CGUIItem* item = FindGUIItemById(*context.items, id);
    if (item == nullptr || item->type != GUIITEM_BITMAPITEM) {
        return context.parent;
    }
    auto* window = dynamic_cast<CWnd*>(item);
    return window != nullptr ? window : context.parent;
}

SIZE ReadSkinSize(CPugXmlBranch element) {
    return SIZE{ReadIntAttribute(element, u"width"), ReadIntAttribute(element, u"height")};
}

// The text is read into a zeroed buffer of kMaxText plus one, and surrounding whitespace is
// trimmed. No text gives an empty string.
CString ReadSkinText(CPugXmlBranch element) {
    WCHAR buffer[pug::CPugXmlBranch::kMaxText + 1] = {};
    if (element.GetText(buffer) == nullptr) {
        return {};
    }
    CString text(buffer);
    text.Trim();
    return text;
}

// -1 when the element has no name attribute; otherwise whatever FindSkinItemId gives for the name.
int ReadSkinItemId(CPugXmlBranch element) {
    const pug::XMLATTR name = element.FindAttribute(u"name");
    if (name.IsNull()) {
        return -1;
    }
    return FindSkinItemId(name.GetValue());
}

// Null for a missing child or empty text; otherwise the bitmap the cache holds under the child's
// text.
HBITMAP LoadSkinPictureOfChild(CPugXmlBranch element, const WCHAR* childName) {
    CPugXmlBranch child = element.FindByName(childName);
    if (child.IsEmpty()) {
        return nullptr;
    }
    const CString key = ReadSkinText(child);
    if (key.IsEmpty()) {
        return nullptr;
    }
    return SkinResourceCache::Find(key, SKINRES_PICTURE)->GetBitmap();
}

// The thumb picture is required: without it, or when it cannot be read, 0 is returned and no
// output is written. Otherwise each non-null output gets its part, with a missing part giving
// null, and the thumb's width is returned.
int LoadSkinScrollBitmaps(CPugXmlBranch vscroll, HBITMAP* thumb, HBITMAP* top, HBITMAP* bottom,
                          HBITMAP* arrowUp, HBITMAP* arrowDown, HBITMAP* spin) {
    HBITMAP thumbPicture = LoadSkinPictureOfChild(vscroll, u"VSBMP_TMB");
    BITMAP info{};
    if (thumbPicture == nullptr || GetObjectW(thumbPicture, sizeof(info), &info) == 0) {
        return 0;
    }
    const std::pair<HBITMAP*, const WCHAR*> parts[] = {
        {thumb, nullptr},        {top, u"VSBMP_TOP"},       {bottom, u"VSBMP_BOT"},
        {arrowUp, u"VSBMP_AUP"}, {arrowDown, u"VSBMP_ADN"}, {spin, u"VSBMP_SPN"},
    };
    for (const auto& [out, name] : parts) {
        if (out != nullptr) {
            *out = name == nullptr ? thumbPicture : LoadSkinPictureOfChild(vscroll, name);
        }
    }
    return info.bmWidth;
}

// Disabled states give null without reading anything. A known fontclr colour name is written to
// colour even when no picture is found later. A language override that names a picture with a
// bitmap takes precedence over the element's own text.
HBITMAP LoadSkinStateBitmap(CPugXmlBranch element, const WCHAR* childName, int itemId, bool enabled,
                            COLORREF* colour) {
    if (!enabled) {
        return nullptr;
    }
    CPugXmlBranch child = element.FindByName(childName);
    if (child.IsEmpty()) {
        return nullptr;
    }
    const pug::XMLATTR fontColour = child.FindAttribute(u"fontclr");
    if (!fontColour.IsNull() && colour != nullptr) {
        const LONG value = FindColourByName(fontColour.GetValue());
        if (value != -1) {
            *colour = static_cast<COLORREF>(value);
        }
    }
    if (const LangOverride* entry = CLangTable::GetOverride(CurrentLangTable, itemId, childName)) {
        const CString key = entry->GetText().Trim();
        if (!key.IsEmpty()) {
            if (HBITMAP picture = SkinResourceCache::Find(key, SKINRES_PICTURE)->GetBitmap()) {
                return picture;
            }
        }
    }
    const CString key = ReadSkinText(child);
    if (key.IsEmpty()) {
        return nullptr;
    }
    return SkinResourceCache::Find(key, SKINRES_PICTURE)->GetBitmap();
}

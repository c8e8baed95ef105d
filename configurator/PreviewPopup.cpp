/*
 * Shows a read-only summary of one profile: one text line per button assignment and one tile per
 * DPI stage. CPreviewPopup keeps the profile and config pointers, paints every control on a black
 * brush, and builds each button's line from its assignment kind plus a name looked up in the
 * config. CBorvantaPreviewPopup's OnInitDialog runs BindItems first, which gathers the lines and
 * stage entries and pushes the stages into the skin's tiles. It then writes the lines into the
 * text items, and only after that runs the base initialisation and centres the window.
 */
#include "configurator/PreviewPopup.h"

#include "configurator/AssignmentText.h"
#include "configurator/DPIStagesPopup.h"
#include "configurator/PopupBox.h"
#include "gui/DPIStageWindow.h"
#include "gui/LangTable.h"
#include "gui/TextItem.h"
#include "model/ButtonAssignment.h"
#include "model/IMouseConfig.h"
#include "model/IMouseProfile.h"
#include "model/KeyInfo.h"
#include "model/Macro.h"
#include "model/NameLookup.h"

#include <algorithm>

namespace {

// Stages that are not in use show their numbers in grey.
constexpr COLORREF kUnusedStageTextColor = RGB(0x70, 0x70, 0x70);

// Yields the item only when both its id and its recorded type match and the cast succeeds; a
// missing item, a different type or a failed cast all give null.
template <class Item> Item* FindTyped(const CGUIItemList& items, int id, int type) {
    CGUIItem* item = FindGUIItemById(items, id);
    return item != nullptr && item->type == type ? dynamic_cast<Item*>(item) : nullptr;
}

} // namespace

CPreviewPopup::CPreviewPopup(CWnd* parentWnd, IMouseProfile* previewProfile,
                             IMouseConfig* mouseConfig)
    : CGUIPanel(u"PreviewPopup.xml", IDD_WIDE_POPUP, parentWnd), profile(previewProfile),
      config(mouseConfig) {
    EnsureWidePopupTemplate();
}

CPreviewPopup::~CPreviewPopup() = default;

int CPreviewPopup::OnCreate(LPCREATESTRUCTW cs) {
    // Made here, so OnCtlColor hands out null until the window has been created.
    backgroundBrush = std::make_unique<CBrush>(RGB(0, 0, 0));
    return CGUIPanel::OnCreate(cs);
}

HBRUSH CPreviewPopup::OnCtlColor(CDC*, CWnd*, UINT) {
    return backgroundBrush != nullptr ? static_cast<HBRUSH>(*backgroundBrush) : nullptr;
}

BOOL CPreviewPopup::OnCommand(WPARAM wParam, LPARAM lParam) {
    // Control notifications carry the control's window in lParam; commands from a menu or key
    // carry none and so match no item.
    const CGUIItem* item = FindGUIItemByHwnd(items, reinterpret_cast<HWND>(lParam));
    if (item == nullptr) {
        // Escape and closing come without a skin item; they end the popup only when its skin
        // gave no close item, which would otherwise leave it open for good.
        if (LOWORD(wParam) == IDCANCEL &&
            FindGUIItemById(items, BUTTON_POPUP_PREVIEW_OK) == nullptr) {
            EndDialog(IDCANCEL);
        }
        return FALSE;
    }
    if (item->id == BUTTON_POPUP_PREVIEW_OK) {
        // The skin's OK item closes the popup like a cancel, since a preview has nothing to apply.
        OnCancel();
    }
    return FALSE;
}

// Builds "<translated kind>: <detail>" for one button, e.g. a macro found by its identifier and
// named Copy gives the kind text, then ": Copy". Without a profile the line is empty.
CString CPreviewPopup::AssignmentLine(LONG button) const {
    if (profile == nullptr) {
        return CString();
    }
    ButtonAssignment assignment;
    profile->GetButtonAssignment(assignment, button);
    // A button never set has no text: an empty line. A stage button names its stage, a kind
    // the window does not know says so.
    const CString kindText = AssignmentKindText(assignment);
    CString line = kindText.IsEmpty() ? CString() : TranslateText(kindText.GetString());

    CString detail;
    switch (assignment.kind) {
    case ASSIGNMENT_SINGLE_KEY:
        // A scan code of zero leaves nothing to name, so the line is the kind text alone.
        if (assignment.GetScanCode() != 0) {
            GetKeyDisplayName(assignment.GetVirtualKey(), detail, assignment.GetScanCode(),
                              (assignment.GetKeyFlags() & SINGLE_KEY_EXTENDED) != 0);
        }
        break;
    case ASSIGNMENT_MACRO:
    case ASSIGNMENT_MACRO_NAME:
        if (config != nullptr) {
            const CString name = assignment.GetName();
            // The identifier kind looks the macro up by GUID, the name kind by the first exact
            // name match; no match leaves the detail empty.
            const CMacro* macro = assignment.kind == ASSIGNMENT_MACRO
                                      ? config->FindMacroByGuid(assignment.GetGuid(), nullptr)
                                      : FindMacroExactFirst(*config, name.GetString());
            if (macro != nullptr) {
                detail = macro->GetName();
            }
        }
        break;
    case ASSIGNMENT_PROFILE:
    case ASSIGNMENT_PROFILE_NAME:
        if (config != nullptr) {
            const CString name = assignment.GetName();
            const IMouseProfile* named = assignment.kind == ASSIGNMENT_PROFILE
                                             ? config->FindProfileByGuid(assignment.GetGuid())
                                             : FindProfileExactFirst(*config, name.GetString());
            // A found profile with a null name adds no detail.
            if (named != nullptr && named->GetName() != nullptr) {
                detail = named->GetName();
            }
        }
        break;
    default:
        break;
    }
    // With an empty kind text but a found detail, the line starts with the colon.
    if (!detail.IsEmpty()) {
        line += u": ";
        line += detail;
    }
    return line;
}

CBorvantaPreviewPopup::~CBorvantaPreviewPopup() = default;

void CBorvantaPreviewPopup::BindItems() {
    // Emptied first, so a second call rebuilds the lines and stages instead of appending to them.
    lines.RemoveAll();
    stages.clear();
    if (profile != nullptr) {
        for (LONG button = BUTTON_FIRST; button <= BUTTON_LAST; ++button) {
            lines.Add(AssignmentLine(button));
        }
        // Every slot up to the capacity gets an entry, and only the first count are in use:
        // capacity 5 and count 3 give stages 1 to 3 enabled, and 4 and 5 grey.
        const UINT capacity = profile->GetStageCapacity();
        const UINT count = profile->GetStageCount();
        for (UINT i = 0; i < capacity; ++i) {
            // The profile's stage getters are numbered from 1, the entries from 0.
            const auto stage = static_cast<LONG>(i + 1);
            DpiStageEntry entry;
            entry.dpi = profile->GetStageDpi(stage);
            entry.dpiX = profile->GetStageDpiX(stage);
            entry.dpiY = profile->GetStageDpiY(stage);
            entry.separateXY = profile->GetStageSeparateXY(stage);
            entry.enabled = i < count ? 1 : 0;
            entry.selected = 0;
            stages.push_back(entry);
        }
    }
    for (int i = 0; i < kStageWindowCount; ++i) {
        CDPIStageWindow* tile =
            FindTyped<CDPIStageWindow>(items, DPISTAGEWINDOW_01 + i, GUIITEM_DPISTAGEWINDOW);
        // A missing tile is stored as null, so no pointer from an earlier binding survives.
        stageWindows[i] = tile;
        if (tile == nullptr) {
            continue;
        }
        // A tile's heading comes from its skin's HEADING text (a language key) unless set.
        if (tile->GetHeading().IsEmpty()) {
            tile->SetText(tile->GetAreaText(CDPIStageWindow::AREA_HEADING).GetString());
        }
        // The preview only shows: no tile takes a click.
        tile->clickable = 0;
        tile->selected = 0;
        if (static_cast<size_t>(i) < stages.size()) {
            const DpiStageEntry& entry = stages[static_cast<size_t>(i)];
            tile->twoAxis = entry.separateXY != 0 ? 1 : 0;
            tile->value = static_cast<int>(entry.dpi);
            tile->xValue = static_cast<int>(entry.dpiX);
            tile->yValue = static_cast<int>(entry.dpiY);
            // A stage in use is drawn in colour 0; an unused one in grey.
            tile->textColor = entry.enabled != 0 ? 0 : kUnusedStageTextColor;
            tile->ready = 1;
        } else {
            tile->ready = 0; // the profile has no such stage
        }
        // Before the tile has a window only its fields are set; enabling and repainting wait for
        // the window.
        if (tile->m_hWnd != nullptr) {
            const bool enabled = static_cast<size_t>(i) < stages.size() &&
                                 stages[static_cast<size_t>(i)].enabled != 0;
            tile->EnableWindow(enabled ? TRUE : FALSE);
            tile->Invalidate();
        }
    }
}

BOOL CBorvantaPreviewPopup::OnInitDialog() {
    BindItems();
    for (int i = 0; i < kLineCount; ++i) {
        CTextItem* text = FindTyped<CTextItem>(items, TEXT_PREVIEW_01 + i, GUIITEM_TEXTITEM);
        // Text items beyond the number of lines, and every item when there is no profile, keep the
        // text the skin gave them.
        if (text != nullptr && i < lines.GetSize()) {
            text->SetText(lines.GetAt(i).GetString());
        }
    }
    const BOOL result = CGUIPanel::OnInitDialog();
    CenterWindow();
    return result;
}

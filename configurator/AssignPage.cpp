// The button assignment page: the eleven assignment drop-downs and their sub-menus. Every
// choice becomes a button assignment of the active profile; afterwards at least one button
// must keep the primary click.

#include "configurator/BorvantaAppDlg.h"

#include "configurator/AssignmentText.h"
#include "configurator/BorvantaWarningDlg.h"
#include "configurator/EntryRef.h"
#include "configurator/PopupBoxSingleKeyEntry.h"
#include "gui/DropdownListItem.h"
#include "gui/ListPanelItem.h"
#include "model/IMouseConfig.h"
#include "model/KeyInfo.h"
#include "model/Macro.h"
#include "model/NameLookup.h"
#include "model/NameTables.h"

#include <functional>
#include <utility>

namespace {

// The drop-down of each button, by the button's skin item id.
constexpr std::pair<ButtonId, int> kButtonDropdowns[] = {
    {1, BUTTON_ASSNLEFTCLICK},  {2, BUTTON_ASSNRIGHTCLICK},  {3, BUTTON_ASSNSCROLLBUTTON},
    {4, BUTTON_ASSNLSIDEREAR},  {5, BUTTON_ASSNLSIDEFRONT},  {6, BUTTON_ASSNRSIDEREAR},
    {7, BUTTON_ASSNRSIDEFRONT}, {8, BUTTON_ASSNCENTREFRONT}, {9, BUTTON_ASSNCENTREREAR},
    {10, BUTTON_ASSNSCROLLUP},  {11, BUTTON_ASSNSCROLLDOWN},
};

// Only ids in the closed range from the left-click field's id to the centre-rear field's id count
// here. The test rests on how those ids are numbered, not on kButtonDropdowns.
bool IsAssignmentDropdownId(int id) {
    return id >= BUTTON_ASSNLEFTCLICK && id <= BUTTON_ASSNCENTREREAR;
}

// What the entry chosen in a sub-menu stands for, by its place (two entries may read the
// same), when it is the one the field shows; else null (nothing was chosen there).
template <class Ref>
auto SubmenuChoice(const IMouseConfig& config, const CListPanelItem* submenu,
                   const std::vector<Ref>& refs, const CString& subText) {
    // A missing sub-menu gives index -1, which the test below treats as nothing chosen.
    const int index = submenu != nullptr ? submenu->FindCurrentEntry() : -1;
    // Three things must hold. The field must show a sub-text. The index must lie inside refs,
    // which RefreshAssignSubmenus fills in the same order as the sub-menu's entries. The entry at
    // that place must read what the field shows. For example, with three refs and FindCurrentEntry
    // giving 3, the index is out of range and the result is null.
    const bool shown = !subText.IsEmpty() && index >= 0 &&
                       static_cast<size_t>(index) < refs.size() &&
                       submenu->GetEntryText(index) == subText;
    // The chosen place is turned back into an object of the configuration through its ref; the
    // callers treat a null result as an item that went away since the list was filled.
    return shown ? refs[static_cast<size_t>(index)].Find(config) : nullptr;
}

} // namespace

// A name-based profile or macro assignment counts for the profile or macro entry and is resolved
// by exact name. Otherwise the kinds must be equal. Whenever nothing resolves, the result is an
// empty text and the entry shows no sub-text.
CString AssignmentSubText(IMouseConfig& config, const ButtonAssignment& current,
                          AssignmentKind entryKind) {
    // A profile kept by name shows the profile that the exact-name lookup finds first. When no
    // profile has that name, the field shows no sub-text.
    if (current.kind == ASSIGNMENT_PROFILE_NAME && entryKind == ASSIGNMENT_PROFILE) {
        IMouseProfile* profile = FindProfileExactFirst(config, current.GetName().GetString());
        return profile != nullptr ? CString(profile->GetName()) : CString();
    }
    if (current.kind == ASSIGNMENT_MACRO_NAME && entryKind == ASSIGNMENT_MACRO) {
        CMacro* macro = FindMacroExactFirst(config, current.GetName().GetString());
        return macro != nullptr ? MacroShownName(*macro) : CString();
    }
    // Any other pairing shows no sub-text, e.g. a single-key assignment looked at for the macro
    // entry.
    if (current.kind != entryKind) {
        return CString();
    }
    switch (current.kind) {
    case ASSIGNMENT_SINGLE_KEY: {
        CString name;
        // A scan code of 0 leaves the name empty, so the single-key entry shows no key.
        if (current.GetScanCode() != 0) {
            GetKeyDisplayName(current.GetVirtualKey(), name, current.GetScanCode(),
                              (current.GetKeyFlags() & SINGLE_KEY_EXTENDED) != 0);
        }
        return name;
    }
    case ASSIGNMENT_MACRO: {
        // A GUID-based macro is looked up by GUID; a GUID that finds no macro gives an empty text.
        CMacro* macro = config.FindMacroByGuid(current.GetGuid(), nullptr);
        return macro != nullptr ? MacroShownName(*macro) : CString();
    }
    case ASSIGNMENT_PROFILE: {
        IMouseProfile* profile = config.FindProfileByGuid(current.GetGuid());
        return profile != nullptr ? CString(profile->GetName()) : CString();
    }
    default:
        return CString();
    }
}

// Rebuilds buttonItems from kButtonDropdowns. A skin that lacks a field, or has an item of that id
// of another type, leaves that button out, so every later loop over buttonItems skips it. It needs
// the assign page's skin loaded; InitDialogState calls it before InitPages fills the fields.
void CBorvantaAppDlg::MapButtonItems() {
    buttonItems.clear();
    for (const auto& [button, id] : kButtonDropdowns) {
        CGUIItem* item = FindGUIItemById(assignPage, id);
        if (item != nullptr && item->type == GUIITEM_DROPDOWNLIST) {
            // The item's type tag and the cast must both agree before the field is taken.
            if (auto* dropdown = dynamic_cast<CDropdownListItem*>(item)) {
                buttonItems[button] = dropdown;
            }
        }
    }
}

// Filling and updating are the same work: the fields are always rebuilt from the configuration.
void CBorvantaAppDlg::FillAssignmentLists() {
    UpdateAssignmentLists();
}

void CBorvantaAppDlg::UpdateAssignmentLists() {
    // Without a configuration or an active profile the fields are left as they are.
    IMouseProfile* active = config != nullptr ? config->GetActiveProfile() : nullptr;
    if (active == nullptr) {
        return;
    }
    for (const auto& [button, dropdown] : buttonItems) {
        dropdown->ResetContent();
        // A button never set shows an empty field rather than the text of an earlier profile.
        dropdown->currentText.Empty();
        // Both texts are cleared so a field whose current assignment matches no entry falls
        // through to the text set below.
        dropdown->currentSubText.Empty();

        CStringArray keys;
        // The entries offered depend on the profile and on the button.
        active->GetAllowedAssignmentNames(keys, button);
        ButtonAssignment current;
        config->GetButtonAssignment(current, button, nullptr);
        for (INT_PTR i = 0; i < keys.GetSize(); ++i) {
            const CString& key = keys[i];
            const AssignmentKind kind = FindAssignmentKindId(key.GetString());
            // Only the profile and macro entries open a sub-menu; every other entry carries none.
            CListPanelItem* subMenu = kind == ASSIGNMENT_PROFILE ? profileSubmenu
                                      : kind == ASSIGNMENT_MACRO ? macroSubmenu
                                                                 : nullptr;
            const int index = dropdown->AddString(key.GetString(), subMenu);
            // A name-based assignment selects the same entry as a GUID-based one of that family.
            const bool matches =
                current.kind == kind ||
                (current.kind == ASSIGNMENT_PROFILE_NAME && kind == ASSIGNMENT_PROFILE) ||
                (current.kind == ASSIGNMENT_MACRO_NAME && kind == ASSIGNMENT_MACRO);
            if (matches) {
                const CString subText = AssignmentSubText(*config, current, kind);
                // If several entries match, each SetCurSel overwrites the one before, so the last
                // matching entry stays selected.
                dropdown->SetCurSel(index, subText.GetString());
            }
        }
        // An assignment the field does not offer (the mouse holds a sensitivity stage, or a
        // function the window does not know) is shown as what it is; choosing an entry then
        // replaces it like any other.
        if (dropdown->currentText.IsEmpty()) {
            // The index -1 marks no entry as selected while the field still shows the assignment's
            // own text.
            dropdown->currentText = AssignmentKindText(current);
            dropdown->currentIndex = -1;
        }
        // Each field is repainted with its new content.
        dropdown->Invalidate(TRUE);
    }
}

// Rebuilds both sub-menus together with the parallel ref lists, in the same order. SubmenuChoice
// maps an entry's place to a ref by index, so the two lists must stay in step.
void CBorvantaAppDlg::RefreshAssignSubmenus() {
    if (macroSubmenu != nullptr) {
        DropdownEntryList macros;
        macroSubmenuEntries.clear();
        // A null macro is skipped in both lists at once, so the places still line up.
        for (INT i = 0; i < config->GetMacroCount(); ++i) {
            if (CMacro* macro = config->GetMacro(i, nullptr)) {
                macros.push_back(DropdownEntry{MacroShownName(*macro), nullptr});
                macroSubmenuEntries.emplace_back(*macro);
            }
        }
        macroSubmenu->SetEntries(macros);
    }
    if (profileSubmenu != nullptr) {
        DropdownEntryList profiles;
        profileSubmenuEntries.clear();
        for (INT i = 0; i < config->GetProfileCount(); ++i) {
            if (IMouseProfile* profile = config->GetProfile(i)) {
                profiles.push_back(DropdownEntry{CString(profile->GetName()), nullptr});
                profileSubmenuEntries.emplace_back(*profile);
            }
        }
        profileSubmenu->SetEntries(profiles);
    }
}

// Wired to the drop-down opening message, so an assignment field's sub-menus list the macros and
// profiles as they are at that moment. Other drop-downs leave them alone.
LRESULT CBorvantaAppDlg::OnAssignmentListEvent(WPARAM /*wParam*/, LPARAM lParam) {
    const CGUIItem* item = FindCommandItem(reinterpret_cast<HWND>(lParam));
    if (item != nullptr && item->type == GUIITEM_DROPDOWNLIST && IsAssignmentDropdownId(item->id)) {
        RefreshAssignSubmenus();
    }
    return 0;
}

// Handles a choice in any drop-down. Only assignment fields change the configuration here.
LRESULT CBorvantaAppDlg::OnAssignmentSelected(WPARAM /*wParam*/, LPARAM lParam) {
    CGUIItem* item = FindCommandItem(reinterpret_cast<HWND>(lParam));
    if (item == nullptr || item->type != GUIITEM_DROPDOWNLIST) {
        return 0;
    }
    if (IsAssignmentDropdownId(item->id)) {
        // The field is matched against buttonItems. A field that is not mapped there changes
        // nothing and marks nothing pending.
        auto* dropdown = dynamic_cast<CDropdownListItem*>(item);
        for (const auto& [button, field] : buttonItems) {
            if (field == dropdown) {
                ApplyAssignmentChoice(dropdown, this, button);
                // The buttons section is marked pending once a mapped field reports a choice.
                MarkPending(PENDING_BUTTONS);
                break;
            }
        }
    }
    // The macro list of the macros page (LIST_GLOBALMACROLIST) is handled by that page.
    Invalidate(TRUE);
    return 0;
}

// Writes the assignment and then asks whether a button still has the click. If none does, the
// warning shows and the previous assignment is written back. The fields are redrawn from the
// configuration either way, so a refused choice visibly snaps back.
void CBorvantaAppDlg::StoreAssignment(ButtonId button, const ButtonAssignment& assignment,
                                      const ButtonAssignment& previous) {
    config->SetButtonAssignment(button, assignment, nullptr);
    if (!CheckClickAssigned()) {
        config->SetButtonAssignment(button, previous, nullptr);
    }
    UpdateAssignmentLists();
}

// Turns the field's selected entry into a button assignment of the active profile.
void CBorvantaAppDlg::ApplyAssignmentChoice(CDropdownListItem* dropdown, CWnd* owner,
                                            ButtonId button) {
    if (dropdown == nullptr || config->GetActiveProfile() == nullptr) {
        return;
    }
    CString subText;
    // An index below 0 means nothing is selected, and nothing is stored.
    const int index = dropdown->GetCurSelAndSubText(subText);
    if (index < 0) {
        return;
    }
    const AssignmentKind kind = FindAssignmentKindId(dropdown->GetText(index).GetString());
    ButtonAssignment previous;
    // The previous assignment is read before anything changes, so every cancelled or refused path
    // below can restore it.
    config->GetButtonAssignment(previous, button, nullptr);

    switch (kind) {
    case ASSIGNMENT_SINGLE_KEY: {
        // The key is asked for only when the button may give up its current function.
        config->SetButtonAssignment(button, ButtonAssignment::Of(ASSIGNMENT_SINGLE_KEY), nullptr);
        if (!CheckClickAssigned()) {
            config->SetButtonAssignment(button, previous, nullptr);
            UpdateAssignmentLists();
            return;
        }
        SingleKeyResult key;
        CPopupBoxSingleKeyEntry popup(owner, &key);
        // The popup's result is not looked at; only the key it filled in decides.
        popup.DoModal();
        // No key, or a key without a scan code (nothing the mouse could send): the choice is
        // cancelled and the previous assignment comes back.
        if (key.keyName.IsEmpty() || key.scanCode == 0) {
            config->SetButtonAssignment(button, previous, nullptr);
            UpdateAssignmentLists();
            return;
        }
        // The field shows the key name before StoreAssignment refreshes every field from the
        // configuration.
        dropdown->SetCurSel(index, key.keyName.GetString());
        StoreAssignment(
            button, ButtonAssignment::SingleKey(key.scanCode, key.virtualKey, key.flags), previous);
        return;
    }
    case ASSIGNMENT_MACRO: {
        CMacro* macro = SubmenuChoice(*config, macroSubmenu, macroSubmenuEntries, subText);
        if (macro == nullptr) {
            return; // the macro went away meanwhile: nothing is stored
        }
        // A macro without a GUID is stored by its name, which AssignmentSubText later resolves by
        // exact name.
        const GUID guid = macro->GetGuid();
        StoreAssignment(button,
                        guid == GUID_NULL
                            ? ButtonAssignment::WithName(ASSIGNMENT_MACRO_NAME, macro->GetName())
                            : ButtonAssignment::WithGuid(ASSIGNMENT_MACRO, guid),
                        previous);
        return;
    }
    case ASSIGNMENT_PROFILE: {
        IMouseProfile* profile =
            SubmenuChoice(*config, profileSubmenu, profileSubmenuEntries, subText);
        if (profile == nullptr) {
            return;
        }
        GUID guid{};
        profile->GetGuid(guid);
        // As for macros, a profile without a GUID is stored by name.
        StoreAssignment(button,
                        guid == GUID_NULL ? ButtonAssignment::WithName(ASSIGNMENT_PROFILE_NAME,
                                                                       profile->GetName())
                                          : ButtonAssignment::WithGuid(ASSIGNMENT_PROFILE, guid),
                        previous);
        return;
    }
    default:
        // Every other kind is stored through Of(kind) with no further data, still under the click
        // check.
        StoreAssignment(button, ButtonAssignment::Of(kind), previous);
        return;
    }
}

// Returns true when the configuration has a click assignment. Otherwise it shows the warning popup
// modally and returns false, and the caller must put the earlier assignment back.
bool CBorvantaAppDlg::CheckClickAssigned() {
    if (config->HasClickAssignment(nullptr)) {
        return true;
    }
    CBorvantaWarningDlg warning(this, u"NoClickPopup.xml");
    warning.DoModal();
    return false;
}

// Goes through every profile and every mapped button, and gives each matching assignment the
// button's default. It writes to the profiles directly, without the click check, and then redraws
// the fields.
void CBorvantaAppDlg::ResetAssignmentsWhere(
    const std::function<bool(const ButtonAssignment&)>& matches) {
    for (INT i = 0; i < config->GetProfileCount(); ++i) {
        IMouseProfile* profile = config->GetProfile(i);
        for (const auto& entry : buttonItems) {
            const ButtonId button = entry.first;
            ButtonAssignment current;
            profile->GetButtonAssignment(current, button);
            if (matches(current)) {
                profile->SetButtonAssignment(button, GetDefaultAssignment(button));
            }
        }
    }
    UpdateAssignmentLists();
}

// Resets every button of every profile that points at target, either by its GUID or by a name that
// resolves exactly to it.
void CBorvantaAppDlg::ResetAssignmentsOfProfile(IMouseProfile* target) {
    if (target == nullptr) {
        return;
    }
    GUID guid{};
    target->GetGuid(guid);
    // The lambda holds guid and target by reference; it runs only inside ResetAssignmentsWhere,
    // while both still exist. A GUID match requires a non-null GUID, so a profile without a GUID
    // is matched by name alone.
    ResetAssignmentsWhere([&](const ButtonAssignment& current) {
        // A name resolves to the profile of exactly that name when there is one, so two
        // profiles whose names differ only in case keep their own buttons.
        return (current.kind == ASSIGNMENT_PROFILE && guid != GUID_NULL &&
                current.GetGuid() == guid) ||
               (current.kind == ASSIGNMENT_PROFILE_NAME &&
                FindProfileExactFirst(*config, current.GetName().GetString()) == target);
    });
}

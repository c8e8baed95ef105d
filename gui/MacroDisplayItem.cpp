/*
 * Implements a skinned list control that records, shows and edits a macro: a sequence of key,
 * mouse-button and delay events held in events, one row per event at the same index. While
 * recording, raw keyboard and mouse input arrives as WM_INPUT; each accepted press or release is
 * appended after a delay event, and the held keys and buttons are tracked so that a release
 * without a recorded press is dropped and unreleased presses are trimmed when recording stops.
 * Each row's item data is its kind, which picks the icon; its text comes from EventText. A
 * right-click menu and in-place label editing change the events, and the parent window is sent
 * messages on a change, on a full list and for a key edit.
 */
#include "gui/MacroDisplayItem.h"

#include "gui/BitmapBtn.h"
#include "gui/BitmapCut.h"
#include "gui/FontItem.h"
#include "gui/LangTable.h"
#include "gui/ListPanelItem.h"
#include "gui/RawInputDevices.h"
#include "gui/VScrollBar.h"
#include "gui/WidgetMessages.h"
#include "platform/base/WideChar.h"
#include "platform/framework/CDC.h"
#include "platform/gdi/Gdi.h"
#include "platform/ui/Clock.h"
#include "platform/ui/ScrollBar.h"

#include <algorithm>
#include <cstdlib>

namespace {

// A brush is created and freed for each fill; used for the backgrounds, the border line and the
// cells.
void FillColour(HDC dc, const RECT& box, COLORREF colour) {
    HBRUSH brush = ::CreateSolidBrush(colour);
    ::FillRect(dc, &box, brush);
    ::DeleteObject(brush);
}

// The keys that move between rows, which PreTranslateMessage passes to the list when not
// recording.
bool IsRowNavigationKey(WPARAM vk) {
    return vk == VK_UP || vk == VK_DOWN || vk == VK_PRIOR || vk == VK_NEXT || vk == VK_HOME ||
           vk == VK_END;
}

// The row kind stored as a row's item data: the low byte of a key's flags is its direction. Every
// other type, unknown ones included, counts as a delay.
int RowKindOf(const MacroEvent& event) {
    switch (event.type) {
    case MACRO_EVENT_KEY:
        return (event.flags & 0xFF) == MACRO_KEY_RELEASE ? MACROROW_KEYUP : MACROROW_KEYDOWN;
    case MACRO_EVENT_MOUSE_BUTTON:
        return MACROROW_MOUSE;
    default:
        return MACROROW_DELAY;
    }
}

// Button codes 1 to kLastNamedButton index kButtonKeys; EventText never reads index 0, since code
// 0 takes its unnamed-button branch.
constexpr int kLastNamedButton = 7;
constexpr const char16_t* kButtonKeys[] = {u"<null>",   u"$LeftButton", u"$RightButton",
                                           u"$Wheel",   u"$Button4",    u"$Button5",
                                           u"$Button6", u"$Button7"};

} // namespace

// The raw mouse button table is filled here, before any WM_INPUT is looked up through it.
CMacroDisplayItem::CMacroDisplayItem(int maxEvents, bool isReadOnly)
    : maxEventCount(maxEvents), readOnly(isReadOnly) {
    type = GUIITEM_MACRODISPLAY;
    FillRawMouseButtonTable();
}

// A recording still in progress unregisters raw input before the window goes; the bar's window is
// destroyed before the list's, and the image list last.
CMacroDisplayItem::~CMacroDisplayItem() {
    if (recording) {
        TheRawInputDevices().Unregister();
    }
    if (m_scrollBar && m_scrollBar->GetSafeHwnd() != nullptr) {
        m_scrollBar->DestroyWindow();
    }
    m_scrollBar.reset();
    if (m_hWnd != nullptr) {
        DestroyWindow();
    }
    if (m_imageList != nullptr) {
        ImageList_Destroy(m_imageList);
    }
}

// Takes ownership of bar, which may be null, and creates the list in the area minus the bar's
// width, then the bar in the strip to its right. The row step is the font's positive height plus
// one, otherwise 16: a 14-pixel font gives 15. With a bar, the result is the bar's creation
// result, so the call can fail after the list was created.
BOOL CMacroDisplayItem::SetScrollBar(CVScrollBar* bar, const RECT& area, CWnd* parentWnd,
                                     UINT controlId) {
    m_scrollBar.reset(bar);
    const int barWidth = bar != nullptr ? bar->barWidth : 0;
    RECT listRect = area;
    listRect.right -= barWidth;
    const BOOL created = Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL |
                                    LVS_EDITLABELS | LVS_NOCOLUMNHEADER,
                                listRect, parentWnd, controlId);
    if (!created) {
        return FALSE;
    }
    hwnd = m_hWnd;
    parent = parentWnd;
    m_imageList = ImageList_Create(28, 18, ILC_COLOR4, 10, 10);
    SetImageList(m_imageList, LVSIL_SMALL);
    SetTextColor(textColor);
    LOGFONTW logFont{};
    CFont* font = fontItem != nullptr ? static_cast<CFont*>(fontItem) : GetFont();
    rowStep = font != nullptr && font->GetLogFont(&logFont) != 0 && logFont.lfHeight > 0
                  ? static_cast<int>(logFont.lfHeight) + 1
                  : 16;
    BOOL result = created;
    if (bar != nullptr) {
        const RECT barRect{listRect.right, area.top, area.right, area.bottom};
        result = bar->Create(u"", WS_CHILD | WS_VISIBLE | WS_GROUP | SS_NOTIFY, barRect, parentWnd,
                             kScrollBarId);
        bar->backgroundColor = backgroundColor;
        bar->borderColor = borderColor;
        bar->borderWidth = borderWidth;
    }
    Invalidate();
    return result;
}

// The window that goes with the list: the bar's, or null without one.
HWND CMacroDisplayItem::GetCompanionWindow() const {
    return m_scrollBar ? m_scrollBar->GetSafeHwnd() : nullptr;
}

// Each given bitmap is copied whole into m_images under its parameter's position 0 to 5; a null
// one leaves the image already held at that key. Positions 2 to 5 are the keys ImageKey gives
// delay and mouse rows, and key rows use their row kind as the key.
void CMacroDisplayItem::SetBitmaps(HBITMAP keyDown, HBITMAP keyUp, HBITMAP delay,
                                   HBITMAP delaySelected, HBITMAP mouse, HBITMAP mouseSelected) {
    const HBITMAP sources[] = {keyDown, keyUp, delay, delaySelected, mouse, mouseSelected};
    for (int key = 0; key < 6; ++key) {
        HBITMAP source = sources[key];
        if (source == nullptr) {
            continue;
        }
        const SIZE size = BitmapSize(source);
        auto copy = std::make_unique<CBitmap>();
        CutBitmapSection(*copy, m_hWnd, source, 0, 0, size.cx, size.cy);
        m_images[key] = std::move(copy);
    }
}

// Each new id gets the next list column index in the order added. Fails on -1, on an id already
// added or once kMaxColumns columns exist.
bool CMacroDisplayItem::AddColumn(int columnId, int columnType, int format, int width) {
    if (columnId == -1 || columnType == -1 || columns.count(columnId) != 0 ||
        static_cast<int>(columns.size()) >= kMaxColumns) {
        return false;
    }
    const int index = static_cast<int>(columns.size());
    columns[columnId] = MacroColumn{columnType, index, format};
    InsertColumn(index, u"", format, width);
    return true;
}

// An unknown id yields a default-constructed MacroColumn.
MacroColumn CMacroDisplayItem::GetColumn(int columnId) const {
    const auto it = columns.find(columnId);
    return it == columns.end() ? MacroColumn{} : it->second;
}

// Starting remembers where this recording's events begin, forgets held keys and buttons and
// registers raw input for this window; stopping unregisters and trims the unreleased end. Returns
// the new state.
bool CMacroDisplayItem::ToggleRecording() {
    recording = !recording;
    CRawInputDevices& devices = TheRawInputDevices();
    if (recording) {
        m_recordedFrom = events.size();
        m_heldKeys.clear();
        m_heldButtons.clear();
        devices.AddUsage(6);
        devices.AddUsage(2);
        devices.Register(m_hWnd);
    } else {
        devices.Unregister();
        DropUnreleasedEnd();
    }
    return recording;
}

void CMacroDisplayItem::DropUnreleasedEnd() {
    // A recording ends with the click that stops it (its press can arrive before the pointer
    // is seen over the stop button, its release after recording stopped) or with keys still
    // held: a press at the end has no release, and played back it would hold its key or
    // button down. Such presses go, with the delays behind and between them (only events of
    // this recording).
    bool dropped = false;
    // Only events from m_recordedFrom on are removed, from the back, and the first event that is
    // neither a delay nor a press stops it. Example: key A down, delay, A up, delay, left button
    // down loses its last two events and ends with the release.
    while (events.size() > m_recordedFrom) {
        const MacroEvent& last = events.back();
        const bool press =
            (last.type == MACRO_EVENT_KEY && (last.flags & 0xFF) != MACRO_KEY_RELEASE) ||
            (last.type == MACRO_EVENT_MOUSE_BUTTON && (last.flags & 0xFF) != MACRO_BUTTON_RELEASE);
        if (last.type != MACRO_EVENT_DELAY && !press) {
            break;
        }
        events.pop_back();
        // Rows and events share indices, so the row at the new size is the one that belonged to
        // the popped event.
        DeleteItem(static_cast<int>(events.size()));
        dropped = true;
    }
    if (dropped) {
        UpdateScrollBar();
        Invalidate();
    }
}

void CMacroDisplayItem::ClearEvents() {
    events.clear();
    DeleteAllItems();
}

// Refused while recording or for null. Each event is added as a row at the end without its own
// redraw, and the result says whether any row exists afterwards.
bool CMacroDisplayItem::SetEvents(const std::vector<MacroEvent>* newEvents) {
    if (newEvents == nullptr || recording) {
        return false;
    }
    const std::vector<MacroEvent> copy = *newEvents; // the caller may pass our own vector
    ClearEvents();
    for (const MacroEvent& event : copy) {
        AddEventRow(event, false, -1);
    }
    Invalidate();
    return GetItemCount() > 0;
}

// Replaces by deleting the row and event and inserting the new event at the same index, so the row
// kind may change; the parent is told even when the insertion fails.
bool CMacroDisplayItem::ReplaceEvent(int index, MacroEvent event) {
    if (index < 0 || index >= static_cast<int>(events.size())) {
        // An index equal to the count names no event: nothing to replace.
        return false;
    }
    if (!DeleteItem(index)) {
        return false;
    }
    events.erase(events.begin() + index);
    const bool added = AddEventRow(event, true, index);
    NotifyParent(WM_MACRODISPLAY_CHANGED);
    Invalidate();
    return added;
}

// Counts events against maxEventCount; the raw input handler records nothing more while this
// holds.
bool CMacroDisplayItem::IsFull() const {
    return static_cast<int>(events.size()) >= maxEventCount;
}

bool CMacroDisplayItem::AddEventRow(MacroEvent event, bool redraw, int index) {
    switch (event.type) {
    case MACRO_EVENT_KEY:
        return AddKeyEventRow(event, redraw, index);
    case MACRO_EVENT_MOUSE_BUTTON:
        return AddMouseEventRow(event, redraw, index);
    case MACRO_EVENT_DELAY:
        return AddDelayEventRow(event, redraw, index);
    default:
        return false;
    }
}

// An index outside 0..count becomes the end. index is set to where the list actually inserted, and
// the event goes into events at that place, clamped to its size, keeping rows and events aligned.
// The description text is set only when that column exists.
bool CMacroDisplayItem::InsertRow(const MacroEvent& event, int kind, bool redraw, int& index) {
    if (index < 0 || index > GetItemCount()) {
        index = GetItemCount();
    }
    LVITEMW item;
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = index;
    item.pszText = const_cast<LPWSTR>(u"");
    item.lParam = kind;
    const auto at =
        static_cast<int>(SendMessage(LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    if (at < 0) {
        return false;
    }
    index = at;
    const MacroColumn text = GetColumn(LCITEM_MCREVENT_DESCRIP);
    if (text.index >= 0) {
        SetItemText(index, text.index, EventText(event).GetString());
    }
    EnsureVisible(index);
    UpdateScrollBar();
    const auto slot = std::min<size_t>(static_cast<size_t>(index), events.size());
    events.insert(events.begin() + static_cast<std::ptrdiff_t>(slot), event);
    if (redraw) {
        Invalidate(FALSE);
    }
    return true;
}

// The parent is told when this row filled the list during a recording.
bool CMacroDisplayItem::AddKeyEventRow(MacroEvent event, bool redraw, int index) {
    if (event.type != MACRO_EVENT_KEY || !InsertRow(event, RowKindOf(event), redraw, index)) {
        return false;
    }
    if (IsFull() && recording) {
        NotifyParent(WM_MACRODISPLAY_FULL);
    }
    return true;
}

bool CMacroDisplayItem::AddMouseEventRow(MacroEvent event, bool redraw, int index) {
    if (event.type != MACRO_EVENT_MOUSE_BUTTON ||
        !InsertRow(event, MACROROW_MOUSE, redraw, index)) {
        return false;
    }
    if (IsFull() && recording) {
        NotifyParent(WM_MACRODISPLAY_FULL);
    }
    return true;
}

// A delay row never sends the full notice.
bool CMacroDisplayItem::AddDelayEventRow(MacroEvent event, bool redraw, int index) {
    return event.type == MACRO_EVENT_DELAY && InsertRow(event, MACROROW_DELAY, redraw, index);
}

// A key event's code holds the virtual key in its high word and the scan code in its low word; its
// flags carry the extended bit.
CString CMacroDisplayItem::EventText(const MacroEvent& event) {
    CString text;
    switch (event.type) {
    case MACRO_EVENT_KEY: {
        const auto code = static_cast<std::uint32_t>(event.code);
        GetKeyDisplayName(static_cast<WORD>(code >> 16), text, static_cast<WORD>(code & 0xFFFF),
                          (event.flags & MACRO_KEY_EXTENDED) != 0);
        break;
    }
    case MACRO_EVENT_MOUSE_BUTTON: {
        if (event.code < 1 || event.code > kLastNamedButton) {
            // A button without a name of its own, or an event the mouse holds that names no
            // button (its code is kept beside the direction): said so, with its number.
            const auto number = static_cast<unsigned>(
                event.code != 0 ? event.code : static_cast<std::int32_t>(event.flags >> 16));
            text.Format(u"%s (0x%04X)", TranslateText(u"$UnknownMouseEvent").GetString(), number);
            break;
        }
        // A named button's text key is its name plus Up or Down: button 2 released forms
        // "$RightButtonUp", which is then translated.
        CString composed;
        composed.Format(u"%s%s", kButtonKeys[event.code],
                        (event.flags & 0xFF) == MACRO_BUTTON_RELEASE ? u"Up" : u"Down");
        text = TranslateText(composed.GetString());
        break;
    }
    case MACRO_EVENT_DELAY: {
        // Whole milliseconds shown exactly, as seconds with three decimals (a float would
        // round the large ones: 2147483647 ms is 2147483.647 seconds).
        const long long ms = event.code;
        // A negative delay keeps its sign: -1500 is shown as "-1.500 sec delay".
        const long long magnitude = ms < 0 ? -ms : ms;
        text.Format(u"%s%d.%03d %s", ms < 0 ? u"-" : u"", static_cast<int>(magnitude / 1000),
                    static_cast<int>(magnitude % 1000), u"sec delay");
        break;
    }
    default:
        break;
    }
    return text;
}

// Delay and mouse rows have a separate picture when selected; other row kinds are their own image
// key.
int CMacroDisplayItem::ImageKey(int rowKind, bool selected) {
    switch (rowKind) {
    case MACROROW_DELAY:
        return selected ? 3 : 2;
    case MACROROW_MOUSE:
        return selected ? 5 : 4;
    default:
        return rowKind;
    }
}

// A row index selects and focuses that row without clearing others; -1 clears the first selected
// row. Callers clear first so only one row is selected.
void CMacroDisplayItem::SelectRow(int row) {
    if (row >= 0) {
        SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        return;
    }
    const int selected = GetNextItem(-1, LVNI_SELECTED);
    if (selected >= 0) {
        SetItemState(selected, 0, LVIS_SELECTED | LVIS_FOCUSED);
    }
}

// Sent synchronously to the parent window, with the item's id in lParam so one handler can tell
// several lists apart.
void CMacroDisplayItem::NotifyParent(UINT message) {
    HWND parentWnd = m_hWnd != nullptr ? ::GetParent(m_hWnd) : nullptr;
    if (parentWnd != nullptr) {
        ::SendMessageW(parentWnd, message, 0, static_cast<LPARAM>(id));
    }
}

void CMacroDisplayItem::UpdateScrollBar() {
    if (m_scrollBar && m_scrollBar->GetSafeHwnd() != nullptr) {
        m_scrollBar->Update();
    }
}

// Commands are the chosen menu entry's text, compared without case. Inserting a delay adds a
// fixed-delay event after the selected row and selects it; the other commands need a selected row
// that has an event.
void CMacroDisplayItem::ShowContextMenu(const CString& command) {
    const int selected = GetNextItem(-1, LVNI_SELECTED);
    if (_wcsicmp(command.GetString(), u"$InsertDelay") == 0) {
        int at = selected + 1; // row 0 when none is selected
        const MacroEvent delay{MACRO_EVENT_DELAY, fixedDelay,
                               static_cast<std::uint32_t>(fixedDelay)};
        if (AddDelayEventRow(delay, true, at)) {
            SelectRow(-1);
            SelectRow(at);
            NotifyParent(WM_MACRODISPLAY_CHANGED);
        }
        return;
    }
    if (selected < 0 || selected >= static_cast<int>(events.size())) {
        return; // the other commands need a row
    }
    if (_wcsicmp(command.GetString(), u"$Delete") == 0) {
        // Taken before deleting: the next row then moves up to the deleted index.
        const bool hasNext = selected + 1 < GetItemCount();
        SelectRow(-1);
        DeleteItem(selected);
        events.erase(events.begin() + selected);
        if (hasNext) {
            SelectRow(selected); // the row after the deleted one moved up into its place
        }
        Invalidate();
        UpdateScrollBar();
        NotifyParent(WM_MACRODISPLAY_CHANGED);
    } else if (_wcsicmp(command.GetString(), u"$Edit") == 0) {
        const std::int32_t kind = events[static_cast<size_t>(selected)].type;
        if (kind == MACRO_EVENT_KEY) {
            NotifyParent(WM_MACRODISPLAY_EDITEVENT);
        } else if (kind == MACRO_EVENT_DELAY) {
            EditSelectedRow();
        }
    }
}

void CMacroDisplayItem::EditSelectedRow() {
    const int row = GetNextItem(-1, LVNI_SELECTED);
    if (row >= 0) {
        SendMessage(LVM_EDITLABELW, static_cast<WPARAM>(row));
    }
}

// Clears the row's text and turns the label edit into a digits-only box of at most kDelayDigits
// characters filled with the row's milliseconds. labelEditing makes PreTranslateMessage and right
// clicks leave the keys and the row to the edit.
void CMacroDisplayItem::OnBeginLabelEdit() {
    const int row = GetNextItem(-1, LVNI_SELECTED);
    const MacroColumn text = GetColumn(LCITEM_MCREVENT_DESCRIP);
    if (row < 0) {
        return;
    }
    // The edit starts from the row's milliseconds themselves, not from its text read back as
    // seconds, so nothing is rounded on the way.
    const int ms =
        row < static_cast<int>(events.size()) ? events[static_cast<size_t>(row)].code : 0;
    SetItemText(row, text.index, u"");
    HWND edit = reinterpret_cast<HWND>(SendMessage(LVM_GETEDITCONTROL));
    if (edit == nullptr) {
        return;
    }
    labelEditing = true;
    ::SetFocus(edit);
    ::SetWindowLongW(edit, GWL_STYLE,
                     ::GetWindowLongW(edit, GWL_STYLE) | static_cast<LONG>(ES_NUMBER));
    CString value;
    value.Format(u"%d", ms);
    ::SetWindowTextW(edit, value.GetString());
    ::SendMessageW(edit, EM_SETLIMITTEXT, kDelayDigits, 0);
}

// A null text in the notification means cancelled, and the row's text is rebuilt from its event.
// Otherwise the typed number replaces the delay with the flags kept; _wtoi gives 0 for empty text,
// so an empty box and a typed 0 both keep the old delay.
void CMacroDisplayItem::OnEndLabelEdit(bool cancelled) {
    labelEditing = false;
    const int row = GetNextItem(-1, LVNI_SELECTED);
    if (row < 0 || row >= static_cast<int>(events.size())) {
        return;
    }
    SetFocus();
    HWND edit = reinterpret_cast<HWND>(SendMessage(LVM_GETEDITCONTROL));
    WCHAR typed[16]{};
    if (edit != nullptr) {
        ::GetWindowTextW(edit, typed, 16);
    }
    MacroEvent& event = events[static_cast<size_t>(row)];
    if (cancelled) {
        SetItemText(row, GetColumn(LCITEM_MCREVENT_DESCRIP).index, EventText(event).GetString());
        Invalidate();
        return;
    }
    int ms = _wtoi(typed);
    if (ms == 0) {
        ms = event.code; // nothing (or 0) typed: the old delay stays
    }
    const MacroEvent changed{event.type, ms, event.flags};
    event = changed;
    SetItemText(row, GetColumn(LCITEM_MCREVENT_DESCRIP).index, EventText(changed).GetString());
    Invalidate();
    NotifyParent(WM_MACRODISPLAY_CHANGED);
}

// Whether the window excluded from recording is in use, so its click is not recorded: it holds the
// capture, it is a bitmap button with hover set, or the pointer is over it or over one of its
// children.
bool CMacroDisplayItem::ExcludedWindowBusy() const {
    if (excludedWindow == nullptr) {
        return false;
    }
    if (::GetCapture() != nullptr && ::GetCapture() == excludedWindow->GetSafeHwnd()) {
        return true;
    }
    const auto* button = dynamic_cast<const CBitmapBtn*>(excludedWindow);
    if (button != nullptr && button->hover != 0) {
        return true;
    }
    // The pointer is over it now, although the button has not seen it come yet: a click right
    // after a jump of the pointer (the raw report comes before the button's mouse messages).
    POINT pointer{};
    ::GetCursorPos(&pointer);
    const HWND under = ::WindowFromPoint(pointer);
    const HWND excluded = excludedWindow->GetSafeHwnd();
    return under != nullptr && excluded != nullptr &&
           (under == excluded || ::IsChild(excluded, under));
}

// The first event gets no delay in front: the tick is only noted. With ignoreDelays nothing is
// added; with fixedDelays the fixed value is used, a negative one as 0; otherwise the time since
// the last event, capped at kMaxDelay. The unsigned subtraction holds across a wrap of the tick
// count: a last tick 10 before the wrap and now 5 after give 15.
void CMacroDisplayItem::AddDelayEvent() {
    const DWORD now = GetTickCount();
    if (events.empty()) {
        lastTick = now;
        return;
    }
    if (ignoreDelays) {
        return;
    }
    DWORD delay = 0;
    if (fixedDelays) {
        delay = static_cast<DWORD>(std::max(fixedDelay, 0));
    } else {
        delay = std::min<DWORD>(now - lastTick, kMaxDelay);
        lastTick = now;
    }
    AddDelayEventRow(MacroEvent{MACRO_EVENT_DELAY, static_cast<std::int32_t>(delay), delay}, true,
                     -1);
}

// The delay goes in before the event, so unless delays are ignored each recorded event after the
// first follows a delay row.
void CMacroDisplayItem::RecordEvent(const MacroEvent& event) {
    if (!recording) {
        return;
    }
    AddDelayEvent();
    AddEventRow(event, true, -1);
}

// The report's size is read first and then the report; a size below sizeof(RAWINPUT) or a short
// read drops it. Only sizeof(RAWINPUT) bytes are copied into the local report.
void CMacroDisplayItem::OnRawInput(HRAWINPUT input) {
    UINT size = 0;
    if (GetRawInputData(input, RID_INPUT, nullptr, &size, sizeof(RAWINPUTHEADER)) != 0 ||
        size < sizeof(RAWINPUT)) {
        return;
    }
    std::vector<BYTE> buffer(size);
    if (GetRawInputData(input, RID_INPUT, buffer.data(), &size, sizeof(RAWINPUTHEADER)) != size) {
        return;
    }
    RAWINPUT report;
    std::copy_n(buffer.data(), sizeof(RAWINPUT), reinterpret_cast<BYTE*>(&report));
    if (report.header.dwType == RIM_TYPEMOUSE) {
        // A report whose button flags give no button transition is ignored.
        const RawMouseButton transition = LookupRawMouseButton(report.data.mouse.usButtonFlags);
        if (transition.button == 0) {
            return;
        }
        lastMouseButton = transition.button;
        lastMouseDirection = transition.direction;
        // One release per press, as for keys: a button held when recording began (or whose
        // press was not recorded) is released without a record of it.
        const bool release = transition.direction == MACRO_BUTTON_RELEASE;
        if (release && m_heldButtons.erase(transition.button) == 0) {
            return;
        }
        // A full list or a busy excluded window records nothing; a release has already been taken
        // out of the held set above.
        if (!IsFull() && !ExcludedWindowBusy()) {
            if (!release) {
                m_heldButtons.insert(transition.button);
            }
            RecordEvent(MacroEvent{MACRO_EVENT_MOUSE_BUTTON, transition.button,
                                   static_cast<std::uint32_t>(transition.direction)});
        }
    } else if (report.header.dwType == RIM_TYPEKEYBOARD) {
        const RAWKEYBOARD& keyboard = report.data.keyboard;
        if ((keyboard.Flags & RI_KEY_BREAK) == 0 && !events.empty()) {
            const MacroEvent& last = events.back();
            // Only a key follows itself: a mouse button held (its number in the code, 0xFF
            // in the flags) is no key repeating.
            if (last.type == MACRO_EVENT_KEY &&
                (static_cast<std::uint32_t>(last.code) & 0xFFFF) == keyboard.MakeCode &&
                (last.flags & 0xFF) == MACRO_KEY_PRESS) {
                return; // the held key repeating
            }
        }
        // One release per press: a release of a key this recording did not see go down (a
        // key held when recording began, a second release that a tool or a device sent) is
        // not recorded; played back it would release a key the macro never pressed.
        const unsigned key = keyboard.MakeCode | ((keyboard.Flags & RI_KEY_E0) != 0 ? 0x100u : 0u);
        // The held-key set keys on the make code plus 0x100 for E0-prefixed keys, so keys whose
        // make codes differ only by that prefix are told apart.
        if ((keyboard.Flags & RI_KEY_BREAK) != 0 && m_heldKeys.erase(key) == 0) {
            return;
        }
        // KeyInfoFromStored fills keyScratch from the raw report; a key it cannot describe is
        // neither recorded nor, for a press, tracked as held.
        if (KeyInfoFromStored(keyScratch, &keyboard) && !IsFull()) {
            if ((keyboard.Flags & RI_KEY_BREAK) == 0) {
                m_heldKeys.insert(key);
            }
            // Packing: scan code in the low word and virtual key in the high word; direction in
            // the low byte of the flags and the key's flags from bit 8. Scan code 0x1E with
            // virtual key 0x41 gives the code 0x0041001E.
            const auto code = static_cast<std::uint32_t>(keyScratch.scanCode) |
                              (static_cast<std::uint32_t>(keyScratch.virtualKey) << 16);
            const auto flags = static_cast<std::uint32_t>(keyScratch.direction) |
                               (static_cast<std::uint32_t>(keyScratch.flags) << 8);
            RecordEvent(MacroEvent{MACRO_EVENT_KEY, static_cast<std::int32_t>(code), flags});
        }
    }
    UpdateScrollBar();
}

void CMacroDisplayItem::OnScrollRows(int rows) {
    // The list scrolls whole rows: a step shorter than the rows (the font's height against
    // the pictures' 18 pixels) would round one row down to none, so the rows' own height is
    // used when it is larger.
    int step = rowStep;
    RECT first{};
    if (GetItemCount() > 0 && GetItemRect(0, &first, LVIR_BOUNDS)) {
        step = std::max<int>(step, first.bottom - first.top);
    }
    Scroll(CSize(0, rows * step));
    Invalidate();
    UpdateScrollBar();
}

// Hover tracking: with no button down, the list takes the capture as soon as the pointer moves
// over it (when some window is active and the list has a parent) and, once the pointer is over
// another window, clears hoverCapture and releases it. A drag that started elsewhere is left
// alone, and during a drag the capture is not released.
void CMacroDisplayItem::OnMouseMove(UINT flags, CPoint point) {
    CListCtrl::OnMouseMove(flags, point);
    const bool leftDown = (flags & MK_LBUTTON) != 0;
    if (leftDown && !hoverCapture) {
        return;
    }
    if (::GetCapture() != m_hWnd) {
        if (::GetActiveWindow() != nullptr && ::GetParent(m_hWnd) != nullptr) {
            ::SetCapture(m_hWnd);
            hoverCapture = true;
        }
        return;
    }
    POINT screen = point;
    ::ClientToScreen(m_hWnd, &screen);
    if (::WindowFromPoint(screen) != m_hWnd) {
        hoverCapture = false;
        if (!leftDown) {
            ::ReleaseCapture();
        }
    }
}

BOOL CMacroDisplayItem::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == WM_INPUT) {
        // The raw input of the whole desktop reaches the list also while another program is
        // in the foreground; what the user types there is not recorded.
        if (GET_RAWINPUT_CODE_WPARAM(wParam) == RIM_INPUT) {
            OnRawInput(reinterpret_cast<HRAWINPUT>(lParam));
        }
        *result = 0;
        return TRUE;
    }
    if (message == WM_NCCALCSIZE) {
        // No scroll bars of the list's own: the skinned bar beside it does the scrolling.
        ModifyStyle(WS_HSCROLL | WS_VSCROLL, 0);
        *result = 0;
        return TRUE;
    }
    if (message == WM_LIST_SCROLLROWS) {
        OnScrollRows(static_cast<int>(static_cast<LONG_PTR>(wParam)));
        *result = 0;
        return TRUE;
    }
    return CListCtrl::OnWndMsg(message, wParam, lParam, result);
}

// Each 120 units of delta post one line scroll, up for a positive delta; the remainder of a
// partial step posts nothing.
BOOL CMacroDisplayItem::OnMouseWheel(UINT, short delta, CPoint) {
    UpdateScrollBar();
    const int steps = (delta < 0 ? -delta : delta) / 120;
    const WPARAM code = delta > 0 ? SB_LINEUP : SB_LINEDOWN;
    for (int i = 0; i < steps; ++i) {
        PostMessage(WM_VSCROLL, code, 0);
    }
    return TRUE;
}

// Background erasing is done here with the list's colour, and the bar is refreshed with each
// erase.
BOOL CMacroDisplayItem::OnEraseBkgnd(CDC* dc) {
    RECT client{};
    GetClientRect(&client);
    FillColour(dc->GetSafeHdc(), client, backgroundColor);
    UpdateScrollBar();
    return TRUE;
}

// A click on the focused row would start the list's label edit: it is stopped for key and mouse
// rows, so only delay rows can be edited by clicking.
void CMacroDisplayItem::OnLButtonDown(UINT flags, CPoint point) {
    const int row = HitTest(point);
    if (row >= 0 && row < static_cast<int>(events.size()) &&
        (GetItemState(row, LVIS_FOCUSED) & LVIS_FOCUSED) != 0 &&
        events[static_cast<size_t>(row)].type != MACRO_EVENT_DELAY) {
        return; // no in-place editing of key and mouse rows
    }
    CListCtrl::OnLButtonDown(flags, point);
}

// No menu without keyRowMenu, nor while recording or editing a label. The clicked row is selected
// and focused, the menu for its type opens at the click, and the chosen entry's text, or an empty
// text when cancelled, runs as a command; an empty text matches no command.
void CMacroDisplayItem::OnRButtonDown(UINT, CPoint point) {
    if (keyRowMenu == nullptr || recording || labelEditing) {
        return;
    }
    LVHITTESTINFO info;
    info.pt = point;
    const int row = SubItemHitTest(&info);
    if (row < 0 || row >= static_cast<int>(events.size())) {
        return;
    }
    SelectRow(-1);
    SelectRow(row);
    SetFocus();
    CListPanelItem* menu = events[static_cast<size_t>(row)].type == MACRO_EVENT_MOUSE_BUTTON
                               ? mouseRowMenu
                               : keyRowMenu;
    if (menu == nullptr) {
        return;
    }
    const int chosen = menu->ShowPopup(0, this, point.x, point.y);
    ShowContextMenu(chosen >= 0 && chosen < menu->GetCount()
                        ? menu->entries[static_cast<size_t>(chosen)].text
                        : CString());
}

// Outside a label edit, navigation keys for the list pass through when not recording; any other
// key message is turned into keyScratch and is swallowed when KeyInfoFromMessage accepts it.
BOOL CMacroDisplayItem::PreTranslateMessage(MSG* msg) {
    if (labelEditing || msg == nullptr) {
        return CListCtrl::PreTranslateMessage(msg);
    }
    if (msg->message == WM_KEYDOWN && msg->hwnd == m_hWnd && !recording &&
        IsRowNavigationKey(msg->wParam)) {
        return FALSE; // the list moves through its rows
    }
    if (msg->message == WM_KEYDOWN || msg->message == WM_KEYUP) {
        return KeyInfoFromMessage(keyScratch, msg) ? TRUE : FALSE;
    }
    return FALSE;
}

// Handles the start and end of label edits and custom draw: pre-paint fills the background and,
// with a bar, a border line at the right edge; every cell is then drawn by DrawCell with the
// default drawing skipped.
BOOL CMacroDisplayItem::OnNotifyReflect(NMHDR* hdr, LRESULT* result) {
    if (hdr->code == LVN_BEGINLABELEDITW) {
        OnBeginLabelEdit();
        *result = 0;
        return TRUE;
    }
    if (hdr->code == LVN_ENDLABELEDITW) {
        OnEndLabelEdit(reinterpret_cast<const NMLVDISPINFOW*>(hdr)->item.pszText == nullptr);
        *result = 0; // the row text is set here, not by the list
        return TRUE;
    }
    if (hdr->code != NM_CUSTOMDRAW) {
        return FALSE;
    }
    auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(hdr);
    switch (draw->nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
        if (m_scrollBar) {
            RECT client{};
            GetClientRect(&client);
            FillColour(draw->nmcd.hdc, client, backgroundColor);
            const RECT line{client.right - borderWidth, client.top, client.right, client.bottom};
            FillColour(draw->nmcd.hdc, line, borderColor);
        }
        *result = CDRF_NOTIFYITEMDRAW;
        return TRUE;
    case CDDS_ITEMPREPAINT:
        *result = CDRF_NOTIFYSUBITEMDRAW;
        return TRUE;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM:
        DrawCell(draw->nmcd.hdc, static_cast<int>(draw->nmcd.dwItemSpec), draw->iSubItem,
                 draw->nmcd.rc);
        *result = CDRF_SKIPDEFAULT;
        return TRUE;
    default:
        *result = CDRF_DODEFAULT;
        return TRUE;
    }
}

// Every cell is first filled with the background. The icon column copies the picture for the row's
// kind and selection to the cell's top left, cut to the cell. The description column draws the
// row's text, highlighted when selected and not recording, aligned by the column's format: 2
// centres, 1 aligns right, any other value left.
void CMacroDisplayItem::DrawCell(HDC dc, int row, int column, RECT box) {
    FillColour(dc, box, backgroundColor);
    if (row < 0 || row >= GetItemCount()) {
        return;
    }
    const bool selected = row == GetNextItem(-1, LVNI_SELECTED);
    if (column == GetColumn(LCITEM_MCREVENT_ICON).index) {
        const int key = ImageKey(static_cast<int>(GetItemData(row)), selected);
        const auto it = m_images.find(key);
        if (it != m_images.end() && it->second->GetSafeHandle() != nullptr) {
            HDC memory = ::CreateCompatibleDC(dc);
            HGDIOBJ old = ::SelectObject(memory, it->second->GetSafeHandle());
            ::BitBlt(dc, box.left, box.top, box.right - box.left, box.bottom - box.top, memory, 0,
                     0, SRCCOPY);
            ::SelectObject(memory, old);
            ::DeleteDC(memory);
        }
        return;
    }
    const MacroColumn text = GetColumn(LCITEM_MCREVENT_DESCRIP);
    if (column != text.index) {
        return;
    }
    const bool highlighted = selected && !recording;
    if (highlighted) {
        FillColour(dc, box, selectedBackgroundColor);
    }
    // The bold font is built for each cell from fontItem's log font; without fontItem the DC's
    // current font draws the text.
    CFont bold;
    LOGFONTW logFont{};
    if (fontItem != nullptr && fontItem->GetLogFont(&logFont) != 0) {
        logFont.lfWeight = 700;
        bold.CreateFontIndirect(&logFont);
    }
    HGDIOBJ oldFont =
        bold.GetSafeHandle() != nullptr ? ::SelectObject(dc, bold.GetSafeHandle()) : nullptr;
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, highlighted ? selectedTextColor : textColor);
    const UINT align = text.format == 2 ? DT_CENTER : text.format == 1 ? DT_RIGHT : DT_LEFT;
    const CString shown = GetItemText(row, column);
    ::DrawTextW(dc, shown.GetString(), -1, &box,
                align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    if (oldFont != nullptr) {
        ::SelectObject(dc, oldFont);
    }
}

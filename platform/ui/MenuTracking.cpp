// The popup menu window and its tracking loop: TrackPopupMenu, EndMenu and what tests ask of
// an open menu.

#include "platform/ui/Menu.h"

#include "platform/gdi/Gdi.h"
#include "platform/ui/Display.h"
#include "platform/ui/Hooks.h"
#include "platform/ui/MenuInternal.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/ShellBackend.h"
#include "platform/ui/WindowManager.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

using namespace platform::menu;

namespace {

// The class name the popup menu window is registered under.
constexpr LPCWSTR kMenuClass = u"#32768";
// Pixel metrics shared by Layout and Paint. An item row is 22 high and a separator 9. Text starts
// after the 26-wide check column. No menu is narrower than 120.
constexpr int kItemHeight = 22;
constexpr int kSeparatorHeight = 9;
constexpr int kBorder = 2;
constexpr int kCheckArea = 26;
constexpr int kRightMargin = 24;
constexpr int kMinWidth = 120;

// Fixed colours used by Paint for the frame, background, highlight, text and separators.
constexpr COLORREF kBackground = RGB(0xF2, 0xF2, 0xF2);
constexpr COLORREF kFrame = RGB(0x80, 0x80, 0x80);
constexpr COLORREF kHighlight = RGB(0x33, 0x7A, 0xCC);
constexpr COLORREF kText = RGB(0x00, 0x00, 0x00);
constexpr COLORREF kHighlightText = RGB(0xFF, 0xFF, 0xFF);
constexpr COLORREF kGrayText = RGB(0x90, 0x90, 0x90);
constexpr COLORREF kSeparator = RGB(0xC8, 0xC8, 0xC8);

// A copy of one menu item, made when tracking starts, so changes to the menu while it is open are
// not shown. The rect is filled in by Layout.
struct Row {
    MenuItem item;
    RECT rect{}; // client coordinates
};

// The state of one open popup, shared through Open() by the window procedure and TrackPopupMenu.
struct Tracking {
    HMENU menu = nullptr;
    HWND owner = nullptr;
    UINT flags = 0;
    std::vector<Row> rows;
    // Index of the highlighted row, or -1 for none. It never names a separator.
    int hot = -1;
    // Set once a result is given, so later messages cannot end the loop again. OpenMenuWindow
    // skips menus with it set.
    bool ended = false;
    // Created by TrackPopupMenu and deleted after its loop. The bold font draws the default item.
    HFONT font = nullptr;
    HFONT bold = nullptr;
};

// Guards Open() only. The item lists have their own Mutex().
std::mutex& TrackMutex() {
    static std::mutex m;
    return m;
}
// Menu windows open now (one per tracking thread), with their state.
std::map<HWND, std::shared_ptr<Tracking>>& Open() {
    static std::map<HWND, std::shared_ptr<Tracking>> open;
    return open;
}

// Returns a shared_ptr copy, so a handler keeps the state alive even if the entry is erased
// meanwhile.
std::shared_ptr<Tracking> StateOf(HWND hwnd) {
    std::lock_guard lock(TrackMutex());
    auto it = Open().find(hwnd);
    return it == Open().end() ? nullptr : it->second;
}

// The text without its mnemonic marks ("&&" is one "&"), split at a tab into the label and
// the accelerator shown at the right.
std::pair<std::u16string, std::u16string> DisplayText(const std::u16string& text) {
    std::u16string label;
    std::u16string accel;
    std::u16string* out = &label;
    // Example: "Save &As\tCtrl+&&S" gives the label "Save As" and the accelerator "Ctrl+&S". A
    // lone '&' at the end is dropped. Only the first tab splits; later tabs stay in the
    // accelerator.
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'\t' && out == &label) {
            out = &accel;
            continue;
        }
        if (c == u'&' && i + 1 < text.size()) {
            ++i;
            out->push_back(text[i]);
            continue;
        }
        if (c != u'&') {
            out->push_back(c);
        }
    }
    return {label, accel};
}

// The mnemonic letter of an item (the character after a single '&'), upper-cased; 0 none.
char16_t Mnemonic(const std::u16string& text) {
    // Example: "E&xit" gives 'X', and "&&Save" gives 0 because "&&" is skipped. Only a to z are
    // upper-cased; a digit or other character is returned as it is.
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == u'&') {
            if (text[i + 1] == u'&') {
                ++i;
                continue;
            }
            char16_t c = text[i + 1];
            if (c >= u'a' && c <= u'z') {
                c = static_cast<char16_t>(c - u'a' + u'A');
            }
            return c;
        }
    }
    return 0;
}

// Only separators can't be highlighted. A disabled item can be, but Enabled keeps it from being
// chosen.
bool Selectable(const MenuItem& item) {
    return !(item.flags & MF_SEPARATOR);
}
bool Enabled(const MenuItem& item) {
    return !(item.flags & (MF_GRAYED | MF_DISABLED | MF_SEPARATOR));
}

// Measures the rows and returns the window size.
SIZE Layout(Tracking& t) {
    // Text is measured with the fonts Paint uses, so a bold default item gets enough room. The
    // accelerator column gets a 16-pixel gap. Example: a widest label of 60 and no accelerator
    // gives 4+26+60+24 = 114, raised to the 120 minimum.
    HDC dc = CreateCompatibleDC(nullptr);
    int textWidth = 0;
    int accelWidth = 0;
    for (const Row& row : t.rows) {
        if (row.item.flags & MF_SEPARATOR) {
            continue;
        }
        auto [label, accel] = DisplayText(row.item.text);
        SelectObject(dc, (row.item.flags & MF_DEFAULT) ? t.bold : t.font);
        SIZE size{};
        GetTextExtentPoint32W(dc, label.c_str(), static_cast<int>(label.size()), &size);
        textWidth = std::max(textWidth, static_cast<int>(size.cx));
        if (!accel.empty()) {
            GetTextExtentPoint32W(dc, accel.c_str(), static_cast<int>(accel.size()), &size);
            accelWidth = std::max(accelWidth, static_cast<int>(size.cx) + 16);
        }
    }
    DeleteDC(dc);
    const int width =
        std::max(kMinWidth, kBorder * 2 + kCheckArea + textWidth + accelWidth + kRightMargin);
    // Rows are stacked from the top border. Example: item, separator, item gives row tops 2, 24
    // and 33, and a window height of 55 + 2 = 57.
    int y = kBorder;
    for (Row& row : t.rows) {
        const int h = (row.item.flags & MF_SEPARATOR) ? kSeparatorHeight : kItemHeight;
        row.rect = RECT{kBorder, y, width - kBorder, y + h};
        y += h;
    }
    return SIZE{width, y + kBorder};
}

// -1 when the point is in no row, for example on the border.
int RowAt(const Tracking& t, POINT client) {
    for (size_t i = 0; i < t.rows.size(); ++i) {
        const RECT& r = t.rows[i].rect;
        if (client.x >= r.left && client.x < r.right && client.y >= r.top && client.y < r.bottom) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// A separator row becomes -1, no highlight. The window is repainted only when the highlight really
// changes.
void SetHot(HWND hwnd, Tracking& t, int hot) {
    if (hot >= 0 && !Selectable(t.rows[static_cast<size_t>(hot)].item)) {
        hot = -1;
    }
    if (t.hot != hot) {
        t.hot = hot;
        InvalidateRect(hwnd, nullptr, FALSE);
    }
}

// Only the first call counts. EndDialog hands the command to the modal loop as its result; 0 means
// cancelled.
void Finish(HWND hwnd, Tracking& t, UINT_PTR command) {
    if (t.ended) {
        return;
    }
    t.ended = true;
    EndDialog(hwnd, static_cast<INT_PTR>(command));
}

// Rows that carry a submenu are not chosen either, and the menu stays open.
void Choose(HWND hwnd, Tracking& t, int row) {
    if (row < 0) {
        return;
    }
    const MenuItem& item = t.rows[static_cast<size_t>(row)].item;
    if (!Enabled(item) || (item.flags & MF_POPUP)) {
        return; // a disabled item or a separator keeps the menu open
    }
    Finish(hwnd, t, item.id);
}

// Wraps around at either end. From -1 it starts at the first row (down) or the last (up) and skips
// separators. It tries at most n rows, so a menu of only separators leaves the highlight as it
// was. Example: three rows, hot 2, step +1 gives 0.
void MoveHot(HWND hwnd, Tracking& t, int step) {
    const int n = static_cast<int>(t.rows.size());
    if (n == 0) {
        return;
    }
    int at = t.hot;
    for (int tries = 0; tries < n; ++tries) {
        at = at < 0 ? (step > 0 ? 0 : n - 1) : (at + step + n) % n;
        if (Selectable(t.rows[static_cast<size_t>(at)].item)) {
            SetHot(hwnd, t, at);
            return;
        }
    }
}

// Draws a tick as two line segments, centred in the check column. The pen is made and deleted on
// each call.
void DrawCheck(HDC dc, const RECT& r, COLORREF color) {
    HPEN pen = CreatePen(0, 2, color);
    HGDIOBJ old = SelectObject(dc, ToGdiObj(pen));
    const int cx = static_cast<int>(r.left) + kCheckArea / 2;
    const int cy = static_cast<int>(r.top + r.bottom) / 2;
    MoveToEx(dc, cx - 5, cy, nullptr);
    LineTo(dc, cx - 2, cy + 3);
    LineTo(dc, cx + 5, cy - 4);
    SelectObject(dc, old);
    DeleteObject(pen);
}

// The whole client area is filled with the frame colour, then all but a one-pixel edge with the
// background. The brushes are made and deleted on each paint. Disabled text is gray even when
// highlighted.
void Paint(HWND hwnd, Tracking& t) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client{};
    GetClientRect(hwnd, &client);
    HBRUSH frame = CreateSolidBrush(kFrame);
    HBRUSH back = CreateSolidBrush(kBackground);
    HBRUSH hot = CreateSolidBrush(kHighlight);
    HBRUSH line = CreateSolidBrush(kSeparator);
    FillRect(dc, &client, frame);
    RECT inside{client.left + 1, client.top + 1, client.right - 1, client.bottom - 1};
    FillRect(dc, &inside, back);
    SetBkMode(dc, TRANSPARENT);
    for (size_t i = 0; i < t.rows.size(); ++i) {
        const Row& row = t.rows[i];
        if (row.item.flags & MF_SEPARATOR) {
            const LONG mid = (row.rect.top + row.rect.bottom) / 2;
            RECT r{row.rect.left + 4, mid, row.rect.right - 4, mid + 1};
            FillRect(dc, &r, line);
            continue;
        }
        const bool isHot = static_cast<int>(i) == t.hot;
        if (isHot) {
            FillRect(dc, &row.rect, hot);
        }
        const bool enabled = Enabled(row.item);
        const COLORREF color = !enabled ? kGrayText : isHot ? kHighlightText : kText;
        SetTextColor(dc, color);
        if (row.item.flags & MF_CHECKED) {
            DrawCheck(dc, row.rect, color);
        }
        auto [label, accel] = DisplayText(row.item.text);
        SelectObject(dc, ToGdiObj((row.item.flags & MF_DEFAULT) ? t.bold : t.font));
        // The label starts after the check column. The accelerator is right-aligned in the same
        // rect, which ends half the right margin from the row's edge.
        RECT text{row.rect.left + kCheckArea, row.rect.top, row.rect.right - kRightMargin / 2,
                  row.rect.bottom};
        DrawTextW(dc, label.c_str(), static_cast<int>(label.size()), &text,
                  DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
        if (!accel.empty()) {
            DrawTextW(dc, accel.c_str(), static_cast<int>(accel.size()), &text,
                      DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX);
        }
    }
    DeleteObject(frame);
    DeleteObject(back);
    DeleteObject(hot);
    DeleteObject(line);
    EndPaint(hwnd, &ps);
}

// The coordinates are read as signed 16-bit values. While the mouse is captured, points left of or
// above the window arrive as negative numbers.
POINT PointOf(LPARAM lParam) {
    return POINT{static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lParam))),
                 static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(lParam)))};
}

bool InsideClient(HWND hwnd, POINT client) {
    RECT r{};
    GetClientRect(hwnd, &r);
    return client.x >= r.left && client.x < r.right && client.y >= r.top && client.y < r.bottom;
}

// Messages for a window not in Open() go to DefWindowProc. That includes those sent while
// CreateWindowExW runs, before TrackPopupMenu registers the window.
LRESULT MenuWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    std::shared_ptr<Tracking> t = StateOf(hwnd);
    if (!t) {
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    switch (msg) {
    case WM_PAINT:
        Paint(hwnd, *t);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_MOUSEACTIVATE:
        return 3; // MA_NOACTIVATE
    // With capture, moves outside the window also arrive here and clear the highlight.
    case WM_MOUSEMOVE: {
        const POINT p = PointOf(lParam);
        SetHot(hwnd, *t, InsideClient(hwnd, p) ? RowAt(*t, p) : -1);
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
        // A press outside the menu closes it; inside, the release chooses.
        if (!InsideClient(hwnd, PointOf(lParam))) {
            Finish(hwnd, *t, 0);
        }
        return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: {
        const POINT p = PointOf(lParam);
        // A right-button release chooses only with TPM_RIGHTBUTTON. A right press outside still
        // closes the menu.
        if (msg == WM_RBUTTONUP && !(t->flags & TPM_RIGHTBUTTON)) {
            return 0;
        }
        if (InsideClient(hwnd, p)) {
            Choose(hwnd, *t, RowAt(*t, p));
        }
        return 0;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        const int vk = static_cast<int>(wParam);
        switch (vk) {
        // Escape, Alt and Left all cancel with 0.
        case VK_ESCAPE:
        case VK_MENU:
        case VK_LEFT:
            Finish(hwnd, *t, 0);
            break;
        case VK_DOWN:
            MoveHot(hwnd, *t, 1);
            break;
        case VK_UP:
            MoveHot(hwnd, *t, -1);
            break;
        // Home and End reset the highlight to -1, so MoveHot starts from the first or last row
        // that can be highlighted.
        case VK_HOME:
            t->hot = -1;
            MoveHot(hwnd, *t, 1);
            break;
        case VK_END:
            t->hot = -1;
            MoveHot(hwnd, *t, -1);
            break;
        case VK_RETURN:
        case VK_SPACE:
            Choose(hwnd, *t, t->hot);
            break;
        default:
            // Key codes for letters are upper case, matching Mnemonic. The first row with that
            // mnemonic is highlighted and chosen. If it is disabled, it stays highlighted, the
            // menu stays open, and no later row is tried.
            if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) {
                for (size_t i = 0; i < t->rows.size(); ++i) {
                    if (Mnemonic(t->rows[i].item.text) == static_cast<char16_t>(vk)) {
                        SetHot(hwnd, *t, static_cast<int>(i));
                        Choose(hwnd, *t, static_cast<int>(i));
                        break;
                    }
                }
            }
            break;
        }
        return 0;
    }
    case WM_CAPTURECHANGED:
        // Another window took the mouse: the menu is over.
        if (reinterpret_cast<HWND>(lParam) != hwnd) {
            Finish(hwnd, *t, 0);
        }
        return 0;
    // This is what EndMenu sends; it cancels with 0.
    case WM_CANCELMODE:
        Finish(hwnd, *t, 0);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Registered once per process, on the first TrackPopupMenu.
void RegisterMenuClass() {
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASSW wc{};
        wc.style = CS_SAVEBITS;
        wc.lpfnWndProc = MenuWndProc;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = kMenuClass;
        RegisterClassW(&wc);
    });
}

// TrackPopupMenu uses this to refuse a second menu on a thread that already has one open.
bool TrackingOnThisThread() {
    const DWORD thread = GetCurrentThreadId();
    std::lock_guard lock(TrackMutex());
    return std::any_of(Open().begin(), Open().end(), [thread](const auto& entry) {
        return platform::wm::ThreadOf(entry.first) == thread;
    });
}

// Where the menu goes: aligned to the point as the flags ask, flipped to the other side of
// the point where it would leave the screen, and kept on the screen.
POINT PlaceMenu(int x, int y, SIZE size, UINT flags) {
    const SIZE screen = platform::ScreenSize();
    const LONG w = size.cx;
    const LONG h = size.cy;
    LONG left = x;
    if (flags & TPM_RIGHTALIGN) {
        left = x - w;
    } else if (flags & TPM_CENTERALIGN) {
        left = x - w / 2;
    }
    LONG top = y;
    if (flags & TPM_BOTTOMALIGN) {
        top = y - h;
    } else if (flags & TPM_VCENTERALIGN) {
        top = y - h / 2;
    }
    // Example: on an 800-wide screen, a 120-wide menu at x 750 would end at 870. Because 750 - 120
    // >= 0, it flips to left 630. The clamps below then keep it within 0 to 680.
    if (left + w > screen.cx && x - w >= 0) {
        left = x - w;
    } else if (left < 0 && x + w <= screen.cx) {
        left = x;
    }
    if (top + h > screen.cy && y - h >= 0) {
        top = y - h;
    } else if (top < 0 && y + h <= screen.cy) {
        top = y;
    }
    left = std::clamp<LONG>(left, 0, std::max<LONG>(0, screen.cx - w));
    top = std::clamp<LONG>(top, 0, std::max<LONG>(0, screen.cy - h));
    return POINT{left, top};
}

} // namespace

// The unnamed int and rect arguments are ignored. In order: notify the owner, copy the items, lay
// out and place the window, create and register it, take capture and the shell grab, run the modal
// loop until Finish ends it, then undo these steps and deliver the result.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
    if (!IsMenu(menu) || !IsWindow(owner) || TrackingOnThisThread()) {
        return FALSE;
    }
    RegisterMenuClass();
    // WM_INITMENUPOPUP comes before the items are copied, so changes the owner makes in it are
    // shown.
    if (!(flags & TPM_NONOTIFY)) {
        SendMessageW(owner, WM_ENTERMENULOOP, TRUE, 0);
        SendMessageW(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
    }
    auto t = std::make_shared<Tracking>();
    t->menu = menu;
    t->owner = owner;
    t->flags = flags;
    {
        std::lock_guard lock(Mutex());
        MenuData* data = Find(menu);
        if (!data) {
            return FALSE; // destroyed by WM_INITMENUPOPUP
        }
        for (const MenuItem& item : data->items) {
            t->rows.push_back(Row{item, RECT{}});
        }
    }
    // Both fonts use the same face at 12-pixel height, normal and bold. They are made for each
    // tracking.
    t->font = CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, u"MS Shell Dlg");
    t->bold = CreateFontW(-12, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, u"MS Shell Dlg");
    const SIZE size = Layout(*t);
    const POINT at = PlaceMenu(x, y, size, flags);

    // WS_EX_NOACTIVATE here, with SW_SHOWNA and MA_NOACTIVATE, keeps the menu from being
    // activated.
    HWND hwnd =
        CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kMenuClass, u"",
                        WS_POPUP, at.x, at.y, size.cx, size.cy, owner, nullptr, nullptr, nullptr);
    if (!hwnd) {
        DeleteObject(t->font);
        DeleteObject(t->bold);
        return FALSE;
    }
    {
        // Registered only after creation, which is why creation-time messages reach DefWindowProc.
        std::lock_guard lock(TrackMutex());
        Open()[hwnd] = t;
    }
    {
        // Recorded in the window manager's shared state under its lock. After the loop it is
        // cleared only if it still names this window.
        platform::wm::Lock lock(platform::wm::S().mutex);
        platform::wm::S().menuWindow = hwnd;
    }
    // The item under the pointer is highlighted from the start.
    POINT cursor{};
    GetCursorPos(&cursor);
    POINT client = cursor;
    ScreenToClient(hwnd, &client);
    if (InsideClient(hwnd, client)) {
        t->hot = RowAt(*t, client);
        if (t->hot >= 0 && !Selectable(t->rows[static_cast<size_t>(t->hot)].item)) {
            t->hot = -1;
        }
    }
    ShowWindow(hwnd, SW_SHOWNA);
    UpdateWindow(hwnd);
    // Capture sends mouse input outside the window here too, so an outside press can close the
    // menu.
    SetCapture(hwnd);
    if (platform::ShellBackend* shell = platform::GetShellBackend()) {
        shell->BeginMenuGrab(hwnd);
    }

    // The menu window handles its own input; other windows of the thread go on as usual.
    const std::function<bool(MSG&)> preTranslate = [hwnd](MSG& m) {
        if (m.hwnd != hwnd) {
            return false;
        }
        TranslateMessage(&m);
        DispatchMessageW(&m);
        return true;
    };
    // The result is the command passed to Finish; a negative value is treated as a cancel (0).
    INT_PTR result = platform::RunModalLoop(hwnd, preTranslate);
    if (result < 0) {
        result = 0;
    }

    if (platform::ShellBackend* shell = platform::GetShellBackend()) {
        shell->EndMenuGrab(hwnd);
    }
    // Set before teardown, so messages during DestroyWindow cannot end the loop again, and
    // OpenMenuWindow stops reporting this menu.
    t->ended = true;
    {
        platform::wm::Lock lock(platform::wm::S().mutex);
        if (platform::wm::S().menuWindow == hwnd) {
            platform::wm::S().menuWindow = nullptr;
        }
    }
    // Released only if this window still has the mouse.
    if (GetCapture() == hwnd) {
        ReleaseCapture();
    }
    DestroyWindow(hwnd);
    {
        std::lock_guard lock(TrackMutex());
        // Erased only after DestroyWindow, so messages sent while the window is destroyed still
        // find its state.
        Open().erase(hwnd);
    }
    DeleteObject(t->font);
    DeleteObject(t->bold);
    if (!(flags & TPM_NONOTIFY) && IsWindow(owner)) {
        SendMessageW(owner, WM_EXITMENULOOP, TRUE, 0);
    }
    // With TPM_RETURNCMD, returns the command (0 when cancelled) and posts nothing. Otherwise a
    // chosen command is posted to the owner as WM_COMMAND, and TRUE is returned even when the menu
    // was cancelled.
    if (flags & TPM_RETURNCMD) {
        return static_cast<BOOL>(result);
    }
    if (result != 0 && IsWindow(owner)) {
        PostMessageW(owner, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(result), 0), 0);
    }
    return TRUE;
}

// The extra parameters are ignored.
BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, TPMPARAMS*) {
    return TrackPopupMenu(menu, flags, x, y, 0, owner, nullptr);
}

// Finds an open menu whose window belongs to the calling thread (the last one in handle order if
// there are several) and cancels it at once through WM_CANCELMODE. The TrackPopupMenu call that
// owns the menu returns once its loop ends.
BOOL EndMenu() {
    const DWORD thread = GetCurrentThreadId();
    HWND hwnd = nullptr;
    {
        std::lock_guard lock(TrackMutex());
        for (const auto& [h, t] : Open()) {
            if (platform::wm::ThreadOf(h) == thread) {
                hwnd = h;
            }
        }
    }
    if (!hwnd) {
        return FALSE;
    }
    SendMessageW(hwnd, WM_CANCELMODE, 0, 0);
    return TRUE;
}

// The first menu not yet ended, in handle order, on any thread.
HWND platform::OpenMenuWindow() {
    std::lock_guard lock(TrackMutex());
    for (const auto& [h, t] : Open()) {
        if (!t->ended) {
            return h;
        }
    }
    return nullptr;
}

// The row's client rect is moved by the window's screen origin. Example: a row at (2,2)-(118,24)
// in a window at (630,100) gives (632,102)-(748,124).
BOOL platform::GetMenuItemScreenRect(HWND menuWindow, int position, RECT* rect) {
    std::shared_ptr<Tracking> t = StateOf(menuWindow);
    if (!t || !rect || position < 0 || static_cast<size_t>(position) >= t->rows.size()) {
        return FALSE;
    }
    RECT r = t->rows[static_cast<size_t>(position)].rect;
    POINT origin{0, 0};
    ClientToScreen(menuWindow, &origin);
    *rect = RECT{r.left + origin.x, r.top + origin.y, r.right + origin.x, r.bottom + origin.y};
    return TRUE;
}

// -1 for a window that is not an open menu, or when no row is highlighted.
int platform::GetMenuHotItem(HWND menuWindow) {
    std::shared_ptr<Tracking> t = StateOf(menuWindow);
    return t ? t->hot : -1;
}

// Null when the window is not an open menu.
HMENU platform::MenuOfWindow(HWND menuWindow) {
    std::shared_ptr<Tracking> t = StateOf(menuWindow);
    return t ? t->menu : nullptr;
}

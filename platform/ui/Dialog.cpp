// Dialogs: templates, creation (WM_CREATE, then controls, then WM_INITDIALOG), the dialog
// manager's keyboard handling, modal loops and EndDialog.

#include "platform/gdi/Gdi.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Display.h"
#include "platform/ui/Hooks.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/WindowManager.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace platform::wm {

namespace {

// Guards Templates(); RegisterDialogTemplate and FindDialogTemplate take it around every map
// access.
std::mutex g_templatesMutex;
// The map is allocated once and never deleted, so the reference stays usable even while other
// statics are being destroyed at exit.
std::map<UINT, DialogTemplate>& Templates() {
    static auto* templates = new std::map<UINT, DialogTemplate>();
    return *templates;
}

std::mutex g_hookMutex;
ModalIdleHook& IdleHook() {
    static auto* hook = new ModalIdleHook();
    return *hook;
}

// Cache key for dialog fonts: the defaulted operator<=> orders by name, then point size, as
// std::map needs.
struct FontKey {
    std::u16string name;
    WORD size;
    auto operator<=>(const FontKey&) const = default;
};

std::mutex g_fontMutex;
std::map<FontKey, std::pair<HFONT, SIZE>>& Fonts() {
    static auto* fonts = new std::map<FontKey, std::pair<HFONT, SIZE>>();
    return *fonts;
}

// The units of a dialog without a font: the usual units of an 8-point dialog font.
constexpr SIZE kUnitsWithoutFont{6, 13};

// The dialog font (kept for the life of the process, shared by all dialogs) and its units.
std::pair<HFONT, SIZE> DialogFont(const std::u16string& name, WORD pointSize) {
    std::lock_guard lock(g_fontMutex);
    const FontKey key{name, pointSize};
    auto it = Fonts().find(key);
    if (it != Fonts().end()) {
        return it->second;
    }
    // Points to pixels at 96 per inch, rounded to nearest (36 is half of 72); the minus sign asks
    // GDI for a character height. Example: 8 points gives (768 + 36) / 72 = 11, so -11.
    const int height = -static_cast<int>((pointSize * 96 + 36) / 72);
    HFONT font = CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH, name.c_str());
    SIZE units = kUnitsWithoutFont;
    if (font) {
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, ToGdiObj(font));
        TEXTMETRICW tm{};
        SIZE extent{};
        static const char16_t kAlphabet[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
        // If either measurement fails or gives zero, the fixed units stay, so later divisions by
        // units.cx never see zero.
        if (GetTextMetricsW(dc, &tm) && GetTextExtentPoint32W(dc, kAlphabet, 52, &extent) &&
            tm.tmHeight > 0 && extent.cx > 0) {
            // 52 letters over 26 is twice the average width, and (w + 1) / 2 rounds it. Example:
            // an extent of 312 gives 312 / 26 = 12, then (12 + 1) / 2 = 6.
            units = SIZE{(extent.cx / 26 + 1) / 2, tm.tmHeight};
        }
        SelectObject(dc, old);
        DeleteDC(dc);
    }
    // The entry is stored even when CreateFontW failed, so a failed font is not retried and its
    // units stay the fixed ones.
    Fonts()[key] = {font, units};
    return {font, units};
}

RECT DluToPixels(const SIZE& units, short x, short y, short cx, short cy) {
    // A horizontal dialog unit is a quarter of the base width and a vertical one an eighth of the
    // height. Example: units {6, 13} turn x = 10 into 15 and y = 8 into 13.
    auto px = [&](int v) { return static_cast<LONG>(v * units.cx / 4); };
    auto py = [&](int v) { return static_cast<LONG>(v * units.cy / 8); };
    // Right and bottom come from x + cx and y + cy, so rounding applies to the edges rather than
    // to the size.
    return RECT{px(x), py(y), px(x + cx), py(y + cy)};
}

bool IsPushButton(HWND hwnd) {
    const LRESULT code = SendMessageW(hwnd, WM_GETDLGCODE, 0, 0);
    return (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

// Per-thread stack of active loop filters; ProcessMessage consults only the last, innermost one.
thread_local std::vector<const LoopFilter*> t_loops;

// Atomic, so the handler can be set from any thread without a lock.
std::atomic<platform::LoopIdleHandler> g_loopIdle{nullptr};

} // namespace

// isDialog is set by CreateDialogIndirectParamW once the window exists.
bool IsDialogWindow(HWND hwnd) {
    Lock lock(S().mutex);
    Window* w = Get(hwnd);
    return w && w->isDialog;
}

// The hook is copied under the lock and called without it, so a hook may call SetModalIdleHook
// without deadlocking; the result tells whether a hook ran.
bool RunModalIdleHook(HWND dialog) {
    ModalIdleHook hook;
    {
        std::lock_guard lock(g_hookMutex);
        hook = IdleHook();
    }
    if (!hook) {
        return false;
    }
    hook(dialog);
    return true;
}

} // namespace platform::wm

using namespace platform::wm;
using platform::GetClock;
using platform::ThreadQueue;

void platform::SetModalIdleHook(ModalIdleHook hook) {
    std::lock_guard lock(g_hookMutex);
    IdleHook() = std::move(hook);
}

SIZE platform::DialogBaseUnitsFor(const std::u16string& fontName, WORD pointSize) {
    return DialogFont(fontName, pointSize).second;
}

// Measures text in the dialog's font and converts the pixel width to dialog units, rounding up.
// Example: 50 pixels with units.cx 6 gives (200 + 5) / 6 = 34; empty text or no font gives 0.
short platform::DialogTextWidth(const DialogTemplate& dialogTemplate, std::u16string_view text) {
    const auto [font, units] = DialogFont(dialogTemplate.fontName, dialogTemplate.pointSize);
    RECT extent{};
    if (font != nullptr && !text.empty()) {
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, ToGdiObj(font));
        DrawTextW(dc, text.data(), static_cast<int>(text.size()), &extent,
                  DT_CALCRECT | DT_SINGLELINE);
        SelectObject(dc, old);
        DeleteDC(dc);
    }
    const auto pixels = static_cast<int>(extent.right - extent.left);
    return static_cast<short>((pixels * 4 + static_cast<int>(units.cx) - 1) / units.cx);
}

// The filter is stored by pointer, so it must outlive this scope; m_filter is a reference.
platform::ScopedLoopFilter::ScopedLoopFilter(const LoopFilter& filter) : m_filter(filter) {
    t_loops.push_back(&m_filter);
}

platform::ScopedLoopFilter::~ScopedLoopFilter() {
    // Erasing by value rather than popping removes the right entry even if scopes end out of
    // order.
    std::erase(t_loops, &m_filter);
}

// The filter's preTranslate gets the first chance; then the dialog manager takes every message
// aimed at the dialog or its children and dispatches it itself.
void platform::ProcessMessage(MSG& msg) {
    if (!t_loops.empty()) {
        const LoopFilter* filter = t_loops.back();
        if (filter->preTranslate && (*filter->preTranslate)(msg)) {
            return;
        }
        if (filter->dialog && IsDialogMessageW(filter->dialog, &msg)) {
            return;
        }
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
}

void platform::SetLoopIdleHandler(LoopIdleHandler handler) {
    g_loopIdle.store(handler);
}

void platform::RunLoopIdleHandler() {
    if (const LoopIdleHandler handler = g_loopIdle.load()) {
        handler();
    }
}

// The returned count includes a WM_QUIT that was taken and reposted; the idle handler runs only
// when the queue emptied, not when maxMessages was reached or WM_QUIT came.
int platform::PumpUntilIdle(int maxMessages) {
    int count = 0;
    MSG msg;
    bool idle = false;
    while (count < maxMessages) {
        if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            idle = true;
            break;
        }
        ++count;
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam)); // left for the loop that owns it
            break;
        }
        ProcessMessage(msg);
    }
    if (idle) {
        RunLoopIdleHandler();
    }
    return count;
}

// inModalLoop tells EndDialog not to hide the window itself; RunModalDialog hides it after
// re-enabling the owner.
INT_PTR platform::RunModalLoop(HWND dialog, const std::function<bool(MSG&)>& preTranslate) {
    LoopFilter filter{dialog, preTranslate ? &preTranslate : nullptr};
    ScopedLoopFilter scope(filter);
    {
        Lock lock(S().mutex);
        if (Window* w = Get(dialog)) {
            w->inModalLoop = true;
        }
    }
    // Reports the end state and copies the current result; a window that no longer exists counts
    // as ended with -1.
    auto ended = [dialog](INT_PTR* result) {
        Lock lock(S().mutex);
        Window* w = Get(dialog);
        if (!w) {
            *result = -1;
            return true;
        }
        *result = w->dialogResult;
        return w->dialogEnded;
    };
    INT_PTR result = -1;
    for (;;) {
        // Checked before reading the queue, so a dialog ended during WM_INITDIALOG returns at once
        // without processing a message.
        if (ended(&result)) {
            break;
        }
        MSG msg;
        if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            RunLoopIdleHandler();
            const bool hooked = RunModalIdleHook(dialog);
            // Checked again because the idle handler or the hook may have called EndDialog.
            if (ended(&result)) {
                break;
            }
            // Virtual time only moves when the test moves it: with a hook installed the loop
            // asks the hook again instead of sleeping until a timer that would never come.
            if (!hooked || !GetClock().IsVirtual()) {
                WaitMessage();
            }
            continue;
        }
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            // Only fills result (the window's current dialogResult, or -1 if it is gone); the loop
            // ends whether or not EndDialog was called.
            ended(&result);
            break;
        }
        ProcessMessage(msg);
    }
    Lock lock(S().mutex);
    if (Window* w = Get(dialog)) {
        w->inModalLoop = false;
    }
    return result;
}

// A second registration under the same id replaces the first.
void RegisterDialogTemplate(UINT id, DialogTemplate dialogTemplate) {
    std::lock_guard lock(g_templatesMutex);
    Templates()[id] = std::move(dialogTemplate);
}

// The pointer is returned after the lock is released; re-registering the same id overwrites the
// object it points at.
const DialogTemplate* FindDialogTemplate(UINT id) {
    std::lock_guard lock(g_templatesMutex);
    auto it = Templates().find(id);
    return it == Templates().end() ? nullptr : &it->second;
}

HWND CreateDialogIndirectParamW(HINSTANCE instance, const DialogTemplate* dt, HWND parent,
                                DLGPROC proc, LPARAM initParam) {
    if (!dt) {
        return nullptr;
    }
    // Without DS_SETFONT the dialog keeps no font of its own and is laid out in the fixed
    // units of a dialog without one (MapDialogRect's): no font is made or measured for it.
    const auto [font, units] = (dt->style & DS_SETFONT) != 0
                                   ? DialogFont(dt->fontName, dt->pointSize)
                                   : std::pair<HFONT, SIZE>{nullptr, kUnitsWithoutFont};
    RECT r = DluToPixels(units, dt->x, dt->y, dt->cx, dt->cy);
    // WS_VISIBLE is removed so nothing shows before the controls exist and WM_INITDIALOG has run;
    // it is honoured only after that.
    DWORD style = dt->style & ~WS_VISIBLE;
    RECT frame{0, 0, r.right - r.left, r.bottom - r.top};
    // The template size is the client area; the frame grows it by the non-client area the style
    // adds.
    AdjustWindowRectEx(&frame, style, FALSE, dt->exStyle);
    int x = r.left;
    int y = r.top;
    if (style & WS_CHILD) {
        // child dialogs are placed in their parent's client area as given
    } else if (style & DS_CENTER) {
        const SIZE screen = platform::ScreenSize();
        // Centred on the outer size. Example: a 1920-pixel-wide screen and a 400-pixel frame give
        // x = 760.
        x = (screen.cx - (frame.right - frame.left)) / 2;
        y = (screen.cy - (frame.bottom - frame.top)) / 2;
    }
    const std::u16string className = dt->className.empty() ? u"#32770" : dt->className;
    HWND hwnd = CreateWindowExW(dt->exStyle, className.c_str(), dt->title.c_str(), style, x, y,
                                frame.right - frame.left, frame.bottom - frame.top, parent, nullptr,
                                instance, reinterpret_cast<LPVOID>(initParam));
    if (!hwnd) {
        return nullptr;
    }
    {
        Lock lock(S().mutex);
        Window* w = Get(hwnd);
        w->isDialog = true;
        w->dlgProc = reinterpret_cast<LONG_PTR>(proc);
    }
    if (font && (dt->style & DS_SETFONT)) {
        SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    for (const DialogItemTemplate& item : dt->items) {
        const RECT ir = DluToPixels(units, item.x, item.y, item.cx, item.cy);
        // Every control is forced to WS_CHILD, and its id travels in the menu argument as child
        // ids do.
        HWND control = CreateWindowExW(
            item.exStyle, item.className.c_str(), item.text.c_str(), item.style | WS_CHILD, ir.left,
            ir.top, ir.right - ir.left, ir.bottom - ir.top, hwnd,
            reinterpret_cast<HMENU>(static_cast<UINT_PTR>(item.id)), instance, nullptr);
        // One control that cannot be made destroys the whole dialog, and the call returns null.
        if (!control) {
            DestroyWindow(hwnd);
            return nullptr;
        }
        if (font) {
            SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        }
    }
    // Messages sent while the controls were made may have destroyed the dialog.
    if (!IsWindow(hwnd)) {
        return nullptr;
    }
    // The first tab stop is passed as WM_INITDIALOG's wParam; a nonzero reply lets it receive
    // focus, but only in a visible dialog.
    HWND first = GetNextDlgTabItem(hwnd, nullptr, FALSE);
    const LRESULT setFocus =
        SendMessageW(hwnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), initParam);
    // The dialog procedure may have destroyed the dialog during WM_INITDIALOG.
    if (!IsWindow(hwnd)) {
        return nullptr;
    }
    if (dt->style & WS_VISIBLE) {
        ShowWindow(hwnd, SW_SHOW);
    }
    if (setFocus && first && IsWindowVisible(hwnd)) {
        SetFocus(first);
    }
    return hwnd;
}

INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, const DialogTemplate* dt, HWND parent,
                                DLGPROC proc, LPARAM initParam) {
    if (!dt) {
        return -1;
    }
    // The owner is the root of the parent, found under the manager's lock.
    HWND owner = nullptr;
    if (parent) {
        Lock lock(S().mutex);
        owner = RootOf(parent);
    }
    // A copy without WS_VISIBLE, so RunModalDialog decides whether and when to show the dialog.
    DialogTemplate modal = *dt;
    modal.style &= ~WS_VISIBLE;
    HWND hwnd = CreateDialogIndirectParamW(instance, &modal, parent, proc, initParam);
    if (!hwnd) {
        return -1;
    }
    return platform::RunModalDialog(hwnd, owner, nullptr, true);
}

INT_PTR platform::RunModalDialog(HWND dialog, HWND owner,
                                 const std::function<bool(MSG&)>& preTranslate, bool destroy) {
    // The owner is disabled only if it was enabled, and re-enabled only then, so an owner the
    // caller disabled stays disabled.
    const bool disableOwner = owner && IsWindowEnabled(owner);
    if (disableOwner) {
        EnableWindow(owner, FALSE);
    }
    bool endedEarly = false;
    {
        Lock lock(S().mutex);
        Window* w = Get(dialog);
        // EndDialog during WM_INITDIALOG leaves dialogEnded set; such a dialog is never shown and
        // the loop returns at once.
        endedEarly = !w || w->dialogEnded;
    }
    if (!endedEarly) {
        ShowWindow(dialog, SW_SHOW);
        HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE);
        HWND focus = GetFocus();
        // Focus is moved only if it is not already inside the dialog, so focus set during
        // WM_INITDIALOG is kept.
        if (!(focus == dialog || IsChild(dialog, focus))) {
            SetFocus(first ? first : dialog);
        }
    }
    const INT_PTR result = RunModalLoop(dialog, preTranslate);
    // The owner is enabled again before the dialog goes, so activation returns to it.
    if (disableOwner && IsWindow(owner)) {
        EnableWindow(owner, TRUE);
    }
    if (IsWindow(dialog)) {
        ShowWindow(dialog, SW_HIDE);
        // Activation is returned to the owner before a dialog that runs with destroy is destroyed.
        if (owner && IsWindow(owner) && GetActiveWindow() != owner) {
            SetActiveWindow(owner);
        }
        if (destroy) {
            DestroyWindow(dialog);
        }
    }
    return result;
}

HWND CreateDialogParamW(HINSTANCE instance, UINT templateId, HWND parent, DLGPROC proc,
                        LPARAM initParam) {
    return CreateDialogIndirectParamW(instance, FindDialogTemplate(templateId), parent, proc,
                                      initParam);
}

INT_PTR DialogBoxParamW(HINSTANCE instance, UINT templateId, HWND parent, DLGPROC proc,
                        LPARAM initParam) {
    return DialogBoxIndirectParamW(instance, FindDialogTemplate(templateId), parent, proc,
                                   initParam);
}

// Only records the end and the result; the dialog is not destroyed here.
BOOL EndDialog(HWND dialog, INT_PTR result) {
    bool modal = false;
    {
        Lock lock(S().mutex);
        Window* w = Get(dialog);
        if (!w) {
            return FALSE;
        }
        w->dialogEnded = true;
        w->dialogResult = result;
        modal = w->inModalLoop;
    }
    if (!modal) {
        ShowWindow(dialog, SW_HIDE); // a modeless dialog only hides
    }
    // Wakes loops blocked in WaitMessage so that RunModalLoop checks dialogEnded again.
    ThreadQueue::WakeAll();
    return TRUE;
}

// Candidates are the dialog's direct children that are tab stops, visible and enabled, in the
// order of w->children.
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
    std::vector<HWND> children;
    {
        Lock lock(S().mutex);
        Window* w = Get(dialog);
        if (!w) {
            return nullptr;
        }
        for (HWND child : w->children) {
            const DWORD style = Get(child)->style;
            if ((style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED)) {
                children.push_back(child);
            }
        }
    }
    if (children.empty()) {
        return nullptr;
    }
    auto it = std::find(children.begin(), children.end(), control);
    // A control that is not a candidate, including null, starts from the first item, or the last
    // when going back.
    if (it == children.end()) {
        return previous ? children.back() : children.front();
    }
    const auto index = static_cast<size_t>(it - children.begin());
    const size_t n = children.size();
    // Wraps around. Example: with three items, index 0 going back gives (0 + 2) % 3 = 2.
    return children[previous ? (index + n - 1) % n : (index + 1) % n];
}

// Returns TRUE for every message to the dialog or its descendants, dispatching those it does not
// handle as keys; FALSE only for a null message, a dead dialog or another window.
BOOL IsDialogMessageW(HWND dialog, LPMSG msg) {
    if (!msg || !IsWindow(dialog)) {
        return FALSE;
    }
    if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) {
        return FALSE;
    }
    if (msg->message == WM_KEYDOWN) {
        const int vk = static_cast<int>(msg->wParam);
        HWND focus = GetFocus();
        LRESULT code = 0;
        if (focus && (focus == dialog || IsChild(dialog, focus))) {
            // The focused control sees the message with WM_GETDLGCODE; a control that wants all
            // keys or this message gets it dispatched unchanged.
            code = SendMessageW(focus, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
        }
        if (!(code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE))) {
            if (vk == VK_RETURN) {
                // Enter clicks IDOK, or the focused push button's own id.
                int id = IDOK;
                if (focus && focus != dialog && IsPushButton(focus)) {
                    id = GetDlgCtrlID(focus);
                }
                SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                             reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
                return TRUE;
            }
            if (vk == VK_ESCAPE) {
                SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                             reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
                return TRUE;
            }
            if (vk == VK_TAB && !(code & DLGC_WANTTAB)) {
                // The high bit of GetKeyState marks Shift as down; Shift+Tab moves backwards.
                const bool back = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
                if (HWND next = GetNextDlgTabItem(dialog, focus, back ? TRUE : FALSE)) {
                    SetFocus(next);
                    // A field reached by Tab has its whole text selected, ready to be replaced.
                    if (SendMessageW(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) {
                        SendMessageW(next, EM_SETSEL, 0, -1);
                    }
                }
                // Tab is consumed even when there is no item to move to.
                return TRUE;
            }
        }
    }
    // Translated first so that key messages yield WM_CHAR for the controls.
    TranslateMessage(msg);
    DispatchMessageW(msg);
    return TRUE;
}

LRESULT DefDlgProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto proc = reinterpret_cast<DLGPROC>(GetWindowLongPtrW(hwnd, DWLP_DLGPROC));
    if (proc) {
        // Reset before each call, so a message the procedure handles without setting a result
        // returns 0 rather than an older value.
        SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, 0);
        const INT_PTR handled = proc(hwnd, msg, wParam, lParam);
        if (handled) {
            switch (msg) {
            case WM_INITDIALOG:
            case WM_CTLCOLORSTATIC:
            case WM_CTLCOLORBTN:
            case WM_CTLCOLORDLG:
            case WM_CTLCOLOREDIT:
            case WM_CTLCOLORLISTBOX:
            case WM_CTLCOLORSCROLLBAR:
            case WM_QUERYDRAGICON:
                // For these messages the procedure's return value is itself the result (a brush,
                // the focus flag, an icon); for the others it is DWLP_MSGRESULT.
                return handled;
            default:
                return GetWindowLongPtrW(hwnd, DWLP_MSGRESULT);
            }
        }
    }
    switch (msg) {
    case WM_INITDIALOG:
        // TRUE asks CreateDialogIndirectParamW to focus the first tab stop.
        return TRUE;
    case WM_CLOSE:
        // Closing a dialog is its Cancel.
        SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(hwnd, IDCANCEL)));
        return 0;
    case WM_ERASEBKGND: {
        auto dc = reinterpret_cast<HDC>(wParam);
        auto brush = reinterpret_cast<HBRUSH>(
            SendMessageW(hwnd, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(hwnd)));
        if (!brush) {
            // White when the dialog procedure supplies no brush; returning 1 marks the background
            // as erased.
            brush = reinterpret_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        }
        RECT client{};
        GetClientRect(hwnd, &client);
        FillRect(dc, &client, brush);
        return 1;
    }
    case WM_GETDLGCODE:
        // The dialog itself asks for no keys, so the dialog manager handles Enter, Escape and Tab.
        return 0;
    default:
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
    HWND item = GetDlgItem(dialog, id);
    return item ? SetWindowTextW(item, text) : FALSE;
}

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int count) {
    HWND item = GetDlgItem(dialog, id);
    if (!item) {
        // A missing item still empties the caller's buffer, so no stale text is read.
        if (buffer && count > 0) {
            buffer[0] = 0;
        }
        return 0;
    }
    return static_cast<UINT>(GetWindowTextW(item, buffer, count));
}

BOOL MapDialogRect(HWND dialog, LPRECT rect) {
    if (!rect || !IsWindow(dialog)) {
        return FALSE;
    }
    SIZE units = kUnitsWithoutFont;
    {
        std::lock_guard lock(g_fontMutex);
        // The dialog's font property is matched against the cached fonts; no match keeps the fixed
        // units of a dialog without a font.
        auto font = reinterpret_cast<HFONT>(GetPropW(dialog, u"platform.font"));
        for (auto& [key, value] : Fonts()) {
            if (value.first == font) {
                units = value.second;
            }
        }
    }
    *rect = DluToPixels(units, static_cast<short>(rect->left), static_cast<short>(rect->top),
                        static_cast<short>(rect->right - rect->left),
                        static_cast<short>(rect->bottom - rect->top));
    return TRUE;
}

LONG GetDialogBaseUnits() {
    // Width in the low word, height in the high word, both measured for 8-point MS Shell Dlg.
    const SIZE units = platform::DialogBaseUnitsFor(u"MS Shell Dlg", 8);
    return static_cast<LONG>(MAKELONG(static_cast<WORD>(units.cx), static_cast<WORD>(units.cy)));
}

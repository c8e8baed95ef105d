/*
 * Shows two overlay windows on the primary monitor, a name line and a gauge panel, whose content
 * lives in one process-wide OsdState that the window procedures and the COsdDisplay show calls
 * both read and write. Only the first COsdDisplay constructed while no other owns the state can
 * use it, and CreateOsdWindows must run before any show call has an effect. Creating each window
 * runs its WM_CREATE handler, which builds the fonts, brushes and layout. A show call stores text
 * and levels in the state and posts WM_OSD_SHOW; the window then shows itself, repaints from the
 * state and starts its hide timer, whose WM_TIMER clears the content and hides the window. The
 * destructor tears down the windows, then the classes, then COM.
 */
#include "tray/OsdDisplay.h"

#include "gui/TextFit.h"
#include "platform/base/WideChar.h"
#include "platform/com/ObjBase.h"
#include "platform/com/Unknwn.h"
#include "platform/gdi/Gdi.h"

#include <algorithm>

namespace {

// What the windows show and what they draw with: one per program, shared by the window
// procedures and the show calls of the owning COsdDisplay.
struct OsdState {
    // The COsdDisplay whose constructor claimed the state; while it is non-null, later
    // constructors leave the state alone.
    const COsdDisplay* owner = nullptr;
    HINSTANCE instance = nullptr;

    // Written only through CopyOsdText, which always terminates inside the array; a zero first
    // character makes the name window draw nothing.
    WCHAR nameText[OSD_NAME_TEXT_SIZE] = {};
    CString shownName; // the name as the window last drew it, cut to its width
    WCHAR rightText[OSD_VALUE_TEXT_SIZE] = {};
    WCHAR leftText[OSD_VALUE_TEXT_SIZE] = {};
    // Stored already clamped by HoldLevel to 0..gaugeLevels.
    int rightLevel = 0;
    int leftLevel = 0;
    int mode = 0; // 0 nothing, 1 one gauge (right), 2 two gauges (left "X", right "Y")
    // Requested segment count from SetMaxLevel; it takes effect only when the gauge window's
    // WM_CREATE copies it into gaugeLevels.
    int maxLevel = OSD_DEFAULT_MAX_LEVEL;
    // Pixels per point, dpi / 72: at 96 dpi about 1.333, so Scaled(20.0f) gives 26.
    float scale = 96.0f / 72.0f;

    HWND textWindow = nullptr;
    HWND sliderWindow = nullptr;
    // Ids returned by SetTimer, zero while no hide timer runs.
    UINT_PTR textTimer = 0;
    UINT_PTR sliderTimer = 0;

    // The class background brushes, freed after the classes are unregistered.
    HBRUSH textClassBrush = nullptr;
    HBRUSH sliderClassBrush = nullptr;
    bool textClassRegistered = false;
    bool sliderClassRegistered = false;

    // Name window, made in its WM_CREATE.
    HBRUSH textKeyBrush = nullptr;
    HFONT nameFont = nullptr;
    // Height in pixels of the name font, which is also the name window's height.
    int nameHeight = 0;

    // Gauge window, made in its WM_CREATE.
    HBRUSH sliderKeyBrush = nullptr;
    HBRUSH barBrush = nullptr;
    HBRUSH blackBrush = nullptr;
    HFONT valueFont = nullptr;
    HFONT labelFont = nullptr;
    int gaugeLevels = OSD_DEFAULT_MAX_LEVEL; // segments the window was sized for
    // Value font height, Scaled(10.0f): 13 pixels at 96 dpi.
    int textHeight = 0;                      // t
    // Twelve pixels per segment: 240 for the default 20 segments.
    int barHeight = 0;                       // m
    int sliderHeight = 0;                    // H
    RECT leftColumn{};
    RECT rightColumn{};
};

// A single instance; each COsdDisplay's owner flag decides whether it may touch it.
OsdState g_osd;

// Deletes a GDI object and nulls the handle, so a second call, or a call on a handle never
// created, does nothing.
template <class H> void DeleteGdiHandle(H& handle) {
    if (handle) {
        DeleteObject(handle);
        handle = nullptr;
    }
}

// Horizontal dpi over 72, falling back to 96 dpi when no DC is available or it reports zero or
// less.
float ScreenScale(HWND hwnd) {
    HDC dc = GetDC(hwnd);
    const int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSX) : 96;
    if (dc) {
        ReleaseDC(hwnd, dc);
    }
    return static_cast<float>(dpi > 0 ? dpi : 96) / 72.0f;
}

// Truncates toward zero, so Scaled(-20.0f) at 96 dpi gives -26.
int Scaled(float factor) {
    return static_cast<int>(g_osd.scale * factor);
}

// The monitor holding the point 0,0, with the default flag turning a miss into the primary one; if
// the lookup fails, the primary screen size from system metrics anchored at 0,0.
RECT PrimaryMonitorRect() {
    MONITORINFO info;
    HMONITOR monitor = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    if (monitor && GetMonitorInfoW(monitor, &info)) {
        return info.rcMonitor;
    }
    return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

// Bold and ClearType; a negative height asks GDI for that character height rather than cell
// height.
HFONT CreateOsdFont(int height, LPCWSTR face) {
    return CreateFontW(height, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH, face);
}

// Converts the far edges of the RECT into the width and height MoveWindow takes.
void MoveToPlace(HWND hwnd, const RECT& place, BOOL repaint) {
    MoveWindow(hwnd, place.left, place.top, place.right - place.left, place.bottom - place.top,
               repaint);
}

// Copies at most size - 1 characters of text (null = empty), never ending inside a surrogate
// pair, and terminates.
void CopyOsdText(WCHAR* target, int size, LPCWSTR text) {
    int length = 0;
    if (text) {
        while (length < size - 1 && text[length]) {
            ++length;
        }
        // With size 5 and a text whose fourth character is a high surrogate followed by its low
        // half, length stops at 4, sees the high half at index 3 and drops to 3.
        if (length == size - 1 && text[length] && length > 0 && text[length - 1] >= 0xD800 &&
            text[length - 1] <= 0xDBFF) {
            --length; // the low half did not fit: leave the high half out too
        }
        std::copy(text, text + length, target);
    }
    target[length] = 0;
}

// True for null or at most OSD_VALUE_TEXT_SIZE - 1 characters, so a value text is refused rather
// than cut: "1234" passes, "12345" does not.
bool FitsValueText(LPCWSTR text) {
    return !text || wcslen(text) < static_cast<size_t>(OSD_VALUE_TEXT_SIZE);
}

// Clamps to the count the gauge window was built for, not to maxLevel: on a 20-segment gauge, 25
// lights 20 and -3 lights none.
int HoldLevel(int level) {
    return std::clamp(level, 0, g_osd.gaugeLevels);
}

// Invalidates and updates first so the window repaints from the already cleared state before it
// hides; zeroing the timer id keeps a second call from killing it again.
void HideOsdWindow(HWND hwnd, UINT_PTR& timer) {
    InvalidateRect(hwnd, nullptr, FALSE);
    UpdateWindow(hwnd);
    ShowWindow(hwnd, SW_HIDE);
    if (timer) {
        KillTimer(hwnd, timer);
        timer = 0;
    }
}

// Registers the class once per flag, with a key-coloured background brush that stays with the
// class until DestroyOsdWindow; if registration fails the brush is freed and no window is made.
// The popup starts at zero size because its WM_CREATE handler, run inside CreateWindowExW, moves
// it into place.
HWND CreateOsdWindow(LPCWSTR className, WNDPROC proc, HBRUSH& classBrush, bool& registered) {
    if (!registered) {
        classBrush = CreateSolidBrush(OSD_KEY_COLOR);
        WNDCLASSW wc;
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = proc;
        wc.hInstance = g_osd.instance;
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = classBrush;
        wc.lpszClassName = className;
        registered = RegisterClassW(&wc) != 0;
        if (!registered) {
            DeleteGdiHandle(classBrush);
            return nullptr;
        }
    }
    HWND hwnd = CreateWindowExW(
        WS_EX_TOPMOST | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW | WS_EX_LAYERED | WS_EX_NOACTIVATE,
        className, className, WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, g_osd.instance, nullptr);
    if (hwnd) {
        ShowWindow(hwnd, SW_HIDE);
    }
    return hwnd;
}

// The window goes first because a class whose windows still exist does not unregister; the brush
// is freed only when unregistration succeeds, otherwise the destructor frees it.
void DestroyOsdWindow(HWND& hwnd, LPCWSTR className, HBRUSH& classBrush, bool& registered) {
    if (hwnd) {
        DestroyWindow(hwnd);
        hwnd = nullptr;
    }
    if (registered && UnregisterClassW(className, g_osd.instance)) {
        registered = false;
        DeleteGdiHandle(classBrush);
    }
}

// ---- name window ----------------------------------------------------------------------------

void OnTextCreate(HWND hwnd) {
    // Pixels of the key colour become fully transparent, so only the drawn text shows.
    SetLayeredWindowAttributes(hwnd, OSD_KEY_COLOR, 0, LWA_COLORKEY);
    g_osd.textKeyBrush = CreateSolidBrush(OSD_KEY_COLOR);
    // WM_CREATE runs before CreateOsdWindows reads the scale, and the font size below needs it
    // now.
    g_osd.scale = ScreenScale(hwnd);
    g_osd.nameHeight = Scaled(20.0f);
    g_osd.nameFont = CreateOsdFont(-g_osd.nameHeight, u"Arial");
    // Placement reads nameHeight, so it must follow the font setup.
    MoveToPlace(hwnd, PlaceOsdTextWindow(), FALSE);
}

void OnTextPaint(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (!dc) {
        return;
    }
    RECT client{};
    GetClientRect(hwnd, &client);
    // WM_ERASEBKGND is swallowed, so this fill is what clears the previous name to the transparent
    // key colour.
    FillRect(dc, &client, g_osd.textKeyBrush);
    // Emptied first so GetShownName reports an empty string when no name is drawn.
    g_osd.shownName.Empty();
    if (g_osd.nameText[0]) {
        HFONT old = SelectObject(dc, g_osd.nameFont);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, OSD_TEXT_COLOR);
        // A name wider than the screen is cut with an ellipsis, keeping a margin at the left
        // as wide as the one at the right; right-aligned, it would lose its start instead.
        const int width = client.right - client.left - OSD_NAME_LEFT_MARGIN;
        g_osd.shownName = FitTextWithEllipsis(dc, CString(g_osd.nameText), width);
        // On a 1920-pixel monitor the window is 1910 wide and the fit width 1900; the cut text is
        // right-aligned on the bottom line.
        DrawTextW(dc, g_osd.shownName.GetString(), -1, &client,
                  DT_SINGLELINE | DT_BOTTOM | DT_RIGHT | DT_NOPREFIX);
        SelectObject(dc, old);
    }
    EndPaint(hwnd, &ps);
}

// ---- gauge window ---------------------------------------------------------------------------

void OnSliderCreate(HWND hwnd) {
    // The key colour is transparent and everything else is drawn at alpha 200 of 255.
    SetLayeredWindowAttributes(hwnd, OSD_KEY_COLOR, OSD_SLIDER_ALPHA, LWA_COLORKEY | LWA_ALPHA);
    g_osd.sliderKeyBrush = CreateSolidBrush(OSD_KEY_COLOR);
    g_osd.scale = ScreenScale(hwnd);
    // The segment count is frozen here: SetMaxLevel refuses changes once this window exists, and
    // HoldLevel clamps to this copy.
    g_osd.gaugeLevels = g_osd.maxLevel;
    g_osd.barHeight = g_osd.gaugeLevels * 12;
    g_osd.textHeight = Scaled(10.0f);
    g_osd.valueFont = CreateOsdFont(-g_osd.textHeight, u"Courier New");
    g_osd.labelFont = CreateOsdFont(Scaled(-20.0f), u"Tahoma");
    // Six pixels of frame and padding above the content and six below: with 20 segments at 96 dpi,
    // 13 + 240 + 12 = 265.
    g_osd.sliderHeight = g_osd.textHeight + g_osd.barHeight + 12;
    // Left column spans x 0..57 and right column 62..119, leaving a 5-pixel gap.
    g_osd.leftColumn = RECT{0, 0, OSD_COLUMN_WIDTH, g_osd.sliderHeight};
    g_osd.rightColumn = RECT{OSD_RIGHT_COLUMN_LEFT, 0, OSD_SLIDER_WIDTH, g_osd.sliderHeight};
    g_osd.barBrush = CreateSolidBrush(OSD_BAR_COLOR);
    g_osd.blackBrush = CreateSolidBrush(OSD_GAUGE_INSIDE_COLOR);
    MoveToPlace(hwnd, PlaceOsdSliderWindow(), FALSE);
}

void OnSliderPaint(HWND hwnd) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (!dc) {
        return;
    }
    RECT client{};
    GetClientRect(hwnd, &client);
    FillRect(dc, &client, g_osd.sliderKeyBrush);
    // Mode 0 leaves only the key colour, so the window shows nothing.
    if (g_osd.mode == 1) {
        PaintOsdBar(g_osd.rightLevel, g_osd.rightText, g_osd.rightColumn, dc);
    } else if (g_osd.mode == 2) {
        PaintOsdBar(g_osd.rightLevel, g_osd.rightText, g_osd.rightColumn, dc);
        PaintOsdBar(g_osd.leftLevel, g_osd.leftText, g_osd.leftColumn, dc);
        // The labels are drawn after the bars, so they lie over the lowest segments at the
        // columns' bottom.
        HFONT old = SelectObject(dc, g_osd.labelFont);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, OSD_LABEL_COLOR);
        // DrawTextW takes a non-const RECT, so the columns are copied.
        RECT left = g_osd.leftColumn;
        RECT right = g_osd.rightColumn;
        DrawTextW(dc, u"X", -1, &left, DT_SINGLELINE | DT_BOTTOM | DT_CENTER);
        DrawTextW(dc, u"Y", -1, &right, DT_SINGLELINE | DT_BOTTOM | DT_CENTER);
        SelectObject(dc, old);
    }
    EndPaint(hwnd, &ps);
}

} // namespace

// ---- placement and painting -------------------------------------------------------------------

RECT PlaceOsdTextWindow() {
    const RECT monitor = PrimaryMonitorRect();
    const int x = monitor.left;
    // At 96 dpi on a 1080-pixel-high monitor, 1080 - 26 - 50 puts the top at 1004.
    const int y = monitor.bottom - g_osd.nameHeight - 50;
    const int width = monitor.right - monitor.left - 10;
    return RECT{x, y, x + width, y + g_osd.nameHeight};
}

RECT PlaceOsdSliderWindow() {
    const RECT monitor = PrimaryMonitorRect();
    const int x = monitor.right - OSD_SLIDER_WIDTH - 10;
    // At 96 dpi on a 1920 x 1080 monitor with 20 segments: x = 1920 - 119 - 10 = 1791 and y = 1080
    // - 26 - 265 - 60 = 729.
    const int y = monitor.bottom - Scaled(20.0f) - g_osd.sliderHeight - 60;
    return RECT{x, y, x + OSD_SLIDER_WIDTH, y + g_osd.sliderHeight};
}

void PaintOsdBar(int level, LPCWSTR text, const RECT& c, HDC dc) {
    FillRect(dc, &c, g_osd.barBrush);
    // The 2-pixel frame is what remains of the bar-colour fill around this black inside.
    const RECT inside{c.left + 2, c.top + 2, c.right - 2, c.bottom - 2};
    FillRect(dc, &inside, g_osd.blackBrush);
    const int lit = HoldLevel(level);
    for (int k = 0; k < lit; ++k) {
        // Segment k's bottom edge rises 12 pixels per step from the content bottom; each segment
        // is 10 high with a 2-pixel gap. With top 0, t 13 and m 240, segment 0 spans 249..259 and
        // segment 19 spans 21..31, just below the text row at 6..19.
        const int bottom = c.top + 6 + g_osd.textHeight + g_osd.barHeight - 12 * k;
        const RECT segment{c.left + 6, bottom - 10, c.left + 51, bottom};
        FillRect(dc, &segment, g_osd.barBrush);
    }
    if (text && text[0]) {
        HFONT old = SelectObject(dc, g_osd.valueFont);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, OSD_TEXT_COLOR);
        // With no vertical flag, DT_SINGLELINE places the text at the area's top, in the text row
        // above the segments.
        RECT area{c.left + 6, c.top + 6, c.left + 51,
                  c.top + 6 + g_osd.textHeight + g_osd.barHeight};
        DrawTextW(dc, text, -1, &area, DT_SINGLELINE | DT_CENTER | DT_NOPREFIX);
        SelectObject(dc, old);
    }
}

// ---- window procedures ------------------------------------------------------------------------

LRESULT OsdWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE:
        OnTextCreate(hwnd);
        break;
    case WM_PAINT:
        OnTextPaint(hwnd);
        return 0;
    // Erasing is skipped; the paint handler fills the whole client area itself.
    case WM_ERASEBKGND:
        return 1;
    // Each show restarts the timer, because SetTimer with the same id on the same window replaces
    // the running one, so the name stays OSD_TEXT_SHOW_MS after the last show.
    case WM_OSD_SHOW:
        ShowWindow(hwnd, SW_SHOWNOACTIVATE);
        InvalidateRect(hwnd, nullptr, FALSE);
        g_osd.textTimer = SetTimer(hwnd, OSD_HIDE_TIMER, OSD_TEXT_SHOW_MS, nullptr);
        return 0;
    case WM_TIMER:
        // Only the hide timer is handled here; any other timer id falls through to DefWindowProcW.
        if (wParam == OSD_HIDE_TIMER) {
            // Cleared before HideOsdWindow so its forced repaint draws nothing.
            g_osd.nameText[0] = 0;
            HideOsdWindow(hwnd, g_osd.textTimer);
            return 0;
        }
        break;
    // After a display change the window moves to its new place and repaints.
    case WM_DISPLAYCHANGE:
        MoveToPlace(hwnd, PlaceOsdTextWindow(), TRUE);
        break;
    // Frees what WM_CREATE made; the class brush stays with the class. The system removes a
    // destroyed window's timers, so only the id is reset.
    case WM_DESTROY:
        DeleteGdiHandle(g_osd.textKeyBrush);
        DeleteGdiHandle(g_osd.nameFont);
        g_osd.textTimer = 0;
        break;
    default:
        break;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

LRESULT OsdSliderWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE:
        OnSliderCreate(hwnd);
        break;
    case WM_PAINT:
        OnSliderPaint(hwnd);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_OSD_SHOW:
        ShowWindow(hwnd, SW_SHOWNOACTIVATE);
        InvalidateRect(hwnd, nullptr, FALSE);
        g_osd.sliderTimer = SetTimer(hwnd, OSD_HIDE_TIMER, OSD_SLIDER_SHOW_MS, nullptr);
        return 0;
    case WM_TIMER:
        if (wParam == OSD_HIDE_TIMER) {
            // Mode 0 is set before hiding so the forced repaint leaves only the key colour.
            g_osd.mode = 0;
            HideOsdWindow(hwnd, g_osd.sliderTimer);
            return 0;
        }
        break;
    case WM_DISPLAYCHANGE:
        MoveToPlace(hwnd, PlaceOsdSliderWindow(), TRUE);
        break;
    case WM_DESTROY:
        DeleteGdiHandle(g_osd.barBrush);
        DeleteGdiHandle(g_osd.blackBrush);
        DeleteGdiHandle(g_osd.sliderKeyBrush);
        DeleteGdiHandle(g_osd.valueFont);
        DeleteGdiHandle(g_osd.labelFont);
        g_osd.sliderTimer = 0;
        break;
    default:
        break;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// ---- COsdDisplay ------------------------------------------------------------------------------

COsdDisplay::COsdDisplay(HINSTANCE instance) {
    // Leaves m_owner false, so every member of this object then does nothing or returns an empty
    // value.
    if (g_osd.owner) {
        return; // another display owns the windows
    }
    // Resets every field, including a maxLevel or scale left by an earlier owner, before claiming
    // the state.
    g_osd = OsdState{};
    g_osd.owner = this;
    g_osd.instance = instance;
    m_owner = true;
}

COsdDisplay::~COsdDisplay() {
    if (!m_owner) {
        return;
    }
    DestroyOsdWindow(g_osd.textWindow, OSD_TEXT_CLASS, g_osd.textClassBrush,
                     g_osd.textClassRegistered);
    DestroyOsdWindow(g_osd.sliderWindow, OSD_SLIDER_CLASS, g_osd.sliderClassBrush,
                     g_osd.sliderClassRegistered);
    if (m_comInitialised) {
        CoUninitialize();
    }
    // Anything a failed creation left behind (a window whose class would not unregister).
    DeleteGdiHandle(g_osd.textClassBrush);
    DeleteGdiHandle(g_osd.sliderClassBrush);
    // Clearing the state also clears owner, so a COsdDisplay constructed afterwards can take over.
    g_osd = OsdState{};
}

void COsdDisplay::SetMaxLevel(int levels) {
    // Accepted only before the gauge window exists: 150 becomes 100 and -5 becomes 0.
    if (m_owner && !g_osd.sliderWindow) {
        g_osd.maxLevel = std::clamp(levels, 0, OSD_MAX_LEVEL_LIMIT);
    }
}

int COsdDisplay::GetMaxLevel() const {
    return m_owner ? g_osd.maxLevel : 0;
}

// A window that already exists is kept, so after a partial failure another call retries only the
// missing one. COM is initialised at most once per object, and the flag tells the destructor to
// undo it.
HRESULT COsdDisplay::CreateOsdWindows() {
    if (!m_owner) {
        return E_FAIL;
    }
    if (g_osd.textWindow && g_osd.sliderWindow) {
        return S_OK;
    }
    if (!m_comInitialised) {
        if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {
            return E_FAIL;
        }
        m_comInitialised = true;
    }
    if (!g_osd.textWindow) {
        g_osd.textWindow = CreateOsdWindow(OSD_TEXT_CLASS, OsdWndProc, g_osd.textClassBrush,
                                           g_osd.textClassRegistered);
    }
    if (!g_osd.sliderWindow) {
        g_osd.sliderWindow = CreateOsdWindow(OSD_SLIDER_CLASS, OsdSliderWndProc,
                                             g_osd.sliderClassBrush, g_osd.sliderClassRegistered);
    }
    // Taken again from the name window after both windows' WM_CREATE handlers have run.
    if (g_osd.textWindow) {
        g_osd.scale = ScreenScale(g_osd.textWindow);
    }
    return g_osd.textWindow && g_osd.sliderWindow ? S_OK : E_FAIL;
}

void COsdDisplay::ShowProfileName(LPCWSTR name) {
    if (!m_owner || !g_osd.textWindow) {
        return;
    }
    CopyOsdText(g_osd.nameText, OSD_NAME_TEXT_SIZE, name);
    PostMessageW(g_osd.textWindow, WM_OSD_SHOW, 0, 0);
}

void COsdDisplay::ShowOsdSliderValue(int level, LPCWSTR text) {
    if (!m_owner || !g_osd.sliderWindow || !FitsValueText(text)) {
        return;
    }
    g_osd.rightLevel = HoldLevel(level);
    CopyOsdText(g_osd.rightText, OSD_VALUE_TEXT_SIZE, text);
    g_osd.mode = 1;
    // Unlike the two-gauge call, this one shows and repaints at once, before posting; WM_OSD_SHOW
    // then restarts the hide timer.
    ShowWindow(g_osd.sliderWindow, SW_SHOWNOACTIVATE);
    RedrawWindow(g_osd.sliderWindow, nullptr, nullptr, RDW_UPDATENOW);
    PostMessageW(g_osd.sliderWindow, WM_OSD_SHOW, 0, 0);
}

void COsdDisplay::ShowOsdSliderValues(int levelX, LPCWSTR textX, int levelY, LPCWSTR textY) {
    if (!m_owner || !g_osd.sliderWindow || !FitsValueText(textX) || !FitsValueText(textY)) {
        return;
    }
    // Y goes to the right column and X to the left, matching the labels drawn in mode 2.
    g_osd.rightLevel = HoldLevel(levelY);
    g_osd.leftLevel = HoldLevel(levelX);
    CopyOsdText(g_osd.rightText, OSD_VALUE_TEXT_SIZE, textY);
    CopyOsdText(g_osd.leftText, OSD_VALUE_TEXT_SIZE, textX);
    g_osd.mode = 2;
    PostMessageW(g_osd.sliderWindow, WM_OSD_SHOW, 0, 0);
}

void COsdDisplay::Hide() {
    if (!m_owner) {
        return;
    }
    // The hide timers' own handling: content cleared, window hidden, timer killed.
    for (HWND window : {g_osd.textWindow, g_osd.sliderWindow}) {
        if (window) {
            SendMessageW(window, WM_TIMER, OSD_HIDE_TIMER, 0);
        }
    }
}

bool COsdDisplay::OwnsWindows() const {
    return m_owner;
}

LPCWSTR COsdDisplay::GetNameText() const {
    // An object that does not own the state gets an empty string.
    return m_owner ? g_osd.nameText : u"";
}

CString COsdDisplay::GetShownName() const {
    return m_owner ? g_osd.shownName : CString();
}

HWND COsdDisplay::GetTextWindow() const {
    return m_owner ? g_osd.textWindow : nullptr;
}

HWND COsdDisplay::GetSliderWindow() const {
    return m_owner ? g_osd.sliderWindow : nullptr;
}

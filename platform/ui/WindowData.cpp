// What a window keeps for its callers: the values of GetWindowLongPtrW and SetWindowLongPtrW,
// its text and its properties.

#include "platform/ui/WindowManager.h"

using namespace platform::wm;

// Answers 0 for an unknown window and for any index not in the switch, so 0 cannot tell a missing
// window from a stored zero. GWLP_HWNDPARENT answers the parent of a child and the owner of a
// top-level window.
LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
    Lock lock(S().mutex);
    Window* w = Get(hwnd);
    if (!w) {
        return 0;
    }
    switch (index) {
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT:
        return reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
    case GWLP_ID:
        return w->id;
    case GWL_STYLE:
        return static_cast<LONG_PTR>(w->style);
    case GWL_EXSTYLE:
        return static_cast<LONG_PTR>(w->exStyle);
    case GWLP_USERDATA:
        return w->userData;
    case DWLP_MSGRESULT:
        return w->dlgMsgResult;
    case DWLP_DLGPROC:
        return w->dlgProc;
    case DWLP_USER:
        return w->dlgUser;
    default:
        return 0;
    }
}

// The previous value is read through GetWindowLongPtrW before the change, which takes the
// recursive mutex a second time. Indexes not handled in this switch change nothing and answer 0,
// and GWLP_HWNDPARENT is one of them.
LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
    Lock lock(S().mutex);
    Window* w = Get(hwnd);
    if (!w) {
        return 0;
    }
    const LONG_PTR old = GetWindowLongPtrW(hwnd, index);
    switch (index) {
    case GWLP_WNDPROC:
        w->proc = reinterpret_cast<WNDPROC>(value);
        break;
    case GWLP_HINSTANCE:
        w->instance = reinterpret_cast<HINSTANCE>(value);
        break;
    case GWLP_ID:
        w->id = value;
        break;
    case GWL_STYLE: {
        // Visibility changes go through ShowWindow; the bit itself is kept.
        const DWORD visible = w->style & WS_VISIBLE;
        // Example: on a visible window, a value of 0 gives a style of just WS_VISIBLE, and a value
        // with WS_VISIBLE set leaves a hidden window hidden.
        w->style = (static_cast<DWORD>(value) & ~WS_VISIBLE) | visible;
        break;
    }
    case GWL_EXSTYLE:
        w->exStyle = static_cast<DWORD>(value);
        break;
    case GWLP_USERDATA:
        w->userData = value;
        break;
    case DWLP_MSGRESULT:
        w->dlgMsgResult = value;
        break;
    case DWLP_DLGPROC:
        w->dlgProc = value;
        break;
    case DWLP_USER:
        w->dlgUser = value;
        break;
    default:
        return 0;
    }
    return old;
}

// The result is the pointer-sized value truncated to 32 bits.
LONG GetWindowLongW(HWND hwnd, int index) {
    return static_cast<LONG>(GetWindowLongPtrW(hwnd, index));
}

// For the two style indexes the LONG goes through DWORD, so a value with the top bit set, such as
// WS_POPUP, is zero-extended rather than sign-extended into LONG_PTR. Other indexes keep their
// sign.
LONG SetWindowLongW(HWND hwnd, int index, LONG value) {
    LONG_PTR v = value;
    if (index == GWL_STYLE || index == GWL_EXSTYLE) {
        v = static_cast<LONG_PTR>(static_cast<DWORD>(value));
    }
    return static_cast<LONG>(SetWindowLongPtrW(hwnd, index, v));
}

// Text goes through the window's own procedure as WM_SETTEXT, so a control can keep it as it
// likes. Any nonzero answer counts as success.
BOOL SetWindowTextW(HWND hwnd, LPCWSTR text) {
    if (!IsWindow(hwnd)) {
        return FALSE;
    }
    return SendMessageW(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

// Empties the buffer first, so the caller gets an empty string if the procedure writes nothing.
// count goes to the procedure as the buffer size in characters.
int GetWindowTextW(HWND hwnd, LPWSTR buffer, int count) {
    if (!buffer || count <= 0) {
        return 0;
    }
    buffer[0] = 0;
    return static_cast<int>(SendMessageW(hwnd, WM_GETTEXT, static_cast<WPARAM>(count),
                                         reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthW(HWND hwnd) {
    return static_cast<int>(SendMessageW(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

// Properties are keyed by the exact name, case counted. Setting an existing name replaces its
// handle. The handle is only stored and is never freed here.
BOOL SetPropW(HWND hwnd, LPCWSTR name, HANDLE data) {
    Lock lock(S().mutex);
    Window* w = Get(hwnd);
    if (!w || !name) {
        return FALSE;
    }
    w->props[name] = data;
    return TRUE;
}

HANDLE GetPropW(HWND hwnd, LPCWSTR name) {
    Lock lock(S().mutex);
    Window* w = Get(hwnd);
    if (!w || !name) {
        return nullptr;
    }
    auto it = w->props.find(name);
    return it == w->props.end() ? nullptr : it->second;
}

// Returns the removed handle so the caller can release it. The answer is null when the name was
// not set, the same as for a stored null.
HANDLE RemovePropW(HWND hwnd, LPCWSTR name) {
    Lock lock(S().mutex);
    Window* w = Get(hwnd);
    if (!w || !name) {
        return nullptr;
    }
    auto it = w->props.find(name);
    if (it == w->props.end()) {
        return nullptr;
    }
    HANDLE data = it->second;
    w->props.erase(it);
    return data;
}

// Window classes: registering and finding them, and the system classes every program has.

#include "platform/base/WideChar.h"
#include "platform/ui/WindowInternal.h"
#include "platform/ui/WindowManager.h"

#include <algorithm>
#include <mutex>

namespace platform::wm {

// Folds each character with FoldCase up to the terminating zero, so "BUTTON" and "button" give the
// same key; a null name gives an empty key.
std::u16string FoldName(LPCWSTR name) {
    std::u16string folded;
    for (const WCHAR* p = name; p && *p; ++p) {
        folded.push_back(FoldCase(*p));
    }
    return folded;
}

// ---- system classes: static, button, edit and the dialog class --------------------------------

namespace {

// The call_once flag puts the four system classes in the table once per process, before the first
// look-up or registration, whichever comes first. Each is marked system, so UnregisterClassW
// refuses to remove it.
void RegisterSystemClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        auto add = [](const char16_t* name, WNDPROC proc, UINT style) {
            auto cls = std::make_shared<WindowClass>();
            cls->name = name;
            cls->wc.style = style;
            cls->wc.lpfnWndProc = proc;
            cls->system = true;
            S().classes[FoldName(name)] = cls;
        };
        // The lock is held across all four adds because the lambda writes S().classes directly.
        Lock lock(S().mutex);
        add(u"Static", StaticControlProc, 0);
        add(u"Button", ButtonControlProc, CS_DBLCLKS);
        add(u"Edit", EditControlProc, CS_DBLCLKS);
        add(u"#32770", DefDlgProcW, CS_DBLCLKS | CS_SAVEBITS);
    });
}

} // namespace

// Registers the system classes first, so a look-up of "Edit" works before any program class
// exists. It returns the shared entry, so a window holding it keeps its class alive.
std::shared_ptr<WindowClass> FindClass(LPCWSTR name) {
    RegisterSystemClasses();
    auto& s = S();
    auto it = s.classes.find(FoldName(name));
    return it == s.classes.end() ? nullptr : it->second;
}

} // namespace platform::wm

using namespace platform::wm;

ATOM RegisterClassW(const WNDCLASSW* wc) {
    // A missing structure, an empty name or a missing procedure fails with 0, as does a name
    // already taken in any case, system classes included.
    if (!wc || !wc->lpszClassName || !*wc->lpszClassName || !wc->lpfnWndProc) {
        return 0;
    }
    RegisterSystemClasses();
    Lock lock(S().mutex);
    auto key = FoldName(wc->lpszClassName);
    if (S().classes.count(key)) {
        return 0; // already registered
    }
    auto cls = std::make_shared<WindowClass>();
    cls->name = wc->lpszClassName;
    cls->wc = *wc;
    cls->wc.lpszClassName = nullptr; // the name lives in cls->name
    S().classes[key] = cls;
    // The atom is 0xC000 plus the table size after insertion, system classes counted: with only
    // the four system classes present, the first registration answers 0xC005.
    return static_cast<ATOM>(0xC000 + S().classes.size());
}

// System classes stay registered, and so does any class a live window still uses. The instance
// argument is not looked at.
BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) {
    Lock lock(S().mutex);
    auto it = S().classes.find(FoldName(className));
    if (it == S().classes.end() || it->second->system) {
        return FALSE;
    }
    for (auto& [hwnd, w] : S().windows) {
        if (w->cls == it->second) {
            return FALSE; // windows of the class still exist
        }
    }
    S().classes.erase(it);
    return TRUE;
}

BOOL GetClassInfoW(HINSTANCE, LPCWSTR className, WNDCLASSW* wc) {
    Lock lock(S().mutex);
    auto cls = FindClass(className);
    if (!cls || !wc) {
        return FALSE;
    }
    *wc = cls->wc;
    // The name pointer handed back is the caller's own, because the stored copy has none.
    wc->lpszClassName = className;
    return TRUE;
}

// Copies at most count - 1 characters and always terminates the buffer: with count 5 and name
// "Button", the buffer gets "Butt" and 4 is returned.
int GetClassNameW(HWND hwnd, LPWSTR buffer, int count) {
    Lock lock(S().mutex);
    Window* w = Get(hwnd);
    if (!w || !buffer || count <= 0) {
        return 0;
    }
    const auto& name = w->cls->name;
    const size_t n = std::min(name.size(), static_cast<size_t>(count - 1));
    std::copy_n(name.begin(), n, buffer);
    buffer[n] = 0;
    return static_cast<int>(n);
}

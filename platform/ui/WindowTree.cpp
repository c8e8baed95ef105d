// The window tree: the window manager's state and look-ups, creating and destroying windows
// (and forgetting those of a thread that ended), and parents, children and owners.

#include "platform/base/Process.h"
#include "platform/gdi/Gdi.h"
#include "platform/ui/Display.h"
#include "platform/ui/Hooks.h"
#include "platform/ui/ShellBackend.h"
#include "platform/ui/ThreadQueue.h"
#include "platform/ui/WindowInternal.h"
#include "platform/ui/WindowManager.h"

#include <algorithm>

namespace platform::wm {

namespace {

// A null window name becomes empty text.
std::u16string ToString(LPCWSTR text) {
    return text ? std::u16string(text) : std::u16string();
}

// The per-thread hook and context set by SetThreadCreateHook; the next CreateWindowExW on the same
// thread uses them.
thread_local CreateHook t_createHook = nullptr;
thread_local void* t_createHookContext = nullptr;

} // namespace

// The state is made on first use and never destroyed, so it stays reachable from destructors of
// other static objects that run at exit.
State& S() {
    static auto* state = new State();
    return *state;
}

// The raw pointer stays valid only while the lock is held and the window stays in the table;
// GetShared keeps the Window alive past its removal.
Window* Get(HWND hwnd) {
    auto& s = S();
    auto it = s.windows.find(hwnd);
    return it == s.windows.end() ? nullptr : it->second.get();
}

std::shared_ptr<Window> GetShared(HWND hwnd) {
    auto& s = S();
    auto it = s.windows.find(hwnd);
    return it == s.windows.end() ? nullptr : it->second;
}

// Follows parent links up to the top-level window; null when the handle is unknown.
HWND RootOf(HWND hwnd) {
    Window* w = Get(hwnd);
    while (w && w->parent) {
        hwnd = w->parent;
        w = Get(hwnd);
    }
    return w ? hwnd : nullptr;
}

// True only when the window and every ancestor have WS_VISIBLE. Call with the lock held.
bool IsVisibleChain(HWND hwnd) {
    Window* w = Get(hwnd);
    if (!w) {
        return false;
    }
    while (w) {
        if (!(w->style & WS_VISIBLE)) {
            return false;
        }
        w = w->parent ? Get(w->parent) : nullptr;
    }
    return true;
}

// Takes the lock itself; 0 for an unknown handle.
DWORD ThreadOf(HWND hwnd) {
    Lock lock(S().mutex);
    Window* w = Get(hwnd);
    return w ? w->thread : 0;
}

} // namespace platform::wm

using namespace platform::wm;
using platform::ThreadQueue;

// The setting is per thread and is used up by the next window created on that thread.
void platform::SetThreadCreateHook(CreateHook hook, void* context) {
    t_createHook = hook;
    t_createHookContext = context;
}

namespace platform::wm {
namespace {

// Removes, without messages, the windows of a thread that ended (their procedures cannot run
// any more).
void ForgetThreadWindows(DWORD thread) {
    // Region handles are gathered and deleted only after the lock is released.
    std::vector<HRGN> regions;
    {
        Lock lock(S().mutex);
        auto& s = S();
        // The thread's windows and everything below them.
        std::vector<HWND> dead;
        for (auto& [hwnd, w] : s.windows) {
            if (w->thread == thread) {
                dead.push_back(hwnd);
            }
        }
        // An indexed loop, because dead grows while it is walked. Children of other threads are
        // appended and their own children are visited in turn, so the whole subtree goes. Children
        // of the same thread were already listed by the first pass.
        for (size_t i = 0; i < dead.size(); ++i) {
            const Window* d = Get(dead[i]);
            if (!d) {
                continue;
            }
            for (HWND child : d->children) {
                if (const Window* c = Get(child); c && c->thread != thread) {
                    dead.push_back(child);
                }
            }
        }
        // Focus, capture and tracking are dropped for all of them before any leaves the table.
        for (HWND hwnd : dead) {
            ForgetWindowInput(hwnd);
        }
        // Windows are unlinked while all of them are still in the table, so Get(w->parent) still
        // finds a parent that is itself dying.
        for (HWND hwnd : dead) {
            auto w = GetShared(hwnd);
            if (w->parent) {
                if (Window* p = Get(w->parent)) {
                    std::erase(p->children, hwnd);
                }
            } else {
                std::erase(s.topLevels, hwnd);
            }
            if (w->regionHandle) {
                regions.push_back(w->regionHandle);
            }
            std::erase_if(s.timers, [hwnd](const Timer& t) { return t.hwnd == hwnd; });
        }
        for (HWND hwnd : dead) {
            s.windows.erase(hwnd);
        }
        // Owner links to removed windows are cleared, so no window keeps a handle to one that is
        // gone.
        for (auto& [hwnd, w] : s.windows) {
            if (w->owner && !Get(w->owner)) {
                w->owner = nullptr;
            }
        }
        // Timers created on the thread go too, including those bound to no window.
        std::erase_if(s.timers, [thread](const Timer& t) { return t.thread == thread; });
    }
    for (HRGN region : regions) {
        DeleteObject(region);
    }
}

} // namespace
} // namespace platform::wm

namespace {
// The innermost active scope on this thread; outer scopes chain through m_outer.
thread_local platform::ChildWindowsCreatedHidden* t_childrenHidden = nullptr;
} // namespace

// Pushes this scope, and the destructor pops it, so scopes must end in reverse order, as stack
// objects do.
platform::ChildWindowsCreatedHidden::ChildWindowsCreatedHidden(HWND parent)
    : m_parent(parent), m_outer(t_childrenHidden) {
    t_childrenHidden = this;
}

platform::ChildWindowsCreatedHidden::~ChildWindowsCreatedHidden() {
    t_childrenHidden = m_outer;
}

// Every enclosing scope is checked, so nested scopes for different parents all apply; a null
// parent never matches.
bool platform::ChildWindowsCreatedHidden::Applies(HWND parent) {
    for (const ChildWindowsCreatedHidden* scope = t_childrenHidden; scope != nullptr;
         scope = scope->m_outer) {
        if (parent != nullptr && scope->m_parent == parent) {
            return true;
        }
    }
    return false;
}

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param) {
    // Hands ForgetThreadWindows to ThreadQueue once, on the first window creation in the process.
    static const bool hooked = [] {
        ThreadQueue::SetRetireHook(&ForgetThreadWindows);
        return true;
    }();
    (void)hooked;
    EnsureMessageQueue();
    HWND hwnd = nullptr;
    {
        Lock lock(S().mutex);
        auto cls = FindClass(className);
        if (!cls) {
            return nullptr;
        }
        // HWND_MESSAGE gives an ownerless top-level window that is never shown.
        if (parent == HWND_MESSAGE) {
            parent = nullptr;
            style &= ~(WS_CHILD | WS_VISIBLE);
        }
        // Inside a ChildWindowsCreatedHidden scope for this parent, children are created hidden
        // and stay hidden until shown.
        if ((style & WS_CHILD) && platform::ChildWindowsCreatedHidden::Applies(parent)) {
            style &= ~WS_VISIBLE;
        }
        // A child whose parent is null or unknown fails, and so does a popup whose owner handle is
        // unknown.
        if ((style & WS_CHILD) && !Get(parent)) {
            return nullptr; // a child needs a parent
        }
        if (parent && !Get(parent)) {
            return nullptr;
        }
        auto w = std::make_shared<Window>();
        // Handles step by 4 from 0x10000, so the first window is 0x10004 and none equals the fixed
        // desktop handle.
        S().nextHandle += 4;
        hwnd = reinterpret_cast<HWND>(S().nextHandle);
        w->hwnd = hwnd;
        w->thread = GetCurrentThreadId();
        w->cls = cls;
        w->proc = cls->wc.lpfnWndProc;
        w->style = style;
        w->exStyle = exStyle;
        w->instance = instance;
        w->text = ToString(windowName);
        // CW_USEDEFAULT as x puts the window at 0,0 whatever y was; as width it gives 320x240
        // whatever height was.
        if (x == CW_USEDEFAULT) {
            x = 0;
            y = 0;
        }
        if (width == CW_USEDEFAULT) {
            width = 320;
            height = 240;
        }
        x = ClampPosition(x);
        y = ClampPosition(y);
        w->rect = RECT{x, y, x + ClampSize(width), y + ClampSize(height)};
        if (style & WS_CHILD) {
            w->parent = parent;
            // For a child, the menu argument is its control id.
            w->id = reinterpret_cast<LONG_PTR>(menu);
            if (Window* p = Get(parent)) { // checked above
                p->children.push_back(hwnd);
            }
        } else {
            // The owner is the root of the given parent, so passing a child makes that child's
            // top-level window the owner. A non-topmost window goes in before the first
            // non-topmost one, under all topmost windows.
            w->owner = parent ? RootOf(parent) : nullptr;
            auto& tops = S().topLevels;
            auto pos = tops.begin();
            if (!(exStyle & WS_EX_TOPMOST)) {
                pos = std::find_if(tops.begin(), tops.end(), [](HWND h) {
                    const Window* t = Get(h);
                    return t && !(t->exStyle & WS_EX_TOPMOST);
                });
            }
            tops.insert(pos, hwnd);
        }
        // The window becomes visible after creation, as WS_VISIBLE asks.
        w->style &= ~WS_VISIBLE;
        // The window is in the table before any message is sent, so its procedure can call back
        // with the handle.
        S().windows[hwnd] = std::move(w);
    }
    if (t_createHook) {
        platform::CreateHook hook = t_createHook;
        // The hook is cleared before it runs, so windows created from inside the hook do not run
        // it again.
        t_createHook = nullptr; // one window per hook installation
        hook(hwnd, t_createHookContext);
    }
    // x and y here are after CW_USEDEFAULT substitution and clamping; cx and cy are after
    // substitution but unclamped.
    CREATESTRUCTW cs;
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menu;
    cs.hwndParent = parent;
    cs.x = x;
    cs.y = y;
    cs.cx = width;
    cs.cy = height;
    cs.style = static_cast<LONG>(style);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;
    const LPARAM csParam = reinterpret_cast<LPARAM>(&cs);
    // A zero answer to WM_NCCREATE, or the procedure destroying the window, makes creation fail.
    // DestroyWindow on a handle already gone just answers FALSE.
    if (!CallProc(hwnd, WM_NCCREATE, 0, csParam) || !IsWindow(hwnd)) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    {
        // The frame is computed from the styles; the message lets a window adjust its styles
        // (a list dropping its scroll bars, for example).
        RECT frame{x, y, x + width, y + height};
        CallProc(hwnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&frame));
    }
    // An answer of -1 to WM_CREATE fails creation the same way.
    if (CallProc(hwnd, WM_CREATE, 0, csParam) == -1 || !IsWindow(hwnd)) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    // WM_SIZE and then WM_MOVE are sent once after creation, with the client size and the client
    // origin.
    RECT client{};
    GetClientRect(hwnd, &client);
    CallProc(hwnd, WM_SIZE, SIZE_RESTORED,
             MAKELPARAM(static_cast<WORD>(client.right), static_cast<WORD>(client.bottom)));
    RECT wr{};
    {
        Lock lock(S().mutex);
        if (Window* w = Get(hwnd)) {
            const RECT c = ClientInWindow(*w);
            wr = RECT{w->rect.left + c.left, w->rect.top + c.top, 0, 0};
        }
    }
    CallProc(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(wr.left), static_cast<WORD>(wr.top)));
    // The stored style had WS_VISIBLE cleared, but the local style keeps it. ShowWindow therefore
    // runs the full show path: WM_SHOWWINDOW, invalidation and activation.
    if ((style & WS_VISIBLE) && IsWindow(hwnd)) {
        ShowWindow(hwnd, SW_SHOW);
    }
    // Null when a message handler destroyed the window along the way.
    return IsWindow(hwnd) ? hwnd : nullptr;
}

namespace platform::wm {
namespace {

// WM_DESTROY reaches a parent before its children, and WM_NCDESTROY reaches children before their
// parent. The destroying flag turns a nested call for the same window into a no-op. Children are
// read after WM_DESTROY, so any added or removed during it are taken into account.
void DestroyTree(HWND hwnd) {
    std::vector<HWND> children;
    {
        Lock lock(S().mutex);
        Window* w = Get(hwnd);
        if (!w || w->destroying) {
            return;
        }
        w->destroying = true;
    }
    CallProc(hwnd, WM_DESTROY, 0, 0);
    {
        Lock lock(S().mutex);
        if (Window* w = Get(hwnd)) {
            children = w->children;
        }
    }
    for (HWND child : children) {
        DestroyTree(child);
    }
    ForgetWindowInput(hwnd);
    CallProc(hwnd, WM_NCDESTROY, 0, 0);
    // Timers and device contexts are dropped after WM_NCDESTROY, so the procedure can still use
    // them there.
    KillWindowTimers(hwnd);
    ForgetWindowDCs(hwnd);
    // The shared pointer keeps the Window alive after it leaves the table, so its thread and
    // region stay readable below.
    std::shared_ptr<Window> dead;
    {
        Lock lock(S().mutex);
        dead = GetShared(hwnd);
        if (!dead) {
            return;
        }
        if (dead->parent) {
            if (Window* p = Get(dead->parent)) {
                std::erase(p->children, hwnd);
            }
        } else {
            std::erase(S().topLevels, hwnd);
        }
        S().windows.erase(hwnd);
        for (auto& [h, other] : S().windows) {
            if (other->owner == hwnd) {
                other->owner = nullptr;
            }
        }
    }
    // Messages still queued for the handle are dropped from its thread's queue.
    if (auto queue = ThreadQueue::Find(dead->thread)) {
        queue->DropWindow(hwnd);
    }
    if (dead->regionHandle) {
        DeleteObject(dead->regionHandle);
    }
}

} // namespace
} // namespace platform::wm

// Works only on the window's own thread. Owned windows are destroyed first, then the window tree.
// If the window was active, activation passes to its enabled owner, or else to the topmost
// visible, enabled top-level window of this thread.
BOOL DestroyWindow(HWND hwnd) {
    std::vector<HWND> owned;
    HWND owner = nullptr;
    bool wasActive = false;
    bool visibleChild = false;
    HWND parent = nullptr;
    RECT area{};
    {
        Lock lock(S().mutex);
        Window* w = Get(hwnd);
        if (!w || w->destroying) {
            return FALSE;
        }
        if (w->thread != GetCurrentThreadId()) {
            return FALSE; // only the owner thread destroys a window
        }
        for (auto& [h, other] : S().windows) {
            if (other->owner == hwnd) {
                owned.push_back(h);
            }
        }
        owner = w->owner;
        wasActive = S().active == hwnd;
        visibleChild = w->parent && (w->style & WS_VISIBLE);
        parent = w->parent;
        area = w->rect;
        // Clearing WS_VISIBLE up front makes the window count as hidden while its owned windows
        // and children are torn down.
        w->style &= ~WS_VISIBLE;
    }
    for (HWND h : owned) {
        DestroyWindow(h);
    }
    // Only a visible child invalidates the area it covered in its parent.
    if (visibleChild) {
        gdi::Region r(area);
        InvalidateInternal(parent, &r, true, true);
    }
    DestroyTree(hwnd);
    if (wasActive) {
        // active is cleared only when no handler activated another window during the teardown.
        Lock lock(S().mutex);
        if (S().active == hwnd) {
            S().active = nullptr;
        }
    }
    if (wasActive && owner && IsWindow(owner) && IsWindowEnabled(owner)) {
        Activate(owner, WA_ACTIVE);
    } else if (wasActive) {
        // Hand activation to the topmost visible, enabled window left.
        HWND next = nullptr;
        {
            Lock lock(S().mutex);
            for (HWND h : S().topLevels) {
                Window* w = Get(h);
                if (w && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED) &&
                    w->thread == GetCurrentThreadId()) {
                    next = h;
                    break;
                }
            }
        }
        if (next) {
            Activate(next, WA_ACTIVE);
        }
    }
    ThreadQueue::WakeAll();
    platform::NotifyScreenChanged();
    return TRUE;
}

BOOL IsWindow(HWND hwnd) {
    Lock lock(S().mutex);
    Window* w = Get(hwnd);
    return w != nullptr;
}

// A child answers its parent and a popup its owner; an overlapped window answers null even when it
// is owned.
HWND GetParent(HWND hwnd) {
    Lock lock(S().mutex);
    Window* w = Get(hwnd);
    if (!w) {
        return nullptr;
    }
    if (w->style & WS_CHILD) {
        return w->parent;
    }
    return (w->style & WS_POPUP) ? w->owner : nullptr;
}

// Moves a window between sibling lists and sends no messages. Returns the old parent, or the
// desktop handle when the window was top-level, and null on failure. A new child drops its owner
// and its backing bitmap. A window made top-level goes to the front of the top-level list, and
// ResizeBacking runs for it.
HWND SetParent(HWND child, HWND newParent) {
    Lock lock(S().mutex);
    Window* w = Get(child);
    if (!w || (newParent && !Get(newParent)) || child == newParent) {
        return nullptr;
    }
    HWND old = w->parent;
    if (old) {
        std::erase(Get(old)->children, child);
    } else {
        std::erase(S().topLevels, child);
    }
    if (newParent) {
        w->parent = newParent;
        w->owner = nullptr;
        if (Window* p = Get(newParent)) {
            // At the top of its new parent's children.
            p->children.push_back(child);
            // rotate brings the element just appended to the front and keeps the order of the
            // rest: {a,b,c} plus d gives {d,a,b,c}.
            std::rotate(p->children.begin(), p->children.end() - 1, p->children.end());
        }
        w->backing.reset();
    } else {
        w->parent = nullptr;
        S().topLevels.insert(S().topLevels.begin(), child);
        ResizeBacking(*w);
    }
    return old ? old : GetDesktopWindow();
}

// GW_CHILD gives the topmost child. Sibling commands work in the parent's child list, or in the
// top-level list, whose front is the top.
HWND GetWindow(HWND hwnd, UINT cmd) {
    Lock lock(S().mutex);
    Window* w = Get(hwnd);
    if (!w) {
        return nullptr;
    }
    if (cmd == GW_CHILD) {
        return w->children.empty() ? nullptr : w->children.front();
    }
    if (cmd == GW_OWNER) {
        return w->owner;
    }
    const auto& list = w->parent ? Get(w->parent)->children : S().topLevels;
    auto it = std::find(list.begin(), list.end(), hwnd);
    switch (cmd) {
    case GW_HWNDFIRST:
        return list.front();
    case GW_HWNDLAST:
        return list.back();
    case GW_HWNDNEXT:
        return it + 1 < list.end() ? *(it + 1) : nullptr;
    case GW_HWNDPREV:
        return it != list.begin() ? *(it - 1) : nullptr;
    default:
        return nullptr;
    }
}

// GA_PARENT gives the desktop handle for a top-level window. GA_ROOTOWNER starts at the root and
// follows owners until one has none.
HWND GetAncestor(HWND hwnd, UINT flags) {
    Lock lock(S().mutex);
    Window* w = Get(hwnd);
    if (!w) {
        return nullptr;
    }
    switch (flags) {
    case GA_PARENT:
        return w->parent ? w->parent : GetDesktopWindow();
    case GA_ROOT:
        return RootOf(hwnd);
    case GA_ROOTOWNER: {
        HWND root = RootOf(hwnd);
        while (Window* r = Get(root)) {
            if (!r->owner) {
                break;
            }
            root = r->owner;
        }
        return root;
    }
    default:
        return nullptr;
    }
}

// A null handle asks for the topmost top-level window.
HWND GetTopWindow(HWND hwnd) {
    if (!hwnd) {
        Lock lock(S().mutex);
        return S().topLevels.empty() ? nullptr : S().topLevels.front();
    }
    return GetWindow(hwnd, GW_CHILD);
}

// Walks the parent links up, so any descendant counts, not only direct children; a window is not
// its own child.
BOOL IsChild(HWND parent, HWND hwnd) {
    Lock lock(S().mutex);
    Window* w = Get(hwnd);
    while (w && w->parent) {
        if (w->parent == parent) {
            return TRUE;
        }
        w = Get(w->parent);
    }
    return FALSE;
}

HWND GetDesktopWindow() {
    // The desktop is not a window of its own here; a fixed non-null handle stands for it.
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x10000));
}

// The first direct child with the id, in z-order from the top; grandchildren are not searched.
HWND GetDlgItem(HWND dialog, int id) {
    Lock lock(S().mutex);
    Window* w = Get(dialog);
    if (!w) {
        return nullptr;
    }
    for (HWND child : w->children) {
        if (const Window* c = Get(child); c && c->id == id) {
            return child;
        }
    }
    return nullptr;
}

// A top-level window answers 0 even if an id was stored with SetWindowLongPtrW.
int GetDlgCtrlID(HWND hwnd) {
    Lock lock(S().mutex);
    Window* w = Get(hwnd);
    return w && w->parent ? static_cast<int>(w->id) : 0;
}

// Looks only at top-level windows, from the top. The class is compared without case and the title
// exactly; a null or empty class, or a null title, matches any.
HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
    Lock lock(S().mutex);
    for (HWND h : S().topLevels) {
        Window* w = Get(h);
        if (className && *className && FoldName(className) != FoldName(w->cls->name.c_str())) {
            continue;
        }
        if (windowName && w->text != windowName) {
            continue;
        }
        return h;
    }
    return nullptr;
}

HWND GetLastActivePopup(HWND owner) {
    Lock lock(S().mutex);
    if (!Get(owner)) {
        return nullptr;
    }
    // The most recently activated window it owns, else itself.
    for (HWND h : S().topLevels) {
        // Picks the first visible, enabled owned window in top-level z-order from the top, else
        // the owner itself.
        Window* w = Get(h);
        if (w && w->owner == owner && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED)) {
            return h;
        }
    }
    return owner;
}

// A window of this program answers its creating thread, with this process's id. Another program's
// window answers its process id for both, taken from the shell backend when one exists. An unknown
// handle answers 0 for both.
DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId) {
    const DWORD thread = ThreadOf(hwnd);
    DWORD process = 0;
    if (thread) {
        process = GetCurrentProcessId();
    } else if (platform::IsForeignWindowHandle(hwnd)) {
        // Another program's window: the desktop knows its process (its thread is unknown;
        // the process id stands for it, so that a found window never answers 0).
        if (platform::ShellBackend* shell = platform::GetShellBackend()) {
            process = shell->ForeignWindowProcessId(hwnd);
        }
    }
    if (processId) {
        *processId = process;
    }
    return thread ? thread : process;
}

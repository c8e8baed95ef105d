// The tray program's icon in a toolkit tray that sizes embedded icons by their size hints
// (trayer, on a private Xvfb): it gets a square of the tray's height, draws the icon there,
// opens its menu on a click and comes back when the tray is restarted. Skipped without Xvfb
// or trayer.

#include "TrayTestSupport.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/XvfbServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

using namespace traytest;

namespace {

using Clock = std::chrono::steady_clock;
using testsupport::ChildProcess;

constexpr const char* kTrayer = "/usr/bin/trayer";
constexpr int kTrayerHeight = 32;

template <class Pred> bool WaitFor(Pred pred, int ms = 10000) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < deadline) {
        if (pred()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return pred();
}

// The first viewable window under w whose name (byName) or published window class is wanted.
::Window FindViewable(Display* x, ::Window w, const char* wanted, bool byName) {
    std::string value;
    if (byName) {
        char* text = nullptr;
        if (XFetchName(x, w, &text) && text) {
            value = text;
            XFree(text);
        }
    } else {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(x, w, XInternAtom(x, "_BORVANTA_WINDOW_CLASS", False), 0, 64, False,
                               AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
            data) {
            value.assign(reinterpret_cast<const char*>(data), count);
            XFree(data);
        }
    }
    XWindowAttributes a{};
    if (value == wanted && XGetWindowAttributes(x, w, &a) && a.map_state == IsViewable) {
        return w;
    }
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    ::Window found = 0;
    if (XQueryTree(x, w, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count && !found; ++i) {
            found = FindViewable(x, children[i], wanted, byName);
        }
        if (children) {
            XFree(children);
        }
    }
    return found;
}

class TrayerTest : public TrayTest {
protected:
    void SetUp() override {
        TrayTest::SetUp();
        const auto xvfb = testsupport::FindXvfb();
        if (!xvfb || access(kTrayer, X_OK) != 0) {
            GTEST_SKIP() << "Xvfb or trayer is not installed";
        }
        ASSERT_TRUE(m_xvfb.Start(*xvfb, "800x600x24")) << "Xvfb did not start";
        ::setenv("DISPLAY", m_xvfb.Name().c_str(), 1);
        ::setenv("BORVANTA_LOCK_DIR", (m_dir / "locks").c_str(), 1);
        ::unsetenv("BORVANTA_DISPLAY");
        m_x = XOpenDisplay(m_xvfb.Name().c_str());
        ASSERT_NE(m_x, nullptr);
        // Windows come and go while the tree is searched.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    void TearDown() override {
        m_tray.Stop();
        m_trayer.Stop();
        if (m_x) {
            XCloseDisplay(m_x);
        }
        m_xvfb.Stop();
        TrayTest::TearDown();
    }

    bool StartTrayer() {
        return m_trayer.Start({kTrayer, "--edge", "bottom", "--align", "right", "--widthtype",
                               "request", "--height", std::to_string(kTrayerHeight)},
                              false);
    }

    // The icon window, docked (not a child of the root window) and shown; 0 after the limit.
    ::Window DockedIcon() {
        ::Window icon = 0;
        WaitFor(
            [&] {
                icon = FindViewable(m_x, DefaultRootWindow(m_x), "BorvantaSysTray", true);
                ::Window root = 0, parent = 0;
                ::Window* children = nullptr;
                unsigned count = 0;
                if (icon == 0 || !XQueryTree(m_x, icon, &root, &parent, &children, &count)) {
                    return false;
                }
                if (children) {
                    XFree(children);
                }
                XWindowAttributes a{};
                // Docked, and grown from the first size the tray gave it.
                return parent != root && XGetWindowAttributes(m_x, icon, &a) && a.width > 1 &&
                       a.width == a.height;
            },
            20000);
        return icon;
    }

    // The icon is a square of the tray's height (less its frame) with the icon drawn on it.
    void ExpectSeen(::Window icon) {
        XWindowAttributes a{};
        ASSERT_TRUE(XGetWindowAttributes(m_x, icon, &a));
        EXPECT_EQ(a.width, a.height);
        EXPECT_GE(a.height, kTrayerHeight - 4);
        // The drawing: the icon's corner is the tray's background (transparent there), and
        // most of its middle is not.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        XImage* image = XGetImage(m_x, icon, 0, 0, static_cast<unsigned>(a.width),
                                  static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
        ASSERT_NE(image, nullptr);
        const unsigned long background = XGetPixel(image, 0, 0);
        int drawn = 0;
        for (int y = a.height / 4; y < a.height * 3 / 4; ++y) {
            for (int x = a.width / 4; x < a.width * 3 / 4; ++x) {
                drawn += XGetPixel(image, x, y) != background ? 1 : 0;
            }
        }
        XDestroyImage(image);
        EXPECT_GE(drawn, a.width * a.height / 8) << "the icon is not drawn in its window";
    }

    testsupport::XvfbServer m_xvfb;
    ChildProcess m_trayer;
    ChildProcess m_tray;
    Display* m_x = nullptr;
};

TEST_F(TrayerTest, TheIconIsASquareOfTheTrayDrawnClickableAndBackAfterARestart) {
    ASSERT_TRUE(StartTrayer());
    ASSERT_TRUE(m_tray.Start({BORVANTA_TRAY_PROGRAM}, false));
    const ::Window icon = DockedIcon();
    ASSERT_NE(icon, 0u) << "the icon did not dock in trayer as a square";
    ExpectSeen(icon);

    // A left click opens the menu (once the double-click time has passed); Escape closes it.
    int x = 0, y = 0;
    ::Window child = 0;
    XWindowAttributes a{};
    XGetWindowAttributes(m_x, icon, &a);
    XTranslateCoordinates(m_x, icon, DefaultRootWindow(m_x), a.width / 2, a.height / 2, &x, &y,
                          &child);
    XTestFakeMotionEvent(m_x, -1, x, y, 0);
    XTestFakeButtonEvent(m_x, 1, True, 0);
    XTestFakeButtonEvent(m_x, 1, False, 0);
    XSync(m_x, False);
    EXPECT_TRUE(WaitFor([&] { return FindViewable(m_x, DefaultRootWindow(m_x), "#32768", false); }))
        << "no menu on a click on the icon";
    EXPECT_TRUE(WaitFor(
        [&] {
            const KeyCode escape = XKeysymToKeycode(m_x, XK_Escape);
            XTestFakeKeyEvent(m_x, escape, True, 0);
            XTestFakeKeyEvent(m_x, escape, False, 0);
            XSync(m_x, False);
            return FindViewable(m_x, DefaultRootWindow(m_x), "#32768", false) == 0;
        },
        5000));

    // trayer restarted: the icon is back, as seen as before.
    m_trayer.Stop();
    EXPECT_TRUE(WaitFor([&] {
        return FindViewable(m_x, DefaultRootWindow(m_x), "BorvantaSysTray", true) == 0;
    })) << "the icon is still seen with trayer gone";
    ASSERT_TRUE(StartTrayer());
    const ::Window again = DockedIcon();
    ASSERT_NE(again, 0u) << "the icon did not come back to the restarted trayer";
    ExpectSeen(again);
}

} // namespace

// A user's session under a window manager (openbox): the configurator, and the tray companion
// it starts, run on a private Xvfb with openbox managing their windows; a user opens and leaves
// the file dialog and a name popup, and neither program writes an X error on its standard error;
// the main window carries the program's icon.

#include "tests/session/SessionFixture.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

// Xlib after the other headers: its macros must not meet them.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

using namespace sessiontest;

const fs::path kOpenbox = "/usr/bin/openbox";

class WindowManagerSession : public Session {
protected:
    // The windows the window manager manages (its _NET_CLIENT_LIST).
    std::vector<Window> Clients() {
        std::vector<Window> clients;
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        ErrorTrap trap(m_x);
        if (XGetWindowProperty(m_x, DefaultRootWindow(m_x),
                               XInternAtom(m_x, "_NET_CLIENT_LIST", False), 0, 1024, False,
                               XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
            data != nullptr) {
            const auto* windows = reinterpret_cast<const unsigned long*>(data);
            clients.assign(windows, windows + count);
            XFree(data);
        }
        return clients;
    }

    std::optional<Window> Client(const std::string& title) {
        for (Window w : Clients()) {
            XTextProperty name{};
            ErrorTrap trap(m_x);
            if (XGetWMName(m_x, w, &name) && name.value != nullptr) {
                const bool same = title == reinterpret_cast<const char*>(name.value);
                XFree(name.value);
                if (same) {
                    return w;
                }
            }
        }
        return std::nullopt;
    }

    // A point of the window's client area, on the screen.
    Spot At(Window w, Spot inside) {
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(m_x, w, DefaultRootWindow(m_x), inside.x, inside.y, &x, &y, &child);
        return Spot{x, y};
    }
};

TEST_F(WindowManagerSession, NoXErrorsUnderOpenboxAndTheWindowShowsTheProgramsIcon) {
    if (access(kOpenbox.c_str(), X_OK) != 0) {
        GTEST_SKIP() << "openbox is not installed";
    }
    ASSERT_GT(Spawn(kOpenbox), 0);
    ASSERT_TRUE(WaitFor(
        [&] {
            Atom type = 0;
            int format = 0;
            unsigned long count = 0, after = 0;
            unsigned char* data = nullptr;
            const bool found =
                XGetWindowProperty(m_x, DefaultRootWindow(m_x),
                                   XInternAtom(m_x, "_NET_SUPPORTING_WM_CHECK", False), 0, 1, False,
                                   XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
                count == 1;
            if (data != nullptr) {
                XFree(data);
            }
            return found;
        },
        20s))
        << "openbox did not start";

    const fs::path configurator = kProgramDir / "Borvanta5600";
    ASSERT_EQ(std::system((configurator.string() + " --install-defaults").c_str()), 0);
    const fs::path errors = m_dir / "stderr.txt";
    const int errFd = open(errors.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(errFd, 0);
    const pid_t app = Spawn(configurator, -1, errFd);
    close(errFd);
    ASSERT_GT(app, 0);
    std::optional<Window> main;
    ASSERT_TRUE(WaitFor([&] { return (main = Client("Tolvi Borvanta 5600")).has_value(); }, 60s))
        << "the configurator's window did not appear";
    Settle();
    Shot("wm-started");

    // The window carries the program's icon for the task bar: 16, 32 and 48 pixels.
    std::vector<unsigned long> sides;
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(m_x, *main, XInternAtom(m_x, "_NET_WM_ICON", False), 0, 1 << 16,
                               False, XA_CARDINAL, &type, &format, &count, &after,
                               &data) == Success &&
            data) {
            const auto* value = reinterpret_cast<const unsigned long*>(data);
            for (unsigned long at = 0; at + 1 < count; at += 2 + value[at] * value[at + 1]) {
                sides.push_back(value[at]);
            }
            XFree(data);
        }
    }
    EXPECT_EQ(sides, (std::vector<unsigned long>{16, 32, 48}));

    // Profiles > Export, then Escape leaves the file dialog; twice.
    Click(At(*main, Spot{318, 69}));
    for (int i = 0; i < 2; ++i) {
        const size_t before = Clients().size();
        Click(At(*main, Spot{301, 309}));
        ASSERT_TRUE(WaitFor([&] { return Clients().size() > before; }, 20s))
            << "no file dialog from Export";
        Settle();
        Shot("wm-file-dialog");
        Key(XK_Escape);
        ASSERT_TRUE(WaitFor([&] { return Clients().size() == before; }, 20s))
            << "the file dialog stayed after Escape";
        Settle();
    }

    // Macros > New, then the name popup's Cancel.
    Click(At(*main, Spot{440, 69}));
    Click(At(*main, Spot{544, 149}));
    Settle();
    Shot("wm-name-popup");
    Click(At(*main, Spot{379, 268}));
    Settle();
    Shot("wm-done");

    std::ifstream in(errors);
    std::stringstream text;
    text << in.rdbuf();
    const std::string written = text.str();
    EXPECT_FALSE(std::regex_search(written, std::regex("X11|X Error|Bad[A-Z][a-z]+")))
        << "written on standard error:\n"
        << written;
}

} // namespace

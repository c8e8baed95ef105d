// A window's icon on the X11 display (a private Xvfb): the icon the program sets for a window,
// else its class's, is published as `_NET_WM_ICON` in 16, 32 and 48 pixels, scaled from the
// icon's picture, and follows when the program sets another.

#include "platform/gdi/Gdi.h"
#include "platform/ui/Icon.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/WinUser.h"
#include "platform/ui/x11/X11Display.h"
#include "tests/support/XvfbServer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

namespace fs = std::filesystem;

// A 32 x 32 picture of 24 bits: red left half, blue right half, and a magenta (transparent)
// square of 8 pixels at the top left.
void WriteIconPicture(const fs::path& file) {
    constexpr int kSide = 32;
    std::vector<std::uint8_t> bytes(54 + kSide * kSide * 3, 0);
    const auto put32 = [&](size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            bytes[at + static_cast<size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
        }
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, static_cast<std::uint32_t>(bytes.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, kSide);
    put32(22, kSide);
    bytes[26] = 1;
    bytes[28] = 24;
    for (int row = 0; row < kSide; ++row) {
        const int y = kSide - 1 - row; // rows bottom-up
        for (int x = 0; x < kSide; ++x) {
            std::uint8_t* p = &bytes[54 + static_cast<size_t>(row * kSide + x) * 3];
            const bool magenta = x < 8 && y < 8;
            p[0] = magenta || x >= kSide / 2 ? 0xFF : 0; // blue
            p[1] = 0;
            p[2] = magenta || x < kSide / 2 ? 0xFF : 0; // red
        }
    }
    std::FILE* out = std::fopen(file.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
}

class X11WindowIconTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto program = testsupport::FindXvfb();
        if (!program) {
            GTEST_SKIP() << "Xvfb is not installed";
        }
        ASSERT_TRUE(m_server.Start(*program, "640x480x24"));
        m_display.emplace(m_server.Name());
        ASSERT_TRUE(m_display->IsOpen());
        m_x = XOpenDisplay(m_server.Name().c_str());
        ASSERT_NE(m_x, nullptr);
        m_file = fs::temp_directory_path() / ("borvanta-icon-" + std::to_string(getpid()) + ".bmp");
        WriteIconPicture(m_file);
        const std::u16string path(m_file.u16string());
        m_icon = static_cast<HICON>(
            LoadImageW(nullptr, path.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE));
        ASSERT_NE(m_icon, nullptr);
    }
    void TearDown() override {
        for (HWND w : m_windows) {
            DestroyWindow(w);
        }
        if (m_icon) {
            DestroyIcon(m_icon);
        }
        m_display.reset();
        if (m_x) {
            XCloseDisplay(m_x);
        }
        m_server.Stop();
        fs::remove(m_file);
    }

    HWND Open(LPCWSTR className) {
        HWND hwnd = CreateWindowExW(0, className, u"icon", WS_POPUP | WS_VISIBLE, 20, 20, 100, 60,
                                    nullptr, nullptr, nullptr, nullptr);
        m_windows.push_back(hwnd);
        platform::PumpUntilIdle();
        m_display->Flush();
        return hwnd;
    }

    // The window's _NET_WM_ICON (empty when it has none).
    std::vector<unsigned long> Published(HWND hwnd) {
        platform::PumpUntilIdle();
        m_display->Flush();
        std::vector<unsigned long> value;
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(m_x, m_display->XWindowOf(hwnd),
                               XInternAtom(m_x, "_NET_WM_ICON", False), 0, 1 << 16, False,
                               XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
            data) {
            const auto* longs = reinterpret_cast<const unsigned long*>(data);
            for (unsigned long i = 0; i < count; ++i) {
                value.push_back(longs[i] & 0xFFFFFFFFul);
            }
            XFree(data);
        }
        return value;
    }

    // The ARGB pixel (x, y) of the published icon of the given side.
    static unsigned long PixelOf(const std::vector<unsigned long>& value, int side, int x, int y) {
        size_t at = 0;
        while (at + 2 < value.size() && value[at] != static_cast<unsigned long>(side)) {
            at += 2 + value[at] * value[at + 1];
        }
        return value.at(at + 2 + static_cast<size_t>(y * side + x));
    }

    testsupport::XvfbServer m_server;
    std::optional<platform::X11Display> m_display;
    Display* m_x = nullptr;
    fs::path m_file;
    HICON m_icon = nullptr;
    std::vector<HWND> m_windows;
};

TEST_F(X11WindowIconTest, TheWindowsIconIsPublishedInThreeSizes) {
    WNDCLASSW plain{};
    plain.lpfnWndProc = DefWindowProcW;
    plain.lpszClassName = u"IconTestPlain";
    ASSERT_TRUE(RegisterClassW(&plain));
    WNDCLASSW withIcon = plain;
    withIcon.lpszClassName = u"IconTestClassIcon";
    withIcon.hIcon = m_icon;
    ASSERT_TRUE(RegisterClassW(&withIcon));

    // No icon: nothing published.
    HWND hwnd = Open(u"IconTestPlain");
    EXPECT_TRUE(Published(hwnd).empty());

    // The icon the program sets: 16, 32 and 48, each width, height and ARGB rows.
    SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_icon));
    const std::vector<unsigned long> value = Published(hwnd);
    ASSERT_EQ(value.size(), 3u * 2u + 16u * 16u + 32u * 32u + 48u * 48u);
    EXPECT_EQ(value[0], 16u);
    EXPECT_EQ(value[1], 16u);
    EXPECT_EQ(value[2 + 16 * 16], 32u);
    EXPECT_EQ(value[2 + 16 * 16 + 2 + 32 * 32], 48u);
    for (const int side : {16, 32, 48}) {
        SCOPED_TRACE(side);
        EXPECT_EQ(PixelOf(value, side, 0, 0) >> 24, 0u); // magenta: transparent
        EXPECT_EQ(PixelOf(value, side, side / 8, side - 2), 0xFFFF0000ul);
        EXPECT_EQ(PixelOf(value, side, side - 2, side / 2), 0xFF0000FFul);
    }

    // Taken away again: the property goes.
    SendMessageW(hwnd, WM_SETICON, ICON_BIG, 0);
    EXPECT_TRUE(Published(hwnd).empty());

    // A window of a class with an icon shows the class's icon.
    HWND classed = Open(u"IconTestClassIcon");
    EXPECT_EQ(Published(classed).size(), value.size());
    EXPECT_EQ(PixelOf(Published(classed), 48, 40, 24), 0xFF0000FFul);
}

} // namespace

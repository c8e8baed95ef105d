// The configurator program Borvanta5600.
//
//   Borvanta5600                       the configurator on the X display named by $DISPLAY
//                                      (headless only with BORVANTA_DISPLAY=headless);
//                                      without a usable display it says why and ends with 1
//   Borvanta5600 --install-defaults    writes the installer's registry values that are
//                                      missing (InstallDir = this program's folder,
//                                      Language = English) and ends
//   Borvanta5600 --screenshot FILE [--seconds N]
//                                      runs headless for N seconds (default 3), saves the
//                                      screen as a PNG file (the first page), then one file
//                                      per other page (FILE's name + "-performance" and so
//                                      on), and closes the window
//
// Any other argument is ignored (with a note on standard error): the program takes no
// options of its own, and a stray argument from a launcher must not keep it from starting.

#include "configurator/BorvantaApp.h"
#include "configurator/BorvantaAppDlg.h"
#include "configurator/StartUp.h"
#include "device/DeviceServiceApi.h"
#include "gui/SkinFile.h"
#include "gui/xml/PugXmlArray.h"
#include "gui/xml/PugXmlParser.h"
#include "platform/base/Path.h"
#include "platform/base/Process.h"
#include "platform/base/SafeFile.h"
#include "platform/base/StartMarks.h"
#include "platform/base/WinError.h"
#include "platform/gdi/FontEngine.h"
#include "platform/gdi/Gdi.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Display.h"
#include "platform/ui/Hooks.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/WinUser.h"
#include "platform/ui/x11/DesktopDisplay.h"
#include "platform/ui/x11/X11Display.h"
#include "platform/ui/x11/X11Pixels.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <malloc.h>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>

namespace {

CBorvantaApp theApp;

// The size from which a memory block is mapped for itself (the allocator's default).
constexpr int kOwnMappingBytes = 128 * 1024;

// The device service opened on a helper thread while the display is being opened: the
// start-up's own connection, made a moment later, finds the service's database open (the
// service keeps one per process while anyone holds it). Held until the main window has read
// the mouse through its own connection.
class ServiceWarmUp {
public:
    ServiceWarmUp()
        : m_thread([this] {
              IDeviceService* service = nullptr;
              if (SUCCEEDED(CoCreateInstance(CLSID_DeviceService, nullptr, CLSCTX_ALL,
                                             IID_IDeviceService,
                                             reinterpret_cast<void**>(&service)))) {
                  m_service = service;
              }
          }) {}
    ~ServiceWarmUp() { Release(); }
    ServiceWarmUp(const ServiceWarmUp&) = delete;
    ServiceWarmUp& operator=(const ServiceWarmUp&) = delete;

    void Release() {
        if (m_thread.joinable()) {
            m_thread.join();
        }
        if (m_service != nullptr) {
            m_service->Release();
            m_service = nullptr;
        }
    }

private:
    IDeviceService* m_service = nullptr; // before the thread that sets it
    std::thread m_thread;
};

// Adds the font files a skin names (its FONT elements) for the process, as loading the skin
// does: loading it then finds them added, and only counts them once more.
void AddSkinFontsAhead(const WCHAR* skinFile) {
    auto parser = std::make_unique<pug::CPugXmlParser>();
    if (!parser->ParseFile(CString(ExeFolder) + u"xml\\" + skinFile)) {
        return;
    }
    pug::CPugXmlBranchArray fonts;
    parser->GetRoot().FindAllByName(u"FONT", fonts);
    for (int i = 0; i < fonts.GetCount(); ++i) {
        const CString key = ReadSkinText(fonts.GetBranch(i));
        if (!key.IsEmpty()) {
            AddFontResourceW(CString(ExeFolder) + u"fonts\\" + key);
        }
    }
}

int Usage() {
    std::fprintf(stderr, "usage: Borvanta5600 [--install-defaults | --screenshot FILE "
                         "[--seconds N]]\n");
    return 2;
}

int InstallDefaults() {
    InitExeFolder();
    const LSTATUS status = WriteInstallerDefaults(ExeFolder);
    if (status != ERROR_SUCCESS) {
        std::fprintf(stderr, "Borvanta5600: cannot write the registry values (%ld)\n",
                     static_cast<long>(status));
        return 1;
    }
    return 0;
}

// A picture that was not saved, and why when its name was refused (a link or another
// account's file stays as it is).
void TellUnsavedScreenshot(const std::filesystem::path& file) {
    const platform::FileOutcome refusal = platform::CheckReplaceable(file);
    if (refusal.refused()) {
        std::fprintf(stderr, "Borvanta5600: %s is not written: %s\n", file.c_str(),
                     platform::DescribeFileOutcome(refusal).c_str());
    } else {
        std::fprintf(stderr, "Borvanta5600: cannot write %s\n", file.c_str());
    }
}

// Headless run: after the given time the screen is saved and every dialog is ended, the
// innermost first (a popup, then the main window).
int Screenshot(const std::filesystem::path& file, DWORD seconds) {
    platform::HeadlessDisplay display(1024, 768);
    const DWORD start = GetTickCount();
    bool saved = false;
    CBorvantaAppDlg* mainWindow = nullptr;
    theApp.onMainWindow = [&](CBorvantaAppDlg& dialog) { mainWindow = &dialog; };
    // A run for pictures starts no tray companion: it would stay on the in-memory display,
    // unseen and of no use, after this run ends.
    theApp.startProgram = nullptr;
    platform::SetModalIdleHook([&](HWND dialog) {
        // Wakes the loop again while nothing else happens.
        SetTimer(dialog, 0x7F00, 100, nullptr);
        if (GetTickCount() - start < seconds * 1000) {
            return;
        }
        if (!saved) {
            saved = display.SaveScreenshot(file);
            if (!saved) {
                TellUnsavedScreenshot(file);
            }
            // The other pages, each shown by its tab as a click would.
            if (saved && mainWindow != nullptr && dialog == mainWindow->GetSafeHwnd()) {
                const std::pair<int, const char*> tabs[] = {
                    {BUTTON_ADJUSTPERFORMANCE, "-performance"},
                    {BUTTON_MANAGEPROFILES, "-profiles"},
                    {BUTTON_MANAGEMACROS, "-macros"},
                    {BUTTON_LIGHTINGMAINTENANCE, "-lighting"}};
                for (const auto& [id, suffix] : tabs) {
                    const CGUIItem* tab = FindGUIItemById(mainWindow->items, id);
                    if (tab == nullptr) {
                        continue;
                    }
                    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                                 reinterpret_cast<LPARAM>(tab->hwnd));
                    platform::PumpUntilIdle();
                    std::filesystem::path page = file;
                    page.replace_filename(file.stem().string() + suffix +
                                          file.extension().string());
                    if (display.SaveScreenshot(page)) {
                        std::printf("Saved the configurator's screen to %s\n", page.c_str());
                    } else {
                        TellUnsavedScreenshot(page);
                    }
                }
            }
        }
        EndDialog(dialog, IDCANCEL);
        PostMessageW(dialog, WM_CLOSE, 0, 0);
    });
    const int result = AfxWinMain(nullptr, nullptr, nullptr, SW_SHOWNORMAL);
    platform::SetModalIdleHook(nullptr);
    if (saved) {
        std::printf("Saved the configurator's screen to %s\n", file.c_str());
    }
    return saved ? result : 1;
}

} // namespace

int main(int argc, char** argv) {
    platform::MarkStart("exec");
    // Blocks of 128 KiB and more (pictures, their files' bytes, bitmaps) are mapped for
    // themselves and given back to the system when freed. Left to itself, the allocator raises
    // that bound to the size of the first such block freed, and the start's later pictures
    // (the mask freed once the outline is cut from it, a file's bytes freed once decoded) then
    // stay in its heaps as unused memory the process keeps.
    mallopt(M_MMAP_THRESHOLD, kOwnMappingBytes);
    // The file and colour dialogs ask our choosers, which, like the message boxes' buttons,
    // speak the language the start-up selects.
    InstallStandardDialogs();
    std::filesystem::path screenshot;
    DWORD seconds = 3;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--install-defaults") == 0) {
            return InstallDefaults();
        }
        if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) {
            // Made absolute now: the start-up changes the current folder.
            screenshot = std::filesystem::absolute(argv[++i]);
        } else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            seconds = static_cast<DWORD>(std::strtoul(argv[++i], nullptr, 10));
        } else if (std::strcmp(argv[i], "--screenshot") == 0 ||
                   std::strcmp(argv[i], "--seconds") == 0) {
            return Usage(); // a known option without its value
        } else {
            std::fprintf(stderr, "Borvanta5600: ignoring the unknown argument \"%s\"\n", argv[i]);
        }
    }
    if (!screenshot.empty()) {
        return Screenshot(screenshot, seconds);
    }
    std::optional<ServiceWarmUp> warmUp;
    std::jthread fontStarter;
    if (platform::WantX11Display()) {
        warmUp.emplace();
        InitExeFolder();
        // The font library is loaded and set up beside the start, the main window's dialog
        // font made and measured and its skin's font files added: the window does not wait for
        // them.
        fontStarter = std::jthread([] {
            gdi::StartFontEngine();
            platform::DialogBaseUnitsFor(u"MS Shell Dlg", 8);
            AddSkinFontsAhead(CBorvantaAppDlg::kSkinFile);
        });
        // The main window's largest pictures are read while the display opens, too; once its
        // face is read the window's size is known, and the shared memory its first frame goes
        // through is made meanwhile, and attached at the X server by the display beside the
        // start, which is told first to expect it (and that none comes when no face is read).
        platform::x11::ExpectSharedPixels();
        if (!LoadSkinPicturesAhead(CBorvantaAppDlg::kSkinFile, [](SIZE window) {
                platform::x11::PrepareSharedPixels(window.cx, window.cy);
            })) {
            platform::x11::PrepareSharedPixels(0, 0);
        }
    }
    // The tray companion is started from a helper thread: starting a program waits until the
    // system has loaded it, which the window need not wait for. It starts in the folder that is
    // current when the start-up asks for it, as it would have, once the main window's first
    // frame is out (its start would compete with that frame), or when the program ends before.
    std::thread trayStarter;
    std::optional<std::pair<std::u16string, std::u16string>> trayToStart;
    theApp.startProgram = [&trayToStart](const WCHAR* file) {
        auto folder = std::make_unique<WCHAR[]>(kMaxPathChars);
        GetCurrentDirectoryW(kMaxPathChars, folder.get());
        trayToStart.emplace(file, folder.get());
    };
    const auto startTray = [&trayStarter, &trayToStart] {
        if (!trayToStart || trayStarter.joinable()) {
            return;
        }
        trayStarter = std::thread([program = trayToStart->first, current = trayToStart->second] {
            ShellExecuteW(nullptr, u"open", program.c_str(), nullptr, current.c_str(),
                          SW_SHOWNORMAL);
        });
        trayToStart.reset();
    };
    // The service held since the start is let go once the first frame is out, too.
    theApp.onMainWindow = [&warmUp, &startTray](CBorvantaAppDlg& dialog) {
        dialog.afterFirstFrame = [&warmUp, &startTray] {
            if (warmUp) {
                warmUp->Release();
            }
            startTray();
        };
    };
    // Checked before the start-up takes the single-instance guard: a copy that cannot show
    // itself ends at once and leaves the next start free.
    std::string error;
    std::unique_ptr<platform::DisplayBackend> display =
        platform::OpenDesktopDisplay(&error, 1024, 768);
    if (display == nullptr) {
        std::fprintf(stderr, "Borvanta5600: %s\n", error.c_str());
        DropSkinPicturesAhead();
        return 1;
    }
    platform::MarkStart("display");
    const int result = AfxWinMain(nullptr, nullptr, nullptr, SW_SHOWNORMAL);
    theApp.onMainWindow = nullptr;
    startTray(); // a main window that never showed started none
    if (trayStarter.joinable()) {
        trayStarter.join();
    }
    theApp.startProgram = nullptr;
    DropSkinPicturesAhead(); // a start that ended before its window took nothing
    return result;
}

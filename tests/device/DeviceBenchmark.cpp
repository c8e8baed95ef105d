// The device object against the virtual mouse: one full read (every section) and one full
// write (every section, the settle pause on a virtual clock so it costs nothing), each with
// 0, 20 and 60 macros of 60 events (the lines come out side by side: a write of 60 macros
// should cost at most 2.5 times one of 20).

#include "device/Mouse.h"
#include "model/BorvantaConfig.h"
#include "platform/base/Path.h"
#include "platform/ui/Clock.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

class PrivateMouse {
public:
    PrivateMouse() {
        m_dir = std::filesystem::temp_directory_path() /
                ("borvanta-bench-" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        ::setenv("BORVANTA_SERVICE_DB", (m_dir / "mouse.db").c_str(), 1);
        ::setenv("BORVANTA_REGISTRY", (m_dir / "registry.txt").c_str(), 1);
        SetExeFolder(m_dir);
    }
    ~PrivateMouse() { std::filesystem::remove_all(m_dir); }
    PrivateMouse(const PrivateMouse&) = delete;
    PrivateMouse& operator=(const PrivateMouse&) = delete;

private:
    std::filesystem::path m_dir;
};

void Prepare(CMouse& mouse, CBorvantaConfig& config, benchmark::State& state, int macros) {
    const WORD id = BORVANTA_PRODUCT_ID;
    if (!mouse.Initialize(&config, &id) || !mouse.SyncDevice(&config, SYNC_READ, SECTION_ALL)) {
        state.SkipWithError("no mouse");
        return;
    }
    // Five profiles and the given number of macros.
    for (int i = 2; i <= 5; ++i) {
        config.AddProfile(CString(u"Profile ") + CString(static_cast<WCHAR>(u'0' + i)));
    }
    for (int i = 0; i < macros; ++i) {
        CString name;
        name.Format(u"Macro %d", i + 1);
        CMacro* macro = config.CreateMacro(name, nullptr);
        MacroEventList events;
        for (int e = 0; e < 20; ++e) {
            events.push_back({MACRO_EVENT_KEY, 0x10 + e, MACRO_KEY_PRESS});
            events.push_back({MACRO_EVENT_DELAY, 15, 0});
            events.push_back({MACRO_EVENT_KEY, 0x10 + e, MACRO_KEY_RELEASE});
        }
        macro->SetEvents(events);
    }
}

void WaitIdle(CMouse& mouse) {
    while (mouse.IsWriting()) {
        std::this_thread::yield();
    }
}

void BM_SyncDeviceReadAll(benchmark::State& state) {
    PrivateMouse privateMouse;
    platform::ScopedVirtualClock clock;
    CBorvantaConfig config;
    CMouse mouse;
    Prepare(mouse, config, state, static_cast<int>(state.range(0)));
    mouse.SyncDevice(&config, SYNC_WRITE, SECTION_ALL);
    WaitIdle(mouse);
    for (auto _ : state) {
        CBorvantaConfig fresh;
        const WORD id = BORVANTA_PRODUCT_ID;
        state.PauseTiming();
        mouse.Initialize(&fresh, &id);
        state.ResumeTiming();
        benchmark::DoNotOptimize(mouse.SyncDevice(&fresh, SYNC_READ, SECTION_ALL));
    }
}
BENCHMARK(BM_SyncDeviceReadAll)->Arg(0)->Arg(20)->Arg(60)->Unit(benchmark::kMillisecond);

// A write of every section with a change in every profile; with changeMacros, one event of
// every macro changes too (all of them are rewritten), else the macros are left alone.
void WriteAll(benchmark::State& state, bool changeMacros) {
    PrivateMouse privateMouse;
    platform::ScopedVirtualClock clock;
    CBorvantaConfig config;
    CMouse mouse;
    Prepare(mouse, config, state, static_cast<int>(state.range(0)));
    mouse.SyncDevice(&config, SYNC_WRITE, SECTION_ALL);
    WaitIdle(mouse);
    int dpi = 100;
    for (auto _ : state) {
        // A change in every profile, so the write has something to do each time.
        dpi = dpi >= 5600 ? 200 : dpi + 100;
        for (INT i = 0; i < config.GetProfileCount(); ++i) {
            config.SetStageDpi(1, dpi, config.GetProfile(i));
        }
        if (changeMacros) {
            for (INT i = 0; i < config.GetMacroCount(); ++i) {
                config.GetMacro(i, nullptr)->GetEvents()[1].code = 10 + dpi / 100;
            }
        }
        mouse.SyncDevice(&config, SYNC_WRITE, SECTION_ALL);
        WaitIdle(mouse);
        if (!mouse.GetLastWriteResult()) {
            state.SkipWithError("write failed");
            break;
        }
    }
}

void BM_SyncDeviceWriteAll(benchmark::State& state) {
    WriteAll(state, false);
}
BENCHMARK(BM_SyncDeviceWriteAll)->Arg(0)->Arg(20)->Arg(60)->Unit(benchmark::kMillisecond);

void BM_SyncDeviceWriteAllMacrosChanged(benchmark::State& state) {
    WriteAll(state, true);
}
BENCHMARK(BM_SyncDeviceWriteAllMacrosChanged)
    ->Arg(0)
    ->Arg(20)
    ->Arg(60)
    ->Unit(benchmark::kMillisecond);

} // namespace

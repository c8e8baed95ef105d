#include "platform/ui/LoginSession.h"

#include "platform/ui/SdBusLibrary.h"
#include "platform/ui/WinUser.h"
#include "platform/ui/WtsApi.h"
#include "platform/ui/x11/WakePipe.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <poll.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr const char* kLogin = "org.freedesktop.login1";
constexpr const char* kManagerPath = "/org/freedesktop/login1";
constexpr const char* kManager = "org.freedesktop.login1.Manager";
constexpr const char* kSession = "org.freedesktop.login1.Session";
constexpr const char* kUser = "org.freedesktop.login1.User";
// A login manager that does not answer does not hold the thread (and Stop) for long.
constexpr std::uint64_t kCallTimeoutUsec = 5'000'000;
// How long a registration waits for the session's state to be read.
constexpr std::chrono::milliseconds kStateWait{1000};

struct BusCloser {
    void operator()(sd_bus* bus) const { SdBus()->flush_close_unref(bus); }
};
struct MessageUnref {
    void operator()(sd_bus_message* message) const { SdBus()->message_unref(message); }
};
using Bus = std::unique_ptr<sd_bus, BusCloser>;
using Message = std::unique_ptr<sd_bus_message, MessageUnref>;

// An sd_bus_error freed when it goes.
struct BusError {
    sd_bus_error error{}; // the same as SD_BUS_ERROR_NULL, without a C compound literal
    ~BusError() { SdBus()->error_free(&error); }
};

class Watcher {
public:
    Watcher() {
        if (m_wake.Open()) {
            m_thread = std::thread([this] { Run(); });
        } else {
            MarkKnown(); // nothing will be read
        }
    }
    ~Watcher() {
        m_stop = true;
        m_wake.Wake();
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }
    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;

    // Waits (at most kStateWait) until the session's state was read. A window registered
    // after that is told a locked or inactive session at once; one registered before hears it
    // with every other registered window when it is read.
    void TellState(HWND window, bool lateWindow);

private:
    // The state read at the start: a locked or inactive session is delivered as a change, so
    // that a program started in such a session knows it. Ends the wait of TellState.
    void SetInitialState(bool locked, bool active);
    // The state is known (read, or never to be read): TellState waits no longer.
    void MarkKnown();
    void Run();
    std::string FindSession(sd_bus* bus);
    bool ReadBool(sd_bus* bus, const char* property, bool* value);
    void Deliver(WPARAM code) { DeliverSessionChange(code, m_sessionNumber); }
    void SetLocked(bool locked);
    void SetActive(bool active);

    static int OnLock(sd_bus_message*, void* self, sd_bus_error*) {
        static_cast<Watcher*>(self)->SetLocked(true);
        return 0;
    }
    static int OnUnlock(sd_bus_message*, void* self, sd_bus_error*) {
        static_cast<Watcher*>(self)->SetLocked(false);
        return 0;
    }
    static int OnPropertiesChanged(sd_bus_message* message, void* self, sd_bus_error*);
    static int OnSessionRemoved(sd_bus_message* message, void* self, sd_bus_error*);

    x11::WakePipe m_wake;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    // Used by the thread only.
    sd_bus* m_bus = nullptr;
    std::string m_path;
    bool m_ended = false;
    // The state, written by the thread and read by registrations; a change is delivered
    // while the lock is held, so that a window told the state at its registration never
    // hears an older one after a newer.
    std::mutex m_stateMutex;
    std::condition_variable m_stateRead;
    bool m_known = false;
    DWORD m_sessionNumber = 1;
    bool m_locked = false;
    bool m_active = true;
};

void Watcher::TellState(HWND window, bool lateWindow) {
    std::unique_lock lock(m_stateMutex);
    const bool knownBefore = m_known;
    m_stateRead.wait_for(lock, kStateWait, [this] { return m_known; });
    if (!window || !lateWindow || !knownBefore) {
        return; // told with the others when the state is read
    }
    const auto lParam = static_cast<LPARAM>(m_sessionNumber);
    if (m_locked) {
        PostMessageW(window, WM_WTSSESSION_CHANGE, WTS_SESSION_LOCK, lParam);
    }
    if (!m_active) {
        PostMessageW(window, WM_WTSSESSION_CHANGE, WTS_CONSOLE_DISCONNECT, lParam);
    }
}

void Watcher::SetInitialState(bool locked, bool active) {
    {
        std::lock_guard lock(m_stateMutex);
        m_locked = locked;
        m_active = active;
        if (locked) {
            Deliver(WTS_SESSION_LOCK);
        }
        if (!active) {
            Deliver(WTS_CONSOLE_DISCONNECT);
        }
        m_known = true;
    }
    m_stateRead.notify_all();
}

void Watcher::MarkKnown() {
    {
        std::lock_guard lock(m_stateMutex);
        m_known = true;
    }
    m_stateRead.notify_all();
}

void Watcher::SetLocked(bool locked) {
    std::lock_guard lock(m_stateMutex);
    if (locked != m_locked) {
        m_locked = locked;
        Deliver(locked ? WTS_SESSION_LOCK : WTS_SESSION_UNLOCK);
    }
}

void Watcher::SetActive(bool active) {
    std::lock_guard lock(m_stateMutex);
    if (active != m_active) {
        m_active = active;
        Deliver(active ? WTS_CONSOLE_CONNECT : WTS_CONSOLE_DISCONNECT);
    }
}

bool Watcher::ReadBool(sd_bus* bus, const char* property, bool* value) {
    BusError error;
    int result = 0;
    if (SdBus()->get_property_trivial(bus, kLogin, m_path.c_str(), kSession, property, &error.error,
                                      'b', &result) < 0) {
        return false;
    }
    *value = result != 0;
    return true;
}

// The object path of this process's session; empty when there is none.
std::string Watcher::FindSession(sd_bus* bus) {
    auto readPath = [](sd_bus_message* reply) {
        const char* path = nullptr;
        return reply && SdBus()->message_read(reply, "o", &path) >= 0 && path ? std::string(path)
                                                                              : std::string();
    };
    // The session the environment names, else the one of this process.
    if (const char* id = std::getenv("XDG_SESSION_ID"); id && *id) {
        BusError error;
        sd_bus_message* raw = nullptr;
        if (SdBus()->call_method(bus, kLogin, kManagerPath, kManager, "GetSession", &error.error,
                                 &raw, "s", id) >= 0) {
            Message reply(raw);
            if (std::string path = readPath(reply.get()); !path.empty()) {
                return path;
            }
        }
    }
    {
        BusError error;
        sd_bus_message* raw = nullptr;
        if (SdBus()->call_method(bus, kLogin, kManagerPath, kManager, "GetSessionByPID",
                                 &error.error, &raw, "u",
                                 static_cast<std::uint32_t>(getpid())) >= 0) {
            Message reply(raw);
            if (std::string path = readPath(reply.get()); !path.empty()) {
                return path;
            }
        }
    }
    // A process started outside any session (by the user's service manager, say): the
    // user's display session.
    BusError error;
    sd_bus_message* raw = nullptr;
    if (SdBus()->call_method(bus, kLogin, kManagerPath, kManager, "GetUser", &error.error, &raw,
                             "u", static_cast<std::uint32_t>(getuid())) < 0) {
        return {};
    }
    Message userReply(raw);
    const std::string user = readPath(userReply.get());
    if (user.empty()) {
        return {};
    }
    BusError displayError;
    sd_bus_message* displayRaw = nullptr;
    if (SdBus()->get_property(bus, kLogin, user.c_str(), kUser, "Display", &displayError.error,
                              &displayRaw, "(so)") < 0) {
        return {};
    }
    Message display(displayRaw);
    const char* id = nullptr;
    const char* path = nullptr;
    if (SdBus()->message_read(display.get(), "(so)", &id, &path) < 0 || !path ||
        std::strcmp(path, "/") == 0) {
        return {};
    }
    return path;
}

int Watcher::OnPropertiesChanged(sd_bus_message* message, void* userdata, sd_bus_error*) {
    auto* self = static_cast<Watcher*>(userdata);
    const char* interface = nullptr;
    if (SdBus()->message_read(message, "s", &interface) < 0 || !interface ||
        std::strcmp(interface, kSession) != 0) {
        return 0;
    }
    if (SdBus()->message_enter_container(message, 'a', "{sv}") < 0) {
        return 0;
    }
    while (SdBus()->message_enter_container(message, 'e', "sv") > 0) {
        const char* name = nullptr;
        if (SdBus()->message_read(message, "s", &name) < 0 || !name) {
            return 0;
        }
        const bool active = std::strcmp(name, "Active") == 0;
        const bool locked = std::strcmp(name, "LockedHint") == 0;
        if ((active || locked) && SdBus()->message_enter_container(message, 'v', "b") > 0) {
            int value = 0;
            if (SdBus()->message_read(message, "b", &value) < 0) {
                return 0;
            }
            SdBus()->message_exit_container(message);
            if (active) {
                self->SetActive(value != 0);
            } else {
                self->SetLocked(value != 0);
            }
        } else if (SdBus()->message_skip(message, "v") < 0) {
            return 0;
        }
        SdBus()->message_exit_container(message);
    }
    SdBus()->message_exit_container(message);
    // Properties said to have changed without their values are read.
    char** invalidated = nullptr;
    if (SdBus()->message_read_strv(message, &invalidated) < 0 || !invalidated) {
        return 0;
    }
    for (char** name = invalidated; *name; ++name) {
        bool value = false;
        if (std::strcmp(*name, "Active") == 0 && self->ReadBool(self->m_bus, "Active", &value)) {
            self->SetActive(value);
        } else if (std::strcmp(*name, "LockedHint") == 0 &&
                   self->ReadBool(self->m_bus, "LockedHint", &value)) {
            self->SetLocked(value);
        }
        std::free(*name);
    }
    std::free(invalidated);
    return 0;
}

int Watcher::OnSessionRemoved(sd_bus_message* message, void* userdata, sd_bus_error*) {
    auto* self = static_cast<Watcher*>(userdata);
    const char* id = nullptr;
    const char* path = nullptr;
    if (SdBus()->message_read(message, "so", &id, &path) >= 0 && path && path == self->m_path &&
        !self->m_ended) {
        self->m_ended = true;
        self->Deliver(WTS_SESSION_LOGOFF);
    }
    return 0;
}

void Watcher::Run() {
    // Whatever ends the thread early, a registration waits for it no longer.
    struct KnownAtExit {
        Watcher* watcher;
        ~KnownAtExit() { watcher->MarkKnown(); }
    } knownAtExit{this};
    sd_bus* raw = nullptr;
    // libsystemd is loaded here, on the watch's thread, the first time.
    if (SdBus() == nullptr || SdBus()->open_system(&raw) < 0) {
        return; // no system bus (or no library to reach it): nothing to follow
    }
    Bus bus(raw);
    m_bus = bus.get();
    SdBus()->set_method_call_timeout(m_bus, kCallTimeoutUsec);
    m_path = FindSession(m_bus);
    if (m_path.empty() || m_stop) {
        return;
    }
    // The matches stand before the state is read, so that no change falls between.
    const char* path = m_path.c_str();
    if (SdBus()->match_signal(m_bus, nullptr, kLogin, path, kSession, "Lock", &OnLock, this) < 0 ||
        SdBus()->match_signal(m_bus, nullptr, kLogin, path, kSession, "Unlock", &OnUnlock, this) <
            0 ||
        SdBus()->match_signal(m_bus, nullptr, kLogin, path, "org.freedesktop.DBus.Properties",
                              "PropertiesChanged", &OnPropertiesChanged, this) < 0 ||
        SdBus()->match_signal(m_bus, nullptr, kLogin, kManagerPath, kManager, "SessionRemoved",
                              &OnSessionRemoved, this) < 0) {
        return;
    }
    {
        BusError error;
        char* id = nullptr;
        if (SdBus()->get_property_string(m_bus, kLogin, path, kSession, "Id", &error.error, &id) >=
            0) {
            char* end = nullptr;
            const unsigned long number = std::strtoul(id, &end, 10);
            if (end != id && *end == 0 && number != 0) {
                std::lock_guard lock(m_stateMutex);
                m_sessionNumber = static_cast<DWORD>(number);
            }
            std::free(id);
        }
    }
    bool active = true;
    bool locked = false;
    ReadBool(m_bus, "Active", &active);
    ReadBool(m_bus, "LockedHint", &locked);
    SetInitialState(locked, active);

    while (!m_stop && !m_ended) {
        const int processed = SdBus()->process(m_bus, nullptr);
        if (processed < 0) {
            return; // the bus went away
        }
        if (processed > 0) {
            continue;
        }
        int timeout = -1;
        std::uint64_t until = 0;
        if (SdBus()->get_timeout(m_bus, &until) >= 0 && until != UINT64_MAX) {
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            const std::uint64_t nowUsec = static_cast<std::uint64_t>(now.tv_sec) * 1'000'000u +
                                          static_cast<std::uint64_t>(now.tv_nsec) / 1000u;
            timeout = until > nowUsec ? static_cast<int>((until - nowUsec + 999) / 1000) : 0;
        }
        pollfd fds[2] = {
            {SdBus()->get_fd(m_bus), static_cast<short>(SdBus()->get_events(m_bus)), 0},
            {m_wake.ReadEnd(), POLLIN, 0}};
        poll(fds, 2, timeout);
        m_wake.Drain();
    }
}

std::mutex& WatchMutex() {
    static std::mutex m;
    return m;
}

std::unique_ptr<Watcher>& TheWatcher() {
    static std::unique_ptr<Watcher> watcher;
    return watcher;
}

} // namespace

void StartLoginSessionWatch(HWND window) {
    std::lock_guard lock(WatchMutex());
    const bool followed = TheWatcher() != nullptr;
    if (!followed) {
        TheWatcher() = std::make_unique<Watcher>();
    }
    TheWatcher()->TellState(window, followed);
}

void StopLoginSessionWatch() {
    std::unique_ptr<Watcher> watcher;
    {
        std::lock_guard lock(WatchMutex());
        watcher = std::move(TheWatcher());
    }
    watcher.reset();
}

} // namespace platform

/*
 * The event half of the store: it delivers event records committed by any process to this
 * process's advisers. Connections hands out one shared list per kind and source and starts a
 * single watcher thread. That thread opens its own SQLite connection and waits on an eventfd and
 * on inotify for the database folder. On each wake, Dispatch reads records newer than m_lastSeen
 * in order and fires them through the matching list. Device records are announced to the platform
 * instead of a list.
 */
#include "service/Store.h"

#include "service/DeviceService.h"
#include "service/StoreSql.h"

#include "platform/base/DeviceAnnouncement.h"

#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace service {

using namespace storesql;

// StartWatcher runs first, so the watcher is already running before any adviser can join a list. A
// given kind and source pair always gets the same list, creating it on first request.
std::shared_ptr<ConnectionList> Store::Connections(EventKind kind, const GUID& source) {
    StartWatcher();
    std::lock_guard lock(m_listMutex);
    auto& list = m_lists[{static_cast<int>(kind), source}];
    if (!list) {
        list = std::make_shared<ConnectionList>();
    }
    return list;
}

// The matching lists are copied under m_listMutex and searched after it is released, so Remove
// runs without holding the lock that Dispatch takes for each record. The first list that removes
// the cookie ends the search.
bool Store::Unadvise(EventKind kind, DWORD cookie) {
    std::vector<std::shared_ptr<ConnectionList>> lists;
    {
        std::lock_guard lock(m_listMutex);
        for (const auto& [key, list] : m_lists) {
            if (key.first == static_cast<int>(kind)) {
                lists.push_back(list);
            }
        }
    }
    for (const auto& list : lists) {
        if (list->Remove(cookie)) {
            return true;
        }
    }
    return false;
}

std::uint64_t Store::CurrentEventSeq() {
    std::lock_guard lock(m_mutex);
    try {
        // coalesce turns an empty table into 0; an SQL error also gives 0.
        Stmt s(m_db, Prepare("SELECT coalesce(max(seq), 0) FROM events"));
        s.Step();
        return static_cast<std::uint64_t>(s.Int(0));
    } catch (const SqlError&) {
        return 0;
    }
}

void Store::StartWatcher() {
    std::lock_guard lock(m_mutex);
    // joinable() keeps this to one watcher per store; m_mutex serialises concurrent first calls.
    if (m_watcher.joinable()) {
        return;
    }
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    try {
        // Starting from the newest sequence number means records committed before the first
        // Connections call are never dispatched.
        Stmt s(m_db, Prepare("SELECT coalesce(max(seq), 0) FROM events"));
        s.Step();
        m_lastSeen = static_cast<std::uint64_t>(s.Int(0));
    } catch (const SqlError&) {
        m_lastSeen = 0;
    }
    m_watcher = std::thread([this] { WatchLoop(); });
}

void Store::WatchLoop() {
    StoreOpenError ignored = StoreOpenError::None;
    sqlite3* db = OpenConnection(m_path, ignored);
    const int ino = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // When inotify cannot be created, ino stays negative and the loop below falls back to polling.
    if (ino >= 0) {
        inotify_add_watch(ino, m_path.parent_path().c_str(),
                          IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE);
    }
    // Only the database and its write-ahead log carry changes. Readers touch the shared-memory
    // index on every read (this watcher's own reads too), and other programs keep their files
    // in the same folder: waking for those would make an idle program busy.
    const std::string dbName = m_path.filename().string();
    const std::string walName = dbName + "-wal";
    auto changed = [&] {
        bool relevant = false;
        alignas(inotify_event) char buf[4096];
        ssize_t n = 0;
        while ((n = ::read(ino, buf, sizeof buf)) > 0) {
            // Each inotify record is a header followed by ev.len name bytes, padded with NULs
            // (strnlen trims them). The bound checks stop at a record cut off by the end of the
            // buffer.
            for (ssize_t off = 0; off + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
                inotify_event ev{};
                std::memcpy(&ev, buf + off, sizeof ev);
                const auto nameOff = off + static_cast<ssize_t>(sizeof(inotify_event));
                if (ev.len > 0 && nameOff + static_cast<ssize_t>(ev.len) <= n) {
                    const char* name = buf + nameOff;
                    const std::string file(name, ::strnlen(name, ev.len));
                    relevant = relevant || file == dbName || file == walName;
                }
                off = nameOff + static_cast<ssize_t>(ev.len);
            }
        }
        return relevant;
    };
    // A writer appends its commit to the log before it publishes it in the log's index, which
    // is shared memory that raises no file event; so after a change the log is looked at again
    // a few times shortly after, until the commit is surely visible. An idle program sleeps.
    constexpr int kRecheckMs = 30;
    constexpr int kRechecks = 3;
    int rechecks = 0;
    while (!m_stop.load()) {
        // Without file-change notification the database is looked at four times a second.
        pollfd fds[2] = {{m_wakeFd, POLLIN, 0}, {ino, POLLIN, 0}};
        // For example, a write to the log sets rechecks to 3, which gives three 30 ms timeouts
        // that each dispatch; after that, poll blocks until the eventfd or a file event wakes it.
        const int timeout = ino < 0 ? 250 : rechecks > 0 ? kRecheckMs : -1;
        const int ready = ::poll(fds, ino >= 0 ? 2 : 1, timeout);
        std::uint64_t count = 0;
        // The eventfd is non-blocking, so this read returns at once when nothing woke it; a
        // successful read also resets its counter.
        const bool woken = ::read(m_wakeFd, &count, sizeof count) > 0;
        const bool fileChanged = ino < 0 || changed();
        if (m_stop.load()) {
            break;
        }
        if (fileChanged) {
            rechecks = kRechecks;
        } else if (ready == 0 && rechecks > 0) {
            --rechecks;
        }
        // ready == 0 is a poll timeout, either a recheck or a polling-mode tick. Without inotify,
        // fileChanged is always true, so every pass dispatches.
        if (db && (woken || fileChanged || ready == 0)) {
            Dispatch(db);
        }
    }
    if (ino >= 0) {
        ::close(ino);
    }
    sqlite3_close(db);
}

// Records are collected and the statement finalized before any listener is called. m_lastSeen
// advances one record at a time, so records read before an error are still fired, and the rest are
// read on a later wake.
void Store::Dispatch(sqlite3* db) {
    struct Record {
        std::uint64_t seq;
        int kind;
        GUID guid;
        INT a;
        INT b;
    };
    std::vector<Record> records;
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT seq, kind, guid, a, b FROM events WHERE seq > ?1 "
                           "ORDER BY seq",
                           -1, &raw, nullptr) != SQLITE_OK) {
        // A failed prepare may leave raw null; finalizing null is a no-op.
        sqlite3_finalize(raw);
        return;
    }
    try {
        Stmt s(db, raw);
        s.Bind(1, static_cast<std::int64_t>(m_lastSeen));
        while (s.Step()) {
            records.push_back({static_cast<std::uint64_t>(s.Int(0)), s.Int32(1), s.Guid(2),
                               s.Int32(3), s.Int32(4)});
        }
    } catch (const SqlError&) {
        // Busy or damaged: try again at the next wake-up.
    }
    sqlite3_finalize(raw);
    for (const Record& r : records) {
        m_lastSeen = r.seq;
        // Device records are announced whether or not anyone advised; a != 0 means the mouse was
        // plugged in.
        if (r.kind == static_cast<int>(EventKind::Device)) {
            platform::AnnounceDevice(platform::DeviceAnnouncement{r.a != 0, GUID_DEVINTERFACE_MOUSE,
                                                                  DEVICE_INTERFACE_NAME});
            continue;
        }
        std::shared_ptr<ConnectionList> list;
        {
            std::lock_guard lock(m_listMutex);
            auto it = m_lists.find({r.kind, r.guid});
            if (it != m_lists.end()) {
                list = it->second;
            }
        }
        // With no list for this kind and source, the record is skipped but still counted as seen.
        if (!list) {
            continue;
        }
        const INT a = r.a;
        const INT b = r.b;
        // Each kind calls its own sink interface with a and b and zero for the remaining
        // arguments; r.seq goes to Fire with the call.
        switch (static_cast<EventKind>(r.kind)) {
        case EventKind::Dpi:
            list->Fire([a, b](IUnknown* s) { static_cast<_IDPIEvents*>(s)->OnDpiChanged(a, b); },
                       r.seq);
            break;
        case EventKind::Profile:
            list->Fire(
                [a, b](IUnknown* s) {
                    static_cast<_IProfileEvents*>(s)->OnProfileEvent(a, b, 0, 0, 0);
                },
                r.seq);
            break;
        case EventKind::Manager:
            list->Fire(
                [a, b](IUnknown* s) {
                    static_cast<_IProfileManagerEvents2*>(s)->OnProfileManagerEvent(a, b, 0, 0, 0);
                },
                r.seq);
            break;
        case EventKind::Device:
            break; // announced above
        }
    }
}

} // namespace service

#include "service/Store.h"

#include "service/DeviceService.h"
#include "service/StoreSql.h"

#include "platform/base/DataFolder.h"
#include "platform/base/DeviceAnnouncement.h"
#include "platform/base/Registry.h"
#include "platform/base/SafeFile.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace service {

using namespace storesql;

namespace {

// How often a writer waiting for its turn looks again.
constexpr auto kTurnPollUs = 500;

constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS device(
    id INTEGER PRIMARY KEY CHECK (id = 1),
    plugged INTEGER NOT NULL, generation INTEGER NOT NULL, active BLOB,
    polling INTEGER NOT NULL, accel_on INTEGER NOT NULL, accel_level INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS profiles(
    id INTEGER PRIMARY KEY AUTOINCREMENT, guid BLOB NOT NULL UNIQUE, name BLOB NOT NULL,
    program BLOB NOT NULL, switches INTEGER NOT NULL, dpi_x INTEGER NOT NULL,
    dpi_y INTEGER NOT NULL, active_stage INTEGER NOT NULL, stages BLOB NOT NULL,
    buttons BLOB NOT NULL, lights BLOB NOT NULL);
CREATE TABLE IF NOT EXISTS macros(
    id INTEGER PRIMARY KEY AUTOINCREMENT, guid BLOB NOT NULL UNIQUE, name BLOB NOT NULL,
    events BLOB NOT NULL);
CREATE TABLE IF NOT EXISTS faults(kind INTEGER PRIMARY KEY, remaining INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS events(
    seq INTEGER PRIMARY KEY AUTOINCREMENT, kind INTEGER NOT NULL, guid BLOB NOT NULL,
    a INTEGER NOT NULL, b INTEGER NOT NULL);
)sql";

// One byte of the turn file, locked (an open-file-description lock, released when the
// process ends) or unlocked without waiting.
bool TryLockByte(int fd, off_t byte, bool lock) {
    struct flock fl {};
    fl.l_type = static_cast<short>(lock ? F_WRLCK : F_UNLCK);
    fl.l_whence = SEEK_SET;
    fl.l_start = byte;
    fl.l_len = 1;
    return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

// Waits for a byte until the deadline; false when it stayed taken.
bool LockByte(int fd, off_t byte, std::chrono::steady_clock::time_point deadline) {
    while (!TryLockByte(fd, byte, true)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        ::usleep(kTurnPollUs);
    }
    return true;
}

std::mutex g_storeMutex;
std::weak_ptr<Store> g_store;
fs::path g_storePath;

} // namespace

StoreOpenError StoreOpenErrorOf(int primaryCode, int systemErrno) {
    // A write or a file that could not be made for want of room (the system's number is
    // that of the connection's last failed file operation: looked at only for those).
    const bool fileFailure = primaryCode == SQLITE_IOERR || primaryCode == SQLITE_CANTOPEN;
    if (fileFailure && (systemErrno == ENOSPC || systemErrno == EDQUOT)) {
        return StoreOpenError::Full;
    }
    switch (primaryCode) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
        return StoreOpenError::Damaged;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return StoreOpenError::ReadOnly;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return StoreOpenError::Busy;
    case SQLITE_FULL:
        return StoreOpenError::Full;
    default:
        return StoreOpenError::Unavailable;
    }
}

// ---- Store ---------------------------------------------------------------------------------

fs::path Store::DatabasePath() {
    if (const char* env = std::getenv("BORVANTA_SERVICE_DB"); env && *env) {
        return fs::path(env);
    }
    // Empty when there is no folder for it: opening then fails (NoHome) and nothing is made
    // in the current folder.
    const auto folder = platform::UserDataFolder();
    return folder ? *folder / "borvanta" / "mouse.db" : fs::path();
}

HRESULT StoreOpenResult(StoreOpenError error) {
    switch (error) {
    case StoreOpenError::None:
        return S_OK;
    case StoreOpenError::Damaged:
        return SERVICE_E_STATE_DAMAGED;
    case StoreOpenError::ReadOnly:
        return SERVICE_E_STATE_READONLY;
    case StoreOpenError::Newer:
        return SERVICE_E_STATE_NEWER;
    case StoreOpenError::Busy:
        return SERVICE_E_STATE_BUSY;
    case StoreOpenError::Full:
        return SERVICE_E_STATE_FULL;
    case StoreOpenError::Unavailable:
    case StoreOpenError::Unreadable:
    case StoreOpenError::Foreign:
    case StoreOpenError::NoHome:
    case StoreOpenError::Unsafe:
        break;
    }
    return SERVICE_E_STATE_UNAVAILABLE;
}

const char* DescribeStoreOpenError(StoreOpenError error) {
    switch (error) {
    case StoreOpenError::None:
        return "opened";
    case StoreOpenError::Damaged:
        return "the file is damaged and cannot be read";
    case StoreOpenError::ReadOnly:
        return "the file cannot be written (read-only)";
    case StoreOpenError::Newer:
        return "the file was written by a newer version of this software";
    case StoreOpenError::Busy:
        return "another program holds the file locked";
    case StoreOpenError::Full:
        return "the disk holding the file is full";
    case StoreOpenError::Unreadable:
        return "the file cannot be read (no permission)";
    case StoreOpenError::Foreign:
        return "the file holds another program's database, not the mouse's";
    case StoreOpenError::NoHome:
        return "there is no home folder to keep it in";
    case StoreOpenError::Unsafe:
        return "a file beside it (its -turn file) is a symbolic link or another account's file";
    case StoreOpenError::Unavailable:
        break;
    }
    return "the file cannot be opened";
}

std::optional<std::string> MissingPlaceOfTheMouse() {
    if (!Store::DatabasePath().empty() && !RegistryHivePath().empty()) {
        return std::nullopt;
    }
    return std::string(platform::DescribeMissingDataFolder());
}

std::shared_ptr<Store> Store::Get(StoreOpenError* why) {
    const fs::path path = DatabasePath();
    std::lock_guard lock(g_storeMutex);
    if (why != nullptr) {
        *why = StoreOpenError::None;
    }
    if (auto existing = g_store.lock(); existing && g_storePath == path) {
        return existing;
    }
    if (path.empty()) {
        if (why != nullptr) {
            *why = StoreOpenError::NoHome;
        }
        return nullptr;
    }
    std::shared_ptr<Store> store(new Store(path));
    if (const StoreOpenError error = store->Open(); error != StoreOpenError::None) {
        if (why != nullptr) {
            *why = error;
        }
        return nullptr;
    }
    g_store = store;
    g_storePath = path;
    // Plugging and unplugging reach this process through the watcher: it runs once someone
    // listens for device arrival.
    platform::SetDeviceAnnouncementSource([weak = std::weak_ptr<Store>(store)] {
        if (auto s = weak.lock()) {
            s->StartWatcher();
        }
    });
    return store;
}

Store::Store(fs::path path) : m_path(std::move(path)) {}

Store::~Store() {
    if (m_watcher.joinable()) {
        m_stop = true;
        const std::uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(m_wakeFd, &one, sizeof one);
        m_watcher.join();
    }
    if (m_wakeFd >= 0) {
        ::close(m_wakeFd);
    }
    std::map<std::pair<int, GUID>, std::shared_ptr<ConnectionList>> lists;
    {
        std::lock_guard lock(m_listMutex);
        lists.swap(m_lists);
    }
    for (auto& [key, list] : lists) {
        list->RevokeAll();
    }
    for (auto& [sql, stmt] : m_statements) {
        sqlite3_finalize(stmt);
    }
    sqlite3_close(m_db);
    if (m_turnFd >= 0) {
        ::close(m_turnFd);
    }
}

StoreOpenError Store::Open() {
    // The folder, the database and the files SQLite makes beside it (with the database's
    // mode) are the user's alone: they hold recorded keystrokes and the programs bound.
    if (const platform::FileOutcome made = platform::MakeFolders(m_path.parent_path());
        made.refusal == platform::FileRefusal::Failed &&
        (made.error == ENOSPC || made.error == EDQUOT)) {
        return StoreOpenError::Full;
    }
    std::error_code ec;
    const bool existed = fs::file_size(m_path, ec) > 0 && !ec;
    NarrowDatabaseFiles();
    platform::MakeOwnFileIfMissing(m_path);
    // A file that may not be read is told as such, not as one that may not be written.
    if (existed && ::access(m_path.c_str(), R_OK) != 0) {
        return StoreOpenError::Unreadable;
    }
    StoreOpenError why = StoreOpenError::Unavailable;
    m_db = OpenConnection(m_path, why);
    if (!m_db) {
        return existed && ::access(m_path.c_str(), W_OK) != 0 ? StoreOpenError::ReadOnly : why;
    }
    if (sqlite3_db_readonly(m_db, "main") == 1) {
        return StoreOpenError::ReadOnly;
    }
    try {
        // Nothing is written before the file has shown to be ours and whole: a database of
        // a newer format or a damaged one is left exactly as it is.
        {
            Stmt version(m_db, Prepare("PRAGMA user_version"));
            version.Step();
            if (version.Int(0) > kSchemaVersion) {
                return StoreOpenError::Newer;
            }
        }
        if (existed) {
            Stmt check(m_db, Prepare("PRAGMA quick_check"));
            check.Step();
            const auto* result = sqlite3_column_text(check.Raw(), 0);
            if (result == nullptr ||
                std::strcmp(reinterpret_cast<const char*>(result), "ok") != 0) {
                return StoreOpenError::Damaged;
            }
            if (IsForeign()) {
                return StoreOpenError::Foreign;
            }
        }
        std::string journal;
        {
            Stmt mode(m_db, Prepare("PRAGMA journal_mode"));
            mode.Step();
            if (const auto* text = sqlite3_column_text(mode.Raw(), 0)) {
                journal = reinterpret_cast<const char*>(text);
            }
        }
        if (journal != "wal") {
            Exec(m_db, "PRAGMA journal_mode=WAL");
        }
        Exec(m_db, "PRAGMA synchronous=NORMAL");
        // The writers' turns are taken in a file of the user's own, never through a link.
        m_turnFd = platform::OpenOwnFile(m_path.string() + "-turn", true).release();
        if (m_turnFd < 0) {
            return StoreOpenError::Unsafe;
        }
        if (NeedsCreating()) {
            Create();
        }
        // Created if missing, repaired if a process died between a change and its mirror.
        MirrorProfilesIfStale();
    } catch (const SqlError& e) {
        return StoreOpenErrorOf(e.code, e.systemErrno);
    }
    return StoreOpenError::None;
}

void Store::NarrowDatabaseFiles() {
    bool narrowed = false;
    for (const char* suffix : {"", "-wal", "-shm"}) {
        narrowed = platform::NarrowToOwner(m_path.string() + suffix) || narrowed;
    }
    if (narrowed) {
        std::fprintf(stderr,
                     "The mouse's database %s could be read by other accounts: it is now "
                     "readable by its owner only (mode 0600).\n",
                     m_path.c_str());
    }
}

bool Store::IsForeign() {
    Stmt tables(m_db, Prepare("SELECT count(*), count(CASE WHEN name IN ('device', 'profiles', "
                              "'macros', 'faults', 'events') THEN 1 END) FROM sqlite_master "
                              "WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"));
    tables.Step();
    const std::int64_t all = tables.Int(0);
    const std::int64_t ours = tables.Int(1);
    // An empty database is a new mouse's; ours holds exactly its five tables.
    return all != 0 && (all != ours || ours != 5);
}

bool Store::NeedsCreating() {
    Exec(m_db, "BEGIN");
    try {
        bool needed = true;
        {
            Stmt tables(m_db, Prepare("SELECT count(*) FROM sqlite_master WHERE type = 'table' "
                                      "AND name IN ('device', 'profiles', 'macros', 'faults', "
                                      "'events')"));
            tables.Step();
            if (tables.Int(0) == 5) {
                Stmt device(m_db, Prepare("SELECT count(*) FROM device"));
                device.Step();
                Stmt version(m_db, Prepare("PRAGMA user_version"));
                version.Step();
                needed = device.Int(0) == 0 || version.Int(0) != kSchemaVersion;
            }
        }
        Exec(m_db, "COMMIT");
        return needed;
    } catch (...) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void Store::Create() {
    BeginWrite();
    try {
        Exec(m_db, "BEGIN IMMEDIATE");
        try {
            // Looked at again under the write lock: another process may have created it.
            {
                Stmt version(m_db, Prepare("PRAGMA user_version"));
                version.Step();
                if (version.Int(0) > kSchemaVersion) {
                    throw SqlError("newer database", SQLITE_FORMAT);
                }
            }
            Exec(m_db, kSchema);
            Exec(m_db, "PRAGMA user_version=1");
            Transaction tx(*this, m_db);
            Stmt s(m_db, Prepare("SELECT count(*) FROM device"));
            s.Step();
            size_t keptProfiles = 0;
            if (s.Int(0) == 0) {
                // A new mouse: factory state with one profile. A mouse whose device record
                // was lost keeps its profiles: only the device's settings start again from
                // the factory's, with its first profile active.
                const std::vector<GUID> profiles = tx.ProfileGuids();
                DeviceSettings d;
                if (profiles.empty()) {
                    ProfileState first = DefaultProfile(u"Profile 1");
                    tx.SaveProfile(first);
                    d.active = first.guid;
                } else {
                    d.active = profiles.front();
                    keptProfiles = profiles.size();
                }
                tx.SaveDevice(d);
            }
            Exec(m_db, "COMMIT");
            if (keptProfiles > 0) {
                // Told once: the process that puts the record back (its programs through the
                // result of creating the service, SERVICE_S_STATE_REPAIRED).
                m_repaired.store(true);
                std::fprintf(stderr,
                             "The mouse's device settings in %s were missing: its polling rate "
                             "and acceleration are back at their factory values and its first "
                             "profile is active; its profiles (%zu) are kept.\n",
                             m_path.c_str(), keptProfiles);
            }
        } catch (...) {
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    } catch (...) {
        EndWrite();
        throw;
    }
    EndWrite();
}

void Store::BeginWrite() {
    if (m_turnDepth++ > 0 || m_turnFd < 0) {
        return;
    }
    // Two bytes make the turns fair: a writer first holds the door (byte 0), then the room
    // (byte 1), and lets go of the door once inside. Only the one holding the door waits
    // for the room, so a writer that leaves the room and comes straight back finds the door
    // taken by whoever waited, and goes after it.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
    if (!LockByte(m_turnFd, 0, deadline)) {
        --m_turnDepth;
        throw SqlError("database is locked", SQLITE_BUSY);
    }
    const bool inside = LockByte(m_turnFd, 1, deadline);
    TryLockByte(m_turnFd, 0, false);
    if (!inside) {
        --m_turnDepth;
        throw SqlError("database is locked", SQLITE_BUSY);
    }
}

void Store::EndWrite() {
    if (m_turnDepth == 0 || --m_turnDepth > 0 || m_turnFd < 0) {
        return;
    }
    TryLockByte(m_turnFd, 1, false);
}

sqlite3_stmt* Store::Prepare(const char* sql) {
    auto it = m_statements.find(sql);
    if (it != m_statements.end()) {
        return it->second;
    }
    sqlite3_stmt* stmt = nullptr;
    Check(m_db, sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr));
    m_statements[sql] = stmt;
    return stmt;
}

HRESULT Store::Read(const Body& body) {
    return Run(false, true, body);
}
HRESULT Store::Write(const Body& body) {
    return Run(true, true, body);
}
HRESULT Store::WriteRaw(const Body& body) {
    return Run(true, false, body);
}
HRESULT Store::ReadRaw(const Body& body) {
    return Run(false, false, body);
}

HRESULT Store::ApplyFaults(bool write) {
    // Cheap check first; the count is taken in its own write transaction.
    std::map<Fault, INT> faults;
    {
        Transaction tx(*this, m_db);
        faults = tx.Faults();
    }
    Fault hit{};
    HRESULT result = S_OK;
    if (faults.count(Fault::NoDevice)) {
        hit = Fault::NoDevice;
        result = E_NOT_CONNECTED;
    } else if (faults.count(Fault::AccessDenied)) {
        hit = Fault::AccessDenied;
        result = E_ACCESSDENIED;
    } else if (write && faults.count(Fault::WriteFailure)) {
        hit = Fault::WriteFailure;
        result = E_FAIL;
    } else {
        return S_OK;
    }
    BeginWrite();
    try {
        Exec(m_db, "BEGIN IMMEDIATE");
        Stmt s(m_db, Prepare("UPDATE faults SET remaining = remaining - 1 "
                             "WHERE kind = ?1 AND remaining > 0"));
        s.Bind(1, static_cast<int>(hit)).Step();
        const bool taken = sqlite3_changes(m_db) > 0;
        Exec(m_db, "COMMIT");
        EndWrite();
        // Another process may have used the last count meanwhile.
        return taken ? result : S_OK;
    } catch (...) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        EndWrite();
        throw;
    }
}

HRESULT Store::Run(bool write, bool faults, const Body& body) {
    std::lock_guard lock(m_mutex);
    try {
        if (faults) {
            if (const HRESULT hr = ApplyFaults(write); FAILED(hr)) {
                return hr;
            }
        }
        // Reads take no lock (the database keeps a write-ahead log); writes wait their turn.
        if (write) {
            BeginWrite();
        }
        struct TurnEnd {
            Store* store;
            ~TurnEnd() {
                if (store != nullptr) {
                    store->EndWrite();
                }
            }
        } turnEnd{write ? this : nullptr};
        Exec(m_db, write ? "BEGIN IMMEDIATE" : "BEGIN");
        Transaction tx(*this, m_db);
        HRESULT hr = E_FAIL;
        try {
            hr = body(tx);
            Exec(m_db, SUCCEEDED(hr) && write ? "COMMIT" : "ROLLBACK");
        } catch (...) {
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
        if (SUCCEEDED(hr) && write && tx.ProfilesChanged()) {
            MirrorProfiles();
        }
        if (SUCCEEDED(hr) && write && tx.EventsAdded() && m_wakeFd >= 0) {
            const std::uint64_t one = 1;
            [[maybe_unused]] auto n = ::write(m_wakeFd, &one, sizeof one);
        }
        return hr;
    } catch (const SqlError&) {
        return E_FAIL;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

} // namespace service

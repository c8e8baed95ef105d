/*
 * Runs one-off SQL and opens the store's connection, reporting SQLite failures as a thrown
 * SqlError or as a StoreOpenError reason.
 */
#include "service/StoreSql.h"

#include <cerrno>

namespace service::storesql {

void Exec(sqlite3* db, const char* sql) {
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        std::string msg = err ? err : "sqlite error";
        sqlite3_free(err);
        throw SqlError(msg, rc & 0xFF, sqlite3_system_errno(db));
    }
}

sqlite3* OpenConnection(const std::filesystem::path& path, StoreOpenError& why) {
    sqlite3* db = nullptr;
    const int rc =
        sqlite3_open_v2(path.c_str(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open can still return a handle, which is closed here; without one, the system
        // error comes from errno.
        why = StoreOpenErrorOf(rc & 0xFF, db != nullptr ? sqlite3_system_errno(db) : errno);
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    return db;
}

} // namespace service::storesql

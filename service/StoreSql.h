#pragma once
// The store's SQLite helpers, shared by the files that make up the store: the error that a
// failed call throws, cached statements bound and stepped in one scope, and the connection.

#include "service/Store.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace service::storesql {

struct SqlError : std::runtime_error {
    explicit SqlError(const std::string& what, int errorCode = SQLITE_ERROR, int errnoValue = 0)
        : std::runtime_error(what), code(errorCode), systemErrno(errnoValue) {}
    int code;        // the primary SQLite result code
    int systemErrno; // the system's error of the failed file operation, 0 when none
};

constexpr int kBusyTimeoutMs = 10000;
constexpr std::int64_t kSchemaVersion = 1;
constexpr std::int64_t kEventsKept = 5000;

inline void Check(sqlite3* db, int rc) {
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE) {
        throw SqlError(sqlite3_errmsg(db), rc & 0xFF, sqlite3_system_errno(db));
    }
}

// Binds and steps one cached statement; reset on scope exit.
class Stmt {
public:
    Stmt(sqlite3* db, sqlite3_stmt* stmt) : m_db(db), m_stmt(stmt) {}
    ~Stmt() {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    Stmt& Bind(int i, std::int64_t v) {
        Check(m_db, sqlite3_bind_int64(m_stmt, i, v));
        return *this;
    }
    Stmt& Bind(int i, const void* data, size_t size) {
        Check(m_db, sqlite3_bind_blob(m_stmt, i, size ? data : "", static_cast<int>(size),
                                      SQLITE_TRANSIENT));
        return *this;
    }
    Stmt& Bind(int i, const GUID& g) { return Bind(i, &g, sizeof g); }
    Stmt& Bind(int i, const std::u16string& s) { return Bind(i, s.data(), s.size() * 2); }
    // True while a row is available.
    bool Step() {
        const int rc = sqlite3_step(m_stmt);
        Check(m_db, rc);
        return rc == SQLITE_ROW;
    }
    std::int64_t Int(int col) { return sqlite3_column_int64(m_stmt, col); }
    sqlite3_stmt* Raw() { return m_stmt; }
    INT Int32(int col) { return static_cast<INT>(sqlite3_column_int64(m_stmt, col)); }
    std::vector<BYTE> Blob(int col) {
        const auto* p = static_cast<const BYTE*>(sqlite3_column_blob(m_stmt, col));
        const int n = sqlite3_column_bytes(m_stmt, col);
        return p ? std::vector<BYTE>(p, p + n) : std::vector<BYTE>{};
    }
    GUID Guid(int col) {
        const auto b = Blob(col);
        if (b.size() != sizeof(GUID)) {
            throw SqlError("damaged identifier");
        }
        GUID g{};
        std::memcpy(static_cast<void*>(&g), b.data(), sizeof g);
        return g;
    }
    std::u16string Text(int col) {
        const auto b = Blob(col);
        if (b.size() % 2) {
            throw SqlError("damaged text");
        }
        std::u16string s(b.size() / 2, u'\0');
        if (!b.empty()) {
            std::memcpy(s.data(), b.data(), b.size());
        }
        return s;
    }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt;
};

void Exec(sqlite3* db, const char* sql);

// The connection, or null with the reason in why.
sqlite3* OpenConnection(const std::filesystem::path& path, StoreOpenError& why);

} // namespace service::storesql

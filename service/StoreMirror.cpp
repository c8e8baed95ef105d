#include "service/Store.h"

#include "service/DeviceService.h"
#include "service/StoreSql.h"

#include "platform/base/Registry.h"
#include "platform/base/WideChar.h"

#include <string_view>

namespace service {

using namespace storesql;

namespace {
void SetStringIfChanged(CRegKey& key, LPCWSTR name, const std::u16string& value) {
    WCHAR buf[300] = {};
    ULONG chars = 300;
    // The stored value counts its terminator; one stored without it is rewritten.
    if (key.QueryStringValue(name, buf, &chars) == ERROR_SUCCESS && chars > 0 && chars <= 300 &&
        buf[chars - 1] == 0 && std::u16string_view(buf, chars - 1) == value) {
        return;
    }
    key.SetStringValue(name, value.c_str());
}
void SetDwordIfChanged(CRegKey& key, LPCWSTR name, DWORD value) {
    DWORD old = 0;
    if (key.QueryDWORDValue(name, old) == ERROR_SUCCESS && old == value) {
        return;
    }
    key.SetDWORDValue(name, value);
}
} // namespace

void Store::MirrorProfiles() {
    // Under the database's write lock, so that mirrors of several processes run one after
    // the other and the last one written shows the newest state. The change itself is
    // committed already: a program woken by the key reads the state the key shows.
    try {
        BeginWrite();
    } catch (const SqlError&) {
        return; // the next change or the next start brings the key up to date
    }
    try {
        Exec(m_db, "BEGIN IMMEDIATE");
    } catch (const SqlError&) {
        EndWrite();
        return;
    }
    try {
        Transaction tx(*this, m_db);
        SyncRegistry(tx);
        Exec(m_db, "COMMIT");
    } catch (const SqlError&) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    EndWrite();
}

void Store::MirrorProfilesIfStale() {
    // A read first: a key that already shows the committed state needs no write lock.
    bool matches = false;
    Exec(m_db, "BEGIN");
    try {
        Transaction tx(*this, m_db);
        matches = RegistryMatches(tx);
        Exec(m_db, "COMMIT");
    } catch (const SqlError&) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    if (!matches) {
        MirrorProfiles();
    }
}

namespace {
bool StringValueIs(CRegKey& key, LPCWSTR name, const std::u16string& value) {
    WCHAR buf[300] = {};
    ULONG chars = 300;
    return key.QueryStringValue(name, buf, &chars) == ERROR_SUCCESS && chars > 0 && chars <= 300 &&
           buf[chars - 1] == 0 && std::u16string_view(buf, chars - 1) == value;
}
} // namespace

bool Store::RegistryMatches(Transaction& tx) {
    CRegKey store;
    if (store.Open(HKEY_LOCAL_MACHINE, PROFILE_STORE_KEY, KEY_READ) != ERROR_SUCCESS) {
        return false;
    }
    const auto guids = tx.ProfileGuids();
    DWORD subkeys = 0;
    for (;; ++subkeys) {
        WCHAR name[256];
        DWORD chars = 256;
        if (RegEnumKeyExW(store, subkeys, name, &chars, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            break;
        }
    }
    if (subkeys != guids.size()) {
        return false;
    }
    for (const auto& guid : guids) {
        const auto p = tx.Profile(guid);
        CRegKey key;
        DWORD switches = 0;
        if (!p || key.Open(store, GuidToString(guid).c_str(), KEY_READ) != ERROR_SUCCESS ||
            !StringValueIs(key, u"Name", p->name) || !StringValueIs(key, u"Program", p->program) ||
            key.QueryDWORDValue(u"Switches", switches) != ERROR_SUCCESS ||
            switches != p->switches) {
            return false;
        }
    }
    return StringValueIs(store, u"Active", GuidToString(tx.Device().active));
}

void Store::SyncRegistry(Transaction& tx) {
    CRegKey store;
    if (store.Create(HKEY_LOCAL_MACHINE, PROFILE_STORE_KEY, KEY_ALL_ACCESS) != ERROR_SUCCESS) {
        return; // the registry is a mirror; the database stays the truth
    }
    const auto guids = tx.ProfileGuids();
    std::vector<std::u16string> wanted;
    for (const auto& g : guids) {
        wanted.push_back(GuidToString(g));
    }
    std::vector<std::u16string> stale;
    for (DWORD i = 0;; ++i) {
        WCHAR name[256]; // the longest key name, so that no subkey stops the walk
        DWORD chars = 256;
        if (RegEnumKeyExW(store, i, name, &chars, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            break;
        }
        const std::u16string n(name);
        bool keep = false;
        for (const auto& w : wanted) {
            keep = keep || _wcsicmp(n.c_str(), w.c_str()) == 0;
        }
        if (!keep) {
            stale.push_back(n);
        }
    }
    for (const auto& n : stale) {
        RegDeleteTreeW(store, n.c_str());
    }
    for (size_t i = 0; i < guids.size(); ++i) {
        auto p = tx.Profile(guids[i]);
        CRegKey key;
        if (!p || key.Create(store, wanted[i].c_str(), KEY_ALL_ACCESS) != ERROR_SUCCESS) {
            continue;
        }
        SetStringIfChanged(key, u"Name", p->name);
        SetStringIfChanged(key, u"Program", p->program);
        SetDwordIfChanged(key, u"Switches", p->switches);
    }
    SetStringIfChanged(store, u"Active", GuidToString(tx.Device().active));
}

} // namespace service

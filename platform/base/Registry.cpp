/*
 * Emulates the Win32 registry calls and a CRegKey wrapper over one hive. Open keys are handles in
 * a process-wide table that maps each HKEY to a shared OpenKey holding the key's path.
 * HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER are fixed roots and never enter the table. Each call
 * turns its handle into a path, then does its work in a callback given to ReadHive or WriteHive,
 * and writers set the changed flag whenever they alter the hive. A handle whose key has since been
 * deleted answers ERROR_KEY_DELETED, and RegNotifyChangeKeyValue waits against a snapshot of the
 * hive taken first.
 */
#include "platform/base/Registry.h"

#include "platform/base/DataFolder.h"
#include "platform/base/RegistryFile.h"
#include "platform/base/RegistryHive.h"
#include "platform/base/RegistryWatch.h"
#include "platform/base/WideChar.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

using namespace registry;

namespace {

// ---- handles -----------------------------------------------------------------------------

struct HandleTable {
    // Every lookup, insert and erase on keys takes this mutex.
    std::mutex mutex;
    // Owns each handle's OpenKey. Lookup hands out copies of the pointer, so an object can outlive
    // a RegCloseKey of its handle.
    std::unordered_map<HKEY, std::shared_ptr<OpenKey>> keys;
};

HandleTable& Handles() {
    // Allocated once and never freed, so the table is never destroyed while code such as the
    // detached watch threads can still reach it.
    static HandleTable* table = new HandleTable;
    return *table;
}

// Only these two handles have fixed paths; any other value must be found in the table.
std::optional<std::u16string> RootPath(HKEY key) {
    if (key == HKEY_LOCAL_MACHINE) {
        return u"HKEY_LOCAL_MACHINE";
    }
    if (key == HKEY_CURRENT_USER) {
        return u"HKEY_CURRENT_USER";
    }
    return std::nullopt;
}

// Returns a copy of the shared pointer, so the caller keeps the OpenKey alive even if the handle
// is closed meanwhile; null for an unknown handle.
std::shared_ptr<OpenKey> Lookup(HKEY key) {
    HandleTable& t = Handles();
    std::lock_guard lock(t.mutex);
    auto it = t.keys.find(key);
    return it == t.keys.end() ? nullptr : it->second;
}

// Path of an open key or root; nothing for a bad handle.
std::optional<std::u16string> PathOf(HKEY key) {
    if (auto root = RootPath(key)) {
        return root;
    }
    if (auto open = Lookup(key)) {
        return open->path;
    }
    return std::nullopt;
}

// The handle is the OpenKey's own address, so it stays distinct while the entry lives; opening the
// same key twice gives two handles.
HKEY NewHandle(const std::u16string& path) {
    auto open = std::make_shared<OpenKey>();
    open->path = path;
    HKEY handle = reinterpret_cast<HKEY>(open.get());
    HandleTable& t = Handles();
    std::lock_guard lock(t.mutex);
    t.keys[handle] = std::move(open);
    return handle;
}

// Joins a parent path and a relative subkey path; nothing for a malformed subkey.
std::optional<std::u16string> Join(const std::u16string& parent, LPCWSTR subKey) {
    // A null or empty subkey names the parent itself, which reopens a key or, for RegDeleteTreeW,
    // selects the key's own contents.
    if (!subKey || !*subKey) {
        return parent;
    }
    std::u16string sub(subKey);
    while (!sub.empty() && sub.back() == u'\\') {
        sub.pop_back();
    }
    if (sub.empty() || sub.front() == u'\\' || sub.find(u"\\\\") != std::u16string::npos) {
        return std::nullopt;
    }
    // Control characters and square brackets are refused anywhere in the subkey.
    for (WCHAR c : sub) {
        if (c < 0x20 || c == u'[' || c == u']') {
            return std::nullopt;
        }
    }
    return parent + u"\\" + sub;
}

// The key's own path in the hive, or the status to answer.
LSTATUS Resolve(HKEY key, const Hive& hive, std::u16string& path) {
    // A root always resolves, even before the hive holds an entry for it; a non-root handle whose
    // key was removed after opening gives ERROR_KEY_DELETED.
    auto p = PathOf(key);
    if (!p) {
        return ERROR_INVALID_HANDLE;
    }
    path = *p;
    if (!RootPath(key) && !hive.Has(path)) {
        return ERROR_KEY_DELETED;
    }
    return ERROR_SUCCESS;
}

} // namespace

fs::path RegistryHivePath() {
    // When this variable is set and not empty, it replaces the whole location.
    if (const char* env = std::getenv("BORVANTA_REGISTRY"); env && *env) {
        return fs::path(env);
    }
    // Empty when there is no folder for it: the hive then reads empty and refuses changes,
    // and nothing is made in the current folder.
    const auto folder = platform::UserDataFolder();
    return folder ? *folder / "borvanta" / "registry.txt" : fs::path();
}

LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM, PHKEY result) {
    // *result is cleared before any check, so no failure leaves a stale handle in it.
    if (!result) {
        return ERROR_INVALID_PARAMETER;
    }
    *result = nullptr;
    auto parent = PathOf(key);
    if (!parent) {
        return ERROR_INVALID_HANDLE;
    }
    auto path = Join(*parent, subKey);
    if (!path) {
        // A malformed subkey reads as not found here, while RegCreateKeyExW reports it as an
        // invalid parameter.
        return ERROR_FILE_NOT_FOUND;
    }
    const LSTATUS status = ReadHive([&](const Hive& hive) -> LSTATUS {
        // The parent must still exist unless it is a root, and the target must exist unless the
        // subkey was empty.
        if (!RootPath(key) && !hive.Has(*parent)) {
            return ERROR_KEY_DELETED;
        }
        if (*path != *parent && !hive.Has(*path)) {
            return ERROR_FILE_NOT_FOUND;
        }
        // The handle carries the key's stored spelling, not the caller's.
        if (const Key* k = hive.Get(*path)) {
            *path = k->path;
        }
        return ERROR_SUCCESS;
    });
    // The handle is made after ReadHive returns, so the table's mutex is never taken inside a hive
    // callback.
    if (status == ERROR_SUCCESS) {
        *result = NewHandle(*path);
    }
    return status;
}

LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM,
                        LPSECURITY_ATTRIBUTES, PHKEY result, LPDWORD disposition) {
    if (!result) {
        return ERROR_INVALID_PARAMETER;
    }
    *result = nullptr;
    auto parent = PathOf(key);
    if (!parent) {
        return ERROR_INVALID_HANDLE;
    }
    auto path = Join(*parent, subKey);
    if (!path) {
        return ERROR_INVALID_PARAMETER;
    }
    // Stays opened-existing unless this call makes the key.
    DWORD how = REG_OPENED_EXISTING_KEY;
    const LSTATUS status = WriteHive([&](Hive& hive, bool& changed) -> LSTATUS {
        if (!RootPath(key) && !hive.Has(*parent)) {
            return ERROR_KEY_DELETED;
        }
        if (!hive.Has(*path)) {
            // Missing intermediate keys are made too, so creating A\B\C under a root that holds
            // only A also makes B.
            hive.EnsurePath(*path);
            changed = true;
            how = REG_CREATED_NEW_KEY;
        }
        const Key* made = hive.Get(*path);
        if (made == nullptr) {
            return ERROR_INVALID_PARAMETER; // not reached: EnsurePath made every part of it
        }
        *path = made->path; // as first spelt
        return ERROR_SUCCESS;
    });
    if (status == ERROR_SUCCESS) {
        *result = NewHandle(*path);
        // disposition is written only on success and only when a pointer was given.
        if (disposition) {
            *disposition = how;
        }
    }
    return status;
}

LSTATUS RegCreateKeyW(HKEY key, LPCWSTR subKey, PHKEY result) {
    // The Ex form with full access and no disposition.
    return RegCreateKeyExW(key, subKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, result, nullptr);
}

LSTATUS RegCloseKey(HKEY key) {
    // Closing a root succeeds and does nothing.
    if (RootPath(key)) {
        return ERROR_SUCCESS;
    }
    std::shared_ptr<OpenKey> open;
    HandleTable& t = Handles();
    std::lock_guard lock(t.mutex);
    auto it = t.keys.find(key);
    if (it == t.keys.end()) {
        return ERROR_INVALID_HANDLE;
    }
    // The entry leaves the table before Close runs, so a second close of this handle gives
    // ERROR_INVALID_HANDLE, while watchers still holding the OpenKey keep it alive.
    open = std::move(it->second);
    t.keys.erase(it);
    open->Close();
    return ERROR_SUCCESS;
}

LSTATUS RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD, LPDWORD type, LPBYTE data,
                         LPDWORD dataSize) {
    // With no buffer, only the type and size are reported. With a short buffer, *dataSize gets the
    // needed size and nothing is copied: a 10-byte value with *dataSize 8 gives 10 and
    // ERROR_MORE_DATA.
    if (data && !dataSize) {
        return ERROR_INVALID_PARAMETER;
    }
    return ReadHive([&](const Hive& hive) -> LSTATUS {
        std::u16string path;
        if (LSTATUS s = Resolve(key, hive, path); s != ERROR_SUCCESS) {
            return s;
        }
        const Key* k = hive.Get(path);
        // A null name looks up the empty name, which is the key's unnamed value.
        const Value* v = k ? k->Find(valueName ? valueName : u"") : nullptr;
        if (!v) {
            return ERROR_FILE_NOT_FOUND;
        }
        if (type) {
            *type = v->type;
        }
        const DWORD needed = static_cast<DWORD>(v->data.size());
        if (data) {
            if (*dataSize < needed) {
                *dataSize = needed;
                return ERROR_MORE_DATA;
            }
            std::memcpy(data, v->data.data(), needed);
        }
        if (dataSize) {
            *dataSize = needed;
        }
        return ERROR_SUCCESS;
    });
}

LSTATUS RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD, DWORD type, const BYTE* data,
                       DWORD dataSize) {
    // Null data with a size of zero stores an empty value.
    if (!data && dataSize) {
        return ERROR_INVALID_PARAMETER;
    }
    return WriteHive([&](Hive& hive, bool& changed) -> LSTATUS {
        std::u16string path;
        if (LSTATUS s = Resolve(key, hive, path); s != ERROR_SUCCESS) {
            return s;
        }
        // Resolve has already checked non-root keys, so only a root that was never written is made
        // here.
        if (!hive.Has(path)) {
            hive.EnsurePath(path); // a root key
        }
        Key* k = hive.Get(path);
        const std::u16string name = valueName ? valueName : u"";
        std::vector<BYTE> bytes(data, data + dataSize);
        Value* v = k->Find(name);
        // changed is set only for a new value or a different type or different bytes, so rewriting
        // an identical value leaves the hive unchanged.
        if (!v) {
            k->Put({name, type, std::move(bytes)});
            changed = true;
        } else if (v->type != type || v->data != bytes) {
            v->type = type;
            v->data = std::move(bytes);
            changed = true;
        }
        return ERROR_SUCCESS;
    });
}

LSTATUS RegDeleteValueW(HKEY key, LPCWSTR valueName) {
    return WriteHive([&](Hive& hive, bool& changed) -> LSTATUS {
        std::u16string path;
        if (LSTATUS s = Resolve(key, hive, path); s != ERROR_SUCCESS) {
            return s;
        }
        Key* k = hive.Get(path);
        // A key with no entry (a root never written) and a missing value both give
        // ERROR_FILE_NOT_FOUND.
        if (!k || !k->Erase(valueName ? valueName : u"")) {
            return ERROR_FILE_NOT_FOUND;
        }
        changed = true;
        return ERROR_SUCCESS;
    });
}

namespace {
// Shared by the three delete calls. Without tree, an empty subkey is refused and a key with
// subkeys gives ERROR_ACCESS_DENIED; with tree, the whole subtree goes.
LSTATUS DeleteKey(HKEY key, LPCWSTR subKey, bool tree) {
    auto parent = PathOf(key);
    if (!parent) {
        return ERROR_INVALID_HANDLE;
    }
    if (!tree && (!subKey || !*subKey)) {
        return ERROR_INVALID_PARAMETER;
    }
    auto path = Join(*parent, subKey);
    if (!path) {
        return ERROR_FILE_NOT_FOUND;
    }
    // Paths IsRoot accepts are never deleted, even by a tree deletion with an empty subkey.
    if (IsRoot(*path)) {
        return ERROR_ACCESS_DENIED;
    }
    // A tree deletion without a subkey empties the key itself (its subkeys and values) and
    // keeps it, so that its open handles stay usable.
    const bool contentsOnly = tree && (!subKey || !*subKey);
    return WriteHive([&](Hive& hive, bool& changed) -> LSTATUS {
        if (!hive.Has(*path)) {
            // Target missing: not found if its parent is a root or still exists, key-deleted if
            // the handle's own key is gone.
            return RootPath(key) || hive.Has(*parent) ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
        }
        if (contentsOnly) {
            // The key is copied and its values cleared, the whole subtree including the key is
            // erased, and the copy is put back under its folded path. The key survives, keeping
            // its spelling, with no values or subkeys.
            Key kept = *hive.Get(*path);
            kept.ClearValues();
            hive.EraseTree(*path);
            hive.keys[Fold(kept.path)] = std::move(kept);
            changed = true;
            return ERROR_SUCCESS;
        }
        if (!tree && !hive.Children(*path).empty()) {
            return ERROR_ACCESS_DENIED;
        }
        hive.EraseTree(*path);
        changed = true;
        return ERROR_SUCCESS;
    });
}
} // namespace

LSTATUS RegDeleteKeyW(HKEY key, LPCWSTR subKey) {
    return DeleteKey(key, subKey, false);
}
LSTATUS RegDeleteKeyExW(HKEY key, LPCWSTR subKey, REGSAM, DWORD) {
    return DeleteKey(key, subKey, false);
}
LSTATUS RegDeleteTreeW(HKEY key, LPCWSTR subKey) {
    return DeleteKey(key, subKey, true);
}

LSTATUS RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameSize, LPDWORD, LPWSTR,
                      LPDWORD, PFILETIME) {
    // *nameSize counts characters and must leave room for the terminator. On success it holds the
    // length without it: leaf "Games" needs 6 and reports 5. On ERROR_MORE_DATA it is left
    // unchanged.
    if (!name || !nameSize) {
        return ERROR_INVALID_PARAMETER;
    }
    return ReadHive([&](const Hive& hive) -> LSTATUS {
        std::u16string path;
        if (LSTATUS s = Resolve(key, hive, path); s != ERROR_SUCCESS) {
            return s;
        }
        // What an index means follows the order Hive::Children returns; an index past the end ends
        // the enumeration.
        const auto children = hive.Children(path);
        if (index >= children.size()) {
            return ERROR_NO_MORE_ITEMS;
        }
        const std::u16string& full = children[index];
        // The name reported is the text after the child path's last backslash.
        const std::u16string leaf = full.substr(full.rfind(u'\\') + 1);
        if (*nameSize < leaf.size() + 1) {
            return ERROR_MORE_DATA;
        }
        std::memcpy(name, leaf.c_str(), (leaf.size() + 1) * sizeof(WCHAR));
        *nameSize = static_cast<DWORD>(leaf.size());
        return ERROR_SUCCESS;
    });
}

LSTATUS RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameSize, LPDWORD, LPDWORD type,
                      LPBYTE data, LPDWORD dataSize) {
    if (!name || !nameSize || (data && !dataSize)) {
        return ERROR_INVALID_PARAMETER;
    }
    return ReadHive([&](const Hive& hive) -> LSTATUS {
        std::u16string path;
        if (LSTATUS s = Resolve(key, hive, path); s != ERROR_SUCCESS) {
            return s;
        }
        const Key* k = hive.Get(path);
        if (!k) {
            return ERROR_NO_MORE_ITEMS;
        }
        // Checking the count first keeps nth_element below from being given an iterator past the
        // end.
        if (index >= k->values.size()) {
            return ERROR_NO_MORE_ITEMS;
        }
        // Each name is folded once, not at every comparison.
        std::vector<std::pair<std::u16string, const Value*>> sorted;
        sorted.reserve(k->values.size());
        for (const auto& v : k->values) {
            sorted.emplace_back(Fold(v.name), &v);
        }
        // Values are ordered by folded name, so index i is the i-th in that order; nth_element
        // finds that one without sorting them all.
        std::nth_element(sorted.begin(), sorted.begin() + index, sorted.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        const Value& v = *sorted[index].second;
        // The name is checked before the data. On a short name buffer nothing is written; on a
        // short data buffer, *dataSize gets the needed size.
        if (*nameSize < v.name.size() + 1) {
            return ERROR_MORE_DATA;
        }
        const DWORD needed = static_cast<DWORD>(v.data.size());
        if (data && *dataSize < needed) {
            *dataSize = needed;
            return ERROR_MORE_DATA;
        }
        std::memcpy(name, v.name.c_str(), (v.name.size() + 1) * sizeof(WCHAR));
        *nameSize = static_cast<DWORD>(v.name.size());
        if (type) {
            *type = v.type;
        }
        if (data) {
            std::memcpy(data, v.data.data(), needed);
        }
        if (dataSize) {
            *dataSize = needed;
        }
        return ERROR_SUCCESS;
    });
}

LSTATUS RegNotifyChangeKeyValue(HKEY key, BOOL watchSubtree, DWORD filter, HANDLE event,
                                BOOL asynchronous) {
    // At least one of the four change kinds must be asked for.
    if ((filter & (REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET |
                   REG_NOTIFY_CHANGE_ATTRIBUTES | REG_NOTIFY_CHANGE_SECURITY)) == 0) {
        return ERROR_INVALID_PARAMETER;
    }
    // Null for a root handle. A synchronous wait passes it on as it is, but an asynchronous one
    // needs a key in the table.
    std::shared_ptr<OpenKey> open = Lookup(key);
    std::u16string path;
    std::string before;
    const LSTATUS status = ReadHive([&](const Hive& hive) -> LSTATUS {
        if (LSTATUS s = Resolve(key, hive, path); s != ERROR_SUCCESS) {
            return s;
        }
        // Taken under the read lock before any waiting; WaitForChange is given it as the state to
        // differ from.
        before = Snapshot(hive, path, watchSubtree != FALSE, filter);
        return ERROR_SUCCESS;
    });
    if (status != ERROR_SUCCESS) {
        return status;
    }
    if (!asynchronous) {
        return WaitForChange(open, path, watchSubtree != FALSE, filter, before);
    }
    // The event handle must name an EventObject kernel object.
    auto target = std::dynamic_pointer_cast<EventObject>(GetKernelObject(event));
    if (!target || !open) {
        return ERROR_INVALID_PARAMETER;
    }
    // The waiting thread ends with the change, the key's deletion or the handle's closing.
    std::thread([open, path, subtree = watchSubtree != FALSE, filter, before, target] {
        WaitForChange(open, path, subtree, filter, before);
        target->Set();
    }).detach();
    return ERROR_SUCCESS;
}

CRegKey& CRegKey::operator=(CRegKey&& other) noexcept {
    // Self-move is skipped. Otherwise the held key is closed and other's key is taken, which
    // leaves other empty.
    if (this != &other) {
        Close();
        m_key = other.Detach();
    }
    return *this;
}

// On success the new handle replaces any held key, which Attach closes; on failure the held key is
// kept.
LSTATUS CRegKey::Open(HKEY parent, LPCWSTR name, REGSAM access) {
    HKEY key = nullptr;
    const LSTATUS s = RegOpenKeyExW(parent, name, 0, access, &key);
    if (s == ERROR_SUCCESS) {
        Attach(key);
    }
    return s;
}

LSTATUS CRegKey::Create(HKEY parent, LPCWSTR name, REGSAM access) {
    HKEY key = nullptr;
    const LSTATUS s = RegCreateKeyExW(parent, name, 0, nullptr, 0, access, nullptr, &key, nullptr);
    if (s == ERROR_SUCCESS) {
        Attach(key);
    }
    return s;
}

LSTATUS CRegKey::Close() {
    if (!m_key) {
        return ERROR_SUCCESS;
    }
    // m_key is cleared before RegCloseKey runs, so the object is empty even if the close fails.
    return RegCloseKey(std::exchange(m_key, nullptr));
}

void CRegKey::Attach(HKEY key) {
    Close();
    m_key = key;
}

HKEY CRegKey::Detach() {
    // The caller takes over the handle and must close it.
    return std::exchange(m_key, nullptr);
}

LSTATUS CRegKey::QueryStringValue(LPCWSTR name, WCHAR* buffer, ULONG* chars) {
    if (!chars) {
        return ERROR_INVALID_PARAMETER;
    }
    DWORD type = 0;
    // *chars counts WCHARs both ways; bytes are converted to and from characters, and the stored
    // terminator is counted. For "abc" (8 bytes) *chars becomes 4, even on ERROR_MORE_DATA.
    DWORD bytes = static_cast<DWORD>(*chars * sizeof(WCHAR));
    const LSTATUS s =
        RegQueryValueExW(m_key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes);
    // The type is checked only after the query, so a value of another type has already been copied
    // into buffer when ERROR_INVALID_PARAMETER comes back.
    if (s == ERROR_SUCCESS && type != REG_SZ && type != REG_EXPAND_SZ) {
        return ERROR_INVALID_PARAMETER;
    }
    *chars = static_cast<ULONG>(bytes / sizeof(WCHAR));
    return s;
}

LSTATUS CRegKey::SetStringValue(LPCWSTR name, LPCWSTR value) {
    // The terminator is stored too: "abc" is 8 bytes, and a null value stores an empty string of 2
    // bytes.
    const std::u16string v = value ? value : u"";
    return RegSetValueExW(m_key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()),
                          static_cast<DWORD>((v.size() + 1) * sizeof(WCHAR)));
}

LSTATUS CRegKey::QueryDWORDValue(LPCWSTR name, DWORD& value) {
    DWORD type = 0;
    DWORD v = 0;
    DWORD size = sizeof v;
    const LSTATUS s =
        RegQueryValueExW(m_key, name, nullptr, &type, reinterpret_cast<BYTE*>(&v), &size);
    if (s != ERROR_SUCCESS) {
        return s;
    }
    // A value longer than 4 bytes already failed with ERROR_MORE_DATA. A shorter one, or one of
    // another type, gives ERROR_INVALID_PARAMETER, and value is untouched on every failure.
    if (type != REG_DWORD || size != sizeof v) {
        return ERROR_INVALID_PARAMETER;
    }
    value = v;
    return ERROR_SUCCESS;
}

LSTATUS CRegKey::SetDWORDValue(LPCWSTR name, DWORD value) {
    return RegSetValueExW(m_key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                          sizeof value);
}

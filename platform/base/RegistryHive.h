#pragma once
// The registry hive in memory, and its text form: one "[full key path]" line per key, then
// one line per value ("name"=sz:"text", dword:0000002a, hex(3):01,02).

#include "platform/base/Registry.h"
#include "platform/base/WideChar.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace registry {

inline std::u16string Fold(std::u16string_view s) {
    std::u16string out(s);
    for (auto& c : out) {
        c = FoldCase(c);
    }
    return out;
}

struct Value {
    std::u16string name; // as first written
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

struct Key {
    std::u16string path;       // full path as first created, e.g. HKEY_LOCAL_MACHINE\SOFTWARE
    std::vector<Value> values; // in the order first written

    Value* Find(std::u16string_view name) {
        const auto it = m_index.find(Fold(name));
        return it == m_index.end() ? nullptr : &values[it->second];
    }
    const Value* Find(std::u16string_view name) const {
        const auto it = m_index.find(Fold(name));
        return it == m_index.end() ? nullptr : &values[it->second];
    }
    // A value of a new name goes last; one of a known name (any letter case) is replaced in
    // place and keeps its first spelling's position.
    void Put(Value value) {
        auto [it, added] = m_index.try_emplace(Fold(value.name), values.size());
        if (added) {
            values.push_back(std::move(value));
        } else {
            values[it->second] = std::move(value);
        }
    }
    bool Erase(std::u16string_view name) {
        const auto it = m_index.find(Fold(name));
        if (it == m_index.end()) {
            return false;
        }
        const size_t gone = it->second;
        values.erase(values.begin() + static_cast<std::ptrdiff_t>(gone));
        m_index.erase(it);
        for (auto& [folded, position] : m_index) {
            if (position > gone) {
                --position;
            }
        }
        return true;
    }
    void ClearValues() {
        values.clear();
        m_index.clear();
    }

private:
    // Position in values by folded name: finding a value does not depend on how many the key
    // holds, so a hive of many values reads in time linear in its size.
    std::unordered_map<std::u16string, size_t> m_index;
};

// The whole hive, keyed by the folded full path.
struct Hive {
    std::map<std::u16string, Key> keys;
    bool damaged = false; // some lines could not be read

    bool Has(const std::u16string& path) const { return keys.count(Fold(path)) != 0; }
    Key* Get(const std::u16string& path) {
        auto it = keys.find(Fold(path));
        return it == keys.end() ? nullptr : &it->second;
    }
    const Key* Get(const std::u16string& path) const {
        auto it = keys.find(Fold(path));
        return it == keys.end() ? nullptr : &it->second;
    }
    // Direct children's full paths, in folded-name order.
    std::vector<std::u16string> Children(const std::u16string& path) const {
        std::vector<std::u16string> out;
        const std::u16string prefix = Fold(path) + u"\\";
        for (auto it = keys.lower_bound(prefix); it != keys.end(); ++it) {
            if (it->first.compare(0, prefix.size(), prefix) != 0) {
                break;
            }
            if (it->first.find(u'\\', prefix.size()) == std::u16string::npos) {
                out.push_back(it->second.path);
            }
        }
        return out;
    }
    void EnsurePath(const std::u16string& path) {
        size_t pos = 0;
        while (true) {
            pos = path.find(u'\\', pos + 1);
            const std::u16string part = path.substr(0, pos);
            auto folded = Fold(part);
            if (!keys.count(folded)) {
                keys[folded].path = part;
            }
            if (pos == std::u16string::npos) {
                break;
            }
        }
    }
    void EraseTree(const std::u16string& path) {
        const std::u16string folded = Fold(path);
        const std::u16string prefix = folded + u"\\";
        for (auto it = keys.begin(); it != keys.end();) {
            if (it->first == folded || it->first.compare(0, prefix.size(), prefix) == 0) {
                it = keys.erase(it);
            } else {
                ++it;
            }
        }
    }
};

std::string Serialize(const Hive& hive);
// Reads what it can; lines it cannot read set damaged.
Hive Parse(const std::string& text);
// A root key's name (HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER).
bool IsRoot(std::u16string_view name);

} // namespace registry

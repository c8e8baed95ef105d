#include "platform/base/RegistryHive.h"

#include "platform/base/WideChar.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace registry {

namespace {

constexpr char kHeader[] = "Borvanta registry 1";

std::string Escape(std::u16string_view s) {
    std::string out;
    for (char c : ToUtf8(s)) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Reads a quoted, escaped string at s[pos] ('"'); pos ends after the closing quote.
std::optional<std::u16string> Unescape(const std::string& s, size_t& pos) {
    if (pos >= s.size() || s[pos] != '"') {
        return std::nullopt;
    }
    std::string out;
    for (++pos; pos < s.size(); ++pos) {
        char c = s[pos];
        if (c == '"') {
            ++pos;
            return FromUtf8(out);
        }
        if (c == '\\') {
            if (++pos >= s.size()) {
                return std::nullopt;
            }
            c = s[pos];
            out += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
        } else {
            out += c;
        }
    }
    return std::nullopt;
}

// A REG_SZ whose data is one clean terminated UTF-16 string is written as text.
std::optional<std::u16string> CleanString(const Value& v) {
    if ((v.type != REG_SZ && v.type != REG_EXPAND_SZ) || v.data.size() < 2 ||
        v.data.size() % 2 != 0) {
        return std::nullopt;
    }
    std::u16string s(v.data.size() / 2, u'\0');
    std::memcpy(s.data(), v.data.data(), v.data.size());
    if (s.back() != u'\0') {
        return std::nullopt;
    }
    s.pop_back();
    if (s.find(u'\0') != std::u16string::npos || FromUtf8(ToUtf8(s)) != s) {
        return std::nullopt;
    }
    return s;
}

} // namespace

std::string Serialize(const Hive& hive) {
    std::ostringstream out;
    out << kHeader << "\n";
    for (const auto& [folded, key] : hive.keys) {
        out << "\n[" << ToUtf8(key.path) << "]\n";
        for (const auto& v : key.values) {
            out << (v.name.empty() ? std::string("@") : "\"" + Escape(v.name) + "\"") << "=";
            char buf[16];
            if (auto s = CleanString(v)) {
                out << (v.type == REG_SZ ? "sz:\"" : "expand:\"") << Escape(*s) << "\"";
            } else if (v.type == REG_DWORD && v.data.size() == 4) {
                DWORD d = 0;
                std::memcpy(&d, v.data.data(), 4);
                std::snprintf(buf, sizeof buf, "%08x", d);
                out << "dword:" << buf;
            } else {
                std::snprintf(buf, sizeof buf, "hex(%x):", v.type);
                out << buf;
                for (size_t i = 0; i < v.data.size(); ++i) {
                    std::snprintf(buf, sizeof buf, i ? ",%02x" : "%02x", v.data[i]);
                    out << buf;
                }
            }
            out << "\n";
        }
    }
    return out.str();
}

std::optional<Value> ParseValue(const std::string& line) {
    Value v;
    size_t pos = 0;
    if (line[0] == '@') {
        pos = 1;
    } else {
        auto name = Unescape(line, pos);
        if (!name) {
            return std::nullopt;
        }
        v.name = *name;
    }
    if (pos >= line.size() || line[pos] != '=') {
        return std::nullopt;
    }
    const std::string rest = line.substr(pos + 1);
    auto starts = [&](const char* p) { return rest.rfind(p, 0) == 0; };
    if (starts("sz:") || starts("expand:")) {
        v.type = starts("sz:") ? REG_SZ : REG_EXPAND_SZ;
        size_t p = rest.find(':') + 1;
        auto s = Unescape(rest, p);
        if (!s || p != rest.size()) {
            return std::nullopt;
        }
        s->push_back(u'\0');
        v.data.resize(s->size() * 2);
        std::memcpy(v.data.data(), s->data(), v.data.size());
        return v;
    }
    if (starts("dword:")) {
        const std::string digits = rest.substr(6);
        if (digits.size() != 8 ||
            digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
            return std::nullopt;
        }
        const DWORD d = static_cast<DWORD>(std::strtoul(digits.c_str(), nullptr, 16));
        v.type = REG_DWORD;
        v.data.resize(4);
        std::memcpy(v.data.data(), &d, 4);
        return v;
    }
    if (starts("hex(")) {
        const size_t close = rest.find("):");
        if (close == std::string::npos || close < 5) {
            return std::nullopt;
        }
        const std::string typeText = rest.substr(4, close - 4);
        if (typeText.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos ||
            typeText.size() > 8) {
            return std::nullopt;
        }
        v.type = static_cast<DWORD>(std::strtoul(typeText.c_str(), nullptr, 16));
        std::string bytes = rest.substr(close + 2);
        for (size_t i = 0; i < bytes.size();) {
            if (i + 2 > bytes.size() || !std::isxdigit(static_cast<unsigned char>(bytes[i])) ||
                !std::isxdigit(static_cast<unsigned char>(bytes[i + 1]))) {
                return std::nullopt;
            }
            v.data.push_back(
                static_cast<BYTE>(std::strtoul(bytes.substr(i, 2).c_str(), nullptr, 16)));
            i += 2;
            if (i < bytes.size()) {
                if (bytes[i] != ',') {
                    return std::nullopt;
                }
                ++i;
            }
        }
        return v;
    }
    return std::nullopt;
}

bool IsRoot(std::u16string_view name) {
    return name == u"HKEY_LOCAL_MACHINE" || name == u"HKEY_CURRENT_USER";
}

Hive Parse(const std::string& text) {
    Hive hive;
    std::istringstream in(text);
    std::string line;
    Key* current = nullptr;
    bool first = true;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (first) {
            first = false;
            if (line == kHeader) {
                continue;
            }
            hive.damaged = true;
        }
        if (line.empty() || line[0] == ';' || line[0] == '#') {
            continue;
        }
        if (line[0] == '[' && line.back() == ']' && line.size() > 2) {
            const std::u16string path = FromUtf8(line.substr(1, line.size() - 2));
            const std::u16string root = path.substr(0, path.find(u'\\'));
            if (!IsRoot(root) || path.find(u"\\\\") != std::u16string::npos ||
                path.back() == u'\\') {
                hive.damaged = true;
                current = nullptr;
                continue;
            }
            hive.EnsurePath(path);
            current = hive.Get(path);
            continue;
        }
        auto v = current ? ParseValue(line) : std::nullopt;
        if (!v) {
            hive.damaged = true;
            continue;
        }
        current->Put(std::move(*v));
    }
    return hive;
}

} // namespace registry

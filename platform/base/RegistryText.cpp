#include "platform/base/RegistryHive.h"

#include "platform/base/WideChar.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <string_view>
#include <vector>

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
            if (v.name.empty()) {
                out << "@=";
            } else {
                out << '"' << Escape(v.name) << "\"=";
            }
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

namespace {

constexpr std::u16string_view kRoots[] = {u"HKEY_LOCAL_MACHINE", u"HKEY_CURRENT_USER"};

// The root of that name in any letter case, as the hive spells it.
std::optional<std::u16string_view> CanonicalRoot(std::u16string_view name) {
    const std::u16string folded = Fold(name);
    for (const std::u16string_view root : kRoots) {
        if (folded == Fold(root)) {
            return root;
        }
    }
    return std::nullopt;
}

// The root a damaged first part of a key path stands for: the one it begins with (a
// separator lost after it), else the one with the most characters in the same places (a
// letter changed). A key whose root cannot be read keeps its values under the likeliest one.
std::u16string_view LikelyRoot(std::u16string_view first, std::u16string& rest) {
    const std::u16string folded = Fold(first);
    std::u16string_view best = kRoots[0];
    size_t bestSame = 0;
    for (const std::u16string_view root : kRoots) {
        const std::u16string foldedRoot = Fold(root);
        if (folded.size() > root.size() && folded.compare(0, root.size(), foldedRoot) == 0) {
            rest = std::u16string(first.substr(root.size()));
            return root;
        }
        size_t same = 0;
        for (size_t i = 0; i < std::min(folded.size(), foldedRoot.size()); ++i) {
            same += folded[i] == foldedRoot[i] ? 1U : 0U;
        }
        if (same > bestSame) {
            best = root;
            bestSame = same;
        }
    }
    return best;
}

// The key a key line names: "[" full path "]". A line that lost a bracket, or whose path has
// an empty part or a root spelt wrongly, still names the key its values belong to, so that no
// value that can be read is lost with it; damaged tells that the line was not whole.
std::u16string KeyPathOfLine(std::string_view line, bool& damaged) {
    if (!line.empty() && line.front() == '[') {
        line.remove_prefix(1);
    } else {
        damaged = true;
    }
    if (!line.empty() && line.back() == ']') {
        line.remove_suffix(1);
    } else {
        damaged = true;
    }
    std::vector<std::u16string> parts;
    const std::u16string text = FromUtf8(std::string(line));
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(u'\\', start);
        if (end == std::u16string::npos) {
            end = text.size();
        }
        if (end > start) {
            parts.push_back(text.substr(start, end - start));
        } else {
            damaged = true; // an empty part: a doubled, leading or trailing separator
        }
        start = end + 1;
    }
    std::u16string path;
    if (parts.empty()) {
        path = kRoots[0];
    } else if (const auto root = CanonicalRoot(parts.front())) {
        path = *root;
    } else {
        std::u16string rest;
        path = LikelyRoot(parts.front(), rest);
        if (!rest.empty()) {
            path += u"\\" + rest;
        }
        damaged = true;
    }
    for (size_t i = 1; i < parts.size(); ++i) {
        path += u"\\" + parts[i];
    }
    return path;
}

// A line that is not a value's (those begin with a quote or "@") and has a bracket at either
// end is a key line, also when the other bracket was lost.
bool IsKeyLine(const std::string& line) {
    return line.front() == '[' ||
           (line.back() == ']' && line.front() != '"' && line.front() != '@');
}

} // namespace

bool IsRoot(std::u16string_view name) {
    return CanonicalRoot(name).has_value();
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
        auto v = current ? ParseValue(line) : std::nullopt;
        if (!v && IsKeyLine(line)) {
            bool damaged = false;
            const std::u16string path = KeyPathOfLine(line, damaged);
            hive.damaged = hive.damaged || damaged;
            hive.EnsurePath(path);
            current = hive.Get(path);
            continue;
        }
        if (!v) {
            hive.damaged = true;
            continue;
        }
        current->Put(std::move(*v));
    }
    return hive;
}

} // namespace registry

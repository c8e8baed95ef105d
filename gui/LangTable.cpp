/*
 * Holds one language's texts as key/text pairs read from a UTF-16LE text file, found by exact
 * folded key ("$") or by prefix ("#"), with a single step to a fallback table. A table first only
 * stores its source bytes or path; EnsureParsed builds it once, under std::call_once, when a text,
 * the title, a count or a key is first asked for. ForEachKey can list keys from the unparsed
 * source without building the table. Beside the tables sit the global id-to-table map and the
 * current table, which also feeds the platform's standard dialog texts and the keyboard layout.
 */
#include "gui/LangTable.h"

#include "model/KeyInfo.h"
#include "platform/base/FileRead.h"
#include "platform/base/Path.h"
#include "platform/base/WideChar.h"
#include "platform/ui/StandardText.h"

#include <cstring>
#include <functional>
#include <iterator>

// Never destroyed by the runtime, so that a table that goes late at exit still finds it.
std::map<LONG, CLangTable*>& LanguageTableMap = *new std::map<LONG, CLangTable*>;
CLangTable* CurrentLangTable = nullptr;

namespace {

constexpr WCHAR CR = 13;
constexpr WCHAR LF = 10;

// Unlike NormaliseLangKey, this keeps blanks and length, so the looked-up key must already be in
// stored form.
std::u16string Fold(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (WCHAR c : text) {
        out.push_back(FoldCase(c));
    }
    return out;
}

// Each folded unit is compared with the lowercase marker, so the line must be exactly those 11
// characters; a trailing blank makes it an ordinary line.
bool IsEndOfFile(std::u16string_view line) {
    constexpr std::u16string_view kEnd = u"end of file";
    if (line.size() != kEnd.size()) {
        return false;
    }
    for (size_t i = 0; i < kEnd.size(); ++i) {
        if (FoldCase(line[i]) != kEnd[i]) {
            return false;
        }
    }
    return true;
}

// The largest language text file read. Ours are a few kilobytes.
constexpr size_t kMaxLanguageFileBytes = size_t{2} << 20;

// Calls line(number, text) for every line of a language text file (Parse tells the form) up
// to its END OF FILE line, which is not given.
template <class Line> void ForEachLine(size_t byteCount, const BYTE* text, Line&& line) {
    // Whole code units only: an odd last byte is not half a character.
    const size_t units = byteCount / 2;
    // Little-endian: bytes 0x41 0x00 give the unit 0x0041.
    auto unitAt = [text](size_t i) {
        return static_cast<WCHAR>(text[2 * i] | (text[2 * i + 1] << 8));
    };
    std::u16string current;
    size_t pos = 0;
    int lineNumber = 0;
    while (pos < units) {
        current.clear();
        // Only CR ends a line: a file that uses LF alone reads as a single line.
        while (pos < units && unitAt(pos) != CR) {
            current.push_back(unitAt(pos++));
        }
        if (lineNumber >= 2 && IsEndOfFile(current)) {
            break;
        }
        // The view points into current, which is cleared for the next line, so a callback that
        // keeps the line must copy it.
        line(lineNumber, std::u16string_view(current));
        // A whole run of CR and LF is skipped, so an empty line is never reported and does not
        // advance the number; an empty text line therefore shifts the key/text pairing.
        while (pos < units && (unitAt(pos) == CR || unitAt(pos) == LF)) {
            ++pos;
        }
        ++lineNumber;
    }
}

// Calls key with every stored key (a key line followed by its text line), normalised; the
// number of keys.
int ScanKeys(size_t byteCount, const BYTE* text, const std::function<void(std::u16string&&)>& key) {
    int count = 0;
    std::u16string pendingKey;
    // Pairs lines exactly as Parse does; a last key line with no text line after it is not
    // counted.
    ForEachLine(byteCount, text, [&](int number, std::u16string_view line) {
        if (number < 2) {
            return;
        }
        if (number % 2 == 0) {
            pendingKey = line;
        } else {
            key(NormaliseLangKey(pendingKey));
            ++count;
        }
    });
    return count;
}

} // namespace

std::u16string NormaliseLangKey(std::u16string_view key) {
    std::u16string out;
    for (WCHAR c : key) {
        // The limit counts stored characters, so blanks do not use it up: "Save As" gives
        // "saveas", and input stops once 59 characters are kept.
        if (c == 0 || c == CR || c == LF || out.size() == kLangKeyChars) {
            break;
        }
        if (c != u' ') {
            out.push_back(FoldCase(c));
        }
    }
    return out;
}

CString LangOverride::GetText() const {
    std::u16string text;
    // Code units are read low byte first; an odd last byte is dropped, and a NUL ends the text
    // early.
    for (size_t i = 0; i + 1 < value.size(); i += 2) {
        const auto c = static_cast<WCHAR>(value[i] | (value[i + 1] << 8));
        if (c == 0) {
            break;
        }
        text.push_back(c);
    }
    return CString(std::move(text));
}

bool LangOverride::GetRect(RECT& rc) const {
    if (value.size() < sizeof(LONG) * 4) {
        return false;
    }
    LONG numbers[4] = {};
    // The four LONGs are copied in the machine's byte order; bytes past them are ignored.
    std::memcpy(numbers, value.data(), sizeof(numbers));
    rc = RECT{numbers[0], numbers[1], numbers[2], numbers[3]};
    return true;
}

CLangTable::CLangTable() {
    type = GUIITEM_LANGTABLE;
    // A null hwnd keeps FindGUIItemByHwnd from ever returning a table.
    hwnd = nullptr;
}

CLangTable::~CLangTable() {
    // Tables that fall back to this one are cut loose first, so Lookup never follows a pointer to
    // a destroyed table.
    for (auto& [languageId, table] : LanguageTableMap) {
        if (table != nullptr && table->fallback == this) {
            table->fallback = nullptr;
        }
    }
    for (auto it = LanguageTableMap.begin(); it != LanguageTableMap.end();) {
        // A table can be filed under several ids; every such entry goes, and erase hands back the
        // next position.
        it = it->second == this ? LanguageTableMap.erase(it) : std::next(it);
    }
    if (CurrentLangTable == this) {
        CurrentLangTable = nullptr;
    }
}

void CLangTable::AddPair(std::u16string_view key, std::u16string_view text) {
    Pair pair{CString(key), CString(text), NormaliseLangKey(key)};
    // emplace keeps an existing entry, so for a repeated folded key "$" finds the first pair; both
    // pairs stay in m_pairs. The index is taken before push_back, so it is the new pair's
    // position.
    m_firstByKey.emplace(pair.folded, m_pairs.size());
    m_pairs.push_back(std::move(pair));
    ++m_pairCount;
}

bool CLangTable::Parse(size_t byteCount, const BYTE* text, CLangTable* table) {
    if (table == nullptr || text == nullptr) {
        return false;
    }
    std::u16string pendingKey;
    ForEachLine(byteCount, text, [table, &pendingKey](int number, std::u16string_view line) {
        if (number == 0) {
            table->m_title = CString(line);
        } else if (number >= 2) {
            if (number % 2 == 0) {
                pendingKey = line;
            } else {
                table->AddPair(pendingKey, line);
            }
        }
    });
    // m_pairCount counts every pair the table holds, including those from an earlier Parse on the
    // same table.
    return table->m_pairCount > 0;
}

void CLangTable::ParseWhenUsed(size_t byteCount, const BYTE* text) {
    std::lock_guard lock(m_sourceMutex);
    if (text != nullptr) {
        // The bytes are copied, so the caller's buffer may go at once.
        m_unparsed.assign(text, text + byteCount);
    }
}

void CLangTable::ReadWhenUsed(const CString& path) {
    std::lock_guard lock(m_sourceMutex);
    m_unreadPath = path;
}

void CLangTable::EnsureParsed() const {
    // Only the first caller parses, and other callers wait until it is done; a source stored after
    // that is never read.
    std::call_once(m_parsed, [this] {
        auto* self = const_cast<CLangTable*>(this);
        std::vector<BYTE> bytes;
        CString path;
        {
            // The lock covers only taking the sources, so the slow read and parse run outside it.
            std::lock_guard lock(m_sourceMutex);
            bytes = std::move(self->m_unparsed);
            self->m_unparsed.clear();
            path = std::move(self->m_unreadPath);
            self->m_unreadPath = CString();
        }
        // Kept bytes win over a path when both were given.
        if (bytes.empty() && !path.IsEmpty()) {
            // A file that cannot be read now gives a table without texts, as an empty one.
            ReadWholeFile(ToNativePath(path), bytes, kMaxLanguageFileBytes);
        }
        if (!bytes.empty()) {
            Parse(bytes.size(), bytes.data(), self);
        }
    });
}

bool CLangTable::HasKey(std::u16string_view key) const {
    return HasNormalisedKey(NormaliseLangKey(key));
}

bool CLangTable::HasNormalisedKey(const std::u16string& key) const {
    EnsureParsed();
    return m_firstByKey.contains(key);
}

int CLangTable::ForEachKey(const std::function<void(std::u16string&&)>& key) const {
    {
        std::lock_guard lock(m_sourceMutex);
        // Before the table is built, keys come straight from the source under the lock, duplicates
        // included.
        if (!m_unparsed.empty()) {
            return ScanKeys(m_unparsed.size(), m_unparsed.data(), key);
        }
        if (!m_unreadPath.IsEmpty()) {
            std::vector<BYTE> bytes;
            // Any result other than Ok, an unreadable file or one over the 2 MiB limit alike,
            // yields no keys.
            if (ReadWholeFile(ToNativePath(m_unreadPath), bytes, kMaxLanguageFileBytes) !=
                FileReadResult::Ok) {
                return 0;
            }
            return ScanKeys(bytes.size(), bytes.data(), key);
        }
    }
    EnsureParsed();
    // Once built, each folded key comes once, in the hash map's order.
    for (const auto& [folded, index] : m_firstByKey) {
        key(std::u16string(folded));
    }
    return static_cast<int>(m_firstByKey.size());
}

bool CLangTable::Lookup(const CLangTable* table, CString& out, const WCHAR* key) {
    // Only "$" and "#" keys are looked up; any other text gives false.
    if (table == nullptr || key == nullptr || (key[0] != u'$' && key[0] != u'#')) {
        return false;
    }
    if (LookupOwn(table, out, key)) {
        return true;
    }
    // One step only: a fallback's own fallback is not followed, so no chain can loop.
    return table->fallback != nullptr && table->fallback != table &&
           LookupOwn(table->fallback, out, key);
}

bool CLangTable::LookupOwn(const CLangTable* table, CString& out, const WCHAR* key) {
    table->EnsureParsed();
    // "$Save" is looked up as "save".
    const std::u16string wanted = Fold(std::u16string_view(key + 1));
    if (key[0] == u'$') {
        const auto found = table->m_firstByKey.find(wanted);
        if (found == table->m_firstByKey.end()) {
            return false;
        }
        out = table->m_pairs[found->second].text;
        return true;
    }
    // A "#" lookup is a scan in file order, so the plain "#" with an empty prefix matches the
    // first pair.
    for (const Pair& pair : table->m_pairs) {
        if (pair.folded.starts_with(wanted)) {
            out = pair.text;
            return true;
        }
    }
    return false;
}

const LangOverride* CLangTable::GetOverride(const CLangTable* table, int itemId,
                                            const WCHAR* attributeName) {
    if (table == nullptr || attributeName == nullptr) {
        return nullptr;
    }
    for (const auto& entry : table->m_overrides) {
        if (entry->itemId == itemId && entry->attributeName.CompareNoCase(attributeName) == 0) {
            return entry.get();
        }
    }
    return nullptr;
}

int CLangTable::MapFontId(int fontItemId) {
    if (CurrentLangTable == nullptr) {
        return fontItemId;
    }
    const auto found = CurrentLangTable->m_fontMap.find(fontItemId);
    // A replacement of 0 counts as none.
    if (found == CurrentLangTable->m_fontMap.end() || found->second == 0) {
        return fontItemId;
    }
    return found->second;
}

void CLangTable::AddOverride(CLangTable* table, int itemId, const void* value, size_t byteCount,
                             const WCHAR* attributeName) {
    if (table == nullptr) {
        return;
    }
    auto entry = std::make_unique<LangOverride>();
    entry->itemId = itemId;
    entry->attributeName = attributeName == nullptr ? CString() : CString(attributeName);
    // With no bytes the value stays empty: GetRect then fails and GetText gives an empty text.
    if (value != nullptr && byteCount > 0) {
        const auto* bytes = static_cast<const BYTE*>(value);
        entry->value.assign(bytes, bytes + byteCount);
    }
    table->m_overrides.push_back(std::move(entry));
}

CString CLangTable::GetKey(int i) const {
    EnsureParsed();
    if (i < 0 || static_cast<size_t>(i) >= m_pairs.size()) {
        return {};
    }
    // Indexes follow file order, duplicates included, unlike the key map.
    return m_pairs[static_cast<size_t>(i)].key;
}

CString CLangTable::GetPairText(int i) const {
    EnsureParsed();
    if (i < 0 || static_cast<size_t>(i) >= m_pairs.size()) {
        return {};
    }
    return m_pairs[static_cast<size_t>(i)].text;
}

CString TranslateText(const WCHAR* text) {
    CString out;
    if (CLangTable::Lookup(CurrentLangTable, out, text)) {
        return out;
    }
    // Text that is not a key, or is missing from the table, comes back as it is; null gives an
    // empty text.
    return text == nullptr ? CString() : CString(text);
}

void UseLanguageKeyboardLayout() {
    SetKeyboardLayoutProvider(
        [] { return CurrentLangTable != nullptr ? CurrentLangTable->keyboardLayout : nullptr; });
}

void InstallLanguageTextProvider() {
    platform::SetStandardTextProvider([](std::u16string_view key, std::u16string& text) {
        CString found;
        std::u16string lookup = u"$";
        lookup += key;
        // A found but empty text counts as missing, so the dialog keeps its English default.
        if (!CLangTable::Lookup(CurrentLangTable, found, lookup.c_str()) || found.IsEmpty()) {
            return false;
        }
        text = found.str();
        return true;
    });
}

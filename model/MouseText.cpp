/*
 * Checks and escapes UTF-16 text the mouse is to hold. CheckMouseText is the shared base: it tests
 * the length in code units, then makes one pass that accepts a high surrogate only when a low one
 * follows and skips over the pair. CheckMouseName and CheckMouseProgram run it first and add their
 * own scans. EscapeMouseText rewrites each code unit that would not show as itself and copies
 * valid pairs unchanged.
 */
#include "model/MouseText.h"

namespace {

bool IsDirectionMark(char16_t c) {
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool IsControl(char16_t c) {
    return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

} // namespace

MouseTextProblem CheckMouseText(std::u16string_view text, size_t maxLength) {
    // The length is tested first, so an over-long text reports TooLong even if it also holds
    // broken characters. A surrogate pair counts as two code units.
    if (text.size() > maxLength) {
        return MouseTextProblem::TooLong;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // No terminator inside, and no code unit that is no character: the two noncharacters
        // of the first plane, and surrogates that are not a high one followed by a low one.
        if (c == 0 || c == 0xFFFE || c == 0xFFFF || IsLowSurrogate(c)) {
            return MouseTextProblem::BrokenCharacter;
        }
        if (IsHighSurrogate(c)) {
            if (i + 1 == text.size() || !IsLowSurrogate(text[i + 1])) {
                return MouseTextProblem::BrokenCharacter;
            }
            // The low half is skipped here so the next step does not see it alone and refuse it.
            ++i;
        }
    }
    return MouseTextProblem::None;
}

MouseTextProblem CheckMouseName(std::u16string_view name) {
    if (const MouseTextProblem problem = CheckMouseText(name, MOUSE_NAME_MAX_CHARS);
        problem != MouseTextProblem::None) {
        return problem;
    }
    // An empty name starts as visible and passes. Otherwise one code unit that is not a control is
    // enough, so "\x01A" or a name of spaces passes, while "\x01\x02" gives ControlOnly. The loop
    // keeps scanning after that for direction marks.
    bool visible = name.empty();
    for (const char16_t c : name) {
        if (IsDirectionMark(c)) {
            return MouseTextProblem::DirectionMark;
        }
        visible = visible || !IsControl(c);
    }
    return visible ? MouseTextProblem::None : MouseTextProblem::ControlOnly;
}

MouseTextProblem CheckMouseProgram(std::u16string_view program) {
    if (const MouseTextProblem problem = CheckMouseText(program, MOUSE_PROGRAM_MAX_CHARS);
        problem != MouseTextProblem::None) {
        return problem;
    }
    // Program names get no ControlOnly test, only the direction-mark scan.
    for (const char16_t c : program) {
        if (IsDirectionMark(c)) {
            return MouseTextProblem::DirectionMark;
        }
    }
    return MouseTextProblem::None;
}

std::u16string EscapeMouseText(std::u16string_view text) {
    static constexpr char16_t kHex[] = u"0123456789abcdef";
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            out += c;
            out += text[++i];
            continue;
        }
        if (c == u'\\') {
            // Doubling the backslash keeps a literal "\x" in the text apart from an escape.
            out += u"\\\\";
        } else if (IsControl(c)) {
            // Control codes are all below 0x100, so two hex digits suffice: 0x1B gives "\x1b" from
            // nibbles 1 and b.
            out += u"\\x";
            out += kHex[(c >> 4) & 0xF];
            out += kHex[c & 0xF];
        } else if (IsDirectionMark(c) || IsHighSurrogate(c) || IsLowSurrogate(c) || c == 0xFFFE ||
                   c == 0xFFFF) {
            out += u"\\u";
            for (int shift = 12; shift >= 0; shift -= 4) {
                out += kHex[(c >> shift) & 0xF];
            }
        } else {
            out += c;
        }
    }
    return out;
}

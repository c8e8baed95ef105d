#pragma once
// The one rule for the texts the mouse holds: profile and macro names and the program a
// profile is bound to. The device service refuses what breaks it, and the configurator refuses
// it where a name is typed or read, so that a name the window takes is one the mouse takes.

#include <cstddef>
#include <string>
#include <string_view>

// The most characters (UTF-16 code units) of a profile or macro name the mouse holds.
inline constexpr size_t MOUSE_NAME_MAX_CHARS = 255;
// The most characters of a bound program's name the mouse holds.
inline constexpr size_t MOUSE_PROGRAM_MAX_CHARS = 127;

// Why the mouse cannot hold a text (None: it can).
enum class MouseTextProblem {
    None = 0,
    // Longer than the mouse holds.
    TooLong = 1,
    // A terminator inside, half of a surrogate pair, or U+FFFE / U+FFFF.
    BrokenCharacter = 2,
    // A direction override, embedding or isolate (U+202A-U+202E, U+2066-U+2069): it turns the
    // text around it, and every list it is shown in, backwards.
    DirectionMark = 3,
    // Control characters alone: the name shows as nothing.
    ControlOnly = 4,
};

// Whole characters only, at most maxLength code units.
MouseTextProblem CheckMouseText(std::u16string_view text, size_t maxLength);
// A profile or macro name (empty is allowed: the mouse keeps unnamed macros).
MouseTextProblem CheckMouseName(std::u16string_view name);
// A bound program's name (empty: no program).
MouseTextProblem CheckMouseProgram(std::u16string_view program);

// The text with every character that would not show as itself written out: control
// characters (C0, DEL, C1) become "\x1b", direction marks, noncharacters and broken
// surrogates "\u202e", a backslash "\\". For lines printed to a terminal and for notices that
// name a text the mouse refused.
std::u16string EscapeMouseText(std::u16string_view text);

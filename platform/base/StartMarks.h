#pragma once
// Marks of the program's start, for the start-up benchmark: when the environment variable
// BORVANTA_START_MARKS names a file, each mark appends one line "phase nanoseconds" to it, the
// time read from the monotonic clock (the clock the benchmark reads when it starts the
// program), so that the benchmark can tell how long each phase of the start took. Without
// the variable a mark costs a test of one flag.

namespace platform {

// The environment variable that names the file of the marks.
inline constexpr const char* kStartMarksVariable = "BORVANTA_START_MARKS";

// Appends "phase nanoseconds" when marks are asked for; phase is one word.
void MarkStart(const char* phase);

// Whether marks are asked for.
bool StartMarksWanted();

// The monotonic clock now, in nanoseconds: for a mark written later with the time it names.
long long StartMarkClock();

// Appends "phase nanoseconds" with the time given (read earlier with StartMarkClock).
void MarkStartAt(const char* phase, long long nanoseconds);

} // namespace platform

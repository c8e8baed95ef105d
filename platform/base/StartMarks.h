#pragma once
// Marks of the program's start, for the start-up benchmark: when the environment variable
// BORVANTA_START_MARKS names a file, each mark appends one line "phase nanoseconds cpu" to it:
// the time read from the monotonic clock (the clock the benchmark reads when it starts the
// program) and the processor time the marking thread has used so far, both in nanoseconds, so
// that the benchmark can tell how long each phase of the start took and how much of it the
// thread computed rather than waited. Without the variable a mark costs a test of one flag.

namespace platform {

// The environment variable that names the file of the marks.
inline constexpr const char* kStartMarksVariable = "BORVANTA_START_MARKS";

// A moment of the start: the monotonic clock and the calling thread's processor time.
struct StartMarkTime {
    long long wall = 0;
    long long cpu = 0;
};

// Appends the phase's line for now when marks are asked for; phase is one word.
void MarkStart(const char* phase);

// Whether marks are asked for.
bool StartMarksWanted();

// Now, for a mark written later with the moment it names.
StartMarkTime StartMarkClock();

// Appends the phase's line for a moment read earlier with StartMarkClock.
void MarkStartAt(const char* phase, StartMarkTime at);

} // namespace platform

#include "platform/base/StartMarks.h"

#include "platform/base/SafeFile.h"
#include "platform/base/UniqueFd.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

// The marks' file, opened at the first mark; -1 when none is asked for (or it cannot be
// opened). Left open until the program ends: a mark may come from any thread at any time.
int MarksFile() {
    static const int fd = [] {
        const char* path = std::getenv(kStartMarksVariable);
        if (path == nullptr || *path == 0) {
            return -1;
        }
        // Made the user's own, never through a link; each mark is appended.
        UniqueFd file = OpenOwnFile(path, true);
        if (!file.valid() || fcntl(file.get(), F_SETFL, O_APPEND) != 0) {
            return -1;
        }
        return file.release();
    }();
    return fd;
}

} // namespace

bool StartMarksWanted() {
    return MarksFile() >= 0;
}

StartMarkTime StartMarkClock() {
    timespec wall{};
    clock_gettime(CLOCK_MONOTONIC, &wall);
    timespec cpu{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    const auto ns = [](const timespec& t) {
        return static_cast<long long>(t.tv_sec) * 1000000000LL + static_cast<long long>(t.tv_nsec);
    };
    return StartMarkTime{ns(wall), ns(cpu)};
}

void MarkStart(const char* phase) {
    if (StartMarksWanted()) {
        MarkStartAt(phase, StartMarkClock());
    }
}

void MarkStartAt(const char* phase, StartMarkTime at) {
    const int fd = MarksFile();
    if (fd < 0) {
        return;
    }
    char line[128];
    const int length = std::snprintf(line, sizeof line, "%s %lld %lld\n", phase, at.wall, at.cpu);
    if (length > 0 && static_cast<size_t>(length) < sizeof line) {
        // One write of a short line to a file opened for appending: marks of several threads
        // never mix.
        [[maybe_unused]] const ssize_t written = write(fd, line, static_cast<size_t>(length));
    }
}

} // namespace platform

#pragma once
// A write to a connection whose other end is gone (the X server ended while a thread still
// had requests to send: an icon put back when its tray went, a frame) raises SIGPIPE, whose
// default action ends the program by that signal at once, before the connection's loss is
// handled (the program ends with status 1, telling why).

#include <csignal>

namespace platform::x11 {

// Makes such writes fail (EPIPE), so that Xlib meets the loss as on a read, for the whole
// program; left alone when the program handles or ignores SIGPIPE itself. The programs it
// starts get the default action back (CreateProcessW sets every signal to its default).
inline void IgnoreBrokenPipes() {
    struct sigaction current {};
    if (::sigaction(SIGPIPE, nullptr, &current) != 0 || current.sa_handler != SIG_DFL ||
        (current.sa_flags & SA_SIGINFO) != 0) {
        return;
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
}

} // namespace platform::x11

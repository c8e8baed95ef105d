#pragma once
// The process behind another program's X window (per-program profile switching asks for it):
//
// - a window whose WM_CLIENT_MACHINE names another host has no process here (0): its
//   _NET_WM_PID counts on that host, and the X server would name the local end of its
//   connection (the ssh that forwards it, say);
// - else the process the window names in _NET_WM_PID;
// - else the process at the other end of the window's client connection, as the X server
//   knows it (X-Resource extension 1.2, XResQueryClientIds with the local-client-PID mask):
//   programs that do not name their process (Tk, the X toolkit's programs, older toolkits
//   and games) are found too. The server knows it for local clients only.

#include <string>

struct _XDisplay; // Xlib's Display, kept out of the includers (its macros meet test headers)

namespace platform::x11 {

// The window's process; 0 when none can be found (or the window is another host's).
unsigned long WindowProcessId(_XDisplay* dpy, unsigned long window);

// True when a WM_CLIENT_MACHINE text names this host: its name with or without a domain
// ("vm" for the host "vm.example.org" and the other way round), case ignored, or localhost.
bool NamesThisHost(const std::string& machine);

} // namespace platform::x11

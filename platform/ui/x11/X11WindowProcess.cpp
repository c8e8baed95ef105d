/*
 * Finds the local process id of another client's X window in three steps that WindowProcessId runs
 * in order. A WM_CLIENT_MACHINE that names another host ends the search with 0. Otherwise the
 * _NET_WM_PID property is read, and failing that the X-Resource extension is asked for the pid of
 * the connection that made the window. NamesThisHost compares host names case-blind and lets one
 * side lack its domain. Each helper gives an empty string or 0 when the server has nothing to
 * tell.
 */
#include "platform/ui/x11/X11WindowProcess.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>

namespace platform::x11 {

namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string_view FirstLabel(std::string_view name) {
    // Everything before the first dot, or the whole name when it has none: "box.lan" gives "box".
    return name.substr(0, name.find('.'));
}

// The window's WM_CLIENT_MACHINE; empty when it names none.
std::string ClientMachine(Display* dpy, ::Window window) {
    XTextProperty property{};
    std::string machine;
    // Only 8-bit text is taken, and bytes from the first NUL on are dropped, so a list of names
    // keeps its first. Without the property the result is empty, which WindowProcessId treats as
    // this host.
    if (XGetWMClientMachine(dpy, window, &property) && property.value) {
        if (property.format == 8) {
            machine.assign(reinterpret_cast<const char*>(property.value), property.nitems);
            machine.erase(std::find(machine.begin(), machine.end(), '\0'), machine.end());
        }
        XFree(property.value);
    }
    return machine;
}

unsigned long NamedProcess(Display* dpy, ::Window window) {
    const Atom wmPid = XInternAtom(dpy, "_NET_WM_PID", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    unsigned long pid = 0;
    if (XGetWindowProperty(dpy, window, wmPid, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                           &after, &data) == Success &&
        data) {
        // A single 32-bit value is required; Xlib hands format 32 data back as longs, whatever the
        // width of long.
        if (count == 1 && format == 32) {
            pid = reinterpret_cast<unsigned long*>(data)[0];
        }
        XFree(data);
    }
    return pid;
}

// The process of the client that made the window, as the server saw it connect; 0 for a
// remote client or a server without X-Resource 1.2.
unsigned long ConnectedProcess(Display* dpy, ::Window window) {
    int events = 0;
    int errors = 0;
    int major = 0;
    int minor = 0;
    // XResQueryClientIds needs version 1.2, so a server without the extension, or with an older
    // one, gives 0.
    if (!XResQueryExtension(dpy, &events, &errors) || !XResQueryVersion(dpy, &major, &minor) ||
        major < 1 || (major == 1 && minor < 2)) {
        return 0;
    }
    XResClientIdSpec spec{};
    spec.client = window; // the client that owns this resource
    spec.mask = XRES_CLIENT_ID_PID_MASK;
    long count = 0;
    XResClientIdValue* ids = nullptr;
    unsigned long pid = 0;
    if (XResQueryClientIds(dpy, 1, &spec, &count, &ids) == Success) {
        for (long i = 0; i < count && pid == 0; ++i) {
            if (XResGetClientIdType(&ids[i]) == XRES_CLIENT_ID_PID) {
                const pid_t found = XResGetClientPid(&ids[i]);
                // A negative pid from the server means it does not know it; that and any other
                // non-positive value become 0.
                pid = found > 0 ? static_cast<unsigned long>(found) : 0;
            }
        }
        XResClientIdsDestroy(count, ids);
    }
    return pid;
}

} // namespace

bool NamesThisHost(const std::string& machine) {
    const std::string wanted = Lower(machine);
    if (wanted == "localhost" || wanted == "localhost.localdomain") {
        return true;
    }
    char buffer[256] = {};
    // One byte is held back and the buffer starts zeroed, so the name stays terminated even when
    // gethostname cuts it short.
    if (gethostname(buffer, sizeof buffer - 1) != 0 || buffer[0] == 0) {
        return false;
    }
    const std::string host = Lower(buffer);
    if (wanted == host) {
        return true;
    }
    // One of the two without its domain: the same host when the first labels agree.
    const bool oneShort =
        wanted.find('.') == std::string::npos || host.find('.') == std::string::npos;
    // "box" and "box.lan" match, but "box.lan" and "box.home" do not, since both carry a domain;
    // an empty name never matches here.
    return oneShort && !wanted.empty() && FirstLabel(wanted) == FirstLabel(host);
}

unsigned long WindowProcessId(Display* dpy, ::Window window) {
    if (!dpy || !window) {
        return 0;
    }
    if (const std::string machine = ClientMachine(dpy, window);
        !machine.empty() && !NamesThisHost(machine)) {
        return 0;
    }
    if (const unsigned long pid = NamedProcess(dpy, window); pid != 0) {
        return pid;
    }
    return ConnectedProcess(dpy, window);
}

} // namespace platform::x11

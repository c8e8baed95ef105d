#pragma once
// The sd-bus calls of libsystemd that the login session watch makes, loaded when the watch
// first starts (dlopen): a program that never follows the session, such as the configurator,
// never maps libsystemd and the libraries it brings (libgcrypt, the compressors and more)
// at its start, nor pays for their loading.

#include <systemd/sd-bus.h>

namespace platform {

struct SdBusCalls {
    decltype(&sd_bus_open_system) open_system;
    decltype(&sd_bus_flush_close_unref) flush_close_unref;
    decltype(&sd_bus_set_method_call_timeout) set_method_call_timeout;
    decltype(&sd_bus_call_method) call_method;
    decltype(&sd_bus_get_property) get_property;
    decltype(&sd_bus_get_property_string) get_property_string;
    decltype(&sd_bus_get_property_trivial) get_property_trivial;
    decltype(&sd_bus_match_signal) match_signal;
    decltype(&sd_bus_process) process;
    decltype(&sd_bus_get_timeout) get_timeout;
    decltype(&sd_bus_get_fd) get_fd;
    decltype(&sd_bus_get_events) get_events;
    decltype(&sd_bus_error_free) error_free;
    decltype(&sd_bus_message_unref) message_unref;
    decltype(&sd_bus_message_read) message_read;
    decltype(&sd_bus_message_read_strv) message_read_strv;
    decltype(&sd_bus_message_skip) message_skip;
    decltype(&sd_bus_message_enter_container) message_enter_container;
    decltype(&sd_bus_message_exit_container) message_exit_container;
};

// The calls, loaded at the first use and kept for the process; null when libsystemd (or one
// of the calls) is missing: then there is no bus to follow.
const SdBusCalls* SdBus();

} // namespace platform

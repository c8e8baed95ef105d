/*
 * Resolves the sd-bus entry points of libsystemd into one SdBusCalls table, once per process.
 * LoadSdBus opens the library through gdi::LoadedLibrary and looks up every pointer by its
 * exported name. If the library does not open or any single name is missing, it returns no table
 * at all, so a caller never holds a partly filled one. SdBus keeps that outcome in a
 * function-local static, so the load is tried once and the same answer, a table or null, comes
 * back for the rest of the process.
 */
#include "platform/ui/SdBusLibrary.h"

#include "platform/gdi/LoadedLibrary.h"

#include <optional>

namespace platform {

namespace {

std::optional<SdBusCalls> LoadSdBus() {
    // Never closed: the watch's thread may use it until the process ends.
    static auto* library = new gdi::LoadedLibrary("libsystemd.so.0");
    SdBusCalls c{};
    // The || chain stops at the first failed lookup and leaves the later pointers null; the whole
    // table is then thrown away.
    if (!library->IsOpen() || !library->Find(c.open_system, "sd_bus_open_system") ||
        !library->Find(c.flush_close_unref, "sd_bus_flush_close_unref") ||
        !library->Find(c.set_method_call_timeout, "sd_bus_set_method_call_timeout") ||
        !library->Find(c.call_method, "sd_bus_call_method") ||
        !library->Find(c.get_property, "sd_bus_get_property") ||
        !library->Find(c.get_property_string, "sd_bus_get_property_string") ||
        !library->Find(c.get_property_trivial, "sd_bus_get_property_trivial") ||
        !library->Find(c.match_signal, "sd_bus_match_signal") ||
        !library->Find(c.process, "sd_bus_process") ||
        !library->Find(c.get_timeout, "sd_bus_get_timeout") ||
        !library->Find(c.get_fd, "sd_bus_get_fd") ||
        !library->Find(c.get_events, "sd_bus_get_events") ||
        !library->Find(c.error_free, "sd_bus_error_free") ||
        !library->Find(c.message_unref, "sd_bus_message_unref") ||
        !library->Find(c.message_read, "sd_bus_message_read") ||
        !library->Find(c.message_read_strv, "sd_bus_message_read_strv") ||
        !library->Find(c.message_skip, "sd_bus_message_skip") ||
        !library->Find(c.message_enter_container, "sd_bus_message_enter_container") ||
        !library->Find(c.message_exit_container, "sd_bus_message_exit_container")) {
        return std::nullopt;
    }
    return c;
}

} // namespace

const SdBusCalls* SdBus() {
    // A function-local static is initialised once even when threads race on the first call, so the
    // library is never loaded twice.
    static const std::optional<SdBusCalls> calls = LoadSdBus();
    return calls ? &*calls : nullptr;
}

} // namespace platform

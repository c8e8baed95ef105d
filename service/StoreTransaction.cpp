/*
 * Maps the store's device, profile, macro, event and fault tables to the service's settings types
 * within a transaction. Each method gets its SQL through the store's Prepare and wraps it in a
 * Stmt, which resets the statement and clears its bindings on return, so the next call can reuse
 * it. Fixed-size records are kept as raw byte blobs and copied back byte for byte. Saves use ON
 * CONFLICT, so each one inserts or overwrites a single row.
 */
#include "service/Store.h"

#include "service/StoreSql.h"

#include <algorithm>
#include <cstring>

namespace service {

using namespace storesql;

namespace {

// Copies a blob back into records by raw bytes. With 8-byte records, a 24-byte blob gives three
// records and a 25-byte blob throws; an empty blob gives an empty vector.
template <class T> std::vector<T> FromBlob(const std::vector<BYTE>& b) {
    if (b.size() % sizeof(T)) {
        throw SqlError("damaged record list");
    }
    std::vector<T> out(b.size() / sizeof(T));
    if (!b.empty()) {
        std::memcpy(out.data(), b.data(), b.size());
    }
    return out;
}

// Layout of one light in the lights blob. SaveProfile writes on as 0 or 1, and Profile turns any
// nonzero value into true.
struct StoredLight {
    INT on;
    COLORREF color;
};

} // namespace

sqlite3_stmt* Transaction::Prepare(const char* sql) {
    return m_store.Prepare(sql);
}

// Reads the one device row, id 1, and throws if it is missing. An active blob that is not
// GUID-sized leaves d.active default-initialized instead of throwing.
DeviceSettings Transaction::Device() {
    Stmt s(m_db, Prepare("SELECT plugged, generation, active, polling, accel_on, accel_level "
                         "FROM device WHERE id = 1"));
    if (!s.Step()) {
        throw SqlError("no device row");
    }
    DeviceSettings d;
    d.plugged = s.Int(0) != 0;
    d.generation = s.Int32(1);
    const auto active = s.Blob(2);
    if (active.size() == sizeof(GUID)) {
        std::memcpy(static_cast<void*>(&d.active), active.data(), sizeof(GUID));
    }
    d.pollingRate = s.Int32(3);
    d.accelEnabled = s.Int(4) != 0;
    d.accelLevel = s.Int32(5);
    return d;
}

// Always writes row id 1, so the device table keeps a single row; booleans are stored as 0 or 1.
void Transaction::SaveDevice(const DeviceSettings& d) {
    Stmt s(m_db, Prepare("INSERT INTO device(id, plugged, generation, active, polling, accel_on, "
                         "accel_level) VALUES(1, ?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT(id) DO "
                         "UPDATE SET plugged = ?1, generation = ?2, active = ?3, polling = ?4, "
                         "accel_on = ?5, accel_level = ?6"));
    s.Bind(1, d.plugged ? 1 : 0).Bind(2, d.generation).Bind(3, d.active).Bind(4, d.pollingRate);
    s.Bind(5, d.accelEnabled ? 1 : 0).Bind(6, d.accelLevel);
    s.Step();
}

std::vector<GUID> Transaction::ProfileGuids() {
    Stmt s(m_db, Prepare("SELECT guid FROM profiles ORDER BY id"));
    std::vector<GUID> out;
    while (s.Step()) {
        out.push_back(s.Guid(0));
    }
    return out;
}

// Returns nullopt when no row has the guid. The buttons and lights blobs must hold exactly as many
// records as p.buttons and p.lights, or SqlError is thrown; stages may hold any whole number of
// records.
std::optional<ProfileState> Transaction::Profile(const GUID& guid) {
    Stmt s(m_db, Prepare("SELECT name, program, switches, dpi_x, dpi_y, active_stage, stages, "
                         "buttons, lights FROM profiles WHERE guid = ?1"));
    s.Bind(1, guid);
    if (!s.Step()) {
        return std::nullopt;
    }
    ProfileState p;
    p.guid = guid;
    p.name = s.Text(0);
    p.program = s.Text(1);
    p.switches = static_cast<WORD>(s.Int(2));
    p.dpiX = s.Int32(3);
    p.dpiY = s.Int32(4);
    p.activeStage = s.Int32(5);
    p.stages = FromBlob<DeviceDpiStage>(s.Blob(6));
    const auto buttons = FromBlob<DeviceButtonAssignment>(s.Blob(7));
    const auto lights = FromBlob<StoredLight>(s.Blob(8));
    if (buttons.size() != p.buttons.size() || lights.size() != p.lights.size()) {
        throw SqlError("damaged profile");
    }
    std::copy(buttons.begin(), buttons.end(), p.buttons.begin());
    for (size_t i = 0; i < lights.size(); ++i) {
        p.lights[i] = {lights[i].on != 0, lights[i].color};
    }
    return p;
}

// Lights [0] and [1] are packed as StoredLight so the blob has the layout Profile reads; the
// stages blob's length follows the vector.
void Transaction::SaveProfile(const ProfileState& p) {
    Stmt s(m_db, Prepare("INSERT INTO profiles(guid, name, program, switches, dpi_x, dpi_y, "
                         "active_stage, stages, buttons, lights) VALUES(?1, ?2, ?3, ?4, ?5, ?6, "
                         "?7, ?8, ?9, ?10) ON CONFLICT(guid) DO UPDATE SET name = ?2, "
                         "program = ?3, switches = ?4, dpi_x = ?5, dpi_y = ?6, "
                         "active_stage = ?7, stages = ?8, buttons = ?9, lights = ?10"));
    StoredLight lights[2] = {{p.lights[0].on ? 1 : 0, p.lights[0].color},
                             {p.lights[1].on ? 1 : 0, p.lights[1].color}};
    s.Bind(1, p.guid).Bind(2, p.name).Bind(3, p.program).Bind(4, p.switches);
    s.Bind(5, p.dpiX).Bind(6, p.dpiY).Bind(7, p.activeStage);
    s.Bind(8, p.stages.data(), p.stages.size() * sizeof(DeviceDpiStage));
    s.Bind(9, p.buttons.data(), sizeof p.buttons).Bind(10, lights, sizeof lights);
    s.Step();
}

void Transaction::DeleteProfile(const GUID& guid) {
    Stmt s(m_db, Prepare("DELETE FROM profiles WHERE guid = ?1"));
    s.Bind(1, guid).Step();
}

std::vector<GUID> Transaction::MacroGuids() {
    Stmt s(m_db, Prepare("SELECT guid FROM macros ORDER BY id"));
    std::vector<GUID> out;
    while (s.Step()) {
        out.push_back(s.Guid(0));
    }
    return out;
}

std::optional<MacroState> Transaction::Macro(const GUID& guid) {
    Stmt s(m_db, Prepare("SELECT name, events FROM macros WHERE guid = ?1"));
    s.Bind(1, guid);
    if (!s.Step()) {
        return std::nullopt;
    }
    MacroState m;
    m.guid = guid;
    m.name = s.Text(0);
    m.events = FromBlob<MacroDeviceEvent>(s.Blob(1));
    return m;
}

bool Transaction::HasMacro(const GUID& guid) {
    Stmt s(m_db, Prepare("SELECT 1 FROM macros WHERE guid = ?1"));
    s.Bind(1, guid);
    return s.Step();
}

std::optional<std::u16string> Transaction::MacroName(const GUID& guid) {
    Stmt s(m_db, Prepare("SELECT name FROM macros WHERE guid = ?1"));
    s.Bind(1, guid);
    if (!s.Step()) {
        return std::nullopt;
    }
    return s.Text(0);
}

// An empty events vector binds a zero-length blob, which Macro reads back as no events.
void Transaction::SaveMacro(const MacroState& m) {
    Stmt s(m_db, Prepare("INSERT INTO macros(guid, name, events) VALUES(?1, ?2, ?3) "
                         "ON CONFLICT(guid) DO UPDATE SET name = ?2, events = ?3"));
    s.Bind(1, m.guid).Bind(2, m.name);
    s.Bind(3, m.events.data(), m.events.size() * sizeof(MacroDeviceEvent));
    s.Step();
}

void Transaction::DeleteMacro(const GUID& guid) {
    Stmt s(m_db, Prepare("DELETE FROM macros WHERE guid = ?1"));
    s.Bind(1, guid).Step();
}

// Inserts one event, then deletes every row whose seq is at most the new rowid minus kEventsKept:
// a new rowid of 7000 removes seq 2000 and below. The inner scope resets the insert before the
// prune runs.
void Transaction::AddEvent(EventKind kind, const GUID& source, INT a, INT b) {
    {
        Stmt s(m_db, Prepare("INSERT INTO events(kind, guid, a, b) VALUES(?1, ?2, ?3, ?4)"));
        s.Bind(1, static_cast<int>(kind)).Bind(2, source).Bind(3, a).Bind(4, b);
        s.Step();
    }
    Stmt prune(m_db, Prepare("DELETE FROM events WHERE seq <= last_insert_rowid() - ?1"));
    prune.Bind(1, kEventsKept).Step();
    m_eventsAdded = true;
}

// Only faults with a positive remaining count are returned, with kind cast directly to Fault.
std::map<Fault, INT> Transaction::Faults() {
    Stmt s(m_db, Prepare("SELECT kind, remaining FROM faults WHERE remaining > 0"));
    std::map<Fault, INT> out;
    while (s.Step()) {
        out[static_cast<Fault>(s.Int32(0))] = s.Int32(1);
    }
    return out;
}

// A negative count is stored as 0, which hides the fault from Faults.
void Transaction::SetFault(Fault fault, INT count) {
    Stmt s(m_db, Prepare("INSERT INTO faults(kind, remaining) VALUES(?1, ?2) "
                         "ON CONFLICT(kind) DO UPDATE SET remaining = ?2"));
    s.Bind(1, static_cast<int>(fault)).Bind(2, count < 0 ? 0 : count).Step();
}

} // namespace service

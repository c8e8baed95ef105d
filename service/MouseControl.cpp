/*
 * Drives the virtual mouse from outside its COM interfaces: pressing the sensitivity and profile
 * buttons, plugging and unplugging it, setting faults in the store, and writing a text report of
 * its whole state. Each action runs as one raw store transaction (WriteRaw or ReadRaw), so its
 * reads, saves and queued events go together, and each method fails with E_FAIL when no store is
 * held. Changes that others must follow are announced through the transaction: Dpi events for
 * sensitivity, a profile-list change for the active profile, and a Device event for plugging. The
 * report reads profiles and macros one at a time and carries on past records that throw.
 */
#include "service/MouseControl.h"

#include "model/MouseText.h"

#include "platform/base/WideChar.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace service {

// Up moves to the next stage and down to the previous one, stopping at the ends without wrapping;
// with five stages and stage 5 active, up stays on 5 and raises an event only if the current
// sensitivity differs from stage 5's.
HRESULT MouseControl::PressDpi(bool up) {
    if (!m_store) {
        return E_FAIL;
    }
    return m_store->WriteRaw([&](Transaction& tx) -> HRESULT {
        const DeviceSettings d = tx.Device();
        // An unplugged mouse refuses the press before any profile is looked at.
        if (!d.plugged) {
            return E_NOT_CONNECTED;
        }
        auto p = tx.Profile(d.active);
        if (!p) {
            return MOUSE_E_NO_PROFILE;
        }
        // An empty list would leave std::clamp with an upper bound of 0 below its lower bound of
        // 1, so it is refused here.
        if (p->stages.empty()) {
            return E_NOT_FOUND;
        }
        const INT count = static_cast<INT>(p->stages.size());
        const INT stage = std::clamp(p->activeStage + (up ? 1 : -1), 1, count);
        const DeviceDpiStage s = p->stages[static_cast<size_t>(stage - 1)];
        // A stage change is told even when the new stage's sensitivity equals the one before,
        // so that whoever shows the stage (the configurator, the on-screen display) follows.
        const bool moved = stage != p->activeStage || p->dpiX != s.x || p->dpiY != s.y;
        p->activeStage = stage;
        p->dpiX = s.x;
        p->dpiY = s.y;
        if (moved) {
            tx.AddEvent(EventKind::Dpi, p->guid, s.x, s.y);
        }
        // The profile is saved even when nothing moved.
        tx.SaveProfile(*p);
        return S_OK;
    });
}

// Profiles are cycled in the order ProfileGuids gives them, wrapping at both ends.
HRESULT MouseControl::PressProfile(bool up) {
    if (!m_store) {
        return E_FAIL;
    }
    return m_store->WriteRaw([&](Transaction& tx) -> HRESULT {
        DeviceSettings d = tx.Device();
        if (!d.plugged) {
            return E_NOT_CONNECTED;
        }
        const auto guids = tx.ProfileGuids();
        if (guids.empty()) {
            return MOUSE_E_NO_PROFILE;
        }
        const auto it = std::find(guids.begin(), guids.end(), d.active);
        const INT n = static_cast<INT>(guids.size());
        // An active GUID that is not in the list counts as position 0, so up goes to the second
        // profile and down to the last.
        const INT current = it == guids.end() ? 0 : static_cast<INT>(it - guids.begin());
        // The second modulo keeps the result non-negative: with three profiles and position 0,
        // down gives ((0 - 1) % 3 + 3) % 3 = 2.
        const INT next = ((current + (up ? 1 : -1)) % n + n) % n;
        // With a single profile that is already active, nothing is saved and no change is
        // announced.
        if (guids[static_cast<size_t>(next)] != d.active) {
            d.active = guids[static_cast<size_t>(next)];
            tx.SaveDevice(d);
            // The position passed is the new active profile's index from 0 in the GUID list.
            tx.ProfileListChanged(PROFILE_MANAGER_EVENT_ACTIVE, next);
        }
        return S_OK;
    });
}

HRESULT MouseControl::SetPlugged(bool plugged) {
    if (!m_store) {
        return E_FAIL;
    }
    return m_store->WriteRaw([&](Transaction& tx) -> HRESULT {
        DeviceSettings d = tx.Device();
        if (d.plugged != plugged) {
            d.plugged = plugged;
            if (plugged) {
                // The generation grows only on plug-in, so each arrival gets a new number, which
                // GetDevice hands to the device objects it creates.
                ++d.generation;
            }
            tx.SaveDevice(d);
            // Every process hears of it as a device arrival or removal.
            tx.AddEvent(EventKind::Device, GUID_NULL, plugged ? 1 : 0, d.generation);
        }
        return S_OK;
    });
}

HRESULT MouseControl::InjectFault(Fault fault, INT count) {
    if (!m_store) {
        return E_FAIL;
    }
    return m_store->WriteRaw([&](Transaction& tx) -> HRESULT {
        tx.SetFault(fault, count);
        return S_OK;
    });
}

namespace {
std::string Hex(COLORREF c) {
    char buf[16];
    // COLORREF keeps red in its low byte, so the factory colour 0x00FF0000, with 0xFF in its blue
    // byte, prints as #0000FF.
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
    return buf;
}
// The bytes are copied instead of the pointer being cast, so the record's byte array needs no
// particular alignment.
INT Int(const BYTE* p) {
    INT v = 0;
    std::memcpy(&v, p, 4);
    return v;
}
// A name or program for the terminal: control characters, direction marks and broken
// characters are written as escapes (EscapeMouseText), and so are the backslash and the quote,
// so that a name cannot drive the terminal it is shown on or turn the line around, and the
// quotes around it stay unambiguous.
std::string Printable(std::u16string_view text) {
    std::string escaped;
    // A quote gets a backslash before it, so the quotes that the report puts around a name stay
    // unambiguous.
    for (const char c : ToUtf8(EscapeMouseText(text))) {
        if (c == '"') {
            escaped += '\\';
        }
        escaped += c;
    }
    return escaped;
}

std::string Describe(const DeviceButtonAssignment& b) {
    std::ostringstream o;
    switch (b.type) {
    case 0:
        o << "none";
        break;
    case ASSIGN_MOUSE: {
        // Each function code is the index into this table, codes 0 to 11, the same range that
        // IsValidAssignment accepts.
        static constexpr const char* kNames[] = {
            "off",        "click",       "menu",        "universal scrolling",    "forward",
            "backward",   "scroll up",   "scroll down", "on-the-fly sensitivity", "stage up",
            "stage down", "double-click"};
        const INT code = Int(b.data);
        // A code outside the table prints as "unknown function" instead of indexing past the
        // array.
        o << (code >= 0 && code < 12 ? kNames[code] : "unknown function");
        break;
    }
    case ASSIGN_MACRO: {
        GUID g{};
        std::memcpy(static_cast<void*>(&g), b.data, 16);
        o << "macro " << ToUtf8(GuidToString(g));
        break;
    }
    case ASSIGN_PROFILE:
        if (Int(b.data) == 3) {
            GUID g{};
            std::memcpy(static_cast<void*>(&g), b.data + 4, 16);
            o << "profile " << ToUtf8(GuidToString(g));
        } else {
            // Sub-code 1 prints as profile down; any other code except 3 prints as profile up.
            o << (Int(b.data) == 1 ? "profile down" : "profile up");
        }
        break;
    case ASSIGN_STAGE:
        // The stored stage counts from 0 and is shown from 1, so 2 prints as stage 3.
        o << "sensitivity stage " << Int(b.data + 4) + 1;
        break;
    case ASSIGN_KEY: {
        WORD scan = 0;
        std::memcpy(&scan, b.data, 2);
        DWORD mods = 0;
        std::memcpy(&mods, b.data + 2, 4);
        // std::dec is restored after the hex modifiers, so later numbers in the same stream print
        // in decimal.
        o << "key scan " << scan << " modifiers 0x" << std::hex << mods << std::dec;
        break;
    }
    case ASSIGN_ADVANCED:
        o << "advanced";
        break;
    default:
        o << "type " << b.type;
    }
    return o.str();
}
} // namespace

HRESULT MouseControl::Describe(std::string& out) {
    if (!m_store) {
        return E_FAIL;
    }
    return m_store->ReadRaw([&](Transaction& tx) -> HRESULT {
        std::ostringstream o;
        const DeviceSettings d = tx.Device();
        o << "mouse: product 0x001E, " << (d.plugged ? "plugged in" : "unplugged")
          << " (generation " << d.generation << ")\n";
        o << "polling rate: " << d.pollingRate << " ms; acceleration "
          << (d.accelEnabled ? "on" : "off") << ", level " << d.accelLevel << "\n";
        // One line per pending fault with its calls left; a fault that is neither access-denied
        // nor write-failure prints as no-device.
        for (const auto& [fault, left] : tx.Faults()) {
            o << "fault: "
              << (fault == Fault::AccessDenied   ? "access-denied"
                  : fault == Fault::WriteFailure ? "write-failure"
                                                 : "no-device")
              << " for the next " << left << " calls\n";
        }
        // A record that cannot be read (damaged) gets its own line; the others are shown.
        const auto guids = tx.ProfileGuids();
        if (guids.empty()) {
            o << "profiles: none (the mouse holds no profile)\n";
        }
        for (size_t i = 0; i < guids.size(); ++i) {
            std::optional<ProfileState> p;
            try {
                // A damaged record throws std::runtime_error, which is caught so that one bad
                // profile does not end the report.
                p = tx.Profile(guids[i]);
            } catch (const std::runtime_error&) {
                o << "profile " << i + 1 << (guids[i] == d.active ? " (active)" : "") << ": "
                  << ToUtf8(GuidToString(guids[i])) << " could not be read (damaged record)\n";
                continue;
            }
            // A GUID whose profile read gives nothing is skipped without a line.
            if (!p) {
                continue;
            }
            o << "profile " << i + 1 << (guids[i] == d.active ? " (active)" : "") << ": \""
              << Printable(p->name) << "\" " << ToUtf8(GuidToString(p->guid)) << "\n";
            o << "  program: " << (p->program.empty() ? "(none)" : Printable(p->program))
              << "; switches: auto " << (p->switches & 1) << ", dpi osd "
              << ((p->switches >> 1) & 1) << ", name osd " << ((p->switches >> 2) & 1) << "\n";
            o << "  sensitivity: " << p->dpiX << " x " << p->dpiY << "; stage " << p->activeStage
              << " of";
            for (const auto& s : p->stages) {
                o << " " << s.x;
                // A stage whose two axes match prints as one number, otherwise as x/y.
                if (s.y != s.x) {
                    o << "/" << s.y;
                }
            }
            o << "\n  lights: scroll " << (p->lights[0].on ? "on " : "off ")
              << Hex(p->lights[0].color) << ", logo " << (p->lights[1].on ? "on " : "off ")
              << Hex(p->lights[1].color) << "\n";
            for (const auto& b : p->buttons) {
                // The qualification picks the free Describe for a button record; unqualified, the
                // member Describe(std::string&) would hide it.
                o << "  button " << b.button << ": " << service::Describe(b) << "\n";
            }
        }
        for (const auto& g : tx.MacroGuids()) {
            std::optional<MacroState> m;
            try {
                m = tx.Macro(g);
            } catch (const std::runtime_error&) {
                std::optional<std::u16string> name;
                try {
                    // For a damaged macro the name is tried on its own; if that also throws, the
                    // line is written without a name.
                    name = tx.MacroName(g);
                } catch (const std::runtime_error&) {
                }
                o << "macro " << (name ? "\"" + Printable(*name) + "\" " : std::string())
                  << ToUtf8(GuidToString(g)) << ": could not be read (damaged record)\n";
                continue;
            }
            if (m) {
                o << "macro \"" << Printable(m->name) << "\" " << ToUtf8(GuidToString(g)) << ": "
                  << m->events.size() << " events\n";
            }
        }
        // out is replaced only once the whole report is built.
        out = o.str();
        return S_OK;
    });
}

} // namespace service

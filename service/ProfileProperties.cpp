// A profile's bound program and switching flags.

#include "service/ServiceObjects.h"

#include <algorithm>
#include <cstring>

namespace service {

namespace {

// COM object for one profile's program and switches. Reads go through a Snapshot copy and writes
// through Modify, which are inherited privately from ProfileBound.
class CProfileProperties final : public IProfileProperties,
                                 public ComObjectBase,
                                 private ProfileBound {
public:
    using ProfileBound::ProfileBound;
    HRESULT QueryInterface(REFIID riid, void** out) override {
        if (!out) {
            return E_POINTER;
        }
        // Both IUnknown and IProfileProperties are answered with the same interface pointer, so
        // either gives the same identity.
        if (riid == IID_IUnknown || riid == IID_IProfileProperties) {
            return ComAnswer(static_cast<IProfileProperties*>(this), out);
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return InternalAddRef(); }
    ULONG Release() override { return InternalRelease(); }

    // *size carries the buffer's capacity in and the bytes written out. The size is checked before
    // the buffer, so a short size gives E_MORE_DATA even with a null buffer.
    HRESULT GetProperty(DWORD id, DWORD, void* buffer, DWORD, DWORD* size) override {
        if (!size) {
            return E_POINTER;
        }
        if (id != PROFILE_PROP_PROGRAM && id != PROFILE_PROP_SWITCHES) {
            return E_INVALIDARG;
        }
        ProfileState copy;
        const HRESULT hr = Snapshot(copy);
        if (FAILED(hr)) {
            return hr;
        }
        if (id == PROFILE_PROP_PROGRAM) {
            // An empty program reports size 0 and S_OK without touching the buffer.
            if (copy.program.empty()) {
                *size = 0;
                return S_OK;
            }
            // The size counts the terminating NUL: a program of 3 units needs (3 + 1) *
            // sizeof(WCHAR) bytes.
            const DWORD needed = static_cast<DWORD>((copy.program.size() + 1) * sizeof(WCHAR));
            if (*size < needed) {
                return E_MORE_DATA;
            }
            if (!buffer) {
                return E_POINTER;
            }
            std::memcpy(buffer, copy.program.c_str(), needed);
            *size = needed;
            return S_OK;
        }
        if (*size < sizeof(WORD)) {
            return E_MORE_DATA;
        }
        if (!buffer) {
            return E_POINTER;
        }
        std::memcpy(buffer, &copy.switches, sizeof(WORD));
        *size = sizeof(WORD);
        return S_OK;
    }

    HRESULT SetProperty(DWORD id, const void* buffer, DWORD, DWORD size, DWORD) override {
        if (!buffer) {
            return E_POINTER;
        }
        if (id == PROFILE_PROP_PROGRAM) {
            // size is in bytes, and an odd trailing byte is dropped: size 9 with two-byte units
            // gives 4 units.
            std::u16string program(size / sizeof(WCHAR), u'\0');
            std::memcpy(program.data(), buffer, program.size() * sizeof(WCHAR));
            // Cut at the first NUL. find gives npos when there is none, and min then keeps the
            // whole string.
            program.resize(std::min(program.size(), program.find(u'\0')));
            // What the device cannot hold is refused, as for names: a program holding a
            // direction mark would show reversed wherever it is listed.
            if (!IsValidProgram(program)) {
                return E_INVALIDARG;
            }
            return Modify([&](Transaction& tx, ProfileState& p) -> HRESULT {
                // Writing the same program again changes nothing and adds no event.
                if (p.program != program) {
                    p.program = program;
                    tx.ProfileListChanged(PROFILE_MANAGER_EVENT_CHANGED, ProfileIndex(tx, m_guid));
                }
                return S_OK;
            });
        }
        if (id != PROFILE_PROP_SWITCHES) {
            return E_INVALIDARG;
        }
        // A switch write is a ProfileSwitchWrite (a mask and a value); anything shorter is refused
        // before it is copied.
        if (size < sizeof(ProfileSwitchWrite)) {
            return E_INVALIDARG;
        }
        ProfileSwitchWrite w{};
        std::memcpy(&w, buffer, sizeof w);
        constexpr WORD kAll =
            PROFILE_SWITCH_AUTO | PROFILE_SWITCH_DPI_OSD | PROFILE_SWITCH_NAME_OSD;
        // The mask must name at least one switch and no bit beyond the three switches.
        if (w.mask == 0 || (w.mask & ~kAll) != 0) {
            return E_INVALIDARG;
        }
        return Modify([&](Transaction& tx, ProfileState& p) -> HRESULT {
            const WORD before = p.switches;
            // A nonzero value sets every masked bit; zero clears them all.
            p.switches = static_cast<WORD>(w.value ? (before | w.mask) : (before & ~w.mask));
            // One profile event per changed switch; the event's flag order differs from the
            // property's bit order.
            static constexpr struct {
                WORD bit;
                INT flag;
            } kMap[] = {{PROFILE_SWITCH_DPI_OSD, PROFILE_EVENT_DPI_OSD},
                        {PROFILE_SWITCH_NAME_OSD, PROFILE_EVENT_NAME_OSD},
                        {PROFILE_SWITCH_AUTO, PROFILE_EVENT_AUTO}};
            bool changed = false;
            for (const auto& m : kMap) {
                // XOR keeps only the bits that really flipped, so setting a switch that is already
                // on sends no event.
                if ((before ^ p.switches) & m.bit) {
                    tx.AddEvent(EventKind::Profile, m_guid, m.flag, (p.switches & m.bit) ? 1 : 0);
                    changed = true;
                }
            }
            // A single list event follows however many switches changed.
            if (changed) {
                tx.ProfileListChanged(PROFILE_MANAGER_EVENT_CHANGED, ProfileIndex(tx, m_guid));
            }
            return S_OK;
        });
    }
};

} // namespace

// Ownership of the new object passes to HandOutNew, which answers riid through out.
HRESULT NewProfileProperties(std::shared_ptr<Store> store, INT generation, const GUID& guid,
                             REFIID riid, void** out) {
    return HandOutNew<IProfileProperties>(
        new CProfileProperties(std::move(store), generation, guid), riid, out);
}

} // namespace service

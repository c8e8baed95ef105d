// The device object's macro slots that run inside a connection their caller opened (writing,
// reading and deleting macros).

#include "device/Mouse.h"

#include "device/MouseSupport.h"

using namespace mousesupport;

// ---- macro slots (inside the caller's connection) ----------------------------------------

BOOL CMouse::WriteMacro(CMacro* macro) {
    // The write thread's connection is its own while it runs.
    if (IsWriting()) {
        return FALSE;
    }
    if (!WriteMacroNow(macro)) {
        return FALSE;
    }
    // Put there through this object: a later write deletes it once the configuration it
    // belongs to no longer holds it.
    m_known.macros.insert(macro->GetGuid());
    m_known.macroBase[macro->GetGuid()] = CMacroBaseline(*macro);
    return TRUE;
}

BOOL CMouse::ReadMacro(GUID guid, CMacro* macro) {
    if (IsWriting()) {
        return FALSE;
    }
    return ReadMacroNow(guid, macro);
}

BOOL CMouse::DeleteAllMacros() {
    if (IsWriting()) {
        return FALSE;
    }
    return DeleteAllMacrosNow();
}

bool CMouse::WriteMacroNow(CMacro* macro) {
    if (macro == nullptr || macro->GetEvents().empty()) {
        return false; // an empty macro is never created on the device
    }
    const INT count = DeviceEventCount(*macro);
    const MacroEventBlock block = AllocateMacroEventBlock(count);
    if (!block) {
        return false;
    }
    const CComPtr<IMacroManager> manager = DeviceFeature<IMacroManager>();
    if (!manager) {
        return false;
    }
    CComPtr<IMacro> created;
    if (FAILED(manager->CreateMacro(&created)) || !created) {
        return false;
    }
    GUID guid{};
    m_tables.ConvertMacroEventsToDevice(macro->GetEvents(), MacroEventBlockEvents(block.get()));
    if (FAILED(created->GetGuid(&guid)) || FAILED(created->SetEvents(block.get())) ||
        FAILED(created->SetName(macro->GetName()))) {
        // Nothing half-made stays behind on the device.
        manager->DeleteMacro(created);
        return false;
    }
    macro->SetGuid(guid);
    return true;
}

bool CMouse::ReadMacroNow(GUID guid, CMacro* macro) {
    if (macro == nullptr) {
        return false;
    }
    const CComPtr<IMacroManager> manager = DeviceFeature<IMacroManager>();
    if (!manager) {
        return false;
    }
    CComPtr<IMacro> device;
    if (FAILED(manager->GetMacroByGuid(guid, &device)) || !device) {
        return false;
    }
    GUID stored{};
    if (FAILED(device->GetGuid(&stored))) {
        return false;
    }
    macro->SetGuid(stored);
    const ServiceString name = NameOf(device);
    if (!name) {
        return false;
    }
    macro->SetName(name.get());
    const StoredEvents events = ReadStoredEvents(m_tables, device);
    if (!events.read) {
        return false;
    }
    if (events.converted) {
        macro->SetEvents(events.events);
    }
    return true;
}

bool CMouse::DeleteAllMacrosNow() {
    const CComPtr<IMacroManager> manager = DeviceFeature<IMacroManager>();
    if (!manager) {
        return false;
    }
    INT steps = 0;
    for (UINT index = 0; steps < kMaxEnumeration; ++steps) {
        CComPtr<IMacro> macro;
        if (FAILED(manager->GetMacro(index, &macro)) || !macro) {
            break;
        }
        if (FAILED(manager->DeleteMacro(macro))) {
            ++index;
        }
    }
    return true;
}

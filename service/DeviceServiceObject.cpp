// The service object: the list of devices (the one virtual mouse while it is plugged in).

#include "service/ServiceObjects.h"

namespace service {

namespace {

// The device list answers to IUnknown and IDeviceService only, and shares the store with every
// device object it hands out, so they all read the same state.
class CDeviceService final : public IDeviceService, public ComObjectBase {
public:
    explicit CDeviceService(std::shared_ptr<Store> store) : m_store(std::move(store)) {}
    HRESULT QueryInterface(REFIID riid, void** out) override {
        if (!out) {
            return E_POINTER;
        }
        if (riid == IID_IUnknown || riid == IID_IDeviceService) {
            return ComAnswer(static_cast<IDeviceService*>(this), out);
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return InternalAddRef(); }
    ULONG Release() override { return InternalRelease(); }

    HRESULT GetDevice(UINT index, IDevice** out) override {
        if (!out) {
            return E_POINTER;
        }
        *out = nullptr;
        INT generation = 0;
        const HRESULT hr = m_store->Read([&](Transaction& tx) -> HRESULT {
            const DeviceSettings d = tx.Device();
            // Only index 0 exists, and only while the mouse is plugged in; any other index, or an
            // unplugged mouse, gives E_NOT_FOUND with *out left null.
            if (!d.plugged || index != 0) {
                return E_NOT_FOUND;
            }
            // The generation is taken inside the same read that saw the device plugged in, so the
            // new device object is tied to that plug-in.
            generation = d.generation;
            return S_OK;
        });
        if (FAILED(hr)) {
            return hr;
        }
        return NewDevice(m_store, generation, IID_IDevice, reinterpret_cast<void**>(out));
    }

private:
    std::shared_ptr<Store> m_store;
};

} // namespace

HRESULT CreateDeviceService(REFIID riid, void** out) {
    if (!out) {
        return E_POINTER;
    }
    *out = nullptr;
    StoreOpenError why = StoreOpenError::None;
    auto store = Store::Get(&why);
    if (!store) {
        return StoreOpenResult(why);
    }
    const bool repaired = store->WasRepaired();
    auto* service = new CDeviceService(std::move(store));
    const HRESULT hr = service->QueryInterface(riid, out);
    service->Release();
    // A repaired store is reported as SERVICE_S_STATE_REPAIRED only when the interface was handed
    // out; a failing QueryInterface result passes through unchanged.
    return hr == S_OK && repaired ? SERVICE_S_STATE_REPAIRED : hr;
}

} // namespace service

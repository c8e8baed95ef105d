// A profile's sensitivity: current value, stages and limits, with its events.

#include "platform/com/ObjBase.h"
#include "service/ServiceObjects.h"

#include <algorithm>

namespace service {

namespace {

// The sensitivity view of one profile: reads go through ProfileBound's Inspect and writes through
// Modify, each on the profile named by the GUID, and sensitivity events reach listeners through a
// connection point keyed to that same GUID.
class CDPI final : public IDPI,
                   public IConnectionPointContainer,
                   public ComObjectBase,
                   private ProfileBound {
public:
    // The connection point takes the IDPI pointer as its owner and is tied to DIID_IDPIEvents and
    // EventKind::Dpi for this profile.
    CDPI(std::shared_ptr<Store> store, INT generation, const GUID& guid)
        : ProfileBound(std::move(store), generation, guid),
          m_cp(static_cast<IDPI*>(this), DIID_IDPIEvents, EventKind::Dpi, guid) {}

    HRESULT QueryInterface(REFIID riid, void** out) override {
        if (!out) {
            return E_POINTER;
        }
        if (riid == IID_IUnknown || riid == IID_IDPI) {
            return ComAnswer(static_cast<IDPI*>(this), out);
        }
        if (riid == IID_IConnectionPointContainer) {
            return ComAnswer(static_cast<IConnectionPointContainer*>(this), out);
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return InternalAddRef(); }
    ULONG Release() override { return InternalRelease(); }

    HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** out) override {
        // Subscriptions are made against the store, so listeners hear the Dpi events that
        // transactions add.
        return m_cp.Find(*m_store, iid, out);
    }

    HRESULT GetDpi(INT* x, INT* y) override {
        if (!x || !y) {
            return E_POINTER;
        }
        INT rx = 0;
        INT ry = 0;
        // The values are copied inside the callback and written to the caller only on success, so
        // a failed read leaves *x and *y as they were.
        const HRESULT hr = Inspect([&](const ProfileState& p) {
            rx = p.dpiX;
            ry = p.dpiY;
            return S_OK;
        });
        if (SUCCEEDED(hr)) {
            *x = rx;
            *y = ry;
        }
        return hr;
    }

    HRESULT SetDpi(INT x, INT y) override {
        // Both axes are checked and snapped before the store is touched; with a step of 100, for
        // example, 1249 becomes (1249 + 50) / 100 * 100 = 1200, and a value outside the range
        // gives E_INVALIDARG.
        const auto cx = CheckDpi(x);
        const auto cy = CheckDpi(y);
        if (!cx || !cy) {
            return E_INVALIDARG;
        }
        return Modify([&](Transaction& tx, ProfileState& p) -> HRESULT {
            SetCurrent(tx, p, *cx, *cy);
            return S_OK;
        });
    }

    HRESULT GetStageLimits(INT* minStages, INT* capacity) override {
        if (!minStages || !capacity) {
            return E_POINTER;
        }
        // The empty inspection only checks that the profile can still be reached, so the fixed
        // limits are given only for a live profile.
        const HRESULT hr = Inspect([](const ProfileState&) { return S_OK; });
        if (SUCCEEDED(hr)) {
            *minStages = 1;
            *capacity = DEVICE_STAGE_CAPACITY;
        }
        return hr;
    }

    HRESULT GetActiveStage(INT* stage) override {
        if (!stage) {
            return E_POINTER;
        }
        INT s = 0;
        const HRESULT hr = Inspect([&](const ProfileState& p) {
            s = p.activeStage;
            return S_OK;
        });
        if (SUCCEEDED(hr)) {
            *stage = s;
        }
        return hr;
    }

    HRESULT SetActiveStage(INT stage) override {
        return Modify([&](Transaction& tx, ProfileState& p) -> HRESULT {
            // Stage numbers count from 1 and are checked against the profile's current stage list,
            // which SetStages may have shortened.
            if (stage < 1 || stage > static_cast<INT>(p.stages.size())) {
                return E_INVALIDARG;
            }
            const bool stageMoved = p.activeStage != stage;
            p.activeStage = stage;
            const DeviceDpiStage& s = p.stages[static_cast<size_t>(stage - 1)];
            // A stage change is told even when its sensitivity equals the one before.
            if (!SetCurrent(tx, p, s.x, s.y) && stageMoved) {
                tx.AddEvent(EventKind::Dpi, m_guid, s.x, s.y);
            }
            return S_OK;
        });
    }

    HRESULT GetStages(INT* count, DeviceDpiStage** stages) override {
        if (!stages) {
            return E_POINTER;
        }
        *stages = nullptr;
        if (!count) {
            return E_POINTER;
        }
        std::vector<DeviceDpiStage> copy;
        const HRESULT hr = Inspect([&](const ProfileState& p) {
            copy = p.stages;
            return S_OK;
        });
        if (FAILED(hr)) {
            return hr;
        }
        auto* array = static_cast<DeviceDpiStage*>(
            CoTaskMemAlloc(std::max<size_t>(copy.size(), 1) * sizeof(DeviceDpiStage)));
        if (!array) {
            return E_OUTOFMEMORY;
        }
        std::copy(copy.begin(), copy.end(), array);
        *stages = array;
        *count = static_cast<INT>(copy.size());
        return S_OK;
    }

    HRESULT SetStages(INT count, const DeviceDpiStage* stages) override {
        if (!stages) {
            return E_POINTER;
        }
        if (count < 1 || count > DEVICE_STAGE_CAPACITY) {
            return E_INVALIDARG;
        }
        std::vector<DeviceDpiStage> checked;
        // Every stage is checked before Modify runs, so one bad entry leaves the stored list
        // untouched.
        for (INT i = 0; i < count; ++i) {
            const auto x = CheckDpi(stages[i].x);
            const auto y = CheckDpi(stages[i].y);
            if (!x || !y) {
                return E_INVALIDARG;
            }
            checked.push_back({*x, *y});
        }
        return Modify([&](Transaction&, ProfileState& p) -> HRESULT {
            p.stages = checked;
            // The active stage is pulled into 1..count; with stage 5 active and three new stages
            // it becomes 3.
            p.activeStage = std::min(std::max(p.activeStage, 1), count);
            return S_OK;
        });
    }

    HRESULT GetDpiRange(INT* minimum, INT* maximum, INT* step) override {
        if (!minimum || !maximum || !step) {
            return E_POINTER;
        }
        // As with the stage limits, the range is reported only while the profile can be inspected.
        const HRESULT hr = Inspect([](const ProfileState&) { return S_OK; });
        if (SUCCEEDED(hr)) {
            *minimum = DEVICE_DPI_MIN;
            *maximum = DEVICE_DPI_MAX;
            *step = DEVICE_DPI_STEP;
        }
        return hr;
    }

private:
    // True when the current sensitivity changed (and the event was raised).
    bool SetCurrent(Transaction& tx, ProfileState& p, INT x, INT y) {
        // An unchanged value raises no event and returns false, leaving SetActiveStage to decide
        // whether a stage move still needs telling.
        if (p.dpiX == x && p.dpiY == y) {
            return false;
        }
        p.dpiX = x;
        p.dpiY = y;
        tx.AddEvent(EventKind::Dpi, m_guid, x, y);
        return true;
    }
    LazyConnectionPoint m_cp;
};

} // namespace

HRESULT NewDpi(std::shared_ptr<Store> store, INT generation, const GUID& guid, REFIID riid,
               void** out) {
    return HandOutNew<IDPI>(new CDPI(std::move(store), generation, guid), riid, out);
}

} // namespace service

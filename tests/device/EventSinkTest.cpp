// The sinks on their own (interfaces, reference counts, forwarding) and a sensitivity
// connection on a source that gives no events or no usable range.

#include "device/DpiEventConnection.h"
#include "device/EventSinks.h"
#include "tests/device/EventRecording.h"
#include "tests/support/ServiceSandboxTest.h"

#include <gtest/gtest.h>

using namespace eventtest;

namespace {

// Every test must release every object it was given.
class EventSinkTest : public testsupport::ServiceSandboxTest {
protected:
    // m_objects comes from the base class. The tests compare it with ComObjectBase::LiveObjects to
    // catch a sink that was never deleted.
    EventSinkTest() : ServiceSandboxTest("borvanta-events-") {}
};

// A sensitivity feature without connection points that reports a given range.
class FakeDpi final : public IDPI {
public:
    // Only GetDpiRange answers, returning the given values and result. Its reference count is a
    // plain int that never deletes the object, so it can live on the stack while the test reads
    // refs.
    FakeDpi(HRESULT hr, INT minimum, INT maximum, INT step)
        : m_hr(hr), m_min(minimum), m_max(maximum), m_step(step) {}
    virtual ~FakeDpi() = default;
    // Every interface request fails, so a connection finds nothing to advise on.
    HRESULT QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return static_cast<ULONG>(++refs); }
    ULONG Release() override { return static_cast<ULONG>(--refs); }
    HRESULT GetDpi(INT*, INT*) override { return E_NOTIMPL; }
    HRESULT SetDpi(INT, INT) override { return E_NOTIMPL; }
    HRESULT GetStageLimits(INT*, INT*) override { return E_NOTIMPL; }
    HRESULT GetActiveStage(INT*) override { return E_NOTIMPL; }
    HRESULT SetActiveStage(INT) override { return E_NOTIMPL; }
    HRESULT GetStages(INT*, DeviceDpiStage**) override { return E_NOTIMPL; }
    HRESULT SetStages(INT, const DeviceDpiStage*) override { return E_NOTIMPL; }
    HRESULT GetDpiRange(INT* minimum, INT* maximum, INT* step) override {
        *minimum = m_min;
        *maximum = m_max;
        *step = m_step;
        return m_hr;
    }
    int refs = 1;

private:
    HRESULT m_hr;
    INT m_min, m_max, m_step;
};

// The sink must return the same pointer for IUnknown and for its own IID. Each successful query
// adds a reference, which is released at once so the count ends where it started.
template <class Sink, class Itf> void ExpectOnlyItsInterfaces(Sink* sink, REFIID own) {
    for (const IID& asked : {IID_IUnknown, own}) {
        void* out = nullptr;
        ASSERT_EQ(sink->QueryInterface(asked, &out), S_OK);
        EXPECT_EQ(out, static_cast<Itf*>(sink));
        static_cast<Itf*>(sink)->Release();
    }
    for (const IID& other : {DIID_IDPIEvents, DIID_IProfileEvents, DIID_IProfileManagerEvents2,
                             IID_IConnectionPoint, IID_IProfile}) {
        if (IsEqualGUID(other, own)) {
            continue;
        }
        // The output starts non-null, to prove that a refused query clears it.
        void* out = reinterpret_cast<void*>(1);
        EXPECT_EQ(sink->QueryInterface(other, &out), E_NOINTERFACE);
        EXPECT_EQ(out, nullptr);
    }
    EXPECT_EQ(sink->QueryInterface(own, nullptr), E_POINTER);
    // The count started at 1: one more reference, then both released deletes the sink.
    EXPECT_EQ(sink->AddRef(), 2u);
    EXPECT_EQ(sink->Release(), 1u);
}

} // namespace

TEST_F(EventSinkTest, SinksAnswerOnlyTheirInterfacesAndForwardToTheHandler) {
    RecordingHandler handler;
    // Each sink starts with a count of 1, so three objects are added to the live total until they
    // are released below.
    auto* dpi = new CDpiEventSink(&handler);
    auto* manager = new CProfileManagerEventSink2(&handler);
    auto* profile = new CProfileEventSink(&handler);
    EXPECT_EQ(ComObjectBase::LiveObjects(), m_objects + 3);
    ExpectOnlyItsInterfaces<CDpiEventSink, _IDPIEvents>(dpi, DIID_IDPIEvents);
    ExpectOnlyItsInterfaces<CProfileManagerEventSink2, _IProfileManagerEvents2>(
        manager, DIID_IProfileManagerEvents2);
    ExpectOnlyItsInterfaces<CProfileEventSink, _IProfileEvents>(profile, DIID_IProfileEvents);

    EXPECT_EQ(dpi->OnDpiChanged(800, 1600), S_OK);
    EXPECT_EQ(manager->OnProfileManagerEvent(0x1, 2, 3, 4, 5), S_OK);
    EXPECT_EQ(profile->OnProfileEvent(0x4, 1, 7, 8, 9), S_OK);
    EXPECT_EQ(handler.events, (std::vector<Event>{{'d', 800, 1600}, {'m', 0x1, 2}, {'p', 0x4, 1}}));

    // Without a handler an event is answered and goes nowhere.
    dpi->SetHandler(nullptr);
    manager->SetHandler(nullptr);
    profile->SetHandler(nullptr);
    EXPECT_EQ(dpi->OnDpiChanged(1, 1), S_OK);
    EXPECT_EQ(manager->OnProfileManagerEvent(1, 0, 0, 0, 0), S_OK);
    EXPECT_EQ(profile->OnProfileEvent(1, 0, 0, 0, 0), S_OK);
    EXPECT_EQ(handler.events.size(), 3u);

    // Releasing the first reference brings each count to 0 and deletes the sink, so the live total
    // returns to where it started.
    EXPECT_EQ(dpi->Release(), 0u);
    EXPECT_EQ(manager->Release(), 0u);
    EXPECT_EQ(profile->Release(), 0u);
    EXPECT_EQ(ComObjectBase::LiveObjects(), m_objects);
}

TEST_F(EventSinkTest, AdvisingNeedsASourceWithTheEventInterface) {
    RecordingHandler handler;
    CComPtr<CDpiEventSink> sink;
    sink.Attach(new CDpiEventSink(&handler));
    // The cookie starts at 5, to show that a failed advise leaves it untouched.
    DWORD cookie = 5;
    CComPtr<IConnectionPoint> point;
    EXPECT_FALSE(AdviseEventSink(nullptr, DIID_IDPIEvents, static_cast<_IDPIEvents*>(sink.Get()),
                                 &cookie, &point));
    // A source without connection points (the sink itself).
    EXPECT_FALSE(AdviseEventSink(static_cast<_IDPIEvents*>(sink.Get()), DIID_IDPIEvents,
                                 static_cast<_IDPIEvents*>(sink.Get()), &cookie, &point));
    EXPECT_EQ(cookie, 5u);
    EXPECT_EQ(point.Get(), nullptr);
    EXPECT_FALSE(UnadviseEventSink(nullptr, DIID_IDPIEvents, 0));
}

TEST_F(EventSinkTest, ASensitivitySourceWithoutEventsOrUsableRangeGivesNoLevels) {
    RecordingHandler handler;
    struct Case {
        HRESULT hr;
        INT minimum, maximum, step;
        int keptMaximum;
    } cases[] = {{S_OK, 100, 5600, 100, 5600},
                 {S_OK, 0, 0, 0, 0},
                 {S_OK, 100, -5600, 100, 0},
                 {S_OK, 600, 500, 100, 0},
                 {E_FAIL, 100, 5600, 100, 0}};
    for (const auto& c : cases) {
        FakeDpi dpi(c.hr, c.minimum, c.maximum, c.step);
        {
            CDpiEventConnection connection(&dpi, &handler);
            EXPECT_FALSE(connection.IsAdvised()); // nothing to advise on
            EXPECT_FALSE(connection.Unadvise());
            // The connection holds one reference for as long as it exists. It drops that reference
            // when it leaves scope, which brings the count back to 1.
            EXPECT_EQ(dpi.refs, 2); // the connection's reference
            EXPECT_EQ(connection.GetDpiMaximum(), c.keptMaximum);
            EXPECT_EQ(connection.ScaleToLevel(1800, 20), c.keptMaximum ? 6u : 0u);
        }
        EXPECT_EQ(dpi.refs, 1);
    }
}

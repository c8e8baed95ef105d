// The device object against a fake service (registered over the virtual mouse's class), for
// what the virtual mouse never does: several devices, and counts, sizes and strings that do
// not fit what the client gave or expects.

#include "device/DeviceServiceApi.h"
#include "device/Mouse.h"
#include "model/BorvantaConfig.h"
#include "platform/base/Path.h"
#include "platform/com/ComObject.h"
#include "platform/ui/Clock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

namespace {

using ::testing::_;
using ::testing::DoAll;
using ::testing::Invoke;
using ::testing::NiceMock;
using ::testing::Return;

// Reference counting and QueryInterface for mocks that live on the test's stack.
template <class Itf> class StackObject : public Itf {
public:
    StackObject() = default;
    StackObject(const StackObject&) = delete;
    StackObject& operator=(const StackObject&) = delete;
    virtual ~StackObject() = default;
    // Answers only the mocked interface and IUnknown, both with the same pointer, and counts a
    // reference for each success. Every pointer the client gets by a query must therefore be
    // released again for the tests' refs checks to reach zero. Any other IID leaves *out null and
    // returns E_NOINTERFACE.
    HRESULT QueryInterface(REFIID riid, void** out) override {
        if (IsEqualIID(riid, uuidof<Itf>()) || IsEqualIID(riid, IID_IUnknown)) {
            *out = static_cast<Itf*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // Counts only. Release never deletes, because these objects live on the test's stack and are
    // destroyed by scope. A test shows that the client released everything it was handed by refs
    // going back to 0. A Release with refs at 0 wraps the unsigned count to its maximum, which
    // those checks also catch.
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    // Public so that test bodies and TearDown can compare it with 0 once the client is done.
    ULONG refs = 0;
};

// Gmock stubs only. Each mock below takes its reference counting and QueryInterface from
// StackObject, so a test sets answers with ON_CALL or EXPECT_CALL and checks balance through refs.
class MockDevice : public StackObject<IDevice> {
public:
    MOCK_METHOD(HRESULT, GetInfo, (DeviceInfo*), (override));
    MOCK_METHOD(HRESULT, GetFeature, (REFIID, void**), (override));
};

class MockService : public StackObject<IDeviceService> {
public:
    MOCK_METHOD(HRESULT, GetDevice, (UINT, IDevice**), (override));
};

class MockProfileManager : public StackObject<IProfileManager> {
public:
    MOCK_METHOD(HRESULT, GetProfile, (UINT, IProfile**), (override));
    MOCK_METHOD(HRESULT, GetProfileByGuid, (GUID, IProfile**), (override));
    MOCK_METHOD(HRESULT, SetActiveProfile, (IProfile*), (override));
    MOCK_METHOD(HRESULT, GetActiveProfile, (IProfile**), (override));
    MOCK_METHOD(HRESULT, CreateProfile, (IProfile**), (override));
    MOCK_METHOD(HRESULT, DeleteProfile, (IProfile*), (override));
    MOCK_METHOD(HRESULT, GetProfileCount, (UINT*), (override));
    MOCK_METHOD(HRESULT, ImportProfile, (LPCWSTR, IProfile**), (override));
};

class MockProfile : public StackObject<IProfile> {
public:
    MOCK_METHOD(HRESULT, GetFeature, (REFIID, void**), (override));
    MOCK_METHOD(HRESULT, GetGuid, (GUID*), (override));
    MOCK_METHOD(HRESULT, GetName, (WCHAR**), (override));
    MOCK_METHOD(HRESULT, SetName, (LPCWSTR), (override));
    MOCK_METHOD(HRESULT, IsActive, (BOOL*), (override));
    MOCK_METHOD(HRESULT, ExportToFile, (LPCWSTR), (override));
};

class MockButtons : public StackObject<IButtonAssignments> {
public:
    MOCK_METHOD(HRESULT, GetAssignments, (INT*, DeviceButtonAssignment*), (override));
    MOCK_METHOD(HRESULT, SetAssignments, (INT, const DeviceButtonAssignment*), (override));
    MOCK_METHOD(HRESULT, GetButtonInfo, (ButtonInfo*), (override));
};

// GetProperty's last argument goes both in and out. The client passes its buffer size in bytes,
// and the fake writes back the size it claims, as the program-property test below relies on.
class MockProperties : public StackObject<IProfileProperties> {
public:
    MOCK_METHOD(HRESULT, GetProperty, (DWORD, DWORD, void*, DWORD, DWORD*), (override));
    MOCK_METHOD(HRESULT, SetProperty, (DWORD, const void*, DWORD, DWORD, DWORD), (override));
};

class MockDpi : public StackObject<IDPI> {
public:
    MOCK_METHOD(HRESULT, GetDpi, (INT*, INT*), (override));
    MOCK_METHOD(HRESULT, SetDpi, (INT, INT), (override));
    MOCK_METHOD(HRESULT, GetStageLimits, (INT*, INT*), (override));
    MOCK_METHOD(HRESULT, GetActiveStage, (INT*), (override));
    MOCK_METHOD(HRESULT, SetActiveStage, (INT), (override));
    MOCK_METHOD(HRESULT, GetStages, (INT*, DeviceDpiStage**), (override));
    MOCK_METHOD(HRESULT, SetStages, (INT, const DeviceDpiStage*), (override));
    MOCK_METHOD(HRESULT, GetDpiRange, (INT*, INT*, INT*), (override));
};

class MockPollingRate : public StackObject<IPollingRate> {
public:
    MOCK_METHOD(HRESULT, Get, (INT*), (override));
    MOCK_METHOD(HRESULT, Set, (INT), (override));
    MOCK_METHOD(HRESULT, GetSupported, (INT*, INT**), (override));
};

class MockMacroManager : public StackObject<IMacroManager> {
public:
    MOCK_METHOD(HRESULT, GetMacro, (UINT, IMacro**), (override));
    MOCK_METHOD(HRESULT, GetMacroByGuid, (GUID, IMacro**), (override));
    MOCK_METHOD(HRESULT, CreateMacro, (IMacro**), (override));
    MOCK_METHOD(HRESULT, DeleteMacro, (IMacro*), (override));
    MOCK_METHOD(HRESULT, GetMacroCount, (UINT*), (override));
    MOCK_METHOD(HRESULT, ImportMacro, (LPCWSTR, IMacro**), (override));
};

class MockMacro : public StackObject<IMacro> {
public:
    MOCK_METHOD(HRESULT, GetGuid, (GUID*), (override));
    MOCK_METHOD(HRESULT, GetName, (WCHAR**), (override));
    MOCK_METHOD(HRESULT, SetName, (LPCWSTR), (override));
    MOCK_METHOD(HRESULT, ExportToFile, (LPCWSTR), (override));
    MOCK_METHOD(HRESULT, GetEvents, (BYTE**), (override));
    MOCK_METHOD(HRESULT, SetEvents, (const BYTE*), (override));
};

// Hands out the fake service to CoCreateInstance while registered.
class FakeFactory : public StackObject<IClassFactory> {
public:
    // Registers this factory as the in-process class object for CLSID_DeviceService with multiple
    // use. Every CoCreateInstance of the service in this process then reaches the fake until the
    // destructor revokes it. The service must outlive the factory, so the fixtures declare the
    // factory after the mocks: it is built last and revoked first.
    explicit FakeFactory(IDeviceService* service) : m_service(service) {
        CoRegisterClassObject(CLSID_DeviceService, this, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                              &m_cookie);
    }
    ~FakeFactory() { CoRevokeClassObject(m_cookie); }
    FakeFactory(const FakeFactory&) = delete;
    FakeFactory& operator=(const FakeFactory&) = delete;
    // Ignores any outer object and returns the service through the service's own QueryInterface,
    // which adds the reference that the creating client later releases.
    HRESULT CreateInstance(IUnknown*, REFIID riid, void** out) override {
        return m_service->QueryInterface(riid, out);
    }
    // Nothing to lock: the object's life is the test's scope.
    HRESULT LockServer(BOOL) override { return S_OK; }
    int created = 0;

private:
    // Not owned; only queried for each CreateInstance.
    IDeviceService* m_service;
    // Set by the registration and passed back to revoke it.
    DWORD m_cookie = 0;
};

// Does what a real getter does: it adds a reference before handing the pointer out, so the
// client's later Release leaves refs where it started. The pointer is stored as T*, so for an
// object with several bases the caller first casts to the wanted interface, as the light fixture
// does.
template <class T> HRESULT Hand(T* object, void** out) {
    object->AddRef();
    *out = object;
    return S_OK;
}

// Copies the text with its terminator into a task-allocator block, the kind COM out-strings use
// and the client frees with CoTaskMemFree. For example, u"fake" is 5 characters with the
// terminator, which is 10 bytes when WCHAR is two bytes. A block the client never frees shows up
// in the fixture's TearDown count.
WCHAR* TaskString(const WCHAR* text) {
    const size_t bytes = (std::char_traits<WCHAR>::length(text) + 1) * sizeof(WCHAR);
    auto* copy = static_cast<WCHAR*>(CoTaskMemAlloc(bytes));
    std::memcpy(copy, text, bytes);
    return copy;
}

// Builds a GetInfo answer with the given product id and major version; the minor version is always
// 1. In the first test, major 2 with minor 1 comes back from the client as the version "2.01".
// Each call allocates a fresh text string for the client to free.
auto Info(INT productId, INT versionAMajor) {
    return [=](DeviceInfo* info) {
        info->productId = productId;
        info->versionAMajor = versionAMajor;
        info->versionAMinor = 1;
        info->text = TaskString(u"fake");
        return S_OK;
    };
}

// The GUID the fake profile reports from every GetGuid call.
constexpr GUID kProfileGuid{0xABCDEF01, 0x2345, 0x6789, {1, 1, 2, 3, 5, 8, 13, 21}};

class FakeServiceTest : public ::testing::Test {
protected:
    // Gives the client a folder to resolve its files in. It also records the task allocator's
    // outstanding blocks before the test so that TearDown can compare.
    void SetUp() override {
        SetExeFolder(std::filesystem::temp_directory_path());
        m_blocks = CoTaskMemOutstanding();
    }
    // Any block handed to the client and not freed, or freed once too often, makes the counts
    // differ. Such blocks include strings, rate or stage arrays and macro events.
    void TearDown() override {
        EXPECT_EQ(CoTaskMemOutstanding(), m_blocks) << "task-allocator blocks left";
    }
    long m_blocks = 0;
};

// Three devices are listed. The first enumerated has another product id, and the second has the id
// the client looks for. The third must never be asked for its info, because the search stops at
// the first match.
TEST_F(FakeServiceTest, FirstDeviceWithTheProductIdIsUsed) {
    NiceMock<MockService> service;
    MockDevice other;
    MockDevice first;
    MockDevice second;
    FakeFactory factory(&service);
    EXPECT_CALL(service, GetDevice(_, _))
        .WillRepeatedly(Invoke([&](UINT index, IDevice** out) -> HRESULT {
            IDevice* devices[] = {&other, &first, &second};
            // Indexes 0 to 2 hand out the devices; 3 and beyond fail, which ends the client's
            // enumeration.
            if (index >= 3) {
                *out = nullptr;
                return E_FAIL;
            }
            return Hand(devices[index], reinterpret_cast<void**>(out));
        }));
    EXPECT_CALL(other, GetInfo(_)).WillRepeatedly(Invoke(Info(0x1F, 9)));
    EXPECT_CALL(first, GetInfo(_)).WillRepeatedly(Invoke(Info(0x1E, 2)));
    // Times(0) shows that the enumeration stops at the first device that matches.
    EXPECT_CALL(second, GetInfo(_)).Times(0);
    // Every feature request fails, so Initialize reports failure while the device still counts as
    // found.
    EXPECT_CALL(first, GetFeature(_, _)).WillRepeatedly(Return(E_NOINTERFACE));

    CBorvantaConfig config;
    {
        // The configuration outlives this block, but the mouse is destroyed at its end. The
        // reference checks below therefore see what the mouse's destructor released.
        CMouse mouse;
        const WORD id = BORVANTA_PRODUCT_ID;
        EXPECT_FALSE(mouse.Initialize(&config, &id)); // the fake has no features
        EXPECT_TRUE(mouse.IsDeviceFound());
        CString version;
        mouse.GetVersionA(version);
        EXPECT_EQ(version, CString(u"2.01")); // read from the first matching device
        // Without features nothing can be read.
        EXPECT_FALSE(mouse.SyncDevice(&config, SYNC_READ, SECTION_ALL));
    }
    // Every reference handed out was released again.
    EXPECT_EQ(service.refs, 0u);
    EXPECT_EQ(other.refs, 0u);
    EXPECT_EQ(first.refs, 0u);
}

// The only device fails GetInfo, and the next GetDevice fails. The broken device is skipped rather
// than taken, leaving no device.
TEST_F(FakeServiceTest, NoDeviceMeansNotFoundAndAFailedGetInfoIsSkipped) {
    NiceMock<MockService> service;
    MockDevice broken;
    FakeFactory factory(&service);
    EXPECT_CALL(service, GetDevice(0, _)).WillRepeatedly(Invoke([&](UINT, IDevice** out) {
        return Hand(&broken, reinterpret_cast<void**>(out));
    }));
    EXPECT_CALL(service, GetDevice(1, _)).WillRepeatedly(Return(E_FAIL));
    EXPECT_CALL(broken, GetInfo(_)).WillRepeatedly(Return(E_FAIL));
    CBorvantaConfig config;
    CMouse mouse;
    const WORD id = BORVANTA_PRODUCT_ID;
    EXPECT_FALSE(mouse.Initialize(&config, &id));
    EXPECT_FALSE(mouse.IsDeviceFound());
    // With no device, a write is refused at once and no write is left running.
    EXPECT_FALSE(mouse.SyncDevice(&config, SYNC_WRITE, SECTION_ALL));
    EXPECT_FALSE(mouse.IsWriting());
    // The skipped device's reference is still released.
    EXPECT_EQ(broken.refs, 0u);
}

// One device with one profile whose feature answers do not fit what the client gave.
class UntrustedCountsTest : public FakeServiceTest {
protected:
    // Defaults only (ON_CALL), so each test can override single answers with EXPECT_CALL. There is
    // one device, product id 0x1E with version 1.01, giving a profile manager and a polling rate.
    // It has one profile, also the active one, named "Profile", giving buttons, properties and
    // sensitivity.
    void SetUp() override {
        FakeServiceTest::SetUp();
        ON_CALL(service, GetDevice(0, _)).WillByDefault(Invoke([&](UINT, IDevice** out) {
            return Hand(&device, reinterpret_cast<void**>(out));
        }));
        // Index 1 fails, so the client sees exactly one device.
        ON_CALL(service, GetDevice(1, _)).WillByDefault(Return(E_FAIL));
        ON_CALL(device, GetInfo(_)).WillByDefault(Invoke(Info(0x1E, 1)));
        ON_CALL(device, GetFeature(_, _))
            .WillByDefault(Invoke([&](REFIID riid, void** out) -> HRESULT {
                if (IsEqualIID(riid, IID_IProfileManager)) {
                    return Hand(&manager, out);
                }
                if (IsEqualIID(riid, IID_IPollingRate)) {
                    return Hand(&rate, out);
                }
                *out = nullptr;
                return E_NOINTERFACE;
            }));
        ON_CALL(manager, GetProfile(0, _)).WillByDefault(Invoke([&](UINT, IProfile** out) {
            return Hand(&profile, reinterpret_cast<void**>(out));
        }));
        // Index 1 fails here too: one profile.
        ON_CALL(manager, GetProfile(1, _)).WillByDefault(Return(E_FAIL));
        ON_CALL(manager, GetActiveProfile(_)).WillByDefault(Invoke([&](IProfile** out) {
            return Hand(&profile, reinterpret_cast<void**>(out));
        }));
        ON_CALL(profile, GetName(_)).WillByDefault(Invoke([](WCHAR** out) {
            *out = TaskString(u"Profile");
            return S_OK;
        }));
        ON_CALL(profile, GetGuid(_)).WillByDefault(Invoke([](GUID* out) {
            *out = kProfileGuid;
            return S_OK;
        }));
        ON_CALL(profile, GetFeature(_, _))
            .WillByDefault(Invoke([&](REFIID riid, void** out) -> HRESULT {
                if (IsEqualIID(riid, IID_IButtonAssignments)) {
                    return Hand(&buttons, out);
                }
                if (IsEqualIID(riid, IID_IProfileProperties)) {
                    return Hand(&properties, out);
                }
                if (IsEqualIID(riid, IID_IDPI)) {
                    return Hand(&dpi, out);
                }
                *out = nullptr;
                return E_NOINTERFACE;
            }));
        // The claimed count of 1000 disagrees with the mask. 0x7FF has 11 bits set, and the client
        // takes 11 buttons, as the clamping test checks.
        ON_CALL(buttons, GetButtonInfo(_)).WillByDefault(Invoke([](ButtonInfo* info) {
            info->buttonCount = 1000; // more than the mask holds
            info->buttonMask = 0x7FF;
            return S_OK;
        }));
        // Stages range from 1 up to a capacity of 5.
        ON_CALL(dpi, GetStageLimits(_, _)).WillByDefault(Invoke([](INT* low, INT* capacity) {
            *low = 1;
            *capacity = 5;
            return S_OK;
        }));
        ON_CALL(dpi, GetDpiRange(_, _, _)).WillByDefault(Invoke([](INT* low, INT* high, INT* step) {
            *low = 100;
            *high = 5600;
            *step = 100;
            return S_OK;
        }));
        // Every property read fails unless a test says otherwise.
        ON_CALL(properties, GetProperty(_, _, _, _, _)).WillByDefault(Return(E_FAIL));
    }
    // NiceMock, so calls a test sets no expectation for pass silently with their defaults.
    NiceMock<MockService> service;
    NiceMock<MockDevice> device;
    NiceMock<MockProfileManager> manager;
    NiceMock<MockProfile> profile;
    NiceMock<MockButtons> buttons;
    NiceMock<MockProperties> properties;
    NiceMock<MockDpi> dpi;
    NiceMock<MockPollingRate> rate;
    // Declared last, so it is built after the service it hands out. Since members are destroyed in
    // reverse order, it is revoked before any mock is destroyed.
    FakeFactory factory{&service};
};

TEST_F(UntrustedCountsTest, CountsAndSizesAreClampedToTheBuffers) {
    // Supported rates: a huge count is cut to what the client keeps; negative is refused.
    EXPECT_CALL(rate, GetSupported(_, _)).WillOnce(Invoke([](INT* count, INT** values) {
        *values = static_cast<INT*>(CoTaskMemAlloc(64 * sizeof(INT)));
        // The values run from 1 to 64, so index 31 holds 32, the value checked below. The whole
        // 64-value block must still be freed, which TearDown checks.
        for (INT i = 0; i < 64; ++i) {
            (*values)[i] = i + 1;
        }
        *count = 1'000'000;
        return S_OK;
    }));
    // Assignments: the service claims more records than the buffer it was given.
    INT capacityGiven = 0;
    EXPECT_CALL(buttons, GetAssignments(_, _))
        .WillOnce(Invoke([&](INT* count, DeviceButtonAssignment* records) {
            // The count on entry is the buffer's capacity, 11 by the mask. Only that many records
            // are written before the count is inflated to 5000.
            capacityGiven = *count;
            for (INT i = 0; i < *count; ++i) {
                records[i] = {1, i + 1, ASSIGN_MOUSE, {}};
                records[i].data[0] = 11; // double-click
            }
            *count = 5000;
            return S_OK;
        }));
    // The program property: a size beyond the buffer and no terminator.
    EXPECT_CALL(properties, GetProperty(PROFILE_PROP_SWITCHES, _, _, _, _))
        .WillRepeatedly(Return(E_FAIL));
    EXPECT_CALL(properties, GetProperty(PROFILE_PROP_PROGRAM, _, _, _, _))
        .WillRepeatedly(Invoke([](DWORD, DWORD, void* buffer, DWORD, DWORD* size) {
            // The client offers 256 bytes.
            EXPECT_EQ(*size, 256u);
            std::memset(buffer, 'x', *size); // 0x7878 in every character
            *size = 100'000;
            return S_OK;
        }));

    CBorvantaConfig config;
    CMouse mouse;
    const WORD id = BORVANTA_PRODUCT_ID;
    // Its result is not checked here; the counts it gathered are.
    mouse.Initialize(&config, &id);
    // 11 buttons from the mask, not 1000; 32 rates are kept out of the claimed million.
    EXPECT_EQ(mouse.GetButtonBits().size(), 11u);
    EXPECT_EQ(mouse.GetSupportedRateCount(), 32u);
    EXPECT_EQ(mouse.GetSupportedRate(31), 32);
    ASSERT_EQ(config.GetProfileCount(), 1);

    // The switches cannot be read: the read says so and names the profile, and keeps what it
    // could read.
    EXPECT_FALSE(mouse.SyncDevice(&config, SYNC_READ, SECTION_BUTTONS));
    CStringArray unread;
    ASSERT_TRUE(mouse.GetUnreadProfiles(unread));
    ASSERT_EQ(unread.GetSize(), 1);
    EXPECT_EQ(unread[0], CString(config.GetProfile(0)->GetName()));
    // The read asked for 11 records, and button 3's record holds the double-click the fake wrote.
    EXPECT_EQ(capacityGiven, 11);
    ButtonAssignment a;
    config.GetButtonAssignment(a, 3, config.GetProfile(0));
    EXPECT_EQ(a.kind, ASSIGNMENT_DOUBLE_CLICK);
    // 256 bytes of two-byte characters make 128 characters. The name stops at the client's buffer
    // even though the device gave no terminator.
    EXPECT_EQ(std::u16string_view(config.GetProfile(0)->GetExeName()).size(), 128u);
}

TEST_F(UntrustedCountsTest, NegativeCountsAndNullStringsAreFailures) {
    EXPECT_CALL(rate, GetSupported(_, _)).WillOnce(Invoke([](INT* count, INT** values) {
        *values = nullptr;
        *count = -5;
        return S_OK;
    }));
    ON_CALL(profile, GetName(_)).WillByDefault(Invoke([](WCHAR** out) {
        *out = nullptr; // success without a string
        return S_OK;
    }));
    ON_CALL(buttons, GetButtonInfo(_)).WillByDefault(Invoke([](ButtonInfo* info) {
        info->buttonCount = -3;
        info->buttonMask = 0x7FF;
        return S_OK;
    }));
    CBorvantaConfig config;
    CMouse mouse;
    const WORD id = BORVANTA_PRODUCT_ID;
    EXPECT_FALSE(mouse.Initialize(&config, &id));
    // A count of -5 keeps no rates.
    EXPECT_EQ(mouse.GetSupportedRateCount(), 0u);
    // A name returned as success with no string drops the profile.
    EXPECT_EQ(config.GetProfileCount(), 0); // a profile without a name is skipped
    // A button count of -3 gives no buttons, whatever the mask says.
    EXPECT_TRUE(mouse.GetButtonBits().empty());
}

// A light that is its own colour interface, as the service's lights are.
class MockLight : public ILight, public ILightColor {
public:
    MockLight() = default;
    MockLight(const MockLight&) = delete;
    MockLight& operator=(const MockLight&) = delete;
    virtual ~MockLight() = default;
    // Each query hands out the pointer cast to the interface asked for, because the ILight and
    // ILightColor parts of one object sit at different addresses. References through either part
    // go to the one refs count.
    HRESULT QueryInterface(REFIID riid, void** out) override {
        if (IsEqualIID(riid, IID_ILight) || IsEqualIID(riid, IID_IUnknown)) {
            *out = static_cast<ILight*>(this);
        } else if (IsEqualIID(riid, IID_ILightColor)) {
            *out = static_cast<ILightColor*>(this);
        } else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    // These override the methods of both bases, so references taken through either interface meet
    // in the same count.
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    MOCK_METHOD(HRESULT, TurnOn, (), (override));
    MOCK_METHOD(HRESULT, TurnOff, (), (override));
    MOCK_METHOD(HRESULT, IsOn, (BOOL*), (override));
    MOCK_METHOD(HRESULT, GetKind, (INT*), (override));
    MOCK_METHOD(HRESULT, SetColor, (COLORREF), (override));
    MOCK_METHOD(HRESULT, GetColor, (COLORREF*), (override));
    ULONG refs = 0;
};

class MockLightCollection : public StackObject<ILightCollection> {
public:
    MOCK_METHOD(HRESULT, GetItem, (UINT, ILight**), (override));
};

// Writes through the fake: one profile the configuration knows and that is active, every
// change accepted unless a test says otherwise, no device macros, and one scroll light.
class FakeWriteTest : public UntrustedCountsTest {
protected:
    // Narrows the device to a profile manager and a macro manager, with no polling rate, and adds
    // one light collection to the profile. It ends by reading everything, so each test starts from
    // a configuration that matches the fake.
    void SetUp() override {
        UntrustedCountsTest::SetUp();
        ON_CALL(device, GetFeature(_, _))
            .WillByDefault(Invoke([&](REFIID riid, void** out) -> HRESULT {
                if (IsEqualIID(riid, IID_IProfileManager)) {
                    return Hand(&manager, out);
                }
                if (IsEqualIID(riid, IID_IMacroManager)) {
                    return Hand(&macros, out);
                }
                *out = nullptr;
                return E_NOINTERFACE;
            }));
        ON_CALL(profile, GetFeature(_, _))
            .WillByDefault(Invoke([&](REFIID riid, void** out) -> HRESULT {
                if (IsEqualIID(riid, IID_IButtonAssignments)) {
                    return Hand(&buttons, out);
                }
                if (IsEqualIID(riid, IID_IProfileProperties)) {
                    return Hand(&properties, out);
                }
                if (IsEqualIID(riid, IID_IDPI)) {
                    return Hand(&dpi, out);
                }
                if (IsEqualIID(riid, IID_ILightCollection)) {
                    return Hand(&lights, out);
                }
                *out = nullptr;
                return E_NOINTERFACE;
            }));
        // Only index 0 exists: a single light.
        ON_CALL(lights, GetItem(_, _)).WillByDefault(Invoke([&](UINT index, ILight** out) {
            if (index != 0) {
                *out = nullptr;
                return E_FAIL;
            }
            // The cast makes the pointer the ILight part of the light, the one the client expects
            // from an ILight** argument.
            return Hand(static_cast<ILight*>(&scroll), reinterpret_cast<void**>(out));
        }));
        ON_CALL(scroll, GetKind(_)).WillByDefault(Invoke([](INT* kind) {
            *kind = LIGHT_KIND_SCROLL;
            return S_OK;
        }));
        // Any GUID finds the single profile.
        ON_CALL(manager, GetProfileByGuid(_, _)).WillByDefault(Invoke([&](GUID, IProfile** out) {
            return Hand(&profile, reinterpret_cast<void**>(out));
        }));
        // Properties now read as present and empty: success with size 0.
        ON_CALL(properties, GetProperty(_, _, _, _, _))
            .WillByDefault(Invoke([](DWORD, DWORD, void*, DWORD, DWORD* size) {
                *size = 0;
                return S_OK;
            }));
        // No macros: the first index already fails.
        ON_CALL(macros, GetMacro(_, _)).WillByDefault(Return(E_FAIL));

        const WORD id = BORVANTA_PRODUCT_ID;
        mouse.Initialize(&config, &id);
        ASSERT_EQ(config.GetProfileCount(), 1);
        // A write writes only what was read (the fake mouse holds its defaults).
        mouse.SyncDevice(&config, SYNC_READ, SECTION_ALL);
        config.SetActiveProfile(config.GetProfile(0));
    }
    // TearDown runs before the members are destroyed, so these checks run while the mouse is still
    // alive. They require that the mouse keeps no reference to the macro manager, the lights or
    // the light between calls.
    void TearDown() override {
        EXPECT_EQ(macros.refs, 0u);
        EXPECT_EQ(lights.refs, 0u);
        EXPECT_EQ(scroll.refs, 0u);
        UntrustedCountsTest::TearDown();
    }

    // Starts a write and waits for it; the last write's result.
    bool Write(int sections) {
        EXPECT_TRUE(mouse.SyncDevice(&config, SYNC_WRITE, sections));
        for (int i = 0; i < 20000 && mouse.IsWriting(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_FALSE(mouse.IsWriting());
        return mouse.GetLastWriteResult() != FALSE;
    }

    platform::ScopedVirtualClock clock;
    NiceMock<MockMacroManager> macros;
    NiceMock<MockLightCollection> lights;
    NiceMock<MockLight> scroll;
    CBorvantaConfig config;
    CMouse mouse;
};

// A macro read from the device and then deleted in the configuration must be removed on the device
// by the next write. A failed removal fails that write, and the removal is tried again by the
// following one.
TEST_F(FakeWriteTest, MacroTheDeviceCouldNotRemoveMakesTheWriteFail) {
    NiceMock<MockMacro> stray;
    // One device macro the configuration read and then dropped; its first removal fails.
    bool removed = false;
    ON_CALL(macros, GetMacro(_, _)).WillByDefault(Invoke([&](UINT index, IMacro** out) {
        // Once removed, the macro is no longer listed or found by GUID.
        if (index != 0 || removed) {
            *out = nullptr;
            return E_FAIL;
        }
        return Hand(&stray, reinterpret_cast<void**>(out));
    }));
    ON_CALL(macros, GetMacroByGuid(_, _)).WillByDefault(Invoke([&](GUID, IMacro** out) {
        if (removed) {
            *out = nullptr;
            return static_cast<HRESULT>(0x80070490u); // not held
        }
        return Hand(&stray, reinterpret_cast<void**>(out));
    }));
    const GUID strayGuid{0x5EEDu, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    ON_CALL(stray, GetGuid(_)).WillByDefault(Invoke([&](GUID* out) {
        *out = strayGuid;
        return S_OK;
    }));
    ON_CALL(stray, GetName(_)).WillByDefault(Invoke([](WCHAR** out) {
        *out = TaskString(u"Stray");
        return S_OK;
    }));
    // Only a zeroed header block; the client frees it, which the TearDown count checks.
    ON_CALL(stray, GetEvents(_)).WillByDefault(Invoke([](BYTE** out) {
        *out = static_cast<BYTE*>(CoTaskMemAlloc(sizeof(MacroEventBlockHeader)));
        std::memset(*out, 0, sizeof(MacroEventBlockHeader));
        return S_OK;
    }));
    // Reads only the macros, so the configuration learns about the stray.
    mouse.SyncDevice(&config, SYNC_READ, SECTION_MACROS);
    ASSERT_NE(config.FindMacroByGuid(strayGuid, nullptr), nullptr);
    config.DeleteMacro(config.FindMacroByGuid(strayGuid, nullptr), nullptr);
    EXPECT_CALL(macros, DeleteMacro(&stray)).WillOnce(Return(E_FAIL)).WillOnce(Invoke([&](IMacro*) {
        removed = true;
        return S_OK;
    }));
    // Write(0) names no section, yet the pending removal still runs. The first call fails, and the
    // second succeeds and clears it.
    EXPECT_FALSE(Write(0));
    EXPECT_TRUE(Write(0));
    EXPECT_EQ(stray.refs, 0u);
}

TEST_F(FakeWriteTest, LightChangesTheDeviceRefusedMakeTheWriteFail) {
    config.SetScrollLightOn(1, nullptr);
    config.SetScrollLightColor(RGB(10, 20, 30), nullptr);
    // Each field of a light is written on its own: a refused colour fails the write and is
    // written again by the next one; the state that went through is not.
    EXPECT_CALL(scroll, SetColor(RGB(10, 20, 30))).WillOnce(Return(E_FAIL)).WillOnce(Return(S_OK));
    // The first write takes the first TurnOn, and the last write takes the second, which is set to
    // fail. The second write must not turn the light on again.
    EXPECT_CALL(scroll, TurnOn()).WillOnce(Return(S_OK)).WillOnce(Return(E_FAIL));
    EXPECT_FALSE(Write(SECTION_LIGHTS)); // the colour
    EXPECT_TRUE(Write(SECTION_LIGHTS));  // the colour again, alone
    config.SetScrollLightOn(0, nullptr);
    EXPECT_CALL(scroll, TurnOff()).WillOnce(Return(S_OK));
    EXPECT_TRUE(Write(SECTION_LIGHTS));
    config.SetScrollLightOn(1, nullptr);
    EXPECT_FALSE(Write(SECTION_LIGHTS)); // turning it on
}

// The device reports stage 4 and the configuration wants 2. The refused set leaves the change
// pending, so the second write sends it again.
TEST_F(FakeWriteTest, AnActiveStageTheDeviceRefusedMakesTheWriteFail) {
    config.SetActiveStage(2, nullptr);
    ON_CALL(dpi, GetActiveStage(_)).WillByDefault(Invoke([](INT* stage) {
        *stage = 4;
        return S_OK;
    }));
    EXPECT_CALL(dpi, SetActiveStage(2)).WillOnce(Return(E_FAIL)).WillOnce(Return(S_OK));
    EXPECT_FALSE(Write(SECTION_SENSITIVITY));
    EXPECT_TRUE(Write(SECTION_SENSITIVITY));
}

TEST_F(FakeWriteTest, AFailedReadOrAPartTheMouseCannotGiveFailsTheWriteAndStaysPending) {
    // A stage chosen here while the mouse's stage cannot be read: the write fails, sets
    // nothing, and writes the stage once the mouse answers.
    config.SetActiveStage(2, nullptr);
    // The first read fails, so the first write fails without setting anything. Later reads give
    // stage 1, and the single SetActiveStage shows the stage is sent exactly once.
    EXPECT_CALL(dpi, GetActiveStage(_))
        .WillOnce(Return(E_FAIL))
        .WillRepeatedly(Invoke([](INT* stage) {
            *stage = 1;
            return S_OK;
        }));
    EXPECT_CALL(dpi, SetActiveStage(2)).WillOnce(Return(S_OK));
    EXPECT_FALSE(Write(SECTION_SENSITIVITY));
    EXPECT_TRUE(Write(SECTION_SENSITIVITY));

    // A button changed here on a profile whose buttons the mouse cannot give out.
    config.SetButtonAssignment(3, ButtonAssignment{ASSIGNMENT_BUTTON_OFF}, nullptr);
    // The profile now gives out only its properties, so a button change cannot be written.
    ON_CALL(profile, GetFeature(_, _))
        .WillByDefault(Invoke([&](REFIID riid, void** out) -> HRESULT {
            if (IsEqualIID(riid, IID_IProfileProperties)) {
                return Hand(&properties, out);
            }
            *out = nullptr;
            return E_NOINTERFACE;
        }));
    EXPECT_FALSE(Write(SECTION_BUTTONS));
    EXPECT_FALSE(Write(SECTION_BUTTONS)); // still pending: tried again
    // From here the profile gives out its buttons only.
    ON_CALL(profile, GetFeature(_, _))
        .WillByDefault(Invoke([&](REFIID riid, void** out) -> HRESULT {
            if (IsEqualIID(riid, IID_IButtonAssignments)) {
                return Hand(&buttons, out);
            }
            *out = nullptr;
            return E_NOINTERFACE;
        }));
    // One record: only the changed button is sent.
    EXPECT_CALL(buttons, SetAssignments(1, _)).WillOnce(Return(S_OK));
    EXPECT_TRUE(Write(SECTION_BUTTONS));

    // A second configuration whose read of the sensitivity fails: the read says so and names
    // the profile, and no write ever sends the stages it never read.
    ON_CALL(profile, GetFeature(_, _))
        .WillByDefault(Invoke([&](REFIID riid, void** out) -> HRESULT {
            if (IsEqualIID(riid, IID_IDPI)) {
                return Hand(&dpi, out);
            }
            if (IsEqualIID(riid, IID_IProfileProperties)) {
                return Hand(&properties, out);
            }
            *out = nullptr;
            return E_NOINTERFACE;
        }));
    // The second configuration's read of stages fails. Times(0) on both setters shows that its
    // write never sends sensitivity it did not read, whatever was changed.
    ON_CALL(dpi, GetStages(_, _)).WillByDefault(Return(E_FAIL));
    EXPECT_CALL(dpi, SetStages(_, _)).Times(0);
    EXPECT_CALL(dpi, SetDpi(_, _)).Times(0);
    // A separate configuration and mouse on the same fake service.
    CBorvantaConfig other;
    CMouse otherMouse;
    const WORD id = BORVANTA_PRODUCT_ID;
    otherMouse.Initialize(&other, &id);
    EXPECT_FALSE(otherMouse.SyncDevice(&other, SYNC_READ, SECTION_SENSITIVITY));
    CStringArray unread;
    ASSERT_TRUE(otherMouse.GetUnreadProfiles(unread));
    EXPECT_EQ(unread[0], CString(u"Profile"));
    // Changes are made on the unread profile: the profile display switch is flipped and stage 1 is
    // set to 900.
    other.SetShowProfileOsdAll(other.GetShowProfileOsd(nullptr) != 0 ? 0 : 1);
    other.SetStageDpi(1, 900, other.GetProfile(0));
    // The write is accepted and started, but its result is a failure.
    ASSERT_TRUE(otherMouse.SyncDevice(&other, SYNC_WRITE, SECTION_SENSITIVITY));
    for (int i = 0; i < 20000 && otherMouse.IsWriting(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(otherMouse.GetLastWriteResult());
}

// An imported profile whose name cannot be read is not added to the configuration. The client
// deletes it on the device, so the device and the configuration keep the same profiles.
TEST_F(UntrustedCountsTest, ProfileImportWithoutAReadableNameIsUndoneOnTheDevice) {
    CBorvantaConfig config;
    CMouse mouse;
    const WORD id = BORVANTA_PRODUCT_ID;
    mouse.Initialize(&config, &id);
    ASSERT_EQ(config.GetProfileCount(), 1);

    NiceMock<MockProfile> imported;
    EXPECT_CALL(manager, ImportProfile(_, _)).WillOnce(Invoke([&](LPCWSTR, IProfile** out) {
        return Hand(&imported, reinterpret_cast<void**>(out));
    }));
    EXPECT_CALL(imported, GetName(_)).WillRepeatedly(Return(E_FAIL));
    // The device does not keep a profile the configuration never got.
    EXPECT_CALL(manager, DeleteProfile(&imported)).WillOnce(Return(S_OK));
    // The fake never opens the path; only the returned profile is used.
    EXPECT_FALSE(mouse.ImportProfile(CString(u"/nowhere/profile.qmp"), &config));
    EXPECT_EQ(config.GetProfileCount(), 1);
    EXPECT_EQ(imported.refs, 0u);
}

} // namespace

// The reading of the values the service hands out, with a service that lies about sizes.

#include "TrayTestSupport.h"

#include "tray/ServiceValues.h"

#include <cstring>
#include <functional>

using namespace traytest;

namespace {

// Answers every GetProperty through a test-given function; lives on the stack.
class FakeProperties final : public IProfileProperties {
public:
    using Answer = std::function<HRESULT(DWORD id, void* buffer, DWORD* size)>;
    // The answer function gets the id, the buffer and the size pointer, and may change both the
    // buffer and the size it reports.
    explicit FakeProperties(Answer answer) : m_answer(std::move(answer)) {}
    virtual ~FakeProperties() = default;
    // Refuses every interface.
    HRESULT QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // Constant counts with no delete, which fits an object that lives on the stack.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    // capacity records *size as the reader passed it, before the answer rewrites it, so tests can
    // check the buffer size the reader offered.
    HRESULT GetProperty(DWORD id, DWORD, void* buffer, DWORD, DWORD* size) override {
        capacity = *size;
        return m_answer(id, buffer, size);
    }
    HRESULT SetProperty(DWORD, const void*, DWORD, DWORD, DWORD) override { return E_NOTIMPL; }
    DWORD capacity = 0;

private:
    Answer m_answer;
};

} // namespace

// ReadProgram offers 256 bytes, which is 128 characters. The answer fills all 128 without a
// terminator and claims 0x7FFFFFFF bytes, yet only DEVICE_MAX_PROGRAM letters end up in program.
TEST_F(TrayTest, ProgramsAreHeldToTheBufferWhateverSizeTheServiceClaims) {
    // 128 letters with no terminator and a size far past the buffer.
    FakeProperties liar([](DWORD id, void* buffer, DWORD* size) {
        EXPECT_EQ(id, PROFILE_PROP_PROGRAM);
        auto* text = static_cast<WCHAR*>(buffer);
        // Fills exactly what was offered: 256 / 2 = 128 characters.
        for (DWORD i = 0; i < *size / sizeof(WCHAR); ++i) {
            text[i] = u'a';
        }
        *size = 0x7FFFFFFF;
        return S_OK;
    });
    CString program(u"old");
    ASSERT_TRUE(ReadProgram(&liar, program));
    EXPECT_EQ(liar.capacity, 256u);
    EXPECT_EQ(program.view(), std::u16string(DEVICE_MAX_PROGRAM, u'a'));

    // The text ends at its terminator even when the size says more; an odd size is cut to
    // whole characters; size 0 means no program.
    FakeProperties shortText([](DWORD, void* buffer, DWORD* size) {
        // Twelve characters go in, with a terminator after "go.exe". The claimed 200 bytes would
        // be 100 characters, but reading stops at that terminator.
        std::memcpy(buffer, u"go.exe\0junk", 12 * sizeof(WCHAR));
        *size = 200;
        return S_OK;
    });
    ASSERT_TRUE(ReadProgram(&shortText, program));
    EXPECT_EQ(program.view(), u"go.exe");
    FakeProperties odd([](DWORD, void* buffer, DWORD* size) {
        std::memcpy(buffer, u"abcdef", 7 * sizeof(WCHAR));
        *size = 5;
        return S_OK;
    });
    ASSERT_TRUE(ReadProgram(&odd, program));
    EXPECT_EQ(program.view(), u"ab");
    FakeProperties empty([](DWORD, void* buffer, DWORD* size) {
        std::memcpy(buffer, u"ghost", 6 * sizeof(WCHAR));
        *size = 0;
        return S_OK;
    });
    ASSERT_TRUE(ReadProgram(&empty, program));
    EXPECT_TRUE(program.IsEmpty());
    FakeProperties failing([](DWORD, void*, DWORD*) { return E_FAIL; });
    program = u"old";
    // On failure ReadProgram returns false and also clears program, so "old" is not kept.
    EXPECT_FALSE(ReadProgram(&failing, program));
    EXPECT_TRUE(program.IsEmpty());
}

// ReadSwitches asks for 2 bytes, one WORD. From 0xFFFF it keeps only the three switch bits, 0x1,
// 0x2 and 0x4, and it ignores the 64 bytes claimed.
TEST_F(TrayTest, SwitchesAreMaskedAndMissingValuesReadAsOff) {
    _Profile_Setting_ record;
    FakeProperties all([](DWORD id, void* buffer, DWORD* size) {
        EXPECT_EQ(id, PROFILE_PROP_SWITCHES);
        EXPECT_EQ(*size, 2u);
        const WORD bits = 0xFFFF;
        std::memcpy(buffer, &bits, sizeof bits);
        *size = 64; // more than was asked for
        return S_OK;
    });
    ASSERT_TRUE(ReadSwitches(&all, record));
    EXPECT_EQ(record.autoSwitch, 0x1);
    EXPECT_EQ(record.showDpiOsd, 0x2);
    EXPECT_EQ(record.showProfileOsd, 0x4);

    FakeProperties none([](DWORD, void* buffer, DWORD* size) {
        const WORD bits = 0x7;
        std::memcpy(buffer, &bits, sizeof bits);
        *size = 0;
        return S_OK;
    });
    ASSERT_TRUE(ReadSwitches(&none, record));
    EXPECT_EQ(record.autoSwitch + record.showDpiOsd + record.showProfileOsd, 0);

    FakeProperties oneByte([](DWORD, void* buffer, DWORD* size) {
        const WORD bits = 0x0502; // only the first byte was given
        std::memcpy(buffer, &bits, sizeof bits);
        *size = 1;
        return S_OK;
    });
    ASSERT_TRUE(ReadSwitches(&oneByte, record));
    EXPECT_EQ(record.showDpiOsd, 0x2);
    EXPECT_EQ(record.showProfileOsd, 0);

    record.autoSwitch = 1;
    // A failed read returns false and still clears the switches; the auto switch set to 1 just
    // before reads back as 0.
    FakeProperties failing([](DWORD, void*, DWORD*) { return E_ACCESSDENIED; });
    EXPECT_FALSE(ReadSwitches(&failing, record));
    EXPECT_EQ(record.autoSwitch, 0);
}

// TakeServiceText frees each block it is given, also when the HRESULT reports failure, and cuts
// the text to DEVICE_MAX_NAME characters. A failure or a null text leaves out untouched, so its
// length is still the maximum after both, and an empty string succeeds and empties out.
TEST_F(TrayTest, ServiceStringsAreFreedAndBounded) {
    auto make = [](const std::u16string& s) {
        // Copies the terminator too, into a task-memory block that TakeServiceText has to free.
        auto* text = static_cast<WCHAR*>(CoTaskMemAlloc((s.size() + 1) * sizeof(WCHAR)));
        std::memcpy(text, s.c_str(), (s.size() + 1) * sizeof(WCHAR));
        return text;
    };
    CString out(u"before");
    EXPECT_TRUE(TakeServiceText(S_OK, make(std::u16string(400, u'n')), out));
    EXPECT_EQ(out.GetLength(), static_cast<int>(DEVICE_MAX_NAME));
    EXPECT_FALSE(TakeServiceText(E_FAIL, make(u"failed but gave text"), out));
    EXPECT_FALSE(TakeServiceText(S_OK, nullptr, out));
    EXPECT_EQ(out.GetLength(), static_cast<int>(DEVICE_MAX_NAME));
    EXPECT_TRUE(TakeServiceText(S_OK, make(u""), out));
    EXPECT_TRUE(out.IsEmpty());
    // TearDown checks that every block was freed.
}

// Profile and macro files: what is exported imports as the same settings, and files that
// are truncated, damaged, newer or of the other kind are refused without a trace.

#include "ServiceTestSupport.h"

#include "model/MouseText.h"
#include "platform/base/Path.h"
#include "service/ServiceFiles.h"
#include "tests/support/NamedPipe.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <random>

using namespace servicetest;

namespace {

// Adds the macro manager to the service test mouse; as a default member initializer it runs after
// the base class has set up device, which it reads.
struct Mouse : ServiceMouse {
    CComPtr<IMacroManager> macros = Feature<IMacroManager>(device);
};

// Reads the whole file in binary mode so that no line-ending translation changes the bytes; a file
// that cannot be opened yields an empty vector.
std::vector<char> ReadBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Truncates before writing so nothing from an earlier file is left at the end; an empty vector
// leaves an empty file.
void WriteBytes(const std::filesystem::path& p, const std::vector<char>& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

TEST_F(ServiceTest, ExportedProfileImportsAsANewProfileWithTheSameSettings) {
    Mouse m;
    auto active = m.Active();
    ASSERT_EQ(active->SetName(u"Sniper"), S_OK);
    auto dpi = Feature<IDPI>(active);
    // Stages are addressed from 1 here, so SetActiveStage(2) picks the second stage, {800, 1600}.
    const DeviceDpiStage stages[2] = {{400, 400}, {800, 1600}};
    ASSERT_EQ(dpi->SetStages(2, stages), S_OK);
    ASSERT_EQ(dpi->SetActiveStage(2), S_OK);
    auto props = Feature<IProfileProperties>(active);
    WCHAR program[128] = {};
    // 16 bytes are the seven characters of "aim.exe" plus the terminator, two bytes each.
    std::memcpy(program, u"aim.exe", 16);
    // 256 is the byte size of the 128-character buffer.
    ASSERT_EQ(props->SetProperty(PROFILE_PROP_PROGRAM, program, 0, 256, 0), S_OK);

    // A button pointing at a macro: the record survives the trip while the macro exists.
    CComPtr<IMacro> macro;
    ASSERT_EQ(m.macros->CreateMacro(&macro), S_OK);
    GUID macroId{};
    ASSERT_EQ(macro->GetGuid(&macroId), S_OK);
    // The record is for button 6, and its data holds the macro's GUID as 16 raw bytes.
    DeviceButtonAssignment record{1, 6, ASSIGN_MACRO, {}};
    std::memcpy(record.data, &macroId, 16);
    ASSERT_EQ(Feature<IButtonAssignments>(active)->SetAssignments(1, &record), S_OK);

    // The configurator passes backslash paths; the service finds the native file.
    const std::filesystem::path file = m_dir / "sniper.qmp";
    const CString path = FromNativePath(file);
    ASSERT_EQ(active->ExportToFile(path), S_OK);
    ASSERT_TRUE(std::filesystem::exists(file));

    CComPtr<IProfile> imported;
    // An import adds a new profile rather than replacing the exported one, which is why the two
    // GUIDs must differ.
    ASSERT_EQ(m.manager->ImportProfile(path, &imported), S_OK);
    EXPECT_EQ(NameOf(imported), u"Sniper");
    GUID a{};
    GUID b{};
    ASSERT_EQ(active->GetGuid(&a), S_OK);
    ASSERT_EQ(imported->GetGuid(&b), S_OK);
    EXPECT_NE(a, b);
    auto importedDpi = Feature<IDPI>(imported);
    INT count = 0;
    DeviceDpiStage* read = nullptr;
    ASSERT_EQ(importedDpi->GetStages(&count, &read), S_OK);
    ASSERT_EQ(count, 2);
    // The second stage's y value, 1600, shows that the stages came across in order with both axes.
    EXPECT_EQ(read[1].y, 1600);
    // The stage array is returned in task memory that the caller must free.
    CoTaskMemFree(read);
    BYTE buffer[256];
    // size is the buffer's byte capacity passed in; the call reports through it.
    DWORD size = 256;
    ASSERT_EQ(Feature<IProfileProperties>(imported)->GetProperty(PROFILE_PROP_PROGRAM, 0, buffer, 0,
                                                                 &size),
              S_OK);
    // The stored program carries its terminator, so the buffer can be read as a plain string.
    EXPECT_EQ(std::u16string(reinterpret_cast<WCHAR*>(buffer)), u"aim.exe");
    DeviceButtonAssignment records[11];
    INT n = 11;
    // Buffer for 11 records; records[5] is button 6, the one given the macro above.
    ASSERT_EQ(Feature<IButtonAssignments>(imported)->GetAssignments(&n, records), S_OK);
    EXPECT_EQ(records[5].type, ASSIGN_MACRO);

    // Imported where the macro is gone: the record falls back to the button's default.
    ASSERT_EQ(m.macros->DeleteMacro(macro), S_OK);
    CComPtr<IProfile> again;
    ASSERT_EQ(m.manager->ImportProfile(path, &again), S_OK);
    // The count is passed again as the capacity, since the earlier call reported through n.
    n = 11;
    ASSERT_EQ(Feature<IButtonAssignments>(again)->GetAssignments(&n, records), S_OK);
    EXPECT_EQ(records[5].type, ASSIGN_MOUSE);

    // A full device refuses another import.
    CComPtr<IProfile> fourth;
    CComPtr<IProfile> fifth;
    ASSERT_EQ(m.manager->ImportProfile(path, &fourth), S_OK);
    ASSERT_EQ(m.manager->ImportProfile(path, &fifth), S_OK);
    CComPtr<IProfile> sixth;
    EXPECT_LT(m.manager->ImportProfile(path, &sixth), 0);
    EXPECT_EQ(sixth.Get(), nullptr);
}

TEST_F(ServiceTest, ExportedMacroImportsWithItsEvents) {
    Mouse m;
    CComPtr<IMacro> macro;
    ASSERT_EQ(m.macros->CreateMacro(&macro), S_OK);
    ASSERT_EQ(macro->SetName(u"Reload"), S_OK);
    // The block is zero-filled to the size two events need, and the header goes in its first 8
    // bytes.
    std::vector<BYTE> block(MacroEventBlockSize(2), 0);
    // The header's second field is the event count, 2.
    const MacroEventBlockHeader header{0, 2};
    std::memcpy(block.data(), &header, 8);
    // Both events use key code 19 and differ only in their third field.
    const MacroDeviceEvent events[2] = {{DEVICE_MACRO_EVENT_KEY, {19, 0, 0, 0}},
                                        {DEVICE_MACRO_EVENT_KEY, {19, 0, 1, 0}}};
    // The events follow directly after the 8-byte header.
    std::memcpy(block.data() + 8, events, sizeof events);
    ASSERT_EQ(macro->SetEvents(block.data()), S_OK);
    const auto file = m_dir / "reload.qmm";
    ASSERT_EQ(macro->ExportToFile(FromNativePath(file)), S_OK);

    CComPtr<IMacro> imported;
    ASSERT_EQ(m.macros->ImportMacro(FromNativePath(file), &imported), S_OK);
    WCHAR* name = nullptr;
    ASSERT_EQ(imported->GetName(&name), S_OK);
    EXPECT_EQ(std::u16string(name), u"Reload");
    CoTaskMemFree(name);
    BYTE* read = nullptr;
    ASSERT_EQ(imported->GetEvents(&read), S_OK);
    // The whole block is compared, padding included, so the import must bring back the bytes
    // exactly as they were set.
    EXPECT_EQ(std::memcmp(read, block.data(), block.size()), 0);
    CoTaskMemFree(read);

    // A folder that does not exist: a failure and no stray file.
    EXPECT_LT(imported->ExportToFile(FromNativePath(m_dir / "missing" / "x.qmm")), 0);
    EXPECT_FALSE(std::filesystem::exists(m_dir / "missing"));

    // A deleted macro exports nothing.
    ASSERT_EQ(m.macros->DeleteMacro(macro), S_OK);
    // The interface pointer is still held after deletion, but exporting through it must fail and
    // write no file.
    EXPECT_LT(macro->ExportToFile(FromNativePath(m_dir / "gone.qmm")), 0);
    EXPECT_FALSE(std::filesystem::exists(m_dir / "gone.qmm"));
}

TEST_F(ServiceTest, HostileFilesAreRefusedAndChangeNothing) {
    Mouse m;
    const auto profileFile = m_dir / "p.qmp";
    const auto macroFile = m_dir / "m.qmm";
    ASSERT_EQ(m.Active()->ExportToFile(FromNativePath(profileFile)), S_OK);
    CComPtr<IMacro> macro;
    ASSERT_EQ(m.macros->CreateMacro(&macro), S_OK);
    ASSERT_EQ(macro->ExportToFile(FromNativePath(macroFile)), S_OK);
    const auto good = ReadBytes(profileFile);
    // The damaged copies below change bytes at offsets 4 and 10 and at the middle, so the file
    // must be longer than those.
    ASSERT_GT(good.size(), 16u);

    std::vector<std::vector<char>> hostile;
    hostile.push_back({});                                 // empty
    hostile.emplace_back(good.begin(), good.begin() + 10); // truncated header
    hostile.emplace_back(good.begin(), good.end() - 1);    // truncated payload
    auto magic = good;
    // A changed first byte gives the file a wrong magic.
    magic[0] = 'X';
    hostile.push_back(magic);
    auto newer = good;
    newer[4] = 2; // version 2
    hostile.push_back(newer);
    auto flipped = good;
    flipped[good.size() / 2] ^= 0x40; // damaged payload (checksum)
    hostile.push_back(flipped);
    auto longer = good;
    // One trailing byte beyond the encoded length must also be refused.
    longer.push_back(0);
    hostile.push_back(longer);
    // A macro file renamed as a profile must be told apart from one.
    hostile.push_back(ReadBytes(macroFile)); // the other kind

    // A well-formed file (right checksum) whose content is out of range.
    service::ProfileState wild = service::DefaultProfile(u"Wild");
    // 9000 lies above the 5600 that the state generator below treats as the highest stage value.
    wild.stages = {{9000, 9000}};
    // EncodeProfile writes a correct header and checksum, so only the content check can refuse
    // this file.
    const auto wildBytes = service::EncodeProfile(wild);
    hostile.emplace_back(wildBytes.begin(), wildBytes.end());

    for (size_t i = 0; i < hostile.size(); ++i) {
        // Each case gets its own file, hostile0.qmp onwards, so a failure message names which case
        // slipped through.
        const auto file = m_dir / ("hostile" + std::to_string(i) + ".qmp");
        WriteBytes(file, hostile[i]);
        // The out pointer starts non-null so the test sees the import clear it on failure.
        IProfile* p = reinterpret_cast<IProfile*>(1);
        EXPECT_LT(m.manager->ImportProfile(FromNativePath(file), &p), 0) << "file " << i;
        EXPECT_EQ(p, nullptr);
    }
    IMacro* mm = reinterpret_cast<IMacro*>(1);
    // The valid profile file must be refused by the macro import as well.
    EXPECT_LT(m.macros->ImportMacro(FromNativePath(profileFile), &mm), 0);
    EXPECT_EQ(mm, nullptr);
    EXPECT_LT(m.macros->ImportMacro(FromNativePath(m_dir / "missing.qmm"), &mm), 0);
    UINT profiles = 0;
    UINT macros = 0;
    ASSERT_EQ(m.manager->GetProfileCount(&profiles), S_OK);
    ASSERT_EQ(m.macros->GetMacroCount(&macros), S_OK);
    // Only the exported profile and the macro created above remain: no refused file added
    // anything.
    EXPECT_EQ(profiles, 1u);
    EXPECT_EQ(macros, 1u);
}

TEST_F(ServiceTest, ANamedPipeOrAFolderIsRefusedAsADamagedFileWithoutWaiting) {
    Mouse m;
    // A pipe with no writer would block a plain open, so the import must detect it without
    // reading.
    testsupport::NamedPipe pipe(m_dir / "pipe.qmp");
    ASSERT_TRUE(pipe.Made());
    std::filesystem::create_directories(m_dir / "folder.qmm");
    HRESULT profileResult = S_OK;
    HRESULT macroResult = S_OK;
    IProfile* p = nullptr;
    IMacro* mm = nullptr;
    // Both imports run inside the check that the pipe is never opened for writing, so either one
    // blocking fails the test.
    EXPECT_TRUE(pipe.ReturnsWithoutAWriter([&] {
        profileResult = m.manager->ImportProfile(FromNativePath(pipe.Path()), &p);
        macroResult = m.macros->ImportMacro(FromNativePath(pipe.Path()), &mm);
    }));
    EXPECT_EQ(profileResult, service::E_BAD_FILE);
    EXPECT_EQ(macroResult, service::E_BAD_FILE);
    // A folder named like a macro file counts as a damaged file, not as a missing one.
    EXPECT_EQ(m.macros->ImportMacro(FromNativePath(m_dir / "folder.qmm"), &mm),
              service::E_BAD_FILE);
    // Only what is not there at all is told apart.
    EXPECT_EQ(m.macros->ImportMacro(FromNativePath(m_dir / "missing.qmm"), &mm),
              service::E_NOT_FOUND);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(mm, nullptr);
    UINT profiles = 0;
    ASSERT_EQ(m.manager->GetProfileCount(&profiles), S_OK);
    EXPECT_EQ(profiles, 1u);
}

TEST_F(ServiceTest, ImportsAreHeldToWhatTheDeviceCanHold) {
    Mouse m;
    // Well-formed files (right checksums) carrying what the device cannot hold.
    std::vector<service::ProfileState> profiles;
    // Indices 0 to 8 are these nine names, 9 and 10 the two programs, and 11 and 12 the two key
    // buttons; the expected result below follows that split.
    for (const std::u16string& name :
         {std::u16string(u"Lone \xD800 high"), std::u16string(u"Lone \xDC00 low"),
          std::u16string(u"Ends high \xD83D"), std::u16string(u"No\xFFFE character"),
          std::u16string(u"\xFFFF"), std::u16string(u"\x1B\x07\x0A\x09"),
          std::u16string(u"\x85\x9B\x7F"),
          std::u16string(u"Game\x202E"
                         u"exe.txt"),
          std::u16string(u"Isolated \x2067name\x2069")}) {
        profiles.push_back(service::DefaultProfile(name));
    }
    for (const std::u16string& program :
         {std::u16string(u"game\xDFFF.exe"), std::u16string(u"game\x202E"
                                                            u"exe.txt")}) {
        service::ProfileState badProgram = service::DefaultProfile(u"Program");
        badProgram.program = program;
        profiles.push_back(badProgram);
    }
    // A key button with a scan code no key has, and one with modifier bits the device lacks.
    for (const auto& [scan, modifiers] :
         {std::pair<WORD, DWORD>{0xFFFF, 0}, std::pair<WORD, DWORD>{0x1E, 0x10000000}}) {
        service::ProfileState key = service::DefaultProfile(u"Key");
        key.buttons[3].type = ASSIGN_KEY;
        // The data is cleared first, then the scan code fills bytes 0 and 1 and the modifiers
        // bytes 2 to 5.
        std::memset(key.buttons[3].data, 0, sizeof key.buttons[3].data);
        std::memcpy(key.buttons[3].data, &scan, 2);
        std::memcpy(key.buttons[3].data + 2, &modifiers, 4);
        profiles.push_back(key);
    }
    for (size_t i = 0; i < profiles.size(); ++i) {
        const auto file = m_dir / ("refused" + std::to_string(i) + ".qmp");
        const auto bytes = service::EncodeProfile(profiles[i]);
        WriteBytes(file, std::vector<char>(bytes.begin(), bytes.end()));
        IProfile* p = reinterpret_cast<IProfile*>(1);
        // A name or program the device cannot hold is refused with the reason; the rest as
        // damaged files.
        const HRESULT expected =
            i < 9    ? FileNameRefused(static_cast<int>(CheckMouseName(profiles[i].name)))
            : i < 11 ? FileProgramRefused(static_cast<int>(CheckMouseProgram(profiles[i].program)))
                     : service::E_BAD_FILE;
        EXPECT_EQ(m.manager->ImportProfile(FromNativePath(file), &p), expected) << "profile " << i;
        EXPECT_EQ(p, nullptr);
    }
    // A macro whose name ends in a lone high surrogate, with a single delay event so the name is
    // the only problem.
    service::MacroState macro;
    macro.name = u"Macro \xDBFF";
    macro.events.push_back({DEVICE_MACRO_EVENT_DELAY, {}});
    {
        const auto bytes = service::EncodeMacro(macro);
        WriteBytes(m_dir / "refused.qmm", std::vector<char>(bytes.begin(), bytes.end()));
        IMacro* mm = reinterpret_cast<IMacro*>(1);
        EXPECT_EQ(m.macros->ImportMacro(FromNativePath(m_dir / "refused.qmm"), &mm),
                  FileNameRefused(static_cast<int>(MouseTextProblem::BrokenCharacter)));
        EXPECT_EQ(mm, nullptr);
    }
    UINT count = 0;
    // One profile is present, the one the device starts with, and no macro, since this test
    // created none and every import was refused.
    ASSERT_EQ(m.manager->GetProfileCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    ASSERT_EQ(m.macros->GetMacroCount(&count), S_OK);
    EXPECT_EQ(count, 0u);
    // Names, and a bound program holding a direction mark, are refused the same way when set
    // directly; the profile keeps what it had.
    EXPECT_EQ(m.Active()->SetName(u"\xD800"), E_INVALIDARG);
    EXPECT_EQ(m.Active()->SetName(u"Ab\x202E"
                                  u"cd"),
              E_INVALIDARG);
    auto props = Feature<IProfileProperties>(m.Active());
    WCHAR reversed[128] = u"run\x2066me.exe";
    EXPECT_EQ(props->SetProperty(PROFILE_PROP_PROGRAM, reversed, 0, 256, 0), E_INVALIDARG);
    // Right-to-left letters with no direction mark are accepted as a program.
    WCHAR plain[128] = u"\x05E9\x05DC.exe";
    EXPECT_EQ(props->SetProperty(PROFILE_PROP_PROGRAM, plain, 0, 256, 0), S_OK);

    // What the device holds still imports: characters beyond the first plane in their pairs,
    // control characters among visible ones, a right-to-left name and program, a key of its
    // byte range, a stage button beyond the three stages left in use (the device holds it so
    // once its stages were lowered).
    service::ProfileState fine =
        service::DefaultProfile(u"G clef \xD834\xDD1E \x1B[1m \x05E9\x05DC");
    fine.buttons[3].type = ASSIGN_KEY;
    std::memset(fine.buttons[3].data, 0, sizeof fine.buttons[3].data);
    // 0xF1 is within the byte range of scan codes, and 0x0F000000 is 15 shifted into the top byte,
    // the highest modifiers value the generator below uses.
    const WORD scan = 0xF1;
    const DWORD modifiers = 0x0F000000;
    std::memcpy(fine.buttons[3].data, &scan, 2);
    std::memcpy(fine.buttons[3].data + 2, &modifiers, 4);
    fine.program = u"\x05E9\x05DC.exe";
    // Only three stages are kept, with the first active.
    fine.stages.resize(3);
    fine.activeStage = 1;
    fine.buttons[5].type = ASSIGN_STAGE;
    const INT three = 3;
    // Stage index 4, counted from 0, names the fifth stage, beyond the three that are left.
    const INT fifth = 4;
    std::memcpy(fine.buttons[5].data, &three, 4);
    std::memcpy(fine.buttons[5].data + 4, &fifth, 4);
    const auto bytes = service::EncodeProfile(fine);
    WriteBytes(m_dir / "fine.qmp", std::vector<char>(bytes.begin(), bytes.end()));
    CComPtr<IProfile> imported;
    ASSERT_EQ(m.manager->ImportProfile(FromNativePath(m_dir / "fine.qmp"), &imported), S_OK);
    // The name, with its surrogate pair and control character, comes back unchanged.
    EXPECT_EQ(NameOf(imported), fine.name);
}

namespace {

// A small generator of the states the service accepts through its own interfaces: names and
// programs of whole characters (pairs, right-to-left letters, control characters among visible
// ones), every switch, stage and light setting, every kind of button record (also a stage
// button beyond the stages left after they were lowered), and macros of every event kind.
class StateGenerator {
public:
    // A fixed seed gives a fixed sequence, so each seed reproduces the same profile and macro.
    explicit StateGenerator(unsigned seed) : m_rng(seed) {}

    // Both bounds are inclusive.
    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_rng); }

    // Builds text only from whole pieces, so a surrogate pair is never split; the length is drawn
    // from 0 to most.
    std::u16string Text(size_t most) {
        static const std::u16string_view kPieces[] = {u"a",
                                                      u"Zz",
                                                      u"9",
                                                      u" ",
                                                      u"\x00E9",
                                                      u"\x05E9\x05DC",
                                                      u"\xD834\xDD1E",
                                                      u"\x1B",
                                                      u"\\",
                                                      u"\"",
                                                      u"\x4E2D\x6587",
                                                      u"\xFF1A",
                                                      u"-_"};
        std::u16string text;
        const size_t length = static_cast<size_t>(Pick(0, static_cast<int>(most)));
        while (text.size() < length) {
            const auto piece =
                kPieces[static_cast<size_t>(Pick(0, static_cast<int>(std::size(kPieces)) - 1))];
            // The loop stops before a piece would pass most, so the text can end shorter than the
            // drawn length; with most at 1 and "Zz" drawn first, the result is empty.
            if (text.size() + piece.size() > most) {
                break;
            }
            text += piece;
        }
        // A name of control characters alone shows nothing: the service refuses it.
        if (!text.empty() && text.find_first_not_of(u"\x1B") == std::u16string::npos) {
            text += u'x';
        }
        return text;
    }

    // Each value is a multiple of 100 from 100 to 5600.
    std::vector<DeviceDpiStage> Stages(int count) {
        std::vector<DeviceDpiStage> stages;
        for (int i = 0; i < count; ++i) {
            stages.push_back({Pick(1, 56) * 100, Pick(1, 56) * 100});
        }
        return stages;
    }

    // Seven kinds are drawn evenly; case 0 leaves type 0 with all-zero data.
    DeviceButtonAssignment Button(INT number, const GUID& macro, const GUID& profile) {
        DeviceButtonAssignment r{1, number, 0, {}};
        auto put = [&r](size_t at, const void* value, size_t size) {
            std::memcpy(r.data + at, value, size);
        };
        switch (Pick(0, 6)) {
        case 0:
            break; // none
        case 1: {
            r.type = ASSIGN_MOUSE;
            // Mouse button codes 0 to 11 go in the first four bytes.
            const INT code = Pick(0, 11);
            put(0, &code, 4);
            break;
        }
        case 2:
            r.type = ASSIGN_MACRO;
            put(0, &macro, 16);
            break;
        case 3: {
            r.type = ASSIGN_PROFILE;
            // Sub-kinds 1 to 3; only sub-kind 3 carries a profile GUID, at offset 4.
            const INT sub = Pick(1, 3);
            put(0, &sub, 4);
            if (sub == 3) {
                put(4, &profile, 16);
            }
            break;
        }
        case 4: {
            r.type = ASSIGN_STAGE;
            const INT three = 3;
            // Any stage up to the full capacity, including ones beyond the stages that remain
            // after the test lowers them.
            const INT stage = Pick(0, DEVICE_STAGE_CAPACITY - 1);
            put(0, &three, 4);
            put(4, &stage, 4);
            break;
        }
        case 5: {
            r.type = ASSIGN_KEY;
            const WORD scan = static_cast<WORD>(Pick(0, 0xFF));
            // Modifier values 0 to 15 sit in the top byte, so the highest is 0x0F000000.
            const DWORD modifiers = static_cast<DWORD>(Pick(0, 15)) << 24;
            put(0, &scan, 2);
            put(2, &modifiers, 4);
            break;
        }
        default:
            r.type = ASSIGN_ADVANCED;
            break;
        }
        return r;
    }

    std::vector<BYTE> Events() {
        // From 0 to 40 events; an empty macro is included.
        const INT count = Pick(0, 40);
        // Built by appending (the optimiser warns of a copy into a fresh vector's buffer).
        std::vector<BYTE> block;
        auto append = [&block](const void* bytes, size_t size) {
            const auto* first = static_cast<const BYTE*>(bytes);
            block.insert(block.end(), first, first + size);
        };
        // The header's second field holds the event count.
        const MacroEventBlockHeader header{0, count};
        append(&header, sizeof header);
        for (INT i = 0; i < count; ++i) {
            // Kinds are drawn from 0 up to DEVICE_MACRO_EVENT_DELAY.
            MacroDeviceEvent e{Pick(0, DEVICE_MACRO_EVENT_DELAY), {}};
            // A delay takes any non-negative INT, a mouse event a single bit from 1 to 512, and
            // every other kind a value from 0 to 0x3FFFF.
            const INT value =
                e.kind == DEVICE_MACRO_EVENT_DELAY
                    ? Pick(0, 0x7FFFFFFF)
                    : (e.kind == DEVICE_MACRO_EVENT_MOUSE ? 1 << Pick(0, 9) : Pick(0, 0x3FFFF));
            std::memcpy(e.data, &value, 4);
            append(&e, sizeof e);
        }
        // The block is brought to the size the service expects for count events, with any added
        // bytes zero.
        block.resize(MacroEventBlockSize(count), 0);
        return block;
    }

private:
    std::mt19937 m_rng;
};

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros cannot be used in a function that
// returns a value; on failure the result is null and the caller checks it.
CComPtr<IProfile> ImportedFrom(IProfileManager* manager, const std::filesystem::path& file) {
    CComPtr<IProfile> imported;
    EXPECT_EQ(manager->ImportProfile(FromNativePath(file), &imported), S_OK) << file;
    return imported;
}

} // namespace

TEST_F(ServiceTest, EveryStateTheServiceHoldsExportsAndImportsAsTheMouseHoldsIt) {
    Mouse m;
    GUID firstProfile{};
    ASSERT_EQ(m.Active()->GetGuid(&firstProfile), S_OK);
    // This macro stays alive for the whole test so that macro buttons refer to a macro that exists
    // when imported.
    CComPtr<IMacro> target;
    ASSERT_EQ(m.macros->CreateMacro(&target), S_OK);
    GUID macroId{};
    ASSERT_EQ(target->GetGuid(&macroId), S_OK);

    // 24 seeds, each building one profile and one macro, both removed again before the next seed.
    for (unsigned seed = 1; seed <= 24; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        StateGenerator gen(seed);
        CComPtr<IProfile> profile;
        ASSERT_EQ(m.manager->CreateProfile(&profile), S_OK);
        // Seeds 6, 12, 18 and 24 allow names up to the full device length; the others up to 24
        // characters.
        ASSERT_EQ(profile->SetName(gen.Text(seed % 6 == 0 ? DEVICE_MAX_NAME : 24).c_str()), S_OK);
        auto props = Feature<IProfileProperties>(profile);
        // One extra character for the terminator; sizeof program gives the size in bytes.
        WCHAR program[DEVICE_MAX_PROGRAM + 1] = {};
        const std::u16string programText = gen.Text(seed % 5 == 0 ? DEVICE_MAX_PROGRAM : 20);
        std::copy(programText.begin(), programText.end(), program);
        ASSERT_EQ(props->SetProperty(PROFILE_PROP_PROGRAM, program, 0, sizeof program, 0), S_OK);
        for (const WORD bit :
             {PROFILE_SWITCH_AUTO, PROFILE_SWITCH_DPI_OSD, PROFILE_SWITCH_NAME_OSD}) {
            // Each switch is set on or off separately by its bit.
            const ProfileSwitchWrite write{bit, static_cast<WORD>(gen.Pick(0, 1))};
            ASSERT_EQ(props->SetProperty(PROFILE_PROP_SWITCHES, &write, 0, sizeof write, 0), S_OK);
        }
        auto dpi = Feature<IDPI>(profile);
        // Every stage is filled first so that a stage button pointing at any stage is accepted
        // when set; the stages are lowered afterwards.
        const auto stages = gen.Stages(DEVICE_STAGE_CAPACITY);
        ASSERT_EQ(dpi->SetStages(DEVICE_STAGE_CAPACITY, stages.data()), S_OK);
        std::array<DeviceButtonAssignment, DEVICE_BUTTON_COUNT> buttons{};
        for (INT b = 1; b <= DEVICE_BUTTON_COUNT; ++b) {
            buttons[static_cast<size_t>(b - 1)] = gen.Button(b, macroId, firstProfile);
        }
        // Every other profile has button 6 choose the last stage before the stages are lowered.
        if (seed % 2 == 0) {
            const INT three = 3;
            const INT last = DEVICE_STAGE_CAPACITY - 1;
            // buttons[5] is button 6.
            buttons[5] = DeviceButtonAssignment{1, 6, ASSIGN_STAGE, {}};
            std::memcpy(buttons[5].data, &three, 4);
            std::memcpy(buttons[5].data + 4, &last, 4);
        }
        ASSERT_EQ(Feature<IButtonAssignments>(profile)->SetAssignments(DEVICE_BUTTON_COUNT,
                                                                       buttons.data()),
                  S_OK);
        // From 1 stage up to the full capacity, replacing the stages set before the buttons.
        const INT count = gen.Pick(1, DEVICE_STAGE_CAPACITY);
        ASSERT_EQ(dpi->SetStages(count, gen.Stages(count).data()), S_OK);
        // The active stage is counted from 1 and lies within the new stages.
        ASSERT_EQ(dpi->SetActiveStage(gen.Pick(1, count)), S_OK);
        if (gen.Pick(0, 1) == 1) {
            ASSERT_EQ(dpi->SetDpi(gen.Pick(1, 56) * 100, gen.Pick(1, 56) * 100), S_OK);
        }
        auto lights = Feature<ILightCollection>(profile);
        // Both lights, indices 0 and 1, get an on/off state and a random colour.
        for (UINT i = 0; i < 2; ++i) {
            CComPtr<ILight> light;
            ASSERT_EQ(lights->GetItem(i, &light), S_OK);
            ASSERT_EQ(gen.Pick(0, 1) == 1 ? light->TurnOn() : light->TurnOff(), S_OK);
            CComPtr<ILightColor> color;
            ASSERT_EQ(light.QueryInterface(&color), S_OK);
            // Any 24-bit colour.
            ASSERT_EQ(color->SetColor(static_cast<COLORREF>(gen.Pick(0, 0xFFFFFF))), S_OK);
        }

        // Exported, imported and exported again: the second file holds what the first does,
        // so the imported profile holds every setting the mouse held.
        const auto first = m_dir / ("state" + std::to_string(seed) + ".qmp");
        const auto second = m_dir / ("again" + std::to_string(seed) + ".qmp");
        ASSERT_EQ(profile->ExportToFile(FromNativePath(first)), S_OK);
        const CComPtr<IProfile> imported = ImportedFrom(m.manager, first);
        ASSERT_TRUE(imported);
        ASSERT_EQ(imported->ExportToFile(FromNativePath(second)), S_OK);
        // The two files are compared byte by byte, so any setting lost or changed in import shows
        // as a difference.
        EXPECT_EQ(ReadBytes(first), ReadBytes(second));
        // Both profiles are deleted so that the five-profile limit shown above is not reached over
        // the seeds.
        ASSERT_EQ(m.manager->DeleteProfile(imported), S_OK);
        ASSERT_EQ(m.manager->DeleteProfile(profile), S_OK);

        CComPtr<IMacro> macro;
        ASSERT_EQ(m.macros->CreateMacro(&macro), S_OK);
        // Seeds 7, 14 and 21 allow macro names up to the full device length.
        ASSERT_EQ(macro->SetName(gen.Text(seed % 7 == 0 ? DEVICE_MAX_NAME : 16).c_str()), S_OK);
        ASSERT_EQ(macro->SetEvents(gen.Events().data()), S_OK);
        const auto macroFile = m_dir / ("macro" + std::to_string(seed) + ".qmm");
        const auto macroAgain = m_dir / ("macro-again" + std::to_string(seed) + ".qmm");
        ASSERT_EQ(macro->ExportToFile(FromNativePath(macroFile)), S_OK);
        CComPtr<IMacro> importedMacro;
        ASSERT_EQ(m.macros->ImportMacro(FromNativePath(macroFile), &importedMacro), S_OK);
        ASSERT_EQ(importedMacro->ExportToFile(FromNativePath(macroAgain)), S_OK);
        // As with the profile, the macro file written after import must match the first byte for
        // byte.
        EXPECT_EQ(ReadBytes(macroFile), ReadBytes(macroAgain));
        // Both macros are deleted so the macro count does not grow across seeds.
        ASSERT_EQ(m.macros->DeleteMacro(importedMacro), S_OK);
        ASSERT_EQ(m.macros->DeleteMacro(macro), S_OK);
    }
}

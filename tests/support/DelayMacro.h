#pragma once
// A macro stored on the mouse by a client of the service other than the one under test, as
// another program makes one: delays only, the first firstMs long, each next one firstMs longer.

#include "device/DeviceServiceApi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace testsupport {

inline GUID StoreDelayMacro(IMacroManager* manager, const WCHAR* name, int delays, INT firstMs) {
    CComPtr<IMacro> macro;
    EXPECT_EQ(manager->CreateMacro(&macro), S_OK);
    GUID guid{};
    if (!macro) {
        return guid;
    }
    // Appended piece by piece (copying into a block sized ahead made the optimiser warn of a
    // null block).
    std::vector<BYTE> block;
    block.reserve(MacroEventBlockSize(delays));
    const auto append = [&block](const auto& part) {
        const auto* bytes = reinterpret_cast<const BYTE*>(&part);
        block.insert(block.end(), bytes, bytes + sizeof part);
    };
    append(MacroEventBlockHeader{0, delays});
    for (int i = 0; i < delays; ++i) {
        MacroDeviceEvent delay{DEVICE_MACRO_EVENT_DELAY, {}};
        const INT ms = firstMs * (i + 1);
        std::memcpy(delay.data, &ms, sizeof ms);
        append(delay);
    }
    block.resize(MacroEventBlockSize(delays), 0);
    EXPECT_EQ(macro->SetEvents(block.data()), S_OK);
    EXPECT_EQ(macro->SetName(name), S_OK);
    macro->GetGuid(&guid);
    return guid;
}

} // namespace testsupport

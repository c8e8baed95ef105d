// The factory settings: a new mouse holds the product's factory settings, and the
// configurator's "restore defaults" writes back exactly what the mouse held when it was new.

#include "DeviceTestSupport.h"

#include "platform/base/Path.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace devicetest {
namespace {

class FactorySettingsTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        SetExeFolder(m_dir);
    }
};

// Every setting that the factory settings decide, read straight from the mouse: the
// device-wide options and the first profile's switches, sensitivity, stages, lights and
// buttons, each by name with its value as text. (The program a profile is bound to is the
// user's, never a factory setting.)
using Settings = std::map<std::string, std::string>;

void Put(Settings& s, const std::string& name, INT value) {
    s[name] = std::to_string(value);
}

Settings ReadMouse() {
    Settings s;
    Direct direct;
    INT rate = 0;
    BOOL accelerationOn = FALSE;
    INT level = 0;
    auto acceleration = direct.Feature<IAcceleration>();
    EXPECT_EQ(direct.Feature<IPollingRate>()->Get(&rate), S_OK);
    EXPECT_EQ(acceleration->IsEnabled(&accelerationOn), S_OK);
    EXPECT_EQ(acceleration->GetLevel(&level), S_OK);
    Put(s, "polling rate", rate);
    Put(s, "acceleration on", accelerationOn);
    Put(s, "acceleration level", level);

    CComPtr<IProfile> profile = direct.Profile(0);
    WORD switches = 0;
    DWORD size = sizeof switches;
    EXPECT_EQ(Direct::Feature<IProfileProperties>(profile)->GetProperty(PROFILE_PROP_SWITCHES, 0,
                                                                        &switches, 0, &size),
              S_OK);
    Put(s, "switch: sensitivity display", (switches & PROFILE_SWITCH_DPI_OSD) ? 1 : 0);
    Put(s, "switch: profile name display", (switches & PROFILE_SWITCH_NAME_OSD) ? 1 : 0);

    auto dpi = Direct::Feature<IDPI>(profile);
    INT x = 0;
    INT y = 0;
    INT active = 0;
    EXPECT_EQ(dpi->GetDpi(&x, &y), S_OK);
    EXPECT_EQ(dpi->GetActiveStage(&active), S_OK);
    Put(s, "sensitivity x", x);
    Put(s, "sensitivity y", y);
    Put(s, "active stage", active);
    INT count = 0;
    DeviceDpiStage* stages = nullptr;
    EXPECT_EQ(dpi->GetStages(&count, &stages), S_OK);
    Put(s, "stage count", count);
    for (INT i = 0; i < count; ++i) {
        Put(s, "stage " + std::to_string(i + 1) + " x", stages[i].x);
        Put(s, "stage " + std::to_string(i + 1) + " y", stages[i].y);
    }
    CoTaskMemFree(stages);

    auto lights = Direct::Feature<ILightCollection>(profile);
    for (UINT i = 0; i < 2; ++i) {
        CComPtr<ILight> light;
        EXPECT_EQ(lights->GetItem(i, &light), S_OK);
        INT kind = 0;
        BOOL on = FALSE;
        COLORREF colour = 0;
        CComPtr<ILightColor> colourOf;
        EXPECT_EQ(light->GetKind(&kind), S_OK);
        EXPECT_EQ(light->IsOn(&on), S_OK);
        EXPECT_EQ(light->QueryInterface(IID_ILightColor, reinterpret_cast<void**>(&colourOf)),
                  S_OK);
        EXPECT_EQ(colourOf->GetColor(&colour), S_OK);
        const std::string name = kind == LIGHT_KIND_SCROLL ? "scroll light" : "logo light";
        Put(s, name + " on", on);
        Put(s, name + " colour", static_cast<INT>(colour));
    }

    // A button's record whole: its type and the five words of its data.
    DeviceButtonAssignment records[DEVICE_BUTTON_COUNT] = {};
    INT read = DEVICE_BUTTON_COUNT;
    EXPECT_EQ(Direct::Feature<IButtonAssignments>(profile)->GetAssignments(&read, records), S_OK);
    for (INT i = 0; i < read; ++i) {
        std::string record = "type " + std::to_string(records[i].type) + ", data";
        for (size_t at = 0; at < sizeof records[i].data; at += 4) {
            INT word = 0;
            std::memcpy(&word, records[i].data + at, 4);
            record.append(" ").append(std::to_string(word));
        }
        s[std::string("button ").append(std::to_string(records[i].button))] = record;
    }
    return s;
}

// The settings that `changed` holds at the same value as `factory` (a setting `changed` does
// not have counts as changed).
std::vector<std::string> Unchanged(const Settings& changed, const Settings& factory) {
    std::vector<std::string> same;
    for (const auto& [name, value] : factory) {
        const auto it = changed.find(name);
        if (it != changed.end() && it->second == value) {
            same.push_back(name);
        }
    }
    return same;
}

// The settings in which `now` and `factory` differ, each with both values.
std::vector<std::string> Differences(const Settings& now, const Settings& factory) {
    std::map<std::string, std::pair<std::string, std::string>> both;
    for (const auto& [name, value] : now) {
        both[name] = {value, "none"};
    }
    for (const auto& [name, value] : factory) {
        both.try_emplace(name, "none", value).first->second.second = value;
    }
    std::vector<std::string> differences;
    for (const auto& [name, values] : both) {
        if (values.first != values.second) {
            differences.push_back(name + ": " + values.first + ", factory " + values.second);
        }
    }
    return differences;
}

// A new mouse holds the product's factory settings, of the whole mouse and of its profile;
// the configurator changes every one of them, restores the factory settings and writes:
// the mouse is again as it was made, setting for setting.
TEST_F(FactorySettingsTest, ANewMouseHoldsWhatRestoreDefaultsWrites) {
    const Settings factory = ReadMouse();
    ASSERT_EQ(factory.at("stage count"), "5");
    CBorvantaConfig config;
    CMouse mouse;
    OpenAndRead(mouse, config);
    IMouseProfile* p = config.GetActiveProfile();
    ASSERT_NE(p, nullptr);

    // Everything else: fewer stages with other values, one with its own X and Y, another
    // active stage and sensitivity, both lights off in other colours, both displays off,
    // every button another function, the other rate and acceleration.
    config.SetStageCount(3, p);
    config.SetStageDpi(1, 400, p);
    config.SetStageSeparateXY(2, 1, p);
    config.SetStageDpiX(2, 2000, p);
    config.SetStageDpiY(2, 1000, p);
    config.SetStageDpi(3, 3000, p);
    config.SetActiveStage(1, p);
    config.SetDpi(400, p);
    config.SetScrollLightOn(0, p);
    config.SetLogoLightOn(0, p);
    config.SetScrollLightColor(RGB(1, 2, 3), p);
    config.SetLogoLightColor(RGB(4, 5, 6), p);
    config.SetShowDpiOsd(0, p);
    config.SetShowProfileOsdAll(0);
    for (ButtonId button = 1; button <= 9; ++button) {
        config.SetButtonAssignment(button, ButtonAssignment::Of(ASSIGNMENT_DOUBLE_CLICK), p);
    }
    config.SetButtonAssignment(10, ButtonAssignment::Of(ASSIGNMENT_SCROLL_DOWN), p);
    config.SetButtonAssignment(11, ButtonAssignment::Of(ASSIGNMENT_SCROLL_UP), p);
    config.SetPollingRate(0, nullptr);
    config.SetAcceleration(9, nullptr);
    config.SetAccelerationEnabled(1, nullptr);
    ASSERT_TRUE(WriteAndWait(mouse, config, SECTION_ALL));
    EXPECT_EQ(Unchanged(ReadMouse(), factory), std::vector<std::string>{})
        << "the changes did not all reach the mouse";

    // Lighting > Restore Defaults > OK does this; Apply writes every section.
    config.SetDefaults(nullptr);
    ASSERT_TRUE(WriteAndWait(mouse, config, SECTION_ALL));
    EXPECT_EQ(Differences(ReadMouse(), factory), std::vector<std::string>{});
}

} // namespace
} // namespace devicetest

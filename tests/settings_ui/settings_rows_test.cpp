// The settings row model, its cells and footers.
#include <gtest/gtest.h>

#include "settings_ui/section_footer_view.h"
#include "settings_ui/setting_option.h"
#include "settings_ui/settings_cell.h"
#include "support/test_world.h"

namespace melvo {
namespace {

// Each case builds a row, derives its cell reuse id and reads the type back out of that id, so
// cells are reused only among rows of the same kind and state. The state part is either Disabled,
// with NoOffline added when the row is not usable offline, or Highlighted.
TEST(SettingsRowModel, ReuseIdsNameTypeThenStateAndTypeComesBackFromTheId) {
  struct Case {
    std::int32_t type;
    bool stacked;
    bool available;
    bool offline;
    bool highlighted;
    const char* id;
    // The type parsed from the id, which differs from the row's own type when the id carries no
    // type part: type 7 gives plain "SettingsInline" and comes back as 0.
    std::int32_t typeBack;
  };
  const Case cases[] = {
      {1, true, false, false, false, "SettingsStacked-Switch-Disabled-NoOffline", 1},
      {1, true, true, false, true, "SettingsStacked-Switch-Highlighted", 1},
      // A disabled row is never drawn highlighted.
      {1, true, false, true, true, "SettingsStacked-Switch-Disabled", 1},
      {0, false, true, false, false, "SettingsInline", 0},
      {0, false, false, false, false, "SettingsInline-Disabled-NoOffline", 0},
      {2, false, true, false, false, "SettingsInline-Button", 2},
      {3, false, true, false, true, "SettingsInline-Options-Highlighted", 3},
      {4, false, true, false, false, "SettingsInline-Options-Subtitle", 4},
      {7, false, true, false, false, "SettingsInline", 0},
      {10, false, true, false, false, "SettingsInline-SubviewOption", 10},
      {20, true, true, false, false, "SettingsStacked-SubviewField", 20},
  };
  for (const auto& c : cases) {
    SettingOption option;
    option.type = c.type;
    option.displayStacked = c.stacked;
    option.isAvailable = c.available;
    option.availableOffline = c.offline;
    option.displayHighlighted = c.highlighted;
    // The style has to agree with the stacked flag, since the expected ids pair Subtitle with
    // "SettingsStacked" and Value1 with "SettingsInline".
    const auto style = c.stacked ? platform::TableViewCellStyle::Subtitle : platform::TableViewCellStyle::Value1;
    const std::string id = SettingsCell::reuseIdFor(&option, style);
    EXPECT_EQ(id, c.id);
    EXPECT_EQ(SettingsCell::getTypeFromReuseId(id), c.typeBack) << id;
  }
}

TEST(SettingsRowModel, GetItemGivesADefaultRowForAnythingMissing) {
  SettingsSections sections(1);
  for (int i = 0; i < 3; ++i) {
    auto option = SettingOption::make();
    option->title = "Row " + std::to_string(i);
    // Every real row has an action, so the missing action checked below shows that a default row
    // came back and not one of these.
    option->action = [](const std::string&) {};
    sections[0].contents.push_back(option);
  }
  sections.emplace_back();  // an empty section
  // An index can be in range and still hold a null row; callers get a default row for it too.
  sections[1].contents.push_back(nullptr);
  EXPECT_EQ(settings_sections::getItem(platform::IndexPath::forRow(2, 0), sections)->title, "Row 2");
  // In order: a row past the end, a negative row, the null entry in section 1 and a section that
  // does not exist.
  for (const auto& at : {platform::IndexPath::forRow(5, 0), platform::IndexPath::forRow(-1, 0),
                         platform::IndexPath::forRow(0, 1), platform::IndexPath::forRow(0, 7)}) {
    auto found = settings_sections::getItem(at, sections);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->title, "");
    EXPECT_EQ(found->type, 0);
    EXPECT_FALSE(found->action);
  }
  EXPECT_EQ(settings_sections::getItem(platform::IndexPath::forRow(0, 0), {})->title, "");
}

}  // namespace
}  // namespace melvo

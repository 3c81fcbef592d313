#pragma once
// The settings row model: `SettingOption` (one row: its kind, texts, flags and what a tap
// does) and `SettingsSection` (a group of rows with its header and footer texts). The root
// screen and every sub-screen build their tables from these; an opener of a sub-screen keeps
// the row objects it handed in and reads their state back after each change, so rows are
// shared (SettingOptionPtr). Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/value.h"
#include "platform/ui/index_path.h"

namespace melvo {

// `SettingOptionType` codes (5 to 9 draw like a plain row).
namespace SettingOptionType {
inline constexpr std::int32_t Plain = 0;
inline constexpr std::int32_t Switch = 1;
inline constexpr std::int32_t Button = 2;
inline constexpr std::int32_t Options = 3;
inline constexpr std::int32_t OptionsSubtitle = 4;
inline constexpr std::int32_t Choice = 10;
inline constexpr std::int32_t Field = 20;
}  // namespace SettingOptionType

struct SettingOption {
  bool isSelected = false;
  bool isAvailable = true;
  // Only part of the reuse id of a disabled row.
  bool availableOffline = false;
  bool displayStacked = false;
  bool displayHighlighted = false;
  bool isEnabled = true;
  bool isSyncCell = false;
  std::int32_t type = SettingOptionType::Plain;
  std::string title;
  std::string meta;
  std::optional<std::string> key;
  std::int64_t rawValue = 0;
  std::string fieldValue;
  std::string actionText;
  // What a tap does, given the row's title; empty for none.
  std::function<void(const std::string& title)> action;

  static std::shared_ptr<SettingOption> make() { return std::make_shared<SettingOption>(); }
  static bool isValidSetting(const SettingOption* option) { return option != nullptr; }
};

using SettingOptionPtr = std::shared_ptr<SettingOption>;

// The settings section code (the settings row layout: 46-point rows).
inline constexpr int kSettingsSectionType = 120;

struct SettingsSection {
  std::string title;
  std::string subtitle;
  bool simpleHeader = false;
  bool noHeader = false;
  std::string footer;
  std::vector<SettingOptionPtr> contents;

  // The section's chrome as the module geometry and headers read it: {"type": 120, "title",
  // "subtitle", "simpleHeader", "noHeader", "footer"} (no rows).
  Value info() const;
};

using SettingsSections = std::vector<SettingsSection>;

namespace settings_sections {
// The chrome of every section, in order (an array).
Value info(const SettingsSections& sections);
// The row at the index path, or a new default row (no action) when the section or row does
// not exist or holds no row.
SettingOptionPtr getItem(const platform::IndexPath& indexPath, const SettingsSections& sections);
// The section at the index, or nullptr.
const SettingsSection* sectionAt(const SettingsSections& sections, long section);
// Row count of a section (0 for one that does not exist).
long rowCount(const SettingsSections& sections, long section);
// Sections made from their JSON form: {"title", "subtitle", "simpleHeader", "noHeader",
// "footer", "contents": [{"type", "title", "meta", "selected"}]}; entries that are not
// dictionaries are skipped.
SettingsSections fromValue(const Value& sections);
}  // namespace settings_sections

}  // namespace melvo

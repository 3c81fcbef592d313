/*
 * Gives index-based access to the settings table model and builds that model from its JSON form.
 * Lookups tolerate indices outside the model: they answer with a null section, a count of 0 or a
 * blank row. Rows are handed out as shared pointers, so a change made through one is seen by each
 * holder of that row.
 */
#include "settings_ui/setting_option.h"

#include "foundation/value_guards.h"

namespace melvo {

namespace {

// A missing key reads as false.
bool settingFlag(const Value& dict, const char* key) {
  const Value* v = Util::get(dict, key);
  return v != nullptr && foundation_detail::flagFrom(v);
}

}  // namespace

Value SettingsSection::info() const {
  return Value{{"type", kSettingsSectionType}, {"title", title},          {"subtitle", subtitle},
               {"simpleHeader", simpleHeader}, {"noHeader", noHeader},   {"footer", footer}};
}

namespace settings_sections {

Value info(const SettingsSections& sections) {
  Value all = Value::array();
  for (const auto& section : sections) all.push_back(section.info());
  return all;
}

// The pointer leads into the caller's vector, so it is valid only until that vector is changed or
// destroyed.
const SettingsSection* sectionAt(const SettingsSections& sections, long section) {
  if (section < 0 || static_cast<std::size_t>(section) >= sections.size()) return nullptr;
  return &sections[static_cast<std::size_t>(section)];
}

long rowCount(const SettingsSections& sections, long section) {
  const SettingsSection* found = sectionAt(sections, section);
  return found != nullptr ? static_cast<long>(found->contents.size()) : 0;
}

SettingOptionPtr getItem(const platform::IndexPath& indexPath, const SettingsSections& sections) {
  const long section = indexPath.section();
  const long row = indexPath.row();
  // rowCount is 0 for a section that does not exist, so this one test also rejects a bad section
  // before it is used as an index below. The blank row is new on each call and not stored in the
  // model, so changes to it are lost.
  if (row < 0 || row >= rowCount(sections, section)) return SettingOption::make();
  const auto& found = sections[static_cast<std::size_t>(section)].contents[static_cast<std::size_t>(row)];
  return found ? found : SettingOption::make();
}

SettingsSections fromValue(const Value& sections) {
  SettingsSections result;
  if (!sections.is_array()) return result;
  for (const Value& entry : sections) {
    // Skipped entries leave no gap: of an object, a number and an object, the last becomes section
    // 1, not 2.
    if (!entry.is_object()) continue;
    SettingsSection section;
    section.title = Util::checkAndReturnString(Util::get(entry, "title"));
    section.subtitle = Util::checkAndReturnString(Util::get(entry, "subtitle"));
    section.simpleHeader = settingFlag(entry, "simpleHeader");
    section.noHeader = settingFlag(entry, "noHeader");
    section.footer = Util::checkAndReturnString(Util::get(entry, "footer"));
    if (const Value* contents = Util::get(entry, "contents"); contents != nullptr && contents->is_array()) {
      for (const Value& item : *contents) {
        if (!item.is_object()) continue;
        // Whatever the JSON form does not carry keeps its default, so such a row is available,
        // enabled and without an action.
        auto option = SettingOption::make();
        option->type = static_cast<std::int32_t>(Util_n::intFrom(Util::get(item, "type")));
        option->title = Util::checkAndReturnString(Util::get(item, "title"));
        option->meta = Util::checkAndReturnString(Util::get(item, "meta"));
        option->isSelected = settingFlag(item, "selected");
        section.contents.push_back(std::move(option));
      }
    }
    result.push_back(std::move(section));
  }
  return result;
}

}  // namespace settings_sections

}  // namespace melvo

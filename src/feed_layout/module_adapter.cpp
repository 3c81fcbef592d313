#include "feed_layout/module_adapter.h"

#include <string>

#include "feed_layout/section_types.h"
#include "foundation/packed_list.h"
#include "foundation/value_guards.h"
#include "service/app_data.h"

namespace melvo {

namespace {

// The keys the adapter sets on the entry it is given (its title and subtitle stay as they
// are), each read from the entry as it came.
Value adaptedSection(Value section) {
  const auto type = DataUtil::getSectionType(section);
  const auto position = DataUtil::getPositionOfModule(section);
  const bool simpleHeader = DataUtil::getSimpleHeaderOfModule(section);
  const bool noHeader = DataUtil::getNoHeaderOfModule(section);
  const bool hideMeta = DataUtil::getHideMediaOfModule(section);
  section["type"] = type;
  section["position"] = position;
  section["simpleHeader"] = simpleHeader;
  section["noHeader"] = noHeader;
  section["hideMeta"] = hideMeta;
  return section;
}

// A featured module's first item into the section apart; the index of the first row's item.
std::size_t placeFeature(Value& section, bool featured, const Value& items) {
  if (!featured) return 0;
  section["feature"] = items.is_array() ? items.front() : packed_list::at(items, 0);
  return 1;
}

// The items into the section: a featured module's first one apart.
void fillItems(Value& section, bool featured, const Value& items) {
  const std::size_t first = placeFeature(section, featured, items);
  if (first == 0) {
    section["contents"] = items;
    return;
  }
  Value rest = Value::array();
  for (std::size_t i = first; i < items.size(); ++i) rest.push_back(items[i]);
  section["contents"] = std::move(rest);
}

// `module` and `items` checked by the caller.
Value sectionFromItems(Value&& module, const Value& items) {
  const bool featured = DataUtil::getFeaturedOfModule(module);
  Value section = adaptedSection(std::move(module));
  fillItems(section, featured, items);
  return section;
}

bool takesItems(const Value& module, const Value& items) {
  return Util::isNonEmptyDictionary(module) && Util::isNonEmptyArray(items);
}

}  // namespace

Value ModuleAdapter::getSingleModuleData(const Value& module, const Value& reply) {
  if (!Util::isNonEmptyDictionary(module)) return Value::object();
  return getSingleModuleData(Value(module), reply);  // keeps the entry's sec_id
}

Value ModuleAdapter::getSingleModuleData(Value&& module, const Value& reply) {
  if (!Util::isNonEmptyDictionary(module)) return Value::object();
  const Value* items = nullptr;
  if (Util::isNonEmptyDictionary(reply)) {
    items = DataUtil::contentForModule(Value(DataUtil::getSourceInfo(module)), reply);
    if (items == nullptr) return Value::object();
  }
  if (items == nullptr) return adaptedSection(std::move(module));
  return sectionFromItems(std::move(module), *items);
}

Value ModuleAdapter::getSingleModuleDataFromClientData(const Value& module, const Value& items) {
  if (!takesItems(module, items)) return Value::object();
  return sectionFromItems(Value(module), items);
}

Value ModuleAdapter::getSingleModuleDataFromClientData(Value&& module, const Value& items) {
  if (!takesItems(module, items)) return Value::object();
  return sectionFromItems(std::move(module), items);
}

Value ModuleAdapter::getSingleModuleDataSharingItems(const Value& module, const Value& items,
                                                    std::size_t& firstRow) {
  firstRow = 0;
  // The items stay where they are: they may be a packed list.
  if (!Util::isNonEmptyDictionary(module) || !packed_list::isNonEmptyList(&items)) return Value::object();
  const bool featured = DataUtil::getFeaturedOfModule(module);
  Value section = adaptedSection(Value(module));
  firstRow = placeFeature(section, featured, items);
  return section;
}

Value ModuleAdapter::getSingleModuleDataFromAPIData(const Value& module, const Value& items) {
  if (!takesItems(module, items)) return Value::object();
  return sectionFromItems(Value(module), items);
}

Value ModuleAdapter::getModuleData(const Value& reply) {
  Value sections = Value::array();
  for (const auto& module : DataUtil::getModulesData(reply)) {
    Value section = getSingleModuleData(module, reply);
    if (!Util::isNonEmptyDictionary(section)) continue;
    const bool showMore = DataUtil::isShowMoreAvailable(section);
    sections.push_back(section);
    if (showMore) sections.push_back(getDefaultShowMoreModule(section));
  }
  return sections;
}

Value ModuleAdapter::getDefaultShowMoreModule(const Value& section) {
  if (!Util::isNonEmptyDictionary(section)) return Value::object();
  const Value* showMore = Util::get(section, "showMore");
  Value more = Util::isNonEmptyDictionary(showMore) ? *showMore : Value::object();
  // A module without a title of its own gives the plain "More" (not a "More" followed by an
  // absent value). A text title is read where it lies; only one that is no text is written out.
  const Value* title = Util::get(section, "title");
  std::string written;
  if (title != nullptr && !title->is_string() && !title->is_null()) written = title->dump();
  const std::string& moduleTitle =
      title != nullptr && title->is_string() ? title->get_ref<const std::string&>() : written;
  more["title"] = moduleTitle.empty() ? std::string("More") : "More " + moduleTitle;
  // Filled member by member, each placed at the end of the members in their order: a braced
  // list would copy every member, the row's item with them.
  Value contents = Value::array();
  contents.push_back(std::move(more));
  Value row = Value::object();
  auto& members = row.get_ref<Value::object_t&>();
  members.emplace_hint(members.end(), "contents", std::move(contents));
  members.emplace_hint(members.end(), "noHeader", true);
  members.emplace_hint(members.end(), "position", static_cast<double>(DataUtil::getPositionOfModule(section)) + 0.5);
  members.emplace_hint(members.end(), "sec_id", kShowMoreId);
  members.emplace_hint(members.end(), "subtitle", "");
  members.emplace_hint(members.end(), "title", "");
  members.emplace_hint(members.end(), "type", kShowMoreType);
  return row;
}

Value ModuleAdapter::getMediaDetailsWithoutModuleInfo(const Value& reply) {
  return getMediaDetailsWithoutModuleInfo(reply, AppData::isVideoSupported());
}

Value ModuleAdapter::getMediaDetailsWithoutModuleInfo(const Value& reply, bool videoSupported) {
  if (!Util::isNonEmptyDictionary(reply)) return Value::object();
  Value details = reply;
  if (Util::isNonEmptyDictionary(DataUtil::getModules(reply, videoSupported))) details.erase(DataUtil::kModulesKey);
  return details;
}

Value ModuleAdapter::getVideoModule() {
  Value playlist = {
      {"id", "110859068"},
      {"title", "Video Hits"},
      {"type", "playlist"},
      {"image", "https://c.melvo.com/editorial/video_hits_150x150.jpg"},
      {"more_info", {{"firstname", "Playlist"}}},
      {"uid", "2f6a0c5d8e1b4a7f9c3d5e7a1b2c4d6e"},
  };
  return Value{
      {"title", "Best of What's New"},
      {"subtitle", ""},
      {"noHeader", false},
      {"hideMeta", true},
      {"simpleHeader", false},
      {"position", 1},
      {"type", SectionCode::SSBasic},
      {"contents", Value::array({std::move(playlist)})},
  };
}

}  // namespace melvo

/*
 * Turns the module table of a reply into section codes, filtered copies and sorted lists. A layout
 * name goes through one static table to its code, and the classification functions then test that
 * code against fixed sets. Most table readers start from a shared lookup that yields null for a
 * missing, mistyped or empty table. Filtering by video support happens on a copy, and takeModules
 * alone changes the reply it is given. Functions that return pointers or string views borrow from
 * their argument, so their results must not outlive it or survive its modification.
 */
#include "feed_layout/section_types.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <map>
#include <vector>

#include "foundation/value_guards.h"
#include "service/app_data.h"

namespace melvo {

namespace {

// One row joins a code to the name it is parsed from and the name it is reported under. An empty
// parsed name makes the link one-way: CellsDownload has a tracking name, yet no `scroll_type`
// yields it.
struct SectionName {
  SectionType code;
  // Empty: never parsed from a scroll_type. Held with its length, so a name of another length
  // is passed over without reading the entry's text (every module and section asks).
  std::string_view parsed;
  const char* tracking;
};

// The one table of codes, layout names and tracking names.
constexpr std::array<SectionName, 31> kSectionNames{{
    {SectionCode::MenuBasic, "menu_basic", "Menu_Basic"},
    {SectionCode::CellsStandard, "cells_standard", "Cells_Standard"},
    {SectionCode::CellsLarge, "cells_large", "Cells_Large"},
    {SectionCode::CellsEditorsNote, "cells_editorsnote", "Cells_EditorsNote"},
    {SectionCode::CellsDownload, {}, "Cells_Download"},
    {SectionCode::CellsMore, "cells_more", "Cells_More"},
    {SectionCode::CellsSettings, "cells_settings", "Cells_Settings"},
    {SectionCode::CellsText, "cells_text", "Cells_Text"},
    {SectionCode::CellsInbox, "cells_inbox", "Cells_Inbox"},
    {SectionCode::ChannelGrid, "channel_grid", "Channel_Grid"},
    {SectionCode::GridBasic, "grid_basic", "Grid_Basic"},
    {SectionCode::GridCondensed, "grid_condensed", "Grid_Condensed"},
    {SectionCode::GridWidescreen, "grid_widescreen", "Grid_Widescreen"},
    {SectionCode::SSBasic, "ss_basic", "SS_Basic"},
    {SectionCode::SSBasicFlush, "ss_basic_flush", "SS_Basic_Flush"},
    {SectionCode::SSBasicDouble, "ss_basic_double", "SS_Basic_Double"},
    {SectionCode::SSBasicDoubleFlush, "ss_basic_double_flush", "SS_Basic_Double_Flush"},
    {SectionCode::SSCondensed, "ss_condensed", "SS_Condensed"},
    {SectionCode::SSCondensedDouble, "ss_condensed_double", "SS_Condensed_Double"},
    {SectionCode::SSWidescreen, "ss_widescreen", "SS_Widescreen"},
    {SectionCode::SSWidescreenFlush, "ss_widescreen_flush", "SS_Widescreen_Flush"},
    {SectionCode::SSWidescreenDouble, "ss_widescreen_double", "SS_Widescreen_Double"},
    {SectionCode::SSWidescreenDoubleFlush, "ss_widescreen_double_flush", "SS_Widescreen_Double_Flush"},
    {SectionCode::SSCarousel, "ss_carousel", "SS_Carousel"},
    {SectionCode::SSCarouselFlush, "ss_carousel_flush", "SS_Carousel_Flush"},
    {SectionCode::SSDescription, "ss_description", "SS_Description"},
    {SectionCode::SSMultipleItems, "ss_multipleitems", "SS_MultipleItems"},
    {SectionCode::SSVideo, "ss_video", "SS_Video"},
    {SectionCode::SSShortVideos, "ss_short_videos", "SS_SHORT_VIDEOS"},
    {SectionCode::SSVideoLandscape, "ss_video_landscape", "SS_Video_Landscape"},
    {SectionCode::VideoStation, "video_station", "Video_Station"},
}};

template <std::size_t N>
bool codeIn(SectionType code, const std::array<SectionType, N>& codes) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// The module's source name without copying it; empty when it has none.
std::string_view sourceOf(const Value& module) {
  // The returned view points into the module's own string, so it is valid only while that module
  // lives unchanged.
  const Value* source = Util::get(module, "source");
  return Util::isNonEmptyString(source) ? std::string_view(source->get_ref<const std::string&>())
                                        : std::string_view();
}

// Whether `text` equals `lowered` (already in lower case) with only A-Z folded (other bytes as they are);
// compared in place because every module of every page asks.
bool equalsLoweredAscii(std::string_view text, std::string_view lowered) {
  // Equal lengths are also what keeps lowered[i] in range in the loop below.
  if (text.size() != lowered.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lowered[i]) return false;
  }
  return true;
}

// Returns a pointer into the reply, not a copy. An empty table counts as no table, so callers
// handle both with the same null test.
const Value* modulesTable(const Value& reply) {
  if (!Util::isNonEmptyDictionary(reply)) return nullptr;
  const Value* modules = Util::get(reply, DataUtil::kModulesKey);
  return Util::isNonEmptyDictionary(modules) ? modules : nullptr;
}

// These two layouts are the ones getModules removes when video is not supported. Other video
// layouts, such as SSVideo and SSShortVideos, are kept.
bool isDroppedWithoutVideo(const Value& module) {
  const SectionType code = DataUtil::getSectionType(module);
  return code == SectionCode::SSVideoLandscape || code == SectionCode::VideoStation;
}

}  // namespace

// ---- classification

namespace SectionClass {
// This is a numeric threshold, not a table lookup, so a new code above 999 becomes a scroller
// without any change here, and a new grid or cell code must stay at 999 or below.
bool isScroller(SectionType code) { return code > 999; }
// Membership is listed code by code: SSVideo (5000) counts as condensed, but its neighbour
// SSShortVideos (5001) does not.
bool isCondensed(SectionType code) {
  return codeIn(code, std::array<SectionType, 3>{SectionCode::SSCondensed, SectionCode::SSCondensedDouble,
                                                 SectionCode::SSVideo});
}
bool isWidescreen(SectionType code) {
  return codeIn(code, std::array<SectionType, 6>{SectionCode::SSWidescreen, SectionCode::SSWidescreenFlush,
                                                 SectionCode::SSWidescreenDouble, SectionCode::SSWidescreenDoubleFlush,
                                                 SectionCode::SSCarousel, SectionCode::SSCarouselFlush});
}
bool isDouble(SectionType code) {
  return codeIn(code, std::array<SectionType, 5>{SectionCode::SSBasicDouble, SectionCode::SSBasicDoubleFlush,
                                                 SectionCode::SSCondensedDouble, SectionCode::SSWidescreenDouble,
                                                 SectionCode::SSWidescreenDoubleFlush});
}
bool isFlushToMargins(SectionType code) {
  return codeIn(code, std::array<SectionType, 5>{SectionCode::SSBasicFlush, SectionCode::SSBasicDoubleFlush,
                                                 SectionCode::SSWidescreenFlush, SectionCode::SSWidescreenDoubleFlush,
                                                 SectionCode::SSCarouselFlush});
}
// This set cuts across the other classes: SSCondensed is in it but SSCondensedDouble is not, while
// for widescreen the double forms are in and the single ones are not.
bool supportsFeature(SectionType code) {
  return codeIn(code, std::array<SectionType, 4>{SectionCode::SSCondensed, SectionCode::SSWidescreenDouble,
                                                 SectionCode::SSWidescreenDoubleFlush, SectionCode::SSVideo});
}
}  // namespace SectionClass

// ---- readers

bool DataUtil::flag(const Value* value) { return foundation_detail::flagFrom(value); }

// Booleans are tested before numbers and read as 1 or 0. Null, arrays and dictionaries read as 0,
// so a module without a usable position sorts as if it stood at 0.
double DataUtil::numberFrom(const Value* value) {
  if (value == nullptr) return 0;
  if (value->is_boolean()) return value->get<bool>() ? 1 : 0;
  if (value->is_number()) return value->get<double>();
  if (!value->is_string()) return 0;
  const std::string& text = value->get_ref<const std::string&>();
  // std::from_chars accepts neither leading white space nor a plus sign, so both are stepped over
  // first. For example, " +12px" starts parsing at the 1 and gives 12.
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  if (i < text.size() && text[i] == '+') ++i;
  double number = 0;
  const auto [end, error] = std::from_chars(text.data() + i, text.data() + text.size(), number);
  (void)end;
  // Trailing text is no error, since the end pointer is ignored. Text without a leading number, or
  // with one out of range for a double, gives 0. The text "nan" does parse, which is one way a NaN
  // reaches the sort.
  return error == std::errc() ? number : 0;
}

std::string DataUtil::getSectionTypeString(const Value& module) {
  const Value* name = Util::get(module, "scroll_type");
  return Util::isNonEmptyString(name) ? name->get<std::string>() : std::string();
}

// The table is searched from the top and the whole name has to match: "SS_Basic" gives 1000, while
// "ss_basic_x" gives None. Rows with an empty parsed name are skipped.
SectionType DataUtil::sectionTypeForName(std::string_view name) {
  if (name.empty()) return SectionCode::None;
  // Compared in place, folded as it goes: every module, section and row height asks.
  for (const auto& entry : kSectionNames) {
    if (!entry.parsed.empty() && equalsLoweredAscii(name, entry.parsed)) return entry.code;
  }
  return SectionCode::None;
}

SectionType DataUtil::getSectionType(const Value& module) {
  const Value* name = Util::get(module, "scroll_type");
  return Util::isNonEmptyString(name) ? sectionTypeForName(name->get_ref<const std::string&>()) : SectionCode::None;
}

// ScreenRow and FixedBlock have codes but no row in the table, so they give an empty string, as
// None does.
std::string DataUtil::getSectionTypeStringFromEnum(SectionType code) {
  for (const auto& entry : kSectionNames) {
    if (entry.code == code) return entry.tracking;
  }
  return {};
}

Value DataUtil::getModules(const Value& reply) { return getModules(reply, AppData::isVideoSupported()); }

Value DataUtil::getModules(const Value& reply, bool videoSupported) {
  const Value* table = modulesTable(reply);
  if (table == nullptr) return nullptr;
  // The filter erases and renumbers entries, so it works on a copy and leaves the const reply as
  // it was.
  Value modules = *table;
  if (videoSupported) return modules;
  std::vector<long> droppedPositions;
  for (auto it = modules.begin(); it != modules.end();) {
    if (isDroppedWithoutVideo(*it)) {
      // The position has to be noted before the erase destroys the module, because the renumbering
      // below depends on it. Erasing returns the next iterator, which is why the loop advances by
      // hand only in the other branch.
      droppedPositions.push_back(getPositionOfModule(*it));
      it = modules.erase(it);
    } else {
      ++it;
    }
  }
  // Each remaining module moves up by the number of dropped modules that stood before it, so
  // the order stays and the gaps close however many were dropped.
  for (auto& [key, module] : modules.items()) {
    (void)key;
    const long position = getPositionOfModule(module);
    // With positions 0, 1, 2, 3 and the modules at 1 and 2 dropped, the module at 3 has two below
    // it and moves to 1, while the one at 0 stays. The comparison is strict, so a module sharing a
    // dropped module's position is not moved on that account.
    const auto below = std::count_if(droppedPositions.begin(), droppedPositions.end(),
                                     [&](long dropped) { return position > dropped; });
    // Modules with nothing dropped below them keep their stored position value untouched, whatever
    // its type. The object test matters because a member can't be assigned on an entry that is not
    // a dictionary.
    if (below > 0 && module.is_object()) module["position"] = position - below;
  }
  // If every module was dropped this is an empty dictionary, not null. takeModules treats the two
  // alike and then leaves the table in the reply.
  return modules;
}

Value DataUtil::takeModules(Value& reply) {
  const bool videoSupported = AppData::isVideoSupported();
  // With video supported the filter drops nothing, so the whole table can be handed over without a
  // copy. The null test guarantees that the find below succeeds.
  if (videoSupported && modulesTable(reply) != nullptr) {
    const auto at = reply.find(kModulesKey);
    // The move has to come before the erase, which destroys the member that `at` refers to.
    Value modules = std::move(*at);
    reply.erase(at);
    return modules;
  }
  Value modules = getModules(reply, videoSupported);
  // A null or empty result leaves the reply as it came, so a caller that gets nothing usable has
  // lost nothing from it.
  if (Util::isNonEmptyDictionary(modules)) reply.erase(kModulesKey);
  return modules;
}

Value DataUtil::getModulesData(const Value& reply) {
  Value entries = Value::array();
  const Value modules = getModules(reply);
  if (!modules.is_object()) return entries;
  for (const auto& [key, module] : modules.items()) {
    // Entries that are not dictionaries are skipped, because `sec_id` could not be stored in them.
    // An existing `sec_id` is overwritten by the key.
    if (!module.is_object()) continue;
    Value entry = module;
    entry["sec_id"] = key;
    entries.push_back(std::move(entry));
  }
  return entries;
}

Value DataUtil::getSortedModulesData(const Value& reply) {
  Value entries = Value::array();
  const Value modules = getModules(reply);
  if (!modules.is_object()) return entries;
  // Unlike getModulesData, this keeps entries of every type. They arrive in key order, so modules
  // with equal positions stay in key order after the stable sort.
  for (const auto& module : modules) entries.push_back(module);
  return sortModuleDataBasedOnPosition(entries);
}

// Counts the table as stored, without the video filter, so the number can be larger than the size
// of what getModules returns.
long DataUtil::getNumberOfModules(const Value& reply) {
  const Value* modules = Util::get(reply, kModulesKey);
  return modules != nullptr && modules->is_object() ? static_cast<long>(modules->size()) : 0;
}

std::string DataUtil::getSourceInfo(const Value& module) {
  const Value* source = Util::get(module, "source");
  return Util::isNonEmptyString(source) ? source->get<std::string>() : std::string();
}

// The two fallbacks differ on purpose of use: -1 marks something that is no module at all, while a
// module that merely lacks a position reads as 0.
long DataUtil::getPositionOfModule(const Value& module) {
  if (!Util::isNonEmptyDictionary(module)) return -1;
  return static_cast<long>(Util_n::intFrom(Util::get(module, "position")));
}

Value DataUtil::getTitleOfModule(const Value& module) {
  if (!Util::isNonEmptyDictionary(module)) return "";
  const Value* title = Util::get(module, "title");
  return title != nullptr ? *title : Value();
}

Value DataUtil::getSubtitleOfModule(const Value& module) {
  if (!Util::isNonEmptyDictionary(module)) return "";
  const Value* subtitle = Util::get(module, "subtitle");
  return subtitle != nullptr ? *subtitle : Value();
}

bool DataUtil::getSimpleHeaderOfModule(const Value& module) {
  return Util::isNonEmptyDictionary(module) && flag(Util::get(module, "simpleHeader"));
}
bool DataUtil::getNoHeaderOfModule(const Value& module) {
  return Util::isNonEmptyDictionary(module) && flag(Util::get(module, "noHeader"));
}
bool DataUtil::getFeaturedOfModule(const Value& module) {
  return Util::isNonEmptyDictionary(module) && flag(Util::get(module, "featured"));
}
bool DataUtil::getHideMediaOfModule(const Value& module) {
  return Util::isNonEmptyDictionary(module) && flag(Util::get(module, "hideMeta"));
}

bool DataUtil::isSourceClient(const Value& module) { return equalsLoweredAscii(sourceOf(module), kClientSource); }

// Both parts are needed: a set `source_api` flag without a source name does not count.
bool DataUtil::isSourceAPI(const Value& module) {
  return !sourceOf(module).empty() && flag(Util::get(module, "source_api"));
}

bool DataUtil::isShowMoreAvailable(const Value& module) {
  return Util::isNonEmptyDictionary(Util::get(module, "showMore"));
}

namespace {
// The source name serves as a top-level key of the reply, so a module whose source is "news" finds
// its items in the reply's "news" array. A missing, mistyped or empty array gives null.
const Value* apiModuleContent(const Value& sourceName, const Value& reply) {
  if (!Util::isNonEmptyString(sourceName)) return nullptr;
  const Value* items = Util::get(reply, sourceName.get<std::string>());
  return Util::isNonEmptyArray(items) ? items : nullptr;
}
}  // namespace

Value DataUtil::getContentForAPIModule(const Value& sourceName, const Value& reply) {
  const Value* items = apiModuleContent(sourceName, reply);
  return items != nullptr ? *items : Value::array();
}

const Value* DataUtil::contentForModule(const Value& sourceName, const Value& reply) {
  // Both tests look at the reply's own `source` and `source_api` members, not at the module the
  // source name came from.
  if (isSourceClient(reply) || isSourceAPI(reply)) return nullptr;
  return apiModuleContent(sourceName, reply);
}

Value DataUtil::getContentForModule(const Value& sourceName, const Value& reply) {
  const Value* items = contentForModule(sourceName, reply);
  return items != nullptr ? *items : Value::array();
}

Value DataUtil::sortModuleDataBasedOnPosition(Value sections) {
  if (!Util::isNonEmptyArray(sections)) return Value::array();
  // Each position read once (every comparison asked two lookups of the same member); the same
  // comparison on the same numbers keeps the stable sort's order, NaN positions included.
  auto& list = sections.get_ref<Value::array_t&>();
  std::vector<std::pair<double, std::size_t>> order;
  order.reserve(list.size());
  bool inOrder = true;
  for (std::size_t i = 0; i < list.size(); ++i) {
    // The index is kept beside the position so that the sort moves small pairs and the entries
    // themselves move once, at the end.
    order.emplace_back(numberFrom(Util::get(list[i], "position")), i);
    // Equal neighbours still count as in order. A NaN compares false with everything and would
    // slip past the less-than test, hence the separate check.
    if (std::isnan(order[i].first) || (i > 0 && order[i].first < order[i - 1].first)) inOrder = false;
  }
  // A reply's modules mostly come in order: then nothing moves (numbers are totally ordered, so
  // sorted neighbours are a sorted list; a NaN orders nothing and leaves it to the sort).
  if (inOrder) return sections;
  // Only positions are compared, so ties keep their input order: positions 2, 1, 1 give the index
  // order 1, 2, 0.
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  Value sorted = Value::array();
  sorted.get_ref<Value::array_t&>().reserve(order.size());
  // Each index occurs once in `order`, so no entry is moved from twice.
  for (const auto& [position, index] : order) sorted.push_back(std::move(list[index]));
  return sorted;
}

// Reads the unfiltered table, so a module that getModules would drop for lack of video support
// still counts here.
bool DataUtil::isAnyClientSourceAvailable(const Value& reply) {
  const Value* table = modulesTable(reply);
  if (table == nullptr) return false;
  return std::any_of(table->begin(), table->end(),
                     [](const Value& module) { return sourceOf(module) == kClientSource; });
}

bool DataUtil::isAnyApiSourceAvailable(const Value& reply) {
  const Value* table = modulesTable(reply);
  if (table == nullptr) return false;
  return std::any_of(table->begin(), table->end(), [](const Value& module) { return isSourceAPI(module); });
}

}  // namespace melvo

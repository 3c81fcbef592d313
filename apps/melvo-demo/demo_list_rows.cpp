// The demo's list-row step: home's cells_standard module "Songs to Unwind" shown as the
// application's list rows, once for each second-button preference (none, download, like,
// caller tune), each printed as a view tree and, with --snapshot, pictured.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <memory>
#include <optional>
#include <string>

#include "demo_steps.h"
#include "feed_layout/layout.h"
#include "feed_layout/module_adapter.h"
#include "feed_layout/section_types.h"
#include "feeds/media_cell.h"
#include "feeds/table_section_header.h"
#include "content/media_util.h"
#include "foundation/value_guards.h"
#include "platform/runtime/world.h"
#include "platform/ui/screen.h"
#include "platform/ui/table_view.h"
#include "service/data_manager.h"
#include "service/settings.h"
#include "shell/base_view_controller.h"
#include "shell/melvo_nc.h"

namespace melvo::demo {

namespace {

// Builds one section of rows and shows it four times, each time under another value of the
// second-button setting. unwindSection supplies the section, from home's own data or, failing
// that, from the catalogue's entry filled with items found elsewhere on home. listRowsStep hands
// it to UnwindRows, which feeds a fresh table on a fresh screen for each pass. The setting lives
// in a singleton shared with the rest of the application, so the step saves it before the passes
// and puts it back after them.
constexpr const char* kListRowsUnwindTitle = "Songs to Unwind";

// The rows of one section, dequeued by the reuse id of each item's type, under its header.
struct UnwindRows : platform::TableViewDataSource, platform::TableViewDelegate {
  // Goes to the header, which takes the section's title and subtitle from it. Both fields must be
  // filled before the table reloads, since the methods below read them without a check.
  Value section;
  Value items;
  long numberOfRows(platform::TableView&, long) override { return static_cast<long>(items.size()); }
  platform::TableViewCellPtr cellForRow(platform::TableView& table, const platform::IndexPath& path) override {
    const Value& item = items[static_cast<size_t>(path.row())];
    // The reuse id depends on the item's type, so a dequeued cell was made for the same kind of
    // item. When the pool has none to give, a new cell is created under the same id.
    const std::string id = MediaCell::reuseIdFor(MediaUtil_n::mediaType(item));
    auto row = std::dynamic_pointer_cast<MediaCell>(table.dequeueReusableCell(id));
    if (!row) row = MediaCell::create(id);
    row->disableTouchGestures(true);
    row->indexPath = path;
    row->disableTouchGestures(false);
    row->setData(item);
    return row;
  }
  std::optional<platform::CGFloat> heightForRow(platform::TableView&, const platform::IndexPath&) override {
    return static_cast<platform::CGFloat>(Layout::rowHeight());
  }
  platform::ViewPtr viewForHeader(platform::TableView& table, long) override {
    auto header = TableSectionHeader_n::initWithType(SectionHeaderType::Default,
                                                     std::static_pointer_cast<platform::ScrollView>(table.shared()));
    header->setData(section);
    return header;
  }
  std::optional<platform::CGFloat> heightForHeader(platform::TableView&, long) override {
    return static_cast<platform::CGFloat>(Layout::headerHeightWithSubtitle(false));
  }
};

// The item types a list row draws differently, in the order the fallback shows them.
constexpr int kRowTypes[] = {MediaTypes::Song,    MediaTypes::Video,   MediaTypes::Album, MediaTypes::Playlist,
                             MediaTypes::Artist,  MediaTypes::Episode, MediaTypes::Show,  MediaTypes::RadioStation};

// The catalogue's own entry of the module (its title and subtitle), from the local service's
// resources.
Value catalogueUnwindModule(platform::World& world) {
  // Every failure ends in an empty object, whether the file is absent, the text is malformed or
  // the module is not in it. The caller therefore needs to test only for empty.
  std::ifstream in(world.options().resourcesDir / "catalogue" / "home.json");
  if (!in) return Value::object();
  std::stringstream text;
  text << in.rdbuf();
  // With exceptions turned off, malformed text gives a discarded value and throws nothing.
  const Value home = Value::parse(text.str(), nullptr, false);
  const Value* module = Util::get(Util::get(home, "modules"), "songs_to_unwind");
  return Util::isNonEmptyDictionary(module) ? *module : Value::object();
}

// Returns the section by value, because the home data it is taken from is local to this call. An
// empty object means there is nothing to show; fromHome is left true only when the section came
// from home itself.
Value unwindSection(platform::World& world, bool* fromHome) {
  Value home = DataManager::sharedManager().getHomeData();
  const Value sources = DataManager::getSavedHomeSourceApiData().value_or(Value::object());
  if (sources.is_object()) {
    for (const auto& [key, items] : sources.items()) {
      // The saved source data only fills gaps: a key that home already has keeps home's items, and
      // a key found only in the saved data is added.
      if (!home.contains(key)) home[key] = items;
    }
  }
  const Value sections = DataUtil::sortModuleDataBasedOnPosition(ModuleAdapter::getModuleData(home));
  if (!sections.is_array()) return Value::object();
  *fromHome = true;
  for (const Value& section : sections) {
    // A section with the right title but no contents does not count as found; the search goes on
    // and may end in the fallback below.
    if (Util::checkAndReturnString(Util::get(section, "title")) == kListRowsUnwindTitle &&
        Util::isNonEmptyArray(Util::get(section, "contents"))) {
      return section;
    }
  }
  // Home's pages give the module no items: its catalogue entry, with the first item of each
  // kind home shows, so every row shape appears.
  *fromHome = false;
  Value section = catalogueUnwindModule(world);
  if (section.empty()) return section;
  // Whatever contents the catalogue entry has are replaced, so only its other fields, such as the
  // title, are kept.
  section["contents"] = Value::array();
  // The outer loop runs over the types, so the rows follow the order of kRowTypes and not home's.
  // Each type adds at most one item, the first in the sorted sections, and the break then moves on
  // to the next type. A type home does not show adds no row, so there are at most eight.
  for (const int type : kRowTypes) {
    for (const Value& other : sections) {
      const Value* contents = Util::get(other, "contents");
      if (!Util::isNonEmptyArray(contents)) continue;
      const auto found = std::find_if(contents->begin(), contents->end(),
                                      [type](const Value& item) { return MediaUtil_n::mediaType(item) == type; });
      if (found == contents->end()) continue;
      section["contents"].push_back(*found);
      break;
    }
  }
  return section;
}

}  // namespace

bool listRowsStep(platform::World& world) {
  bool fromHome = false;
  const Value section = unwindSection(world, &fromHome);
  const Value* contents = Util::get(section, "contents");
  if (!Util::isNonEmptyArray(contents)) {
    std::printf("rows: no \"%s\" rows to show\n", kListRowsUnwindTitle);
    return false;
  }
  if (!fromHome) {
    std::printf("rows: home's pages carry no \"%s\" items; the catalogue's module with home's first item of each kind\n",
                kListRowsUnwindTitle);
  }
  // Read after the early return above, so a step with no rows to show leaves the setting
  // untouched.
  const int saved = Settings::singleton().cellSecondOption();
  // Indexed by the option itself, so option 2 is printed as "like". A further option needs a name
  // here as well as a higher loop bound.
  static const char* const kNames[] = {"no second button", "download", "like", "caller tune"};
  for (int option = 0; option <= 3; ++option) {
    // The setting changes before the table is made and filled, so all cells of this pass are
    // created under it. The new table also starts with no cells left over from the pass before.
    Settings::singleton().setCellSecondOptionProperty(option);
    auto screen = std::make_shared<MelvoVC_n>();
    auto nc = MelvoNC::create(screen);
    // Held by this scope to the end of the pass, so the data source is still there when the table
    // is laid out, printed and pictured.
    auto rows = std::make_shared<UnwindRows>();
    rows->section = section;
    rows->items = *contents;
    auto table = platform::TableView::create(screen->view()->bounds());
    table->setAutoresizingMask(platform::kAutoresizingFlexibleSize);
    table->setDataSource(rows);
    table->setDelegate(rows);
    screen->view()->addSubview(table);
    table->reloadData();
    table->layoutIfNeeded();
    drivenLoop(world).runUntilIdle();
    std::printf("rows: \"%s\" with cellSecondOption %d (%s):\n", kListRowsUnwindTitle, option, kNames[option]);
    printViewTree(table);
    snapshotScreen("rows option " + std::to_string(option), nc);
  }
  Settings::singleton().setCellSecondOptionProperty(saved);
  return true;
}

}  // namespace melvo::demo

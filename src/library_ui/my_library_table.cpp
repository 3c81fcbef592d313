// The library tab's table (category rows, playlist tile rows, centred headers, footers), its
// taps, the user's picture, the history screen it pushes and its options sheet.
#include <cmath>
#include <string>

#include "analytics/tracking_dict.h"
#include "analytics/tracking_sanity.h"
#include "content/media_util.h"
#include "content/module_sections.h"
#include "dialogs/modal_action.h"
#include "dialogs/modal_presenter.h"
#include "dialogs/modal_util.h"
#include "dialogs/modal_vc.h"
#include "feed_layout/layout.h"
#include "feeds/menu_cell.h"
#include "feeds/table_section_header.h"
#include "foundation/user_names.h"
#include "foundation/value_guards.h"
#include "library/my_library_sync_manager.h"
#include "library/user_playlist_manager.h"
#include "library_ui/history_vc.h"
#include "library_ui/library_grid_cell.h"
#include "library_ui/my_library_vc.h"
#include "platform/ui/image_view.h"
#include "platform/ui/navigation_controller.h"
#include "service/app_data_state.h"
#include "service/event_tracking_port.h"
#include "service/login_gate.h"
#include "service/settings.h"
#include "service/user_data.h"
#include "shell/page_factory.h"

namespace melvo {

namespace {

namespace pf = platform;

// Draws the library tab from libraryData, one table section per entry, with the entry's layout
// type deciding between paired playlist tiles and menu rows. Heights are only looked up here, in
// rowHeights and sectionHeaderHeights, which are indexed by section and so must be kept in step
// with libraryData. A tap reports its tracking, then stores the source in topSrcData, which
// loadHistoryView later hands to the screen it pushes. The rest serves the user's picture and the
// options sheet, whose rows call back into this screen's own methods.
constexpr int kLibraryUserMediaType = 31;
constexpr const char* kLibraryContentsKey = "contents";

// Missing or non-array contents count as zero rows, so a malformed section shows up empty.
long libraryRowsOf(const Value& section) {
  const Value* contents = Util::get(section, kLibraryContentsKey);
  return contents != nullptr && contents->is_array() ? static_cast<long>(contents->size()) : 0;
}

}  // namespace

// Returns 0 for a section outside libraryData, so callers can compare the result without checking
// the range first. The negative test has to come before the cast to an unsigned index.
long MyLibraryVC::sectionType(long section) const {
  if (!libraryData.is_array() || section < 0 || section >= static_cast<long>(libraryData.size())) return 0;
  return static_cast<long>(Layout::typeFor(libraryData[static_cast<std::size_t>(section)]));
}

// ---------------------------------------------------------------- table

long MyLibraryVC::numberOfSections(pf::TableView&) {
  return libraryData.is_array() ? static_cast<long>(libraryData.size()) : 0;
}

long MyLibraryVC::numberOfRows(pf::TableView&, long section) {
  if (!libraryData.is_array() || section < 0 || section >= static_cast<long>(libraryData.size())) return 0;
  // A scroller section is a single row however many items it holds; the items scroll inside that
  // row.
  if (Layout::isScroller(static_cast<SectionType>(sectionType(section)))) return 1;
  return libraryRowsOf(libraryData[static_cast<std::size_t>(section)]);
}

// One height serves all rows of a section. A negative section becomes a huge unsigned number in
// the cast, so the one bounds test catches it too.
std::optional<pf::CGFloat> MyLibraryVC::heightForRow(pf::TableView&, const pf::IndexPath& indexPath) {
  const auto s = static_cast<std::size_t>(indexPath.section());
  if (s >= rowHeights.size()) return static_cast<pf::CGFloat>(kNoHeight);
  return static_cast<pf::CGFloat>(rowHeights[s]);
}

std::optional<pf::CGFloat> MyLibraryVC::heightForHeader(pf::TableView&, long section) {
  const auto s = static_cast<std::size_t>(section);
  if (section < 0 || s >= sectionHeaderHeights.size()) return static_cast<pf::CGFloat>(kNoHeight);
  return static_cast<pf::CGFloat>(sectionHeaderHeights[s]);
}

pf::ViewPtr MyLibraryVC::viewForHeader(pf::TableView& table, long section) {
  const auto s = static_cast<std::size_t>(section);
  // Both sides are compared as float because a height such as 0.001 that has once been stored as
  // float no longer equals the double 0.001. Headers with no height get no view at all.
  if (section < 0 || s >= sectionHeaderHeights.size() ||
      static_cast<float>(sectionHeaderHeights[s]) == static_cast<float>(kNoHeight)) {
    return nullptr;
  }
  const Value data = MediaUtil_n::getSectionData(section, libraryData);
  // Every header of this screen is centred; a simple header keeps the simple form.
  const int kind = Layout::isSimpleHeader(&data) ? SectionHeaderType::Simple : SectionHeaderType::Centered;
  // The reuse id depends on the kind, so a simple header is not recycled as a centred one. The
  // data is set after this for new and recycled headers alike, replacing what a recycled one
  // showed before.
  auto header = std::dynamic_pointer_cast<TableSectionHeader_n>(
      table.dequeueReusableHeaderFooterView(TableSectionHeader_n::reuseIdFor(kind)));
  if (!header) header = TableSectionHeader_n::initWithType(kind, std::static_pointer_cast<pf::ScrollView>(table.shared()));
  header->setData(data);
  header->addButton(HeaderAction{});
  return header;
}

std::optional<pf::CGFloat> MyLibraryVC::heightForFooter(pf::TableView&, long section) {
  // With three sections the last is section 2. It alone gets the bottom clearance, added to the
  // menu footer height when it is a menu section and used by itself otherwise.
  const bool last = libraryData.is_array() && section == static_cast<long>(libraryData.size()) - 1;
  if (sectionType(section) == kMenuSectionType) {
    return static_cast<pf::CGFloat>(kMenuFooterHeight + (last ? Layout::bottomClearance() : 0.0));
  }
  return static_cast<pf::CGFloat>(last ? Layout::bottomClearance() : kNoHeight);
}

pf::TableViewCellPtr MyLibraryVC::cellForRow(pf::TableView& table, const pf::IndexPath& indexPath) {
  const Value section = MediaUtil_n::getSectionData(indexPath.section(), libraryData);
  const Value contents = MediaUtil_n::getContentsFrom(section);
  // A row beyond the contents becomes a null value instead of an out-of-range read; in a tile row,
  // null hides both tiles.
  const Value row = contents.is_array() && indexPath.row() >= 0 && indexPath.row() < static_cast<long>(contents.size())
                        ? contents[static_cast<std::size_t>(indexPath.row())]
                        : Value();
  if (sectionType(indexPath.section()) == kPlaylistRowType) {
    auto cell = std::dynamic_pointer_cast<LibraryGridCell>(table.dequeueReusableCell(LibraryGridCell::reuseId()));
    if (!cell) cell = LibraryGridCell::create(LibraryGridCell::reuseId());
    Value sectionCopy = section;
    // The position goes into a copy, so libraryData keeps no tracking keys.
    sectionCopy[tracking_keys::kSecPos] = indexPath.section();
    const Value deepLinkTop = getDeeplinkTopSourceDict();
    const auto fill = [&](const std::shared_ptr<LibraryGridItem>& tile, std::size_t index) {
      // Each row value is an array of up to two playlists. With an odd number of playlists the
      // last row holds one, so index 1 is past its end and the right tile is hidden; a recycled
      // cell would otherwise keep its old playlist there.
      if (!row.is_array() || index >= row.size()) {
        tile->hideCell();
        return;
      }
      tile->setData(row[index]);
      Value playlist = row[index];
      // Turns row and side into a running position across the section: the right tile of row 3
      // gets 2 * 3 + 1 = 7.
      playlist[tracking_keys::kEntityPos] = 2 * indexPath.row() + static_cast<long>(index);
      Value tracking = Util_n::appendBottomSourceToDict(nullptr, &sectionCopy, &playlist, this);
      // A deep link source, when there is one, takes the place of this screen's own top source and
      // overwrites equal keys already in the dictionary.
      if (Util::isNonEmptyDictionary(deepLinkTop)) {
        tracking.update(deepLinkTop);
      } else {
        tracking = Util_n::appendTopSourceToDict(&tracking, &sectionCopy, &playlist, this);
      }
      tile->trackingDict = Util_n::appendStreamingInfoToDict(&tracking, &playlist);
    };
    fill(cell->leftItem(), 0);
    fill(cell->rightItem(), 1);
    return cell;
  }
  const long rows = libraryRowsOf(section);
  // A lone row gets 3, the first of several 1 and the others 0, so three rows get 1, 0, 0. The
  // position is part of the reuse id, which keeps cells of different positions apart.
  const int position = rows == 1 ? 3 : (indexPath.row() == 0 ? 1 : 0);
  const std::string id = MenuCell::reuseIdFor(position);
  auto cell = std::dynamic_pointer_cast<MenuCell>(table.dequeueReusableCell(id));
  if (!cell) {
    cell = MenuCell::create(id, pf::TableViewCellStyle::Value1);
    // Done only on creation; a recycled cell is expected to still have its separator.
    cell->showSeparator();
  }
  cell->setData(row);
  return cell;
}

void MyLibraryVC::didSelectRow(pf::TableView& table, const pf::IndexPath& indexPath) {
  table.deselectRow(indexPath, true);
  Value section = MediaUtil_n::getSectionData(indexPath.section(), libraryData);
  // Keys can't be set on an array or a number, so anything but an object is replaced by an empty
  // one before the position is written.
  if (!section.is_object()) section = Value::object();
  section[tracking_keys::kSecPos] = indexPath.section();
  // Blanks the title in the local copy only, so the tracking built below carries no section title
  // while the header keeps its own.
  section["title"] = "";
  Value item = MediaUtil_n::getItem(indexPath, libraryData);
  if (!item.is_object()) item = Value::object();
  item[tracking_keys::kEntityPos] = indexPath.row();
  Util_n::trackPageView(kClickEvent, Util_n::appendBottomSourceToDict(nullptr, &section, &item, this));
  const Value deepLinkTop = getDeeplinkTopSourceDict();
  // Runs before the section type is checked, so a tap on a row that opens nothing here still
  // changes topSrcData. Without a deep link the new source is built on the previous one.
  topSrcData = Util::isNonEmptyDictionary(deepLinkTop) ? deepLinkTop
                                                        : Util_n::appendTopSourceToDict(&topSrcData, &section, &item, this);
  if (sectionType(indexPath.section()) != kMenuSectionType) return;
  const Value* type = Util::get(item, "type");
  // A type of 401.0 gives 401. A missing or non-numeric type gives 0, which opens no list.
  const int code = type != nullptr && type->is_number() ? static_cast<int>(std::trunc(type->get<double>())) : 0;
  if (code != 0) loadLibraryList(code);
}

void MyLibraryVC::scrollViewDidScroll(pf::ScrollView& scrollView) {
  // Other scroll views that report to this delegate must not drive the main table's scroll
  // handling.
  if (&scrollView == mainTable.get()) handleScroll(&scrollView);
}

// ---------------------------------------------------------------- the picture

void MyLibraryVC::tappedUserImage() {
  // Offline, the tap neither opens anything nor is tracked; online it is tracked whether it leads
  // to the profile or to the login.
  if (AppDataState::getSingleton().isInOfflineMode()) return;
  if (UserData::singleton().loggedIn()) {
    loadProfile();
  } else {
    openLoginView();
  }
  event_tracking::trackPageView(kProfileClickEvent);
}

void MyLibraryVC::loadProfile() {
  const Value record = myMusic.value_or(Value::object());
  const Value* image = Util::get(record, "image");
  // Works before myMusic has arrived: the name helper then gets a null pointer and the image falls
  // back to an empty string. The picture already on screen is passed along with the record.
  const Value user{{"id", ""},
                   {"title", Util::getUsernameFrom(myMusic ? &*myMusic : nullptr, true)},
                   {"image", Util::isNonEmptyString(image) ? *image : Value("")},
                   {"type", "user"}};
  MediaUtil_n::loadViewType(kLibraryUserMediaType, user, nullptr, shared(), userImage ? userImage->image() : nullptr);
}

void MyLibraryVC::openLoginView() { Util::accessContentFromVC(nullptr, true, true, false, nullptr, nullptr); }

// ---------------------------------------------------------------- other screens

void MyLibraryVC::loadHistoryView() {
  if (AppDataState::getSingleton().isInOfflineMode()) return;
  auto nc = navigationController();
  if (!nc) return;
  auto history = HistoryVC::create();
  // Set before the push, so the source is in place when the history screen appears. A topSrcData
  // that isn't an object is replaced by an empty one.
  history->topSrcData = topSrcData.is_object() ? topSrcData : Value::object();
  nc->push(history, true);
  event_tracking::trackPageView(kHistoryViewAllEvent);
}

void MyLibraryVC::scrollToHistory() {
  if (!mainTable || mainTable->numberOfSections() < 1) return;
  // A missing row is ignored (the section list may hold only the main and version sections).
  if (mainTable->numberOfSections() < 2 || mainTable->numberOfRows(1) < 1) return;
  // The guards above ask the table for its counts, not libraryData, because scrolling to a row the
  // table doesn't have would fail.
  mainTable->scrollToRow(pf::IndexPath::forRow(0, 1), pf::TableViewScrollPosition::Top, true);
}

void MyLibraryVC::optionsTapped() {
  const bool offline = AppDataState::getSingleton().isInOfflineMode();
  auto sheet = ModalVC::create();
  sheet->type = ModalType::Sheet;
  auto weak = weakSelf();
  // Wraps a method of this screen as a sheet action. It holds the screen weakly, so an open sheet
  // doesn't keep it alive, and a tap after the screen is gone does nothing.
  auto bind = [weak](void (MyLibraryVC::*operation)()) {
    return [weak, operation] {
      if (auto self = weak.lock()) ((*self).*operation)();
    };
  };
  // Names the mode to switch to, not the current one: offline, the row reads "Go Online". It is
  // the only row the sheet has while offline.
  const std::string mode = offline ? "Online" : "Offline";
  sheet->addAction("Go " + mode, "Icon Go " + mode, [] { Settings::toggleOfflineMode(); });
  if (!offline) {
    auto row = [&](const std::string& label, const std::string& icon, const std::string& value, bool divider,
                   bool accessory, std::function<void()> handler) {
      ModalAction action;
      action.label = label;
      action.iconName = icon;
      action.value = value;
      action.hasDivider = divider;
      action.accessoryStyle = accessory ? ModalActionAccessory::Disclosure : ModalActionAccessory::None;
      action.completion = std::move(handler);
      sheet->addAction(action);
    };
    auto& playlists = UserPlaylistManager::getSingleton();
    row("View History", "Icon History", "", false, true, bind(&MyLibraryVC::loadHistoryView));
    row("View Profile", "Icon User", "", true, true, bind(&MyLibraryVC::loadProfile));
    row("Edit Profile", "Icon Edit", "", false, false, bind(&MyLibraryVC::loadEditProfile));
    // The counts are read while the sheet is being built, so an open sheet doesn't follow later
    // changes.
    row("Followers", "", std::to_string(playlists.getFollowerCount()), true, true, bind(&MyLibraryVC::loadFollowers));
    row("Following", "", std::to_string(playlists.getFollowingCount()), false, true, bind(&MyLibraryVC::loadFollowing));
  }
  ModalPresenter::present(sheet, shared());
}

void MyLibraryVC::syncMyLibraryData() {
  if (AppDataState::getSingleton().isInOfflineMode()) return;
  MyLibrarySyncManager::sharedManager().syncMyLibrary();
}

void MyLibraryVC::shareProfile() {
  // Before the user's data or picture view exists, the share dialog gets an empty record or a null
  // image.
  ModalUtil::showShareModal(myMusic.value_or(Value::object()), userImage ? userImage->image() : nullptr);
}

}  // namespace melvo

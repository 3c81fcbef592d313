// The search screen's rows, tiles and taps, the now-playing marks and scrolling.
#include <string>
#include <vector>

#include "analytics/tracking_dict.h"
#include "content/media_util.h"
#include "content/module_sections.h"
#include "dialogs/modal_util.h"
#include "feed_layout/layout.h"
#include "feed_layout/section_types.h"
#include "feeds/feed_values.h"
#include "feeds/multi_item_cell.h"
#include "feeds/table_section_header.h"
#include "foundation/colors.h"
#include "foundation/value_guards.h"
#include "foundation/view_type.h"
#include "platform/graphics/image_registry.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/image_view.h"
#include "playback/player_logic.h"
#include "service/settings.h"
#include "search/search_vc.h"
#include "shell/framework_images.h"
#include "shell/page_factory.h"

namespace melvo {

namespace {

constexpr const char* kRowTypeKey = "type";
constexpr const char* kRowTitleKey = "title";
constexpr const char* kRowIdKey = "id";
constexpr const char* kRowMetaKey = "meta";
constexpr const char* kEntityTypeKey = "entity_type";
constexpr const char* kEntityNameKey = "entity_name";
constexpr const char* kEntityIdKey = "entity_id";
constexpr const char* kHeaderLabelKey = "label";
constexpr const char* kTrendingTileLabel = "trending_cell";
// The trailing space is part of the name: the kind word is appended directly, so "Album" gives the
// image "Icon Album".
constexpr const char* kTileIconFormat = "Icon ";

// The item as the recent searches keep it: without its position keys.
Value withoutPositions(Value item) {
  // Positions must go before storing: a record without an id is matched by whole-record equality,
  // so the same item tapped at another row would otherwise count as a second entry. The argument
  // is a copy, so the caller's item keeps its positions.
  if (item.is_object()) {
    item.erase(tracking_keys::kEntityPos);
    item.erase(tracking_keys::kSecPos);
  }
  return item;
}

std::string textOf(const Value& dict, const char* key) {
  // A missing key, a value that is not text and an empty text all come back as "", so callers need
  // only test empty().
  const Value* value = Util::get(dict, key);
  return Util::isNonEmptyString(value) ? value->get<std::string>() : std::string();
}

// The kind word of a multiple-items tile by its entity type.
std::string tileKindWord(int mediaType) {
  switch (mediaType) {
    case MediaTypes::Album: return "Album";
    case MediaTypes::Playlist: return "Playlist";
    case MediaTypes::Artist: return "Artist";
    case MediaTypes::Show: return "Show";
    case MediaTypes::RadioStation: return "Radio";
    default: return "Song";
  }
}

// The entity types a multiple-items tile opens.
bool isOpenableEntityType(const std::string& type) {
  // The match is exact and case-sensitive. For any other word didSelectItem leaves out the title,
  // type and id, but still tracks the tap and calls loadViewType.
  for (const char* known : {"album", "artist", "song", "playlist", "show", "channel", "radio_station"}) {
    if (type == known) return true;
  }
  return false;
}

// mediaType() reads a record, so the bare word is wrapped in one holding only its type.
int mediaTypeOfWord(const std::string& word) { return MediaUtil_n::mediaType(Value{{kRowTypeKey, word}}); }

}  // namespace

// ---------------------------------------------------------------- rows and headers

std::string SearchVC::listRowReuseId(const Value& section, const Value& item, int mediaType) const {
  // This is false while the results table shows, so a result section that happens to have the same
  // title still takes the base class's rows.
  if (isRecentSearchesSection(section)) {
    std::string id = MediaCell::reuseIdForRecentSearchView(mediaType);
    const bool playable =
        mediaType == MediaTypes::Song || mediaType == MediaTypes::Episode || mediaType == MediaTypes::Video;
    // Only playable kinds switch to the unavailable row: with explicit content disabled an
    // explicit song changes, while an explicit album keeps its normal row.
    if (Settings::singleton().disableExplicit() && playable && MediaUtil_n::isExplicit(item)) {
      id = MediaUtil_n::unavailableReuseId(id);
    }
    return id;
  }
  return GroupVC::listRowReuseId(section, item, mediaType);
}

void SearchVC::prepareListRow(MediaCell& cell) { cell.isSearchTrendingView = !searchTableShowing(); }

platform::ViewPtr SearchVC::viewForHeader(platform::TableView& table, long section) {
  auto view = GroupVC::viewForHeader(table, section);
  auto header = std::dynamic_pointer_cast<TableSectionHeader_n>(view);
  if (!header) return view;
  const Value& data = MediaUtil_n::sectionIn(section, groupData_);
  // The margin is read from mainTable even when the header belongs to the results table.
  if (!Layout::isSimpleHeader(&data) && !header->isCentered() && mainTable) {
    header->alignHeaderToMargin(mainTable->layoutMargins().left);
  }
  // The label comes from the section's header action, which buildEmptyStateSections sets on the
  // recent searches alone. A header without a label gets no button.
  const std::string label = textOf(MediaUtil_n::getHeaderAction(data), kHeaderLabelKey);
  if (label.empty()) return view;
  // The button keeps the action, so a strong pointer here could keep the screen alive through its
  // own header.
  std::weak_ptr<SearchVC> weak = self();
  std::function<void()> action;
  // The label alone picks the action. A short recent list is labelled for clearing; one longer
  // than kRecentSearchesCollapsed is labelled to expand or collapse, and both of those toggle the
  // same flag.
  if (label == kClearAllLabel) {
    action = [weak] {
      ModalUtil::clearRecentSearches([weak] {
        // recentSearchesData still holds the old entries at this point, so the stored list is read
        // again instead of just redrawing.
        if (auto screen = weak.lock()) screen->populateEmptyState();
      });
    };
  } else {
    action = [weak] {
      if (auto screen = weak.lock()) screen->populateAllSearches();
    };
  }
  header->addButton(HeaderAction{label, std::move(action)});
  return view;
}

// ---------------------------------------------------------------- row taps

void SearchVC::didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath) {
  table.deselectRow(indexPath, true);
  hideKeyboard();
  Value item = MediaUtil_n::getItem(indexPath, groupData_);
  Value section = MediaUtil_n::getSectionData(indexPath.section(), groupData_);
  const bool results = &table == searchTable.get();
  // The copy without positions is what the emptiness test and loadMore use, so the positions
  // written below affect neither.
  const Value original = item;
  if (results) {
    // Result sections already carry their module's position as text, which a show-more section
    // shares with its rows. Two modules with show-more sections are built with positions 0, 0, 1,
    // 1, while the table counts sections 0 to 3.
    feed_values::setPositionUnlessText(item, tracking_keys::kEntityPos, indexPath.row());
    feed_values::setPositionUnlessText(section, tracking_keys::kSecPos, indexPath.section());
  } else {
    feed_values::setPosition(item, tracking_keys::kEntityPos, indexPath.row());
    feed_values::setPosition(section, tracking_keys::kSecPos, indexPath.section());
  }
  if (!Util::isNonEmptyDictionary(original)) return;
  topSrcData = topSourceFor(section, item);

  if (sectionCode(indexPath.section()) == SectionCode::CellsMore) {
    // The type is dropped only from the copy that is tracked; loadMore still needs it in the
    // original to choose the list or grid.
    Value untyped = item;
    untyped.erase(kRowTypeKey);
    Util_n::trackPageView(kClickEvent, Util_n::appendBottomSourceToDict(nullptr, &section, &untyped, this));
    topSrcData = topSourceFor(section, item);
    loadMore(original, indexPath.section());
    // Returning here keeps show-more rows out of the recent searches.
    return;
  }
  Util_n::trackPageView(kClickEvent, Util_n::appendBottomSourceToDict(nullptr, &section, &item, this));
  const int mediaType = MediaUtil_n::mediaType(item);
  if (mediaType == MediaTypes::Song || mediaType == MediaTypes::Video) {
    PlayerLogic& player = PlayerLogic::singleton();
    player.fetchAndPlay(MediaUtil_n::idFor(item), mediaType, nullptr, nullptr);
    player.fetchAndAddRecos(item);
  } else {
    GroupVC::didSelectRow(table, indexPath);
  }
  // This comes last because it can rebuild groupData_: tapping row 3 of the recent searches moves
  // that entry to row 0, and indexPath would then name a different item.
  addToRecentSearches(withoutPositions(item));
}

// ---------------------------------------------------------------- tiles

platform::CollectionViewCellPtr SearchVC::cellForItem(platform::CollectionView& collectionView,
                                                      const platform::IndexPath& indexPath) {
  // The collection view's tag is the index of its section in groupData_.
  const long tag = collectionView.tag();
  if (sectionCode(tag) != SectionCode::SSMultipleItems) return GroupVC::cellForItem(collectionView, indexPath);
  const Value& item = MediaUtil_n::itemIn(indexPath.item(), MediaUtil_n::contentsIn(MediaUtil_n::sectionIn(tag, groupData_)));
  auto tile = collectionView.dequeueReusableCellAs<MultiItemCell>(MultiItemCell::reuseId(), indexPath);
  if (!tile) return std::make_shared<platform::CollectionViewCell>();
  tile->setUpCell();
  tile->disableTouchGestures(true);
  if (!Util::isNonEmptyDictionary(item)) {
    // A dequeued tile may have shown another item, so it is given data on the early returns too.
    tile->setData(item);
    return tile;
  }
  tile->accessibilityLabel = kTrendingTileLabel;
  tile->accessibilityValue = textOf(item, kRowTitleKey);
  const std::string entityType = textOf(item, kEntityTypeKey);
  if (entityType.empty()) {
    tile->setData(item);
    return tile;
  }
  const std::string kind = tileKindWord(mediaTypeOfWord(entityType));
  // The tile gets a small record of its own, with the kind word as its meta text. A type read as
  // RadioStation shows "Radio" and the image "Icon Radio".
  tile->setData(Value{{kRowTitleKey, textOf(item, kRowTitleKey)}, {kRowMetaKey, kind}, {kRowTypeKey, entityType}});
  if (const auto& image = tile->imageView()) {
    image->setImage(shell_images::templateImage(kTileIconFormat + kind));
    image->setTintColor(Styles_n::fillColor());
    image->setContentMode(platform::ContentMode::Center);
  }
  return tile;
}

void SearchVC::didSelectItem(platform::CollectionView& collectionView, const platform::IndexPath& indexPath) {
  hideKeyboard();
  const long tag = collectionView.tag();
  Value section = MediaUtil_n::getSectionData(tag, groupData_);
  const Value item = MediaUtil_n::getItem(indexPath.item(), MediaUtil_n::getContentsFrom(section));
  if (sectionCode(tag) != SectionCode::SSMultipleItems) {
    // The base class handles the tap first, since storing the item can rebuild the sections that
    // indexPath refers to.
    GroupVC::didSelectItem(collectionView, indexPath);
    addToRecentSearches(withoutPositions(item));
    return;
  }
  if (!Util::isNonEmptyDictionary(item)) return;
  const std::string entityType = textOf(item, kEntityTypeKey);
  Value entity = Value::object();
  // The tile's entity_name, entity_type and entity_id become the title, type and id of an ordinary
  // item. Taps on these tiles are not added to the recent searches.
  if (isOpenableEntityType(entityType)) {
    entity[kRowTitleKey] = textOf(item, kEntityNameKey);
    entity[kRowTypeKey] = entityType;
    entity[kRowIdKey] = textOf(item, kEntityIdKey);
  }
  feed_values::setPosition(entity, tracking_keys::kEntityPos, indexPath.item());
  feed_values::setPosition(section, tracking_keys::kSecPos, tag);
  Util_n::trackPageView(kClickEvent, Util_n::appendBottomSourceToDict(nullptr, &section, &entity, this));
  topSrcData = Util_n::appendTopSourceToDict(nullptr, &section, &entity, this);
  MediaUtil_n::loadViewType(mediaTypeOfWord(entityType), entity, &section, shared(), nullptr);
}

// ---------------------------------------------------------------- now playing and scrolling

platform::TableView& SearchVC::shownTable() { return searchTableShowing() ? *searchTable : *mainTable; }

void SearchVC::nowPlayingUpdate(const platform::Notification&) {
  const std::string nowPlayingId = MediaUtil_n::idFor(PlayerLogic::singleton().getNowPlaying());
  // The mainTable test must come before shownTable(), which dereferences the table.
  if (!Util::isNonEmptyDictionary(PlayerLogic::singleton().getNowPlaying()) || !mainTable) return;
  platform::TableView& table = shownTable();
  std::vector<platform::IndexPath> rows;
  for (const auto& cell : table.visibleCells()) {
    const auto* row = dynamic_cast<const MediaCell*>(cell.get());
    // The class name is compared as well as the cast, so cells of classes derived from MediaCell
    // are skipped.
    if (row == nullptr || std::string(cell->className()) != "MediaCell") continue;
    // Two rows can qualify: the one whose item now plays, and the one still marked from before,
    // which must lose its mark. The empty-id test stops rows without an id from matching a playing
    // item without one.
    if ((!nowPlayingId.empty() && row->getMediaId() == nowPlayingId) || row->getNowPlaying()) {
      if (auto path = table.indexPathForCell(*cell)) rows.push_back(*path);
    }
  }
  if (rows.empty()) {
    table.reloadData();
    return;
  }
  reloadRows(table, rows);
}

void SearchVC::scrollViewDidScroll(platform::ScrollView& scrollView) {
  if (dynamic_cast<platform::CollectionView*>(&scrollView) != nullptr) {
    // Offsets are kept per section under the tag as text: section 2 scrolled to 140 is stored as
    // "2": 140. reloadBothTables empties them.
    scrollerOffsets[std::to_string(scrollView.tag())] = scrollView.contentOffset().x;
    return;
  }
  // childScrollView is whichever table currently shows, so that table's offset is used, not
  // necessarily that of the view reporting the scroll.
  if (childScrollView) handleScroll(childScrollView.get());
}

void SearchVC::scrollViewWillBeginDragging(platform::ScrollView& scrollView) {
  GroupVC::scrollViewWillBeginDragging(scrollView);
  // Dragging a horizontal strip leaves the keyboard up; only other scroll views dismiss it.
  if (dynamic_cast<platform::CollectionView*>(&scrollView) == nullptr) hideKeyboard();
}

void SearchVC::scrollToTop() {
  if (!isTableAtTop()) GroupVC::scrollToTop();
}

}  // namespace melvo

// The scroller rows of a detail page: one `SideScroller_n` table row per scroller section, whose
// collection view has the page as data source and delegate (its tag is the section index), the
// tiles of its items, the feature header and more footer the feed rows show, and tile taps.
#include <memory>
#include <string>

#include "analytics/tracking_dict.h"
#include "analytics/tracking_sanity.h"
#include "content/media_util.h"
#include "content/module_sections.h"
#include "detail/detail_vc.h"
#include "feed_layout/layout.h"
#include "feeds/grid_cell.h"
#include "feeds/multi_item_cell.h"
#include "feeds/side_scroller.h"
#include "shell/page_factory.h"
#include "foundation/value_guards.h"
#include "foundation_ui/accessibility.h"
#include "foundation_ui/image_processing.h"
#include "playback/player_logic.h"
#include "platform/ui/collection_view_layout.h"
#include "platform/runtime/world.h"
#include "platform/ui/table_view.h"

namespace melvo {

namespace {

constexpr double kTileFeatureLeftInset = 20;
constexpr int kTileRadioStation = 60;
constexpr int kTileBrandBarView = 1204;
// The tiles' item copies a page keeps beyond those its tiles hold.
constexpr std::size_t kKeptTileItems = 8;

// The keys of `from` written over `into`.
void tileMerge(Value& into, const Value& from) {
  if (!into.is_object()) into = Value::object();
  if (!from.is_object()) return;
  for (const auto& [key, value] : from.items()) into[key] = value;
}

// A copy of the record (an empty dictionary for anything else) with `key` = `position`.
Value tilePositioned(const Value& record, const char* key, long position) {
  Value copy = record.is_object() ? record : Value::object();
  copy[key] = position;
  return copy;
}

Value tilePositioned(Value&& record, const char* key, long position) {
  if (!record.is_object()) record = Value::object();
  record[key] = position;
  return std::move(record);
}

// The top source the tiles shown last were given, shared by every tile shown while a page's top
// source stays equal to it: it carries the entity name of where the user came from (a
// megabyte's title at worst), not copied into each tile as a strip scrolls.
struct TileTopSource {
  std::shared_ptr<const Value> top;
};

std::shared_ptr<const Value> sharedTileTop(const Value& now) {
  if (!platform::World::exists()) return std::make_shared<const Value>(now);
  std::shared_ptr<const Value>& kept = platform::World::current().service<TileTopSource>().top;
  if (!kept || *kept != now) kept = std::make_shared<const Value>(now);
  return kept;
}

}  // namespace

platform::TableViewCellPtr DetailVC::scrollerCellFor(platform::TableView& table, const Value& section, long type) {
  const bool meta = Layout::sectionShowsMeta(&section);
  // The reuse id carries the meta flag: a row sized for tiles with meta never serves a section
  // without it (or the other way round).
  const std::string reuseId = SideScroller_n::reuseIdFor(type, meta);
  if (type == SectionCode::SSShortVideos || type == SectionCode::SSVideoLandscape) registerVideoNibs(table);
  if (auto cell = table.dequeueReusableCell(reuseId)) return cell;
  auto row = SideScroller_n::create(std::static_pointer_cast<platform::TableView>(table.shared()), type, meta, reuseId);
  if (SideScroller_n::isCondensed(type) && !usesWideLayoutMargin && mainTable) row->alignInsetsToTable(*mainTable);
  return row;
}

void DetailVC::willDisplayCell(platform::TableView&, platform::TableViewCell& cell, const platform::IndexPath& indexPath) {
  if (Layout::typeFor(sectionAt(indexPath.section())) <= 999) return;
  auto* row = dynamic_cast<SideScroller_n*>(&cell);
  if (row == nullptr) return;
  row->setCollectionViewDataSourceDelegate(selfPtr(), indexPath.section());
  auto strip = row->scrollerCollectionView();
  if (!strip) return;
  // A reused row comes back where the user left this section's strip.
  const Value* stored = Util::get(scrollerOffsets, std::to_string(strip->tag()));
  const double x = stored != nullptr && stored->is_number() ? stored->get<double>() : 0.0;
  strip->setContentOffset({static_cast<platform::CGFloat>(x), 0}, false);
}

long DetailVC::numberOfItems(platform::CollectionView& collectionView, long) {
  return static_cast<long>(sectionItemCount(sectionAt(collectionView.tag())));
}

Value DetailVC::entityPageTopSource(const Value& section, const Value& item) const {
  Value top = getDeeplinkTopSourceDict();
  if (!Util::isNonEmptyDictionary(top)) top = Util_n::appendTopSourceToDict(nullptr, &section, &item, this);
  if (top.contains("top_src") && top["top_src"].is_object()) top["top_src"]["screen_page_id"] = pageEntityId();
  return top;
}

Value DetailVC::tileTracking(const Value& sectionCopy, const Value& item, long index, const Value& shownTop) const {
  const Value itemCopy = tilePositioned(item, tracking_keys::kEntityPos, index);
  Value tracking = Util_n::appendBottomSourceToDict(nullptr, &sectionCopy, &itemCopy, this);
  if (isArtistOrChannelPage()) {
    tileMerge(tracking, entityPageTopSource(sectionCopy, itemCopy));
  } else if (Util::isNonEmptyDictionary(shownTop)) {
    tileMerge(tracking, shownTop);
  } else {
    tracking = Util_n::appendTopSourceToDict(&tracking, &sectionCopy, &itemCopy, this);
  }
  // The streaming keys written into the bottom source in place (as appendStreamingInfoToDict
  // does on a copy): the tracking, holding the tile's title, is not copied again.
  Value& bottom = tracking[tracking_keys::kBotSrc];
  if (!Util::isNonEmptyDictionary(bottom)) bottom = Value::object();
  const Util_n::StreamingTexts texts = Util_n::streamingTextsForItem(&itemCopy);
  Util_n::writeStreamingInfo(bottom, texts.type, texts.name, texts.id);
  if (viewType() == kTileBrandBarView) tracking = Util_n::appendBrandBarToTopSrc(&tracking);
  return tracking;
}

platform::CollectionViewCellPtr DetailVC::cellForItem(platform::CollectionView& collectionView,
                                                      const platform::IndexPath& indexPath) {
  const long tag = collectionView.tag();
  const Value& section = sectionAt(tag);
  const Value& item = rowItem(platform::IndexPath::forRow(indexPath.item(), tag));
  const long type = Layout::typeFor(section);
  // The multiple-items scroller registers its list-like tile under its own id.
  if (type == SectionCode::SSMultipleItems) {
    auto tile = collectionView.dequeueReusableCellAs<MultiItemCell>(MultiItemCell::reuseId(), indexPath);
    if (!tile) return std::make_shared<platform::CollectionViewCell>();
    tile->setUpCell();
    tile->setData(item);
    tile->accessibilityLabel = Util_n::getAccessLabelForCell(tile.get(), tag);
    tile->accessibilityValue = Util_n::getAccessValueForCell(tile.get());
    return tile;
  }
  const GridCellType style = GridCell_n::cellTypeFor(type, MediaUtil_n::mediaType(item), Layout::sectionShowsMeta(&section));
  auto tile = collectionView.dequeueReusableCellAs<GridCell_n>(GridCell_n::reuseIdFor(style), indexPath);
  if (!tile) return std::make_shared<platform::CollectionViewCell>();
  tile->setUpCell();
  // The tracking is built when a press reads it, from what it would have been built from when
  // shown (the section as kept for tracking, the top source then): a strip's tiles are not given
  // copies of their titles (a megabyte's at worst) each time a scroll shows them.
  tile->setTrackingMaker([weak = weakSelf(), kept = keptTrackingSection(section, tag), index = indexPath.item(),
                          top = sharedTileTop(MelvoVC_n::topSrcData)](const Value& shown) {
    auto self = weak.lock();
    return self ? self->tileTracking(*kept, shown, index, *top) : Value::object();
  });
  if (MediaUtil_n::isLive(item)) tile->showLiveCallout();
  tile->setData(sharedTileItem(tag, indexPath.item(), item));
  const AccessibleCell& readOut = *tile;
  tile->accessibilityLabel = Util_n::getAccessLabelForCell(readOut, tag);
  tile->accessibilityValue = Util_n::getAccessValueForCell(readOut);
  return tile;
}

std::shared_ptr<const Value> DetailVC::sharedTileItem(long tag, long index, const Value& item) {
  if (!Util::isNonEmptyDictionary(item)) return nullptr;  // the tile shows no item
  std::shared_ptr<const Value>& slot = tileItems_[{tag, index}];
  // The page may have changed the item in place since: the copy is handed out again only while
  // it still equals it (a compare, no allocation).
  if (slot && *slot == item) return slot;
  // Copies no tile holds any more are dropped once there are many (a long strip scrolled), so
  // the page keeps about what its tiles show.
  if (tileItems_.size() > kKeptTileItems) {
    std::erase_if(tileItems_, [](const auto& entry) { return entry.second.use_count() <= 1; });
  }
  std::shared_ptr<const Value> copy = std::make_shared<const Value>(item);
  tileItems_[{tag, index}] = copy;
  return copy;
}

platform::CollectionReusableViewPtr DetailVC::viewForSupplementaryElement(platform::CollectionView& collectionView,
                                                                          const std::string& kind,
                                                                          const platform::IndexPath& indexPath) {
  const long tag = collectionView.tag();
  const Value section = tilePositioned(sectionWithItems(tag), tracking_keys::kSecPos, tag);
  auto view = kind == platform::kCollectionElementKindSectionFooter
                  ? SideScroller_n::getMoreCellFor(collectionView, indexPath, section)
                  : SideScroller_n::getFeatureFor(collectionView, indexPath, section);
  if (view) {
    view->accessibilityLabel = Util_n::getAccessLabelForCell(view.get(), tag);
    view->accessibilityValue = Util_n::getAccessValueForCell(view.get());
  }
  return view;
}

std::optional<platform::Size> DetailVC::sizeForItem(platform::CollectionView&, platform::CollectionViewLayout& layout,
                                                    const platform::IndexPath&) {
  if (auto* flow = dynamic_cast<platform::CollectionViewFlowLayout*>(&layout)) return flow->itemSize();
  return std::nullopt;
}

std::optional<platform::EdgeInsets> DetailVC::insetForSection(platform::CollectionView& collectionView,
                                                              platform::CollectionViewLayout& layout, long) {
  platform::EdgeInsets insets;
  if (auto* flow = dynamic_cast<platform::CollectionViewFlowLayout*>(&layout)) insets = flow->sectionInset();
  if (MediaUtil_n::hasFeature(sectionAt(collectionView.tag()))) {
    insets.left = static_cast<platform::CGFloat>(kTileFeatureLeftInset);
  }
  // A strip has one section: it starts where the page's rows start.
  if (!usesWideLayoutMargin && mainTable) insets.left = mainTable->layoutMargins().left;
  return insets;
}

std::optional<platform::Size> DetailVC::referenceSizeForHeaderInSection(platform::CollectionView& collectionView,
                                                                        platform::CollectionViewLayout&, long) {
  return SideScroller_n::getHeightForFeatureIn(mainTable.get(), sectionAt(collectionView.tag()));
}

std::optional<platform::Size> DetailVC::referenceSizeForFooterInSection(platform::CollectionView& collectionView,
                                                                        platform::CollectionViewLayout&, long) {
  return SideScroller_n::getHeightForMoreIn(mainTable.get(), sectionAt(collectionView.tag()));
}

void DetailVC::didSelectItem(platform::CollectionView& collectionView, const platform::IndexPath& indexPath) {
  const long tag = collectionView.tag();
  const Value section = tilePositioned(sectionWithItems(tag), tracking_keys::kSecPos, tag);
  const Value item =
      tilePositioned(itemAt(platform::IndexPath::forRow(indexPath.item(), tag)), tracking_keys::kEntityPos, indexPath.item());
  Value tracking = Util_n::appendBottomSourceToDict(nullptr, &section, &item, this);
  Util_n::trackPageView(kClickEvent, tracking);
  if (isArtistOrChannelPage()) {
    // What the opened page names as where it came from: this page's entity and the section.
    Value top = getDeeplinkTopSourceDict();
    if (!Util::isNonEmptyDictionary(top)) top = getTopSourceDict();
    if (top.contains("top_src") && top["top_src"].is_object()) top["top_src"]["screen_page_id"] = pageEntityId();
    MelvoVC_n::topSrcData = top;
    Value mid = Util_n::appendMidSourceToDict(nullptr, &section, &item, this);
    if (mid.contains("mid_src") && mid["mid_src"].is_object()) mid["mid_src"]["screen_page_id"] = pageEntityId();
    MelvoVC_n::midSrcData = mid;
  }
  const int type = MediaUtil_n::mediaType(item);
  if (type == kTileRadioStation) {
    tileMerge(tracking, getTopSourceDict());
    PlayerLogic::singleton().startRadio(PlayerLogic::radioModeFor(item), &item, nullptr, &tracking);
    return;
  }
  auto tile = collectionView.cellForItem(indexPath);
  MediaUtil_n::loadViewType(type, item, &section, std::static_pointer_cast<platform::ViewController>(shared()),
                            Util_n::imageFromCollectionViewCell(tile.get()));
}

}  // namespace melvo

/*
 * Builds a table row around one horizontally scrolling collection view and supplies the feature
 * header and "more" footer of a section. The section type and meta flag are given when the row is
 * made; initScroller turns them, with the table's width and margins, into tile size, spacing and
 * insets, and registers the tile and supplementary classes. setCollectionViewDataSourceDelegate
 * then connects the row to its data, running initScroller again first if the table's width has
 * changed. The feature and more functions work from the section passed to them, not from the row's
 * own type, and their size functions repeat the checks of the functions that provide the views.
 */
#include "feeds/side_scroller.h"

#include <cmath>

#include "analytics/screen_names.h"
#include "analytics/tracking_dict.h"
#include "analytics/tracking_sanity.h"
#include "content/module_sections.h"
#include "feed_layout/layout.h"
#include "feeds/grid_cell.h"
#include "feeds/multi_item_cell.h"
#include "feeds/side_scroller_more.h"
#include "feeds/side_scroller_views.h"
#include "foundation/colors.h"
#include "foundation/value_guards.h"
#include "foundation_ui/current_vc.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/table_view.h"
#include "shell/base_view_controller.h"

namespace melvo {

namespace {

namespace pf = platform;
namespace SC = SectionCode;

// A tile's height is what these trims leave of the row. A single row of 166 gives 166 - 15 - 0.5 =
// 150.5; a double row of 332 gives (332 - 15 - 17) / 2 = 150 for each of its two tiles.
// kFixedRowTrim is the single-row sum, 15 + 0.5, for types whose row height comes from a layout
// function of their own.
constexpr pf::CGFloat kRowVerticalInsets = 15;  // top 0 + bottom 15
constexpr pf::CGFloat kSingleRowTrim = 0.5f;
constexpr pf::CGFloat kDoubleRowTrim = 17;
constexpr pf::CGFloat kFixedRowTrim = 15.5f;
constexpr pf::CGFloat kCondensedGap = 3;
constexpr pf::CGFloat kStandardSpacing = 20;
// Height over width, 9 / 16, so dividing a width by it widens it.
constexpr double kRowWideAspect = 0.5625;

// The GridCell_n codes the row registers as tiles.
constexpr GridCellType kTileCodes[] = {0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21};

// Half the left margin, in single precision.
pf::CGFloat halfMargin(pf::CGFloat margin) { return std::floor(static_cast<float>(margin) / 2); }

// The screen on top as a tracked screen, for the tracking sources.
const TrackedScreen* trackedScreen(const pf::ViewControllerPtr& screen) {
  // Null both when there is no screen and when the screen is not a tracked one, so the parent
  // handed to the tracking calls may be null.
  return dynamic_cast<const TrackedScreen*>(screen.get());
}

}  // namespace

// ---------------------------------------------------------------- construction

SideScroller_n::SideScroller_n(pf::TableViewCellStyle style, const std::shared_ptr<pf::TableView>& table,
                               SectionType type, bool meta, const std::string& reuseIdentifier)
    : TableViewCell(style, reuseIdentifier), parentTable_(table), type_(type), hasMeta_(meta) {}

SideScroller_n::~SideScroller_n() = default;

std::shared_ptr<SideScroller_n> SideScroller_n::create(const std::shared_ptr<pf::TableView>& table, SectionType type,
                                                       bool meta, const std::string& reuseIdentifier,
                                                       pf::TableViewCellStyle style) {
  return View::make<SideScroller_n>(style, table, type, meta, reuseIdentifier);
}

std::shared_ptr<SideScroller_n> SideScroller_n::create(const std::shared_ptr<pf::TableView>& table,
                                                       const std::string& reuseIdentifier) {
  // The short form makes an SSBasic row with meta. Other types need the full form, since type and
  // meta decide the row's sizes.
  return create(table, SC::SSBasic, true, reuseIdentifier);
}

// The views are built from this hook; the constructor just stores the table, type and meta flag
// that initScroller reads.
void SideScroller_n::didCreate() { initScroller(); }

// ---------------------------------------------------------------- kinds and reuse ids

bool SideScroller_n::isCondensed(SectionType type) { return SectionClass::isCondensed(type); }
bool SideScroller_n::isWidescreen(SectionType type) { return SectionClass::isWidescreen(type); }
bool SideScroller_n::isDouble(SectionType type) { return SectionClass::isDouble(type); }
bool SideScroller_n::isFlushToMargins(SectionType type) { return SectionClass::isFlushToMargins(type); }
bool SideScroller_n::supportsFeature(SectionType type) { return SectionClass::supportsFeature(type); }

// Type and meta both go into the id because a row's tile size is worked out from them, so a reused
// row has to match on both. SSVideo with meta gives "SS_Video_Meta". SSBasic and the types without
// a case share "SS_Basic".
std::string SideScroller_n::reuseIdFor(SectionType type, bool meta) {
  std::string base;
  switch (type) {
    case SC::SSBasicFlush: base = "SS_Basic_Flush"; break;
    case SC::SSBasicDouble: base = "SS_Basic_Double"; break;
    case SC::SSBasicDoubleFlush: base = "SS_Basic_Double_Flush"; break;
    case SC::SSCondensed: base = "SS_Condensed"; break;
    case SC::SSCondensedDouble: base = "SS_Condensed_Double"; break;
    case SC::SSWidescreen: base = "SS_Widescreen"; break;
    case SC::SSWidescreenFlush: base = "SS_Widescreen_Flush"; break;
    case SC::SSWidescreenDouble: base = "SS_Widescreen_Double"; break;
    case SC::SSWidescreenDoubleFlush: base = "SS_Widescreen_Double_Flush"; break;
    case SC::SSCarousel: base = "SS_Carousel"; break;
    case SC::SSCarouselFlush: base = "SS_Carousel_Flush"; break;
    case SC::SSDescription: base = "SS_Description"; break;
    case SC::SSMultipleItems: base = "SS_MultipleItems"; break;
    case SC::SSVideo: base = "SS_Video"; break;
    case SC::SSShortVideos: base = "SS_Short_Videos"; break;
    case SC::SSVideoLandscape: base = "SS_Video_Landscape"; break;
    case SC::VideoStation: base = "Video_Station"; break;
    default: base = "SS_Basic"; break;
  }
  return meta ? base + "_Meta" : base;
}

// ---------------------------------------------------------------- building

void SideScroller_n::initScroller() {
  // Runs at creation and again after a width change, so each step has to bear repeating: the
  // layout and the collection view are made once and then updated in place.
  setBackgroundColor(Styles_n::bgColor());
  setAccessoryType(pf::TableViewCellAccessoryType::None);
  selectionStyle = pf::TableViewCellSelectionStyle::None;
  setIsAccessibilityElement(false);
  isLandscape_ = false;  // phones only

  if (!layout_) layout_ = SideScrollerCVFLayout::create();
  pf::EdgeInsets insets{0, kSideInset, kBottomInset, kSideInset};
  layout_->setScrollDirection(pf::CollectionViewScrollDirection::Horizontal);
  layout_->isPaged = type_ == SC::SSCarousel || type_ == SC::SSCarouselFlush;
  layout_->setMinimumInteritemSpacing(kDoubleRowGap);

  itemSize_ = pf::Size::zero();
  // The row holds its table weakly. This local pointer keeps the table alive while `reference` is
  // in use below; when the table is gone, `reference` is null and the margins fall back to 0.
  const auto table = parentTable_.lock();
  const pf::ScrollView* reference = table.get();
  // The width these sizes belong to, compared later by setCollectionViewDataSourceDelegate; -1
  // means there was no table.
  sizedForWidth_ = table ? table->bounds().width() : -1;
  const double rowHeight = Layout::scrollerRowHeight(reference, isCondensed(type_), isWidescreen(type_), hasMeta_,
                                                     isDouble(type_), isFlushToMargins(type_));
  // Used by the basic, condensed and widescreen cases. The carousel, description, multiple-items
  // and video cases work out their heights from other layout functions.
  const double tileHeight = isDouble(type_) ? (rowHeight - kRowVerticalInsets - kDoubleRowTrim) / 2
                                            : rowHeight - kRowVerticalInsets - kSingleRowTrim;
  const pf::CGFloat leftMargin = table ? table->layoutMargins().left : 0;
  const pf::CGFloat rightMargin = table ? table->layoutMargins().right : 0;
  // Flush types start and end at the table's own margins instead of the fixed side inset.
  const pf::EdgeInsets flushInsets{0, leftMargin, kBottomInset, rightMargin};
  pf::CGFloat spacing = 0;
  double width = 0;
  double height = 0;
  switch (type_) {
    case SC::SSBasic: case SC::SSBasicDouble:
      width = Layout::scrollerItemWidth(reference);
      height = tileHeight;
      spacing = kStandardSpacing;
      break;
    case SC::SSBasicFlush: case SC::SSBasicDoubleFlush:
      width = Layout::scrollerFlushItemWidth(reference, false);
      height = tileHeight;
      // Rounded down: a left margin of 15 gives a spacing of 7.
      spacing = halfMargin(leftMargin);
      insets = flushInsets;
      break;
    case SC::SSCondensed: case SC::SSCondensedDouble:
      width = Layout::scrollerCondensedItemWidth(reference, false);
      height = tileHeight;
      spacing = kCondensedGap;
      break;
    case SC::SSWidescreen: case SC::SSWidescreenDouble:
      width = Layout::scrollerItemWidth(reference, false, true);
      height = tileHeight;
      spacing = kStandardSpacing;
      break;
    case SC::SSWidescreenFlush: case SC::SSWidescreenDoubleFlush:
      width = Layout::scrollerItemWidth(reference, false, true);
      height = tileHeight;
      spacing = halfMargin(leftMargin);
      insets = flushInsets;
      break;
    case SC::SSCarousel:
      width = Layout::scrollerCarouselItemWidth(reference, false);
      height = Layout::scrollerCarouselHeightFor(reference, false) - kFixedRowTrim;
      spacing = kStandardSpacing;
      break;
    case SC::SSCarouselFlush:
      width = Layout::scrollerCarouselItemWidth(reference, true);
      height = Layout::scrollerCarouselHeightFor(reference, true) - kFixedRowTrim;
      spacing = halfMargin(leftMargin);
      insets = flushInsets;
      break;
    case SC::SSDescription:
      width = Layout::scrollerDescriptionItemWidth(reference);
      height = Layout::scrollerDescriptionHeightFor(reference) - kFixedRowTrim;
      spacing = kStandardSpacing;
      break;
    case SC::SSMultipleItems:
      // One tile spans two condensed tiles and their gaps: a condensed width of 100 gives 2 * (100
      // + 3) = 206. The cell has its own right and bottom margin, so both spacings are 0; the
      // interitem one replaces the kDoubleRowGap set above and has to come after it.
      width = 2 * (Layout::scrollerCondensedItemWidth(reference, false) + kCondensedGap);
      height = Layout::multiItemCellHeight() + Layout::multiItemCellMargin();
      layout_->setMinimumInteritemSpacing(0);
      spacing = 0;
      break;
    case SC::SSVideo:
      width = Layout::scrollerCondensedItemWidth(reference, false);
      height = Layout::scrollerVideoRowHeight(reference, hasMeta_) - kFixedRowTrim;
      spacing = kCondensedGap;
      break;
    default:
      // A type without a case keeps a zero tile size, no line spacing and the fixed side insets.
      break;
  }
  itemSize_ = {static_cast<pf::CGFloat>(width), static_cast<pf::CGFloat>(height)};
  layout_->setSectionInset(insets);
  layout_->setItemSize(itemSize_);
  layout_->setMinimumLineSpacing(spacing);

  if (!collectionView_) {
    // Made with an empty frame, which layoutSubviews replaces. With clipping off, tiles can draw
    // past the collection view's edges.
    collectionView_ = SideScrollerCV::create(pf::Rect::zero(), layout_);
    collectionView_->setBackgroundColor(backgroundColor());
    collectionView_->showsHorizontalScrollIndicator = false;
    collectionView_->alwaysBounceHorizontal = false;
    collectionView_->scrollsToTop = false;
    collectionView_->setClipsToBounds(false);
    collectionView_->decelerationRate = pf::kScrollViewDecelerationRateFast;
  }
  // The collection view is given the size and inset as well as the layout, so a change has to
  // reach both, as in alignInsetsToTable. The inset is read back from the layout, which must have
  // it by now.
  collectionView_->setItemSize(itemSize_);
  collectionView_->setSectionInset(layout_->sectionInset());

  auto& cv = *collectionView_;
  // Registration has to come before a data source dequeues anything. The same tile class goes in
  // under one id per code, which keeps the codes' reuse pools apart.
  for (const GridCellType code : kTileCodes) cv.registerClass<GridCell_n>(GridCell_n::reuseIdFor(code));
  cv.registerClass<MultiItemCell>(MultiItemCell::reuseId());
  const std::string header = pf::kCollectionElementKindSectionHeader;
  const std::string footer = pf::kCollectionElementKindSectionFooter;
  // A feature is the section's header and the "more" tile its footer, so the kinds and ids here
  // must match those getFeatureFor and getMoreCellFor dequeue with.
  cv.registerClass<SideScrollerDoubleFeature>(header, GridCell_n::reuseIdFor(GridCellTypes::DoubleFeature));
  cv.registerClass<SideScrollerDoubleFeature>(header, GridCell_n::reuseIdFor(GridCellTypes::DoubleFeatureMeta));
  cv.registerClass<SideScrollerVideoFeature>(header, GridCell_n::reuseIdFor(GridCellTypes::VideoFeature));
  cv.registerClass<SideScrollerWidescreenFeature>(header,
                                                  GridCell_n::reuseIdFor(GridCellTypes::CondensedWidescreenFeature));
  for (const GridCellType code : {GridCellTypes::DoubleMore, GridCellTypes::DoubleMoreMeta,
                                  GridCellTypes::CondensedWidescreenMore}) {
    cv.registerNibForSupplementaryViewOfKind(SideScrollerMore::kNibName, footer, GridCell_n::reuseIdFor(code));
  }

  // A repeated run finds the collection view in place and skips this, so it is neither added nor
  // registered for dark mode a second time.
  if (collectionView_->superviewPtr() != contentView().get()) {
    contentView()->addSubview(collectionView_);
    registerForDarkMode();
  }
}

void SideScroller_n::setCollectionViewDataSourceDelegate(
    const std::shared_ptr<pf::CollectionViewDataSource>& dataSource,
    const std::shared_ptr<pf::CollectionViewDelegate>& delegate, long index) {
  // A row sized for another width (the window resized since) sizes its tiles again.
  if (const auto table = parentTable_.lock(); table && table->bounds().width() != sizedForWidth_) {
    // initScroller puts the type's own insets back, so an earlier alignment to the table is
    // applied again after it. Both run before the reload below, which then uses the new sizes.
    initScroller();
    if (alignedToTable_) alignInsetsToTable(*table);
  }
  // Source, delegate and tag are in place before the reload, so the new owner is the one asked for
  // items. The tag lets a delegate tell which section a row shows, as RadioHomeVC::didSelectItem
  // does.
  collectionView_->setDataSource(dataSource);
  collectionView_->setDelegate(delegate);
  collectionView_->setTag(index);
  collectionView_->reloadData();
}

void SideScroller_n::alignInsetsToTable(const pf::TableView& table) {
  // Remembered so that a later width change repeats the alignment. The top and bottom insets stay
  // as the type set them.
  alignedToTable_ = true;
  const pf::EdgeInsets margins = table.layoutMargins();
  pf::EdgeInsets insets = layout_->sectionInset();
  insets.left = margins.left;
  insets.right = margins.right;
  layout_->setSectionInset(insets);
  collectionView_->setSectionInset(insets);
}

void SideScroller_n::updateUIMode() {
  // The row's own colour is set first, because the collection view takes it from
  // backgroundColor().
  setBackgroundColor(Styles_n::bgColor());
  if (collectionView_) collectionView_->setBackgroundColor(backgroundColor());
}

void SideScroller_n::layoutSubviews() {
  // The base class goes first, so the content view's bounds are read after its layout.
  TableViewCell::layoutSubviews();
  if (collectionView_) collectionView_->setFrame(contentView()->bounds());
}

std::shared_ptr<pf::CollectionView> SideScroller_n::scrollerCollectionView() const { return collectionView_; }

// ---------------------------------------------------------------- feature header

pf::CollectionReusableViewPtr SideScroller_n::getFeatureFor(pf::CollectionView& collectionView,
                                                            const pf::IndexPath& indexPath, const Value& section) {
  // Null means the section gets no header. getHeightForFeatureIn makes the same checks and answers
  // a zero size; the two have to change together, or room would be kept for a header that never
  // comes.
  if (!Util::isNonEmptyDictionary(section) || !MediaUtil_n::hasFeature(section)) return nullptr;
  const SectionType type = Layout::typeFor(section);
  if (!supportsFeature(type)) return nullptr;
  const Value feature = MediaUtil_n::getFeatureFrom(section);
  const std::string header = pf::kCollectionElementKindSectionHeader;
  if (type == SC::SSVideo) {
    auto view = collectionView.dequeueReusableSupplementaryView(
        header, GridCell_n::reuseIdFor(GridCellTypes::VideoFeature), indexPath);
    if (auto video = std::dynamic_pointer_cast<SideScrollerVideoFeature>(view)) {
      // The video feature is given the whole section and its item count and gets no tracking
      // dictionary here; the other features get the feature item alone.
      video->setData(section, collectionView.numberOfItems(indexPath.section()));
    }
    return view;
  }
  const auto screen = Util_n::currentVC();
  const TrackedScreen* parent = trackedScreen(screen);
  if (type == SC::SSCondensed) {
    auto view = std::dynamic_pointer_cast<SideScrollerFeature>(collectionView.dequeueReusableSupplementaryView(
        header, GridCell_n::reuseIdFor(GridCellTypes::CondensedWidescreenFeature), indexPath));
    if (!view) return nullptr;
    // The sources build on one another: the top source starts from the view's dictionary, the
    // bottom source from that result, and streaming info is added last.
    Value tracking = Util_n::appendTopSourceToDict(&view->trackingDict, &section, &feature, parent);
    tracking = Util_n::appendBottomSourceToDict(&tracking, &section, &feature, parent);
    Util_n::appendStreamingInfo(tracking, &feature);
    view->trackingDict = std::move(tracking);
    view->setData(feature);
    return view;
  }
  // 3100, 3110
  auto view = std::dynamic_pointer_cast<SideScrollerFeature>(collectionView.dequeueReusableSupplementaryView(
      header, GridCell_n::reuseIdFor(GridCellTypes::DoubleFeature), indexPath));
  if (!view) return nullptr;
  Value tracking = Util_n::appendBottomSourceToDict(&view->trackingDict, &section, &feature, parent);
  const auto* base = dynamic_cast<const MelvoVC_n*>(screen.get());
  // A screen that is not a MelvoVC_n counts as having no deep link and takes the else branch.
  const Value deepLinkTop = base ? base->getDeeplinkTopSourceDict() : Value::object();
  if (Util::isNonEmptyDictionary(deepLinkTop)) {
    // A deep link's top source replaces the usual one. It is written after the bottom source, so
    // its values win where keys coincide.
    for (const auto& [key, value] : deepLinkTop.items()) tracking[key] = value;
  } else {
    tracking = Util_n::appendTopSourceToDict(&tracking, &section, &feature, parent);
  }
  Util_n::appendStreamingInfo(tracking, &feature);
  view->trackingDict = std::move(tracking);
  view->setData(feature);
  return view;
}

pf::Size SideScroller_n::getHeightForFeatureIn(const pf::TableView* table, const Value& section) {
  // The result is a full size, width included, in spite of the method's name.
  if (!Util::isNonEmptyDictionary(section) || !MediaUtil_n::hasFeature(section)) return pf::Size::zero();
  const SectionType type = Layout::typeFor(section);
  if (!supportsFeature(type)) return pf::Size::zero();
  const bool meta = Layout::sectionShowsMeta(&section);
  if (type == SC::SSVideo) {
    return {static_cast<pf::CGFloat>(Layout::scrollerItemWidth(table, true, false) + kSideInset),
            static_cast<pf::CGFloat>(Layout::scrollerVideoRowHeight(table, meta))};
  }
  const bool condensed = type == SC::SSCondensed;
  const bool wide = type == SC::SSWidescreenDouble || type == SC::SSWidescreenDoubleFlush;
  const double rowHeight =
      Layout::scrollerRowHeight(table, condensed, wide, meta, isDouble(type), isFlushToMargins(type));
  const double width = Layout::scrollerItemWidth(table, condensed, false);
  // A condensed feature is widened to 16:9: an item width of 90 gives 90 / 0.5625 = 160, plus the
  // side inset. The row height passes through float before it is rounded up, so 200.0000001
  // becomes 200 and is not lifted to 201.
  return {static_cast<pf::CGFloat>((condensed ? width / kRowWideAspect : width) + kSideInset),
          static_cast<pf::CGFloat>(std::ceil(static_cast<float>(rowHeight)) - kBottomInset)};
}

// ---------------------------------------------------------------- more footer

pf::CollectionReusableViewPtr SideScroller_n::getMoreCellFor(pf::CollectionView& collectionView,
                                                             const pf::IndexPath& indexPath, const Value& section) {
  // As with the feature, null goes with the zero size that getHeightForMoreIn gives under the same
  // checks.
  if (!Util::isNonEmptyDictionary(section) || !MediaUtil_n::hasMore(section)) return nullptr;
  const SectionType type = Layout::typeFor(section);
  if (!Layout::isScroller(type)) return nullptr;
  // Single-row condensed and widescreen sections take the narrow footer; the remaining scroller
  // types, SSCondensedDouble among them, take the double one.
  const bool narrow = type == SC::SSCondensed || type == SC::SSWidescreen || type == SC::SSWidescreenFlush;
  const GridCellType code = narrow ? GridCellTypes::CondensedWidescreenMore : GridCellTypes::DoubleMore;
  auto view = collectionView.dequeueReusableSupplementaryView(pf::kCollectionElementKindSectionFooter,
                                                              GridCell_n::reuseIdFor(code), indexPath);
  // The footer is handed its data and nothing else; a view of another class is returned as it is.
  if (auto more = std::dynamic_pointer_cast<SideScrollerMore>(view)) more->data = MediaUtil_n::getMoreFrom(section);
  return view;
}

pf::Size SideScroller_n::getHeightForMoreIn(const pf::TableView* table, const Value& section) {
  if (!Util::isNonEmptyDictionary(section) || !MediaUtil_n::hasMore(section)) return pf::Size::zero();
  const SectionType type = Layout::typeFor(section);
  if (!Layout::isScroller(type)) return pf::Size::zero();
  const bool condensed = type == SC::SSCondensed || type == SC::SSCondensedDouble;
  const bool wide = type == SC::SSWidescreenDouble || type == SC::SSWidescreenDoubleFlush;
  // Meta is passed as false, so the footer's height does not depend on the section's meta flag,
  // while the feature header's does.
  const double rowHeight = Layout::scrollerRowHeight(table, condensed, wide, false, isDouble(type), isFlushToMargins(type));
  const double width = Layout::scrollerItemWidth(table, condensed, wide);
  return {static_cast<pf::CGFloat>(width + kSideInset),
          static_cast<pf::CGFloat>(std::ceil(static_cast<float>(rowHeight)) - kBottomInset)};
}

}  // namespace melvo

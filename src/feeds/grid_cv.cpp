// The grid pages' collection view: its flow layout from the feed geometry and its registrations.
#include "feeds/grid_cv.h"

#include "feed_layout/layout.h"
#include "feeds/grid_cell.h"
#include "feeds/table_section_header.h"
#include "foundation/colors.h"
#include "platform/ui/collection_view_cell.h"
#include "platform/ui/scroll_view.h"

namespace melvo {

namespace {

namespace pf = platform;

// The styles this grid can dequeue: codes 0 to 7 and their condensed counterparts 10 to 17,
// sixteen in all. Carousel, Description, Video, feature and "more" codes (18 and up) are not
// registered by this class, so a new style used in the grid needs its code added here.
constexpr GridCellType kGridTileCodes[] = {
    GridCellTypes::Basic,          GridCellTypes::BasicMeta,          GridCellTypes::Profile,
    GridCellTypes::ProfileMeta,    GridCellTypes::Station,            GridCellTypes::StationMeta,
    GridCellTypes::Widescreen,     GridCellTypes::WidescreenMeta,     GridCellTypes::Condensed,
    GridCellTypes::CondensedMeta,  GridCellTypes::CondensedProfile,   GridCellTypes::CondensedProfileMeta,
    GridCellTypes::CondensedStation, GridCellTypes::CondensedStationMeta, GridCellTypes::CondensedWidescreen,
    GridCellTypes::CondensedWidescreenMeta};

}  // namespace

GridCV::GridCV(const pf::Rect& frame, std::shared_ptr<pf::CollectionViewLayout> layout,
               std::weak_ptr<pf::View> parentView, SectionType type, bool meta, bool typeSet)
    : CollectionView(frame, std::move(layout)), gridType(type), parentView_(std::move(parentView)), meta_(meta),
      typeSet_(typeSet) {}

// The layout is filled in before the view is made, so that didCreate copies finished values from
// it. The grid keeps only a weak reference to parentView.
std::shared_ptr<GridCV> GridCV::create(const pf::Rect& frame, const std::shared_ptr<pf::View>& parentView,
                                       SectionType type, bool meta) {
  auto layout = pf::CollectionViewFlowLayout::create();
  applyDefaultLayout(*layout, parentView.get(), type, meta);
  return View::make<GridCV>(frame, layout, parentView, type, meta, true);
}

// Takes the caller's layout as it stands. With no parent and the type fixed to GridBasic without
// meta, a later resetGrid on a flow layout replaces the caller's values with GridBasic ones
// measured against an empty rectangle.
std::shared_ptr<GridCV> GridCV::create(const pf::Rect& frame, std::shared_ptr<pf::CollectionViewLayout> layout) {
  return View::make<GridCV>(frame, std::move(layout), std::weak_ptr<pf::View>(), SectionCode::GridBasic, false,
                            false);
}

void GridCV::didCreate() {
  CollectionView::didCreate();
  if (!typeSet_) gridType = SectionCode::GridBasic;
  setIsAccessibilityElement(false);
  accessibilityLabel = kAccessibilityLabel;
  initUI();
  registerClasses();
  storeCVAttributeReferences();
}

void GridCV::initUI() {
  alwaysBounceVertical = true;
  setAutoresizingMask(pf::kAutoresizingFlexibleSize);
  setBackgroundColor(Styles_n::bgColor());
}

void GridCV::applyDefaultLayout(pf::CollectionViewFlowLayout& layout, const pf::View* view, SectionType type,
                                bool meta) {
  const pf::EdgeInsets inset{0, kSideInset, kBottomInset, kSideInset};
  layout.setSectionInset(inset);
  layout.setScrollDirection(pf::CollectionViewScrollDirection::Vertical);
  // The geometry measures scroll views by their bounds; a probe of the page view's bounds stands
  // in for the page's view.
  const auto probe = pf::ScrollView::create(view != nullptr ? view->bounds() : pf::Rect::zero());
  // The item size is worked out from the same inset the layout was given above; changing one
  // without the other would make the tiles disagree with the space left for them.
  layout.setItemSize(Layout::gridItemSizeForView(probe.get(), inset, type, meta));
  layout.setMinimumInteritemSpacing(static_cast<pf::CGFloat>(Layout::gridItemSpacingForSectionType(type)));
  layout.setMinimumLineSpacing(kLineSpacing);
}

void GridCV::storeCVAttributeReferences() {
  auto flow = std::dynamic_pointer_cast<pf::CollectionViewFlowLayout>(collectionViewLayout());
  // A layout of another kind has none of these values, so the copies are zeroed rather than left
  // over from an earlier layout.
  if (!flow) {
    itemSize = pf::Size{0, 0};
    sectionInset = pf::EdgeInsets{0, 0, 0, 0};
    minimumInteritemSpacing = 0;
    minimumLineSpacing = 0;
    return;
  }
  itemSize = flow->itemSize();
  sectionInset = flow->sectionInset();
  minimumInteritemSpacing = flow->minimumInteritemSpacing();
  minimumLineSpacing = flow->minimumLineSpacing();
}

// Recomputes the geometry from the parent's current bounds, for use after those change. The copies
// are refreshed before the layout is invalidated, so code that reads them during the next layout
// pass sees the new sizes.
void GridCV::resetGrid() {
  auto flow = std::dynamic_pointer_cast<pf::CollectionViewFlowLayout>(collectionViewLayout());
  if (flow) {
    const auto parent = parentView_.lock();
    applyDefaultLayout(*flow, parent.get(), gridType, meta_);
  }
  storeCVAttributeReferences();
  if (flow) flow->invalidateLayout();
  setNeedsLayout();
}

void GridCV::registerClasses() {
  // One class under a separate id per style: a tile builds its subviews only once, so a recycled
  // tile must come back for the style it was built with.
  for (const GridCellType code : kGridTileCodes) registerClass<GridCell_n>(GridCell_n::reuseIdFor(code));
  const std::string header = pf::kCollectionElementKindSectionHeader;
  registerClass<GridSectionHeader>(header, GridSectionHeader::reuseIdFor(SectionHeaderType::Default));
  registerClass<GridSectionHeader>(header, GridSectionHeader::reuseIdFor(SectionHeaderType::Simple));
  registerClass<pf::CollectionReusableView>(pf::kCollectionElementKindSectionFooter, kFooterId);
}

}  // namespace melvo

/*
 * Shows one module of a caller-tune feed as a table row: a collection view that is either a strip
 * scrolled sideways or a vertical block of items, with an optional closing tile that opens the
 * full list. The owner sets the module, the kept offset, the query and the weak delegates, then
 * calls updateUI, which chooses the layout, works out the sizes and reloads; the item callbacks
 * answer from those values. Taps and long presses are reported to the event handler, while the row
 * itself opens the page or the options sheet. The section header's height and the nib
 * registrations are here too.
 */
#include "callertunes/vek_tunes_table_view_cell.h"

#include <algorithm>

#include "callertunes/vek_tune_util.h"
#include "callertunes/vektune_feed.h"
#include "dialogs/modal_util.h"
#include "foundation/colors.h"
#include "foundation/value_guards.h"
#include "foundation_ui/fonts.h"
#include "foundation_ui/layout_constants.h"
#include "foundation_ui/string_extensions.h"
#include "foundation_ui/text_measure.h"
#include "modules/grid_cells.h"
#include "modules/module_tile_support.h"
#include "platform/graphics/image_registry.h"
#include "platform/runtime/world.h"
#include "platform/ui/constraint.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/long_press_gesture_recognizer.h"
#include "platform/ui/nib_registry.h"
#include "platform/ui/stack_view.h"
#include "shell/base_view_controller.h"

namespace melvo {

namespace {

namespace pf = platform;
using HKind = HorizontalScrollTypes::Kind;

constexpr pf::CGFloat kRowNibWidth = 375;
constexpr pf::CGFloat kRowNibHeight = 200;
constexpr pf::CGFloat kTileNibSide = 150;
constexpr pf::CGFloat kTileVerticalSpacing = 6;
constexpr pf::CGFloat kTileHorizontalSpacing = 10;
constexpr pf::CGFloat kTileCaptionHeight = 17;
constexpr pf::CGFloat kWidescreenPictureRatio = 0.5625f;
constexpr int kVTHeaderCustomSpacingVersion = 11;

// The two spacings of a layout: {vertical, horizontal}.
std::pair<pf::CGFloat, pf::CGFloat> vekTuneRowSpacings(HKind kind) {
  // There is no default case, so a compiler that checks enum switches can point out a kind without
  // spacings; a value outside the enum gets no spacing at all.
  switch (kind) {
    case HKind::basic:
    case HKind::wideScreen:
      return {LayoutConstants::bottomMargin, LayoutConstants::gutter};
    case HKind::condensed:
      return {LayoutConstants::bottomMargin, LayoutConstants::condensedGutter};
    case HKind::carouselDescription:
    case HKind::gradientImage:
    case HKind::carouselVekTune:
    case HKind::videoCarousel:
      return {0, LayoutConstants::gutter};
    case HKind::multipleItem:
      return {LayoutConstants::standardGutter, LayoutConstants::condensedGutter};
    case HKind::threeTileMenu:
    case HKind::vekTuneThreeTileMenu:
      return {LayoutConstants::condensedGutter, LayoutConstants::condensedGutter};
    case HKind::shortVideos:
    case HKind::videoStation:
    case HKind::vekTuneArtist:
      return {0, LayoutConstants::condensedGutter};
    case HKind::cellStandard:
    case HKind::myVekTune:
      return {LayoutConstants::standardGutter, 0};
  }
  return {0, 0};
}

// The cell kinds the caller-tune feeds can mix into a row, registered beside the layout's own.
struct VekTuneRowNib {
  const char* nib;
  const char* reuseId;
};
constexpr VekTuneRowNib kVekTuneRowMixedNibs[] = {
    {"VekTuneCellStandard", "GC_CellsStandard"}, {"BasicCell", "GC_Basic"},
    {"BasicCell", "GC_Condensed"},               {"BasicCell", "GC_Widescreen"},
    {"CustomTextOverlayCell", "GC_CustomTextOverlay"}, {"MultipleItemCell", "GC_Standard"},
    {"VekTuneArtistCell", "GC_VekTuneArtist"},   {"MyVekTuneCell", "GC_MyVekTune"},
    {"TextOverlayCell", "GC_TextOverlay"},
};

// Items that act through their own controls (or open a page): no options sheet.
bool vekTuneSubtypeHasNoOptions(VekTuneType subtype) {
  return subtype == VekTuneType::artist || subtype == VekTuneType::artistTune || subtype == VekTuneType::nameTune;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// VekTunesTableViewCell

VekTunesTableViewCell::VekTunesTableViewCell()
    : BaseTableViewCell(pf::TableViewCellStyle::Default, kReuseId),
      insets{0, LayoutConstants::sideMargin, 0, LayoutConstants::sideMargin} {}

void VekTunesTableViewCell::registerNib(pf::NibRegistry& registry) {
  registry.registerView(kNibName, [] {
    auto row = pf::View::make<VekTunesTableViewCell>();
    row->setFrame({0, 0, kRowNibWidth, kRowNibHeight});
    row->contentView()->setFrame(row->bounds());
    row->collectionView =
        pf::CollectionView::create(row->contentView()->bounds(), std::make_shared<pf::CollectionViewFlowLayout>());
    row->collectionView->setAutoresizingMask(pf::kAutoresizingFlexibleSize);
    row->collectionView->showsHorizontalScrollIndicator = false;
    row->collectionView->showsVerticalScrollIndicator = false;
    row->contentView()->addSubview(row->collectionView);
    // The row is its own data source and delegate. It owns the collection view, so both links are
    // weak; shared ones would keep the row alive for good.
    row->collectionView->setDataSource(std::weak_ptr<pf::CollectionViewDataSource>(row));
    row->collectionView->setDelegate(std::weak_ptr<pf::CollectionViewDelegate>(row));
    return row;
  });
}

bool VekTunesTableViewCell::isVerticalLayout(const HorizontalScrollTypes& layout) {
  // The answer decides more than the scroll direction: which spacing goes between lines, which
  // closing tile is used, whether the row itself scrolls and whether showPart applies.
  switch (layout.kind) {
    case HKind::vekTuneThreeTileMenu:
    case HKind::threeTileMenu:
    case HKind::cellStandard:
    case HKind::myVekTune:
      return true;
    default:
      return false;
  }
}

bool VekTunesTableViewCell::isDoubleRowLayout(const HorizontalScrollTypes& layout) {
  return layout.hasRows() && layout.rows == HorizontalScrollTypes::Rows::double_;
}

void VekTunesTableViewCell::awakeFromNib() {
  BaseTableViewCell::awakeFromNib();
  setupUI();
}

void VekTunesTableViewCell::setupUI() {
  updateUIMode();
  if (!collectionView) return;
  collectionView->setContentInset(insets);
  // setupUI may run more than once; the check keeps a second recogniser, and with it a second
  // options sheet per press, from being added.
  if (!longPressGesture) {
    longPressGesture = std::make_shared<pf::LongPressGestureRecognizer>();
    longPressGesture->addTarget(std::static_pointer_cast<VekTunesTableViewCell>(shared()),
                                &VekTunesTableViewCell::cellLongPressed);
    // (A recogniser of the kit takes touches of one type only already.)
    pf::addGestureRecognizer(collectionView, longPressGesture);
  }
}

void VekTunesTableViewCell::prepareForReuse() {
  BaseTableViewCell::prepareForReuse();
  // Without a module updateUI leaves the row with no items, zero sizes and the long press switched
  // off, so nothing of the old module shows before the owner fills the row again.
  module.reset();
  updateUI();
}

void VekTunesTableViewCell::updateUIMode() {
  setBackgroundColor(Styles_n::bgColor());
  if (collectionView) collectionView->setBackgroundColor(Styles_n::bgColor());
}

void VekTunesTableViewCell::layoutSubviews() {
  BaseTableViewCell::layoutSubviews();
  auto screen = parentVC.lock();
  // The width is taken from the screen, not the row, and has to be set before updateConstants,
  // which derives the item sizes from it. With the screen gone the current width stays.
  if (collectionView && screen) {
    pf::Rect bounds = collectionView->bounds();
    bounds.size.width = screen->view()->bounds().width();
    collectionView->setBounds(bounds);
  }
  updateConstants();
}

// The steps build on one another: the layout comes first, then the sizes, then the reload that
// asks for them, and the offset last, once the new items are there to scroll over.
void VekTunesTableViewCell::updateUI() {
  if (!collectionView) return;
  setupCollectionView();
  updateConstants();
  collectionView->reloadData();
  collectionView->setContentOffset(contentOffset, false);
  if (longPressGesture) {
    const bool noOptions = !module || module->scrollType.kind == HKind::shortVideos ||
                           module->scrollType.kind == HKind::myVekTune;
    longPressGesture->setEnabled(!noOptions);
  }
  // The whole row again (laid out with the next pass, not tiled now), until the owner shows a
  // part of a vertical one.
  collectionView->setFrame(contentView()->bounds());
}

// Narrows a vertical row's collection view to the part on screen, so that a tall row makes cells
// for that part alone. In a row 1000 high a shown part from 300, 600 high, gives a frame from 300
// to 900; one from -100 is cut to 0 to 500. A part wholly outside ends with height 0.
void VekTunesTableViewCell::showPart(pf::Rect shown) {
  if (!collectionView || !module || !isVerticalLayout(module->scrollType)) return;
  const pf::Rect whole = contentView()->bounds();
  const pf::CGFloat top = std::clamp(shown.origin.y, pf::CGFloat{0}, whole.height());
  const pf::CGFloat bottom = std::clamp(shown.origin.y + shown.height(), top, whole.height());
  pf::Rect frame = collectionView->frame();
  frame.origin.y = top;
  frame.size.height = bottom - top;
  collectionView->setFrame(frame);
  // The content moves by as much as the frame did, so the items stay where they were in the row.
  collectionView->setContentOffset({collectionView->contentOffset().x, top}, false);
}

pf::Point VekTunesTableViewCell::offsetToKeep() const {
  if (!collectionView) return contentOffset;
  pf::Point kept = collectionView->contentOffset();
  // In a vertical row y is the shift made by showPart, not the user's scrolling; kept, it would be
  // put back as a scroll position when the row is shown again.
  if (module && isVerticalLayout(module->scrollType)) kept.y = 0;
  return kept;
}

void VekTunesTableViewCell::setupCollectionView() {
  if (!module || !collectionView) return;
  const HorizontalScrollTypes& layout = module->scrollType;
  const bool vertical = isVerticalLayout(layout);
  auto flow = std::make_shared<pf::CollectionViewFlowLayout>();
  flow->setScrollDirection(vertical ? pf::CollectionViewScrollDirection::Vertical
                                    : pf::CollectionViewScrollDirection::Horizontal);
  collectionView->setCollectionViewLayout(flow);
  // A vertical row shows all its items at the height the owner gives it; a strip scrolls, also
  // when the same row showed a vertical layout before.
  collectionView->setScrollEnabled(!vertical);

  const CellType kind = layout.cellType();
  cellId = kind.reuseId();
  HorizontalScrollTypes::registerNibs(*collectionView, {kind});
  if (hasViewAll()) {
    if (vertical) {
      collectionView->registerNib(ViewAllCellVertical::kNibName, ViewAllCellVertical::kReuseId);
    } else {
      collectionView->registerNib(ViewAllCell::kNibName, ViewAllCell::kReuseId);
    }
  }
  for (const VekTuneRowNib& mixed : kVekTuneRowMixedNibs) collectionView->registerNib(mixed.nib, mixed.reuseId);
}

void VekTunesTableViewCell::updateConstants() {
  if (!module || !collectionView) {
    verticalItemSpacing = 0;
    horizontalItemSpacing = 0;
    cellSize = {0, 0};
    viewAllSize = {0, 0};
    return;
  }
  const HorizontalScrollTypes& layout = module->scrollType;
  const pf::CGFloat width = collectionView->bounds().width();
  const pf::EdgeInsets inset = collectionView->contentInset();
  std::tie(verticalItemSpacing, horizontalItemSpacing) = vekTuneRowSpacings(layout.kind);
  cellSize = {layout.cellWidth(inset, width), layout.cellHeight(inset, width)};
  // The closing tile starts with the width of an item and the scroll height of the strip. The
  // first three kinds below give it one item's height instead; the two carousels make it a square,
  // so a strip 200 high gets a tile 200 by 200.
  viewAllSize = {cellSize.width, layout.scrollHeight(inset, width, 0)};
  switch (layout.kind) {
    case HKind::cellStandard:
    case HKind::myVekTune:
    case HKind::multipleItem:
      viewAllSize.height = cellSize.height;
      break;
    case HKind::carouselVekTune:
    case HKind::carouselDescription:
      viewAllSize.width = viewAllSize.height;
      break;
    default:
      break;
  }
}

bool VekTunesTableViewCell::isViewAllItem(long item) const {
  // The closing tile sits one past the last item: with 10 cells it is item 10, and numberOfItems
  // returns 11. Code that indexes cellsData has to rule it out first.
  return hasViewAll() && item == static_cast<long>(module->cellsData.size());
}

long VekTunesTableViewCell::numberOfItems(pf::CollectionView&, long) {
  if (!module) return 0;
  return static_cast<long>(module->cellsData.size()) + (hasViewAll() ? 1 : 0);
}

std::optional<pf::Size> VekTunesTableViewCell::sizeForItem(pf::CollectionView&, pf::CollectionViewLayout&,
                                                           const pf::IndexPath& indexPath) {
  return isViewAllItem(indexPath.item()) ? viewAllSize : cellSize;
}

// A flow layout's lines run across the scroll direction, so in a vertical row the space between
// lines is the vertical one and in a strip, whose lines are columns, the horizontal one. A strip
// with a closing tile swaps the two when it has two rows or is a carouselDescription.
std::optional<pf::CGFloat> VekTunesTableViewCell::minimumLineSpacingForSection(pf::CollectionView&,
                                                                               pf::CollectionViewLayout&, long) {
  if (!module) return horizontalItemSpacing;
  const HorizontalScrollTypes& layout = module->scrollType;
  if (isVerticalLayout(layout)) return verticalItemSpacing;
  if (hasViewAll() && (isDoubleRowLayout(layout) || layout.kind == HKind::carouselDescription)) {
    return verticalItemSpacing;
  }
  return horizontalItemSpacing;
}

// The counterpart of the method above: it tests the same cases and returns the other spacing. The
// conditions have to stay alike, or one spacing would serve in both directions.
std::optional<pf::CGFloat> VekTunesTableViewCell::minimumInteritemSpacingForSection(pf::CollectionView&,
                                                                                    pf::CollectionViewLayout&, long) {
  if (!module) return verticalItemSpacing;
  const HorizontalScrollTypes& layout = module->scrollType;
  if (isVerticalLayout(layout)) return horizontalItemSpacing;
  if (hasViewAll() && (isDoubleRowLayout(layout) || layout.kind == HKind::carouselDescription)) {
    return horizontalItemSpacing;
  }
  return verticalItemSpacing;
}

pf::CollectionViewCellPtr VekTunesTableViewCell::cellForItem(pf::CollectionView& view, const pf::IndexPath& indexPath) {
  if (!module) return pf::View::make<pf::CollectionViewCell>(pf::Rect::zero());
  if (isViewAllItem(indexPath.item())) {
    if (isVerticalLayout(module->scrollType)) return view.dequeueReusableCell(ViewAllCellVertical::kReuseId, indexPath);
    auto cell = view.dequeueReusableCell(ViewAllCell::kReuseId, indexPath);
    if (auto tile = std::dynamic_pointer_cast<ViewAllCell>(cell)) {
      // setVekTuneData reads the width and inset of the strip through this link and stops without
      // it, so the link goes in first.
      tile->collectionView = std::static_pointer_cast<pf::CollectionView>(view.shared());
      tile->setVekTuneData(module);
    }
    return cell;
  }
  auto cell = view.dequeueReusableCell(cellId, indexPath);
  auto moduleCell = std::dynamic_pointer_cast<BaseModuleCell>(cell);
  const auto index = static_cast<std::size_t>(indexPath.item());
  // A cell of another type or an item past the end is returned unfilled, since the collection view
  // needs a cell in either case.
  if (!moduleCell || index >= module->cellsData.size()) return cell;
  auto self = std::static_pointer_cast<VekTunesTableViewCell>(shared());
  auto standard = std::dynamic_pointer_cast<VekTuneCellStandard>(moduleCell);
  if (standard) standard->delegate = std::weak_ptr<VTStandardCellProtocol>(self);
  moduleCell->data = module->cellsData[index];
  moduleCell->refreshView();
  moduleCell->indexPath = indexPath;
  moduleCell->eventHandler = std::weak_ptr<EventHandler>(self);
  if (standard) standard->parentVC = parentVC;
  return cell;
}

pf::ImagePtr VekTunesTableViewCell::imageOfVisibleCell(long item) {
  if (!collectionView) return nullptr;
  auto cell = std::dynamic_pointer_cast<BaseModuleCell>(collectionView->cellForItem(pf::IndexPath::forItem(item, 0)));
  return cell ? cell->imageForCTA() : nullptr;
}

void VekTunesTableViewCell::didSelectItem(pf::CollectionView&, const pf::IndexPath& indexPath) {
  if (!module) return;
  const long item = indexPath.item();
  auto screen = parentVC.lock();
  if (isViewAllItem(item)) {
    // The closing tile opens the full list: position -1 and no image take the place of an item's,
    // and the search text goes along, which the item case below leaves empty.
    VekTuneUtil::loadView(ContentType::more, *module->viewMore, module, -1, screen, nullptr, query);
    return;
  }
  const auto index = static_cast<std::size_t>(item);
  if (index >= module->cellsData.size()) return;
  // The handler may replace the module; the tap is about the one shown now.
  const VekTuneModulePtr shown = module;
  if (auto handler = eventHandler.lock()) handler->didSelectRowAt(index, shown);
  const std::shared_ptr<VekTuneModuleCell> data = shown->cellsData[index];
  const pf::ImagePtr image = imageOfVisibleCell(item);
  // The tap has been reported by now, so the kinds that open nothing here can simply break. An
  // artist opens a menu page if a feed can be made for it; song tunes and unknown kinds go through
  // the general loader.
  switch (data->subtype) {
    case VekTuneType::artist:
      if (auto feed = VekTuneFeed::with(kArtistMethod, kArtistSearchMethod, data)) VekTuneUtil::pushMenuPage(feed, screen);
      break;
    case VekTuneType::artistTune:
    case VekTuneType::nameTune:
      break;
    case VekTuneType::songTune:
    case VekTuneType::unknown:
      VekTuneUtil::loadView(data->type, data->originalJSON, shown, item, screen, image, std::string());
      break;
  }
}

void VekTunesTableViewCell::cellLongPressed(pf::GestureRecognizer& gesture) {
  // A long press goes on reporting as the finger moves and lifts; acting on Began alone opens one
  // sheet per press.
  if (!module || !collectionView || gesture.state() != pf::GestureRecognizerState::Began) return;
  const auto indexPath = collectionView->indexPathForItem(gesture.locationIn(collectionView.get()));
  if (!indexPath || isViewAllItem(indexPath->item())) return;
  const auto index = static_cast<std::size_t>(indexPath->item());
  if (index >= module->cellsData.size()) return;
  // The reference below leads into this module's cells. The copy of the pointer keeps them alive
  // even if the row gets another module while the sheet is opened or the handler runs.
  const VekTuneModulePtr shown = module;
  const auto& data = shown->cellsData[index];
  if (data->type == ContentType::menu || data->type == ContentType::category ||
      vekTuneSubtypeHasNoOptions(data->subtype)) {
    return;
  }
  ModalUtil::showOptionsForView(nullptr, data->originalJSON, Value(), imageOfVisibleCell(indexPath->item()));
  if (auto handler = eventHandler.lock()) handler->longPressAt(index, shown);
}

void VekTunesTableViewCell::clickedInsideCellAt(const pf::IndexPath& indexPath) {
  if (!module) return;
  if (auto handler = eventHandler.lock()) handler->didTapOnShortVideoAt(static_cast<std::size_t>(indexPath.item()), module);
}

Value VekTunesTableViewCell::sectionDetails() const {
  auto owner = cellStandardDelegate.lock();
  // Starts from the owner's details and sets or removes three keys, so that a value the owner had
  // for them is not taken for this row's: a module without a header loses sec_title instead of
  // keeping the owner's.
  Value details = owner ? owner->sectionDetails() : Value::object();
  if (!details.is_object()) details = Value::object();
  if (module && module->header) {
    details["sec_title"] = module->header->title;
  } else {
    details.erase("sec_title");
  }
  const Value* scrollType = module ? Util::get(module->originalJSON, "scroll_type") : nullptr;
  if (scrollType != nullptr) {
    details["type"] = *scrollType;
  } else {
    details.erase("type");
  }
  if (module) {
    details["sec_pos"] = module->position;
  } else {
    details.erase("sec_pos");
  }
  return details;
}

Value VekTunesTableViewCell::bottomSource() const {
  auto owner = cellStandardDelegate.lock();
  return owner ? owner->bottomSource() : Value::object();
}

Value VekTunesTableViewCell::eventParams() const {
  auto owner = cellStandardDelegate.lock();
  return owner ? owner->eventParams() : Value::object();
}

// ---------------------------------------------------------------------------------------------
// ViewAllCell

void ViewAllCell::registerNib(pf::NibRegistry& registry) {
  // The tile holds both of its forms at once: one stack has the picture with a caption below, and
  // the stack around it adds a second caption with the same text at the side. setupAlignment shows
  // one caption and hides the other.
  registry.registerView(kNibName, [] {
    auto cell = pf::View::make<ViewAllCell>(pf::Rect{0, 0, kTileNibSide, kTileNibSide});
    const auto& content = cell->contentView();
    cell->parentContentView = pf::View::create(content->bounds());
    cell->parentContentView->setAutoresizingMask(pf::kAutoresizingFlexibleSize);
    content->addSubview(cell->parentContentView);

    cell->imageView = pf::ImageView::create({0, 0, kImageWidth, kImageWidth});
    cell->imageView->setContentMode(pf::ContentMode::ScaleAspectFit);
    cell->verticalTitle = pf::Label::create({0, 0, kImageWidth, kTileCaptionHeight});
    cell->verticalTitle->setText(kCaption);
    cell->verticalTitle->setTextAlignment(pf::TextAlignment::Center);
    cell->verticalTitle->setNumberOfLines(1);
    cell->horizontalTitle = pf::Label::create({0, 0, kImageWidth, kTileCaptionHeight});
    cell->horizontalTitle->setText(kCaption);
    cell->horizontalTitle->setNumberOfLines(1);

    const pf::CGFloat stackHeight = kImageWidth + kTileVerticalSpacing + kTileCaptionHeight;
    cell->verticalStackView = pf::StackView::create({0, 0, kImageWidth, stackHeight});
    cell->verticalStackView->setAxis(pf::LayoutAxis::Vertical);
    cell->verticalStackView->setAlignment(pf::StackViewAlignment::Center);
    cell->verticalStackView->addArrangedSubview(cell->imageView);
    cell->verticalStackView->addArrangedSubview(cell->verticalTitle);

    const pf::CGFloat rowWidth = 2 * kImageWidth + kTileHorizontalSpacing;
    // Centres the stack in the 150 point tile. With a picture 40 wide, say, the row is 2 * 40 + 10
    // = 90 wide and 40 + 6 + 17 = 63 high, so it starts at 30 and 43.5.
    cell->horizontalStackView = pf::StackView::create(
        {(kTileNibSide - rowWidth) / 2, (kTileNibSide - stackHeight) / 2, rowWidth, stackHeight});
    cell->horizontalStackView->setAxis(pf::LayoutAxis::Horizontal);
    cell->horizontalStackView->setAlignment(pf::StackViewAlignment::Center);
    cell->horizontalStackView->setAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin |
                                                   pf::kAutoresizingFlexibleRightMargin);
    cell->horizontalStackView->addArrangedSubview(cell->verticalStackView);
    cell->horizontalStackView->addArrangedSubview(cell->horizontalTitle);
    cell->parentContentView->addSubview(cell->horizontalStackView);

    const auto& parent = cell->parentContentView;
    // Keeps the stack at mid-height; setupAlignment later shifts it through the constant, negative
    // meaning up.
    cell->centerYConstraint = pf::Constraint::make(cell->horizontalStackView, pf::LayoutAttribute::CenterY,
                                                   pf::LayoutRelation::Equal, parent, pf::LayoutAttribute::CenterY, 1, 0);
    parent->addConstraint(cell->centerYConstraint);
    cell->leadingConstraint = pf::Constraint::make(cell->horizontalStackView, pf::LayoutAttribute::Leading,
                                                   pf::LayoutRelation::Equal, parent, pf::LayoutAttribute::Leading, 1, 0);
    parent->addConstraint(cell->leadingConstraint);
    // Off until the horizontal form asks for it; in the vertical form the flexible side margins
    // keep the stack in the middle instead.
    cell->leadingConstraint->setActive(false);
    cell->imageWidth = pf::Constraint::make(cell->imageView, pf::LayoutAttribute::Width, kImageWidth);
    cell->imageView->addConstraint(cell->imageWidth);
    return cell;
  });
}

void ViewAllCell::awakeFromNib() {
  BaseCollectionViewCell::awakeFromNib();
  setupUI();
}

void ViewAllCell::setupUI() {
  if (!horizontalStackView) return;
  verticalStackView->setSpacing(kTileVerticalSpacing);
  horizontalStackView->setSpacing(kTileHorizontalSpacing);
  auto& images = pf::ImageRegistry::shared();
  pf::ImagePtr tile = images.find(kTileImage);
  if (!tile) tile = images.image(std::string(kTileImage) + ".png");
  imageView->setImage(tile->withRenderingMode(pf::RenderingMode::AlwaysTemplate));
  verticalTitle->setFont(Font_n::itemTitle());
  horizontalTitle->setFont(Font_n::itemTitle());
  updateUIMode();
  setupAlignment(Alignment::vertical(0));
}

void ViewAllCell::updateUIMode() {
  BaseCollectionViewCell::updateUIMode();
  for (const pf::ViewPtr& view : {parentContentView, pf::ViewPtr(verticalTitle), pf::ViewPtr(horizontalTitle)}) {
    if (view) view->setBackgroundColor(Styles_n::bgColor());
  }
  if (imageView) imageView->setTintColor(Styles_n::highlightColor());
  if (verticalTitle) verticalTitle->setTextColor(Styles_n::highlightColor());
  if (horizontalTitle) horizontalTitle->setTextColor(Styles_n::highlightColor());
}

void ViewAllCell::setVekTuneData(VekTuneModulePtr module) {
  vekTuneData_ = std::move(module);
  auto strip = collectionView.lock();
  if (!vekTuneData_ || !strip) return;
  const HorizontalScrollTypes& layout = vekTuneData_->scrollType;
  if (layout.kind == HKind::multipleItem) {
    setupAlignment(Alignment::horizontal());
    return;
  }
  const pf::CGFloat width = strip->bounds().width();
  const pf::EdgeInsets inset = strip->contentInset();
  const pf::CGFloat w = layout.cellWidth(inset, width);
  const pf::CGFloat h = layout.cellHeight(inset, width);
  // Works out how much of a neighbouring tile is picture. A basic tile 150 wide and 190 high has a
  // square picture of 150, so the offset is -(190 - 150) / 2 = -20, 20 points up; a wide-screen
  // one 160 by 130 has a picture 160 * 0.5625 = 90 high and gets -20 too. Other kinds count as
  // picture throughout and get 0.
  pf::CGFloat picture = h;
  if (layout.kind == HKind::basic || layout.kind == HKind::condensed) {
    picture = w;
  } else if (layout.kind == HKind::wideScreen) {
    picture = w * kWidescreenPictureRatio;
  }
  // The tile's content centred on the picture part of the neighbouring tiles.
  setupAlignment(Alignment::vertical(-(h - picture) / 2));
}

// Tiles are reused, so each form sets what the other changed: both constraints' active state and
// both captions.
void ViewAllCell::setupAlignment(Alignment alignment) {
  if (!horizontalStackView) return;
  if (alignment.form == Alignment::Form::horizontal) {
    leadingConstraint->setActive(true);
    imageWidth->setActive(false);
    horizontalTitle->setHidden(false);
    verticalTitle->setHidden(true);
    centerYConstraint->setConstant(0);
    return;
  }
  leadingConstraint->setActive(false);
  imageWidth->setActive(true);
  imageWidth->setConstant(static_cast<float>(kImageWidth));
  horizontalTitle->setHidden(true);
  verticalTitle->setHidden(false);
  // The limit reads the stack's height in the vertical form: lay it out in that form first (its
  // picture has a real height, so the height in the other form differs).
  layoutIfNeeded();
  // The shift may not push the stack out of the tile. With a tile 80 high and a stack 63 high the
  // limit is 8.5, so -20 becomes -8.5. A stack taller than the tile would give a negative limit; 0
  // replaces it, because std::clamp needs its lower bound not to exceed the upper.
  const pf::CGFloat limit = std::max<pf::CGFloat>(0, (bounds().height() - horizontalStackView->bounds().height()) / 2);
  centerYConstraint->setConstant(static_cast<float>(std::clamp(alignment.offset, -limit, limit)));
}

// ---------------------------------------------------------------------------------------------
// VTModuleHeaderView

void VTModuleHeaderView::registerNib(pf::NibRegistry& registry) {
  registry.registerView(kNibName, [] {
    auto header = pf::View::make<VTModuleHeaderView>(std::string(kReuseId));
    buildNibOutlets(*header);
    return header;
  });
}

void VTModuleHeaderView::setupConstraints() {
  ModuleHeaderView::setupConstraints();
  // Custom spacing after a view came with system version 11; on older systems the stack's ordinary
  // spacing stays.
  if (stackView && titleLabel && module_tiles::systemAtLeast(kVTHeaderCustomSpacingVersion)) {
    stackView->setCustomSpacing(kTitleSpacing, titleLabel);
  }
}

// Has to agree with the spacing set in setupConstraints. Texts count as one line each, and an
// empty one adds nothing: taking margins of 10, a title line of 22, a spacing of 4 and a subtitle
// line of 16, it is 10 + 22 + 4 + 16 + 10 = 62, or 42 without the subtitle.
pf::CGFloat VTModuleHeaderView::calculateHeaderViewHeight(const ModuleHeader& header) {
  pf::CGFloat height = LayoutConstants::headerVerticalMargin;
  if (!header.title.empty()) height += FontExtension::singleLineHeight(Font_n::headerTitle());
  if (!header.subTitle.empty()) height += kTitleSpacing + FontExtension::singleLineHeight(Font_n::headerSubtitle());
  return height + LayoutConstants::headerVerticalMargin;
}

// ---------------------------------------------------------------------------------------------

void registerVekTuneRowNibs(pf::World& world) {
  // Rows, closing tiles and section headers are found by nib name in this registry, so the call
  // has to come before a table asks for one.
  auto& nibs = world.service<pf::NibRegistry>();
  VekTunesTableViewCell::registerNib(nibs);
  ViewAllCell::registerNib(nibs);
  VTModuleHeaderView::registerNib(nibs);
}

}  // namespace melvo

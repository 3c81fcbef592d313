/*
 * Builds and paints a module table's section header, a spinner footer for page loads and a
 * horizontal strip of filter tags. The header and footer are assembled in code under nib names,
 * and their `awakeFromNib` then works on the outlets connected there. A header keeps what
 * `setData` parsed, so new data and a light/dark switch both redraw from the same record. The
 * strip is its own data source and delegate: `focusedIndexPath` decides which pill is drawn
 * selected, and a tap moves it before the outside delegate is told.
 */
#include "modules/module_header_views.h"

#include "foundation/colors.h"
#include "foundation_ui/fonts.h"
#include "foundation_ui/layout_constants.h"
#include "foundation_ui/text_measure.h"
#include "modules/grid_cells.h"
#include "modules/module_tile_support.h"
#include "modules/paginated_feed.h"
#include "modules/vek_tune_module.h"
#include "platform/device/device_info.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/world.h"
#include "platform/text/attributed_string.h"
#include "platform/text/locale.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/constraint.h"
#include "platform/ui/label.h"
#include "platform/ui/nib_registry.h"
#include "platform/ui/stack_view.h"

namespace melvo {

namespace {

namespace pf = platform;

constexpr pf::CGFloat kHeaderNibWidth = 375;
constexpr pf::CGFloat kHeaderNibHeight = 70;
constexpr pf::CGFloat kHeaderTitleHeight = 22;
constexpr pf::CGFloat kHeaderSubtitleHeight = 12;
constexpr pf::CGFloat kFooterNibWidthTable = 375;
constexpr pf::CGFloat kFooterSpinnerSide = 20;
constexpr int kHeaderCustomSpacingVersion = 11;
constexpr const char* kStaleStripSystem = "iOS";
constexpr const char* kStaleStripVersion = "12.2";

// Ties one edge of `view` to the same edge of `superview`, `constant` points further along the
// axis. The constraint is stored on `superview`, so `view` must already be inside it. It is
// returned so that the caller can change the constant later instead of making a second constraint.
std::shared_ptr<pf::Constraint> pinToSuperview(const pf::ViewPtr& view, const pf::ViewPtr& superview,
                                               pf::LayoutAttribute attribute, float constant) {
  auto constraint =
      pf::Constraint::make(view, attribute, pf::LayoutRelation::Equal, superview, attribute, 1, constant);
  superview->addConstraint(constraint);
  return constraint;
}

}  // namespace

// ---------------------------------------------------------------------------------------------

void ModuleHeaderView::registerNib(pf::NibRegistry& registry) {
  registry.registerView(kNibName, [] {
    // The outlets are connected before the header leaves the factory, because `awakeFromNib`
    // styles the labels and moves the pins.
    auto header = pf::View::make<ModuleHeaderView>(std::string());
    buildNibOutlets(*header);
    return header;
  });
}

void ModuleHeaderView::buildNibOutlets(ModuleHeaderView& header) {
  header.setFrame({0, 0, kHeaderNibWidth, kHeaderNibHeight});
  // Takes the content view's bounds as they stand after `setFrame`; from then on the flexible mask
  // makes it follow the content view's size.
  header.xibContentView = pf::View::create(header.contentView()->bounds());
  header.xibContentView->setAutoresizingMask(pf::kAutoresizingFlexibleSize);
  header.contentView()->addSubview(header.xibContentView);
  header.stackView = pf::StackView::create({0, 0, kHeaderNibWidth, kHeaderTitleHeight + kHeaderSubtitleHeight});
  header.stackView->setAxis(pf::LayoutAxis::Vertical);
  header.stackView->setAlignment(pf::StackViewAlignment::Fill);
  header.xibContentView->addSubview(header.stackView);
  header.titleLabel = pf::Label::create({0, 0, kHeaderNibWidth, kHeaderTitleHeight});
  header.titleLabel->setNumberOfLines(1);
  header.subTitleLabel = pf::Label::create({0, 0, kHeaderNibWidth, kHeaderSubtitleHeight});
  header.subTitleLabel->setNumberOfLines(1);
  // The order of these two calls is the order on screen: title above subtitle.
  header.stackView->addArrangedSubview(header.titleLabel);
  header.stackView->addArrangedSubview(header.subTitleLabel);
  const auto& content = header.xibContentView;
  // The pins start at 0 and are kept as outlets; `setupConstraints` gives them their real margins
  // through `updateInsets`. The stack is already a subview of the content here, as
  // `pinToSuperview` needs.
  header.topMargin = pinToSuperview(header.stackView, content, pf::LayoutAttribute::Top, 0);
  header.bottomMargin = pinToSuperview(header.stackView, content, pf::LayoutAttribute::Bottom, 0);
  header.leadingPadding = pinToSuperview(header.stackView, content, pf::LayoutAttribute::Leading, 0);
  header.trailingPadding = pinToSuperview(header.stackView, content, pf::LayoutAttribute::Trailing, 0);
}

void ModuleHeaderView::awakeFromNib() {
  TableViewHeaderFooterView::awakeFromNib();
  registerForDarkMode();
  // No module has been set yet at this point, so this pass paints the colours and `setupSubTitle`
  // just clears the subtitle.
  updateUIMode();
  if (titleLabel) titleLabel->setFont(Font_n::headerTitle());
  setupConstraints();
}

void ModuleHeaderView::setupConstraints() {
  updateInsets({LayoutConstants::headerVerticalMargin, LayoutConstants::sideMargin,
                LayoutConstants::headerVerticalMargin, LayoutConstants::sideMargin});
  // The extra gap applies after the title only. The version test guards a stack view call that
  // older systems lack; there the two labels keep the stack's ordinary spacing.
  if (stackView && titleLabel && module_tiles::systemAtLeast(kHeaderCustomSpacingVersion)) {
    stackView->setCustomSpacing(LayoutConstants::headerSubTitleTopMargin, titleLabel);
  }
}

void ModuleHeaderView::updateInsets(const pf::EdgeInsets& insets) {
  if (topMargin) topMargin->setConstant(static_cast<float>(insets.top));
  if (leadingPadding) leadingPadding->setConstant(static_cast<float>(insets.left));
  // Positive constants move an edge down or right, so the bottom and trailing insets change sign.
  // A bottom inset of 10 becomes -10, which ends the stack 10 points above the content's lower
  // edge.
  if (bottomMargin) bottomMargin->setConstant(-static_cast<float>(insets.bottom));
  if (trailingPadding) trailingPadding->setConstant(-static_cast<float>(insets.right));
}

void ModuleHeaderView::updateUIMode() {
  for (const auto& view : {xibContentView, pf::ViewPtr(titleLabel), pf::ViewPtr(subTitleLabel)}) {
    if (view) view->setBackgroundColor(Styles_n::bgColor());
  }
  if (titleLabel) titleLabel->setTextColor(Styles_n::headerTitleColor());
  // The subtitle's colours live inside its attributed text, so a mode switch has to build that
  // text again; setting a label colour would not be enough.
  setupSubTitle();
}

// Anything but an object leaves the kept header and the drawn texts as they were.
void ModuleHeaderView::setData(const Value& module) {
  if (!module.is_object()) return;
  header = ModuleHeader::from(module);
  refresh();
}

void ModuleHeaderView::refresh() {
  if (!header) return;
  if (titleLabel) {
    titleLabel->setHidden(header->title.empty());
    titleLabel->setText(header->title);
  }
  if (subTitleLabel) subTitleLabel->setHidden(header->subTitle.empty());
  setupSubTitle();
}

// Shared by `refresh` and `updateUIMode`, so it must cope with a header that has no data yet. The
// capitals are made here for display only: "New songs" is drawn as "NEW SONGS" while
// `header->subTitle` keeps its spelling.
void ModuleHeaderView::setupSubTitle() {
  if (!subTitleLabel) return;
  if (!header) {
    subTitleLabel->clearText();
    return;
  }
  pf::TextAttributes attributes;
  attributes.font = Font_n::headerSubtitle();
  attributes.foregroundColor = Styles_n::headerSubtitleColor();
  attributes.backgroundColor = Styles_n::bgColor();
  attributes.kern = kSubtitleKern;
  subTitleLabel->setAttributedText(pf::AttributedString(pf::uppercase(header->subTitle), attributes));
}

// ---------------------------------------------------------------------------------------------

void TableViewLoaderFooter::registerNib(pf::NibRegistry& registry) {
  registry.registerNib(kNibName, [](const std::shared_ptr<void>& owner) {
    auto content = pf::View::create({0, 0, kFooterNibWidthTable, LayoutConstants::loaderHeight});
    auto loader = std::make_shared<pf::ActivityIndicator>(
        pf::Rect{(kFooterNibWidthTable - kFooterSpinnerSide) / 2, (LayoutConstants::loaderHeight - kFooterSpinnerSide) / 2,
                 kFooterSpinnerSide, kFooterSpinnerSide});
    loader->setAutoresizingMask(module_tiles::kCentredInBoth);
    content->addSubview(loader);
    // The owner arrives without a type. The cast back to `View` is unchecked, so an owner must
    // have been handed over as a pointer to `View`; the dynamic cast then tests for this footer
    // class. Another kind of view still gets the content, just no `loader` connected.
    if (auto footer = std::dynamic_pointer_cast<TableViewLoaderFooter>(std::static_pointer_cast<pf::View>(owner))) {
      footer->loader = loader;
    }
    return std::vector<pf::ViewPtr>{content};
  });
}

void TableViewLoaderFooter::awakeFromNib() {
  BaseView::awakeFromNib();
  registerForDarkMode();
  updateUIMode();
  // Relies on the nib having connected `loader` beforehand; without it the footer only gets its
  // background.
  if (loader) loader->startAnimating();
}

void TableViewLoaderFooter::updateUIMode() {
  setBackgroundColor(Color::clearColor());
  if (loader) loader->setColor(Styles_n::fillColor());
}

// ---------------------------------------------------------------------------------------------

TagsView::TagsView(std::vector<std::shared_ptr<Tag>> tagList, std::weak_ptr<TagsViewProtocol> delegate)
    : CollectionView(pf::Rect::zero(), std::make_shared<pf::CollectionViewFlowLayout>()),
      tags(std::move(tagList)),
      tagsDelegate(std::move(delegate)) {
  if (auto flow = std::dynamic_pointer_cast<pf::CollectionViewFlowLayout>(collectionViewLayout())) {
    flow->setScrollDirection(pf::CollectionViewScrollDirection::Horizontal);
    // A zero estimate switches self-sizing off, so the pills take exactly the sizes `sizeForItem`
    // returns.
    flow->setEstimatedItemSize(pf::Size{0, 0});
  }
}

// Does the work the constructor cannot: `shared()` has no owner to refer to while the object is
// still being constructed.
void TagsView::didCreate() {
  CollectionView::didCreate();
  registerForDarkMode();
  setBackgroundColor(Styles_n::bgColor());
  setupCollectionView();
  registerCells();
  iOS12Issue();
}

void TagsView::setupCollectionView() {
  auto self = std::static_pointer_cast<TagsView>(shared());
  // Both roles are handed over as weak pointers. The strip points at itself here, and a strong
  // pointer would keep it alive for ever.
  setDataSource(std::weak_ptr<pf::CollectionViewDataSource>(self));
  setDelegate(std::weak_ptr<pf::CollectionViewDelegate>(self));
  showsHorizontalScrollIndicator = false;
  showsVerticalScrollIndicator = false;
  // 45 points is the 35-point pill plus `topMargin`, 5, above and below. Change one of the three
  // and the others must follow, or the pills no longer fit the strip.
  pf::Constraint::make(self, pf::LayoutAttribute::Height, scrollerHeight)->setActive(true);
  setContentInset({topMargin, LayoutConstants::sideMargin, topMargin, LayoutConstants::sideMargin});
  // A new inset keeps the offset: the strip starts at rest at its insets, so the first pill
  // stands the side margin in from the screen's edge rather than flush with it.
  setContentOffset({-LayoutConstants::sideMargin, -topMargin});
}

// `cellId` serves as both nib name and reuse identifier, and `cellForItem` dequeues with the same
// string.
void TagsView::registerCells() { registerNib(cellId, cellId); }

long TagsView::numberOfItems(pf::CollectionView&, long) { return static_cast<long>(tags.size()); }

pf::CollectionViewCellPtr TagsView::cellForItem(pf::CollectionView&, const pf::IndexPath& indexPath) {
  auto cell = dequeueReusableCell(cellId, indexPath);
  const auto row = static_cast<std::size_t>(indexPath.item());
  auto pill = std::dynamic_pointer_cast<TagsCell>(cell);
  if (!pill || row >= tags.size() || !tags[row]) return cell;
  const auto& tag = tags[row];
  // The selected flag is worked out afresh from `focusedIndexPath` whenever a pill is configured,
  // so a reused cell or a pill scrolled back into view shows the current focus.
  tag->isSelected = indexPath == focusedIndexPath;
  pill->data = tag;
  if (pill->titleLabel) pill->titleLabel->setText(tag->name);
  pill->updateUIMode();
  return cell;
}

std::optional<pf::Size> TagsView::sizeForItem(pf::CollectionView&, pf::CollectionViewLayout&,
                                              const pf::IndexPath& indexPath) {
  const auto row = static_cast<std::size_t>(indexPath.item());
  const std::string name = row < tags.size() && tags[row] ? tags[row]->name : std::string();
  // The inset counts once on each side: a name 60 points wide gives a pill of 60 + 2 * 21 = 102 by
  // 35. An index past the list, or a null tag, is measured as an empty name.
  return pf::Size{Util::stringWidth(name, Font_n::itemTitle()) + 2 * kPillTitleInset, kPillHeight};
}

std::optional<pf::CGFloat> TagsView::minimumInteritemSpacingForSection(pf::CollectionView&,
                                                                       pf::CollectionViewLayout&, long) {
  return LayoutConstants::standardGutter;
}

void TagsView::didSelectItem(pf::CollectionView&, const pf::IndexPath& indexPath) {
  const auto row = static_cast<std::size_t>(indexPath.item());
  if (indexPath == focusedIndexPath || row >= tags.size()) return;
  // The old pill is looked up before `focusedIndexPath` moves. Either lookup may find no cell, for
  // instance when the pill is scrolled out of view; `cellForItem` then sets its state when it is
  // next configured.
  if (auto old = std::dynamic_pointer_cast<TagsCell>(CollectionView::cellForItem(focusedIndexPath))) old->mark(false);
  focusedIndexPath = indexPath;
  if (auto now = std::dynamic_pointer_cast<TagsCell>(CollectionView::cellForItem(focusedIndexPath))) now->mark(true);
  // Told last, so a delegate that reads `focusedIndexPath` already finds the new one. With the
  // focus on 0, a tap on 2 unmarks pill 0, marks pill 2 and reports index 2.
  if (auto delegate = tagsDelegate.lock()) delegate->focusedTagUpdated(row, tags[row]);
  iOS12Issue();
}

void TagsView::iOS12Issue() {
  const auto& device = pf::World::current().service<pf::DeviceInfo>();
  // Both strings must match exactly, so "12.2.1" does not count as "12.2". Elsewhere the call does
  // nothing.
  if (device.systemName() != kStaleStripSystem || device.systemVersion() != kStaleStripVersion) return;
  std::weak_ptr<TagsView> weak = std::static_pointer_cast<TagsView>(shared());
  // Queued rather than done at once, so the layout is invalidated after the current work on the
  // main queue. The weak pointer lets the strip be destroyed before that turn comes.
  pf::DispatchQueue::main().async([weak] {
    if (auto self = weak.lock()) self->collectionViewLayout()->invalidateLayout();
  });
}

void TagsView::updateUIMode() { setBackgroundColor(Styles_n::bgColor()); }

}  // namespace melvo

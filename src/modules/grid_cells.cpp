/*
 * Builds three small grid views in code and keeps their colours in step with the light or dark
 * mode. Each registerNib() stores a factory that creates the view at a nominal size, adds its
 * subviews and sets masks so that they follow the real frame. awakeFromNib() then applies what
 * stays fixed, such as fonts, and asks for a first paint, while updateUIMode() holds the colours
 * so that it can run again. Outside the factories the subview pointers are tested before use,
 * because the plain constructors leave them empty.
 */
#include "modules/grid_cells.h"

#include <algorithm>

#include "foundation/colors.h"
#include "foundation_ui/fonts.h"
#include "modules/module_tile_support.h"
#include "modules/paginated_feed.h"
#include "platform/graphics/image_registry.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/layer.h"
#include "platform/ui/nib_registry.h"

namespace melvo {

namespace {

namespace pf = platform;

// Nominal sizes: subviews are placed against them, and the autoresizing masks carry that placement
// over to the frame the view is given later.
constexpr pf::CGFloat kFooterNibWidth = 375;
constexpr pf::CGFloat kFooterNibHeight = 40;
constexpr pf::CGFloat kSpinnerSide = 20;
constexpr pf::CGFloat kTagNibWidth = 80;
constexpr pf::CGFloat kViewAllNibWidth = 150;
constexpr pf::CGFloat kViewAllNibHeight = 60;
constexpr pf::CGFloat kViewAllIconSide = 16;
constexpr pf::CGFloat kViewAllGap = 4;


}  // namespace

// ---------------------------------------------------------------------------------------------

void LoaderFooterView::registerNib(pf::NibRegistry& registry) {
  registry.registerView(nibName, [] {
    auto footer = pf::View::make<LoaderFooterView>(pf::Rect{0, 0, kFooterNibWidth, kFooterNibHeight});
    // Centred in the nominal footer: x is (375 - 20) / 2 = 177.5 and y is (40 - 20) / 2 = 10.
    footer->loader = std::make_shared<pf::ActivityIndicator>(pf::Rect{
        (kFooterNibWidth - kSpinnerSide) / 2, (kFooterNibHeight - kSpinnerSide) / 2, kSpinnerSide, kSpinnerSide});
    footer->loader->setAutoresizingMask(module_tiles::kCentredInBoth);
    footer->addSubview(footer->loader);
    return footer;
  });
}

void LoaderFooterView::awakeFromNib() {
  CollectionReusableView::awakeFromNib();
  registerForDarkMode();
  updateUIMode();
}

void LoaderFooterView::updateUIMode() {
  setBackgroundColor(Color::clearColor());
  if (loader) loader->setColor(Styles_n::fillColor());
}

// ---------------------------------------------------------------------------------------------

void TagsCell::registerNib(pf::NibRegistry& registry) {
  registry.registerView(kNibName, [] {
    auto cell = pf::View::make<TagsCell>(pf::Rect{0, 0, kTagNibWidth, kChipHeight});
    // The label starts 80 - 2 × 16 = 48 points wide, and its flexible size keeps the 16-point side
    // insets as the chip grows.
    cell->titleLabel = pf::Label::create(cell->contentView()->bounds().insetBy(kTitleInset, 0));
    cell->titleLabel->setAutoresizingMask(pf::kAutoresizingFlexibleSize);
    cell->titleLabel->setTextAlignment(pf::TextAlignment::Center);
    cell->titleLabel->setNumberOfLines(1);
    cell->contentView()->addSubview(cell->titleLabel);
    return cell;
  });
}

void TagsCell::awakeFromNib() {
  BaseCollectionViewCell::awakeFromNib();
  // Without a tag this paints nothing, so whoever sets `data` must follow it with updateUIMode()
  // or mark() to colour the chip.
  updateUIMode();
  layer().setBorderWidth(1);
  if (titleLabel) titleLabel->setFont(Font_n::itemTitle());
}

void TagsCell::layoutSubviews() {
  BaseCollectionViewCell::layoutSubviews();
  layer().setCornerRadius(bounds().size.height / 2);
}

void TagsCell::prepareForReuse() {
  BaseCollectionViewCell::prepareForReuse();
  data.reset();
  if (titleLabel) titleLabel->clearText();
  updateUIMode();
}

void TagsCell::updateUIMode() {
  if (data) mark(data->isSelected);
}

// Paints only and leaves `data->isSelected` alone, so a later updateUIMode() goes back to the
// tag's own flag; keep the two in step.
void TagsCell::mark(bool selected) {
  setBackgroundColor(selected ? Styles_n::highlightColor() : Styles_n::menuBGColor());
  layer().setBorderColor(selected ? Styles_n::bgColor() : Styles_n::subtleColor());
  if (titleLabel) titleLabel->setTextColor(selected ? Color::whiteColor() : Styles_n::itemTitleColor());
}

pf::Size TagsCell::intrinsicContentSize() const {
  const pf::CGFloat title = titleLabel ? titleLabel->intrinsicContentSize().width : 0;
  // A title 70 points wide gives 70 + 32 = 102 by 30. A negative label width counts as zero, so
  // the chip is never narrower than its insets.
  return {std::max<pf::CGFloat>(title, 0) + 2 * kTitleInset, kChipHeight};
}

pf::Size TagsCell::sizeThatFits(const pf::Size&) const { return intrinsicContentSize(); }

// ---------------------------------------------------------------------------------------------

void ViewAllCellVertical::registerNib(pf::NibRegistry& registry) {
  registry.registerView(kNibName, [] {
    auto cell = pf::View::make<ViewAllCellVertical>(pf::Rect{0, 0, kViewAllNibWidth, kViewAllNibHeight});
    cell->containerView = pf::View::create(cell->contentView()->bounds());
    cell->containerView->setAutoresizingMask(pf::kAutoresizingFlexibleSize);
    cell->contentView()->addSubview(cell->containerView);
    // 150 - 16 - 4 = 130, which puts the icon at x = 134, flush with the right edge. In a tile 200
    // wide the label stretches to 180 and the icon moves to 184, so the gap stays 4.
    const pf::CGFloat labelWidth = kViewAllNibWidth - kViewAllIconSide - kViewAllGap;
    cell->viewAllLabel = pf::Label::create({0, 0, labelWidth, kViewAllNibHeight});
    cell->viewAllLabel->setAutoresizingMask(pf::kAutoresizingFlexibleSize);
    cell->viewAllLabel->setTextAlignment(pf::TextAlignment::Right);
    cell->viewAllLabel->setText(kLabelText);
    cell->containerView->addSubview(cell->viewAllLabel);
    cell->iconDisclosure = pf::ImageView::create({labelWidth + kViewAllGap, (kViewAllNibHeight - kViewAllIconSide) / 2,
                                                  kViewAllIconSide, kViewAllIconSide});
    cell->iconDisclosure->setAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin |
                                              pf::kAutoresizingFlexibleTopMargin |
                                              pf::kAutoresizingFlexibleBottomMargin);
    cell->iconDisclosure->setContentMode(pf::ContentMode::ScaleAspectFit);
    cell->containerView->addSubview(cell->iconDisclosure);
    return cell;
  });
}

void ViewAllCellVertical::awakeFromNib() {
  BaseCollectionViewCell::awakeFromNib();
  if (viewAllLabel) viewAllLabel->setFont(Font_n::itemTitle());
  if (iconDisclosure) {
    // Template rendering makes the icon draw in the tint colour that updateUIMode() sets;
    // otherwise it would keep its own colours after a mode switch.
    iconDisclosure->setImage(
        pf::ImageRegistry::shared().image(kIconImage)->withRenderingMode(pf::RenderingMode::AlwaysTemplate));
  }
  updateUIMode();
}

void ViewAllCellVertical::updateUIMode() {
  BaseCollectionViewCell::updateUIMode();
  if (containerView) containerView->setBackgroundColor(Styles_n::bgColor());
  if (viewAllLabel) viewAllLabel->setTextColor(Styles_n::itemTitleColor());
  if (iconDisclosure) iconDisclosure->setTintColor(Styles_n::itemMetaColor());
}

}  // namespace melvo

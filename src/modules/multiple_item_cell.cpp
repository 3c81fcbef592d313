/*
 * Builds and drives a list row that shows one item in a plain or a full form. The nib factory lays
 * out the subviews and connects them to the cell's fields, and the set-up overrides then give them
 * fonts, colours and corners. After that refreshView does the work: it fills in texts and artwork,
 * then runs the options, playing and availability steps, whose order matters because later steps
 * override what earlier ones showed. Helpers check the outlets before use, so a cell made without
 * the nib can still run them. The hidden state of the subtitle badge is shared state: whoever
 * changes it must call placeSubtitle afterwards.
 */
#include "modules/multiple_item_cell.h"

#include <algorithm>

#include "content/song_util.h"
#include "dialogs/modal_util.h"
#include "foundation/colors.h"
#include "foundation_ui/fonts.h"
#include "foundation_ui/layout_constants.h"
#include "modules/badge_view.h"
#include "modules/module_tile_support.h"
#include "platform/graphics/image_registry.h"
#include "platform/text/attributed_string.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/layer.h"
#include "platform/ui/nib_registry.h"
#include "platform/ui/stack_view.h"
#include "service/settings.h"
#include "service/user_data.h"
#include "shell/base_view_controller.h"

namespace melvo {

namespace {

namespace pf = platform;

// The size the nib is drawn at (a row of a one-column grid); the host sizes the row.
constexpr pf::CGFloat kRowNibWidth = 343;
constexpr pf::CGFloat kRowNibHeight = 45;
constexpr pf::CGFloat kRowArtSide = 45;

// The row's artwork keeps its square side in the row's stack whatever picture it shows (an
// image view's natural size is its picture's, which would take the row's width from the texts).
class RowArtworkView : public pf::ImageView {
 public:
  using pf::ImageView::ImageView;
  pf::Size intrinsicContentSize() const override { return {kRowArtSide, kRowArtSide}; }
};
// The two buttons take 2 * 36 = 72 points at the right end, which leaves the stack 343 - 72 = 271
// points, and the texts 271 - 45 = 226 after the artwork.
constexpr pf::CGFloat kRowButtonWidth = 36;
constexpr pf::CGFloat kRowBadgeSide = 14;
constexpr pf::CGFloat kRowTagWidth = 84;
constexpr pf::CGFloat kRowTitleHeight = 20;
// Below this system version setupUI leaves the stack's spacing as it is.
constexpr int kCustomSpacingSystemVersion = 11;

// Template rendering drops the picture's own colours and draws it in the button's tint, which
// updateUIMode sets; with another mode the icons would not follow the theme.
pf::ImagePtr rowTemplateImage(const char* name) {
  return pf::ImageRegistry::shared().image(name)->withRenderingMode(pf::RenderingMode::AlwaysTemplate);
}

}  // namespace

// The subtitle font is picked once here and reused by setupFonts for both the subtitle and the
// rights tag. The settings are held by reference, so a changed preference is seen at the next
// refresh or tap.
MultipleItemCell::MultipleItemCell(const pf::Rect& frame)
    : BaseModuleCell(frame), subTitleFont(Font_n::itemMeta()), settings(Settings::singleton()) {}

void MultipleItemCell::registerNib(pf::NibRegistry& registry) {
  // The lambda is a factory: each call builds a separate cell with its own subviews, laid out at
  // the nib size. The autoresizing masks carry the layout over to the size the host gives.
  registry.registerView(kNibName, [] {
    auto cell = pf::View::make<MultipleItemCell>(pf::Rect{0, 0, kRowNibWidth, kRowNibHeight});
    const pf::Rect bounds = cell->contentView()->bounds();
    cell->baseContentView = pf::View::create(bounds);
    cell->baseContentView->setAutoresizingMask(pf::kAutoresizingFlexibleSize);
    cell->contentView()->addSubview(cell->baseContentView);

    // Artwork and texts in a row; the buttons and the rights tag share the right end.
    const pf::CGFloat buttonsWidth = 2 * kRowButtonWidth;
    cell->baseStackView = pf::StackView::create({0, 0, kRowNibWidth - buttonsWidth, kRowNibHeight});
    cell->baseStackView->setAxis(pf::LayoutAxis::Horizontal);
    cell->baseStackView->setAlignment(pf::StackViewAlignment::Fill);
    cell->baseStackView->setAutoresizingMask(pf::kAutoresizingFlexibleWidth | pf::kAutoresizingFlexibleHeight);
    cell->baseContentView->addSubview(cell->baseStackView);

    cell->imageView = std::make_shared<RowArtworkView>(pf::Rect{0, 0, kRowArtSide, kRowArtSide});
    cell->imageView->setContentMode(pf::ContentMode::ScaleAspectFill);
    cell->imageView->setClipsToBounds(true);
    // The highest hugging priority here against the lowest on the text block makes the stack give
    // spare width to the texts and none to the artwork.
    cell->imageView->setContentHuggingPriority(1000, pf::LayoutAxis::Horizontal);
    // The badge starts at 45 - 14 = 31 on both axes, so it sits flush in the artwork's bottom
    // right corner; the flexible left and top margins keep it there if the artwork changes size.
    cell->bookmarkView = pf::View::make<BadgeView>(
        pf::Rect{kRowArtSide - kRowBadgeSide, kRowArtSide - kRowBadgeSide, kRowBadgeSide, kRowBadgeSide});
    cell->bookmarkView->setAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin | pf::kAutoresizingFlexibleTopMargin);
    cell->imageView->addSubview(cell->bookmarkView);

    const pf::CGFloat infoWidth = kRowNibWidth - buttonsWidth - kRowArtSide;
    cell->infoBackgroundView = pf::View::create({0, 0, infoWidth, kRowNibHeight});
    cell->infoBackgroundView->setContentHuggingPriority(1, pf::LayoutAxis::Horizontal);
    // Centres the two text lines vertically: (45 - 2 * 20) / 2 = 2.5 points above the title, so
    // the subtitle line starts at 22.5.
    const pf::CGFloat textTop = (kRowNibHeight - 2 * kRowTitleHeight) / 2;
    cell->titleLabel = module_tiles::addLabel(*cell->infoBackgroundView, {0, textTop, infoWidth, kRowTitleHeight},
                                              pf::kAutoresizingFlexibleWidth, 1);
    const pf::CGFloat subTop = textTop + kRowTitleHeight;
    // The 14-point badge is centred on the 20-point subtitle line, 3 points below its top. The
    // label after it begins at 14 + 4 = 18, the same offset placeSubtitle uses; keep the two in
    // step.
    cell->subTitleBadgeView = pf::View::make<BadgeView>(
        pf::Rect{0, subTop + (kRowTitleHeight - kRowBadgeSide) / 2, kRowBadgeSide, kRowBadgeSide});
    cell->infoBackgroundView->addSubview(cell->subTitleBadgeView);
    cell->descriptionLabel = module_tiles::addLabel(
        *cell->infoBackgroundView, {kRowBadgeSide + 4, subTop, infoWidth - kRowBadgeSide - 4, kRowTitleHeight},
        pf::kAutoresizingFlexibleWidth, 1);
    cell->baseStackView->addArrangedSubview(cell->imageView);
    cell->baseStackView->addArrangedSubview(cell->infoBackgroundView);

    // A flexible left margin with a fixed width pins these views to the right edge as the row
    // widens, while the stack takes up the extra width.
    const unsigned rightEnd = pf::kAutoresizingFlexibleLeftMargin | pf::kAutoresizingFlexibleHeight;
    cell->secondOptionButton = pf::Button::create({kRowNibWidth - buttonsWidth, 0, kRowButtonWidth, kRowNibHeight});
    cell->secondOptionButton->setAutoresizingMask(rightEnd);
    cell->baseContentView->addSubview(cell->secondOptionButton);
    cell->moreOptionsButton = pf::Button::create({kRowNibWidth - kRowButtonWidth, 0, kRowButtonWidth, kRowNibHeight});
    cell->moreOptionsButton->setAutoresizingMask(rightEnd);
    cell->baseContentView->addSubview(cell->moreOptionsButton);
    // The tag covers the same area as the buttons, so the two must not show together;
    // setupAvailability hides the buttons before it reveals the tag.
    cell->rightsTagLabel = module_tiles::addLabel(*cell->baseContentView,
                                                  {kRowNibWidth - kRowTagWidth, 0, kRowTagWidth, kRowNibHeight},
                                                  rightEnd, 1);
    cell->rightsTagLabel->setTextAlignment(pf::TextAlignment::Right);

    cell->secondOptionButton->addTarget(cell, &MultipleItemCell::SecondMoreOptionsTapped,
                                        pf::kControlEventTouchUpInside);
    cell->moreOptionsButton->addTarget(cell, &MultipleItemCell::MoreOptionsTapped, pf::kControlEventTouchUpInside);
    return cell;
  });
}

// Ends with everything optional hidden, so a row that has not been refreshed yet shows no stray
// badge, button or tag.
void MultipleItemCell::setupUI() {
  BaseModuleCell::setupUI();
  if (baseStackView && imageView && module_tiles::systemAtLeast(kCustomSpacingSystemVersion)) {
    baseStackView->setCustomSpacing(kImageSpacing, imageView);
  }
  hideAll();
}

// Common starting point for a basic row, a row without an item and an item that cannot be played.
// The artwork, title and subtitle are left alone. The subtitle is placed last because its position
// depends on the badge hidden above.
void MultipleItemCell::hideAll() {
  for (const auto& badge : {bookmarkView, subTitleBadgeView}) {
    if (!badge) continue;
    badge->setBadgeType(BadgeView::BadgeType::none());  // hides and recolours it
    badge->setHidden(true);
  }
  if (secondOptionButton) secondOptionButton->setHidden(true);
  if (moreOptionsButton) moreOptionsButton->setHidden(true);
  if (rightsTagLabel) rightsTagLabel->setHidden(true);
  placeSubtitle();
}

// The subtitle starts under the title, and after the download badge only while the badge shows:
// a hidden badge leaves no blank in front of the text.
void MultipleItemCell::placeSubtitle() {
  if (!descriptionLabel) return;
  const bool badge = subTitleBadgeView && !subTitleBadgeView->isHidden();
  pf::Rect frame = descriptionLabel->frame();
  // The right edge is read before the origin moves and stays fixed, so repeated calls do not
  // drift. With a right edge of 226, a visible badge gives x 18 and width 208, a hidden one x 0
  // and width 226. The width stops at 0 in a row too narrow for the offset.
  const pf::CGFloat right = frame.maxX();
  frame.origin.x = badge ? kRowBadgeSide + 4 : 0;
  frame.size.width = std::max<pf::CGFloat>(0, right - frame.origin.x);
  descriptionLabel->setFrame(frame);
}

// Lays down the plain theme colours only. The highlight of a playing item and the grey of an
// unplayable one come from setupPlayingState and setupAvailability, which refreshView runs.
void MultipleItemCell::updateUIMode() {
  BaseModuleCell::updateUIMode();
  setBackgroundColor(Styles_n::bgColor());
  contentView()->setBackgroundColor(Styles_n::bgColor());
  if (baseContentView) baseContentView->setBackgroundColor(Styles_n::bgColor());
  if (infoBackgroundView) infoBackgroundView->setBackgroundColor(Styles_n::bgColor());
  if (imageView) imageView->setBackgroundColor(Styles_n::subtleColor());
  for (const auto& label : {titleLabel, descriptionLabel, rightsTagLabel}) {
    if (label) label->setBackgroundColor(Styles_n::bgColor());
  }
  if (titleLabel) titleLabel->setTextColor(Styles_n::itemTitleColor());
  if (descriptionLabel) descriptionLabel->setTextColor(Styles_n::itemMetaColor());
  if (rightsTagLabel) rightsTagLabel->setTextColor(Styles_n::itemMetaColor());
  for (const auto& button : {secondOptionButton, moreOptionsButton}) {
    if (!button) continue;
    button->setBackgroundColor(Styles_n::bgColor());
    button->setTintColor(Styles_n::itemMetaColor());
  }
}

void MultipleItemCell::setupFonts() {
  if (titleLabel) titleLabel->setFont(Font_n::itemTitle());
  if (descriptionLabel) descriptionLabel->setFont(subTitleFont);
  if (rightsTagLabel) rightsTagLabel->setFont(subTitleFont);
}

void MultipleItemCell::setupLayers() {
  layer().setCornerRadius(LayoutConstants::cornerRadius);
  // The radius shows on the picture because the factory turned on clipping for the image view.
  if (imageView) imageView->layer().setCornerRadius(LayoutConstants::cornerRadius);
}

// Gives the picture on show at this moment, or null when there is no image view.
pf::ImagePtr MultipleItemCell::imageForCTA() const { return imageView ? imageView->image() : nullptr; }

// Works for an empty item too: texts are cleared, no link is passed on for the artwork, and
// setupOptions hides the optional parts. The three setup steps at the end must keep their order,
// with availability last, since it may take back the buttons, badges and colours set before it.
void MultipleItemCell::refreshView() {
  if (titleLabel) titleLabel->setText(data ? data->title : std::string());
  if (descriptionLabel) {
    if (data) {
      descriptionLabel->setAttributedText(pf::AttributedString(data->subTitle));
    } else {
      descriptionLabel->clearText();
    }
  }
  // The square artwork whenever the item names one, even an empty one.
  std::optional<std::string> link;
  if (data) link = data->moreInfo && data->moreInfo->squareImageLink ? data->moreInfo->squareImageLink : data->imageLink;
  module_tiles::loadOrClear(link, imageView);

  setupOptions();
  // Comes after setupOptions, whose hideAll has already reset this badge for a basic or empty row,
  // so only the advanced case needs a value here.
  if (isAdvancedWithItem() && bookmarkView) {
    bookmarkView->setBadgeType(BadgeView::BadgeType::play(data->playingState()));
  }
  setupPlayingState();
  setupAvailability();
}

// Decides the more button, the download badge and the quick-action button from the item's cache
// state and the user's preference, as if the item were playable; setupAvailability corrects that
// afterwards.
void MultipleItemCell::setupOptions() {
  if (!isAdvancedWithItem()) {
    hideAll();
    return;
  }
  if (moreOptionsButton) {
    moreOptionsButton->setHidden(false);
    moreOptionsButton->setImage(rowTemplateImage(kMoreImage));
  }
  // A cache state with no matching badge status counts as none, which leaves the download button
  // on offer.
  const auto status = BadgeView::downloadStatus(SongUtil::checkLocalCacheState(data->originalJSON))
                          .value_or(BadgeView::DownloadStatus::none);
  if (subTitleBadgeView) subTitleBadgeView->setBadgeType(BadgeView::BadgeType::download(status));
  // Must follow setBadgeType, which settles whether the badge is hidden.
  placeSubtitle();
  if (!secondOptionButton) return;
  if (settings.cellSecondOption() == kDownloadOption) {
    secondOptionButton->setImage(rowTemplateImage(kDownloadImage));
    // The button is offered only while a download would still achieve something: status none shows
    // it, while pending, downloading and completed hide it and leave the badge to tell the state.
    secondOptionButton->setHidden(status == BadgeView::DownloadStatus::pending ||
                                  status == BadgeView::DownloadStatus::downloading ||
                                  status == BadgeView::DownloadStatus::completed);
  } else {
    secondOptionButton->setHidden(true);
  }
}

void MultipleItemCell::setupPlayingState() {
  if (!isAdvancedWithItem() || !titleLabel) return;
  titleLabel->setTextColor(data->isPlaying() ? Styles_n::highlightColor() : Styles_n::itemTitleColor());
}

// Runs last in a refresh. The available branch undoes what an unplayable item may have left on a
// reused row: hidden artwork, a visible tag and grey texts.
void MultipleItemCell::setupAvailability() {
  if (!isAdvancedWithItem()) return;
  const auto availability = data->availability();
  if (availability == ModuleCell::Availability::available) {
    if (imageView) imageView->setHidden(false);
    if (rightsTagLabel) rightsTagLabel->setHidden(true);
    if (titleLabel) titleLabel->setTextColor(Styles_n::itemTitleColor());
    if (descriptionLabel) descriptionLabel->setTextColor(Styles_n::itemMetaColor());
    // The title colour was just reset to normal, so the highlight has to be applied again or the
    // playing row would lose it.
    setupPlayingState();
    return;
  }
  // Must come before the tag is set up, because hideAll hides the tag as well.
  hideAll();
  const bool unavailable = availability == ModuleCell::Availability::unavailable;
  // Only an unavailable item loses its artwork; the other unplayable case keeps the picture and
  // differs by its tag text.
  if (imageView) imageView->setHidden(unavailable);
  for (const auto& label : {titleLabel, descriptionLabel, rightsTagLabel}) {
    if (label) label->setTextColor(Styles_n::unavailableColor());
  }
  if (rightsTagLabel) {
    rightsTagLabel->setHidden(false);
    rightsTagLabel->setText(unavailable ? kUnavailableTag : kExplicitOffTag);
  }
}

// The preference is checked again at the tap, as it may have changed since the row was drawn.
void MultipleItemCell::SecondMoreOptionsTapped() {
  if (!data || settings.cellSecondOption() != kDownloadOption) return;
  // The requesting screen rides along in the original call; the download layer takes none here.
  UserData::cacheSongs(Value::array({data->originalJSON}), std::string());
  // The request has been made by now whatever the answer; an item that is not cachable just leaves
  // the row looking as it did.
  if (!data->cachable()) return;
  if (subTitleBadgeView) {
    // Shows the pending state at once, without waiting for a refresh to read it from the cache.
    // The subtitle then moves right to make room for the badge.
    subTitleBadgeView->setBadgeType(BadgeView::BadgeType::download(BadgeView::DownloadStatus::pending));
    subTitleBadgeView->setHidden(false);
    placeSubtitle();
  }
  if (secondOptionButton) secondOptionButton->setHidden(true);
}

// Without an item the sheet gets an empty Value, and the picture may be null.
void MultipleItemCell::MoreOptionsTapped() {
  ModalUtil::showOptions(data ? data->originalJSON : Value(), imageForCTA());
}

}  // namespace melvo

/*
 * Builds the two views shown when a search finds nothing, and paints them. For each, a registered
 * builder makes the content view with its subviews and, when the owner is of the matching class,
 * stores them in the owner's outlets. The views' own methods later read those outlets to set fonts
 * and colours, skipping a missing one. So the outlets must be connected before those methods run,
 * or the labels keep their unstyled look until a later call.
 */
#include "modules/search_empty_views.h"

#include "foundation/colors.h"
#include "foundation_ui/fonts.h"
#include "foundation_ui/layout_constants.h"
#include "modules/module_tile_support.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/layer.h"
#include "platform/ui/nib_registry.h"

namespace melvo {

namespace {

namespace pf = platform;

constexpr pf::CGFloat kEmptyStateNibWidth = 375;
constexpr pf::CGFloat kEmptyStateNibHeight = 250;
constexpr pf::CGFloat kEmptyResultsNibWidth = 321;
constexpr pf::CGFloat kEmptyResultsNibHeight = 150;
constexpr pf::CGFloat kEmptyResultsPad = 16;
constexpr int kEmptyStateBoldWeight = 3;
constexpr int kEmptyStateRegularWeight = 1;
constexpr double kEmptyStateTopSize = 16;
constexpr double kEmptyStateBottomSize = 12;

}  // namespace

void SearchEmptyStateView::registerNib(pf::NibRegistry& registry) {
  registry.registerNib(kNibName, [](const std::shared_ptr<void>& owner) {
    auto content = pf::View::create({0, 0, kEmptyStateNibWidth, kEmptyStateNibHeight});
    const pf::CGFloat width = kEmptyStateNibWidth - 2 * LayoutConstants::sideMargin;
    auto top = module_tiles::addLabel(*content, {LayoutConstants::sideMargin, 80, width, 44},
                                      pf::kAutoresizingFlexibleWidth, 0);
    auto bottom = module_tiles::addLabel(*content, {LayoutConstants::sideMargin, 132, width, 36},
                                         pf::kAutoresizingFlexibleWidth, 0);
    top->setTextAlignment(pf::TextAlignment::Center);
    bottom->setTextAlignment(pf::TextAlignment::Center);
    // The owner arrives as an untyped pointer, so it must have been passed as a pointer to the
    // base View for the first cast to hold. An owner that is null or of another class still gets
    // the content view, but no outlets are connected.
    if (auto view = std::dynamic_pointer_cast<SearchEmptyStateView>(std::static_pointer_cast<pf::View>(owner))) {
      // These outlets are weak, so once the builder returns the labels live on through the content
      // view they were added to.
      view->topLabel = top;
      view->bottomLabel = bottom;
    }
    return std::vector<pf::ViewPtr>{content};
  });
}

void SearchEmptyStateView::setupUI() {
  BaseView::setupUI();
  if (auto top = topLabel.lock()) top->setFont(Font_n::size(kEmptyStateTopSize, kEmptyStateBoldWeight));
  if (auto bottom = bottomLabel.lock()) {
    bottom->setFont(Font_n::size(kEmptyStateBottomSize, kEmptyStateRegularWeight));
    bottom->setText(kBottomText);
  }
}

void SearchEmptyStateView::updateUIMode() {
  if (contentView()) contentView()->setBackgroundColor(Styles_n::bgColor());
  if (auto top = topLabel.lock()) top->setTextColor(Styles_n::headerTitleColor());
  if (auto bottom = bottomLabel.lock()) bottom->setTextColor(Styles_n::headerSubtitleColor());
}

// The query "abba" gives the prefix line followed by "abba" on the next. An empty string counts as
// a query and shows the bare prefix; only an absent one clears the label.
void SearchEmptyStateView::setQueryString(const std::optional<std::string>& query) {
  if (auto top = topLabel.lock()) top->setText(query ? std::string(kTopPrefix) + *query : std::string());
}

// ---------------------------------------------------------------------------------------------

void SearchEmptyResultsView::registerNib(pf::NibRegistry& registry) {
  registry.registerNib(kNibName, [](const std::shared_ptr<void>& owner) {
    auto content = pf::View::create({0, 0, kEmptyResultsNibWidth, kEmptyResultsNibHeight});
    const pf::CGFloat width = kEmptyResultsNibWidth - 2 * kEmptyResultsPad;
    // The panel is stacked by hand within its height of 150: title from 16 to 38, subtitle from 42
    // to 78, button from 90 to 134, which leaves the same 16 below as above. Changing one height
    // means moving the rows beneath it.
    auto title = module_tiles::addLabel(*content, {kEmptyResultsPad, kEmptyResultsPad, width, 22},
                                        pf::kAutoresizingFlexibleWidth, 1);
    auto subtitle = module_tiles::addLabel(*content, {kEmptyResultsPad, 42, width, 36},
                                           pf::kAutoresizingFlexibleWidth, 2);
    subtitle->setText(kSubtitleText);
    auto button = pf::Button::create({kEmptyResultsPad, 90, width, 44});
    button->setAutoresizingMask(pf::kAutoresizingFlexibleWidth);
    button->setTitle(std::string(kButtonTitle));
    content->addSubview(button);
    if (auto view = std::dynamic_pointer_cast<SearchEmptyResultsView>(std::static_pointer_cast<pf::View>(owner))) {
      view->titleLabel = title;
      view->subTitleLabel = subtitle;
      view->button = button;
      button->addTarget(view, &SearchEmptyResultsView::searchVekMelvo, pf::kControlEventTouchUpInside);
    }
    return std::vector<pf::ViewPtr>{content};
  });
}

void SearchEmptyResultsView::awakeFromNib() {
  BaseXIBView::awakeFromNib();
  updateUIMode();
  setupFonts();
  // The radius does not depend on the mode, so it is set here and not in updateUIMode.
  if (contentView()) contentView()->layer().setCornerRadius(LayoutConstants::cornerRadius);
  if (button) button->layer().setCornerRadius(LayoutConstants::cornerRadius);
}

void SearchEmptyResultsView::updateUIMode() {
  setBackgroundColor(Styles_n::bgColor());
  if (contentView()) contentView()->setBackgroundColor(Styles_n::subtleColor());
  if (titleLabel) {
    titleLabel->setBackgroundColor(Styles_n::subtleColor());
    titleLabel->setTextColor(Styles_n::itemTitleColor());
  }
  if (subTitleLabel) {
    subTitleLabel->setBackgroundColor(Styles_n::subtleColor());
    subTitleLabel->setTextColor(Styles_n::itemMetaColor());
  }
  if (button) {
    button->setBackgroundColor(Styles_n::highlightColor());
    // The button's label has a background of its own and must be repainted with the button, or it
    // would keep the previous mode's colour.
    if (button->titleLabel()) button->titleLabel()->setBackgroundColor(Styles_n::highlightColor());
    button->setTitleColor(Color::whiteColor());
  }
}

void SearchEmptyResultsView::setupFonts() {
  if (titleLabel) titleLabel->setFont(Font_n::emptySearchTitle());
  if (subTitleLabel) subTitleLabel->setFont(Font_n::itemMeta());
  if (button && button->titleLabel()) button->titleLabel()->setFont(Font_n::searchButton());
}

void SearchEmptyResultsView::searchVekMelvo() {
  if (auto d = delegate.lock()) d->searchGlobal();
}

}  // namespace melvo

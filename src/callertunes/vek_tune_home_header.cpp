/*
 * Restyles the common search view for the caller-tune home page and wraps it in a header that
 * passes its text on. The nib builder creates the search view, pins it to the top of the header's
 * content and makes the header its delegate. The search view starts hidden; refreshView shows or
 * hides it by searchApi, so the owner sets searchApi first and calls refreshView after each
 * change.
 */
#include "callertunes/vek_tune_home_header.h"

#include "foundation/colors.h"
#include "foundation_ui/fonts.h"
#include "foundation_ui/view_extensions.h"
#include "platform/text/attributed_string.h"
#include "platform/ui/constraint.h"
#include "platform/ui/nib_registry.h"
#include "platform/ui/text_field.h"

namespace melvo {

namespace {

namespace pf = platform;

constexpr pf::CGFloat kHomeHeaderNibWidth = 375;
constexpr pf::CGFloat kHomeHeaderSearchHeight = 50;

}  // namespace

// ---------------------------------------------------------------------------------------------

void VekTuneSearchView::updateUIMode() {
  // The base styling comes first so that the colours set below win over it.
  SearchView::updateUIMode();
  setBackgroundColor(pf::Color::clearColor());
  if (contentView()) contentView()->setBackgroundColor(pf::Color::clearColor());
  if (searchBar) {
    searchBar->setBackgroundColor(pf::Color::clearColor());
    searchBar->setTintColor(pf::Color::clearColor());
    // Without the underline the rounded field's own edge marks the field.
    searchBar->setSearchFieldBackgroundImage(nullptr);
    if (const auto field = SearchBarExtension::textField(*searchBar)) {
      field->setBackgroundColor(Styles_n::bgColor());
      field->setTextColor(Styles_n::inputFieldTextColor());
      pf::TextAttributes attributes;
      attributes.font = Font_n::size(kPlaceholderSize, kPlaceholderWeight);
      attributes.foregroundColor = Styles_n::itemMetaColor();
      // Font and colour are part of the placeholder text itself, so a mode change has to build it
      // anew.
      field->setAttributedPlaceholder(pf::AttributedString(kPlaceholder, attributes));
    }
  }
  if (underLine) underLine->setBackgroundColor(pf::Color::clearColor());
}

void VekTuneSearchView::setupConstraints() {
  // Runs first so that the insets below are the last values written. In a 375-point view the bar
  // then spans 17 to 358.
  SearchView::setupConstraints();
  // The kit lays out the first item of a constraint: the trailing one holds the negated inset.
  if (searchBarLeading) searchBarLeading->setConstant(kBarSideInset);
  if (searchBarTrailing) searchBarTrailing->setConstant(-kBarSideInset);
}

// ---------------------------------------------------------------------------------------------

void VekTuneHomeHeaderView::registerNib(pf::NibRegistry& registry) {
  registry.registerNib(kNibName, [](const std::shared_ptr<void>& owner) {
    auto content = pf::View::create({0, 0, kHomeHeaderNibWidth, kHeight});
    // The search view takes 50 of the header's 70 points, which leaves 20 free below it.
    auto search = pf::View::make<VekTuneSearchView>(pf::Rect{0, 0, kHomeHeaderNibWidth, kHomeHeaderSearchHeight});
    search->setAutoresizingMask(pf::kAutoresizingFlexibleWidth);
    content->addSubview(search);
    // Multiplier 1 and constant 0 put the two top edges together. The header keeps the constraint
    // so that the constant can be changed later.
    auto top = pf::Constraint::make(search, pf::LayoutAttribute::Top, pf::LayoutRelation::Equal, content,
                                    pf::LayoutAttribute::Top, 1, 0);
    content->addConstraint(top);
    if (auto header = std::dynamic_pointer_cast<VekTuneHomeHeaderView>(std::static_pointer_cast<pf::View>(owner))) {
      header->searchView = search;
      header->topConstraint = top;
      // The header owns the search view, so the way back must be weak or neither would be freed.
      search->delegate = std::weak_ptr<SearchViewProtocol>(header);
    }
    return std::vector<pf::ViewPtr>{content};
  });
}

void VekTuneHomeHeaderView::setupUI() {
  BaseView::setupUI();
  if (contentView()) contentView()->setBackgroundColor(Styles_n::bgColor());
  // Done here and in awakeFromNib, so the order of the two does not matter. Running setupUI after
  // refreshView hides the search view again.
  if (searchView) searchView->setHidden(true);
}

void VekTuneHomeHeaderView::awakeFromNib() {
  BaseView::awakeFromNib();
  if (searchView) searchView->setHidden(true);
}

void VekTuneHomeHeaderView::refreshView() {
  if (!searchView) return;
  // An unset searchApi and an empty one count the same.
  if (searchApi && !searchApi->empty()) {
    searchView->setHidden(false);
    searchView->setPlaceHolderText(std::string(kPlaceholder));
  } else {
    searchView->setHidden(true);
  }
}

void VekTuneHomeHeaderView::searchBarTextDidChange(const std::string& text) {
  // Set before the owner hears the text: an owner that answers at once can end the loading state
  // without it being switched on again afterwards.
  if (searchView && searchView->searchBar) SearchBarExtension::setIsLoading(*searchView->searchBar, true);
  if (auto owner = headerSearchDelegate.lock()) owner->textDidChange(text);
}

}  // namespace melvo

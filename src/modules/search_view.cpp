/*
 * Builds and runs a search bar with an empty-results panel, and keeps the search state of a feed.
 * The nib builder makes the view the delegate of both its bar and its panel, so typing and the
 * panel's button come back to it. Each text change goes through one timer, and only the last text
 * of a burst reaches the view's own delegate. SearchApi is separate: it holds the query, reports
 * when it becomes empty or stops being so, and builds the request parameters from the section
 * data.
 */
#include "modules/search_view.h"

#include <map>

#include "foundation/colors.h"
#include "foundation_ui/fonts.h"
#include "foundation_ui/image_processing.h"
#include "foundation_ui/layout_constants.h"
#include "foundation_ui/string_extensions.h"
#include "foundation_ui/view_extensions.h"
#include "platform/graphics/image.h"
#include "platform/runtime/timer.h"
#include "platform/text/attributed_string.h"
#include "platform/ui/constraint.h"
#include "platform/ui/label.h"
#include "platform/ui/nib_registry.h"
#include "platform/ui/text_field.h"
#include "service/settings.h"

namespace melvo {

namespace {

namespace pf = platform;

constexpr pf::CGFloat kSearchNibWidth = 375;
constexpr pf::CGFloat kSearchUnderlineHeight = 1;
constexpr pf::CGFloat kSearchPanelHeight = 150;
constexpr pf::CGFloat kSearchPanelTop = 12;

// Pins one edge of the view to the same edge of its superview at distance 0. The constraint is
// returned so that setupConstraints can later change its constant; until then the view fills the
// full width.
std::shared_ptr<pf::Constraint> pinSearchEdge(const pf::ViewPtr& view, const pf::ViewPtr& superview,
                                              pf::LayoutAttribute attribute) {
  auto constraint = pf::Constraint::make(view, attribute, pf::LayoutRelation::Equal, superview, attribute, 1, 0);
  superview->addConstraint(constraint);
  return constraint;
}

// The colour is fixed in the text when it is built, so a mode switch needs a new placeholder,
// which updateUIMode makes.
pf::AttributedString placeholderText(const std::string& text, const pf::FontPtr& font) {
  pf::TextAttributes attributes;
  attributes.font = font;
  attributes.foregroundColor = Styles_n::itemMetaColor();
  return pf::AttributedString(text, attributes);
}

}  // namespace

SearchView::SearchView(const pf::Rect& frame) : BaseXIBView(frame), settings(Settings::singleton()) {}

void SearchView::registerNib(pf::NibRegistry& registry) {
  registry.registerNib(kNibName, [](const std::shared_ptr<void>& owner) {
    // The parts add up to 40 + 1 + 12 + 150 = 203, and the panel's container starts at 40 + 1 + 12
    // = 53. Both sums use the same constants and must change together.
    const pf::CGFloat height = kSearchBarHeight + kSearchUnderlineHeight + kSearchPanelTop + kSearchPanelHeight;
    auto content = pf::View::create({0, 0, kSearchNibWidth, height});
    auto bar = pf::SearchBar::create({0, 0, kSearchNibWidth, kSearchBarHeight});
    bar->setAutoresizingMask(pf::kAutoresizingFlexibleWidth);
    content->addSubview(bar);
    auto underline = pf::View::create({0, kSearchBarHeight, kSearchNibWidth, kSearchUnderlineHeight});
    underline->setAutoresizingMask(pf::kAutoresizingFlexibleWidth);
    content->addSubview(underline);
    const pf::CGFloat panelTop = kSearchBarHeight + kSearchUnderlineHeight + kSearchPanelTop;
    auto container = pf::View::create({0, panelTop, kSearchNibWidth, kSearchPanelHeight});
    container->setAutoresizingMask(pf::kAutoresizingFlexibleWidth);
    content->addSubview(container);
    auto panel = pf::View::make<SearchEmptyResultsView>(pf::Rect{0, 0, kSearchNibWidth, kSearchPanelHeight});
    container->addSubview(panel);

    auto view = std::dynamic_pointer_cast<SearchView>(std::static_pointer_cast<pf::View>(owner));
    if (view) {
      view->searchBar = bar;
      view->underLine = underline;
      view->emptyContainerView = container;
      view->emptyView = panel;
      // The view owns the bar and the panel through its outlets, so their references back to it
      // are weak; strong ones would form a cycle and keep all of them alive.
      bar->setDelegate(std::weak_ptr<pf::SearchBarDelegate>(view));
      panel->delegate = std::weak_ptr<SearchEmptyResultsViewProtocol>(view);
      view->searchBarLeading = pinSearchEdge(bar, content, pf::LayoutAttribute::Leading);
      view->searchBarTrailing = pinSearchEdge(bar, content, pf::LayoutAttribute::Trailing);
      // The height concerns the bar alone, so this constraint is added to the bar and not to its
      // superview.
      view->searchBarHeight = pf::Constraint::make(bar, pf::LayoutAttribute::Height, kSearchBarHeight);
      bar->addConstraint(view->searchBarHeight);
      view->emptyViewLeading = pinSearchEdge(panel, container, pf::LayoutAttribute::Leading);
      view->emptyViewTrailing = pinSearchEdge(panel, container, pf::LayoutAttribute::Trailing);
    }
    return std::vector<pf::ViewPtr>{content};
  });
}

void SearchView::setPlaceHolderText(const std::optional<std::string>& text) {
  const auto field = searchBar ? SearchBarExtension::textField(*searchBar) : nullptr;
  if (!field) return;
  // Only an absent text falls back to the default; an empty string gives an empty placeholder.
  field->setAttributedPlaceholder(
      placeholderText(text.value_or(kDefaultPlaceholder), Font_n::size(kPlaceholderSize, kPlaceholderWeight)));
}

void SearchView::updateUIMode() {
  setBackgroundColor(Styles_n::bgColor());
  if (contentView()) contentView()->setBackgroundColor(Styles_n::bgColor());
  if (searchBar) {
    searchBar->setBackgroundColor(Styles_n::bgColor());
    searchBar->setTintColor(Styles_n::bgColor());
    // The field is a fill of the page's colour and nothing more: the underline beneath the bar
    // marks it, and the kit's rounded edge round the field would be a second line over it.
    searchBar->setSearchFieldBackgroundImage(Util_n::imageFromColor(Styles_n::bgColor()));
    const auto field = SearchBarExtension::textField(*searchBar);
    SearchBarExtension::setIcon(field, Styles_n::itemMetaColor());
    if (field) {
      field->setBackgroundColor(Styles_n::bgColor());
      field->setTextColor(Styles_n::inputFieldTextColor());
      field->setAttributedPlaceholder(placeholderText(kModePlaceholder, Font_n::headerTitle()));
    }
  }
  if (underLine) underLine->setBackgroundColor(Styles_n::bevelColor());
}

void SearchView::setupConstraints() {
  // The bar is inset less than the panel, by searchBarDefaultMargin. With margins of 20 and 8, for
  // instance, the bar's constants would be 12 and -12 and the panel's 20 and -20.
  const auto barInset = static_cast<float>(LayoutConstants::sideMargin - LayoutConstants::searchBarDefaultMargin);
  if (searchBarLeading) searchBarLeading->setConstant(barInset);
  if (searchBarTrailing) searchBarTrailing->setConstant(-barInset);
  if (searchBarHeight) searchBarHeight->setConstant(static_cast<float>(kSearchBarHeight));
  if (searchBar) searchBar->setPositionAdjustment({kSearchIconOffset, 0}, pf::SearchBarIcon::Search);
  const auto panelInset = static_cast<float>(LayoutConstants::sideMargin);
  if (emptyViewLeading) emptyViewLeading->setConstant(panelInset);
  if (emptyViewTrailing) emptyViewTrailing->setConstant(-panelInset);
}

void SearchView::awakeFromNib() {
  BaseXIBView::awakeFromNib();
  updateUIMode();
  if (searchBar) {
    searchBar->backgroundImage = pf::Image::blank(0, 0);
    if (const auto field = SearchBarExtension::textField(*searchBar)) field->setFont(Font_n::searchField());
  }
  if (emptyContainerView) emptyContainerView->setHidden(true);
  setupConstraints();
}

void SearchView::showEmptyResultsView(bool show, const std::string& query) {
  if (emptyContainerView) emptyContainerView->setHidden(!show);
  if (emptyView && emptyView->titleLabel) emptyView->titleLabel->setText(std::string(kLookingFor) + query + "?");
}

// Typing "a" at 0 s and "ab" at 0.2 s cancels the report due at 0.3 s and sends a single one,
// "ab", at 0.5 s.
void SearchView::textDidChange(pf::SearchBar&, const std::string& text) {
  if (timer) timer->invalidate();
  // The view holds the timer and the timer holds this closure, so a strong capture would keep the
  // view alive until the timer let go. The text is captured by value because the caller's string
  // may be gone when the timer fires.
  std::weak_ptr<SearchView> weak = std::static_pointer_cast<SearchView>(shared());
  timer = pf::Timer::scheduled(kDebounceSeconds, false, [weak, text](pf::Timer&) {
    auto self = weak.lock();
    if (!self) return;
    if (auto d = self->delegate.lock()) d->searchBarTextDidChange(text);
  });
}

// The timer is left alone, so a report still waiting goes out after editing ends.
void SearchView::searchButtonClicked(pf::SearchBar& bar) { bar.endEditing(true); }

void SearchView::searchGlobal() { clearSearch(); }

void SearchView::clearSearch() {
  if (!searchBar) return;
  searchBar->setText("");
  // Called directly so that the report does not depend on setText telling the delegate. If it did
  // tell it, the restarted timer would still leave just one report.
  textDidChange(*searchBar, "");
  searchButtonClicked(*searchBar);
}

// ---------------------------------------------------------------------------------------------

std::shared_ptr<SearchApi> SearchApi::from(const Value& data) {
  const auto it = data.is_object() ? data.find("search_api") : data.end();
  if (!data.is_object() || it == data.end() || !it->is_string()) return nullptr;
  auto api = std::make_shared<SearchApi>();
  api->data = data;
  api->endPoint = it->get<std::string>();
  return api;
}

// The new query is stored before the delegate is told, so a callback that reads query() or
// params() sees the new value. Going from "" to "ab" sends fromEmptyTo("ab"), "ab" to "abc" sends
// nothing, and "abc" to "" sends toEmptyFrom("abc"). Without a delegate the query is still stored.
void SearchApi::setQuery(const std::string& query) {
  const std::string old = std::move(query_);
  query_ = query;
  auto d = delegate.lock();
  if (!d) return;
  if (old.empty() && !query_.empty()) {
    d->fromEmptyTo(query_);
  } else if (query_.empty() && !old.empty()) {
    d->toEmptyFrom(old);
  }
}

std::optional<Value> SearchApi::params() const {
  if (query_.empty() || !data.is_object()) return std::nullopt;
  const auto it = data.find("search_param");
  if (it == data.end() || !it->is_object()) return std::nullopt;
  std::map<std::string, std::string> searchParam;
  for (const auto& [key, value] : it->items()) {
    // One value that is not a string rejects the whole request instead of being left out. An empty
    // search_param object passes.
    if (!value.is_string()) return std::nullopt;
    searchParam[key] = value.get<std::string>();
  }
  return Value{{"params", DictionaryExtension::urlString(searchParam)}, {"query", query_}};
}

}  // namespace melvo

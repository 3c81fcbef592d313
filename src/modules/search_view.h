#pragma once
// The search bar view of the newer screens and the search state of a paged grid feed:
//   `SearchView`  a search bar with an underline and an empty-results panel (nib "SearchView");
//                 it waits until typing has paused for 0.3 s and then reports the text (the
//                 empty text included) to its delegate. The general grid and the caller-tune
//                 screens embed it (the caller-tune one restyles it in a subclass);
//   `SearchApi`   the endpoint, the query and the request parameters of a grid feed's search;
//                 it tells its delegate when the query turns non-empty or empty.
// The loading spinner of the bar is SearchBarExtension::setIsLoading (foundation_ui/
// view_extensions.h). Main thread only.
#include <memory>
#include <optional>
#include <string>

#include "foundation_ui/mode_aware.h"
#include "modules/cell_type.h"
#include "modules/search_empty_views.h"
#include "platform/runtime/value.h"
#include "platform/ui/search_bar.h"

namespace melvo::platform {
class Constraint;
class NibRegistry;
class Timer;
}  // namespace melvo::platform

namespace melvo {

class Settings;

class SearchViewProtocol {
 public:
  virtual ~SearchViewProtocol() = default;
  // The text once typing has paused.
  virtual void searchBarTextDidChange(const std::string& text) = 0;
};

class SearchView : public BaseXIBView,
                   public platform::SearchBarDelegate,
                   public SearchEmptyResultsViewProtocol {
 public:
  static constexpr const char* kNibName = "SearchView";
  static constexpr double kDebounceSeconds = 0.3;
  static constexpr const char* kDefaultPlaceholder = "Search";
  static constexpr const char* kModePlaceholder = "Search Podcasts";
  static constexpr const char* kLookingFor = "Looking for ";
  static constexpr platform::CGFloat kSearchBarHeight = 40;
  static constexpr platform::CGFloat kSearchIconOffset = 2;
  static constexpr int kPlaceholderWeight = 2;
  static constexpr double kPlaceholderSize = 16;

  explicit SearchView(const platform::Rect& frame = platform::Rect::zero());
  const char* className() const override { return "SearchView"; }
  std::string nibName() const override { return kNibName; }
  // The bar, the underline and the panel's container with its panel, connected to the owner.
  static void registerNib(platform::NibRegistry& registry);

  std::shared_ptr<platform::SearchBar> searchBar;
  platform::ViewPtr underLine;
  platform::ViewPtr emptyContainerView;
  std::shared_ptr<SearchEmptyResultsView> emptyView;
  std::shared_ptr<platform::Timer> timer;
  Settings& settings;
  std::weak_ptr<SearchViewProtocol> delegate;
  // The bar's and the panel's side insets. The kit lays out the first item of a constraint, so
  // the trailing ones are written from the inner view's side and hold the negated inset.
  std::shared_ptr<platform::Constraint> searchBarLeading;
  std::shared_ptr<platform::Constraint> searchBarTrailing;
  std::shared_ptr<platform::Constraint> searchBarHeight;
  std::shared_ptr<platform::Constraint> emptyViewLeading;
  std::shared_ptr<platform::Constraint> emptyViewTrailing;

  // The placeholder (or "Search") in the meta colour; nothing without a text field.
  void setPlaceHolderText(const std::optional<std::string>& text);
  void updateUIMode() override;
  virtual void setupConstraints();
  // When unarchived: the base steps, then paint, a bare bar, the field's font, the panel hidden,
  // the constraints.
  void awakeFromNib() override;
  // Shows or hides the panel; its title names the query either way.
  void showEmptyResultsView(bool show, const std::string& query);
  // Empties the bar, reports the empty text (after the pause) and ends editing.
  void clearSearch();

  // Search bar delegate: every change restarts the pause; the search key ends editing.
  void textDidChange(platform::SearchBar& bar, const std::string& text) override;
  void searchButtonClicked(platform::SearchBar& bar) override;
  // The panel's button.
  void searchGlobal() override;
};

class SearchApiProtocol {
 public:
  virtual ~SearchApiProtocol() = default;
  virtual void fromEmptyTo(const std::string& /*query*/) {}
  virtual void toEmptyFrom(const std::string& /*query*/) {}
};

class SearchApi {
 public:
  // Nothing unless the section data's "search_api" is a string.
  static std::shared_ptr<SearchApi> from(const Value& data);

  Value data;
  std::weak_ptr<SearchApiProtocol> delegate;
  std::string endPoint;
  VerticalScrollTypes resultsScrollType{VerticalScrollTypes::Kind::wideScreen, VerticalScrollTypes::Content::all};

  const std::string& query() const { return query_; }
  // Empty to non-empty sends fromEmptyTo with the new query, non-empty to empty toEmptyFrom
  // with the old one; other changes tell nobody.
  void setQuery(const std::string& query);
  // {"params": search_param as one small JSON object, "query": the query}; nothing while the
  // query is empty or search_param is not an object of strings.
  std::optional<Value> params() const;

 private:
  std::string query_;
};

}  // namespace melvo

#pragma once
// The header above the caller-tune home table: `VekTuneHomeHeaderView` holds one search bar
// (`VekTuneSearchView`, the search view in the caller-tune styling), shows it only while its
// owner has a search method (`searchApi`), marks the bar as loading when the paused text comes,
// and hands the text to its owner through `HeaderSearchViewProtocol`.
//
// Both come from nibs built in code ("VekTuneHomeHeaderView" holds the search view, which loads
// "SearchView"); `registerNib` registers the header's. Main thread only.
#include <memory>
#include <optional>
#include <string>

#include "foundation_ui/mode_aware.h"
#include "modules/search_view.h"

namespace melvo::platform {
class Constraint;
class NibRegistry;
}  // namespace melvo::platform

namespace melvo {

// The owner of a caller-tune search header.
class HeaderSearchViewProtocol {
 public:
  virtual ~HeaderSearchViewProtocol() = default;
  virtual void textDidChange(const std::string& text) = 0;
};

// The search view with a clear bar, the field on the page colour, the plain "Search"
// placeholder and no underline; the bar 17 points from each side.
class VekTuneSearchView : public SearchView {
 public:
  static constexpr const char* kPlaceholder = "Search";
  static constexpr double kPlaceholderSize = 16;
  static constexpr int kPlaceholderWeight = 2;
  static constexpr float kBarSideInset = 17;

  using SearchView::SearchView;
  const char* className() const override { return "VekTuneSearchView"; }

  void updateUIMode() override;
  void setupConstraints() override;
};

class VekTuneHomeHeaderView : public BaseView, public SearchViewProtocol {
 public:
  static constexpr const char* kNibName = "VekTuneHomeHeaderView";
  static constexpr const char* kPlaceholder = "Search VekTunes";
  static constexpr platform::CGFloat kHeight = 70;

  explicit VekTuneHomeHeaderView(const platform::Rect& frame = platform::Rect::zero()) : BaseView(frame) {}
  const char* className() const override { return "VekTuneHomeHeaderView"; }
  std::string nibName() const override { return kNibName; }
  static void registerNib(platform::NibRegistry& registry);

  // The search method of the owner's feed; the bar shows only while it is a non-empty text.
  std::optional<std::string> searchApi;
  // Held weakly: the owner keeps the header.
  std::weak_ptr<HeaderSearchViewProtocol> headerSearchDelegate;
  std::shared_ptr<VekTuneSearchView> searchView;
  // The search view's top in the content; the owner sets it to 0.
  std::shared_ptr<platform::Constraint> topConstraint;

  // The page colour on the content; the search view stays hidden until refreshView().
  void setupUI() override;
  void awakeFromNib() override;
  // Shows the search view with the "Search VekTunes" placeholder for a non-empty searchApi,
  // else hides it.
  void refreshView();
  // The search view's paused text: the bar turns to loading, then the owner hears the text.
  void searchBarTextDidChange(const std::string& text) override;
};

}  // namespace melvo

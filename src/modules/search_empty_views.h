#pragma once
// The two views the newer screens show when a search finds nothing:
//   `SearchEmptyStateView`    two lines for a query that found nothing (the caller-tune home
//                             and menu screens show it under their tables);
//   `SearchEmptyResultsView`  a rounded panel with a title, a subtitle and a button asking the
//                             delegate to search the whole catalogue (`searchGlobal`); the
//                             search bar view holds one.
// Both from their nibs, both repainting on the light/dark switch. Main thread only.
#include <memory>
#include <optional>
#include <string>

#include "foundation_ui/mode_aware.h"

namespace melvo::platform {
class Button;
class Label;
class NibRegistry;
}  // namespace melvo::platform

namespace melvo {

class SearchEmptyStateView : public BaseView {
 public:
  static constexpr const char* kNibName = "SearchEmptyStateView";
  static constexpr const char* kBottomText = "Can't find any results.\nTry another spelling or different terms.";
  static constexpr const char* kTopPrefix = "We searched near and far for\n";

  explicit SearchEmptyStateView(const platform::Rect& frame = platform::Rect::zero()) : BaseView(frame) {}
  const char* className() const override { return "SearchEmptyStateView"; }
  std::string nibName() const override { return kNibName; }
  static void registerNib(platform::NibRegistry& registry);

  // Fonts and the fixed bottom text.
  void setupUI() override;
  void updateUIMode() override;
  // The top text names the query on its own line; no query leaves it empty.
  void setQueryString(const std::optional<std::string>& query);

  // Outlets of the nib (the content view holds the labels).
  std::weak_ptr<platform::Label> topLabel;
  std::weak_ptr<platform::Label> bottomLabel;
};

class SearchEmptyResultsViewProtocol {
 public:
  virtual ~SearchEmptyResultsViewProtocol() = default;
  virtual void searchGlobal() = 0;
};

class SearchEmptyResultsView : public BaseXIBView {
 public:
  static constexpr const char* kNibName = "SearchEmptyResultsView";
  static constexpr const char* kSubtitleText = "Try searching the whole catalogue instead.";
  static constexpr const char* kButtonTitle = "Search Everywhere";

  explicit SearchEmptyResultsView(const platform::Rect& frame = platform::Rect::zero()) : BaseXIBView(frame) {}
  const char* className() const override { return "SearchEmptyResultsView"; }
  std::string nibName() const override { return kNibName; }
  static void registerNib(platform::NibRegistry& registry);

  // The base steps, paint, fonts, rounded content and button.
  void awakeFromNib() override;
  void updateUIMode() override;
  void setupFonts();
  // The button's action: the delegate, when there is one, is asked to search globally.
  void searchVekMelvo();

  std::shared_ptr<platform::Label> titleLabel;
  std::shared_ptr<platform::Label> subTitleLabel;
  std::shared_ptr<platform::Button> button;
  std::weak_ptr<SearchEmptyResultsViewProtocol> delegate;
};

}  // namespace melvo

#pragma once
// `SearchField`, the search bar of the older screens: the kit's search bar inside a wrapper view
// of its own, placed as a screen's table header, on top of its view, or free for the caller to
// place (the search row of a section header), or as the title view of a screen's navigation
// item (the search tab). It takes the app's look, follows the mode switch, offers a flat
// underline style; its loading spinner is the search bar's (SearchBarExtension::setIsLoading in
// foundation_ui/view_extensions.h). The text, the delegate and the search itself belong to the
// screen that owns the bar. Main thread only.
#include <cstddef>
#include <memory>

#include "foundation_ui/mode_aware.h"
#include "platform/ui/search_bar.h"

namespace melvo {

class MelvoVC_n;

class SearchField : public platform::SearchBar, public DarkModeProtocol {
 public:
  static constexpr platform::CGFloat kWrapperHeight = 46;
  static constexpr platform::CGFloat kBarHeight = 36;
  static constexpr platform::CGFloat kCellMargin = 6;
  static constexpr platform::CGFloat kWrapperY = 20;
  static constexpr platform::CGFloat kFittedX = 13;
  static constexpr platform::CGFloat kSearchHeight = 56;
  static constexpr platform::CGFloat kNavBarInset = 7;
  static constexpr float kFieldCornerRadius = 6;
  static constexpr const char* kPlaceholder = "Search";
  // The most characters a query holds. Typing stops there and a paste is cut to it. Room for any
  // title or name a person looks for (a long classical title with its movement is about 150),
  // short enough that every keystroke's request, the answers kept per query and the no-results
  // message that quotes the query stay small (that message reads whole on the smallest window):
  // a megabyte pasted is its first 256 characters.
  static constexpr size_t kMaximumQueryLength = 256;

  explicit SearchField(const platform::Rect& frame = platform::Rect::zero());
  const char* className() const override { return "SearchField"; }

  // Placements; nothing for no screen. The navigation-bar placement makes a wrapper as wide as
  // the screen's bar and 36 high, the bar inset by 7 on each side, and sets the wrapper as the
  // title view of the screen's navigation item (which holds it from then on). The table placement makes the wrapper the main table's
  // header view, the view placement adds it (with a bevel line) to the screen's view, the free
  // placement leaves it to the caller, who places it (until then bar and wrapper hold each
  // other).
  static std::shared_ptr<SearchField> initInNavBar(const std::shared_ptr<MelvoVC_n>& screen);
  static std::shared_ptr<SearchField> initInMainTable(const std::shared_ptr<MelvoVC_n>& screen);
  static std::shared_ptr<SearchField> initInVC(const std::shared_ptr<MelvoVC_n>& screen);
  static std::shared_ptr<SearchField> initForVC(const std::shared_ptr<MelvoVC_n>& screen);
  static std::shared_ptr<SearchField> initInVCInMainTable(const std::shared_ptr<MelvoVC_n>& screen, bool inTable,
                                                          bool inMainView = false);

  void updateUIMode() override;
  void updateStyles();
  void bringToFront();
  // x 13, y 0, the view's width - 26, 56 - cellMargin / 2 high.
  void updateWrapperForView(const platform::View* view);
  void useUnderlineStyle() { useUnderlineStyleWithMargins(0); }
  // Once: later calls keep the first underline and its margins.
  void useUnderlineStyleWithMargins(double margin);
  void setUnderlineMargin(double margin);
  // The wrapper; nothing once its holder (where it was placed) has let it go.
  platform::ViewPtr getWrapper() const { return searchWrap_.lock(); }
  double getWrapperHeight() const;

  bool isInNavBar() const { return isInNavBar_; }
  bool isInMainView() const { return isInMainView_; }
  bool isInTable() const { return isInTable_; }
  bool isSimpleStyle() const { return isSimpleStyle_; }
  double cellMargin() const { return cellMargin_; }
  const platform::ViewPtr& bevel() const { return bevel_; }
  const platform::ViewPtr& underline() const { return underline_; }

 private:
  void initUI();

  bool isInNavBar_ = false;
  bool isInMainView_ = false;
  bool isInTable_ = false;
  bool isSimpleStyle_ = false;
  // The owning screen holds the bar (through its header or table); the bar only points back.
  std::weak_ptr<MelvoVC_n> parent_;
  double cellMargin_ = 0;
  // The wrapper holds the bar as its subview. The bar keeps it alive itself only until it is
  // placed in a superview (its holder from then on), so the two never keep each other.
  friend class SearchFieldWrap;
  std::weak_ptr<platform::View> searchWrap_;
  platform::ViewPtr unplacedWrap_;
  platform::ViewPtr bevel_;
  platform::ViewPtr underline_;
};

}  // namespace melvo

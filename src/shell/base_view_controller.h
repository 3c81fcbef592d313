#pragma once
// `MelvoVC_n`, the base of nearly every screen: the page background and the light/dark mode
// switch, the centred loader, the optional main table and the one scroll view whose bottom
// inset keeps content clear of the mini player, the system navigation bar shown while the
// screen shows, the chrome objects (measuring bar, faux bar, tab strip, pull to refresh), the
// app-wide observers, the redraw of visible rows on download and now-playing changes,
// scroll-to-top and the nav-scrolling mode, and the screen's identity, tracking sources and
// screen-time and share events.
//
// Screens derive from it, create it with View-kit style make_shared, and call the base from
// their overrides of the lifecycle and update hooks. Observers are RAII tokens held by the
// screen: the first group lives from each viewWillAppear to the next viewWillDisappear, the
// second from the first viewDidAppear to the screen's destruction. Main thread only.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analytics/screen_names.h"
#include "foundation_ui/mode_aware.h"
#include "melvo/time.h"
#include "platform/runtime/notification_center.h"
#include "platform/runtime/value.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/button.h"
#include "platform/ui/table_view.h"
#include "platform/ui/view_controller.h"
#include "shell/nav_bar.h"

namespace melvo {

class FauxNav;
class SegmentTabs;
class MelvoRefresh;

// Notification names the base screen observes (the ones owned elsewhere are used from their
// owners' headers).
inline constexpr const char* kKeyboardUpdateNotification = "UI.keyboardUpdate";
// The mini player's height: the bottom scroll-indicator inset of a screen that is not modal.
inline constexpr platform::CGFloat kMiniPlayerHeight = 48;

// A part of the base screen made the first time something reads it (the measuring bar, the
// loader): most screens never read either, and each is views, paint and observers made for
// nothing on every opening. It reads as the shared pointer it stands for: true while the screen
// has the part (made, or to be made when read), and reading through it makes it.
template <class Part>
class PartMadeOnRead {
 public:
  using Maker = std::function<std::shared_ptr<Part>()>;

  PartMadeOnRead() = default;
  PartMadeOnRead& operator=(std::shared_ptr<Part> part) {
    part_ = std::move(part);
    maker_ = nullptr;
    return *this;
  }
  // The part is made by `maker` when first read; one made before is let go.
  void makeOnRead(Maker maker) {
    part_.reset();
    maker_ = std::move(maker);
  }

  const std::shared_ptr<Part>& get() const {
    if (!part_ && maker_) {
      Maker make = std::move(maker_);
      maker_ = nullptr;
      part_ = make();
    }
    return part_;
  }
  operator const std::shared_ptr<Part>&() const { return get(); }
  template <class Other>
  operator std::shared_ptr<Other>() const {
    return get();
  }
  Part* operator->() const { return get().get(); }
  Part& operator*() const { return *get(); }
  explicit operator bool() const { return part_ != nullptr || maker_ != nullptr; }
  friend bool operator==(const PartMadeOnRead& part, std::nullptr_t) { return !part; }
  template <class Other>
  friend bool operator==(const PartMadeOnRead& part, const std::shared_ptr<Other>& other) {
    return part.get() == other;
  }

  // The part if it has been made, without making it.
  const std::shared_ptr<Part>& ifMade() const { return part_; }

 private:
  mutable std::shared_ptr<Part> part_;
  mutable Maker maker_;
};

class MelvoVC_n : public platform::ViewController,
                  public TrackedScreen,
                  public DarkModeProtocol,
                  public platform::TableViewDataSource,
                  public platform::TableViewDelegate {
 public:
  static constexpr const char* kCancelLabel = "Cancel";
  static constexpr const char* kOptionsImage = "Icon Options";
  static constexpr const char* kViewTimeEvent = "iphone:view_time;";
  static constexpr const char* kEventParamsKey = "event_params";
  static constexpr const char* kDurationKey = "duration";
  static constexpr platform::CGFloat kTableHeaderHeight = 0.001f;
  static constexpr double kNavFadeFactor = 1.4;

  MelvoVC_n();
  ~MelvoVC_n() override;
  const char* className() const override { return "MelvoVC_n"; }

  // --- lifecycle (hooks: overrides call the base) ---
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillLayoutSubviews() override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  platform::StatusBarStyle preferredStatusBarStyle() const override;

  // --- shared parts ---
  // Makes the loader now (viewDidLoad leaves it to be made when first read).
  void addLoader();
  // The height of the measuring bar (0 without one), read without making the bar.
  platform::CGFloat navBarHeight() const;
  virtual void initMainTable();
  // Gives the scroll view (nothing: childScrollView) the mini-player bottom indicator inset.
  virtual void updateInsets(platform::ScrollView* scrollView);
  void updateInsetsForPlaylistBuilderBar(platform::ScrollView& scrollView);
  void addCancelButton();
  void addCancelButton(const std::string& label);
  void addOptionsButton();
  // Makes the pull-to-refresh control once, when there is a child scroll view.
  void enableRefreshAction(std::function<void()> action);

  // --- update hooks ---
  virtual void forceRefresh();
  void toggleUIMode();
  void updateUIMode() override;
  virtual void toggleTabMode() {}
  // With no notification nothing happens.
  virtual void updateUserState(const platform::Notification* notification);
  virtual void updateOfflineMode();
  virtual void updateKeyboard() {}
  // The tablet's layout hooks, run here when the screen's width changes (its window resized):
  // the rows are measured and laid out again for the new width.
  virtual void orientationChange();
  virtual void iPadRefreshLayout();
  virtual void downloadUpdate(const platform::Notification& notification);
  virtual void nowPlayingUpdate(const platform::Notification& notification);
  virtual void refreshComplete() {}

  // --- scrolling ---
  void initNavScrolling();
  // The scroll hook screens call from their scrollViewDidScroll.
  virtual void handleScroll(platform::ScrollView* scrollView);
  void resetScrollingNav();
  bool isTableAtTop() const;
  virtual void scrollToTop();
  void scrollViewDidEndScrollingAnimation(platform::ScrollView& scrollView) override;
  void scrollViewWillBeginDragging(platform::ScrollView& scrollView) override;
  void scrollViewDidEndDragging(platform::ScrollView& scrollView, bool willDecelerate) override;

  // --- the main table's data source (a screen that uses mainTable provides its cells) ---
  long numberOfRows(platform::TableView&, long section) override;
  platform::TableViewCellPtr cellForRow(platform::TableView&, const platform::IndexPath&) override;

  // --- identity, tracking sources and screen events ---
  int viewType() const override { return viewType_; }
  void setViewType(int code) { viewType_ = code; }
  std::string getScreenName() const override { return {}; }
  // Copies of the sources: an empty object when the source is not a non-empty object.
  Value getTopSourceDict() const;
  Value getMidSourceDict() const;
  Value getDeeplinkTopSourceDict() const;
  // Milliseconds between the last start and end times (none: either is missing).
  std::optional<double> getScreenViewTime() const;
  void postScreenViewTimeEvents();
  void postShareClick(const Value& entity, const std::string& text);
  void postShareEventSuccess(const std::string& text, const Value& entity);
  void postShareEventFail(const std::string& text, const Value& entity);
  virtual std::shared_ptr<MelvoVC_n> getParentVC() const { return nullptr; }
  virtual int getParentViewType() const { return 0; }

  // --- properties ---
  // Made when first read (see PartMadeOnRead): true from viewDidLoad in a navigation controller.
  PartMadeOnRead<MelvoNavBar> navBar;
  bool navScrolls = false;
  bool showNavShadow = false;
  bool alwaysShowNavShadow = false;
  bool hidesNavBar = false;
  // The screen shows an advertising banner (read by tracking and playback; no banner is drawn).
  bool hasBanner = false;
  std::shared_ptr<platform::Button> navCancel;
  std::shared_ptr<platform::Button> navOptions;
  std::shared_ptr<FauxNav> fauxNav;
  // Made when first read, as addLoader makes it: true from viewDidLoad.
  PartMadeOnRead<platform::ActivityIndicator> loader;
  std::shared_ptr<platform::ScrollView> childScrollView;
  std::shared_ptr<platform::TableView> mainTable;
  std::vector<double> rowHeights;
  std::vector<double> sectionHeaderHeights;
  Value scrollerOffsets = Value::object();
  bool resetScrollOffsets = false;
  std::shared_ptr<MelvoRefresh> refresh;
  std::string sortOrder;
  std::shared_ptr<SegmentTabs> sortTabs;
  double tabInsetAdjustment = 0;
  std::string viewID;
  std::string viewName;
  std::string trackingPrefix;
  Value topSrcData = Value::object();
  Value midSrcData = Value::object();
  Value topSrcDataDeepLink = Value::object();
  // When the screen last appeared and began to disappear (none: not since the last report).
  std::optional<platform::MonotonicTime> view_start_time;
  std::optional<platform::MonotonicTime> view_end_time;
  bool isPlayer = false;
  bool isPlaylistBuilder = false;
  platform::ViewPtr errorState;

  // State as last applied (tests read it).
  bool isModal() const { return isModal_; }
  bool appliedDarkMode() const { return isDarkMode_; }
  bool appliedOfflineMode() const { return isOfflineMode_; }
  bool appliedLoggedIn() const { return isLoggedIn_; }
  double navPosition() const { return navPos_; }
  bool hasAppearanceObservers() const { return !appearObservers_.empty(); }
  bool hasLifetimeObservers() const { return !lifetimeObservers_.empty(); }

 protected:
  // Reloads the rows (no animation) unless the table is editing; the whole table when the
  // rows cannot be reloaded.
  void reloadRows(platform::TableView& table, const std::vector<platform::IndexPath>& rows);

 private:
  std::weak_ptr<MelvoVC_n> weakSelf();
  void addAppearanceObservers();
  void addLifetimeObservers();
  void refreshInsetsIfManaged();
  void postShareEvent(const Value& entity, const std::string& text, const char* outcome);
  std::shared_ptr<platform::ActivityIndicator> makeLoader();

  int viewType_ = 0;
  bool isModal_ = false;
  bool isDarkMode_ = false;
  bool isOfflineMode_ = false;
  bool isLoggedIn_ = false;
  bool alwaysOnListeners_ = false;
  bool resettingNavBar_ = false;
  double navStart_ = 0;
  double navPos_ = 0;
  double lastOffset_ = 0;
  double scrollViewStart_ = 0;
  // The bounds the measuring bar takes when made (none outside a navigation controller).
  std::optional<platform::Rect> navBarBounds_;
  // The loader's style as the last mode switch set it, for a loader made after it.
  std::optional<platform::ActivityIndicatorStyle> loaderStyle_;
  // Nav-scrolling: the view's height before the bar's height was added, and the height set.
  std::optional<platform::CGFloat> grownFromHeight_;
  platform::CGFloat grownToHeight_ = 0;
  // The width the screen's content was built or last laid out for (-1: not loaded).
  platform::CGFloat builtForWidth_ = -1;
  std::vector<platform::NotificationCenter::Token> appearObservers_;
  std::vector<platform::NotificationCenter::Token> lifetimeObservers_;
};

using MelvoVC_nPtr = std::shared_ptr<MelvoVC_n>;

}  // namespace melvo

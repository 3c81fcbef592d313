#pragma once
// `MelvoVC`, the older base of full-screen content screens, kept as a self-contained base a
// screen may derive from: the sliding navigation bar or a custom bar (back button, title,
// subtitle, right-hand slot, colour and shadow), the download and now-playing relays to a child
// controller, the opening of detail pages by entity type, and its state views and controls
// (loader, error and empty state, offline screen, table insets and overscroll fill, legacy tab
// toggle, search field, call-to-action button; legacy_state_views.cpp).
//
// The detail pages belong to a subsystem above the shell: they are made through EntityPagePort.
// Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/notification_center.h"
#include "platform/runtime/value.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/button.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/search_bar.h"
#include "platform/ui/switch.h"
#include "platform/ui/table_view.h"
#include "platform/ui/view_controller.h"

namespace melvo {

class AlertPort;

// What a detail page is opened with (the properties object of loadEntity).
struct EntityProperties {
  Value topSrcDict;
  std::string name;
  std::string seasonNumber;
  std::string referralType;
  std::string language;
  Value history;
};

// A detail page to make: the page kind by entity type, its settings and the top source it gets.
struct EntityPageRequest {
  int type = 0;  // 5 song, 6 album, 7/9/700/701 playlist, 10 show, 12 channel
  std::string id;
  int playlistType = 0;  // playlist pages: 0 for 7, 2 for 9, 1 for 700, 3 for 701
  std::string name;
  std::string seasonId;
  std::string referralType;
  std::string language;  // playlist pages, when not empty
  Value history;         // playlist pages: handed on for the page to use as it can
  Value topSrcData = Value::object();
};

// Made by the detail pages' subsystem: the page for a request (nothing when it cannot make one).
class EntityPagePort {
 public:
  virtual ~EntityPagePort() = default;
  virtual platform::ViewControllerPtr makeEntityPage(const EntityPageRequest& request) = 0;
};

// What a child controller of a legacy screen may answer: the relayed notifications and the
// layout refresh.
class LegacyChildRelay {
 public:
  virtual ~LegacyChildRelay() = default;
  virtual void downloadStatusChanged_LOCAL(const platform::Notification&) {}
  virtual void cachedSongDeleted_LOCAL(const platform::Notification&) {}
  virtual void nowPlayingChanged_LOCAL(const platform::Notification&) {}
  virtual void iPadRefreshLayout() {}
};

class MelvoVC : public platform::ViewController, public platform::GestureRecognizerDelegate {
 public:
  static constexpr double kTabBarHeight = 48;
  static constexpr double kNavBarHeight = 44;
  static constexpr const char* kDoneTitle = "Done";
  static constexpr const char* kOopsTitle = "Oops!";
  static constexpr const char* kDefaultOfflineString = "Go online to search and browse.";
  static constexpr const char* kOfflineHeading = "You're in Offline Mode";
  static constexpr const char* kGoOnlineTitle = "Go Online";
  static constexpr const char* kCloudImage = "Cloud Offline";
  static constexpr const char* kCloudShadowImage = "Cloud Offline Shadow Light";
  static constexpr const char* kSearchPlaceholder = "Search";
  static constexpr const char* kRightsInfoUrl = "https://www.melvo.com/rights-information";

  MelvoVC();
  ~MelvoVC() override;
  const char* className() const override { return "MelvoVC"; }

  // --- device metrics ---
  // 44 on a phone whose main screen is 812 or 896 points tall, else 20.
  static double statusBarHeight();
  static double topClearanceHeight() { return statusBarHeight() + kNavBarHeight; }
  static double tabBarHeight() { return kTabBarHeight; }

  // --- life cycle ---
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewDidAppearafterSwipeCancel(bool animated);
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  platform::StatusBarStyle preferredStatusBarStyle() const override { return platform::StatusBarStyle::LightContent; }
  bool canBecomeFirstResponder() const override { return true; }
  void restackViews();

  // --- sliding bar ---
  void initSlidingNavBar();
  void resetNavPos(bool keepOffset);
  double scrollForNav(platform::ScrollView& scrollView);
  double scrollForNav(platform::ScrollView& scrollView, bool navOnly);
  bool scrollViewShouldScrollToTop(platform::ScrollView& scrollView);

  // --- custom bar ---
  void addNavBar();
  void setNavBarTitle(const std::optional<std::string>& title);
  // nothing counts as a title (or subtitle); an all-space text does not.
  void setNavBarTitle(const std::optional<std::string>& title, const std::optional<std::string>& subtitle);
  void showTitle() { setTitleAlpha(1); }
  void hideTitle() { setTitleAlpha(0); }
  void setTitleAlpha(float alpha);
  void setNavBarColor(const platform::Color& color, bool animated);
  void showNavBarShadow(bool show, bool animate);

  // --- relays ---
  void downloadStatusChanged(const platform::Notification& notification);
  void cachedSongDeleted(const platform::Notification& notification);
  void nowPlayingChanged(const platform::Notification& notification);

  // --- navigation ---
  void loadEntity(const std::string& id, int type, const EntityProperties& properties);
  void loadEntity(const std::string& id, int type, const EntityProperties& properties, bool inModal);
  std::shared_ptr<MelvoVC> getParentVC() const;
  int getParentViewType() const;
  void dismissView();
  void hidePopover() { hidePopover(false); }
  void hidePopover(bool animated);
  void showUnavailableModal();

  // --- hooks that do nothing ---
  virtual void initAds() {}
  virtual void setCurrentViewType() {}
  virtual void showNavBG(bool, bool) {}
  virtual void tabChanged() {}
  virtual void playTapped() {}
  virtual void shareTapped() {}
  virtual void followTapped() {}
  virtual void startRadioTapped() {}
  virtual void downloadTapped() {}
  virtual void addTapped() {}
  virtual void callToActionTapped() {}
  virtual void trackUIEvent(const std::string&) {}

  // --- state views (legacy_state_views.cpp) ---
  void createLoader();
  void showError(const std::string& message);
  void showError(const std::string& title, const std::string& message);
  void hideError();
  void removeErrorView();
  void showEmptyState(const std::string& title, const std::string& message) { showError(title, message); }
  void hideEmptyState() { hideError(); }
  void removeEmptyState() { removeErrorView(); }
  void showOffline(bool offline);
  void resetCloudAnimation();
  void setOnline();
  void orientationChange();
  void iPadAdjustments();
  // Applies one inset set as content and indicator insets; the table is answered back.
  std::shared_ptr<platform::TableView> setInsetsForTable(const std::shared_ptr<platform::TableView>& table,
                                                         const platform::ViewController* screen);
  void addScrollFill(platform::TableView& table) { addScrollFill(table, 0.01); }
  void addScrollFill(platform::TableView& table, double height);
  void addTabs(const Value& tabs) { initTabs(tabs, false); }
  // Makes nothing: tabs_OLD stays as a derived screen sets it.
  void initTabs(const Value&, bool) {}
  void initToggle(const std::string& text, std::function<void()> action);
  void initToggleWithAttributes(const platform::AttributedString& text, std::function<void()> action);
  void setTabToggleOn(bool on);
  void initSearchFieldFor(const std::shared_ptr<platform::TableView>& table);
  void searchBarTextDidBeginEditing(platform::SearchBar& searchBar);
  void searchBarTextDidEndEditing(platform::SearchBar& searchBar);
  void initViewAction(const std::string& title, std::function<void()> tap, bool fixed);
  void handleViewAction();
  std::shared_ptr<platform::Button> getViewActionButton() const { return viewActionBtn; }
  void jigglePlayButton();

  // --- fields ---
  platform::ViewControllerPtr childVC;
  std::shared_ptr<platform::ScrollView> childScrollView;
  std::shared_ptr<platform::ActivityIndicator> loadSpinner;
  platform::ViewPtr errorView;
  platform::ViewPtr connectView;
  platform::ViewPtr offlineView;
  std::shared_ptr<platform::ImageView> cloud;
  std::shared_ptr<platform::ImageView> shadow;
  bool showingOffline = false;
  std::string offlineString;
  bool hasHeader = false;
  bool hideNavBar = false;
  bool navScrolls = false;
  bool showGraySpinner = false;
  platform::ViewPtr navBar;
  platform::ViewPtr navShadow;
  platform::ViewPtr titleView;
  std::shared_ptr<platform::Label> title;
  std::shared_ptr<platform::Label> subtitle;
  bool hasTitle = false;
  bool hasSubtitle = false;
  platform::ViewPtr rightNavBarItem;
  std::optional<platform::Color> navColor;
  bool showNavShadow = false;
  bool hasTabs = false;
  platform::ViewPtr tabs_OLD;
  std::shared_ptr<platform::Switch> tabToggle;
  std::shared_ptr<platform::SearchBar> searchBar;
  std::shared_ptr<platform::TableView> searchTable;
  platform::ViewPtr viewAction;
  std::shared_ptr<platform::Button> viewActionBtn;
  std::function<void()> viewActionTap;
  AlertPort* alert = nullptr;
  platform::ViewControllerPtr popover;
  bool isModal = false;
  int viewType = 0;
  std::string trackingPrefix;
  std::string trackingSource;
  Value topSrcData = Value::object();

  double navPos() const { return navPos_; }
  double lastOffset() const { return lastOffset_; }
  bool isSwipingToDismiss() const { return isSwipingToDismiss_; }
  bool hasRelayObservers() const { return !relayObservers_.empty(); }

 private:
  std::weak_ptr<MelvoVC> weakSelf();
  void relay(const platform::Notification& n, void (LegacyChildRelay::*method)(const platform::Notification&));

  double navPos_ = 0;
  double lastOffset_ = 0;
  double topClearance_ = 0;
  bool isSwipingToDismiss_ = false;
  std::vector<platform::NotificationCenter::Token> relayObservers_;
};

}  // namespace melvo

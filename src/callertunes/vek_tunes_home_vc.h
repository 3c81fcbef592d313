#pragma once
// `VekTunesHomeVC`, the caller-tune tab: one table section per module of its feed
// (`VekTuneHomeFeed`), each one row of tunes, under the search header and above the footer
// actions (the quick-action view and the request view). Typing switches the same table to live
// search results over the feed's websocket; the user's current tune, which only the host knows,
// heads the home list as "My VekTunes" and is removed through the host.
//
// Two modes, chosen before the view loads (`isRequestVekTuneVC`): home mode is the tab itself
// (root screen 5, doorway code 4, and the copy the home and browse screens push as "VekTunes");
// request mode is the search screen "Request VekTune" pushes (song facets, no footer, no current
// tune, the system navigation bar kept).
//
// Beside the plain design (see the folder's README): a newer search text while a search is out
// drops the request out (its reply would show under the newer text) and searches at once; a successful load hides an error state; one host removal
// request per tap (request-mode screens do not forward it, a tap while one is pending does
// nothing); the host's removal answer counts as success for "success" 1 or true.
//
// vek_tunes_home_vc.cpp: lifecycle, loads, search, table, events, footer actions;
// vek_tunes_home_current.cpp: the current tune. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "callertunes/vek_tune_footer_views.h"
#include "callertunes/vek_tune_home_header.h"
#include "callertunes/vek_tune_module_table.h"
#include "callertunes/vek_tune_player.h"
#include "callertunes/vek_tunes_table_view_cell.h"
#include "callertunes/vektune_home_feed.h"
#include "modules/local_data.h"
#include "platform/runtime/notification_center.h"
#include "platform/runtime/value.h"
#include "shell/base_view_controller.h"

namespace melvo::platform {
class Constraint;
class Label;
class RefreshControl;
class StackView;
class BarButtonItem;
}  // namespace melvo::platform

namespace melvo {

class SearchEmptyStateView;

class VekTunesHomeVC : public MelvoVC_n,
                       public VTTableViewCellProtocol,
                       public VekTuneEventHandler,
                       public HeaderSearchViewProtocol,
                       public ApiProtocol,
                       public VekTuneQuickActionViewDelegate,
                       public SearchMoreVekTuneViewDelegate,
                       public LocalDataProtocol {
 public:
  static constexpr int kViewType = 120;
  static constexpr const char* kTitle = "VekTunes";
  static constexpr const char* kRequestTitle = "Search VekTunes";
  static constexpr const char* kHomeScreenName = "home_screen_vektunes";
  static constexpr const char* kRequestScreenName = "request_vektune_page_screen";
  static constexpr const char* kHomeSearchApi = "vektunepage.get";
  static constexpr const char* kRequestSearchApi = "vektunepage.getSongFacet";
  static constexpr const char* kHideTabNotification = "com.dravolen.melvo.hideTab";
  static constexpr const char* kRefreshLabel = "Refresh";
  static constexpr const char* kBackImage = "Icon Back Button";
  // Events.
  static constexpr const char* kClickEvent = "iphone:click;";
  static constexpr const char* kLongPressEvent = "iphone:long_press;";
  static constexpr const char* kSearchEvent = "iphone:get_autocomplete";
  static constexpr const char* kViewEvent = "iphone:view;";
  static constexpr const char* kSuccessEvent = "iphone:success";
  static constexpr const char* kFailureEvent = "iphone:failure";
  // The current tune.
  static constexpr const char* kCurrentModuleName = "current_vektune";
  static constexpr const char* kServerTuneModuleName = "vek_tune";
  static constexpr const char* kCurrentModuleTitle = "My VekTunes";
  static constexpr const char* kCurrentItemId = "vek_tune_current";
  static constexpr const char* kCurrentTitleFallback = "Live VekTune";
  static constexpr const char* kCurrentLayout = "MYVEKTUNE";
  static constexpr const char* kRemoveContext = "remove_vektune";
  // Geometry.
  static constexpr platform::CGFloat kHeaderHeight = 70;
  static constexpr platform::CGFloat kHomeExtraTopInset = 10;
  static constexpr platform::CGFloat kFooterHeight = 450;
  static constexpr platform::CGFloat kFooterSpacing = 40;
  static constexpr platform::CGFloat kQuickActionHeight = 190;
  static constexpr platform::CGFloat kSearchMoreHeight = 200;
  static constexpr platform::CGFloat kNoResultsHeight = 250;
  static constexpr double kTitleFontSize = 16;
  static constexpr double kBevelFadeDistance = 12;

  // An analytics event of the screen.
  using Event = VekTuneScreenEvent;

  VekTunesHomeVC();
  ~VekTunesHomeVC() override;
  // A screen of the mode, the delegate of its feed.
  static std::shared_ptr<VekTunesHomeVC> create(bool requestMode = false);
  const char* className() const override { return "VekTunesHomeVC"; }
  ScreenKind screenKind() const override { return ScreenKind::VekTunes; }
  std::string screenTitle() const override { return title(); }
  std::string getScreenName() const override;

  // ---- lifecycle
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void updateUIMode() override;

  // ---- loads
  // Back to the home list, from the first page; also the pull to refresh (without the loader).
  void updateData(bool withLoader);
  void didFetchSuccessfully(const Value& params) override;
  void didFail(const MelvoError& error, const Value& params) override;

  // ---- search
  void textDidChange(const std::string& text) override;
  void showNoSearchResultsView();

  // ---- rows (the row reports its item taps and long presses)
  void didSelectRowAt(std::size_t index, const VekTuneModulePtr& module) override;
  void longPressAt(std::size_t index, const VekTuneModulePtr& module) override;
  Value sectionDetails() const override { return Value::object(); }
  Value bottomSource() const override;
  Value eventParams() const override { return Value::object(); }

  // ---- footer
  void vekTuneQuickActionTapped() override;
  void searchMoreVekTuneButtonAction() override;
  void updateQuickAction();

  // ---- the current tune (vek_tunes_home_current.cpp)
  void currentVekTuneUpdated(const platform::Notification& notification);
  // `sender`: the view tapped (a tap from another screen's table is that screen's to forward),
  // or nullptr when the tap came without one.
  void removeCurrentVekTuneClicked(const void* sender = nullptr);
  void handleDeactiveResponse(const platform::Notification& notification);
  void addCurrentVekTuneCell();
  void sendSuccessEvent();
  void sendFailureEvent(const std::optional<std::string>& errorMsg);

  void handleEvent(const Event& event);
  // The back button: the host takes the screen away.
  void dismissVC();

  // ---- table
  long numberOfSections(platform::TableView&) override;
  long numberOfRows(platform::TableView&, long section) override;
  platform::TableViewCellPtr cellForRow(platform::TableView& table, const platform::IndexPath& indexPath) override;
  std::optional<platform::CGFloat> heightForRow(platform::TableView& table, const platform::IndexPath& indexPath) override;
  platform::ViewPtr viewForHeader(platform::TableView& table, long section) override;
  std::optional<platform::CGFloat> heightForHeader(platform::TableView&, long section) override;
  platform::ViewPtr viewForFooter(platform::TableView&, long) override { return nullptr; }
  std::optional<platform::CGFloat> heightForFooter(platform::TableView&, long section) override;
  void willDisplayCell(platform::TableView&, platform::TableViewCell&, const platform::IndexPath&) override;
  void didEndDisplayingCell(platform::TableView&, platform::TableViewCell& cell,
                            const platform::IndexPath& indexPath) override;
  void scrollViewDidScroll(platform::ScrollView& scrollView) override;
  void scrollViewWillBeginDragging(platform::ScrollView& scrollView) override;

  // ---- fields
  std::shared_ptr<platform::RefreshControl> refreshControl;
  std::shared_ptr<platform::Constraint> bottomConstraint;
  std::shared_ptr<platform::TableView> tableView;
  std::shared_ptr<VekTuneHomeFeed> feed;
  std::vector<platform::Point> contentOffsets;
  VekTunePlayer& vekTunePlayer;
  std::shared_ptr<VekTuneHomeHeaderView> headerView;
  std::shared_ptr<SearchEmptyStateView> emptyStateView;
  std::shared_ptr<platform::StackView> footerStackView;
  std::shared_ptr<VekTuneQuickActionView> vekTuneQuickActionView;
  std::shared_ptr<SearchMoreVekTuneView> searchMoreVekTuneView;
  bool currentlySearching = false;
  bool isRequestVekTuneVC = false;
  Value currentVekTuneData = Value::object();
  platform::EdgeInsets contentInset{27, 0, 12, 0};
  std::shared_ptr<platform::Label> titleLabel;
  std::shared_ptr<platform::BarButtonItem> backButton;

  // A removal asked of the host and not answered yet.
  bool removalPending() const { return removalPending_; }

 private:
  std::weak_ptr<VekTunesHomeVC> weakSelf();
  void setupTable();
  void setupFooter();
  void observe(const char* name, std::function<void(VekTunesHomeVC&, const platform::Notification&)> handler);
  void updateNavigationDivider();
  void resetContentOffsets();
  void showErrorState(const MelvoError& error);
  void hideErrorState();
  std::shared_ptr<platform::SearchBar> searchBar() const;
  std::string searchText() const;
  // Runs the search of a non-empty text (textDidChange's first branch).
  void search(const std::string& text);
  // The methods the load outcome events name.
  std::string loadMethod() const;
  void refreshPulled();
  // The module rows: registration, a section header's height.
  void registerRows();
  // The module of a section; nothing outside the list.
  const VekTuneModule* moduleAt(long section) const;

  bool removalPending_ = false;
  std::vector<platform::NotificationCenter::Token> observers_;
};

using VekTunesHomeVCPtr = std::shared_ptr<VekTunesHomeVC>;

}  // namespace melvo

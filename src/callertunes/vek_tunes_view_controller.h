#pragma once
// `VekTunesViewController`, the older caller-tune page a host may create and push (a host makes
// it through include/melvo/vek_tunes_view_controller.h): the caller-tune home page over the shared
// socket `MelvoSocket::defaultMelvoSocket()` as plain module sections under a search field, the
// user's current tune first ("My VekTunes", from the host, removed through the host), the
// requested tunes spliced in from the service, and the search-more and quick-action footer.
//
// Two modes, set before the view loads (`isRequestMoreSearchVC`): page mode, and search-more
// mode ("Search VekTunes": the first module of the home page until the user types, then only
// the "songs" groups of the general autocomplete, each with its "more" row).
//
// Beside the plain design (see the folder's README): a reply whose echoed token is not the
// latest request's is dropped; an unreadable reply stops the spinner; a request while the
// first connection is still opening waits for it (no second home-page request); a page whose
// search-more instance went away takes the shared socket back (and reconnects) when it appears;
// search-more instances do not forward the host removal request, nor does a page whose table
// does not hold the tapped remove button. Main thread only.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "melvo/vek_tunes_view_controller.h"
#include "callertunes/melvo_socket.h"
#include "callertunes/vek_tune_footer_views.h"
#include "feeds/group_vc.h"
#include "platform/runtime/notification_center.h"
#include "platform/ui/search_bar.h"

namespace melvo::platform {
class ActivityIndicator;
class StackView;
}  // namespace melvo::platform

namespace melvo {

class RemoteModules;
class SearchEmptyStateView;
class SearchField;

class VekTunesViewController : public GroupVC,
                               public CallerTuneSocketDelegate,
                               public CallerTunePongDelegate,
                               public platform::SearchBarDelegate,
                               public SearchMoreVekTuneViewDelegate,
                               public VekTuneQuickActionViewDelegate {
 public:
  static constexpr const char* kSearchMoreTitle = "Search VekTunes";
  static constexpr const char* kPageScreenName = "home_screen_vektunes";
  static constexpr const char* kSearchMoreScreenName = "request_vektune_page_screen";
  static constexpr const char* kRequestedSource = "vektune.vekTuneRequestStatus";
  static constexpr const char* kCurrentSecId = "vek_tune";
  static constexpr const char* kRequestNotification = "iphone:vektune_request";
  static constexpr std::size_t kRequestedRows = 5;

  VekTunesViewController();
  ~VekTunesViewController() override;
  static std::shared_ptr<VekTunesViewController> create();
  const char* className() const override { return "VekTunesViewController"; }
  std::string getScreenName() const override;

  // ---- public to the host
  bool isRequestMoreSearchVC = false;
  // Rebuilds the table's sections from `moduleData` and reloads.
  void refreshData();
  void currentVekTuneUpdated(const platform::Notification& notification);
  void removeCurrentVekTuneClicked();
  void handleDeactiveResponse(const platform::Notification& notification);
  void addCurrentVekTuneCell();
  void updateRequestedVekTuneData(const platform::Notification& notification);
  void sendSuccessEvent();
  void sendFailureEvent(const std::optional<std::string>& errorMsg);
  virtual void setupNavigationBar();
  virtual void initNavBarItems();

  // ---- lifecycle
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void updateUIMode() override;

  // ---- the shared socket
  void webSocketDidConnect(CallerTuneConnection& socket) override;
  void webSocketDidDisconnect(CallerTuneConnection& socket, const OptionalError& error) override;
  void webSocketDidReceiveMessage(CallerTuneConnection& socket, const std::string& text) override;
  void webSocketDidReceiveData(CallerTuneConnection& socket, const std::string& data) override;
  void webSocketDidReceivePong(CallerTuneConnection&, const std::string&) override {}
  // Reads one reply object (its "resp" text holds the body).
  void initData(const Value& data);

  // ---- the search field
  void textDidChange(platform::SearchBar& bar, const std::string& text) override;
  void textDidBeginEditing(platform::SearchBar& bar) override;
  void textDidEndEditing(platform::SearchBar& bar) override;
  void cancelButtonClicked(platform::SearchBar& bar) override;
  void searchButtonClicked(platform::SearchBar& bar) override;

  // ---- footer
  void searchMoreVekTuneButtonAction() override;
  void vekTuneQuickActionTapped() override;
  void updateQuickAction();

  // ---- table
  long numberOfRows(platform::TableView& table, long section) override;
  platform::TableViewCellPtr cellForRow(platform::TableView& table, const platform::IndexPath& indexPath) override;
  void didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath) override;
  void scrollViewDidScroll(platform::ScrollView& scrollView) override;
  void scrollViewWillBeginDragging(platform::ScrollView& scrollView) override;

  // ---- fields
  bool currentlySearching = false;
  std::shared_ptr<SearchField> searchField;
  std::shared_ptr<platform::StackView> footerStackView;
  MelvoSocket& defaultSocket;
  std::shared_ptr<platform::ActivityIndicator> actInd;
  std::shared_ptr<SearchEmptyStateView> emptyStateView;
  std::shared_ptr<VekTuneQuickActionView> vekTuneQuickActionView;
  std::shared_ptr<SearchMoreVekTuneView> searchMoreVekTuneView;
  std::optional<long> requestedVekTuneIndex;
  std::optional<long> requestedVekTuneIndexInModule;
  Value currentVekTuneData = Value::object();
  Value moduleData = Value::array();

 private:
  std::weak_ptr<VekTunesViewController> weakSelf();
  void observe(const char* name, std::function<void(VekTunesViewController&, const platform::Notification&)> handler);
  void takeSocket();
  // Sends the current request kind (or lets the connection opening send it).
  void sendRequest();
  void initFooterStackView();
  void initSearchField();
  void showNoSearchResultsView();
  std::string searchText() const;
  void loadRequestedVekTunes(const Value& module);
  void requestedVekTunesArrived(const Value& module, const Value& reply);
  void pushMoreList(const Value& section, const Value& item);

  std::shared_ptr<RemoteModules> remoteModules_;
  std::vector<platform::NotificationCenter::Token> observers_;
};

}  // namespace melvo

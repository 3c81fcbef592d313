#pragma once
// `MyLibraryVC`, the root screen of the library tab: one grouped table with the user's name over
// seven category rows with the library store's counts, the saved playlists as two-up tiles
// (`LibraryGridCell`), and a last section whose header names the SDK version. The user's
// picture at the left of the navigation bar opens the user's profile page; the back button in
// the embedding screen's navigation item hands the user back to the host.
//
// Every rebuild (`initData`) counts the six entity types on the store's queue and replaces the
// sections as a whole on the main queue. Several operations are empty in this system (category
// rows open nothing, no sync or download status is drawn, no control opens the options sheet);
// they stay as named hooks so the library list screens can fill them.
//
// my_library_vc.cpp: lifecycle, navigation bar, rebuilds and notifications; my_library_table.cpp:
// the table, taps, the picture, the history screen and the options sheet. Main thread only
// except the count fetch.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/dispatch.h"
#include "platform/runtime/liveness.h"
#include "platform/runtime/notification_center.h"
#include "platform/runtime/value.h"
#include "platform/runtime/world.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "shell/base_view_controller.h"

namespace melvo {

class MyLibraryVC : public MelvoVC_n {
 public:
  // Texts.
  static constexpr const char* kSavedPlaylistsTitle = "Saved Playlists";
  static constexpr const char* kOfflineSubtitle = "Offline Mode";
  static constexpr const char* kVersionFormat = "SDK Version : ";
  static constexpr const char* kConnectingToast = "Connecting...";
  static constexpr const char* kUserImageLabel = "userimage";
  static constexpr const char* kUserDefaultImage = "Nav User Default";
  static constexpr const char* kBackImage = "Icon Back Button";
  static constexpr const char* kSyncQueueLabel = "com.melvo.myLibrarySyncQueue";
  // Notifications observed from the load on.
  static constexpr const char* kMyMusicFetchSuccess = "com.melvo.usermymusic.fetchSuccess";
  static constexpr const char* kMyMusicFetchFailure = "com.melvo.usermymusic.fetchFailure";
  static constexpr const char* kHistoryUpdated = "com.melvo.listeninghistory.updated";
  static constexpr const char* kSyncManagerNotification = "com.melvo.mylibrary.syncManager";
  // Events.
  static constexpr const char* kPageViewEvent = "iphone:view;";
  static constexpr const char* kClickEvent = "iphone:click;";
  static constexpr const char* kProfileClickEvent = "iphone:my_music:profile::click;";
  static constexpr const char* kHistoryViewAllEvent = "iphone:my_music:history_view_all::click;";
  static constexpr const char* kInitSyncEvent = "iphone:my_music:init_sync::;";
  // Section codes and geometry.
  static constexpr int kMenuSectionType = 10;
  static constexpr int kPlaylistRowType = 310;
  static constexpr double kMenuFooterHeight = 19;
  static constexpr double kNoHeight = 0.001;
  static constexpr double kPictureSize = 50;
  static constexpr double kPictureTop = 3;
  // The second rebuild after a my-music notification.
  static constexpr double kMyMusicSecondRebuild = 1.5;

  MyLibraryVC();
  ~MyLibraryVC() override;
  static std::shared_ptr<MyLibraryVC> create() { return std::make_shared<MyLibraryVC>(); }
  const char* className() const override { return "MyLibraryVC"; }
  ScreenKind screenKind() const override { return ScreenKind::MyLibrary; }

  // ---- lifecycle
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  // ---- base hooks
  void updateUIMode() override;
  void updateUserState(const platform::Notification* notification) override;
  void updateOfflineMode() override;
  void iPadRefreshLayout() override;
  void downloadUpdate(const platform::Notification& notification) override;

  // ---- navigation bar and picture
  void initNavBar();
  // Puts the picture at the left of the navigation controller's bar (the one on screen).
  void placeUserPicture();
  void setupBackButton();
  void updateUserDisplay();
  void dismissView();
  void tappedUserImage();
  void loadProfile();
  void openLoginView();
  // Shows the picture again after a sign-out, with the signed-in user's picture; the name
  // follows with the rebuild a sign-in runs.
  void showLoggedIn();
  void showLoggedOut();
  // The tab's bar shows while it holds something: the user's picture (signed in) or a back
  // button. Signed out with neither it would be a blank band over the name.
  void fitNavigationBar();

  // ---- data and rebuilds
  void fetchMyMusic(bool refresh);
  void myMusicUpdate();
  void myMusicUpdateNotification();
  void myMusicFailed() { myMusic.reset(); }
  // Counts the library on the sync queue, then replaces the sections on the main queue.
  void initData();
  void myLibraryUpdate(const platform::Notification& notification);
  void followUpdate(const platform::Notification& notification);
  void historyUpdate();
  void playlistUpdate();
  void syncUpdate(const platform::Notification& notification);
  void setOffline(bool offline);
  // The sections for the counts (song, album, artist, show, playlist, video), as a rebuild makes them.
  Value buildSections(const std::vector<std::int64_t>& counts) const;

  // ---- other screens
  void loadHistoryView();
  void scrollToHistory();
  void optionsTapped();
  // Empty in this system; the library list screens and the status bars fill them.
  void loadLibraryList(int) {}
  void syncMyLibraryData();
  void userStatusChanged(const platform::Notification*) {}
  void settingsTapped() {}
  void loadEditProfile() {}
  void loadFollowers() {}
  void loadFollowing() {}
  void shuffleAll() {}
  void toggleSyncStatus(bool) {}
  void updateInitialSyncView(bool) {}
  void togglePausedDownloadingStatus(bool) {}
  void toggleDownloadStatus(bool) {}
  void shareProfile();

  // ---- table
  long numberOfSections(platform::TableView&) override;
  long numberOfRows(platform::TableView&, long section) override;
  platform::TableViewCellPtr cellForRow(platform::TableView& table, const platform::IndexPath& indexPath) override;
  std::optional<platform::CGFloat> heightForRow(platform::TableView&, const platform::IndexPath& indexPath) override;
  std::optional<platform::CGFloat> heightForHeader(platform::TableView&, long section) override;
  platform::ViewPtr viewForHeader(platform::TableView& table, long section) override;
  platform::ViewPtr viewForFooter(platform::TableView&, long) override { return nullptr; }
  std::optional<platform::CGFloat> heightForFooter(platform::TableView&, long section) override;
  void didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath) override;
  bool canEditRow(platform::TableView&, const platform::IndexPath&) override { return false; }
  void scrollViewDidScroll(platform::ScrollView& scrollView) override;

  // ---- state
  std::optional<Value> myMusic;
  Value libraryData = Value::array();
  bool isLoggedIn = false;
  bool isOffline = false;
  std::shared_ptr<platform::Button> userImageView;
  std::shared_ptr<platform::ImageView> userImage;
  platform::ViewPtr userImageBevel;
  bool libraryLoadedFromHome = false;
  int pageToShowOnLoad = -1;
  // Rebuilds whose sections have been put in (tests wait for it).
  std::uint64_t rebuildsApplied() const { return rebuildsApplied_; }
  // Count fetches begun on the sync queue (each asks the library store for its counts).
  std::uint64_t countFetchesBegun() const { return countFetchesBegun_->load(); }

 private:
  std::weak_ptr<MyLibraryVC> weakSelf();
  long sectionType(long section) const;
  void applySections(Value sections);

  std::shared_ptr<platform::DispatchQueue> syncQueue_;
  // The sync queue reaches the library store from its own thread, so it stops with the World's
  // workers, before any service is freed: a rebuild asked for while the World ends (a logout's
  // reload) fetches nothing, and a fetch under way finishes first.
  platform::Liveness syncOpen_;
  std::shared_ptr<std::atomic<std::uint64_t>> countFetchesBegun_ = std::make_shared<std::atomic<std::uint64_t>>(0);
  platform::WorkerRegistration syncWorker_;
  std::shared_ptr<platform::DispatchGroup> syncGroup_;
  platform::ViewPtr pictureContainer_;
  platform::ViewPtr pictureShadow_;
  std::vector<platform::NotificationCenter::Token> observers_;
  std::uint64_t rebuildsApplied_ = 0;
};

using MyLibraryVCPtr = std::shared_ptr<MyLibraryVC>;

}  // namespace melvo

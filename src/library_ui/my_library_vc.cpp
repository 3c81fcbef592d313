// The library tab: lifecycle, the navigation bar with the user's picture and the back button,
// the section rebuilds from the store's counts, and the notifications that trigger them.
#include "library_ui/my_library_vc.h"

#include <array>
#include <cmath>

#include "analytics/navigation_events.h"
#include "analytics/tracking_dict.h"
#include "content/display_texts.h"
#include "content/media_util.h"
#include "content/module_sections.h"
#include "dialogs/app_alert.h"
#include "feed_layout/layout.h"
#include "feeds/group_vc.h"
#include "feeds/page_states.h"
#include "feeds/table_section_header.h"
#include "foundation/colors.h"
#include "foundation/user_names.h"
#include "foundation/value_guards.h"
#include "foundation_ui/image_loading.h"
#include "foundation_ui/image_processing.h"
#include "library/library_manager.h"
#include "library/user_playlist_manager.h"
#include "platform/graphics/image.h"
#include "platform/graphics/image_registry.h"
#include "platform/runtime/world.h"
#include "platform/ui/bar_button_item.h"
#include "platform/ui/layer.h"
#include "platform/ui/navigation_controller.h"
#include "service/app_data.h"
#include "service/app_data_state.h"
#include "service/event_tracking_port.h"
#include "service/settings.h"
#include "service/user_data.h"
#include "shell/host_protocols.h"
#include "shell/melvo_sdk_delegate.h"

namespace melvo {

namespace {

namespace pf = platform;

// The library store's entity codes, in the order the counts are asked for and kept.
constexpr std::array<int, 6> kCountedEntities = {0, 2, 3, 4, 1, 5};
constexpr const char* kLibraryTypeKey = "type";
constexpr const char* kLibraryStatusKey = "status";
constexpr const char* kSyncSuccess = "success";
constexpr const char* kSyncCompletedDetail = "completed";

// One category row: its title, icon, list screen and id, and where its count comes from
// (an index into the counts; -1: always 0).
struct CategoryRow {
  const char* title;
  const char* icon;
  int type;
  const char* entityId;
  int countIndex;
};
// The rows are in display order, while countIndex points into kCountedEntities. Playlists is the
// sixth row but has index 4, so its number is the one fetched for entity code 1. Downloads has no
// counted entity and uses -1.
constexpr std::array<CategoryRow, 7> kCategoryRows = {{
    {"Songs", "Icon Song", 400, "songs", 0},
    {"Albums", "Icon Album", 401, "albums", 1},
    {"Artists", "Icon Artist", 402, "artists", 2},
    {"Shows", "Icon Show", 404, "shows", 3},
    {"Downloads", "Icon Download", 405, "downloads", -1},
    {"Playlists", "Icon Playlist", 403, "playlists", 4},
    {"Videos", "TabBar Videos", 412, "videos", 5},
}};

std::string libraryUserInfoString(const pf::Notification& notification, const char* key) {
  return Util::checkAndReturnString(Util::get(notification.userInfo, key));
}

}  // namespace

MyLibraryVC::MyLibraryVC() = default;
MyLibraryVC::~MyLibraryVC() = default;

std::weak_ptr<MyLibraryVC> MyLibraryVC::weakSelf() { return std::static_pointer_cast<MyLibraryVC>(shared()); }

// ---------------------------------------------------------------- lifecycle

void MyLibraryVC::viewDidLoad() {
  setViewType(4);
  pageToShowOnLoad = -1;
  MelvoVC_n::viewDidLoad();
  isLoggedIn = UserData::singleton().loggedIn();
  isOffline = AppDataState::getSingleton().isInOfflineMode();
  initNavBar();
  syncGroup_ = std::make_shared<pf::DispatchGroup>();
  syncQueue_ = pf::DispatchQueue::serial(kSyncQueueLabel);
  // When the World ends, the worker first ends syncOpen_, so blocks still queued return at once,
  // then runs an empty block with sync. The queue is serial, so that call returns only after a
  // block already running has finished.
  syncWorker_ = pf::World::current().addWorker([this, queue = syncQueue_] {
    syncOpen_.end();
    queue->sync([] {});
  });
  // Without an accepted registration nothing would close the queue later, so it is closed here and
  // initData's blocks fetch no counts.
  if (!syncWorker_.accepted()) syncOpen_.end();
  // The sync queue and group have to exist by this point, since initData returns early without
  // them. The table is made afterwards, and applySections checks for it.
  myMusicUpdate();
  initMainTable();
  updateUserDisplay();

  auto& center = pf::World::current().notifications();
  auto weak = weakSelf();
  // Observers hold the screen weakly and lock it for the length of one handler, so a notification
  // that arrives after the screen is gone does nothing and the registration does not keep the
  // screen alive.
  auto observe = [&](const char* name, std::function<void(MyLibraryVC&, const pf::Notification&)> handler) {
    observers_.push_back(center.addObserver(name, nullptr, [weak, handler](const pf::Notification& n) {
      if (auto self = weak.lock()) handler(*self, n);
    }));
  };
  observe(kMyMusicFetchSuccess, [](MyLibraryVC& s, const pf::Notification&) { s.myMusicUpdate(); });
  // The same notification drives two rebuilds: the line above rereads the record and rebuilds at
  // once, this one queues another rebuild 1.5 seconds later.
  observe(kMyMusicFetchSuccess, [](MyLibraryVC& s, const pf::Notification&) { s.myMusicUpdateNotification(); });
  observe(kMyMusicFetchFailure, [](MyLibraryVC& s, const pf::Notification&) { s.myMusicFailed(); });
  observe(kHistoryUpdated, [](MyLibraryVC& s, const pf::Notification&) { s.historyUpdate(); });
  observe(kSyncManagerNotification, [](MyLibraryVC& s, const pf::Notification& n) { s.syncUpdate(n); });
  observe(kLibraryUpdatedNotification,
          [](MyLibraryVC& s, const pf::Notification& n) { s.myLibraryUpdate(n); });
  observe(kFollowUpdateNotification, [](MyLibraryVC& s, const pf::Notification& n) { s.followUpdate(n); });
}

void MyLibraryVC::viewWillAppear(bool animated) {
  MelvoVC_n::viewWillAppear(animated);
  isLoggedIn = UserData::singleton().loggedIn();
  auto& app = MelvoSDKDelegate::doorway();
  app.setCurrentTab(RootTabLibrary);
  if (isLoggedIn) {
    showLoggedIn();
  } else {
    showLoggedOut();
  }
  page_states::showNavigationBars(*this);
  placeUserPicture();
  setupBackButton();
  auto parentScreen = parent();
  if (parentScreen) parentScreen->navigationItem().setTitleView(nullptr);
  // The earlier fit inside showLoggedIn or showLoggedOut ran before setupBackButton. The back
  // button is one of the two reasons to show the bar, so the fit is repeated now that the button
  // is in place.
  fitNavigationBar();
  app.setParentAppNC(parentScreen ? parentScreen->navigationController() : nullptr);
  app.setParentAppNCAsCurrentNC();
}

void MyLibraryVC::viewDidAppear(bool animated) {
  MelvoVC_n::viewDidAppear(animated);
  Value tracking = Util_n::appendBottomSourceToDict(nullptr, nullptr, nullptr, this);
  tracking[tracking_keys::kVekEvent] = true;
  Util_n::trackPageView(kPageViewEvent, tracking);
}

void MyLibraryVC::viewWillDisappear(bool animated) {
  MelvoVC_n::viewWillDisappear(animated);
  if (userImageView) userImageView->removeFromSuperview();
  auto parentScreen = parent();
  for (const auto& nc : {navigationController(), parentScreen ? parentScreen->navigationController() : nullptr}) {
    if (!nc) continue;
    nc->setNavigationBarHidden(true);
    nc->navigationBar().setHidden(true);
  }
  postScreenViewTimeEvents();
}

// ---------------------------------------------------------------- navigation bar

void MyLibraryVC::initNavBar() {
  // The views are built once and reused: a later call, such as the one from iPadRefreshLayout,
  // skips this block and only resets the title view and places the picture again.
  if (!userImageView || !userImage) {
    const pf::CGFloat barHeight = navBar ? navBar->frame().height() : static_cast<pf::CGFloat>(kPictureSize);
    userImageView = pf::Button::create({0, 0, static_cast<pf::CGFloat>(kPictureSize), barHeight});
    userImageView->setClipsToBounds(false);
    userImageView->setIsAccessibilityElement(true);
    userImageView->accessibilityLabel = kUserImageLabel;
    userImageView->addTarget(std::static_pointer_cast<MyLibraryVC>(shared()), &MyLibraryVC::tappedUserImage,
                             pf::kControlEventTouchUpInside);

    pictureContainer_ = pf::View::create({0, kPictureTop, kPictureSize, kPictureSize});
    // Touches are switched off on the container, the shadow and the image so that they fall
    // through to the button, which is the view with the tap target.
    pictureContainer_->setUserInteractionEnabled(false);
    // The shadow has its own view because the image view clips to its bounds to become round, and
    // clipping would cut off a shadow drawn by the same layer.
    pictureShadow_ = pf::View::create({0, 0, kPictureSize, kPictureSize});
    pictureShadow_->layer().setShadowColor(pf::Color::blackColor().withAlpha(0.03f));
    pictureShadow_->layer().setShadowRadius(0);
    pictureShadow_->layer().setShadowOffset({0, 2});
    pictureShadow_->layer().setShadowOpacity(1);
    pictureShadow_->setUserInteractionEnabled(false);

    userImage = pf::ImageView::create({0, 0, kPictureSize, kPictureSize});
    userImage->setBackgroundColor(Styles_n::subtleColor());
    userImage->setTintColor(Styles_n::fillColor());
    userImage->layer().setCornerRadius(static_cast<float>(kPictureSize / 2));
    userImage->setClipsToBounds(true);
    userImage->setUserInteractionEnabled(false);
    userImageBevel = Layout::createOverlay(userImage->bounds(), static_cast<float>(kPictureSize / 2));
    userImage->addSubview(userImageBevel);
    pictureShadow_->addSubview(userImage);
    pictureContainer_->addSubview(pictureShadow_);
    userImageView->addSubview(pictureContainer_);
  }
  navigationItem().setTitleView(pf::View::create(pf::Rect::zero()));
  placeUserPicture();
}

// The picture sits in the bar that is shown, the navigation controller's, as high as it: the
// screen's own `navBar` only measures and is never on screen. Its left edge is the name's (the
// margin of the header under it), so the picture and the name under it line up. It leaves that
// bar with the screen, so the screens pushed over this one do not carry it.
void MyLibraryVC::placeUserPicture() {
  auto nc = navigationController();
  if (!userImageView || !nc) return;
  pf::NavigationBar& bar = nc->navigationBar();
  userImageView->setFrame({SectionHeaderView::kStandardMargin, 0, static_cast<pf::CGFloat>(kPictureSize),
                           bar.bounds().height()});
  if (userImageView->superview().get() != &bar) bar.addSubview(userImageView);
  bar.bringSubviewToFront(userImageView);
}

void MyLibraryVC::setupBackButton() {
  auto parentScreen = parent();
  if (!parentScreen) return;
  // The item belongs to the parent's navigation item, which can outlive this screen, so the action
  // keeps only a weak pointer and does nothing once the screen is gone.
  auto weak = weakSelf();
  auto back = pf::BarButtonItem::withImage(pf::ImageRegistry::shared().image(kBackImage), pf::BarButtonItemStyle::Plain,
                                           [weak](pf::BarButtonItem&) {
                                             if (auto self = weak.lock()) self->dismissView();
                                           });
  auto& item = parentScreen->navigationItem();
  item.setLeftBarButtonItems({back});
  item.setRightBarButtonItems(std::vector<pf::BarButtonItemPtr>{});
  item.setTitleView(nullptr);
}

void MyLibraryVC::dismissView() {
  Util_n::sendBackToRootEvent(this);
  if (auto host = HostDelegates::current().delegate()) host->dismissFromVekMelvo(shared(), false);
}

void MyLibraryVC::updateUserDisplay() {
  if (!userImage) return;
  const Value record = myMusic.value_or(Value::object());
  const std::string url = MediaUtil_n::imageURLFor(record);
  if (!url.empty() && url.find("user-default") == std::string::npos) {
    const Value link(url);
    Util_n::loadImage(&link, userImage, [] {});
    return;
  }
  auto image = Util::resizeImage(pf::ImageRegistry::shared().image(kUserDefaultImage),
                                 userImage->bounds().size);
  // Template rendering draws the image's shape in the tint colour, so the default picture follows
  // fillColor, which updateUIMode sets again. A missing image clears the view.
  userImage->setImage(image ? image->withRenderingMode(pf::RenderingMode::AlwaysTemplate) : nullptr);
  userImage->setTintColor(Styles_n::fillColor());
}

void MyLibraryVC::showLoggedIn() {
  // An absent or empty stored record leaves the current myMusic in place, unlike myMusicUpdate,
  // which overwrites it with whatever the store has.
  if (auto mine = UserPlaylistManager::getSingleton().getMyMusic(); mine && Util::isNonEmptyDictionary(*mine)) {
    myMusic = std::move(mine);
  }
  if (userImageView) userImageView->setHidden(false);
  updateUserDisplay();
  fitNavigationBar();
}

void MyLibraryVC::showLoggedOut() {
  if (userImageView) userImageView->setHidden(true);
  if (navOptions) navOptions->setHidden(true);
  fitNavigationBar();
}

void MyLibraryVC::fitNavigationBar() {
  auto nc = navigationController();
  // A screen pushed over this one shares the same controller, so the bar is left alone unless this
  // screen is on top.
  if (!nc || !isViewLoaded() || nc->topViewController().get() != this) return;
  auto parentScreen = parent();
  const bool picture = userImageView && !userImageView->isHidden();
  // A back button may sit in this screen's own item or in the parent's, where setupBackButton puts
  // it. Signed out with no button in either, both flags are false and hide is true; either flag
  // alone keeps the bar.
  const bool back = !navigationItem().leftBarButtonItems().empty() ||
                    (parentScreen && !parentScreen->navigationItem().leftBarButtonItems().empty());
  const bool hide = !picture && !back;
  if (nc->isNavigationBarHidden() == hide) return;
  nc->setNavigationBarHidden(hide);
  nc->navigationBar().setHidden(hide);
}

// ---------------------------------------------------------------- base hooks

void MyLibraryVC::updateUIMode() {
  MelvoVC_n::updateUIMode();
  if (userImage) {
    userImage->setBackgroundColor(Styles_n::subtleColor());
    userImage->setTintColor(Styles_n::fillColor());
  }
  if (userImageBevel) userImageBevel->layer().setBorderColor(Styles_n::artBevelColor());
}

void MyLibraryVC::updateUserState(const pf::Notification* notification) {
  MelvoVC_n::updateUserState(notification);
  if (notification == nullptr || !Util::isNonEmptyDictionary(notification->userInfo)) return;
  const std::string type = libraryUserInfoString(*notification, kLibraryTypeKey);
  if (type.empty()) return;
  if (type == "login") {
    showLoggedIn();
    initData();
  } else if (type == "logout") {
    // The pop has to come before showLoggedOut, because fitNavigationBar does nothing while
    // another screen is on top. myMusicUpdate then takes whatever record the store has left, even
    // none, and rebuilds.
    if (auto nc = navigationController()) nc->popToRoot(false);
    showLoggedOut();
    myMusicUpdate();
  } else if (type == "profile") {
    fetchMyMusic(true);
  } else {
    initData();
  }
}

void MyLibraryVC::updateOfflineMode() {
  MelvoVC_n::updateOfflineMode();
  isOffline = AppDataState::getSingleton().isInOfflineMode();
  fetchMyMusic(true);
  if (isOffline) {
    if (auto nc = navigationController()) nc->popToRoot(false);
  }
}

void MyLibraryVC::iPadRefreshLayout() {
  MelvoVC_n::iPadRefreshLayout();
  initNavBar();
}

void MyLibraryVC::downloadUpdate(const pf::Notification& notification) {
  MelvoVC_n::downloadUpdate(notification);
  toggleDownloadStatus(false);
  if (mainTable && UserData::isInitialLibrarySyncCompleted()) initData();
}

// ---------------------------------------------------------------- data and rebuilds

void MyLibraryVC::fetchMyMusic(bool refresh) {
  // A false refresh does nothing. With true, the store has to hold a record; otherwise the old
  // record and sections stay, and no rebuild is started.
  if (!refresh) return;
  if (UserPlaylistManager::getSingleton().getMyMusic()) myMusicUpdate();
}

void MyLibraryVC::myMusicUpdate() {
  myMusic = UserPlaylistManager::getSingleton().getMyMusic();
  initData();
}

void MyLibraryVC::myMusicUpdateNotification() {
  auto weak = weakSelf();
  pf::DispatchQueue::main().after(pf::Duration::seconds(kMyMusicSecondRebuild), [weak] {
    if (auto self = weak.lock()) self->initData();
  });
}

// The section order matters to other methods: categories at 0, saved playlists at 1 if there are
// any to show, and the version section last. followUpdate looks for playlists at index 1.
Value MyLibraryVC::buildSections(const std::vector<std::int64_t>& counts) const {
  Value rows = Value::array();
  for (const auto& row : kCategoryRows) {
    // An index of -1 or one past the end of counts gives 0, so a short vector is accepted. With
    // counts {12, 3, 5, 0, 7, 1}, Albums shows 3, Downloads 0 and Playlists 7.
    const std::int64_t count =
        row.countIndex >= 0 && static_cast<std::size_t>(row.countIndex) < counts.size() ? counts[row.countIndex] : 0;
    rows.push_back(Value{{"title", row.title},
                         {"meta", std::to_string(count)},
                         {"icon", row.icon},
                         {"isButton", false},
                         {"type", row.type},
                         {"entity_id", row.entityId}});
  }
  Value sections = Value::array();
  sections.push_back(Value{{"title", Util::getUsernameFrom(myMusic ? &*myMusic : nullptr, true)},
                           {"subtitle", isOffline ? kOfflineSubtitle : ""},
                           {"simpleHeader", false},
                           {"headerAction", Value::object()},
                           {"type", kMenuSectionType},
                           {"feature", Value::object()},
                           {"contents", rows}});
  const Value playlists = UserPlaylistManager::getSingleton().getUserPlaylists();
  const std::size_t count = playlists.is_array() ? playlists.size() : 0;
  // Two or more playlists are always shown, but a single one only when it contains songs, so one
  // empty playlist adds no section.
  if (count >= 2 || (count == 1 && MediaUtil_n::containsSongs(playlists[0]))) {
    Value pairs = Value::array();
    // Each step of two makes one row: five playlists become [0, 1], [2, 3] and [4], so the last
    // row holds one tile when the number is odd.
    for (std::size_t i = 0; i < count; i += 2) {
      Value pair = Value::array({playlists[i]});
      if (i + 1 < count) pair.push_back(playlists[i + 1]);
      pairs.push_back(std::move(pair));
    }
    sections.push_back(Value{{"title", kSavedPlaylistsTitle},
                             {"subtitle", ""},
                             {"simpleHeader", false},
                             {"type", kPlaylistRowType},
                             {"feature", Value::object()},
                             {"contents", std::move(pairs)}});
  }
  sections.push_back(Value{{"title", std::string(kVersionFormat) + AppData::getAppVersion()},
                           {"simpleHeader", false},
                           {"type", kMenuSectionType},
                           {"feature", Value::object()}});
  return sections;
}

// A rebuild has three stages: a refresh of the picture, a block on the serial sync queue that asks
// for six counts, and a main-queue step that builds and applies the sections when the counts are
// in. The screen may be gone by the last stage, which then stops.
void MyLibraryVC::initData() {
  isOffline = AppDataState::getSingleton().isInOfflineMode();
  updateUserDisplay();
  if (!syncQueue_ || !syncGroup_) return;
  // The counts of this rebuild: written on the store's queue before each leave, read on the main
  // queue once the group is empty.
  auto counts = std::make_shared<std::vector<std::int64_t>>(kCountedEntities.size(), 0);
  auto group = syncGroup_;
  auto weak = weakSelf();
  syncQueue_->async([group, counts, weak, open = syncOpen_.watch(), begun = countFetchesBegun_] {
    if (!open.alive()) return;
    begun->fetch_add(1);
    for (std::size_t i = 0; i < kCountedEntities.size(); ++i) {
      // Each enter comes before its request, so a count that arrives at once cannot empty the
      // group ahead of its own entry. The callback's leave has to match it exactly once.
      group->enter();
      // The callback keeps its own i, so answers can come back in any order and still land in the
      // slot that buildSections reads.
      MyLibraryManager::sharedManager().getAsyncCountForEntity(kCountedEntities[i], [group, counts, i](std::int64_t n) {
        (*counts)[i] = n;
        group->leave();
      });
    }
    // Registered after all six enters, so it cannot run before this rebuild's counts are in. The
    // group is shared by rebuilds, so when two overlap it may also wait for the other's counts;
    // each still reads its own vector.
    group->notify(pf::DispatchQueue::main(), [counts, weak] {
      auto self = weak.lock();
      if (!self) return;
      self->applySections(self->buildSections(*counts));
    });
  });
}

void MyLibraryVC::applySections(Value sections) {
  libraryData = std::move(sections);
  // Heights are worked out from the new sections before the reload, so the table is not refilled
  // against heights of the previous ones. The counter goes up even if there is no table to reload.
  Layout::cacheHeights(libraryData, this);
  ++rebuildsApplied_;
  if (mainTable) mainTable->reloadData();
}

void MyLibraryVC::myLibraryUpdate(const pf::Notification& notification) {
  if (!Util::get(notification.userInfo, kLibraryTypeKey)) return;
  if (mainTable && UserData::isInitialLibrarySyncCompleted()) initData();
}

void MyLibraryVC::followUpdate(const pf::Notification& notification) {
  const Value& info = notification.userInfo;
  if (!Util::isNonEmptyDictionary(info)) return;
  const std::string status = Util::checkAndReturnString(Util::get(info, "status"));
  const std::string type = Util::checkAndReturnString(Util::get(info, kLibraryTypeKey));
  const std::string personType = Util::checkAndReturnString(Util::get(info, "personType"));
  if (status.empty() || type.empty() || personType.empty()) return;
  if (status != kSyncSuccess) {
    const std::string reason = Util::checkAndReturnString(Util::get(info, "reason"));
    if (!reason.empty()) AppAlert::getSingleton().simpleAlert(reason, 3);
    return;
  }
  // A successful follow: the saved playlists are kept in pairs, so the search looks inside them.
  const std::string typeId = Util::checkAndReturnString(Util::get(info, "typeID"));
  if (typeId.empty() || !libraryData.is_array() || libraryData.size() < 2) return;
  // With saved playlists the sections are categories, playlists, version. Without them index 1 is
  // the version section, which is built without contents, so there is nothing to search.
  const Value contents = MediaUtil_n::getContentsFrom(libraryData[1]);
  if (!contents.is_array()) return;
  for (const auto& pair : contents) {
    if (!pair.is_array()) continue;
    for (const auto& playlist : pair) {
      if (MediaUtil_n::idFor(playlist) != typeId) continue;
      if (personType == "playlist") {
        if (type == "follow") {
          // Works on a copy, so libraryData stays as the last rebuild left it. more_info is
          // created if it is not an object, and the flag is stored as the text "true", not as a
          // boolean.
          Value followed = playlist;
          if (!followed["more_info"].is_object()) followed["more_info"] = Value::object();
          followed["more_info"]["is_followed"] = "true";
          UserPlaylistManager::getSingleton().addPlaylist(followed, Value::array());
        } else {
          UserPlaylistManager::getSingleton().deletePlaylistFromDB(playlist);
        }
      }
      if (Settings::singleton().cellSecondOption() == 2 && mainTable) mainTable->reloadData();
      return;
    }
  }
}

void MyLibraryVC::historyUpdate() {
  if (mainTable && !AppDataState::getSingleton().isInOfflineMode()) initData();
}

void MyLibraryVC::playlistUpdate() {
  // The counterpart of historyUpdate: playlist changes rebuild only offline, history changes only
  // online, and both need the table.
  if (mainTable && AppDataState::getSingleton().isInOfflineMode()) initData();
}

void MyLibraryVC::syncUpdate(const pf::Notification& notification) {
  const std::string status = libraryUserInfoString(notification, kLibraryStatusKey);
  // The event is sent only while the completed flag is still unset, so successes reported after it
  // has been set are not tracked.
  if (!UserData::isInitialLibrarySyncCompleted() && status == kSyncSuccess) {
    event_tracking::trackPageView(kInitSyncEvent, std::string(kSyncCompletedDetail));
  }
  toggleSyncStatus(false);
}

void MyLibraryVC::setOffline(bool offline) {
  // isOffline is not changed here: it follows the app state when updateOfflineMode or initData
  // reads it again. Asking for the mode already shown does nothing.
  if (offline == isOffline) return;
  if (offline) {
    AppDataState::getSingleton().setHardOffline();
  } else {
    AppAlert::getSingleton().simpleAlert(kConnectingToast, 1);
    AppDataState::getSingleton().goOnlineModal();
  }
}

}  // namespace melvo

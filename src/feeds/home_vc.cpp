// The home page: sections from the home data, the greeting, further pages, the language banner
// and chooser, and the scroll events the host follows.
#include "feeds/home_vc.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <optional>

#include "analytics/event_entry.h"
#include "content/module_sections.h"
#include "dialogs/modal_util.h"
#include "feed_layout/layout.h"
#include "feed_layout/module_adapter.h"
#include "feed_layout/section_types.h"
#include "feeds/language_choice.h"
#include "feeds/language_selector_port.h"
#include "foundation/colors.h"
#include "foundation/packed_list.h"
#include "foundation/page_sizes.h"
#include "foundation/user_names.h"
#include "foundation/value_guards.h"
#include "foundation/view_type.h"
#include "foundation_ui/view_factory.h"
#include "platform/runtime/port_lookup.h"
#include "platform/runtime/world.h"
#include "platform/storage/configuration.h"
#include "platform/storage/user_defaults.h"
#include "platform/ui/image_loader.h"
#include "platform/ui/image_view.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/tap_gesture_recognizer.h"
#include "platform/ui/table_view.h"
#include "service/api.h"
#include "service/app_data.h"
#include "service/data_manager.h"
#include "service/diagnostics.h"
#include "service/launch_config.h"
#include "service/user_data.h"
#include "shell/faux_nav.h"
#include "shell/host_protocols.h"
#include "shell/melvo_sdk_delegate.h"
#include "shell/nav_bar.h"
#include "shell/pull_to_refresh.h"
#include "shell/root_screens.h"

namespace melvo {

namespace {

constexpr const char* kStatusKey = "status";
constexpr const char* kCachedKey = "cached";
constexpr const char* kLastPageKey = "last_page";
constexpr const char* kGreetingKey = "greeting";
constexpr const char* kTitleKey = "title";
constexpr const char* kSubtitleKey = "subtitle";
constexpr const char* kPositionKey = "position";
constexpr const char* kSourceKey = "source";
constexpr const char* kTypeKey = "type";
constexpr const char* kRadioKey = "radio";
constexpr const char* kTopShowsKey = "top_shows";
constexpr const char* kFeaturedStationsKey = "featured_stations";
constexpr const char* kShowsKey = "shows";
constexpr const char* kPlaylistType = "playlist";
constexpr const char* kVekTunesTitle = "VekTunes";
// Notifications the home page observes besides the base screens' own.
constexpr const char* kLoggedInStatusNotification = "UserLoggedInStatusChanged";
constexpr const char* kMyMusicFetchNotification = "com.melvo.usermymusic.fetchSuccess";
constexpr const char* kNotificationsFetchNotification = "com.melvo.notificationmanager.fetchupdate";
constexpr const char* kForYouBadgeNotification = "com.melvo.foryouBadge.Updated";
constexpr const char* kAdUpdateNotification = "UI.AdUpdateData";
constexpr const char* kRotateAdsNotification = "UI.RotateAds";

// The items of a module whose source names a list of `data`: an array, or a list the home data
// keeps packed (DataManager); nullptr when there are none.
const Value* moduleItems(const Value& source, const Value& data) {
  if (const Value* items = DataUtil::contentForModule(source, data)) return items;
  if (!source.is_string() || DataUtil::isSourceClient(data) || DataUtil::isSourceAPI(data)) return nullptr;
  const Value* member = Util::get(data, source.get_ref<const std::string&>());
  return member != nullptr && packed_list::isPacked(*member) && packed_list::isNonEmptyList(member) ? member : nullptr;
}

// The items of a client module ("radio" or "top_shows") where they lie in `data`; nullptr
// when there are none.
const Value* clientItems(const std::string& key, const Value& data) {
  const char* inner = key == kRadioKey ? kFeaturedStationsKey : key == kTopShowsKey ? kShowsKey : nullptr;
  if (inner == nullptr) return nullptr;
  const Value* outer = Util::get(data, key);
  if (!Util::isNonEmptyDictionary(outer)) return nullptr;
  const Value* items = Util::get(*outer, inner);
  return Util::isNonEmptyArray(items) ? items : nullptr;
}

std::weak_ptr<HomeVC> weakOf(HomeVC* screen) { return std::static_pointer_cast<HomeVC>(screen->shared()); }

}  // namespace

HomeVC::HomeVC() = default;
HomeVC::~HomeVC() = default;

// ---------------------------------------------------------------- lifecycle

void HomeVC::viewDidLoad() {
  setViewType(ViewType::Home);
  trackingPrefix.clear();
  if (auto nc = navigationController()) nc->setNavigationBarHidden(true);
  hidesNavBar = true;
  hasBanner = false;
  GroupVC::viewDidLoad();
  initLanguagePrompt();
  isLanguagePromptOpened_ = false;
  // This run's launch data in force already (its reply came before the screen was made) is
  // what the saved copy holds: the screen shows it as the notice of its arrival would have,
  // once, below, without applying and saving the same data again.
  const bool launchDataInForce = AppData::getSingleton().dataReady();
  // While the saved copies are still being read the page shows its loading state (nothing to
  // list yet) instead of waiting for them: they are applied below once read.
  const bool savedCopiesReady = DataManager::sharedManager().savedCopiesReady();
  if (!launchDataInForce && savedCopiesReady) initData();
  initPagination();
  setGroupData(Value::array());

  auto weak = weakOf(this);
  auto& center = platform::World::current().notifications();
  auto on = [&](const char* name, std::function<void(HomeVC&, const platform::Notification&)> handler) {
    observers_.push_back(center.addObserver(name, nullptr, [weak, handler](const platform::Notification& n) {
      if (auto self = weak.lock()) handler(*self, n);
    }));
  };
  on(kFetchHomePageStatusNotification, [](HomeVC& s, const auto& n) { s.homepageDataFetched(n); });
  on(kHomeDataHeldNotification, [](HomeVC& s, const auto&) { s.shareItemsAgain(true); });
  on(UserData::kUserNotification, [](HomeVC& s, const auto& n) { s.userUpdate(n); });
  // Nothing to do on these in this system; observed as the page always did.
  for (const char* idle : {kLoggedInStatusNotification, kMyMusicFetchNotification, kNotificationsFetchNotification,
                           kForYouBadgeNotification, kAdUpdateNotification, kRotateAdsNotification}) {
    on(idle, [](HomeVC&, const auto&) {});
  }

  if (launchDataInForce) {
    placeBanner();
    initData();
  } else {
    DataManager::sharedManager().whenSavedCopiesReady([weak, savedCopiesReady] {
      auto self = weak.lock();
      // A launch reply that came while the copies were read is newer: it is in force and shown.
      if (!self || AppData::getSingleton().dataReady()) return;
      if (!savedCopiesReady) self->initData();
      // Held here: applying it replaces the launch data it was read from.
      if (auto launch = DataManager::sharedManager().sharedAppLaunchData(); Util::isNonEmptyDictionary(*launch)) {
        MelvoDefaultConfig::sharedDefaultConfig().successAsyncDefaultConfigAtAppLaunch(std::move(launch), true);
      }
    });
  }
  if (fauxNav) fauxNav->bringExtrasToFront();
  placeStatusBarBacking();
}

void HomeVC::viewDidLayoutSubviews() {
  GroupVC::viewDidLayoutSubviews();
  // For the view's width now (it may have had none when the screen was made), and over what was
  // added to the view since.
  placeStatusBarBacking();
}

void HomeVC::placeStatusBarBacking() {
  auto root = view();
  if (!root) return;
  if (!statusBarBacking_) {
    statusBarBacking_ = platform::View::create();
    statusBarBacking_->setAutoresizingMask(platform::kAutoresizingFlexibleWidth);
    statusBarBacking_->setUserInteractionEnabled(false);
    statusBarBacking_->setAlpha(0);
  }
  statusBarBacking_->setFrame(
      {0, 0, root->bounds().width(), static_cast<platform::CGFloat>(MelvoNavBar::getStatusBarHeight())});
  statusBarBacking_->setBackgroundColor(Styles_n::bgColor());
  if (statusBarBacking_->superview() != root) root->addSubview(statusBarBacking_);
  root->bringSubviewToFront(statusBarBacking_);
}

void HomeVC::viewWillAppear(bool animated) {
  GroupVC::viewWillAppear(animated);
  MelvoSDKDelegate::doorway().setCurrentTab(RootTabHome);
  if (!viewSetup_) updateOfflineMode();
  const bool bannerInFooter = isLanguagePromptOpened_ || !needsLanguageSelector();
  if (languageSelect_ && !(bannerInFooter && groupData_.empty())) {
    placeBanner();
    if (mainTable) mainTable->reloadData();
  }
  if (auto nc = navigationController()) {
    nc->setNavigationBarHidden(true);
    if (auto parentScreen = parent()) {
      if (auto outer = parentScreen->navigationController()) outer->setNavigationBarHidden(true);
    }
  }
}

void HomeVC::viewDidAppear(bool animated) {
  GroupVC::viewDidAppear(animated);
  enableRefreshAction([] { DataManager::sharedManager().fetchHomepageData(); });
  viewSetup_ = true;
  auto& app = MelvoSDKDelegate::doorway();
  if (auto parentScreen = parent()) app.setParentAppNC(parentScreen->navigationController());
  app.setParentAppNCAsCurrentNC();
  app.processPendingCallbacks();
  Util::checkDuplicateCookies();
  Util::trackPageView(kHomeViewEvent, std::nullopt);
}

void HomeVC::viewWillDisappear(bool animated) {
  GroupVC::viewWillDisappear(animated);
  postScreenViewTimeEvents();
}

void HomeVC::updateUIMode() {
  GroupVC::updateUIMode();
  if (statusBarBacking_) statusBarBacking_->setBackgroundColor(Styles_n::bgColor());
}

void HomeVC::iPadRefreshLayout() {
  GroupVC::iPadRefreshLayout();
  // The banner as initLanguagePrompt makes it, for the table's new width, placed again.
  if (!languageSelect_ || !bannerImage_ || !mainTable) return;
  const double width = mainTable->bounds().size.width;
  const auto height = static_cast<platform::CGFloat>(kBannerAspect * width);
  languageSelect_->setFrame({0, 0, static_cast<platform::CGFloat>(width), height});
  bannerImage_->setFrame({kBannerInset, 0, static_cast<platform::CGFloat>(width - 2 * kBannerInset), height});
  placeBanner();
}

// ---------------------------------------------------------------- notifications

void HomeVC::homepageDataFetched(const platform::Notification& notification) {
  const std::string status = Util::checkAndReturnString(Util::get(notification.userInfo, kStatusKey));
  if (status == "failure") {
    if (refresh) refresh->endRefreshing();
    return;
  }
  if (status != "success") return;
  placeBanner();
  const bool fresh = Util::checkAndReturnString(Util::get(notification.userInfo, kCachedKey)) == "NO";
  if (fresh) {
    // The home data now holds page 1 only: a page still in flight belongs to the old list.
    ++pageGeneration_;
    isFetching = false;
    page = 2;
    stopPaginationSpinner();
  }
  initData();
  if (fresh) {
    const Value* last = Util::get(DataManager::sharedManager().homepageData(), kLastPageKey);
    last_page = last == nullptr || DataUtil::flag(last);
    if (refresh) refresh->endRefreshing();
  }
}

void HomeVC::userUpdate(const platform::Notification& notification) {
  if (notification.userInfo.is_null()) return;
  vekTunesVC_ = nullptr;
  const std::string type = Util::checkAndReturnString(Util::get(notification.userInfo, kTypeKey));
  if (type == "logout" || type == "profile") initData();
}

void HomeVC::myLibraryUpdate(const platform::Notification& notification) {
  if (Util::checkAndReturnString(Util::get(notification.userInfo, kTypeKey)) == kPlaylistType) initData();
}

// ---------------------------------------------------------------- sections

Value HomeVC::sectionsFrom(const Value& data, const Value& modules, bool withApi, const DataManager::SharedValue* held) {
  Value sections = Value::array();
  if (!modules.is_object()) return sections;
  DataManager& data_manager = DataManager::sharedManager();
  // The stored replies of the modules the service fills, read once for all of them.
  std::optional<Value> savedApiData;
  for (const auto& [key, entry] : modules.items()) {
    if (!Util::isNonEmptyDictionary(entry)) continue;
    if (DataUtil::isSourceClient(entry)) {
      const Value* items = clientItems(key, data);
      if (items == nullptr) continue;
      Value section = ModuleAdapter::getSingleModuleDataFromClientData(entry, *items);
      if (!Util::isNonEmptyDictionary(section)) continue;
      sharesNothing(section);
      section[kSectionIdKey] = key;
      sections.push_back(std::move(section));
    } else if (DataUtil::isSourceAPI(entry)) {
      if (!withApi) continue;
      const Value* source = Util::get(entry, kSourceKey);
      if (!savedApiData) savedApiData = DataManager::getSavedHomeSourceApiData().value_or(Value::object());
      const Value* items = source != nullptr ? DataUtil::contentForModule(*source, *savedApiData) : nullptr;
      if (Util::isNonEmptyArray(items)) {
        Value section = ModuleAdapter::getSingleModuleDataFromAPIData(entry, *items);
        if (Util::isNonEmptyDictionary(section)) sections.push_back(std::move(section));
      }
      data_manager.fetchDataForSource(Util::checkAndReturnString(source));
    } else {
      const Value* source = Util::get(entry, kSourceKey);
      if (source == nullptr || moduleItems(*source, data) == nullptr) continue;
      Value section;
      if (held != nullptr) {
        // The items stay in the home data, which no one changes: the section shares them (a
        // long list as the home data keeps it, packed).
        const Value* items = moduleItems(Value(DataUtil::getSourceInfo(entry)), data);
        if (items == nullptr) continue;
        std::size_t first = 0;
        section = ModuleAdapter::getSingleModuleDataSharingItems(entry, *items, first);
        if (!Util::isNonEmptyDictionary(section)) continue;
        sharesNothing(section);
        shareItems(section, SharedItems{std::shared_ptr<const Value>(*held, items), first});
      } else {
        // A page's items: the section takes its own copy (the home data the page joins is
        // changed by later pages).
        section = ModuleAdapter::getSingleModuleData(entry, data);
        if (!Util::isNonEmptyDictionary(section)) continue;
        sharesNothing(section);
      }
      section[kSectionIdKey] = key;
      sections.push_back(std::move(section));
    }
  }
  return sections;
}

void HomeVC::initData() {
  loggedIn_ = UserData::singleton().loggedIn();
  // Read in place and held: the sections share the home data's lists instead of copying them.
  const DataManager::SharedValue home = DataManager::sharedManager().sharedHomepageData();
  letGoOfSharedLists();
  sharedItems_.clear();
  Value sorted = DataUtil::sortModuleDataBasedOnPosition(sectionsFrom(*home, DataUtil::getModules(*home), true, &home));
  groupData_ = sorted.is_array() ? std::move(sorted) : Value::array();
  setGreetingMessage();
  cacheAndReload();
}

void HomeVC::shareItemsAgain(bool tilesTakeCopies) {
  const DataManager::SharedValue home = DataManager::sharedManager().sharedHomepageData();
  letGoOfSharedLists(tilesTakeCopies);
  for (const Value& section : groupData_) {
    const std::optional<std::size_t> at = sharedIndexOf(section);
    if (!at) continue;
    const Value* items = moduleItems(Value(DataUtil::getSourceInfo(section)), *home);
    if (items != nullptr) sharedItems_[*at].list = std::shared_ptr<const Value>(home, items);
  }
}

void HomeVC::setGreetingMessage() {
  std::string greeting = Util_n::getTimeOfDayString();
  const Value* server = Util::get(DataManager::sharedManager().homepageData(), kGreetingKey);
  if (Util::isNonEmptyString(server)) {
    greeting = server->get<std::string>();
  } else if (loggedIn_) {
    const std::string name = Util::getUsernameFrom(UserData::singleton().userData(), false);
    if (!name.empty()) greeting += ", " + name;
    greeting += ".";
  }
  if (!Util::isNonEmptyArray(groupData_) || greeting.empty()) return;
  Value& first = groupData_[0];
  if (!Util::isNonEmptyDictionary(first)) return;
  const std::string oldTitle = MediaUtil_n::headerTitleFor(first);
  first[kTitleKey] = greeting;
  if (!oldTitle.empty()) first[kSubtitleKey] = oldTitle;
}

// ---------------------------------------------------------------- pages

void HomeVC::initPagination() {
  isFetching = false;
  last_page = true;
  page = 2;
  paginationOffset = std::ceil(static_cast<float>(view()->bounds().size.height) / 2.0f);
}

void HomeVC::fetchDataForPage(std::uint64_t requested) {
  if (last_page) {
    stopPagination();
    return;
  }
  if (isFetching) return;
  isFetching = true;
  startPaginationSpinner();
  const Value params = {{MelvoDefaultConfig::kPageParam, std::to_string(static_cast<int>(requested))},
                        {MelvoDefaultConfig::kPageSizeParam, std::to_string(Util_n::getItemsPerFetchForHomeList())}};
  auto weak = weakOf(this);
  const std::uint64_t generation = pageGeneration_;
  API::GET(
      MelvoDefaultConfig::kLaunchMethod, &params, true,
      [weak, generation](const Value& reply) {
        auto self = weak.lock();
        if (!self || generation != self->pageGeneration_) return;
        self->parseResults(reply);
      },
      [weak, generation](const OptionalError&) {
        auto self = weak.lock();
        if (!self || generation != self->pageGeneration_) return;
        self->stopPagination();
      });
}

void HomeVC::stopPagination() {
  isFetching = false;
  last_page = true;
  stopPaginationSpinner();
}

void HomeVC::parseResults(const Value& reply) {
  if (!Util::isNonEmptyDictionary(reply)) {
    stopPagination();
    return;
  }
  // Every completion ends the request, also the one with nothing shown to extend.
  isFetching = false;
  if (groupData_.empty()) {
    stopPaginationSpinner();
    return;
  }
  const Value modules = DataUtil::getModules(reply);
  Value pageModules = Value::object();
  Value shifted = Value::object();
  const auto count = static_cast<std::uint64_t>(groupData_.size());
  if (modules.is_object()) {
    for (const auto& [key, entry] : modules.items()) {
      if (!Util::isNonEmptyDictionary(entry)) continue;
      Value copy = entry;
      const auto position = static_cast<std::uint64_t>(std::max<long>(0, DataUtil::getPositionOfModule(entry)));
      copy[kPositionKey] = position + count + kPagePositionGap;
      pageModules[key] = copy;
      shifted[key] = std::move(copy);
    }
  }
  // The page's sections take the one copy of their items sectionsFrom makes: they are moved on
  // from there (a module of 20,000 items copied twice more took seconds and hundreds of MB).
  Value sorted = DataUtil::sortModuleDataBasedOnPosition(sectionsFrom(reply, shifted, false));
  if (sorted.is_array()) {
    for (auto& section : sorted) groupData_.push_back(std::move(section));
  }
  // A list the page replaces (a top-level member of the same name) is copied into the sections
  // that show it first: they keep the items their feature and first row were made from.
  if (reply.is_object()) {
    for (std::size_t i = 0; i < groupData_.size(); ++i) {
      const Value& section = groupData_[i];
      if (!sharedIndexOf(section)) continue;
      if (reply.contains(DataUtil::getSourceInfo(section))) takeOwnItems(static_cast<long>(i));
    }
  }
  // The lists shared from the home data are let go while the page joins it: held, they would
  // make the merge copy the whole home data (it changes only a value no one else holds).
  letGoOfSharedLists();
  DataManager::sharedManager().parsePaginatedHomepageData(reply, pageModules);
  shareItemsAgain();
  last_page = false;
  const Value* last = Util::get(reply, kLastPageKey);
  if (last != nullptr && !last->is_null()) last_page = DataUtil::flag(last);
  if (last_page) {
    stopPaginationSpinner();
  } else {
    ++page;
  }
  cacheAndReload();
}

// ---------------------------------------------------------------- language banner and chooser

bool HomeVC::needsLanguageSelector() {
  return !platform::UserDefaults::standard().exists(UserData::kViewedLanguageSelectorKey);
}

void HomeVC::initLanguagePrompt() {
  if (languageSelect_ || !mainTable) return;
  const double width = mainTable->bounds().size.width;
  const auto height = static_cast<platform::CGFloat>(kBannerAspect * width);
  languageSelect_ = platform::View::create({0, 0, static_cast<platform::CGFloat>(width), height});
  bannerImage_ = platform::ImageView::create(
      {kBannerInset, 0, static_cast<platform::CGFloat>(width - 2 * kBannerInset), height});
  bannerImage_->setContentMode(platform::ContentMode::ScaleAspectFit);
  languageSelect_->addSubview(bannerImage_);
  const std::string host = platform::Configuration::current().string(platform::settings::staticFileHost);
  auto weak = weakOf(this);
  platform::ImageLoader::shared().setImage(bannerImage_, host + kBannerPath, nullptr,
                                           [weak](const platform::ImageLoadResult& result) {
                                             if (!result.error) return;
                                             if (auto self = weak.lock()) self->removeBanner();
                                           });
  auto tap = std::make_shared<platform::TapGestureRecognizer>();
  tap->addTarget([weak](platform::GestureRecognizer&) {
    if (auto self = weak.lock()) self->showLanguageSelect();
  });
  platform::addGestureRecognizer(languageSelect_, tap);
}

void HomeVC::removeBanner() {
  if (!mainTable) return;
  mainTable->setTableFooterView(nullptr);
  mainTable->setTableHeaderView(nullptr);
}

void HomeVC::placeBanner() {
  if (!languageSelect_ || !mainTable) return;
  const platform::CGFloat width = mainTable->bounds().size.width;
  auto spacer = [&] { return platform::View::create({0, 0, width, std::numeric_limits<double>::min()}); };
  mainTable->setTableHeaderView(nullptr);
  mainTable->setTableFooterView(nullptr);
  if (!isLanguagePromptOpened_ && needsLanguageSelector()) {
    mainTable->setTableHeaderView(languageSelect_);
    mainTable->setTableFooterView(spacer());
  } else {
    mainTable->setTableHeaderView(spacer());
    mainTable->setTableFooterView(languageSelect_);
  }
}

Value HomeVC::getLanguageOptions() const { return language_choice::languageOptions(); }

void HomeVC::showLanguageSelect() {
  // Nothing opens until the settings screens answer the port (findPort reports its absence).
  auto* chooser = platform::findPort<LanguageSelectorPort>("feeds");
  if (chooser == nullptr) return;
  LanguageChooserRequest request;
  request.settingOptions = Value::array({language_choice::languageSection()});
  request.allowsMultipleSelection = true;
  request.isLanguageSelector = true;
  auto weak = weakOf(this);
  request.selectionCheck = [weak](LanguageSelection& screen) {
    if (auto self = weak.lock()) self->updateLanguageSelections(screen);
  };
  chooser->presentLanguageChooser(shared(), std::move(request), [weak] {
    auto self = weak.lock();
    if (!self) return;
    self->isLanguagePromptOpened_ = true;
    UserData::languagesSetter(true);
  });
}

void HomeVC::updateLanguageSelections(LanguageSelection& chooser) {
  if (language_choice::applySelection(chooser)) MelvoDefaultConfig::sharedDefaultConfig().refreshAsyncDefaultConfig(true);
}

// ---------------------------------------------------------------- navigation

void HomeVC::showMainHome() {
  if (auto nc = navigationController()) nc->popToRoot(false);
}

void HomeVC::showVekTunes() {
  if (!vekTunesVC_) {
    vekTunesVC_ = RootScreens::current().makeScreen(RootTabVekTunes);
    if (vekTunesVC_) vekTunesVC_->setTitle(kVekTunesTitle);
  }
  auto nc = navigationController();
  if (!nc || !vekTunesVC_) return;
  nc->popToRoot(false);
  nc->push(vekTunesVC_, false);
  UserData::updateVekTuneOpenTS();
}

// ---------------------------------------------------------------- scrolling

void HomeVC::scrollViewDidScroll(platform::ScrollView& scrollView) {
  GroupVC::scrollViewDidScroll(scrollView);
  if (auto host = HostDelegates::current().scrolldelegate()) host->homeScrollViewDidScroll(scrollView);
  const bool isTable = &scrollView == mainTable.get();
  // Only the table's end asks for a page: a sideways strip is never taller than itself, so it
  // would always read as at its end.
  if (isTable && viewSetup_ && !isFetching && !last_page &&
      Util_n::reachedBottom(&scrollView, paginationOffset)) {
    fetchDataForPage(page);
  }
  if (isTable && statusBarBacking_) {
    // Faded in over the first points the list moves up from its rest, as the bar's bevel is.
    const double moved = scrollView.contentOffset().y + scrollView.adjustedContentInset().top;
    statusBarBacking_->setAlpha(
        static_cast<platform::CGFloat>(std::clamp(moved / kBevelFadeDistance, 0.0, 1.0)));
    // Placed at layout; the bar's height changes without one when a screen over this one hid
    // or showed it.
    if (statusBarBacking_->bounds().height() != static_cast<platform::CGFloat>(MelvoNavBar::getStatusBarHeight())) {
      placeStatusBarBacking();
    }
  }
  if (isTable && fauxNav) {
    const double y = scrollView.contentOffset().y + fauxNav->frame().size.height;
    fauxNav->fadeOnlyBevel(y <= 0 ? 0 : (y < kBevelFadeDistance ? y / kBevelFadeDistance : 1));
  }
}

void HomeVC::scrollViewDidEndDecelerating(platform::ScrollView& scrollView) {
  if (auto host = HostDelegates::current().scrolldelegate()) host->homeScrollViewDidEndDecelerating(scrollView);
}

void HomeVC::scrollViewDidEndDragging(platform::ScrollView& scrollView, bool willDecelerate) {
  // The base screen's pull to refresh reads the end of the drag too.
  GroupVC::scrollViewDidEndDragging(scrollView, willDecelerate);
  if (auto host = HostDelegates::current().scrolldelegate()) {
    host->homeScrollViewDidEndDragging(scrollView, willDecelerate);
  }
}

}  // namespace melvo

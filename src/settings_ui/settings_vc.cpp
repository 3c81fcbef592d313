/*
 * Runs the root settings table. initData reads the login, offline and settings state, builds all
 * sections anew with rows that carry their own actions, caches the heights and reloads the table.
 * A tap goes through didSelectRow to the row's action, which changes a setting or opens a screen.
 * The rows are snapshots, so a change shows only after another initData, called by the action
 * itself or by a notification or mode handler. The screen owns the rows, so actions that need the
 * screen hold it weakly.
 */
#include "settings_ui/settings_vc.h"

#include "analytics/tracking_dict.h"
#include "dialogs/app_alert.h"
#include "dialogs/modal_util.h"
#include "feed_layout/layout.h"
#include "foundation/colors.h"
#include "foundation/date_helpers.h"
#include "foundation/device_model.h"
#include "foundation/html_entities.h"
#include "foundation/user_names.h"
#include "foundation/value_guards.h"
#include "platform/device/authorization.h"
#include "platform/device/composers.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/world.h"
#include "platform/storage/configuration.h"
#include "platform/ui/application.h"
#include "platform/ui/button.h"
#include "platform/ui/navigation_controller.h"
#include "service/app_data.h"
#include "service/app_data_state.h"
#include "service/diagnostics.h"
#include "analytics/event_entry.h"
#include "service/login_gate.h"
#include "service/launch_config.h"
#include "service/settings.h"
#include "service/user_data.h"
#include "settings_ui/section_footer_view.h"
#include "settings_ui/settings_subview_vc.h"

namespace melvo {

namespace {

// Added under every section by heightForFooter, with or without footer text, except where
// kRootSecondLastFooter takes its place.
constexpr double kRootFooterGap = 20;
constexpr double kRootSecondLastFooter = 10;
constexpr int kToastError = 3;

const char* const kLyricsDetail = "Sing along, with lyrics right in your player.";
const char* const kAnnotationsDetail = "Learn the meaning and stories behind the lyrics.";
const char* const kAutoplayDetail = "Non-stop tunes! Continue playing similar songs when your playlist ends.";
const char* const kVideosDetail = "Enable video playback, when available.";
const char* const kExplicitDetail =
    "Turn this ON to hide potentially mature content. Please note that no filter is 100% accurate. This setting "
    "applies to only this account on this device.";
const char* const kMatchSystemDetail = "Match your device's display mode.";

std::string settingsConfig(std::string_view key) { return platform::Configuration::current().string(key); }

// The first section's rows are built apart; the rest of a table row is chrome.
SettingsSection rootSection(const std::string& title, bool simpleHeader, bool noHeader, std::string footer,
                            std::vector<SettingOptionPtr> contents) {
  SettingsSection section;
  section.title = title;
  section.simpleHeader = simpleHeader;
  section.noHeader = noHeader;
  section.footer = std::move(footer);
  section.contents = std::move(contents);
  return section;
}

// Builds the button id for tracking: "lyrics" with `on` true gives "lyrics_toggle_on", with false
// "lyrics_toggle_off".
std::string toggleId(const char* name, bool on) { return std::string(name) + (on ? "_toggle_on" : "_toggle_off"); }

}  // namespace

SettingsVC::SettingsVC() = default;
SettingsVC::~SettingsVC() = default;

std::shared_ptr<SettingsVC> SettingsVC::create() { return std::make_shared<SettingsVC>(); }

std::weak_ptr<SettingsVC> SettingsVC::weakSettings() { return std::static_pointer_cast<SettingsVC>(shared()); }

// ---------------------------------------------------------------- lifecycle

void SettingsVC::viewDidLoad() {
  setViewType(kViewType);
  showNavShadow = true;
  shouldRefreshHomeData = false;
  MelvoVC_n::viewDidLoad();
  setTitle(kTitle);
  if (isModal) initModalNavBar();
  // The sections are filled before the table is set up, so its first questions about rows and
  // heights find data. initData skips the reload as long as there is no table.
  initData();
  initMainTable();
  auto weak = weakSettings();
  auto& center = platform::World::current().notifications();
  // Lets code that holds no pointer to this screen ask for a rebuild. Both observers lock a weak
  // pointer, so a late notification does nothing once the screen is gone.
  lifetimeTokens_.push_back(center.addObserver(SettingsSubviewVC::kRefreshViewNotification, nullptr,
                                               [weak](const platform::Notification&) {
                                                 if (auto self = weak.lock()) self->initData();
                                               }));
  lifetimeTokens_.push_back(center.addObserver(kCrashlyticsDebugNotification, nullptr,
                                               [weak](const platform::Notification& n) {
                                                 if (auto self = weak.lock()) self->handleCrashDebugging(n);
                                               }));
  // Sent once per load; the event in viewDidAppear goes out again at each appearance, for example
  // on return from a pushed sub-screen.
  Util_n::trackPageView(kPageViewEvent, Util_n::appendBottomSourceToDict(nullptr, nullptr, nullptr, this));
}

void SettingsVC::viewWillAppear(bool animated) {
  MelvoVC_n::viewWillAppear(animated);
  auto weak = weakSettings();
  // Kept in a single member, so each appearance replaces the token of the one before instead of
  // adding to lifetimeTokens_, which would pile up observers on every return to this screen.
  tabModeToken_ = platform::World::current().notifications().addObserver(
      kTabModeNotification, nullptr, [weak](const platform::Notification&) {
        if (auto self = weak.lock()) self->updateTabMode();
      });
}

void SettingsVC::viewDidAppear(bool animated) {
  MelvoVC_n::viewDidAppear(animated);
  Util::trackPageView(kSettingsViewEvent, std::nullopt);
}

void SettingsVC::viewWillDisappear(bool animated) { MelvoVC_n::viewWillDisappear(animated); }

void SettingsVC::viewDidDisappear(bool animated) {
  MelvoVC_n::viewDidDisappear(animated);
  if (!shouldRefreshHomeData) return;
  // One launch fetch per language change, not one at every later disappearance.
  shouldRefreshHomeData = false;
  MelvoDefaultConfig::sharedDefaultConfig().refreshAsyncDefaultConfig(true);
}

void SettingsVC::initMainTable() {
  MelvoVC_n::initMainTable();
  mainTable->setSeparatorColor(Styles_n::bevelColor());
}

void SettingsVC::updateUIMode() {
  MelvoVC_n::updateUIMode();
  // initMainTable sets the colour only once, so a mode change has to set it again. The check
  // covers a mode change that comes before the table is made. The rebuild below then refreshes the
  // Styles rows as well.
  if (mainTable) mainTable->setSeparatorColor(Styles_n::bevelColor());
  initData();
}

void SettingsVC::updateOfflineMode() {
  MelvoVC_n::updateOfflineMode();
  // The "Go Online" or "Go Offline" title and the availability of many rows are worked out from
  // the offline state when a row is built, so the whole list is built again.
  initData();
}

void SettingsVC::updateUserState(const platform::Notification* notification) {
  MelvoVC_n::updateUserState(notification);
  // Past the base handling, only a notification with a non-empty type has an effect: it rebuilds
  // the list. Of the types, just "login" and "logout" also scroll to the top, where the first
  // section has changed its rows.
  if (notification == nullptr || !Util::isNonEmptyDictionary(notification->userInfo)) return;
  const std::string type = Util::checkAndReturnString(Util::get(notification->userInfo, "type"));
  if (type.empty()) return;
  initData();
  if (type != "login" && type != "logout") return;
  auto weak = weakSettings();
  // The scroll is put off by kScrollToTopDelay seconds so that it comes after the reload done by
  // initData above. The screen may be gone by then, hence the weak pointer.
  platform::DispatchQueue::main().after(platform::Duration::seconds(kScrollToTopDelay), [weak] {
    auto self = weak.lock();
    if (!self || !self->mainTable) return;
    // Counted again after the delay, because the scroll below needs row 0 of section 0 to exist.
    if (self->mainTable->numberOfSections() < 1 || self->mainTable->numberOfRows(0) < 1) return;
    self->mainTable->scrollToRow(platform::IndexPath::forRow(0, 0), platform::TableViewScrollPosition::Top, true);
  });
}

void SettingsVC::handleCrashDebugging(const platform::Notification& notification) {
  if (!Util::isNonEmptyDictionary(notification.userInfo)) return;
  // Only the presence of "state" counts. Its value is not read here, since initData asks AppData
  // for the crash state itself.
  if (Util::get(notification.userInfo, "state") == nullptr) return;
  initData();
}

void SettingsVC::initModalNavBar() {
  // Has to come first: navCancel is used below without a null check.
  addCancelButton("Close");
  auto weak = weakSettings();
  navCancel->addAction([weak](platform::Control&) {
    if (auto self = weak.lock()) self->dismissSettings();
  }, platform::kControlEventTouchUpInside);
}

void SettingsVC::dismissSettings() {
  // A presented screen closes its modal and a pushed one is popped. A pushed screen without a
  // navigation controller stays as it is.
  if (isModal) {
    dismiss(true);
    return;
  }
  if (auto nc = navigationController()) nc->pop(true);
}

// ---------------------------------------------------------------- sections

std::string SettingsVC::footerText() {
  return "\u00A9 " + Util::currentYearText() + " " + settingsConfig(platform::settings::makerName) + "\nVersion " +
         AppData::getAppVersion() + " (" + AppData::getBuildNumber() + ")";
}

void SettingsVC::initData() {
  // Both flags are refreshed before any section is built, because the row builders and
  // heightForFooter read these members and do not ask the services again. A builder called earlier
  // would mix old state with new.
  isLoggedIn = UserData::singleton().loggedIn();
  isOffline = AppDataState::getSingleton().isInOfflineMode();
  const std::string footer = footerText();
  SettingsSections sections;
  sections.push_back(rootSection("", false, false, "", getUserOptions()));
  sections.push_back(rootSection("Music & Playback", true, false, "", getMusicOptions()));
  sections.push_back(rootSection("Styles", true, false, "", getStyleOptions()));
  sections.push_back(rootSection("Notifications", true, false, "", getNotificationOptions()));
  if (AppData::getSingleton().getCrashStateForDebugging()) {
    sections.push_back(rootSection("For Debug Builds Only", true, false, isLoggedIn ? "" : footer, generateDebugCrash()));
  }
  sections.push_back(rootSection("VekMelvo", true, false, isLoggedIn ? "" : footer, getMelvoOptions()));
  // The footer text belongs at the end of the table. Signed in, Log Out is the last section and
  // carries it, so the VekMelvo section gets an empty one; signed out, VekMelvo is last and
  // carries it itself. heightForFooter counts on Log Out being last, so a section added after it
  // would shift the spacing.
  if (isLoggedIn) sections.push_back(rootSection("", false, true, footer, getLogOut()));
  settingsData = std::move(sections);
  // Must run after the new sections are in place and before the reload: the table asks for header
  // heights while reloading, and heightForHeader answers from the cache.
  Layout::cacheHeights(settings_sections::info(settingsData), this);
  if (mainTable) mainTable->reloadData();
}

// Makes a row whose tap first stores its title in selectedText, which cellForRow hands to every
// cell, and then calls `action` on the screen. With a null `action` the tap only stores the title.
// Share and Log Out pass null and then put their own closure in its place.
SettingOptionPtr SettingsVC::recordedRow(std::int32_t type, const std::string& title, void (SettingsVC::*action)()) {
  auto row = SettingOption::make();
  row->type = type;
  row->title = title;
  auto weak = weakSettings();
  row->action = [weak, action](const std::string& tapped) {
    auto self = weak.lock();
    if (!self) return;
    self->selectedText = tapped;
    if (action != nullptr) ((*self).*action)();
  };
  return row;
}

// Makes a switch row showing the state `on` as it was when the list was built. A tap runs `flip`
// but does not touch isSelected, so the flip has to lead to a new initData for the switch to show
// its new state. The live screen is passed to `flip` as an argument, which lets the callers'
// lambdas capture nothing and keeps the weak lock in one place.
SettingOptionPtr SettingsVC::switchRow(const std::string& title, const std::string& detail, bool stacked, bool on,
                                      bool available, bool offline, std::function<void(SettingsVC&)> flip) {
  auto row = SettingOption::make();
  row->type = SettingOptionType::Switch;
  row->displayStacked = stacked;
  row->availableOffline = offline;
  row->title = title;
  row->meta = detail;
  row->isSelected = on;
  row->isAvailable = available;
  row->action = [weak = weakSettings(), flip = std::move(flip)](const std::string& tapped) {
    auto self = weak.lock();
    if (!self) return;
    self->selectedText = tapped;
    flip(*self);
  };
  return row;
}

// The callers flip the setting first and then build the id from the stored value, so the event
// names the state after the tap, not the one before it.
void SettingsVC::trackToggle(const std::string& entityId) {
  const Value entity{{"entity_id", entityId}, {"entity_type", "button"}};
  Util_n::trackPageView(kClickEvent, Util_n::appendBottomSourceToDict(nullptr, nullptr, &entity, this));
}

// The rows depend on isLoggedIn, which initData has just set. Signed out there are 2: Log In and
// the offline switchover. Signed in there are 3, or 4 for an account that logs in by email, as
// only that one gets Change Password. The offline row comes last in each case and stays available
// offline, otherwise there would be no way back online from here.
std::vector<SettingOptionPtr> SettingsVC::getUserOptions() {
  std::vector<SettingOptionPtr> rows;
  auto weak = weakSettings();
  if (!isLoggedIn) {
    auto login = SettingOption::make();
    login->type = SettingOptionType::Options;
    login->displayHighlighted = true;
    login->title = "Log In";
    login->isAvailable = !isOffline;
    login->action = [weak](const std::string&) {
      if (auto self = weak.lock()) self->showLogIn();
    };
    rows.push_back(login);
  } else {
    auto edit = SettingOption::make();
    edit->type = SettingOptionType::Options;
    edit->title = "Edit Profile";
    edit->isAvailable = !isOffline;
    edit->action = [](const std::string&) {};
    rows.push_back(edit);
    if (Util::isUserLoggedInViaEmail(UserData::singleton().userData())) {
      auto password = SettingOption::make();
      password->type = SettingOptionType::Options;
      password->title = "Change Password";
      password->isAvailable = !isOffline;
      password->action = [](const std::string&) {};
      rows.push_back(password);
    }
    auto scanner = recordedRow(SettingOptionType::Button, "QR Scanner", &SettingsVC::showQRCodeReader);
    scanner->isAvailable = !isOffline;
    rows.push_back(scanner);
  }
  auto offline = SettingOption::make();
  offline->type = SettingOptionType::Button;
  offline->availableOffline = true;
  offline->title = std::string("Go ") + (isOffline ? "Online" : "Offline");
  // Neither holds the screen nor rebuilds the list; that is left to updateOfflineMode.
  offline->action = [](const std::string&) { Settings::toggleOfflineMode(); };
  rows.push_back(offline);
  return rows;
}

std::vector<SettingOptionPtr> SettingsVC::getMusicOptions() {
  std::vector<SettingOptionPtr> rows;
  auto weak = weakSettings();
  Settings& settings = Settings::singleton();

  auto quality = SettingOption::make();
  quality->type = SettingOptionType::Options;
  quality->title = "Streaming Quality";
  quality->meta = UserData::getUserStreamingRateString();
  quality->isAvailable = !isOffline;
  quality->action = [weak](const std::string&) {
    if (auto self = weak.lock()) self->showStreamingOptions();
  };
  rows.push_back(quality);

  auto languages = SettingOption::make();
  languages->type = SettingOptionType::Options;
  languages->displayStacked = true;
  languages->title = "Music Languages";
  languages->meta = AppData::getLanguagesStringWithFormatting(true);
  languages->isAvailable = !isOffline;
  languages->action = [weak](const std::string&) {
    if (auto self = weak.lock()) self->showLanguageSelect();
  };
  rows.push_back(languages);

  // The rebuild at the end of this flip is needed for more than this switch: the Annotations row
  // below takes its availability from the lyrics setting.
  rows.push_back(switchRow("Lyrics", kLyricsDetail, true, settings.isLyricsEnabled(), !isOffline, false, [](SettingsVC& self) {
    Settings::toggleLyricsMode();
    self.trackToggle(toggleId("lyrics", Settings::singleton().isLyricsEnabled()));
    self.initData();
  }));
  // Available only when online with lyrics on. Online with lyrics off gives true && false, so the
  // row cannot be used, yet its switch still shows the stored annotation setting.
  rows.push_back(switchRow("Annotations", kAnnotationsDetail, true, settings.isAnnotationEnabled(),
                           !isOffline && settings.isLyricsEnabled(), false, [](SettingsVC& self) {
                             Settings::toggleAnnotationLyricsMode();
                             self.trackToggle(toggleId("annotation", Settings::singleton().isAnnotationEnabled()));
                             self.initData();
                           }));
  rows.push_back(switchRow("Autoplay", kAutoplayDetail, true, settings.isAutoPlay(), true, true, [](SettingsVC& self) {
    Settings::toggleAutoPlay();
    self.initData();
  }));
  // An iPad gets no Videos row, so this section has 8 rows there and 9 on other devices. Code that
  // looks for a later row by a fixed index would miss it on one of them.
  if (!Util::isiPad()) {
    rows.push_back(switchRow("Videos", kVideosDetail, true, settings.isVideoEnabled(), true, true,
                             [](SettingsVC&) { Settings::toggleVideo(); }));
  }
  // The switch flips the stored preference (its toggle posts the refresh that redraws).
  rows.push_back(switchRow("Disable Explicit Content", kExplicitDetail, true, settings.disableExplicit(), true, true,
                           [](SettingsVC&) { Settings::toggleExplicitContent(); }));

  auto clearHistory = SettingOption::make();
  clearHistory->type = SettingOptionType::Button;
  clearHistory->availableOffline = true;
  clearHistory->title = "Clear Listening History";
  clearHistory->action = [](const std::string&) { ModalUtil::clearHistory(); };
  rows.push_back(clearHistory);

  auto clearSearches = SettingOption::make();
  clearSearches->type = SettingOptionType::Button;
  clearSearches->availableOffline = true;
  clearSearches->title = "Clear Recent Searches";
  clearSearches->action = [](const std::string&) { ModalUtil::clearRecentSearches(nullptr); };
  rows.push_back(clearSearches);
  return rows;
}

std::string SettingsVC::darkModeDetails() {
  Settings& settings = Settings::singleton();
  // Outside auto mode there is no next switching time to tell, so the detail stays empty. In auto
  // mode the text names the next change: dark now with an end time shown as 7:00 gives "On until
  // 7:00" after the "Auto" and the dot, and light now gives "Off until" with the start time.
  if (!settings.isAutoDarkMode()) return {};
  const std::string until = settings.isDarkMode() ? "On until " + Settings::nightModeEndTimeString()
                                                  : "Off until " + Settings::nightModeStartTimeString();
  return "Auto  " + Characters::middot() + "  " + until;
}

std::string SettingsVC::autoDarkModeDetails() {
  // Shown whether or not auto mode is on, so the hours can be read before switching. With times
  // shown as 19:00 and 7:00 it reads "from 19:00 – 7:00".
  return "from " + Settings::nightModeStartTimeString() + " \u2013 " + Settings::nightModeEndTimeString();
}

std::vector<SettingOptionPtr> SettingsVC::getStyleOptions() {
  std::vector<SettingOptionPtr> rows;
  auto weak = weakSettings();
  Settings& settings = Settings::singleton();
  // The three display switches are ranked through their availability. Match System on blocks both
  // others; Auto Darken on blocks only Dark Mode. With matchSystem false and autoDark true, Dark
  // Mode is unavailable while Auto Darken can still be turned off. Match System itself is always
  // available, so the user can get out of every combination.
  const bool matchSystem = settings.isDeviceSettingsEnabled();
  const bool autoDark = settings.isAutoDarkMode();

  // The display-mode toggles post the mode change, whose handler rebuilds the list.
  rows.push_back(switchRow("Dark Mode", darkModeDetails(), autoDark, settings.isDarkMode(), !matchSystem && !autoDark,
                           true, [](SettingsVC& self) {
                             self.toggleUIMode();
                             self.trackToggle(toggleId("dark_mode", Settings::singleton().isDarkMode()));
                           }));
  rows.push_back(switchRow("Auto Darken", autoDarkModeDetails(), true, autoDark, !matchSystem, true,
                           [](SettingsVC& self) {
                             Settings::toggleAutoDarkMode();
                             self.trackToggle(toggleId("auto_dark", Settings::singleton().isAutoDarkMode()));
                           }));
  rows.push_back(switchRow("Match System", kMatchSystemDetail, true, matchSystem, true, true, [](SettingsVC& self) {
    Settings::singleton().toggleUseDeviceSettings();
    self.trackToggle(toggleId("use_device_settings", Settings::singleton().isDeviceSettingsEnabled()));
  }));

  auto quick = SettingOption::make();
  quick->type = SettingOptionType::Options;
  quick->availableOffline = true;
  quick->title = "Quick Action";
  quick->meta = Settings::getCellSecondOptionStringFromType(settings.cellSecondOption());
  quick->action = [weak](const std::string& tapped) {
    auto self = weak.lock();
    if (!self) return;
    self->selectedText = tapped;
    // The navigation controller is looked up at the tap, not when the row is built, so the row
    // works with whichever one the screen is in by then.
    self->showCellSecondaryOptions(self->navigationController());
  };
  rows.push_back(quick);
  return rows;
}

std::vector<SettingOptionPtr> SettingsVC::getNotificationOptions() {
  auto mobile = recordedRow(SettingOptionType::Options, "Mobile Notifications", nullptr);
  mobile->isAvailable = !isOffline;
  auto email = recordedRow(SettingOptionType::Options, "Email Notifications", nullptr);
  email->isAvailable = !isOffline;
  return {mobile, email};
}

std::vector<SettingOptionPtr> SettingsVC::generateDebugCrash() {
  auto crash = recordedRow(SettingOptionType::Button, "Crash the App", nullptr);
  crash->isSelected = true;
  crash->isAvailable = !isOffline;
  return {crash};
}

std::vector<SettingOptionPtr> SettingsVC::getMelvoOptions() {
  auto share = recordedRow(SettingOptionType::Options, "Share", nullptr);
  share->action = [weak = weakSettings()](const std::string& tapped) {
    // The lock guards only selectedText. The share modal below does not need this screen and is
    // shown even if it has gone.
    if (auto self = weak.lock()) self->selectedText = tapped;
    ModalUtil::showShareModal(Value(), nullptr);
  };
  return {share, recordedRow(SettingOptionType::Options, "Contact Us", &SettingsVC::showContactEmail),
          recordedRow(SettingOptionType::Options, "Help & FAQ", &SettingsVC::showHelpSite),
          recordedRow(SettingOptionType::Options, "Terms & Privacy", &SettingsVC::showTermsPrivacy)};
}

std::vector<SettingOptionPtr> SettingsVC::getLogOut() {
  auto logout = recordedRow(SettingOptionType::Button, "Log Out", nullptr);
  logout->isAvailable = !isOffline;
  // Replaces the action made by recordedRow. As with Share, the modal is shown whether or not the
  // screen still exists.
  logout->action = [weak = weakSettings()](const std::string& tapped) {
    if (auto self = weak.lock()) self->selectedText = tapped;
    ModalUtil::showLogOut();
  };
  return {logout};
}

// ---------------------------------------------------------------- actions

void SettingsVC::showLogIn() {
  const Value context{{"source", "general"}};
  Util::accessContentFromVC(shared(), true, true, false, &context, nullptr);
  Util::trackPageView(kLoginClickEvent, std::nullopt);
}

void SettingsVC::checkCameraStatus() {
  // Each status takes its own path. iOS asks the user only once, so access is requested only while
  // undetermined; after a refusal a toast is all that is left. A restricted camera, which the user
  // may be unable to unlock, gets no response.
  switch (platform::CameraAuthorization::current().status()) {
    case platform::CameraAuthorizationStatus::NotDetermined:
      requestCameraAccess();
      break;
    case platform::CameraAuthorizationStatus::Denied:
      AppAlert::getSingleton().simpleAlert(kCameraDeniedToast, kToastError);
      break;
    case platform::CameraAuthorizationStatus::Authorized:
      navigateToQRScanner();
      break;
    case platform::CameraAuthorizationStatus::Restricted:
      break;
  }
}

void SettingsVC::requestCameraAccess() {
  auto weak = weakSettings();
  // The answer comes after the user has dealt with the prompt, when the screen may be gone, so it
  // is held weakly. A refusal ends here without a toast; the toast appears at the next try, when
  // the status is Denied.
  platform::CameraAuthorization::current().requestAccess([weak](bool granted) {
    if (!granted) return;
    if (auto self = weak.lock()) self->navigateToQRScanner();
  });
}

void SettingsVC::navigateToQRScanner() {
  // There is no scanner screen: the step is handed to the main queue and does nothing there.
  ++scannerRequests_;
  platform::DispatchQueue::main().async([] {});
}

void SettingsVC::showContactEmail() {
  newFeedback(0);
  Util::trackPageView(kContactEvent, std::nullopt);
}

void SettingsVC::newFeedback(int kind) {
  auto& composer = platform::MailComposer::current();
  // Without a way to send mail this ends silently. showContactEmail still sends its event, so that
  // event counts taps, not mails.
  if (!composer.canSend()) return;
  platform::MailComposition mail;
  mail.toRecipients = {settingsConfig(platform::settings::feedbackAddress)};
  switch (kind) {
    case 0: mail.subject = "VekMelvo for iOS \u2013 Feedback"; break;
    case 1: mail.subject = "VekMelvo for iOS \u2013 Help Request"; break;
    case 2: mail.subject = "VekMelvo for iOS \u2013 Bug Report"; break;
    // A kind other than 0, 1 or 2 still opens the composer, with the subject left unset.
    default: break;
  }
  mail.body = Util::getFeedbackDiagnostics();
  mail.bodyIsHTML = false;
  // The composition closes itself when finished; nothing else follows.
  composer.compose(std::move(mail), [](platform::MailComposeResult) {});
}

void SettingsVC::showHelpSite() {
  const std::string url = settingsConfig(platform::settings::helpPageUrl);
  auto& app = platform::Application::shared();
  // A missing or unusable address from the configuration opens nothing, but the event below is
  // sent either way. showTermsPrivacy works the same way with its own address.
  if (app.canOpenURL(url)) app.openURL(url);
  Util::trackPageView(kTermsEvent, std::nullopt);
}

void SettingsVC::showTermsPrivacy() {
  const std::string url = settingsConfig(platform::settings::termsPageUrl);
  auto& app = platform::Application::shared();
  if (app.canOpenURL(url)) app.openURL(url);
  Util::trackPageView(kTermsEvent, std::nullopt);
}

// ---------------------------------------------------------------- table

long SettingsVC::numberOfSections(platform::TableView&) { return static_cast<long>(settingsData.size()); }

long SettingsVC::numberOfRows(platform::TableView&, long section) {
  return settings_sections::rowCount(settingsData, section);
}

platform::TableViewCellPtr SettingsVC::cellForRow(platform::TableView& table, const platform::IndexPath& indexPath) {
  return settings_table::cellFor(table, settings_sections::getItem(indexPath, settingsData), selectedText);
}

std::optional<platform::CGFloat> SettingsVC::heightForRow(platform::TableView&, const platform::IndexPath& indexPath) {
  // The result is dereferenced without a check, which relies on the table asking only for rows
  // that numberOfRows has announced.
  return settings_table::rowHeight(*settings_sections::getItem(indexPath, settingsData));
}

std::optional<platform::CGFloat> SettingsVC::heightForHeader(platform::TableView&, long section) {
  // The user section's header has neither title nor subtitle to show, signed in or not: it is
  // as high as the cache says for such a header (the taller signed-in band stood blank).
  return settings_table::cachedHeaderHeight(sectionHeaderHeights, section);
}

platform::ViewPtr SettingsVC::viewForHeader(platform::TableView& table, long section) {
  const SettingsSection* data = settings_sections::sectionAt(settingsData, section);
  if (data == nullptr) return nullptr;
  // Uses the same cached height that heightForHeader returns, so the view and its space agree: a
  // height of 0.001 yields no view and practically no gap.
  return settings_table::headerView(table, *data, settings_table::cachedHeaderHeight(sectionHeaderHeights, section),
                                    false);
}

std::optional<platform::CGFloat> SettingsVC::heightForFooter(platform::TableView& table, long section) {
  const SettingsSection* data = settings_sections::sectionAt(settingsData, section);
  if (data == nullptr) return 0;
  const long count = static_cast<long>(settingsData.size());
  const std::string& footer = data->footer;
  const double h = footer.empty() ? 0 : SectionFooterView::getHeight(footer, &table, true);
  // Narrows the gap above Log Out. Signed in without the debug section there are 6 sections, so
  // section 4 (count - 2) has no footer text and gets 10, while sections 0 to 3 get 0 + 20 = 20.
  // Signed out there is no Log Out section, so the section before the last keeps 20.
  if ((footer.empty() || h == 0) && isLoggedIn && section == count - 2) {
    return static_cast<platform::CGFloat>(kRootSecondLastFooter);
  }
  double height = h + kRootFooterGap;
  // Only the last section gets the extra room. A footer text 30 points high there gives 30 + 20 =
  // 50 plus the clearance.
  if (section == count - 1) height += Layout::bottomClearance();
  return static_cast<platform::CGFloat>(height);
}

platform::ViewPtr SettingsVC::viewForFooter(platform::TableView& table, long section) {
  const SettingsSection* data = settings_sections::sectionAt(settingsData, section);
  return data != nullptr ? settings_table::footerView(table, *data, true) : nullptr;
}

void SettingsVC::didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath) {
  // The rows work as buttons, so no selection is left standing. This comes before the action,
  // which may reload the table.
  table.deselectRow(indexPath, true);
  // This local pointer must stay. The action may call initData, which replaces settingsData and
  // drops the old rows; without it the closure could be destroyed while still running.
  auto row = settings_sections::getItem(indexPath, settingsData);
  // A tap on an unavailable row, or on one without an action, does nothing beyond the deselection.
  if (row->isAvailable && row->action) row->action(row->title);
}

void SettingsVC::scrollViewDidScroll(platform::ScrollView& scrollView) {
  // Scrolling in another view that reports to this screen is ignored.
  if (&scrollView == mainTable.get()) handleScroll(&scrollView);
}

}  // namespace melvo

/*
 * Puts together the app's stock dialogs: wording, buttons and what a tap does. The usual path is
 * to find a screen, build a ModalVC with dialogModal, add buttons made by buttonAction and hand it
 * to ModalPresenter, which shows it or queues it while the screen is busy. Without a screen a call
 * ends silently, so callers can't rely on a dialog having appeared. Button blocks run later, when
 * the page below may have gone, so they hold it weakly or look up what they need at the tap.
 */
#include "dialogs/modal_util.h"

#include <optional>

#include "analytics/event_entry.h"
#include "content/display_context.h"
#include "content/media_util.h"
#include "content/song_util.h"
#include "dialogs/app_alert.h"
#include "dialogs/dialog_links.h"
#include "dialogs/modal_presenter.h"
#include "dialogs/modal_vc.h"
#include "foundation/value_guards.h"
#include "foundation/view_type.h"
#include "foundation_ui/current_vc.h"
#include "playback/radio_ports.h"
#include "platform/runtime/world.h"
#include "platform/storage/user_defaults.h"
#include "platform/text/locale.h"
#include "platform/ui/application.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/url_opener.h"
#include "service/settings.h"

namespace melvo {

namespace {

namespace pf = platform;

constexpr const char* kGenericErrorMessage =
    "Looks like something went wrong. Please try again, or contact support for more assistance.";
constexpr const char* kAddToPlaylistError =
    "We had trouble adding to your playlist. Please try again, or contact us for support.";
constexpr const char* kSavePlaylistError =
    "We had trouble saving your playlist. Please try again, or contact us for support.";
constexpr const char* kRemoveItemError = "We couldn't remove this item. Please try again, or contact us for support.";
constexpr const char* kContentWord = "Content";
constexpr const char* kLearnMoreLabel = "Learn More";
constexpr const char* kOfflineTitle = "You're Currently Offline";
constexpr const char* kYesLabel = "Yes";
constexpr const char* kNoLabel = "No";
constexpr const char* kCancelLabel = "Cancel";
constexpr const char* kClearSearchTitle = "Clear Search History";
constexpr const char* kClearSearchMessage = "Are you sure you want to clear your recent searches?";
constexpr const char* kClearSearchConfirm = "Yes, Clear";
constexpr const char* kSearchesClearedToast = "Recent searches cleared!";

// The clear-search events by the screen the dialog was opened over: settings, then search.
struct ClearSearchEvents {
  const char* open;
  const char* confirm;
  const char* cancel;
};
constexpr ClearSearchEvents kSettingsClearEvents = {"iphone:settings:clear_search::click;",
                                                    "iphone:settings:clear_search:confirm:click;",
                                                    "iphone:settings:clear_search:cancel:click;"};
constexpr ClearSearchEvents kSearchClearEvents = {"iphone:empty_search:clear::click;",
                                                  "iphone:empty_search:clear:yes:click;",
                                                  "iphone:empty_search:clear:cancel:click;"};

// Without a block the button has an empty completion and carries no work of its own. Fields not
// set here keep the ModalAction defaults.
ModalAction buttonAction(const char* label, std::uint64_t style, std::function<void()> block = nullptr) {
  ModalAction action;
  action.label = label;
  action.style = style;
  action.completion = std::move(block);
  return action;
}

// The modal is not on screen yet and the returned pointer is the caller's to hand on. Buttons are
// added first and the modal is presented last.
std::shared_ptr<ModalVC> dialogModal(std::uint64_t type, const std::string& title, const std::string& message) {
  auto modal = ModalVC::create();
  modal->type = type;
  modal->setDialogTitle(title, message);
  return modal;
}

// The word can be empty for a type without a name, so showUnavailableModal and
// showOfflineContentModal test for that before building a sentence with it.
std::string displayWordFor(int mediaType) { return MediaUtil_n::getMediaTypeDisplayString(mediaType); }

}  // namespace

namespace ModalUtil {

// The title is required, the message is not: an empty title shows nothing. A null `vc` means the
// current screen.
void showSimpleAlert(const std::string& title, const std::string& message, const pf::ViewControllerPtr& vc) {
  if (title.empty()) return;
  auto screen = vc ? vc : Util_n::currentVC();
  if (!screen) return;
  auto modal = dialogModal(ModalType::Dialog, title, message);
  modal->addAction(buttonAction(kOkayLabel, ModalActionStyle::Subtle));
  ModalPresenter::present(modal, screen);
}

void showSimpleAlert(const std::string& title, const std::string& message) {
  showSimpleAlert(title, message, nullptr);
}

void showGenericError() { showSimpleAlert(kOopsTitle, kGenericErrorMessage); }

// Knows the codes 1, 2 and 10. With another code the alert still appears, with its title and an
// empty message, because showSimpleAlert tests only the title.
void showError(int code) {
  const char* message = "";
  if (code == 1) message = kAddToPlaylistError;
  if (code == 2) message = kSavePlaylistError;
  if (code == 10) message = kRemoveItemError;
  showSimpleAlert(kOopsTitle, message);
}

// A show is said to hold episodes, any other type songs. Offline, with the display word
// "Playlist", the title is "No Songs Offline" and the message speaks of "no songs downloaded from
// this playlist"; online the title ends in "Saved" and the message speaks of the library.
void showEmptyViewModalFor(int mediaType) {
  if (mediaType == MediaTypes::None) return;
  const std::string noun = mediaType == MediaTypes::Show ? "Episodes" : "Songs";
  const std::string container = displayWordFor(mediaType);
  const bool offline = display_context::isInOfflineMode();
  const std::string title = "No " + noun + (offline ? " Offline" : " Saved");
  const std::string lowerNoun = pf::lowercase(noun);
  const std::string lowerContainer = pf::lowercase(container);
  const std::string message =
      offline ? "You're currently offline, and there are no " + lowerNoun + " downloaded from this " + lowerContainer + "."
              : "Oops! There are no " + lowerNoun + " from this " + lowerContainer + " in your library.";
  showSimpleAlert(title, message);
}

// The cases are tried in order and at most one applies: explicit item while explicit content is
// disabled, then offline without a local copy, then the general notice. An explicit item that is
// also not downloaded therefore never leads to the question about going online. A null or empty
// item skips both checks and is called "Content".
void showUnavailableModal(const Value* item) {
  auto screen = Util_n::currentVC();
  if (!screen) return;
  std::string word = kContentWord;
  if (Util::isNonEmptyDictionary(item)) {
    if (MediaUtil_n::isExplicit(*item) && Settings::singleton().disableExplicit()) {
      showExplicitModal(item);
      return;
    }
    if (display_context::isInOfflineMode() && SongUtil::checkLocalCacheState(*item) != 3) {
      // Offline and not downloaded: the question to go online is the one dialog shown (a second
      // dialog over it would be refused by the screen and vanish).
      showOfflineContentModal(item);
      return;
    }
    const std::string display = displayWordFor(MediaUtil_n::mediaType(*item));
    if (!display.empty()) word = display;
  }
  auto modal = dialogModal(ModalType::Dialog, word + " Unavailable",
                           "Sorry, this " + pf::lowercase(word) + " is currently unavailable.");
  modal->addAction(buttonAction(kLearnMoreLabel, ModalActionStyle::Subtle,
                                [] {
                                  // Opened only once the system says it can.
                                  const std::string url = dialog_links::rightsInfoUrl();
                                  auto& app = pf::Application::shared();
                                  if (app.canOpenURL(url)) app.openURL(url);
                                }));
  modal->addAction(buttonAction(kOkayLabel, ModalActionStyle::Standard));
  ModalPresenter::present(modal, screen);
}

void showExplicitModal(const Value* /*item*/) {}

// A null item, or one of type None, is described as a song to play. For a known type the display
// word replaces "song", and artists and users are something to "view" rather than "play".
void showOfflineContentModal(const Value* item) {
  auto screen = Util_n::currentVC();
  if (!screen) return;
  const int type = item != nullptr ? MediaUtil_n::mediaType(*item) : MediaTypes::None;
  std::string noun = "song";
  std::string verb = "play";
  if (type != MediaTypes::None) {
    noun = displayWordFor(type);
    if (type == MediaTypes::Artist || type == MediaTypes::User) verb = "view";
  }
  if (noun.empty()) noun = "content";
  auto modal = dialogModal(ModalType::Dialog, kOfflineTitle,
                           "This " + noun + " is not downloaded. Would you like to go online to " + verb + " it?");
  // Yes flips the offline mode rather than switching it off, so the dialog belongs only where the
  // app is offline, as showUnavailableModal checks first. The item is not captured: going online
  // does not start it.
  modal->addAction(buttonAction(kYesLabel, ModalActionStyle::Standard, [] { Settings::toggleOfflineMode(); }));
  modal->addAction(buttonAction(kNoLabel, ModalActionStyle::Subtle));
  ModalPresenter::present(modal, screen);
}

// The prompt belongs to another layer and is reached through a port looked up in the current
// World. If none is registered, or there is no current screen, the call does nothing.
void showVekTunesPrompt(const Value& song, const Value& section, pf::ImagePtr image) {
  if (!Util_n::currentVC()) return;
  if (auto* prompt = pf::World::current().find<CallerTunePromptPort>()) {
    prompt->showVekTunesPrompt(song, section, std::move(image));
  }
}

void showUnsavedChangesPrompt(const pf::ViewControllerPtr& vc) {
  auto screen = vc ? vc : Util_n::currentVC();
  if (!screen) return;
  // The block is kept with the modal, so a strong pointer would keep the page alive for as long.
  // If the page has gone by the tap, or has no navigation controller, Yes pops nothing.
  std::weak_ptr<pf::ViewController> weakScreen = screen;
  auto modal = dialogModal(ModalType::Dialog, "Unsaved Changes",
                           "You haven't saved your edits. Do you want to abandon your changes?");
  modal->addAction(buttonAction(kYesLabel, ModalActionStyle::Alert, [weakScreen] {
    auto page = weakScreen.lock();
    if (auto nav = page ? page->navigationController() : nullptr) nav->pop(true);
  }));
  modal->addAction(buttonAction(kNoLabel, ModalActionStyle::Subtle));
  ModalPresenter::present(modal, screen);
}

// The completion runs only after a confirmed clear: not on No, and not when there is no screen to
// ask on.
void clearRecentSearches(std::function<void()> completion) {
  auto screen = Util_n::currentVC();
  if (!screen) return;
  const auto* tracked = dynamic_cast<const TrackedScreen*>(screen.get());
  const int viewType = tracked != nullptr ? tracked->viewType() : ViewType::None;
  // Stays empty when the screen is neither settings nor search, or is not a TrackedScreen at all;
  // the dialog then works the same but sends no events. The blocks copy the struct, whose pointers
  // refer to string literals and so stay valid.
  std::optional<ClearSearchEvents> events;
  if (viewType == ViewType::Settings) events = kSettingsClearEvents;
  if (viewType == ViewType::Search) events = kSearchClearEvents;
  std::weak_ptr<pf::ViewController> weakScreen = screen;
  auto modal = dialogModal(ModalType::Dialog, kClearSearchTitle, kClearSearchMessage);
  modal->addAction(buttonAction(kClearSearchConfirm, ModalActionStyle::Alert,
                                [completion = std::move(completion), events, weakScreen] {
                                  // Both keys are removed and the defaults synchronized before the
                                  // completion runs, so a caller that reloads its list there
                                  // already finds the searches gone.
                                  auto& defaults = pf::UserDefaults::standard();
                                  defaults.remove(kRecentSearchesKey);
                                  defaults.remove(kRecentSearchesDataKey);
                                  defaults.synchronize();
                                  AppAlert::getSingleton().simpleAlert(kSearchesClearedToast, AppAlertConfirmation,
                                                                       Util_n::currentVC());
                                  if (completion) completion();
                                  if (events) Util::trackPageView(events->confirm, std::nullopt);
                                }));
  modal->addAction(buttonAction(kNoLabel, ModalActionStyle::Subtle, [events] {
    if (events) Util::trackPageView(events->cancel, std::nullopt);
  }));
  ModalPresenter::present(modal, screen);
  // Sent once the dialog has been handed over, which also covers one that is still waiting in the
  // presenter's queue.
  if (events) Util::trackPageView(events->open, std::nullopt);
}

// Does not look at the connection itself: the caller decides when cellular data is the problem.
void showRestrictedDatatModal() {
  auto screen = Util_n::currentVC();
  if (!screen) return;
  auto modal = dialogModal(ModalType::Dialog, "Cellular Data Disabled",
                           "You are not currently connected to WiFi. Please enable cellular data for VekMelvo.");
  modal->addAction(buttonAction("Go To Settings", ModalActionStyle::Standard, [] {
    pf::Application::shared().openURL(pf::UrlOpener::kOpenSettingsURLString);
  }));
  modal->addAction(buttonAction(kCancelLabel, ModalActionStyle::Subtle));
  ModalPresenter::present(modal, screen);
}

// Compares no versions: the caller has already decided that an upgrade is needed. Cancel only
// turns the offer down.
void showUpgradeModal() {
  auto screen = Util_n::currentVC();
  if (!screen) return;
  auto modal =
      dialogModal(ModalType::Dialog, "Upgrade Required", "Please visit the App Store to upgrade to the latest version.");
  modal->addAction(buttonAction("Update", ModalActionStyle::Standard, [] {
    pf::Application::shared().openURL(dialog_links::appStorePageUrl());
  }));
  modal->addAction(buttonAction(kCancelLabel, ModalActionStyle::Subtle));
  ModalPresenter::present(modal, screen);
}

// Meant to appear once per installation: it needs a device with Dolby support and the stored flag
// still unset.
void showDolbySupportedPrompt() {
  auto& defaults = pf::UserDefaults::standard();
  if (!Settings::singleton().dolbySupported() || defaults.boolean(kDolbyPromptShownKey)) return;
  auto screen = Util_n::currentVC();
  if (!screen) return;
  auto modal = dialogModal(
      ModalType::DolbyDialog, "Dolby Atmos device detected",
      "This device supports playback in Dolby Atmos. Look for the Dolby icon to play Dolby Atmos content.");
  modal->addAction(buttonAction("Got it", ModalActionStyle::Highlight));
  ModalPresenter::present(modal, screen);
  // The flag is set only after a screen was found, so a call made too early leaves the prompt for
  // the next one. It does not wait for the tap on "Got it": handing the dialog over counts as
  // shown.
  defaults.set(kDolbyPromptShownKey, true);
  defaults.synchronize();
}

// Nothing is presented unless the record is a dictionary with a non-empty "url". The modal is
// created directly instead of through dialogModal, as the card is given no title, message or
// buttons here.
void showMarketingModal(const Value& data) {
  if (!Util::isNonEmptyDictionary(data) || !Util::isNonEmptyString(Util::get(data, "url"))) return;
  auto screen = Util_n::currentVC();
  if (!screen) return;
  auto modal = ModalVC::create();
  modal->type = ModalType::MarketingCard;
  ModalPresenter::present(modal, screen);
}

void showShareModal(const Value& /*item*/, pf::ImagePtr /*image*/) {}
void showLogOut() {}
void clearHistory() {}

}  // namespace ModalUtil

}  // namespace melvo

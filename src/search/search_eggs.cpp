// The developer console: the command table, the server words and the easter egg.
#include "search/search_eggs.h"

#include <cstdio>
#include <optional>

#include "dialogs/modal_util.h"
#include "foundation/text_helpers.h"
#include "foundation/value_guards.h"
#include "foundation_ui/current_vc.h"
#include "foundation_ui/fonts.h"
#include "library/download_manager.h"
#include "analytics/ssid.h"
#include "platform/device/authorization.h"
#include "platform/device/pasteboard.h"
#include "platform/runtime/world.h"
#include "platform/storage/user_defaults.h"
#include "platform/text/locale.h"
#include "platform/ui/label.h"
#include "playback/melvo_streamer.h"
#include "playback/queue_history_manager.h"
#include "search/search_vc.h"
#include "service/api_url.h"
#include "service/app_data.h"
#include "service/data_manager.h"
#include "service/device_identifier.h"
#include "service/search_socket.h"
#include "service/user_data.h"
#include "service/vek_user_manager.h"
#include "shell/melvo_sdk_delegate.h"

namespace melvo {

namespace {

namespace pf = platform;

// The commands find saved state by these exact strings, so changing one would leave values stored
// under the old name out of their reach.
constexpr const char* kShareTriggersKey = "shareTriggers";
constexpr const char* kStreamCountShareTriggerKey = "streamCountShareTrigger";
constexpr const char* kDailyStreamCountShareTriggerKey = "dailyStreamCountShareTrigger";
// This key and the two 4x keys below are entries inside the dictionary stored under
// kDailyStreamCountShareTriggerKey, not defaults of their own.
constexpr const char* kCreatePlaylistTriggerDateKey = "createPlaylistTriggerDate";
constexpr const char* k4xTriggerDateKey = "4xTriggerDate";
constexpr const char* k4xTriggerCancelledKey = "4xTriggerCancelled";
constexpr const char* kPersistentEventLogKey = "persistentEventLog";
constexpr const char* kViewedLanguageSelectorKey = "viewedLanguageSelector";
constexpr const char* kTutorialsKey = "tutorials";
// Alert, sound and badge.
constexpr unsigned kConsolePushOptions = 1u | 2u | 4u;
// The timings run one after another: 1 s of delay, 1 s of landing, 4 s of stay and 0.34 s of
// departure, so the label is gone about 6.34 s after the phrase is entered.
constexpr double kOwlLandingSeconds = 1.0;
constexpr double kOwlLandingDelay = 1.0;
constexpr double kOwlDamping = 0.12;
constexpr double kOwlStaySeconds = 4.0;
constexpr double kOwlDepartureSeconds = 0.34;
constexpr float kOwlDepartureScale = 8.4f;
constexpr float kOwlFontSize = 32;

// A command needs an argument it was not given.
struct MissingArgument {};

// Keeps empty parts, so the positions follow the spaces exactly: ">> ser qa" gives ">>", "ser",
// "qa", but a second space after ">>" puts an empty string in the command's place. Empty text
// gives one empty part, so the result has at least one element.
std::vector<std::string> splitAtSpaces(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t space = text.find(' ', start);
    parts.push_back(text.substr(start, space == std::string::npos ? std::string::npos : space - start));
    if (space == std::string::npos) break;
    start = space + 1;
  }
  return parts;
}

// A key that is absent, is not a string or holds an empty string gives an empty string, so callers
// can join the results without checks.
std::string textOr(const Value& dict, const char* key) {
  const Value* value = Util::get(dict, key);
  return Util::isNonEmptyString(value) ? value->get<std::string>() : std::string();
}

// The format must hold a single %s and no other conversion. Typed text is passed as the value, not
// as the format, so a percent sign in it is printed as it is.
std::string formatted(const char* format, const std::string& value) {
  // This first pass only measures: "Wrong Server: %s" with "x" gives 15, without the terminator. A
  // negative result, meaning an error, becomes an empty string.
  const int size = std::snprintf(nullptr, 0, format, value.c_str());
  std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  // The extra byte is for the terminator, which falls on the string's own closing null; without it
  // the last character would be cut off.
  std::snprintf(out.data(), out.size() + 1, format, value.c_str());
  return out;
}

// The share-trigger dictionary with the dates (and, for cancel, the cancel flag) reset; an
// empty reply without one.
std::string resetShareTriggers(bool cancel, const std::string& reply) {
  auto& defaults = pf::UserDefaults::standard();
  auto stored = defaults.get(kDailyStreamCountShareTriggerKey);
  if (!stored || !Util::isNonEmptyDictionary(*stored)) return "";
  // The edits are made on a copy, and the whole dictionary is written back below, so its other
  // entries are kept.
  Value triggers = *stored;
  for (const char* key : {kCreatePlaylistTriggerDateKey, k4xTriggerDateKey}) {
    // Only entries already present are blanked; a missing one is not created.
    if (triggers.contains(key)) triggers[key] = "";
  }
  if (cancel && triggers.contains(k4xTriggerCancelledKey)) triggers[k4xTriggerCancelledKey] = false;
  defaults.set(kDailyStreamCountShareTriggerKey, triggers);
  return reply;
}

void registerForPush() {
  auto& push = pf::PushRegistration::current();
  // The user's answer is ignored, and registration is requested without waiting for it.
  push.requestAuthorization(kConsolePushOptions, [](bool) {});
  push.registerForRemoteNotifications();
}

// One command: its reply (the effects happen on the way).
std::string reply(const std::string& word, const std::vector<std::string>& parts) {
  // Part 0 is the prefix and part 1 the command word, so a command's first argument is arg(2). A
  // missing one throws, which leaves the command at that point and is turned into the failure text
  // by runCommand. Further words are ignored: ">> lang en us" uses "en".
  auto arg = [&](std::size_t index) -> const std::string& {
    if (index >= parts.size()) throw MissingArgument{};
    return parts[index];
  };
  auto& defaults = pf::UserDefaults::standard();
  AppData& appData = AppData::getSingleton();

  if (word == "share") {
    const std::string& variant = arg(2);
    const std::string lower = pf::lowercase(variant);
    // The check ignores case, but the variant is stored as typed, so "a" and "A" are both accepted
    // and reach AppData unchanged.
    if (lower != "a" && lower != "b") return "Wrong params!!Try >> share A/B";
    appData.setShareModalVariant(variant);
    return formatted("Share Modal Variant Set to %s", variant);
  }
  if (word == "cshare") {
    const std::string& option = arg(2);
    const std::string lower = pf::lowercase(option);
    if (lower == "a" || lower == "b") {
      appData.setShareTriggerVariant(option);
      return formatted("Share Modal Trigger Set to %s", option);
    }
    // Unlike the A/B variants, reset, dates and cancel are compared as typed, so "Reset" gets the
    // wrong-params reply.
    if (option == "reset") {
      defaults.remove(kShareTriggersKey);
      defaults.set(kStreamCountShareTriggerKey, 0);
      defaults.remove(kDailyStreamCountShareTriggerKey);
      return "Contextual share triggers have been reset!";
    }
    if (option == "dates") return resetShareTriggers(false, "Contextual share triggers dates have been reset!");
    if (option == "cancel") return resetShareTriggers(true, "Contextual share triggers 'cancel' has been reset!");
    return "Wrong params!!Try >> cshare A/B or cshare reset or cshare dates or cshare cancel ";
  }
  if (word == "eventLog") {
    appData.setEventLogEnabled(true);
    return "Events Log Enabled";
  }
  if (word == "peventLog") {
    appData.setEventLogEnabled(true);
    // eventLog changes AppData alone; this command also stores the choice in the defaults, and
    // deventLog sets both back to false.
    defaults.set(kPersistentEventLogKey, true);
    return "Events Log Enabled";
  }
  if (word == "deventLog") {
    appData.setEventLogEnabled(false);
    defaults.set(kPersistentEventLogKey, false);
    return "Events Log Disabled";
  }
  if (word == "server") {
    return "API Server : " + ApiHosts::apiServerHostName() + " \n Socket Server : " + ApiHosts::socketServerHostName();
  }
  if (word == "vekcdn") {
    MelvoStreamer::getInstance().enableVekCDN = true;
    const std::string& scheme = arg(2);
    // Any word other than these two leaves the https setting as it was.
    if (scheme == "http") appData.setForce_https(false);
    if (scheme == "https") appData.setForce_https(true);
    return "You have been successfully pointed to vek cdn.";
  }
  if (word == "ser" || word == "pser") {
    const std::string host = SearchEggs::apiHostFor(arg(2));
    // Checked after short words have been expanded and before anything is set, so a refused host
    // leaves the current server in place.
    if (!ApiHosts::isAcceptableApiHost(host)) return formatted("Wrong Server: %s", host);
    ApiHosts::setApiServerHostName(host);
    if (word == "ser") return formatted("API Server set to: %s", host);
    // Both commands switch the server at once; pser also stores the host under the persistent key.
    defaults.set(ApiHosts::kPersistentServerKey, host);
    return formatted("API Persistent Server set to: %s", host);
  }
  if (word == "sock" || word == "psock") {
    const std::string host = SearchEggs::socketHostFor(arg(2));
    if (!ApiHosts::isAcceptableSocketHost(host)) return formatted("Wrong Server: %s", host);
    ApiHosts::setSocketServerHostName(host);
    // psock stores the host and returns here, so the closing and reopening below belong to sock
    // alone.
    if (word == "psock") {
      defaults.set(ApiHosts::kPersistentSocketServerKey, host);
      return formatted("SOcket Persistent Server set to: %s", host);
    }
    auto& socket = WebSocketMelvo::sharedManager();
    // The host is set before the socket is closed and reopened, so that the new connection is
    // opened with the new host in place.
    socket.closeSocket();
    socket.openConnection();
    return formatted("Socket Server set to: %s", host);
  }
  if (word == "ccookies") {
    UserData::singleton().clearAllCookies();
    return "You have been successfully rehabilitated";
  }
  if (word == "clearssodata") {
    VekUserManager::sharedManager().clearSSOData();
    return "You have been successfully cleared data";
  }
  if (word == "elog") {
    DownloadManager::DownloadManagerSingleton().enableLogging();
    return "Enabled Persistent Logging. To disable logging use >> dlog";
  }
  if (word == "dlog") {
    DownloadManager::DownloadManagerSingleton().disableLogging();
    return "Disabled Persistent Logging. To enable logging use >> elog";
  }
  if (word == "deviceid") {
    const std::string id = DeviceIDManager::getSingleton().getIdentifierToken();
    pf::Pasteboard::general().setString(id);
    return formatted("Device ID(%s) copied to clipboard.", id);
  }
  if (word == "gendevid") {
    // The identifier is replaced first, so the logout, the event-time reset and the push
    // registration all happen with the new one in place.
    const std::string id = DeviceIDManager::getSingleton().easterEggRecreateIDForTest();
    UserData::singleton().logOut();
    SSID::getSingleton().setLast_event_time(-1);
    registerForPush();
    return formatted("Generated New DevId %s. Restart App", id);
  }
  if (word == "resetdevid") {
    // With no identifier returned, the reply simply has a gap where it would stand.
    const std::string id = DeviceIDManager::getSingleton().easterEggResetIDForTest().value_or("");
    return formatted("Reset DevId %s. Restart App", id);
  }
  if (word == "fade") return formatted("Crossfade is %s", appData.crossFadeEnabled() ? "enabled" : "disabled");
  if (word == "efade") {
    appData.setCrossFade(true);
    return "Crossfade is now Enabled";
  }
  if (word == "dfade") {
    appData.setCrossFade(false);
    return "Crossfade is now Disabled";
  }
  if (word == "lang") {
    const std::string& language = arg(2);
    // Set before the fetch, so the homepage is requested with the new language already in place.
    AppData::setLanguage(language);
    DataManager::sharedManager().fetchHomepageData();
    return formatted("Language is now %s.", language);
  }
  if (word == "reload") {
    DataManager::sharedManager().fetchHomepageData();
    return "Homepage data updated.";
  }
  if (word == "carrier") {
    auto& app = MelvoSDKDelegate::doorway();
    app.carrier = arg(2);
    return formatted("Carrier is: %s", app.carrier);
  }
  if (word == "dataplan") {
    auto& app = MelvoSDKDelegate::doorway();
    app.dataPlan = arg(2);
    return formatted("Data plan is: %s", app.dataPlan);
  }
  if (word == "registerdevice") {
    registerForPush();
    return "Device registration request sent.";
  }
  if (word == "onboard") {
    defaults.set(kViewedLanguageSelectorKey, "0");
    defaults.synchronize();
    return "Language onboarding reset.";
  }
  if (word == "clearhistory") {
    return QueueHistoryManager::getSingleton().clearQueueHistory() ? "Queue history cleared."
                                                                   : "Queue history couldn't be cleared. :(";
  }
  if (word == "tuts") {
    defaults.remove(kTutorialsKey);
    defaults.synchronize();
    return "Tutorials reset.";
  }
  if (word == "murl") {
    auto& streamer = MelvoStreamer::getInstance();
    // formatted fills in a single string, so the bitrate is appended separately.
    return formatted("Format : %s", streamer.getCurrentMediaURL()) + " and Bitrate : " +
           std::to_string(streamer.getCurrentAudioQuality());
  }
  if (word == "userdetails") {
    UserData& user = UserData::singleton();
    if (user.loggedIn()) {
      const Value& data = user.userData();
      const std::string encUid = textOr(data, "enc_uid");
      // Only enc_uid goes to the pasteboard, replacing what was there. When logged out the
      // pasteboard is left alone and the command answers as if it were unknown.
      pf::Pasteboard::general().setString(encUid);
      return "uid : " + textOr(data, "uid") + "\nenc_uid : " + encUid + "\n email: " + textOr(data, "email") +
             "\n username: " + textOr(data, "username") + "\n fbid: " + textOr(data, "fbid") +
             "\n phone: " + textOr(data, "phone_number") + "\n network :" + textOr(data, "network");
    }
    return SearchEggs::kUnknownReply;
  }
  if (word == "ecrash") {
    appData.allowCrashForDebugging(true);
    return "Enabled User enforced Crash";
  }
  if (word == "dcrash") {
    appData.allowCrashForDebugging(false);
    return "Disabled User enforced Crash";
  }
  if (word == "deletemsisdn") {
    appData.setDeletemsisdn(true);
    VekUserManager::sharedManager().deleteMobileFromDAZUserInfo();
    return "Mobile Number deleted from saved data";
  }
  // These words are accepted with an empty message; runCommand still marks them as run, so a
  // dialog with the reply title appears.
  if (word == "vekad" || word == "stickyangle") return "";
  return SearchEggs::kUnknownReply;
}

}  // namespace

SearchEggs::SearchEggs() { initEggs(); }

SearchEggs& SearchEggs::singleton() { return pf::World::current().service<SearchEggs>(); }

// This table is only the text that the eggs command lists. Commands are matched by the comparisons
// in reply(), so a new command needs a branch there as well as a line here.
void SearchEggs::initEggs() {
  eggs_ = {"eggs", "cshare a|b|cancel|dates|reset", "share a|b", "fade", "efade", "dfade", "stickyangle", "server",
           "ser qa|staging|prod|www", "pser qa|staging|prod|www", "sock qa|staging|prod|www",
           "psock qa|staging|prod|www", "ccookies", "elog", "dlog", "deviceid", "peventLog", "deventLog", "eventLog",
           "gendevid", "resetdevid", "lang", "dfp", "reload", "carrier", "dataplan", "registerdevice", "onboard",
           "clearhistory", "tuts", "murl", "userdetails", "clearssodata", "ecrash", "dcrash", "deletemsisdn"};
}

bool SearchEggs::isCommandText(const std::string& text) {
  // With the search limited to position 0, rfind is a starts-with test. A lone ">" counts as
  // command text too, though runCommand does nothing until there is a second part.
  return !text.empty() && (text.rfind(kPrefix, 0) == 0 || text == ">");
}

// Short names match in any case, so "QA" and "qa" give the same host. Text that already has a
// scheme is returned as typed, and anything else gets https put in front. The result is not
// validated here; the ser and pser commands do that.
std::string SearchEggs::apiHostFor(const std::string& word) {
  const std::string lower = pf::lowercase(word);
  if (lower == "qa") return kQaApiHost;
  if (lower == "staging") return kStagingApiHost;
  if (lower == "prod" || lower == "www") return kProdApiHost;
  // Plain http is taken as typed too, so a loopback test server can be named.
  if (lower.rfind("https://", 0) == 0 || lower.rfind("http://", 0) == 0) return word;
  return "https://" + word;
}

std::string SearchEggs::socketHostFor(const std::string& word) {
  const std::string lower = pf::lowercase(word);
  if (lower == "qa") return kQaSocketHost;
  if (lower == "staging") return kStagingSocketHost;
  if (lower == "prod" || lower == "www") return kProdSocketHost;
  // Unlike apiHostFor, no scheme is added: an unknown word is returned exactly as typed.
  return word;
}

// Runs a command and describes the result without showing it; executeSystemCommand does the
// showing. With fewer than two parts nothing runs: ">>" alone is not run, while ">> " has an empty
// second part and so gets the unknown reply.
SearchEggs::Outcome SearchEggs::runCommand(const std::string& text) {
  Outcome outcome;
  const std::vector<std::string> parts = splitAtSpaces(text);
  if (parts.size() < 2) return outcome;
  outcome.ran = true;
  const std::string& word = parts[1];
  if (word == "eggs") {
    std::string lines;
    // The line break goes before each line but the first, so the list has none at its end.
    for (const auto& line : singleton().eggs()) lines += (lines.empty() ? "" : "\n") + line;
    outcome.title = kEggsTitle;
    outcome.message = lines;
    // Listing the commands leaves the typed text in the search field.
    outcome.clearsField = false;
    return outcome;
  }
  try {
    // The effects take place inside this call. If an argument is missing, the title is not set
    // here and the handler fills in both texts; ran stays true, so the user still sees a dialog.
    outcome.message = reply(word, parts);
    outcome.title = kReplyTitle;
  } catch (const MissingArgument&) {
    outcome.title = kFailureTitle;
    outcome.message = kFailureMessage;
  }
  return outcome;
}

void SearchEggs::executeSystemCommand(const std::string& text) {
  // The screen the command was typed on (the dialog goes over it).
  const auto screen = Util_n::currentVC();
  const Outcome outcome = runCommand(text);
  if (!outcome.ran) return;
  ModalUtil::showSimpleAlert(outcome.title, outcome.message);
  if (!outcome.clearsField) return;
  // With no screen, or one that is not the search screen, the cast gives null and there is no
  // field to clear.
  if (auto* search = dynamic_cast<SearchVC*>(screen.get())) search->clearSearchField();
}

bool SearchEggs::isEasterEgg(const std::string& text) {
  // The whole text must equal the phrase, apart from case and outer spaces; a longer query that
  // contains it stays an ordinary search. The phrase constant has to be lower case, or it could
  // not match.
  if (pf::lowercase(Util::trimWhitespace(text)) != kEasterEggPhrase) return false;
  theOwlHasLanded();
  return true;
}

void SearchEggs::theOwlHasLanded() {
  const auto screen = Util_n::currentVC();
  // With no screen nothing is drawn, yet isEasterEgg still answers true.
  if (!screen) return;
  auto host = screen->view();
  auto label = pf::Label::create(host->bounds());
  label->setText(kOwlText);
  label->setFont(Font::normalFont(kOwlFontSize));
  label->setTextAlignment(pf::TextAlignment::Center);
  // Scaled to nothing, the label is invisible through the delay; the landing animation then grows
  // it to full size.
  label->setTransform(pf::AffineTransform::scale(0, 0));
  host->addSubview(label);
  pf::View::animate(
      kOwlLandingSeconds, kOwlLandingDelay, kOwlDamping, 0, 0,
      [label] { label->setTransform(pf::AffineTransform::identity()); },
      [label](bool) {
        // The stay is counted from the end of the landing, not from its start. The lambdas hold
        // the label by shared pointer, so it stays alive until the timer fires even if its screen
        // has gone.
        pf::World::current().mainLoop().postAfter(pf::Duration::seconds(kOwlStaySeconds), [label] { theOwlDeparts(label); });
      });
}

// Grows the label to 8.4 times its size while fading it out, then takes it off its parent view.
// Removal waits for the completion, as doing it earlier would cut the animation off.
void SearchEggs::theOwlDeparts(const std::shared_ptr<pf::Label>& label) {
  if (!label) return;
  pf::View::animate(
      kOwlDepartureSeconds, 0, pf::kAnimationCurveEaseIn,
      [label] {
        label->setTransform(pf::AffineTransform::scale(kOwlDepartureScale, kOwlDepartureScale));
        label->setAlpha(0);
      },
      [label](bool) { label->removeFromSuperview(); });
}

}  // namespace melvo

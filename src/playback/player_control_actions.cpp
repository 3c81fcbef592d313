// The player screen's small actions on the now-playing item: station ratings, like, download,
// the caller-tune button, skips and speed, and the questions the controls ask to draw themselves.
#include <string>

#include "analytics/screen_names.h"
#include "analytics/tracking_dict.h"
#include "content/display_context.h"
#include "content/module_sections.h"
#include "foundation/colors.h"
#include "foundation/styles_preferences_port.h"
#include "foundation/value_guards.h"
#include "foundation_ui/current_vc.h"
#include "foundation_ui/palette.h"
#include "platform/runtime/log.h"
#include "platform/runtime/run_loop.h"
#include "platform/runtime/world.h"
#include "playback/melvo_streamer.h"
#include "playback/player_logic.h"
#include "playback/player_requests.h"
#include "playback/playback_ports.h"
#include "playback/radio_ports.h"
#include "service/api.h"
#include "service/login_gate.h"
#include "service/settings.h"
#include "service/user_data.h"

namespace melvo {
namespace {

constexpr std::string_view kControlActionsDomain = "playback.controls";
constexpr const char* kClickEvent = "iphone:click;";
constexpr const char* kOfflineTitle = "You're Currently Offline";
constexpr const char* kOfflineMessage = "Please go online to perform action";
constexpr std::uint32_t kLightAccent = 0x121212;

// Rates the song on the running station ("webradio.likeSong" / "webradio.dislikeSong") and
// records the button's click; nothing offline or without a song and a station.
void rateOnStation(platform::World& world, const Value& song, const Value& station, const char* method,
                   const char* button) {
  // The stationId check also covers the pointer read below: past this guard it is known to be a
  // non-empty string. Offline, neither the request nor the click is made.
  if (display_context::isInOfflineMode() || !Util::isNonEmptyDictionary(song) ||
      !Util::isNonEmptyDictionary(station) || !Util::isNonEmptyString(Util::get(station, "stationId"))) {
    return;
  }
  const Value params{{"stationid", Util::get(station, "stationId")->get<std::string>()},
                     {"pid", MediaUtil_n::idFor(song)},
                     {"type", "scratch"},
                     {"t", playerRequestTime(world)}};
  // The rating is sent and not waited for: the reply is ignored and a failure leaves just a debug
  // line, so the click below is recorded whatever the server answers.
  API::GET(
      method, &params, true, [](const Value&) {},
      [](const OptionalError&) { platform::logDebug(kControlActionsDomain, "a station rating failed"); });
  const Value entity{{"entity_type", "button"}, {"entity_id", button}, {"entity_name", ""}};
  Value tracking = Util_n::appendBottomSourceToDict(nullptr, nullptr, &entity, Util_n::currentTrackedScreen().get());
  const Value* id = Util::get(song, "id");
  // The key is written even for a song without an "id", with a null value, so the tracking record
  // keeps the same shape. It is the raw "id" field, while the request's pid comes from idFor.
  tracking["bot_src"]["extraInfo"] = Value{{"songid", id != nullptr ? *id : Value()}};
  Util_n::trackPageView(kClickEvent, tracking);
}

void showOfflineDialog() {
  QueueDialog dialog{kOfflineTitle, kOfflineMessage, {}};
  // The action does nothing of its own; it is there to give the dialog a button to close it with.
  dialog.actions.push_back({"Okay", QueueDialogActionHighlight, [] {}});
  playback_ports::showDialog(dialog);
}

// The login gate as a modal over the current screen, with the button's context.
void askForLogin(const char* event, const char* text) {
  const Value context{{"event_name", event}, {"curr_text", text}};
  // The gate's answer is ignored, so a login does not carry out the tapped action from here; the
  // user taps the button again.
  Util::accessContentFromVC(Util_n::currentVC(), true, true, false, &context, [](bool) {});
}

}  // namespace

void PlayerLogic::thumbsUp() { rateOnStation(world_, nowPlaying_, radioStation_, "webradio.likeSong", "like_button"); }

void PlayerLogic::thumbsDown() {
  // The skip replaces the playing item, so the song is copied first; without the copy the dislike
  // would go to the song that follows. The station is read after the skip.
  const Value kept = nowPlaying_;
  playNext();
  rateOnStation(world_, kept, radioStation_, "webradio.dislikeSong", "dislike_button");
}

void PlayerLogic::likeTapped() {
  if (UserData::singleton().loggedIn()) {
    // Liking is left to the radio port with the whole playing record; a user who is not logged in
    // gets the login gate and nothing is toggled.
    radio_ports::toggleLike(nowPlaying_, false);
    return;
  }
  askForLogin("iphone:player:control:like:click;", "liked");
}

void PlayerLogic::downloadTapped() {
  if (!UserData::singleton().loggedIn()) {
    askForLogin("iphone:player:control:download:click;", "download");
    return;
  }
  if (Util::isNonEmptyDictionary(nowPlaying_) && display_context::isInOfflineMode()) showOfflineDialog();
}

void PlayerLogic::vekTuneTapped() {
  // Being offline is tested before the playing item, so the dialog comes up even when nothing
  // plays, whereas online with nothing playing the tap is silently dropped.
  if (display_context::isInOfflineMode()) {
    showOfflineDialog();
    return;
  }
  if (!Util::isNonEmptyDictionary(nowPlaying_)) return;
  // The source is set before the prompt is shown, so it already names this button when the prompt
  // starts.
  radio_ports::setTopSrcData(Value{{"top_src",
                                    {{"entity_name", "VekTune Available"},
                                     {"entity_id", "vektune_avail_icon"},
                                     {"entity_type", "button"},
                                     {"screen_name", "player_screen"},
                                     {"entity_pos", ""}}}});
  radio_ports::showVekTunesPrompt(nowPlaying_, radio_ports::getNowPlayingImage());
  const Value entity{{"entity_type", "button"}, {"entity_id", "vektune_avail_icon"}, {"entity_name", ""},
                     {"entity_pos", ""}};
  Util_n::trackPageView(kClickEvent, Util_n::appendBottomSourceToDict(nullptr, nullptr, &entity,
                                                                       Util_n::currentTrackedScreen().get()));
}

void PlayerLogic::jumpAheadTapped() {
  if (Util::isNonEmptyDictionary(nowPlaying_)) streamer_->setPlayerForward();
}

void PlayerLogic::jumpBackTapped() {
  if (Util::isNonEmptyDictionary(nowPlaying_)) streamer_->setPlayerBackward();
}

void PlayerLogic::setPodcastSpeed(unsigned speed) {
  // The speed is remembered here as well as handed to the streamer, at once and whatever kind of
  // item plays.
  podcastSpeed_ = speed;
  streamer_->setPlayerSpeed(static_cast<int>(speed));
}

void PlayerLogic::showBuffering(bool buffering) {
  // The redraw is posted to the main loop, not done inside the caller. The lambda takes the flag
  // by value and does not touch this object, so it can run after the call has returned.
  world_.mainLoop().post([buffering] {
    playback_ports::updateButtonStates();
    playback_ports::showBuffering(buffering);
  });
}

platform::Color PlayerLogic::getNowPlayingAccentColor() {
  // Artwork decides the colour when there is some; without it dark mode takes the subtle colour
  // and light mode the near-black kLightAccent.
  if (const auto image = radio_ports::getNowPlayingImage()) return Styles_n::getPrimaryColor(image);
  return styles_preferences::isDarkMode() ? Styles_n::subtleColor() : Styles_n::getCustomColor(kLightAccent);
}

bool PlayerLogic::isVekTuneAvailable() const {
  // The record is tested first, so the port is not asked about an empty playing item.
  return Util::isNonEmptyDictionary(nowPlaying_) && radio_ports::isVekTuneAvailable(nowPlaying_);
}

void PlayerLogic::handleAutoplayTap() { Settings::toggleAutoPlay(); }

}  // namespace melvo

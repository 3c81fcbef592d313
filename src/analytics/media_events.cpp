/*
 * Turns player activity into tracking events. The entry points that return nothing move their work
 * to the main loop, look up the play queue's port there and give up when there is no World, no
 * queue or nothing playing. One path takes a snapshot of the player's state and hands it to the
 * queue; another reads it back later and combines it with the caller's parameters and the sources
 * of the playing item, library or station. An event therefore carries the state of the last
 * snapshot, not of its own moment.
 */
#include "analytics/media_events.h"

#include <exception>

#include "analytics/analytics_ports.h"
#include "analytics/screen_names.h"
#include "analytics/tracking_dict.h"
#include "analytics/tracking_sanity.h"
#include "foundation/content_port.h"
#include "foundation/reply_keys.h"
#include "foundation/value_guards.h"
#include "platform/runtime/port_lookup.h"
#include "platform/runtime/world.h"
#include "service/app_data.h"

namespace melvo {

namespace k = tracking_keys;

namespace {

constexpr const char* kPlayerState = "player_state";
constexpr const char* kCache = "cache";

// Null when no play queue is registered, so callers test it before use.
PlayerLogicPort* player() {
  return platform::findPort<PlayerLogicPort>("analytics");
}

// Runs `work` on the main loop: at once when already there, else posted.
template <class F>
void onMain(F&& work) {
  // Without a World the work is dropped. Posted work runs after the caller has returned, so the
  // closures passed in capture by value.
  if (!platform::World::exists()) return;
  platform::World& world = platform::World::current();
  if (world.mainLoop().isMainThread()) {
    work();
  } else {
    world.mainLoop().post(std::forward<F>(work));
  }
}

// Keys of `from` win, and nested objects are replaced whole: {a:1, b:2} merged with {b:3} gives
// {a:1, b:3}.
void merge(Value& into, const Value& from) {
  for (auto it = from.begin(); it != from.end(); ++it) into[it.key()] = it.value();
}

bool isOffline() {
  AppData& data = AppData::getSingleton();
  return data.explicitOfflineMode() || data.implicitOfflineMode();
}

}  // namespace

Value MediaEventUtil::getGlobalParamsForMedia(const Value* item, bool shuffle, int playerMode, int contentMode,
                                              bool lyricsOpen, bool autoPlay, unsigned playerSpeed,
                                              const std::string& liked) {
  Value out = Value::object();
  out["shuffle_status"] = shuffle;
  // An unknown mode leaves its key out instead of sending a made-up name; the content type below
  // does the same.
  switch (playerMode) {
    case 0:
      out["player_mode"] = "queue";
      break;
    case 1:
      out["player_mode"] = "library";
      break;
    case 2:
      out["player_mode"] = "radio";
      break;
    default:
      break;
  }
  switch (contentMode) {
    case 0:
      out["player_content_type"] = "audio";
      break;
    case 1:
      out["player_content_type"] = "episode";
      break;
    case 2:
      out["player_content_type"] = content_port::hasVideo(item) ? "video" : "short_video";
      break;
    default:
      break;
  }
  if (AppData::isVideoSupported()) {
    if (contentMode == 2) {
      int side = analytics_ports::controlsSide();
      out["video_mode"] = side == 2 || side == 3 ? "full_screen" : "vertical";
    } else if (contentMode == 0 || contentMode == 1) {
      // The text "null", not a JSON null; lyrics_mode uses the same convention.
      out["video_mode"] = "null";
    }
  }
  // An open panel takes precedence; the lyrics port is asked only when the panel is closed.
  out["lyrics_mode"] = lyricsOpen ? "expanded" : analytics_ports::hasLyrics(item) ? "horizontal" : "null";
  out["auto_play"] = autoPlay;
  if (contentMode == 1) {
    static constexpr const char* kSpeeds[] = {"0.5", "1", "1.5", "2"};
    // The speed is an index into the table: 2 gives "1.5". Being unsigned it needs just the upper
    // bound, and from 4 up the key is left out.
    if (playerSpeed < 4) out["player_speed"] = kSpeeds[playerSpeed];
  } else {
    out["player_speed"] = "0";
  }
  if (playerMode == 1 || playerMode == 2) out["thumbs"] = liked;
  PlayerLogicPort* queue = player();
  // A local copy takes precedence over the quality the queue reports. With no copy and no queue
  // the value is an empty string.
  if (content_port::localPathExistsForSong(item)) {
    out["audio_bitrate"] = "cached";
  } else {
    out["audio_bitrate"] = queue ? queue->getCurrentAudioQuality() : std::string();
  }
  out["media_type"] = queue ? queue->getCurrentlyAudioFormat() : std::string();
  if (queue) {
    Value partner = queue->getThirdPartyVideosExtraData();
    if (Util::isNonEmptyDictionary(partner)) {
      if (const Value* id = Util::get(partner, "partner_id"); id && !id->is_null()) out["video_partner"] = *id;
    }
  }
  return out;
}

namespace media_events {

// The opened event must match in full, while the others match by prefix, so a name with a suffix
// after one of them still counts.
bool isMediaEvent(const std::string& name) {
  if (name == kMediaOpened) return true;
  for (const char* prefix : {kMediaEnd, kMediaPaused, kMediaResumed, kProgress, kMediaFailed, kMediaLoad, kMediaUnload}) {
    if (name.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

// Refreshes the snapshot that buildEventParams embeds as player_state. With an empty queue nothing
// is set, so the earlier snapshot is not overwritten.
void updateGlobalPrams() {
  onMain([] {
    PlayerLogicPort* p = player();
    if (!p) return;
    try {
      if (p->isEmpty()) return;
      const bool lyricsOpen = analytics_ports::isLyricsViewOpen();
      const std::string liked = analytics_ports::thumpUpSong() ? "up" : "null";
      Value now = p->nowPlaying();
      p->setGlobalParams(MediaEventUtil::getGlobalParamsForMedia(&now, p->isShuffle(), p->playerMode(),
                                                                 p->playerContentMode(), lyricsOpen, p->isAutoplay(),
                                                                 p->podcastSpeed(), liked));
    } catch (const std::exception&) {
    }
  });
}

// Returns nothing when the queue is empty, the playing item has no data or the mode is unknown.
// Port exceptions pass through to the caller. The order of the merges in each mode decides whose
// value wins.
std::optional<Value> buildEventParams(PlayerLogicPort& p, const std::string& name, const Value* params) {
  if (p.isEmpty()) return std::nullopt;
  const Value nowPlaying = p.nowPlaying();
  if (!Util::isNonEmptyDictionary(nowPlaying)) return std::nullopt;
  const Value callerParams = Util::isNonEmptyDictionary(params) ? *params : Value::object();
  const bool offline = isOffline();
  const bool mediaEvent = isMediaEvent(name);
  const Value globalParams = p.globalParams();
  const bool hasGlobal = Util::isNonEmptyDictionary(globalParams);

  Value dict = Value::object();
  const int mode = p.playerMode();
  switch (mode) {
    case 0:
      for (const char* key : {k::kTopSrc, k::kMidSrc, k::kBotSrc}) {
        if (const Value* s = Util::get(nowPlaying, key); Util::isNonEmptyDictionary(s)) dict[key] = *s;
      }
      // Merged before the fields below, so a caller cannot override the player state or the cache
      // flag.
      merge(dict, callerParams);
      if (hasGlobal) dict[kPlayerState] = globalParams;
      if (mediaEvent) dict[k::kVekEvent] = true;
      dict[kCache] = "0";
      break;
    case 1: {
      Value context = p.libraryContext();
      if (Util::isNonEmptyDictionary(context)) dict = Util_n::runSanityOnTrackingParams(&context);
      if (hasGlobal) dict[kPlayerState] = globalParams;
      Value bot = Value::object();
      // Other fields of an existing bottom source are kept; only the entity type and name are
      // overwritten. Without a library context the source is built from these two alone.
      if (const Value* current = Util::get(dict, k::kBotSrc); Util::isNonEmptyDictionary(current)) bot = *current;
      bot[k::kStreamEntityType] = kLibraryStationType;
      bot[k::kStreamEntityName] = kLibraryStationName;
      dict[k::kBotSrc] = std::move(bot);
      // Here the caller comes after the player state and the bottom source, so its own values for
      // those keys replace them whole.
      merge(dict, callerParams);
      if (mediaEvent) dict[k::kVekEvent] = true;
      break;
    }
    case 2: {
      Value station = p.radioStation();
      // The station supplies the base sources; the caller's parameters may then replace them, but
      // not the state and flags set afterwards.
      dict = Util_n::appendTrackingKeysToOject(nullptr, &station);
      merge(dict, callerParams);
      if (hasGlobal) dict[kPlayerState] = globalParams;
      if (mediaEvent) dict[k::kVekEvent] = true;
      dict[kCache] = "0";
      break;
    }
    default:
      return std::nullopt;
  }
  // Done after the merges so that it also covers a top source given by the caller. A missing or
  // empty one is not created.
  if (offline) {
    auto top = dict.find(k::kTopSrc);
    if (top != dict.end() && Util::isNonEmptyDictionary(*top)) (*top)[k::kScreenName] = kOfflineScreen;
  }
  // Runs last: for radio mode 0 the playing item replaces any middle source that came from the
  // station or the caller.
  if (mode == 2) {
    Value station = p.radioStation();
    if (p.radioModeFor(station) == 0) {
      Value mid = Value::object();
      mid[k::kEntityId] = content_port::idFor(nowPlaying);
      mid[k::kEntityName] = content_port::titleFor(nowPlaying);
      mid[k::kEntityType] = content_port::getMediaTypeString(content_port::mediaType(nowPlaying));
      mid[k::kScreenName] = kAutoplayScreen;
      dict[k::kMidSrc] = std::move(mid);
    }
  }
  return dict;
}

void logEvent(const std::string& name, const Value* params) {
  // Copied because the caller's dictionary may be gone by the time posted work runs.
  Value callerParams = Util::isNonEmptyDictionary(params) ? *params : Value::object();
  onMain([name, callerParams] {
    PlayerLogicPort* p = player();
    if (!p) return;
    std::optional<Value> dict;
    try {
      dict = buildEventParams(*p, name, &callerParams);
    } catch (const std::exception&) {
      return;  // the event is dropped
    }
    if (dict) Util_n::trackPageView(std::string(kEventPrefix) + name, &*dict);
  });
}

// Reports a swipe as a click event whose entity uses the name as both id and name. The playing
// item adds its song id as extra information, and without a playing item nothing is sent.
void logSwipeEvent(const std::string& name, const std::string& type) {
  onMain([name, type] {
    PlayerLogicPort* p = player();
    if (!p) return;
    try {
      if (p->isEmpty()) return;
      const Value nowPlaying = p->nowPlaying();
      if (!Util::isNonEmptyDictionary(nowPlaying)) return;
      Value item = Value::object();
      item[k::kEntityType] = type;
      item[k::kEntityId] = name;
      item[k::kEntityName] = name;
      // Kept in a local so that the raw pointer passed on stays valid during the call.
      auto screen = Util_n::currentTrackedScreen();
      Value tracking = Util_n::appendBottomSourceToDict(nullptr, nullptr, &item, screen.get());
      Value extra = Value::object();
      if (const Value* id = Util::get(nowPlaying, reply_keys::kId); id && !id->is_null()) extra["songid"] = *id;
      // Set after the bottom source has been built, replacing any extra information in it; with no
      // song id this is an empty object.
      tracking[k::kBotSrc][k::kExtraInfo] = std::move(extra);
      Util_n::trackPageView(kClickEvent, &tracking);
    } catch (const std::exception&) {
    }
  });
}

}  // namespace media_events
}  // namespace melvo

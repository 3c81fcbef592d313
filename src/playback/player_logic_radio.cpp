// Radio stations in the play queue and autoplay: creating a station of each kind, keeping it in
// `radioStation`, fetching its songs in batches into the rolling queue (player mode 2), and the
// autoplay station that continues a queue which has run out (its preview, the takeover, a start
// at a tapped preview song, leaving it).
#include <cctype>
#include <cstdio>
#include <optional>
#include <string>

#include "analytics/tracking_dict.h"
#include "analytics/tracking_sanity.h"
#include "content/channel_radio_util.h"
#include "content/display_context.h"
#include "content/media_util.h"
#include "content/module_sections.h"
#include "content/song_util.h"
#include "foundation/html_entities.h"
#include "foundation/song_list.h"
#include "foundation/value_guards.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/log.h"
#include "platform/runtime/notification_center.h"
#include "platform/runtime/world.h"
#include "playback/melvo_streamer.h"
#include "playback/player_logic.h"
#include "playback/player_requests.h"
#include "playback/radio_ports.h"
#include "service/api.h"
#include "service/melvo_api_util.h"
#include "service/app_data_ports.h"

namespace melvo {
namespace {

constexpr std::string_view kRadioDomain = "playback.radio";
constexpr const char* kCreateStation = "webradio.createStation";
constexpr const char* kCreateEntityStation = "webradio.createEntityStation";
constexpr const char* kCreateArtistStation = "webradio.createArtistStation";
constexpr const char* kCreateTagStation = "webradio.createTagStation";
constexpr const char* kCreateFeaturedStation = "webradio.createFeaturedStation";
constexpr const char* kGetSong = "webradio.getSong";
constexpr unsigned kFirstBatch = 20;
constexpr unsigned kAutoplayPreviewSize = 5;
constexpr std::size_t kAutoplayQueueLength = 20;
constexpr const char* kArtistIdKey = "artistId";

std::string idOf(const Value& item) { return MediaUtil_n::idFor(item); }

// The station's id list of a track list: the ids of its songs and videos as a JSON array text
// (a list without any gives [""]).
// The ids of an id list as a JSON array's text.
std::string idListText(const std::string& idList) {
  Value ids = Value::array();
  for (const auto& id : Util::arrayFromSongList(idList)) ids.push_back(id);
  return ids.dump();
}

std::string entityIdsText(const Value& tracks) { return idListText(Util::getContentsStringFromSongArray(tracks)); }

// The artist of an artist station's seed: its id, or the "artistId" of the seed dictionaries the
// play roads, deep links and stored stations build ({"artistName", "artistId", "image"}), which
// carry no type and no "id" of their own.
std::string artistIdOf(const Value& seed) {
  std::string id = idOf(seed);
  if (id.empty()) id = Util::checkAndReturnString(Util::get(seed, kArtistIdKey));
  return id;
}

// Does the track list name at least one song or video by id?
bool hasEntityIds(const std::string& idList) {
  for (const auto& id : Util::arrayFromSongList(idList)) {
    if (!id.empty()) return true;
  }
  return false;
}

bool hasEntityIds(const Value& tracks) { return hasEntityIds(Util::getContentsStringFromSongArray(tracks)); }

// The characters a URL fragment may hold as they are; the rest percent-encoded.
std::string fragmentEncoded(const std::string& text) {
  static const std::string kAllowed = "!$&'()*+,-./:;=?@_~";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) != 0 || kAllowed.find(static_cast<char>(c)) != std::string::npos) {
      out += static_cast<char>(c);
    } else {
      char buffer[4];
      std::snprintf(buffer, sizeof buffer, "%%%02X", c);
      out += buffer;
    }
  }
  return out;
}

// What a station of one song is made from: its id and its title.
Value songStationParams(const Value& song) {
  return Value{{"pid", SongUtil::getIdForSong(song)}, {"query", fragmentEncoded(SongUtil::getNameForSong(song))}};
}

// The failure a reply carries ({"status": "failure"|"error", "error": {"msg"}} or a "message"),
// nothing when it is no failure.
std::optional<std::string> failureOf(const Value& reply) {
  if (!MelvoApiUtil::checkAndReturnApiError(reply)) return std::nullopt;
  std::string message = MelvoApiUtil::getErrorMessage(MelvoApiUtil::checkAndReturnNSError(reply));
  if (message.empty()) message = Util::checkAndReturnString(Util::get(reply, "message"));
  return message.empty() ? std::string("no reason given") : message;
}

// A create reply that names a station ("status" "failure" with a message refuses it).
bool stationReplyValid(const Value& reply) {
  if (!Util::isNonEmptyDictionary(reply)) return false;
  const Value* status = Util::get(reply, "status");
  if (Util::isNonEmptyString(status) && status->get<std::string>() == "failure" &&
      Util::isNonEmptyString(Util::get(reply, "message"))) {
    return false;
  }
  return Util::isNonEmptyString(Util::get(reply, "stationid"));
}

// The seed's radio tags as compact JSON text; "" when they cannot be used.
std::string radioTagsText(const Value& seed) {
  const Value tags = ChannelUtil::getRadioTagsForChannel(seed);
  if (!Util::isNonEmptyDictionary(tags)) return {};
  return tags.dump();
}

}  // namespace

std::string playerRequestTime(platform::World& world) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%f", world.clock().sinceReferenceDate());
  return buffer;
}

// ---------------------------------------------------------------- starting a station

void PlayerLogic::prepareForRadio() {
  playerMode_ = 2;
  setRepeatSingle(false);
  setRepeat(false);
  setShuffle(false);
}

void PlayerLogic::startRadio(int radioMode, const Value* seed, const Value* firstSong, const Value* tracking) {
  if (seed == nullptr || seed->is_null()) {
    stationError();
    return;
  }
  // Seeds a station cannot start from are refused before anything is cleared: the queue and
  // what plays stay. A channel without radio tags; a user's station names the songs of its seed,
  // and a user seed without any (a profile, a station link) has nothing to start from, so no
  // request goes out with empty ids.
  const bool channel = radioMode == RadioMode::Channel || radioMode == RadioMode::FeaturedOther;
  if ((channel && radioTagsText(*seed).empty()) ||
      (radioMode == RadioMode::User && !hasEntityIds(MediaUtil_n::getTrackListFrom(*seed)))) {
    stationError();
    return;
  }
  if (firstSong != nullptr && Util::isNonEmptyDictionary(*firstSong)) {
    if (Util::isNonEmptyDictionary(nowPlaying_) && idOf(*firstSong) == idOf(nowPlaying_)) {
      // The item goes on without a gap; only the lists around it are emptied.
      resetQueueData();
      if (isPlaying()) {
      } else if (isPaused()) {
        resume();
      } else if (!isBuffering()) {
        play();
      }
      postQueueChange();
    } else {
      replaceQueue(Value::array({*firstSong}));
      radio_ports::setPlayerModeAndContentMode(2, playerContentMode_);
      if (isVideo(*firstSong)) {
        radio_ports::jumpToVideoUI();
      } else {
        radio_ports::jumpToMusicUI();
      }
    }
  } else {
    clearQueueAndSave(true);
  }
  prepareForRadio();

  Value params = Value::object();
  switch (radioMode) {
    case RadioMode::Song:
    case RadioMode::Video:
      params = songStationParams(firstSong != nullptr && firstSong->is_object() ? *firstSong : Value::object());
      break;
    case RadioMode::Artist:
    case RadioMode::FeaturedArtist:
    case RadioMode::Featured: {
      params["name"] = RadioUtil::getNameForRadioStation(*seed);
      const std::string language = RadioUtil::getLanguageForRadioStation(*seed);
      if (!language.empty()) params["language"] = language;
      if (radioMode != RadioMode::Featured) {
        const std::string query = RadioUtil::getQueryForRadioStation(*seed);
        params["query"] = query.empty() ? RadioUtil::getNameForRadioStation(*seed) : query;
      }
      if (radioMode == RadioMode::Artist) {
        const std::string artistId = artistIdOf(*seed);
        if (!artistId.empty()) params["artistid"] = artistId;
      }
      break;
    }
    case RadioMode::Channel:
    case RadioMode::FeaturedOther: {
      params["tags"] = radioTagsText(*seed);
      params["type"] = "genre";
      std::string pid;
      if (Util::isNonEmptyDictionary(nowPlaying_)) {
        pid = idOf(nowPlaying_);
      } else if (firstSong != nullptr && Util::isNonEmptyDictionary(*firstSong)) {
        pid = idOf(*firstSong);
      }
      if (!pid.empty()) params["pid"] = pid;
      const std::string language = ChannelUtil::getLanguageForChannel(*seed);
      if (!language.empty()) params["language"] = language;
      if (radioMode == RadioMode::FeaturedOther) params["is_video"] = "1";
      break;
    }
    default: {
      const Value tracks = MediaUtil_n::getTrackListFrom(*seed);
      params["entity_id"] = entityIdsText(tracks);
      params["entity_type"] = "queue";
      break;
    }
  }
  params["t"] = playerRequestTime(world_);
  if (display_context::disableExplicit()) params["explicit"] = "1";
  params["mode"] = radioMode == RadioMode::Artist || radioMode == RadioMode::FeaturedArtist ? "artistOnly" : "discover";

  const char* method = kCreateEntityStation;
  if (radioMode == RadioMode::Song || radioMode == RadioMode::Video) method = kCreateStation;
  if (radioMode == RadioMode::Artist || radioMode == RadioMode::FeaturedArtist) method = kCreateArtistStation;
  if (radioMode == RadioMode::Featured) method = kCreateFeaturedStation;
  if (radioMode == RadioMode::Channel || radioMode == RadioMode::FeaturedOther) method = kCreateTagStation;

  const std::string name = Util::convertHTMLEntities(RadioUtil::getNameForRadioStation(*seed));
  radio_ports::timedToast(kTuningInToast, AppAlertNeutral, 10.0);
  const Value seedCopy = *seed;
  const Value trackingCopy = tracking != nullptr ? *tracking : Value();
  // A reply for a station the user has left (another station, a plain queue) is dropped.
  const std::uint64_t generation = ++stationGeneration_;
  const auto current = [generation] {
    return PlayerLogic::exists() && PlayerLogic::singleton().stationGeneration_ == generation &&
           PlayerLogic::singleton().playerMode_ == 2;
  };
  API::GETURL(
      API::constructApiRequest(method, params), nullptr, true, false,
      [name, radioMode, seedCopy, trackingCopy, current](const Value& reply) {
        if (!current()) {
          platform::logDebug(kRadioDomain, "the reply of a station the player has left was dropped");
          return;
        }
        auto& player = PlayerLogic::singleton();
        player.stationSuccess(reply, name, radioMode, &trackingCopy, [radioMode, seedCopy, reply] {
          if (!PlayerLogic::exists()) return;
          auto& p = PlayerLogic::singleton();
          p.addNextRadioSongs(Util::isNonEmptyDictionary(p.getNowPlaying()) ? kFirstBatch - 1 : kFirstBatch, true);
          p.updateRadioHistory(radioMode, seedCopy, Util::checkAndReturnString(Util::get(reply, "stationid")));
          if (radioMode != RadioMode::AutoPlay) {
            radio_ports::timedToast(kEnjoyRadioToast, AppAlertConfirmation, 1.0);
          } else {
            radio_ports::dismissAlert();
          }
        });
      },
      [current](const OptionalError& error) {
        if (!current()) {
          platform::logDebug(kRadioDomain, "the failure of a station the player has left was dropped");
          return;
        }
        std::string message;
        if (error && Util::isNonEmptyDictionary(error->userInfo)) {
          message = Util::checkAndReturnString(Util::get(error->userInfo, "message"));
        }
        PlayerLogic::singleton().leaveFailedStation(message);
      });
}

void PlayerLogic::startSiriRadio(int radioMode, const std::string* stationId, const std::string& name,
                                 const Value* tracking) {
  if (stationId == nullptr) {
    stationError();
    return;
  }
  clearQueueAndSave(true);
  prepareForRadio();
  ++stationGeneration_;
  radio_ports::timedToast(kTuningInToast, AppAlertNeutral, 10.0);
  const Value reply{{"stationid", *stationId}};
  stationSuccess(reply, name, radioMode, tracking, [this, radioMode, reply] {
    addNextRadioSongs(Util::isNonEmptyDictionary(nowPlaying_) ? kFirstBatch - 1 : kFirstBatch, true);
    updateRadioHistory(radioMode, reply, Util::checkAndReturnString(Util::get(reply, "stationid")));
    if (radioMode != RadioMode::AutoPlay) {
      radio_ports::timedToast(kEnjoyRadioToast, AppAlertConfirmation, 1.0);
    } else {
      radio_ports::dismissAlert();
    }
  });
}

// ---------------------------------------------------------------- keeping the station

bool PlayerLogic::isValidStation(const Value& reply) {
  const bool valid = stationReplyValid(reply);
  if (!valid) stationError();
  return valid;
}

void PlayerLogic::stationSuccess(const Value& reply, const std::string& name, int radioMode, const Value* tracking,
                                 const std::function<void()>& completion) {
  if (!isValidStation(reply)) {
    // No station runs: the player leaves radio mode rather than topping up from no station.
    if (radioMode != RadioMode::AutoPlay) playerMode_ = 0;
    return;
  }
  endedStationId_.clear();
  radioStation_ = Value{{"stationName", name},
                        {"stationId", Util::checkAndReturnString(Util::get(reply, "stationid"))},
                        {"stationType", getStationType(radioMode)}};
  Value given = tracking != nullptr ? *tracking : Value();
  if (radioMode == RadioMode::AutoPlay && !Util::isNonEmptyDictionary(given)) {
    if (!originalQueue_.empty() && originalQueue_.front() && Util::isNonEmptyDictionary(*originalQueue_.front())) {
      given = Value::object();
      for (const char* key : {"top_src", "bot_src"}) {
        const Value* source = Util::get(*originalQueue_.front(), key);
        if (Util::isNonEmptyDictionary(source)) given[key] = *source;
      }
    }
  }
  updateRadioTopSource(&given);
  storeQueueData();
  if (completion) completion();
}

void PlayerLogic::leaveFailedStation(const std::string& message) {
  playerMode_ = 0;
  stationError(message);
}

void PlayerLogic::stationError(const std::string& message) {
  radio_ports::dismissAlert();
  app_ports::actionAlert(kStationErrorTitle, message.empty() ? std::string(kStationErrorText) : message,
                         Value::array(), AppAlertError);
}

void PlayerLogic::updateRadioTopSource(const Value* tracking) {
  if (tracking == nullptr || !Util::isNonEmptyDictionary(*tracking)) return;
  radioStation_ = Util_n::appendTrackingKeysToOject(&radioStation_, tracking);
  radioStation_ = Util_n::appendStreaminginfoToDict(&radioStation_, &radioStation_);
  radioStation_["isAutoPlayRadio"] = isAutoplay_;
  if (isAutoplay_) radioStation_["top_src"] = Value{{"screen_name", "autoplay"}};
}

// ---------------------------------------------------------------- songs of the station

void PlayerLogic::addNextRadioSongs(unsigned count, bool /*fromStart*/) {
  const std::string stationId = Util::checkAndReturnString(Util::get(radioStation_, "stationId"));
  if (!stationId.empty() && stationId == endedStationId_) return;
  Value params{{"k", std::to_string(static_cast<int>(count))},
               {"stationid", stationId},
               {"type", "scratch"},
               {"t", playerRequestTime(world_)}};
  if (Util::isNonEmptyDictionary(nowPlaying_)) {
    char progress[64];
    std::snprintf(progress, sizeof progress, "%lf", streamer_->getStreamingProgress());
    params["next"] = "1";
    params["songid"] = idOf(nowPlaying_);
    params["progress"] = progress;
    params["playtime"] = SongUtil::getDurationForSong(nowPlaying_);
  }
  askStationForSongs(std::move(params), false);
}

// A reply that brings nothing new (only refused songs, or the song already playing) is asked
// once more: the station's cursor has moved past what it gave. A second such reply ends the
// station: it is asked no more, and the player stops when its queue has played.
void PlayerLogic::askStationForSongs(Value params, bool again) {
  const std::string stationId = params["stationid"].get<std::string>();
  API::GET(
      kGetSong, &params, true,
      [stationId, params, again](const Value& reply) {
        if (!PlayerLogic::exists()) return;
        auto& player = PlayerLogic::singleton();
        // Songs of a station that no longer runs never join the queue of another.
        if (Util::checkAndReturnString(Util::get(player.radioStation(), "stationId")) != stationId) {
          platform::logDebug(kRadioDomain, "a song batch of a station the player has left was dropped");
          return;
        }
        if (player.playerMode() == 0) return;
        const unsigned count = static_cast<unsigned>(std::stoul(Util::checkAndReturnString(Util::get(params, "k"))));
        if (const auto failure = failureOf(reply)) {
          player.stationBatchRefused(stationId, *failure, count);
          return;
        }
        if (player.radioSongFetchSuccess(reply, false)) {
          if (player.remadeStationId_ == stationId) player.remadeStationId_.clear();
          return;
        }
        if (!again) {
          Value retry = params;
          retry["t"] = playerRequestTime(player.world_);
          player.askStationForSongs(std::move(retry), true);
          return;
        }
        player.endStation(stationId, "has no new songs");
      },
      [](const OptionalError& error) {
        // No reply at all (no connection, a timeout): the next advance asks again.
        platform::logWarning(kRadioDomain, "a song batch of the station failed: " +
                                               (error ? error->localizedDescription() : std::string("no reply")));
      });
}

void PlayerLogic::endStation(const std::string& stationId, const std::string& why) {
  endedStationId_ = stationId;
  platform::logWarning(kRadioDomain, "the station \"" +
                                         Util::checkAndReturnString(Util::get(radioStation_, "stationName")) + "\" " +
                                         why + ": it ends after the " + std::to_string(playerQueue_.size()) + " queued");
}

void PlayerLogic::stationBatchRefused(const std::string& stationId, const std::string& message, unsigned count) {
  const std::string name = Util::checkAndReturnString(Util::get(radioStation_, "stationName"));
  platform::logWarning(kRadioDomain, "the station \"" + name + "\" refused a song batch: " + message);
  // A station made again that fails before it gave anything will not come right by more tries.
  if (stationId == remadeStationId_) {
    remadeStationId_.clear();
    endStation(stationId, "cannot go on");
    return;
  }
  makeStationAgain(stationId, count);
}

// The service no longer knows the station (it restarted, or let the station go): the station
// goes on as one of the song playing, under its name, type and tracking.
void PlayerLogic::makeStationAgain(const std::string& stationId, unsigned count) {
  if (remakingStationId_ == stationId) return;  // already on its way for an earlier batch
  if (!Util::isNonEmptyDictionary(nowPlaying_)) {
    endStation(stationId, "cannot be made again without a song playing");
    return;
  }
  remakingStationId_ = stationId;
  Value params = songStationParams(nowPlaying_);
  params["t"] = playerRequestTime(world_);
  if (display_context::disableExplicit()) params["explicit"] = "1";
  params["mode"] = "discover";
  const auto current = [stationId] {
    return PlayerLogic::exists() && PlayerLogic::singleton().playerMode_ == 2 &&
           Util::checkAndReturnString(Util::get(PlayerLogic::singleton().radioStation_, "stationId")) == stationId;
  };
  API::GETURL(
      API::constructApiRequest(kCreateStation, params), nullptr, true, false,
      [stationId, count, current](const Value& reply) {
        if (!PlayerLogic::exists()) return;
        auto& player = PlayerLogic::singleton();
        if (player.remakingStationId_ == stationId) player.remakingStationId_.clear();
        if (!current()) {
          platform::logDebug(kRadioDomain, "a station made again after the player left it was dropped");
          return;
        }
        if (!stationReplyValid(reply)) {
          player.endStation(stationId, "could not be made again: " + failureOf(reply).value_or("no station"));
          return;
        }
        const std::string fresh = Util::checkAndReturnString(Util::get(reply, "stationid"));
        platform::logInfo(kRadioDomain, "the station \"" +
                                            Util::checkAndReturnString(Util::get(player.radioStation_, "stationName")) +
                                            "\" was made again from the song playing");
        player.radioStation_["stationId"] = fresh;
        if (player.radioStation_.contains("bot_src")) {
          player.radioStation_ = Util_n::appendStreaminginfoToDict(&player.radioStation_, &player.radioStation_);
        }
        player.remadeStationId_ = fresh;
        player.storeQueueData();
        player.addNextRadioSongs(count);
      },
      [stationId](const OptionalError& error) {
        if (!PlayerLogic::exists()) return;
        auto& player = PlayerLogic::singleton();
        if (player.remakingStationId_ == stationId) player.remakingStationId_.clear();
        // No reply: the station stays as it is, and the next batch asked for tries again.
        platform::logWarning(kRadioDomain, "the station could not be made again: " +
                                               (error ? error->localizedDescription() : std::string("no reply")));
      });
}

bool PlayerLogic::radioSongFetchSuccess(const Value& reply, bool forAutoplayPreview) {
  if (!forAutoplayPreview && playerMode_ == 0) return false;
  if (!Util::isNonEmptyDictionary(reply)) return false;
  Value songs = Value::array();
  if (const Value* one = Util::get(reply, "song"); Util::isNonEmptyDictionary(one)) {
    songs.push_back(*one);
  } else {
    for (std::size_t i = 0; i < reply.size(); ++i) {
      const Value* entry = Util::get(reply, std::to_string(i));
      if (!Util::isNonEmptyDictionary(entry)) continue;
      if (const Value* song = Util::get(*entry, "song"); Util::isNonEmptyDictionary(song)) songs.push_back(*song);
    }
  }
  QueueList cleaned = getCleanArrayToAdd(songs);
  if (cleaned.empty() || !cleaned.front() || !Util::isNonEmptyDictionary(*cleaned.front())) return false;
  if (Util::isNonEmptyDictionary(nowPlaying_) && idOf(*cleaned.front()) == idOf(nowPlaying_)) {
    cleaned.erase(cleaned.begin());
  }
  if (forAutoplayPreview) {
    autoplayPreviewQueue_ = std::move(cleaned);
    world_.notifications().post(kAutoplayChange);
    return true;
  }
  if (cleaned.empty()) return false;
  Value list = Value::array();
  for (const auto& item : cleaned) list.push_back(*item);
  addToQueue(list, 0, true, QueueThrough::Append);
  return true;
}

// ---------------------------------------------------------------- autoplay

bool PlayerLogic::modeSupportsAutoplay() const {
  if (isOnlyPodcasts_ || playerMode_ == 1 || playerMode_ == 2) return false;
  return !isRepeat_;
}

void PlayerLogic::fetchAutoplayPreview(const std::string* readIds) {
  if (playerMode_ != 0 || isEmpty() || display_context::isInOfflineMode()) return;
  // The ids are read from the queued records where they stand: no copy of the queue is made.
  const std::string queueIds = readIds != nullptr ? *readIds : Util::getContentsStringFromSongs(originalQueue_);
  if (!hasEntityIds(queueIds)) return;
  Value params{{"entity_id", idListText(queueIds)},
               {"entity_type", "queue"},
               {"mode", "discover"},
               {"t", playerRequestTime(world_)}};
  if (display_context::disableExplicit()) params["explicit"] = "1";
  // Only the preview of the newest queue is kept: a reply for an earlier one is dropped.
  const std::uint64_t generation = ++autoplayGeneration_;
  const auto current = [generation] {
    return PlayerLogic::exists() && PlayerLogic::singleton().autoplayGeneration_ == generation;
  };
  API::GETURL(
      API::constructApiRequest(kCreateEntityStation, params), nullptr, true, false,
      [current](const Value& reply) {
        if (!current()) {
          platform::logDebug(kRadioDomain, "the autoplay station of an earlier queue was dropped");
          return;
        }
        auto& player = PlayerLogic::singleton();
        // Autoplay fails silently, and a station the user started meanwhile is not replaced.
        if (player.playerMode() != 0 || !stationReplyValid(reply)) {
          platform::logDebug(kRadioDomain, "autoplay preview station dropped");
          return;
        }
        player.stationSuccess(reply, kAutoplayStationName, RadioMode::AutoPlay, nullptr, [current] {
          auto& p = PlayerLogic::singleton();
          const Value params{{"k", std::to_string(kAutoplayPreviewSize)},
                             {"stationid", Util::checkAndReturnString(Util::get(p.radioStation(), "stationId"))},
                             {"type", "scratch"},
                             {"t", playerRequestTime(p.world_)}};
          API::GET(
              kGetSong, &params, true,
              [current](const Value& songs) {
                if (!current()) {
                  platform::logDebug(kRadioDomain, "the autoplay preview of an earlier queue was dropped");
                  return;
                }
                if (Util::isNonEmptyDictionary(songs)) PlayerLogic::singleton().radioSongFetchSuccess(songs, true);
              },
              [](const OptionalError&) { platform::logDebug(kRadioDomain, "the autoplay preview's songs failed"); });
        });
      },
      [](const OptionalError&) { platform::logDebug(kRadioDomain, "the autoplay preview's station failed"); });
}

void PlayerLogic::playAutoplayTrack(std::size_t index) {
  if (index >= autoplayPreviewQueue_.size()) {
    platform::logDebug(kRadioDomain, "a preview song that is not in the preview was asked for");
    return;
  }
  // The history records what played, as the takeover at the end of the queue does: the songs
  // before the playing one (in the order they played when shuffled), taken before
  // prepareForRadio clears both histories; setNowPlaying adds the song playing now. The
  // upcoming songs and the preview songs before the tapped one never played and stay out.
  const std::size_t before = std::min<std::size_t>(static_cast<std::size_t>(currentIndex_), originalQueue_.size());
  const QueueList played = isShuffle_ ? poppedShuffleHistory_
                                      : QueueList(originalQueue_.begin(), originalQueue_.begin() + static_cast<long>(before));
  Value from = Value::array();
  for (std::size_t i = index; i < autoplayPreviewQueue_.size(); ++i) {
    if (autoplayPreviewQueue_[i]) from.push_back(*autoplayPreviewQueue_[i]);
  }
  prepareForRadio();
  isAutoplay_ = true;
  playerQueue_.clear();
  playbackHistory_ = played;
  addTracks(getCleanArrayToAdd(from), false);
  postQueueChange();
  const std::size_t have = playerQueue_.size();
  setNowPlaying(0, false, static_cast<unsigned>(have < kAutoplayQueueLength ? kAutoplayQueueLength - have : 0));
}

void PlayerLogic::stopAutoplay() {
  replaceQueue(getFullQueue());
  fetchAutoplayPreview();
  if (isVideo(nowPlaying_)) radio_ports::jumpToVideoUI();
}

// The end of the queue with a preview: the preview becomes the upcoming list of the autoplay
// station, which tops it up to 20.
void PlayerLogic::takeOverWithAutoplay() {
  const bool wasShuffle = isShuffle_;
  const QueueList shuffled = poppedShuffleHistory_;
  prepareForRadio();
  isAutoplay_ = true;
  playerQueue_.clear();
  Value preview = Value::array();
  for (const auto& item : autoplayPreviewQueue_) {
    if (item) preview.push_back(*item);
  }
  addTracks(getCleanArrayToAdd(preview), false);
  const std::size_t have = autoplayPreviewQueue_.size();
  const unsigned fetch = static_cast<unsigned>(have < kAutoplayQueueLength ? kAutoplayQueueLength - have : 0);
  autoplayPreviewQueue_.clear();
  if (wasShuffle) {
    playbackHistory_ = shuffled;
  } else {
    playbackHistory_.assign(originalQueue_.begin(), originalQueue_.empty() ? originalQueue_.end() : originalQueue_.end() - 1);
  }
  postQueueChange();
  setNowPlaying(0, false, fetch);
}

}  // namespace melvo

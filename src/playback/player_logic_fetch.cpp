// Fetch and play: an entity known only by its id and type is fetched from the service and its
// items become the queue, starting at the given track; recommendations for a song are appended.
#include <functional>
#include <string>
#include <utility>

#include "analytics/screen_names.h"
#include "content/album_artist_util.h"
#include "content/channel_radio_util.h"
#include "content/media_util.h"
#include "content/module_sections.h"
#include "content/playlist_util.h"
#include "content/show_util.h"
#include "content/song_util.h"
#include "foundation/array_utils.h"
#include "foundation/value_guards.h"
#include "platform/runtime/log.h"
#include "playback/history_object.h"
#include "playback/player_logic.h"
#include "playback/radio_ports.h"
#include "service/api.h"
#include "service/app_data_ports.h"

namespace melvo {
namespace {

// Turns an id and a type into a service request and makes the reply's items the queue. The request
// comes from requestFor, and the reply goes to fetchAndPlaySuccess, which picks out the list,
// finds the start position and calls playSongs with a completion that writes the history entry.
// Recommendations run beside this and are tied to it by shared members: fetchAndPlayGeneration_
// numbers the newest fetch, fetchInFlight_ the unanswered one, queuedFetch_ the last whose list
// could play. To land behind a fetched song they must be asked for after fetchAndPlay, because
// fetchAndAddRecos reads those numbers when called.
constexpr std::string_view kFetchDomain = "playback.fetch";
constexpr const char* kRecommendations = "reco.getreco";

// The method and parameters of a type's request; an empty method for a type that is not fetched.
std::pair<std::string, Value> requestFor(const std::string& id, std::int32_t type, const Value* startTrack,
                                         const Value* tracking) {
  Value params{{"modules", "false"}};
  switch (type) {
    case MediaTypes::Song:
      params["pids"] = id;
      params["api_source_page"] = Util_n::getScreenName(Util_n::currentTrackedScreen().get());
      return {"song.getDetails", params};
    case MediaTypes::Album:
      params["albumid"] = id;
      return {"content.getAlbumDetails", params};
    case MediaTypes::Playlist:
    case MediaTypes::Chart:
      params["listid"] = id;
      return {"playlist.getDetails", params};
    case MediaTypes::Mix:
      params["listid"] = id;
      return {"mix.getDetails", params};
    case MediaTypes::Episode:
      params["episode_id"] = id;
      return {"show.getEpisodeDetails", params};
    // The start track is preferred over the tracking record as the source of the episode and
    // season numbers; with neither, both are sent as 0.
    case MediaTypes::Show: {
      const Value* from = nullptr;
      if (startTrack != nullptr && Util::isNonEmptyDictionary(*startTrack)) {
        from = startTrack;
      } else if (tracking != nullptr && Util::isNonEmptyDictionary(*tracking)) {
        from = tracking;
      }
      // An id such as "123_4" is cut to "123". Without an underscore, find gives npos and substr
      // keeps the whole id.
      params["show_id"] = id.substr(0, id.find('_'));
      params["offset"] = std::to_string(from != nullptr ? EpisodeUtil::getNumberForEpisode(*from) : 0);
      params["n"] = "10";
      params["season_number"] = std::to_string(from != nullptr ? EpisodeUtil::getSeasonNumberForEpisode(*from) : 0);
      return {"show.getAllEpisodes", params};
    }
    case MediaTypes::Channel:
      params["channel_id"] = id;
      return {"channel.getDetails", params};
    case MediaTypes::Video:
      params["video_pid"] = id;
      return {"video.getDetails", params};
    // The empty method is what fetchAndPlay tests for. A type added here needs a case in
    // fetchAndPlaySuccess too, or its reply queues nothing.
    default:
      return {};
  }
}

}  // namespace

// Both pointers may be null and need not outlive the call. An empty id or a type that is not
// fetched returns before the generation is raised, so an earlier fetch still pending keeps its
// right to fill the queue.
void PlayerLogic::fetchAndPlay(const std::string& entityId, std::int32_t type, const Value* startTrack,
                               const Value* tracking) {
  if (entityId.empty()) {
    fetchAndPlayFailure(type);
    return;
  }
  radio_ports::timedToast(kOneMomentToast, AppAlertConfirmation, 10.0);
  auto [method, params] = requestFor(entityId, type, startTrack, tracking);
  if (method.empty()) {
    // The notice with its 10.0 timer was raised before the type was looked at, so this path gives
    // it a short timer instead.
    radio_ports::setAlertTimer(1.0);
    return;
  }
  // Only the newest fetch may replace the queue: a slower earlier reply is dropped.
  const std::uint64_t generation = ++fetchAndPlayGeneration_;
  // Zero stands for no fetch pending. If fetch 4 is unanswered when fetch 5 starts, the reply to 4
  // sees 4 != 5 and returns without touching this value, which by then belongs to 5.
  fetchInFlight_ = generation;
  // Songs parked for the previous fetch would otherwise be added behind this one's queue.
  recosAwaitingFetch_ = Value();
  const Value start = startTrack != nullptr ? *startTrack : Value();
  const Value trackingCopy = tracking != nullptr ? *tracking : Value();
  API::GETURL(
      API::constructApiRequest(method, params), nullptr, true, false,
      [generation, type, start, trackingCopy](const Value& reply) {
        // The handler holds no pointer to the player, which may be gone when the reply comes, and
        // looks it up afresh.
        if (!PlayerLogic::exists()) return;
        auto& player = PlayerLogic::singleton();
        if (generation != player.fetchAndPlayGeneration_) {
          platform::logDebug(kFetchDomain, "a reply overtaken by a newer fetch and play was dropped");
          return;
        }
        player.fetchInFlight_ = 0;
        // Emptied before the list is handed on, so the early return below discards the parked
        // songs rather than leaving them for a later fetch.
        const Value waiting = std::exchange(player.recosAwaitingFetch_, Value());
        if (!player.fetchAndPlaySuccess(reply, type, &start, trackingCopy.is_null() ? nullptr : &trackingCopy)) {
          return;
        }
        // Recorded only after a playable list was handed on. If fetch 7 fails, this stays at an
        // older number, and recommendations asked for with 7 that arrive later are dropped.
        player.queuedFetch_ = generation;
        if (Util::isNonEmptyArray(waiting)) player.addToQueue(waiting);
      },
      [generation, type](const OptionalError&) {
        if (!PlayerLogic::exists()) return;
        auto& player = PlayerLogic::singleton();
        // The error of an overtaken fetch stays silent, and the newer fetch keeps its state and
        // its parked songs.
        if (generation != player.fetchAndPlayGeneration_) return;
        player.fetchInFlight_ = 0;
        player.recosAwaitingFetch_ = Value();
        player.fetchAndPlayFailure(type);
      });
}

// Returns true only if a list with a playable item was handed to playSongs. A reply of the wrong
// shape shows the failure toast and returns false. The completions capture by value, so they stay
// valid however late playSongs runs them.
bool PlayerLogic::fetchAndPlaySuccess(const Value& reply, std::int32_t type, const Value* startTrack,
                                      const Value* tracking) {
  const Value start = startTrack != nullptr ? *startTrack : Value();
  const std::string startId = Util::isNonEmptyDictionary(start) ? MediaUtil_n::idFor(start) : std::string();
  // The start track's index in the list as playSongs passes it on (every non-empty record, with
  // or without an id): the queue is cleaned of records without an id from that list.
  const auto startIn = [&](const Value& list) -> std::int64_t {
    // For the list A, {}, B with B as start track, the empty record is not counted and the result
    // is 1, not 2. A start track that is missing or not found gives 0.
    std::int64_t at = 0;
    for (const Value& item : list) {
      if (!Util::isNonEmptyDictionary(item)) continue;
      if (!startId.empty() && SongUtil::getIdForSong(item) == startId) return at;
      ++at;
    }
    return 0;
  };
  const bool haveTracking = tracking != nullptr && !tracking->is_null();
  const auto fail = [&] {
    fetchAndPlayFailure(type);
    return false;
  };
  // A list in which nothing may play is handed on all the same: the queue keeps what it had and
  // says why (replaceQueue), so it did not become the queue.
  bool queued = true;
  const auto handOn = [&](const Value& list, std::int64_t position, const std::function<void()>& completion) {
    queued = hasPlayableItem(list);
    playSongs(list, position, tracking, completion);
  };
  const auto setEntry = [](const Value& content, int entryType) {
    HistoryObject::getPlayerHistoryObject()->setHistoryObject(&content, entryType);
  };

  switch (type) {
    case MediaTypes::Song: {
      const Value* songs = Util::get(reply, "songs");
      if (!Util::isNonEmptyDictionary(reply) || !Util::isNonEmptyArray(songs)) return fail();
      const Value list = *songs;
      handOn(list, 0, [list, setEntry] {
        // The reply decides the history entry: one song is recorded as itself, several as a queue.
        if (list.size() == 1) {
          setEntry(list.front(), HistoryEntryType::Song);
        } else {
          setEntry(list, HistoryEntryType::Queue);
        }
      });
      break;
    }
    case MediaTypes::Album: {
      const Value songs = Util::isNonEmptyDictionary(reply) ? AlbumUtil::getSongsForAlbum(reply) : Value();
      if (!Util::isNonEmptyArray(songs)) return fail();
      handOn(songs, startIn(songs), [reply, setEntry] { setEntry(reply, HistoryEntryType::Album); });
      break;
    }
    case MediaTypes::Playlist:
    case MediaTypes::Chart:
    case MediaTypes::Mix: {
      const Value songs = Util::isNonEmptyDictionary(reply) ? PlaylistUtil::getSongsForPlaylist(reply) : Value();
      if (!Util::isNonEmptyArray(songs)) return fail();
      const Value trackingCopy = haveTracking ? *tracking : Value();
      handOn(songs, startIn(songs), [reply, trackingCopy] {
        // The kind is read from the reply, not from the requested type, so a chart fetched as a
        // playlist still takes its chart name from the tracking data. The language is applied to
        // any kind.
        const int kind = PlaylistUtil::getPlaylistType(reply);
        auto entry = HistoryObject::getPlayerHistoryObject();
        entry->setHistoryObject(&reply, HistoryObject::getHistoryEntryForPlaylist(kind));
        const Value* chartName = Util::get(trackingCopy, "chart_name");
        if (kind == PlaylistKind::Chart && Util::isNonEmptyString(chartName)) entry->name = chartName->get<std::string>();
        const Value* language = Util::get(trackingCopy, "language");
        if (Util::isNonEmptyString(language)) entry->language = language->get<std::string>();
      });
      break;
    }
    case MediaTypes::Episode: {
      const Value* episodes = Util::get(reply, "episodes");
      if (!Util::isNonEmptyDictionary(reply) || !Util::isNonEmptyArray(episodes) ||
          !Util::isNonEmptyDictionary(episodes->front())) {
        return fail();
      }
      const Value list = *episodes;
      // Shuffle is turned off before the list is handed on, so the episodes are queued with it
      // already off.
      setShuffle(false);
      handOn(list, 0, [list, haveTracking, setEntry] {
        if (haveTracking) setEntry(list.front(), HistoryEntryType::Episode);
      });
      break;
    }
    case MediaTypes::Show: {
      if (!Util::isNonEmptyArray(reply)) return fail();
      setShuffle(false);
      handOn(reply, startIn(reply), [reply, start, haveTracking, setEntry] {
        // The show's entry is built from the start track, since the reply is a bare array of
        // episodes. Without a start track or tracking data the episodes are still handed on, but
        // no entry is written.
        if (!haveTracking || !Util::isNonEmptyDictionary(start)) return;
        Value show = start;
        show["episode_count"] = std::to_string(reply.size());
        setEntry(show, HistoryEntryType::Show);
      });
      break;
    }
    case MediaTypes::Channel: {
      const Value songs = Util::isNonEmptyDictionary(reply) ? ChannelUtil::getTopSongsForChannel(reply) : Value();
      if (!Util::isNonEmptyArray(songs)) return fail();
      handOn(songs, 0, [reply, setEntry] { setEntry(reply, HistoryEntryType::Channel); });
      break;
    }
    case MediaTypes::Video: {
      if (!Util::isNonEmptyDictionary(reply) || !SongUtil::isSongAvailable(reply)) return fail();
      const Value video = reply;
      // The reply is the video record itself, so it is wrapped in a one-item array to pass as a
      // list.
      handOn(Value::array({video}), 0, [video, setEntry] { setEntry(video, HistoryEntryType::Video); });
      break;
    }
    default:
      // Nothing was handed on, so the initial true must not be returned.
      queued = false;
      break;
  }
  radio_ports::dismissAlert();
  return queued;
}

void PlayerLogic::fetchAndPlayFailure(std::int32_t type) {
  std::string text = kFetchFailureToast;
  // The toast text must contain "%@": without it, find returns npos and replace throws
  // std::out_of_range.
  text.replace(text.find("%@"), 2, MediaUtil_n::getMediaTypeString(type));
  radio_ports::timedToast(text, AppAlertError, 2.0);
}

// Depending on when the reply arrives, the songs are parked, appended or dropped. Asked for while
// fetch 7 is pending, they are parked if they come first, appended once 7 has queued a playable
// list, and dropped if 7 failed or fetch 8 has begun.
void PlayerLogic::fetchAndAddRecos(const Value& song) {
  if (!Util::isNonEmptyDictionary(song)) return;
  const Value params{{"pid", SongUtil::getIdForSong(song)}, {"n", "50"}};
  // Asked for together with a fetch and play (a song tapped to play with its radio after it),
  // the recommendations belong behind that fetch's queue: arriving first they wait for it, and
  // they are dropped when it fails or another play has begun since.
  const std::uint64_t play = fetchAndPlayGeneration_;
  // The test against 0 matters while the generation is itself 0: the two would compare equal with
  // no fetch pending.
  const bool followsFetch = fetchInFlight_ != 0 && fetchInFlight_ == play;
  API::GETURL(
      API::constructApiRequest(kRecommendations, params), nullptr, true, false,
      [play, followsFetch](const Value& reply) {
        if (!PlayerLogic::exists() || !Util::isNonEmptyArray(reply)) return;
        auto& player = PlayerLogic::singleton();
        if (play != player.fetchAndPlayGeneration_) {
          platform::logDebug(kFetchDomain, "recommendations for a play overtaken by another were dropped");
          return;
        }
        Value songs = reply;
        ArrayUtils::shuffle(songs);
        if (followsFetch && player.fetchInFlight_ == play) {
          // The member is null after fetchAndPlay resets it, so the array is made on first use.
          // Further replies for the same fetch are added to it rather than replacing it.
          if (!player.recosAwaitingFetch_.is_array()) player.recosAwaitingFetch_ = Value::array();
          for (Value& s : songs) player.recosAwaitingFetch_.push_back(std::move(s));
          return;
        }
        // Applies only to requests made during a fetch. Others have no fetch to wait for and go to
        // the current queue.
        if (followsFetch && player.queuedFetch_ != play) {
          platform::logDebug(kFetchDomain, "recommendations for an item that did not play were dropped");
          return;
        }
        player.addToQueue(songs);
      },
      [](const OptionalError&) { platform::logDebug(kFetchDomain, "recommendations failed"); });
}

}  // namespace melvo

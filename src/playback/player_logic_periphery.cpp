// Keeping queued songs current (rights, media addresses, video fields, whole records), the
// partner clips of the now-playing song and the queue previews.
#include <exception>
#include <set>

#include "content/media_util.h"
#include "content/module_sections.h"
#include "content/song_param_batches.h"
#include "content/song_util.h"
#include "content/video_data.h"
#include "content/video_refreshers.h"
#include "foundation/ciphers.h"
#include "foundation/value_guards.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/liveness.h"
#include "platform/runtime/log.h"
#include "platform/runtime/world.h"
#include "playback/melvo_streamer.h"
#include "playback/playback_ports.h"
#include "playback/player_logic.h"
#include "service/api.h"
#include "service/api_url.h"
#include "service/user_data.h"

namespace melvo {
namespace {

constexpr std::string_view kPeripheryDomain = "playback.queue_refresh";

constexpr const char* kPartnerClipMethod = "thirdPartyVideo.getUGC";
constexpr const char* kPartnerClipsKey = "third_party_videos";
constexpr const char* kPartnerExtraKey = "extra_data";
constexpr const char* kEncryptedMediaUrlKey = "encrypted_media_url";
constexpr const char* kEncryptedMediaUrlAnswer = "more_info.encrypted_media_url";
// A failed item waits no longer than this for its new address (shown as loading): a service
// that does not answer at all must not hold the failure's alert for the request's usual minute.
constexpr double kAddressRefreshTimeoutSeconds = 10;

std::string songIdOf(const Value& item) { return MediaUtil_n::idFor(item); }

// The entry of the update map for this item; nullptr when there is none.
const Value* updateFor(const Value& updates, const Value& item) {
  if (!Util::isNonEmptyDictionary(item)) return nullptr;
  const std::string id = songIdOf(item);
  return id.empty() ? nullptr : Util::get(updates, id);
}

// A whole new record in place of `old`: the launch data's song version and `old`'s position.
Value refreshedRecord(const Value& update, const Value& old) {
  Value record = update;
  if (!record.is_object()) return old;
  const Value& version = UserData::singleton().song_version();
  if (Util::isNonEmptyString(version)) record[PlayerLogic::kSongObjectVersionKey] = version;
  if (old.contains(PlayerLogic::kOriginalIndexKey)) {
    record[PlayerLogic::kOriginalIndexKey] = PlayerLogic::getOriginalIndex(&old);
  }
  return record;
}

Value withMediaUrl(const Value& update, const Value& old) {
  Value record = old;
  Value moreInfo = SongUtil::getMoreInfo(old);
  const Value* url = Util::get(update, kEncryptedMediaUrlAnswer);
  if (url != nullptr && !url->is_null()) {
    moreInfo[kEncryptedMediaUrlKey] = *url;
  } else {
    moreInfo.erase(kEncryptedMediaUrlKey);
  }
  record["more_info"] = std::move(moreInfo);
  return record;
}

Value withVideoFields(const Value& update, const Value& old) {
  Value record = old;
  applyVideoFieldsToSong(record, update, VideoFields::All);
  return record;
}

}  // namespace

// ---------------------------------------------------------------- refreshing queued copies

template <class Build>
void PlayerLogic::refreshQueuedCopies(const Value& updates, const Build& build) {
  if (!Util::isNonEmptyDictionary(updates)) return;
  {
    std::lock_guard lock(refreshLock_);
    beforeWritingRecords();  // the records are written in place
    // A record shared by both lists is written once; every list keeps its order and length.
    std::set<const Value*> done;
    for (QueueList* list : {&originalQueue_, &playerQueue_, &poppedShuffleHistory_, &playbackHistory_}) {
      for (const QueueItem& item : *list) {
        if (!item || !done.insert(item.get()).second) continue;
        const Value* update = updateFor(updates, *item);
        if (update == nullptr) continue;
        try {
          *item = build(*update, *item);
        } catch (const std::exception& error) {
          platform::logDebug(kPeripheryDomain, std::string("queued copy not refreshed: ") + error.what());
        }
      }
    }
    if (const Value* update = updateFor(updates, nowPlaying_)) {
      try {
        nowPlaying_ = build(*update, nowPlaying_);
      } catch (const std::exception& error) {
        platform::logDebug(kPeripheryDomain, std::string("playing item not refreshed: ") + error.what());
      }
    }
  }
  storeQueueData();
}

void PlayerLogic::updateMediaURLInPlayerQueue(const Value& updates) { refreshQueuedCopies(updates, withMediaUrl); }

// ---------------------------------------------------------------- an item whose address failed

bool PlayerLogic::handleStreamerItemFailed(const platform::MediaError&) {
  // A queued record is a copy taken when it was queued, stored or saved: its stream address may
  // have changed since (a service on another address, a signed address that expired). A load
  // that already used a fresh address fails as it stands.
  const std::string id = songIdOf(nowPlaying_);
  const std::uint64_t load = streamer_->loadCount();
  // A video's stream address is not a field of the song record this asks for.
  if (id.empty() || id != streamer_->getCurrentPid() || streamer_->isLocalItem() ||
      MediaUtil_n::mediaType(nowPlaying_) == MediaTypes::Video ||
      load == refreshedLoad_) {
    return false;
  }
  const std::string address =
      Util::decryptMediaUrl(SongUtil::getEncryptedMediaUrlForSong(nowPlaying_)).value_or(std::string());
  // Whether the queue still waits on that load's failure.
  const auto current = [id, load] {
    return PlayerLogic::exists() && PlayerLogic::singleton().streamer_->loadCount() == load &&
           songIdOf(PlayerLogic::singleton().nowPlaying_) == id;
  };
  const Value params{{song_param_batches::kFieldsParam, kEncryptedMediaUrlAnswer}, {song_param_batches::kPidsParam, id}};
  API::GETURL(
      Util::constructApiRequest(song_param_batches::kMethod, params), nullptr, true, false, kResponseContentTypeJSON,
      kAddressRefreshTimeoutSeconds,
      [id, address, current](const Value& reply) {
        if (!current()) return;
        PlayerLogic& player = PlayerLogic::singleton();
        const Value* entry = Util::get(reply, id);
        const Value* fresh = entry != nullptr ? Util::get(*entry, kEncryptedMediaUrlAnswer) : nullptr;
        const std::string freshAddress = Util::isNonEmptyString(fresh)
                                             ? Util::decryptMediaUrl(fresh->get<std::string>()).value_or(std::string())
                                             : std::string();
        if (freshAddress.empty() || freshAddress == address) {
          platform::logDebug(kPeripheryDomain, "no other stream address for the failed item");
          player.streamer_->reportHeldFailure();
          return;
        }
        player.updateMediaURLInPlayerQueue(Value{{id, {{kEncryptedMediaUrlAnswer, *fresh}}}});
        player.play();
        player.refreshedLoad_ = player.streamer_->loadCount();
      },
      [current](const OptionalError&) {
        if (current()) PlayerLogic::singleton().streamer_->reportHeldFailure();
      });
  return true;
}

void PlayerLogic::updateShortiInPlayerQueue(const Value& updates) { refreshQueuedCopies(updates, withVideoFields); }

void PlayerLogic::updatePlayerQueueSongs(const Value& updates) { refreshQueuedCopies(updates, refreshedRecord); }

Value PlayerLogic::updateSingleSongInPlayerQueue(const Value& song) {
  Value result;
  {
    std::lock_guard lock(refreshLock_);
    if (!Util::isNonEmptyDictionary(nowPlaying_)) return Value();
    if (Util::isNonEmptyDictionary(song) && songIdOf(song) == songIdOf(nowPlaying_)) {
      nowPlaying_ = refreshedRecord(song, nowPlaying_);
    }
    result = nowPlaying_;
  }
  storeQueueData();
  return result;
}

void PlayerLogic::songRightsChanged(int kind, const std::string& songId, bool deleteCachedObj,
                                    const Value& newCacheRights) {
  const bool remove = kind != 0 && deleteCachedObj;
  bool matched = false;
  bool restart = false;
  {
    std::lock_guard lock(refreshLock_);
    beforeWritingRecords();  // the records are written in place
    const auto walk = [&](QueueList& list) {
      bool any = false;
      QueueList kept;
      for (const QueueItem& item : list) {
        if (!item || SongUtil::getIdForSong(*item) != songId) {
          kept.push_back(item);
          continue;
        }
        any = true;
        if (remove) continue;
        try {
          SongUtil::updateRightsObject(newCacheRights, *item);
        } catch (const std::exception& error) {
          platform::logDebug(kPeripheryDomain, std::string("rights not written: ") + error.what());
        }
        kept.push_back(item);
      }
      list = std::move(kept);
      return any;
    };
    const QueueItem playingEntry =
        currentIndex_ < originalQueue_.size() ? originalQueue_[static_cast<std::size_t>(currentIndex_)] : nullptr;
    if (!songId.empty()) matched = walk(originalQueue_);
    if (matched) {
      walk(playerQueue_);
      walk(poppedShuffleHistory_);
      walk(playbackHistory_);
      if (remove) {
        // The remaining items are numbered by their places again, and the playing item's entry
        // keeps being the current one.
        currentIndex_ = 0;
        for (std::size_t i = 0; i < originalQueue_.size(); ++i) {
          (*originalQueue_[i])[kOriginalIndexKey] = i;
          if (originalQueue_[i] == playingEntry) currentIndex_ = i;
        }
      }
    }
    if (Util::isNonEmptyDictionary(nowPlaying_) && !songId.empty() && songIdOf(nowPlaying_) == songId) {
      if (remove) {
        restart = true;
      } else {
        try {
          SongUtil::updateRightsObject(newCacheRights, nowPlaying_);
        } catch (const std::exception& error) {
          platform::logDebug(kPeripheryDomain, std::string("rights not written: ") + error.what());
        }
      }
    }
  }
  if (restart) {
    // The queue starts again from its first remaining item; with none left it is cleared
    // rather than asked to play nothing.
    const Value remaining = getFullQueue();
    if (remaining.empty()) {
      clearQueueAndSave(false);
    } else {
      replaceQueue(remaining);
    }
    return;
  }
  if (matched) storeQueueData();
}

// ---------------------------------------------------------------- partner clips

// The serial queue the partner clip requests and replies follow each other on. Its tasks hold
// no reference to the play queue: what they change is handed to the main loop, where the play
// queue of the live World is looked up.
struct PlayerLogic::PartnerClipFetcher {
  std::shared_ptr<platform::DispatchQueue> queue = platform::DispatchQueue::serial(kSynchronizationQueueLabel);
  ~PartnerClipFetcher() {
    liveness.end();
    queue.reset();
  }
  platform::Liveness liveness;
};

namespace {

void onLivePlayer(const platform::Liveness::Watch& alive, std::function<void(PlayerLogic&)> action) {
  platform::DispatchQueue::main().async([alive, action = std::move(action)] {
    if (alive.alive() && PlayerLogic::exists()) action(PlayerLogic::singleton());
  });
}

}  // namespace

void PlayerLogic::handleThirdPartyShortie(const Value& song) {
  if (!partnerClips_) partnerClips_ = std::make_shared<PartnerClipFetcher>();
  auto queue = partnerClips_->queue;
  auto alive = partnerClips_->liveness.watch();
  const Value playing = nowPlaying_;
  queue->async([queue, alive, song, playing] {
    if (!alive.alive()) return;
    const std::string playingId = songIdOf(playing);
    if (!Util::isNonEmptyDictionary(song) || MediaUtil_n::mediaType(playing) != MediaTypes::Song ||
        !MediaUtil_n::isThirdPartyVideosAvailable(playing) || playingId.empty()) {
      onLivePlayer(alive, [](PlayerLogic& p) { p.resetThirdPartyShortieData(); });
      return;
    }
    Value params = Value::object();
    params["pid"] = playingId;
    const Value shortie = MediaUtil_n::getShortieData(song);
    for (const char* key : {"video_id", "partner_id"}) {
      if (const Value* v = Util::get(shortie, key); Util::isNonEmptyString(v)) params[key] = *v;
    }
    // Sent from the main loop, which owns the request layer; the replies come back here in order.
    platform::DispatchQueue::main().async([queue, alive, song, params] {
      if (!alive.alive()) return;
      API::GET(
          kPartnerClipMethod, &params, true,
          [queue, alive, song](const Value& reply) {
            queue->async([alive, song, reply] {
              if (!alive.alive()) return;
              // Only the reply's shape is judged here; the song it belongs to is checked on the
              // main loop, where the now-playing item lives.
              if (!Util::isNonEmptyDictionary(reply)) {
                onLivePlayer(alive, [](PlayerLogic& p) { p.resetThirdPartyShortieData(); });
                return;
              }
              const Value* clips = Util::get(reply, kPartnerClipsKey);
              const Value* extra = Util::get(reply, kPartnerExtraKey);
              std::optional<Value> clipList;
              std::optional<Value> extraData;
              if (clips != nullptr) clipList = clips->is_array() ? *clips : Value::array();
              if (extra != nullptr) extraData = extra->is_object() ? *extra : Value::object();
              onLivePlayer(alive, [song, clipList, extraData](PlayerLogic& p) {
                p.applyPartnerClips(song, clipList ? &*clipList : nullptr, extraData ? &*extraData : nullptr);
              });
            });
          },
          [queue, alive](const OptionalError&) {
            queue->async([alive] {
              if (alive.alive()) onLivePlayer(alive, [](PlayerLogic& p) { p.resetThirdPartyShortieData(); });
            });
          });
    });
  });
}

void PlayerLogic::applyPartnerClips(const Value& song, const Value* clips, const Value* extraData) {
  const std::string id = songIdOf(song);
  if (id.empty() || id != songIdOf(nowPlaying_)) {
    // The song changed while the clips were asked for.
    resetThirdPartyShortieData();
    return;
  }
  if (clips != nullptr) {
    thirdPartyVideosList_ = Value::object();
    thirdPartyVideosList_[id] = *clips;
    streamer_->playThirdPartyVideo(*clips, song);
  }
  if (extraData != nullptr) {
    partnerVideoExtraData_ = Value::object();
    partnerVideoExtraData_[id] = *extraData;
  }
  playback_ports::updateHeader(partnerVideoExtraData_);
  playback_ports::updateWatermark();
}

void PlayerLogic::resetThirdPartyShortieData() {
  thirdPartyVideosList_ = Value::object();
  partnerVideoExtraData_ = Value::object();
}

void PlayerLogic::flushPartnerClips() {
  if (partnerClips_) partnerClips_->queue->sync([] {});
}

Value PlayerLogic::getThirdPartyVideosList() const {
  const Value* entry = Util::get(thirdPartyVideosList_, songIdOf(nowPlaying_));
  return (entry != nullptr && entry->is_array()) ? *entry : Value::array();
}

// ---------------------------------------------------------------- previews

std::string PlayerLogic::getPreview(const Value& items, bool inReverse) {
  if (!items.is_array() || items.empty()) return "";
  std::string text;
  const std::size_t count = items.size();
  for (std::size_t n = 0; n < count && n < 3; ++n) {
    const Value& item = items[inReverse ? count - 1 - n : n];
    if (n > 0) text += ", ";
    text += MediaUtil_n::titleFor(item);
    if (n == 2) text += "...";
  }
  return text;
}

}  // namespace melvo

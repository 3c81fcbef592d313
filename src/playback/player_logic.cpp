/*
 * Keeps the play queue: originalQueue_ holds the songs in unshuffled order, playerQueue_ the
 * upcoming ones, and nowPlaying_ the current record. Both lists point at the same shared records,
 * each stamped with its place in originalQueue_, which is how an upcoming row is found in the
 * unshuffled order. A new list goes through cleaning and the duplicate question, is added to the
 * lists, announced with kQueueChange and then stored; replacing the queue clears it first. Stored
 * snapshots share the records with a background archiver, so code that writes into a queued record
 * has to call beforeWriting or beforeWritingRecords first.
 */
#include "playback/player_logic.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <set>

#include "analytics/media_events.h"
#include "analytics/tracking_dict.h"
#include "content/media_util.h"
#include "content/module_sections.h"
#include "content/playlist_util.h"
#include "content/record_reading.h"
#include "content/song_util.h"
#include "foundation/array_utils.h"
#include "foundation/disk_cache.h"
#include "foundation/song_list.h"
#include "foundation/value_guards.h"
#include "foundation/value_releaser.h"
#include "foundation/view_type.h"
#include "platform/runtime/json_reader.h"
#include "platform/runtime/log.h"
#include "platform/runtime/notification_center.h"
#include "platform/runtime/world.h"
#include "platform/storage/user_defaults.h"
#include "platform/ui/index_path.h"
#include "platform/ui/table_view.h"
#include "playback/melvo_streamer.h"
#include "playback/playback_ports.h"
#include "playback/queue_history_manager.h"
#include "playback/stored_queue.h"
#include "playback/streamer_audio_session.h"
#include "service/app_data_ports.h"
#include "service/user_data.h"

namespace melvo {
namespace {

constexpr std::string_view kDomain = "playback.queue";

std::string idOf(const Value& item) { return MediaUtil_n::idFor(item); }
// A missing item gives an empty id, so list walks need no null check of their own.
std::string idOf(const QueueItem& item) { return item ? MediaUtil_n::idFor(*item) : std::string(); }

bool isNonEmptyItem(const QueueItem& item) { return item && Util::isNonEmptyDictionary(*item); }

// Episodes are mode 1 and videos mode 2; songs and every other type fall to 0, which is also the
// value clearQueueAndSave sets.
int contentModeFor(const Value& item) {
  const int type = MediaUtil_n::mediaType(item);
  if (type == MediaTypes::Episode) return 1;
  if (type == MediaTypes::Video) return 2;
  return 0;
}

// Fills in the first "%@" and leaves a pattern without one unchanged, so a label that takes no
// word can pass through here too.
std::string formatted(const char* pattern, const std::string& word) {
  std::string text = pattern;
  const auto at = text.find("%@");
  if (at != std::string::npos) text.replace(at, 2, word);
  return text;
}

// Runs `action` on the live play queue of the current World, when there still is one (dialog
// actions may come after a restart of the World in tests and hosts).
void withPlayer(const std::function<void(PlayerLogic&)>& action) {
  if (PlayerLogic::exists()) action(PlayerLogic::singleton());
}

}  // namespace

PlayerLogic::PlayerLogic(platform::World& world) : world_(world) {
  // The streamer belongs to the World; this is a plain pointer to it. It is set first because the
  // queue code, storeQueueData among it, uses it without a null check.
  streamer_ = &world.service<MelvoStreamer>();
  // The saved queue is restored before the observers are added, so a status change finds the
  // restored state and not an empty queue.
  getStoredQueueData();
  addStatusObservers();
  // The lock screen's commands and the session's notifications are answered from the start.
  world.service<StreamerAudioSession>();
}

PlayerLogic::~PlayerLogic() = default;

PlayerLogic& PlayerLogic::singleton() { return platform::World::current().service<PlayerLogic>(); }

bool PlayerLogic::exists() {
  // Looks the player up with find and tests for null, so callers such as withPlayer can ask
  // without going through singleton().
  return platform::World::exists() && platform::World::current().find<PlayerLogic>() != nullptr;
}

MelvoStreamer& PlayerLogic::streamer() { return *streamer_; }

// ---------------------------------------------------------------- accessors

bool PlayerLogic::isEmpty() const { return playerQueue_.empty() && !Util::isNonEmptyDictionary(nowPlaying_); }

// Copies every record, so changing the result does not touch the queue. A missing item becomes a
// null value and the positions still match the list; on a long queue the copy is costly.
Value PlayerLogic::listValue(const QueueList& list) const {
  Value array = Value::array();
  for (const auto& item : list) array.push_back(item ? *item : Value());
  return array;
}

Value PlayerLogic::getFullQueue() const { return listValue(originalQueue_); }
Value PlayerLogic::getCurrentQueue() const { return listValue(playerQueue_); }

std::int64_t PlayerLogic::getOriginalIndex(const Value* item) {
  // The answer -1 means there is no record to read; moveTrack relies on it and tests for a
  // negative index before using the number.
  if (!Util::isNonEmptyDictionary(item)) return -1;
  return Util_n::intFrom(Util::get(item, kOriginalIndexKey));
}

QueueItem PlayerLogic::getPlayerQueueTrack(std::size_t index) const {
  // An index past the end gives a null item, so the caller has to test the result before reading
  // it.
  return index < playerQueue_.size() ? playerQueue_[index] : nullptr;
}

QueueItem PlayerLogic::getAutoplayPreviewTrack(std::size_t index) const {
  return index < autoplayPreviewQueue_.size() ? autoplayPreviewQueue_[index] : nullptr;
}

Value PlayerLogic::getThirdPartyVideosExtraData() const {
  const Value* entry = Util::get(partnerVideoExtraData_, idOf(nowPlaying_));
  // Falls back to an empty object when there is no entry for the playing item, so callers can look
  // up keys without testing for null.
  return (entry != nullptr && entry->is_object()) ? *entry : Value::object();
}

void PlayerLogic::updateOnlyPodcasts(const QueueList& list) { isOnlyPodcasts_ = holdsOnlyPodcasts(list); }

// True when nothing in the list is a song or a video. An empty list therefore counts as true, and
// a missing item has type 0 and does not make it false.
bool PlayerLogic::holdsOnlyPodcasts(const QueueList& list) {
  return std::none_of(list.begin(), list.end(), [](const QueueItem& item) {
    const int type = item ? MediaUtil_n::mediaType(*item) : 0;
    return type == MediaTypes::Song || type == MediaTypes::Video;
  });
}

void PlayerLogic::postQueueChange() {
  // Selected ids that have left the queue are dropped before the notification, so observers that
  // redraw the list read a selection that matches it.
  forgetChosenOutsideQueue();
  world_.notifications().post(kQueueChange);
}

// ---------------------------------------------------------------- the stored queue

void PlayerLogic::beforeWritingRecords() { stored_queue::awaitArchives(); }

// A record that no one else holds is in no stored snapshot waiting for its archive; any other
// waits until none is.
void PlayerLogic::beforeWriting(const QueueItem& item) {
  stored_queue::awaitArchivesOf(item);
  // The kept id is dropped too, since the write that follows may change the record it was computed
  // from; the next duplicate check computes it again.
  queuedIds_.forget(item.get());
}

void PlayerLogic::storeQueueData() {
  // The nine keys go out in one write: after a kill the file holds this state or the one before,
  // never upcoming songs that the full queue lacks. The lists go as lists of the shared records,
  // archived off this thread.
  stored_queue::Snapshot snapshot;
  // These copies are lists of pointers, so taking a snapshot is cheap even for a long queue. The
  // price is that the records stay shared with the archiver until it is done with them.
  snapshot.originalQueue = originalQueue_;
  snapshot.playerQueue = playerQueue_;
  snapshot.poppedShuffleHistory = poppedShuffleHistory_;
  snapshot.playbackHistory = playbackHistory_;
  snapshot.nowPlaying = nowPlaying_;
  snapshot.playerMode = playerMode_;
  // While an ad plays, the streamer's progress would be the ad's and not the song's, so the field
  // keeps its default. When the streamer is stopping, the last known progress is taken instead of
  // the live one.
  if (!streamer_->audioAdPlaying && !streamer_->videoAdPlaying) {
    snapshot.trackProgress =
        streamer_->isStopping() ? streamer_->getLastStreamerProgress() : streamer_->getStreamingProgress();
  }
  snapshot.radioStation = radioStation_;
  snapshot.isAutoplay = isAutoplay_;
  stored_queue::save(std::move(snapshot));
}

void PlayerLogic::getStoredQueueData() {
  stored_queue::Restored restored = stored_queue::restore();
  originalQueue_ = std::move(restored.originalQueue);
  updateOnlyPodcasts(originalQueue_);
  playerQueue_ = std::move(restored.playerQueue);
  nowPlaying_ = std::move(restored.nowPlaying);
  currentIndex_ = restored.currentIndex;
  // The content mode is not among the restored fields; it is worked out again from the playing
  // record, and stays as it was when there is none.
  if (Util::isNonEmptyDictionary(nowPlaying_)) playerContentMode_ = contentModeFor(nowPlaying_);
  poppedShuffleHistory_ = std::move(restored.poppedShuffleHistory);
  playbackHistory_ = std::move(restored.playbackHistory);
  playerMode_ = restored.playerMode;
  if (restored.radioStation) radioStation_ = std::move(*restored.radioStation);
  isAutoplay_ = restored.isAutoplay;
  // Loop and shuffle live in the user defaults under their own keys, apart from the stored queue.
  setInitialStates();
}

void PlayerLogic::setInitialStates() {
  auto& defaults = platform::UserDefaults::standard();
  if (const auto loop = defaults.get(kLoopStateDefault); loop && loop->is_string()) {
    const std::string state = loop->get<std::string>();
    // State "1" repeats the queue, "2" sets both flags, and any other string clears both. With no
    // stored string the flags keep their present values.
    isRepeat_ = state == "1" || state == "2";
    isRepeatSingle_ = state == "2";
  }
  if (const auto shuffle = defaults.get(kShuffleStateDefault); shuffle && shuffle->is_string()) {
    isShuffle_ = foundation_detail::flagFrom(*shuffle);
  }
}

void PlayerLogic::resetQueueData() {
  // Both lists are counted, though in a plain queue they share records: 300 songs present in both
  // count as 600 towards the limit.
  if (originalQueue_.size() + playerQueue_.size() >= kQueueReleasedApart) {
    // A long queue's records (20,000 songs: hundreds of MB of values) are let go of away from
    // the main thread; the lists are empty here at once.
    releaseApart(std::make_shared<const std::array<QueueList, 4>>(std::array<QueueList, 4>{
        std::move(originalQueue_), std::move(playerQueue_), std::move(poppedShuffleHistory_),
        std::move(playbackHistory_)}));
  }
  // The clears are needed on both paths: a short queue is released right here, and a list that was
  // moved from is only certain to be empty after clear().
  originalQueue_.clear();
  playerQueue_.clear();
  poppedShuffleHistory_.clear();
  playbackHistory_.clear();
  autoplayPreviewQueue_.clear();
  currentIndex_ = 0;
  playback_ports::endBulkEditingViaCancel(true);
}

// ---------------------------------------------------------------- replacing and clearing

void PlayerLogic::playSongs(Value songs, std::int64_t position, const Value* tracking,
                            const std::function<void()>& completion) {
  // The songs handed over are moved into the list and given the tracking keys in place: a long
  // album is not copied song by song.
  const Value keys = Util_n::appendTrackingKeysToOject(nullptr, tracking);
  // Entries that are not records are left out. The list was taken by value, so stamping the keys
  // and moving the songs out does not disturb the caller's own copy.
  Value list = Value::array();
  if (songs.is_array()) {
    for (Value& song : songs) {
      if (!Util::isNonEmptyDictionary(song)) continue;
      if (keys.is_object()) {
        for (const auto& [key, source] : keys.items()) song[key] = source;
      }
      list.push_back(std::move(song));
    }
  }
  // A negative position starts at the first song.
  replaceQueue(list, position < 0 ? 0 : static_cast<std::uint64_t>(position), nullptr);
  if (completion) completion();
}

void PlayerLogic::replaceQueue(const Value& list) { replaceQueue(list, 0, nullptr); }

bool PlayerLogic::hasPlayableItem(const Value& list) {
  return Util::isNonEmptyArray(list) &&
         std::any_of(list.begin(), list.end(), [](const Value& item) { return SongUtil::isSongAvailableForPlay(item); });
}

// The present queue is cleared only once the list is known to hold something playable; otherwise
// it plays on and the unavailable dialog is shown. With a handler the caller fills the emptied
// queue itself, on true; without one the list is appended here.
void PlayerLogic::replaceQueue(const Value& list, std::uint64_t startAt, std::function<void(bool)> handler) {
  if (hasPlayableItem(list)) {
    clearQueueAndSave(true);
    if (handler) {
      handler(true);
    } else {
      addToQueue(list, startAt, false, QueueThrough::Append);
    }
    return;
  }
  Value shown;
  const int screen = view_type::current();
  // On these pages the dialog should speak of the album or playlist as a whole, so the page's own
  // record is preferred. Without one, the first item of the list stands for it.
  if (screen == ViewType::AlbumPage || screen == ViewType::PlaylistPage || screen == ViewType::MixPage ||
      screen == ViewType::HistoryMixPage) {
    Value details = playback_ports::currentMediaDetails();
    if (Util::isNonEmptyDictionary(details)) shown = std::move(details);
  }
  if (shown.is_null() && Util::isNonEmptyArray(list)) shown = list.front();
  playback_ports::showUnavailableModal(shown);
  if (handler) handler(false);
}

// Returns 0 both for a match at the front and for no match, so the result works as a place to
// start from but does not tell whether the song is there.
std::size_t PlayerLogic::findIndex(const std::string& songId, const QueueList& list) {
  if (songId.empty()) return 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i] && SongUtil::getIdForSong(*list[i]) == songId) return i;
  }
  return 0;
}

// The order matters. The history entry is described from the old queue, and the unload event reads
// the streamer while it still has the media, so both come before stopPlayback and resetQueueData.
// The notifications go out once the fields are reset, so observers see an empty player, and the
// empty state is stored last.
void PlayerLogic::clearQueueAndSave(bool save) {
  ++queueEdits_;
  playback_ports::removePlayAndAddToQueue();
  if (save) {
    if (playerMode_ == 2) {
      // Mode 2 is radio, which has its own history entry; the other modes share queueobj_. An
      // entry without a name is not written in either case.
      if (radioQueueObj_ && !radioQueueObj_->name.empty()) QueueHistoryManager::getSingleton().storeToDB(radioQueueObj_);
    } else {
      // An entry no play path has filled since the last clear describes nothing: the queue
      // is described from its own songs, as when there is no entry at all.
      if (!queueobj_ || queueobj_->type == 0) {
        if (!queueobj_) queueobj_ = HistoryObject::make();
        // The entry's id is derived from the songs of the full queue, which is why this has to run
        // before the lists are emptied.
        const Value id(Util::getUniqueHistoryIdFromSongs(getFullQueue()));
        queueobj_->setHistoryObject(&id, HistoryEntryType::Queue);
      }
      if (!isEmpty() && !queueobj_->name.empty()) QueueHistoryManager::getSingleton().storeToDB(queueobj_);
    }
  }
  if (streamer_->isPlaying() || streamer_->isWaiting()) {
    const Value data = streamer_->getPlayingMediaEventData();
    media_events::logEvent(kMediaUnloadEvent, &data);
  }
  stopPlayback();
  playerMode_ = 0;
  playerContentMode_ = 0;
  isAutoplay_ = false;
  resetQueueData();
  nowPlaying_ = Value::object();
  ++nowPlayingChanges_;
  // Fresh objects are made instead of resetting the old ones, so an entry just handed to the
  // history database is not altered by the resets below.
  queueobj_ = HistoryObject::make();
  radioQueueObj_ = HistoryObject::make();
  queueobj_->resetPlayerQueueObject();
  radioQueueObj_->resetPlayerRadioObject();
  // Nothing plays any more: the lock screen and the desktop's controls show nothing.
  streamer_->clearNowPlayingInfo();
  auto& center = world_.notifications();
  center.post(kTrackChange);
  center.post(kClearPlayer, this);
  center.post(kNowPlayingChange);
  storeQueueData();
}

void PlayerLogic::updateRadioHistory(int radioMode, const Value& seed, const std::string& /*stationId*/) {
  if (radioQueueObj_ && !radioQueueObj_->name.empty()) {
    QueueHistoryManager::getSingleton().storeToDB(radioQueueObj_);
  } else {
    radioQueueObj_ = HistoryObject::make();
  }
  radioQueueObj_->setRadioObject(&seed, radioMode);
}

// ---------------------------------------------------------------- adding

void PlayerLogic::addToQueue(const Value& list, int through, std::function<void()> completion) {
  addToQueue(list, 0, false, through, std::move(completion));
}

void PlayerLogic::addToQueue(const Value& list, std::uint64_t jumpTo, bool ignoringDuplicates, int through,
                             std::function<void()> completion) {
  // Counted before the list is examined, so the number also rises when nothing ends up being
  // added.
  ++queueEdits_;
  QueueList cleaned = getCleanArrayToAdd(list);
  // With nothing playable left, the queue is neither stored nor announced, and completion is not
  // called.
  if (cleaned.empty()) return;
  const std::uint64_t givenJump = jumpTo;
  const std::size_t givenCount = list.is_array() ? list.size() : 0;
  // Cleaning shifts positions, so the start song is looked up again by id. Given A, B, C, D with B
  // unavailable and jumpTo 2, the cleaned list is A, C, D and C is found at 1. If the start song
  // itself was dropped, findIndex gives 0 and the first remaining song is used.
  if (cleaned.size() < givenCount) {
    jumpTo = jumpTo < givenCount ? findIndex(idOf(list[static_cast<std::size_t>(jumpTo)]), cleaned) : 0;
  }
  if (!ignoringDuplicates) {
    const auto dupes = checkForDuplicates(list);
    if (!dupes.empty()) {
      // The dialog adds the given list again, so it keeps the index into that list.
      showDuplicateAlert(list, dupes, givenJump, through);
      return;
    }
  }
  addCleanedToQueue(std::move(cleaned), jumpTo, givenCount, through, std::move(completion));
}

void PlayerLogic::addCleanedToQueue(QueueList cleaned, std::uint64_t jumpTo, std::size_t givenCount, int through,
                                    std::function<void()> completion, const PreparedList* prepared) {
  // Decided before the adds below, which change the size of originalQueue_. With 10 songs queued
  // and 12 given the preview is fetched again; with 30 queued and 12 given an existing preview is
  // kept.
  const bool wantPreview =
      autoplayPreviewQueue_.empty() || originalQueue_.empty() || originalQueue_.size() <= givenCount;
  // A list prepared for an empty queue becomes both lists as it stands, as the two adds below
  // would make them (numbered from 0, in order), without walking it again here.
  const bool asPrepared = prepared != nullptr && !isAutoplay_ && through == QueueThrough::Append &&
                          originalQueue_.empty() && playerQueue_.empty();
  if (asPrepared) {
    // Copying the list copies pointers, so both queues end up with the same records, as addTracks
    // would leave them.
    originalQueue_ = cleaned;
    playerQueue_ = std::move(cleaned);
    isOnlyPodcasts_ = prepared->onlyPodcasts;
  } else {
    // The unshuffled order takes the songs before they are shuffled, so it keeps the order given.
    // Songs appended during autoplay go to the upcoming list alone.
    if (!isAutoplay_ && through == QueueThrough::Append) addTracks(cleaned, true);
    // Only the new songs are mixed among themselves; those already upcoming keep their places.
    // With no upcoming songs the list stays in order, so that jumpTo still points at the chosen
    // song.
    if (isShuffle_ && !playerQueue_.empty() && playerMode_ == 0) ArrayUtils::shuffle(cleaned);
    if (through == QueueThrough::PlayNext) {
      insertTracks(cleaned, 0);
    } else {
      addTracks(cleaned, false);
    }
  }
  if (wantPreview) fetchAutoplayPreview(asPrepared ? &prepared->ids : nullptr);
  postQueueChange();
  // An add starts an item only when nothing is playing. The index is capped at the size of the
  // upcoming list.
  if (!Util::isNonEmptyDictionary(nowPlaying_)) {
    setNowPlaying(static_cast<std::size_t>(std::min<std::uint64_t>(jumpTo, playerQueue_.size())));
    if (isShuffle_) {
      // The flag is lowered first so that setShuffle(true) starts from an unshuffled state, after
      // the chosen song has been made the playing one.
      isShuffle_ = false;
      setShuffle(true);
    }
  }
  // Stored after setNowPlaying and the shuffle, so the snapshot holds the final order and the
  // playing item.
  storeQueueData();
  if (completion) completion();
}

QueueList PlayerLogic::getCleanArrayToAdd(const Value& list) {
  QueueList cleaned;
  if (!list.is_array()) return cleaned;
  const Value version = songVersionToGive();
  // The store's finished ids are read once for the whole list: only the songs among them are
  // asked for their stored record (a store that cannot say is asked song by song).
  const auto downloadedIds = playback_ports::downloadedSongIds();
  for (const Value& given : list) {
    // Dropped here are entries that are not objects, songs that cannot be played and records
    // without an id, since duplicates and the selection are both tracked by id.
    if (!given.is_object() || !SongUtil::isSongAvailableForPlay(given) || idOf(given).empty()) continue;
    Value item = given;
    giveSongVersion(item, version);
    const std::string songId = SongUtil::getIdForSong(item);
    // The stored record replaces the item, so this comes after the version is given and before the
    // referrer is filled in, which would otherwise be written to a record about to be replaced.
    if (!songId.empty() && (!downloadedIds || downloadedIds->count(songId) != 0)) {
      takeDownloadedRecord(item, songId);
    }
    // A song that names no referrer takes over that of the first upcoming song, so that its plays
    // are credited to the same source. An empty queue has nothing to pass on.
    if (!songId.empty() && !SongUtil::getEncryptedMediaUrlForSong(item).empty() && !isEmpty() &&
        !Util::isNonEmptyString(Util::get(item, "referrer_id")) && !playerQueue_.empty() && playerQueue_.front()) {
      const Value& first = *playerQueue_.front();
      for (const char* key : {"referrer_id", "origin", "referrer_type"}) {
        if (const Value* v = Util::get(first, key); Util::isNonEmptyString(v)) item[key] = *v;
      }
      // Runs after the loop on purpose: when the first song has a source_view, it wins over the
      // "origin" just copied.
      if (const Value* view = Util::get(first, "source_view"); Util::isNonEmptyString(view)) item["origin"] = *view;
    }
    cleaned.push_back(std::make_shared<Value>(std::move(item)));
  }
  return cleaned;
}

Value PlayerLogic::songVersionToGive() {
  const Value& version = UserData::singleton().song_version();
  // A null value stands for "no usable version", and giveSongVersion then leaves items alone. It
  // is read once per list and not per song.
  return Util::isNonEmptyString(version) || Util::isNonEmptyNumber(version) ? version : Value();
}

void PlayerLogic::giveSongVersion(Value& item, const Value& version) {
  if (version.is_null()) return;
  const Value* itemVersion = Util::get(item, kSongObjectVersionKey);
  // A version the item already carries is kept.
  if (!Util::isNonEmptyString(itemVersion) && !Util::isNonEmptyNumber(itemVersion)) item[kSongObjectVersionKey] = version;
}

void PlayerLogic::takeDownloadedRecord(Value& item, const std::string& songId) {
  const Value downloaded = playback_ports::getDownloadedSong(songId);
  // The store may answer with something that is no record, so the id and the cache state are
  // checked as well. Unless all three tests pass, the item stays as given.
  if (Util::isNonEmptyDictionary(downloaded) && SongUtil::getIdForSong(downloaded) == songId &&
      SongUtil::getSavedCacheStateForSong(downloaded) == 3) {
    // The stored record is the base and the tracking keys come from the given item, so the play is
    // still tracked to where the user started it.
    item = Util_n::appendTrackingKeysToOject(&downloaded, &item);
  }
}

std::vector<std::string> PlayerLogic::checkForDuplicates(const Value& list) const {
  std::vector<std::string> dupes;
  // In radio modes the upcoming list is the one compared; otherwise it is the full queue, so songs
  // already played count as duplicates too.
  const QueueList& reference = isAnyRadioMode() ? playerQueue_ : originalQueue_;
  if (!Util::isNonEmptyArray(list) || reference.empty()) return dupes;
  // The queue's ids are kept between adds: only the records appended since the last question
  // have their ids computed.
  const auto& queued = queuedIds_.idsOf(reference);
  for (const Value& item : list) {
    std::string id = idOf(item);
    if (queued.count(id) != 0) dupes.push_back(std::move(id));
  }
  return dupes;
}

void PlayerLogic::showDuplicateAlert(const Value& list, const std::vector<std::string>& dupeIds, std::uint64_t jumpTo,
                                     int through) {
  std::string noun = "tracks";
  std::string message = kDuplicateManyMessage;
  std::string plural = "s";
  // With one duplicate the text names it, as a song or, when the matching item is an episode, as
  // an episode. With more, the general wording is used.
  if (dupeIds.size() == 1) {
    noun = "song";
    for (const Value& item : list) {
      if (idOf(item) == dupeIds.front() && MediaUtil_n::mediaType(item) == MediaTypes::Episode) noun = "episode";
    }
    message = formatted(kDuplicateOneMessage, noun);
    plural = "";
  }
  QueueDialog dialog;
  dialog.title = formatted(kDuplicateTitle, Read::capitalized(noun));
  dialog.message = message;
  const std::set<std::string> dupes(dupeIds.begin(), dupeIds.end());
  // Both actions capture their lists by value, since they run after this call has returned. They
  // add with ignoringDuplicates set, so the question is not asked a second time.
  Value rest = Value::array();
  for (const Value& item : list) {
    if (dupes.count(idOf(item)) == 0) rest.push_back(item);
  }
  dialog.actions.push_back({kAddAgainLabel, QueueDialogActionSubtle, [list, jumpTo, through] {
                              withPlayer([&](PlayerLogic& p) { p.addToQueue(list, jumpTo, true, through); });
                            }});
  dialog.actions.push_back({formatted(kSkipDuplicateLabel, plural), QueueDialogActionHighlight, [rest, jumpTo, through] {
                              withPlayer([&](PlayerLogic& p) { p.addToQueue(rest, jumpTo, true, through); });
                            }});
  playback_ports::showDialog(dialog);
}

// Each record is numbered with the size of the list just before it is appended, which is its index
// there: with 10 songs queued, three more get 10, 11 and 12. Adding to the upcoming list writes
// nothing into the records, so it needs no wait for the archiver.
void PlayerLogic::addTracks(const QueueList& items, bool toOriginalQueue) {
  if (items.empty()) return;
  QueueList& target = toOriginalQueue ? originalQueue_ : playerQueue_;
  for (const auto& item : items) {
    if (toOriginalQueue) {
      beforeWriting(item);
      (*item)[kOriginalIndexKey] = originalQueue_.size();
    }
    target.push_back(item);
  }
  updateOnlyPodcasts(target);
}

// The songs go to the front of the upcoming list but to the end of the unshuffled one, so their
// numbers continue from its end. After this the two lists no longer run in the same order.
void PlayerLogic::insertTracks(const QueueList& items, std::int64_t position) {
  if (items.empty()) return;
  for (const auto& item : items) {
    beforeWriting(item);
    (*item)[kOriginalIndexKey] = originalQueue_.size();
    originalQueue_.push_back(item);
  }
  if (playerQueue_.empty()) {
    playerQueue_ = items;
  } else if (position < 0 || static_cast<std::size_t>(position) < playerQueue_.size()) {
    playerQueue_.insert(playerQueue_.begin(), items.begin(), items.end());
  }
  updateOnlyPodcasts(playerQueue_);
}

void PlayerLogic::extendRollingQueue(std::size_t count) {
  // Mode 0 is a fixed list that is not topped up. Mode 2 asks the station for more songs, and
  // other modes ask the library.
  if (playerMode_ == 0 || count == 0) return;
  if (playerMode_ == 2) {
    addNextRadioSongs(static_cast<unsigned>(count));
    return;
  }
  playback_ports::extendLibraryQueue(count);
}

// ---------------------------------------------------------------- the queue editor

void PlayerLogic::renumberOriginalQueue() {
  // One wait for all archives covers the whole loop, where waiting record by record would repeat
  // the check for each song.
  beforeWritingRecords();
  for (std::size_t i = 0; i < originalQueue_.size(); ++i) (*originalQueue_[i])[kOriginalIndexKey] = i;
}

void PlayerLogic::removeFromQueue(const std::vector<platform::IndexPath>& rows, platform::TableView* table,
                                  bool reload) {
  ++queueEdits_;
  std::set<std::size_t> chosen;
  std::vector<platform::IndexPath> valid;
  for (const auto& path : rows) {
    // Rows out of range or given twice are skipped, because the table must be told to delete
    // exactly the rows that left. With 5 upcoming songs, rows 3, 3 and 9 leave just row 3.
    if (path.row() < 0 || static_cast<std::size_t>(path.row()) >= playerQueue_.size()) continue;
    if (chosen.insert(static_cast<std::size_t>(path.row())).second) valid.push_back(path);
  }
  // Exactly the chosen rows leave; the unshuffled order loses those very items (shared with
  // the rows), not every item that happens to carry the same id.
  std::set<const Value*> removed;
  QueueList upcoming;
  for (std::size_t i = 0; i < playerQueue_.size(); ++i) {
    if (chosen.count(i) != 0) {
      removed.insert(playerQueue_[i].get());
    } else {
      upcoming.push_back(playerQueue_[i]);
    }
  }
  // The playing entry is remembered by pointer because its index is about to shift. With A, B, C,
  // D queued and C playing at 2, removing A renumbers C to 1, and currentIndex_ is read back from
  // the record below.
  const QueueItem playingEntry =
      currentIndex_ < originalQueue_.size() ? originalQueue_[static_cast<std::size_t>(currentIndex_)] : nullptr;
  QueueList rebuilt;
  for (const auto& item : originalQueue_) {
    if (removed.count(item.get()) == 0) rebuilt.push_back(item);
  }
  if (!rebuilt.empty()) {
    originalQueue_ = std::move(rebuilt);
    renumberOriginalQueue();
    if (playingEntry && removed.count(playingEntry.get()) == 0) {
      currentIndex_ = static_cast<std::uint64_t>(getOriginalIndex(playingEntry.get()));
    }
  }
  // The list is updated before the table animates, so its row count already matches when the
  // deletion is reported.
  playerQueue_ = std::move(upcoming);
  const std::size_t count = rows.size();
  // Storing and refilling wait until the table's animation ends, or run at once without a table.
  // The lambda looks the player up again instead of holding this, since it may run later.
  auto finish = [reload, count] {
    withPlayer([&](PlayerLogic& p) {
      p.storeQueueData();
      if (reload) p.postQueueChange();
      p.extendRollingQueue(count);
    });
  };
  if (table == nullptr) {
    finish();
    return;
  }
  table->performBatchUpdates([&] { table->deleteRows(valid, platform::TableViewRowAnimation::Automatic); },
                             [finish](bool) { finish(); });
}

void PlayerLogic::moveTrack(const platform::IndexPath& from, const platform::IndexPath& to) {
  ++queueEdits_;
  const long source = from.row();
  // A destination above the top is treated as row 0; one past the end puts the item last.
  const long destination = std::max(0L, to.row());
  if (source >= 0 && static_cast<std::size_t>(source) < playerQueue_.size()) {
    const QueueItem item = playerQueue_[static_cast<std::size_t>(source)];
    if (!isNonEmptyItem(item)) return;
    playerQueue_.erase(playerQueue_.begin() + source);
    if (static_cast<std::size_t>(destination) >= playerQueue_.size()) {
      playerQueue_.push_back(item);
    } else {
      playerQueue_.insert(playerQueue_.begin() + destination, item);
    }
    // The full order follows the move only for a plain, unshuffled queue. When shuffled, the rows
    // say nothing about the original order, so it is left alone.
    if (playerMode_ == 0 && !isShuffle_) {
      const std::int64_t index = getOriginalIndex(item.get());
      if (index >= 0 && static_cast<std::size_t>(index) < originalQueue_.size() &&
          isNonEmptyItem(originalQueue_[static_cast<std::size_t>(index)])) {
        const QueueItem playingEntry =
            currentIndex_ < originalQueue_.size() ? originalQueue_[static_cast<std::size_t>(currentIndex_)] : nullptr;
        const QueueItem moved = originalQueue_[static_cast<std::size_t>(index)];
        originalQueue_.erase(originalQueue_.begin() + index);
        // The item moves by the same distance in the full list. With A playing and B, C, D, E
        // upcoming, moving row 0 to row 2 gives C, D, B, E; B goes from index 1 to 1 + 2 = 3, and
        // the full list becomes A, C, D, B, E.
        const std::int64_t target = std::max<std::int64_t>(0, index + (destination - source));
        if (static_cast<std::size_t>(target) >= originalQueue_.size()) {
          originalQueue_.push_back(moved);
        } else {
          originalQueue_.insert(originalQueue_.begin() + target, moved);
        }
        // addTracks numbers from the current size, so the list has to be emptied first for the
        // numbers to start at 0 again.
        QueueList reordered = std::move(originalQueue_);
        originalQueue_.clear();
        addTracks(reordered, true);
        // The playing item keeps its place in the numbering.
        if (playingEntry) currentIndex_ = static_cast<std::uint64_t>(getOriginalIndex(playingEntry.get()));
      }
    }
  }
  storeQueueData();
  postQueueChange();
}

void PlayerLogic::addToSelectedItems(std::size_t row) {
  if (row >= playerQueue_.size()) return;
  const std::string id = idOf(playerQueue_[row]);
  // The selection is kept as ids and not as rows, so it still fits after songs are moved or added.
  if (!id.empty()) idsToRemove_.push_back(id);
}

void PlayerLogic::removeFromSelectedItems(std::size_t row) {
  if (row >= playerQueue_.size() || idsToRemove_.empty()) return;
  const std::string id = idOf(playerQueue_[row]);
  // Every copy of the id is erased, so a song selected more than once is cleared by one
  // deselection.
  idsToRemove_.erase(std::remove(idsToRemove_.begin(), idsToRemove_.end(), id), idsToRemove_.end());
}

void PlayerLogic::forgetChosenOutsideQueue() {
  if (idsToRemove_.empty()) return;
  std::set<std::string> queued;
  for (const auto& item : playerQueue_) queued.insert(idOf(item));
  std::erase_if(idsToRemove_, [&](const std::string& id) { return queued.count(id) == 0; });
}

std::vector<std::size_t> PlayerLogic::getIndexesToSelect() const {
  std::vector<std::size_t> rows;
  if (idsToRemove_.empty()) return rows;
  const std::set<std::string> ids(idsToRemove_.begin(), idsToRemove_.end());
  for (std::size_t i = 0; i < playerQueue_.size(); ++i) {
    // Rows are matched by id, so when a song is queued twice both of its rows are reported as
    // selected.
    if (ids.count(idOf(playerQueue_[i])) != 0) rows.push_back(i);
  }
  return rows;
}

// ---------------------------------------------------------------- queue actions

Value PlayerLogic::queueActionList() const {
  Value list = Value::array();
  // The playing item is not part of the upcoming list, so it is put in front; songs already played
  // are left out. An idle player contributes just the upcoming songs.
  if (Util::isNonEmptyDictionary(nowPlaying_)) list.push_back(nowPlaying_);
  for (const auto& item : playerQueue_) list.push_back(*item);
  return list;
}

void PlayerLogic::addQueueToPlaylist() {
  Value playlist{{"type", "playlist"}};
  PlaylistUtil::setSongs(queueActionList(), playlist);
  playback_ports::showPlaylistModal(playlist);
}

void PlayerLogic::saveQueueAsNewPlaylist() { playback_ports::showSaveQueueModal(queueActionList()); }

void PlayerLogic::downloadQueue() {
  const Value list = queueActionList();
  const std::string via = "player_screen";
  // When this check says no, the method stops before the toast, so no download is announced that
  // does not begin.
  if (!UserData::readyToDownloadSongs(list, via, nullptr)) return;
  app_ports::simpleAlert(kDownloadingAllToast, AppAlertConfirmation);
  UserData::cacheSongs(list, via);
}

}  // namespace melvo

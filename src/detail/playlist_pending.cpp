// The playlist page's whole-list actions while its pages arrive: play and queue act at once on
// the songs so far and stay pending; each merged page is served to them; at the end of the list
// they finish and the queue's history entry is written; a page that leaves early hands them to
// the library's update manager.
#include "analytics/event_entry.h"
#include "analytics/tracking_dict.h"
#include "analytics/tracking_sanity.h"
#include "content/display_texts.h"
#include "content/media_util.h"
#include "content/module_sections.h"
#include "content/playlist_util.h"
#include "detail/playlist_vc.h"
#include "dialogs/app_alert.h"
#include "dialogs/modal_util.h"
#include "feed_layout/section_types.h"
#include "foundation/song_list.h"
#include "foundation/value_guards.h"
#include "library/library_manager.h"
#include "library/playlist_update_manager.h"
#include "library/user_playlist_manager.h"
#include "playback/history_object.h"
#include "playback/player_logic.h"
#include "service/api.h"
#include "service/app_data.h"

namespace melvo {

namespace {

constexpr int kPendingQueueEntryType = 1;
constexpr const char* kPendingNewPlaylistEvent = "iphone:add_contoller:create_new_playlist:save:click;";
constexpr const char* kPendingSavedPlaylistEvent = "iphone:add_contoller:saved_playlist::click;";

// One entry of the request built by pendingActionsRequest; an action that needs no details carries
// an empty params object.
Value pendingAction(int operation, Value params = Value::object()) {
  return Value{{"operation", operation}, {"params", std::move(params)}};
}

}  // namespace

// Stamps copies, so the page's own songs stay free of playback fields. Songs without an id are
// dropped, and the result can be shorter than the input.
Value PlaylistVC::prepareSongsForPlay(const Value& songsToPlay) const {
  Value out = Value::array();
  if (!songsToPlay.is_array()) return out;
  const Value* top = Util::get(MelvoVC_n::topSrcData, "top_src");
  for (const auto& song : songsToPlay) {
    if (MediaUtil_n::idFor(song).empty()) continue;
    Value copy = song;
    // Set before the streaming info is appended, so the dictionary passed on already names its top
    // source.
    if (Util::isNonEmptyDictionary(top)) copy["top_src"] = *top;
    out.push_back(Util_n::appendStreamingInfoToDict(&copy, &mediaDetails_));
  }
  return out;
}

void PlaylistVC::setPlaylistHistoryObject() {
  auto entry = HistoryObject::getPlayerHistoryObject();
  if (!entry) return;
  entry->setHistoryObject(&mediaDetails_, HistoryObject::getHistoryEntryForPlaylist(playlistType));
  // A top-15 list exists once per language, so its history entry also has to say which one was
  // played.
  if (isTop15_ && !language.empty()) entry->language = language;
}

void PlaylistVC::writeQueueEntry() {
  // Can be called after every page: it does nothing until the list is complete, and then writes
  // one entry for each queue action, because historyEntryDone_ blocks a second.
  if (!endReached_ || !addToQueueTapped_ || historyEntryDone_) return;
  if (auto entry = HistoryObject::getPlayerHistoryObject()) {
    const Value id(HistoryObject::generateIdForAddingToQueue(listId));
    entry->setHistoryObject(&id, kPendingQueueEntryType);
  }
  // Set even when there was no history object to write to, so later calls do not try again.
  historyEntryDone_ = true;
}

void PlaylistVC::playTappedWithTracking(const Value& tracking) {
  // Play replaces the queue, so an add still waiting from before is dropped.
  addToQueueTapped_ = false;
  playTapped_ = true;
  playAllCalledOnce_ = false;
  historyEntryDone_ = false;
  const bool complete = endReached_;
  playAllWithTracking(tracking);
  // With the whole list loaded, the call above has done everything. Otherwise playTapped_ stays
  // set, and handlePendingActions appends each later page.
  if (complete) playTapped_ = false;
}

void PlaylistVC::playAllWithTracking(const Value& tracking) {
  playAllCalledOnce_ = true;
  // Kept for the pages still to come, which are prepared with the same tracking as the first
  // songs.
  if (Util::isNonEmptyDictionary(tracking)) paginationTracking_ = tracking;
  const Value all = songs();
  const Value list = Util_n::prepareSongs(&all, &tracking);
  if (!Util::isNonEmptyArray(list)) {
    ModalUtil::showSimpleAlert(kNothingPlayableTitle, kNothingPlayableMessage);
    return;
  }
  queueInsertion_ = 0;
  PlayerLogic::singleton().replaceQueue(list);
  // Read after replaceQueue, so it stands for the queue just built. handlePendingActions compares
  // it with the current history object to learn whether that queue is still the one playing.
  actionQueue_ = HistoryObject::getPlayerHistoryObject();
  MyLibraryManager::sharedManager().updatePlaylistPlayedTimestamp(Value(listId));
  // With pages still missing, the entry is left to handlePendingActions, which writes it at the
  // end of the list.
  if (endReached_ && !historyEntryDone_) {
    setPlaylistHistoryObject();
    historyEntryDone_ = true;
  }
}

void PlaylistVC::addTappedWithTracking(const Value& tracking, unsigned through) {
  addToQueueTapped_ = true;
  addAllCalledOnce_ = false;
  historyEntryDone_ = false;
  // Remembered because later pages are inserted with the same value as the first songs.
  queueInsertion_ = through;
  actionQueue_ = HistoryObject::getPlayerHistoryObject();
  // On an incomplete list nothing is queued here. The next merged page finds addAllCalledOnce_
  // false and queues all songs so far, that page included; pages after it are added one by one.
  if (endReached_) {
    addAllWithTracking(tracking);
    addToQueueTapped_ = false;
    return;
  }
  if (Util::isNonEmptyDictionary(tracking)) paginationTracking_ = tracking;
}

void PlaylistVC::addAllWithTracking(const Value& tracking) {
  addAllCalledOnce_ = true;
  const Value all = songs();
  PlayerLogic::singleton().addToQueue(Util_n::prepareSongs(&all, &tracking), static_cast<int>(queueInsertion_));
  // Passes only when the list is complete; on a partial list the entry waits for a later page.
  writeQueueEntry();
}

void PlaylistVC::addSongsToQueue(const Value& pageSongs) {
  if (!Util::isNonEmptyArray(pageSongs)) return;
  PlayerLogic::singleton().addToQueue(prepareSongsForPlay(pageSongs), static_cast<int>(queueInsertion_));
  writeQueueEntry();
}

void PlaylistVC::songPlayTappedWithTracking(const Value& tracking) {
  historyEntryDone_ = false;
  if (endReached_) {
    const Value list = songs();
    // With 20 songs a page and 2 pages fetched this is 40, so the songs from index 40 on are
    // queued. A list of 40 or fewer adds nothing.
    const long from = itemsPerFetch_ * pagesFetched_;
    if (list.is_array() && from >= 0 && static_cast<std::size_t>(from) < list.size()) {
      Value later = Value::array();
      for (std::size_t i = static_cast<std::size_t>(from); i < list.size(); ++i) later.push_back(list[i]);
      addSongsToQueue(Util_n::prepareSongs(&later, &tracking));
    }
    setPlaylistHistoryObject();
    historyEntryDone_ = true;
    return;
  }
  playTapped_ = true;
  addToQueueTapped_ = false;
  // Counts as already called, so handlePendingActions appends the later pages to the queue the
  // tapped song started instead of replacing it.
  playAllCalledOnce_ = true;
  actionQueue_ = HistoryObject::getPlayerHistoryObject();
  if (Util::isNonEmptyDictionary(tracking)) paginationTracking_ = tracking;
}

// Runs after the page has been merged and endReached_ updated, since songs() must include the page
// and the closing steps depend on that flag.
void PlaylistVC::handlePendingActions(const Value& pageSongs) {
  // The queue was cleared or replaced since (another list played, the player cleared): the
  // list's later songs and its history entry are no longer that queue's.
  if ((playTapped_ || addToQueueTapped_) && HistoryObject::getPlayerHistoryObject() != actionQueue_.lock()) {
    playTapped_ = false;
    addToQueueTapped_ = false;
  }
  const Value served = Util_n::prepareSongs(&pageSongs, &paginationTracking_);
  if (playTapped_) {
    // The first branch starts with the whole list so far, this page included; the second adds only
    // the page, or earlier songs would be queued twice.
    if (!playAllCalledOnce_) {
      playAllWithTracking(paginationTracking_);
    } else {
      addSongsToQueue(served);
    }
  }
  if (addToQueueTapped_) {
    // An add tapped while play is still pending does not follow the pages, because play already
    // queues them. It waits for the end and then adds the complete list as one block: for 60 songs
    // in three pages, all 60 after the third.
    if (!playTapped_) {
      if (addAllCalledOnce_) {
        addSongsToQueue(served);
      } else {
        addAllWithTracking(paginationTracking_);
      }
    } else if (endReached_) {
      addAllWithTracking(paginationTracking_);
    }
    // Cleared only after the calls above, because writeQueueEntry needs the flag still set to
    // write its entry.
    if (endReached_) addToQueueTapped_ = false;
  }
  if (playTapped_ && endReached_) {
    if (!historyEntryDone_) {
      setPlaylistHistoryObject();
      historyEntryDone_ = true;
    }
    playTapped_ = false;
  }
  if (downloadPlaylistTapped_) {
    // Downloading a whole list is not offered: nothing to hand the songs to.
    downloadAllCalledOnce_ = true;
    if (endReached_) downloadPlaylistTapped_ = false;
  }
  if (endReached_) {
    // A copy is walked because addToPlaylist marks entries of playListsToAddTo_ while this loop
    // runs.
    Value targets = playListsToAddTo_;
    for (auto& target : targets) {
      if (!DataUtil::flag(Util::get(target, "added"))) addToPlaylist(target, DataUtil::flag(Util::get(target, "createPlaylist")));
    }
  }
  if (endReached_ && followTapped_) {
    // The follow mark goes on a copy, so the page's own details are not changed.
    Value followed = mediaDetails_;
    followed["more_info"]["is_followed"] = "true";
    UserPlaylistManager::getSingleton().addPlaylist(followed, songs());
    followTapped_ = false;
  }
}

// Describes the unfinished work for the update manager, or gives null when there is none, so that
// callers can skip the hand-over.
Value PlaylistVC::pendingActionsRequest() const {
  Value actions = Value::array();
  if (playTapped_) actions.push_back(pendingAction(kOperationPlay));
  if (addToQueueTapped_) actions.push_back(pendingAction(kOperationAddToQueue));
  if (downloadPlaylistTapped_) actions.push_back(pendingAction(kOperationDownload));
  if (followTapped_) actions.push_back(pendingAction(kOperationFollow));
  if (addToLibrary_) actions.push_back(pendingAction(kOperationAddToLibrary));
  Value targets = Value::array();
  for (const auto& target : playListsToAddTo_) {
    // Targets already marked as added are left out, or they would receive the songs twice.
    if (!DataUtil::flag(Util::get(target, "added"))) targets.push_back(target);
  }
  if (!targets.empty()) actions.push_back(pendingAction(kOperationAddToPlaylists, Value{{"playlists", targets}}));
  if (actions.empty()) return Value();
  Value data = mediaDetails_.is_object() ? mediaDetails_ : Value::object();
  data["isMixed"] = playlistType == kKindHistory ? 1 : 0;
  data["isChart"] = playlistType == kKindChart ? 1 : 0;
  // While paging goes on, page_ is the first page not yet merged: after pages 1 and 2 it is 3, so
  // work can resume there.
  return Value{{"actions", actions}, {"p", page_}, {"n", itemsPerFetch_}, {"playlistData", data}};
}

void PlaylistVC::addPendingActionsToPlaylistManager() {
  const Value request = pendingActionsRequest();
  if (request.is_null()) return;
  PlaylistUpdateManager::sharedManager().addPlaylistActions(request);
}

void PlaylistVC::resetActionFlags() {
  // Must follow the hand-over to the update manager, since pendingActionsRequest reads these same
  // flags.
  playTapped_ = playAllCalledOnce_ = addToQueueTapped_ = addAllCalledOnce_ = false;
  historyEntryDone_ = followTapped_ = downloadPlaylistTapped_ = downloadAllCalledOnce_ = addToLibrary_ = false;
  playListsToAddTo_ = Value::array();
}

void PlaylistVC::addToPlaylist(Value playlist, bool isNew) {
  // Until the list is complete the target is only noted, with what is needed to repeat this call;
  // handlePendingActions makes that call after the last page.
  if (!endReached_) {
    playlist["added"] = false;
    playlist["createPlaylist"] = isNew;
    playListsToAddTo_.push_back(playlist);
    return;
  }
  const std::string targetId = PlaylistUtil::getIdForPlaylist(playlist);
  // Marked before the request is sent, so neither another page nor a hand-over sends it again. A
  // failed request leaves the mark in place and is not repeated.
  for (auto& target : playListsToAddTo_) {
    if (PlaylistUtil::getIdForPlaylist(target) == targetId) target["added"] = true;
  }
  const bool favourite = PlaylistUtil::isPlaylistFavorite(playlist);
  const Value list = songs();
  const Value params = {
      {"listid", targetId},
      {"contents", Util::getPlaylistStringFromString(PlaylistUtil::getContentsForPlaylist(playlist)) + "^" +
                       PlaylistUtil::getPlaylistString(list)}};
  std::weak_ptr<PlaylistVC> weak = std::static_pointer_cast<PlaylistVC>(shared());
  API::POST(
      favourite ? "playlist.add" : "playlist.save", &params, true,
      [weak, isNew, favourite, list](const Value& reply) {
        auto self = weak.lock();
        if (!self) return;
        // A reply can arrive normally and still carry an error, so it is checked before the local
        // library is touched.
        if (reply.is_object() && reply.contains("error")) {
          ModalUtil::showError(2);
          return;
        }
        if (favourite) {
          UserPlaylistManager::getSingleton().songAddToStarred(reply, list);
        } else if (const Value* details = Util::get(reply, "details"); Util::isNonEmptyDictionary(details)) {
          if (Util::isNonEmptyArray(list)) UserPlaylistManager::getSingleton().addPlaylist(*details, list);
          Util::trackPageView(isNew ? kPendingNewPlaylistEvent : kPendingSavedPlaylistEvent,
                              "type:" + self->typeStr_ + ";type_id:" + self->listId +
                                  ";playlistid:" + Util::checkAndReturnString(Util::get(*details, "id")) +
                                  ";pname:" + PlaylistUtil::getNameForPlaylist(*details));
        }
        AppAlert::getSingleton().simpleAlert(std::string("Playlist ") + (isNew ? "Created" : "Saved"), 2);
      },
      [](const OptionalError&) { ModalUtil::showError(1); });
}

}  // namespace melvo

/*
 * Feeds the player's queue from the library or the downloads, one batch at a time. A start, a
 * refill and a restart all end in the same path: the ids are fetched, handed to the main thread,
 * cut down to a batch, turned into records and appended to the queue. The player holds the shuffle
 * and downloads-only settings, so they must be set before a batch is asked for. The shuffle pool,
 * the sort status and the start flag are kept here between batches.
 */
#include "library/library_play.h"

#include <algorithm>
#include <map>
#include <set>

#include "content/media_util.h"
#include "content/module_sections.h"
#include "foundation/numeric.h"
#include "foundation/value_guards.h"
#include "library/cached_song_db.h"
#include "library/library_manager.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/world.h"
#include "platform/text/locale.h"
#include "playback/player_logic.h"
#include "service/app_data_ports.h"

namespace melvo {
namespace {

// `AppAlertType` of an action alert with a single "Okay".
constexpr int kActionAlertType = 1;

std::string idOf(const Value& item) { return MediaUtil_n::idFor(item); }

std::vector<std::string> idList(const Value& ids) {
  std::vector<std::string> out;
  if (!ids.is_array()) return out;
  for (const Value& id : ids) out.push_back(Util::checkAndReturnString(id));
  return out;
}

Value idArray(const std::vector<std::string>& ids) {
  Value out = Value::array();
  for (const std::string& id : ids) out.push_back(id);
  return out;
}

bool startsWithDigit(const Value& record) {
  const std::string title = Util::checkAndReturnString(Util::get(record, "title"));
  return !title.empty() && title.front() >= '0' && title.front() <= '9';
}

double addedAt(const Value& record) {
  const Value* v = Util::get(record, "added_ts");
  if (v == nullptr) return 0;
  if (v->is_number()) return v->get<double>();
  return static_cast<double>(Util_n::intFrom(v));
}

void onMain(std::function<void()> task) { platform::DispatchQueue::main().async(std::move(task)); }

}  // namespace

LibraryPlay::LibraryPlay(platform::World& world) : world_(world) {}

LibraryPlay& LibraryPlay::shared() { return platform::World::current().service<LibraryPlay>(); }

void LibraryPlay::playFromLibrary(const Value* song, bool shuffle, bool onlyDownloads, const Value* tracking,
                                  std::optional<int> sortStatus) {
  PlayerLogic& player = PlayerLogic::singleton();
  if (!Util::isNonEmptyDictionary(song)) {
    // The ids arrive after this call has returned, when `tracking` may no longer point at
    // anything, so the callback owns a copy; null in it stands for no tracking.
    const Value trackingCopy = tracking != nullptr ? *tracking : Value();
    fetchLibrarySongs(onlyDownloads, nullptr,
                      [shuffle, onlyDownloads, trackingCopy](const std::vector<std::string>& ids, int mediaType) {
                        if (ids.empty()) {
                          app_ports::actionAlert(kEmptyLibraryTitle, kEmptyLibrarySubtitle, Value(), kActionAlertType);
                          return;
                        }
                        // The bounds are the first and last index: 3 ids give 0 and 2. The empty
                        // check above keeps the upper one from being -1.
                        const auto pick = static_cast<std::size_t>(
                            Util_n::randBetween(0, static_cast<std::int64_t>(ids.size()) - 1));
                        const auto record = MyLibraryManager::sharedManager().getSingleMedia(ids[pick], mediaType);
                        // An empty record must stop here: passed on, it would count as no song and
                        // start the fetch and the random pick over again.
                        if (!record || !Util::isNonEmptyDictionary(*record)) return;
                        const Value* given = trackingCopy.is_null() ? nullptr : &trackingCopy;
                        LibraryPlay::shared().playFromLibrary(&*record, shuffle, onlyDownloads, given);
                      });
    return;
  }
  player.setRepeatSingle(false);
  player.setRepeat(false);
  player.setShuffle(shuffle);
  if (Util::isNonEmptyDictionary(tracking)) player.setLibraryContext(*tracking);
  player.setPlayDownloadsOnly(onlyDownloads);
  // Kept for the refills and restarts of downloads-only play, which are given no sort status of
  // their own.
  currentSort_ = sortStatus.value_or(0);
  // While this is set, extendRollingQueue and restartFromNowPlaying return at once, so a call that
  // replaceQueue sets off before it returns adds no second batch to the start's own.
  isFirst_ = true;
  const Value list = Value::array({*song});
  player.replaceQueue(list, 0, [list](bool playable) {
    if (!playable) return;
    PlayerLogic& p = PlayerLogic::singleton();
    p.setPlayerMode(kLibraryPlayerMode);
    p.addToQueue(list, 0, true, QueueThrough::Append);
  });
  // An unplayable song keeps the old queue; library play still takes it over.
  isFirst_ = false;
  player.setPlayerMode(kLibraryPlayerMode);
  player.setIsAutoplay(false);
  // The batch follows the song the player reports, not `song`, because the two differ when the old
  // queue was kept.
  addNextLibrarySongs(kStartBatch, player.getNowPlaying(), true, nullptr,
                      sortStatus ? std::optional<int>(currentSort_) : std::nullopt);
}

void LibraryPlay::fetchLibrarySongs(bool downloadsOnly, const Value* source, IdsHandler handler) {
  auto deliver = [handler](std::vector<std::string> ids, int mediaType) {
    onMain([handler, ids = std::move(ids), mediaType] {
      if (handler) handler(ids, mediaType);
    });
  };
  if (downloadsOnly) {
    platform::DispatchQueue::global().async([deliver] {
      deliver(CachedSongDB::cachedSongDBSingleton().getSongPidsForLibrary(), MediaTypes::Song);
    });
    return;
  }
  // A video as source draws from the videos; no source, or one of another kind, draws from the
  // songs. Downloads are delivered as songs whatever the source is.
  const int type = (source != nullptr && MediaUtil_n::mediaType(*source) == MediaTypes::Video) ? MediaTypes::Video
                                                                                                 : MediaTypes::Song;
  MyLibraryManager::sharedManager().getAllMediaIdsAsyncfor(type, [deliver, type](const Value& ids) {
    deliver(idList(ids), type);
  });
}

void LibraryPlay::addNextLibrarySongs(std::size_t count, const Value& source, bool resetUnplayed,
                                      std::function<void()> completion, std::optional<int> sortStatus) {
  const bool downloadsOnly = PlayerLogic::singleton().playDownloadsOnly();
  fetchLibrarySongs(downloadsOnly, &source,
                    [count, source, resetUnplayed, sortStatus, completion](const std::vector<std::string>& ids,
                                                                           int mediaType) {
                      // The player can be gone by the time the ids arrive; the batch is then
                      // dropped and the completion does not run.
                      if (!PlayerLogic::exists()) return;
                      LibraryPlay::shared().drawSongs(ids, mediaType, count, source, resetUnplayed, sortStatus,
                                                      completion);
                    });
}

void LibraryPlay::drawSongs(const std::vector<std::string>& ids, int mediaType, std::size_t count,
                            const Value& source, bool resetUnplayed, std::optional<int> sortStatus,
                            const std::function<void()>& completion) {
  PlayerLogic& player = PlayerLogic::singleton();
  const std::string sourceId = idOf(source);
  // The reset comes before the erase, or it would put the source back into the pool and shuffle
  // could draw it again.
  if (resetUnplayed) unplayedLibraryTracks_ = ids;
  std::erase(unplayedLibraryTracks_, sourceId);

  std::vector<std::string> picks;
  if (player.isShuffle()) {
    picks = pickShuffled(ids, count);
  } else {
    const std::vector<std::string> order = sortStatus ? sortedIds(ids, mediaType, *sortStatus) : ids;
    std::size_t position = 0;
    if (!sourceId.empty()) {
      // A source that is not in the order gives order.size(): with 5 ids the forward loop would
      // begin at 6 and take nothing, so the batch comes from the start of the order.
      position = static_cast<std::size_t>(std::find(order.begin(), order.end(), sourceId) - order.begin());
    }
    picks = pickInOrder(order, position, count);
  }
  if (!picks.empty()) {
    // The store answers in its own order; the queue takes the order drawn.
    const Value records = MyLibraryManager::sharedManager().getMediaFromIds(idArray(picks), mediaType);
    std::map<std::string, Value> byId;
    if (records.is_array()) {
      for (const Value& record : records) byId.emplace(idOf(record), record);
    }
    Value list = Value::array();
    // Picks c, a are queued as c, a even if the store answered a, c. An id without a record is
    // left out.
    for (const std::string& id : picks) {
      if (auto it = byId.find(id); it != byId.end()) list.push_back(it->second);
    }
    player.addToQueue(list, 0, true, QueueThrough::Append);
  }
  if (completion) completion();
}

// Each id drawn leaves the pool, which outlives the call, so later batches go on without repeats
// until the pool is refilled.
std::vector<std::string> LibraryPlay::pickShuffled(const std::vector<std::string>& ids, std::size_t count) {
  std::vector<std::string> picks;
  const auto draw = [&](std::size_t wanted) {
    while (picks.size() < wanted && !unplayedLibraryTracks_.empty()) {
      const auto at = static_cast<std::size_t>(
          Util_n::randBetween(0, static_cast<std::int64_t>(unplayedLibraryTracks_.size()) - 1));
      picks.push_back(unplayedLibraryTracks_[at]);
      unplayedLibraryTracks_.erase(unplayedLibraryTracks_.begin() + static_cast<long>(at));
    }
  };
  draw(count);
  if (picks.size() < count) {
    // The pool ran dry: every id again but the drawn, the playing and the queued ones.
    const PlayerLogic& player = PlayerLogic::singleton();
    // With ids a to e, a playing, c queued, only b left in the pool and 3 wanted, the first draw
    // gives b, the refill d and e.
    std::set<std::string> taken(picks.begin(), picks.end());
    taken.insert(idOf(player.getNowPlaying()));
    for (const auto& item : player.playerQueue()) {
      if (item) taken.insert(idOf(*item));
    }
    unplayedLibraryTracks_.clear();
    for (const std::string& id : ids) {
      if (taken.count(id) == 0) unplayedLibraryTracks_.push_back(id);
    }
    // `count` is the total, picks made before the refill included. The batch stays short when too
    // few ids are free.
    draw(count);
  }
  return picks;
}

// With order a b c d e, d at `position`, b playing and 4 wanted, the first loop gives e, the
// second gives a and stops at b: the batch is e, a.
std::vector<std::string> LibraryPlay::pickInOrder(const std::vector<std::string>& order, std::size_t position,
                                                  std::size_t count) const {
  std::vector<std::string> picks;
  for (std::size_t i = position + 1; i < order.size() && picks.size() < count; ++i) picks.push_back(order[i]);
  if (picks.size() < count) {
    // Round to the start, stopping before the playing song or anything drawn already.
    const std::string playing = idOf(PlayerLogic::singleton().getNowPlaying());
    const std::size_t missing = count - picks.size();
    for (std::size_t i = 0; i < order.size() && i < missing; ++i) {
      const std::string& id = order[i];
      if (id.empty()) continue;
      // Stops instead of skipping, so a library smaller than the batch is gone round at most once.
      if (id == playing || std::find(picks.begin(), picks.end(), id) != picks.end()) break;
      picks.push_back(id);
    }
  }
  return picks;
}

std::vector<std::string> LibraryPlay::sortedIds(const std::vector<std::string>& ids, int mediaType,
                                                int sortStatus) const {
  // Loads the records of all ids, not just of a batch, since the order is not known before; ids
  // without a record drop out.
  Value records = MyLibraryManager::sharedManager().getMediaFromIds(idArray(ids), mediaType);
  if (!records.is_array()) return {};
  std::vector<Value> list(records.begin(), records.end());
  if (sortStatus == 0) {
    // Digit titles lead, so "7 Days" comes before "Autumn"; only titles of the same group are
    // compared as text. Equal ones keep the store's order.
    std::stable_sort(list.begin(), list.end(), [](const Value& a, const Value& b) {
      const bool digitA = startsWithDigit(a);
      const bool digitB = startsWithDigit(b);
      if (digitA != digitB) return digitA;
      return platform::localizedCompare(Util::checkAndReturnString(Util::get(a, "title")),
                                        Util::checkAndReturnString(Util::get(b, "title")), {true, true}) < 0;
    });
  } else {
    std::stable_sort(list.begin(), list.end(),
                     [](const Value& a, const Value& b) { return addedAt(a) > addedAt(b); });
  }
  std::vector<std::string> out;
  for (const Value& record : list) out.push_back(idOf(record));
  return out;
}

void LibraryPlay::extendRollingQueue(std::size_t count) {
  if (isFirst_ || count == 0) return;
  PlayerLogic& player = PlayerLogic::singleton();
  // Drawn after the last queued song (the playing one when nothing is queued).
  const Value source = player.playerQueue().empty() || !player.playerQueue().back() ? player.getNowPlaying()
                                                                                    : *player.playerQueue().back();
  // The pool is not reset, so shuffle goes on where the last batch stopped.
  addNextLibrarySongs(count, source, false, nullptr,
                      player.playDownloadsOnly() ? std::optional<int>(currentSort_) : std::nullopt);
}

void LibraryPlay::restartFromNowPlaying(std::function<void()> completion) {
  // The start draws its own batch once the first song plays.
  if (isFirst_) return;
  PlayerLogic& player = PlayerLogic::singleton();
  // The pool is rebuilt, because the ids may now come from the downloads instead of the library,
  // or the reverse.
  addNextLibrarySongs(kStartBatch, player.getNowPlaying(), true, std::move(completion),
                      player.playDownloadsOnly() ? std::optional<int>(currentSort_) : std::nullopt);
}

}  // namespace melvo

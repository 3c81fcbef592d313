/*
 * Keeps a table of lyrics facts by song id, loaded from disk, that answers for songs whose own
 * record has no lyrics flag or snippet. A refresh runs as a chain of replies: checkIfLyricsChanged
 * asks for the service's last change, lyricsChangedResponse compares it with the stored mark,
 * checkLyricsForSongs gathers ids, and handlePidsInBatches and checkLyricsSuccess then alternate
 * until no id is left. refreshing_ admits one chain at a time, and endRefresh clears it. mutex_
 * guards the table and the refresh state and is released before requests and disk writes.
 */
#include "lyrics/lyrics_manager.h"

#include <optional>
#include <set>
#include <utility>

#include "content/display_context.h"
#include "content/song_util.h"
#include "foundation/disk_cache.h"
#include "foundation/value_guards.h"
#include "library/cached_song_db.h"
#include "library/library_manager.h"
#include "platform/runtime/world.h"
#include "platform/storage/user_defaults.h"
#include "playback/player_logic.h"
#include "service/api.h"

namespace melvo {

namespace {

namespace pf = platform;

// A stored decimal text of whole seconds; nothing when missing or empty.
std::optional<std::int64_t> storedLyricsSeconds(const char* key) {
  const auto text = pf::UserDefaults::standard().string(key);
  if (!text || text->empty()) return std::nullopt;
  return Util_n::intFrom(Value(*text));
}

}  // namespace

LyricsManager::LyricsManager() {
  const auto stored = Util::loadDataFromDisk(kDataFile, kDataKey);
  if (stored && Util::isNonEmptyDictionary(*stored)) lyricsInfo_ = *stored;
}

LyricsManager& LyricsManager::sharedManager() { return pf::World::current().service<LyricsManager>(); }

// Returns a copy, because a refresh may change the table as soon as the lock is released. An empty
// id or an empty entry counts as no entry.
std::optional<Value> LyricsManager::entryFor(const Value& song) const {
  const std::string id = SongUtil::getIdForSong(song);
  std::lock_guard<std::mutex> lock(mutex_);
  const Value* entry = Util::get(lyricsInfo_, id);
  if (id.empty() || !Util::isNonEmptyDictionary(entry)) return std::nullopt;
  return *entry;
}

bool LyricsManager::hasLyrics(const Value& song) {
  if (!Util::isNonEmptyDictionary(song)) return false;
  if (SongUtil::hasLyrics(song)) return true;
  const auto entry = entryFor(song);
  // The entry's flag is read as a record's own has_lyrics is.
  return entry && entry->contains("has_lyrics") &&
         SongUtil::hasLyrics(Value{{"more_info", {{"has_lyrics", (*entry)["has_lyrics"]}}}});
}

std::string LyricsManager::getLyricsSnippet(const Value& song) {
  if (!Util::isNonEmptyDictionary(song)) return {};
  if (std::string own = SongUtil::getLyricsSnippet(song); !own.empty()) return own;
  const auto entry = entryFor(song);
  if (!entry || !Util::isNonEmptyString(Util::get(*entry, "lyrics_snippet"))) return {};
  // The table's snippet is cut by the record's own rule.
  return SongUtil::getLyricsSnippet(Value{{"more_info", {{"lyrics_snippet", (*entry)["lyrics_snippet"]}}}});
}

bool LyricsManager::isRefreshing() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return refreshing_;
}

Value LyricsManager::lyricsInfo() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lyricsInfo_;
}

void LyricsManager::endRefresh() {
  std::lock_guard<std::mutex> lock(mutex_);
  refreshing_ = false;
  songPids_.clear();
  currentSongPidsUpdateIndex_ = 0;
}

void LyricsManager::checkIfLyricsChanged() {
  const auto now = static_cast<std::int64_t>(pf::World::current().clock().now());
  const std::int64_t last = storedLyricsSeconds(kLastCheckKey).value_or(0);
  const std::int64_t freq = storedLyricsSeconds(kCheckFrequencyKey).value_or(0);
  // With a mark of 1000 and a frequency of 600, nothing is asked until the clock reads 1601.
  // Missing values count as 0, so a first run goes straight on.
  if (last + freq >= now || display_context::isInOfflineMode()) return;
  {
    // The test and the set share one lock, so two callers cannot both start a refresh.
    std::lock_guard<std::mutex> lock(mutex_);
    if (refreshing_) return;
    refreshing_ = true;
  }
  API::GETURL(
      API::constructApiRequest(kLastUpdatedMethod, Value::object()), nullptr, true, false,
      [](const Value& reply) { LyricsManager::sharedManager().lyricsChangedResponse(reply); },
      [](const OptionalError&) { LyricsManager::sharedManager().endRefresh(); });
}

void LyricsManager::lyricsChangedResponse(const Value& reply) {
  if (!Util::isNonEmptyDictionary(reply) || reply.contains("error")) {
    endRefresh();
    return;
  }
  const std::int64_t lastChange = Util_n::intFrom(Util::get(reply, "last_change_at"));
  const std::int64_t freq = Util_n::intFrom(Util::get(reply, "check_frequency"));
  // Stored before the comparison below, so a new interval takes effect even when nothing has
  // changed.
  pf::UserDefaults::standard().set(kCheckFrequencyKey, std::to_string(freq));
  // Only a change after the last completed refresh (by the service's clock) asks again.
  const auto lastCheck = storedLyricsSeconds(kLastCheckKey);
  // Equal times count as unchanged: a mark of 500 and a last change of 500 end the refresh. With
  // no mark at all, the songs are checked whatever the reply's time.
  if (lastCheck && *lastCheck >= lastChange) {
    endRefresh();
    return;
  }
  {
    // Held in memory until the last batch is done. A refresh that breaks off leaves the stored
    // mark as it was, so a later check asks again.
    std::lock_guard<std::mutex> lock(mutex_);
    lastChange_ = lastChange;
  }
  checkLyricsForSongs();
}

void LyricsManager::checkLyricsForSongs() {
  std::vector<std::string> ids;
  std::set<std::string> seen;
  // The set drops duplicates while the vector keeps the order of arrival, so a song that is
  // downloaded, in the library and in the queue is sent once.
  const auto add = [&](const std::string& id) {
    if (!id.empty() && seen.insert(id).second) ids.push_back(id);
  };
  // The downloaded-song store gives ids, not records: each id is sent as it is.
  for (const auto& id : CachedSongDB::cachedSongDBSingleton().getsongPids()) add(id);
  const auto addIfWithoutLyrics = [&](const Value& song) {
    if (!SongUtil::hasLyrics(song)) add(SongUtil::getIdForSong(song));
  };
  // The library's records are read where they stand (shared, never changed).
  for (const auto& song : MyLibraryManager::sharedManager().getAllSongs()) {
    if (song) addIfWithoutLyrics(*song);
  }
  const Value queue = PlayerLogic::singleton().getFullQueue();
  if (queue.is_array()) {
    for (const auto& song : queue) addIfWithoutLyrics(song);
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Songs that already have a non-empty entry are not asked for again; an id whose entry is
    // empty stays in the list.
    std::erase_if(ids, [&](const std::string& id) { return Util::isNonEmptyDictionary(Util::get(lyricsInfo_, id)); });
    songPids_ = std::move(ids);
    currentSongPidsUpdateIndex_ = 0;
  }
  handlePidsInBatches();
}

void LyricsManager::handlePidsInBatches() {
  Value batch = Value::array();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The minimum cuts the last batch short, and the index moves on before the request goes out,
    // so the next call starts with the following id.
    const std::size_t end = std::min(songPids_.size(), currentSongPidsUpdateIndex_ + kBatchSize);
    for (std::size_t i = currentSongPidsUpdateIndex_; i < end; ++i) batch.push_back(songPids_[i]);
    currentSongPidsUpdateIndex_ = end;
  }
  // An empty batch means the list is used up, or had nothing in it from the start. Only this path
  // writes the mark.
  if (batch.empty()) {
    updateCheckedTimestamp();
    endRefresh();
    return;
  }
  const Value form = {{"lyrics_ids", batch.dump()}};
  API::POSTURL(
      API::constructApiRequest(kSnippetsMethod, Value::object()), &form, true,
      [](const Value& reply) { LyricsManager::sharedManager().checkLyricsSuccess(reply); },
      [](const OptionalError&) { LyricsManager::sharedManager().checkLyricsFailure({}); });
}

void LyricsManager::checkLyricsSuccess(const Value& reply) {
  if (!Util::isNonEmptyDictionary(reply) || reply.contains("error")) {
    endRefresh();
    return;
  }
  Value snapshot;
  {
    // New entries replace old ones with the same id and leave the rest. The copy is taken under
    // the lock so that the slower disk write can happen outside it.
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& [id, info] : reply.items()) lyricsInfo_[id] = info;
    snapshot = lyricsInfo_;
  }
  Util::saveDataToDisk(kDataFile, kDataKey, std::move(snapshot));
  handlePidsInBatches();
}

void LyricsManager::updateCheckedTimestamp() {
  std::int64_t mark = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    mark = lastChange_;
  }
  pf::UserDefaults::standard().set(kLastCheckKey, std::to_string(mark));
}

}  // namespace melvo

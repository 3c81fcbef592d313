#pragma once
// `LyricsManager` answers for the player's snippet strip whether a song has lyrics and which
// snippet to show: the song record first (more_info.has_lyrics, lyrics_snippet), then its own
// table of lyrics information (song id -> {has_lyrics, lyrics_snippet}), kept in the disk-cache
// file "lyricsData" under "lyrics" so it survives restarts. One instance per World.
//
// The refresh chain (`checkIfLyricsChanged`) asks "lyrics.getLastUpdated" whether lyrics
// changed since the last completed refresh and then sends the ids of the user's songs without
// lyrics (downloaded, library, queue) to "lyrics.getSnippets" in batches of 100, one batch at
// a time, merging each reply into the table. Nothing starts it at launch. One refresh at a
// time: a start while one runs is ignored. The last-check mark stored is the service's own
// last_change_at, so a device clock that runs ahead or behind never hides a change.
//
// Answers run on any thread (the table is guarded); the chain runs on the main loop.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/runtime/value.h"

namespace melvo {

class LyricsManager {
 public:
  static constexpr const char* kDataFile = "lyricsData";
  static constexpr const char* kDataKey = "lyrics";
  static constexpr const char* kLastCheckKey = "lyrics_content_rights_last_check";
  static constexpr const char* kCheckFrequencyKey = "lyrics_check_frequency";
  static constexpr const char* kLastUpdatedMethod = "lyrics.getLastUpdated";
  static constexpr const char* kSnippetsMethod = "lyrics.getSnippets";
  static constexpr std::size_t kBatchSize = 100;

  LyricsManager();
  static LyricsManager& sharedManager();

  bool hasLyrics(const Value& song);
  // The snippet to show, "" when none.
  std::string getLyricsSnippet(const Value& song);

  // The refresh chain.
  void checkIfLyricsChanged();
  void lyricsChangedResponse(const Value& reply);
  void checkLyricsForSongs();
  void handlePidsInBatches();
  void checkLyricsSuccess(const Value& reply);
  void checkLyricsFailure(const std::string&) { endRefresh(); }
  void updateCheckedTimestamp();

  bool isRefreshing() const;
  // A copy of the table (tests, the demo).
  Value lyricsInfo() const;

 private:
  void endRefresh();
  // The table entry of the song's id when it is a non-empty dictionary, else nothing.
  std::optional<Value> entryFor(const Value& song) const;

  mutable std::mutex mutex_;
  Value lyricsInfo_ = Value::object();
  std::vector<std::string> songPids_;
  std::size_t currentSongPidsUpdateIndex_ = 0;
  bool refreshing_ = false;
  // The service's last_change_at of the refresh under way.
  std::int64_t lastChange_ = 0;
};

}  // namespace melvo

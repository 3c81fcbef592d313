// Lyrics availability and snippets: the record first, then the manager's table (read back from
// the disk cache), and the refresh chain against the local service.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/disk_cache.h"
#include "library/cached_song_db.h"
#include "lyrics/lyrics_manager.h"
#include "platform/storage/user_defaults.h"
#include "service/app_data.h"
#include "service/app_data_state.h"
#include "shell/shell_fixture.h"

namespace melvo {
namespace {

// The tests drive the lyrics manager against the local service and judge it by the requests it
// sent, the mark it stored and the table it kept. A lookup reads the song's record and then the
// table, so songs made here with an empty "more_info" reach the table. A refresh asks when the
// lyrics last changed, sends the downloaded ids in batches, keeps the replies and then writes the
// mark. The fixture puts that change in the past of the virtual clock, and its refresh helper
// returns once the manager is idle.
Value lyricsSong(const std::string& id, const Value& moreInfo = Value::object()) {
  return Value{{"id", id}, {"type", "song"}, {"title", "Song " + id}, {"more_info", moreInfo}};
}

class LyricsManagerTest : public test::ShellTest {
 protected:
  void SetUp() override {
    test::ShellTest::SetUp();
    // The service changed its lyrics a while ago and asks to be checked every minute.
    const auto now = static_cast<long long>(world().clock().now());
    // The batch test expects this same value, now - 1000, as the stored mark.
    service.setState("lyrics_last_change_at", now - 1000);
    service.setState("lyrics_check_frequency", 60);
  }
  void refresh() {
    LyricsManager::sharedManager().checkIfLyricsChanged();
    waitFor([] { return !LyricsManager::sharedManager().isRefreshing(); });
    settle();
  }
  std::vector<Value> batches() {
    std::vector<Value> out;
    for (const auto& r : service.requestsFor(LyricsManager::kSnippetsMethod)) {
      // The ids travel as JSON text in one parameter; when it is absent, "null" parses to a value
      // of size 0, so the size checks fail.
      out.push_back(Value::parse(r.param("lyrics_ids").value_or("null"), nullptr, false));
    }
    return out;
  }
  static std::string lastCheck() {
    // An empty string stands for a mark that was not written.
    return platform::UserDefaults::standard().string(LyricsManager::kLastCheckKey).value_or("");
  }
  void storeDownloads(int count) {
    for (int i = 0; i < count; ++i) {
      // A fatal failure here leaves only this helper, so callers wrap it in
      // ASSERT_NO_FATAL_FAILURE to stop as well.
      ASSERT_TRUE(CachedSongDB::cachedSongDBSingleton().storeToDB(lyricsSong("d" + std::to_string(i)), ""));
    }
  }
};

TEST_F(LyricsManagerTest, TheRecordAnswersFirstThenTheStoredTable) {
  // One character over the cut: a snippet keeps at most 39 characters before the dots, so 40
  // become 39 and "...".
  const std::string forty(40, 'x');
  Util::saveDataToDisk(LyricsManager::kDataFile, LyricsManager::kDataKey,
                       Value{{"t1", {{"has_lyrics", "true"}, {"lyrics_snippet", forty}}},
                             {"t2", {{"has_lyrics", "false"}, {"lyrics_snippet", "no"}}},
                             {"t3", {{"lyrics_snippet", ""}}},
                             {"r1", {{"has_lyrics", "false"}}}});
  restart();  // the table is read back from the disk cache
  struct Case {
    Value song;
    bool has;
    std::string snippet;
  };
  const std::string thirtyNine(39, 'y');
  // The record's "true" for r1 beats the table's "false". A snippet is given even where has_lyrics
  // is false, as for t2, and an empty one gets no dots. The last case is a bare string equal to a
  // stored id; it is not a song record, so it finds nothing.
  const Case cases[] = {
      {lyricsSong("r1", {{"has_lyrics", "true"}, {"lyrics_snippet", thirtyNine}}), true, thirtyNine + "..."},
      {lyricsSong("t1"), true, std::string(39, 'x') + "..."},
      {lyricsSong("t2"), false, "no..."},
      {lyricsSong("t3"), false, ""},
      {lyricsSong("unknown"), false, ""},
      {Value::object(), false, ""},
      {Value("t1"), false, ""},
  };
  auto& manager = LyricsManager::sharedManager();
  for (const auto& c : cases) {
    EXPECT_EQ(manager.hasLyrics(c.song), c.has) << c.song.dump();
    EXPECT_EQ(manager.getLyricsSnippet(c.song), c.snippet) << c.song.dump();
  }
}

TEST_F(LyricsManagerTest, DownloadedIdsAreSentInBatchesOfAHundredAndKept) {
  ASSERT_NO_FATAL_FAILURE(storeDownloads(250));
  refresh();
  EXPECT_EQ(service.requestsFor(LyricsManager::kLastUpdatedMethod).size(), 1u);
  const auto sent = batches();
  // 250 ids make 100 + 100 + 50.
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].size(), 100u);
  EXPECT_EQ(sent[1].size(), 100u);
  EXPECT_EQ(sent[2].size(), 50u);
  EXPECT_EQ(sent[0][0], "d0");  // the ids themselves, not empty records
  // The mark is the service's own change time.
  EXPECT_EQ(lastCheck(), std::to_string(static_cast<long long>(world().clock().now()) - 1000));
  EXPECT_EQ(LyricsManager::sharedManager().lyricsInfo().size(), 250u);

  // Nothing changed since: the service is asked, no batch is sent.
  world().advance(120.0);
  // The 120 seconds exceed the check frequency of 60, so the service is asked again; its change
  // time equals the mark, so the batches stay at three in total.
  refresh();
  EXPECT_EQ(service.requestsFor(LyricsManager::kLastUpdatedMethod).size(), 2u);
  EXPECT_EQ(batches().size(), 3u);

  // The table survives a restart.
  restart();
  EXPECT_EQ(LyricsManager::sharedManager().lyricsInfo().size(), 250u);
}

TEST_F(LyricsManagerTest, OneRefreshAtATimeAndAFailedBatchEndsIt) {
  ASSERT_NO_FATAL_FAILURE(storeDownloads(150));
  // 150 ids would need two batches. The first one fails, and a count of one batch below shows that
  // the second was not sent.
  service.script(LyricsManager::kSnippetsMethod, localservice::ScriptedReply::htmlErrorPage(503));
  auto& manager = LyricsManager::sharedManager();
  manager.checkIfLyricsChanged();
  manager.checkIfLyricsChanged();  // ignored while the first runs
  waitFor([&] { return !manager.isRefreshing(); });
  settle();
  EXPECT_EQ(service.requestsFor(LyricsManager::kLastUpdatedMethod).size(), 1u);
  EXPECT_EQ(batches().size(), 1u);
  EXPECT_EQ(lastCheck(), "") << "a failed batch leaves the mark";
  EXPECT_TRUE(manager.lyricsInfo().empty());
}

TEST_F(LyricsManagerTest, NothingToAskWritesTheMarkAtOnceAndOfflineAsksNothing) {
  refresh();  // no downloads, no library, no queue
  EXPECT_TRUE(batches().empty());
  EXPECT_FALSE(lastCheck().empty());

  // Without the mark the next check is not held back by the frequency, so a count that stays the
  // same can be put down to the offline mode.
  platform::UserDefaults::standard().remove(LyricsManager::kLastCheckKey);
  AppData::getSingleton().setExplicitOfflineMode(true);
  ASSERT_TRUE(AppDataState::getSingleton().isInOfflineMode());
  const std::size_t asked = service.requestsFor(LyricsManager::kLastUpdatedMethod).size();
  refresh();
  EXPECT_EQ(service.requestsFor(LyricsManager::kLastUpdatedMethod).size(), asked);
}

}  // namespace
}  // namespace melvo

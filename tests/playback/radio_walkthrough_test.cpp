// End to end against the local service: a tap on a song of an album fetches the album, plays
// the tapped song, moves on at its end, and continues as autoplay radio after the last song.
#include <gtest/gtest.h>

#include <string>

#include "playback/history_object.h"
#include "playback/radio_fixture.h"
#include "service/settings.h"

namespace melvo::test {
namespace {

TEST_F(RadioTest, ATapOnAnAlbumSongPlaysOnAndContinuesAsAutoplayRadioAfterTheLast) {
  Settings::singleton().setIsAutoPlay(true);
  const Value tapped = record("Tz1Cv6Ga");  // third of four on its album
  player().fetchAndPlay(tapped["more_info"].value("album_id", ""), MediaTypes::Album, &tapped, nullptr);
  settle();
  EXPECT_EQ(playing(), "Tz1Cv6Ga");
  EXPECT_EQ(MelvoStreamer::getInstance().getCurrentPid(), "Tz1Cv6Ga");
  EXPECT_EQ(player().playerMode(), 0);
  EXPECT_EQ(player().queueobj()->type, HistoryEntryType::Album);
  EXPECT_EQ(last("webradio.createEntityStation").param("entity_id"),
            R"(["Qk7Lm2Zx","Hb4Wn8Ry","Tz1Cv6Ga","Pm9Ds3Ku"])");
  const std::size_t preview = player().autoplayQueueLength();
  ASSERT_GT(preview, 0u) << "the preview is fetched once the queue is built";
  const std::string firstPreview = player().getAutoplayPreviewTrack(0)->value("id", "");

  player().handleStreamerFinished();
  settle();
  EXPECT_EQ(playing(), "Pm9Ds3Ku");

  service.clearRequests();
  player().handleStreamerFinished();
  settle();
  EXPECT_EQ(playing(), firstPreview);
  EXPECT_EQ(MelvoStreamer::getInstance().getCurrentPid(), firstPreview);
  EXPECT_EQ(player().playerMode(), 2);
  EXPECT_TRUE(player().isAutoplay());
  EXPECT_EQ(player().autoplayQueueLength(), 0u);
  EXPECT_EQ(last("webradio.getSong").param("k"), std::to_string(20 - preview));
  EXPECT_GT(player().playerQueue().size(), preview - 1) << "the station tops the queue up";

  // Each advance in radio asks the station for as many songs as it used.
  service.clearRequests();
  const std::string next = player().playerQueue().front()->value("id", "");
  player().handleStreamerFinished();
  settle();
  EXPECT_EQ(playing(), next);
  EXPECT_EQ(last("webradio.getSong").param("k"), "1");
}

}  // namespace
}  // namespace melvo::test

// The now-playing strip and the player's own events through the production composition: the
// options sheet with its click, the view and "Minimize Player" events, the partner credit and
// its link (opened only through the opener's scheme rules), the title's shrinking.
#include <gtest/gtest.h>

#include <string>

#include "melvo/localservice/local_service.h"
#include "platform/ui/url_opener.h"
#include "player_ui/player_ui_fixture.h"
#include "service/settings.h"

namespace melvo::test {
namespace {

using localservice::ScriptedReply;

// Each test but the last queues a song, opens the real player screen, works one control and reads
// the outcome from the recorded events, the presented sheet or the opener's list of URLs. The last
// builds a strip alone, as it needs only a title and a width. The order is fixed: the song must be
// playing before the screen opens, and finish() must run before a sheet or a closing event is
// looked for.
class NowPlayingStripTest : public PlayerUiTest {
 protected:
  // Searching backwards from position 0 can match only at the start, so name is a prefix, while
  // text may stand anywhere in the event.
  int eventsWith(const std::string& name, const std::string& text) {
    int n = 0;
    for (const auto& e : events()) n += (e.rfind(name, 0) == 0 && e.find(text) != std::string::npos) ? 1 : 0;
    return n;
  }
  // A song with a partner clip; the clip request answers the credit with the link.
  void playWithCredit(const std::string& link) {
    Value record = song("Qk7Lm2Zx");
    record["more_info"]["third_party_video_available"] = "true";
    record["more_info"]["third_party_videos"] = Value::array({Value{{"video_id", "c1"}, {"partner_id", "p1"}}});
    const Value reply{{"third_party_videos", Value::array({Value{{"video_id", "c1"}}})},
                      {"extra_data", {{"logo_subtext", "Clip by Partner"}, {"bg_color", "#00FF00"}, {"app_link", link}}}};
    // The reply is scripted to answer always, and the credit test calls this once per case with
    // another link, so the previous reply is dropped first.
    service.clearScripts("thirdPartyVideo.getUGC");
    service.script("thirdPartyVideo.getUGC", ScriptedReply::json(reply).always());
    logic().addToQueue(Value::array({record}));
    settle();
    // The song has to be in the queue before its partner clips are flushed; the second settle lets
    // the scripted reply arrive.
    logic().flushPartnerClips();
    settle();
    finish();
  }
};

TEST_F(NowPlayingStripTest, OptionsOpenTheItemSheetAfterRecordingTheClick) {
  playQueue({"Qk7Lm2Zx"});
  auto screen = openPlayer();
  ASSERT_TRUE(screen);
  screen->nowPlaying->options->sendActions(platform::kControlEventTouchUpInside);
  finish();
  auto sheet = shownModal(screen);
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->getTargetMedia().value("id", ""), playing());
  EXPECT_EQ(eventsWith("iphone:click;", "cell_overflow"), 1);
}

TEST_F(NowPlayingStripTest, ThePlayerRecordsItsViewAndItsMinimising) {
  playQueue({"Qk7Lm2Zx"});
  auto screen = openPlayer();
  ASSERT_TRUE(screen);
  EXPECT_EQ(eventsWith("iphone:view;", "player_screen"), 1);
  // The zero before closing shows that the event counted below comes from closePlayer and not from
  // opening.
  EXPECT_EQ(eventsWith("iphone:click;", "Minimize Player"), 0);
  screen->closePlayer();
  finish();
  EXPECT_EQ(eventsWith("iphone:click;", "Minimize Player"), 1);
  EXPECT_FALSE(app().playerOpen);
}

TEST_F(NowPlayingStripTest, ThePartnerCreditShowsOnlineWithVideoAndItsLinkOpensOnlyThroughTheOpener) {
  struct Case {
    const char* link;
    bool opened;
  };
  // An empty link still leaves the credit shown and tappable; the tap just opens nothing.
  for (const Case& c : {Case{"https://partner.example/clip/c1", true}, Case{"javascript:alert(1)", false},
                        Case{"file:///etc/passwd", false}, Case{"", false}}) {
    SCOPED_TRACE(c.link);
    logic().clearQueueAndSave(false);
    playWithCredit(c.link);
    auto screen = openPlayer();
    ASSERT_TRUE(screen);
    auto& strip = *screen->nowPlaying;
    strip.update();
    EXPECT_EQ(strip.meta->text(), "Clip by Partner");
    EXPECT_EQ(strip.meta->textColor(), Util_n::colorFromHex("#00FF00"));
    EXPECT_TRUE(strip.meta->isUserInteractionEnabled());
    auto& opener = platform::UrlOpener::current();
    // Cleared so that the count below covers this tap alone.
    opener.clear();
    strip.handleMetaTap();
    EXPECT_EQ(opener.openedURLs().size(), c.opened ? 1u : 0u);
    if (c.opened) EXPECT_EQ(opener.openedURLs().front(), c.link);
    // With video off the artists come back.
    Settings::singleton().setIsVideoEnabled(false);
    strip.update();
    EXPECT_EQ(strip.meta->text(), MediaUtil_n::getPrimaryArtistsString(logic().getNowPlaying()));
    EXPECT_FALSE(strip.meta->isUserInteractionEnabled());
    // Video goes back on because the next case's credit shows only with it.
    Settings::singleton().setIsVideoEnabled(true);
    screen->closePlayer();
    finish();
  }
}

TEST_F(NowPlayingStripTest, ALongTitleShrinksToThreeQuartersOfItsSize) {
  auto strip = NowPlaying::create({0, 0, 390, 81});
  // 200 wide letters cannot fit in 390 points even at the smallest scale, so the font stops at its
  // floor of 24 * 0.75 = 18 points.
  strip->setData(Value{{"id", "x"}, {"type", "song"}, {"title", std::string(200, 'W')}});
  EXPECT_TRUE(strip->title->adjustsFontSizeToFitWidth);
  EXPECT_EQ(strip->title->minimumScaleFactor, 0.75);
  ASSERT_NE(strip->title->fittedFont(), nullptr);
  EXPECT_DOUBLE_EQ(strip->title->fittedFont()->pointSize(), 24 * 0.75);
  // Margins move the labels and leave room for the options button.
  strip->setMargins(16);
  EXPECT_EQ(strip->title->frame().origin.x, 16);
  EXPECT_EQ(strip->meta->frame().width(), 390 - 32 - strip->options->frame().width());
}

}  // namespace
}  // namespace melvo::test

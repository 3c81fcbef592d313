// The song page through the production composition: its artists merged, the lyrics row and its
// signed request, the recommendations of this song with "Play All", and its referral string.
#include <gtest/gtest.h>

#include "content/lyrics_signature.h"
#include "foundation/colors.h"
#include "detail/detail_fixture.h"
#include "detail/song_vc.h"
#include "feeds/table_section_header.h"
#include "foundation/value_guards.h"
#include "platform/storage/configuration.h"
#include "platform/ui/label.h"
#include "platform/graphics/image.h"
#include "playback/player_logic.h"
#include "service/vek_user_manager.h"

namespace melvo::test {
namespace {

using localservice::ScriptedReply;

// The name is derived from the id, so two credits built with the same id differ only in their
// role, which is what the merging cases need.
Value artist(const std::string& id, const std::string& role) {
  return Value{{"id", id}, {"name", "Artist " + id}, {"role", role}, {"type", "artist"}};
}

// Flattens each credit to "id=role", so one vector comparison checks order, merging and roles
// together. A missing field reads as an empty string instead of throwing.
std::vector<std::string> idsAndRoles(const Value& artists) {
  std::vector<std::string> out;
  for (const auto& a : artists) out.push_back(a.value("id", "") + "=" + a.value("role", ""));
  return out;
}

TEST(SongArtists, EachArtistOnceWithAllRolesPrimaryFirst) {
  struct Case {
    const char* name;
    Value artists;
    Value primary;
    std::vector<std::string> expected;
  };
  // In the first case A has two credits, whose roles are joined in input order to "Singer,
  // Lyricist", and B moves ahead of A because it is the primary artist. B keeps "Music" although
  // its primary entry has an empty role. A primary artist missing from the credits (Z), or given
  // with no credits at all, adds nothing to the result.
  const Case cases[] = {
      {"merged and ordered", Value::array({artist("A", "Singer"), artist("B", "Music"), artist("A", "Lyricist")}),
       Value::array({artist("B", "")}), {"B=Music", "A=Singer, Lyricist"}},
      {"same role twice", Value::array({artist("A", "Singer"), artist("A", "Singer"), artist("C", "Music")}),
       Value::array(), {"A=Singer", "C=Music"}},
      {"one artist unchanged", Value::array({artist("A", "Singer")}), Value::array({artist("Z", "")}), {"A=Singer"}},
      {"none", Value::array(), Value::array({artist("A", "")}), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(idsAndRoles(SongVC2::combineArtists(c.artists, c.primary)), c.expected);
  }
}

// Expected values computed apart from the code (SHA-1 hex of id + day + salt, then Base64).
TEST(LyricsSignatureTest, SignsTheUtcDayWithTheSalt) {
  // The salt is passed to sign() as an argument, so these expected strings do not depend on the
  // configured salt.
  const std::string salt = "00000000-1111-2222-3333-444444444444";
  struct Case {
    double at;
    const char* expected;
  };
  // One second before and at midnight UTC: the day changes with the UTC date only.
  for (const Case c : {Case{1767225599.0, "NGNhMjU5YWZiZjJlYzQ4Mzg4NWFiYzJiOGY5YmViYWZmYzFjMzg5Zg=="},
                       Case{1767225600.0, "NmU4ZTkzM2ZiODAyNTZjZmUzOWQyMGQ2ZDQ1ODFhMmQ5MjkxNjMyZg=="}}) {
    const std::string signature = LyricsSignature::sign("Hb4Wn8Ry", c.at, salt);
    EXPECT_EQ(signature, c.expected);
    // SHA-1 gives 20 bytes, or 40 hex characters. Base64 turns each started group of 3 into 4, so
    // 14 groups make 56 characters, ending in "==". Encoding the raw 20 bytes instead would give
    // 28.
    EXPECT_EQ(signature.size(), 56u);
  }
}

// openSong() brings a page to a finished state, and the other helpers read what the page then
// holds: a section's index by its title, the link text of the lyrics row, and the tracking events
// by their prefix.
class SongPageTest : public DetailTest {
 protected:
  void SetUp() override {
    DetailTest::SetUp();
    // The service checks signatures against the client's (virtual) day.
    service.setState("lyrics_signature_day", "20260101");
  }

  // Returns null when the factory gives no SongVC2, so callers assert on the pointer before using
  // it. Without a via controller the page is opened from root.
  std::shared_ptr<SongVC2> openSong(const std::string& id, const platform::ViewControllerPtr& via = nullptr) {
    auto page = std::dynamic_pointer_cast<SongVC2>(
        DetailPageFactory::getViewType(10, catalogueSong(id), nullptr, via ? via : root, nullptr));
    if (!page) return nullptr;
    nc->push(page, false);
    page->view();
    // Either outcome ends the wait, so a returned page may be in its empty state. Tests that need
    // a loaded song check for that themselves, and the bad-reply test relies on it.
    waitFor([&] { return page->isEmptyState() || !page->mediaData.empty(); });
    finishAnimations();
    settle();
    return page;
  }

  // Gives the first section with this title, or -1. Callers assert that the result is not negative
  // before casting it to std::size_t, where -1 would become a huge index.
  long sectionOf(const DetailVC& page, const std::string& title) {
    for (std::size_t i = 0; i < page.mediaData.size(); ++i) {
      if (page.mediaData[i].value("title", "") == title) return static_cast<long>(i);
    }
    return -1;
  }

  // The "hasMore" text of the row doubles as the state of the fetch: it moves between the
  // fetching, failed and more texts. The section must be a valid index with at least one row.
  std::string lyricsLink(SongVC2& page, long section) {
    return page.mediaData[static_cast<std::size_t>(section)]["contents"][0].value("hasMore", "");
  }

  // Searching backwards from position 0 can only match at the very start, so this is a prefix
  // test. The matches keep the order of events().
  std::vector<std::string> eventsNamed(const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& e : events()) {
      if (e.rfind(prefix, 0) == 0) out.push_back(e);
    }
    return out;
  }
};

TEST_F(SongPageTest, TheSongOpensWithItsArtistsLyricsRowAndRecommendations) {
  auto page = openSong("Hb4Wn8Ry");
  ASSERT_NE(page, nullptr);
  ASSERT_FALSE(page->isEmptyState());
  // The order is part of the check, and the fixed indexes 0, 1 and 2 used below depend on it.
  EXPECT_EQ(sectionTitles(*page), (std::vector<std::string>{"Artists", "Lyrics", "You Might Also Like"}));
  EXPECT_EQ(page->mediaData[0]["contents"].size(), 2u);
  EXPECT_EQ(page->mediaData[0]["contents"][0].value("id", ""), "4510001");  // the primary artist first
  // "reco.getreco" answers an array: the section is filled with it.
  EXPECT_TRUE(Util::isNonEmptyArray(page->mediaData[2]["contents"]));
  const auto sent = service.requestsFor("song.getDetails");
  // Opening the page must ask for the details exactly once; a repeated load would show up here.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].param("pids").value_or(""), "Hb4Wn8Ry");
  EXPECT_FALSE(sent[0].param("api_source_page").value_or("").empty());
  // The lyrics row draws the snippet and its link.
  auto cell = shownRow(*page, 1);
  ASSERT_NE(cell, nullptr) << "the lyrics row has no height";
  EXPECT_EQ(cell->textLabel()->text(), "we leave a little light on by the water...");
  EXPECT_EQ(cell->detailTextLabel()->text(), "more");
  EXPECT_EQ(cell->detailTextLabel()->textColor(), Styles_n::highlightColor()) << "a link, not the lines' ink";
}

// The cases show that both conditions are needed: taking away either the carrier user or the tunes
// keeps the button hidden.
TEST_F(SongPageTest, SetVekTuneShowsOnlyForASongWithTunesWhileACarrierUserIsPresent) {
  const Value carrierUser = {{"ssoToken", "sso-1"}, {"subscriberId", "sub-1"}};
  struct Case {
    const char* what;
    const char* songId;
    bool carrier;
    bool shown;
  };
  const Case cases[] = {
      {"tunes, carrier user", "Qk7Lm2Zx", true, true},
      {"tunes, no carrier user", "Qk7Lm2Zx", false, false},
      {"no tunes, carrier user", "Pm9Ds3Ku", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The shared manager keeps its user between cases, so each case sets or clears it before the
    // page opens. The assertion after it confirms the precondition.
    VekUserManager::sharedManager().setCurrentSDKUser(c.carrier ? &carrierUser : nullptr);
    ASSERT_EQ(VekUserManager::sharedManager().isVekUserAvailable(), c.carrier);
    auto page = openSong(c.songId);
    ASSERT_TRUE(page && page->header);
    auto button = page->header->setVekTuneButton();
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->isHidden()) << "hidden until the art has come";
    // The rule is applied once the art has loaded.
    EXPECT_TRUE(images->complete(*page->header->imageView,
                                 platform::Image::filled(300, 300, platform::Color::rgb(0.5f, 0.2f, 0.1f))));
    finishAnimations();
    EXPECT_EQ(!button->isHidden(), c.shown);
    // Each case pushes its page on the same navigation controller, so the stack goes back to the
    // root and pending work runs out before the next one.
    nc->popToRoot(false);
    world().runUntilIdle();
  }
}

// Takes one row through four outcomes in turn: a dropped connection, a failure envelope, a success
// and a refused signature. Each step starts from the row the step before left behind, so their
// order matters.
TEST_F(SongPageTest, TheLyricsRowAsksOnceAndShowsTheLyricsOrItsFailure) {
  auto page = openSong("Hb4Wn8Ry");
  ASSERT_NE(page, nullptr);
  const long lyrics = sectionOf(*page, "Lyrics");
  ASSERT_GE(lyrics, 0);
  auto& table = *page->mainTable;

  // No answer: the retry text, the failure event; the row can be tapped again.
  service.script("lyrics.getLyrics", ScriptedReply::dropConnection().holdUntil("first").always());
  // The scripted reply is held back until "first" is released. The row therefore stays in its
  // fetching state, and the second tap arrives while the first request is still open.
  page->didSelectRow(table, platform::IndexPath::forRow(0, lyrics));
  EXPECT_EQ(lyricsLink(*page, lyrics), SongVC2::kFetchingText);
  page->didSelectRow(table, platform::IndexPath::forRow(0, lyrics));  // ignored while asking
  service.release("first");
  settle();
  // The script was set with always(), so it would go on dropping the later attempts if it were not
  // cleared.
  service.clearScripts("lyrics.getLyrics");
  EXPECT_EQ(lyricsLink(*page, lyrics), SongVC2::kFailedText);
  EXPECT_FALSE(page->isFetchingLyrics());
  // Two taps leave a single failure event, because the second one started no fetch of its own.
  ASSERT_EQ(eventsNamed("iphone:failure").size(), 1u);
  EXPECT_NE(eventsNamed("iphone:failure")[0].find("lyrics.getLyrics"), std::string::npos);
  // The count so far is kept as a baseline and not fixed at a number, so the later checks count
  // just the requests made after the drop.
  const std::size_t afterDrop = service.requestsFor("lyrics.getLyrics").size();

  // A failure envelope: the retry text again.
  service.script("lyrics.getLyrics", ScriptedReply::json({{"status", "failure"}, {"error", {{"msg", "x"}}}}));
  // This reply is scripted without always(): it answers this tap, and the next tap reaches the
  // service's own handler.
  page->didSelectRow(table, platform::IndexPath::forRow(0, lyrics));
  settle();
  EXPECT_EQ(service.requestsFor("lyrics.getLyrics").size(), afterDrop + 1);
  EXPECT_EQ(lyricsLink(*page, lyrics), SongVC2::kFailedText);

  // Again, answered by the service, which checks the signature: the lyrics text shows.
  page->didSelectRow(table, platform::IndexPath::forRow(0, lyrics));
  settle();
  // The reply names a lyrics_cdn_uri and the text comes from a time-coded file, so the fetching
  // flag marks the end of the work, not the arrival of the first reply.
  waitFor([&] { return !page->isFetchingLyrics(); });
  const auto sent = service.requestsFor("lyrics.getLyrics");
  // One request for the failure envelope and one for this attempt.
  ASSERT_EQ(sent.size(), afterDrop + 2);
  EXPECT_EQ(sent.back().param("lyrics_id").value_or(""), "Hb4Wn8Ry");
  EXPECT_EQ(sent.back().param("lyrics_sub").value_or(""), "false");
  // The signature depends on the UTC day and not on the second, so signing for midnight of
  // 2026-01-01 matches a request sent at any time that day.
  EXPECT_EQ(sent.back().param("lyrics_sig").value_or(""),
            LyricsSignature::sign("Hb4Wn8Ry", 1767225600.0, platform::kDefaultLyricsSignatureSalt));
  EXPECT_TRUE(Util::isNonEmptyString(Util::get(page->lyricsReply(), "lyrics_cdn_uri")));
  EXPECT_EQ(lyricsLink(*page, lyrics), SongVC2::kMoreText);
  const std::string shown = page->mediaData[static_cast<std::size_t>(lyrics)]["contents"][0].value("lyrics", "");
  // The file is time-coded: the row shows its lines as the lyrics panel does, without the tags.
  EXPECT_EQ(shown.substr(0, shown.find('\n')), "We leave a little light on by the water") << shown;
  EXPECT_EQ(shown.find('['), std::string::npos) << shown;
  auto row = shownRow(*page, lyrics);
  ASSERT_NE(row, nullptr) << "the fetched lyrics have no height";
  EXPECT_EQ(row->textLabel()->text(), shown);
  ASSERT_FALSE(eventsNamed("iphone:success").empty());
  EXPECT_NE(eventsNamed("iphone:success").back().find("song_screen"), std::string::npos);

  // A salt the service does not share is refused: the row shows the retry text.
  platform::Configuration::current().set(platform::settings::lyricsSignatureSalt, "ffffffff-1111-2222-3333-444444444444");
  // The tap comes after a success, so a row that already shows lyrics can still be fetched again.
  // The new salt takes effect on the open page, which means it is read for the request and not
  // kept from when the page opened.
  page->didSelectRow(table, platform::IndexPath::forRow(0, lyrics));
  settle();
  EXPECT_EQ(lyricsLink(*page, lyrics), SongVC2::kFailedText);
}

TEST_F(SongPageTest, RecommendationsKeyedBySongPlayAllAfterTheSong) {
  const Value r1 = catalogueSong("Xn5Fq2Lb");
  const Value r2 = catalogueSong("Rc8Yt1Mw");
  // The reply is keyed by song id, and r1 also stands under "other". Taking every key would give
  // three rows, while taking this song's key gives the two expected below.
  service.script("reco.getreco", ScriptedReply::json({{"Hb4Wn8Ry", Value::array({r1, r2})}, {"other", Value::array({r1})}}));
  auto page = openSong("Hb4Wn8Ry");
  ASSERT_NE(page, nullptr);
  const long reco = sectionOf(*page, "You Might Also Like");
  ASSERT_GE(reco, 0);
  EXPECT_EQ(page->mediaData[static_cast<std::size_t>(reco)]["contents"].size(), 2u);
  auto header = std::dynamic_pointer_cast<TableSectionHeader_n>(page->viewForHeader(*page->mainTable, reco));
  ASSERT_NE(header, nullptr);
  ASSERT_NE(header->header()->actionButton(), nullptr);
  EXPECT_EQ(header->header()->actionButton()->titleForState(platform::kControlStateNormal).value_or(""), "Play All");
  header->header()->actionButton()->sendActions(platform::kControlEventTouchUpInside);
  const Value queue = PlayerLogic::singleton().getFullQueue();
  std::vector<std::string> ids;
  for (const auto& item : queue) ids.push_back(MediaUtil_n::idFor(item));
  // The open song leads the queue, followed by the recommendations in the order of the reply.
  EXPECT_EQ(ids, (std::vector<std::string>{"Hb4Wn8Ry", "Xn5Fq2Lb", "Rc8Yt1Mw"}));
  settle();
}

// A filled recommendation section holds each song of the reply whole (a megabyte's title too),
// with the section's tracking and the song's own streaming keys added.
TEST_F(SongPageTest, AFilledRecommendationHoldsEachSongWholeWithItsTracking) {
  Value r1 = catalogueSong("Xn5Fq2Lb");
  // 1 << 20 is 1,048,576 characters. The comparisons below would fail if the title were shortened
  // on its way into the section or into the tracking.
  r1["title"] = std::string(1 << 20, 't');
  const Value r2 = catalogueSong("Rc8Yt1Mw");
  service.script("reco.getreco", ScriptedReply::json({{"Hb4Wn8Ry", Value::array({r1, r2})}}));
  auto page = openSong("Hb4Wn8Ry");
  ASSERT_NE(page, nullptr);
  const long reco = sectionOf(*page, "You Might Also Like");
  ASSERT_GE(reco, 0);
  const Value& contents = page->mediaData[static_cast<std::size_t>(reco)]["contents"];
  ASSERT_EQ(contents.size(), 2u);
  const Value sent[] = {r1, r2};
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    // Works on a copy, so that erasing the tracking keys below leaves the page's own data as it
    // was.
    Value song = contents[i];
    Value bottom = song["bot_src"];
    EXPECT_EQ(bottom["stream_entity_id"], sent[i]["id"]);
    EXPECT_EQ(bottom["stream_entity_name"], sent[i]["title"]);
    EXPECT_EQ(bottom["entity_type"], "button");
    for (const char* key : {"bot_src", "top_src", "mid_src"}) song.erase(key);
    // With the three tracking keys taken out, the rest must equal the song that was sent, so any
    // other added, lost or changed field fails here.
    EXPECT_EQ(song, sent[i]);
  }
}

TEST_F(SongPageTest, ARecommendationReplyWithoutThisSongHidesTheSection) {
  service.script("reco.getreco", ScriptedReply::json({{"other", Value::array({catalogueSong("Xn5Fq2Lb")})}}));
  auto page = openSong("Hb4Wn8Ry");
  ASSERT_NE(page, nullptr);
  const long reco = sectionOf(*page, "You Might Also Like");
  ASSERT_GE(reco, 0);
  // The section stays in mediaData and keeps its index; it is hidden through shouldHideSection()
  // and not removed.
  EXPECT_TRUE(page->shouldHideSection(reco));
}

TEST_F(SongPageTest, BadRepliesGiveTheEmptyState) {
  // Three ways a reply can hold no song: an empty song list, a failure status, and an array where
  // a record is expected.
  for (const Value& reply : {Value{{"songs", Value::array()}}, Value{{"status", "failure"}}, Value::array()}) {
    SCOPED_TRACE(reply.dump());
    service.script("song.getDetails", ScriptedReply::json(reply));
    auto page = openSong("Hb4Wn8Ry");
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isEmptyState());
    nc->pop(false);
    world().runUntilIdle();
  }
}

TEST_F(SongPageTest, TheReferralNamesWhereThePageWasOpenedFrom) {
  struct Case {
    const char* name;
    std::string parentId;
    std::string referral;
    std::string expected;
  };
  // The parent page is set in each case, so the first two show that the page's own referral id or
  // type takes precedence over it. Only when both are empty do the parent's song id and name fill
  // the string, and there the "s:" part comes last.
  const Case cases[] = {
      {"referral id", "p9", "", "referral_id:p9;s:Hb4Wn8Ry;source_view:song"},
      {"referral type", "", "search", "referral_type:search;s:Hb4Wn8Ry;source_view:song"},
      {"another song page", "", "",
       "referral_id:Qk7Lm2Zx;referral_type:song_detail;referral_name:Lanterns on the Water;source_view:song;s:Hb4Wn8Ry"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto parent = SongVC2::create();
    parent->songId = "Qk7Lm2Zx";
    parent->songName = "Lanterns on the Water";
    auto page = SongVC2::create();
    page->songId = "Hb4Wn8Ry";
    page->parentIdStr = c.parentId;
    page->referralType = c.referral;
    page->parentVC = parent;
    page->setTrackingIdPrefix();
    EXPECT_EQ(page->trackingIdStr(), c.expected);
  }
}

}  // namespace
}  // namespace melvo::test

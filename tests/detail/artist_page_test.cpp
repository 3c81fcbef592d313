// The artist page against the local service: its sections, the empty states, the header play
// (random top song, the top-up without repeats, dropped once another queue plays, artist radio
// without top songs), the bar tint, the library variant, the view-more rows and the follow
// deep link.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>

#include "detail/artist_lists.h"
#include "detail/artist_vc.h"
#include "detail/detail_fixture.h"
#include "detail/detail_header.h"
#include "foundation/view_type.h"
#include "playback/history_object.h"
#include "playback/player_logic.h"
#include "service/settings.h"
#include "service/user_data.h"
#include "shell/faux_nav.h"
#include "shell/page_factory.h"

namespace melvo::test {
namespace {

using localservice::ScriptedReply;

// The catalogue id behind nearly every test here: the tile, the library page and the scripted
// replies all use it, and the requests are expected to carry it back as "artistId" or "artistid".
// The catalogue has to hold an entry for it, since artistReply and openLibraryArtist read that
// entry directly.
constexpr const char* kTavi = "4510001";
// The artist's top songs. The order counts: the library tests save songs in this order and compare
// the whole queue with it, while the online header play is compared as a set because its first
// song is random.
const std::vector<std::string> kTaviSongs = {"Qk7Lm2Zx", "Hb4Wn8Ry", "Tz1Cv6Ga", "Pm9Ds3Ku"};

// Drives a real ArtistVC on the fixture's navigation stack. A scripted reply for the page itself
// has to be set before openArtist, because opening fetches it. The header's top-up asks through
// the same method, so a reply meant for the top-up is scripted only after loaded() has returned.
class ArtistPageTest : public DetailTest {
 protected:
  // Goes through the page factory, so the tile's routing is tested along with the page. The title
  // is the same for every id, which leaves the id and the reply as the only differences between
  // the empty-state cases. Null comes back when the factory answers with another kind of page.
  std::shared_ptr<ArtistVC> openArtist(const std::string& id = kTavi) {
    const Value tile = {{"id", id}, {"type", "artist"}, {"title", "Tavi Ormond"}};
    auto page = std::dynamic_pointer_cast<ArtistVC>(DetailPageFactory::getViewType(30, tile, nullptr, root, nullptr));
    if (!page) return nullptr;
    nc->push(page, false);
    page->view();
    world().runUntilIdle();
    return page;
  }
  // True once the page has settled either way: an empty state counts as loaded just as sections
  // do. A test that indexes mediaData therefore has to check its size or contents first.
  bool loaded(const std::shared_ptr<ArtistVC>& page) {
    const bool ok = waitFor([&] { return page->isEmptyState() || !page->mediaData.empty(); });
    finishAnimations();
    return ok;
  }
  // The catalogue's reply for Tavi Ormond with the modules the service adds.
  Value artistReply() {
    // A copy, so a test may change modules, songs or flags without altering the catalogue for the
    // next request.
    Value reply = *service.catalogue().find(kTavi);
    reply["modules"] = {{"topSongs", detailModule("client", 1, "Top Songs")},
                        {"topAlbums", detailModule("client", 2, "Top Albums")}};
    // A double layout by default; the page is expected to show it as a single scroller, so this
    // value doesn't reappear unchanged in mediaData.
    reply["modules"]["topAlbums"]["scroll_type"] = "ss_basic_double";
    return reply;
  }
  // The queue's song ids in playing order. A song without an id yields an empty string instead of
  // being skipped, so sizes and positions still match the queue; a queue that isn't an array
  // yields an empty list.
  std::vector<std::string> queueIds() {
    std::vector<std::string> out;
    const Value queue = PlayerLogic::singleton().getFullQueue();
    if (!queue.is_array()) return out;
    for (const auto& song : queue) out.push_back(song.value("id", ""));
    return out;
  }
  void SetUp() override {
    DetailTest::SetUp();
    // The queue stays what the page made it: no radio takes over when its songs end.
    Settings::singleton().setIsAutoPlay(false);
  }
  // The library variant of Tavi Ormond's page, opened with the saved songs (catalogue id and the
  // album name each is saved under) in their order.
  std::shared_ptr<ArtistVC> openLibraryArtist(const std::vector<std::pair<std::string, std::string>>& saved) {
    Value songs = Value::array();
    for (const auto& [id, album] : saved) {
      Value s = catalogueSong(id);
      // The album name comes from the test and not from the catalogue, because the sections are
      // built from these names: giving two neighbours the same name puts them in one section.
      s["more_info"]["album"] = album;
      songs.push_back(std::move(s));
    }
    // Built directly instead of through the factory. View type, artist, details and saved songs
    // are all set before the push and the first view() call, so the page already has them when it
    // builds its sections.
    auto page = ArtistVC::create();
    page->setViewType(ViewType::LibraryArtistPage);
    page->artistID = kTavi;
    page->artistName = "Tavi Ormond";
    page->setMediaDetails(*service.catalogue().find(kTavi));
    page->setLibrarySongs(songs);
    nc->push(page, false);
    page->view();
    world().runUntilIdle();
    finishAnimations();
    return page;
  }
  void tapHeaderPlay(ArtistVC& page) {
    // A fatal assertion leaves only this helper, not the calling test. If playAction were unset,
    // the test would be marked as failed but would still run its remaining lines.
    ASSERT_TRUE(page.playAction);
    page.playAction();
    world().runUntilIdle();
  }
};

TEST_F(ArtistPageTest, SectionsFromTheReply) {
  auto page = openArtist();
  ASSERT_TRUE(loaded(page));
  EXPECT_EQ(page->viewType(), 1400);
  EXPECT_EQ(page->mediaDetails()["type"], "artist");
  // Both mediaData[0] and mediaData[1] are read below, so fewer than two sections has to stop the
  // test here.
  ASSERT_GE(page->mediaData.size(), 2u);
  EXPECT_EQ(sectionTitles(*page).front(), "Top Songs");
  EXPECT_EQ(MediaUtil_n::getContentsFrom(page->mediaData[0]).size(), kTaviSongs.size());
  // The "more" row under the songs leads to the full list.
  EXPECT_EQ(page->mediaData[1]["type"], 111);
  // Looked up by title because the test doesn't fix where the albums stand among the sections.
  const auto albums = std::find_if(page->mediaData.begin(), page->mediaData.end(),
                                   [](const Value& s) { return s.value("title", "") == "Top Albums"; });
  ASSERT_NE(albums, page->mediaData.end());
  EXPECT_EQ((*albums)["scroll_type"], "SS_Basic");
  EXPECT_EQ((*albums)["type"], 1100);
}

TEST_F(ArtistPageTest, DoubleAlbumLayoutsBecomeTheirSingleScrollers) {
  struct Case {
    const char* layout;
    const char* scrollType;
    int type;
  };
  const Case cases[] = {{"ss_basic_double", "SS_Basic", 1100}, {"ss_condensed_double", "SS_Condensed", 2100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layout);
    Value reply = artistReply();
    reply["modules"]["topAlbums"]["scroll_type"] = c.layout;
    // Scripted anew in each round, before the page opens, so every case gets a page built from its
    // own layout.
    service.script(ArtistVC::kDetailsMethod, ScriptedReply::json(reply));
    auto page = openArtist();
    ASSERT_TRUE(loaded(page));
    // The distance from the start of the list. When no section has the title, find_if returns the
    // end and the index equals size(), which the assertion below catches before mediaData is
    // indexed.
    const long index = std::find_if(page->mediaData.begin(), page->mediaData.end(),
                                    [](const Value& s) { return s.value("title", "") == "Top Albums"; }) -
                       page->mediaData.begin();
    ASSERT_LT(static_cast<std::size_t>(index), page->mediaData.size());
    EXPECT_EQ(page->mediaData[index]["scroll_type"], c.scrollType);
    EXPECT_EQ(page->mediaData[index]["type"], c.type);
    nc->pop(false);
    world().runUntilIdle();
  }
}

TEST_F(ArtistPageTest, EmptyStates) {
  // Each row gives a name, the id to open and an optional reply. With nullopt the service answers
  // by itself; with a reply, a valid id shows that the answer alone leads to the empty state. The
  // last case is well-formed JSON that holds nothing to show.
  expectEmptyStates(ArtistVC::kDetailsMethod,
                    {{"no id", "", std::nullopt},
                     {"an unknown artist (failure envelope)", "4519999", std::nullopt},
                     {"status error", kTavi, ScriptedReply::json(Value{{"status", "error"}, {"message", "gone"}})},
                     {"not JSON", kTavi, ScriptedReply::malformedJson()},
                     {"an empty dictionary", kTavi, ScriptedReply::json(Value::object())}},
                    [&](const std::string& id) { return openArtist(id); });
}

TEST_F(ArtistPageTest, HeaderPlayStartsAtATopSongThenTopsUpWithoutRepeats) {
  auto page = openArtist();
  ASSERT_TRUE(loaded(page));
  // The top-up brings two of the songs just queued and two new ones.
  Value topUp = {{"topSongs",
                  {{"songs",
                    {catalogueSong("Hb4Wn8Ry"), catalogueSong("Xn5Fq2Lb"), catalogueSong("Qk7Lm2Zx"),
                     catalogueSong("Rc8Yt1Mw")}}}}};
  // Held back so that the queue can be examined before the top-up. Without the hold, the reply
  // could arrive while the tap is being processed and the check for exactly four songs would
  // depend on timing.
  service.script(ArtistVC::kDetailsMethod, ScriptedReply::json(topUp).holdUntil("top-up"));
  // Drops the request that loaded the page; the top-up uses the same method, and the count of one
  // below is meant for it alone.
  service.clearRequests();
  tapHeaderPlay(*page);
  const auto first = queueIds();
  ASSERT_EQ(first.size(), kTaviSongs.size());
  // Compared as sets: all four top songs have to be there, but the random start leaves their order
  // open.
  EXPECT_EQ(std::set<std::string>(first.begin(), first.end()),
            std::set<std::string>(kTaviSongs.begin(), kTaviSongs.end()));
  const auto entry = HistoryObject::getPlayerHistoryObject();
  EXPECT_EQ(entry->type, HistoryEntryType::Artist);
  EXPECT_EQ(entry->entryId, kTavi);

  // Released once the service holds it (a release before the request arrives holds nothing).
  ASSERT_TRUE(waitFor([&] { return !service.requestsFor(ArtistVC::kDetailsMethod).empty(); }));
  service.release("top-up");
  // Four songs are queued and four arrive; Hb4Wn8Ry and Qk7Lm2Zx are already there, so only two
  // are added: 4 + 2 = 6.
  ASSERT_TRUE(waitFor([&] { return queueIds().size() == 6; }));
  const auto all = queueIds();
  // The new songs go to the end in the order of the reply, with the repeats between them left out.
  EXPECT_EQ(std::vector<std::string>(all.end() - 2, all.end()), (std::vector<std::string>{"Xn5Fq2Lb", "Rc8Yt1Mw"}));
  const auto requests = service.requestsFor(ArtistVC::kDetailsMethod);
  ASSERT_EQ(requests.size(), 1u);
  for (const auto& [key, value] : std::map<std::string, std::string>{
           {"artistId", kTavi}, {"type", "songs"}, {"page", "0"}, {"n_song", "50"}, {"category", "popularity"}}) {
    EXPECT_EQ(requests[0].param(key).value_or("<none>"), value) << key;
  }
}

TEST_F(ArtistPageTest, TheFirstSongIsRandom) {
  auto page = openArtist();
  ASSERT_TRUE(loaded(page));
  std::set<std::string> firsts;
  // Stops as soon as two different songs have started. Forty tries keep a random start from
  // failing by chance: with four equally likely songs, the same one forty times in a row has a
  // probability of (1/4)^39.
  for (int i = 0; i < 40 && firsts.size() < 2; ++i) {
    tapHeaderPlay(*page);
    firsts.insert(PlayerLogic::singleton().getNowPlaying().value("id", ""));
  }
  settle();
  EXPECT_GE(firsts.size(), 2u);
}

TEST_F(ArtistPageTest, ATopUpForAQueueReplacedMeanwhileIsDropped) {
  auto page = openArtist();
  ASSERT_TRUE(loaded(page));
  service.script(ArtistVC::kDetailsMethod,
                 ScriptedReply::json(Value{{"topSongs", {{"songs", {catalogueSong("Xn5Fq2Lb")}}}}}).holdUntil("top-up"));
  tapHeaderPlay(*page);
  // The top-up has to be under way before the album replaces the queue; otherwise the test
  // wouldn't cover a reply that comes too late.
  ASSERT_TRUE(waitFor([&] { return !service.requestsFor(ArtistVC::kDetailsMethod).empty(); }));
  // An album plays before the reply arrives.
  const Value album = {{"id", "2260003"}, {"title", "Copper Weather"}, {"type", "album"}};
  // Both the queue and the history entry change to the album before the release, as they would
  // when an album is played, so the late reply meets a player that has fully moved on.
  PlayerLogic::singleton().directPlay(Value::array({catalogueSong("Bw2Ez9Qo"), catalogueSong("Fy7Ua5Jd")}), 0, nullptr);
  HistoryObject::getPlayerHistoryObject()->setHistoryObject(&album, HistoryEntryType::Album);
  world().runUntilIdle();
  service.release("top-up");
  settle();
  // The exact list is compared, so an appended Xn5Fq2Lb would fail as well as a lost album song.
  EXPECT_EQ(queueIds(), (std::vector<std::string>{"Bw2Ez9Qo", "Fy7Ua5Jd"}));
}

TEST_F(ArtistPageTest, WithoutTopSongsHeaderPlayStartsArtistRadio) {
  Value reply = artistReply();
  // An empty list, not a missing key. The modules and the other sections stay, so the page still
  // has a play action to tap.
  reply["topSongs"]["songs"] = Value::array();
  service.script(ArtistVC::kDetailsMethod, ScriptedReply::json(reply));
  auto page = openArtist();
  ASSERT_TRUE(loaded(page));
  service.clearRequests();
  tapHeaderPlay(*page);
  ASSERT_TRUE(waitFor([&] { return !service.requestsFor("webradio.createArtistStation").empty(); }));
  const auto request = service.requestsFor("webradio.createArtistStation").front();
  EXPECT_EQ(request.param("mode").value_or(""), "artistOnly");
  EXPECT_EQ(request.param("artistid").value_or(""), kTavi);
  settle();
}

TEST_F(ArtistPageTest, TheBarIsTintedWhileTheHeaderArtIsBehindIt) {
  auto page = openArtist();
  ASSERT_TRUE(loaded(page));
  ASSERT_TRUE(page->header);
  EXPECT_TRUE(page->isTinted());
  EXPECT_EQ(page->preferredStatusBarStyle(), platform::StatusBarStyle::LightContent);
  // Scrolled down step by step and back: the tint follows the header's fraction (up to 0.57
  // inclusive), the status bar the same fraction (below 0.57).
  std::set<bool> seen;
  // Goes down to 400 and back to 0, so the tint has to return as well as disappear. The
  // expectation comes from the header's own fraction at each offset, which keeps the test
  // independent of the header's height.
  for (double y : {40.0, 120.0, 200.0, 260.0, 320.0, 400.0, 200.0, 0.0}) {
    SCOPED_TRACE(y);
    page->mainTable->setContentOffset({0, static_cast<platform::CGFloat>(y)});
    world().runUntilIdle();
    const double fraction = page->header->scrollPct();
    EXPECT_EQ(page->isTinted(), fraction <= ArtistVC::kTintThreshold) << fraction;
    EXPECT_EQ(page->preferredStatusBarStyle() == platform::StatusBarStyle::LightContent,
              fraction < ArtistVC::kTintThreshold)
        << fraction;
    seen.insert(page->isTinted());
  }
  // Without this check the loop would also pass if every offset fell on the same side of the
  // threshold and the tint never changed.
  EXPECT_EQ(seen.size(), 2u);  // both sides of the threshold were passed
}

TEST_F(ArtistPageTest, LibrarySongsAreGroupedByAdjacentAlbums) {
  auto page = openLibraryArtist({{"Qk7Lm2Zx", "A"}, {"Hb4Wn8Ry", "A"}, {"Tz1Cv6Ga", "B"}, {"Pm9Ds3Ku", "A"}});
  EXPECT_TRUE(page->isLibraryView);
  EXPECT_EQ(page->viewType(), 14003);
  // Only neighbours are joined: A, A, B, A gives three album sections with 2, 1 and 1 songs, and
  // the last A isn't merged into the first. The untitled section at the end holds the single
  // profile link, hence the fourth count of 1.
  EXPECT_EQ(sectionTitles(*page), (std::vector<std::string>{"A", "B", "A", ""}));
  std::vector<std::size_t> counts;
  for (const auto& section : page->mediaData) counts.push_back(MediaUtil_n::getContentsFrom(section).size());
  EXPECT_EQ(counts, (std::vector<std::size_t>{2, 1, 1, 1}));
  EXPECT_EQ(page->mediaData.back()["contents"][0]["title"], ArtistVC::kProfileLinkTitle);
  EXPECT_EQ(page->heightForHeader(*page->mainTable, 0).value_or(0), 73);
  EXPECT_EQ(page->heightForRow(*page->mainTable, platform::IndexPath::forRow(0, 3)).value_or(0), 77);
  const auto recorded = events();
  EXPECT_NE(std::find(recorded.begin(), recorded.end(),
                      "iphone:my_music:artist_detail:ui:view;|artist:Tavi Ormond;artistid:4510001;mode_type:online_mylib"),
            recorded.end());

  // The header play queues the saved songs as they are.
  tapHeaderPlay(*page);
  // Compared in order, unlike the online header play: the saved songs are queued as they stand and
  // nothing is added to them.
  EXPECT_EQ(queueIds(), kTaviSongs);
  EXPECT_EQ(HistoryObject::getPlayerHistoryObject()->type, HistoryEntryType::Artist);

  // The profile row opens the online page.
  page->didSelectRow(*page->mainTable, platform::IndexPath::forRow(0, 3));
  world().runUntilIdle();
  auto online = std::dynamic_pointer_cast<ArtistVC>(nc->topViewController());
  ASSERT_TRUE(online);
  // A second page is pushed for the online view; the library page isn't switched over in place.
  EXPECT_NE(online, page);
  EXPECT_EQ(online->artistID, kTavi);
  EXPECT_FALSE(online->isLibraryView);
}

TEST_F(ArtistPageTest, ASavedSongRowPlaysFromItsPlaceInTheWholeSavedList) {
  // Sections "A" (one song), "B" (one), "A" (two): a row's place in the queue counts the rows of
  // the sections above it.
  auto page = openLibraryArtist({{"Qk7Lm2Zx", "A"}, {"Hb4Wn8Ry", "B"}, {"Tz1Cv6Ga", "A"}, {"Pm9Ds3Ku", "A"}});
  ASSERT_EQ(sectionTitles(*page), (std::vector<std::string>{"A", "B", "A", ""}));
  struct Case {
    long section;
    long row;
    const char* plays;
    std::uint64_t index;
  };
  // The expected index is the number of rows in the sections above plus the row itself: section 2,
  // row 1 gives 1 + 1 + 1 = 3. The last case steps back from 3 to 2, which a queue merely moving
  // forward couldn't produce.
  for (const Case& c : {Case{0, 0, "Qk7Lm2Zx", 0}, Case{1, 0, "Hb4Wn8Ry", 1}, Case{2, 1, "Pm9Ds3Ku", 3},
                        Case{2, 0, "Tz1Cv6Ga", 2}}) {
    SCOPED_TRACE(c.plays);
    page->didSelectRow(*page->mainTable, platform::IndexPath::forRow(c.row, c.section));
    // Read at once: in the test World the stream then fails and the queue moves on.
    EXPECT_EQ(MediaUtil_n::idFor(PlayerLogic::singleton().getNowPlaying()), c.plays);
    EXPECT_EQ(PlayerLogic::singleton().currentIndex(), c.index);
    // Every tap queues the whole saved list and not just the tapped section, so the songs of the
    // other albums remain reachable.
    EXPECT_EQ(queueIds(), kTaviSongs);
  }
  settle();
}

TEST_F(ArtistPageTest, ViewMoreRowsOpenTheFullLists) {
  auto page = openArtist();
  ASSERT_TRUE(loaded(page));
  auto moreRowOf = [&](const char* title) {
    // The bound i + 1 < size keeps the look at the following section inside the list and skips the
    // loop for an empty one. A titled section without a 111 row right after it doesn't count, and
    // -1 then fails the caller's check.
    for (std::size_t i = 0; i + 1 < page->mediaData.size(); ++i) {
      if (page->mediaData[i].value("title", "") == title && page->mediaData[i + 1].value("type", 0) == 111) {
        return static_cast<long>(i + 1);
      }
    }
    return -1L;
  };
  const long songsRow = moreRowOf("Top Songs");
  ASSERT_GE(songsRow, 0);
  // A view-more row is a section of its own, so the index found is used as the section and the row
  // is 0.
  page->didSelectRow(*page->mainTable, platform::IndexPath::forRow(0, songsRow));
  world().runUntilIdle();
  auto songs = std::dynamic_pointer_cast<ArtistProfileTableVC>(nc->topViewController());
  ASSERT_TRUE(songs);
  EXPECT_EQ(songs->title(), "Songs");
  EXPECT_EQ(songs->entityId, kTavi);
  EXPECT_EQ(songs->parentVC(), std::static_pointer_cast<PlayParentScreen>(page));
  // The songs list has to be off the stack before the next tap, since the albums check reads the
  // top controller again.
  nc->pop(false);
  world().runUntilIdle();

  const long albumsRow = moreRowOf("Top Albums");
  ASSERT_GE(albumsRow, 0);
  page->didSelectRow(*page->mainTable, platform::IndexPath::forRow(0, albumsRow));
  world().runUntilIdle();
  auto albums = std::dynamic_pointer_cast<ArtistProfileGridVC>(nc->topViewController());
  ASSERT_TRUE(albums);
  EXPECT_EQ(albums->title(), "Albums");
  EXPECT_EQ(albums->viewType(), 14000);
  settle();
}

TEST_F(ArtistPageTest, AFollowLinkFollowsAnArtistNotFollowedYet) {
  // Signed in on both sides: the client's user data and the state of the service.
  UserData::singleton().setLoggedIn(true);
  service.setState("signed_in", "u1");
  struct Case {
    const char* name;
    const char* followed;
    std::size_t follows;
  };
  const Case cases[] = {{"not followed: followed", "false", 1}, {"already followed: nothing sent", "true", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Value reply = artistReply();
    reply["more_info"]["is_followed"] = c.followed;
    // The flag is a string and is set both under more_info and at the top level, so the two places
    // in the reply can't contradict each other.
    reply["is_followed"] = c.followed;
    service.script(ArtistVC::kDetailsMethod, ScriptedReply::json(reply));
    service.clearRequests();
    auto* pages = world().find<PageFactoryPort>();
    ASSERT_NE(pages, nullptr);
    // The last value asks the page to follow the artist, as the deep link does. Only the loaded
    // reply tells whether that is still needed, so the follow count is read after loading and
    // settling.
    auto page = std::dynamic_pointer_cast<ArtistVC>(pages->makeArtistPage({kTavi, "Tavi Ormond", true}));
    ASSERT_TRUE(page);
    nc->push(page, false);
    page->view();
    ASSERT_TRUE(loaded(page));
    settle();
    EXPECT_EQ(service.requestsFor("social.follow").size(), c.follows);
    // The wish to follow is cleared in both cases, even when no request was sent, so it can't act
    // again on a later load.
    EXPECT_FALSE(page->shouldFollow);
    nc->pop(false);
    world().runUntilIdle();
  }
}

}  // namespace
}  // namespace melvo::test

// Deep links against the local service: what the dispatcher takes, the token request and its
// toast, and what each entity handler opens, plays or reports; links held until start-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "deep_link_fixture.h"
#include "playback/history_object.h"
#include "playback/player_logic.h"
#include "sdk/melvo_sdk_doorway.h"

namespace melvo {
namespace {

using test::DeepLinkTest;

// The local service resolves this token to the song with id Qk7Lm2Zx, which the page, queue and
// station checks rely on.
constexpr const char* kSongToken = "sOxZ2mL7kQ";
// A link that asks for its token leaves these two entries in the toast log, the timer before the
// text. Tests compare whole logs, so the order counts.
constexpr const char* kOneMoment[] = {"timer 5.0", "toast 2 One Moment..."};
const std::vector<std::string> kOneMomentOnly(std::begin(kOneMoment), std::end(kOneMoment));
const std::string kErrorToast = std::string("toast 3 ") + DeeplinkManager::kErrorToast;

// Builds the expected log of a link that shows the wait toast and then something more; the shared
// list is copied, not changed.
std::vector<std::string> oneMomentThen(std::initializer_list<std::string> more) {
  std::vector<std::string> out = kOneMomentOnly;
  out.insert(out.end(), more);
  return out;
}

// "taken" is what the dispatcher returns and "requests" is the number of token requests. A link
// may be taken and still ask for nothing, so the two are checked apart.
struct OutcomeCase {
  const char* url;
  bool taken;
  std::size_t requests;
};

// GoogleTest finds this overload through the argument's namespace and names a failing case by its
// link instead of dumping the bytes of the struct.
void PrintTo(const OutcomeCase& c, std::ostream* out) { *out << '"' << c.url << '"'; }

class DeepLinkOutcome : public DeepLinkTest, public ::testing::WithParamInterface<OutcomeCase> {};

// Links that never reach a handler's request, and one that does.
TEST_P(DeepLinkOutcome, TakesTheLinkAndAsksOnlyWhenAHandlerNeedsTheToken) {
  start();
  const OutcomeCase& c = GetParam();
  EXPECT_EQ(dispatch(c.url), c.taken);
  EXPECT_EQ(tokenRequests().size(), c.requests);
  // In these cases the toast and the pushed page go together with the request: a link that asks
  // for nothing must leave no trace on the screen either.
  EXPECT_EQ(toasts->log, c.requests == 0 ? std::vector<std::string>{} : kOneMomentOnly);
  EXPECT_EQ(pushed().empty(), c.requests == 0);
}

// The first four are refused: two lack a token, and two hold a byte that is not valid UTF-8, once
// encoded and once raw. The next six are taken without effect: "channel" instead of "channels", an
// unhandled "user", "open" in the path, "/close/" in the query, a featured radio without a name
// and an unknown radio kind. The last shows that the entity word ignores case.
const OutcomeCase kOutcomes[] = {
    {"melvo://play/song", false, 0},
    {"melvo://play//song//", false, 0},
    {"melvo://play/song/%FF", false, 0},
    {"melvo://play/song/T\x80", false, 0},
    {"melvo://view/channel/T", true, 0},
    {"melvo://view/user/T", true, 0},
    {"melvo://play/song/open/sOxZ2mL7kQ", true, 0},
    {"melvo://play/song/sOxZ2mL7kQ?back=/close/", true, 0},
    {"melvo://play/radio/featured/english", true, 0},
    {"melvo://play/radio/dance/english/x", true, 0},
    {"melvo://view/SONG/sOxZ2mL7kQ", true, 1},
};
INSTANTIATE_TEST_SUITE_P(Links, DeepLinkOutcome, ::testing::ValuesIn(kOutcomes));

TEST_F(DeepLinkTest, TokenRequestCarriesTheEntityParametersWithTheServiceCookies) {
  start();
  // The path has to be split before it is decoded. Decoded first, a%2Fb%26c would fall into the
  // two parts "a" and "b&c", and the token would be cut at the slash.
  ASSERT_TRUE(dispatch("melvo://play/song/a%2Fb%26c"));
  ASSERT_TRUE(dispatch("melvo://view/show/x/2/shWmN3tQ8r"));
  const auto requests = tokenRequests();
  ASSERT_EQ(requests.size(), 2u);
  // An encoded "&" or "/" stays inside the token's value.
  EXPECT_EQ(requests[0].param("token"), "a/b&c");
  // "modules" goes with the song request, while type and season_number go with the show request.
  // In x/2/shWmN3tQ8r the middle part is the season.
  EXPECT_EQ(requests[0].param("modules"), "false");
  EXPECT_FALSE(requests[0].param("type").has_value());
  EXPECT_EQ(requests[1].param("type"), "show");
  EXPECT_EQ(requests[1].param("season_number"), "2");
  EXPECT_FALSE(requests[1].param("modules").has_value());
  // The unknown token is reported; the show link showed its toast once.
  EXPECT_EQ(toasts->log, oneMomentThen({kErrorToast, kOneMoment[0], kOneMoment[1]}));
}

TEST_F(DeepLinkTest, FailedRequestLeavesOnlyTheToast) {
  start();
  // A scripted reply otherwise serves one request; always() keeps it in place, so a further
  // request would fail as well. Unlike an unknown token, a failed request adds no error toast.
  service.script(kDecodeTokenMethod, localservice::ScriptedReply::htmlErrorPage(503).always());
  EXPECT_TRUE(dispatch("melvo://view/song/sOxZ2mL7kQ"));
  EXPECT_EQ(toasts->log, kOneMomentOnly);
  EXPECT_TRUE(pages->media.empty());
}

TEST_F(DeepLinkTest, TheWaitToastEndsWithTheReplyItStandsForAndRunsOutAfterAFailure) {
  // dismissedAfter holds the length the toast log had at each dismissal. A 2 means the wait toast
  // was taken away right after its own timer and text entries; an empty list means it was never
  // dismissed and is left to its timer.
  struct Case {
    const char* url;
    bool failing;
    std::vector<std::string> log;
    std::vector<std::size_t> dismissedAfter;
  };
  const std::vector<Case> cases = {
      {"melvo://view/album/aLhSl7Qp3e", false, kOneMomentOnly, {2}},
      {"melvo://view/artist/aR7tOrmQ2x", false, kOneMomentOnly, {2}},
      // Taken away before the reply shows its own toast.
      {"melvo://view/album/unknownToken", false, oneMomentThen({kErrorToast}), {2}},
      {"melvo://view/show/x/2/shWmN3tQ8r", false, kOneMomentOnly, {2}},
      {"melvo://view/album/aLhSl7Qp3e", true, kOneMomentOnly, {}},
  };
  start();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.url) + (c.failing ? " (failing)" : ""));
    // The cases share one fixture, so the logs and scripts of the case before are cleared. A
    // failing script stays in force until it is removed and would spoil a case added after it.
    toasts->log.clear();
    toasts->dismissedAfter.clear();
    service.clearScripts();
    if (c.failing) service.script(kDecodeTokenMethod, localservice::ScriptedReply::htmlErrorPage(503).always());
    ASSERT_TRUE(dispatch(c.url));
    EXPECT_EQ(toasts->log, c.log);
    EXPECT_EQ(toasts->dismissedAfter, c.dismissedAfter);
  }
}

// ---- song

TEST_F(DeepLinkTest, SongLinkOpensTheSongPageForEveryWordThatIsNotPlayOrQueue) {
  start();
  // "Play" with a capital is not the play action: unlike the entity word, the action is compared
  // with its case, and an unknown word falls back to opening the page.
  for (const char* action : {"view", "follow", "Play", "dance"}) {
    SCOPED_TRACE(action);
    pages->media.clear();
    ASSERT_TRUE(dispatch(std::string("melvo://") + action + "/song/" + kSongToken));
    ASSERT_EQ(pages->media.size(), 1u);
    EXPECT_EQ(pages->media[0].mediaType, DeepLinkMediaType::Song);
    EXPECT_EQ(pages->media[0].data.value("id", ""), "Qk7Lm2Zx");
    // A song page has nothing to follow, so the flag stays false even for the "follow" link.
    EXPECT_FALSE(pages->media[0].follow);
    // The controller the page factory made has to be the very one pushed, not just some page. The
    // media list is cleared in each round but the navigation stack is not, which gives the four
    // pages counted at the end.
    EXPECT_EQ(pushed().back(), pages->made.back());
  }
  EXPECT_EQ(pushed().size(), 4u);
  EXPECT_EQ(app().getCurrentTab(), RootTabHome);
}

TEST_F(DeepLinkTest, SongLinkWithoutAUsableSongShowsTheErrorToast) {
  start();
  // The check for a usable song comes before the action is carried out, so playing, queueing and
  // the caller tune end in the same toast as viewing.
  for (const char* action : {"view", "play", "playnext", "addtoqueue", "vektune"}) {
    SCOPED_TRACE(action);
    toasts->log.clear();
    ASSERT_TRUE(dispatch(std::string("melvo://") + action + "/song/unknownToken"));
    EXPECT_EQ(toasts->log, oneMomentThen({kErrorToast}));
  }
  // A reply that is an array counts as no song and is reported, whereas the album handler ends
  // silently on a reply that is no dictionary.
  service.script(kDecodeTokenMethod, localservice::ScriptedReply::json(Value::array()));
  toasts->log.clear();
  ASSERT_TRUE(dispatch(std::string("melvo://view/song/") + kSongToken));
  EXPECT_EQ(toasts->log, oneMomentThen({kErrorToast}));
  EXPECT_TRUE(pushed().empty());
  EXPECT_TRUE(PlayerLogic::singleton().playerQueue().empty());
}

TEST_F(DeepLinkTest, SongCallerTuneLinkNeedsACarrierUser) {
  start();
  // The token names a usable song, so the toast comes from the check of the user and not from a
  // failed lookup. No prompt may open before that check has passed.
  ASSERT_TRUE(dispatch(std::string("melvo://vektune/song/") + kSongToken));
  EXPECT_EQ(toasts->log, oneMomentThen({std::string("toast 3 ") + DeeplinkManager::kVekLoginToast}));
  EXPECT_TRUE(pages->prompts.empty());
}

// ---- playlist and mix

TEST_F(DeepLinkTest, PlaylistAndMixLinksPlayTheirListWithItsHistoryEntry) {
  start();
  struct Case {
    const char* url;
    std::size_t songs;
    int historyType;
  };
  // "p" stands for "play" here. Both lists have 6 songs, so the second link must replace the
  // queue, as appending would give 12; the history type tells the two lists apart.
  const Case cases[] = {{"melvo://play/playlist/pLsSp2Kd7f", 6, HistoryEntryType::Playlist},
                        {"melvo://p/mix/mXtOm6Pb1c", 6, HistoryEntryType::Mix}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    ASSERT_TRUE(dispatch(c.url));
    EXPECT_EQ(PlayerLogic::singleton().originalQueue().size(), c.songs);
    EXPECT_EQ(HistoryObject::getPlayerHistoryObject()->type, c.historyType);
  }
  // The entry left at the end is that of the mix, the last link played.
  EXPECT_EQ(HistoryObject::getPlayerHistoryObject()->entryId, "9200001");
  EXPECT_TRUE(pushed().empty());
}

TEST_F(DeepLinkTest, PlaylistViewPlayOpensThePageAndPlaysFollowOnlyOpens) {
  start();
  // The queue is checked before the second link runs, because "vp" fills it and would hide a
  // "follow" that plays by mistake.
  ASSERT_TRUE(dispatch("melvo://follow/playlist/pLsSp2Kd7f"));
  ASSERT_EQ(pages->media.size(), 1u);
  EXPECT_EQ(pages->media[0].mediaType, DeepLinkMediaType::Playlist);
  EXPECT_TRUE(pages->media[0].follow);
  EXPECT_TRUE(PlayerLogic::singleton().originalQueue().empty());

  // "vp" does both jobs from one link: it pushes a page without the follow flag and puts the 6
  // songs in the queue.
  ASSERT_TRUE(dispatch("melvo://vp/playlist/pLsSp2Kd7f"));
  ASSERT_EQ(pages->media.size(), 2u);
  EXPECT_FALSE(pages->media[1].follow);
  EXPECT_EQ(pages->media[1].data.value("id", ""), "9100001");
  EXPECT_EQ(pushed().size(), 2u);
  EXPECT_EQ(PlayerLogic::singleton().originalQueue().size(), 6u);
}

TEST_F(DeepLinkTest, PlaylistReplyWithAnErrorOrWithoutIdShowsTheErrorToast) {
  start();
  // The three replies are an error object, a list without an id and an empty object. The braced
  // list keeps its values alive for the whole loop, so the reference stays valid, and each reply
  // is scripted for the one link that follows.
  for (const Value& reply : {Value{{"status", "failure"}, {"error", {{"msg", "x"}}}}, Value{{"list", Value::array()}},
                             Value::object()}) {
    SCOPED_TRACE(reply.dump());
    toasts->log.clear();
    service.script(kDecodeTokenMethod, localservice::ScriptedReply::json(reply));
    ASSERT_TRUE(dispatch("melvo://play/playlist/pLsSp2Kd7f"));
    EXPECT_EQ(toasts->log, oneMomentThen({kErrorToast}));
  }
  EXPECT_TRUE(PlayerLogic::singleton().originalQueue().empty());
}

// ---- album

TEST_F(DeepLinkTest, AlbumPlayRecordsTheAlbumFromItsFirstSong) {
  start();
  ASSERT_TRUE(dispatch("melvo://play/album/aLhSl7Qp3e"));
  EXPECT_FALSE(PlayerLogic::singleton().originalQueue().empty());
  const auto entry = HistoryObject::getPlayerHistoryObject();
  EXPECT_EQ(entry->type, HistoryEntryType::Album);
  EXPECT_EQ(entry->entryId, "2260001");
  EXPECT_EQ(entry->name, "Harbour of Small Lights");
  // The count is compared with the queue rather than a fixed number, so the entry must describe
  // what was really queued.
  EXPECT_EQ(entry->songCount, PlayerLogic::singleton().originalQueue().size());
}

TEST_F(DeepLinkTest, AlbumPageOpensOnTheScreenUnderTheDismissedPlayer) {
  start();
  // With the player presented, a page pushed on the home navigation would lie behind it. The
  // player therefore has to be dismissed, and the page must still land on the home stack.
  openPlayer();
  ASSERT_TRUE(dispatch("melvo://view/album/aLhSl7Qp3e"));
  EXPECT_EQ(miniPlayer->hidden, 1);
  EXPECT_EQ(app().getHomeNavigationController()->presentedViewController(), nullptr);
  ASSERT_EQ(pages->media.size(), 1u);
  EXPECT_EQ(pages->media[0].mediaType, DeepLinkMediaType::Album);
  EXPECT_EQ(pages->media[0].data.value("id", ""), "2260001");
  ASSERT_EQ(pushed().size(), 1u);
  EXPECT_EQ(pushed()[0], pages->made[0]);
}

TEST_F(DeepLinkTest, AlbumReplyThatIsNoDictionaryEndsSilentlyAnErrorReplyShowsTheToast) {
  start();
  // An array is valid JSON but no dictionary, so the handler stops with nothing but the wait
  // toast. The unknown token below does bring a dictionary, one with an error, and that is
  // reported.
  service.script(kDecodeTokenMethod, localservice::ScriptedReply::json(Value::array({1})));
  ASSERT_TRUE(dispatch("melvo://play/album/aLhSl7Qp3e"));
  EXPECT_EQ(toasts->log, kOneMomentOnly);
  toasts->log.clear();
  ASSERT_TRUE(dispatch("melvo://view/album/unknownToken"));
  EXPECT_EQ(toasts->log, oneMomentThen({kErrorToast}));
  EXPECT_TRUE(pages->media.empty());
}

// ---- channel and artist

TEST_F(DeepLinkTest, ChannelPageCarriesItsIdNameAndReferral) {
  start();
  // The entity word is "channels"; the singular form is taken but does nothing.
  ASSERT_TRUE(dispatch("melvo://follow/channels/cHrEv3Yt7m"));
  ASSERT_EQ(pages->channels.size(), 1u);
  const auto& page = pages->channels[0];
  EXPECT_EQ(page.channelId, "5800001");
  EXPECT_EQ(page.channelName, "Rainy Evenings");
  // This is the referral type of a link without a referrer. A manager that has read a campaign
  // referrer passes that text on instead.
  EXPECT_EQ(page.referralType, "deeplink");
  EXPECT_TRUE(page.follow);
  EXPECT_EQ(page.mediaDetails.value("id", ""), "5800001");
  EXPECT_EQ(pushed().size(), 1u);

  ASSERT_TRUE(dispatch("melvo://view/channels/unknownToken"));
  EXPECT_EQ(toasts->log.back(), kErrorToast);
  // The page count is still the one from the first link, so the error opened nothing.
  EXPECT_EQ(pages->channels.size(), 1u);
}

TEST_F(DeepLinkTest, ArtistViewAndFollowOpenTheArtistPage) {
  start();
  // Both words open the same page, and the follow flag alone tells them apart.
  ASSERT_TRUE(dispatch("melvo://view/artist/aR7tOrmQ2x"));
  ASSERT_TRUE(dispatch("melvo://follow/artist/aR7tOrmQ2x"));
  ASSERT_EQ(pages->artists.size(), 2u);
  EXPECT_EQ(pages->artists[0].artistId, "4510001");
  EXPECT_EQ(pages->artists[0].artistName, "Tavi Ormond");
  EXPECT_FALSE(pages->artists[0].follow);
  EXPECT_TRUE(pages->artists[1].follow);
  EXPECT_EQ(pushed().size(), 2u);
}

TEST_F(DeepLinkTest, ArtistWithoutIdIsNotFoundAndVDoesNotOpenThePage) {
  start();
  service.script(kDecodeTokenMethod, localservice::ScriptedReply::json(Value{{"name", "Nobody"}}));
  ASSERT_TRUE(dispatch("melvo://view/artist/aR7tOrmQ2x"));
  EXPECT_EQ(toasts->log, oneMomentThen({std::string("toast 3 ") + DeeplinkManager::kNoArtistToast}));
  // The scripted reply without an id was used up by the link before, so this one gets the real
  // artist. The empty list therefore shows that "v" opens no page; it starts the artist's station
  // instead.
  ASSERT_TRUE(dispatch("melvo://v/artist/aR7tOrmQ2x"));
  EXPECT_TRUE(pages->artists.empty());
  EXPECT_TRUE(pushed().empty());
}

// ---- show and episode

TEST_F(DeepLinkTest, ShowPageOpensUnderAnOpenPlayerAnEpisodeDismissesItFirst) {
  start();
  openPlayer();
  ASSERT_TRUE(dispatch("melvo://view/show/the-margin-notes/1/shWmN3tQ8r"));
  // A show page is pushed while the player stays presented, unlike an album or episode page.
  EXPECT_EQ(miniPlayer->hidden, 0);
  EXPECT_NE(app().getHomeNavigationController()->presentedViewController(), nullptr);
  ASSERT_EQ(pages->media.size(), 1u);
  EXPECT_EQ(pages->media[0].mediaType, DeepLinkMediaType::Show);
  EXPECT_EQ(pushed().size(), 1u);

  // One more part after the season turns the show link into an episode link, and this one hides
  // the player once before its page is pushed.
  ASSERT_TRUE(dispatch("melvo://view/show/the-margin-notes/1/x/eEp1aQw7Z"));
  EXPECT_EQ(miniPlayer->hidden, 1);
  EXPECT_EQ(app().getHomeNavigationController()->presentedViewController(), nullptr);
  ASSERT_EQ(pages->media.size(), 2u);
  EXPECT_EQ(pages->media[1].mediaType, DeepLinkMediaType::Episode);
  EXPECT_EQ(pages->media[1].data.value("id", ""), "Ep1aQw7Z");
  EXPECT_EQ(pushed().size(), 2u);
}

TEST_F(DeepLinkTest, ShowOpenedFromItsIdNeedsNoRequestUnlessPlayed) {
  start();
  // With no name part the first value is taken as the show's id and an optional second one as the
  // season, so the page can open without asking for a token.
  ASSERT_TRUE(dispatch("melvo://view/show/7710001"));
  ASSERT_TRUE(dispatch("melvo://vp/show/7710001/2"));
  ASSERT_TRUE(dispatch("melvo://follow/show/7710001"));
  EXPECT_TRUE(tokenRequests().empty());
  ASSERT_EQ(pages->shows.size(), 3u);
  EXPECT_EQ(pages->shows[0].showId, "7710001");
  EXPECT_FALSE(pages->shows[0].seasonId.has_value());
  EXPECT_FALSE(pages->shows[0].shouldPlay);
  EXPECT_EQ(pages->shows[1].seasonId, "2");
  // "vp" leaves the playing to the page through this flag, which is why it sends no request of its
  // own here.
  EXPECT_TRUE(pages->shows[1].shouldPlay);
  EXPECT_TRUE(pages->shows[2].follow);
  EXPECT_EQ(pushed().size(), 3u);
  // Every show link shows the toast, also one that sends nothing.
  EXPECT_EQ(toasts->log.size(), 6u);

  // Playing without a page needs the songs themselves, so a request is sent after all, with the id
  // as show_id instead of a token.
  ASSERT_TRUE(dispatch("melvo://p/show/7710001"));
  ASSERT_EQ(tokenRequests().size(), 1u);
  EXPECT_EQ(tokenRequests()[0].param("show_id"), "7710001");
  EXPECT_FALSE(PlayerLogic::singleton().originalQueue().empty());
  const auto entry = HistoryObject::getPlayerHistoryObject();
  EXPECT_EQ(entry->type, HistoryEntryType::Show);
  EXPECT_EQ(entry->name, "The Margin Notes");
  EXPECT_EQ(entry->songCount, PlayerLogic::singleton().originalQueue().size());
}

// ---- the play roads

TEST_F(DeepLinkTest, SongLinksQueueWithTheirToastsAndPlayAsAStation) {
  start();
  // The queue toast follows the wait toast with a shorter timer of its own, and the wording
  // differs between the end of the queue and the next place in it.
  ASSERT_TRUE(dispatch("melvo://addtoqueue/song/sOyR8nW4bH"));
  EXPECT_EQ(toasts->log, oneMomentThen({"timer 2.0", "toast 2 Added to Queue!"}));
  toasts->log.clear();
  ASSERT_TRUE(dispatch("melvo://playnext/song/sOaG6vC1zT"));
  EXPECT_EQ(toasts->log, oneMomentThen({"timer 2.0", "toast 2 Added to Play Next!"}));
  // The test looks at what was ever queued, since a song that fails to load may already have been
  // passed over.
  for (const char* id : {"Hb4Wn8Ry", "Tz1Cv6Ga"}) EXPECT_TRUE(everQueued.count(id) != 0) << id;

  // Requests from the two queue links are dropped, so that the search below starts from the play
  // link as far as possible.
  service.clearRequests();
  ASSERT_TRUE(dispatch(std::string("melvo://play/song/") + kSongToken));
  const auto stations = stationRequests();
  // The song's station starts from the song. A batch of the station playing before may still
  // be on its way when the link comes (the queue goes on at once past a song that fails to
  // load), so the station made is looked for, not taken to come first.
  const auto made = std::find_if(stations.begin(), stations.end(),
                                 [](const auto& r) { return r.apiMethod == "webradio.createEntityStation"; });
  ASSERT_NE(made, stations.end());
  // entity_id is a list written as JSON text. The prefix test asks that the song stands first,
  // with its closing quote so that a longer id does not match, and lets others follow.
  EXPECT_EQ(made->param("entity_id").value_or("").rfind("[\"Qk7Lm2Zx\"", 0), 0u);
}

TEST_F(DeepLinkTest, ChannelPlayNextQueuesWithoutAToast) {
  start();
  // A song link with the same action adds "Added to Play Next!"; a channel adds nothing after the
  // wait toast.
  ASSERT_TRUE(dispatch("melvo://playnext/channels/cHrEv3Yt7m"));
  EXPECT_EQ(toasts->log, kOneMomentOnly);
}

// One parameter of the first station request is checked in each case, chosen to show how the link
// was read.
struct StationCase {
  const char* url;
  const char* method;
  const char* param;
  const char* value;
};

void PrintTo(const StationCase& c, std::ostream* out) { *out << '"' << c.url << '"'; }

class DeepLinkStation : public DeepLinkTest, public ::testing::WithParamInterface<StationCase> {};

TEST_P(DeepLinkStation, StartsTheStationOfItsKind) {
  start();
  const StationCase& c = GetParam();
  ASSERT_TRUE(dispatch(c.url));
  const auto requests = stationRequests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests[0].apiMethod, c.method);
  EXPECT_EQ(requests[0].param(c.param), c.value);
  EXPECT_TRUE(pushed().empty());
}

// For an artist, "v" and "addtoqueue" start the station just as "p" does. In radio links the parts
// are kind, language and name: hyphens in the featured name become spaces, %20 is decoded, and
// "view" plays as well because a station has no page.
const StationCase kStations[] = {
    {"melvo://play/channels/cHrEv3Yt7m", "webradio.createTagStation", "tags", R"({"mood":["rainy-evenings"]})"},
    {"melvo://v/artist/aR7tOrmQ2x", "webradio.createArtistStation", "name", "Tavi Ormond"},
    {"melvo://addtoqueue/artist/aR7tOrmQ2x", "webradio.createArtistStation", "name", "Tavi Ormond"},
    {"melvo://p/artist/aR7tOrmQ2x", "webradio.createArtistStation", "artistid", "4510001"},
    {"melvo://play/radio/featured/english/rainy-evening-songs", "webradio.createFeaturedStation", "name",
     "rainy evening songs"},
    {"melvo://view/radio/artist/english/Tavi%20Ormond", "webradio.createArtistStation", "language", "english"},
};
INSTANTIATE_TEST_SUITE_P(Stations, DeepLinkStation, ::testing::ValuesIn(kStations));

TEST_F(DeepLinkTest, UserStationLinkNamesNoSongsSoNoStationIsAsked) {
  start();
  ASSERT_TRUE(dispatch("melvo://play/radio/user/st-42"));
  // The link is taken and its kind is known, but the empty request list and the unchanged mode
  // show that nothing starts.
  EXPECT_TRUE(stationRequests().empty());
  EXPECT_EQ(PlayerLogic::singleton().playerMode(), 0);
  EXPECT_TRUE(tokenRequests().empty());
  EXPECT_TRUE(pushed().empty());
}

TEST_F(DeepLinkTest, VideoPlaysForViewAndPlayOnly) {
  start();
  for (const char* action : {"v", "viewplay", "vp", "follow", "playnext"}) {
    ASSERT_TRUE(dispatch(std::string("melvo://") + action + "/video/vDgM5kLo2u"));
  }
  // This is checked before the "view" link, whose song would otherwise hide a wrong action that
  // queued the video.
  EXPECT_TRUE(everQueued.empty());
  ASSERT_TRUE(dispatch("melvo://view/video/vDgM5kLo2u"));
  EXPECT_TRUE(everQueued.count("Vd8Nq3Rt") != 0);
  EXPECT_TRUE(pushed().empty());
}

TEST_F(DeepLinkTest, EpisodePlaysInTheContextOfTheHomeScreen) {
  start();
  // The same link with "view" pushes the episode's page; with "play" the episode goes to the queue
  // and the navigation stack stays as it was.
  ASSERT_TRUE(dispatch("melvo://play/show/the-margin-notes/1/x/eEp1aQw7Z"));
  EXPECT_TRUE(everQueued.count("Ep1aQw7Z") != 0);
  EXPECT_TRUE(pushed().empty());
}

// ---- search, held links

TEST_F(DeepLinkTest, SearchLinkOnlyClosesTheFullPlayer) {
  start();
  // Without an open player there is nothing to close, so the link is taken and hides nothing. The
  // second link runs with the player open and shows the difference.
  ASSERT_TRUE(dispatch("melvo://play/s/lanterns"));
  EXPECT_EQ(miniPlayer->hidden, 0);
  openPlayer();
  ASSERT_TRUE(dispatch("melvo://play/search/lanterns"));
  EXPECT_EQ(miniPlayer->hidden, 1);
  EXPECT_EQ(app().getHomeNavigationController()->presentedViewController(), nullptr);
  EXPECT_TRUE(tokenRequests().empty());
  EXPECT_TRUE(pushed().empty());
}

TEST_F(DeepLinkTest, LinksBeforeStartUpAreHeldAndRunOnce) {
  auto& door = MelvoSDKDoorway::doorway();
  // The two links are chosen to differ: the song needs a token request and the show opens from its
  // id alone, so one leaves its mark in the requests and the other in the pages.
  door.handleDeepLinkUrl(std::string("melvo://view/song/") + kSongToken);
  door.handleDeepLinkUrl("melvo://view/show/7710001");
  ASSERT_TRUE(settle());
  EXPECT_TRUE(tokenRequests().empty());
  EXPECT_EQ(DeepLinkInbox::current().heldCount(), 2u);

  door.initializeSDK();
  // Start-up runs the held links asynchronously, so the request is waited for first; settling then
  // lets the rest finish before the inbox is checked.
  ASSERT_TRUE(waitFor([this] { return tokenRequests().size() == 1; }));
  ASSERT_TRUE(settle());
  EXPECT_EQ(DeepLinkInbox::current().heldCount(), 0u);
  EXPECT_EQ(pages->shows.size(), 1u);
  // The inbox was emptied by the first start-up, so a second one must leave both counts at one.
  door.initializeSDK();
  ASSERT_TRUE(settle());
  EXPECT_EQ(tokenRequests().size(), 1u);
  EXPECT_EQ(pages->shows.size(), 1u);
}

}  // namespace
}  // namespace melvo

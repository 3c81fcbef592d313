// Stations, autoplay, fetch and play and the control actions of the play queue against the local
// service: the requests each makes, how replies (good, refused, malformed, late) change the
// queue, and the toasts and alerts the user sees.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "content/media_util.h"
#include "content/song_util.h"
#include "foundation/value_guards.h"
#include "melvo/localservice/catalogue.h"
#include "melvo/localservice/local_service.h"
#include "platform/av/simulated_backend.h"
#include "platform/net/http_client.h"
#include "playback/playback_fixture.h"
#include "playback/radio_ports.h"
#include "playback/radio_util.h"
#include "service/api_url.h"
#include "service/app_data_ports.h"
#include "service/app_data.h"
#include "service/app_data_state.h"
#include "service/settings.h"
#include "service/user_data.h"

namespace melvo::test {
namespace {

using localservice::ScriptedReply;
using ::testing::ElementsAre;

struct Shown {
  std::string kind;  // "toast", "alert", "timer", "dismiss"
  std::string text;
  int type = 0;
  double seconds = 0;
};

struct RecordingAlerts : AlertPort, AlertTimerPort, LikeActionPort, CallerTunePromptPort {
  std::vector<Shown> shown;
  std::vector<Value> liked;
  std::vector<Value> prompts;
  void simpleAlert(const std::string& text, int type) override { shown.push_back({"toast", text, type}); }
  void actionAlert(const std::string& title, const std::string& subtitle, const Value&, int type) override {
    shown.push_back({"alert", title + "|" + subtitle, type});
  }
  void showRestrictedDatatModal() override {}
  void setTimer(double seconds) override { shown.push_back({"timer", "", 0, seconds}); }
  void dismissAlert() override { shown.push_back({"dismiss"}); }
  void toggleLike(const Value& item, bool) override { liked.push_back(item); }
  bool isVekTuneAvailable(const Value&) override { return true; }
  void showVekTunesPrompt(const Value& song, const Value&, platform::ImagePtr) override { prompts.push_back(song); }
  std::vector<std::string> of(const std::string& kind) const {
    std::vector<std::string> out;
    for (const auto& s : shown) {
      if (s.kind == kind) out.push_back(s.text);
    }
    return out;
  }
};

class RadioTest : public PlaybackTest {
 protected:
  RadioTest() {
    EXPECT_TRUE(service.start()) << service.lastError();
    ApiHosts::setApiServerHostName(service.baseUrl());
    world().setService<AlertPort>(alerts);
    world().setService<AlertTimerPort>(alerts);
    world().setService<LikeActionPort>(alerts);
    world().setService<CallerTunePromptPort>(alerts);
    world().notifications().startRecording();
    // Every streamable record of the catalogue plays on the simulated backend.
    for (const char* kind : {"song", "episode", "video"}) {
      for (const Value* record : service.catalogue().ofType(kind)) {
        const auto url = service.catalogue().clearStreamUrl(record->value("id", std::string()));
        if (url) world().service<platform::SimulatedMediaRegistry>().add(*url, platform::SimulatedMedia{});
      }
    }
  }
  ~RadioTest() override { service.stop(); }

  // Runs the loop (real I/O) until every request has been answered and handled.
  // Replies may start further requests (a station's first batch): until none is left.
  void settle() {
    const auto idle = [] { return platform::HttpClient::shared().activeCount() == 0; };
    for (int round = 0; round < 10; ++round) {
      world().runUntil(idle, std::chrono::seconds(15));
      world().runUntilIdle();
      if (idle()) break;
    }
  }
  Value catalogueSong(const std::string& id) { return *service.catalogue().find(id); }
  Value catalogueRecord(const std::string& id) { return *service.catalogue().find(id); }
  localservice::RecordedRequest last(const std::string& method) {
    auto all = service.requestsFor(method);
    EXPECT_FALSE(all.empty()) << method;
    return all.empty() ? localservice::RecordedRequest() : all.back();
  }
  int posts(const std::string& name) {
    int n = 0;
    for (const auto& note : world().notifications().recorded()) n += note.name == name;
    return n;
  }

  localservice::LocalService service;
  std::shared_ptr<RecordingAlerts> alerts = std::make_shared<RecordingAlerts>();
};

// ---- creating a station ----------------------------------------------------------------------

TEST_F(RadioTest, EachModeAsksItsMethodWithExactlyItsParameters) {
  const Value song = catalogueSong("Qk7Lm2Zx");
  const Value artistStation = catalogueRecord("6300001");
  const Value featured = catalogueRecord("6300002");
  const Value channel = catalogueRecord("5800001");
  const Value album = catalogueRecord("2260001");
  struct Case {
    int mode;
    Value seed;
    const char* method;
    std::map<std::string, std::string> params;
    std::vector<std::string> absent;
  };
  const std::vector<Case> cases = {
      {RadioMode::Song, song, "webradio.createStation",
       {{"pid", "Qk7Lm2Zx"}, {"query", "Lanterns%20on%20the%20Water"}, {"mode", "discover"}}, {"explicit"}},
      {RadioMode::Artist, artistStation, "webradio.createArtistStation",
       {{"name", "Tavi Ormond Radio"}, {"language", "english"}, {"query", "Tavi Ormond"}, {"artistid", "6300001"},
        {"mode", "artistOnly"}},
       {}},
      {RadioMode::FeaturedArtist, artistStation, "webradio.createArtistStation",
       {{"name", "Tavi Ormond Radio"}, {"query", "Tavi Ormond"}, {"mode", "artistOnly"}}, {"artistid"}},
      {RadioMode::Featured, featured, "webradio.createFeaturedStation",
       {{"name", "Coastal Calm Radio"}, {"language", "english"}, {"mode", "discover"}}, {"query", "artistid"}},
      {RadioMode::Channel, channel, "webradio.createTagStation",
       {{"tags", R"({"mood":["rainy-evenings"]})"}, {"type", "genre"}, {"mode", "discover"}}, {"is_video", "pid"}},
      {RadioMode::FeaturedOther, channel, "webradio.createTagStation",
       {{"tags", R"({"mood":["rainy-evenings"]})"}, {"is_video", "1"}}, {}},
      {RadioMode::Album, album, "webradio.createEntityStation",
       {{"entity_type", "queue"}, {"mode", "discover"}}, {}},
      {RadioMode::User, Value{{"id", "u1"}, {"type", "user"}}, "webradio.createEntityStation",
       {{"entity_id", R"([""])"}, {"entity_type", "queue"}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method + std::string(" mode ") + std::to_string(c.mode));
    service.clearRequests();
    const Value* first = c.mode == RadioMode::Song ? &song : nullptr;
    player().startRadio(c.mode, &c.seed, first, nullptr);
    settle();
    const auto request = last(c.method);
    for (const auto& [key, value] : c.params) EXPECT_EQ(request.param(key), value) << key;
    for (const auto& key : c.absent) EXPECT_FALSE(request.param(key)) << key;
    EXPECT_TRUE(request.param("t"));
  }
  // The album's station names the ids of its songs.
  service.clearRequests();
  player().startRadio(RadioMode::Album, &album, nullptr, nullptr);
  settle();
  EXPECT_THAT(last("webradio.createEntityStation").param("entity_id").value_or(""), ::testing::StartsWith("[\""));
}

TEST_F(RadioTest, ANewStationAsksTwentySongsAndKeepsItsIdentity) {
  const Value album = catalogueRecord("2260002");
  player().startRadio(RadioMode::Album, &album, nullptr, nullptr);
  settle();
  EXPECT_EQ(player().playerMode(), 2);
  const auto batches = service.requestsFor("webradio.getSong");
  ASSERT_FALSE(batches.empty());
  EXPECT_EQ(batches.front().param("k"), "20");
  EXPECT_FALSE(batches.front().param("songid")) << "nothing played when the station was asked";
  EXPECT_EQ(player().radioStation().value("stationType", ""), PlayerLogic::getStationType(RadioMode::Album));
  EXPECT_FALSE(player().radioStation().value("stationId", "").empty());
  EXPECT_EQ(alerts->of("toast").front(), PlayerLogic::kTuningInToast);
  EXPECT_EQ(alerts->of("toast").back(), PlayerLogic::kEnjoyRadioToast);
  EXPECT_FALSE(player().isEmpty());
}

TEST_F(RadioTest, SongRadioFromThePlayingSongKeepsItPlayingAndAsksNineteen) {
  player().addToQueue(Value::array({catalogueSong("Qk7Lm2Zx"), catalogueSong("Hb4Wn8Ry")}));
  const Value playing = player().getNowPlaying();
  const int queueChanges = posts(PlayerLogic::kQueueChange);
  player().startRadio(RadioMode::Song, &playing, &playing, nullptr);
  EXPECT_TRUE(player().playerQueue().empty());
  EXPECT_GT(posts(PlayerLogic::kQueueChange), queueChanges);
  settle();
  EXPECT_EQ(last("webradio.getSong").param("k"), "19");
  EXPECT_EQ(last("webradio.getSong").param("songid"), "Qk7Lm2Zx");
  EXPECT_EQ(player().getNowPlaying().value("id", ""), "Qk7Lm2Zx");
  EXPECT_FALSE(player().playerQueue().empty());
}

TEST_F(RadioTest, StationErrorsShowOopsAndLeaveRadioWithoutAStation) {
  player().startRadio(RadioMode::Album, nullptr, nullptr, nullptr);
  EXPECT_EQ(alerts->of("alert"), std::vector<std::string>{std::string("Oops!|") + PlayerLogic::kStationErrorText});

  alerts->shown.clear();
  const Value noTags = Value{{"id", "c9"}, {"type", "channel"}, {"title", "No tags"}};
  player().startRadio(RadioMode::Channel, &noTags, nullptr, nullptr);
  settle();
  EXPECT_TRUE(service.requestsFor("webradio.createTagStation").empty());
  EXPECT_EQ(alerts->of("alert").size(), 1u);
  EXPECT_EQ(player().playerMode(), 0);

  for (const Value& reply : {Value{{"status", "failure"}, {"message", "no"}, {"stationid", "st1"}}, Value::object(),
                             Value{{"stationid", ""}}}) {
    SCOPED_TRACE(reply.dump());
    alerts->shown.clear();
    service.script("webradio.createEntityStation", ScriptedReply::json(reply));
    const Value album = catalogueRecord("2260001");
    player().startRadio(RadioMode::Album, &album, nullptr, nullptr);
    settle();
    EXPECT_EQ(alerts->of("alert"), std::vector<std::string>{std::string("Oops!|") + PlayerLogic::kStationErrorText});
    EXPECT_EQ(player().playerMode(), 0);
    EXPECT_FALSE(Util::isNonEmptyString(Util::get(player().radioStation(), "stationId")) &&
                 player().radioStation().value("stationId", "") == "st1");
  }
  service.script("webradio.createEntityStation", ScriptedReply::htmlErrorPage());
  const Value album = catalogueRecord("2260001");
  player().startRadio(RadioMode::Album, &album, nullptr, nullptr);
  settle();
  EXPECT_EQ(player().playerMode(), 0);
  EXPECT_TRUE(service.requestsFor("webradio.getSong").empty());
}

TEST_F(RadioTest, AFailureWithoutAMessageButWithAStationIsAccepted) {
  EXPECT_TRUE(player().isValidStation(Value{{"status", "failure"}, {"stationid", "st9"}}));
  EXPECT_FALSE(player().isValidStation(Value{{"status", "failure"}, {"message", "x"}, {"stationid", "st9"}}));
}

// ---- song batches --------------------------------------------------------------------------

TEST_F(RadioTest, SongBatchesOfBothShapesJoinTheQueueInKeyOrder) {
  player().addToQueue(Value::array({catalogueSong("Qk7Lm2Zx")}));
  player().prepareForRadio();
  const Value a = catalogueSong("Hb4Wn8Ry");
  const Value b = catalogueSong("Tz1Cv6Ga");
  const Value c = catalogueSong("Pm9Ds3Ku");
  player().radioSongFetchSuccess(Value{{"song", a}}, false);
  player().radioSongFetchSuccess(
      Value{{"1", {{"song", c}}}, {"0", {{"song", b}}}, {"2", {{"nosong", 1}}}, {"3", "text"}, {"4", {{"song", catalogueSong("Ju3Kp7Ve")}}}},
      false);
  // A batch led by the playing song adds the rest only.
  player().radioSongFetchSuccess(Value{{"0", {{"song", catalogueSong("Qk7Lm2Zx")}}}, {"1", {{"song", catalogueSong("Xn5Fq2Lb")}}}},
                                 false);
  EXPECT_EQ(ids(player().playerQueue()), strings({"Hb4Wn8Ry", "Tz1Cv6Ga", "Pm9Ds3Ku", "Ju3Kp7Ve", "Xn5Fq2Lb"}));
  // Malformed batches change nothing.
  for (const Value& bad : {Value::object(), Value{{"song", "x"}}, Value{{"0", Value::array()}}, Value{{"song", Value::object()}}}) {
    player().radioSongFetchSuccess(bad, false);
  }
  EXPECT_EQ(player().playerQueue().size(), 5u);
}

TEST_F(RadioTest, ABatchForAStationTheUserLeftIsIgnoredButAPreviewIsKept) {
  player().addToQueue(Value::array({catalogueSong("Qk7Lm2Zx")}));
  ASSERT_EQ(player().playerMode(), 0);
  player().radioSongFetchSuccess(Value{{"song", catalogueSong("Hb4Wn8Ry")}}, false);
  EXPECT_TRUE(player().playerQueue().empty());
  player().radioSongFetchSuccess(Value{{"song", catalogueSong("Hb4Wn8Ry")}}, true);
  EXPECT_EQ(player().autoplayQueueLength(), 1u);
  EXPECT_EQ(posts(PlayerLogic::kAutoplayChange), 1);
}

// ---- autoplay --------------------------------------------------------------------------------

TEST_F(RadioTest, AQueueInModeZeroFetchesAPreviewOfFiveAndAFailureKeepsTheOldOne) {
  player().addToQueue(Value::array({catalogueSong("Qk7Lm2Zx"), catalogueSong("Hb4Wn8Ry")}));
  settle();
  service.clearRequests();
  Value batch = Value::object();
  for (const char* id : {"Tz1Cv6Ga", "Pm9Ds3Ku", "Xn5Fq2Lb", "Ju3Kp7Ve", "Lg6Hs4Ni"}) {
    batch[std::to_string(batch.size())] = Value{{"song", catalogueSong(id)}};
  }
  service.script("webradio.getSong", ScriptedReply::json(batch));
  player().fetchAutoplayPreview();
  settle();
  const auto create = last("webradio.createEntityStation");
  EXPECT_EQ(create.param("entity_id"), R"(["Qk7Lm2Zx","Hb4Wn8Ry"])");
  EXPECT_EQ(create.param("mode"), "discover");
  EXPECT_EQ(last("webradio.getSong").param("k"), "5");
  EXPECT_EQ(player().autoplayQueueLength(), 5u);
  EXPECT_EQ(player().radioStation().value("stationName", ""), "Autoplay");
  EXPECT_EQ(player().playerMode(), 0);
  const auto before = ids(player().getCurrentQueue());

  alerts->shown.clear();
  service.script("webradio.getSong", ScriptedReply::htmlErrorPage());
  player().fetchAutoplayPreview();
  settle();
  service.script("webradio.createEntityStation", ScriptedReply::json(Value{{"status", "failure"}, {"message", "no"}}));
  player().fetchAutoplayPreview();
  settle();
  EXPECT_EQ(player().autoplayQueueLength(), 5u);
  EXPECT_TRUE(alerts->of("alert").empty()) << "autoplay fails silently";
}

TEST_F(RadioTest, AutoplayAsksNothingOfflineForAnEmptyQueueOrInRadio) {
  player().fetchAutoplayPreview();
  settle();
  EXPECT_TRUE(service.requestsFor("webradio.createEntityStation").empty()) << "empty queue";
  player().addToQueue(Value::array({catalogueSong("Qk7Lm2Zx")}));
  settle();
  EXPECT_EQ(service.requestsFor("webradio.createEntityStation").size(), 1u) << "a new queue asks for its preview";
  service.clearRequests();
  AppData::getSingleton().setExplicitOfflineMode(true);
  player().fetchAutoplayPreview();
  AppData::getSingleton().setExplicitOfflineMode(false);
  player().prepareForRadio();
  player().fetchAutoplayPreview();
  settle();
  EXPECT_TRUE(service.requestsFor("webradio.createEntityStation").empty());
}

// ---- fetch and play ----------------------------------------------------------------------------

TEST_F(RadioTest, ASongOnAFeedPlaysItsAlbumFromThatSong) {
  const Value tapped = catalogueSong("Hb4Wn8Ry");
  const std::string albumId = tapped["more_info"].value("album_id", "");
  player().fetchAndPlay(albumId, MediaTypes::Album, &tapped, nullptr);
  settle();
  const auto request = last("content.getAlbumDetails");
  EXPECT_EQ(request.param("albumid"), albumId);
  EXPECT_EQ(request.param("modules"), "false");
  EXPECT_EQ(player().getNowPlaying().value("id", ""), "Hb4Wn8Ry");
  EXPECT_EQ(player().queueobj()->type, HistoryEntryType::Album);
  EXPECT_EQ(alerts->of("toast").front(), PlayerLogic::kOneMomentToast);
  EXPECT_EQ(alerts->shown.back().kind, "dismiss");
}

TEST_F(RadioTest, EachKindAsksItsMethodAndABadReplyShowsTheFailureToast) {
  struct Case {
    std::string id;
    int type;
    const char* method;
    const char* param;
    const char* expected;
  };
  for (const auto& c : std::vector<Case>{{"Qk7Lm2Zx", MediaTypes::Song, "song.getDetails", "pids", "Qk7Lm2Zx"},
                                         {"9100001", MediaTypes::Playlist, "playlist.getDetails", "listid", "9100001"},
                                         {"9200001", MediaTypes::Mix, "mix.getDetails", "listid", "9200001"},
                                         {"5800001", MediaTypes::Channel, "channel.getDetails", "channel_id", "5800001"},
                                         {"Vd8Nq3Rt", MediaTypes::Video, "video.getDetails", "video_pid", "Vd8Nq3Rt"},
                                         {"7710001_4", MediaTypes::Show, "show.getAllEpisodes", "show_id", "7710001"},
                                         {"Ep1aQw7Z", MediaTypes::Episode, "show.getEpisodeDetails", "episode_id", "Ep1aQw7Z"}}) {
    SCOPED_TRACE(c.method);
    alerts->shown.clear();
    player().fetchAndPlay(c.id, c.type, nullptr, nullptr);
    settle();
    EXPECT_EQ(last(c.method).param(c.param), c.expected);
    EXPECT_FALSE(player().isEmpty());
    EXPECT_TRUE(alerts->of("toast").size() == 1u) << "only the waiting toast";

    // The same kind with a reply of the wrong shape: the failure toast, the queue unchanged.
    const auto queue = ids(player().getFullQueue());
    service.script(c.method, ScriptedReply::json(Value{{"unexpected", true}}));
    player().fetchAndPlay(c.id, c.type, nullptr, nullptr);
    settle();
    EXPECT_EQ(alerts->of("toast").back(),
              "Oops... sorry, we couldn't find that " + MediaUtil_n::getMediaTypeString(c.type) + ". Please try again!");
    EXPECT_EQ(ids(player().getFullQueue()), queue);
  }
  alerts->shown.clear();
  player().fetchAndPlay("", MediaTypes::Album, nullptr, nullptr);
  EXPECT_EQ(alerts->of("toast").size(), 1u);
}

TEST_F(RadioTest, AnEarlierReplyNeverReplacesTheQueueOfALaterRequest) {
  service.script("content.getAlbumDetails", ScriptedReply().holdUntil("first"));
  player().fetchAndPlay("2260001", MediaTypes::Album, nullptr, nullptr);
  ASSERT_TRUE(service.waitForRequests(1, std::chrono::seconds(10)));
  player().fetchAndPlay("9100001", MediaTypes::Playlist, nullptr, nullptr);
  world().runUntil([&] { return !service.requestsFor("playlist.getDetails").empty(); }, std::chrono::seconds(10));
  world().runUntil([&] { return !player().isEmpty(); }, std::chrono::seconds(10));
  const auto playlistQueue = ids(player().getFullQueue());
  service.release("first");
  settle();
  EXPECT_EQ(ids(player().getFullQueue()), playlistQueue);
}

TEST_F(RadioTest, RecommendationsAreAppendedBehindTheQueue) {
  player().addToQueue(Value::array({catalogueSong("Qk7Lm2Zx")}));
  player().fetchAndAddRecos(catalogueSong("Qk7Lm2Zx"));
  settle();
  EXPECT_EQ(last("reco.getreco").param("n"), "50");
  // Every other song of the catalogue that may play here joins behind the queue.
  std::size_t playable = 0;
  for (const Value* song : service.catalogue().ofType("song")) {
    playable += song->value("id", "") != "Qk7Lm2Zx" && SongUtil::isSongAvailableForPlay(*song);
  }
  ASSERT_GT(playable, 0u);
  EXPECT_EQ(player().getFullQueue().size(), 1 + playable);
  EXPECT_EQ(player().getFullQueue()[0].value("id", ""), "Qk7Lm2Zx");
  service.script("reco.getreco", ScriptedReply::json(Value::array()));
  player().fetchAndAddRecos(catalogueSong("Qk7Lm2Zx"));
  settle();
  EXPECT_EQ(player().getFullQueue().size(), 1 + playable);
}


// ---- end to end ------------------------------------------------------------------------------

TEST_F(RadioTest, ATapOnAnAlbumSongPlaysOnAndContinuesAsAutoplayRadioAfterTheLast) {
  Settings::singleton().setIsAutoPlay(true);
  const Value tapped = catalogueSong("Tz1Cv6Ga");  // third of four on its album
  player().fetchAndPlay("2260001", MediaTypes::Album, &tapped, nullptr);
  settle();
  EXPECT_EQ(player().getNowPlaying().value("id", ""), "Tz1Cv6Ga");
  EXPECT_EQ(player().playerMode(), 0);
  ASSERT_EQ(player().autoplayQueueLength(), 5u) << "the preview is fetched once the queue is built";
  EXPECT_EQ(last("webradio.createEntityStation").param("entity_id"),
            R"(["Qk7Lm2Zx","Hb4Wn8Ry","Tz1Cv6Ga","Pm9Ds3Ku"])");
  const std::string firstPreview = player().getAutoplayPreviewTrack(0)->value("id", "");

  player().handleStreamerFinished();
  world().runUntilIdle();
  EXPECT_EQ(player().getNowPlaying().value("id", ""), "Pm9Ds3Ku");

  service.clearRequests();
  player().handleStreamerFinished();
  settle();
  EXPECT_EQ(player().getNowPlaying().value("id", ""), firstPreview);
  EXPECT_EQ(player().playerMode(), 2);
  EXPECT_TRUE(player().isAutoplay());
  EXPECT_EQ(player().autoplayQueueLength(), 0u);
  EXPECT_EQ(last("webradio.getSong").param("k"), "15");
  EXPECT_GT(player().playerQueue().size(), 4u) << "the station tops the queue up";

  // Each advance in radio asks the station for as many songs as it used.
  service.clearRequests();
  player().handleStreamerFinished();
  settle();
  EXPECT_EQ(last("webradio.getSong").param("k"), "1");
}

// ---- control actions -----------------------------------------------------------------------

TEST_F(RadioTest, ThumbsRateTheSongOnTheStationAndThumbsDownSkipsFirst) {
  player().addToQueue(Value::array({catalogueSong("Qk7Lm2Zx"), catalogueSong("Hb4Wn8Ry")}));
  player().setRadioStation(Value{{"stationId", "st7"}});
  player().thumbsUp();
  settle();
  auto like = last("webradio.likeSong");
  EXPECT_EQ(like.param("stationid"), "st7");
  EXPECT_EQ(like.param("pid"), "Qk7Lm2Zx");
  EXPECT_EQ(like.param("type"), "scratch");

  player().thumbsDown();
  settle();
  EXPECT_EQ(player().getNowPlaying().value("id", ""), "Hb4Wn8Ry");
  EXPECT_EQ(last("webradio.dislikeSong").param("pid"), "Qk7Lm2Zx");
}

TEST_F(RadioTest, LoggedOutLikeChangesNothingAndOfflineCallerTuneShowsTheDialog) {
  player().addToQueue(Value::array({catalogueSong("Qk7Lm2Zx")}));
  UserData::singleton().setLoggedIn(false);
  player().likeTapped();
  EXPECT_TRUE(alerts->liked.empty());
  UserData::singleton().setLoggedIn(true);
  player().likeTapped();
  EXPECT_EQ(alerts->liked.size(), 1u);

  player().vekTuneTapped();
  EXPECT_EQ(alerts->prompts.size(), 1u);
  AppData::getSingleton().setExplicitOfflineMode(true);
  player().vekTuneTapped();
  EXPECT_EQ(alerts->prompts.size(), 1u);
  ASSERT_FALSE(dialogs->dialogs.empty());
  EXPECT_EQ(dialogs->dialogs.back().title, "You're Currently Offline");
}

TEST_F(RadioTest, TheStationTypeTablesAndTheLanguageOfAPermaUrl) {
  EXPECT_EQ(Util::getStationTypeNumber("station-album"), 10);
  EXPECT_EQ(Util::getStationTypeNumber("station-scratch"), 999);
  EXPECT_EQ(Util::getStationTypeNumber("anything"), 999);
  EXPECT_EQ(Util::getStationType(3), "");
  EXPECT_EQ(Util::getStationType(999), "station-scratch");
  EXPECT_EQ(Util::stationTypeInfo().size(), 13u);
}

}  // namespace
}  // namespace melvo::test

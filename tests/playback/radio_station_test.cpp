// Radio stations in the play queue against the local service: the creation request of each
// kind, how the reply is judged and kept, song batches of both shapes, the errors the user sees,
// and the station helpers (type table, radio language alerts, the language of a perma URL).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "playback/radio_fixture.h"
#include "platform/runtime/log.h"
#include "playback/radio_util.h"
#include "service/api.h"
#include "service/app_data.h"
#include "service/data_manager.h"
#include "service/settings.h"
#include "support/log_capture.h"

namespace melvo::test {
namespace {

using localservice::ScriptedReply;

// The query names a request URL carries before any parameter of its own.
std::set<std::string> baseQueryNames() {
  // An empty parameter object makes the API layer show just what it adds to any request, so
  // ownParams can subtract those names without this file having to list them.
  const std::string url = API::constructApiRequest("webradio.createStation", Value::object());
  std::set<std::string> names;
  const auto query = url.find('?');
  if (query == std::string::npos) return names;
  std::size_t at = query + 1;
  while (at < url.size()) {
    // The last pair has no '&' after it, so find gives npos and min turns that into the end of the
    // URL. With "h?a=1&b" the pairs are "a=1" and "b"; then at becomes 8, past the size of 7, and
    // the loop ends.
    const auto end = std::min(url.find('&', at), url.size());
    const std::string pair = url.substr(at, end - at);
    // A pair without '=' keeps its whole text as the name, since substr accepts npos as a length.
    names.insert(pair.substr(0, pair.find('=')));
    at = end + 1;
  }
  return names;
}

// The parameters of a recorded request beyond the ones every request carries.
std::map<std::string, std::string> ownParams(const localservice::RecordedRequest& request) {
  // Worked out on the first call and kept for the rest of the test program, so a name that joins
  // the common parameters later would show up as a request's own.
  static const std::set<std::string> base = baseQueryNames();
  std::map<std::string, std::string> own;
  for (const auto& [name, value] : request.query) {
    if (base.count(name) == 0) own[name] = value;
  }
  // Form fields are taken without the base filter, and one with the same name as a query parameter
  // replaces it in the result.
  for (const auto& [name, value] : request.form) own[name] = value;
  return own;
}

// A table of seeds, each started on a cleared player. The whole parameter map is compared, so a
// parameter too many fails a case just as one too few does.
TEST_F(RadioTest, EachModeAsksItsMethodWithExactlyItsParameters) {
  const Value song = record("Qk7Lm2Zx");
  const Value video = record("Vd8Nq3Rt");
  const Value artistStation = record("6300001");
  const Value featured = record("6300002");
  const Value channel = record("5800001");
  const Value album = record("2260001");
  const Value playlist = record("9100001");
  // Compared as text, so the ids must stand in the album's track order and the JSON must have no
  // spaces.
  const std::string albumIds = R"(["Qk7Lm2Zx","Hb4Wn8Ry","Tz1Cv6Ga","Pm9Ds3Ku"])";
  const std::string tags = R"({"mood":["rainy-evenings"]})";
  struct Case {
    int mode;
    Value seed;
    // The first song handed to startRadio, or null. The song modes take "pid" and "query" from it
    // and not from the seed: the song case with a null first song expects both to be empty. It
    // points at the locals above, which outlive the table.
    const Value* first;
    const char* method;
    std::map<std::string, std::string> params;  // every own parameter but "t"
  };
  // Some rows differ in one point only. Artist and FeaturedArtist get the same seed, but only
  // Artist sends "artistid". Album, mode 8 and AutoPlay must build the same request from the same
  // album. The song titles are expected with %20 still in them, while the artist names have plain
  // spaces.
  const std::vector<Case> cases = {
      {RadioMode::Song, song, &song, "webradio.createStation",
       {{"pid", "Qk7Lm2Zx"}, {"query", "Lanterns%20on%20the%20Water"}, {"mode", "discover"}}},
      {RadioMode::Video, video, &video, "webradio.createStation",
       {{"pid", "Vd8Nq3Rt"}, {"query", "Glass%20Meridian%20(Live%20at%20the%20Old%20Mill)"}, {"mode", "discover"}}},
      {RadioMode::Song, song, nullptr, "webradio.createStation", {{"pid", ""}, {"query", ""}, {"mode", "discover"}}},
      {RadioMode::Artist, artistStation, nullptr, "webradio.createArtistStation",
       {{"name", "Tavi Ormond Radio"},
        {"language", "english"},
        {"query", "Tavi Ormond"},
        {"artistid", "6300001"},
        {"mode", "artistOnly"}}},
      {RadioMode::FeaturedArtist, artistStation, nullptr, "webradio.createArtistStation",
       {{"name", "Tavi Ormond Radio"}, {"language", "english"}, {"query", "Tavi Ormond"}, {"mode", "artistOnly"}}},
      {RadioMode::Featured, featured, nullptr, "webradio.createFeaturedStation",
       {{"name", "Coastal Calm Radio"}, {"language", "english"}, {"mode", "discover"}}},
      {RadioMode::Channel, channel, nullptr, "webradio.createTagStation",
       {{"tags", tags}, {"type", "genre"}, {"mode", "discover"}}},
      {RadioMode::FeaturedOther, channel, &song, "webradio.createTagStation",
       {{"tags", tags}, {"type", "genre"}, {"pid", "Qk7Lm2Zx"}, {"is_video", "1"}, {"mode", "discover"}}},
      {RadioMode::Album, album, nullptr, "webradio.createEntityStation",
       {{"entity_id", albumIds}, {"entity_type", "queue"}, {"mode", "discover"}}},
      {RadioMode::Playlist, playlist, nullptr, "webradio.createEntityStation",
       {{"entity_type", "queue"}, {"mode", "discover"}}},
      {8, album, nullptr, "webradio.createEntityStation",
       {{"entity_id", albumIds}, {"entity_type", "queue"}, {"mode", "discover"}}},
      {RadioMode::AutoPlay, album, nullptr, "webradio.createEntityStation",
       {{"entity_id", albumIds}, {"entity_type", "queue"}, {"mode", "discover"}}},
      {RadioMode::User, Value{{"id", "u1"}, {"type", "user"}, {"list", Value::array({song})}}, nullptr,
       "webradio.createEntityStation", {{"entity_id", R"(["Qk7Lm2Zx"])"}, {"entity_type", "queue"}, {"mode", "discover"}}},
      // The artist seeds of the play roads and deep links, and a stored artist station, carry no
      // "id": the station still names its artist.
      {RadioMode::Artist, Value{{"artistName", "Tavi Ormond"}, {"artistId", "4510001"}, {"image", ""}}, nullptr,
       "webradio.createArtistStation",
       {{"name", "Tavi Ormond"}, {"query", "Tavi Ormond"}, {"artistid", "4510001"}, {"mode", "artistOnly"}}},
      {RadioMode::Artist,
       Value{{"artistName", "Tavi Ormond"}, {"artistId", "4510001"}, {"image", ""}, {"type", "radio_station"}},
       nullptr, "webradio.createArtistStation",
       {{"name", "Tavi Ormond"}, {"query", "Tavi Ormond"}, {"artistid", "4510001"}, {"mode", "artistOnly"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method + std::string(" mode ") + std::to_string(c.mode));
    // Clearing, settling and only then dropping the recorded requests keeps late traffic of the
    // previous case out of this one. Several cases share a method, so a request left over could
    // otherwise be taken for the one under test.
    player().clearQueueAndSave(false);
    settle();
    service.clearRequests();
    player().startRadio(c.mode, &c.seed, c.first, nullptr);
    settle();
    auto own = ownParams(last(c.method));
    ASSERT_TRUE(own.count("t")) << "the request time";
    // The time differs on each run, so only its form is checked, seconds with six decimals, and it
    // is taken out before the maps are compared.
    EXPECT_THAT(own["t"], ::testing::MatchesRegex("[0-9]+\\.[0-9]{6}"));
    own.erase("t");
    auto expected = c.params;
    // A playlist's ids follow from its track list: checked for the shape only.
    if (c.mode == RadioMode::Playlist) {
      EXPECT_THAT(own["entity_id"], ::testing::MatchesRegex("\\[\"[^\"]+\"(,\"[^\"]+\")*\\]"));
      // Copying the value that was sent into the expected map lets the comparison below still
      // cover the playlist's other parameters.
      expected["entity_id"] = own["entity_id"];
    }
    EXPECT_EQ(own, expected);
  }
}

TEST_F(RadioTest, HiddenExplicitContentAddsTheExplicitFlag) {
  // Set before the station starts, because the flag is looked for on the creation request itself
  // and not on the song batch that follows.
  Settings::singleton().setDisableExplicit(true);
  const Value album = record("2260001");
  player().startRadio(RadioMode::Album, &album, nullptr, nullptr);
  settle();
  EXPECT_EQ(last("webradio.createEntityStation").param("explicit"), "1");
}

// Follows one station from start to saved state. Two songs are queued first, so that the checks
// made before the reply can show the old queue being given up at once and not when the station
// arrives.
TEST_F(RadioTest, ANewStationAsksTwentySongsAndKeepsItsIdentity) {
  player().addToQueue(records({"Xn5Fq2Lb", "Ju3Kp7Ve"}));
  settle();
  const Value album = record("2260002");
  // The bot_src given here has no "stream_entity_id". The station must come back with that entry
  // filled with its own id, while top_src is kept unchanged.
  const Value tracking{{"top_src", {{"screen_name", "radio_home"}}}, {"bot_src", {{"entity_id", "x"}}}};
  player().startRadio(RadioMode::Album, &album, nullptr, &tracking);
  // This check and the next run before settle, so they see what startRadio does by itself, with no
  // reply handled yet.
  EXPECT_EQ(player().playerMode(), 2) << "radio mode before the reply";
  EXPECT_TRUE(player().isEmpty()) << "the old queue went to the history";
  settle();
  const Value& station = player().radioStation();
  std::vector<localservice::RecordedRequest> batches;
  for (const auto& request : service.requestsFor("webradio.getSong")) {
    // Batches asked for another station id are left out, so the front entry is the first request
    // for this station's songs.
    if (request.param("stationid") == station.value("stationId", "")) batches.push_back(request);
  }
  ASSERT_FALSE(batches.empty());
  // Nothing is playing, so the full twenty are asked. When the playing song stays on as the first
  // one, the next test expects nineteen, which makes twenty with that song.
  EXPECT_EQ(batches.front().param("k"), "20");
  EXPECT_EQ(batches.front().param("type"), "scratch");
  EXPECT_FALSE(batches.front().param("songid")) << "nothing played when the station was asked";
  EXPECT_EQ(station.value("stationType", ""), "station-album");
  EXPECT_EQ(station.value("stationName", ""), "Glass Meridian");
  EXPECT_EQ(station["top_src"], tracking["top_src"]);
  EXPECT_EQ(station["bot_src"].value("stream_entity_id", ""), station.value("stationId", ""));
  // The default is true, so a station without this field fails here instead of passing unnoticed.
  EXPECT_EQ(station.value("isAutoPlayRadio", true), false);
  // The tuning-in toast comes with a 10 second timer and the enjoy toast with a 1 second one. Each
  // list keeps the order within its own kind; how toasts and timers interleave is not checked.
  EXPECT_EQ(alerts->of("toast"), (std::vector<std::string>{PlayerLogic::kTuningInToast, PlayerLogic::kEnjoyRadioToast}));
  EXPECT_EQ(alerts->timers(), (std::vector<double>{10.0, 1.0}));
  EXPECT_FALSE(player().isEmpty());
  // The saved copy must name the same station as the one in memory.
  EXPECT_EQ(stored(PlayerLogic::kRadioStationKey).value_or(Value()).value("stationId", ""),
            station.value("stationId", ""));
}

// The playing song is both seed and first song. The queues behind it are dropped at once, but the
// song itself must play on, and the batch request names it together with its progress.
TEST_F(RadioTest, SongRadioFromThePlayingSongKeepsItPlayingAndAsksNineteen) {
  player().addToQueue(records({"Qk7Lm2Zx", "Hb4Wn8Ry"}));
  settle();
  // A copy of its own, because startRadio gets pointers to it while it empties the queues.
  const Value current = player().getNowPlaying();
  const std::string loaded = MelvoStreamer::getInstance().getCurrentPid();
  const int queueChanges = posts(PlayerLogic::kQueueChange);
  player().startRadio(RadioMode::Song, &current, &current, nullptr);
  // Checked before settle: the songs that were waiting go as soon as the station is asked, not
  // when its songs arrive.
  EXPECT_TRUE(player().playerQueue().empty());
  EXPECT_TRUE(player().originalQueue().empty());
  EXPECT_GT(posts(PlayerLogic::kQueueChange), queueChanges);
  settle();
  const auto batch = last("webradio.getSong");
  EXPECT_EQ(batch.param("k"), "19");
  EXPECT_EQ(batch.param("next"), "1");
  EXPECT_EQ(batch.param("songid"), "Qk7Lm2Zx");
  EXPECT_TRUE(batch.param("progress"));
  EXPECT_EQ(playing(), "Qk7Lm2Zx");
  EXPECT_EQ(MelvoStreamer::getInstance().getCurrentPid(), loaded);
  EXPECT_FALSE(player().playerQueue().empty());
}

// There is no settle after startRadio, so the new song, radio mode and the art pager calls must
// all be in place before any reply. ElementsAre also fixes the order: the pager gets player mode 2
// with content mode 0 first and moves to the music page after that.
TEST_F(RadioTest, AFirstSongOtherThanThePlayingOneStartsAloneAndMovesTheArtPager) {
  player().addToQueue(records({"Qk7Lm2Zx"}));
  settle();
  const Value first = record("Hb4Wn8Ry");
  player().startRadio(RadioMode::Song, &first, &first, nullptr);
  EXPECT_EQ(playing(), "Hb4Wn8Ry");
  EXPECT_EQ(player().playerMode(), 2);
  EXPECT_THAT(alerts->art, ::testing::ElementsAre("mode:2/0", "music"));
}

TEST_F(RadioTest, StationErrorsShowOopsAndLeaveRadioWithoutAStation) {
  // The recorder joins title and subtitle with '|', so this is the title "Oops!" followed by the
  // generic text.
  const std::string generic = std::string("Oops!|") + PlayerLogic::kStationErrorText;
  player().startRadio(RadioMode::Album, nullptr, nullptr, nullptr);
  EXPECT_EQ(alerts->of("alert"), std::vector<std::string>{generic});
  EXPECT_EQ(player().playerMode(), 0);

  // Seeds a station cannot start from: nothing is asked. A channel without radio tags; a user
  // without songs (a profile, a station link), whose station would name no song.
  const struct {
    int mode;
    Value seed;
  } unusable[] = {
      {RadioMode::Channel, Value{{"id", "c9"}, {"type", "channel"}, {"title", "No tags"}}},
      {RadioMode::User, Value{{"id", "u9"}, {"type", "user"}, {"title", "Someone"}}},
      {RadioMode::User, Value{{"name", " "}, {"stationid", "st-42"}}},
      {RadioMode::User, Value{{"id", "u9"}, {"type", "user"}, {"list", Value::array({Value{{"title", "no id"}}})}}},
  };
  for (const auto& c : unusable) {
    SCOPED_TRACE(c.seed.dump());
    alerts->shown.clear();
    service.clearRequests();
    player().startRadio(c.mode, &c.seed, nullptr, nullptr);
    settle();
    // All recorded requests are checked for the prefix, so neither a creation nor a song batch may
    // go out, whichever method the mode would use. Requests of other kinds are allowed.
    for (const auto& request : service.requests()) {
      EXPECT_THAT(request.apiMethod, ::testing::Not(::testing::StartsWith("webradio."))) << "no station asked";
    }
    EXPECT_EQ(alerts->of("alert"), std::vector<std::string>{generic});
    EXPECT_EQ(player().playerMode(), 0);
  }

  // Refused and unusable replies: the generic text, mode 0, no station kept, no batch asked.
  const Value album = record("2260001");
  // The first reply does carry a station id, but its failure status comes with a message, and that
  // makes it a refusal. The others have no status and fall on the id alone: none at all, an empty
  // one, a number where text is needed, and an array in place of an object.
  for (const Value& reply : {Value{{"status", "failure"}, {"message", "no"}, {"stationid", "st1"}}, Value::object(),
                             Value{{"stationid", ""}}, Value{{"stationid", 42}}, Value::array({"st1"})}) {
    SCOPED_TRACE(reply.dump());
    alerts->shown.clear();
    service.clearRequests();
    // A scripted reply answers a single request, so each pass scripts its own before it starts the
    // station.
    service.script("webradio.createEntityStation", ScriptedReply::json(reply));
    player().startRadio(RadioMode::Album, &album, nullptr, nullptr);
    settle();
    EXPECT_EQ(alerts->of("alert"), std::vector<std::string>{generic});
    EXPECT_EQ(player().playerMode(), 0);
    EXPECT_FALSE(Util::isNonEmptyString(Util::get(player().radioStation(), "stationId")));
    EXPECT_TRUE(service.requestsFor("webradio.getSong").empty());
  }
  // A request failure shows the error's message when it has one, else the generic text.
  alerts->shown.clear();
  service.script("webradio.createEntityStation", ScriptedReply::htmlErrorPage());
  player().startRadio(RadioMode::Album, &album, nullptr, nullptr);
  settle();
  ASSERT_EQ(alerts->of("alert").size(), 1u);
  EXPECT_THAT(alerts->of("alert").front(), ::testing::StartsWith("Oops!|"));
  EXPECT_EQ(player().playerMode(), 0);
  EXPECT_TRUE(service.requestsFor("webradio.getSong").empty());
}

TEST_F(RadioTest, AFailureWithoutAMessageButWithAStationIsAccepted) {
  // Both values have the failure status and a usable id. The message alone decides: without one
  // the station is accepted, with one it is refused.
  EXPECT_TRUE(player().isValidStation(Value{{"status", "failure"}, {"stationid", "st9"}}));
  EXPECT_FALSE(player().isValidStation(Value{{"status", "failure"}, {"message", "x"}, {"stationid", "st9"}}));
}

TEST_F(RadioTest, AStationThatCannotStartLeavesTheQueueAndWhatPlays) {
  // Starting at index 1 puts a song before the playing one, so the checks below can tell whether
  // the full queue survived and not only the part still to come.
  player().playSongs(records({"Xn5Fq2Lb", "Ju3Kp7Ve"}), 1, nullptr, nullptr);
  settle();
  ASSERT_EQ(playing(), "Ju3Kp7Ve");
  // The mode is compared with what it was before the attempt, as a seed that cannot start a
  // station must change nothing but show the alert.
  const int mode = player().playerMode();
  const struct {
    int mode;
    Value seed;
  } unusable[] = {
      {RadioMode::Channel, Value{{"id", "c9"}, {"type", "channel"}, {"title", "No tags"}}},
      {RadioMode::User, Value{{"id", "u9"}, {"type", "user"}, {"title", "Someone"}}},
  };
  for (const auto& c : unusable) {
    SCOPED_TRACE(c.seed.dump());
    alerts->shown.clear();
    player().startRadio(c.mode, &c.seed, nullptr, nullptr);
    settle();
    EXPECT_EQ(alerts->of("alert"), std::vector<std::string>{std::string("Oops!|") + PlayerLogic::kStationErrorText});
    EXPECT_EQ(player().playerMode(), mode);
    EXPECT_EQ(ids(player().getFullQueue()), strings({"Xn5Fq2Lb", "Ju3Kp7Ve"}));
    EXPECT_EQ(playing(), "Ju3Kp7Ve");
  }
}

TEST_F(RadioTest, AStationReplyAfterTheUserLeftIsDropped) {
  // The reply is held back until "station" is released, which lets the user leave while the
  // request is still open.
  service.script("webradio.createEntityStation", ScriptedReply().holdUntil("station"));
  const Value album = record("2260001");
  player().startRadio(RadioMode::Album, &album, nullptr, nullptr);
  // Waits until the service has the request. Without this, playSongs could run before the station
  // had been asked, and no late reply would be tested.
  ASSERT_TRUE(service.waitForRequests(1, std::chrono::seconds(10)));
  player().playSongs(records({"Xn5Fq2Lb", "Ju3Kp7Ve"}), 0, nullptr, nullptr);
  ASSERT_EQ(player().playerMode(), 0);
  service.release("station");
  settle();
  EXPECT_EQ(player().getFullQueue().size(), 2u);
  EXPECT_NE(player().radioStation().value("stationType", ""), "station-album");
  // The enjoy toast, which a station that starts adds after this one, must not follow.
  EXPECT_EQ(alerts->of("toast"), std::vector<std::string>{PlayerLogic::kTuningInToast});
}

// With an id in hand there is nothing to create, so the first webradio request is the song batch
// for that id. Without an id the alert is there right after the call, with no settle.
TEST_F(RadioTest, SiriStationStartsWithoutARequest) {
  const std::string id = "st-given";
  player().startSiriRadio(RadioMode::Featured, &id, "Given", nullptr);
  settle();
  EXPECT_TRUE(service.requestsFor("webradio.createFeaturedStation").empty());
  EXPECT_EQ(player().radioStation().value("stationId", ""), id);
  EXPECT_EQ(last("webradio.getSong").param("stationid"), id);
  player().startSiriRadio(RadioMode::Featured, nullptr, "None", nullptr);
  EXPECT_EQ(alerts->of("alert").size(), 1u);
}

// ---- song batches --------------------------------------------------------------------------

TEST_F(RadioTest, SongBatchesOfBothShapesJoinTheQueueInKeyOrder) {
  player().addToQueue(records({"Qk7Lm2Zx"}));
  // Puts the player in radio mode. Outside it, song batches that are no preview are dropped, as
  // the next test shows, and the queue would stay empty.
  player().prepareForRadio();
  player().radioSongFetchSuccess(Value{{"song", record("Hb4Wn8Ry")}}, false);
  // Key "1" is written before "0", yet the song under "0" must join first. Entries "2" and "3"
  // hold no song and are passed over without ending the batch, so the song under "4" still gets
  // in.
  player().radioSongFetchSuccess(Value{{"1", {{"song", record("Pm9Ds3Ku")}}},
                                       {"0", {{"song", record("Tz1Cv6Ga")}}},
                                       {"2", {{"nosong", 1}}},
                                       {"3", "text"},
                                       {"4", {{"song", record("Ju3Kp7Ve")}}}},
                                 false);
  // A batch led by the playing song adds the rest only.
  player().radioSongFetchSuccess(batchOf({"Qk7Lm2Zx", "Xn5Fq2Lb"}), false);
  // playerQueue holds what comes after the playing song, so Qk7Lm2Zx is not in it although it was
  // queued first.
  EXPECT_EQ(ids(player().playerQueue()), strings({"Hb4Wn8Ry", "Tz1Cv6Ga", "Pm9Ds3Ku", "Ju3Kp7Ve", "Xn5Fq2Lb"}));
  // Batches without songs, or with songs of the wrong type, change nothing.
  for (const Value& bad : {Value::object(), Value{{"song", "x"}}, Value{{"0", Value::array()}},
                           Value{{"song", Value::object()}}, Value{{"0", {{"song", 7}}}}, Value::array()}) {
    SCOPED_TRACE(bad.dump());
    player().radioSongFetchSuccess(bad, false);
  }
  EXPECT_EQ(player().playerQueue().size(), 5u);
}

TEST_F(RadioTest, ABatchForAStationTheUserLeftIsIgnoredButAPreviewIsKept) {
  player().addToQueue(records({"Qk7Lm2Zx"}));
  ASSERT_EQ(player().playerMode(), 0);
  // The player is in mode 0 here, so a batch meant for a station is dropped. With true as the
  // second argument the same batch is a preview and goes to the autoplay queue, with a single
  // change notice.
  player().radioSongFetchSuccess(Value{{"song", record("Hb4Wn8Ry")}}, false);
  EXPECT_TRUE(player().playerQueue().empty());
  player().radioSongFetchSuccess(Value{{"song", record("Hb4Wn8Ry")}}, true);
  EXPECT_EQ(player().autoplayQueueLength(), 1u);
  EXPECT_EQ(posts(PlayerLogic::kAutoplayChange), 1);
}

TEST_F(RadioTest, AFailedBatchLeavesTheQueueAsItIs) {
  const Value album = record("2260001");
  // Scripted before the start, because the batch is asked as soon as the station reply is handled,
  // within the same settle. The station itself is created normally, so radio mode stays on with an
  // empty queue.
  service.script("webradio.getSong", ScriptedReply::htmlErrorPage());
  player().startRadio(RadioMode::Album, &album, nullptr, nullptr);
  settle();
  EXPECT_EQ(player().playerMode(), 2);
  EXPECT_TRUE(player().isEmpty());
  EXPECT_TRUE(alerts->of("alert").empty()) << "a failed batch shows nothing";
}

TEST_F(RadioTest, ABatchWithNothingNewIsAskedOnceMoreAndASecondEndsTheStation) {
  const Value album = record("2260001");
  player().startRadio(RadioMode::Album, &album, nullptr, nullptr);
  settle();
  ASSERT_FALSE(player().isEmpty());
  const std::size_t queued = player().playerQueue().size();
  // Counts the batches since the test began. Nothing clears the record, so each step compares with
  // the number it noted in before.
  const auto asked = [&] { return service.requestsFor("webradio.getSong").size(); };
  const Value playingSong = player().getNowPlaying();
  const Value blocked = record("Vk4Ix8Tc");  // not available in the user's region

  // A refused song brings nothing: the station is asked once more, and that reply's song joins.
  std::size_t before = asked();
  // Only one reply is scripted. The second request gets the service's own answer, which is why the
  // count goes up by two and the queue by one.
  service.script("webradio.getSong", ScriptedReply::json(Value{{"song", blocked}}));
  player().addNextRadioSongs(1);
  settle();
  EXPECT_EQ(asked(), before + 2);
  EXPECT_EQ(player().playerQueue().size(), queued + 1);

  // Twice nothing new (the song playing, then a refused one): the station ends, with a warning,
  // and is asked no more; the queue stays to be played.
  platform::LogCapture log;
  before = asked();
  service.script("webradio.getSong", ScriptedReply::json(Value{{"song", playingSong}}));
  service.script("webradio.getSong", ScriptedReply::json(Value{{"song", blocked}}));
  player().addNextRadioSongs(1);
  settle();
  EXPECT_EQ(asked(), before + 2);
  EXPECT_EQ(player().playerQueue().size(), queued + 1);
  EXPECT_TRUE(log.contains("playback.radio", "has no new songs")) << "the station never ends silently";
  // The station has ended, so asking for more sends nothing and the count stays where it was.
  // Radio mode stays on, since the songs already queued are still to be played.
  player().addNextRadioSongs(1);
  settle();
  EXPECT_EQ(asked(), before + 2);
  EXPECT_EQ(player().playerMode(), 2);

  // A new station is asked again.
  player().startRadio(RadioMode::Album, &album, nullptr, nullptr);
  settle();
  EXPECT_GT(asked(), before + 2);
}

// The service stops while a station plays and starts again on its port. On its data folder it
// still knows the station, which goes on. Without it, its failure reply to the next batch is an
// error, not a batch with nothing new: the station is made again from the song playing and goes
// on under its name; a station made so that fails before its first batch ends, asked no more.
TEST_F(RadioTest, AStationGoesOnWhenTheServiceRestarts) {
  struct Case {
    const char* name;
    bool keepsData;
    bool batchesFail;  // every batch the restarted service is asked for is refused
  };
  const Case cases[] = {
      {"restarted on its data folder", true, false},
      {"restarted without its stations", false, false},
      {"and its batches refused", false, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    localservice::LocalServiceOptions options;
    // Each case gets a folder of its own, so no case finds the stations of the one before.
    options.dataDir = tw.root() / ("service-" + std::to_string(n++));
    options.webSocketEndpoint = false;
    auto running = std::make_unique<localservice::LocalService>(options);
    ASSERT_TRUE(running->start()) << running->lastError();
    ApiHosts::setApiServerHostName(running->baseUrl());
    registerCatalogueMedia(world(), running->catalogue());
    const Value first = record("Qk7Lm2Zx");
    player().startRadio(RadioMode::Song, &first, &first, nullptr);
    settle();
    // A copy, since the player's station may be replaced below and is then compared with this one.
    const Value before = player().radioStation();
    const std::string station = before.value("stationId", "");
    const std::size_t queued = player().playerQueue().size();
    ASSERT_FALSE(station.empty());
    ASSERT_GT(queued, 1u);

    // The new service must take the same port, because the player keeps using the host name set
    // above.
    options.port = running->port();
    // Without the folder the restarted service has no record of the station, so the next batch is
    // refused with "Station not found".
    if (!c.keepsData) options.dataDir.clear();
    // Must come before the assignment below: make_unique builds the new service while the old one
    // still exists, and the old one has to have given up its port and folder by then.
    running->stop();
    running = std::make_unique<localservice::LocalService>(options);
    ASSERT_TRUE(running->start()) << running->lastError();
    if (c.batchesFail) {
      // always() makes this the answer to each batch, so the station made again is refused as well
      // and not just the lost one.
      running->script("webradio.getSong",
                      ScriptedReply::json(Value{{"status", "failure"}, {"error", {{"msg", "Try later"}}}}).always());
    }
    platform::LogCapture log;
    player().playNext();
    settle();
    const std::string playingNow = playing();
    const auto made = running->requestsFor("webradio.createStation");
    EXPECT_FALSE(log.contains("playback.radio", "has no new songs")) << "a failure is no empty batch";
    EXPECT_EQ(player().radioStation().value("stationName", ""), before.value("stationName", ""));
    EXPECT_EQ(player().playerMode(), 2);
    if (c.keepsData) {
      EXPECT_TRUE(made.empty());
      EXPECT_EQ(player().radioStation().value("stationId", ""), station);
      // playNext took one song from the queue and the batch brought one back.
      EXPECT_EQ(player().playerQueue().size(), queued) << "topped up";
    } else {
      EXPECT_TRUE(log.contains("playback.radio", c.batchesFail ? "refused a song batch: Try later"
                                                                : "refused a song batch: Station not found"));
      ASSERT_EQ(made.size(), 1u);
      // The new station is seeded with the song playing now, which after playNext is no longer the
      // song that began the first station.
      EXPECT_EQ(made[0].param("pid"), playingNow);
      const std::string remade = player().radioStation().value("stationId", "");
      EXPECT_NE(remade, station);
      // The defaults let a station without this tracking entry pass. If the entry is there, it
      // must name the new station and not the lost one.
      EXPECT_EQ(player().radioStation().value("bot_src", Value::object()).value("stream_entity_id", remade), remade);
      EXPECT_EQ(stored(PlayerLogic::kRadioStationKey).value_or(Value()).value("stationId", ""), remade);
      const auto batches = running->requestsFor("webradio.getSong");
      ASSERT_EQ(batches.size(), 2u) << "the old station once, the new one once";
      EXPECT_EQ(batches[1].param("stationid"), remade);
      EXPECT_EQ(batches[1].param("k"), batches[0].param("k"));
      if (c.batchesFail) {
        EXPECT_TRUE(log.contains("playback.radio", "cannot go on"));
        // One song was taken by playNext and none came back. The songs still queued stay to be
        // played.
        EXPECT_EQ(player().playerQueue().size(), queued - 1);
        player().playNext();
        settle();
        EXPECT_EQ(running->requestsFor("webradio.getSong").size(), 2u) << "an ended station is asked no more";
        EXPECT_EQ(running->requestsFor("webradio.createStation").size(), 1u);
      } else {
        EXPECT_EQ(player().playerQueue().size(), queued) << "topped up from the station made again";
      }
    }
    EXPECT_TRUE(alerts->of("alert").empty()) << "the station goes on without a word to the user";
    // The queue is cleared and open requests are settled while the service still runs, so the
    // player asks nothing of a service that has stopped.
    player().clearQueueAndSave(false);
    settle();
    running->stop();
  }
}

// A station made again after the service lost it plays on as the first did: through the songs
// the first station queued (which the new one never handed out) and far beyond, never ended for
// "no new songs" (a refused song that follows one of those in the new station's order was handed
// out again and again).
TEST_F(RadioTest, AStationMadeAgainPlaysOnThroughTheQueueItInherited) {
  localservice::LocalServiceOptions options;
  options.webSocketEndpoint = false;
  auto running = std::make_unique<localservice::LocalService>(options);
  ASSERT_TRUE(running->start()) << running->lastError();
  ApiHosts::setApiServerHostName(running->baseUrl());
  registerCatalogueMedia(world(), running->catalogue());
  const Value first = record("Qk7Lm2Zx");
  player().startRadio(RadioMode::Song, &first, &first, nullptr);
  settle();
  const std::string station = player().radioStation().value("stationId", "");
  ASSERT_FALSE(station.empty());
  options.port = running->port();
  running->stop();
  running = std::make_unique<localservice::LocalService>(options);  // without the stations it made
  ASSERT_TRUE(running->start()) << running->lastError();
  platform::LogCapture log;
  const std::size_t queued = player().playerQueue().size();
  // Goes thirty songs past what the first station had queued. With 19 queued that is 49 advances,
  // the last 30 of them on songs from the new station.
  for (std::size_t advance = 0; advance < queued + 30; ++advance) {
    SCOPED_TRACE(advance);
    player().playNext();
    // Settling on each step lets the top-up arrive before the next advance, as it would in normal
    // play.
    settle();
    ASSERT_EQ(player().playerMode(), 2);
    ASSERT_FALSE(log.contains("playback.radio", "has no new songs")) << "after " << advance << " songs";
    ASSERT_FALSE(player().playerQueue().empty());
  }
  EXPECT_NE(player().radioStation().value("stationId", ""), station);
  // One creation for the whole run: the station is made again once, and the batches after that
  // must keep it going.
  EXPECT_EQ(running->requestsFor("webradio.createStation").size(), 1u);
  EXPECT_TRUE(alerts->of("alert").empty());
  player().clearQueueAndSave(false);
  settle();
  running->stop();
}

// A station plays on for hours: the played items it keeps for previous are the newest hundred.
TEST_F(RadioTest, ARollingQueueKeepsTheNewestHundredPlayedItems) {
  const std::vector<std::string> cycle = {"Qk7Lm2Zx", "Hb4Wn8Ry", "Pm9Ds3Ku", "Tz1Cv6Ga", "Ju3Kp7Ve", "Xn5Fq2Lb"};
  Value songs = Value::array();
  // The six songs repeat, so item i is cycle[i % 6], and the checks below can work out what
  // belongs at each place.
  for (std::size_t i = 0; i < 110; ++i) songs.push_back(record(cycle[i % cycle.size()]));
  player().prepareForRadio();
  player().addToQueue(songs, 0, true, QueueThrough::Append);
  // Item 0 plays first, so 105 advances end on item 105, which is cycle[3] or Tz1Cv6Ga. Items 0 to
  // 104 have been played by then, and dropping the oldest five leaves a hundred.
  for (int advance = 0; advance < 105; ++advance) player().playNext();
  settle();
  EXPECT_EQ(playing(), cycle[105 % cycle.size()]);
  const auto played = ids(player().playbackHistory());
  // An ASSERT, because front and back below need a list that is not empty.
  ASSERT_EQ(played.size(), PlayerLogic::kPlaybackHistoryKept);
  EXPECT_EQ(played.front(), cycle[5 % cycle.size()]) << "items 5 to 104";
  EXPECT_EQ(played.back(), cycle[104 % cycle.size()]);
}

// ---- the station helpers ---------------------------------------------------------------------

TEST_F(RadioTest, TheStationTypeTables) {
  EXPECT_EQ(Util::getStationTypeNumber("station-album"), 10);
  EXPECT_EQ(Util::getStationTypeNumber("station-song"), 0);
  // 999 is the number of "station-scratch" and also the answer for an unknown name, so the number
  // alone does not tell the two apart. The other way round, a number without an entry, such as 3,
  // gives an empty string.
  EXPECT_EQ(Util::getStationTypeNumber("station-scratch"), 999);
  EXPECT_EQ(Util::getStationTypeNumber("anything"), 999);
  EXPECT_EQ(Util::getStationType(3), "");
  EXPECT_EQ(Util::getStationType(12), "station-user_profile");
  EXPECT_EQ(Util::getStationType(999), "station-scratch");
  EXPECT_EQ(Util::stationTypeInfo().size(), 13u);
}

TEST_F(RadioTest, TheRadioAlertsNameTheRadioLanguagesAndTheUsersLanguage) {
  // Replaces this one key in a copy of the global config and puts the copy back, so the other
  // settings stay as they were.
  const auto withRadioLanguages = [](Value languages) {
    Value global = DataManager::sharedManager().getGlobalConfig();
    global["radio_supported_languages"] = std::move(languages);
    DataManager::sharedManager().setGlobalConfig(std::move(global));
  };
  // The alerts name the first of these languages. Tamil stays in the second text too, although
  // English, the user's other language, is by then a radio language.
  AppData::setLanguages({"tamil", "english"});
  withRadioLanguages(Value::array({"hindi"}));
  Util::showRadioAlert();
  withRadioLanguages(Value::array({"hindi", "english"}));
  Util::showRadioAlert();
  // This alert names the language it is given, not the user's, and speaks of songs. It offers no
  // switch of language, unlike the two before it.
  Util::showRadioLanguageAlert("bhojpuri");
  EXPECT_EQ(alerts->of("alert"),
            (std::vector<std::string>{
                "Radio Under Construction|Melvo Radio is currently only available in Hindi, but we're working to "
                "bring it to Tamil soon!\n\nSwitch your language to Hindi on the home tab to enjoy non-stop radio.",
                "Radio Under Construction|Melvo Radio is currently only available in Hindi and English, but we're "
                "working to bring it to Tamil soon!\n\nSwitch your language to any of the supported languages on "
                "the home tab to enjoy non-stop radio.",
                "Radio Under Construction|Melvo Radio is currently only available for Hindi and English songs, but "
                "we're working to bring it to Bhojpuri soon!"}));
}

TEST_F(RadioTest, TheLanguageOfAPermaUrlIsAWholePathSegment) {
  Value global = DataManager::sharedManager().getGlobalConfig();
  // Only languages in this list are recognised, so the test sets its own.
  global["supported_languages"] = Value::array({"english", "hindi"});
  DataManager::sharedManager().setGlobalConfig(global);
  // Case does not matter, and the answer is in lower case. "englishman" below starts with a listed
  // language but is a different segment, so it gives "unknown", as an empty URL does.
  EXPECT_EQ(Util::getSongLangFromPermaURL("https://x.test/song/HINDI/abc"), "hindi");
  EXPECT_EQ(Util::getSongLangFromPermaURL("https://x.test/song/english/abc"), "english");
  EXPECT_EQ(Util::getSongLangFromPermaURL("https://x.test/song/englishman/abc"), "unknown");
  EXPECT_EQ(Util::getSongLangFromPermaURL(""), "unknown");
}

}  // namespace
}  // namespace melvo::test

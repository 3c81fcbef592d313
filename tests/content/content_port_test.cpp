/*
 * Checks how loosely shaped service records are turned into type codes, ids, titles, kinds and
 * availability, mostly with tables of a record and its expected answer. The first tests call the
 * static readers directly. The later ones go through the world: installContent() registers the
 * port, after which the foundation helpers and the free functions of content_port reach the same
 * readers. They also cover ports that throw, which must end in a neutral answer and a warning, and
 * the start of the two video refreshers, which depends on a stored stamp.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "content/content_install.h"
#include "content/display_context.h"
#include "content/content_ports.h"
#include "content/media_util.h"
#include "content/channel_radio_util.h"
#include "content/module_sections.h"
#include "content/playlist_util.h"
#include "content/show_util.h"
#include "content/video_data.h"
#include "content/song_util.h"
#include "content/video_refreshers.h"
#include "foundation/content_port.h"
#include "foundation/song_list.h"
#include "foundation/view_type.h"
#include "platform/runtime/log.h"
#include "platform/storage/user_defaults.h"
#include "content_fixture.h"
#include "support/test_world.h"
#include "support/log_capture.h"

namespace melvo {
namespace {

TEST(MediaTypeTables, TypeTextsAndDisplayWords) {
  struct Case {
    const char* read;
    int code;
  };
  // The match is exact in case and covers the whole text: "song" gives 10, while "Song", the empty
  // text and unlisted words give 0.
  const std::vector<Case> reads = {
      {"album", 11},   {"song", 10},    {"playlist", 20},      {"mix", 22},      {"chart", 21},
      {"artist", 30},  {"user", 31},    {"episode", 40},       {"show", 41},     {"channel", 50},
      {"radio_station", 60}, {"nativead", 1000}, {"video", 70}, {"deeplink", 80}, {"view_more", 2300},
      {"Song", 0},     {"", 0},         {"search", 0},         {"podcast", 0},
  };
  for (const auto& c : reads) {
    SCOPED_TRACE(c.read);
    EXPECT_EQ(MediaUtil_n::getMediaTypeFromTypeStr(c.read), c.code);
  }
  // The cast selects the overload that takes a pointer to a Value. A null pointer counts as a
  // missing type and gives 0.
  EXPECT_EQ(MediaUtil_n::getMediaTypeFromTypeStr(static_cast<const Value*>(nullptr)), 0);
  // 10 is the code of a song, but a number in the place of the type text is not taken as a code.
  const Value number = 10;
  EXPECT_EQ(MediaUtil_n::getMediaTypeFromTypeStr(&number), 0);

  // Writing a code is not the reverse of reading one: "chart" reads as 21, yet 21 is written as
  // "playlist", so a chart that goes through its type text comes back as 20.
  EXPECT_EQ(MediaUtil_n::getMediaTypeString(21), "playlist");
  EXPECT_EQ(MediaUtil_n::getMediaTypeString(20), "playlist");
  EXPECT_EQ(MediaUtil_n::getMediaTypeString(41), "show");
  EXPECT_EQ(MediaUtil_n::getMediaTypeString(100), "");
  EXPECT_EQ(MediaUtil_n::getMediaTypeString(7), "");
  // Display words are a table of their own. 41 is written "show" but displayed as "Podcast"; 100
  // has a display word but no type text; 80 is read from "deeplink" but has no display word.
  EXPECT_EQ(MediaUtil_n::getMediaTypeDisplayString(41), "Podcast");
  EXPECT_EQ(MediaUtil_n::getMediaTypeDisplayString(60), "Radio");
  EXPECT_EQ(MediaUtil_n::getMediaTypeDisplayString(100), "Search");
  EXPECT_EQ(MediaUtil_n::getMediaTypeDisplayString(80), "");
  EXPECT_EQ(MediaUtil_n::getMediaTypeDisplayString(0), "");
}

TEST(MediaType, OfRecords) {
  struct Case {
    const char* name;
    Value record;
    int code;
  };
  // "type" is tried first, then "entity_type", then the type inside show_details. A text that is
  // not recognised does not end the search, so "Song" with entity_type "album" gives 11. The chart
  // kind in more_info turns a playlist into 21 only when the playlist was named by "type"; under
  // "entity_type" it stays 20.
  const std::vector<Case> cases = {
      {"song", {{"type", "song"}}, 10},
      {"playlist of chart kind", {{"type", "playlist"}, {"more_info", {{"playlist_type", "chart"}}}}, 21},
      {"chart kind under entity_type", {{"entity_type", "playlist"}, {"more_info", {{"playlist_type", "chart"}}}}, 20},
      {"capital Song", {{"type", "Song"}}, 0},
      {"capital Song with entity_type", {{"type", "Song"}, {"entity_type", "album"}}, 11},
      {"show details", {{"show_details", {{"type", "show"}}}}, 41},
      {"empty show details", {{"show_details", Value::object()}, {"x", 1}}, 0},
      {"type not text", {{"type", 10}}, 0},
      {"empty", Value::object(), 0},
      {"array", Value::array({{{"type", "song"}}}), 0},
      {"null", nullptr, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MediaUtil_n::mediaType(c.record), c.code);
  }
  // A record whose show_details nest without end does not recurse without end.
  Value deep = {{"x", 1}};
  // Each pass wraps the record once more, up to 200 levels. No level carries a type, so 0 is the
  // right answer.
  for (int k = 0; k < 200; ++k) deep = Value{{"show_details", deep}};
  EXPECT_EQ(MediaUtil_n::mediaType(deep), 0);
}

class IdAndTitle : public test::ContentWorldTest {};

TEST_F(IdAndTitle, ByMediaType) {
  struct Case {
    const char* name;
    Value record;
    const char* id;
    const char* title;
  };
  // Which keys hold the id depends on the type. An artist with an empty artistId goes on to
  // artistid, "ar1", before id. A show takes entity_id ahead of the id in its details, and that
  // one ahead of its own numeric id. An empty id counts as missing, so the record of unknown kind
  // gives "q". Numeric ids are returned as text, 123 as "123".
  const std::vector<Case> cases = {
      {"song with numeric id", {{"type", "song"}, {"id", 123}, {"title", "A &amp; B"}}, "123", "A & B"},
      {"artist", {{"type", "artist"}, {"artistId", ""}, {"artistid", "ar1"}, {"id", "x"}, {"name", "Ann"}}, "ar1", "Ann"},
      {"user with names", {{"type", "user"}, {"uid", "u1"}, {"firstname", "Ann"}, {"more_info", {{"lastname", "Lee"}}}}, "u1", "Ann Lee"},
      {"user with title", {{"type", "user"}, {"userId", "u2"}, {"title", "Zed"}}, "u2", "Zed"},
      {"show via details", {{"type", "show"}, {"id", 5}, {"show_details", {{"id", "s1"}, {"title", "Pod"}}}}, "s1", "Pod"},
      {"show via entity_id", {{"type", "show"}, {"id", 5}, {"entity_id", "e9"}}, "e9", ""},
      {"show entity_id before its details' id", {{"type", "show"}, {"id", 5}, {"show_details", {{"id", 6}}}, {"entity_id", "e"}}, "e", ""},
      {"song name fallback", {{"type", "song"}, {"entity_id", "e"}, {"name", "N"}}, "e", "N"},
      {"user with top-level names", {{"type", "user"}, {"uid", "u"}, {"firstname", "Ann"}, {"lastname", "Lee"}}, "u", "Ann Lee"},
      {"playlist", {{"type", "playlist"}, {"id", "p1"}, {"listname", "Mine &quot;x&quot;"}}, "p1", "Mine \"x\""},
      {"mix displayname", {{"type", "mix"}, {"id", "m"}, {"displayname", "D"}}, "m", "D"},
      {"album entity", {{"entity_type", "album"}, {"entity_id", "al"}, {"entity_name", "Al"}}, "al", "Al"},
      {"unknown kind", {{"id", ""}, {"entity_id", "q"}, {"name", "N"}}, "q", "N"},
      {"not a dictionary", "x", "", ""},
      {"an array", Value::array({1}), "", ""},
      {"empty", Value::object(), "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Id and title are asked of the same record, so a row also shows that one can be found while
    // the other is empty, as for the show with only an entity_id.
    EXPECT_EQ(MediaUtil_n::idFor(c.record), c.id);
    EXPECT_EQ(MediaUtil_n::titleFor(c.record), c.title);
  }
  // The header title has its HTML entities decoded like the other titles. An empty or missing
  // title gives the empty text.
  EXPECT_EQ(MediaUtil_n::headerTitleFor(Value{{"title", "Top &amp; New"}}), "Top & New");
  EXPECT_EQ(MediaUtil_n::headerTitleFor(Value{{"title", ""}}), "");
  EXPECT_EQ(MediaUtil_n::headerTitleFor(Value::object()), "");
}

TEST(UserNames, MoreInfoFirstForNamesTopLevelFirstForUsername) {
  // The record holds both levels to show the order. For the first name the inner "Inner" wins over
  // "Top"; the empty top-level username is passed over for the inner one.
  const Value user = {{"firstname", "Top"}, {"lastname", ""}, {"username", ""},
                      {"more_info", {{"firstname", "Inner"}, {"lastname", "Last"}, {"username", "a@b.c"}}}};
  EXPECT_EQ(MediaUtil::getUserFirstnameFromMediaObject(user), "Inner");
  EXPECT_EQ(MediaUtil::getUserLastnameFromMediaObject(user), "Last");
  EXPECT_EQ(MediaUtil::getUsernameFromMediaObject(user), "a@b.c");
  // Here more_info has only a username. The first name falls back to the top level, the missing
  // last name gives "", and the filled top-level username wins over "inner".
  const Value flat = {{"firstname", "Top"}, {"username", "top"}, {"more_info", {{"username", "inner"}}}};
  EXPECT_EQ(MediaUtil::getUserFirstnameFromMediaObject(flat), "Top");
  EXPECT_EQ(MediaUtil::getUserLastnameFromMediaObject(flat), "");
  EXPECT_EQ(MediaUtil::getUsernameFromMediaObject(flat), "top");
  EXPECT_EQ(MediaUtil::getUsernameFromMediaObject(Value(3)), "");
}

TEST(Channels, KindFeaturedAndId) {
  struct Case {
    Value channel;
    int type;
    bool featured;
  };
  // The sub_type counts only when more_info is there: "brand" gives 1000 with it and 0 without.
  // 1000 is not a catch-all, since "Mood" with a capital gives 0. The featured flag is read from
  // text and number alike, so "true" and 1 set it, while "0" or no flag leaves it unset.
  const std::vector<Case> cases = {
      {{{"sub_type", "mood"}, {"more_info", {{"is_featured", "true"}}}}, 1, true},
      {{{"sub_type", "genre"}, {"more_info", {{"is_featured", 1}}}}, 2, true},
      {{{"sub_type", "music_plus"}, {"more_info", {{"is_featured", "0"}}}}, 3, false},
      {{{"sub_type", "brand"}, {"more_info", {{"x", 1}}}}, 1000, false},
      {{{"sub_type", "brand"}}, 0, false},  // no more_info
      {{{"sub_type", "Mood"}, {"more_info", {{"x", 1}}}}, 0, false},
      {Value::object(), 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.channel.dump());
    EXPECT_EQ(MediaUtil_n::channelType(c.channel), c.type);
    EXPECT_EQ(MediaUtil_n::isChannelFeatured(c.channel), c.featured);
  }
  // A numeric id is turned into text, and an id that is neither text nor number gives "".
  EXPECT_EQ(ChannelUtil::getIdForChannel(Value{{"id", 42}}), "42");
  EXPECT_EQ(ChannelUtil::getIdForChannel(Value{{"id", "c1"}}), "c1");
  EXPECT_EQ(ChannelUtil::getIdForChannel(Value{{"id", Value::array()}}), "");
  EXPECT_EQ(ChannelUtil::getIdForChannel(Value::object()), "");
}

TEST(Playlists, Kind) {
  struct Case {
    Value in;
    int kind;
  };
  // The kind in more_info wins over the type, so a "chart" marked "mixed" is 3, but it is looked
  // at only when the record has a type text. A bare text is read as the kind itself, and other
  // values give 0, the plain playlist.
  const std::vector<Case> cases = {
      {{{"type", "playlist"}, {"more_info", {{"playlist_type", "chart"}}}}, 2},
      {{{"more_info", {{"playlist_type", "chart"}}}}, 0},  // no type text: stays a playlist
      {{{"type", "mix"}}, 1},
      {{{"type", "chart"}, {"more_info", {{"playlist_type", "mixed"}}}}, 3},
      {{{"type", "Chart"}}, 0},
      {"mixed", 3},
      {"chart", 2},
      {5, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in.dump());
    EXPECT_EQ(PlaylistUtil::getPlaylistType(c.in), c.kind);
  }
}

TEST(Shows, Details) {
  // Callers may look up keys in the result without checking it first, because details that are
  // missing or of the wrong kind come back as an empty object.
  EXPECT_EQ(ShowUtil::getDetailsForShow(Value{{"show_details", {{"id", "s"}}}}), (Value{{"id", "s"}}));
  EXPECT_EQ(ShowUtil::getDetailsForShow(Value{{"show_details", "x"}}), Value::object());
  EXPECT_EQ(ShowUtil::getDetailsForShow(Value(nullptr)), Value::object());
}

TEST(Songs, Readers) {
  const Value song = {{"id", ""}, {"entity_id", "e1"}, {"image", "http://i/x.jpg"}, {"type", "song"},
                      {"more_info", {{"rights", {{"code", "0"}}}}}};
  // An empty id is passed over for entity_id. A numeric id gives "" here, unlike
  // MediaUtil_n::idFor(), which turns the number into text.
  EXPECT_EQ(SongUtil::getIdForSong(song), "e1");
  EXPECT_EQ(SongUtil::getIdForSong(Value{{"id", 7}}), "");
  EXPECT_EQ(SongUtil::getImageStringForSong(song), "http://i/x.jpg");
  EXPECT_EQ(SongUtil::getSongType(song), "song");
  EXPECT_EQ(SongUtil::getSongType(Value{{"type", 3}}), "");

  struct Case {
    const char* name;
    Value song;
    bool available;
  };
  // Only the codes 1 and 2 withhold a song; 0, 3 and -1 let it play, whether written as text or
  // number. When the code cannot be found, because it, the rights or more_info are missing, the
  // song counts as not available.
  const std::vector<Case> cases = {
      {"code text 0", song, true},
      {"code 1", {{"id", "a"}, {"more_info", {{"rights", {{"code", 1}}}}}}, false},
      {"code 2", {{"id", "a"}, {"more_info", {{"rights", {{"code", "2"}}}}}}, false},
      {"code 3", {{"id", "a"}, {"more_info", {{"rights", {{"code", 3}}}}}}, true},
      {"negative code", {{"id", "a"}, {"more_info", {{"rights", {{"code", -1}}}}}}, true},
      {"rights without code", {{"id", "a"}, {"more_info", {{"rights", {{"reason", "x"}}}}}}, false},
      {"no more_info", {{"id", "a"}}, false},
      {"empty", Value::object(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SongUtil::isSongAvailableForPlay(c.song), c.available);
  }

  struct PathCase {
    Value path;
    bool exists;
  };
  // The text alone decides: "/x/y.mp3" counts although the test makes no such file. "none" in any
  // case means no path, but only as the whole text, so "nonex" and "non" still count as paths.
  const std::vector<PathCase> paths = {
      {"/x/y.mp3", true}, {"none", false}, {"NONE", false}, {"NoNe", false}, {"", false},
      {"nonex", true},    {"non", true},   {5, false},       {nullptr, false},
  };
  for (const auto& c : paths) {
    SCOPED_TRACE(c.path.dump());
    EXPECT_EQ(SongUtil::localPathExistsForSong(Value{{"localmediapath", c.path}}), c.exists);
  }
}

// This derives from WorldTest and not from ContentWorldTest, so no content port is installed until
// a test does it. The first check of the next test depends on that.
class ContentPortTest : public test::WorldTest {};

TEST_F(ContentPortTest, InstalledPortServesFoundationCallers) {
  EXPECT_EQ(content_port::current(), nullptr);
  installContent(world());
  ASSERT_NE(content_port::current(), nullptr);
  // The list has one playable song, an album, and a video withheld by rights code 1, so each
  // helper below has something to leave out.
  const Value list = Value::array({
      {{"id", "A"}, {"type", "song"}, {"more_info", {{"rights", {{"code", 0}}}}}},
      {{"id", "B"}, {"type", "album"}},
      {{"id", "V"}, {"type", "video"}, {"more_info", {{"rights", {{"code", 1}}}}}},
  });
  // The contents string takes songs and videos and skips the album. It does not ask for the
  // rights, so V is listed here although it is not among the playable songs below.
  EXPECT_EQ(Util::getContentsStringFromSongArray(list), "A,V");
  EXPECT_EQ(Util::getPlayableSongs(list), Value::array({list[0]}));
  EXPECT_EQ(content_port::titleFor(Value{{"type", "song"}, {"title", "&quot;Q&quot;"}}), "\"Q\"");
  EXPECT_EQ(content_port::getMediaTypeFromTypeStr("view_more"), 2300);
  EXPECT_TRUE(content_port::hasVideo(list[2]));
}

// A port of a higher layer that throws: the question gets the neutral answer, and the failure is
// a warning that says which question failed and why.
struct ThrowingPorts : NowPlayingClipPort, UserPlaylistPort, CurrentViewTypePort {
  Value getThirdPartyVideosExtraData() override { throw std::runtime_error("clip gone"); }
  bool isUserPlaylist(const std::string&) override { throw std::runtime_error("library closed"); }
  int currentViewType() override { throw std::runtime_error("no screen"); }
};

TEST_F(ContentPortTest, APortThatThrowsAnswersNeutrallyWithAWarning) {
  // One object stands in for all three ports. Each shared_ptr below points at its own base part of
  // the object but shares ownership of the whole, so it lives as long as any of them does.
  auto ports = std::make_shared<ThrowingPorts>();
  world().setService<NowPlayingClipPort>(std::shared_ptr<NowPlayingClipPort>(ports, ports.get()));
  world().setService<UserPlaylistPort>(std::shared_ptr<UserPlaylistPort>(ports, ports.get()));
  world().setService<CurrentViewTypePort>(std::shared_ptr<CurrentViewTypePort>(ports, ports.get()));
  // The capture starts right before the three questions, and their order is the order of the
  // entries compared below.
  platform::LogCapture log;
  EXPECT_EQ(display_context::thirdPartyVideosExtraData(), Value::object());
  EXPECT_FALSE(display_context::isUserPlaylist("P1"));
  EXPECT_EQ(display_context::currentViewType(), 0);
  // A message is the question that failed, followed by the text of the exception. The view type is
  // logged under "foundation", the other two under "content".
  const struct {
    const char* domain;
    const char* message;
  } expected[] = {
      {"content", "the now-playing clip's extra data failed: clip gone"},
      {"content", "asking whether a playlist is the user's failed: library closed"},
      {"foundation", "the current screen's view type failed: no screen"},
  };
  const auto entries = log.entries();
  // The number is asserted first because the loop uses the index of an entry on the expected
  // array, which has three elements.
  ASSERT_EQ(entries.size(), std::size(expected));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(expected[i].message);
    EXPECT_EQ(entries[i].level, platform::LogLevel::Warning);
    EXPECT_EQ(entries[i].domain, expected[i].domain);
    EXPECT_EQ(entries[i].message, expected[i].message);
  }
}

TEST_F(ContentPortTest, RefresherStartsReachTheRefreshers) {
  installContent(world());
  auto& shorties = ShortieObjectManager::sharedManager();
  auto& mappings = VideoMappingManager::sharedManager();
  // The stamp is kept as text. The mapping check below is given the same number, so it must not
  // start a run, while the shorties have no stamp stored by this test and start one for 100.
  platform::UserDefaults::standard().set(VideoMappingManager::kLastCheckKey, "1767225600");
  content_port::checkIfShortieUpdated(100);
  content_port::checkIfVideoMappingUpdated(1767225600);  // equal: not newer
  // The counters are read before the world runs its queued work: a start is counted as soon as the
  // check is made.
  EXPECT_EQ(shorties.runsStarted(), 1);
  EXPECT_EQ(mappings.runsStarted(), 0);
  // Nothing is kept here, so the run ends at once with the stamp stored.
  world().runUntilIdle();
  shorties.flush();
  EXPECT_FALSE(shorties.isRunning());
  EXPECT_EQ(shorties.lastCheck(), 100u);
}

}  // namespace
}  // namespace melvo

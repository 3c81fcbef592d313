/*
 * Checks the helpers that turn song lists into id strings, playlist contents, history ids and
 * playback information, and the content_port functions they read songs through. Those functions
 * look up the ContentPort registered in the current world and give a neutral answer when there is
 * no world, no port or a port that throws. The fixture registers a fake port before each test; the
 * forwarding tests build their own world because they also cover its absence. Much of the input is
 * malformed on purpose, since the helpers take loosely typed values and are expected to skip or
 * default, not fail.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fake_content_port.h"
#include "foundation/content_port.h"
#include "foundation/song_list.h"
#include "support/test_world.h"

namespace melvo {
namespace {

using Strings = std::vector<std::string>;

// Gives each test a world with a fake content port already registered, so the helpers find song
// data without further setup.
class SongListTest : public test::WorldTest {
 protected:
  // The world and the fixture share the same port object, so a flag a test sets on port takes
  // effect in the helpers at once.
  void SetUp() override {
    port = std::make_shared<test::FakeContentPort>();
    world().setService<ContentPort>(port);
  }
  // The image follows from the id, "a" giving "img/a", which lets expected records be written out
  // by hand.
  static Value song(const std::string& id, bool playable = true, const char* type = "song") {
    return Value{{"id", id}, {"type", type}, {"image", "img/" + id}, {"playable", playable}};
  }
  std::shared_ptr<test::FakeContentPort> port;
};

// An item without a usable id leaves no empty slot: the result is "A", not ",A". Albums are
// dropped by type even though they have an id, and a numeric id is written as text. A single song
// outside an array counts as no list.
TEST_F(SongListTest, ContentsStringKeepsSongsAndVideosWithIds) {
  struct Case {
    const char* name;
    Value list;
    const char* out;
  };
  const std::vector<Case> cases = {
      {"song album song", Value::array({song("A"), song("B", true, "album"), song("C")}), "A,C"},
      {"album alone", Value::array({song("B", true, "album")}), ""},
      {"video", Value::array({song("V", true, "video")}), "V"},
      {"numeric id", Value::array({{{"id", 42}, {"type", "song"}}}), "42"},
      {"song without id", Value::array({{{"type", "song"}}, song("A")}), "A"},
      {"empty id", Value::array({{{"id", ""}, {"type", "song"}}, song("A")}), "A"},
      {"not dictionaries", Value::array({"A", 3, nullptr}), ""},
      {"not a list", Value{{"id", "A"}, {"type", "song"}}, ""},
      {"empty list", Value::array(), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Util::getContentsStringFromSongArray(c.list), c.out);
  }
}

// Splitting keeps empty parts, so "" gives one empty part, while a null pointer or a non-string
// gives no parts at all.
TEST_F(SongListTest, IdListParts) {
  EXPECT_EQ(Util::arrayFromSongList("a,b,c"), (Strings{"a", "b", "c"}));
  EXPECT_EQ(Util::arrayFromSongList(""), (Strings{""}));
  EXPECT_EQ(Util::arrayFromSongList("a,,b,"), (Strings{"a", "", "b", ""}));
  EXPECT_EQ(Util::arrayFromSongList(static_cast<const Value*>(nullptr)), Strings{});
  EXPECT_EQ(Util::arrayFromSongList(Value(5)), Strings{});

  struct Case {
    Value in;
    std::size_t n;
  };
  // The counts match the number of split parts, trailing empty one included ("a,b," is 3), except
  // that an empty first part makes the count 0, as in ",a" and ",".
  const std::vector<Case> counts = {
      {"a,b,c", 3}, {"a,b,", 3}, {",a", 0}, {"", 0}, {"a", 1}, {7, 0}, {nullptr, 0}, {",", 0},
  };
  for (const auto& c : counts) {
    SCOPED_TRACE(c.in.dump());
    EXPECT_EQ(Util::numSongsIn(c.in), c.n);
  }
}

// Each id is written as "~~id~" and the entries are joined by "^". Unlike the contents string,
// this keeps albums; the item without an id is left out with its separator.
TEST_F(SongListTest, PlaylistContentsFormat) {
  EXPECT_EQ(Util::getPlaylistString(Value::array({song("1a"), song("2b", true, "album")})), "~~1a~^~~2b~");
  EXPECT_EQ(Util::getPlaylistString(Value::array({song("1a"), Value::object(), song("3c")})), "~~1a~^~~3c~");
  EXPECT_EQ(Util::getPlaylistString(Value::array()), "");
  EXPECT_EQ(Util::getPlaylistStringFromString("1a,2b"), "~~1a~^~~2b~");
  // An empty string still splits into one empty id, which is wrapped like any other: "~~",
  // nothing, "~". A null pointer gives no entries.
  EXPECT_EQ(Util::getPlaylistStringFromString(""), "~~~");
  EXPECT_EQ(Util::getPlaylistStringFromString(static_cast<const Value*>(nullptr)), "");
}

// The history id is the SHA-1 of the song ids run together in list order, as 40 hex digits. No
// separator goes between them, so "a" then "b" hashes the text "ab".
TEST_F(SongListTest, UniqueHistoryIdDependsOnOrder) {
  const std::string ab = Util::getUniqueHistoryIdFromSongs(Value::array({song("a"), song("b")}));
  const std::string ba = Util::getUniqueHistoryIdFromSongs(Value::array({song("b"), song("a")}));
  EXPECT_EQ(ab.size(), 40u);
  EXPECT_NE(ab, ba);
  // SHA-1 of "ab" and of "".
  EXPECT_EQ(ab, "da23614e02469a0d7c7bd1bdab5c9c474b1904dc");
  EXPECT_EQ(Util::getUniqueHistoryIdFromSongs(Value::array()), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

TEST_F(SongListTest, MiniRecordsAndPlayableFilters) {
  // Unplayable songs stay in the mini records but not in the playable list. The empty dictionary
  // and the bare string drop out of both.
  const Value list = Value::array({song("a", false), Value::object(), "x", song("b"), song("c", false), song("e", true, "episode")});
  EXPECT_EQ(Util::createMiniSongObjArray(list),
            Value::array({{{"id", "a"}, {"image", "img/a"}},
                          {{"id", "b"}, {"image", "img/b"}},
                          {{"id", "c"}, {"image", "img/c"}},
                          {{"id", "e"}, {"image", "img/e"}}}));
  // The playable list holds the full song records, not the reduced ones.
  EXPECT_EQ(Util::getPlayableSongs(list), Value::array({list[3], list[5]}));
  EXPECT_EQ(Util::getPlayableSongs(Value("x")), Value::array());
}

TEST_F(SongListTest, PlayableTracksInfo) {
  // First and third unplayable, start index 2: one skipped before the start.
  const Value four = Value::array({song("a", false), song("b"), song("c", false), song("d")});
  // skip_count tells how far the start index moves once unplayable songs are gone. Only index 0
  // counts here: index 1 is playable and index 2 is the start itself. It is returned as text.
  const Value info = Util::getPlayableTracksInfo(four, 2);
  EXPECT_EQ(info["skip_count"], "1");
  EXPECT_EQ(info["playable_songs"], Value::array({four[1], four[3]}));
  EXPECT_EQ(info["have_songs"], true);
  EXPECT_EQ(info["have_episodes"], false);

  const Value mixed = Value::array({song("e", true, "episode"), song("f", false, "song")});
  // A start index past the end counts the unplayable items of the whole list, here one.
  const Value info2 = Util::getPlayableTracksInfo(mixed, 5);
  EXPECT_EQ(info2["have_songs"], false);  // the only song is not playable
  EXPECT_EQ(info2["have_episodes"], true);
  EXPECT_EQ(info2["skip_count"], "1");

  // Without a list and with a negative start, all four keys are still present, so callers can read
  // them unchecked.
  const Value none = Util::getPlayableTracksInfo(Value(nullptr), -3);
  EXPECT_EQ(none, (Value{{"playable_songs", Value::array()}, {"have_songs", false},
                         {"have_episodes", false}, {"skip_count", "0"}}));
}

TEST_F(SongListTest, IsFollowingAndOfflineAnswers) {
  struct Case {
    Value item;
    bool out;
  };
  // Nonzero numbers count as yes. In strings, leading blanks and zeros are passed over, so " 007"
  // is yes and "0" is no; words such as "true" and "Yes" also count. A missing or null member is
  // no, and an array is not read as an item.
  const std::vector<Case> cases = {
      {{{"is_followed", true}}, true},   {{{"is_followed", 2}}, true},
      {{{"is_followed", 0}}, false},     {{{"is_followed", "true"}}, true},
      {{{"is_followed", "Yes"}}, true},  {{{"is_followed", " 007"}}, true},
      {{{"is_followed", "0"}}, false},   {{{"is_followed", "false"}}, false},
      {{{"is_followed", ""}}, false},    {{{"is_followed", "-1"}}, true},
      {{{"is_followed", nullptr}}, false}, {Value::object(), false},
      {Value::array({true}), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item.dump());
    EXPECT_EQ(Util::isFollowing(c.item), c.out);
  }
  EXPECT_EQ(Util::numOfflineSongsIn(Value::array({song("a")})), 0u);
  EXPECT_FALSE(Util::isOfflineSongsInPlaylist(Value::object()));
}

// With every port call throwing, each helper falls back as if the port had answered with nothing.
// The mini records keep one entry per song with empty fields, because the items themselves are
// still dictionaries.
TEST_F(SongListTest, FailingContentModelGivesNeutralAnswers) {
  port->throwEverywhere = true;
  const Value list = Value::array({song("a"), song("b")});
  EXPECT_EQ(Util::getContentsStringFromSongArray(list), "");
  EXPECT_EQ(Util::getPlayableSongs(list), Value::array());
  EXPECT_EQ(Util::createMiniSongObjArray(list),
            Value::array({{{"id", ""}, {"image", ""}}, {{"id", ""}, {"image", ""}}}));
  // Availability reads as false when the port throws, so the song before index 1 counts as skipped
  // although it was built as playable.
  EXPECT_EQ(Util::getPlayableTracksInfo(list, 1)["skip_count"], "1");
}

TEST(ContentPortForwarding, NeutralWithoutWorldOrPort) {
  const Value song = {{"id", "a"}, {"type", "song"}};
  // The first calls need a process without a world, so this must run before TestWorld is created
  // below.
  ASSERT_FALSE(platform::World::exists());
  EXPECT_EQ(content_port::getIdForSong(song), "");
  EXPECT_EQ(content_port::mediaType(song), 0);
  content_port::checkIfShortieUpdated(5);  // no-op, no crash

  test::TestWorld tw;
  EXPECT_EQ(content_port::current(), nullptr);
  EXPECT_EQ(content_port::getIdForSong(song), "");
  EXPECT_EQ(content_port::getDetailsForShow(song), Value::object());
  EXPECT_FALSE(content_port::isSongAvailableForPlay(song));
  // The id reads as empty without a port, so the hash is that of empty text, the same as for an
  // empty list.
  EXPECT_EQ(Util::getUniqueHistoryIdFromSongs(Value::array({song})), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

TEST(ContentPortForwarding, ForwardsToTheRegisteredPort) {
  test::TestWorld tw;
  auto port = std::make_shared<test::FakeContentPort>();
  tw.world().setService<ContentPort>(port);
  const Value song = {{"id", "a"}, {"type", "video"}, {"show_details", {{"id", "s"}}}};
  EXPECT_EQ(content_port::getIdForSong(song), "a");
  EXPECT_EQ(content_port::getIdForSong(static_cast<const Value*>(nullptr)), "");
  EXPECT_EQ(content_port::mediaType(song), 70);
  EXPECT_TRUE(content_port::hasVideo(song));
  EXPECT_EQ(content_port::getDetailsForShow(song), (Value{{"id", "s"}}));
  EXPECT_EQ(content_port::getMediaTypeFromTypeStr("album"), 11);
  // These two calls return nothing, so the stamps recorded by the fake are the proof that each
  // reached its own port method with its argument.
  content_port::checkIfShortieUpdated(7);
  content_port::checkIfVideoMappingUpdated(8);
  EXPECT_EQ(port->shortieStamps, std::vector<std::uint64_t>{7});
  EXPECT_EQ(port->videoStamps, std::vector<std::uint64_t>{8});
  port->throwEverywhere = true;
  EXPECT_EQ(content_port::titleFor(song), "");
  EXPECT_EQ(content_port::getMediaTypeString(10), "");
  content_port::checkIfVideoMappingUpdated(9);  // swallowed
}

}  // namespace
}  // namespace melvo

// MediaType tables, classification of records, tags, content categories and type sets.
#include <gtest/gtest.h>

#include <vector>

#include "content/media_util.h"
#include "content_fixture.h"

namespace melvo {
namespace {

// Written texts are not unique: 20 and 21 both write "playlist", so a chart can't be recovered
// from its written text alone. Codes outside the table, such as 7 and -1, give empty texts, fetch
// code 10 and track type "Song"; only 0 answers "Track".
TEST(MediaTypeTable, EveryCodeAcrossItsColumns) {
  struct Row {
    int code;
    const char* written;
    const char* display;
    int fetch;
    const char* track;
  };
  const std::vector<Row> rows = {
      {0, "", "", 10, "Track"},           {10, "song", "Song", 6, "Song"},
      {11, "album", "Album", 0, "Song"},  {20, "playlist", "Playlist", 1, "Song"},
      {21, "playlist", "Chart", 2, "Song"}, {22, "mix", "Mix", 7, "Song"},
      {30, "artist", "Artist", 5, "Song"}, {31, "user", "User", 10, "Song"},
      {40, "episode", "Episode", 8, "Episode"}, {41, "show", "Podcast", 3, "Episode"},
      {50, "channel", "Channel", 4, "Song"}, {60, "radio_station", "Radio", 10, "Song"},
      {70, "video", "Video", 9, "Song"},  {80, "deeplink", "", 10, "Song"},
      {100, "", "Search", 10, "Song"},    {1000, "nativead", "", 10, "Song"},
      {2300, "view_more", "", 10, "Song"}, {7, "", "", 10, "Song"},
      {-1, "", "", 10, "Song"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.code);
    EXPECT_EQ(MediaUtil_n::getMediaTypeString(r.code), r.written);
    EXPECT_EQ(MediaUtil_n::getMediaTypeDisplayString(r.code), r.display);
    EXPECT_EQ(MediaUtil_n::getContentTypeFromMediaType(r.code), r.fetch);
    EXPECT_EQ(MediaUtil_n::getTrackType(r.code), r.track);
  }
  // The index is the fetch code and the element is the media type it leads to, so this undoes the
  // fetch column above: row 41 has fetch code 3, and entry 3 here is 41.
  const std::vector<int> fetchToMedia = {11, 20, 21, 41, 50, 30, 10, 22, 40, 70};
  for (int code = 0; code < 10; ++code) EXPECT_EQ(MediaUtil_n::getMediaTypeFromContentType(code), fetchToMedia[code]);
  // Several types share fetch code 10 (users, stations, links, ads), so it can't be turned back
  // into one type and reads as 0, like a code out of range.
  EXPECT_EQ(MediaUtil_n::getMediaTypeFromContentType(10), 0);
  EXPECT_EQ(MediaUtil_n::getMediaTypeFromContentType(-1), 0);
}

// Reading is not the inverse of writing: "chart" reads as 21, although 21 is written as
// "playlist". Case and blanks count, so "Song" and "song " are both unknown.
TEST(MediaTypeTable, TypeTextsReadExactly) {
  EXPECT_EQ(MediaUtil_n::getMediaTypeFromTypeStr("radio_station"), 60);
  EXPECT_EQ(MediaUtil_n::getMediaTypeFromTypeStr("chart"), 21);
  EXPECT_EQ(MediaUtil_n::getMediaTypeFromTypeStr("Song"), 0);
  EXPECT_EQ(MediaUtil_n::getMediaTypeFromTypeStr("song "), 0);
  EXPECT_EQ(MediaUtil_n::getMediaTypeFromTypeStr(""), 0);
  EXPECT_EQ(MediaUtil_n::getMediaTypeFromTypeStr("search"), 0);  // 100 is a display word only
  // The overload that takes a Value pointer must check that it holds text. A list is not searched,
  // even when its only element is a known type text.
  const Value notText = Value::array({"song"});
  EXPECT_EQ(MediaUtil_n::getMediaTypeFromTypeStr(&notText), 0);
}

// Every type text the service writes, and texts one edit away from them, read as they always
// have: a record's "type" and "entity_type" are classified by the same reading.
TEST(MediaTypeTable, EveryTypeTextAndItsNearMissesReadAsBefore) {
  struct Case {
    const char* text;
    int code;
  };
  // The first fifteen entries are the known texts. The others must read as 0, and they are picked
  // to catch a reader that checks only part of the text: "son" and "songs" differ from "song" in
  // length, "sing" and "albun" keep the length of a known text, and "radio-station" changes one
  // character in the middle.
  const std::vector<Case> cases = {
      {"song", 10},          {"album", 11},       {"playlist", 20},   {"chart", 21},        {"mix", 22},
      {"artist", 30},        {"user", 31},        {"episode", 40},    {"show", 41},         {"channel", 50},
      {"radio_station", 60}, {"video", 70},       {"deeplink", 80},   {"nativead", 1000},   {"view_more", 2300},
      {"son", 0},            {"songs", 0},        {"SONG", 0},        {"sing", 0},          {"albun", 0},
      {"charts", 0},         {"mi", 0},           {"mox", 0},         {"Artist", 0},        {"users", 0},
      {"shoe", 0},           {"episodes", 0},     {"channe1", 0},     {"radio-station", 0}, {"radio_statio", 0},
      {"vide0", 0},          {"deep_link", 0},    {"native_ad", 0},   {"view-more", 0},     {"playlisT", 0},
      {"search", 0},         {"mixed", 0},        {"", 0},            {" song", 0},         {"user\xC3\xA9", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(MediaUtil_n::getMediaTypeFromTypeStr(c.text), c.code);
    EXPECT_EQ(MediaUtil_n::mediaType(Value{{"type", c.text}, {"id", "1"}}), c.code);
    // Without a "type" member the record is classified by "entity_type" alone. Even "chart" must
    // give 21 here, the same as under "type".
    EXPECT_EQ(MediaUtil_n::mediaType(Value{{"entity_type", c.text}, {"id", "1"}}), c.code);
  }
}

TEST(MediaTypeOfRecords, TypeThenEntityTypeThenShowDetails) {
  struct Case {
    const char* name;
    Value record;
    int code;
  };
  // The playlist kind refines a record only when "playlist" came from "type"; under "entity_type"
  // the same more_info leaves it at 20. Only the chart kind has this effect, since a "mix" kind
  // stays 20. A "type" that can't be read does not end the search: "Song" reads as 0, so
  // "entity_type" decides and gives 40.
  const std::vector<Case> cases = {
      {"chart kind under type", {{"type", "playlist"}, {"more_info", {{"playlist_type", "chart"}}}}, 21},
      {"chart kind under entity_type", {{"entity_type", "playlist"}, {"more_info", {{"playlist_type", "chart"}}}}, 20},
      {"type wins over entity_type", {{"type", "album"}, {"entity_type", "song"}}, 11},
      {"unknown type falls to entity_type", {{"type", "Song"}, {"entity_type", "episode"}}, 40},
      {"show details", {{"show_details", {{"type", "show"}, {"id", "s"}}}}, 41},
      {"mix playlist kind stays playlist", {{"type", "playlist"}, {"more_info", {{"playlist_type", "mix"}}}}, 20},
      {"nothing", {{"title", "x"}}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MediaUtil_n::mediaType(c.record), c.code);
  }
}

TEST(TagType, FirstMatchWins) {
  // The more_info member matters although its content does not: the explicit video below that has
  // no more_info gets neither tag nor category.
  const Value explicitSong = {{"type", "song"}, {"explicit_content", "1"}, {"more_info", {{"x", 1}}}};
  struct Case {
    const char* name;
    Value record;
    int tag;
    int category;
  };
  // Tag and category are separate answers. A Dolby song that is also explicit has tag 6, because
  // Dolby is found first, yet keeps category 1. The Dolby mark may be text or the number 1, while
  // the explicit mark counts only as text. For a show, the more_info inside show_details replaces
  // the record's own, whether that turns the tag on or off. A rating such as "U/A 13+" beats the
  // explicit mark and gives 9 for both, but a lower-case "u" leaves the explicit mark to decide.
  const std::vector<Case> cases = {
      {"native ad", {{"type", "nativead"}, {"explicit_content", "1"}}, 2, 0},
      {"dolby and explicit song", {{"type", "song"}, {"explicit_content", "1"}, {"more_info", {{"is_dolby_content", "true"}}}}, 6, 1},
      {"dolby as number", {{"type", "song"}, {"more_info", {{"is_dolby_content", 1}}}}, 6, 0},
      {"dolby as array", {{"type", "song"}, {"more_info", {{"is_dolby_content", {1}}}}}, 0, 0},
      {"dolby show by its details",
       {{"type", "show"}, {"more_info", {{"is_dolby_content", "0"}}},
        {"show_details", {{"type", "show"}, {"more_info", {{"is_dolby_content", "1"}}}}}},
       6, 0},
      {"show whose details say no", {{"type", "show"}, {"more_info", {{"is_dolby_content", "1"}}},
        {"show_details", {{"type", "show"}, {"more_info", {{"is_dolby_content", "0"}}}}}},
       0, 0},
      {"explicit song", explicitSong, 1, 1},
      {"explicit as number", {{"type", "song"}, {"explicit_content", 1}}, 0, 0},
      {"explicit video without more_info", {{"type", "video"}, {"explicit_content", "1"}}, 0, 0},
      {"explicit video rated U/A 13+", {{"type", "video"}, {"explicit_content", "1"}, {"more_info", {{"content_category", "U/A 13+"}}}}, 9, 9},
      {"explicit video rated u", {{"type", "video"}, {"explicit_content", "true"}, {"more_info", {{"content_category", "u"}}}}, 1, 1},
      {"video rated U", {{"type", "video"}, {"more_info", {{"content_category", "U"}}}}, 7, 7},
      {"video rated U/A 7+", {{"type", "video"}, {"more_info", {{"content_category", "U/A 7+"}}}}, 8, 8},
      {"video rated U/A 16+", {{"type", "video"}, {"more_info", {{"content_category", "U/A 16+"}}}}, 10, 10},
      {"video rated A", {{"type", "video"}, {"more_info", {{"content_category", "A"}}}}, 11, 11},
      {"plain", {{"type", "album"}}, 0, 0},
      {"not a dictionary", "song", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MediaUtil_n::tagType(c.record), c.tag);
    EXPECT_EQ(MediaUtil_n::contentCategory(c.record), c.category);
  }
}

TEST(TypeSets, MembershipAndThresholds) {
  const std::vector<int> all = {0, 10, 11, 20, 21, 22, 30, 31, 40, 41, 50, 60, 70, 80, 1000, 2300};
  // This goes from code to written text and back through the record's classification, so it suits
  // only codes whose text reads back to the same code. Code 21 would come back as 20, which is why
  // the chart below is built by hand.
  auto record = [](int code) { return Value{{"type", MediaUtil_n::getMediaTypeString(code)}}; };
  for (int code : all) {
    SCOPED_TRACE(code);
    const bool person = code == 30 || code == 31;
    EXPECT_EQ(MediaUtil_n::isPersonType(code), person);
    // The expected members are spelled out for each set, so a code added to or dropped from one in
    // the implementation fails here with the code in the trace.
    EXPECT_EQ(MediaUtil_n::isFollowable(code),
              code == 30 || code == 50 || code == 40 || code == 20 || code == 21 || code == 41 || code == 31);
    EXPECT_EQ(MediaUtil_n::showsCopyright(code), code == 11 || code == 40 || code == 41 || code == 10 || code == 70);
    EXPECT_EQ(MediaUtil_n::showsFanCount(code),
              code == 30 || code == 50 || code == 21 || code == 60 || code == 31 || code == 41 || code == 20);
  }
  // Records: charts are written as "playlist", so a chart record needs its kind.
  const Value chart = {{"type", "playlist"}, {"more_info", {{"playlist_type", "chart"}}}};
  EXPECT_TRUE(MediaUtil_n::usesWideArt(chart));
  EXPECT_TRUE(MediaUtil_n::cropSquareArtForWidescreen(chart));
  // Wide art and cropping are different sets: a video uses wide art but is not cropped for
  // widescreen, while a chart is in both.
  EXPECT_TRUE(MediaUtil_n::usesWideArt(record(70)));
  EXPECT_FALSE(MediaUtil_n::cropSquareArtForWidescreen(record(70)));
  EXPECT_TRUE(MediaUtil_n::cropSquareArtForWidescreen(record(50)));
  EXPECT_FALSE(MediaUtil_n::usesWideArt(record(10)));
  EXPECT_TRUE(MediaUtil_n::showsPlayCount(record(11)));
  EXPECT_FALSE(MediaUtil_n::showsPlayCount(record(20)));
  EXPECT_TRUE(MediaUtil_n::isPerson(record(31)));
  // An artist can be followed, but a record that carries nothing except its type does not count as
  // followed.
  EXPECT_FALSE(MediaUtil_n::isFollowed(record(30)));

  // Comparing vectors pins the order as well as the members. They are the same seven codes that
  // showsFanCount accepts above.
  EXPECT_EQ(MediaUtil_n::fanCountTypes(), (std::vector<int>{30, 50, 21, 60, 31, 41, 20}));
  EXPECT_EQ(MediaUtil_n::fanThresholdFor(20), 1000u);
  EXPECT_EQ(MediaUtil_n::fanThresholdFor(60), 1000u);
  EXPECT_EQ(MediaUtil_n::fanThresholdFor(30), 100u);
  // A threshold of 0 lets a user's count show however small it is. Song, which is not among the
  // fan count types, gets a number so large that the count stays hidden in practice.
  EXPECT_EQ(MediaUtil_n::fanThresholdFor(31), 0u);
  EXPECT_EQ(MediaUtil_n::fanThresholdFor(10), 999999999u);
  for (int t : {2000, 2100, 2200}) EXPECT_TRUE(MediaUtil_n::isTextCell(t));
  // 2300 is the code of "view_more", a type with its own text, so it must stay outside the text
  // cells although its number follows on from theirs.
  EXPECT_FALSE(MediaUtil_n::isTextCell(2300));
}

TEST(SharedReaders, MoreInfoTrackListAndFlags) {
  // Text, null and both empty containers all read as an empty object, so callers can look up
  // members without first checking what the record carried.
  for (const Value& bad : {Value("x"), Value(nullptr), Value::object(), Value::array()}) {
    EXPECT_EQ(MediaUtil_n::getMoreInfo(Value{{"type", "song"}, {"more_info", bad}}), Value::object());
  }
  const Value show = {{"type", "show"}, {"more_info", {{"own", 1}}}, {"show_details", {{"more_info", {{"inner", 1}}}}}};
  // For a show the inner more_info replaces the outer one and is not merged with it: "own" is gone
  // from the result. The next check shows the outer one serving when there are no show_details.
  EXPECT_EQ(MediaUtil_n::getMoreInfo(show), (Value{{"inner", 1}}));
  EXPECT_EQ(MediaUtil_n::getMoreInfo(Value{{"type", "show"}, {"more_info", {{"own", 1}}}}), (Value{{"own", 1}}));
  EXPECT_EQ(MediaUtil_n::getTrackListFrom(Value{{"list", {1, 2}}}), (Value{1, 2}));
  // An empty text in place of the list must read as an empty list, so callers can loop over the
  // result without checking it.
  EXPECT_EQ(MediaUtil_n::getTrackListFrom(Value{{"list", ""}}), Value::array());
  EXPECT_TRUE(MediaUtil_n::isLive(Value{{"isLive", "true"}}));
  EXPECT_FALSE(MediaUtil_n::isLive(Value{{"isLive", "0"}}));
  EXPECT_TRUE(MediaUtil_n::isExplicit(Value{{"explicit_content", "true"}}));
  // Only text marks a record as explicit; the number 1 does not, and null reads as not explicit.
  EXPECT_FALSE(MediaUtil_n::isExplicit(Value{{"explicit_content", 1}}));
  EXPECT_FALSE(MediaUtil_n::isExplicit(Value{{"explicit_content", nullptr}}));
}

}  // namespace
}  // namespace melvo

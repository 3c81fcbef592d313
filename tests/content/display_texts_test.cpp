// Counts, durations, plain readers, colours, editors' notes and artist lines of items.
#include <gtest/gtest.h>

#include <vector>

#include "content/album_artist_util.h"
#include "content/channel_radio_util.h"
#include "content/display_texts.h"
#include "content/playlist_util.h"
#include "content/show_util.h"
#include "content_fixture.h"
#include "foundation/colors.h"
#include "foundation/packed_list.h"

namespace melvo {
namespace {

// Builds an album's track list in which the songs carry nothing but their type and play count.
Value tracksWithPlays(std::vector<int> plays) {
  Value list = Value::array();
  for (int p : plays) list.push_back({{"type", "song"}, {"play_count", p}});
  return list;
}

TEST(PlayCounts, SongsAlbumsAndTheThreshold) {
  struct Case {
    const char* name;
    Value record;
    bool always;
    const char* text;
  };
  // The text appears from 5000 plays on, that number included, and the flag lifts the threshold.
  // An album has no count of its own here: 3000 + 3000 passes, 2000 + 2000 does not. A playlist
  // shows nothing, even with the flag and 90000 plays.
  const std::vector<Case> cases = {
      {"song at 5000", {{"type", "song"}, {"play_count", "5000"}}, false, "5,000 Plays"},
      {"song at 4999", {{"type", "song"}, {"play_count", 4999}}, false, ""},
      {"song at 4999 always", {{"type", "song"}, {"play_count", 4999}}, true, "4,999 Plays"},
      {"one play always", {{"type", "video"}, {"play_count", 1}}, true, "1 Play"},
      {"album sums its tracks", {{"type", "album"}, {"list", tracksWithPlays({3000, 3000})}}, false, "6,000 Plays"},
      {"album below", {{"type", "album"}, {"list", tracksWithPlays({2000, 2000})}}, false, ""},
      {"album below always", {{"type", "album"}, {"list", tracksWithPlays({2000, 2000})}}, true, "4,000 Plays"},
      {"playlist never", {{"type", "playlist"}, {"play_count", 90000}}, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MediaUtil_n::playCountStr(c.record, c.always), c.text);
  }
}

class FanCounts : public test::ContentWorldTest {};

TEST_F(FanCounts, FansFollowersThresholdsAndWords) {
  struct Case {
    const char* name;
    Value record;
    bool condensed;
    bool always;
    const char* fans;
    const char* followers;
  };
  // The smallest count shown depends on the type: an artist needs more than 99, a station more
  // than 999, while a user shows a single one. When the fans are too few, the fan text falls back
  // to the followers, so 99 fans and 500 followers read "500 Followers" in both. An artist's fans
  // are called listeners. With the always flag a user without counts reads "0 Fans" instead of
  // nothing, but a song still shows none.
  const std::vector<Case> cases = {
      {"artist 99 fans, 500 followers", {{"type", "artist"}, {"fan_count", 99}, {"follower_count", 500}}, false, false,
       "500 Followers", "500 Followers"},
      {"artist 99 and 99", {{"type", "artist"}, {"fan_count", 99}, {"follower_count", 99}}, false, false, "", ""},
      {"artist listeners", {{"type", "artist"}, {"fan_count", 100}}, false, false, "100 Listeners", ""},
      {"user without counts", {{"type", "user"}, {"uid", "u"}}, false, false, "", ""},
      {"user without counts, always", {{"type", "user"}, {"uid", "u"}}, false, true, "0 Fans", "0 Followers"},
      {"user with one follower", {{"type", "user"}, {"followed_by", {{"usersCount", "1"}}}}, false, false,
       "1 Follower", "1 Follower"},
      {"condensed one fan", {{"type", "user"}, {"fan_count", 1}}, true, false, "1 Fan", ""},
      {"condensed two fans", {{"type", "user"}, {"fan_count", 2}}, true, false, "2 Fans", ""},
      {"condensed large", {{"type", "playlist"}, {"more_info", {{"fan_count", "1500000"}}}}, true, false, "1.5M Fans", ""},
      {"top-level zero falls to more_info", {{"type", "show"}, {"fan_count", 0}, {"more_info", {{"fan_count", 2000}}}},
       false, false, "2,000 Fans", ""},
      {"station threshold", {{"type", "radio_station"}, {"fan_count", 999}}, false, false, "", ""},
      {"song shows no fans", {{"type", "song"}, {"fan_count", 90000}}, false, true, "", ""},
      // A negative count from the service is no count, in the plain and the condensed form.
      {"negative fans", {{"type", "user"}, {"fan_count", -5}}, false, true, "0 Fans", "0 Followers"},
      {"negative fans condensed", {{"type", "user"}, {"fan_count", -5}}, true, true, "0 Fans", "0 Followers"},
      {"negative top-level falls to more_info", {{"type", "show"}, {"fan_count", -1}, {"more_info", {{"fan_count", 2000}}}},
       false, false, "2,000 Fans", ""},
      {"negative followers of a user", {{"type", "user"}, {"followed_by", {{"usersCount", "-3"}}}}, true, true,
       "0 Fans", "0 Followers"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both texts are asked of the same record with the same flags, so a row fixes the fallback
    // from fans to followers together with the follower text itself.
    EXPECT_EQ(MediaUtil_n::fanCountStr(c.record, c.condensed, c.always), c.fans);
    EXPECT_EQ(MediaUtil_n::followerCountStr(c.record, c.condensed, c.always), c.followers);
  }
  // The type decides whether a count is read at all: a song has no fans, even with a fan_count of
  // 5.
  EXPECT_EQ(MediaUtil_n::getFanCount(Value{{"type", "song"}, {"fan_count", 5}}), 0);
  // A user's followers are found in followed_by under usersCount, not under follower_count as for
  // an artist.
  EXPECT_EQ(MediaUtil_n::getFollowerCount(Value{{"type", "user"}, {"followed_by", {{"usersCount", 7}}}}), 7);
}

TEST(Durations, TrackAndTotalDurations) {
  struct Track {
    std::uint64_t seconds;
    const char* text;
  };
  // Seconds are padded to two digits. Minutes are padded only when there are hours before them:
  // 3661 is 3600 + 60 + 1 and reads "1:01:01", while 61 reads "1:01".
  for (const auto& t : std::vector<Track>{{0, "0:00"}, {59, "0:59"}, {60, "1:00"}, {61, "1:01"}, {3661, "1:01:01"}}) {
    EXPECT_EQ(MediaUtil_n::getTrackDuration(t.seconds), t.text) << t.seconds;
  }
  // Builds a list of tracks with the given lengths, written as text under more_info. One number
  // makes one track, so {86000, 400} tests the sum and not a single length.
  auto total = [](std::vector<int> seconds) {
    Value list = Value::array();
    for (int s : seconds) list.push_back({{"more_info", {{"duration", std::to_string(s)}}}});
    return list;
  };
  struct Case {
    std::vector<int> seconds;
    bool rounding;
    const char* shortForm;
    const char* longForm;
  };
  // Rounding applies from one hour on: 5399 s is 1h 29m 59s and becomes 1h 30m, but 3599 s keeps
  // its seconds. From one day on the seconds are left out, and 86399 s rounds up to a full day.
  // Below a minute the short form puts "0h" before the seconds, the long form "0 Minutes". A
  // negative track counts as 0 and takes nothing from the others, so 120 and -65 give 120 s, not
  // 55.
  const std::vector<Case> cases = {
      {{3599}, false, "59m 59s", "59 Minutes, 59 Seconds"},
      {{3599}, true, "59m 59s", "59 Minutes, 59 Seconds"},
      {{5399}, true, "1h 30m", "1 Hour, 30 Minutes"},
      {{5399}, false, "1h 29m 59s", "1 Hour, 29 Minutes, 59 Seconds"},
      {{86399}, true, "1d 0h 00m", "1 Day, 0 Hours, 0 Minutes"},
      {{86000, 400}, false, "1d 0h 00m", "1 Day, 0 Hours, 0 Minutes"},
      {{45}, false, "0h 45s", "0 Minutes, 45 Seconds"},
      {{60, 1}, true, "1m 01s", "1 Minute, 1 Second"},
      {{-65}, false, "0h 00s", "0 Minutes, 0 Seconds"},  // a negative duration is no duration
      {{120, -65}, false, "2m 00s", "2 Minutes, 0 Seconds"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shortForm);
    EXPECT_EQ(MediaUtil_n::getTotalDuration(total(c.seconds), false, c.rounding), c.shortForm);
    EXPECT_EQ(MediaUtil_n::getTotalDuration(total(c.seconds), true, c.rounding), c.longForm);
  }
  // An empty list has a text of its own, "0h 0m", with no padding and no comma in the long form. A
  // list whose tracks add up to 0 reads "0h 00s" instead, as the row with -65 shows.
  EXPECT_EQ(MediaUtil_n::getTotalDuration(Value::array(), false), "0h 0m");
  EXPECT_EQ(MediaUtil_n::getTotalDuration(Value::array(), true), "0 Hours 0 Minutes");
  EXPECT_EQ(MediaUtil_n::getTotalDuration(total({5399}), false), "1h 29m 59s");  // no rounding by default

  // Lengths that each read as the largest integer: the total stops at the 32-bit limit
  // (2147483647 s) instead of overflowing.
  const Value endless = {{{"more_info", {{"duration", "99999999999999999999"}}}},
                         {{"more_info", {{"duration", "99999999999999999999"}}}}};
  // 2147483647 s is 24855 days, which take 2147472000 s, and 11647 s more: 3 hours, 14 minutes and
  // 7 seconds. The seconds are left out because there are days.
  EXPECT_EQ(MediaUtil_n::getTotalDuration(endless, false), "24855d 3h 14m");
  EXPECT_EQ(MediaUtil_n::getTotalDuration(endless, true), "24,855 Days, 3 Hours, 14 Minutes");
}

// The one walk behind an album's play count and total time: its sums are those of the single
// readers over every entry, whatever the entries are (lists longer than the records the walk
// asks for ahead, entries that are no records, records without the keys) and however the sum
// is then shown.
TEST(ListTotals, TheWalkSumsWhatTheSingleReadersRead) {
  // The play count is written as a number and the duration as text, so the walk has to read both
  // forms.
  auto song = [](int plays, int seconds) {
    return Value{{"type", "song"}, {"play_count", plays}, {"more_info", {{"duration", std::to_string(seconds)}}}};
  };
  // One entry in four is a song and the rest must add nothing. The nested list holds a song of
  // 5000 plays and 5000 seconds, so a walk that went into it would be far off. mixed(7) has songs
  // at 0 and 4, which makes 100 + 104 = 204 plays and 10 + 14 = 24 seconds.
  auto mixed = [&](int n) {
    Value list = Value::array();
    for (int i = 0; i < n; ++i) {
      switch (i % 4) {
        case 0: list.push_back(song(100 + i, 10 + i)); break;
        case 1: list.push_back(i);  break;  // no record
        case 2: list.push_back(Value{{"title", "no sums"}}); break;
        default: list.push_back(Value::array({song(5000, 5000)})); break;  // a list, not a record
      }
    }
    return list;
  };
  for (const Value& list : {Value::array(), Value::array({song(7, 9)}), mixed(3), mixed(7), mixed(40),
                            Value::array({1, "two", nullptr, Value::object(), song(1, 2)})}) {
    SCOPED_TRACE(list.size());
    std::int64_t plays = 0;
    std::int64_t seconds = 0;
    for (const Value& entry : list) {
      // The expected play count is added up here without the walk. The is_object() check keeps the
      // key lookup away from numbers, texts and nested lists.
      if (entry.is_object() && entry.contains("play_count")) plays += entry["play_count"].get<std::int64_t>();
      // getTrackTime() is called for every entry, whatever its kind, so entries that are no
      // records must give 0 seconds here.
      seconds += MediaUtil_n::getTrackTime(entry);
    }
    const MediaUtil_n::ListTotals totals = MediaUtil_n::listTotals(list);
    EXPECT_EQ(totals.playCount, plays);
    EXPECT_EQ(totals.seconds, seconds);
    // isList is false for an empty array too. That tells a list with nothing in it from one whose
    // entries add up to 0.
    EXPECT_EQ(totals.isList, !list.empty());
    // The text made from the totals must be the one getTotalDuration() makes from the list, so a
    // caller that already has the totals can skip a second walk.
    EXPECT_EQ(MediaUtil_n::totalDurationText(totals, false, false), MediaUtil_n::getTotalDuration(list, false));
    if (list.empty()) continue;
    // A long list held packed sums the same, without being built whole.
    const Value packed = packed_list::pack(list);
    // Asserted so that the sums below are known to come from the packed form and not from a plain
    // list.
    ASSERT_TRUE(packed_list::isPacked(packed));
    const MediaUtil_n::ListTotals packedTotals = MediaUtil_n::listTotals(packed);
    EXPECT_EQ(packedTotals.playCount, plays);
    EXPECT_EQ(packedTotals.seconds, seconds);
    EXPECT_TRUE(packedTotals.isList);
  }
}

TEST(TrackCounts, CountsAndSongCountText) {
  // A playlist answers with its list_count, 7, even when only two tracks are in the list. An album
  // answers with the length of its list, 2, and ignores list_count.
  EXPECT_EQ(MediaUtil_n::trackCount(Value{{"type", "playlist"}, {"list_count", "7"}, {"list", {1, 2}}}), 7);
  EXPECT_EQ(MediaUtil_n::trackCount(Value{{"type", "album"}, {"list_count", "7"}, {"list", {1, 2}}}), 2);
  // One takes the singular; none and many the plural.
  const std::pair<Value, const char*> songCounts[] = {
      {Value{{"more_info", {{"song_count", "1"}}}}, "1 song"},
      {Value{{"more_info", {{"song_count", 1}}}}, "1 song"},
      {Value{{"more_info", {{"song_count", 12}}}}, "12 songs"},
      {Value{{"more_info", {{"song_count", 1200}}}}, "1,200 songs"},
      {Value{{"more_info", {{"song_count", "0"}}}}, "0 songs"},
      {Value{{"more_info", {{"song_count", -3}}}}, "0 songs"},
      {Value{{"id", "x"}}, ""},
  };
  // A record without a song_count gives the empty text, while a count of 0 or below gives "0
  // songs". Thousands are grouped, and text and number read alike.
  for (const auto& [record, text] : songCounts) EXPECT_EQ(MediaUtil_n::getSongCount(record), text) << record.dump();
  EXPECT_TRUE(MediaUtil_n::containsSongs(Value{{"more_info", {{"song_count", "2"}}}}));
  EXPECT_FALSE(MediaUtil_n::containsSongs(Value{{"more_info", {{"song_count", "0"}}}}));
  // The duration is read from text, and a negative one becomes 0, which is why it cannot lower a
  // total.
  EXPECT_EQ(MediaUtil_n::getTrackTime(Value{{"more_info", {{"duration", "215"}}}}), 215);
  EXPECT_EQ(MediaUtil_n::getTrackTime(Value{{"more_info", {{"duration", "-215"}}}}), 0);
}

TEST(NegativeCounts, FollowerAndPlayCountsOfEveryKind) {
  // Each kind has its own reader and its own place for the count: an artist's is at the top level,
  // the others' under more_info. The rule that a negative count is 0 has to hold in all of them,
  // for numbers and for text.
  EXPECT_EQ(ArtistUtil::getFollowerCount(Value{{"follower_count", -4}}), 0);
  EXPECT_EQ(ChannelUtil::getFollowerCountForChannel(Value{{"more_info", {{"follower_count", "-4"}}}}), 0);
  EXPECT_EQ(PlaylistUtil::getFollowerCountForPlaylist(Value{{"more_info", {{"follower_count", "-4"}}}}), 0);
  EXPECT_EQ(ShowUtil::getFollowerCountForShow(Value{{"type", "show"}, {"more_info", {{"follower_count", -4}}}}), 0);
  // The always flag is set so that the count of 0 becomes visible. Without it a count below the
  // threshold gives the empty text, and the test could not tell what -7000 turned into.
  EXPECT_EQ(MediaUtil_n::playCountStr(Value{{"type", "video"}, {"play_count", -7000}}, true), "0 Plays");
}

class PlainReaders : public test::ContentWorldTest {};

TEST_F(PlainReaders, LanguageYearLabelCopyrightDatesDescriptionBadge) {
  // The service's lower-case word is returned with a capital first letter.
  EXPECT_EQ(MediaUtil_n::getLanguage(Value{{"language", "hindi"}}), "Hindi");
  EXPECT_EQ(MediaUtil_n::getYear(Value{{"year", "2021"}}), "2021");
  // The year may come as text or as a number and gives the same text; null counts as missing.
  EXPECT_EQ(MediaUtil_n::getYear(Value{{"year", 2021}}), "2021");
  EXPECT_EQ(MediaUtil_n::getYear(Value{{"year", nullptr}}), "");
  EXPECT_EQ(MediaUtil_n::getLabel(Value{{"more_info", {{"label", "A &amp; B"}}}}), "A & B");
  const Value album = {{"type", "album"}, {"more_info", {{"x", 1}}},
                       {"list", {{{"more_info", {{"copyright_text", "(c) Track"}}}}}}};
  EXPECT_EQ(MediaUtil_n::getCopyright(album), "(c) Track");
  // The same tracks without more_info on the album give "": the fallback to the first track is
  // reached only when the album has a more_info.
  EXPECT_EQ(MediaUtil_n::getCopyright(Value{{"type", "album"}, {"list", album["list"]}}), "");  // no more_info
  EXPECT_EQ(MediaUtil_n::getCopyright(Value{{"more_info", {{"copyright_text", "&copy; L"}}}}), "\xC2\xA9 L");
  // Albums nested as first tracks: a few levels are followed, a deep chain ends in "".
  auto nestedAlbums = [](int levels, const Value& innermost) {
    // Wraps the innermost record in the given number of albums, each holding the previous one as
    // its only track.
    Value v = innermost;
    for (int i = 0; i < levels; ++i) {
      Value album = {{"type", "album"}, {"more_info", {{"x", 1}}}, {"list", Value::array()}};
      // Moving the chain in, and the finished album back out, keeps each step short. Copying would
      // repeat the whole chain at every level, which at 100000 levels would take far too long.
      album["list"].push_back(std::move(v));
      v = std::move(album);
    }
    return v;
  };
  const Value track = {{"more_info", {{"copyright_text", "(c) Deep"}}}};
  EXPECT_EQ(MediaUtil_n::getCopyright(nestedAlbums(2, track)), "(c) Deep");
  EXPECT_EQ(MediaUtil_n::getCopyright(nestedAlbums(100000, track)), "");
  EXPECT_EQ(MediaUtil_n::getReleaseDate(Value{{"more_info", {{"release_date", "2019-05-17"}}}}), "May 17, 2019");
  // Around New Year the calendar year is the one written.
  EXPECT_EQ(MediaUtil_n::getReleaseDate(Value{{"more_info", {{"release_date", "2018-12-31"}}}}), "Dec 31, 2018");
  // A text that is no date gives the empty text and is not passed through to the screen.
  EXPECT_EQ(MediaUtil_n::getReleaseDate(Value{{"more_info", {{"release_date", "soon"}}}}), "");
  // An empty top-level text falls through to more_info. The description keeps its HTML entities as
  // they came, unlike the label above and the badge below, so a caller that shows it has to decode
  // them.
  EXPECT_EQ(MediaUtil_n::getDescription(Value{{"description", ""}, {"more_info", {{"description", "D &amp;"}}}}), "D &amp;");
  EXPECT_EQ(MediaUtil_n::getBadge(Value{{"badge", ""}, {"more_info", {{"badge", "New &amp; Hot"}}}}), "New & Hot");
}

TEST_F(PlainReaders, Colours) {
  const auto hex = [](const OptColor& c) { return Util_n::hexStringFromColor(c); };
  EXPECT_EQ(hex(MediaUtil_n::getColor(Value{{"type", "song"}, {"color", "#FF0000"}})), "#FF0000");
  // For a show the header_color in more_info wins over the record's own colour.
  EXPECT_EQ(hex(MediaUtil_n::getColor(Value{{"type", "show"}, {"color", "#FF0000"}, {"more_info", {{"header_color", "#00FF00"}}}})),
            "#00FF00");
  // Without a colour an album gives no value, so callers must check before using it. A station in
  // the same position, at the end of the test, gets the subtle colour instead.
  EXPECT_FALSE(MediaUtil_n::getColor(Value{{"type", "album"}, {"id", "a"}}).has_value());
  EXPECT_FALSE(MediaUtil_n::getColor(Value::object()).has_value());
  EXPECT_EQ(hex(MediaUtil_n::getColor(Value{{"type", "radio_station"}, {"id", "r"}})), hex(Styles_n::subtleColor()));
}

TEST(EditorsNotes, NotesAndPicks) {
  // The pick sits inside the note here, as the first entry of its content list.
  const Value record = {{"editors_note", {{"title", "Pick"}, {"message", "Listen"}, {"content", {{{"id", "c1"}}}}}}};
  EXPECT_TRUE(MediaUtil_n::hasEditorsNote(record));
  EXPECT_EQ(MediaUtil_n::getEditorsNoteMessage(record), "Listen");
  EXPECT_EQ(MediaUtil_n::getEditorsPick(record), (Value{{"id", "c1"}}));
  // hasEditorsPickContent() looks for content on the record itself, not inside the note. It is
  // false here although getEditorsPick() finds c1, so it cannot be used to ask whether there is a
  // pick.
  EXPECT_FALSE(MediaUtil_n::hasEditorsPickContent(record));
  // Here the content is on the record itself and is a single object, not a list. The note exists
  // but its title and message are empty, which counts as no note.
  const Value direct = {{"content", {{"id", "c0"}}}, {"editors_note", {{"title", ""}, {"message", ""}}}};
  EXPECT_TRUE(MediaUtil_n::hasEditorsPickContent(direct));
  EXPECT_EQ(MediaUtil_n::getEditorsPick(direct), (Value{{"id", "c0"}}));
  EXPECT_FALSE(MediaUtil_n::hasEditorsNote(direct));
  // A note of the wrong kind and a missing pick both come back as an empty object, so keys can be
  // looked up without a check.
  EXPECT_EQ(MediaUtil_n::getEditorsNote(Value{{"editors_note", "x"}}), Value::object());
  EXPECT_EQ(MediaUtil_n::getEditorsPick(Value::object()), Value::object());
}

TEST(ArtistLines, PrimaryAndAllArtists) {
  // The names have spaces around them, an HTML entity, and one is blank, to show what each reader
  // cleans up. Ann is in both lists, as a primary artist and among all artists.
  const Value record = {
      {"type", "album"},
      {"more_info",
       {{"artistMap",
         {{"primary_artists", {{{"id", "1"}, {"name", " Ann &amp; Co "}}}},
          {"artists", {{{"id", "1"}, {"name", " Ann &amp; Co "}}, {{"id", "2"}, {"name", "  "}}, {{"id", "3"}, {"name", "Bo"}}}}}}}}};
  // A copy from before the calls, because the readers add a type to the artists they return and
  // must not do so in the record.
  const Value before = record;
  // The primary artists' text is trimmed and decoded.
  EXPECT_EQ(MediaUtil_n::getPrimaryArtistsString(record), "Ann & Co");
  // The text of all artists is trimmed but keeps "&amp;", and the blank name is skipped, so no
  // empty place is left between the commas. A caller that shows this text has to decode it.
  EXPECT_EQ(MediaUtil_n::getAllArtistsString(record), "Ann &amp; Co, Bo");
  // With true the list has two of the three entries; with false, below, all three, the one with
  // the blank name included. The lists thus keep what the joined text leaves out.
  const Value others = MediaUtil_n::getAllArtists(record, true);
  ASSERT_EQ(others.size(), 2u);
  // The returned artist has "type" set to "artist", which the record's entry lacks, so it can be
  // given to readers that go by the type.
  EXPECT_EQ(others[1], (Value{{"id", "3"}, {"name", "Bo"}, {"type", "artist"}}));
  EXPECT_EQ(MediaUtil_n::getAllArtists(record, false).size(), 3u);
  EXPECT_EQ(MediaUtil_n::getPrimaryArtists(record)[0]["type"], "artist");
  EXPECT_EQ(record, before);  // the record's own lists are untouched
  // Without primary artists the text is made from the full artist list.
  const Value noPrimary = {{"more_info", {{"artistMap", {{"artists", {{{"name", "Cy"}}}}}}}}};
  EXPECT_EQ(MediaUtil_n::getPrimaryArtistsString(noPrimary), "Cy");
}

}  // namespace
}  // namespace melvo

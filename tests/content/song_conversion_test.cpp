// Old-format stored songs into the current shape: moves, artist lists, fixed fields, the keys
// every record gets, and the two properties callers rely on (idempotent, titles kept).
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "content/song_util.h"

namespace melvo {
namespace {

// A flat record in the old shape, with details that exercise the conversion: Ann is listed twice
// among the singers, Bo has a numeric id in artistMap while the others have text, and starred
// holds a meaningless "x".
Value oldRecord() {
  return {{"id", "s1"},
          {"song", "Harbour Lights"},
          {"album", "Small Lights"},
          {"albumid", "a1"},
          {"album_url", "https://x/album"},
          {"rights", {{"code", "0"}, {"cacheable", "true"}}},
          {"encrypted_media_url", "enc"},
          {"duration", "215"},
          {"origin", "search"},
          {"label", "Lowtide"},
          {"320kbps", "true"},
          {"cache_state", 2},
          {"singers", "Ann,Bo,Ann"},
          {"starring", "Cy"},
          {"starred", "x"},
          {"music", "Di"},
          {"music_id", "4"},
          {"primary_artists", "Ann"},
          {"primary_artists_id", "1"},
          {"featured_artists", "Bo"},
          {"artistMap", {{"Ann", "1"}, {"Bo", 2}, {"Cy", "3"}, {"Di", "4"}}}};
}

// Collects the names in list order, so comparisons also check the order. An entry without a text
// name is not handled, so pass converted artist lists only.
std::vector<std::string> names(const Value& entries) {
  std::vector<std::string> out;
  for (const Value& e : entries) out.push_back(e["name"].get<std::string>());
  return out;
}

TEST(SongConversion, OldRecordMovesIntoMoreInfo) {
  Value song = oldRecord();
  SongUtil::conformSongToNewFormatIfRequired(song);
  // The reference is taken after the conversion, because the old record has no more_info before
  // it.
  const Value& info = song["more_info"];
  EXPECT_EQ(info["album"], "Small Lights");
  EXPECT_EQ(info["album_id"], "a1");
  EXPECT_EQ(info["album_url"], "https://x/album");
  EXPECT_EQ(info["rights"], (Value{{"code", "0"}, {"cacheable", "true"}}));
  EXPECT_EQ(info["encrypted_media_url"], "enc");
  EXPECT_EQ(info["duration"], "215");
  EXPECT_EQ(info["origin"], "search");
  EXPECT_EQ(info["label"], "Lowtide");
  EXPECT_EQ(info["320kbps"], "true");
  EXPECT_EQ(info["cache_state"], 2);
  // The old value "x" is not carried over; the field is set to this fixed text.
  EXPECT_EQ(info["starred"], "false");
  // The old keys must go once their data has moved, or a record would hold two copies that can
  // drift apart. "song" is among them because its text becomes the title.
  for (const char* gone : {"album", "albumid", "album_url", "rights", "encrypted_media_url", "duration", "origin",
                           "label", "320kbps", "cache_state", "song", "singers", "starred", "music", "music_id",
                           "primary_artists", "primary_artists_id", "featured_artists", "artistMap"}) {
    EXPECT_FALSE(song.contains(gone)) << gone;
  }
  EXPECT_EQ(song["starring"], "Cy");  // the starring list itself stays
  EXPECT_EQ(song["title"], "Harbour Lights");

  // The accessors read the converted record.
  EXPECT_EQ(SongUtil::getAlbumForSong(song), "Small Lights");
  EXPECT_EQ(SongUtil::getRightsCodeForSong(song), 0);
  // The stored "Ann,Bo,Ann" loses its repeated name on the way through the artist list.
  EXPECT_EQ(SongUtil::getSingersForSong(song), "Ann, Bo");
  EXPECT_EQ(SongUtil::getActorsForSong(song), "Cy");
  EXPECT_EQ(SongUtil::getMusicDirectorsForSong(song), "Di");  // role "music", which the readers look for
  EXPECT_EQ(SongUtil::getPrimaryArtistNamesForSong(song), "Ann");
  EXPECT_EQ(SongUtil::getFeaturedArtistNamesForSong(song), "Bo");
  const Value& general = info["artistMap"]["artists"];
  // Two singers, one actor and one composer make four. The primary and featured names go into
  // lists of their own and add nothing here.
  ASSERT_EQ(general.size(), 4u);
  EXPECT_EQ(general[0], (Value{{"id", "1"}, {"image", ""}, {"name", "Ann"}, {"role", "singer"}}));
  EXPECT_EQ(general[1]["id"], "2");  // a number id becomes text
}

TEST(SongConversion, NamesAreTrimmedBeforeTheyAreDeduplicated) {
  // The text splits into A, B, "A " with a trailing space, a blank and C. Trimming first makes the
  // third equal to the first, so it is dropped, and so is the blank. C has no id in artistMap and
  // is left out as well.
  Value song = {{"singers", "A, B, A ,  ,C"}, {"artistMap", {{"A", "1"}, {"B", "2"}}}};
  SongUtil::conformSongToNewFormatIfRequired(song);
  EXPECT_EQ(names(song["more_info"]["artistMap"]["artists"]), (std::vector<std::string>{"A", "B"}));
  // The other two lists are created empty even though the record names no such artists, so readers
  // find an array.
  EXPECT_EQ(song["more_info"]["artistMap"]["primary_artists"], Value::array());
  EXPECT_EQ(song["more_info"]["artistMap"]["featured_artists"], Value::array());
}

TEST(SongConversion, WithoutAnArtistMapTheNameListsStay) {
  // Artist entries take their ids from artistMap. Without it the name lists are the sole record of
  // who took part, so they stay where they are and no half-filled map is made.
  Value song = {{"id", "s"}, {"singers", "A"}, {"starring", "B"}, {"music", "C"}, {"primary_artists", "A"},
                {"featured_artists", "D"}, {"starred", "x"}};
  SongUtil::conformSongToNewFormatIfRequired(song);
  for (const char* kept : {"singers", "starring", "music", "primary_artists", "featured_artists", "starred"}) {
    EXPECT_TRUE(song.contains(kept)) << kept;
  }
  EXPECT_FALSE(song["more_info"].contains("artistMap"));
}

TEST(SongConversion, DefaultsOfMissingOldFields) {
  Value song = {{"id", "s"}, {"label", ""}};
  SongUtil::conformSongToNewFormatIfRequired(song);
  const Value& info = song["more_info"];
  EXPECT_EQ(info["origin"], "none");
  EXPECT_EQ(info["320kbps"], "false");
  EXPECT_EQ(info["cache_state"], 1);
  EXPECT_EQ(info["starred"], "false");
  // An empty label is not moved: it stays at the top level and more_info gets no entry for it,
  // while origin and the other fields above receive defaults.
  EXPECT_FALSE(info.contains("label"));
  EXPECT_EQ(song["label"], "");
  EXPECT_EQ(song["title"], "");
  EXPECT_EQ(song["type"], "song");
  EXPECT_EQ(song["explicit_content"], "");
  EXPECT_EQ(song["list_count"], 0);
  EXPECT_EQ(song["play_count"], 0);
  EXPECT_EQ(song["list_type"], "");
  EXPECT_EQ(song["list"], "");

  Value emptyKbps = {{"id", "s"}, {"320kbps", ""}};
  SongUtil::conformSongToNewFormatIfRequired(emptyKbps);
  EXPECT_EQ(emptyKbps["320kbps"], "");  // an empty old value stays where it was
  EXPECT_EQ(emptyKbps["more_info"]["320kbps"], "false");
}

TEST(SongConversion, ExistingTitlesAreKept) {
  Value song = {{"id", "s"}, {"title", "Kept Title"}, {"album", "A"}};
  SongUtil::conformSongToNewFormatIfRequired(song);
  EXPECT_EQ(song["title"], "Kept Title");
  // The old "song" text replaces a title that is already there. A title is kept when there is no
  // "song" to take its place.
  Value renamed = {{"id", "s"}, {"title", "Old"}, {"song", "New"}};
  SongUtil::conformSongToNewFormatIfRequired(renamed);
  EXPECT_EQ(renamed["title"], "New");
}

TEST(SongConversion, CurrentRecordsKeepTheirMoreInfo) {
  const Value current = {{"id", "s"},
                         {"type", "video"},
                         {"title", "T"},
                         {"play_count", 12},
                         {"artistMap", {{"stray", "1"}}},
                         {"more_info", {{"album", "A"}, {"rights", {{"code", 1}}}}}};
  Value song = current;
  SongUtil::conformSongToNewFormatIfRequired(song);
  // A record that already has more_info is not converted again, so its contents must come out
  // exactly as they went in.
  EXPECT_EQ(song["more_info"], current["more_info"]);
  // A leftover artistMap at the top level is removed and not merged into more_info. The steps that
  // follow fill in missing keys, such as list_count, but leave existing values alone.
  EXPECT_FALSE(song.contains("artistMap"));
  EXPECT_EQ(song["type"], "video");
  EXPECT_EQ(song["play_count"], 12);
  EXPECT_EQ(song["list_count"], 0);
}

TEST(SongConversion, ConvertingTwiceChangesNothing) {
  // Besides an old and a minimal record, these cover values that stay at the top level because
  // they are empty, a type that is a number, and a more_info that is text instead of an object.
  const std::vector<Value> records = {
      oldRecord(),
      {{"id", "s"}},
      {{"id", "s"}, {"title", "T"}, {"label", ""}, {"320kbps", ""}},
      {{"id", "s"}, {"more_info", {{"album", "A"}}}, {"type", 5}},
      {{"id", "s"}, {"more_info", "broken"}, {"singers", "A"}, {"artistMap", {{"A", "1"}}}},
  };
  for (const Value& record : records) {
    SCOPED_TRACE(record.dump());
    Value once = record;
    SongUtil::conformSongToNewFormatIfRequired(once);
    // The copy keeps the first result for comparison, since the conversion changes its argument in
    // place.
    Value twice = once;
    SongUtil::conformSongToNewFormatIfRequired(twice);
    EXPECT_EQ(twice, once);
  }
}

TEST(SongConversion, EmptyAndNonRecordsAreUntouched) {
  // The loop variable is a copy because the elements of a braced list are const and the conversion
  // needs a record it can change.
  for (Value v : {Value::object(), Value(nullptr), Value("x"), Value::array({1})}) {
    const Value before = v;
    EXPECT_EQ(SongUtil::conformSongToNewFormatIfRequired(v), before);
  }
}

}  // namespace
}  // namespace melvo

// Which rows an item's options sheet offers, by the item's type, place, state and flags.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/options_sheet_rows.h"
#include "support/test_world.h"

namespace melvo {
namespace {



// Rights under which an item can be played: the "unavailable" case below changes just the code to
// "1" and loses its "Play Now" row. The song and episode records share it.
const Value kRights = {{"code", "0"}, {"cacheable", "true"}};

// Builds a new record on each call, so a test can change its own copy freely. The default id "s1"
// has to match `ownSongPage.pageItemId` below, or that case would act like another song's page.
Value song(const std::string& id = "s1") {
  return {{"id", id}, {"type", "song"}, {"title", "A Song"}, {"more_info", {{"album", "An Album"}, {"rights", kRights}}}};
}

// The id is the type plus "1", so an album is "album1". `extra` is merged at the top level only: a
// "more_info" given there is taken as a whole.
Value withType(const char* type, Value extra = Value::object()) {
  Value item = {{"id", std::string(type) + "1"}, {"type", type}, {"title", "T"}};
  item.update(extra);
  return item;
}

// Flattens the rows to one string, so a single comparison covers their labels, order and dividers.
// " |" follows a row that opens a new section: "Play Now, Details |" puts Details under the
// divider. No rows give "".
std::string labels(const std::vector<OptionRow>& rows) {
  std::string out;
  for (const auto& row : rows) out += (out.empty() ? "" : ", ") + row.label + (row.divider ? " |" : "");
  return out;
}

// Sets just the carrier user and leaves the other fields at their defaults; the tests start from
// this place and change what they need.
OptionPlace listRow(bool vekUser = true) {
  OptionPlace place;
  place.vekUserAvailable = vekUser;
  return place;
}

class OptionSheetRows : public test::WorldTest {};

TEST_F(OptionSheetRows, StandardSheetByTypeAndPlace) {
  // The two song pages differ in the item id alone. With "s1" the sheet drops "Song Details &
  // Lyrics", since that page is already open, and the divider moves to "More from Album"; with
  // "s2" the row is back.
  OptionPlace ownSongPage = listRow();
  ownSongPage.viewGiven = true;
  ownSongPage.viewType = 5;
  ownSongPage.pageItemId = "s1";
  OptionPlace otherSongPage = ownSongPage;
  otherSongPage.pageItemId = "s2";
  // The view type alone, with no view given, is enough to drop "More from Album".
  OptionPlace albumPage = listRow();
  albumPage.viewType = 6;
  // Section 1 offers "Remove from Player" and no "Add to Queue"; section 2 is the reverse.
  OptionPlace player1 = listRow();
  player1.onPlayer = true;
  player1.viewGiven = true;
  player1.section = 1;
  OptionPlace player2 = player1;
  player2.section = 2;
  OptionPlace withView = listRow();
  withView.viewGiven = true;
  // View types 10 and 1000 each drop "More Episodes" from an episode's sheet, while a given view
  // drops "View Episode Details" instead.
  OptionPlace showPage = listRow();
  showPage.viewType = 10;
  OptionPlace episodeList = listRow();
  episodeList.viewType = 1000;

  // Each variant changes one field of a plain song, so a differing row can be traced to it. The
  // Dolby flag is the string "true", the live flag a boolean.
  Value dolby = song();
  dolby["more_info"]["is_dolby_content"] = "true";
  Value live = song();
  live["isLive"] = true;
  Value unavailable = song();
  unavailable["more_info"]["rights"]["code"] = "1";
  // Both artists have ids, so each gets a "More by" row, the first one opening a section. The song
  // list goes with "Album Radio", which the album without a list below does not offer.
  const Value album = withType("album", {{"more_info",
                                          {{"artistMap",
                                            {{"primary_artists",
                                              {{{"id", "a1"}, {"name", "First"}}, {{"id", "a2"}, {"name", "Second"}}}}}}}},
                                         {"list", Value::array({song()})}});
  // An artist without an id has no page to open and gets no row. The second artist's row then
  // carries no divider and stays in the first section.
  const Value albumFirstWithoutId =
      withType("album", {{"more_info",
                          {{"artistMap",
                            {{"primary_artists", {{{"name", "First"}}, {{"id", "a2"}, {"name", "Second"}}}}}}}}});
  const Value playlist = withType("playlist", {{"list", Value::array({song()})}});
  // Differs from the playlist above by `isMixed` alone, which takes "Playlist Radio" away.
  const Value historyMix = withType("playlist", {{"list", Value::array({song()})}, {"isMixed", true}});
  const Value episode = withType("episode", {{"more_info", {{"rights", kRights}}}});
  // The two channels differ in `sub_type` alone: "music_plus" yields no rows, "mood" yields "Play
  // Radio".
  const Value musicPlusChannel = withType("channel", {{"more_info", {{"sub_type", "music_plus"}, {"available", "true"}}}});
  const Value moodChannel = withType("channel", {{"more_info", {{"sub_type", "mood"}, {"available", "true"}}}});

  struct Case {
    const char* name;
    Value item;
    OptionPlace place;
    std::string rows;
  };
  // The live and unavailable songs are listed without a carrier user, so their missing "Set
  // VekTune" comes from the place and not from the item.
  const Case cases[] = {
      {"list song", song(), listRow(),
       "Play Now, Set VekTune, Play Next, Add to Queue, Play Radio, Song Details & Lyrics |, More from Album"},
      {"no carrier user", song(), listRow(false),
       "Play Now, Play Next, Add to Queue, Play Radio, Song Details & Lyrics |, More from Album"},
      {"own song page", song(), ownSongPage,
       "Play Now, Set VekTune, Play Next, Add to Queue, Play Radio, More from Album |"},
      {"another song's page", song(), otherSongPage,
       "Play Now, Set VekTune, Play Next, Add to Queue, Play Radio, Song Details & Lyrics |, More from Album"},
      {"album page", song(), albumPage,
       "Play Now, Set VekTune, Play Next, Add to Queue, Play Radio, Song Details & Lyrics |"},
      {"dolby", dolby, listRow(), "Play Now, Set VekTune, Song Details & Lyrics |, More from Album"},
      {"live", live, listRow(false),
       "Listen Live Now, Play Next, Add to Queue, Play Radio, Song Details & Lyrics |, More from Album"},
      {"unavailable", unavailable, listRow(false),
       "Play Next, Add to Queue, Play Radio, Song Details & Lyrics |, More from Album"},
      {"player queue", song(), player1, "Set VekTune, Play Radio, Song Details & Lyrics |, More from Album, Remove from Player"},
      {"player autoplay", song(), player2, "Set VekTune, Add to Queue, Play Radio, Song Details & Lyrics |, More from Album"},
      {"video", withType("video"), listRow(), "Play Now, Set VekTune, Play Next, Add to Queue, Play Radio"},
      {"album", album, listRow(), "Play Now, Play Next, Add to Queue, Album Radio, More by First |, More by Second"},
      {"album artist without id", albumFirstWithoutId, listRow(), "Play Now, Play Next, Add to Queue, More by Second"},
      {"playlist", playlist, listRow(), "Play Now, Play Next, Add to Queue, Playlist Radio"},
      {"history mix", historyMix, listRow(), "Play Now, Play Next, Add to Queue"},
      {"chart", withType("chart", {{"list", Value::array({song()})}}), listRow(),
       "Play Now, Play Next, Add to Queue, Playlist Radio"},
      {"episode from a row", episode, listRow(),
       "Play Now, Play Next, Add to Queue, View Episode Details |, More Episodes"},
      {"episode with a view", episode, withView, "Play Now, Play Next, Add to Queue, More Episodes |"},
      {"episode on its show page", episode, showPage, "Play Now, Play Next, Add to Queue, View Episode Details |"},
      {"episode on the episode list", episode, episodeList,
       "Play Now, Play Next, Add to Queue, View Episode Details |"},
      {"artist", withType("artist"), listRow(), "Play Radio"},
      {"station", withType("radio_station"), listRow(), "Play Radio"},
      {"music plus channel", musicPlusChannel, listRow(), ""},
      {"mood channel", moodChannel, listRow(), "Play Radio"},
      {"user", withType("user"), listRow(), "Play Now"},
      {"show", withType("show"), listRow(), "Play Now"},
  };
  for (const Case& c : cases) {
    // Names the case in a failure message; the check does not stop the loop, so one run reports
    // each failing case.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(labels(options_sheet::standardRows(c.item, c.place)), c.rows);
  }
}

// Checks the fields that `labels` leaves out: style, icon, accessory and the row's own data.
TEST_F(OptionSheetRows, RowSettings) {
  const auto rows = options_sheet::standardRows(song(), listRow());
  // Indexes up to 5 are read below, so a shorter list has to end the test here. Row 0 is "Play
  // Now", 4 "Play Radio", 5 "Song Details & Lyrics".
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(rows[0].style, 1);
  EXPECT_TRUE(rows[0].isPlay);
  EXPECT_EQ(rows[0].icon, "Mini Player Play");
  // Without the caller-tune service no song offers a tune: the row is greyed but kept.
  EXPECT_EQ(rows[1].style, 4);
  EXPECT_FALSE(rows[1].divider);
  for (int i : {2, 3, 4}) EXPECT_TRUE(rows[i].plain) << rows[i].label;
  EXPECT_EQ(rows[4].icon, "Icon Radio");
  EXPECT_TRUE(rows[5].pushing);
  EXPECT_EQ(rows[5].accessory, 1);

  Value album = withType("album", {{"more_info", {{"artistMap", {{"primary_artists", {{{"id", "a1"}, {"name", "X"}}}}}}}}});
  const auto albumRows = options_sheet::standardRows(album, listRow());
  ASSERT_FALSE(albumRows.empty());
  // The row carries the artist's id "a1", not the album's "album1", because the artist's page is
  // what it opens.
  EXPECT_EQ(albumRows.back().modalData["id"], "a1");

  Value live = song();
  live["isLive"] = true;
  const auto liveRows = options_sheet::standardRows(live, listRow());
  // The live row takes the place of "Play Now" at the front of the list.
  EXPECT_TRUE(liveRows[0].isLive);
  EXPECT_EQ(liveRows[0].icon, "Icon Live");

  OptionPlace player = listRow();
  player.onPlayer = true;
  player.section = 1;
  // `viewGiven` is left unset here, so being on the player in section 1 is enough for this style.
  EXPECT_EQ(options_sheet::standardRows(song(), player).back().style, 2);
}

// On the search sheet the row after "Play Now" opens the second section: "Set VekTune" with a
// carrier user, otherwise "Details". A video has no "Details" row at all.
TEST_F(OptionSheetRows, SearchHistoryAndOfflineSheets) {
  EXPECT_EQ(labels(options_sheet::searchRows(song(), listRow())), "Play Now, Set VekTune |, Details");
  EXPECT_EQ(labels(options_sheet::searchRows(song(), listRow(false))), "Play Now, Details |");
  EXPECT_EQ(labels(options_sheet::searchRows(withType("video"), listRow())), "Play Now, Set VekTune |");
  EXPECT_EQ(labels(options_sheet::searchRows(withType("artist"), listRow())), "Play Now, Details |");
  // Takes neither item nor place, so the history sheet is the same for any record.
  EXPECT_EQ(labels(options_sheet::historyRows()), "Play Now");

  OptionPlace offline = listRow();
  offline.offline = true;
  const auto rows = options_sheet::offlineRows(song(), offline);
  EXPECT_EQ(labels(rows), "Go Online");
  EXPECT_EQ(rows[0].icon, "Icon Go Online");
  // The label depends on the place's `offline` flag and names the state to switch to.
  EXPECT_EQ(labels(options_sheet::offlineRows(song(), listRow())), "Go Offline");
}

TEST_F(OptionSheetRows, ReducedCopies) {
  struct Case {
    Value mini;
    bool full;
  };
  // The field is judged by its truth, not its type: "", false, 0 and an empty array leave the
  // record full, while "1", "yes", true and 1 mark it as reduced.
  const Case cases[] = {{Value(), true},  {"", true},   {"1", false}, {"yes", false}, {true, false},
                        {false, true},    {0, true},    {1, false},   {Value::array(), true}};
  for (const Case& c : cases) {
    Value item = song();
    // A null in the table stands for a record without the field, so it is not stored.
    if (!c.mini.is_null()) item["mini_obj"] = c.mini;
    EXPECT_EQ(options_sheet::isFullRecord(item), c.full) << c.mini.dump();
  }
}

}  // namespace
}  // namespace melvo

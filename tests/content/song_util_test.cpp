// Song records: every accessor with its fallbacks, the play rules, artist lines, the album
// record of a song, the lyrics snippet, times and the editors.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "content/song_util.h"
#include "content_fixture.h"

namespace melvo {
namespace {

using TextReader = std::function<std::string(const Value&)>;

// Each row is read four times: with the preferred key, with only the fallback, with a JSON string
// in place of the record, and with null. Rows whose fallback is an empty object have no second
// choice, so their second read checks that a missing key gives an empty text.
TEST(SongTexts, EachAccessorWithItsFallback) {
  struct Case {
    const char* name;
    TextReader read;
    Value first;     // holds the first choice (and a second one that must not win)
    Value fallback;  // holds only what the reader falls back to ({} when it has none)
    // Shared by both reads, so the two records of a row must hold the same text under different
    // keys. In the "id" row, first has id "s1" beside entity_id "e", and fallback has an empty id
    // beside entity_id "s1"; both must give "s1".
    const char* expected;
  };
  // Puts the fields one level down under more_info, where the readers of album, media, duration
  // and lyrics fields look for them.
  auto info = [](Value inner) { return Value{{"more_info", std::move(inner)}}; };
  const std::vector<Case> cases = {
      {"id", SongUtil::getIdForSong, {{"id", "s1"}, {"entity_id", "e"}}, {{"id", ""}, {"entity_id", "s1"}}, "s1"},
      {"name", SongUtil::getNameForSong, {{"title", "T"}, {"entity_name", "E"}}, {{"title", 5}, {"entity_name", "T"}}, "T"},
      {"label", SongUtil::getLabelForSong, {{"label", "L"}, {"more_info", {{"label", "M"}}}},
       {{"label", ""}, {"more_info", {{"label", "L"}}}}, "L"},
      {"language", SongUtil::getLanguageForSong, {{"language", "L"}}, Value::object(), "L"},
      {"year", SongUtil::getYearForSong, {{"year", "2020"}}, Value::object(), "2020"},
      {"perma", SongUtil::getPermaUrlForSong, {{"perma_url", "u"}}, Value::object(), "u"},
      {"image", SongUtil::getImageStringForSong, {{"image", "i"}}, Value::object(), "i"},
      {"type", SongUtil::getSongType, {{"type", "song"}}, Value::object(), "song"},
      {"source view", SongUtil::getSourceViewForSong, {{"source_view", "v"}}, Value::object(), "v"},
      {"qid", SongUtil::getQidForSong, {{"qid", "q"}}, Value::object(), "q"},
      {"encpartial", SongUtil::getEncPartialForSong, {{"encpartial", "p"}}, Value::object(), "p"},
      {"local media", SongUtil::getLocalMediaPathForSong, {{"localmediapath", "m"}}, Value::object(), "m"},
      {"local image", SongUtil::getLocalImagePathForSong, {{"localimagepath", "i"}}, Value::object(), "i"},
      {"album", SongUtil::getAlbumForSong, info({{"album", "A"}}), Value::object(), "A"},
      {"album id", SongUtil::getAlbumIdForSong, info({{"album_id", "a1"}}), Value::object(), "a1"},
      {"album url", SongUtil::getAlbumUrlForSong, info({{"album_url", "u"}}), Value::object(), "u"},
      {"album perma", SongUtil::getPermaUrlForAlbumFromSong, info({{"album_url", "u"}}), Value::object(), "u"},
      {"media url", SongUtil::getEncryptedMediaUrlForSong, info({{"encrypted_media_url", "x"}}), Value::object(), "x"},
      {"media path", SongUtil::getEncryptedMediaPathForSong, info({{"encrypted_media_path", "x"}}), Value::object(), "x"},
      {"copyright", SongUtil::getCopyrightForSong, info({{"copyright_text", "c"}}), Value::object(), "c"},
      {"duration", SongUtil::getDurationForSong, info({{"duration", "212"}}), Value::object(), "212"},
      {"lyrics id", SongUtil::getLyricsId, info({{"lyrics_id", "l"}}), Value::object(), "l"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.read(c.first), c.expected);
    // The fallback records show what counts as missing: an empty text for id and label, a number
    // for the title. A reader that only asked whether the key exists would return "" here instead
    // of going on to the second key.
    EXPECT_EQ(c.read(c.fallback), c.fallback.empty() ? "" : c.expected);
    EXPECT_EQ(c.read(Value("not a record")), "");
    EXPECT_EQ(c.read(Value(nullptr)), "");
  }
  // Values of another kind count as missing; top-level album keys are not song album keys.
  EXPECT_EQ(SongUtil::getDurationForSong(info({{"duration", 212}})), "");
  EXPECT_EQ(SongUtil::getAlbumForSong(Value{{"album", "A"}}), "");
}

// The table fixes three separate rules on one code. Only 0 is available; 1 and 2 are refused for
// play, while 3 and -1 still play although they are not available. A code that is absent, empty or
// an array reads as 2, so a record without usable rights is refused.
TEST(SongRights, CodesAvailabilityPlayabilityCacheAndReasons) {
  auto song = [](Value rights) {
    return Value{{"type", "song"}, {"id", "s"}, {"more_info", {{"rights", std::move(rights)}}}};
  };
  struct Case {
    const char* name;
    Value record;
    // The code may arrive as text or as a number: "0" and 0 both read as 0, and "2" reads as 2.
    std::int64_t code;
    bool available;
    bool playable;
    // The cacheable flag alone does not decide: the "code 2" row carries "true" and still answers
    // false, as does the video row with code 0. The flag itself is accepted as the text "true",
    // and a boolean false turns it off.
    bool cacheable;
    // A reason from the record comes back with each word capitalised, so "gone" becomes "Gone".
    // The default "not found" stays in lower case, which lets a reader tell the two apart in this
    // table.
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"text 0, cacheable", song({{"code", "0"}, {"cacheable", "true"}}), 0, true, true, true, "not found"},
      {"number 0 not cacheable", song({{"code", 0}, {"cacheable", false}}), 0, true, true, false, "not found"},
      {"code 1 with reason", song({{"code", 1}, {"reason", "not in your region"}}), 1, false, false, false,
       "Not In Your Region"},
      {"code 2", song({{"code", "2"}, {"cacheable", "true"}}), 2, false, false, false, "not found"},
      {"code 3", song({{"code", 3}}), 3, false, true, false, "not found"},
      {"negative code", song({{"code", -1}}), -1, false, true, false, "not found"},
      {"empty text code", song({{"code", ""}}), 2, false, false, false, "not found"},
      {"array code", song({{"code", {0}}}), 2, false, false, false, "not found"},
      {"no code", song({{"reason", "gone"}}), 2, false, false, false, "Gone"},
      {"no rights", Value{{"type", "song"}, {"more_info", {{"x", 1}}}}, 2, false, false, false, "not found"},
      {"no more_info", Value{{"type", "song"}}, 2, false, false, false, "not found"},
      {"video is never cacheable", Value{{"type", "video"}, {"more_info", {{"rights", {{"code", 0}, {"cacheable", "1"}}}}}},
       0, true, true, false, "not found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SongUtil::getRightsCodeForSong(c.record), c.code);
    EXPECT_EQ(SongUtil::isSongAvailable(c.record), c.available);
    EXPECT_EQ(SongUtil::isSongPlayable(c.record), c.playable);
    // Shares the playable column because none of these records has an explicit mark. The two
    // functions part only when explicit content is hidden, which the SongPlayRule test covers.
    EXPECT_EQ(SongUtil::isSongAvailableForPlay(c.record), c.playable);
    EXPECT_EQ(SongUtil::isSongCacheable(c.record), c.cacheable);
    EXPECT_EQ(SongUtil::getRightsReasonForSong(c.record), c.reason);
    EXPECT_EQ(MediaUtil::getRightsReasonForMedia(c.record), c.reason);
  }
  // With neither type nor rights there is no code to read, so the answer is the same refusal as
  // for the rows that lack rights.
  EXPECT_FALSE(SongUtil::isSongAvailableForPlay(Value::object()));
}

// The play rule depends on settings outside the record, so its test runs on a fixture where
// explicit hiding and the offline state can be switched. The plain TEST cases here work from the
// record alone.
class SongPlayRule : public test::ContentWorldTest {};

TEST_F(SongPlayRule, ExplicitSongsAreRefusedWhileExplicitContentIsHidden) {
  // Both records have rights code 0 and differ only in the kind of explicit_content, text "1"
  // against number 1. A refusal below can therefore come only from the explicit rule, not from the
  // rights.
  const Value explicitText = {{"type", "song"}, {"explicit_content", "1"}, {"more_info", {{"rights", {{"code", 0}}}}}};
  const Value explicitNumber = {{"type", "song"}, {"explicit_content", 1}, {"more_info", {{"rights", {{"code", 0}}}}}};
  EXPECT_TRUE(SongUtil::isSongAvailableForPlay(explicitText));
  setExplicitHidden(true);
  EXPECT_FALSE(SongUtil::isSongAvailableForPlay(explicitText));
  EXPECT_TRUE(SongUtil::isSongAvailableForPlay(explicitNumber));     // a number is not an explicit mark
  EXPECT_FALSE(content_port::isSongAvailableForPlay(explicitText));  // the port answers the same
  // Switching back must restore the first answer for the same record, which shows that the setting
  // is consulted on each call and no earlier refusal is remembered. It also keeps the explicit
  // rule out of the offline checks that follow.
  setExplicitHidden(false);
  EXPECT_TRUE(SongUtil::isSongAvailableForPlay(explicitText));

  // A downloaded copy is judged by its rights, offline too.
  setOffline(true);
  // Rights code 1 forbids play, and the saved cachestate of 3 must not override it. If a local
  // copy won over the rights, a withdrawn song would go on playing.
  const Value downloaded = {{"type", "song"}, {"cachestate", 3}, {"more_info", {{"rights", {{"code", 1}}}}}};
  EXPECT_FALSE(SongUtil::isSongAvailableForPlay(downloaded));
  // The saved state is read straight from the record's cachestate key, whereas
  // checkLocalCacheState answers 0 for the same record. The two must not be swapped for each
  // other.
  EXPECT_EQ(SongUtil::getSavedCacheStateForSong(downloaded), 3);
  EXPECT_EQ(SongUtil::checkLocalCacheState(downloaded), 0);
}

// The artist map mixes real entries with ones the service marks by the text "NULL", in the id
// (Ghost) or in the name (id 5). Both kinds must vanish from the lines, while an entry with an
// empty role (Ed) stays in the list but appears in none of the role lines.
TEST(SongArtists, ListsLinesAndRoles) {
  const Value song = {
      {"type", "song"},
      {"more_info",
       {{"album", "Salt &amp; Sea"},
        {"artistMap",
         {{"primary_artists", {{{"id", "1"}, {"name", "Ann &amp; Co"}}, {{"id", "NULL"}, {"name", "Ghost"}}}},
          {"featured_artists", {{{"id", "2"}, {"name", "Bo"}}}},
          {"artists",
           {{{"id", "1"}, {"name", "Ann &amp; Co"}, {"role", "singer"}},
            {{"id", "3"}, {"name", "Cy"}, {"role", "starring"}},
            {{"id", "4"}, {"name", "Di"}, {"role", "music"}},
            {{"id", "5"}, {"name", "NULL"}, {"role", "singer"}},
            {{"id", "6"}, {"name", "Ed"}, {"role", ""}},
            {{"id", "7"}, {"name", "Fay"}, {"role", "singer"}}}}}}}}};
  // The name lines keep the HTML entity as it came, so a caller that shows them has to decode it.
  // Ghost is dropped because its id is "NULL", although its name is usable.
  EXPECT_EQ(SongUtil::getPrimaryArtistNamesForSong(song), "Ann &amp; Co");
  EXPECT_EQ(SongUtil::getFeaturedArtistNamesForSong(song), "Bo");
  EXPECT_EQ(SongUtil::getPrimaryArtistIdsForSongTypeString(song), "1");
  // Three entries have the role "singer"; the one named "NULL" is left out, which leaves Ann and
  // Fay in list order. The actor and music director lines filter the same list by "starring" and
  // "music".
  EXPECT_EQ(SongUtil::getSingersForSong(song), "Ann &amp; Co, Fay");
  EXPECT_EQ(SongUtil::getActorsForSong(song), "Cy");
  EXPECT_EQ(SongUtil::getMusicDirectorsForSong(song), "Di");
  const Value artists = SongUtil::getArtistsForSong(song);
  ASSERT_EQ(artists.size(), 5u);  // the "NULL" one is gone
  // The entries in the record have no type of their own; getArtistsForSong adds it, so that the
  // results can be handled as media records.
  for (const Value& a : artists) EXPECT_EQ(a["type"], "artist");
  EXPECT_EQ(SongUtil::getIdForArtistName("Fay", song), "7");
  // The name is compared exactly, case included, and no match gives an empty id.
  EXPECT_EQ(SongUtil::getIdForArtistName("fay", song), "");
  EXPECT_EQ(SongUtil::getBestArtist(song, false), "Ann & Co");
  // The flag puts a spaced en dash in front, so the line can be appended to a title. The bytes E2
  // 80 93 are that dash in UTF-8, and the space after them also ends the last hex escape, which
  // would otherwise swallow a following hex digit such as the A of Ann.
  EXPECT_EQ(SongUtil::getBestArtist(song, true), " \xE2\x80\x93 Ann & Co");
  // The album name and the dashed artist line are joined here, both decoded: "Salt &amp; Sea"
  // turns into "Salt & Sea", unlike in the raw name lines above.
  EXPECT_EQ(SongUtil::getFullMeta(song), "Salt & Sea \xE2\x80\x93 Ann & Co");

  // Fallbacks of the best artist line: featured, an album's first song, singers.
  const Value featuredOnly = {{"more_info", {{"artistMap", {{"featured_artists", {{{"name", "Bo"}}}}}}}}};
  EXPECT_EQ(SongUtil::getBestArtist(featuredOnly, false), "Bo");
  const Value singersOnly = {{"more_info", {{"artistMap", {{"artists", {{{"name", "Sy"}, {"role", "singer"}}}}}}}}};
  // An album has no artist map of its own here, so the line comes from the first song in its list,
  // and that song has only a singer to offer. The search thus passes through two fallbacks.
  const Value album = {{"type", "album"}, {"list", {singersOnly}}};
  EXPECT_EQ(SongUtil::getBestArtist(album, true), " \xE2\x80\x93 Sy");
  EXPECT_EQ(SongUtil::getFullMeta(Value{{"x", 1}}), "");
  // Without an album name the part before the dash is empty and the dash remains, whereas a record
  // with neither album nor artists gives an empty text with no dash.
  EXPECT_EQ(SongUtil::getFullMeta(singersOnly), " \xE2\x80\x93 Sy");
  EXPECT_EQ(SongUtil::getBestArtist(Value("x"), true), "");

  EXPECT_EQ(SongUtil::getArtistStringFromArray(Value{"A", "B"}), "A, B");
  EXPECT_EQ(SongUtil::getArtistStringFromArtistMap(Value::array()), "");
  // Ids are joined by a bare comma, names by a comma and a space. A numeric id is turned into text
  // here, so 2 appears as "2" and is not dropped.
  EXPECT_EQ(SongUtil::getArtistIdStringFromArtistMap(Value{{{"id", "1"}}, {{"id", 2}}}), "1,2");
}

// The record mixes kinds on purpose: counts and flags as text, some ids as numbers. Readers that
// return a number or a flag convert the text, while those that return a raw value hand it back in
// the kind it had.
TEST(SongReads, DictionariesNumbersAndFlags) {
  const Value song = {{"type", "song"},
                      {"play_count", "1200"},
                      {"cache_state", "2"},
                      {"qid", "q"},
                      {"source_view", "brandchannel"},
                      {"referrer_id", 9},
                      {"more_info",
                       {{"favourite", "1"},
                        {"has_lyrics", "true"},
                        {"320kbps", "false"},
                        {"multi_br", "false"},
                        {"origin", "search"},
                        {"partner_id", 3},
                        {"video_mappings", {{{"id", "v"}}}},
                        {"show_title", 5}}}};
  EXPECT_EQ(SongUtil::getPlayCount(song), 1200);
  EXPECT_EQ(SongUtil::getPlayCount(Value{{"play_count", nullptr}}), 0);
  EXPECT_EQ(SongUtil::getFavouriteForSong(song), 1);
  EXPECT_EQ(SongUtil::getCacheStateForSong(song), 2);
  // The record has cache_state but no cachestate. The two keys differ by one underscore and belong
  // to different readers, so the saved state is 0 here while getCacheStateForSong gives 2.
  EXPECT_EQ(SongUtil::getSavedCacheStateForSong(song), 0);
  EXPECT_TRUE(SongUtil::hasLyrics(song));
  EXPECT_FALSE(SongUtil::get320Kbps(song));
  EXPECT_FALSE(SongUtil::getMulti_bitrateInfo(song));
  // Multiple bitrates are assumed unless the record says otherwise: a missing more_info or a
  // missing key gives true, and the text "false" above switches it off. A default of false would
  // change the answer for every record that lacks the key.
  EXPECT_TRUE(SongUtil::getMulti_bitrateInfo(Value::object()));
  EXPECT_TRUE(SongUtil::getMulti_bitrateInfo(Value{{"more_info", {{"x", 1}}}}));
  EXPECT_TRUE(SongUtil::isVekTransferredSong(song));
  EXPECT_TRUE(SongUtil::isBrandChannelContent(song));
  EXPECT_EQ(SongUtil::getOrigin(song), "search");
  EXPECT_EQ(SongUtil::getPartner(song), 3);
  EXPECT_EQ(SongUtil::getReferrerId(song), 9);
  // The referrer id is a raw JSON value, so absence shows as null and not as an empty text or 0.
  EXPECT_TRUE(SongUtil::getReferrerId(Value::object()).is_null());
  // The number comes back unconverted, in contrast to getDurationForSong, which treats a number as
  // missing.
  EXPECT_EQ(SongUtil::getShowTitle(song), 5);
  EXPECT_EQ(SongUtil::getVideoMappingsForSong(song).size(), 1u);

  // The type is held as a JSON value and not as a string so that the table can include a number,
  // which must count as not long-form.
  const std::vector<std::pair<Value, bool>> longForms = {
      {"episode", true}, {"show", true}, {"song", false}, {"video", false}, {"", false}, {3, false}};
  for (const auto& [type, longForm] : longForms) {
    EXPECT_EQ(SongUtil::isLongFormContent(Value{{"type", type}}), longForm) << type.dump();
  }
  EXPECT_TRUE(SongUtil::isExplicitSong(Value{{"explicit_content", "true"}}));
  EXPECT_FALSE(SongUtil::isExplicitSong(Value{{"explicit_content", 1}}));

  // Braces do not protect commas from the preprocessor, so the expected value needs its own
  // parentheses to remain one macro argument. An entry that is not a dictionary, as on the next
  // line, yields an empty record.
  EXPECT_EQ(SongUtil::getSongFromDictionary(Value{{"a", {{"id", "a"}}}}, "a"), (Value{{"id", "a"}}));
  EXPECT_EQ(SongUtil::getSongFromDictionary(Value{{"a", "x"}}, "a"), Value::object());
  EXPECT_EQ(SongUtil::getSongsForHistory(Value{{"songs", {1}}}), (Value{1}));
  // When both keys are present, results wins over songs; songs alone is the fallback.
  EXPECT_EQ(SongUtil::getSongsForHistory(Value{{"results", {2}}, {"songs", {1}}}), (Value{2}));
  EXPECT_EQ(SongUtil::getSongForHistory(Value{{"song", {{"id", "s"}}}}), (Value{{"id", "s"}}));
  EXPECT_EQ(SongUtil::getSongForHistory(Value{{"media", "x"}}), Value::object());
}

// The album is built from the song's more_info plus its image, year and times. The joined primary
// artist names serve as both meta and artists.
TEST(SongAlbum, AlbumRecordFromASong) {
  const Value song = {{"type", "song"},
                      {"image", "i"},
                      {"year", "2021"},
                      {"added_ts", "1700000000.5"},
                      {"played_ts", 1700000001},
                      {"more_info",
                       {{"album", "Al"},
                        {"album_id", "a1"},
                        {"album_url", "u"},
                        {"artistMap", {{"primary_artists", {{{"name", "Ann"}}, {{"name", "Bo"}}}}}}}}};
  const Value album = SongUtil::getAlbumDetailsForSong(song);
  EXPECT_EQ(album["id"], "a1");
  EXPECT_EQ(album["title"], "Al");
  EXPECT_EQ(album["meta"], "Ann, Bo");
  EXPECT_EQ(album["artists"], "Ann, Bo");
  EXPECT_EQ(album["type"], "album");
  EXPECT_EQ(album["perma_url"], "u");
  // added_ts was text in the song, and get<double> accepts no JSON string, so this also proves
  // that the time is stored as a number. The half second must survive the conversion.
  EXPECT_DOUBLE_EQ(album["added_ts"].get<double>(), 1700000000.5);
  EXPECT_DOUBLE_EQ(album["played_ts"].get<double>(), 1700000001.0);
  // A time the song lacks is left out of the album altogether; a stored 0 would look like a real
  // time. A wholly empty song gives an empty record, not one full of empty fields.
  EXPECT_FALSE(SongUtil::getAlbumDetailsForSong(Value{{"x", 1}}).contains("added_ts"));
  EXPECT_EQ(SongUtil::getAlbumDetailsForSong(Value::object()), Value::object());
}

// The dots are added to every snippet that is not empty, even to one that was not shortened. 39
// letters stay whole, 40 lose one, and an empty snippet stays empty so that no lone dots appear.
TEST(SongLyrics, SnippetIsCutAt39Characters) {
  auto song = [](std::string snippet) { return Value{{"more_info", {{"lyrics_snippet", std::move(snippet)}}}}; };
  const std::string s39(39, 'a');
  const std::string s40(40, 'b');
  EXPECT_EQ(SongUtil::getLyricsSnippet(song(s39)), s39 + "...");
  EXPECT_EQ(SongUtil::getLyricsSnippet(song(s40)), std::string(39, 'b') + "...");
  EXPECT_EQ(SongUtil::getLyricsSnippet(song("short")), "short...");
  EXPECT_EQ(SongUtil::getLyricsSnippet(song("")), "");
  // Characters, not bytes: 40 two-byte letters are cut to 39 letters.
  std::string accented;
  // Each letter takes two bytes, so the text has 80 bytes and the kept part 39 * 2 = 78. A cut
  // after 39 bytes would split the twentieth letter and leave invalid UTF-8.
  for (int i = 0; i < 40; ++i) accented += "\xC3\xA9";
  EXPECT_EQ(SongUtil::getLyricsSnippet(song(accented)), accented.substr(0, 78) + "...");
}

TEST(SongTimes, TimeStringsAndListDurations) {
  struct Case {
    std::uint64_t seconds;
    const char* text;
  };
  // Minutes are padded to two digits only once there is an hour: 61 gives "1:01" but 3661 gives
  // "1:01:01". Seconds are padded throughout.
  const std::vector<Case> times = {{0, "0:00"}, {5, "0:05"}, {59, "0:59"}, {60, "1:00"},
                                   {61, "1:01"}, {3600, "1:00:00"}, {3661, "1:01:01"}};
  for (const auto& c : times) EXPECT_EQ(MediaUtil::getTimeStringFromSeconds(c.seconds), c.text) << c.seconds;
  auto songs = [](std::vector<const char*> durations) {
    Value list = Value::array();
    for (const char* d : durations) list.push_back({{"more_info", {{"duration", d}}}});
    return list;
  };
  // The lengths are summed first: 86400 + 3600 = 90000 seconds, or one day and one hour. Once days
  // appear the long form stops at minutes, and a unit of one is written in the singular.
  EXPECT_EQ(MediaUtil::getDuration(songs({"86400", "3600"}), true), "1 Day, 1 Hour, 0 Minutes");
  // The short form has no place for days and drops whole ones: 90000 - 86400 = 3600, shown as
  // "1:00:00".
  EXPECT_EQ(MediaUtil::getDuration(songs({"86400", "3600"}), false), "1:00:00");
  EXPECT_EQ(MediaUtil::getDuration(songs({"3700"}), true), "1 Hour, 1 Minute, 40 Seconds");
  EXPECT_EQ(MediaUtil::getDuration(songs({"5"}), true), "0 Minutes, 5 Seconds");
  EXPECT_EQ(MediaUtil::getDuration(songs({"65"}), false), "1:05");
  // An empty list has a fixed text of its own, without the comma that the computed long forms put
  // between units.
  EXPECT_EQ(MediaUtil::getDuration(Value::array(), true), "0 Hours 0 Minutes");
  EXPECT_EQ(MediaUtil::getDuration(Value("x"), false), "0:00");
  // Each length reads as the largest integer: the total stops at the 32-bit limit.
  const Value endless = songs({"99999999999999999999", "99999999999999999999", "1"});
  // The total is held at 2147483647 seconds: 24855 days take 2147472000, and the remaining 11647
  // are 3 hours, 14 minutes and 7 seconds. The long form omits the seconds and groups the
  // thousands; the short form shows only the remainder, 3:14:07.
  EXPECT_EQ(MediaUtil::getDuration(endless, true), "24,855 Days, 3 Hours, 14 Minutes");
  EXPECT_EQ(MediaUtil::getDuration(endless, false), "3:14:07");
}

// The type text decides which field answers. For an episode the album is the show title and the
// singers are all listed artists, role or not; for a song they are the album name and the artists
// with the role "singer". Without a type, name and singers are empty.
TEST(MediaUtilLegacy, ReadsByTypeText) {
  const Value episode = {{"type", "episode"},
                         {"title", "Ep"},
                         {"image", "ei"},
                         {"more_info",
                          {{"show_title", "Show"},
                           {"duration", "90"},
                           {"artistMap", {{"artists", {{{"name", "Host"}}, {{"name", "Guest"}}}}}}}}};
  const Value song = {{"type", "song"},
                      {"title", "So"},
                      {"image", "si"},
                      {"more_info",
                       {{"album", "Al"},
                        {"duration", "200"},
                        {"artistMap", {{"artists", {{{"name", "Ann"}, {"role", "singer"}}}}}}}}};
  const Value video = {{"type", "video"}, {"title", "Vi"}, {"image", "vi"}};
  EXPECT_EQ(MediaUtil::getNameForMedia(episode), "Ep");
  EXPECT_EQ(MediaUtil::getAlbumForMedia(episode), "Show");
  EXPECT_EQ(MediaUtil::getDurationForMedia(episode), "90");
  EXPECT_EQ(MediaUtil::getSingersForMedia(episode), "Host, Guest");
  EXPECT_EQ(MediaUtil::getImageForMedia(episode), "ei");
  EXPECT_EQ(MediaUtil::getNameForMedia(song), "So");
  EXPECT_EQ(MediaUtil::getAlbumForMedia(song), "Al");
  EXPECT_EQ(MediaUtil::getSingersForMedia(song), "Ann");
  EXPECT_EQ(MediaUtil::getImageForMedia(song), "si");
  EXPECT_EQ(MediaUtil::getImageForMedia(video), "");  // only songs and episodes
  EXPECT_EQ(MediaUtil::getNameForMedia(Value{{"title", "untyped"}}), "");
  EXPECT_EQ(MediaUtil::getSingersForMedia(Value{{"title", "untyped"}}), "");

  // Any text outside the known types, the empty one included, maps to 999, so callers must expect
  // a code far from the others.
  const std::vector<std::pair<std::string, int>> codes = {
      {"album", 0}, {"artist", 1}, {"channel", 2}, {"episode", 3}, {"playlist", 5}, {"show", 6},
      {"song", 7},  {"station", 8}, {"mix", 9},    {"radio_station", 999}, {"", 999}};
  for (const auto& [text, code] : codes) EXPECT_EQ(MediaUtil::getMediaType(text), code) << text;
  EXPECT_EQ(MediaUtil::getUIdFromMediaObject(Value{{"more_info", {{"uid", "u"}}}}), "u");
}

// The editors change the record passed in, so each step starts from what the step before left, and
// their order here matters.
TEST(SongEditors, RightsAndDownloadKeys) {
  Value song = {{"id", "s"},
                {"localmediapath", "/a"},
                {"localimagepath", "/b"},
                {"cachestate", 3},
                {"more_info", {{"album", "A"}, {"rights", {{"code", 0}, {"reason", "r"}}}}}};
  // Only the code is replaced, and it keeps the kind it was given, here text in place of a number.
  // The reason survives, and delete_cached_object is added as the text "false", not as a boolean.
  SongUtil::updateRightsCode("1", song);
  EXPECT_EQ(song["more_info"]["rights"], (Value{{"code", "1"}, {"reason", "r"}, {"delete_cached_object", "false"}}));
  EXPECT_EQ(song["more_info"]["album"], "A");
  // This replaces the whole rights record, so the earlier reason "r" is gone. The
  // delete_cached_object mark is set again because the new rights arrive without it.
  SongUtil::updateRightsObject(Value{{"code", 0}, {"cacheable", "true"}}, song);
  EXPECT_EQ(song["more_info"]["rights"], (Value{{"code", 0}, {"cacheable", "true"}, {"delete_cached_object", "false"}}));
  Value bare = {{"id", "b"}};
  // A record without more_info gets one made for it, together with the rights. An entirely empty
  // record, as below, gains just an empty more_info and no rights.
  SongUtil::updateRightsCode(2, bare);
  EXPECT_EQ(bare["more_info"]["rights"], (Value{{"code", 2}, {"delete_cached_object", "false"}}));
  Value empty = Value::object();
  SongUtil::updateRightsCode(0, empty);
  EXPECT_EQ(empty, (Value{{"more_info", Value::object()}}));

  SongUtil::removeLocalMediaPathForSong(song);
  SongUtil::removeLocalImagePathForSong(song);
  SongUtil::removeCacheStateForSong(song);
  // The download keys must be gone, not blanked, so a later contains check cannot take the song
  // for a downloaded one.
  EXPECT_FALSE(song.contains("localmediapath"));
  EXPECT_FALSE(song.contains("localimagepath"));
  EXPECT_FALSE(song.contains("cachestate"));
  Value notARecord = "x";
  // A value that is not a record is returned unchanged, without being turned into one.
  EXPECT_EQ(SongUtil::updateRightsCode(0, notARecord), Value("x"));
}

// The three screens have side ratios of about 2.17, 1.78 and 1.33, and each gets its own suffix
// after the encrypted URL. Without a URL the result is empty, never a bare suffix.
TEST(SongVideoUrl, ScreenShapeSuffix) {
  const Value song = {{"more_info", {{"encrypted_media_url", "enc"}}}};
  EXPECT_EQ(SongUtil::getMediaVideoUrl(song, 2436, 1125), "enc_199_c.m3u8");
  EXPECT_EQ(SongUtil::getMediaVideoUrl(song, 1334, 750), "enc_169_c.m3u8");
  EXPECT_EQ(SongUtil::getMediaVideoUrl(song, 1024, 768), "enc_sas_c.m3u8");
  EXPECT_EQ(SongUtil::getMediaVideoUrl(Value::object(), 2436, 1125), "");
}

}  // namespace
}  // namespace melvo

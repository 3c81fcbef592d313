// Album, artist, playlist, show, episode, channel and radio-station records, and the section
// row and user readers.
#include <gtest/gtest.h>

#include <limits>

#include <vector>

#include "content/album_artist_util.h"
#include "content/channel_radio_util.h"
#include "content/display_texts.h"
#include "content/playlist_util.h"
#include "content/section_rows.h"
#include "content/show_util.h"
#include "content_fixture.h"
#include "platform/storage/user_defaults.h"

namespace melvo {
namespace {

// ---- albums and artists

TEST(Albums, ReadersAndFallbacks) {
  // Both keys hold a value here and the text album_id is the one returned. The reader never
  // answers with the number 5, as the next check shows by leaving it alone in the record.
  EXPECT_EQ(AlbumUtil::getIdForAlbum(Value{{"id", 5}, {"album_id", "a"}}), "a");
  EXPECT_EQ(AlbumUtil::getIdForAlbum(Value{{"id", 5}}), "");  // a numeric id is not an album id
  EXPECT_EQ(AlbumUtil::getNameForAlbum(Value{{"entity_name", "E"}}), "E");
  // The origin inside more_info comes before the title. The title serves as the referrer once
  // there is no more_info, so a titled album still gets a non-empty one.
  EXPECT_EQ(AlbumUtil::getReferrerForAlbum(Value{{"title", "T"}, {"more_info", {{"origin", "o"}}}}), "o");
  EXPECT_EQ(AlbumUtil::getReferrerForAlbum(Value{{"title", "T"}}), "T");
  struct Count {
    Value album;
    std::int64_t n;
  };
  // The rows walk down the sources in order: song_count in more_info, then list_count, then the
  // length of the list, then 0. In the first row the text "0" still beats a list_count of 9 and
  // two listed songs, so a stated zero is an answer here and not a gap.
  const std::vector<Count> counts = {
      {{{"more_info", {{"song_count", "0"}}}, {"list_count", 9}, {"list", {1, 2}}}, 0},
      {{{"list_count", "9"}, {"list", {1, 2}}}, 9},
      {{{"list_count", 4}}, 4},
      {{{"list", {1, 2}}}, 2},
      {Value::object(), 0},
  };
  // The dumped record goes into the failure message because these rows have no name to tell them
  // apart.
  for (const auto& c : counts) EXPECT_EQ(AlbumUtil::getNumberOfSongsForAlbum(c.album), c.n) << c.album.dump();
  // The record has no language field, so the answer has to come from the link. The capital in
  // "English" shows that case is ignored.
  EXPECT_TRUE(AlbumUtil::isAlbumInEnglish(Value{{"perma_url", "https://m/album/English/x"}}));
  EXPECT_FALSE(AlbumUtil::isAlbumInEnglish(Value{{"perma_url", "https://m/album/hindi/x"}}));
  // The text "1" marks an album as explicit and the number 1 does not. Other flags differ:
  // isArtistVerified below accepts the number, so the accepted types have to be checked reader by
  // reader.
  EXPECT_TRUE(AlbumUtil::isExplicitAlbum(Value{{"explicit_content", "1"}}));
  EXPECT_FALSE(AlbumUtil::isExplicitAlbum(Value{{"explicit_content", 1}}));
}

TEST(Albums, ArtistLinesAndBestMeta) {
  // The placeholder name is dropped together with its separator, whether it comes last or first.
  // When it is the sole name it stays, since dropping it would leave the line empty.
  EXPECT_EQ(AlbumUtil::getPrimaryArtistNamesForAlbum(Value{{"artists", "Ann, Various Artists"}}), "Ann");
  EXPECT_EQ(AlbumUtil::getPrimaryArtistNamesForAlbum(Value{{"artists", "Various Artists, Bo"}}), "Bo");
  EXPECT_EQ(AlbumUtil::getPrimaryArtistNamesForAlbum(Value{{"artists", "Various Artists"}}), "Various Artists");
  // The number under artists cannot serve as a name line, which sends the readers on to artistMap.
  // The name made of two spaces must be skipped, or the joined line would show a gap between Ann
  // and Bo.
  const Value mapped = {{"artists", 5},
                        {"more_info",
                         {{"artistMap",
                           {{"primary_artists", {{{"name", "Ann"}}, {{"name", "  "}}, {{"name", "Bo"}}}},
                            {"artists", {{{"name", "Cy"}}}}}}}}};
  EXPECT_EQ(AlbumUtil::getPrimaryArtistNamesForAlbum(mapped), "Ann, Bo");
  // The two lists in artistMap are kept apart: this reader takes "artists" and gives Cy, while the
  // primary reader and the combined artist line take "primary_artists".
  EXPECT_EQ(AlbumUtil::getArtistNamesForAlbum(mapped), "Cy");
  EXPECT_EQ(AlbumUtil::getArtistStringForAlbum(mapped), "Ann, Bo");
  EXPECT_EQ(AlbumUtil::getBestMeta(mapped), "Ann, Bo");
  // Without artists the music credit can fill the line, with its HTML entity decoded, and so can
  // the language with a capital first letter. The two fallbacks are tried in separate records, so
  // their order relative to each other is not fixed here.
  EXPECT_EQ(AlbumUtil::getBestMeta(Value{{"more_info", {{"music", "M &amp; N"}}}}), "M & N");
  EXPECT_EQ(AlbumUtil::getBestMeta(Value{{"language", "hindi"}}), "Hindi");
  EXPECT_EQ(AlbumUtil::getBestMeta(Value("x")), "");
}

TEST(Albums, PlayCountAndPlayability) {
  // Builds a song list in which each song has 10 plays and one of the given rights codes. The
  // codes are Values so that one list can mix numbers and text, as in {1, "0"} below.
  auto songs = [](std::vector<Value> codes) {
    Value list = Value::array();
    for (auto& c : codes) list.push_back({{"play_count", 10}, {"more_info", {{"rights", {{"code", c}}}}}});
    return list;
  };
  // The album's own count of 100 is kept although its one song adds up to 10. In the next record
  // the own count of 99 gives way to the songs, 10 + 10 = 20, and the song with rights code 1 is
  // counted too.
  EXPECT_EQ(AlbumUtil::getPlayCount(Value{{"play_count", "100"}, {"list", songs({0})}}), 100);
  EXPECT_EQ(AlbumUtil::getPlayCount(Value{{"play_count", 99}, {"list", songs({0, 1})}}), 20);
  EXPECT_EQ(AlbumUtil::getPlayCount(Value::object()), 0);
  // Play counts that each read as the largest integer add up to that limit, not past it.
  const Value huge = {{"play_count", "99999999999999999999"}};
  // The count has twenty digits, while the largest 64-bit signed value is 9223372036854775807.
  // With the album's own count at 0 the two songs are summed, and a plain addition of two such
  // limits would be signed overflow, which C++ leaves undefined.
  const Value hugeAlbum = {{"type", "album"}, {"play_count", 0}, {"list", {huge, huge}}};
  EXPECT_EQ(AlbumUtil::getPlayCount(hugeAlbum), std::numeric_limits<std::int64_t>::max());
  // The display text is built from the same extreme total. The check asks just for some text, so
  // the wording may change without breaking it.
  EXPECT_FALSE(MediaUtil_n::playCountStr(hugeAlbum, false).empty());
  // One song with code 0 is enough to make the album playable, and the code may be the text "0".
  // Codes 1 and 2 alone do not do it, and neither does an album without a list.
  EXPECT_FALSE(AlbumUtil::isAlbumPlayable(Value{{"list", songs({1, 2})}}));
  EXPECT_TRUE(AlbumUtil::isAlbumPlayable(Value{{"list", songs({1, "0"})}}));
  EXPECT_FALSE(AlbumUtil::isAlbumPlayable(Value{{"type", "album"}}));
}

TEST(Albums, AlbumBuiltFromASong) {
  const Value song = {{"label", "L"},
                      {"year", "2020"},
                      {"image", "i"},
                      {"more_info", {{"album", "Al"}, {"album_id", "a1"}, {"album_url", "u"}, {"music", "Mu"}}}};
  // The album starts with content of its own to show what the call keeps: the top-level "keep"
  // survives, while the whole of more_info is replaced and "old" is gone.
  Value album = {{"keep", true}, {"more_info", {{"old", 1}}}};
  AlbumUtil::setAlbumDetails(song, album);
  EXPECT_EQ(album["id"], "a1");
  EXPECT_EQ(album["title"], "Al");
  EXPECT_EQ(album["type"], "album");
  EXPECT_EQ(album["perma_url"], "u");
  EXPECT_EQ(album["music"], "Mu");
  EXPECT_EQ(album["label"], "L");
  EXPECT_TRUE(album["keep"].get<bool>());
  // The rights block is filled with fixed text values although the song has no rights at all.
  // Comparing the whole object also proves that album_id and album_url were not carried into
  // more_info.
  EXPECT_EQ(album["more_info"], (Value{{"rights", {{"cacheable", "true"}, {"code", "0"}}}, {"label", "L"}, {"music", "Mu"}}));
  // The song has no language, so the key is left out instead of being written with an empty value.
  EXPECT_FALSE(album.contains("language"));
  Value list = Value::object();
  // An empty object is accepted as an album and gets its list. PlaylistUtil::setSongs treats the
  // same input differently and leaves it alone.
  EXPECT_EQ(AlbumUtil::setSongs(Value{1}, list)["list"], (Value{1}));
}

TEST(Artists, Readers) {
  // The artist is described with alternative key names and mixed types: text and numeric counts,
  // text and numeric flags. "following" and "is_followed" contradict each other on purpose, so
  // that the result shows which one is read first.
  const Value artist = {{"name", "Ann"}, {"image_url", "i"}, {"artistid", "a"}, {"dominantType", "singer"},
                        {"role", "starring"}, {"urls", {{"albums", "u"}}}, {"song_count", "12"},
                        {"follower_count", 30}, {"following", "false"}, {"is_followed", "true"}, {"isVerified", 1}};
  EXPECT_EQ(ArtistUtil::getNameForArtist(artist), "Ann");
  EXPECT_EQ(ArtistUtil::getImageForArtist(artist), "i");
  EXPECT_EQ(ArtistUtil::getIdForArtist(artist), "a");
  EXPECT_EQ(ArtistUtil::getDominantTypeForArtist(artist), "singer");
  EXPECT_EQ(ArtistUtil::getRoleForArtist(artist), "starring");
  EXPECT_EQ(ArtistUtil::getAlbumsUrlForArtist(artist), "u");
  EXPECT_EQ(ArtistUtil::getSongCountForArtist(artist), 12);
  EXPECT_EQ(ArtistUtil::getSongCountForArtist(Value{{"song_count", 12}}), 0);  // text only
  EXPECT_EQ(ArtistUtil::getFollowerCount(artist), 30);
  EXPECT_FALSE(ArtistUtil::isArtistFollowed(artist));  // "following" text decides
  EXPECT_TRUE(ArtistUtil::isArtistFollowed(Value{{"is_followed", 1}}));
  EXPECT_TRUE(ArtistUtil::isArtistVerified(artist));
}

// ---- playlists

TEST(Playlists, KindsAndTypeStrings) {
  // The kind in more_info counts when the record itself says it is a playlist. The next record has
  // the same playlist_type without that top-level type and gets 0 instead of 2.
  EXPECT_EQ(PlaylistUtil::getPlaylistType(Value{{"type", "playlist"}, {"more_info", {{"playlist_type", "chart"}}}}), 2);
  EXPECT_EQ(PlaylistUtil::getPlaylistType(Value{{"more_info", {{"playlist_type", "chart"}}}}), 0);
  // A bare string is accepted in place of a record. The two directions are not inverses: "mixed"
  // becomes 3, but 3 is written as "history", so a kind must not be sent through both and expected
  // back. A number without a name, such as 7, reads as "playlist".
  EXPECT_EQ(PlaylistUtil::getPlaylistType(Value("mixed")), 3);
  EXPECT_EQ(PlaylistUtil::getPlaylistTypeStringFromEnum(3), "history");
  EXPECT_EQ(PlaylistUtil::getPlaylistTypeStringFromEnum(1), "mix");
  EXPECT_EQ(PlaylistUtil::getPlaylistTypeStringFromEnum(7), "playlist");
  EXPECT_EQ(PlaylistUtil::getPlaylistTypeString(Value{{"type", "chart"}}), "chart");
}

TEST(Playlists, TrackCounts) {
  Value twelve = Value::array();
  for (int i = 0; i < 12; ++i) twelve.push_back({{"id", std::to_string(i)}});
  struct Case {
    const char* name;
    Value playlist;
    std::int64_t songs;
    std::int64_t audios;
  };
  // For songs the text "0" counts as unknown and the list length 12 is used, while the number 0 is
  // taken at its word. The audio count prefers the loaded rows, so a declared 50 with one page of
  // twelve gives 50 songs and 12 audios. With no list, both fall back to the song_count text.
  const std::vector<Case> cases = {
      {"text 0 with a list", {{"list_count", "0"}, {"list", twelve}}, 12, 12},
      {"number 0 with a list", {{"list_count", 0}, {"list", twelve}}, 0, 12},
      {"declared 50 with a page", {{"list_count", "50"}, {"list", twelve}}, 50, 12},
      {"song_count text", {{"more_info", {{"song_count", "8"}}}}, 8, 8},
      {"song_count number ignored", {{"more_info", {{"song_count", 8}}}}, 0, 0},
      {"list_count only", {{"list_count", "0"}}, 0, 0},
      {"nothing", {{"id", "p"}}, 0, 0},
  };
  for (const auto& c : cases) {
    // The expectations sit in a shared loop, so the row name is what tells a failing case from its
    // neighbours.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PlaylistUtil::getNumberOfSongsForPlaylist(c.playlist), c.songs);
    EXPECT_EQ(PlaylistUtil::getNumberOfAudiosForPlaylist(c.playlist), c.audios);
  }
  // Both counts are numbers here and read as 0. The follower count is found once the same 3 is
  // given as text.
  EXPECT_EQ(PlaylistUtil::getNumberOfVideosForPlaylist(Value{{"more_info", {{"video_count", 3}}}}), 0);
  EXPECT_EQ(PlaylistUtil::getFollowerCountForPlaylist(Value{{"more_info", {{"follower_count", 3}}}}), 0);
  EXPECT_EQ(PlaylistUtil::getFollowerCountForPlaylist(Value{{"more_info", {{"follower_count", "3"}}}}), 3);
}

TEST(Playlists, ReadersContentsAndIdStrings) {
  // Several first choices are present but empty: title, subtitle and the username in more_info. An
  // empty text must count as missing, so the readers go on to listname, the inner subtitle and the
  // top-level username.
  const Value playlist = {{"id", "p"}, {"title", ""}, {"listname", "L &amp; M"}, {"subtitle", ""},
                          {"more_info", {{"subtitle", "S &amp; T"}, {"uid", "u1"}, {"username", ""}, {"share", "1"},
                                         {"favourite", "true"}, {"artist_playlist", "0"}, {"is_followed", "yes"},
                                         {"contents", "1,2"}, {"sub_types", {"VideoPlaylist", "Other", "DolbyPlaylist", "VideoPlaylist"}}}},
                          {"username", "top"}};
  EXPECT_EQ(PlaylistUtil::getNameForPlaylist(playlist), "L & M");
  EXPECT_EQ(PlaylistUtil::getSubtitleForPlaylist(playlist), "S & T");
  EXPECT_EQ(PlaylistUtil::getUidForPlaylist(playlist), "u1");
  // A playlist without an owner id gets this fixed uid, so callers do not receive an empty one.
  EXPECT_EQ(PlaylistUtil::getUidForPlaylist(Value{{"id", "p"}}), "kelvra_user");
  EXPECT_EQ(PlaylistUtil::getUsernameForPlaylist(playlist), "top");
  EXPECT_EQ(PlaylistUtil::getUsernameForPlaylist(Value{{"username", "top"}}), "");  // no more_info
  // The flags are stored as different texts: "1", "true" and "yes" all read as true, and "0" as
  // false.
  EXPECT_TRUE(PlaylistUtil::isShareAllowedForPlaylist(playlist));
  EXPECT_TRUE(PlaylistUtil::isPlaylistFavorite(playlist));
  EXPECT_FALSE(PlaylistUtil::isArtistPlaylist(playlist));
  EXPECT_TRUE(PlaylistUtil::isPlaylistFollowed(playlist));
  EXPECT_TRUE(PlaylistUtil::isContentsAvailableForPlaylist(playlist));
  EXPECT_EQ(PlaylistUtil::getContentsForPlaylist(playlist), "1,2");
  // VideoPlaylist becomes 2 and DolbyPlaylist 1, and the unknown name is dropped. Order and
  // duplicates are kept, so the result can be shorter than the stored list and hold the same code
  // twice.
  EXPECT_EQ(PlaylistUtil::getSubTypesOfPlaylist(playlist), (Value{2, 1, 2}));
  EXPECT_EQ(MediaUtil_n::getSubTypesOfPlaylist(Value{{"more_info", {{"sub_types", "x"}}}}), Value::array());

  // The three songs cover a text id, a numeric id on a Dolby song, and no id.
  const Value songs = {{{"id", "a"}}, {{"id", 7}, {"more_info", {{"is_dolby_content", "true"}}}}, {{"title", "no id"}}};
  // Each id is wrapped as ~~id~ and the pieces are joined with ^. The number 7 is written as text,
  // and the song without an id is skipped without leaving a stray separator. Leaving out the Dolby
  // song removes its separator as well.
  EXPECT_EQ(PlaylistUtil::getPlaylistString(songs), "~~a~^~~7~");
  EXPECT_EQ(PlaylistUtil::getPlaylistStringExcludeDolby(songs), "~~a~");
  EXPECT_EQ(PlaylistUtil::getPlaylistString(Value("x")), "");

  const Value withSongs = {{"id", "p"}, {"list", {{{"id", "a"}}, {{"id", "b"}}}}, {"more_info", {{"x", 1}}}};
  // The ids are joined with commas and stored under more_info. The input is const, so the caller
  // has to use the returned record to see the contents.
  EXPECT_EQ(PlaylistUtil::setContentsForPlaylist(withSongs)["more_info"]["contents"], "a,b");
  const Value noInfo = {{"id", "p"}, {"list", {{{"id", "a"}}}}};
  // Nothing is created when more_info is absent; the record comes back as it was.
  EXPECT_EQ(PlaylistUtil::setContentsForPlaylist(noInfo), noInfo);
  // One song without an id cancels the whole update. A partial "a" would name fewer songs than the
  // list holds, so the record is returned without contents.
  const Value missingId = {{"id", "p"}, {"list", {{{"id", "a"}}, {{"title", "t"}}}}, {"more_info", {{"x", 1}}}};
  EXPECT_EQ(PlaylistUtil::setContentsForPlaylist(missingId), missingId);
  EXPECT_EQ(PlaylistUtil::setContentsForPlaylist(Value("x")), Value::object());

  Value editable = {{"id", "p"}};
  PlaylistUtil::setSongs(Value{1, 2}, editable);
  EXPECT_EQ(editable["list"], (Value{1, 2}));
  // Clearing leaves an empty array under "list" and does not remove the key, so code that reads
  // the list afterwards still finds one.
  PlaylistUtil::clearSongsForPlaylist(editable);
  EXPECT_EQ(editable["list"], Value::array());
  Value notAPlaylist = Value::object();
  // An empty object is not taken for a playlist. Both the returned value and the argument are
  // compared, because the call edits its argument in place and must not add a list to it.
  EXPECT_EQ(PlaylistUtil::setSongs(Value{1}, notAPlaylist), Value::object());
  EXPECT_EQ(notAPlaylist, Value::object());
}

// Adds nothing to the shared fixture but a suite name. The badge depends on stored defaults and on
// the offline state, which a plain TEST would not set up.
class PlaylistBadges : public test::ContentWorldTest {};

TEST_F(PlaylistBadges, ForYouBadgeAndDate) {
  const Value fy = {{"id", "fy"}, {"more_info", {{"isFY", 1}, {"last_updated", "1704067200"}}}};
  const Value fyUndated = {{"id", "fy"}, {"more_info", {{"isFY", "true"}}}};
  const Value plain = {{"id", "p"}, {"more_info", {{"last_updated", "1704067200"}}}};
  EXPECT_TRUE(PlaylistUtil::shouldShowGreenBadge(fy));
  EXPECT_FALSE(PlaylistUtil::shouldShowGreenBadge(plain));
  // This stores the playlist's own stamp, 1704067200, as the last one seen. The order matters: the
  // badge check before this call expects true, and after it the same playlist is no longer newer
  // than the stored stamp, so the badge goes away.
  PlaylistUtil::updateForYouTimestamp(fy);
  EXPECT_DOUBLE_EQ(platform::UserDefaults::standard().number(PlaylistUtil::kUnconsumedDotTimestampKey), 1704067200.0);
  EXPECT_FALSE(PlaylistUtil::shouldShowGreenBadge(fy));
  // Without a stamp there is nothing to compare with the stored one, and the badge stays on.
  EXPECT_TRUE(PlaylistUtil::shouldShowGreenBadge(fyUndated));
  // Being offline hides a badge that was shown a moment ago for the same record. The state is
  // switched back so that the date checks run online.
  setOffline(true);
  EXPECT_FALSE(PlaylistUtil::shouldShowGreenBadge(fyUndated));
  setOffline(false);

  EXPECT_EQ(PlaylistUtil::getForYouUpdationDate(fy), "January 1, 2024");
  // A missing stamp reads as 0 seconds, which is the first day of 1970. A For You playlist
  // therefore gets a date even when it carries none, while a plain playlist with a valid stamp
  // gets an empty text.
  EXPECT_EQ(PlaylistUtil::getForYouUpdationDate(fyUndated), "January 1, 1970");
  // A stamp in the future reads as now (the World starts on 2026-01-01).
  const Value future = {{"more_info", {{"isFY", 1}, {"last_updated", 4102444800.0}}}};
  EXPECT_EQ(PlaylistUtil::getForYouUpdationDate(future), "January 1, 2026");
  EXPECT_EQ(PlaylistUtil::getForYouUpdationDate(plain), "");
}

class OwnerLines : public test::ContentWorldTest {};

TEST_F(OwnerLines, NamesPlaceholdersAndEditorialArt) {
  struct Case {
    const char* name;
    Value playlist;
    bool allowOwner;
    const char* line;
  };
  // Art from an editorial path gives the fixed name even over a real owner. Three things let the
  // owner through again: artist_hits or artist_selects in the file name, or the artist_playlist
  // flag. The placeholder "Unknown User" is treated as no owner.
  const std::vector<Case> cases = {
      {"first and last name", {{"more_info", {{"firstname", "Ann"}, {"lastname", "Lee"}}}}, false, "Ann Lee"},
      {"no owner", {{"id", "p"}}, false, ""},
      {"unknown user is never shown", {{"more_info", {{"name", "Unknown User"}}}}, false, ""},
      {"editorial art without owner", {{"image", "http://i/editorial/x.jpg"}}, false, "VekMelvo"},
      {"editorial art over an owner", {{"image", "http://i/editorial/x.jpg"}, {"more_info", {{"firstname", "Ann"}}}},
       false, "VekMelvo"},
      {"artist hits keep the owner", {{"image", "http://i/editorial/artist_hits-x.jpg"}, {"more_info", {{"firstname", "Ann"}}}},
       false, "Ann"},
      {"artist selects without owner", {{"image", "http://i/editorial/artist_selects-x.jpg"}}, false, ""},
      {"artist playlist", {{"image", "http://i/editorial/x.jpg"}, {"more_info", {{"firstname", "Ann"}, {"artist_playlist", "1"}}}},
       false, "Ann"},
      {"the user's own name", {{"more_info", {{"firstname", "Me"}}}}, false, ""},
      {"the user's own name allowed", {{"more_info", {{"firstname", "Me"}}}}, true, "Me"},
      {"not a record", "x", true, ""},
  };
  // The sign-in must come before the loop, since the owner's name is compared with this user's.
  // The two "Me" rows hold the same playlist and differ just in allowOwner, which turns the empty
  // line into "Me".
  setSignedInUser({{"firstname", "Me"}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MediaUtil_n::getPlaylistOwnerString(c.playlist, c.allowOwner), c.line);
  }
}

// ---- shows and episodes

class ShowRecords : public test::ContentWorldTest {};

TEST_F(ShowRecords, SeasonNumbersAndNames) {
  EXPECT_EQ(ShowUtil::getSeasonNumberForShow(Value{{"latest_season_sequence", 3}}), "3");
  EXPECT_EQ(ShowUtil::getSeasonNumberForShow(Value{{"latest_season_sequence", "4"}}), "4");
  // The two sources disagree so that the order shows. The first reader prefers
  // latest_season_sequence and gives 5; the second prefers season_number in more_info and gives 2.
  // Swapping one reader for the other changes the season shown.
  const Value both = {{"latest_season_sequence", 5}, {"more_info", {{"season_number", 2}}}};
  EXPECT_EQ(ShowUtil::getSeasonNumberForShow(both), "5");
  EXPECT_EQ(ShowUtil::getSeasonNumber(both), "2");
  EXPECT_EQ(ShowUtil::getSeasonNumber(Value{{"more_info", {{"latest_season_sequence", "6"}}}}), "6");
  EXPECT_EQ(ShowUtil::getSeasonNumberForShow(Value{{"show_details", {{"more_info", {{"season_number", "7"}}}}}}), "7");
  // Seasons count from 1, so a record that names none, or a value that is no record, reads as the
  // first season.
  EXPECT_EQ(ShowUtil::getSeasonNumberForShow(Value::object()), "1");
  EXPECT_EQ(ShowUtil::getSeasonNumber(Value("x")), "1");
  EXPECT_EQ(ShowUtil::getSeasonNameForSeason(Value{{"title", "Finale"}}), "Finale");
  EXPECT_EQ(ShowUtil::getSeasonNameForSeason(Value{{"latest_season_sequence", 2}}), "Season 2");
  // The season name has no such default: a value that is not a record gives an empty text and not
  // "Season 1".
  EXPECT_EQ(ShowUtil::getSeasonNameForSeason(Value("x")), "");
  // A declared number of seasons beats the length of the list, 4 against two entries. The list
  // length is used next, and 1 is the floor when neither is there.
  EXPECT_EQ(MediaUtil_n::getSeasonsCount(Value{{"latest_season_sequence", "4"}, {"seasons", {1, 2}}}), 4);
  EXPECT_EQ(MediaUtil_n::getSeasonsCount(Value{{"seasons", {1, 2}}}), 2);
  EXPECT_EQ(MediaUtil_n::getSeasonsCount(Value::object()), 1);
  EXPECT_EQ(ShowUtil::getSeasonCountForShow(Value::object()), 1);
}

TEST_F(ShowRecords, EpisodeNumbersAndSeasons) {
  struct Case {
    const char* name;
    Value episode;
    std::int32_t season;
    std::uint64_t number;
  };
  // A number in the meta text wins: "Season 2" beats season_number 9, and entity_pos 7 beats
  // episode_number "3". "Season finale" has no number, so the more_info inside show_detail
  // decides. Once show_detail is present, the outer more_info is not asked for the season, which
  // is why the third row gives 1 and not 4.
  const std::vector<Case> cases = {
      {"meta names the season", {{"show_detail", {{"meta", "Season 2"}, {"entity_pos", 7}}}, {"more_info", {{"season_number", 9}, {"episode_number", "3"}}}}, 2, 7},
      {"meta without a number", {{"show_detail", {{"meta", "Season finale"}, {"more_info", {{"season_number", "4"}, {"episode_number", "3"}}}}}}, 4, 3},
      {"show_detail without info", {{"show_detail", {{"meta", "Season finale"}}}, {"more_info", {{"season_number", "4"}}}}, 1, 0},
      {"season_no", {{"more_info", {{"season_no", 5}}}}, 5, 0},
      {"show_detail info first", {{"show_detail", {{"more_info", {{"season_number", 8}, {"episode_number", "11"}}}}}, {"more_info", {{"season_number", 1}}}}, 8, 11},
      {"episode_number must be text", {{"more_info", {{"episode_number", 4}}}}, 1, 0},
      {"nothing", {{"id", "e"}}, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EpisodeUtil::getSeasonNumberForEpisode(c.episode), c.season);
    // The season defaults to 1 but the episode number to 0, so callers can tell an unnumbered
    // episode from the first one.
    EXPECT_EQ(EpisodeUtil::getNumberForEpisode(c.episode), c.number);
  }
  // The flag puts a spaced en dash in front, ready to follow a title. The dash is written as its
  // UTF-8 bytes, and the space after \x93 also ends the hex escape. A value that is no record
  // gives no dash either.
  EXPECT_EQ(EpisodeUtil::getSeasonNameForEpisode(Value{{"id", "e"}}, true), " \xE2\x80\x93 Season 1");
  EXPECT_EQ(EpisodeUtil::getSeasonNameForEpisode(Value{{"more_info", {{"season_title", "Pilot"}}}}, false), "Pilot");
  EXPECT_EQ(EpisodeUtil::getSeasonNameForEpisode(Value("x"), true), "");
}

TEST_F(ShowRecords, ReadersArtistsMetaAndDates) {
  // The show's data is split between the top level and show_details. The id exists in both places
  // with different values, and "Co" is both a primary and a featured artist, to expose the lookup
  // order and the removal of duplicates.
  const Value show = {{"id", "s"},
                      {"image", "wide"},
                      {"show_details",
                       {{"id", "sd"},
                        {"title", "Pod"},
                        {"more_info",
                         {{"square_image", "sq"}, {"follower_count", "12"}, {"is_followed", 1},
                          {"numEpisodes", "10"}, {"total_episodes", 30}, {"sort_order", "desc"},
                          {"release_date", "2021-01-01"},
                          {"artistMap",
                           {{"primary_artists", {{{"name", "Host"}}, {{"name", "Co"}}}},
                            {"featured_artists", {{{"name", "Co"}}, {{"name", "Guest"}}}}}}}}}}};
  EXPECT_EQ(ShowUtil::getNameForShow(show), "Pod");
  EXPECT_EQ(ShowUtil::getIdForShow(show), "s");
  EXPECT_EQ(ShowUtil::getImageForShow(show, true), "sq");
  // A missing square image gives an empty text; the wide image is not handed out in its place.
  EXPECT_EQ(ShowUtil::getImageForShow(Value{{"image", "wide"}}, true), "");
  EXPECT_EQ(ShowUtil::getImageForShow(show, false), "wide");
  EXPECT_EQ(ShowUtil::getFollowerCountForShow(show), 12);
  EXPECT_TRUE(ShowUtil::isUserFollowingTheShow(show));
  EXPECT_EQ(ShowUtil::getNumberEpisodesInSeason(show), 10);
  EXPECT_EQ(ShowUtil::getNumberEpisodesInShow(show), 30);
  EXPECT_EQ(ShowUtil::getEpisodeSortOrder(show), "desc");
  // Primary artists come first and featured ones after them, and "Co" keeps its first position and
  // is not repeated.
  EXPECT_EQ(ShowUtil::getArtistsForShow(show), "Host, Co, Guest");
  EXPECT_EQ(ShowUtil::getMetaTextForShow(show), "Host, Co, Guest");
  // Without artists the line falls back to the season, and without a season number to "Season 1",
  // so a show record still gets some text.
  EXPECT_EQ(ShowUtil::getMetaTextForShow(Value{{"more_info", {{"season_number", 3}}}}), "Season 3");
  EXPECT_EQ(ShowUtil::getMetaTextForShow(Value{{"id", "s"}}), "Season 1");
  EXPECT_DOUBLE_EQ(ShowUtil::getReleaseDateForshow(show), 1609459200.0);
  // The calendar year: the last day of a year is not read as the next year's.
  EXPECT_DOUBLE_EQ(ShowUtil::getReleaseDateForshow(Value{{"more_info", {{"release_date", "2018-12-31"}}}}), 1546214400.0);
  // A date that cannot be read and a date that is missing both give -1. Zero would not do as the
  // marker, because it is a real moment, the start of 1970.
  EXPECT_DOUBLE_EQ(ShowUtil::getReleaseDateForshow(Value{{"more_info", {{"release_date", "not a date"}}}}), -1.0);
  EXPECT_DOUBLE_EQ(ShowUtil::getReleaseDateForshow(Value{{"id", "s"}}), -1.0);
  EXPECT_EQ(ShowUtil::getYearForShow(Value{{"year", "2019"}}), "2019");
  // With no year in the record the current year is used. It comes from the test world's clock,
  // which starts in 2026, and not from the machine running the test.
  EXPECT_EQ(ShowUtil::getYearForShow(Value::object()), "2026");
}

TEST_F(ShowRecords, EpisodeReadersAndMetaLines) {
  const Value episode = {{"type", "episode"}, {"id", "e"}, {"title", "Ep"}, {"image", "i"}, {"language", "hindi"},
                         {"release_date", "2024-03-05"}, {"play_count", "12"}, {"episode_count", "3"},
                         {"more_info", {{"duration", "3661"}, {"show_title", "Show"}, {"show_id", "s"},
                                        {"show_url", "https://m/show/s"}, {"description", "D"},
                                        {"encrypted_media_url", "enc"}, {"ad_breaks", "10,20,30"}, {"is_followed", "1"},
                                        {"artistMap", {{"artists", {{{"name", "Host"}}}}}}}}};
  // 3661 seconds are 3600 + 60 + 1, shown as one hour, one minute and one second. The next reader
  // returns the stored text unchanged, so the two must not be swapped where a number is expected.
  EXPECT_EQ(EpisodeUtil::getDuration(episode), "1:01:01");
  EXPECT_EQ(EpisodeUtil::getDurationForEpisode(episode), "3661");
  EXPECT_EQ(EpisodeUtil::getReleaseDateForEpisode(episode), "Mar 5, 2024");
  EXPECT_EQ(EpisodeUtil::getAdBreaksForEpisode(episode), (Value{"10", "20", "30"}));
  // Splitting an empty text must give no breaks at all, not a list holding one empty entry.
  EXPECT_EQ(EpisodeUtil::getAdBreaksForEpisode(Value{{"more_info", {{"ad_breaks", ""}}}}), Value::array());
  EXPECT_EQ(EpisodeUtil::getArtistsForEpisode(episode), "Host");
  EXPECT_EQ(EpisodeUtil::getPlayCount(episode), 12);
  EXPECT_EQ(EpisodeUtil::getEpisodeCountForHistory(episode), 3u);
  EXPECT_TRUE(EpisodeUtil::isEpisodeFollowed(episode));

  Value target = Value::object();
  // Builds a show out of the episode by taking show_id, show_title and show_url as the id, title
  // and link. The result is written into target under show_details.
  EpisodeUtil::setShowDetails(episode, target);
  const Value& details = target["show_details"];
  EXPECT_EQ(details["id"], "s");
  EXPECT_EQ(details["title"], "Show");
  EXPECT_EQ(details["type"], "show");
  EXPECT_EQ(details["perma_url"], "https://m/show/s");
  EXPECT_EQ(details["language"], "hindi");
  // Description, duration and media link belong to the single episode and would be wrong on the
  // show, so they are removed from the copied more_info. Other entries, such as show_title, stay.
  EXPECT_FALSE(details["more_info"].contains("description"));
  EXPECT_FALSE(details["more_info"].contains("duration"));
  EXPECT_FALSE(details["more_info"].contains("encrypted_media_url"));
  EXPECT_EQ(details["more_info"]["show_title"], "Show");
  Value other = Value::object();
  EpisodeUtil::setShowDetails(Value{{"type", "show"}, {"id", "x"}}, other);
  // A record that is not an episode is stored as it is, without the renaming and removal above.
  EXPECT_EQ(other["show_details"], (Value{{"type", "show"}, {"id", "x"}}));

  Value undated = episode;
  undated.erase("release_date");
  undated["more_info"]["release_date"] = "2024-03-05";  // the formatter reads more_info
  const Value empty = {{"type", "episode"}, {"id", "x"}};
  const Value formatted = MediaUtil_n::formatEpisodeMeta(Value{undated, empty});
  // The lines below index both entries, so a wrong size has to stop the test here.
  ASSERT_EQ(formatted.size(), 2u);
  EXPECT_EQ(formatted[0]["meta"], "Mar 5, 2024  \xC2\xB7  1:01:01");
  // With neither date nor duration the meta line is empty and the dot separator is left out too.
  EXPECT_EQ(formatted[1]["meta"], "");
  EXPECT_EQ(MediaUtil_n::formatEpisodeMeta(Value("x")), Value::array());
  // An entry that is not a record passes through unchanged, so the result keeps the length and
  // order of the input.
  EXPECT_EQ(MediaUtil_n::formatEpisodeMeta(Value{"not a record"}), (Value{"not a record"}));
}

TEST_F(ShowRecords, HeaderArt) {
  EXPECT_EQ(MediaUtil_n::getLogoForHeader(Value{{"more_info", {{"header_logo", "l"}}}}), "l");
  EXPECT_EQ(MediaUtil_n::getBackgroundForHeader(Value{{"type", "show"}, {"more_info", {{"header_image", "h"}}}}), "h");
  // A brand channel without a header_image uses its own image. The same record with the sub_type
  // "mood" gets no background, so the kind of channel decides.
  EXPECT_EQ(MediaUtil_n::getBackgroundForHeader(
                Value{{"type", "channel"}, {"sub_type", "brand"}, {"image", "http://i/b.jpg"}, {"more_info", {{"x", 1}}}}),
            "http://i/b.jpg");
  EXPECT_EQ(MediaUtil_n::getBackgroundForHeader(
                Value{{"type", "channel"}, {"sub_type", "mood"}, {"image", "http://i/b.jpg"}, {"more_info", {{"x", 1}}}}),
            "");
}

// ---- channels and radio stations

// Around New Year the week-based year differs from the calendar year: on 2025-12-29 the week
// of New Year already counts as 2026. A show without a year takes the calendar year of today,
// and release dates of those days read as their own year.
TEST(ShowYears, CalendarYearAtTheTurnOfTheYear) {
  platform::WorldSetup options;
  options.mode = platform::WorldMode::Deterministic;
  options.startWallTime = 1767009600.0;  // 2025-12-29T12:00:00Z, a Monday
  // The world has to exist before the readers run and live until the end of the test, because it
  // supplies the clock that "today" is read from. Its start time must therefore be set in the
  // options first.
  test::TestWorld tw(options);
  EXPECT_EQ(ShowUtil::getYearForShow(Value{{"id", "s"}}), "2025");
  // The result is midnight UTC at the start of the day, 43200 seconds before the noon start time
  // above.
  EXPECT_DOUBLE_EQ(ShowUtil::getReleaseDateForshow(Value{{"more_info", {{"release_date", "2025-12-29"}}}}),
                   1766966400.0);
}

TEST(Channels, TheTwoKindCodes) {
  struct Case {
    const char* name;
    Value channel;
    int pageKind;
    int listKind;
  };
  // The two functions agree on the known kinds and differ on the rest: for "festival" the page
  // code is 3, the same as for music_plus, while the list code is 0. A brand without more_info is
  // not recognised by either, and the names must match in lower case.
  const std::vector<Case> cases = {
      {"music_plus in both", {{"sub_type", "music_plus"}, {"more_info", {{"sub_type", "music_plus"}}}}, 3, 3},
      {"mood", {{"sub_type", "mood"}, {"more_info", {{"sub_type", "mood"}}}}, 1, 1},
      {"genre", {{"sub_type", "genre"}, {"more_info", {{"sub_type", "genre"}}}}, 2, 2},
      {"brand", {{"sub_type", "brand"}, {"more_info", {{"sub_type", "brand"}}}}, 1000, 1000},
      {"other text in both", {{"sub_type", "festival"}, {"more_info", {{"sub_type", "festival"}}}}, 3, 0},
      {"brand without more_info", {{"sub_type", "brand"}}, 3, 0},
      {"case matters", {{"sub_type", "Mood"}, {"more_info", {{"sub_type", "Mood"}}}}, 3, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ChannelUtil::getChannelTypeForChannel(c.channel), c.pageKind);
    EXPECT_EQ(MediaUtil_n::channelType(c.channel), c.listKind);
  }
  // The index relies on the brand row being fourth in the table, so a row added above it must move
  // this number too.
  EXPECT_TRUE(ChannelUtil::isBrandChannel(cases[3].channel));
}

TEST(Channels, Readers) {
  const Value channel = {{"id", 42}, {"title", 7}, {"language", ""}, {"perma_url", "u"}, {"tags", {{"top", 1}}},
                         {"more_info", {{"language", "tamil"}, {"badge", "  new "}, {"available", "true"},
                                        {"is_featured", 1}, {"is_followed", 1}, {"follower_count", "5"},
                                        {"can_start_radio", 1}, {"optional_text", "o"},
                                        {"editors_note", {{"title", "T"}, {"message", ""}}}}}};
  // A numeric id is turned into text, while the name reader just below hands back the number 7 as
  // it is stored. A caller that needs text for the name has to check the type.
  EXPECT_EQ(ChannelUtil::getIdForChannel(channel), "42");
  EXPECT_EQ(ChannelUtil::getNameForChannel(channel), 7);
  EXPECT_EQ(ChannelUtil::getLanguageForChannel(channel), "tamil");
  EXPECT_EQ(ChannelUtil::getPermaUrlForChannel(channel), "u");
  EXPECT_EQ(ChannelUtil::getRadioTagsForChannel(channel), Value::object());  // more_info has no tags
  // The top-level tags are read when the record has no more_info. If more_info exists, it alone is
  // asked, even when it has no tags.
  EXPECT_EQ(ChannelUtil::getRadioTagsForChannel(Value{{"tags", {{"top", 1}}}}), (Value{{"top", 1}}));
  // The badge is trimmed and put in capitals. The word "None" in the second record stands for no
  // badge and gives an empty text instead of being shown.
  EXPECT_EQ(ChannelUtil::getChannelBadge(channel), "NEW");
  EXPECT_EQ(ChannelUtil::getChannelBadge(Value{{"more_info", {{"badge", " None "}}}}), "");
  EXPECT_TRUE(ChannelUtil::isChannelAvailable(channel));
  EXPECT_FALSE(ChannelUtil::isChannelFeatured(channel));  // the page reader takes text only
  EXPECT_TRUE(MediaUtil_n::isChannelFeatured(channel));   // the list reader takes numbers too
  EXPECT_TRUE(ChannelUtil::isUserFollowingTheChannel(channel));
  EXPECT_EQ(ChannelUtil::getFollowerCountForChannel(channel), 5);
  // The number 1 is not accepted for this flag, unlike is_followed in the same record; the text
  // "true" in the next check is.
  EXPECT_FALSE(ChannelUtil::getChannelRadioSupport(channel));
  EXPECT_TRUE(ChannelUtil::getChannelRadioSupport(Value{{"more_info", {{"can_start_radio", "true"}}}}));
  EXPECT_EQ(ChannelUtil::getChannelOptionalText(channel), "o");
  // The button text has a default but the link has none, so a caller can get a label together with
  // an empty link.
  EXPECT_EQ(ChannelUtil::getChannelCallToActionText(channel), "Know More");
  EXPECT_EQ(ChannelUtil::getChannelCallToActionUrl(channel), "");
  EXPECT_EQ(ChannelUtil::getChannelCallToActionText(Value{{"more_info", {{"call_to_action", {{"label", "Go"}, {"url", "x"}}}}}}), "Go");
  // A note with a title but an empty message counts as no note at all.
  EXPECT_EQ(ChannelUtil::getEditorsNote(channel), Value::object());
  const Value page = {{"whats_hot", {1}}, {"top_songs", "x"}};
  // The "what's new" reader is fed by the key whats_hot. For the other two sections a value of the
  // wrong type and a missing key give the same empty array.
  EXPECT_EQ(ChannelUtil::getWhatsNewForChannel(page), (Value{1}));
  EXPECT_EQ(ChannelUtil::getTopSongsForChannel(page), Value::array());
  EXPECT_EQ(ChannelUtil::getTopShowsForChannel(page), Value::array());
}

TEST(RadioStations, ReadersWithTheirOwnOrders) {
  const Value station = {{"name", ""}, {"stationName", "Lo-fi"}, {"stationid", "st"}, {"query", "top"},
                         {"isAutoPlayRadio", "true"}, {"isMixedQueueRadio", {1}},
                         {"more_info", {{"query", "inner"}, {"featured_station_type", "artist"}, {"color", "#123456"},
                                        {"station_display_text", "Shown"}, {"description", "D"}}}};
  EXPECT_EQ(RadioUtil::getNameForRadioStation(station), "Lo-fi");
  EXPECT_EQ(RadioUtil::getIdForRadioStation(station), "st");
  // The query in more_info wins over the one at the top level, whereas an empty top-level name
  // falls back to stationName beside it.
  EXPECT_EQ(RadioUtil::getQueryForRadioStation(station), "inner");
  EXPECT_EQ(RadioUtil::getStationTypeForRadioStation(station), "artist");
  EXPECT_EQ(RadioUtil::getFeaturedStationTypeForRadioStation(station), "artist");
  EXPECT_EQ(RadioUtil::getColorForRadioStation(station), "#123456");
  EXPECT_EQ(RadioUtil::getDisplayTextForRadioStation(station), "Shown");
  EXPECT_EQ(RadioUtil::getDescriptionForRadioStation(station), "D");
  EXPECT_TRUE(RadioUtil::isAutoPlayRadio(station));
  EXPECT_FALSE(RadioUtil::isMixedQueueRadio(station));  // neither text nor number
  // Without featured_station_type the plain station_type is used.
  EXPECT_EQ(RadioUtil::getStationTypeForRadioStation(Value{{"station_type", "playlist"}}), "playlist");
}

// ---- section rows and users

TEST(SectionRows, Readers) {
  // The two readers look at different keys, type and source. A value that is not text, such as the
  // number 3, gives 0.
  EXPECT_EQ(MediaUtil_n::getLoadMoreType(Value{{"type", "album"}}), 11);
  EXPECT_EQ(MediaUtil_n::getLoadMoreSource(Value{{"source", "playlist"}}), 20);
  EXPECT_EQ(MediaUtil_n::getLoadMoreType(Value{{"type", 3}}), 0);
  // The preview is the first paragraph alone, with its HTML entities decoded; the second is
  // ignored.
  EXPECT_EQ(MediaUtil_n::getBioPreview(Value{{"bio", {{{"text", "A &amp; B"}}, {{"text", "second"}}}}}), "A & B");
  EXPECT_EQ(MediaUtil_n::getBioPreview(Value{{"bio", Value::array()}}), "");
  EXPECT_EQ(MediaUtil_n::getLyrics(Value{{"lyrics", "la"}}), "la");
  EXPECT_EQ(MediaUtil_n::getMoreString(Value{{"hasMore", "More"}}), "More");
  // The login name is returned for the email network and held back for these two sign-in networks,
  // although the record has a username each time.
  EXPECT_EQ(MediaUtil_n::getUserLogin(Value{{"username", "ann"}, {"network", "apple"}}), "");
  EXPECT_EQ(MediaUtil_n::getUserLogin(Value{{"username", "ann"}, {"network", "linkedfb"}}), "");
  EXPECT_EQ(MediaUtil_n::getUserLogin(Value{{"username", "ann"}, {"network", "email"}}), "ann");
  const Value tracking = {{"top_src", {{"screen_name", "home"}}}};
  // A record that already has top_src comes back unchanged, so the source that was set first is
  // not overwritten.
  EXPECT_EQ(MediaUtil_n::addTopSourceTo(tracking), tracking);
  EXPECT_EQ(MediaUtil_n::addTopSourceTo(Value("x")), Value::object());
}

}  // namespace
}  // namespace melvo

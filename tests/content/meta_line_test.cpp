// Module sections and the item readers of cells: ids, titles, image addresses, share
// addresses, and the meta line of every type by MetaStyle and ViewType.
#include <gtest/gtest.h>

#include <vector>

#include "content/module_sections.h"
#include "content_fixture.h"

namespace melvo {
namespace {

using platform::IndexPath;
const std::string M = "\xC2\xB7";  // the middle dot between joined texts
// Builds the expected text for lines made of parts: join("3 Songs", "Following") is the two texts
// with one blank on each side of the dot.
std::string join(const std::string& a, const std::string& b) { return a + " " + M + " " + b; }
// An en dash with its blanks, used between album and artists where other parts take the middle
// dot. It is a plain char pointer, so expectations wrap the text before it in std::string to make
// + concatenate.
const char* kDash = " \xE2\x80\x93 ";

TEST(Sections, ReadersGiveNeutralAnswersOutOfRange) {
  // Section 0 has every member the readers look for, section 1 is not a record at all, and section
  // 2 lacks title, contents and footer and has an empty feature. The text among the contents of
  // section 0 is there to test items that are not records.
  const Value viewData = Value::array({
      {{"title", "Top &amp; New"}, {"subtitle", "S"}, {"highlight", "H"}, {"footer", "F"},
       {"contents", {{{"id", "a"}}, "not a record", {{"id", "c"}}}},
       {"details", {{"d", 1}}}, {"headerAction", {{"h", 1}}}, {"isTransparent", "true"},
       {"feature", {{"id", "f"}}}, {"featured_text", "Featured!"},
       {"view_more", {{"page", 2}, {"title", "old"}}}},
      "a string section",
      {{"view_more", {{"page", 3}, {"title", "old"}}}, {"feature", Value::object()}},
  });
  EXPECT_EQ(MediaUtil_n::getSectionData(0, viewData)["title"], "Top &amp; New");
  EXPECT_EQ(MediaUtil_n::getSectionData(-1, viewData), Value::object());
  EXPECT_EQ(MediaUtil_n::getSectionData(3, viewData), Value::object());
  EXPECT_EQ(MediaUtil_n::getSectionData(1, viewData), Value::object());
  // Rows count every entry of the contents, including the one that is not a record, so "c" stays
  // at row 2. Row 1 then answers with an empty object and the rows behind it do not move up.
  EXPECT_EQ(MediaUtil_n::getItem(IndexPath::forRow(2, 0), viewData), (Value{{"id", "c"}}));
  EXPECT_EQ(MediaUtil_n::getItem(IndexPath::forRow(1, 0), viewData), Value::object());
  EXPECT_EQ(MediaUtil_n::getItem(IndexPath::forRow(3, 0), viewData), Value::object());
  EXPECT_EQ(MediaUtil_n::getItem(IndexPath::forRow(0, 1), viewData), Value::object());
  EXPECT_EQ(MediaUtil_n::getItem(IndexPath::forRow(-1, 0), viewData), Value::object());
  const Value section = viewData[0];
  // The contents come back unfiltered: the size is 3 because the text entry is counted too.
  EXPECT_EQ(MediaUtil_n::getContentsFrom(section).size(), 3u);
  EXPECT_EQ(MediaUtil_n::getItem(0, MediaUtil_n::getContentsFrom(section)), (Value{{"id", "a"}}));
  EXPECT_EQ(MediaUtil_n::getItem(-1, MediaUtil_n::getContentsFrom(section)), Value::object());
  EXPECT_EQ(MediaUtil_n::getDetailsFrom(section), (Value{{"d", 1}}));
  EXPECT_EQ(MediaUtil_n::getHeaderAction(section), (Value{{"h", 1}}));
  EXPECT_TRUE(MediaUtil_n::hasTransparentBg(section));
  EXPECT_FALSE(MediaUtil_n::hasTransparentBg(viewData[2]));
  // Header texts are decoded for display, so "&amp;" becomes "&". The raw section keeps the
  // encoded form, as the first check shows.
  EXPECT_EQ(MediaUtil_n::headerTitleFor(section), "Top & New");
  EXPECT_EQ(MediaUtil_n::headerSubtitleFor(section), "S");
  EXPECT_EQ(MediaUtil_n::headerHighlightFor(section), "H");
  EXPECT_EQ(MediaUtil_n::footerStringFor(section), "F");
  EXPECT_EQ(MediaUtil_n::footerStringFor(viewData[2]), "");

  EXPECT_TRUE(MediaUtil_n::hasFeature(section));
  // An empty feature object counts as no feature, so the check can't rest on the key being
  // present.
  EXPECT_FALSE(MediaUtil_n::hasFeature(viewData[2]));
  // The result is the stored feature plus two members: a mark that it is featured, and the
  // section's featured_text as its description.
  EXPECT_EQ(MediaUtil_n::getFeatureFrom(section), (Value{{"id", "f"}, {"isFeatured", true}, {"description", "Featured!"}}));
  EXPECT_EQ(MediaUtil_n::getFeatureFrom(viewData[2]), Value::object());
  // The section's title replaces the one stored in view_more and is handed on still encoded. When
  // the section has no title, as in the next check, the stored "old" is removed and not kept as a
  // fallback.
  EXPECT_EQ(MediaUtil_n::getMoreFrom(section), (Value{{"page", 2}, {"title", "Top &amp; New"}, {"view_more", true}}));
  EXPECT_EQ(MediaUtil_n::getMoreFrom(viewData[2]), (Value{{"page", 3}, {"view_more", true}}));
  EXPECT_EQ(section, viewData[0]);  // the section itself is not changed
}

// A section as its rows' tracking carries it: every member but its items, whatever their keys'
// order around "contents", with its position written over any it had.
TEST(Sections, ASectionForTrackingIsTheSectionWithoutItsItemsAtItsPosition) {
  struct Case {
    const char* name;
    Value section;
    long position;
    Value expected;
  };
  // Only "contents" is left out; nested members such as "zz_last" stay whole. A sec_pos of 9 is
  // overwritten by the position passed in, even when that is 0. Text or a list given as the
  // section contributes nothing, but the result is still an object with the position, so tracking
  // can rely on sec_pos.
  const Case cases[] = {
      {"members before and after its items",
       {{"a_first", 1}, {"contents", {{{"id", "a"}}}}, {"title", "Songs"}, {"zz_last", {{"nested", true}}}},
       2,
       {{"a_first", 1}, {"title", "Songs"}, {"zz_last", {{"nested", true}}}, {"sec_pos", 2}}},
      {"a position of its own", {{"sec_pos", 9}, {"source", "list"}}, 0, {{"sec_pos", 0}, {"source", "list"}}},
      {"only items", {{"contents", Value::array()}}, 1, {{"sec_pos", 1}}},
      {"an empty section", Value::object(), 3, {{"sec_pos", 3}}},
      {"not a section", Value("a string section"), 4, {{"sec_pos", 4}}},
      {"a list", Value::array({1, 2}), 5, {{"sec_pos", 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Value before = c.section;
    EXPECT_EQ(MediaUtil_n::sectionForTracking(c.section, c.position), c.expected);
    EXPECT_EQ(c.section, before);
  }
}

// Adds nothing to the shared fixture; it gives these tests a suite name of their own while they
// run with the fixture's set-up.
class ItemReaders : public test::ContentWorldTest {};

TEST_F(ItemReaders, ImageAddresses) {
  struct Case {
    const char* name;
    Value record;
    const char* url;
  };
  // The blank in this address shows how often it gets encoded when a playlist or station borrows
  // it: once gives "%20", twice would give "%2520".
  const Value track = {{"type", "song"}, {"image", "http://i/x y.jpg"}};
  // Encoding treats a percent sign as plain text, so an address that already holds "%20" comes out
  // with "%2520", while "?", "&", "=" and brackets pass through. An empty image counts as missing
  // and lets image_url step in. A playlist borrows its first track's image only with the isMixed
  // mark, and a mixed-queue station only when its station_type is "playlist". For a video, the
  // thumbnail in more_info wins over image. The accented letter is encoded byte by byte, as
  // "%C3%A9".
  const std::vector<Case> cases = {
      {"blank and existing escape", {{"type", "song"}, {"image", "http://i/a b%20c.jpg"}}, "http://i/a%20b%2520c.jpg"},
      {"query characters stay", {{"type", "song"}, {"image", "http://i/a.jpg?x=1&y=(2)"}}, "http://i/a.jpg?x=1&y=(2)"},
      {"image_url fallback", {{"type", "song"}, {"image", ""}, {"image_url", "http://i/u.jpg"}}, "http://i/u.jpg"},
      {"image_file_url fallback", {{"type", "song"}, {"image_file_url", "http://i/f.jpg"}}, "http://i/f.jpg"},
      {"graph version removed", {{"type", "user"}, {"image", "http://g/FB_DEFAULT_GRAPH_VERSION/1/p"}}, "http://g/1/p"},
      {"history mix takes its first track, encoded once", {{"type", "playlist"}, {"isMixed", "true"}, {"list", {track}}},
       "http://i/x%20y.jpg"},
      {"plain playlist without image", {{"type", "playlist"}, {"list", {track}}}, ""},
      {"mixed-queue station takes its first song",
       {{"type", "radio_station"}, {"station_type", "playlist"}, {"isMixedQueueRadio", true}, {"songs", {track}}},
       "http://i/x%20y.jpg"},
      {"other station without image",
       {{"type", "radio_station"}, {"station_type", "artist"}, {"isMixedQueueRadio", true}, {"songs", {track}}}, ""},
      {"video thumbnail wins", {{"type", "video"}, {"image", "http://i/v.jpg"}, {"more_info", {{"thumbnail_url", "http://i/t.jpg"}}}},
       "http://i/t.jpg"},
      {"accented", {{"type", "song"}, {"image", "http://i/\xC3\xA9.jpg"}}, "http://i/%C3%A9.jpg"},
      {"nothing", {{"type", "song"}}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MediaUtil_n::imageURLFor(c.record), c.url);
  }
}

TEST_F(ItemReaders, ShareAddressesGetAProperQuery) {
  const Value song = {{"type", "song"}, {"perma_url", "https://m.example/song/abc"}};
  EXPECT_EQ(MediaUtil_n::getPermaURL(song), "https://m.example/song/abc");
  // The medium and source pairs form a single referrer value, so their own "=" and "&" are
  // encoded; otherwise the server would read utm_source as a separate parameter.
  EXPECT_EQ(MediaUtil_n::getPermaUrlWithTracking(song, "share", "app"),
            "https://m.example/song/abc?referrer=utm_medium%3Dshare%26utm_source%3Dapp");
  const Value withQuery = {{"type", "song"}, {"perma_url", "https://m.example/s?lang=en#top"}};
  // An address that already has a query gets "&" in place of "?", and the fragment stays last. The
  // names passed in are encoded twice, first inside the pairs and then with the whole referrer:
  // the blank in "a b" becomes "%20" and then "%2520".
  EXPECT_EQ(MediaUtil_n::getPermaUrlWithTracking(withQuery, "a b", "x&y=z"),
            "https://m.example/s?lang=en&referrer=utm_medium%3Da%2520b%26utm_source%3Dx%2526y%253Dz#top");
  const Value artist = {{"type", "artist"}, {"urls", {{"albums", "https://m.example/artist/a/albums"}}}};
  // The artist has no perma_url, so the albums address under "urls" is used.
  EXPECT_EQ(MediaUtil_n::getPermaURL(artist), "https://m.example/artist/a/albums");
  // Without a share address the result is empty text, not a lone referrer query that a caller
  // might share.
  EXPECT_EQ(MediaUtil_n::getPermaUrlWithTracking(Value{{"type", "album"}, {"id", "a"}}, "share", "app"), "");
  EXPECT_EQ(MediaUtil_n::getPermaUrlWithTracking(Value::object(), "share", "app"), "");
}

class MetaLine : public test::ContentWorldTest {
 protected:
  // The line with `view` on top; every case also checks that a caller handing the code it read
  // gets the same line, whatever screen is on top by the time it asks.
  std::string meta(const Value& record, int style, int view = 0) {
    setViewType(view);
    std::string asked = MediaUtil_n::metaFor(record, style);
    // The screen on top now differs from `view` in every case: it is the album page, or the
    // library playlist list when `view` is itself the album page. A three-argument call that
    // looked at the screen would therefore give another line wherever the screen matters.
    setViewType(view != ViewType::AlbumPage ? ViewType::AlbumPage : ViewType::LibraryPlaylistList);
    EXPECT_EQ(MediaUtil_n::metaFor(record, style, view), asked) << "with the code " << view << " handed";
    // Puts the requested screen back, so that changing it for the check does not leak into what
    // the test does next.
    setViewType(view);
    return asked;
  }
};

TEST_F(MetaLine, SongsAndVideos) {
  const Value song = {{"type", "song"},
                      {"more_info", {{"album", "Salt"}, {"artistMap", {{"primary_artists", {{{"name", "Ann"}}}}}}}}};
  // Each member holds a different text, so the result shows which one a style read. The encoded
  // "&amp;" also shows that the text is decoded on the way.
  const Value withMeta = {{"type", "song"}, {"meta", "M &amp; N"}, {"header_desc", "H &amp; D"}, {"description", "Desc"}};
  const Value noAlbum = {{"type", "video"}, {"more_info", {{"artistMap", {{"primary_artists", {{{"name", "Ann"}}}}}}}}};
  struct Case {
    const char* name;
    Value record;
    int style;
    int view;
    std::string text;
  };
  // Style 0 reads only meta and style 10 only header_desc; both stay empty when it is missing,
  // even if album and artists are known. The list row joins album and artists, leaves out the
  // album on the album page, and falls back to the word "Song" when nothing is known. Style 33
  // takes the description before meta.
  const std::vector<Case> cases = {
      {"plain row reads only meta", song, 0, 0, ""},
      {"list row", song, 30, 0, std::string("Salt") + kDash + "Ann"},
      {"album page shows the artists", song, 30, 6, "Ann"},
      {"video without album", noAlbum, 20, 0, "Ann"},
      {"nothing known", Value{{"type", "song"}, {"id", "s"}}, 30, 0, "Song"},
      {"meta in a tile", withMeta, 20, 0, "M & N"},
      {"meta in a plain row", withMeta, 0, 0, "M & N"},
      {"meta in a condensed row", withMeta, 31, 0, "M & N"},
      {"meta in the player", withMeta, 32, 0, "M & N"},
      {"search row prefers the description", withMeta, 33, 0, "Desc"},
      {"header reads only header_desc", withMeta, 10, 0, "H & D"},
      {"header without header_desc", song, 10, 0, ""},
      {"subtitle", Value{{"type", "song"}, {"subtitle", "Sub &amp; B"}}, 30, 0, "Sub & B"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(meta(c.record, c.style, c.view), c.text);
  }
}

TEST_F(MetaLine, PartnerClipInThePlayer) {
  const Value song = {{"type", "song"},
                      {"more_info",
                       {{"album", "Salt"},
                        {"shortie", {{"media_url", "http://v/s.mp4"}}},
                        {"artistMap", {{"primary_artists", {{{"name", "Ann"}}}}}}}}};
  // The partner id is put into title case and followed by "Video" and the artists. Only the player
  // style (32) uses it; the list row (30) keeps album and artists for the same song.
  clip->extra = {{"partner_id", "acme studios"}};
  EXPECT_EQ(meta(song, 32), "Acme Studios Video - Ann");
  EXPECT_EQ(meta(song, 30), std::string("Salt") + kDash + "Ann");
  // Offline, the player drops the partner text and shows the ordinary line, although the clip
  // still carries its partner.
  setOffline(true);
  EXPECT_EQ(meta(song, 32), std::string("Salt") + kDash + "Ann");
  setOffline(false);
  // Back online, an empty partner id must also lead to the ordinary line; otherwise the text would
  // start with a bare "Video".
  clip->extra = {{"partner_id", ""}};
  EXPECT_EQ(meta(song, 32), std::string("Salt") + kDash + "Ann");
}

TEST_F(MetaLine, UnknownTypesAndNonRecords) {
  // Anything without a known type gives the lone middle dot in the list style, whether it is text,
  // an empty object or a record with only a title.
  EXPECT_EQ(meta(Value("x"), 30), M);
  EXPECT_EQ(meta(Value::object(), 0), M);
  EXPECT_EQ(meta(Value{{"title", "no type"}}, 30), M);
  EXPECT_EQ(meta(Value{{"title", "no type"}, {"meta", "m"}}, 0), "m");  // the plain style reads meta first
  EXPECT_EQ(meta(Value{{"type", "deeplink"}}, 20), "");  // a link tile has no display word
}

TEST_F(MetaLine, AlbumsShowsAndStations) {
  // Four possible sources hold four different texts, so each expectation below shows which one was
  // used for that screen.
  const Value album = {{"type", "album"},
                       {"artists", "Line"},
                       {"subtitle", "Sub"},
                       {"more_info", {{"music", "Mu"}, {"artistMap", {{"primary_artists", {{{"name", " Ann "}}}}}}}}};
  // The subtitle wins in the list row, so it has to go before the choice by screen can be seen.
  Value albumNoSubtitle = album;
  albumNoSubtitle.erase("subtitle");
  EXPECT_EQ(meta(album, 30), "Sub");
  // The artist's name is trimmed: " Ann " is shown as "Ann". Search takes the music text instead
  // and the library album list takes the artists text.
  EXPECT_EQ(meta(albumNoSubtitle, 30), "Ann");
  EXPECT_EQ(meta(albumNoSubtitle, 30, ViewType::Search), "Mu");
  EXPECT_EQ(meta(albumNoSubtitle, 30, ViewType::LibraryAlbumList), "Line");
  EXPECT_EQ(meta(Value{{"type", "album"}}, 30, ViewType::Search), "Album");

  const Value show = {{"type", "show"},
                      {"more_info", {{"artistMap", {{"primary_artists", {{{"name", "Host"}}}}}}}}};
  EXPECT_EQ(meta(show, 20), "Host");
  EXPECT_EQ(meta(Value{{"type", "show"}, {"id", "s"}}, 20), "Podcast");

  // This station name leads to the word "Radio" even though a language is known. Other stations
  // show their language with a capital, read from the record or else from its more_info.
  EXPECT_EQ(meta(Value{{"type", "radio_station"}, {"name", "@MelvoRadio"}, {"language", "hindi"}}, 20), "Radio");
  EXPECT_EQ(meta(Value{{"type", "radio_station"}, {"name", "Lo-fi"}, {"language", "hindi"}}, 20), "Hindi");
  EXPECT_EQ(meta(Value{{"type", "radio_station"}, {"name", "Lo-fi"}, {"more_info", {{"language", "tamil"}}}}, 20), "Tamil");
}

TEST_F(MetaLine, PlaylistsCountsAndOwners) {
  // Twelve entries with a video_count of 2 make "10 Songs": the list includes the videos, so they
  // are subtracted from its size.
  Value tracks = Value::array();
  for (int i = 0; i < 12; ++i) tracks.push_back({{"id", std::to_string(i)}});
  const Value counted = {{"type", "playlist"}, {"list", tracks}, {"more_info", {{"video_count", "2"}}}};
  // The copies add one member at a time, first the owner's first name and then a subtitle, so each
  // expectation below can be traced to the member that changed it.
  Value owned = counted;
  owned["more_info"]["firstname"] = "Zed";
  Value subtitled = owned;
  subtitled["subtitle"] = "Sub";
  const std::string counts = join("10 Songs", "2 Videos");

  EXPECT_EQ(meta(counted, 32), counts);                                   // player context: no owner
  EXPECT_EQ(meta(owned, 32), join("Zed", counts));
  EXPECT_EQ(meta(owned, 20, ViewType::AlbumPage), "Zed");                 // tiles elsewhere: the owner
  EXPECT_EQ(meta(counted, 20, ViewType::AlbumPage), "Playlist");
  EXPECT_EQ(meta(subtitled, 30, ViewType::LibraryPlaylistList), join("Zed", counts));  // subtitle ignored
  EXPECT_EQ(meta(subtitled, 20, ViewType::LibraryPlaylistList), counts);  // a tile: counts alone
  EXPECT_EQ(meta(subtitled, 30, ViewType::Home), "Sub");

  // The signed-in user has the same first name as the owner. The tile then treats the playlist as
  // the user's own and falls back to the type word.
  setSignedInUser({{"firstname", "Zed"}});
  EXPECT_EQ(meta(owned, 20, ViewType::AlbumPage), "Playlist");  // the user's own name is not shown
  // Signs the user out again so that the remaining checks do not depend on whose playlists these
  // are.
  setSignedInUser(Value::object());

  // The owner's name comes from the image address: "editorial" in the path marks a house playlist.
  // An "artist_hits" image under the same path is an exception and shows only the type word.
  const Value editorial = {{"type", "playlist"}, {"image", "http://i/editorial/top.jpg"}};
  EXPECT_EQ(meta(editorial, 30), "VekMelvo");
  const Value artistHits = {{"type", "playlist"}, {"image", "http://i/editorial/artist_hits-ann.jpg"}};
  EXPECT_EQ(meta(artistHits, 30), "Playlist");
  // A history mix shows no counts, although its list holds twelve tracks and the style is one that
  // counts.
  const Value historyMix = {{"type", "playlist"}, {"isMixed", "true"}, {"list", tracks}};
  EXPECT_EQ(meta(historyMix, 32), "Playlist");

  struct Count {
    int all;
    int videos;
    std::string text;
  };
  // Songs are the list size less the videos, and a part that comes to zero is left out: 4 entries
  // with 4 videos give only "4 Videos". With nothing to count the type word is shown, and a count
  // of one takes the singular.
  const std::vector<Count> lines = {{0, 0, "Playlist"}, {3, 0, "3 Songs"}, {1, 0, "1 Song"},
                                    {0, 2, "2 Videos"}, {4, 4, "4 Videos"}, {2, 5, "3 Videos"}};
  for (const auto& l : lines) {
    Value list = Value::array();
    for (int i = 0; i < l.all; ++i) list.push_back({{"id", "t"}});
    Value p = {{"type", "playlist"}, {"list", list}, {"more_info", {{"video_count", std::to_string(l.videos)}}}};
    EXPECT_EQ(meta(p, 32), l.text) << l.all << "/" << l.videos;
  }
}

TEST_F(MetaLine, FanCountsOfChartsUsersAndChannels) {
  // 12345 passes the chart threshold of 1000. The list row shortens it to 12.3K, while style 33
  // writes it in full with a comma. The 999 below falls short, so the type word is shown instead.
  const Value chart = {{"type", "chart"}, {"more_info", {{"fan_count", "12345"}}}};
  EXPECT_EQ(meta(chart, 30), "12.3K Fans");
  EXPECT_EQ(meta(chart, 33), "12,345 Fans");
  EXPECT_EQ(meta(Value{{"type", "chart"}, {"more_info", {{"fan_count", "999"}}}}, 30), "Chart");
  // Users have a threshold of 0, so a single follower already shows, in the singular. The count is
  // text here and a number for the channels below; both are read.
  EXPECT_EQ(meta(Value{{"type", "user"}, {"more_info", {{"follower_count", "1"}}}}, 30), "1 Follower");
  // 2000 is written in full but 20000 is shortened to "20K", without a decimal because it would be
  // zero.
  EXPECT_EQ(meta(Value{{"type", "channel"}, {"more_info", {{"follower_count", 2000}}}}, 20), "2,000 Followers");
  EXPECT_EQ(meta(Value{{"type", "channel"}, {"more_info", {{"follower_count", 20000}}}}, 20), "20K Followers");
}

TEST_F(MetaLine, MixesArtistsAndEpisodes) {
  // A mix with no text of its own gets this phrase and not its display word "Mix". A description,
  // or a subtitle inside more_info, replaces it.
  EXPECT_EQ(meta(Value{{"type", "mix"}, {"id", "m"}}, 20), "Just For You");
  EXPECT_EQ(meta(Value{{"type", "mix"}, {"description", "Desc"}}, 20), "Desc");
  EXPECT_EQ(meta(Value{{"type", "mix"}, {"more_info", {{"subtitle", "Inner"}}}}, 20), "Inner");

  // Search shows what the artist is known for: "starring" is turned into "Actor". Without such a
  // role the type word is used.
  EXPECT_EQ(meta(Value{{"type", "artist"}, {"extra", "starring"}}, 30, ViewType::Search), "Actor");
  EXPECT_EQ(meta(Value{{"type", "artist"}, {"id", "a"}}, 30, ViewType::Search), "Artist");
  EXPECT_EQ(meta(Value{{"type", "artist"}, {"song_count", "3"}, {"following", "true"}}, 30, ViewType::LibraryArtistList),
            join("3 Songs", "Following"));
  // A null song_count counts as missing, so "count" is read in its place. The library list above
  // adds "Following" after the songs when the record is marked so.
  EXPECT_EQ(meta(Value{{"type", "artist"}, {"song_count", nullptr}, {"count", 1}}, 30, ViewType::DownloadsList), "1 Song");
  EXPECT_EQ(meta(Value{{"type", "artist"}, {"fan_count", 150}}, 30), "150 Listeners");
  // The artist threshold is 100: 99 fans are too few, so the followers are tried next. When both
  // are at 99, the dominant type is shown with a capital.
  EXPECT_EQ(meta(Value{{"type", "artist"}, {"fan_count", 99}, {"follower_count", 500}}, 30), "500 Followers");
  EXPECT_EQ(meta(Value{{"type", "artist"}, {"fan_count", 99}, {"follower_count", 99}, {"dominantType", "singer"}}, 30),
            "Singer");
  EXPECT_EQ(meta(Value{{"type", "artist"}, {"role", "starring"}}, 30), "Actor");

  const Value episode = {{"type", "episode"},
                         {"release_date", "2024-03-05"},
                         {"more_info", {{"duration", "3661"}, {"show_title", "The Show"}}}};
  // 3661 seconds are one hour, one minute and one second, written "1:01:01" with the lower parts
  // padded to two digits. On the episode list the release date goes first.
  EXPECT_EQ(meta(episode, 30, ViewType::ShowEpisodeList), join("Mar 5, 2024", "1:01:01"));
  Value undated = episode;
  // With no date the line is the duration alone, with no middle dot left in front of it.
  undated.erase("release_date");
  EXPECT_EQ(meta(undated, 30, ViewType::ShowPage), "1:01:01");
  // Away from the show's own screens the show title is the useful part, so it replaces date and
  // length. With no title known, the type word remains.
  EXPECT_EQ(meta(episode, 30, ViewType::Home), "The Show");
  EXPECT_EQ(meta(Value{{"type", "episode"}, {"id", "e"}}, 30), "Episode");
}

}  // namespace
}  // namespace melvo

// Greying out: unavailability online, offline and with explicit content hidden; the reasons;
// the greyed cell ids; the in-library test; the downloaded test.
#include <gtest/gtest.h>

#include <vector>

#include "content/availability.h"
#include "content_fixture.h"

namespace melvo {
namespace {

// Checks how MediaUtil_n judges content records: whether they are greyed and why, and whether they
// count as in the library or downloaded. Records are built as plain values, mostly by this helper,
// which puts the rights under more_info and the extra fields at the top level beside type. The
// greying tests then switch the offline and explicit-content settings of the fixture and ask again
// about the same record. Those settings stay in force until changed, so the order of the calls
// inside a test matters.
Value withRights(const char* type, Value rights, Value extra = Value::object()) {
  Value r = {{"type", type}, {"id", "x"}, {"more_info", {{"rights", std::move(rights)}}}};
  // An extra with the key of an existing field replaces it.
  for (auto& [k, v] : extra.items()) r[k] = v;
  return r;
}

class Availability : public test::ContentWorldTest {};

TEST_F(Availability, GreyingByTypeRightsExplicitAndOffline) {
  const Value explicitSong = withRights("song", {{"code", 0}}, {{"explicit_content", "1"}});
  // Only differs from the record above in holding the number 1 instead of the text "1". The table
  // expects it not to be hidden, so the number does not mark a song as explicit.
  const Value explicitNumber = withRights("song", {{"code", 0}}, {{"explicit_content", 1}});
  // The flag is false and the code is 1, yet the table expects this song to be available in all
  // three states: having the key is what counts, not its value.
  const Value historySong = withRights("song", {{"code", 1}}, {{"isHistory", false}});
  struct Case {
    const char* name;
    Value record;
    // The three answers belong to three states: online with explicit content shown, online with it
    // hidden, and offline with it shown.
    bool online;
    bool explicitHidden;
    bool offline;
    // Read online with explicit content shown. Records that are not greyed also give
    // "Unavailable", so the reason alone does not tell whether a record is greyed.
    const char* reasonOnline;
  };
  // Albums, playlists, charts, mixes, artists, shows and unknown types ignore their rights
  // altogether. Songs, episodes and stations are greyed by a bad code; a video is not while
  // online, but is when offline unless it comes from history. A channel with more_info needs
  // "available", while a channel or station without more_info is left alone.
  const std::vector<Case> cases = {
      {"album with bad rights", withRights("album", {{"code", 2}}), false, false, false, "Unavailable"},
      {"playlist", withRights("playlist", {{"code", 2}}), false, false, false, "Unavailable"},
      {"chart", Value{{"type", "chart"}, {"more_info", {{"rights", {{"code", 1}}}}}}, false, false, false, "Unavailable"},
      {"mix", withRights("mix", {{"code", 1}}), false, false, false, "Unavailable"},
      {"artist", withRights("artist", {{"code", 1}}), false, false, false, "Unavailable"},
      {"show", withRights("show", {{"code", 1}}), false, false, false, "Unavailable"},
      {"unknown type", withRights("thing", {{"code", 1}}), false, false, false, "Unavailable"},
      {"song without more_info", Value{{"type", "song"}, {"id", "s"}}, false, false, true, "Unavailable"},
      {"song code text 0", withRights("song", {{"code", "0"}}), false, false, true, "Unavailable"},
      {"song rights without code", withRights("song", {{"reason", "Region"}}), true, true, true, "Region"},
      {"song code 1", withRights("song", {{"code", 1}}), true, true, true, "Unavailable"},
      {"explicit song", explicitSong, false, true, true, "Unavailable"},
      {"explicit as number", explicitNumber, false, false, true, "Unavailable"},
      {"song from history", historySong, false, false, false, "Unavailable"},
      {"episode code 2", withRights("episode", {{"code", 2}}), true, true, true, "Unavailable"},
      {"video with bad rights", withRights("video", {{"code", 2}}), false, false, true, "Unavailable"},
      {"video from history", withRights("video", {{"code", 2}}, {{"isHistory", true}}), false, false, false, "Unavailable"},
      {"channel without available", Value{{"type", "channel"}, {"more_info", {{"x", 1}}}}, true, true, true, "Unavailable"},
      {"channel available", Value{{"type", "channel"}, {"more_info", {{"available", "true"}}}}, false, false, false, "Unavailable"},
      {"channel without more_info", Value{{"type", "channel"}, {"id", "c"}}, false, false, false, "Unavailable"},
      {"station with code 1", withRights("radio_station", {{"code", 1}}), true, true, true, "Unavailable"},
      {"station without more_info", Value{{"type", "radio_station"}, {"id", "r"}}, false, false, false, "Unavailable"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both settings are put back for each record, because the previous round ends offline.
    setOffline(false);
    setExplicitHidden(false);
    EXPECT_EQ(MediaUtil_n::isUnavailable(c.record), c.online);
    EXPECT_EQ(MediaUtil_n::unavailableReason(c.record), c.reasonOnline);
    setExplicitHidden(true);
    EXPECT_EQ(MediaUtil_n::isUnavailable(c.record), c.explicitHidden);
    // Shown again before going offline, so the last answer depends on the connection alone.
    setExplicitHidden(false);
    setOffline(true);
    EXPECT_EQ(MediaUtil_n::isUnavailable(c.record), c.offline);
  }
  setOffline(false);
  // A record without a type, or a value that is no object at all, is never greyed here.
  EXPECT_FALSE(MediaUtil_n::isUnavailable(Value::object()));
  EXPECT_FALSE(MediaUtil_n::isUnavailable(Value("song")));
}

TEST_F(Availability, ReasonsInOrder) {
  // The text "true" marks a song as explicit just as "1" does.
  const Value explicitSong = withRights("song", {{"code", 0}}, {{"explicit_content", "true"}});
  EXPECT_EQ(MediaUtil_n::unavailableReason(explicitSong), "Unavailable");
  setExplicitHidden(true);
  EXPECT_EQ(MediaUtil_n::unavailableReason(explicitSong), "Explicit");
  // The record's own reason wins over "Explicit" although both apply.
  EXPECT_EQ(MediaUtil_n::unavailableReason(withRights("song", {{"code", 1}, {"reason", "Gone"}}, {{"explicit_content", "1"}})),
            "Gone");
  // Explicit content is shown again first, so that "Offline" is the only special reason left for
  // the same song.
  setExplicitHidden(false);
  setOffline(true);
  EXPECT_EQ(MediaUtil_n::unavailableReason(explicitSong), "Offline");
  // Offline, a history song stays playable but the offline video is greyed even when explicit
  // content is allowed.
  EXPECT_FALSE(MediaUtil_n::isUnavailable(withRights("song", {{"code", 0}}, {{"isHistory", 1}})));
  // The rights code is 0, so being offline is the only thing that greys this video.
  EXPECT_TRUE(MediaUtil_n::isUnavailable(withRights("video", {{"code", 0}})));
  // Still offline, yet a record without a type gets an empty reason and not "Offline".
  EXPECT_EQ(MediaUtil_n::unavailableReason(Value::object()), "");
}

TEST_F(Availability, RightsReaders) {
  EXPECT_EQ(MediaUtil_n::getRightsCode(withRights("song", {{"code", "0"}})), 0);
  // A missing code, rights that are no object and a record that is no object all read as 2, which
  // is not available. This is why a song with rights but no code is greyed, while code "0" as text
  // reads as 0.
  EXPECT_EQ(MediaUtil_n::getRightsCode(withRights("song", {{"reason", "x"}})), 2);
  EXPECT_EQ(MediaUtil_n::getRightsCode(Value{{"more_info", {{"rights", "x"}}}}), 2);
  EXPECT_EQ(MediaUtil_n::getRightsCode(Value("x")), 2);
  EXPECT_TRUE(MediaUtil_n::isAvailable(withRights("song", {{"code", 0}})));
  EXPECT_FALSE(MediaUtil_n::isAvailable(withRights("song", {{"code", 3}})));
  EXPECT_EQ(MediaUtil_n::getRights(withRights("song", {{"code", 1}})), (Value{{"code", 1}}));
  EXPECT_EQ(MediaUtil_n::getRights(Value{{"more_info", {{"rights", Value::object()}}}}), Value::object());
}

TEST_F(Availability, ReuseIds) {
  EXPECT_EQ(MediaUtil_n::unavailableReuseId("MC_Song"), "MC_SongUnavailable");
  // An empty id gets the prefix "Unknown", so the result is never the bare suffix.
  EXPECT_EQ(MediaUtil_n::unavailableReuseId(""), "UnknownUnavailable");
}

TEST_F(Availability, InLibraryByOwnershipAndThePagesFollowState) {
  // Ownership goes by id: "mine" is the user's playlist and "other" is not.
  playlists->owned = {"mine"};
  const Value own = {{"type", "playlist"}, {"id", "mine"}};
  const Value followed = {{"type", "playlist"}, {"id", "other"}};
  const Value album = {{"type", "album"}, {"id", "al"}};
  // Artists carry artistId where the other records have id.
  const Value artist = {{"type", "artist"}, {"artistId", "ar"}};
  using Kind = ParentScreenFacts::Kind;
  // The two flags stand for a followed page and for the user's own playlist page. Either one is
  // enough on a fitting kind of page, as the checks on the followed playlist show.
  const ParentScreenFacts followingPage{Kind::DetailPage, true, false};
  const ParentScreenFacts ownPlaylistPage{Kind::PlaylistPage, false, true};
  const ParentScreenFacts followingModule{Kind::ModuleScreen, true, false};
  const ParentScreenFacts list{Kind::SingleSourceList, true, false};
  const ParentScreenFacts other{Kind::Other, true, false};

  EXPECT_TRUE(MediaUtil_n::inLibrary(own));
  // An owned playlist counts on its own, whatever screen it is shown on.
  EXPECT_TRUE(MediaUtil_n::inLibrary(own, list));
  EXPECT_FALSE(MediaUtil_n::inLibrary(followed));
  EXPECT_TRUE(MediaUtil_n::inLibrary(followed, followingPage));
  EXPECT_TRUE(MediaUtil_n::inLibrary(followed, ownPlaylistPage));
  EXPECT_TRUE(MediaUtil_n::inLibrary(artist, followingModule));
  // The flags equal those of followingModule; only the kind of screen differs, and on a list they
  // say nothing about the single record.
  EXPECT_FALSE(MediaUtil_n::inLibrary(artist, list));
  EXPECT_FALSE(MediaUtil_n::inLibrary(artist, other));
  EXPECT_FALSE(MediaUtil_n::inLibrary(album, followingPage));  // albums are not followable
  EXPECT_FALSE(MediaUtil_n::inLibrary(Value::object(), followingPage));
}

TEST_F(Availability, DownloadedLists) {
  const Value cacheable = withRights("song", {{"code", 0}, {"cacheable", "true"}});
  const Value notCacheable = withRights("song", {{"code", 0}});
  const Value video = withRights("video", {{"code", 0}, {"cacheable", "true"}});
  // An empty list counts as downloaded, since no song in it is still to be fetched.
  EXPECT_TRUE(MediaUtil_n::songListDownloaded(Value::array()));
  EXPECT_FALSE(MediaUtil_n::songListDownloaded(Value{cacheable}));
  // Songs that may not be cached and videos are passed over, even a video marked cacheable, so
  // neither can keep a list from being complete.
  EXPECT_TRUE(MediaUtil_n::songListDownloaded(Value{notCacheable, video}));
  // Albums and playlists are judged by the songs in their "list": one cacheable song that is not
  // downloaded is enough for false.
  EXPECT_FALSE(MediaUtil_n::isDownloaded(Value{{"type", "album"}, {"list", {cacheable}}}));
  EXPECT_TRUE(MediaUtil_n::isDownloaded(Value{{"type", "playlist"}, {"list", {notCacheable}}}));
  // A mix without a list is treated like one with an empty list, whereas a single song has to be
  // downloaded itself.
  EXPECT_TRUE(MediaUtil_n::isDownloaded(Value{{"type", "mix"}}));
  EXPECT_FALSE(MediaUtil_n::isDownloaded(Value{{"type", "song"}}));
}

}  // namespace
}  // namespace melvo

// Tracking dictionaries, screen names, stream keys and the sanity pass, navigation events.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "analytics/navigation_events.h"
#include "analytics/ssid.h"
#include "analytics/tracking_dict.h"
#include "analytics/tracking_sanity.h"
#include "analytics_fixture.h"
#include "platform/device/device_info.h"
#include "platform/storage/configuration.h"
#include "service/app_data.h"
#include "service/app_data_state.h"
#include "service/device_identifier.h"
#include "service/settings.h"
#include "stand_in_screens.h"

namespace melvo::test {
namespace {

// Checks how tracking data is built, cleaned and stored, from screen names up to the event row.
// Several tests call the Util_n helpers directly and compare whole dictionaries, so a key too many
// fails as well as one missing. Others send an event and read back the last stored row, whose
// songid field holds the detail as JSON text. Two tests compare a direct way of writing the detail
// with a slower one put together from separate steps. The fixture's set-up must have run first,
// because the event tests rely on its store, its clock and the session it starts.
class TrackingTest : public AnalyticsTest {
 protected:
  // The base set-up goes first, since the calls after it use helpers and the clock that the base
  // fixture provides.
  void SetUp() override {
    AnalyticsTest::SetUp();
    quietStore();
    SSID::getSingleton().initSSID();
    // The time comes from the test world's clock, the same one that tests move on with advance, so
    // the session's last event time and the tests' steps share one time line.
    SSID::getSingleton().setLast_event_time(world().clock().now());
  }
  // The detail of the last stored event, parsed.
  Value lastDetail() {
    // Parsing runs with exceptions off, so text that is not JSON, such as "data_unknown", yields a
    // discarded value instead of throwing. No rows, or a last row without songid, yields null. In
    // both cases a comparison with an expected dictionary fails in the test rather than stopping
    // it.
    auto r = rows();
    if (r.empty() || !r.back().songid) return Value();
    return Value::parse(*r.back().songid, nullptr, false);
  }
};

// ---- screen names

TEST_F(TrackingTest, ScreenNamesOfEveryKind) {
  struct Case {
    StandInScreen screen;
    const char* name;
  };
  // Builds a screen, lets the given function set the few fields its case depends on, and returns
  // it. This keeps a case to one line of the table.
  auto with = [](ScreenKind kind, auto&& set, std::string title = {}) {
    StandInScreen s(kind, std::move(title));
    set(s);
    return s;
  };
  // For cases that need a title but no field changed.
  auto none = [](StandInScreen&) {};
  // Names come from fixed words, from numeric fields or from the title. Grid titles are trimmed,
  // lowercased and joined with underscores, so " Top Charts \n" gives "top_charts_list_screen".
  // The Other kind lowercases but keeps the space, giving "music languages_screen". An empty grid
  // title falls back to "unknown_screen", while a library list view without a word of its own,
  // 399, keeps the suffix and gives "_library_list_screen". A source of 100 puts "search_" in
  // front.
  const Case cases[] = {
      {StandInScreen(ScreenKind::Home), "home_screen_music"},
      {StandInScreen(ScreenKind::VideoPlayer), "player_screen"},
      {with(ScreenKind::Playlist, [](StandInScreen& s) { s.playlist = 1; }), "mix_screen"},
      {with(ScreenKind::Playlist, [](StandInScreen& s) { s.playlist = 2; }), "playlist_screen"},
      {StandInScreen(ScreenKind::Album), "album_screen"},
      {StandInScreen(ScreenKind::Show), "show_detail"},
      {StandInScreen(ScreenKind::Episode), "episode_screen"},
      {StandInScreen(ScreenKind::Search), "search_screen"},
      {StandInScreen(ScreenKind::Browse), "browse_screen"},
      {StandInScreen(ScreenKind::Song), "song_screen"},
      {StandInScreen(ScreenKind::Channel), "channel_screen"},
      {StandInScreen(ScreenKind::Artist, "Some Artist"), "artist_screen"},
      {with(ScreenKind::Modal, [](StandInScreen& s) { s.modal = 13; }), "vektune_dialog_screen"},
      {with(ScreenKind::Modal, [](StandInScreen& s) { s.modal = 14; }), "vektune_request_dialog_screen"},
      {with(ScreenKind::Modal, [](StandInScreen& s) { s.modal = 15; }), "vektune_ratecap_modal"},
      {with(ScreenKind::Modal, [](StandInScreen& s) { s.modal = 12; }), "player_modal_screen"},
      {with(ScreenKind::Modal, [](StandInScreen& s) { s.modal = 10; }), "modal_screen"},
      {StandInScreen(ScreenKind::MyLibrary), "library_screen"},
      {with(ScreenKind::MyLibraryList, [](StandInScreen& s) { s.view = 400; }), "songs_library_list_screen"},
      {with(ScreenKind::MyLibraryList, [](StandInScreen& s) { s.view = 404; }), "shows_library_list_screen"},
      {with(ScreenKind::MyLibraryList, [](StandInScreen& s) { s.view = 405; }), "download_library_screen"},
      {with(ScreenKind::MyLibraryList, [](StandInScreen& s) { s.view = 399; }), "_library_list_screen"},
      {StandInScreen(ScreenKind::AlbumGrid), "albums_list_screen"},
      {with(ScreenKind::AlbumGrid, [](StandInScreen& s) { s.source = 100; }), "search_albums_list_screen"},
      {with(ScreenKind::PlaylistGrid, [](StandInScreen& s) { s.source = 100; }, "Grid Title"),
       "search_playlists_list_screen"},
      {with(ScreenKind::ListTable, [](StandInScreen& s) { s.entity = 10; }), "songs_list_screen"},
      {with(ScreenKind::ListTable, [](StandInScreen& s) { s.entity = 10; s.source = 100; }),
       "search_songs_list_screen"},
      {with(ScreenKind::ListTable, [](StandInScreen& s) { s.entity = 41; }), "podcasts_list_screen"},
      {with(ScreenKind::Grid, none, "New Releases"), "new_releases_list_screen"},
      {with(ScreenKind::Grid, none, " Top Charts \n"), "top_charts_list_screen"},
      {with(ScreenKind::RadioHome, none, "Radio"), "radio_list_screen"},
      {with(ScreenKind::Grid, none, ""), "unknown_screen"},
      {with(ScreenKind::VekTunes, [](StandInScreen& s) { s.ownName = "vektunes_home"; }), "vektunes_home"},
      {with(ScreenKind::Other, none, "Music Languages"), "music languages_screen"},
      {StandInScreen(ScreenKind::Other), "unknown_screen"},
  };
  for (const Case& c : cases) EXPECT_EQ(Util_n::getScreenName(&c.screen), c.name);
  // No screen gives the same fallback name as an untitled one, so callers may pass null.
  EXPECT_EQ(Util_n::getScreenName(nullptr), "unknown_screen");
}

TEST_F(TrackingTest, ViewTypeLoginTypeAndScreenIdWords) {
  // The mapping is not one to one: 1 and 2 share "home". Codes without a word, here 8 and 5000,
  // give an empty text and not "unknown", unlike the login types below.
  const std::pair<int, const char*> views[] = {{1, "home"}, {2, "home"}, {3, "player"}, {8, ""}, {9, "chart"},
                                               {103, "radio"}, {408, "fanqrcodes"}, {701, "history"},
                                               {1401, "user"}, {5000, ""}};
  for (auto [code, word] : views) EXPECT_EQ(Util_n::getViewTypeStr(code), word) << code;
  // 0 and the out-of-range 6 both give "unknown", so the word does not tell an unset type from an
  // unlisted one.
  const std::pair<int, const char*> logins[] = {{0, "unknown"}, {1, "email"}, {2, "phone"}, {3, "fb"},
                                                {4, "vek"},     {5, "apple"}, {6, "unknown"}};
  for (auto [code, word] : logins) EXPECT_EQ(Util_n::getLoginTypeString(code), word) << code;

  // The id is read from inside top_src and has to be text. The number 9 is not converted, and an
  // id at the top level of the dictionary is not looked at; both give an empty text.
  Value withId = {{"top_src", {{"screen_page_id", "al9"}}}};
  Value numeric = {{"top_src", {{"screen_page_id", 9}}}};
  Value flat = {{"screen_page_id", "al9"}};
  EXPECT_EQ(Util_n::getScreenId(&withId), "al9");
  EXPECT_EQ(Util_n::getScreenId(&numeric), "");
  EXPECT_EQ(Util_n::getScreenId(&flat), "");
  EXPECT_EQ(Util_n::getScreenId(nullptr), "");
}

// ---- sources

TEST_F(TrackingTest, EntityPositionsBySectionLayout) {
  // One combination of section layout, zero-based item position and featured flag, with the
  // position text expected in bot_src.
  struct Case {
    int sectionType;  // 0: no section
    Value entityPos;  // null: none
    bool featured;
    const char* expected;  // nullptr: no entity_pos
  };
  // Positions are zero-based going in and one-based coming out. Types 1100 and 3110 fit a grid of
  // two rows filled column by column, written row.column: position 4 gives 4 % 2 + 1 = 1 and 4 / 2
  // + 1 = 3, so "1.3". Type 4000 fits three rows: 4 gives 4 % 3 + 1 = 2 and 4 / 3 + 1 = 2, so
  // "2.2". Type 100, or no section, gives the plain position plus one. "featured" stands in when
  // there is no position; a real position wins over the flag.
  const Case cases[] = {
      {1100, 1, false, "2.1"}, {1100, 4, false, "1.3"}, {1100, 0, false, "1.1"}, {1100, 2, false, "1.2"},
      {3110, "5", false, "2.3"}, {4000, 4, false, "2.2"}, {4000, 2, false, "3.1"}, {100, 0, false, "1"},
      {0, 6, false, "7"},       {100, nullptr, true, "featured"}, {100, nullptr, false, nullptr},
      {100, 3, true, "4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entityPos.dump() + " in " + std::to_string(c.sectionType));
    Value section = c.sectionType ? Value{{"type", c.sectionType}} : Value();
    Value entity = {{"type", "song"}, {"id", "so1"}, {"title", "Tune"}, {"isFeatured", c.featured}};
    // The key is left out altogether when the case has no position, so the test covers an absent
    // entity_pos and not one holding null.
    if (!c.entityPos.is_null()) entity["entity_pos"] = c.entityPos;
    Value out = Util_n::appendBottomSourceToDict(nullptr, c.sectionType ? &section : nullptr, &entity, nullptr);
    const Value& bot = out["bot_src"];
    if (c.expected) {
      // The lookup's default is an empty text, so a missing position shows up as a mismatch with
      // the expected text.
      EXPECT_EQ(bot.value("entity_pos", ""), c.expected);
    } else {
      EXPECT_FALSE(bot.contains("entity_pos"));
    }
  }
}

// A source holds the section's keys, the item's and the screen's name together, whichever
// of the section and the item is given.
TEST_F(TrackingTest, ASourceHoldsTheSectionTheItemAndTheScreen) {
  // Both positions are zero-based: sec_pos 2 becomes "3", and entity_pos 3 in this two-row layout
  // becomes 3 % 2 + 1 = 2 and 3 / 2 + 1 = 2, so "2.2".
  const Value section = {{"type", 1100}, {"title", "Trending"}, {"sec_pos", 2}, {"sec_id", "m7"}};
  const Value entity = {{"type", "song"}, {"id", "so1"}, {"title", "Tune"}, {"entity_pos", 3}};
  const Value sectionKeys = {{"sec_type", "SS_Basic_Double"}, {"sec_title", "Trending"}, {"sec_pos", "3"},
                             {"sec_id", "m7"}};
  const Value itemKeys = {{"entity_type", "song"}, {"entity_name", "Tune"}, {"entity_id", "so1"},
                          {"entity_pos", "2.2"}};
  struct Case {
    const Value* section;
    const Value* entity;
    Value expected;
  };
  Value both = sectionKeys;
  both.update(itemKeys);
  // Without the section its layout is unknown, so the same item position 3 is written as the plain
  // "4".
  Value itemWithoutLayout = itemKeys;
  itemWithoutLayout["entity_pos"] = "4";
  const Case cases[] = {
      {&section, &entity, both},
      {&section, nullptr, sectionKeys},
      {nullptr, &entity, itemWithoutLayout},
      {nullptr, nullptr, Value::object()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected.dump());
    // The table's entries are const, so the screen name is added to a copy. It is expected in each
    // combination, even when neither section nor item is given.
    Value expected = c.expected;
    expected["screen_name"] = "search_screen";
    const Value out = Util_n::appendBottomSourceToDict(nullptr, c.section, c.entity, nullptr, "search_screen");
    // The whole result is compared, which also shows that no top_src or mid_src appears beside the
    // bottom source.
    EXPECT_EQ(out, (Value{{"bot_src", expected}}));
  }
}

TEST_F(TrackingTest, SectionInfoAndSecPosStamping) {
  Value section = {{"type", 1100}, {"title", "Trending"}, {"sec_pos", 0}, {"sec_id", "m7"}, {"sec_name", "trend"}};
  EXPECT_EQ(Util_n::fillSectionInfo(&section), (Value{{"sec_type", "SS_Basic_Double"},
                                                      {"sec_title", "Trending"},
                                                      {"sec_pos", "1"},
                                                      {"sec_id", "m7"},
                                                      {"sec_name", "trend"}}));
  // A position given as text is counted up like a number, "4" becoming "5".
  section["sec_pos"] = "4";
  EXPECT_EQ(Util_n::fillSectionInfo(&section)["sec_pos"], "5");
  // A negative position drops the key instead of producing "0".
  section["sec_pos"] = -1;
  EXPECT_FALSE(Util_n::fillSectionInfo(&section).contains("sec_pos"));
  // A section that is not a dictionary yields an empty dictionary, not null, so callers can add
  // keys to the result.
  Value list = Value::array({1});
  EXPECT_EQ(Util_n::fillSectionInfo(&list), Value::object());
}

TEST_F(TrackingTest, TrackingTypeWords) {
  struct Case {
    Value item;
    const char* word;
  };
  // playlist_kind decides between "mix" and "playlist", and a chart counts as a playlist. An item
  // without a type of its own can take it from show_details, but of the two nested types here
  // "show" has a word and "season" gives an empty text.
  const Case cases[] = {
      {{{"type", "song"}}, "song"},
      {{{"type", "playlist"}, {"playlist_kind", 1}}, "mix"},
      {{{"type", "playlist"}, {"playlist_kind", 2}}, "playlist"},
      {{{"type", "chart"}}, "playlist"},
      {{{"show_details", {{"type", "show"}}}}, "show"},
      {{{"show_details", {{"type", "season"}}}}, ""},
      {{{"type", "radio_station"}}, "radio"},
      {{{"type", "nonsense"}}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Util_n::getmediaTypeForTracking(&c.item), c.word) << c.item.dump();
  // An item without a known type keeps its own entity_type.
  Value button = {{"entity_type", "button"}, {"entity_id", "b1"}};
  EXPECT_EQ(Util_n::fillEntityInfo(&button), (Value{{"entity_type", "button"}, {"entity_id", "b1"}}));
}

TEST_F(TrackingTest, SourcesOnScreensAndPages) {
  StandInScreen home(ScreenKind::Home);
  StandInScreen artist(ScreenKind::Artist);
  artist.details = {{"id", "ar1"}, {"type", "artist"}};

  // Nothing but a parent still gives a source with the screen name.
  Value top = Util_n::appendTopSourceToDict(nullptr, nullptr, nullptr, &home);
  EXPECT_EQ(top, (Value{{"top_src", {{"screen_name", "home_screen_music"}}}}));
  // On an artist page the top and mid sources carry the page id; so does the bottom one.
  Value onArtist = Util_n::appendTopSourceToDict(nullptr, nullptr, nullptr, &artist);
  EXPECT_EQ(onArtist["top_src"]["screen_page_id"], "ar1");
  // Building on the earlier result shows that sources add up: mid_src is written beside the
  // top_src already there.
  Value mid = Util_n::appendMidSourceToDict(&onArtist, nullptr, nullptr, &artist);
  EXPECT_EQ(mid["mid_src"], (Value{{"screen_name", "artist_screen"}, {"screen_page_id", "ar1"}}));
  EXPECT_EQ(mid["top_src"], onArtist["top_src"]);  // the other sources stay
  Value bot = Util_n::appendBottomSourceToDict(nullptr, nullptr, nullptr, &artist);
  EXPECT_EQ(bot["bot_src"]["screen_page_id"], "ar1");
  // An album page is a detail page: only the bottom source takes the page id.
  StandInScreen album(ScreenKind::Album);
  // On an album page the item on show is the page itself. A maintainer who unifies the three
  // builders has to keep this difference from the artist page, where top, mid and bottom sources
  // all carry the id.
  album.details = {{"id", "al5"}};
  EXPECT_FALSE(Util_n::appendTopSourceToDict(nullptr, nullptr, nullptr, &album)["top_src"].contains("screen_page_id"));
  EXPECT_EQ(Util_n::appendBottomSourceToDict(nullptr, nullptr, nullptr, &album)["bot_src"]["screen_page_id"], "al5");

  // A given screen text replaces the parent's name.
  Value search = Util_n::appendBottomSourceToDict(nullptr, nullptr, nullptr, &home, "search_screen");
  EXPECT_EQ(search["bot_src"]["screen_name"], "search_screen");

  // An existing source is replaced, not merged; the argument is not changed.
  Value given = {{"top_src", {{"entity_id", "old"}, {"sec_id", "old"}}}, {"keep", 1}};
  const Value before = given;
  Value item = {{"type", "album"}, {"id", "al2"}, {"title", "Album"}};
  Value replaced = Util_n::appendTopSourceToDict(&given, nullptr, &item, &home);
  EXPECT_EQ(given, before);
  EXPECT_EQ(replaced["keep"], 1);
  EXPECT_EQ(replaced["top_src"], (Value{{"entity_type", "album"},
                                        {"entity_name", "Album"},
                                        {"entity_id", "al2"},
                                        {"screen_name", "home_screen_music"}}));
  // So is a bottom source; the other members stay.
  Value withBottom = given;
  withBottom["bot_src"] = {{"entity_id", "old"}};
  Value bottomReplaced = Util_n::appendBottomSourceToDict(&withBottom, nullptr, &item, &home);
  EXPECT_EQ(bottomReplaced["keep"], 1);
  EXPECT_EQ(bottomReplaced["top_src"], given["top_src"]);
  EXPECT_EQ(bottomReplaced["bot_src"]["entity_id"], "al2");
  // sec_id still exists in this dictionary's top_src, so its absence here shows that nothing leaks
  // from the top source into the bottom one.
  EXPECT_FALSE(bottomReplaced["bot_src"].contains("sec_id"));
}

TEST_F(TrackingTest, BrandChannelsSongsAndOptionIds) {
  // Branding marks a top source that exists and does not create one, so an empty dictionary comes
  // back empty.
  Value empty = Value::object();
  EXPECT_EQ(Util_n::appendBrandBarToTopSrc(&empty), Value::object());
  Value dict = {{"top_src", {{"screen_name", "channel_screen"}}}};
  Value branded = Util_n::appendBrandBarToTopSrc(&dict);
  EXPECT_TRUE(Util_n::isBrandChannelContent(&branded));
  // The mark is set on the returned copy; the dictionary passed in stays unbranded.
  EXPECT_FALSE(Util_n::isBrandChannelContent(&dict));

  Value tracking = {{"top_src", {{"screen_name", "a"}}}, {"bot_src", {{"entity_id", "b"}}}, {"mid_src", Value::object()},
                    {"other", 1}};
  // Covers three outcomes in one list: a plain song gets the sources, a song without an id is left
  // out, and a song with its own top_src has it overwritten.
  Value songs = Value::array({{{"id", "s1"}}, {{"title", "no id"}}, {{"id", "s3"}, {"top_src", "replaced"}}});
  Value prepared = Util_n::prepareSongs(&songs, &tracking);
  // An assertion that ends the test, since the loop would pass without checking anything if the
  // list came back empty.
  ASSERT_EQ(prepared.size(), 2u);
  for (const Value& song : prepared) {
    EXPECT_EQ(song["top_src"], tracking["top_src"]);
    EXPECT_EQ(song["bot_src"], tracking["bot_src"]);
    // The tracking's mid_src is empty and "other" is not a source; neither is copied to the songs.
    EXPECT_FALSE(song.contains("mid_src"));
    EXPECT_FALSE(song.contains("other"));
  }
  // With empty tracking the list comes back as it was, and the song without an id stays in.
  // Dropping songs is therefore part of adding tracking, not a filter to rely on.
  Value none = Value::object();
  EXPECT_EQ(Util_n::prepareSongs(&songs, &none), songs);

  // Option ids are trimmed at both ends, lowercased and have each inner space turned into an
  // underscore. Runs of spaces are not collapsed, so two spaces give two underscores.
  EXPECT_EQ(Util_n::createOptionId("\n  Play Next  \n"), "play_next");
  EXPECT_EQ(Util_n::createOptionId("Add  to Queue"), "add__to_queue");
  EXPECT_EQ(Util_n::createOptionId("Share"), "share");
  Value name = " New Name";
  // Unlike an option id, an entity id made from a name is not trimmed: the leading space becomes
  // the leading underscore.
  EXPECT_EQ(Util_n::getEntityIDFromEntityName(&name), "_new_name");
  // The cast picks the form that takes a Value pointer; a null one gives an empty text.
  EXPECT_EQ(Util_n::createOptionId(static_cast<const Value*>(nullptr)), "");
}

// ---- stream keys and the sanity pass

TEST_F(TrackingTest, StreamKeys) {
  Value item = {{"type", "song"}, {"id", "so1"}, {"title", "Tune"}};
  Value untyped = {{"id", "x1"}, {"title", "Thing"}};
  Value tracking = {{"bot_src", {{"entity_id", "so1"}}}};
  Value withStream = Util_n::appendStreamingInfoToDict(&tracking, &item);
  EXPECT_EQ(withStream["bot_src"], (Value{{"entity_id", "so1"},
                                          {"stream_entity_type", "song"},
                                          {"stream_entity_name", "Tune"},
                                          {"stream_entity_id", "so1"}}));
  // With no dictionary given, a bot_src is still made, but an item without a type gets no
  // stream_entity_type key, not even an empty one.
  EXPECT_FALSE(Util_n::appendStreamingInfoToDict(nullptr, &untyped)["bot_src"].contains("stream_entity_type"));
  EXPECT_EQ(Util_n::appendStreamingInfoToDict(&tracking, nullptr), tracking);

  // In place, the same dictionary as the copying form gives, whatever the dictionary and item
  // (the item lying inside the dictionary, or being it, included).
  struct Case {
    const char* what;
    Value dict;
    std::optional<Value> item;  // nothing: no item; "self": the dictionary itself
  };
  const Case cases[] = {
      {"bot_src kept and added to", tracking, item},
      {"no dictionary", Value(), item},
      {"a bot_src that is not a dictionary", {{"bot_src", "x"}, {"a", 1}}, item},
      {"an untyped item", tracking, untyped},
      {"no item", tracking, std::nullopt},
      {"an item that is not a dictionary", tracking, Value("song")},
      {"the dictionary as its own item", {{"type", "album"}, {"id", "al1"}, {"title", "LP"}}, Value("self")},
      {"an item inside the dictionary", {{"item", item}, {"bot_src", {{"k", 1}}}}, Value("inside")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Value inPlace = c.dict;
    // The pointer has to lead into inPlace itself for "self" and "inside". Then the item being
    // read is part of the dictionary being changed, which is the situation where an in-place form
    // could differ from one that works on a copy.
    const Value* of = !c.item ? nullptr : *c.item == "self" ? &inPlace : *c.item == "inside" ? &inPlace["item"] : &*c.item;
    // The same choice made against the untouched original, so the expected value does not depend
    // on the in-place call.
    const Value* copyOf = !c.item ? nullptr : *c.item == "self" ? &c.dict : *c.item == "inside" ? &c.dict["item"] : &*c.item;
    const Value expected = Util_n::appendStreamingInfoToDict(&c.dict, copyOf);
    Util_n::appendStreamingInfo(inPlace, of);
    EXPECT_EQ(inPlace, expected);
  }

  Value station = {{"stationId", "st1"}, {"stationName", "Hits"}, {"stationType", 3}};
  // This name differs from the function used above by a small "i" in "info" and reads the station
  // keys instead. stationType is not carried over, so no stream_entity_type appears.
  Value radio = Util_n::appendStreaminginfoToDict(nullptr, &station);
  EXPECT_EQ(radio["bot_src"], (Value{{"stream_entity_id", "st1"}, {"stream_entity_name", "Hits"}}));

  // Taking out and removing follow different rules. The type holds the number 5, so extraction
  // skips it as not being text, while removal erases all three keys whatever they hold and leaves
  // an empty bot_src.
  Value mixed = {{"bot_src", {{"stream_entity_id", "a"}, {"stream_entity_name", "b"}, {"stream_entity_type", 5}}}};
  EXPECT_EQ(Util_n::extractStreamingDictFromBottomSrc(&mixed),
            (Value{{"stream_entity_id", "a"}, {"stream_entity_name", "b"}}));
  EXPECT_EQ(Util_n::removeStreamingInfoFromBottomSrc(&mixed), (Value{{"bot_src", Value::object()}}));
  // Removal does not create a bot_src where there was none.
  Value noBot = {{"top_src", {{"a", 1}}}};
  EXPECT_EQ(Util_n::removeStreamingInfoFromBottomSrc(&noBot), noBot);
  EXPECT_EQ(Util_n::createStreamingInfoForItem(&item),
            (Value{{"stream_entity_type", "song"}, {"stream_entity_name", "Tune"}, {"stream_entity_id", "so1"}}));
}

TEST_F(TrackingTest, SanityPassKeepsTwentyKeysPerSource) {
  Value dict = {
      {"top_src", {{"screen_name", "home"}, {"sec_name", "x"}, {"isBrandChannel", true}}},
      {"mid_src", {{"sec_name", "only"}}},
      {"bot_src", "a text"},
      {"player_state", {{"shuffle_status", true}, {"anything", "kept"}}},
      {"vekEvent", true},
  };
  // mid_src is replaced by a source with all the allowed keys plus two that are not allowed. A
  // size of 20 afterwards proves both that no allowed key is lost and that neither extra gets
  // through.
  Value allowed = Value::object();
  for (const char* key : tracking_keys::kAllowedSourceKeys) allowed[key] = std::string("v_") + key;
  allowed["stream_entity_pos"] = "dropped";
  allowed["unknown"] = "dropped";
  dict["mid_src"] = allowed;
  Value clean = Util_n::runSanityOnTrackingParams(&dict);
  EXPECT_EQ(clean["top_src"], (Value{{"screen_name", "home"}}));
  EXPECT_EQ(clean["mid_src"].size(), 20u);
  EXPECT_FALSE(clean["mid_src"].contains("stream_entity_pos"));
  // Filtering applies to sources that are dictionaries. A source holding text, and members that
  // are not sources such as player_state, pass through unchanged. The marker vekEvent also
  // survives this pass and is taken out later, when the detail is written.
  EXPECT_EQ(clean["bot_src"], "a text");
  EXPECT_EQ(clean["player_state"], dict["player_state"]);
  EXPECT_EQ(clean["vekEvent"], true);

  // A source that loses its last key stays as an empty dictionary; it is not removed.
  Value onlySecName = {{"bot_src", {{"sec_name", "x"}}}};
  EXPECT_EQ(Util_n::runSanityOnTrackingParams(&onlySecName), (Value{{"bot_src", Value::object()}}));
  Value notDict = "x";
  EXPECT_EQ(Util_n::runSanityOnTrackingParams(&notDict), Value::object());

  // The check passes only for a vcode that is text and not empty; the number 5 is refused, not
  // converted.
  Value tune = {{"vcode", "v1"}};
  Value emptyTune = {{"vcode", ""}};
  Value numberTune = {{"vcode", 5}};
  EXPECT_TRUE(Util_n::runSanityOnVekTuneParams(&tune));
  EXPECT_FALSE(Util_n::runSanityOnVekTuneParams(&emptyTune));
  EXPECT_FALSE(Util_n::runSanityOnVekTuneParams(&numberTune));
}

TEST_F(TrackingTest, CarrierAnalyticsForm) {
  // Has to be set before the call, because the expected app_key is this setting's value.
  platform::Configuration::current().set(Util_n::kVekAnalyticsAppKeySetting, "123456789");
  Value params = {{"top_src", {{"a", 1}}},
                  {"mid_src", {{"a", 1}}},
                  {"songid", "s"},
                  {"vekEvent", true},
                  {"darkMode", "on"},
                  {"cat_id", "c"},
                  {"bot_src", {{"entity_id", "e"}, {"sec_id", "s"}, {"screen_page_id", "p"}, {"screen_name", "n"}}},
                  {"player_state", {{"x", 1}}}};
  // The carrier form drops the top and mid sources and several top-level keys, strips bot_src down
  // to its screen name here, keeps player_state, and adds the device and app keys.
  Value out = Util_n::modifyParamsForVEKAnalytics(&params);
  EXPECT_EQ(out, (Value{{"bot_src", {{"screen_name", "n"}}},
                        {"player_state", {{"x", 1}}},
                        {"device_id", DeviceIDManager::getSingleton().getIdentifierToken()},
                        {"ctx", "iOS"},
                        {"vek_id", ""},
                        {"vek_analytics_v", "0.9.18"},
                        {"app_v", AppData::getAppVersion()},
                        {"app_key", "123456789"}}));
}

// ---- the structured event call

TEST_F(TrackingTest, StructuredEventsStoreTheCleanedDictionary) {
  // An empty event name stores nothing, even with a filled dictionary.
  Util_n::trackPageView("", Value{{"a", 1}});
  EXPECT_TRUE(rows().empty());

  // The marker is taken out after the check for an empty dictionary, so a dictionary with nothing
  // else is stored as "{}". A null dictionary gives "data_unknown" instead, and the two must stay
  // distinct.
  Value only = {{"vekEvent", true}};
  Util_n::trackPageView("iphone:marker;", &only);
  EXPECT_EQ(rows().back().songid, "{}");

  Util_n::trackPageView("iphone:none;", nullptr);
  EXPECT_EQ(rows().back().songid, "data_unknown");

  Value dict = {{"bot_src", {{"entity_id", "x"}, {"sec_name", "gone"}}}, {"vekEvent", true}, {"cache", "0"}};
  Util_n::trackPageView("iphone:click;", &dict);
  EXPECT_EQ(lastDetail(), (Value{{"bot_src", {{"entity_id", "x"}}}, {"cache", "0"}}));

  // A value JSON cannot carry (text that is not UTF-8): the event is kept without detail.
  world().advance(1);
  Value bad = {{"bot_src", {{"entity_id", std::string("\xff", 1)}}}};
  Util_n::trackPageView("iphone:click;", &bad);
  EXPECT_EQ(rows().back().event, "iphone:click;");
  EXPECT_EQ(rows().back().songid, "data_unknown");
}

// The detail sent is the sanity pass's dictionary without the marker, written as JSON, for every
// shape of dictionary: sources that are dictionaries, empty, texts or absent, allowed keys with
// any value (null, nested, empty), other keys beside them, markers JSON can or cannot carry.
TEST_F(TrackingTest, DetailIsTheSanityPassWithoutTheMarker) {
  // Works out the expected detail the long way: clean a copy, take out the marker, write the rest.
  // trackingDetail has to give the same text, or nothing in the same cases.
  const auto expected = [](const Value* dict) -> std::optional<std::string> {
    Value cleaned = Util_n::runSanityOnTrackingParams(dict);
    // Tested while the marker is still in place. An empty dictionary therefore gives no detail,
    // but one holding only the marker gives "{}".
    if (cleaned.empty()) return std::nullopt;
    bool writable = true;
    if (auto marker = cleaned.find("vekEvent"); marker != cleaned.end()) {
      // The marker is tried on its own before it is erased. One that JSON cannot carry costs the
      // event its whole detail, although the marker would not have been part of it: with a bad
      // marker and cache "0" the result is nothing.
      writable = !Util::convertDictToString(&*marker).empty();
      cleaned.erase(marker);
    }
    std::string text = writable ? Util::convertDictToString(cleaned) : std::string();
    if (text.empty()) return std::nullopt;
    return text;
  };
  Value everyAllowed = Value::object();
  for (const char* key : tracking_keys::kAllowedSourceKeys) everyAllowed[key] = std::string("v_") + key;
  everyAllowed["stream_entity_pos"] = 3;
  everyAllowed["sec_name"] = "dropped";
  const std::string notUtf8("\xff", 1);
  // 1 << 20 is 1,048,576 characters, long enough to exercise large texts with a bad byte or
  // characters to escape at the very end.
  const std::string megabyte(1 << 20, 'm');
  // What matters for a bad byte is where it sits. Under sec_name it is filtered out before
  // writing, so the sec_id beside it is still sent; under entity_id or outside the sources it
  // stops the detail. "Top_src" and "top_src " with a trailing space are not source names, so
  // their sec_name is kept.
  const Value dicts[] = {
      nullptr,
      "text",
      Value::array({1, 2}),
      Value::object(),
      {{"vekEvent", true}},
      {{"vekEvent", notUtf8}},
      {{"vekEvent", notUtf8}, {"cache", "0"}},
      {{"vekEvent", Value::object()}, {"a", 1}},
      {{"a", 1}, {"b", Value::array({"x", nullptr})}, {"c", {{"d", 2.5}}}},
      {{"top_src", everyAllowed}, {"mid_src", everyAllowed}, {"bot_src", everyAllowed}},
      {{"top_src", {{"screen_name", "home"}, {"sec_name", "x"}, {"isBrandChannel", true}}},
       {"mid_src", {{"sec_name", "only"}}},
       {"bot_src", "a text"},
       {"player_state", {{"shuffle_status", true}, {"anything", "kept"}}},
       {"vekEvent", true}},
      {{"top_src", Value::object()}, {"mid_src", Value::array({{{"sec_id", 1}}})}, {"bot_src", nullptr}},
      {{"bot_src", {{"entity_id", nullptr}, {"context", {{"deep", {{"x", 1}}}}}, {"extraInfo", ""}}}},
      {{"bot_src", {{"entity_id", notUtf8}}}, {"cache", "0"}},
      {{"bot_src", {{"sec_name", notUtf8}, {"sec_id", "s"}}}},
      {{"bot_src", {{"sec_id", "s"}}}, {"other", notUtf8}},
      {{"Top_src", {{"sec_name", "kept as it is not a source"}}}, {"top_src ", {{"sec_name", "also"}}}},
      {{"a", std::numeric_limits<double>::quiet_NaN()}},
      {{"bot_src", {{"sec_pos", std::numeric_limits<double>::infinity()}}}},
      {{"top_src", {{"entity_name", megabyte}, {"sec_name", "x"}, {"entity_id", "al1"}}},
       {"bot_src", {{"entity_name", megabyte + "\xc3\xa9 \"quoted\""}, {"entity_pos", "2"}}},
       {"vekEvent", true}},
      {{"bot_src", {{"entity_name", megabyte + notUtf8}}}},
  };
  for (const Value& dict : dicts) {
    // Bad bytes are replaced here, since a plain dump would throw on them, and the cut at 300
    // characters keeps the megabyte cases readable.
    SCOPED_TRACE(dict.dump(-1, ' ', false, Value::error_handler_t::replace).substr(0, 300));
    const auto detail = Util_n::trackingDetail(&dict);
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both megabyte texts in full on
    // failure.
    EXPECT_TRUE(detail == expected(&dict)) << (detail ? detail->substr(0, 300) : "none");
  }
  EXPECT_EQ(Util_n::trackingDetail(nullptr), std::nullopt);
}

// A page's view event written straight from its item and screen is the event of the dictionary
// built for it (bottom source, position taken out, marker set), for items and screens of every
// shape: texts to escape, texts that are not UTF-8, fallback keys, positions, no screen at all.
TEST_F(TrackingTest, EntityViewDetailIsTheBuiltDictionarysDetail) {
  // The reference route: build the dictionary, take the position out, set the marker, write the
  // detail. As the marker makes the dictionary non-empty, a missing detail here means that some
  // text could not be written.
  const auto built = [](const Value* entity, const TrackedScreen* parent) {
    Value tracking = Util_n::appendBottomSourceToDict(nullptr, nullptr, entity, parent);
    if (auto bottom = tracking.find("bot_src"); bottom != tracking.end() && bottom->is_object()) {
      bottom->erase("entity_pos");
    }
    tracking["vekEvent"] = true;
    return Util_n::trackingDetail(&tracking);
  };
  const std::string notUtf8("\xff", 1);
  // The fourth entry is used by index further down, so new entries belong after it. "cut" ends
  // inside a three-byte character and is as unwritable as a lone \xff.
  const Value entities[] = {
      nullptr,
      "text",
      Value::object(),
      {{"type", "album"}, {"id", "al1"}, {"title", "Plain Title"}},
      {{"type", "album"}, {"id", "al1"}, {"title", "Quote \" back \\ slash / tab \t nl \n bell \x07 del \x7f"}},
      {{"type", "album"}, {"id", "al\xc3\xa9"}, {"title", "Caf\xc3\xa9 \xe2\x99\xab \xf0\x9f\x8e\xb5"}},
      {{"type", "album"}, {"id", "al1"}, {"title", "bad " + notUtf8 + " title"}},
      {{"type", "album"}, {"id", notUtf8}, {"title", "bad " + notUtf8}},
      {{"type", "album"}, {"id", "al1"}, {"title", "cut \xe2\x99"}},
      {{"type", "song"}, {"entity_id", "e1"}, {"entity_name", "Named"}, {"entity_pos", 3}},
      {{"entity_type", "button"}, {"entity_id", "b1"}, {"isFeatured", true}},
      {{"type", "nothing known"}, {"name", ""}},
      {{"type", "playlist"}, {"playlist_kind", 1}, {"id", "p1"}, {"title", ""}},
      {{"show_details", {{"type", "show"}}}, {"id", "sh1"}},
  };
  StandInScreen album(ScreenKind::Album);
  album.details = {{"id", "al1"}};
  StandInScreen oddAlbum(ScreenKind::Album);
  oddAlbum.details = {{"id", "odd \"id\""}};
  StandInScreen noIdAlbum(ScreenKind::Album);
  StandInScreen home(ScreenKind::Home);
  StandInScreen named(ScreenKind::VekTunes);
  named.ownName = "own \\ name";
  StandInScreen badName(ScreenKind::VekTunes);
  badName.ownName = notUtf8;
  StandInScreen nameless(ScreenKind::VekTunes);
  const TrackedScreen* screens[] = {nullptr, &album, &oddAlbum, &noIdAlbum, &home, &named, &badName, &nameless};
  for (const Value& entity : entities) {
    for (const TrackedScreen* screen : screens) {
      SCOPED_TRACE(entity.dump(-1, ' ', false, Value::error_handler_t::replace) + " on " +
                   (screen ? Util_n::getScreenName(screen) : std::string("no screen")));
      EXPECT_EQ(Util_n::entityViewDetail(&entity, screen), built(&entity, screen));
    }
  }
  // The event recorded is the one the dictionary records.
  world().advance(1);
  // The dictionary is written out by hand, without entity_pos and without the marker, so the
  // recorded event is checked against something other than the builder.
  Value tracking = Value{{"bot_src", {{"entity_id", "al1"}, {"entity_name", "Plain Title"}, {"entity_type", "album"},
                                      {"screen_name", "album_screen"}, {"screen_page_id", "al1"}}}};
  Util_n::trackEntityView("iphone:view;", &entities[3], &album);
  EXPECT_EQ(rows().back().event, "iphone:view;");
  EXPECT_EQ(lastDetail(), tracking);
  // Counting rows before and after shows that an empty event name stores nothing here either.
  const auto stored = rows().size();
  Util_n::trackEntityView("", &entities[3], &album);
  EXPECT_EQ(rows().size(), stored);

  // The page's own record as the item, on a detail page and on another screen.
  for (StandInScreen* screen : {&album, &oddAlbum, &noIdAlbum, &home}) {
    for (const Value& entity : entities) {
      // Copies the entity into the screen, and the call below passes that copy's address. Item and
      // page details are then one object, which the separate values above do not cover. The ids
      // the screens were given earlier are overwritten.
      screen->details = entity;
      SCOPED_TRACE(entity.dump(-1, ' ', false, Value::error_handler_t::replace) + " is the page of " +
                   Util_n::getScreenName(screen));
      EXPECT_EQ(Util_n::entityViewDetail(&screen->details, screen), built(&screen->details, screen));
    }
  }
}

// ---- navigation and launch

TEST_F(TrackingTest, NavigationButtonEvents) {
  StandInScreen album(ScreenKind::Album);
  album.details = {{"id", "al7"}};
  struct Case {
    void (*send)(const TrackedScreen*);
    const char* name;
    const char* id;
  };
  // The ids are fixed spellings, not derived from the names: "cancel_to_Homescreen" keeps its
  // capital H, which createOptionId would have lowered.
  const Case cases[] = {{Util_n::sendBackButtonEvent, "Back Button", "back_button"},
                        {Util_n::sendBackToRootEvent, "Back Button Homescreen", "back_button_homescreen"},
                        {Util_n::sendDismissToRootEvent, "Cancel to Homescreen", "cancel_to_Homescreen"}};
  for (const Case& c : cases) {
    world().advance(1);
    c.send(&album);
    auto r = rows();
    EXPECT_EQ(r.back().event, "iphone:click;");
    EXPECT_EQ(lastDetail(), (Value{{"bot_src",
                                    {{"entity_type", "button"},
                                     {"entity_name", c.name},
                                     {"entity_id", c.id},
                                     {"screen_name", "album_screen"},
                                     {"screen_page_id", "al7"}}}}));
  }
  world().advance(1);
  // Without a screen the event is still sent, under the fallback screen name.
  Util_n::sendBackButtonEvent(nullptr);
  EXPECT_EQ(lastDetail()["bot_src"]["screen_name"], "unknown_screen");
}

TEST_F(TrackingTest, LaunchParameters) {
  // The launch parameters are read from these shared objects, so the test sets each flag it
  // expects. The two dark mode values differ so that mixing them up would fail.
  Settings::singleton().setIsDarkMode(false);
  Settings::singleton().setIsAutoDarkMode(true);
  Settings::singleton().setIsLyricsEnabled(true);
  UserData::singleton().setLoggedIn(false);
  Value p = Util_n::getAppLaunchParams();
  // The modes come out as the texts "on" and "off", while logged_in and lyrics_enabled stay
  // booleans. network_type is asked for at run time.
  EXPECT_EQ(p, (Value{{"darkMode", "off"},
                      {"autoDarkMode", "on"},
                      {"device_model", "iPhone"},
                      {"manufacturer", "apple"},
                      {"os_version", "14.2"},
                      {"ctx", "iOS"},
                      {"network_type", AppDataState::getCarrierNameForNetwork()},
                      {"logged_in", false},
                      {"lyrics_enabled", true}}));
  // The launch event carries the nine keys and no marker.
  p["vekEvent"] = true;
  Util_n::trackPageView(Util_n::kAppLaunchEvent, &p);
  Value detail = lastDetail();
  // Nine is the number of keys in the dictionary above, so a new launch parameter means changing
  // both places.
  EXPECT_EQ(detail.size(), 9u);
  EXPECT_FALSE(detail.contains("vekEvent"));
}

}  // namespace
}  // namespace melvo::test

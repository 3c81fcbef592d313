// History entries: filling from each kind of content, ids, texts, stored forms, keep-listening
// cards, station dictionaries and the collage.
#include <chrono>

#include "foundation/ciphers.h"
#include "melvo/localservice/local_service.h"
#include "platform/graphics/image_registry.h"
#include "platform/ui/image_view.h"
#include "playback/history_object.h"
#include "playback_fixture.h"
#include "support/fake_image_loader.h"

namespace melvo::test {
namespace {

using HistoryObjectTest = PlaybackTest;

// The ids and names do not all come from the same place: a show joins its id and season, so "sh1"
// with season "2" becomes "sh1_2", and an artist is named by "name" where an album has "title".
TEST_F(HistoryObjectTest, FillingFromEachKindOfContent) {
  struct Case {
    int type;
    Value content;
    const char* entryId;
    const char* name;
    const char* cardType;
  };
  const std::vector<Case> cases = {
      {HistoryEntryType::Album, {{"id", "al1"}, {"title", "Tides"}, {"type", "album"}}, "al1", "Tides", "album"},
      {HistoryEntryType::Playlist, {{"id", "pl1"}, {"title", "Road"}, {"type", "playlist"}}, "pl1", "Road", "playlist"},
      {HistoryEntryType::Mix, {{"id", "mx1"}, {"title", "Mixy"}, {"type", "mix"}}, "mx1", "Mixy", "mix"},
      {HistoryEntryType::Show, {{"id", "sh1"}, {"title", "Talk"}, {"type", "show"}, {"more_info", {{"season_number", "2"}}}},
       "sh1_2", "Talk", "show"},
      {HistoryEntryType::Artist, {{"id", "ar1"}, {"name", "Ada"}, {"type", "artist"}}, "ar1", "Ada", "artist"},
      {HistoryEntryType::Song, song("s1"), "s1", "Title s1", "song"},
      {HistoryEntryType::Video, song("v1", "Ada", "video"), "v1", "Title v1", "video"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cardType);
    // This is the player's shared entry, so it still carries the values of the row before. Each
    // kind has to overwrite them and not merely fill what is empty.
    auto entry = HistoryObject::getPlayerHistoryObject();
    entry->setHistoryObject(&c.content, c.type);
    EXPECT_EQ(entry->type, c.type);
    EXPECT_EQ(entry->entryId, c.entryId);
    EXPECT_EQ(entry->name, c.name);
    EXPECT_TRUE(entry->songs.is_null());
    // No save is called here: setHistoryObject itself writes the entry to disk. The stored entryId
    // is compared with the row's, which also rules out a copy left by an earlier row.
    const auto saved = Util::loadDataFromDisk(HistoryObject::kPlayerDataFile, HistoryObject::kQueueHistoryKey);
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->value("entryId", ""), c.entryId);
    const auto card = entry->getKeepListenData();
    EXPECT_EQ(card.data.value("type", ""), c.cardType);
    EXPECT_EQ(card.data.value("isHistory", false), true);
  }
  // The show card's id is the show id alone.
  auto entry = HistoryObject::getPlayerHistoryObject();
  // The entry's own id would be "sh9_3" here, but a card has to open the show, so its "id" drops
  // the season again.
  const Value show{{"id", "sh9"}, {"title", "T"}, {"type", "show"}, {"more_info", {{"season_number", "3"}}}};
  entry->setHistoryObject(&show, HistoryEntryType::Show);
  EXPECT_EQ(entry->getKeepListenData().data.value("id", ""), "sh9");
}

// A null pointer and an empty object are different inputs. Null updates the type and the time,
// keeps the earlier name and writes nothing to disk; an empty station object counts as content and
// is saved.
TEST_F(HistoryObjectTest, MissingContentSetsTypeAndTimeOnly) {
  auto entry = HistoryObject::getPlayerHistoryObject();
  entry->name = "Earlier";
  world().advance(5.0);
  entry->setHistoryObject(nullptr, HistoryEntryType::Album);
  EXPECT_EQ(entry->type, HistoryEntryType::Album);
  EXPECT_EQ(entry->name, "Earlier");
  EXPECT_GT(entry->timestamp, 0);
  // Has to come before the Radio call below, which writes the same key.
  EXPECT_FALSE(Util::loadDataFromDisk(HistoryObject::kPlayerDataFile, HistoryObject::kQueueHistoryKey).has_value());
  const Value station = Value::object();
  entry->setHistoryObject(&station, HistoryEntryType::Radio);
  EXPECT_TRUE(Util::loadDataFromDisk(HistoryObject::kPlayerDataFile, HistoryObject::kQueueHistoryKey).has_value());
}

// A Queue entry reads its songs from the player, not from the value passed in, which is just the
// id. The queue therefore has to be filled before setHistoryObject is called.
TEST_F(HistoryObjectTest, MixedQueueTakesTheQueueAndNamesItAMix) {
  Value many = Value::array();
  // 1500 songs go past the limit of 1000 that an entry keeps, and i % 7 gives seven artists, more
  // than the three that are named.
  for (int i = 0; i < 1500; ++i) many.push_back(song("m" + std::to_string(i), "Artist " + std::to_string(i % 7)));
  player().addToQueue(many);
  auto entry = HistoryObject::make();
  const Value id("entry-1");
  entry->setHistoryObject(&id, HistoryEntryType::Queue);
  EXPECT_EQ(entry->entryId, "entry-1");
  // The count follows the shortened list: 1000 and not the 1500 songs in the queue.
  EXPECT_EQ(entry->songCount, 1000u);
  ASSERT_EQ(entry->songs.size(), 1000u);
  // Comparing the whole object shows that a stored row keeps just type, id and image; the title
  // and the other fields of the song are not stored.
  EXPECT_EQ(entry->songs[0], (Value{{"type", "song"}, {"id", "m0"}, {"image", "http://127.0.0.1:1/art/m0.jpg"}}));
  EXPECT_EQ(entry->name, "Title m0 - Mix");
  // Songs m0 to m2 bring the first three different artists; the other four are summed up as "and
  // more...".
  EXPECT_EQ(entry->artist, "Artist 0, Artist 1, Artist 2, and more...");

  struct NameCase {
    const char* before;
    const char* after;
  };
  // " - Mix" is added unless the name already holds "mix" somewhere, in upper or lower case. "My
  // MIX" stays because case is ignored, "remixed" because the letters may stand inside a word, and
  // "Road" becomes "Road - Mix".
  for (const NameCase& c : {NameCase{"My MIX", "My MIX"}, NameCase{"remixed", "remixed"}, NameCase{"Road", "Road - Mix"}}) {
    entry->name = c.before;
    entry->setMixedQueue("");
    EXPECT_EQ(entry->name, c.after);
  }
}

// The order of choice for the card's picture is the entry's own image, then the first track's,
// then an empty string. The own image wins even when the queue has art to offer.
TEST_F(HistoryObjectTest, AQueueCardShowsItsOwnImageElseItsFirstTracksArt) {
  struct Case {
    const char* image;    // the entry's own image
    bool emptyQueue;
    const char* shown;    // the card's "image"
  };
  for (const Case& c : {Case{"", false, "http://127.0.0.1:1/art/q0.jpg"}, Case{"http://x/own.jpg", false, "http://x/own.jpg"},
                        Case{"", true, ""}}) {
    SCOPED_TRACE(std::string(c.image) + (c.emptyQueue ? " empty queue" : ""));
    // The player outlives a single row, so without this the row with an empty queue would still
    // find q0 and q1.
    player().clearQueueAndSave(false);
    if (!c.emptyQueue) player().addToQueue(Value::array({song("q0"), song("q1")}));
    auto entry = HistoryObject::make();
    entry->type = HistoryEntryType::Queue;
    entry->image = c.image;
    entry->setMixedQueue("entry-q");
    // The fallback "?" tells a missing "image" key from one that is present but empty, which is
    // what the last row expects.
    EXPECT_EQ(entry->getKeepListenData().data.value("image", "?"), c.shown);
  }
}

// Four songs but three artists: the second "One" is not counted again, so the list stays at three
// names and gets no "and more...".
TEST_F(HistoryObjectTest, MixedQueueOfThreeArtistsHasNoMore) {
  player().addToQueue(Value::array({song("a", "One"), song("b", "Two"), song("c", "Three"), song("d", "One")}));
  EXPECT_EQ(HistoryObject::make()->getMixedQueueArtists(), "One, Two, Three");
}

// Without a current entry id the added id comes back unchanged. With one, the two are joined in
// the order current, added and hashed: "cur" and "added" give the SHA-1 of "curadded", 40 hex
// digits. The result therefore depends on the order in which content was added.
TEST_F(HistoryObjectTest, IdsAfterAnAdditionChainTheCurrentId) {
  EXPECT_EQ(HistoryObject::generateIdForAddingToQueue("added"), "added");
  HistoryObject::getPlayerHistoryObject()->entryId = "cur";
  const std::string id = HistoryObject::generateIdForAddingToQueue("added");
  EXPECT_EQ(id.size(), 40u);
  EXPECT_EQ(id, Util::getSHA1Hash("curadded"));
}

// The two functions number their input differently and must not be swapped: 0 gives 1 as a media
// type but 3 as a kind of playlist, and entry type 9 comes from 22 in the first table and from 1
// in the second.
TEST_F(HistoryObjectTest, TypeMappings) {
  struct Case {
    int in, out;
  };
  for (const Case& c : {Case{10, 10}, Case{11, 2}, Case{20, 3}, Case{21, 4}, Case{22, 9}, Case{30, 8}, Case{40, 11},
                        Case{41, 6}, Case{50, 7}, Case{70, 12}, Case{60, 1}, Case{0, 1}}) {
    EXPECT_EQ(HistoryObject::getHistoryEntryForMediaType(c.in), c.out) << c.in;
  }
  for (const Case& c : {Case{1, 9}, Case{2, 4}, Case{3, 1}, Case{0, 3}, Case{7, 3}}) {
    EXPECT_EQ(HistoryObject::getHistoryEntryForPlaylist(c.in), c.out) << c.in;
  }
}

// Goes through the player, which fills the radio entry, an object apart from the one used for the
// queue. The plus signs of the title become spaces, and the subtitle joins the capitalised
// language and playlist type with "Radio".
TEST_F(HistoryObjectTest, StationsFillRadioEntriesByKind) {
  Value station = {{"id", "pl7"}, {"title", "Late+Night+Drive"}, {"type", "playlist"}, {"language", "hindi"},
                   {"playlistType", "mix"}, {"isAutoPlayRadio", true}, {"songs", songs({"a", "b"})},
                   {"top_src", {{"screen_name", "radio"}}}};
  player().updateRadioHistory(RadioMode::Playlist, station, "st");
  auto radio = HistoryObject::getRadioPlayerHistoryObject();
  EXPECT_EQ(radio->type, HistoryEntryType::Radio);
  EXPECT_EQ(radio->name, "Late Night Drive");
  EXPECT_EQ(radio->trackingDict["top_src"]["screen_name"], "radio");
  EXPECT_EQ(radio->createSubtitleFor(*radio), "Hindi Mix Radio");
  const Value obj = radio->getRadioObj();
  // The language is read from "language" but handed out as "languages", and top_src moves from the
  // station's top level into trackingDict. Code that passes the result on has to use these names.
  EXPECT_EQ(obj.value("languages", ""), "hindi");
  EXPECT_EQ(obj["trackingDict"]["top_src"]["screen_name"], "radio");

  // A channel station's id is its name; without tags and autoplay its card carries "".
  const Value channel{{"title", "Calm"}, {"type", "channel"}};
  auto entry = HistoryObject::make();
  entry->setRadioObject(&channel, RadioMode::Channel);
  EXPECT_EQ(entry->entryId, "Calm");
  // The card carries an empty string and not null when the station has no tags.
  EXPECT_EQ(entry->getKeepListenData().data["tags"], "");
}

// An empty card means that the station is not offered again. An album station has one when it
// plays on by itself and none otherwise, song and featured stations have one without that flag,
// and the AutoPlay and Video stations here have none.
TEST_F(HistoryObjectTest, CardsOfStationsLeftOutWhereNoneIsShown) {
  struct Case {
    int station;
    bool autoplay;
    bool hasCard;
  };
  for (const Case& c : {Case{RadioMode::Album, false, false}, Case{RadioMode::Album, true, true},
                        Case{RadioMode::Playlist, false, false}, Case{RadioMode::Song, false, true},
                        Case{RadioMode::AutoPlay, false, false}, Case{RadioMode::Video, false, false},
                        Case{RadioMode::Featured, false, true}}) {
    auto entry = HistoryObject::make();
    entry->type = HistoryEntryType::Radio;
    entry->stationType = c.station;
    entry->isAutoPlayRadio = c.autoplay;
    entry->name = "N";
    EXPECT_EQ(!entry->getKeepListenData().empty(), c.hasCard) << c.station;
  }
}

// For a radio entry (type 5) the language comes first, so "tamil" gives "Tamil Radio"; without one
// the station type decides, and type 0 leaves plain "Radio". HTML entities in an artist are
// decoded. An unknown type such as 99 gives an empty subtitle even when an artist is set.
TEST_F(HistoryObjectTest, SubtitlesAndMeta) {
  struct Case {
    int type, station;
    const char* language;
    const char* artist;
    const char* subtitle;
  };
  for (const Case& c : {Case{2, 0, "", "A &amp; B", "A & B"}, Case{4, 0, "", "", "Chart"}, Case{8, 0, "", "", "Artist"},
                        Case{9, 0, "", "", "Mix"}, Case{5, 0, "tamil", "", "Tamil Radio"}, Case{5, 0, "", "", "Radio"},
                        Case{5, 7, "", "", "Video Radio"}, Case{5, 12, "", "", "Featured Radio"},
                        Case{5, 4, "", "", "Playlist Radio"}, Case{99, 0, "", "x", ""}}) {
    HistoryObject e;
    e.type = c.type;
    e.stationType = c.station;
    e.language = c.language;
    e.artist = c.artist;
    EXPECT_EQ(e.createSubtitleFor(e), c.subtitle) << c.type << "/" << c.station;
  }
  HistoryObject q;
  q.type = HistoryEntryType::Queue;
  q.songCount = 12;
  EXPECT_EQ(q.createMetaFor(q), "12 Songs");
}

// The two stored forms keep different fields: the blob form carries displayName but no entryId,
// the dictionary form carries entryId but no displayName. Neither can stand in for the other when
// an entry is restored.
TEST_F(HistoryObjectTest, StoredFormsRoundTripAndRefuseWrongKinds) {
  HistoryObject e;
  e.type = 5;
  e.stationType = 4;
  e.entryId = "id";
  e.name = "N";
  e.displayName = "N (2)";
  e.songCount = 3;
  e.isAutoPlayRadio = true;
  e.tags = Value{{"mood", "calm"}};
  e.songs = songs({"a"});
  // A quarter of a second has an exact binary form, so the timestamp can be compared for equality
  // after its trip through the dictionary.
  e.timestamp = 1767225600.25;
  HistoryObject blob;
  blob.convertBlobToData(e.convertToBlobDict());
  EXPECT_EQ(blob.name, "N");
  EXPECT_EQ(blob.displayName, "N (2)");
  EXPECT_TRUE(blob.entryId.empty());
  EXPECT_TRUE(blob.isAutoPlayRadio);
  // Converting the restored entry again must give the same blob, which checks the blob's fields
  // together, including those not compared one by one above.
  EXPECT_EQ(blob.convertToBlobDict(), e.convertToBlobDict());
  HistoryObject full;
  full.convertDictToData(e.convertToDict());
  EXPECT_EQ(full.entryId, "id");
  EXPECT_EQ(full.timestamp, e.timestamp);
  EXPECT_EQ(full.songs, e.songs);
  EXPECT_TRUE(full.displayName.empty());

  HistoryObject bad;
  // Each value has the wrong type or range, and each field must fall back to its default. A count
  // of -4 must become 0 and not wrap round to a huge unsigned number, and trackingDict must end as
  // an object, not as the 1 that was stored.
  bad.convertBlobToData(Value{{"type", "x"}, {"name", 5}, {"songCount", -4}, {"tags", "no"}, {"trackingDict", 1}});
  EXPECT_EQ(bad.type, 0);
  EXPECT_EQ(bad.name, "");
  EXPECT_EQ(bad.songCount, 0u);
  EXPECT_TRUE(bad.tags.is_null());
  EXPECT_EQ(bad.trackingDict, Value::object());
}

// The original is changed after the copy is taken: an array grows, a value inside an object
// changes and a string is replaced. A copy that shared the nested values would show the first two
// changes.
TEST_F(HistoryObjectTest, DeepCopyIsIndependent) {
  auto e = HistoryObject::make();
  e->songs = songs({"a"});
  e->tags = Value{{"k", 1}};
  auto copy = e->getDeepCopyObj();
  e->songs.push_back(song("b"));
  e->tags["k"] = 2;
  e->name = "changed";
  EXPECT_EQ(copy->songs.size(), 1u);
  EXPECT_EQ(copy->tags["k"], 1);
  EXPECT_EQ(copy->name, "");
}

class CollageTest : public HistoryObjectTest {
 protected:
  // Installed before the test body runs, so each tile's request lands in the fake and stays open
  // until the test completes or fails it.
  std::shared_ptr<FakeImageLoader> loader = FakeImageLoader::install(world());
};

// Three rows hold two different records, since the repeated a counts once. Four tiles are still
// made by going round again. Records are compared and not picture addresses, which is why the twin
// with the same image keeps its own tile.
TEST_F(CollageTest, FourTilesRepeatTheSongsFound) {
  auto entry = HistoryObject::make();
  Value a = song("a");
  Value twin = song("a2");
  twin["image"] = a["image"];
  entry->songs = Value::array({a, twin, a});
  auto view = platform::View::make<platform::ImageView>(platform::Rect{0, 0, 100, 100});
  entry->paintQuadArt(view, 100);
  ASSERT_EQ(view->subviews().size(), 4u);
  // The last tile is the lower right quarter: half of 100 gives an offset and a size of 50.
  EXPECT_EQ(view->subviews()[3]->frame(), (platform::Rect{50, 50, 50, 50}));
  // Two distinct records with one picture are two tiles: a, b, a, b.
  EXPECT_EQ(loader->urls(), std::vector<std::string>(4, a["image"].get<std::string>()));
  auto tile = [&](std::size_t i) { return std::static_pointer_cast<platform::ImageView>(view->subviews()[i]); };
  auto picture = platform::Image::filled(10, 10, platform::Color::grey(1, 1));
  EXPECT_TRUE(loader->complete(*tile(0), picture));
  // The second tile's load fails on purpose: it must still show a picture, and one that differs
  // from the loaded picture in the first tile.
  EXPECT_TRUE(loader->fail(*tile(1)));
  ASSERT_NE(tile(0)->image(), nullptr);
  ASSERT_NE(tile(1)->image(), nullptr);
  EXPECT_NE(tile(0)->image(), tile(1)->image());
}

// A song without an image gives no tile at all. With nothing to lay out, the default goes on the
// view itself and not into four quarters.
TEST_F(CollageTest, NoImagesShowsThePlaylistDefault) {
  auto entry = HistoryObject::make();
  Value bare = song("a");
  bare.erase("image");
  entry->songs = Value::array({bare});
  auto view = platform::View::make<platform::ImageView>(platform::Rect{0, 0, 80, 80});
  entry->paintQuadArt(view, 80);
  EXPECT_TRUE(view->subviews().empty());
  ASSERT_NE(view->image(), nullptr);
}

// The real image loader brings the artwork from the local service; a picture that cannot be
// fetched leaves the album placeholder in its quarter.
TEST_F(HistoryObjectTest, CollageTilesShowArtworkFromTheLocalService) {
  localservice::LocalService service;
  ASSERT_TRUE(service.start()) << service.lastError();
  auto entry = HistoryObject::make();
  Value a = song("a");
  // One address has artwork behind it and the other does not, so the four quarters alternate
  // between a fetched picture and the placeholder.
  a["image"] = service.baseUrl() + "/artwork/album-harbour-150x150.jpg";
  Value b = song("b");
  b["image"] = service.baseUrl() + "/artwork/no-such-art-150x150.jpg";
  entry->songs = Value::array({a, b});
  auto view = platform::View::make<platform::ImageView>(platform::Rect{0, 0, 100, 100});
  entry->paintQuadArt(view, 100);
  ASSERT_EQ(view->subviews().size(), 4u);
  auto tile = [&](std::size_t i) { return std::static_pointer_cast<platform::ImageView>(view->subviews()[i]); };
  // Every quarter ends with a picture of its size (S/2 points at the screen's scale).
  const auto drawn = [&] {
    for (std::size_t i = 0; i < 4; ++i) {
      // A missing image or one of a single pixel counts as not yet drawn, so the wait does not end
      // on a tile that has nothing real to show.
      if (!tile(i)->image() || tile(i)->image()->pixelWidth() <= 1) return false;
    }
    return true;
  };
  // The loads are real requests and end at their own pace, so the test runs the world until all
  // four tiles are drawn, for 20 s at the longest.
  ASSERT_TRUE(world().runUntil(drawn, std::chrono::seconds(20)));
  // Tile 0 has the fetched artwork and tile 1 the placeholder. Equal widths show that both are
  // brought to the size of a quarter.
  EXPECT_EQ(tile(0)->image()->pixelWidth(), tile(1)->image()->pixelWidth());
  // Since a placeholder would also satisfy the wait above, this checks that the artwork was really
  // asked of the service.
  EXPECT_FALSE(service.requestsFor("/artwork/album-harbour-150x150.jpg").empty());
  service.stop();
}

}  // namespace
}  // namespace melvo::test

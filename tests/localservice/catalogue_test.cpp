// The sample catalogue: loading, the stream URL cipher and the shape of its records.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "melvo/localservice/catalogue.h"
#include "melvo/localservice/local_service.h"
#include "melvo/localservice/websocket_endpoint.h"
#include "platform/crypto/base64.h"
#include "platform/crypto/cipher.h"

namespace melvo::localservice::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// The catalogue puts this address in place of "{base}" in its files, so the URL expectations below
// are built from it. It is only compared as text; no test here connects to it.
constexpr const char* kBase = "http://127.0.0.1:8080";

std::filesystem::path catalogueDir() { return defaultResourcesDir() / "catalogue"; }

// A failed load is recorded here with the loader's own message, but the test then goes on with a
// default-constructed Catalogue, since a function that returns a value cannot use ASSERT. Lookups
// failing after such a message are a consequence of it.
Catalogue loadSample(const std::string& key = kDefaultStreamUrlKey) {
  std::string error;
  auto catalogue = Catalogue::load({catalogueDir(), kBase, key}, &error);
  EXPECT_TRUE(catalogue) << error;
  return catalogue ? std::move(*catalogue) : Catalogue();
}

// Calls `visit` for every member (key, value) in the tree.
void walk(const Value& value, const std::function<void(const std::string&, const Value&)>& visit) {
  // A member is visited before what lies under it. The root and bare array elements are not passed
  // to `visit`, only the members inside them: {"a": [{"b": 1}]} visits "a", then "b".
  if (value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it) {
      visit(it.key(), it.value());
      walk(it.value(), visit);
    }
  } else if (value.is_array()) {
    for (const auto& element : value) walk(element, visit);
  }
}

// A missing member and one that is not a string both read as "", so a number 12 gives "" and not
// "12". Checks for non-empty text therefore also check that the member is a string.
std::string textField(const Value& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : "";
}

// ---- the stream URL cipher ----------------------------------------------------------------------

TEST(StreamUrlCipher, MatchesAnIndependentImplementation) {
  // Made with: openssl enc -des-ecb -K 3730323138343533 -nosalt -base64 -A
  EXPECT_EQ(encipherStreamUrl("http://127.0.0.1:8080/media/Qk7Lm2Zx.mp3", "70218453"),
            "HOF53AGJ2DUprvii5PPza0ZoFgD7wbboPdeg5WHb1rmnVJakVwdQdL/hNc+rXQtL");
}

TEST(StreamUrlCipher, RoundTripsAndRefusesTheWrongKey) {
  // The URL is 52 bytes long, not a multiple of the 8-byte DES block, so the round trip also
  // covers the padding: 52 bytes are padded to 56, which Base64 writes as 76 characters.
  const std::string url = "http://127.0.0.1:8080/media/Xn5Fq2Lb.mp3?bitrate=160";
  std::string enciphered = encipherStreamUrl(url, "70218453");
  EXPECT_EQ(decipherStreamUrl(enciphered, "70218453"), url);
  // The client's own decipher: Base64, then DES-ECB with PKCS#7 under the key's ASCII bytes.
  namespace crypto = melvo::platform::crypto;
  auto plain = crypto::desEcbDecrypt(crypto::asBytes("70218453"), crypto::base64Decode(enciphered));
  ASSERT_TRUE(plain);
  EXPECT_EQ(crypto::toString(*plain), url);

  // A wrong key usually breaks the padding and gives no value, but by chance the padding can look
  // right and garbage comes back. Both outcomes are accepted, as long as the URL itself does not
  // appear.
  auto wrong = decipherStreamUrl(enciphered, "60872315");
  EXPECT_NE(wrong.value_or(""), url);
  // DES takes a key of exactly 8 bytes. Enciphering reports an unusable key with an empty string,
  // deciphering with an empty optional, which is also its answer to malformed input.
  EXPECT_EQ(encipherStreamUrl(url, "short"), "");
  EXPECT_FALSE(decipherStreamUrl(enciphered, "short"));
  EXPECT_FALSE(decipherStreamUrl("not base64 and not 8-byte blocks", "70218453"));
}

// ---- the sample catalogue ------------------------------------------------------------------------

TEST(CatalogueInteger, ReadsNumbersAndTheLeadingDigitsOfTexts) {
  // Fractions are cut off, and texts give an optional sign and their leading digits, so "5 of 9"
  // is 5. The rest gives 0: a text without leading digits, null, an array, a boolean, and a number
  // beyond the range of long long, which is not clamped to the maximum.
  const struct {
    Value value;
    long long expected;
  } cases[] = {
      {Value(12), 12},       {Value(-3), -3},        {Value(7.9), 7},
      {Value("42"), 42},     {Value("+8"), 8},       {Value("-8"), -8},
      {Value("5 of 9"), 5},  {Value("ten"), 0},      {Value(""), 0},
      {Value("99999999999999999999"), 0},            {Value(), 0},
      {Value::array({1}), 0}, {Value(true), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.dump());
    EXPECT_EQ(catalogueInteger(c.value), c.expected);
  }
}

TEST(SampleCatalogue, HoldsEveryKindOfContent) {
  // The counts are lower bounds, so records can be added to the sample without touching this test;
  // removing some may break it.
  Catalogue catalogue = loadSample();
  EXPECT_GE(catalogue.ofType("artist").size(), 3u);
  EXPECT_GE(catalogue.ofType("album").size(), 3u);
  EXPECT_GE(catalogue.ofType("song").size(), 10u);
  EXPECT_GE(catalogue.ofType("mix").size(), 1u);
  EXPECT_GE(catalogue.ofType("show").size(), 1u);
  EXPECT_GE(catalogue.ofType("episode").size(), 2u);
  EXPECT_GE(catalogue.ofType("channel").size(), 2u);
  EXPECT_GE(catalogue.ofType("radio_station").size(), 2u);
  EXPECT_GE(catalogue.ofType("video").size(), 1u);
  // Charts and ordinary playlists share the type "playlist" and differ only in the "playlist_type"
  // of their more_info, so they are counted apart here. A playlist without more_info counts as an
  // ordinary one.
  int charts = 0, playlists = 0;
  for (const Value* playlist : catalogue.ofType("playlist")) {
    (textField(playlist->value("more_info", Value::object()), "playlist_type") == "chart" ? charts : playlists)++;
  }
  EXPECT_GE(charts, 1);
  EXPECT_GE(playlists, 2);
  for (const char* document : {"launch", "home", "browse"}) {
    EXPECT_FALSE(catalogue.document(document).empty()) << document;
  }
}

// A module the screens fill by asking the service (its "source_api" set) names the method in its
// "source" ("word.word"); one that names its items in the reply instead is left hidden.
TEST(SampleCatalogue, EveryApiSourcedModuleNamesAMethod) {
  // regex_match must cover the whole text, so "a.b.c" or a trailing blank fails, and digits are
  // accepted only after the dot.
  const std::regex method("[A-Za-z]+\\.[A-Za-z0-9]+");
  std::size_t files = 0;
  // The files are read raw, not through the loader, so a failure can name the file the module
  // stands in.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(catalogueDir())) {
    if (entry.path().extension() != ".json") continue;
    ++files;
    std::ifstream in(entry.path());
    // Parsing is told not to throw. A broken file gives a discarded value, which is neither object
    // nor array, so walk passes over it; the loader is what reports invalid JSON.
    const Value document = Value::parse(in, nullptr, false);
    walk(document, [&](const std::string&, const Value& module) {
      if (!module.is_object() || !module.contains("source_api")) return;
      const Value& flag = module["source_api"];
      // The flag may be written as a boolean, a number or a text, so each of these spellings of
      // "off" has to be listed. Values such as true, 1 or "1" count as set.
      if (flag == false || flag == 0 || flag == "" || flag == "0" || flag == "false") return;
      SCOPED_TRACE(entry.path().filename().string() + ": " + textField(module, "title"));
      EXPECT_TRUE(std::regex_match(textField(module, "source"), method)) << textField(module, "source");
    });
  }
  // Without this count, a folder holding no JSON files would pass with nothing checked.
  EXPECT_GT(files, 0u);
}

TEST(SampleCatalogue, EveryRecordHasTheServiceShape) {
  Catalogue catalogue = loadSample();
  // A new record type must be added here as well: its records would count in catalogue.size() but
  // not in `seen`, and the comparison at the end of the test would fail.
  const std::set<std::string> kinds = {"artist", "album", "song", "playlist", "mix", "show",
                                       "episode", "channel", "radio_station", "video", "user"};
  std::size_t seen = 0;
  for (const auto& kind : kinds) {
    for (const Value* record : catalogue.ofType(kind)) {
      ++seen;
      std::string id = textField(*record, "id");
      SCOPED_TRACE(kind + " " + id);
      EXPECT_FALSE(id.empty());
      EXPECT_FALSE(textField(*record, "title").empty());
      // This is an ASSERT because the next line reads more_info through a const record, where
      // operator[] cannot add a missing member and requires it to exist.
      ASSERT_TRUE(record->contains("more_info"));
      EXPECT_TRUE((*record)["more_info"].is_object());
      EXPECT_THAT(textField(*record, "image"), StartsWith(std::string(kBase) + "/artwork/"));
      EXPECT_THAT(textField(*record, "perma_url"), StartsWith("https://www.melvo.example/"));
      // The deep-link token of the record leads back to it.
      std::string perma = textField(*record, "perma_url");
      // The token is what follows the last slash, so a URL ending in "/p/tok1" gives "tok1". If
      // two records shared a token, the lookup could return only one of them, and the id
      // comparison would fail for the other.
      const Value* byToken = catalogue.findByToken(perma.substr(perma.rfind('/') + 1));
      ASSERT_NE(byToken, nullptr);
      EXPECT_EQ(textField(*byToken, "id"), id);
    }
  }
  EXPECT_EQ(seen, catalogue.size());
}

TEST(SampleCatalogue, VideosCarryTheThumbnailTheirTilesShow) {
  // A video tile of a module strip shows the more_info "video_thumbnail" of its record: a video
  // without it is a grey fade on the home screen.
  Catalogue catalogue = loadSample();
  ASSERT_FALSE(catalogue.ofType("video").empty());
  for (const Value* video : catalogue.ofType("video")) {
    SCOPED_TRACE(textField(*video, "id"));
    EXPECT_THAT(textField((*video)["more_info"], "video_thumbnail"), StartsWith(std::string(kBase) + "/artwork/"));
  }
}

TEST(SampleCatalogue, ShowsSquareArtIsTheShowsOwnPicture) {
  // The show page's header and its collapsed bar show the square art: artwork is drawn from
  // its name less the size, so a square art of another name is another picture (the show
  // looked like the album opened before it).
  const auto pictureName = [](const std::string& url) {
    // A URL ending in "/artwork/night-bus-500x500.jpg" becomes "night-bus-500x500.jpg", then
    // "night-bus-500x500", then "night-bus". Only the part after the last hyphen is dropped, so
    // names may contain hyphens; a name without one is kept whole.
    std::string name = url.substr(url.rfind('/') + 1);
    name = name.substr(0, name.rfind('.'));
    return name.substr(0, name.rfind('-'));
  };
  Catalogue catalogue = loadSample();
  ASSERT_FALSE(catalogue.ofType("show").empty());
  for (const Value* show : catalogue.ofType("show")) {
    SCOPED_TRACE(textField(*show, "id"));
    const std::string square = textField((*show)["more_info"], "square_image");
    ASSERT_THAT(square, StartsWith(std::string(kBase) + "/artwork/"));
    EXPECT_EQ(pictureName(square), pictureName(textField(*show, "image")));
  }
}

TEST(SampleCatalogue, PlayableRecordsCarryEncipheredStreamUrlsOfThisService) {
  Catalogue catalogue = loadSample();
  for (const char* kind : {"song", "episode", "video"}) {
    for (const Value* record : catalogue.ofType(kind)) {
      std::string id = textField(*record, "id");
      SCOPED_TRACE(id);
      const Value& info = (*record)["more_info"];
      std::string enciphered = textField(info, "encrypted_media_url");
      ASSERT_FALSE(enciphered.empty());
      EXPECT_THAT(enciphered, ::testing::Not(HasSubstr("http")));
      auto clear = decipherStreamUrl(enciphered, kDefaultStreamUrlKey);
      ASSERT_TRUE(clear);
      // The deciphered URL must match the catalogue's own clear URL for this id, and must name the
      // file after the id. A record that carried the stream of another one would fail here.
      EXPECT_EQ(clear, catalogue.clearStreamUrl(id));
      EXPECT_THAT(*clear, StartsWith(std::string(kBase) + "/media/" + id + "."));
      EXPECT_TRUE(info.contains("rights"));
      EXPECT_FALSE(textField(info, "duration").empty());
    }
  }
}

TEST(SampleCatalogue, AnotherKeyEnciphersDifferently) {
  Catalogue standard = loadSample();
  Catalogue other = loadSample("13572468");
  std::string a = textField((*standard.find("Qk7Lm2Zx"))["more_info"], "encrypted_media_url");
  std::string b = textField((*other.find("Qk7Lm2Zx"))["more_info"], "encrypted_media_url");
  EXPECT_NE(a, b);
  // The key changes only the enciphered text: deciphered with its own key, the second catalogue's
  // URL equals the clear URL of the first.
  EXPECT_EQ(decipherStreamUrl(b, "13572468"), standard.clearStreamUrl("Qk7Lm2Zx"));
  EXPECT_NE(decipherStreamUrl(b, kDefaultStreamUrlKey).value_or(""), standard.clearStreamUrl("Qk7Lm2Zx"));
}

TEST(SampleCatalogue, ReferencesAreResolvedEverywhere) {
  Catalogue catalogue = loadSample();
  auto noReferences = [](const Value& tree) {
    bool found = false;
    // The scan is a std::function because a lambda cannot call itself by name.
    std::function<void(const Value&)> scan = [&](const Value& v) {
      // Only a leading "@" counts, so "me@home" passes and "@p1" does not. The check covers texts
      // outside arrays too, which the loader leaves as written, so a sample title starting with
      // "@" would also fail.
      if (v.is_string() && v.get<std::string>().rfind('@', 0) == 0) found = true;
      if (v.is_array() || v.is_object()) {
        for (const auto& child : v) scan(child);
      }
    };
    scan(tree);
    return !found;
  };
  for (const auto& kind : {"album", "playlist", "mix", "channel", "artist", "show"}) {
    for (const Value* record : catalogue.ofType(kind)) EXPECT_TRUE(noReferences(*record)) << textField(*record, "id");
  }
  for (const char* document : {"launch", "home", "browse"}) {
    EXPECT_TRUE(noReferences(catalogue.document(document))) << document;
    EXPECT_EQ(catalogue.document(document).dump().find("{base}"), std::string::npos) << document;
  }
}

// A caller tune of a song is a caller-tune song to the client: a tap opens the song's page by
// the item's id, so the id is the song's (the tune itself is its code).
TEST(SampleCatalogue, EverySongTuneIsKnownByItsSongsId) {
  Catalogue catalogue = loadSample();
  int tunes = 0;
  std::function<void(const Value&)> scan = [&](const Value& v) {
    if (v.is_object() && textField(v, "subtype") == "SONGTUNE") {
      ++tunes;
      const std::string id = textField(v, "id");
      EXPECT_NE(catalogue.find(id, "song"), nullptr) << "tune " << textField(v, "vcode") << " has the id " << id;
      EXPECT_FALSE(textField(v, "vcode").empty()) << id;
    }
    if (v.is_array() || v.is_object()) {
      for (const auto& child : v) scan(child);
    }
  };
  scan(catalogue.document("vektune"));
  // A document name the catalogue does not know gives an empty value, in which the scan finds
  // nothing. The minimum keeps the test from passing that way.
  EXPECT_GT(tunes, 10);
}

// One truth for a song's caller tune. The player reads the song's record (more_info "vcode" and
// "multiple_tunes"); the caller-tune pages read the tune lists. Where a record offers tunes, every
// list names the song by one of them; and the songs the pages show with a tune the player offers
// too (Glass Meridian: the lists named tune 7100005 while its record had none).
TEST(SampleCatalogue, TheTuneListsAndTheSongsRecordsAgreeOnEachSongsTune) {
  Catalogue catalogue = loadSample();
  // Collects the codes from the record's own "vcode" and from its "multiple_tunes"; the set merges
  // a code named in both. An unknown song and a song without tunes both give an empty set.
  const auto offered = [&](const std::string& songId) {
    std::set<std::string> codes;
    const Value* song = catalogue.find(songId, "song");
    if (song == nullptr) return codes;
    const Value info = song->value("more_info", Value::object());
    if (!textField(info, "vcode").empty()) codes.insert(textField(info, "vcode"));
    for (const Value& tune : info.value("multiple_tunes", Value::array())) {
      if (!textField(tune, "vcode").empty()) codes.insert(textField(tune, "vcode"));
    }
    return codes;
  };
  // The scan below skips songs whose record offers no tune, so these four have to be checked by
  // name; otherwise losing their tunes would go unnoticed.
  for (const char* id : {"Qk7Lm2Zx", "Hb4Wn8Ry", "Tz1Cv6Ga", "Xn5Fq2Lb"}) {
    EXPECT_FALSE(offered(id).empty()) << id << "'s record offers no tune";
  }
  int checked = 0;
  std::function<void(const Value&)> scan = [&](const Value& v) {
    if (v.is_object() && textField(v, "subtype") == "SONGTUNE") {
      // An item may name its song in "song_id"; where that is missing or empty, its own id stands
      // for the song.
      const std::string id = textField(v, "song_id").empty() ? textField(v, "id") : textField(v, "song_id");
      const auto codes = offered(id);
      if (!codes.empty()) {
        ++checked;
        EXPECT_EQ(codes.count(textField(v, "vcode")), 1u) << "a list names " << id << " by tune " << textField(v, "vcode");
      }
    }
    if (v.is_array() || v.is_object()) {
      for (const auto& child : v) scan(child);
    }
  };
  scan(catalogue.document("vektune"));
  EXPECT_GT(checked, 4);
}

TEST(SampleCatalogue, ListsHoldFullSongsAndTilesHoldNoLists) {
  Catalogue catalogue = loadSample();
  const Value* album = catalogue.find("2260001", "album");
  ASSERT_NE(album, nullptr);
  ASSERT_TRUE((*album)["list"].is_array());
  // "list_count" is a text in the records, so the size is turned into one before comparing; a
  // numeric count would read as "" and fail.
  EXPECT_EQ(textField(*album, "list_count"), std::to_string((*album)["list"].size()));
  for (const auto& song : (*album)["list"]) {
    EXPECT_EQ(textField(song, "type"), "song");
    EXPECT_FALSE(textField(song["more_info"], "encrypted_media_url").empty());
  }
  // Tiles in module lists carry no track lists.
  const Value& items = catalogue.document("home")["items"];
  for (auto it = items.begin(); it != items.end(); ++it) {
    for (const auto& tile : it.value()) {
      std::string type = textField(tile, "type");
      if (type == "album" || type == "playlist" || type == "mix") {
        EXPECT_FALSE(tile.contains("list")) << it.key() << " " << textField(tile, "id");
      }
    }
  }
  Value tile = catalogue.tile("2260001");
  EXPECT_FALSE(tile.contains("list"));
  EXPECT_EQ(textField(tile, "title"), textField(*album, "title"));
  EXPECT_TRUE(catalogue.tile("no-such-id").is_null());
}

TEST(SampleCatalogue, ArtistsGetTheirSongsAndAlbums) {
  Catalogue catalogue = loadSample();
  const Value* artist = catalogue.find("4510002", "artist");
  ASSERT_NE(artist, nullptr);
  const Value& songs = (*artist)["topSongs"]["songs"];
  // The loop below would pass on an empty list, so the songs must be there first.
  ASSERT_FALSE(songs.empty());
  for (const auto& song : songs) {
    const Value& primary = song["more_info"]["artistMap"]["primary_artists"];
    // A song can have several primary artists, so it is enough that this artist is one of them.
    EXPECT_TRUE(std::any_of(primary.begin(), primary.end(),
                            [](const Value& a) { return a.value("id", "") == "4510002"; }))
        << textField(song, "id");
  }
  const Value& albums = (*artist)["topAlbums"]["albums"];
  ASSERT_EQ(albums.size(), 1u);
  EXPECT_EQ(textField(albums[0], "id"), "2260002");
}

TEST(SampleCatalogue, LookupsByIdTypeAndToken) {
  Catalogue catalogue = loadSample();
  EXPECT_NE(catalogue.find("2260001"), nullptr);
  EXPECT_NE(catalogue.find("2260001", "album"), nullptr);
  EXPECT_EQ(catalogue.find("2260001", "playlist"), nullptr);
  // An empty id finds nothing, so a reply or record without an id does not lead to an arbitrary
  // record.
  EXPECT_EQ(catalogue.find(""), nullptr);
  EXPECT_EQ(catalogue.findByToken("no-such-token"), nullptr);
  EXPECT_TRUE(catalogue.document("no-such-document").empty());
}

// ---- loading errors --------------------------------------------------------------------------------

class CatalogueLoading : public ::testing::Test {
 protected:
  // The folder is named after the running test, so tests of this fixture do not share files. It is
  // cleared first because a run that was cut short may have left its files behind.
  void SetUp() override {
    dir = std::filesystem::path(::testing::TempDir()) /
          ("h8-catalogue-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  // The stream is a temporary, closed at the end of the statement, so the content is written out
  // before a following load() reads the folder.
  void write(const std::string& name, const std::string& content) { std::ofstream(dir / name) << content; }
  std::optional<Catalogue> load(std::string* error, const std::string& key = kDefaultStreamUrlKey) {
    return Catalogue::load({dir, kBase, key}, error);
  }
  std::filesystem::path dir;
};

TEST_F(CatalogueLoading, ReportsBadFiles) {
  struct Case {
    std::string name;
    std::string content;
    std::string expected;
  };
  const Case cases[] = {
      {"broken.json", R"([{"id": "a", "type": "song"},)", "not valid JSON"},
      {"noid.json", R"([{"type": "song"}])", "without id"},
      {"notype.json", R"([{"id": "a"}])", "without id or type"},
      {"dup.json", R"([{"id": "a", "type": "song"}, {"id": "a", "type": "album"}])", "duplicate id a"},
      {"ref.json", R"([{"id": "p", "type": "playlist", "list": ["@missing"]}])", "unknown record @missing"},
      {"scalar.json", R"("just text")", "neither"},
  };
  for (const auto& c : cases) {
    // The loader reads the whole folder, so the previous case's file must go; otherwise its error
    // could be reported in place of the one expected here.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    write(c.name, c.content);
    std::string error;
    EXPECT_FALSE(load(&error)) << c.name;
    EXPECT_THAT(error, HasSubstr(c.expected)) << c.name;
  }
}

TEST_F(CatalogueLoading, ReportsAMissingFolderAndABadKey) {
  std::string error;
  EXPECT_FALSE(Catalogue::load({dir / "absent", kBase, kDefaultStreamUrlKey}, &error));
  EXPECT_THAT(error, HasSubstr("no catalogue folder"));
  // The key has seven characters, one too few. The folder exists this time, so the message must
  // come from the key check.
  EXPECT_FALSE(load(&error, "1234567"));
  EXPECT_THAT(error, HasSubstr("8 characters"));
}

TEST_F(CatalogueLoading, ExpandsReferencesAndFillsDerivedFields) {
  write("songs.json", R"([{"id": "s1", "type": "song", "title": "One",
                           "more_info": {"encrypted_media_url": "{base}/media/s1.mp3"}}])");
  write("lists.json", R"([{"id": "p1", "type": "playlist", "title": "P", "perma_url": "https://x.example/p/tok1",
                           "list": ["@s1", "@s1"], "more_info": {}},
                          {"id": "c1", "type": "channel", "title": "C", "top_playlists": ["@p1"]}])");
  write("home.json", R"({"items": {"a": ["@p1", "@s1"]}, "url": "{base}/x", "note": "@not-a-list-item"})");
  std::string error;
  auto catalogue = load(&error);
  ASSERT_TRUE(catalogue) << error;
  const Value* playlist = catalogue->find("p1");
  ASSERT_NE(playlist, nullptr);
  // The list names "@s1" twice and both entries are kept, so the derived count is "2", as a text.
  EXPECT_EQ((*playlist)["list_count"], "2");
  EXPECT_EQ((*playlist)["list"][0]["title"], "One");
  // Deciphering once must give the finished URL. This holds only if "{base}" was replaced before
  // enciphering and the copy in the list was not enciphered a second time.
  EXPECT_EQ(decipherStreamUrl((*playlist)["list"][1]["more_info"]["encrypted_media_url"], kDefaultStreamUrlKey),
            std::string(kBase) + "/media/s1.mp3");
  EXPECT_EQ(catalogue->findByToken("tok1"), playlist);
  const Value& home = catalogue->document("home");
  // Inside a document or a channel a playlist is cut down to a tile without its "list", while the
  // order of the references is kept: "@p1" stays first and "@s1" second.
  EXPECT_FALSE(home["items"]["a"][0].contains("list"));
  EXPECT_EQ(home["items"]["a"][1]["id"], "s1");
  EXPECT_EQ(home["url"], std::string(kBase) + "/x");
  // Only array elements are references; other texts stay as written.
  EXPECT_EQ(home["note"], "@not-a-list-item");
  EXPECT_FALSE((*catalogue->find("c1"))["top_playlists"][0].contains("list"));
}

TEST_F(CatalogueLoading, AReferenceCycleIsAnError) {
  write("cycle.json", R"([{"id": "a", "type": "channel", "x": ["@b"]}, {"id": "b", "type": "song", "y": ["@a"]}])");
  std::string error;
  auto catalogue = load(&error);
  // A song referencing a channel that references the song: the song travels in full, so the
  // loop must be caught rather than followed for ever.
  EXPECT_FALSE(catalogue);
  EXPECT_THAT(error, HasSubstr("cycle"));
}


// ---- the autocomplete answer ------------------------------------------------------------------

// The titles of the tiles under `source`, in order.
std::vector<std::string> answerTitles(const Value& answer, const char* source) {
  std::vector<std::string> titles;
  // A group missing from the answer reads as no titles, so the {} entries in the cases below stand
  // for absent groups.
  auto it = answer.find(source);
  if (it == answer.end()) return titles;
  for (const auto& tile : *it) titles.push_back(textField(tile, "title"));
  return titles;
}

TEST(AutocompleteIndex, AnswersFromTitlesAlbumAndArtistNamesInAnyCase) {
  using Titles = std::vector<std::string>;
  struct Case {
    std::string query;
    std::string top;  // "" for no top result
    Titles songs, albums, artists, videos;
  };
  // Two queries expect this same list, one through the album's name and one through the artist's.
  // The order is compared too, so reordering these songs in the sample can break both.
  const Titles harbourSongs = {"Lanterns on the Water", "Small Lights", "Ferry at Eleven",
                               "The Long Way Round the Quay"};
  // For "lantern" the top result is a song, because its title begins with the query, while the
  // artist "Brassfield Lanterns" only contains it. The artist's other songs still match through
  // the artist's name.
  const std::vector<Case> cases = {
      // Songs by their album's name; the album's title starts with the query.
      {"harbour", "Harbour of Small Lights", harbourSongs, {"Harbour of Small Lights"}, {}, {}},
      // Case and surrounding blanks do not matter; artists come first for the top result, and
      // songs and albums match by the artist's name.
      {"  TAVI ", "Tavi Ormond", harbourSongs, {"Harbour of Small Lights"}, {"Tavi Ormond"}, {}},
      // A title that only contains the query is no top result.
      {"weather", "",
       {"Prism Weather", "Copper Weather", "Marching Band at Midnight", "Rust and Rosin", "Last Tram to Fenwick"},
       {"Copper Weather"}, {}, {}},
      {"lantern", "Lanterns on the Water",
       {"Lanterns on the Water", "Copper Weather", "Marching Band at Midnight", "Rust and Rosin",
        "Last Tram to Fenwick"},
       {"Copper Weather"}, {"Brassfield Lanterns"}, {}},
      // Videos by their title, album and artists' names, after the other groups.
      {"old mill", "", {}, {}, {}, {"Glass Meridian (Live at the Old Mill)"}},
  };
  const Catalogue catalogue = loadSample();
  const AutocompleteIndex index(catalogue);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.query);
    const Value answer = index.answer(c.query);
    // The prebuilt index and the function that answers straight from the catalogue must agree, so
    // a change to the matching has to reach both.
    EXPECT_EQ(answer, autocompleteAnswer(catalogue, c.query));
    EXPECT_EQ(answerTitles(answer, "topquery"), c.top.empty() ? Titles{} : Titles{c.top});
    EXPECT_EQ(answerTitles(answer, "songs"), c.songs);
    EXPECT_EQ(answerTitles(answer, "albums"), c.albums);
    EXPECT_EQ(answerTitles(answer, "artists"), c.artists);
    EXPECT_EQ(answerTitles(answer, "videos"), c.videos);
    EXPECT_FALSE(answer.contains("playlists"));
    // One module per group present, numbered from 1 in order.
    std::vector<std::string> sources;
    for (const auto& module : answer["modules"]) {
      sources.push_back(textField(module, "source"));
      // The source has just been added, so the size is this module's number: 1 for the first, 2
      // for the second.
      EXPECT_EQ(module["position"], static_cast<int>(sources.size()));
      EXPECT_FALSE(module.contains("showMore"));
    }
    Titles expected;
    if (!c.top.empty()) expected.push_back("topquery");
    for (const char* group : {"songs", "albums", "artists", "videos"}) {
      if (answer.contains(group)) expected.push_back(group);
    }
    EXPECT_EQ(sources, expected);
  }
  // The tiles are the catalogue's tiles.
  const Value answer = index.answer("tavi");
  EXPECT_EQ(answer["artists"][0], catalogue.tile(textField(answer["artists"][0], "id")));
}

TEST(AutocompleteIndex, BlankOrUnmatchedQueriesGiveNoModulesAndLargeGroupsOfferMore) {
  const Catalogue catalogue = loadSample();
  const AutocompleteIndex index(catalogue);
  // The whole answer is compared, so an empty group such as "songs": [] would fail as well; only
  // the empty list of modules may be there.
  for (const char* query : {"", "   ", "zzz"}) EXPECT_EQ(index.answer(query), (Value{{"modules", Value::array()}})) << query;

  // One common letter matches more songs than a group may hold, so the group is cut to exactly the
  // limit and its module offers the rest.
  const Value answer = index.answer("E");
  ASSERT_EQ(answer["songs"].size(), kAutocompleteGroupLimit);
  const Value* songsModule = nullptr;
  for (const auto& module : answer["modules"]) {
    if (module["source"] == "songs") songsModule = &module;
  }
  ASSERT_NE(songsModule, nullptr);
  // The query is handed back as typed, "E" and not "e". The outer type is the singular "song",
  // while the type in the parameters is the group's name, "songs".
  EXPECT_EQ((*songsModule)["showMore"], (Value{{"type", "song"}, {"params", {{"query", "E"}, {"type", "songs"}}}}));
}

}  // namespace
}  // namespace melvo::localservice::testing

// Every record of the local service's sample catalogue, and every tile its home and browse
// documents carry, classifies and renders an id, a title, an image address and a meta line.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "content/availability.h"
#include "content/display_texts.h"
#include "content/media_util.h"
#include "content/module_sections.h"
#include "content/song_util.h"
#include "content_fixture.h"
#include "foundation/html_entities.h"
#include "foundation/value_guards.h"
#include "melvo/localservice/catalogue.h"
#include "melvo/localservice/local_service.h"

namespace melvo {
namespace {

using localservice::Catalogue;

// Every type string the catalogue's records use.
const std::vector<std::string> kCatalogueTypes = {"song",    "album", "playlist", "mix",   "artist",        "episode",
                                                  "show",    "channel", "radio_station", "video", "user", "chart"};

class CatalogueWalk : public test::ContentWorldTest {
 protected:
  void SetUp() override {
    ContentWorldTest::SetUp();
    std::string error;
    auto loaded = Catalogue::load({localservice::defaultResourcesDir() / "catalogue", "http://127.0.0.1:8080",
                                   localservice::kDefaultStreamUrlKey},
                                  &error);
    ASSERT_TRUE(loaded.has_value()) << error;
    catalogue = std::move(*loaded);
  }

  void checkRecord(const Value& record) {
    const std::string where = record.value("type", "?") + " " + record.value("id", "?");
    SCOPED_TRACE(where);
    const int type = MediaUtil_n::mediaType(record);
    EXPECT_NE(type, MediaTypes::None);
    EXPECT_EQ(MediaUtil_n::getMediaTypeString(type), type == MediaTypes::Chart ? "playlist" : record["type"].get<std::string>());
    EXPECT_EQ(MediaUtil_n::idFor(record), record["id"].get<std::string>());
    EXPECT_FALSE(MediaUtil_n::titleFor(record).empty());
    EXPECT_FALSE(MediaUtil_n::imageURLFor(record).empty());
    for (int view : {ViewType::Home, ViewType::Search, ViewType::AlbumPage, ViewType::ShowPage,
                     ViewType::LibraryPlaylistList, ViewType::LibraryArtistList}) {
      setViewType(view);
      for (int style : {MetaStyle::Tile, MetaStyle::ListRow, MetaStyle::Condensed, MetaStyle::PlayerContext,
                        MetaStyle::SearchRow}) {
        const std::string meta = MediaUtil_n::metaFor(record, style);
        EXPECT_FALSE(meta.empty()) << "view " << view << " style " << style;
        EXPECT_NE(meta, Characters::middot()) << "view " << view << " style " << style;
      }
    }
    setViewType(ViewType::None);
    // The rest of the readers a row uses answer without fault.
    (void)MediaUtil_n::tagType(record);
    // The catalogue's records carry the rights a service record carries: only the one song
    // the catalogue withholds on purpose (rights code 1) greys out.
    const bool withheld = Util::get(Util::get(Util::get(record, "more_info"), "rights"), "code") != nullptr &&
                          record["more_info"]["rights"]["code"] == "1";
    EXPECT_EQ(MediaUtil_n::isUnavailable(record), withheld);
    (void)MediaUtil_n::unavailableReason(record);
    (void)MediaUtil_n::fanCountStr(record, true, false);
    (void)MediaUtil_n::playCountStr(record, false);
    ++checked;
  }

  Catalogue catalogue;
  int checked = 0;
};

TEST_F(CatalogueWalk, EveryRecordRendersATitleAndAMetaLine) {
  std::size_t seen = 0;
  for (const std::string& type : kCatalogueTypes) {
    for (const Value* record : catalogue.ofType(type)) {
      checkRecord(*record);
      ++seen;
    }
  }
  EXPECT_EQ(seen, catalogue.size()) << "a record of a type the walk does not list";
  EXPECT_GT(seen, 0u);
}

TEST_F(CatalogueWalk, EveryTileOfTheHomeAndBrowseDocumentsRenders) {
  std::function<void(const Value&)> walk = [&](const Value& v) {
    if (v.is_object()) {
      // The menu, category and more items of the newer module screens are requests for a
      // grid, not content records.
      const bool gridRequest = v.contains("type") && v["type"].is_string() &&
                               (v["type"] == "menu" || v["type"] == "category" || v["type"] == "more");
      if (v.contains("type") && v.contains("id") && v["id"].is_string() && v["type"].is_string() && !gridRequest) {
        checkRecord(v);
      }
      for (const auto& [key, child] : v.items()) walk(child);
    } else if (v.is_array()) {
      for (const Value& child : v) walk(child);
    }
  };
  for (const char* name : {"home", "browse"}) walk(catalogue.document(name));
  EXPECT_GT(checked, 10);
}

TEST_F(CatalogueWalk, StoredCopiesOfTheSongsReadTheSame) {
  for (const Value* song : catalogue.ofType("song")) {
    Value stored = *song;
    SongUtil::conformSongToNewFormatIfRequired(stored);
    EXPECT_EQ(stored["more_info"], (*song)["more_info"]);
    EXPECT_EQ(MediaUtil_n::titleFor(stored), MediaUtil_n::titleFor(*song));
    EXPECT_EQ(MediaUtil_n::metaFor(stored, MetaStyle::ListRow), MediaUtil_n::metaFor(*song, MetaStyle::ListRow));
  }
}

}  // namespace
}  // namespace melvo

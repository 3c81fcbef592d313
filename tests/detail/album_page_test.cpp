// The album page through the production composition: its fetch, module sections (API-sourced
// ones filled in place), empty state, row taps, header play and leaving the page.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <future>
#include <memory>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "detail/detail_fixture.h"
#include "detail/view_footer.h"
#include "content/module_sections.h"
#include "foundation/packed_list.h"
#include "foundation/value_guards.h"
#include "foundation/value_releaser.h"
#include "foundation/view_type.h"
#include "dialogs/modal_vc.h"
#include "foundation_ui/palette.h"
#include "feed_layout/force_touch.h"
#include "feed_layout/play_button.h"
#include "feeds/media_cell.h"
#include "player_ui/mini_player.h"
#include "playback/player_logic.h"
#include "playback/playback_ports.h"
#include "platform/graphics/drawing_context.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/log.h"
#include "platform/ui/label.h"
#include "platform/ui/view_renderer.h"
#include "service/app_data.h"
#include "service/settings.h"
#include "shell/nav_bar.h"
#include "shell/host_protocols.h"
#include "shell/melvo_sdk_delegate.h"
#include "shell/root_screens.h"
#include "support/log_capture.h"

namespace melvo::test {
namespace {

using localservice::ScriptedReply;

const Value kAlbumTile = {{"id", "2260001"},
                     {"type", "album"},
                     {"title", "Harbour of Small Lights"},
                     {"image", "http://127.0.0.1:1/art/album.jpg"}};

class AlbumPageTest : public DetailTest {
 protected:
  std::shared_ptr<AlbumVC> openScripted(const Value& reply, const Value* reco = nullptr) {
    service.script("content.getAlbumDetails", ScriptedReply::json(reply));
    if (reco != nullptr) service.script("reco.getAlbumReco", ScriptedReply::json(*reco));
    auto page = openAlbum(kAlbumTile);
    EXPECT_TRUE(loaded(page));
    settle();
    return page;
  }
  long rows(DetailVC& page, long section) { return page.numberOfRows(*page.mainTable, section); }
  // The page's options sheet as its header's overflow opens it (null when none shows).
  std::shared_ptr<ModalVC> openOptions(const std::shared_ptr<AlbumVC>& page) {
    page->showOptions();
    finishAnimations();
    const platform::ViewControllerPtr hosts[] = {page, page->navigationController(), Util_n::currentVC()};
    for (const auto& host : hosts) {
      if (auto sheet = host ? std::dynamic_pointer_cast<ModalVC>(host->presentedViewController()) : nullptr) return sheet;
    }
    return nullptr;
  }
  // A hundred songs of one catalogue file, each of its own id: more rows than a screen shows.
  Value hundredSongs() {
    Value songs = Value::array();
    for (int i = 0; i < 100; ++i) {
      Value song = catalogueSong("Qk7Lm2Zx");
      song["id"] = "long" + std::to_string(i);
      songs.push_back(song);
    }
    return songs;
  }
  // The page scrolled to its end as a person scrolls it, the footer under the last section shown.
  static void showEnd(DetailVC& page) {
    auto& table = *page.mainTable;
    table.layoutIfNeeded();
    const platform::CGFloat end = table.contentSize().height - table.bounds().height();
    table.setContentOffset({0, end > 0 ? end : 0});
    table.layoutIfNeeded();
  }
  // The table scrolled to `y` and the pass that follows run: the rows it shows made.
  void scrollTo(platform::TableView& table, platform::CGFloat y) {
    table.setContentOffset({0, y});
    world().runUntilIdle();
  }
  // The song rows on show (section 0), each with what `read` takes of its row.
  template <class Read>
  static auto songRowsOnShow(platform::TableView& table, const Read& read) {
    std::map<long, decltype(read(std::declval<MediaCell&>()))> shown;
    for (const auto& path : table.indexPathsForVisibleRows()) {
      if (path.section() != 0) continue;
      if (auto cell = std::dynamic_pointer_cast<MediaCell>(table.cellForRow(path))) shown[path.row()] = read(*cell);
    }
    return shown;
  }
};

TEST_F(AlbumPageTest, TheTappedTileShowsInTheHeaderBeforeTheReply) {
  service.script("content.getAlbumDetails", ScriptedReply::json(albumReply()).holdUntil("details").always());
  const double art = Layout::heightFor(LayoutSize::DetailArtwork);
  struct Case {
    int width;
    bool pixellated;
  };
  for (const Case c : {Case{40, true}, Case{static_cast<int>(2 * art) + 10, false}}) {
    SCOPED_TRACE(c.width);
    auto image = platform::Image::filled(c.width, c.width, platform::Color::rgb(0.2f, 0.4f, 0.6f));
    auto page = openAlbum(kAlbumTile, image);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->header->titleLabel()->text(), "Harbour of Small Lights");
    ASSERT_NE(page->header->imageView->image(), nullptr);
    EXPECT_EQ(page->header->imageView->image() != image, c.pixellated);
    // Loading: the play button is away and the header ignores the scroll.
    EXPECT_TRUE(page->header->playBtn()->isHidden());
    page->header->setPinPercent(0.5);
    EXPECT_EQ(page->header->scrollPct(), 0);
    EXPECT_EQ(page->header->labelContainer->alpha(), 1);
    // The spinner turns below the header, clear of its meta line.
    ASSERT_TRUE(page->spinner());
    EXPECT_TRUE(page->spinner()->isAnimating());
    const auto meta = page->header->metaLabel();
    ASSERT_TRUE(meta);
    const auto metaBox = meta->convertRectTo(meta->bounds(), page->view().get());
    const auto spin = page->spinner()->frame();
    EXPECT_GE(spin.midY() - metaBox.maxY(), 24) << spin.description() << " under " << metaBox.description();
  }
  service.release("details");
}

// The record the page opens with (the tapped tile) fills the header at the page's first layout:
// a reply handed over before then (as the request road hands it when it is already there) fills
// it once, showing the reply's title and the opener's picture until the reply's art comes; a
// reply after the first layout finds the tile's fill shown and fills it again.
TEST_F(AlbumPageTest, TheHeaderIsFilledOnceWhenTheReplyComesBeforeTheFirstLayout) {
  service.script("content.getAlbumDetails", ScriptedReply::json(albumReply()).holdUntil("details").always());
  Value tile = kAlbumTile;
  tile["title"] = "A Tile's Own Title";
  const auto image = platform::Image::filled(40, 40, platform::Color::rgb(0.2f, 0.4f, 0.6f));
  for (const bool replyFirst : {true, false}) {
    SCOPED_TRACE(replyFirst ? "the reply before the first layout" : "the reply after it");
    auto page = std::dynamic_pointer_cast<AlbumVC>(DetailPageFactory::getViewType(11, tile, nullptr, root, image));
    ASSERT_NE(page, nullptr);
    nc->push(page, false);
    page->view();
    if (!replyFirst) {
      window->layoutIfNeeded();
      EXPECT_EQ(page->header->fills(), 1);
      EXPECT_EQ(page->header->titleLabel()->text(), "A Tile's Own Title");
    }
    page->parseAlbumData(albumReply());
    window->layoutIfNeeded();
    EXPECT_EQ(page->header->fills(), replyFirst ? 1 : 2);
    EXPECT_EQ(page->header->titleLabel()->text(), "Harbour of Small Lights");
    // The opener's picture (pixellated: it is smaller than the art) shows until the art comes.
    ASSERT_NE(page->header->headerPreloadedImage(), nullptr);
    EXPECT_EQ(page->header->imageView->image(), page->header->headerPreloadedImage());
    nc->pop(false);
    settle();
  }
  service.release("details");
}

TEST_F(AlbumPageTest, ThePinWaitsForThePlayButtonsSpring) {
  auto page = openScripted(albumReply());
  // openScripted let the spring end; a new page checks the step before it ends.
  service.script("content.getAlbumDetails", ScriptedReply::json(albumReply()));
  auto second = openAlbum(kAlbumTile);
  ASSERT_TRUE(waitFor([&] { return !second->mediaData.empty(); }));
  EXPECT_FALSE(second->header->playBtn()->isHidden());
  second->header->setPinPercent(0.5);
  EXPECT_EQ(second->header->scrollPct(), 0);
  finishAnimations();
  second->header->setPinPercent(0.5);
  EXPECT_EQ(second->header->scrollPct(), 0.5);
  EXPECT_FALSE(page->isEmptyState());
}

TEST_F(AlbumPageTest, ModulesBecomeSectionsAndTheApiSectionFillsInPlace) {
  service.script("content.getAlbumDetails", ScriptedReply::json(albumReply()));
  service.script("reco.getAlbumReco", ScriptedReply::json(detailRecoReply()).holdUntil("reco"));
  auto page = openAlbum(kAlbumTile);
  ASSERT_TRUE(loaded(page));
  EXPECT_EQ(sectionTitles(*page), (std::vector<std::string>{"Songs", "You Might Also Like", "Extras", "Notes"}));
  // Hidden while its reply is on its way: no header, rows of 0, no rows.
  EXPECT_TRUE(page->shouldHideSection(1));
  EXPECT_EQ(page->sectionHeaderHeights.at(1), 0.001);
  EXPECT_EQ(page->rowHeights.at(1), 0);
  EXPECT_EQ(rows(*page, 1), 0);
  EXPECT_EQ(page->viewForHeader(*page->mainTable, 1), nullptr);
  EXPECT_EQ(rows(*page, 0), 3);
  ASSERT_TRUE(waitFor([&] { return service.requestsFor("reco.getAlbumReco").size() == 1; }));
  EXPECT_EQ(service.requestsFor("reco.getAlbumReco")[0].param("albumid"), "2260001");

  service.release("reco");
  ASSERT_TRUE(waitFor([&] { return rows(*page, 1) == 2; }));
  EXPECT_FALSE(page->shouldHideSection(1));
  EXPECT_GT(page->rowHeights.at(1), 0);
  EXPECT_EQ(sectionTitles(*page), (std::vector<std::string>{"Songs", "You Might Also Like", "Extras", "Notes"}));
  // The items carry the section's click tracking; the recommendation view is recorded once.
  EXPECT_TRUE(page->sectionItems(page->mediaData[1])[0].contains("bot_src"));
  EXPECT_EQ(countEvents(AlbumVC::kRecoViewEvent), 1);
}

TEST_F(AlbumPageTest, AFailedOrEmptyApiSectionStaysHidden) {
  struct Case {
    const char* name;
    ScriptedReply reply;
  };
  const Case cases[] = {
      {"empty array", ScriptedReply::json(Value::array())},
      {"failure envelope", ScriptedReply::json(Value{{"status", "failure"}, {"error", {{"msg", "no"}}}})},
      {"not JSON", ScriptedReply::malformedJson()},
      {"dropped", ScriptedReply::dropConnection().always()},
      {"server error page", ScriptedReply::htmlErrorPage()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service.clearScripts();
    service.clearRequests();
    service.script("content.getAlbumDetails", ScriptedReply::json(albumReply()));
    service.script("reco.getAlbumReco", c.reply);
    auto page = openAlbum(kAlbumTile);
    ASSERT_TRUE(loaded(page));
    ASSERT_TRUE(waitFor([&] { return !service.requestsFor("reco.getAlbumReco").empty(); }));
    settle();
    EXPECT_TRUE(page->shouldHideSection(1));
    EXPECT_EQ(rows(*page, 1), 0);
    EXPECT_EQ(page->sectionHeaderHeights.at(1), 0.001);
    EXPECT_EQ(rows(*page, 2), 1);  // the sections after it are untouched
  }
}

TEST_F(AlbumPageTest, SectionMethodsFromTheReplyAreCheckedBeforeTheyAreSent) {
  struct Case {
    std::string source;
    std::string sent;  // "" when nothing may be sent
  };
  const Case cases[] = {
      {"reco.getMelvoSuggest", "reco.getreco"},
      {"reco.getAlbumReco", "reco.getAlbumReco"},
      {"reco.getAlbumReco&__call=user.logout", ""},
      {"../../etc/passwd", ""},
      {"reco", ""},
      {"reco.get album", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    service.clearScripts();
    service.clearRequests();
    service.script("content.getAlbumDetails", ScriptedReply::json(albumReply(c.source)));
    platform::LogCapture log;
    auto page = openAlbum(kAlbumTile);
    ASSERT_TRUE(loaded(page));
    settle();
    if (c.sent.empty()) {
      EXPECT_EQ(service.requestCount(), 1u) << "only the album itself";
      EXPECT_TRUE(page->shouldHideSection(1));
      // The refusal names the section and the source it refused.
      EXPECT_TRUE(log.contains("detail", "section \"You Might Also Like\": its source \"" + c.source +
                                             "\" is not a method name; the section stays hidden"));
    } else {
      EXPECT_EQ(service.requestsFor(c.sent).size(), 1u);
    }
    EXPECT_EQ(page->mediaData.size(), 4u);
  }
  EXPECT_TRUE(RemoteModules::isSectionMethod("video.getDetailList"));
  EXPECT_FALSE(RemoteModules::isSectionMethod(".x"));
  EXPECT_FALSE(RemoteModules::isSectionMethod("x."));
}

TEST_F(AlbumPageTest, AReplyForAnEarlierAssemblyIsDroppedAndPlaceholdersAreFoundByKey) {
  // The first assembly's recommendation reply is late; by then a refetch has put another
  // section where the placeholder was.
  service.script("content.getAlbumDetails", ScriptedReply::json(albumReply()));
  service.script("reco.getAlbumReco", ScriptedReply::json(Value::array({detailSong("x1", "Stale")})).holdUntil("old"));
  auto page = openAlbum(kAlbumTile);
  ASSERT_TRUE(loaded(page));
  ASSERT_TRUE(waitFor([&] { return service.requestsFor("reco.getAlbumReco").size() == 1; }));

  Value moved = albumReply();
  moved["modules"]["reco"]["position"] = 3;
  moved["modules"]["extras"]["position"] = 2;
  service.script("content.getAlbumDetails", ScriptedReply::json(moved));
  service.script("reco.getAlbumReco", ScriptedReply::json(detailRecoReply()));
  page->fetchAlbumData();
  ASSERT_TRUE(waitFor([&] { return rows(*page, 2) == 2; }));
  EXPECT_EQ(sectionTitles(*page), (std::vector<std::string>{"Songs", "Extras", "You Might Also Like", "Notes"}));

  service.release("old");
  settle();
  EXPECT_EQ(rows(*page, 1), 1);
  EXPECT_EQ(page->sectionItems(page->mediaData[1])[0]["title"], "The Long Way Round the Quay");
  EXPECT_EQ(page->sectionItems(page->mediaData[2])[0]["title"], "Glass Meridian");
  EXPECT_FALSE(page->shouldHideSection(2));
}

// The album's lists are held once: each list section reads its songs where they lie in the
// page's record, so the rows counted and drawn are the record's songs as they are now.
TEST_F(AlbumPageTest, ListSectionsReadTheirSongsWhereTheyLieInTheRecord) {
  auto page = openScripted(albumReply());
  ASSERT_EQ(sectionTitles(*page), (std::vector<std::string>{"Songs", "You Might Also Like", "Extras", "Notes"}));
  struct Case {
    long section;
    const char* key;
  };
  for (const Case c : {Case{0, "list"}, Case{2, "extras"}, Case{3, "notes"}}) {
    SCOPED_TRACE(c.key);
    const Value& songs = page->mediaDetails().at(c.key);
    EXPECT_EQ(&page->sectionItems(page->mediaData[c.section]), &songs) << "a copy of the songs";
    EXPECT_EQ(rows(*page, c.section), static_cast<long>(songs.size()));
  }
  // A row drawn after its song changed shows the song as it is now.
  Value details = page->mediaDetails();
  details["list"][1]["title"] = "Renamed in Place";
  page->setMediaDetails(details);
  auto cell = std::dynamic_pointer_cast<MediaCell>(page->cellForRow(*page->mainTable, platform::IndexPath::forRow(1, 0)));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->textLabel()->text(), "Renamed in Place");
  nc->popToRoot(false);
  world().runUntilIdle();

  // A featured list gives its first song to the feature: its section keeps the rest as rows.
  Value reply = albumReply();
  reply["modules"]["notes"]["featured"] = true;
  auto featured = openScripted(reply);
  ASSERT_EQ(featured->mediaData.size(), 4u);
  const Value& notes = featured->sectionItems(featured->mediaData[3]);
  EXPECT_NE(&notes, &featured->mediaDetails().at("notes"));
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(MediaUtil_n::idFor(notes[0]), "Rc8Yt1Mw");
  EXPECT_EQ(MediaUtil_n::idFor(featured->mediaData[3]["feature"]), "Xn5Fq2Lb");
}

TEST_F(AlbumPageTest, AShowMoreModuleIsFollowedByItsMoreRow) {
  Value reply = albumReply();
  reply["modules"]["extras"]["showMore"] = {{"type", "artist"}, {"source", "album"}};
  const Value reco = detailRecoReply();
  auto page = openScripted(reply, &reco);
  EXPECT_EQ(sectionTitles(*page), (std::vector<std::string>{"Songs", "You Might Also Like", "Extras", "", "Notes"}));
  EXPECT_EQ(page->mediaData[3]["sec_id"], "showMore");
  EXPECT_EQ(page->sectionItems(page->mediaData[3])[0]["title"], "More Extras");
  // The API section is still filled where its placeholder is, not at position + offset.
  ASSERT_TRUE(waitFor([&] { return rows(*page, 1) == 2; }));
}

TEST_F(AlbumPageTest, BadRepliesGiveTheEmptyStateNamingTheAlbum) {
  Value noSongs = albumReply();
  noSongs["list"] = Value::array();
  Value noName = albumReply();
  noName["title"] = "";
  struct Case {
    const char* name;
    ScriptedReply reply;
    bool unreached;  // the service not reached: the connection message, not "not found"
  };
  const Case cases[] = {
      {"no songs", ScriptedReply::json(noSongs), false},
      {"no name", ScriptedReply::json(noName), false},
      {"failure envelope", ScriptedReply::json(Value{{"status", "failure"}, {"error", {{"msg", "Album not found"}}}}),
       false},
      {"not JSON", ScriptedReply::malformedJson(), false},
      {"dropped", ScriptedReply::dropConnection().always(), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service.clearScripts();
    service.script("content.getAlbumDetails", c.reply);
    auto page = openAlbum(kAlbumTile);
    ASSERT_TRUE(loaded(page));
    ASSERT_TRUE(page->isEmptyState());
    EXPECT_EQ(page->isConnectionErrorShown(), c.unreached);
    const std::string tree = platform::describeTree(page->view());
    EXPECT_EQ(tree.find("Sorry, we couldn't find this album.") != std::string::npos, !c.unreached);
    EXPECT_EQ(tree.find(DetailVC::kConnectionTitle) != std::string::npos, c.unreached);
    EXPECT_TRUE(page->mainTable->isUserInteractionEnabled());
    if (c.unreached) continue;
    EXPECT_NE(tree.find("Oops! \xF0\x9F\x98\xAC"), std::string::npos);
    EXPECT_TRUE(page->footer->isHidden());
    EXPECT_TRUE(page->header->isHidden());
  }
}

TEST_F(AlbumPageTest, ModulesThatGiveNoSectionStillListTheSongs) {
  struct Case {
    const char* name;
    std::optional<Value> modules;  // none: the member is missing
  };
  const Case cases[] = {
      {"no modules", std::nullopt},
      {"an empty table", Value::object()},
      {"not a table", Value::array({1, 2})},
      {"only modules without items", Value{{"gone", detailModule("nothing_here", 1, "Gone")}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    service.clearScripts();
    Value reply = albumReply();
    reply.erase("modules");
    if (c.modules) reply["modules"] = *c.modules;
    auto page = openScripted(reply);
    ASSERT_TRUE(page);
    ASSERT_FALSE(page->isEmptyState());
    ASSERT_EQ(page->mediaData.size(), 1u);
    EXPECT_EQ(rows(*page, 0), 3);
    EXPECT_EQ(MediaUtil_n::idFor(page->itemAt(platform::IndexPath::forRow(0, 0))), "Qk7Lm2Zx");
    nc->popToRoot(false);
    world().runUntilIdle();
  }
}

TEST_F(AlbumPageTest, TheEmptyStateNamesTheEntitysType) {
  // An album page without an id fetches nothing and says so at once.
  auto album = openAlbum(Value{{"title", "Nameless"}});
  ASSERT_TRUE(album->isEmptyState());
  EXPECT_NE(platform::describeTree(album->view()).find("Sorry, we couldn't find this album."), std::string::npos);
  EXPECT_EQ(service.requestsFor("content.getAlbumDetails").size(), 0u);
  // The template's word is the entity's type in lower case, "content" without one.
  const std::pair<Value, std::string> cases[] = {
      {Value{{"title", "x"}}, "content"},
      {Value{{"title", "x"}, {"type", "song"}}, "song"},
      {Value{{"title", "x"}, {"type", "playlist"}}, "playlist"},
  };
  for (const auto& [entity, word] : cases) {
    auto page = std::make_shared<DetailVC>();
    page->setMediaDetails(entity);
    nc->push(page, false);
    page->view();
    page->showEmptyState();
    EXPECT_NE(platform::describeTree(page->view()).find("Sorry, we couldn't find this " + word + "."), std::string::npos)
        << word;
    nc->pop(false);
  }
}

TEST_F(AlbumPageTest, RowTapsPlayOpenOrExplain) {
  Value reply = albumReply();
  reply["modules"]["reco"]["source_api"] = false;  // an items module with no items: left out
  reply["modules"]["more"] = {{"source", "more"},      {"position", 5},        {"scroll_type", "cells_standard"},
                              {"title", ""},           {"noHeader", true},     {"showMore", {{"type", "album"}}}};
  reply["more"] = Value::array({Value{{"id", "m1"}, {"type", "album"}, {"title", "Another"}}});
  auto page = openScripted(reply);
  ASSERT_EQ(sectionTitles(*page), (std::vector<std::string>{"Songs", "Extras", "Notes", "", ""}));
  auto& table = *page->mainTable;

  // A song plays in the album's context.
  // (Checked at once: in the test World the stream then fails and the queue moves on.)
  page->didSelectRow(table, platform::IndexPath::forRow(0, 0));
  EXPECT_EQ(MediaUtil_n::idFor(PlayerLogic::singleton().getNowPlaying()), "Qk7Lm2Zx");
  settle();
  EXPECT_GE(countEvents(DetailVC::kClickEvent), 1);

  // An unavailable song explains itself instead of playing.
  page->didSelectRow(table, platform::IndexPath::forRow(2, 0));
  world().runUntilIdle();
  auto shown = nc->presentedViewController() ? nc->presentedViewController() : page->presentedViewController();
  ASSERT_NE(shown, nullptr);
  shown->dismiss(false);
  world().runUntilIdle();

  // An album row opens its page through the factory.
  page->didSelectRow(table, platform::IndexPath::forRow(0, 3));
  world().runUntilIdle();
  ASSERT_EQ(nc->viewControllers().size(), 3u);
  auto opened = std::dynamic_pointer_cast<AlbumVC>(nc->viewControllers().back());
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->albumId, "m1");
  nc->pop(false);
  world().runUntilIdle();

  // The "more" row opens the page of its type for the page's own entity, with the header's art.
  page->didSelectRow(table, platform::IndexPath::forRow(0, 4));
  world().runUntilIdle();
  ASSERT_EQ(nc->viewControllers().size(), 3u);
  auto more = std::dynamic_pointer_cast<AlbumVC>(nc->viewControllers().back());
  ASSERT_NE(more, nullptr);
  EXPECT_EQ(more->albumId, "2260001");
  EXPECT_EQ(more->preloadedImage, page->header->imageView->image());
  nc->pop(false);
  world().runUntilIdle();
}

TEST_F(AlbumPageTest, EachRowCarriesItsSectionItsPlaceAndThePageInItsTracking) {
  auto page = openScripted(albumReply());
  auto& table = *page->mainTable;
  auto rowTracking = [&](long row, long section) {
    auto cell = std::dynamic_pointer_cast<MediaCell>(page->cellForRow(table, platform::IndexPath::forRow(row, section)));
    EXPECT_NE(cell, nullptr);
    return cell ? cell->rowTracking()["bot_src"] : Value();
  };
  struct Expected {
    const char* title;
    const char* secPos;
    const char* entityPos;
    const char* entityId;
  };
  auto check = [&](long row, long section, const Expected& e) {
    SCOPED_TRACE(std::string(e.title) + " row " + std::to_string(row));
    const Value bottom = rowTracking(row, section);
    EXPECT_EQ(bottom["sec_title"], e.title);
    EXPECT_EQ(bottom["sec_pos"], e.secPos);
    EXPECT_EQ(bottom["entity_pos"], e.entityPos);
    EXPECT_EQ(bottom["entity_id"], e.entityId);
    // The page's own entity is what streams.
    EXPECT_EQ(bottom["stream_entity_id"], "2260001");
    EXPECT_EQ(bottom["stream_entity_name"], "Harbour of Small Lights");
    EXPECT_EQ(bottom["stream_entity_type"], "album");
  };
  check(0, 0, {"Songs", "1", "1", "Qk7Lm2Zx"});
  check(1, 0, {"Songs", "1", "2", "Hb4Wn8Ry"});
  check(0, 2, {"Extras", "3", "1", "Pm9Ds3Ku"});
  check(1, 0, {"Songs", "1", "2", "Hb4Wn8Ry"});

  // Rows made after their section changed in place, or moved to another place, carry it as it
  // is now.
  page->mediaData[0]["title"] = "All Songs";
  check(1, 0, {"All Songs", "1", "2", "Hb4Wn8Ry"});
  page->addDownloadRowAtPosition(0);
  check(1, 1, {"All Songs", "2", "2", "Hb4Wn8Ry"});
  check(0, 3, {"Extras", "4", "1", "Pm9Ds3Ku"});

  // Rows made after the page's record changed stream, and name the page by, the record as it is
  // now: its title alone, then its id.
  Value details = page->mediaDetails();
  details["title"] = "Another Harbour";
  page->setMediaDetails(details);
  Value renamed = rowTracking(0, 1);
  EXPECT_EQ(renamed["stream_entity_name"], "Another Harbour");
  EXPECT_EQ(renamed["stream_entity_id"], "2260001");
  EXPECT_EQ(renamed["entity_id"], "Qk7Lm2Zx");
  details["id"] = "2260009";
  page->setMediaDetails(details);
  renamed = rowTracking(0, 1);
  EXPECT_EQ(renamed["stream_entity_id"], "2260009");
  EXPECT_EQ(renamed["screen_page_id"], "2260009");
}

// The rows a scroll brings on show carry their section and the page as they are at that scroll:
// the table's pass reads them once for all its rows, the next pass reads them again.
TEST_F(AlbumPageTest, RowsAScrollShowsCarryTheSectionAndThePageAsTheyAreAtThatScroll) {
  struct Case {
    const char* change;
    std::function<void(AlbumVC&)> apply;
    const char* part;  // "bot_src" or "top_src"
    const char* key;
    const char* before;
    const char* after;
  };
  const Case cases[] = {
      {"its section renamed", [](AlbumVC& p) { p.mediaData[0]["title"] = "All Songs"; }, "bot_src", "sec_title",
       "Songs", "All Songs"},
      {"the page's record renamed",
       [](AlbumVC& p) {
         Value details = p.mediaDetails();
         details["title"] = "Another Harbour";
         p.setMediaDetails(details);
       },
       "bot_src", "stream_entity_name", "Harbour of Small Lights", "Another Harbour"},
      {"the page's top source replaced",
       [](AlbumVC& p) { p.setTopSrcData(Value{{"top_src", {{"sec_id", "elsewhere"}}}}); }, "top_src", "sec_id",
       "home_feed", "elsewhere"},
  };
  Value reply = albumReply();
  reply["list"] = hundredSongs();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    auto page = openScripted(reply);
    page->setTopSrcData(Value{{"top_src", {{"sec_id", "home_feed"}}}});
    auto& table = *page->mainTable;
    // The song rows on show, with what their tracking carries under the case's key.
    auto shownSongs = [&] {
      return songRowsOnShow(table, [&](MediaCell& cell) { return Value(cell.rowTracking()[c.part][c.key]); });
    };
    // Far from the rows shown when the page opened.
    scrollTo(table, 2 * table.bounds().height());
    const auto before = shownSongs();
    ASSERT_FALSE(before.empty());
    for (const auto& [row, carried] : before) EXPECT_EQ(carried, c.before) << "row " << row;

    c.apply(*page);
    scrollTo(table, 4 * table.bounds().height());
    const auto after = shownSongs();
    ASSERT_FALSE(after.empty());
    for (const auto& [row, carried] : after) {
      EXPECT_FALSE(before.count(row)) << "row " << row << " stayed on show";
      EXPECT_EQ(carried, c.after) << "row " << row;
    }
    nc->popToRoot(false);
    world().runUntilIdle();
  }
}

// The rows read the code of the screen on top once for the rows a pass of the table shows: a
// scroll after the code changed shows the rows it brings with the meta line of the new code.
TEST_F(AlbumPageTest, RowsAScrollShowsTakeTheMetaLineOfTheScreenOnTopAtThatScroll) {
  Value reply = albumReply();
  reply["list"] = hundredSongs();
  auto page = openScripted(reply);
  auto& table = *page->mainTable;
  const int opened = page->viewType();
  const int changed = ViewType::LibraryPlaylistList;
  // The meta line of a song as the screen on top with the code makes it.
  auto metaUnder = [&](int code, const Value& song) {
    const int was = page->viewType();
    page->setViewType(code);
    std::string line = MediaUtil_n::metaFor(song, MetaStyle::ListRow);
    page->setViewType(was);
    return line;
  };
  ASSERT_NE(metaUnder(opened, reply["list"][0]), metaUnder(changed, reply["list"][0])) << "the codes differ for a song";
  auto shownSongs = [&] {
    return songRowsOnShow(table, [](MediaCell& cell) { return std::string(cell.detailTextLabel()->text()); });
  };
  scrollTo(table, 2 * table.bounds().height());
  const auto before = shownSongs();
  ASSERT_FALSE(before.empty());
  for (const auto& [row, meta] : before) {
    EXPECT_EQ(meta, metaUnder(opened, page->itemAt(platform::IndexPath::forRow(row, 0)))) << "row " << row;
  }
  page->setViewType(changed);
  scrollTo(table, 4 * table.bounds().height());
  const auto after = shownSongs();
  ASSERT_FALSE(after.empty());
  for (const auto& [row, meta] : after) {
    EXPECT_FALSE(before.count(row)) << "row " << row << " stayed on show";
    EXPECT_EQ(meta, metaUnder(changed, page->itemAt(platform::IndexPath::forRow(row, 0)))) << "row " << row;
  }
}

// A screen reader finds each song row as a list row of its section and reads out the song's
// title, on the rows the page opens with and on the rows a scroll brings in reused rows.
TEST_F(AlbumPageTest, SongRowsReadOutAsListRowsWithTheirTitles) {
  Value reply = albumReply();
  reply["list"] = hundredSongs();
  for (std::size_t i = 0; i < reply["list"].size(); ++i) reply["list"][i]["title"] = "Song " + std::to_string(i);
  auto page = openScripted(reply);
  auto& table = *page->mainTable;
  auto readOut = [&] {
    return songRowsOnShow(table, [](MediaCell& cell) { return cell.accessibilityLabel + "|" + cell.accessibilityValue; });
  };
  for (platform::CGFloat y : {platform::CGFloat{0}, 3 * table.bounds().height()}) {
    scrollTo(table, y);
    const auto shown = readOut();
    ASSERT_FALSE(shown.empty()) << y;
    for (const auto& [row, read] : shown) EXPECT_EQ(read, "listcell_0|Song " + std::to_string(row)) << "row " << row;
  }
}

// The page's title is read of its record once and held once: the header's label and the rows'
// tracking (the streamed entity's name) share the one text, and a scroll, a pass of the table
// for the rows it brings, reads it no more. A change of the record is still seen, however it
// is made: a title of the same length, one with an entity to decode, the title under another
// key, another id or type.
TEST_F(AlbumPageTest, ThePageTitleIsReadOnceAndSharedByTheHeaderAndTheRowsTracking) {
  std::string longTitle;
  while (longTitle.size() < 4 * 1024) longTitle += "Harbour of Small Lights (Live) ";
  Value reply = albumReply();
  reply["title"] = longTitle;
  reply["list"] = hundredSongs();
  // The identity of a shared text: where its one string lies.
  const auto at = [](const platform::SharedText& text) { return &text.str(); };

  auto page = openScripted(reply);
  auto& table = *page->mainTable;
  // The song rows on show after a scroll to `y` (a pass of the table), with their bottom source.
  auto scrollAndShow = [&](platform::CGFloat y) {
    scrollTo(table, y);
    return songRowsOnShow(table, [](MediaCell& cell) { return Value(cell.rowTracking()["bot_src"]); });
  };

  const platform::SharedText title = page->pageTitle();
  ASSERT_EQ(title.str(), longTitle);
  EXPECT_EQ(at(page->header->titleLabel()->sharedText()), at(title));
  for (int screen = 1; screen <= 4; ++screen) {
    SCOPED_TRACE(screen);
    const auto shown = scrollAndShow(screen * table.bounds().height());
    ASSERT_FALSE(shown.empty());
    for (const auto& [row, bottom] : shown) EXPECT_EQ(bottom["stream_entity_name"], longTitle) << "row " << row;
    EXPECT_EQ(at(page->rowsStreamedName()), at(title));
    EXPECT_EQ(at(page->pageTitle()), at(title));
  }

  struct Case {
    const char* change;
    std::function<void(Value&)> apply;
    const char* key;
    std::string streamed;
  };
  std::string sameLength = longTitle;
  sameLength.back() = '!';
  const Case cases[] = {
      {"the title's last letter, the same length", [&](Value& r) { r["title"] = sameLength; }, "stream_entity_name",
       sameLength},
      {"a title with an entity", [](Value& r) { r["title"] = "Salt &amp; Light"; }, "stream_entity_name",
       "Salt & Light"},
      {"the title under another key", [](Value& r) { r.erase("title"); r["name"] = "Named Harbour"; },
       "stream_entity_name", "Named Harbour"},
      {"another id", [](Value& r) { r["id"] = "2260009"; }, "stream_entity_id", "2260009"},
      {"an id as a number", [](Value& r) { r["id"] = 2260010; }, "stream_entity_id", "2260010"},
      {"another number for the id, nothing else changed", [](Value& r) { r["id"] = 2260011; }, "stream_entity_id",
       "2260011"},
      {"a large number for the id", [](Value& r) { r["id"] = 9007199254740993ULL; }, "stream_entity_id",
       "9007199254740993"},
      {"another type", [](Value& r) { r["type"] = "song"; }, "stream_entity_type", "song"},
      {"a playlist", [](Value& r) { r["type"] = "playlist"; }, "stream_entity_type", "playlist"},
      // Read inside a member that is itself a dictionary: only that inner member changes.
      {"the playlist made a mix inside its more info",
       [](Value& r) { r["more_info"] = Value{{"playlist_type", "mix"}, {"song_count", 3}}; }, "stream_entity_type",
       "mix"},
      {"the mix made a playlist again, its more info otherwise the same",
       [](Value& r) { r["more_info"]["playlist_type"] = "playlist"; }, "stream_entity_type", "playlist"},
  };
  // Each change then a scroll far enough that every song row shown is made after it.
  bool up = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    Value details = page->mediaDetails();
    c.apply(details);
    page->setMediaDetails(details);
    const auto shown = scrollAndShow((up ? 1 : 4) * table.bounds().height());
    up = !up;
    ASSERT_FALSE(shown.empty());
    for (const auto& [row, bottom] : shown) EXPECT_EQ(bottom[c.key], c.streamed) << "row " << row;
    EXPECT_EQ(page->pageTitle(), page->rowsStreamedName());
  }
}

// A row shown keeps the tracking it was shown with until the page shows it again: its options
// and its long press carry that, whatever changed on the page since.
TEST_F(AlbumPageTest, ARowCarriesTheTrackingItWasShownWithUntilItIsShownAgain) {
  struct Case {
    const char* change;
    std::function<void(AlbumVC&)> apply;
  };
  const Case cases[] = {
      {"its section renamed", [](AlbumVC& p) { p.mediaData[0]["title"] = "All Songs"; }},
      {"its section moved down", [](AlbumVC& p) { p.addDownloadRowAtPosition(0); }},
      {"its songs reordered",
       [](AlbumVC& p) {
         Value details = p.mediaDetails();
         std::swap(details["list"][0], details["list"][1]);
         p.setMediaDetails(details);
       }},
      {"the page's top source replaced",
       [](AlbumVC& p) { p.setTopSrcData(Value{{"top_src", {{"sec_id", "elsewhere"}, {"entity_id", "x1"}}}}); }},
      {"the page's record renamed",
       [](AlbumVC& p) {
         Value details = p.mediaDetails();
         details["title"] = "Another Harbour";
         details["id"] = "2260009";
         p.setMediaDetails(details);
       }},
  };
  auto closeSheet = [&](const std::shared_ptr<AlbumVC>& page) {
    finishAnimations();
    std::shared_ptr<ModalVC> sheet;
    const platform::ViewControllerPtr hosts[] = {page, page->navigationController(), Util_n::currentVC()};
    for (const auto& host : hosts) {
      if (!sheet && host) sheet = std::dynamic_pointer_cast<ModalVC>(host->presentedViewController());
    }
    if (sheet) sheet->dismissCancelTapped();
    finishAnimations();
    return sheet != nullptr;
  };
  auto lastPress = [&] {
    std::string last;
    for (const auto& e : events()) {
      if (e.rfind("iphone:long_press;", 0) == 0) last = e;
    }
    return last;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    auto page = openScripted(albumReply());
    page->setTopSrcData(Value{{"top_src", {{"sec_id", "home_feed"}, {"screen_name", "home"}}}});
    auto cell = std::dynamic_pointer_cast<MediaCell>(page->cellForRow(*page->mainTable, platform::IndexPath::forRow(1, 0)));
    ASSERT_NE(cell, nullptr);
    const Value shown = cell->rowTracking();
    EXPECT_EQ(shown["bot_src"]["sec_title"], "Songs");
    EXPECT_EQ(shown["bot_src"]["entity_id"], "Hb4Wn8Ry");
    EXPECT_EQ(shown["bot_src"]["entity_pos"], "2");
    EXPECT_EQ(shown["bot_src"]["screen_page_id"], "2260001");
    EXPECT_EQ(shown["bot_src"]["stream_entity_name"], "Harbour of Small Lights");
    EXPECT_EQ(shown["top_src"]["sec_id"], "home_feed");
    ASSERT_NE(cell->forceTouch(), nullptr);
    cell->forceTouch()->action();
    EXPECT_TRUE(closeSheet(page));
    const std::string pressed = lastPress();
    EXPECT_NE(pressed.find("Hb4Wn8Ry"), std::string::npos) << pressed;

    c.apply(*page);
    EXPECT_EQ(cell->rowTracking(), shown);
    cell->forceTouch()->action();
    EXPECT_TRUE(closeSheet(page));
    EXPECT_EQ(lastPress(), pressed);

    nc->popToRoot(false);
    world().runUntilIdle();
  }
}

TEST_F(AlbumPageTest, OnlyAPageOwnBlockRunsAsARowAction) {
  auto page = openScripted(albumReply());
  int ran = 0;
  const std::string key = page->registerRowAction([&] { ++ran; });
  Value details = page->mediaDetails();
  details["list"][0]["action"] = key;
  details["list"][1]["action"] = "row-action-999";  // names no block of the page
  page->setMediaDetails(details);
  page->didSelectRow(*page->mainTable, platform::IndexPath::forRow(0, 0));
  EXPECT_EQ(ran, 1);
  EXPECT_TRUE(PlayerLogic::singleton().getNowPlaying().empty() ||
              MediaUtil_n::idFor(PlayerLogic::singleton().getNowPlaying()) != "Qk7Lm2Zx");
  page->didSelectRow(*page->mainTable, platform::IndexPath::forRow(1, 0));
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(MediaUtil_n::idFor(PlayerLogic::singleton().getNowPlaying()), "Hb4Wn8Ry");
  settle();
}

TEST_F(AlbumPageTest, TheHeaderPlayButtonPlaysTheAlbumWithItsClick) {
  auto page = openScripted(albumReply());
  page->header->playBtn()->button()->sendActions(platform::kControlEventTouchUpInside);
  EXPECT_EQ(MediaUtil_n::idFor(PlayerLogic::singleton().getNowPlaying()), "Qk7Lm2Zx");
  settle();
  bool clicked = false;
  for (const auto& e : events()) {
    if (e.rfind("iphone:click;|", 0) == 0 && e.find("header_play") != std::string::npos) clicked = true;
  }
  EXPECT_TRUE(clicked);

  // A page's own play action runs alone; the bar's play button does the same as the header's.
  int ran = 0;
  page->playAction = [&] { ++ran; };
  const int clicks = countEvents("iphone:click;");
  page->header->playBtn()->button()->sendActions(platform::kControlEventTouchUpInside);
  auto barButton = std::dynamic_pointer_cast<MelvoPlayButton>(page->fauxNav->pinnedPlayButton());
  ASSERT_NE(barButton, nullptr);
  // The bar's smaller button has its play symbol in its middle.
  EXPECT_EQ(barButton->bounds().size, platform::Size(MelvoPlayButton::kSmallSide, MelvoPlayButton::kSmallSide));
  EXPECT_NEAR(barButton->iconView()->frame().midX(), barButton->bounds().midX(), 0.5f);
  EXPECT_NEAR(barButton->iconView()->frame().midY(), barButton->bounds().midY(), 0.5f);
  barButton->button()->sendActions(platform::kControlEventTouchUpInside);
  EXPECT_EQ(ran, 2);
  EXPECT_EQ(countEvents("iphone:click;"), clicks);
}

// The page's view event, sent as it appears, carries the page's own record and screen as the
// bottom source, without a position: the tile opened (whatever position it had where it was
// tapped) and the page id.
TEST_F(AlbumPageTest, TheViewEventCarriesThePagesRecordAndScreen) {
  Value tile = kAlbumTile;
  tile["entity_pos"] = 4;
  service.script("content.getAlbumDetails", ScriptedReply::json(albumReply()));
  auto page = openAlbum(tile);
  ASSERT_TRUE(loaded(page));
  settle();
  std::vector<std::string> views;
  for (const auto& e : events()) {
    if (e.rfind("iphone:view;", 0) == 0) views.push_back(e);
  }
  EXPECT_EQ(views, (std::vector<std::string>{
                       "iphone:view;|{\"bot_src\":{\"entity_id\":\"2260001\",\"entity_name\":\"Harbour of Small "
                       "Lights\",\"entity_type\":\"album\",\"screen_name\":\"album_screen\",\"screen_page_id\":"
                       "\"2260001\"}}"}));
}

// The page's own view event, sent as it loads: the album's name and id, and for a page of the
// library the place it was opened from and whether the application was offline then.
TEST_F(AlbumPageTest, ThePageViewEventNamesTheAlbumAndWhereInTheLibraryItWasOpened) {
  struct Case {
    const char* what;
    bool library;
    bool downloads;
    bool offline;
    std::string detail;
  };
  const std::string album = "album:Harbour of Small Lights;albumid:2260001";
  const std::vector<Case> cases = {
      {"a tapped tile", false, false, false, album},
      {"the library's album", true, false, false, album + ";mode_type:online_mylib"},
      {"the library's downloads", true, true, false, album + ";mode_type:online_downloads"},
      {"the library's album offline", true, false, true, album + ";mode_type:offline_mylib"},
      {"the library's downloads offline", true, true, true, album + ";mode_type:offline_downloads"},
  };
  service.script("content.getAlbumDetails", ScriptedReply::json(albumReply()).always());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AppData::getSingleton().setExplicitOfflineMode(c.offline);
    std::shared_ptr<AlbumVC> page;
    if (c.library) {
      page = AlbumVC::initWithLibraryAlbum(kAlbumTile, Value::array({catalogueSong("Qk7Lm2Zx")}));
      page->isOpenedFromDownloadsSection = c.downloads;
      nc->push(page, false);
      page->view();
    } else {
      page = openAlbum(kAlbumTile);
    }
    world().runUntilIdle();
    std::vector<std::string> views;
    for (const auto& e : events()) {
      if (e.rfind(AlbumVC::kPageViewEvent, 0) == 0) views.push_back(e);
    }
    ASSERT_FALSE(views.empty());
    EXPECT_EQ(views.back(), std::string(AlbumVC::kPageViewEvent) + "|" + c.detail);
    nc->pop(false);
    AppData::getSingleton().setExplicitOfflineMode(false);
    world().advance(1.0);
    world().runUntilIdle();
  }
}

// A bar that counts the times it is told the player was hidden.
class CountingBar final : public platform::View, public MiniPlayerBar {
 public:
  void playerWasHidden() override { ++hidden; }
  int hidden = 0;
};

// Each time the page shows, its own bar and the application's bar hear that the player was
// hidden: the bars there at that showing, whichever views took the others' places meanwhile.
TEST_F(AlbumPageTest, EachShowingTellsTheBarsThereThenThatThePlayerWasHidden) {
  service.script("content.getAlbumDetails", ScriptedReply::json(albumReply()));
  auto appBar = std::make_shared<CountingBar>();
  MelvoSDKDelegate::doorway().miniPlayer = appBar;
  auto page = openScripted(albumReply());
  auto ownBar = std::dynamic_pointer_cast<MiniPlayer>(page->miniPlayer);
  ASSERT_NE(ownBar, nullptr);
  auto otherAppBar = std::make_shared<CountingBar>();
  auto otherOwnBar = std::make_shared<CountingBar>();

  struct Step {
    const char* what;
    std::function<void()> before;  // done while another screen covers the page
    int appBarHeard, otherAppBarHeard, otherOwnBarHeard;
    bool ownBarShowing;  // the page's first bar, told the player shows before each step
  };
  const std::vector<Step> steps = {
      {"shown again", [] {}, 2, 0, 0, false},
      {"the application's bar replaced", [&] { MelvoSDKDelegate::doorway().miniPlayer = otherAppBar; }, 2, 1, 0, false},
      {"the same bar again", [] {}, 2, 2, 0, false},
      {"the first bar back", [&] { MelvoSDKDelegate::doorway().miniPlayer = appBar; }, 3, 2, 0, false},
      {"a view that is no bar", [&] { MelvoSDKDelegate::doorway().miniPlayer = platform::View::create(); }, 3, 2, 0,
       false},
      {"no application bar", [&] { MelvoSDKDelegate::doorway().miniPlayer = nullptr; }, 3, 2, 0, false},
      {"the page's own bar replaced", [&] { page->miniPlayer = otherOwnBar; }, 3, 2, 1, true},
      {"the page's own bar back", [&] { page->miniPlayer = ownBar; }, 3, 2, 1, false},
  };
  EXPECT_EQ(appBar->hidden, 1);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    ownBar->isPlayerShowing = true;
    nc->push(platform::ViewController::create(), false);
    world().runUntilIdle();
    step.before();
    nc->pop(false);
    world().runUntilIdle();
    EXPECT_EQ(appBar->hidden, step.appBarHeard);
    EXPECT_EQ(otherAppBar->hidden, step.otherAppBarHeard);
    EXPECT_EQ(otherOwnBar->hidden, step.otherOwnBarHeard);
    EXPECT_EQ(ownBar->isPlayerShowing, step.ownBarShowing);
  }
}

// The page's own mini player stands in for the application's where the window shows none; in a
// window that shows the application's bar (a host's window) it stays hidden, or two would show.
TEST_F(AlbumPageTest, ThePagesOwnMiniPlayerHidesWhereTheWindowShowsTheApplicationsBar) {
  service.script("content.getAlbumDetails", ScriptedReply::json(albumReply()));
  auto appBar = std::make_shared<CountingBar>();
  MelvoSDKDelegate::doorway().miniPlayer = appBar;
  window->addSubview(appBar);
  auto page = openScripted(albumReply());
  ASSERT_NE(page->miniPlayerBgView, nullptr);
  EXPECT_TRUE(page->miniPlayerBgView->isHidden());
  EXPECT_EQ(page->miniPlayer, nullptr) << "no player made for a strip that never showed";
  struct Case {
    const char* where;
    std::function<void()> place;
    bool stripShown;
  };
  auto otherWindow = platform::Window::createForScreen();
  const std::vector<Case> cases = {
      {"the bar in no window", [&] { appBar->removeFromSuperview(); }, true},
      {"the bar in the page's window", [&] { window->addSubview(appBar); }, false},
      {"the bar in another window", [&] { otherWindow->addSubview(appBar); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    c.place();
    page->view()->setNeedsLayout();
    window->layoutIfNeeded();
    EXPECT_EQ(!page->miniPlayerBgView->isHidden(), c.stripShown);
    // Made when the strip first showed, and kept.
    ASSERT_NE(page->miniPlayer, nullptr);
    EXPECT_EQ(page->miniPlayer->superviewPtr(), page->miniPlayerBgView.get());
    EXPECT_FALSE(page->miniPlayer->isHidden());
  }
}

class RecordingHost final : public VekMelvoDelegate {
 public:
  std::vector<bool> closes;
  void dismissFromVekMelvo(const std::shared_ptr<platform::ViewController>&, bool isClose) override {
    closes.push_back(isClose);
  }
  void getCurrentVekTuneData() override {}
  void deactivateVekTune(const std::string&, const std::string&) override {}
  Value refreshSessionTokenDict() override { return Value::object(); }
};

TEST_F(AlbumPageTest, BackOnARootPageTellsTheHostItWasNotAClose) {
  service.script("content.getAlbumDetails", ScriptedReply::json(albumReply()));
  auto page = std::dynamic_pointer_cast<AlbumVC>(DetailPageFactory::getViewType(11, kAlbumTile, nullptr, root, nullptr));
  auto hosted = MelvoNC::create(page);
  nc->present(hosted, false);
  world().runUntilIdle();
  ASSERT_TRUE(loaded(page));
  // Without a host delegate nothing is sent and nothing breaks.
  page->dismissView();
  auto host = std::make_shared<RecordingHost>();
  HostDelegates::current().setDelegate(host);
  page->dismissView();
  EXPECT_EQ(host->closes, std::vector<bool>{false});
  page->closeView();
  EXPECT_EQ(host->closes, (std::vector<bool>{false, true}));

  // A page deeper in a stack pops back.
  service.script("content.getAlbumDetails", ScriptedReply::json(albumReply()));
  auto pushed = openAlbum(kAlbumTile);
  const auto depth = nc->viewControllers().size();
  pushed->dismissView();
  world().runUntilIdle();
  EXPECT_EQ(nc->viewControllers().size(), depth - 1);
  EXPECT_EQ(host->closes.size(), 2u);
}

TEST_F(AlbumPageTest, TheFooterSumsTheAlbumUp) {
  auto page = openScripted(albumReply());
  ASSERT_NE(page->footer, nullptr);
  showEnd(*page);
  EXPECT_EQ(page->footer->label()->text(), "3 Songs \xC2\xB7 10m 53s\n\xE2\x84\x97 2021 Lowtide Recordings");
  EXPECT_EQ(page->viewForFooter(*page->mainTable, 3), page->footer);
  EXPECT_EQ(page->viewForFooter(*page->mainTable, 0), nullptr);
  EXPECT_EQ(*page->heightForFooter(*page->mainTable, 3),
            static_cast<float>(Layout::bottomClearance() + Layout::heightFor(LayoutSize::DetailFooter)));
}

// The bar over the page draws no background but keeps the texts the measuring bar paints for
// the mode; the page reads them without making that bar, and opening a page makes neither the
// bar nor the footer under its last section (a long list shows it only at its end).
TEST_F(AlbumPageTest, TheSeeThroughBarKeepsTheBarsTextsWithoutMakingTheBar) {
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    if (Settings::singleton().isDarkMode() != dark) Styles_n::toggleUIMode();
    auto page = openScripted(albumReply());
    page->mainTable->layoutIfNeeded();
    EXPECT_EQ(page->navBar.ifMade(), nullptr);
    EXPECT_EQ(page->footer.ifMade(), nullptr);

    platform::NavigationBarAppearance painted = MelvoNavBar::create({0, 0, 390, 44})->standardAppearance();
    painted.configureWithTransparentBackground();
    for (const auto& look : {page->navigationItem().standardAppearance(), page->navigationItem().scrollEdgeAppearance()}) {
      ASSERT_TRUE(look.has_value());
      EXPECT_FALSE(look->backgroundColor.has_value());
      EXPECT_FALSE(look->shadowColor.has_value());
      EXPECT_FALSE(look->backgroundBlurred);
      EXPECT_TRUE(look->titleTextAttributes == painted.titleTextAttributes);
      EXPECT_TRUE(look->buttonTitleTextAttributes == painted.buttonTitleTextAttributes);
      EXPECT_TRUE(look->largeTitleTextAttributes == painted.largeTitleTextAttributes);
    }
    // What measures the page reads the bar's height all the same.
    EXPECT_EQ(page->navBarHeight(), nc->navigationBar().bounds().height());
    EXPECT_EQ(page->fauxNav->navBarH(), nc->navigationBar().bounds().height());
    page->dismissView();
    settle();
  }
  if (Settings::singleton().isDarkMode()) Styles_n::toggleUIMode();
}

// The footer's total time sums every song, and the footer lies under the last section: it is
// made when the table first shows the footer, from the record shown then. An opening whose
// footer is off screen sums nothing; a record that replaces the shown one shows its own sums.
TEST_F(AlbumPageTest, TheFooterSumsTheRecordShownWhenTheTableShowsIt) {
  auto album = [this](int songs, int seconds) {
    Value reply = albumReply();
    Value list = Value::array();
    for (int n = 1; n <= songs; ++n) {
      Value song = detailSong("t" + std::to_string(n), "Track " + std::to_string(n));
      song["more_info"]["duration"] = std::to_string(seconds);
      list.push_back(std::move(song));
    }
    reply["list"] = std::move(list);
    reply["more_info"]["song_count"] = std::to_string(songs);
    return reply;
  };
  auto footerFirstLine = [](AlbumVC& page) {
    const std::string text = page.footer->label()->text();
    return text.substr(0, text.find('\n'));
  };
  auto page = openScripted(album(40, 61));
  ASSERT_NE(page->footer, nullptr);
  page->mainTable->layoutIfNeeded();
  EXPECT_EQ(page->footer->label()->text(), "");
  showEnd(*page);
  EXPECT_EQ(footerFirstLine(*page), "40 Songs \xC2\xB7 40m 40s");
  page->parseAlbumData(album(2, 3600));
  showEnd(*page);
  EXPECT_EQ(footerFirstLine(*page), "2 Songs \xC2\xB7 2h 00m 00s");
}

TEST_F(AlbumPageTest, TheLibraryAlbumOffersTheWholeAlbumAndRefetchesIt) {
  const Value album = {{"id", "2260001"}, {"title", "Harbour of Small Lights"}, {"type", "album"}};
  const Value songs = Value::array({catalogueSong("Qk7Lm2Zx")});
  auto show = [&](const std::shared_ptr<AlbumVC>& page) {
    nc->push(page, false);
    page->view();
    world().runUntilIdle();
    finishAnimations();
  };
  auto rowTitles = [](const DetailVC& page) {
    std::vector<std::string> out;
    // A placeholder whose reply has not come yet has no items: "".
    for (const auto& section : page.mediaData) {
      const Value& items = page.sectionItems(section);
      out.push_back(!items.empty() ? MediaUtil_n::titleFor(items[0]) : std::string());
    }
    return out;
  };

  // Offline: neither row.
  AppData::getSingleton().setExplicitOfflineMode(true);
  auto offline = AlbumVC::initWithLibraryAlbum(album, songs);
  show(offline);
  EXPECT_EQ(rowTitles(*offline), std::vector<std::string>{"Lanterns on the Water"});
  AppData::getSingleton().setExplicitOfflineMode(false);

  auto page = AlbumVC::initWithLibraryAlbum(album, songs);
  show(page);
  EXPECT_EQ(service.requestsFor("content.getAlbumDetails").size(), 0u);
  EXPECT_EQ(rowTitles(*page), (std::vector<std::string>{"Lanterns on the Water", "+ Add Entire Album", "View Full Album"}));
  auto& table = *page->mainTable;
  EXPECT_EQ(*page->heightForRow(table, platform::IndexPath::forRow(0, 1)), 77);

  // "View Full Album" opens a new page of the same album.
  service.script("content.getAlbumDetails", ScriptedReply::json(albumReply()).holdUntil("full"));
  page->didSelectRow(table, platform::IndexPath::forRow(0, 2));
  world().runUntilIdle();
  auto full = std::dynamic_pointer_cast<AlbumVC>(nc->viewControllers().back());
  ASSERT_NE(full, nullptr);
  EXPECT_NE(full, page);
  EXPECT_EQ(full->albumId, "2260001");
  nc->pop(false);
  service.release("full");
  settle();

  // Adding the whole album dims the table and refetches; a failed refetch brings it back.
  service.clearScripts();
  service.script("content.getAlbumDetails", ScriptedReply::dropConnection().always());
  page->didSelectRow(table, platform::IndexPath::forRow(0, 1));
  EXPECT_NEAR(table.alpha(), AlbumVC::kDimmedAlpha, 1e-5);
  EXPECT_TRUE(page->updatingLibraryAlbum());
  ASSERT_TRUE(waitFor([&] { return page->isEmptyState(); }));
  EXPECT_EQ(table.alpha(), 1);
  EXPECT_FALSE(page->updatingLibraryAlbum());

  // A refetch that succeeds leaves only the full-album row.
  auto again = AlbumVC::initWithLibraryAlbum(album, songs);
  show(again);
  service.clearScripts();
  service.script("content.getAlbumDetails", ScriptedReply::json(albumReply()));
  again->didSelectRow(*again->mainTable, platform::IndexPath::forRow(0, 1));
  ASSERT_TRUE(waitFor([&] { return again->libraryUpdateCompleted(); }));
  finishAnimations();
  const auto titles = sectionTitles(*again);
  EXPECT_EQ(again->mainTable->alpha(), 1);
  EXPECT_EQ(rowTitles(*again).back(), "View Full Album");
  for (const auto& t : rowTitles(*again)) EXPECT_NE(t, "+ Add Entire Album");
  EXPECT_GE(countEvents(AlbumVC::kAddFullAlbumEvent), 2);
}

// Whether a section is a button row is read once per pass of the table: a section whose type
// changes in place is sized by its new type at the next reload, and each section by its own.
TEST_F(AlbumPageTest, AButtonRowSectionIsSizedByItsTypeAtEachReload) {
  const Value album = {{"id", "2260001"}, {"title", "Harbour of Small Lights"}, {"type", "album"}};
  auto page = AlbumVC::initWithLibraryAlbum(album, Value::array({catalogueSong("Qk7Lm2Zx")}));
  nc->push(page, false);
  page->view();
  world().runUntilIdle();
  finishAnimations();
  auto& table = *page->mainTable;
  ASSERT_EQ(page->mediaData.size(), 3u);
  const platform::CGFloat listHeight = table.rectForRow(platform::IndexPath::forRow(0, 0)).height();
  EXPECT_NE(listHeight, 77);
  EXPECT_EQ(table.rectForRow(platform::IndexPath::forRow(0, 1)).height(), 77);
  EXPECT_EQ(table.rectForRow(platform::IndexPath::forRow(0, 2)).height(), listHeight);

  // The last section becomes a button row in place; the next reload sizes it so.
  page->mediaData[2]["type"] = 1;  // the pages' button row type
  EXPECT_EQ(*page->heightForRow(table, platform::IndexPath::forRow(0, 2)), 77) << "asked outside a pass: read afresh";
  table.reloadData();
  table.layoutIfNeeded();
  EXPECT_EQ(table.rectForRow(platform::IndexPath::forRow(0, 0)).height(), listHeight);
  EXPECT_EQ(table.rectForRow(platform::IndexPath::forRow(0, 1)).height(), 77);
  EXPECT_EQ(table.rectForRow(platform::IndexPath::forRow(0, 2)).height(), 77);
  EXPECT_EQ(*page->heightForRow(table, platform::IndexPath::forRow(0, 2)), 77);
}

TEST_F(AlbumPageTest, TheHeaderOverflowOpensTheAlbumsOptionsSheet) {
  auto page = openScripted(albumReply());
  ASSERT_NE(page, nullptr);
  const int clicksBefore = countEvents(DetailVC::kClickEvent);
  const std::shared_ptr<ModalVC> sheet = openOptions(page);
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(ModalVC::isSheet(sheet->type));
  EXPECT_FALSE(sheet->getActions().empty());
  EXPECT_EQ(countEvents(DetailVC::kClickEvent), clicksBefore + 1);
}

// An album whose title runs to a megabyte opens as any other: the header shows the title's
// beginning on its lines, the last cut with an ellipsis at a character boundary, and its first
// row too (a long title costs what its shown part costs: bench/detail_page.cpp times it).
TEST_F(AlbumPageTest, AnAlbumWithATitleOfAMegabyteOpensShowingItCut) {
  std::string title;
  while (title.size() < 1000 * 1000) title += "Harbour of Small Lights \xE2\x80\x94 Live ";
  Value reply = albumReply();
  reply["title"] = title;
  reply["list"][0]["title"] = title;
  auto page = openScripted(reply);
  ASSERT_NE(page, nullptr);
  ASSERT_FALSE(page->isEmptyState());
  EXPECT_EQ(page->header->titleLabel()->text(), title);
  const auto drawnText = [](platform::View& view) {
    platform::DrawingContext ctx(view.bounds().size, false, 1);
    platform::drawViewHierarchy(ctx, view);
    std::string drawn;
    for (const auto& draw : ctx.textDraws()) drawn += draw.text + "|";
    return drawn;
  };
  const std::string ellipsis = "\xE2\x80\xA6";
  std::string shown = drawnText(*page->header->titleLabel());
  // One draw a line: the header's title takes all its lines.
  EXPECT_EQ(std::count(shown.begin(), shown.end(), '|'), DetailHeader_n::kTitleLines) << shown;
  std::erase(shown, '|');
  shown += "|";
  ASSERT_GT(shown.size(), ellipsis.size() + 1);
  const std::string kept = shown.substr(0, shown.size() - ellipsis.size() - 1);
  EXPECT_EQ(shown.substr(kept.size()), ellipsis + "|") << shown;
  EXPECT_EQ(title.compare(0, kept.size(), kept), 0) << shown;
  EXPECT_NE(static_cast<unsigned char>(title[kept.size()]) & 0xC0, 0x80u) << "cut between characters";
  EXPECT_LT(kept.size(), 200u);
  auto row = shownRow(*page, 0);
  ASSERT_NE(row, nullptr);
  EXPECT_NE(drawnText(*row).find(ellipsis), std::string::npos);
}

// A page left goes with all it held: nothing keeps it once it is off the stack. One of a long
// list frees its record on the release queue and gives the allocator's free pages back there
// right after (the workers' trim when idle may never come while work arrives every few
// seconds); a small one frees its record in place.
// An album long enough to pack: its songs, each with its own id and title.
Value longAlbumSongs(const Value& song, std::size_t count) {
  Value songs = Value::array();
  for (std::size_t i = 0; i < count; ++i) {
    Value one = song;
    one["id"] = "long" + std::to_string(i);
    one["title"] = "Long Song " + std::to_string(i);
    songs.push_back(std::move(one));
  }
  return songs;
}

std::vector<std::string> idsOf(const Value& songs) {
  std::vector<std::string> out;
  if (songs.is_array()) {
    for (const auto& song : songs) out.push_back(song.value("id", ""));
  }
  return out;
}

// A long album's songs are held packed as the reply was read: the rows read as
// the reply's songs, a tap on the last row plays that song in the album's queue, and what leaves
// the page (the play roads, the options sheet, the detail page port, the footer's sums) gets the
// record as the reply gave it.
TEST_F(AlbumPageTest, ALongAlbumIsHeldPackedAndReadsAsTheReplyWhereverItGoes) {
  constexpr std::size_t kSongs = 2500;  // packed: at least packed_list::kPackFrom
  Value reply = albumReply();
  reply["list"] = longAlbumSongs(catalogueSong("Qk7Lm2Zx"), kSongs);
  reply["more_info"].erase("song_count");  // the footer counts the list itself
  const Value songs = reply["list"];
  Value shown = reply;  // the record as the page keeps it: its module table taken by the assembly
  shown.erase("modules");
  const std::size_t givenBack = platform::serialWorkerStats().givenBack;
  auto page = openScripted(reply);
  ASSERT_EQ(sectionTitles(*page), (std::vector<std::string>{"Songs", "You Might Also Like", "Extras", "Notes"}));
  ASSERT_TRUE(packed_list::isPacked(page->mediaDetails().at("list")));
  EXPECT_EQ(platform::serialWorkerStats().givenBack, givenBack) << "read packed: no tree was packed and freed";
  EXPECT_TRUE(page->mediaDetails().at("extras").is_array()) << "a short list stays as it is";

  // Every row reads as the reply's song; the cells show them.
  ASSERT_EQ(rows(*page, 0), static_cast<long>(kSongs));
  for (std::size_t i = 0; i < kSongs; ++i) {
    ASSERT_EQ(page->rowItem(platform::IndexPath::forRow(static_cast<long>(i), 0)), songs[i]) << "row " << i;
  }
  EXPECT_EQ(page->rowItem(platform::IndexPath::forRow(static_cast<long>(kSongs), 0)), Value::object()) << "past the end";
  auto& table = *page->mainTable;
  for (const long row : {0L, static_cast<long>(kSongs) - 1}) {
    auto cell = std::dynamic_pointer_cast<MediaCell>(page->cellForRow(table, platform::IndexPath::forRow(row, 0)));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->textLabel()->text(), songs[static_cast<std::size_t>(row)]["title"].get<std::string>());
  }

  // What leaves the page is the record as the reply gave it.
  EXPECT_EQ(page->getAlbumData(), shown);
  EXPECT_EQ(playback_ports::currentMediaDetails(), shown);

  // The footer sums the whole list, as it sums the values.
  showEnd(*page);
  ASSERT_NE(page->footer, nullptr);
  EXPECT_EQ(page->footer->label()->text(), ViewFooter::footerText(shown));
  EXPECT_EQ(page->footer->label()->text().rfind("2,500 Songs", 0), 0u) << page->footer->label()->text();

  // The options sheet is given the album with its songs.
  const std::shared_ptr<ModalVC> sheet = openOptions(page);
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(idsOf(Util::get(sheet->getTargetMedia(), "list") ? sheet->getTargetMedia()["list"] : Value()),
            idsOf(songs));
  sheet->dismiss(false);
  world().runUntilIdle();

  // A tap on the last row plays that song, the whole album queued (built on workers: the World
  // runs them first).
  page->didSelectRow(table, platform::IndexPath::forRow(static_cast<long>(kSongs) - 1, 0));
  world().runUntilIdle();
  EXPECT_EQ(MediaUtil_n::idFor(PlayerLogic::singleton().getNowPlaying()), "long" + std::to_string(kSongs - 1));
  EXPECT_EQ(idsOf(PlayerLogic::singleton().getFullQueue()), idsOf(songs));
  settle();

  // The header's play plays the album from its first song.
  // (The songs cannot load here: the queue passes over them once the World runs on.)
  page->header->playBtn()->button()->sendActions(platform::kControlEventTouchUpInside);
  EXPECT_TRUE(world().runUntil([] { return MediaUtil_n::idFor(PlayerLogic::singleton().getNowPlaying()) == "long0"; }));
  EXPECT_EQ(idsOf(PlayerLogic::singleton().getFullQueue()), idsOf(songs));
  settle();
}

// A long reply is packed on a worker: a record set on the page while it packs stays (the late
// packed reply is dropped), and the page shows the record it was given.
TEST_F(AlbumPageTest, ARecordSetWhileALongReplyPacksIsNotReplacedByIt) {
  auto page = openScripted(albumReply());
  Value longReply = albumReply();
  longReply["list"] = longAlbumSongs(catalogueSong("Qk7Lm2Zx"), packed_list::kPackFrom);
  Value other = albumReply();
  other["list"] = Value::array({catalogueSong("Hb4Wn8Ry"), catalogueSong("Pm9Ds3Ku")});
  // The packing queue held until the page has its other record.
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  AlbumVC::packQueue().async([released] { released.wait(); });
  page->takeReply(longReply);
  page->parseAlbumData(other);
  release.set_value();
  AlbumVC::packQueue().sync([] {});
  world().runUntilIdle();
  EXPECT_EQ(rows(*page, 0), 2);
  EXPECT_TRUE(page->mediaDetails().at("list").is_array());
  EXPECT_EQ(MediaUtil_n::idFor(page->rowItem(platform::IndexPath::forRow(1, 0))), "Pm9Ds3Ku");
}

TEST_F(AlbumPageTest, ALongPageLeftIsFreedAndItsMemoryGivenBack) {
  struct Case {
    int songs;
    std::size_t givenBack;
  };
  for (const Case& c : {Case{300, 0}, Case{1001, 1}}) {
    SCOPED_TRACE(c.songs);
    Value songs = Value::array();
    const Value song = catalogueSong("Qk7Lm2Zx");
    for (int i = 0; i < c.songs; ++i) songs.push_back(song);
    auto page = AlbumVC::initWithLibraryAlbum(kAlbumTile, songs);
    songs = Value();
    nc->push(page, false);
    page->view();
    world().runUntilIdle();
    const std::weak_ptr<AlbumVC> left = page;
    const std::size_t before = platform::serialWorkerStats().givenBack;
    page.reset();
    nc->pop(false);
    world().advance(1.0);
    world().runUntilIdle();
    EXPECT_TRUE(left.expired());
    waitForReleasesApart();
    EXPECT_EQ(platform::serialWorkerStats().givenBack - before, c.givenBack);
  }
  // A page holding a packed list: its bytes too.
  Value reply = albumReply();
  reply["list"] = longAlbumSongs(catalogueSong("Qk7Lm2Zx"), packed_list::kPackFrom);
  auto page = openScripted(reply);
  ASSERT_TRUE(packed_list::isPacked(page->mediaDetails().at("list")));
  const std::size_t before = platform::serialWorkerStats().givenBack;
  page.reset();
  nc->pop(false);
  world().advance(1.0);
  world().runUntilIdle();
  waitForReleasesApart();
  EXPECT_EQ(platform::serialWorkerStats().givenBack - before, 1u);
}

}  // namespace
}  // namespace melvo::test

#pragma once
// The production composition on a test World against the local service, text measured with the
// fixed-metric measurer, artwork through the recording image loader, and one navigation stack
// (a plain root screen) that the current-screen lookups find and detail pages are pushed on.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "detail/album_vc.h"
#include "detail/detail_header.h"
#include "detail/page_factory.h"
#include "detail/remote_modules.h"
#include "content/module_sections.h"
#include "feed_layout/layout_fixture.h"
#include "melvo/localservice/catalogue.h"
#include "shell/faux_nav.h"
#include "foundation_ui/current_vc.h"
#include "platform/text/text_measurer.h"
#include "platform/ui/table_view.h"
#include "platform/ui/window.h"
#include "shell/base_view_controller.h"
#include "shell/melvo_nc.h"
#include "shell/shell_fixture.h"
#include "support/fake_image_loader.h"

namespace melvo::test {

// A playable song record.
inline Value detailSong(const std::string& id, const std::string& title, const std::string& rights = "0") {
  return Value{{"id", id},
               {"type", "song"},
               {"title", title},
               {"subtitle", "Tavi Ormond"},
               {"image", "http://127.0.0.1:1/art/" + id + ".jpg"},
               {"more_info",
                {{"duration", "200"},
                 {"album_id", "2260001"},
                 {"album", "Harbour of Small Lights"},
                 {"rights", {{"code", rights}, {"cacheable", "true"}}},
                 {"encrypted_media_url", ""}}}};
}

inline Value detailModule(const std::string& source, int position, const std::string& title, bool api = false) {
  Value m = {{"source", source},     {"position", position}, {"title", title},
             {"subtitle", ""},       {"scroll_type", "cells_standard"},
             {"simpleHeader", false}, {"noHeader", false},   {"featured", false}, {"hideMeta", false}};
  if (api) m["source_api"] = true;
  return m;
}

// An album reply with modules at positions 1 to 4, the second from "reco.getAlbumReco".
inline Value detailAlbumReply(const std::string& recoSource = "reco.getAlbumReco") {
  return Value{{"id", "2260001"},
               {"title", "Harbour of Small Lights"},
               {"subtitle", "Tavi Ormond"},
               {"type", "album"},
               {"year", "2021"},
               {"image", "http://127.0.0.1:1/art/album.jpg"},
               {"list", {detailSong("s1", "First Light"), detailSong("s2", "Low Tide"), detailSong("s3", "Gone", "1")}},
               {"extras", {detailSong("s4", "Extra One")}},
               {"notes", {detailSong("s5", "Note One"), detailSong("s6", "Note Two")}},
               {"more_info", {{"label", "Lowtide Recordings"}, {"song_count", "3"}}},
               {"modules",
                {{"list", detailModule("list", 1, "Songs")},
                 {"reco", detailModule(recoSource, 2, "You Might Also Like", true)},
                 {"extras", detailModule("extras", 3, "Extras")},
                 {"notes", detailModule("notes", 4, "Notes")}}}};
}

inline Value detailRecoReply() {
  return Value::array({Value{{"id", "2260002"}, {"type", "album"}, {"title", "Glass Meridian"}},
                       Value{{"id", "2260003"}, {"type", "album"}, {"title", "Copper Weather"}}});
}

class DetailTest : public ShellTest {
 protected:
  void SetUp() override {
    platform::TextMeasurer::setCurrent(std::make_shared<platform::FakeTextMeasurer>());
    ShellTest::SetUp();
    world().setService<AppDelegatePort>(app);
    images = FakeImageLoader::install(world());
    root = std::make_shared<MelvoVC_n>();
    nc = MelvoNC::create(root);
    app->nc = nc;
    window = platform::Window::createForScreen();
    window->setRootViewController(nc);
    window->makeKeyAndVisible();
    world().runUntilIdle();
  }

  // An album page made by the factory from a tapped record, pushed on the stack.
  std::shared_ptr<AlbumVC> openAlbum(const Value& data, const platform::ImagePtr& image = nullptr) {
    auto page = std::dynamic_pointer_cast<AlbumVC>(DetailPageFactory::getViewType(11, data, nullptr, root, image));
    if (!page) return nullptr;
    nc->push(page, false);
    page->view();
    world().runUntilIdle();
    return page;
  }

  // Runs the loop until the page's fetch has been answered (content or empty state), then lets
  // the header's appear animation end.
  bool loaded(const std::shared_ptr<AlbumVC>& page) {
    const bool ok = waitFor([&] { return page->isEmptyState() || !page->mediaData.empty(); });
    finishAnimations();
    return ok;
  }

  // Lets the play button's appear spring run to its end.
  void finishAnimations() {
    world().advance(1.0);
    world().runUntilIdle();
  }

  // A song of the service's catalogue (playable through the service's stream), optionally with
  // other rights.
  Value catalogueSong(const std::string& id, const std::string& rights = "") {
    const Value* found = service.catalogue().find(id);
    Value song = found != nullptr ? *found : Value::object();
    if (!rights.empty()) song["more_info"]["rights"]["code"] = rights;
    return song;
  }

  // An album reply with modules at positions 1 to 4, the second from `recoSource` (API-sourced):
  // "Songs" (three catalogue songs, the third unavailable), the recommendations, "Extras" (one
  // song) and "Notes" (two songs).
  Value albumReply(const std::string& recoSource = "reco.getAlbumReco") {
    Value reply = detailAlbumReply(recoSource);
    reply["list"] = Value::array({catalogueSong("Qk7Lm2Zx"), catalogueSong("Hb4Wn8Ry"), catalogueSong("Tz1Cv6Ga", "1")});
    reply["extras"] = Value::array({catalogueSong("Pm9Ds3Ku")});
    reply["notes"] = Value::array({catalogueSong("Xn5Fq2Lb"), catalogueSong("Rc8Yt1Mw")});
    return reply;
  }

  // The titles of the page's sections in order.
  static std::vector<std::string> sectionTitles(const DetailVC& page) {
    std::vector<std::string> out;
    for (const auto& section : page.mediaData) {
      out.push_back(section.contains("title") && section["title"].is_string() ? section["title"].get<std::string>()
                                                                               : std::string());
    }
    return out;
  }

  // The first row of `section` as a person reaches it: scrolled into view and drawn; nothing when
  // the table gives it no height (it can never show).
  static platform::TableViewCellPtr shownRow(DetailVC& page, long section) {
    auto& table = *page.mainTable;
    table.layoutIfNeeded();
    const auto path = platform::IndexPath::forRow(0, section);
    if (section < 0 || table.rectForRow(path).height() < 1) return nullptr;
    table.scrollToRow(path, platform::TableViewScrollPosition::Top, false);
    table.layoutIfNeeded();
    auto cell = table.cellForRow(path);
    if (cell) {
      EXPECT_EQ(cell->frame().height(), table.rectForRow(path).height());
    }
    return cell;
  }

  struct EmptyStateCase {
    const char* name;
    std::string id;
    std::optional<localservice::ScriptedReply> reply;  // the method's answer; none: the service's own
  };
  // For each case the page `open` makes for the case's id (and pushes), with `method` answered
  // by the case's reply, shows the empty state.
  template <class Open>
  void expectEmptyStates(const char* method, const std::vector<EmptyStateCase>& cases, Open open) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      service.clearScripts();
      if (c.reply) service.script(method, *c.reply);
      auto page = open(c.id);
      ASSERT_TRUE(page);
      ASSERT_TRUE(waitFor([&] { return page->isEmptyState() || !page->mediaData.empty(); }));
      EXPECT_TRUE(page->isEmptyState());
      nc->pop(false);
      world().runUntilIdle();
    }
  }

  std::shared_ptr<StackAppDelegate> app = std::make_shared<StackAppDelegate>();
  std::shared_ptr<FakeImageLoader> images;
  std::shared_ptr<MelvoVC_n> root;
  std::shared_ptr<MelvoNC> nc;
  std::shared_ptr<platform::Window> window;
};

}  // namespace melvo::test

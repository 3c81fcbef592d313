// The demo's song, show and episode step: the song "Small Lights" opened as a tapped song opens
// its page; a tap on its lyrics row asks for the signed lyrics and the row is printed with them.
// Then the show "The Margin Notes" opened by its link at season 2 is printed, and one of its
// episodes opened as a tapped episode opens. Each is pictured with its text rows in view.
#include <chrono>
#include <cstdio>
#include <memory>

#include "demo_steps.h"
#include "content/module_sections.h"
#include "detail/episode_vc.h"
#include "detail/show_vc.h"
#include "detail/song_vc.h"
#include "foundation/value_guards.h"
#include "platform/runtime/world.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/table_view.h"
#include "platform/ui/table_view_cell.h"
#include "shell/melvo_sdk_delegate.h"
#include "shell/page_factory.h"

namespace melvo::demo {

namespace {

// Waits until the page at the top of Home's stack is of the kind asked and has loaded.
template <typename Page>
std::shared_ptr<Page> demoTopPage(platform::World& world) {
  std::shared_ptr<Page> page;
  auto nc = MelvoSDKDelegate::doorway().getHomeNavigationController();
  waitFor(world, "the page loaded", [&] {
    page = nc ? std::dynamic_pointer_cast<Page>(nc->topViewController()) : nullptr;
    return page && page->isViewLoaded() && (page->isEmptyState() || !page->mediaData.empty());
  });
  waitUntilSettled(world);
  return page;
}

// Scrolls the first row of the section titled `title` into view (for the picture).
void showSection(DetailVC& page, const std::string& title) {
  for (std::size_t i = 0; i < page.mediaData.size(); ++i) {
    if (page.mediaData[i].is_object() && page.mediaData[i].value("title", "") == title && page.mainTable) {
      platform::TableView& table = *page.mainTable;
      // A row that shows whole from the top is pictured from there: brought to the middle of a
      // short page it would leave the page resting part way into its header's collapse (the
      // art cut under the bars, the title and meta line faded).
      const auto row = table.convertRectTo(table.rectForRow(platform::IndexPath::forRow(0, static_cast<long>(i))),
                                           page.view().get());
      const platform::CGFloat shownTo =
          page.miniPlayerBgView ? page.miniPlayerBgView->frame().minY() : page.view()->bounds().height();
      if (table.contentOffset().y <= 0 && row.maxY() <= shownTo) return;
      table.scrollToRow(platform::IndexPath::forRow(0, static_cast<long>(i)), platform::TableViewScrollPosition::Middle,
                        false);
      table.layoutIfNeeded();
      // Scrolled only a little past the point where the header pins, the first section's
      // heading would sit part-way under the pinned header, its text pressed against the edge:
      // the page rests at that point instead, the heading whole below the header.
      const double past = table.contentOffset().y - page.topPin();
      if (page.navPinned() && past > 0 && past < table.rectForHeaderInSection(0).height()) {
        table.setContentOffset({table.contentOffset().x, static_cast<platform::CGFloat>(page.topPin())});
        table.layoutIfNeeded();
      }
      return;
    }
  }
}

}  // namespace

bool songAndShowStep(platform::World& world) {
  auto home = MelvoSDKDelegate::doorway().getHomeViewController();
  const Value song = {{"id", "Hb4Wn8Ry"}, {"type", "song"}, {"title", "Small Lights"}};
  MediaUtil_n::loadViewType(10, song, nullptr, home, nullptr);
  auto page = demoTopPage<SongVC2>(world);
  if (!page || page->isEmptyState()) {
    std::printf("song: \"Small Lights\" opened no song page\n");
    return false;
  }
  long lyrics = -1;
  for (std::size_t i = 0; i < page->mediaData.size(); ++i) {
    if (Util::get(page->mediaData[i], "title") && page->mediaData[i].value("title", "") == "Lyrics") lyrics = static_cast<long>(i);
  }
  if (lyrics < 0) {
    std::printf("song: the page of \"Small Lights\" has no lyrics row\n");
    return false;
  }
  const auto row = platform::IndexPath::forRow(0, lyrics);
  page->didSelectRow(*page->mainTable, row);
  waitFor(world, "the song's lyrics", [&] { return !page->isFetchingLyrics(); });
  auto cell = page->cellForRow(*page->mainTable, row);
  std::printf("song: \"%s\" with %zu sections; its lyrics row after a tap:\n", page->songName.c_str(), page->mediaData.size());
  printViewTree(cell);
  showSection(*page, "Lyrics");
  snapshotScreen("song", page);

  DeepLinkShowPage link;
  link.showId = "7710001";
  link.seasonId = "2";
  auto* pages = platform::World::current().find<PageFactoryPort>();
  auto made = pages ? pages->makeShowPage(link) : nullptr;
  auto nc = MelvoSDKDelegate::doorway().getHomeNavigationController();
  if (!made || !nc) {
    std::printf("show: the link made no show page\n");
    return false;
  }
  nc->push(made, true);
  auto show = demoTopPage<ShowVC>(world);
  if (!show || show->isEmptyState()) {
    std::printf("show: \"The Margin Notes\" did not load\n");
    return false;
  }
  std::printf("show: \"%s\" at season %llu with %zu sections:\n", MediaUtil_n::titleFor(show->mediaDetails()).c_str(),
              static_cast<unsigned long long>(show->currentSeason), show->mediaData.size());
  printViewTree(show->view());
  showSection(*show, "About");
  snapshotScreen("show", show);

  const Value episode = {{"id", "Ep3cSy9X"}, {"type", "episode"}};
  MediaUtil_n::loadViewType(40, episode, nullptr, show, nullptr);
  auto episodePage = demoTopPage<EpisodeVC>(world);
  if (!episodePage || episodePage->isEmptyState()) {
    std::printf("episode: \"Ep3cSy9X\" opened no episode page\n");
    return false;
  }
  std::printf("episode: %zu sections:\n", episodePage->mediaData.size());
  printViewTree(episodePage->view());
  showSection(*episodePage, "About");
  snapshotScreen("episode", episodePage);
  nc->popToRoot(false);  // the steps after this one start from Home
  waitUntilSettled(world);
  return true;
}

}  // namespace melvo::demo

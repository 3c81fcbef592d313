// The client in a host's window, used only through the window host's input: clicks, a wheel,
// typing and keys, on the screens the doorway gives, against the local service. Each case
// checks what the screens and the player did.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "detail/detail_header.h"
#include "content/media_util.h"
#include "detail/detail_vc.h"
#include "feed_layout/play_button.h"
#include "feeds/grid_cell.h"
#include "feeds/home_vc.h"
#include "feeds/media_cell.h"
#include "platform/ui/window_host.h"
#include "sdk/melvo_sdk_doorway.h"
#include "sdk/now_playing_details.h"
#include "platform/text/text_measurer.h"
#include "platform/ui/label.h"
#include "platform/ui/screen.h"
#include "platform/ui/search_bar.h"
#include "platform/ui/table_view.h"
#include "player_ui/mini_player.h"
#include "player_ui/player_controls.h"
#include "player_ui/video_player_vc.h"
#include "search/search_vc.h"
#include "service/api_url.h"
#include "shell/melvo_sdk_delegate.h"
#include "shell/search_field.h"
#include "shell/shell_fixture.h"
#include "support/catalogue_media.h"
#include "support/fake_image_loader.h"
#include "window_fixture.h"

namespace melvo {
namespace {

namespace pf = platform;

using WindowClickPathTest = test::WindowTest;
using test::centreInWindow;

TEST_F(WindowClickPathTest, ATileItsPagePlayTheMiniPlayerThePlayerAndPause) {
  auto page = openAlbumPage();
  ASSERT_TRUE(page);

  click(centreInWindow(*page->header->playBtn()));
  ASSERT_TRUE(runUntil([] { return MelvoSDKDoorway::doorway().isMelvoPlaying(); }));
  auto now = nowPlayingDetails();
  ASSERT_TRUE(now);
  EXPECT_EQ(now->album, albumTitle);
  EXPECT_EQ(now->rate, 1);

  auto bar = std::dynamic_pointer_cast<MiniPlayer>(miniPlayer);
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar->titleLabel->text(), now->title) << "the mini player shows the song";

  // The host's bar, over the page, opens the player over everything.
  click({150, miniPlayer->frame().midY()});
  auto player = std::dynamic_pointer_cast<VideoPlayerVC>(MelvoSDKDelegate::doorway().getPlayerVC());
  ASSERT_TRUE(player);
  ASSERT_TRUE(runUntil([&] { return player->presentingViewController() != nullptr && player->view()->windowPtr(); }));

  click(centreInWindow(*player->getControls()->playBtn));
  ASSERT_TRUE(runUntil([] { return !MelvoSDKDoorway::doorway().isMelvoPlaying(); }));
  now = nowPlayingDetails();
  ASSERT_TRUE(now);
  EXPECT_EQ(now->rate, 0) << "paused";
  EXPECT_EQ(now->album, albumTitle);

  // Escape closes the player.
  EXPECT_TRUE(host->pressKey(pf::HostKey::Escape));
  ASSERT_TRUE(runUntil([&] { return player->presentingViewController() == nullptr; }));
}

TEST_F(WindowClickPathTest, EscapeGoesBackFromAPage) {
  auto page = openAlbumPage();
  ASSERT_TRUE(page);
  EXPECT_TRUE(host->pressKey(pf::HostKey::Escape));
  ASSERT_TRUE(runUntil([&] { return homeNav()->viewControllers().size() == 1; }));
  EXPECT_EQ(homeNav()->topViewController(), doorway().getHomeController());
  EXPECT_FALSE(host->pressKey(pf::HostKey::Escape)) << "home is the root";
}

TEST_F(WindowClickPathTest, AWheelStepMovesHome) {
  auto home = std::dynamic_pointer_cast<HomeVC>(doorway().getHomeController());
  ASSERT_TRUE(home && home->mainTable);
  auto& table = *home->mainTable;
  auto tile = albumTile();
  ASSERT_TRUE(tile);
  const pf::CGFloat offset = table.contentOffset().y;
  const pf::Point tileAt = centreInWindow(*tile);

  EXPECT_TRUE(host->scroll({195, 400}, {0, 120}));
  run();
  EXPECT_FLOAT_EQ(table.contentOffset().y - offset, 120);
  EXPECT_FLOAT_EQ(centreInWindow(*tile).y, tileAt.y - 120) << "the tile moved up with the page";
  EXPECT_TRUE(host->scroll({195, 400}, {0, -500}));
  run();
  EXPECT_FLOAT_EQ(table.contentOffset().y, offset) << "back at the top, and no further";
}

TEST_F(WindowClickPathTest, TypedTextSearches) {
  auto nav = doorway().getVekMelvoNavigationViewController(1);
  ASSERT_TRUE(nav);
  window->setRootViewController(nav);
  run();
  auto search = std::dynamic_pointer_cast<SearchVC>(nav->topViewController());
  ASSERT_TRUE(search && search->searchBar);
  auto& bar = *search->searchBar;
  if (bar.isEditing()) bar.resignFirstResponder();
  run();
  // The field is the bar's title view, which the bar draws in its middle.
  const auto& navBar = nav->navigationBar();
  click(navBar.convertPointTo({navBar.bounds().midX(), navBar.bounds().midY()}, nullptr));
  ASSERT_TRUE(bar.isEditing()) << "a click on the field gives it the focus";

  EXPECT_EQ(host->insertText("lanternz"), 8u);
  EXPECT_TRUE(host->pressKey(pf::HostKey::Backspace));
  EXPECT_EQ(bar.text(), "lantern");
  EXPECT_TRUE(host->pressKey(pf::HostKey::Return));
  ASSERT_TRUE(runUntil([&] { return search->searchTableShowing() && !search->sections().empty(); }));
  EXPECT_NE(search->sections().dump().find("Lanterns on the Water"), std::string::npos)
      << search->sections().dump().substr(0, 400);

  // The field is drawn by the bar, not a view of the tree: still, each key is in the next frame.
  ASSERT_TRUE(bar.isEditing() || bar.becomeFirstResponder());
  draw();
  frameRequests = 0;
  EXPECT_EQ(host->insertText("s"), 1u);
  EXPECT_GT(frameRequests, 0) << "a typed character asks for its frame";
  EXPECT_TRUE(bar.searchTextField()->isClearButtonVisible()) << "a field that holds text shows its clear button";
  ASSERT_TRUE(runUntil([&] { return search->searchTableShowing() && !search->searchTable->visibleCells().empty(); }));
  // A click on a song's row plays it and takes the focus away (the screen hides a phone's
  // keyboard); Backspace still reaches the field, which shows.
  std::shared_ptr<MediaCell> songRow;
  for (const auto& cell : search->searchTable->visibleCells()) {
    auto row = std::dynamic_pointer_cast<MediaCell>(cell);
    if (row && MediaUtil_n::mediaType(row->getMediaData()) == MediaTypes::Song) {
      songRow = row;
      break;
    }
  }
  ASSERT_TRUE(songRow) << search->sections().dump().substr(0, 400);
  const std::string typed = bar.text();
  click(centreInWindow(*songRow));
  ASSERT_EQ(nav->topViewController(), search);
  EXPECT_FALSE(bar.isEditing());
  EXPECT_TRUE(host->pressKey(pf::HostKey::Backspace));
  EXPECT_EQ(bar.text(), typed.substr(0, typed.size() - 1));
}

TEST_F(WindowClickPathTest, TheWindowAsksForAFrameOnAChangeAndNotWhileIdle) {
  int width = 0, height = 0;
  ASSERT_TRUE(host->framePixelSize(2, &width, &height));
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  ASSERT_TRUE(host->drawFrame({pixels.data(), width, height, width * 4}, 2));
  frameRequests = 0;
  run(30);  // the client idles on home
  EXPECT_EQ(frameRequests, 0);
  EXPECT_FALSE(host->needsFrame());
  EXPECT_EQ(host->secondsUntilNextFrame(), std::nullopt);

  EXPECT_TRUE(host->scroll({195, 400}, {0, 120}));
  EXPECT_EQ(frameRequests, 1);
  EXPECT_TRUE(host->needsFrame());
}

}  // namespace
}  // namespace melvo

// Screens in a host's window after what a person does to them: a pull to refresh on home, a
// detail page scrolled under its bar, the player's queue while a song plays. Each case goes
// through the window host's input only.
#include <gtest/gtest.h>

#include <memory>

#include "feed_layout/play_button.h"
#include "feeds/home_vc.h"
#include "platform/ui/presentation.h"
#include "player_ui/player_controls.h"
#include "player_ui/video_player_vc.h"
#include "sdk/now_playing_details.h"
#include "shell/faux_nav.h"
#include "shell/pull_to_refresh.h"
#include "window_fixture.h"

namespace melvo {
namespace {

namespace pf = platform;
using test::centreInWindow;

class WindowScreensTest : public test::WindowTest {
 protected:
  // A press, a drag with the button held and a release, as a person's mouse gives them.
  void dragWithPointer(pf::Point from, pf::Point to, int steps = 20) {
    if (host->needsFrame()) draw();
    host->pointerDown(from);
    for (int i = 1; i <= steps; ++i) {
      world().advance(0.016);
      const float t = static_cast<float>(i) / static_cast<float>(steps);
      host->pointerMove({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
    }
    world().advance(0.016);
    host->pointerUp(to);
  }

  // Wheel notches of the desktop host (48 points each) at the point; positive: down the page.
  void wheel(pf::Point at, int notches) {
    for (int i = 0; i < std::abs(notches); ++i) {
      host->scroll(at, {0, notches > 0 ? 48.0f : -48.0f});
      world().advance(0.05);
    }
    run();
  }
};

TEST_F(WindowScreensTest, HomeScrollsByTheWheelAndADragAfterAPullToRefresh) {
  auto home = std::dynamic_pointer_cast<HomeVC>(doorway().getHomeController());
  ASSERT_TRUE(home && home->mainTable && home->refresh);
  auto& table = *home->mainTable;
  const pf::CGFloat top = table.contentOffset().y;

  dragWithPointer({195, 300}, {195, 500});
  ASSERT_TRUE(home->refresh->isRefreshing) << "the pull started a refresh";
  ASSERT_TRUE(runUntil([&] { return !home->refresh->isRefreshing; }));
  run(2);
  EXPECT_FLOAT_EQ(table.contentOffset().y, top) << "back at the top";

  wheel({195, 400}, 10);
  EXPECT_FLOAT_EQ(table.contentOffset().y - top, 480) << "ten notches move the page 480 points";
  wheel({195, 400}, 5);
  EXPECT_FLOAT_EQ(table.contentOffset().y - top, 720) << "further notches move it further down";
  const pf::CGFloat before = table.contentOffset().y;
  dragWithPointer({195, 500}, {195, 300});
  run();
  EXPECT_GT(table.contentOffset().y, before + 150) << "a drag moves it";
}

// The player's bar: the queue button while the artwork shows, the delete button once the queue
// is under the bar, and it stays so while the song plays on (the player's updates on the way).
TEST_F(WindowScreensTest, ThePlayersQueueButtonGivesWayToTheDeleteButtonWhileASongPlays) {
  auto page = openAlbumPage();
  ASSERT_TRUE(page);
  click(centreInWindow(*page->header->playBtn()));
  ASSERT_TRUE(runUntil([] { return MelvoSDKDoorway::doorway().isMelvoPlaying(); }));
  click({150, miniPlayer->frame().midY()});
  auto player = std::dynamic_pointer_cast<VideoPlayerVC>(MelvoSDKDelegate::doorway().getPlayerVC());
  ASSERT_TRUE(player);
  ASSERT_TRUE(runUntil([&] { return player->presentingViewController() != nullptr && player->view()->windowPtr(); }));
  ASSERT_TRUE(player->fauxNav->rightBarButtonItems().front() == player->queueBtn);

  click(centreInWindow(*player->queueBtn));
  EXPECT_TRUE(player->fauxNav->rightBarButtonItems().front() == player->deleteButton) << "the queue is under the bar";
  // The next song comes (the sample songs last seconds): the player updates what it shows.
  const std::string first = nowPlayingDetails()->title;
  click(centreInWindow(*player->getControls()->nextBtn));
  ASSERT_TRUE(runUntil([&] { return nowPlayingDetails() && nowPlayingDetails()->title != first; }));
  ASSERT_TRUE(MelvoSDKDoorway::doorway().isMelvoPlaying());
  EXPECT_TRUE(player->fauxNav->rightBarButtonItems().front() == player->deleteButton) << "the queue is still under the bar";
  click(centreInWindow(*player->deleteButton));
  EXPECT_TRUE(runUntil([] {
    auto top = platform::topPresentedViewController(MelvoSDKDelegate::doorway().getPlayerVC());
    return top && top->isViewLoaded() && top != MelvoSDKDelegate::doorway().getPlayerVC();
  })) << "the delete button asks to clear the player";
}

}  // namespace
}  // namespace melvo

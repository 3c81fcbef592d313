// Screens in a host's window after what a person does to them: a pull to refresh on home, a
// detail page scrolled under its bar, the player's queue while a song plays. Each case goes
// through the window host's input only.
#include <gtest/gtest.h>

#include <memory>

#include "feeds/home_vc.h"
#include "shell/pull_to_refresh.h"
#include "window_fixture.h"

namespace melvo {
namespace {

namespace pf = platform;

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

}  // namespace
}  // namespace melvo

// Below the bars: a controller's safe area grows by the bars of its containers (navigation
// bar, tab bar) and by additionalSafeAreaInsets; tables and collections adjust their insets to
// it and rest at their top, through every change of the bars and of the window.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controller_fixture.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/table_view.h"

namespace melvo::platform {
namespace {

constexpr CGFloat kStatusBar = 44;  // the default screen's top safe inset
constexpr CGFloat kHomeIndicator = 34;
constexpr CGFloat kTolerance = 0.5f;

// A screen filled by a plain table of 40 rows. Like the library tab, it lays its view out in
// viewWillAppear, before the view has joined a window.
class TableScreen : public ViewController, public TableViewDataSource {
 public:
  void viewDidLoad() override {
    table = TableView::create(view()->bounds(), TableViewStyle::Plain);
    table->setAutoresizingMask(kAutoresizingFlexibleSize);
    table->setDataSource(std::dynamic_pointer_cast<TableViewDataSource>(shared()));
    view()->addSubview(table);
  }
  void viewWillAppear(bool) override { view()->layoutIfNeeded(); }
  long numberOfRows(TableView&, long) override { return 40; }
  TableViewCellPtr cellForRow(TableView& tv, const IndexPath&) override {
    auto cell = tv.dequeueReusableCell("row");
    return cell ? cell : std::make_shared<TableViewCell>(TableViewCellStyle::Default, "row");
  }
  std::shared_ptr<TableView> table;
};

// What a person sees of a screen in its window: where its first row starts and where the bars
// over it end.
struct Seen {
  CGFloat firstRowTop = -1;
  CGFloat barsBottom = 0;      // the lowest bottom edge of the status bar and a shown navigation bar
  CGFloat contentBottom = 0;   // the table's visible bottom less its adjusted bottom inset
  CGFloat bottomBarsTop = 0;   // the highest top edge of a shown tab bar (else the home indicator's)
};

Seen look(const std::shared_ptr<TableScreen>& screen, Window& window) {
  Seen seen;
  auto& table = *screen->table;
  window.layoutIfNeeded();
  if (auto cell = table.cellForRow(IndexPath::forRow(0, 0))) {
    seen.firstRowTop = cell->convertRectTo(cell->bounds(), nullptr).minY();
  }
  // The sheet's card starts below the status bar: the bars are what lies over the table.
  const Rect tableInWindow = table.convertRectTo(table.bounds(), nullptr);
  seen.barsBottom = std::max(tableInWindow.minY(), window.windowSafeAreaInsets().top);
  if (auto nav = screen->navigationController(); nav && !nav->isNavigationBarHidden()) {
    auto& bar = nav->navigationBar();
    seen.barsBottom = std::max(seen.barsBottom, bar.convertRectTo(bar.bounds(), nullptr).maxY());
  }
  seen.contentBottom = tableInWindow.maxY() - table.adjustedContentInset().bottom;
  seen.bottomBarsTop = window.bounds().height() - window.windowSafeAreaInsets().bottom;
  if (auto tabs = screen->tabBarController()) {
    auto& bar = tabs->tabBar();
    if (!bar.isHidden()) seen.bottomBarsTop = std::min(seen.bottomBarsTop, bar.convertRectTo(bar.bounds(), nullptr).minY());
  }
  return seen;
}

enum class Container { Navigation, TabBar, Sheet };

const char* nameOf(Container c) {
  switch (c) {
    case Container::Navigation: return "navigation controller";
    case Container::TabBar: return "tab bar controller";
    case Container::Sheet: return "sheet";
  }
  return "";
}

class SafeAreaTest : public test_ui::ControllerTest {
 public:
  // Shows the screen in a navigation controller: alone, as the first tab of a tab bar
  // controller, or presented as a sheet over another screen.
  void build(Container container) {
    screen = std::make_shared<TableScreen>();
    nav = NavigationController::create(screen);
    switch (container) {
      case Container::Navigation:
        window = show(nav);
        break;
      case Container::TabBar:
        tabs = std::make_shared<TabBarController>();
        tabs->setViewControllers({nav, ViewController::create()});
        window = show(tabs);
        break;
      case Container::Sheet:
        presenter = ViewController::create();
        window = show(presenter);
        presenter->present(nav, false);
        break;
    }
    world().runUntilIdle();
  }

  // The screen's view leaves the window and comes back: another tab and back, another root
  // and back, the sheet dismissed and presented again.
  void leaveAndReturn(Container container) {
    switch (container) {
      case Container::Navigation: {
        auto other = ViewController::create();
        window->setRootViewController(other);
        world().runUntilIdle();
        window->setRootViewController(nav);
        break;
      }
      case Container::TabBar:
        tabs->tapTab(1);
        world().runUntilIdle();
        tabs->tapTab(0);
        break;
      case Container::Sheet:
        presenter->dismiss(false);
        world().runUntilIdle();
        presenter->present(nav, false);
        break;
    }
    world().runUntilIdle();
  }

  void pushAndPop() {
    auto next = std::make_shared<TableScreen>();
    nav->push(next, true);
    world().advance(1);
    world().runUntilIdle();
    expectBelowBars(next, "the pushed screen");
    nav->pop(true);
    world().advance(1);
    world().runUntilIdle();
  }

  void hideAndShowBar() {
    nav->setNavigationBarHidden(true, true);
    world().advance(1);
    world().runUntilIdle();
    expectBelowBars(screen, "with the bar hidden");
    nav->setNavigationBarHidden(false, true);
    world().advance(1);
    world().runUntilIdle();
  }

  void rotateAndBack() {
    const Rect portrait = window->frame();
    const EdgeInsets portraitSafe = window->windowSafeAreaInsets();
    window->setFrame({0, 0, portrait.height(), portrait.width()});
    window->setWindowSafeAreaInsets({0, 44, 21, 44});
    world().runUntilIdle();
    expectBelowBars(screen, "on its side");
    window->setFrame(portrait);
    window->setWindowSafeAreaInsets(portraitSafe);
    world().runUntilIdle();
  }

  void expectBelowBars(const std::shared_ptr<TableScreen>& vc, const std::string& when) {
    const Seen seen = look(vc, *window);
    EXPECT_NEAR(seen.firstRowTop, seen.barsBottom, kTolerance) << when << ": the first row starts right below the bars";
    EXPECT_LE(seen.contentBottom, seen.bottomBarsTop + kTolerance) << when << ": the last row can rest above the bottom bars";
  }

  std::shared_ptr<TableScreen> screen;
  NavigationControllerPtr nav;
  std::shared_ptr<TabBarController> tabs;
  ViewControllerPtr presenter;
  std::shared_ptr<Window> window;
};

TEST_F(SafeAreaTest, FirstRowLiesBelowEveryBar) {
  struct Event {
    const char* name;
    std::function<void(SafeAreaTest&, Container)> run;
  };
  const std::vector<Event> events = {
      {"first show", [](SafeAreaTest&, Container) {}},
      {"tab switch and back", [](SafeAreaTest& t, Container c) { t.leaveAndReturn(c); }},
      {"push and pop", [](SafeAreaTest& t, Container) { t.pushAndPop(); }},
      {"bar hidden then shown", [](SafeAreaTest& t, Container) { t.hideAndShowBar(); }},
      {"rotation and back", [](SafeAreaTest& t, Container) { t.rotateAndBack(); }},
  };
  for (Container container : {Container::Navigation, Container::TabBar, Container::Sheet}) {
    for (const Event& event : events) {
      SCOPED_TRACE(std::string(nameOf(container)) + ", " + event.name);
      build(container);
      event.run(*this, container);
      expectBelowBars(screen, event.name);
      EXPECT_NEAR(screen->table->contentOffset().y, -screen->table->adjustedContentInset().top, kTolerance)
          << "resting at its top";
    }
  }
}

TEST_F(SafeAreaTest, BarsAddUpFromTheWindowDown) {
  build(Container::TabBar);
  auto v = screen->view();
  // The status bar and the navigation bar above, the tab bar and the home indicator below.
  EXPECT_EQ(v->safeAreaInsets(), (EdgeInsets{kStatusBar + NavigationBar::kDefaultHeight, 0,
                                             kHomeIndicator + TabBar::kDefaultHeight, 0}));
  // A mini player over the tabs: the host adds its height to the tab's controller.
  nav->setAdditionalSafeAreaInsets({0, 0, 48, 0});
  EXPECT_EQ(v->safeAreaInsets().bottom, kHomeIndicator + TabBar::kDefaultHeight + 48);
  EXPECT_EQ(screen->table->adjustedContentInset().bottom, kHomeIndicator + TabBar::kDefaultHeight + 48);
  // The table keeps the safe area from its rows.
  auto cell = screen->table->cellForRow(IndexPath::forRow(0, 0));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->safeAreaInsets(), EdgeInsets{});
  // A view placed below the bars has no top inset: nothing is inset twice.
  auto below = View::create({0, 100, v->bounds().width(), 100});
  v->addSubview(below);
  EXPECT_EQ(below->safeAreaInsets().top, 0);
  // A controller that leaves its container loses the container's bars.
  tabs->setViewControllers({ViewController::create()});
  EXPECT_EQ(nav->viewIfLoaded()->addedSafeAreaInsets(), (EdgeInsets{0, 0, 48, 0}));
}

// A host lays the mini player over the tabs, right above the tab bar, and adds its height to
// the safe area of every tab's controller (the tab bar controller's own would lift and grow its
// tab bar): on every tab a list scrolled to its end shows its last row whole above the mini
// player, and its first row below the bars at its top.
TEST_F(SafeAreaTest, EveryTabsLastRowRestsAboveAHostsMiniPlayer) {
  constexpr CGFloat kMiniPlayer = 48;
  std::vector<std::shared_ptr<TableScreen>> screens = {std::make_shared<TableScreen>(), std::make_shared<TableScreen>()};
  tabs = std::make_shared<TabBarController>();
  const std::vector<ViewControllerPtr> tabControllers = {NavigationController::create(screens[0]),
                                                         NavigationController::create(screens[1])};
  tabs->setViewControllers(tabControllers);
  window = show(tabs);
  world().runUntilIdle();
  window->layoutIfNeeded();
  const Rect tabBar = tabs->tabBar().convertRectTo(tabs->tabBar().bounds(), nullptr);
  auto miniPlayer = View::create({0, tabBar.minY() - kMiniPlayer, tabBar.width(), kMiniPlayer});
  miniPlayer->coversContentAsBar = true;
  tabs->view()->addSubview(miniPlayer);
  for (const auto& tab : tabControllers) tab->setAdditionalSafeAreaInsets({0, 0, kMiniPlayer, 0});
  for (std::size_t i = 0; i < screens.size(); ++i) {
    SCOPED_TRACE("tab " + std::to_string(i));
    tabs->tapTab(static_cast<long>(i));
    world().runUntilIdle();
    window->layoutIfNeeded();
    EXPECT_EQ(tabs->tabBar().convertRectTo(tabs->tabBar().bounds(), nullptr), tabBar) << "the tab bar stays";
    auto& table = *screens[i]->table;
    EXPECT_NEAR(look(screens[i], *window).firstRowTop, look(screens[i], *window).barsBottom, kTolerance);
    table.setContentOffset(table.maximumContentOffset());
    window->layoutIfNeeded();
    const Rect last = table.convertRectTo(table.rectForRow(IndexPath::forRow(39, 0)), nullptr);
    EXPECT_NEAR(last.maxY(), miniPlayer->frame().minY(), kTolerance) << "the last row ends at the mini player";
  }
}

TEST_F(SafeAreaTest, NeverKeepsTheContentWhereTheScreenPutIt) {
  screen = std::make_shared<TableScreen>();
  screen->loadViewIfNeeded();
  screen->table->setContentInsetAdjustmentBehavior(ScrollViewContentInsetAdjustmentBehavior::Never);
  nav = NavigationController::create(screen);
  window = show(nav);
  EXPECT_EQ(screen->table->adjustedContentInset(), EdgeInsets{});
  EXPECT_EQ(screen->table->contentOffset().y, 0);
}

TEST_F(SafeAreaTest, ScrolledContentKeepsItsOffsetWhenTheBarsChange) {
  build(Container::Navigation);
  screen->table->setContentOffset({0, 300});
  nav->setNavigationBarHidden(true);
  EXPECT_EQ(screen->table->contentOffset().y, 300);
  EXPECT_EQ(screen->table->adjustedContentInset().top, kStatusBar);
}

}  // namespace
}  // namespace melvo::platform

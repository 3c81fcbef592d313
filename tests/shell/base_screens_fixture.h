#pragma once
// The production composition on a deterministic World (no service needed) and a window, for the
// tests of the base screens: a list screen built on the base controller whose rows record when
// they are drawn, and the row kinds the base screen tells apart.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/world.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/flow_layout.h"
#include "platform/ui/table_view.h"
#include "platform/ui/window.h"
#include "sdk/install_sdk.h"
#include "shell/base_view_controller.h"
#include "shell/melvo_nc.h"
#include "shell/row_kinds.h"
#include "support/test_world.h"

namespace melvo::test {

// A list row: class name "MediaCell", the media id and the now-playing marker it shows.
class TestMediaCell : public platform::TableViewCell, public MediaRow {
 public:
  using TableViewCell::TableViewCell;
  const char* className() const override { return kMediaCellClassName; }
  std::string getMediaId() const override { return mediaId; }
  bool getNowPlaying() const override { return nowPlaying; }
  std::string mediaId;
  bool nowPlaying = false;
};

// A subclass of the list row (its own class name): not a list row for the redraws.
class TestMediaSubCell : public TestMediaCell {
 public:
  using TestMediaCell::TestMediaCell;
  const char* className() const override { return "MediaCellSubclass"; }
};

class TestCenteredCell : public platform::TableViewCell {
 public:
  using TableViewCell::TableViewCell;
  const char* className() const override { return kCenteredCellClassName; }
};

// A side-scroller's collection view and the row holding it.
class TestScrollerCollection : public platform::CollectionView, public SideScrollerCollection {
 public:
  using CollectionView::CollectionView;
  const char* className() const override { return "SideScrollerCV"; }
};

class TestSideScrollerCell : public platform::TableViewCell, public SideScrollerRow {
 public:
  using TableViewCell::TableViewCell;
  const char* className() const override { return "SideScroller_n"; }
  std::shared_ptr<platform::CollectionView> scrollerCollectionView() const override { return collection; }
  std::shared_ptr<platform::CollectionView> collection;
};

// One row of the list screen: its kind and id.
struct Row {
  enum Kind { Media, MediaSub, Centered, Scroller, Plain } kind = Media;
  std::string id;
  bool nowPlaying = false;
};

// A list screen on the base controller: a main table of the given rows; each draw of a row is
// counted.
class ListScreen : public MelvoVC_n {
 public:
  explicit ListScreen(std::vector<Row> rows = {}) : rows(std::move(rows)) {}
  const char* className() const override { return "ListScreen"; }
  void viewDidLoad() override {
    MelvoVC_n::viewDidLoad();
    if (withTable) initMainTable();
  }
  void updateUserState(const platform::Notification* n) override {
    if (n != nullptr) userStates.push_back(n->userInfo.value("type", ""));
    MelvoVC_n::updateUserState(n);
  }
  void updateOfflineMode() override {
    ++offlineUpdates;
    MelvoVC_n::updateOfflineMode();
  }
  void updateUIMode() override {
    ++modeUpdates;
    MelvoVC_n::updateUIMode();
  }
  void refreshComplete() override { ++refreshCompletes; }
  long numberOfRows(platform::TableView&, long) override { return static_cast<long>(rows.size()); }
  platform::TableViewCellPtr cellForRow(platform::TableView&, const platform::IndexPath& path) override {
    const Row& row = rows.at(static_cast<std::size_t>(path.row()));
    ++draws[path.row()];
    switch (row.kind) {
      case Row::Media:
      case Row::MediaSub: {
        auto cell = row.kind == Row::Media ? platform::View::make<TestMediaCell>()
                                           : platform::View::make<TestMediaSubCell>();
        cell->mediaId = row.id;
        cell->nowPlaying = row.nowPlaying;
        return cell;
      }
      case Row::Centered: return platform::View::make<TestCenteredCell>();
      case Row::Scroller: {
        auto cell = platform::View::make<TestSideScrollerCell>();
        if (!scrollers.count(path.row())) {
          auto layout = std::make_shared<platform::FlowLayout>();
          layout->setScrollDirection(platform::CollectionViewScrollDirection::Horizontal);
          auto cv = platform::View::make<TestScrollerCollection>(platform::Rect{0, 0, 390, 44}, layout);
          // The screen hears the end of the rewind, as module screens arrange.
          static_cast<platform::ScrollView&>(*cv).setDelegate(
              std::static_pointer_cast<platform::ScrollViewDelegate>(std::static_pointer_cast<MelvoVC_n>(shared())));
          scrollers[path.row()] = cv;
        }
        cell->collection = scrollers[path.row()];
        cell->contentView()->addSubview(cell->collection);
        return cell;
      }
      case Row::Plain: return platform::TableViewCell::create();
    }
    return nullptr;
  }
  // The rows drawn since the last call, in row order.
  std::vector<long> takeDraws() {
    if (mainTable) mainTable->layoutIfNeeded();
    std::vector<long> out;
    for (const auto& [row, n] : draws) {
      if (n > 0) out.push_back(row);
    }
    draws.clear();
    return out;
  }

  std::vector<Row> rows;
  bool withTable = true;
  std::map<long, int> draws;
  std::map<long, std::shared_ptr<TestScrollerCollection>> scrollers;
  std::vector<std::string> userStates;
  int offlineUpdates = 0;
  int modeUpdates = 0;
  int refreshCompletes = 0;
};

class BaseScreenTest : public WorldTest {
 protected:
  void SetUp() override {
    installSdk(world());
    window = platform::Window::createForScreen();
  }

  // The screen as the root of a navigation controller in the key window.
  std::shared_ptr<MelvoNC> showInNav(const platform::ViewControllerPtr& screen) {
    auto nc = MelvoNC::create(screen);
    window->setRootViewController(nc);
    window->makeKeyAndVisible();
    world().runUntilIdle();
    return nc;
  }
  void post(const char* name, const Value& info = Value()) { world().notifications().post(name, nullptr, info); }

  std::shared_ptr<platform::Window> window;
};

}  // namespace melvo::test

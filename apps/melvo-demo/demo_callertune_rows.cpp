// The demo's caller-tune rows step: the caller-tune home page's modules drawn as the caller-tune
// screens draw them, one row per layout (the standard lines with their view-all tile, the
// carousel, the artists, and the current tune), each printed as a view tree.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "callertunes/vek_tunes_table_view_cell.h"
#include "callertunes/vektune_home_feed.h"
#include "demo_steps.h"
#include "foundation_ui/current_vc.h"
#include "platform/runtime/world.h"
#include "platform/ui/nib_registry.h"
#include "shell/base_view_controller.h"

namespace melvo::demo {
namespace {

// Fetches the home page once, then picks one module per layout from the feed and hands each to a
// shared printing routine, which loads a row from its nib, fills it, lays it out and prints its
// tree. The current tune has no module of its own to pick, so one is built from an item found on
// the page. A layout without a module fails the step, but the remaining rows are still printed.
constexpr platform::CGFloat kRowsDemoWidth = 390;

struct CallerTuneRowsOutcome : ApiProtocol {
  bool done = false;
  bool success = false;
  void didFetchSuccessfully(const Value&) override { done = success = true; }
  void didFail(const MelvoError&, const Value&) override { done = true; }
};

// Modules of the right kind but without items are passed over, so a row is drawn from the first
// one that has something to show; null means there was none.
VekTuneModulePtr firstModuleOf(const VekTuneHomeFeed& feed, HorizontalScrollTypes::Kind kind) {
  for (const auto& module : feed.modules) {
    if (module->scrollType.kind == kind && !module->cellsData.empty()) return module;
  }
  return nullptr;
}

// The current tune as its row shows it: the first name tune of the page.
VekTuneModulePtr currentTuneModule(const VekTuneHomeFeed& feed) {
  for (const auto& module : feed.modules) {
    for (const auto& item : module->cellsData) {
      if (item->subtype != VekTuneType::nameTune) continue;
      // A one-item module is built from the item's original JSON, with "MYVEKTUNE" as its scroll
      // type, so the row code can treat it like a module from the feed.
      auto current = std::make_shared<VekTuneModule>(
          "my_vektune", Value{{"title", "Your VekTune"}, {"scroll_type", "MYVEKTUNE"}, {"position", 0}});
      current->setCellsData(Value::array({item->originalJSON}));
      return current;
    }
  }
  return nullptr;
}

bool printCallerTuneRow(const VekTuneModulePtr& module, const std::shared_ptr<MelvoVC_n>& screen, const char* what) {
  if (!module) {
    std::printf("caller-tune rows: no %s module on the page\n", what);
    return false;
  }
  auto row = platform::NibRegistry::shared().load<VekTunesTableViewCell>(VekTunesTableViewCell::kNibName);
  if (!row) return false;
  // The view-all tile counts as an item: 10 tunes with viewMore set give 11. The same count sets
  // the row's height and is compared with the collection view's own count at the end.
  const long count = static_cast<long>(module->cellsData.size()) + (module->viewMore ? 1 : 0);
  row->setFrame({0, 0, kRowsDemoWidth, module->scrollType.scrollHeight(row->insets, kRowsDemoWidth, count)});
  row->parentVC = screen;
  row->module = module;
  row->updateUI();
  // The row is laid out before the collection view inside it, and both before the tree is printed,
  // so that the printed frames come from the filled row.
  row->layoutIfNeeded();
  row->collectionView->layoutIfNeeded();
  std::printf("caller-tune row %s \"%s\": %ld items, %s\n", what, module->header ? module->header->title.c_str() : "",
              row->collectionView->numberOfItems(0), row->collectionView->isScrollEnabled() ? "scrolling" : "fixed");
  printViewTree(row);
  return row->collectionView->numberOfItems(0) == count;
}

}  // namespace

bool callerTuneRowsStep(platform::World& world) {
  auto outcome = std::make_shared<CallerTuneRowsOutcome>();
  auto feed = std::make_shared<VekTuneHomeFeed>();
  feed->delegate = outcome;
  feed->fetchData(PaginatedFeed::PageType::first);
  waitFor(world, "the caller-tune home page", [&] { return outcome->done; });
  if (!outcome->success) {
    std::printf("caller-tune rows: the home page did not load\n");
    return false;
  }
  const auto screen = std::dynamic_pointer_cast<MelvoVC_n>(Util_n::currentVC());
  using Kind = HorizontalScrollTypes::Kind;
  bool ok = printCallerTuneRow(firstModuleOf(*feed, Kind::cellStandard), screen, "cellStandard");
  // The call comes before && ok so that this row is drawn even after an earlier one failed.
  ok = printCallerTuneRow(firstModuleOf(*feed, Kind::carouselVekTune), screen, "carouselVekTune") && ok;
  ok = printCallerTuneRow(firstModuleOf(*feed, Kind::vekTuneArtist), screen, "vekTuneArtist") && ok;
  ok = printCallerTuneRow(currentTuneModule(*feed), screen, "myVekTune") && ok;
  return ok;
}

}  // namespace melvo::demo

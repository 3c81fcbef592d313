// The demo's explore step: the search tab's explore feed asks the service for its first page,
// and each row is printed with its kind and its items, as the mosaic grid would lay them out.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "demo_steps.h"
#include "modules/explore_feed.h"
#include "platform/runtime/world.h"

namespace melvo::demo {
namespace {

// Asks the explore feed for its first page, waits for the delegate's answer and prints one line
// per row from the feed's own data. The outcome starts as not done and not successful, so a
// failure and a timeout both end the step early; the done flag then tells which message to print.
// A page that loads without rows also returns false.
struct ExploreOutcome : ApiProtocol {
  bool done = false;
  bool success = false;
  std::string message;
  void didFetchSuccessfully(const Value&) override { done = success = true; }
  void didFail(const MelvoError& error, const Value&) override {
    done = true;
    message = error.message();
  }
};

const char* exploreRowName(GridLayout::RowType type) {
  switch (type) {
    case GridLayout::RowType::standard: return "standard";
    case GridLayout::RowType::left22: return "left22";
    case GridLayout::RowType::right22: return "right22";
    case GridLayout::RowType::left33: return "left33";
    case GridLayout::RowType::right33: return "right33";
    case GridLayout::RowType::video: return "video";
    // This case leaves the switch and shares the final return with any value outside the
    // enumerators. Without a default label, compilers that check switches can warn about a row
    // type added later.
    case GridLayout::RowType::none: break;
  }
  return "none";
}

}  // namespace

bool exploreStep(platform::World& world) {
  auto outcome = std::make_shared<ExploreOutcome>();
  auto feed = std::make_shared<ExploreFeed>();
  feed->delegate = outcome;
  feed->fetchData(PaginatedFeed::PageType::first);
  waitFor(world, "the explore feed's first page", [&] { return outcome->done; });
  if (!outcome->success) {
    std::printf("explore: the first page failed: %s\n", outcome->done ? outcome->message.c_str() : "no reply in 15 s");
    return false;
  }
  std::printf("explore: page %d, %zu rows, %zu items%s\n", feed->currentPage, feed->rowData.size(),
              feed->cellData.size(), feed->status.kind() == ResponseStatus::Case::contentOver ? ", last page" : "");
  for (const ExploreModel& row : feed->rowData) {
    // The width of 8 fits "standard", the longest name, so the items line up: a left22 row gets
    // two spaces of padding before its first bar.
    std::printf("  %-8s", exploreRowName(row.type));
    for (const ExploreMiniObject& item : row.data) {
      std::printf(" | %s (%s)", item.title.c_str(), std::string(ContentTypes::rawValue(item.type)).c_str());
    }
    std::printf("\n");
  }
  return !feed->rowData.empty();
}

}  // namespace melvo::demo

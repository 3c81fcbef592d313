// The demo's caller-tune feeds step: the caller-tune home feed loads the home page over HTTP,
// then searches over its websocket; each time its modules are printed with their titles and
// item counts.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "callertunes/vektune_home_feed.h"
#include "demo_steps.h"
#include "platform/runtime/world.h"
#include "service/api_url.h"

namespace melvo::demo {
namespace {

// Runs one feed object through two fetches, the home page and then, if a socket host is given, a
// search, and prints the modules the feed holds after each. Both fetches report to one shared
// outcome, whose count rises on success and failure alike, so the step waits for 1 after the first
// fetch and 2 after the second. The step returns true only if each printout it made did.
struct CallerTuneFeedOutcome : ApiProtocol {
  int done = 0;
  bool success = false;
  std::string message;
  void didFetchSuccessfully(const Value&) override {
    ++done;
    success = true;
  }
  void didFail(const MelvoError& error, const Value&) override {
    ++done;
    success = false;
    message = error.message();
  }
};

bool printCallerTuneModules(const char* what, const CallerTuneFeedOutcome& outcome, const VekTuneHomeFeed& feed) {
  if (!outcome.success) {
    std::printf("caller tunes: the %s failed: %s\n", what, outcome.done ? outcome.message.c_str() : "no reply in 15 s");
    return false;
  }
  std::printf("caller tunes: %s, %zu modules\n", what, feed.modules.size());
  for (const auto& module : feed.modules) {
    std::printf("  %-32s %zu items\n", module->header ? module->header->title.c_str() : "(no header)",
                module->cellsData.size());
  }
  // A successful reply without modules still fails the step: "0 modules" is printed and the result
  // is false.
  return !feed.modules.empty();
}

}  // namespace

bool callerTuneFeedsStep(platform::World& world, const std::string& socketHost) {
  auto outcome = std::make_shared<CallerTuneFeedOutcome>();
  auto feed = std::make_shared<VekTuneHomeFeed>();
  feed->delegate = outcome;
  feed->fetchData(PaginatedFeed::PageType::first);
  waitFor(world, "the caller-tune home page", [&] { return outcome->done == 1; });
  bool ok = printCallerTuneModules("home page", *outcome, *feed);
  if (socketHost.empty()) return ok;

  ApiHosts::setSocketServerHostName(socketHost);
  const std::string query = "lan";
  feed->setDefaultSocket("vektunepage.get");
  feed->connectionType = ConnectionType::webSocket;
  feed->defaultSocket->query = query;
  feed->fetchData(PaginatedFeed::PageType::first);
  waitFor(world, "the caller-tune search's answer", [&] { return outcome->done == 2; });
  // The printout stands left of && so that it runs even when the home page failed; with ok first,
  // the search's result would go unprinted.
  return printCallerTuneModules(("search \"" + query + "\"").c_str(), *outcome, *feed) && ok;
}

}  // namespace melvo::demo

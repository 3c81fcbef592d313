// The search screen from a keystroke to its rows: a character typed into the search bar, the
// screen's request over the search socket (the debounce fired at once, its wait left out),
// the endpoint's answer parsed into sections and the result table laid out. Measured beside
// the socket round trips of socket.cpp in the same process: the keystroke's share above the
// round trip is the screen's own.
//
// The production composition runs in a real-mode World against the local service; the
// fixed-metric text measurer keeps the figures about the screen.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "melvo/localservice/local_service.h"
#include "platform/net/http_client.h"
#include "platform/runtime/world.h"
#include "platform/storage/configuration.h"
#include "platform/text/text_measurer.h"
#include "platform/ui/table_view.h"
#include "platform/ui/window.h"
#include "sdk/install_sdk.h"
#include "search/search_vc.h"
#include "service/api_url.h"
#include "shell/melvo_nc.h"
#include "shell/search_field.h"

namespace {

using namespace melvo;
using namespace melvo::platform;

// What is typed, a character per keystroke; the bar is cleared at the end and typing starts over.
constexpr const char* kTyped = "harbour of small lights";

class SearchScene {
 public:
  SearchScene() {
    std::string pattern = (std::filesystem::temp_directory_path() / "melvo-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      error = "no temporary folder";
      return;
    }
    sandbox_ = pattern;
    WorldOptions options;
    options.mode = WorldMode::Real;
    options.sandboxRoot = sandbox_;
    world = std::make_unique<World>(options);
    TextMeasurer::setCurrent(std::make_shared<FakeTextMeasurer>());
    service_ = std::make_unique<localservice::LocalService>();
    if (!service_->start()) {
      error = "the local service did not start";
      return;
    }
    ApiHosts::setApiServerHostName(service_->baseUrl());
    ApiHosts::setSocketServerHostName(service_->socketUrl());
    Configuration::current().set(settings::staticFileHost, service_->baseUrl());
    Configuration::current().set(settings::carrierIdentityHost, service_->baseUrl());
    installSdk(*world);
    search = SearchVC::create();
    nc = MelvoNC::create(search);
    window = Window::createForScreen();
    window->setRootViewController(nc);
    window->makeKeyAndVisible();
    world->runUntilIdle();
    search->beginAppearanceTransition(true, false);
    search->endAppearanceTransition();
    world->runUntil([] { return HttpClient::shared().activeCount() == 0; }, std::chrono::seconds(5));
    world->runUntilIdle();
  }
  ~SearchScene() {
    window.reset();
    nc.reset();
    search.reset();
    world.reset();
    if (service_) service_->stop();
    std::error_code ec;
    if (!sandbox_.empty()) std::filesystem::remove_all(sandbox_, ec);
  }
  SearchScene(const SearchScene&) = delete;
  SearchScene& operator=(const SearchScene&) = delete;

  // One keystroke: the next character, the debounce fired, and the main loop run until the
  // rows of the answer to the text now in the bar are laid out. False when no answer came.
  bool keystroke() {
    if (typed_ == std::string(kTyped).size()) {
      search->searchBar->setText("");
      search->deleteAutoCompleteFile();
      typed_ = 0;
    }
    search->searchBar->typeText(std::string(1, kTyped[typed_++]));
    search->autoCompleteTimerExpired();
    const double asked = search->currentSearchTime;
    const bool answered = world->runUntil([&] { return search->loadedSearchTime == asked; }, std::chrono::seconds(10));
    window->layoutIfNeeded();
    return answered && search->searchTableShowing() && !search->sections().empty();
  }

  std::string error;
  std::unique_ptr<World> world;
  std::shared_ptr<SearchVC> search;
  std::shared_ptr<MelvoNC> nc;
  std::shared_ptr<Window> window;

 private:
  std::filesystem::path sandbox_;
  std::unique_ptr<localservice::LocalService> service_;
  std::size_t typed_ = 0;
};

void BM_SearchKeystrokeToRows(benchmark::State& state) {
  SearchScene scene;
  if (!scene.error.empty()) {
    state.SkipWithError(scene.error.c_str());
    return;
  }
  for (auto _ : state) {
    if (!scene.keystroke()) {
      state.SkipWithError("a keystroke got no rows");
      break;
    }
  }
}
BENCHMARK(BM_SearchKeystrokeToRows)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

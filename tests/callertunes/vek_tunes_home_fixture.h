#pragma once
// The caller-tune tab through the production composition: the root-tab factory's screen (or a
// request-mode copy) in its own navigation controller, 375 points wide, shown in the window,
// against the local service over HTTP and its websocket endpoint; a recording host delegate;
// fixed-metric text so header heights are exact.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "callertunes/vek_tunes_home_vc.h"
#include "callertunes_fixture.h"
#include "melvo/localservice/websocket_endpoint.h"
#include "platform/text/text_measurer.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/navigation_controller.h"
#include "shell/host_protocols.h"
#include "shell/melvo_nc.h"
#include "shell/root_screens.h"

namespace melvo::test {

class RecordingHost : public VekMelvoDelegate {
 public:
  void dismissFromVekMelvo(const std::shared_ptr<platform::ViewController>& screen, bool isClose) override {
    dismissed.push_back({screen.get(), isClose});
  }
  void getCurrentVekTuneData() override { ++currentTuneAsks; }
  void deactivateVekTune(const std::string& vcode, const std::string& digitalServiceId) override {
    removals.push_back({vcode, digitalServiceId});
  }
  Value refreshSessionTokenDict() override { return Value::object(); }

  std::vector<std::pair<const platform::ViewController*, bool>> dismissed;
  int currentTuneAsks = 0;
  std::vector<std::pair<std::string, std::string>> removals;
};

class VekTunesHomeTest : public CallerTunesTest {
 protected:
  void SetUp() override {
    platform::TextMeasurer::setCurrent(std::make_shared<platform::FakeTextMeasurer>());
    CallerTunesTest::SetUp();
    ApiHosts::setSocketServerHostName(service.socketUrl());
    HostDelegates::current().setDelegate(host);
  }

  // The tab as the root-tab factory makes it (or a request-mode copy), shown, its first load done.
  void open(bool requestMode = false) {
    screen = requestMode ? VekTunesHomeVC::create(true)
                         : std::dynamic_pointer_cast<VekTunesHomeVC>(RootScreens::current().makeScreen(RootTabVekTunes));
    ASSERT_TRUE(screen);
    nc = MelvoNC::create(screen);
    window->setRootViewController(nc);
    nc->view()->setFrame({0, 0, 375, 667});
    nc->view()->layoutIfNeeded();
    world().runUntilIdle();
    appear();
    ASSERT_TRUE(waitLoaded());
  }
  void appear() {
    screen->beginAppearanceTransition(true, false);
    screen->endAppearanceTransition();
  }
  void disappear() {
    screen->beginAppearanceTransition(false, false);
    screen->endAppearanceTransition();
  }

  // Until no load of the screen is out and its loader has stopped.
  bool waitLoaded() {
    const bool ok = world().runUntil(
        [&] {
          return !screen->feed->apiInProgress && !screen->feed->webSocketApiInProgress && !screen->loader->isAnimating();
        },
        std::chrono::seconds(10));
    world().runUntilIdle();
    screen->tableView->layoutIfNeeded();
    return ok;
  }

  // Types the text into the header's bar and lets the pause pass.
  void type(const std::string& text) {
    auto bar = screen->headerView->searchView->searchBar;
    bar->typeText(text);
    world().advance(SearchView::kDebounceSeconds);
    world().runUntilIdle();
  }

  localservice::WebSocketEndpoint& endpoint() { return service.webSocket(); }

  std::vector<std::string> moduleNames() const {
    std::vector<std::string> out;
    for (const auto& m : screen->feed->modules) out.push_back(m->header ? m->header->title : m->name);
    return out;
  }

  std::shared_ptr<RecordingHost> host = std::make_shared<RecordingHost>();
  std::shared_ptr<VekTunesHomeVC> screen;
  std::shared_ptr<MelvoNC> nc;
};

}  // namespace melvo::test

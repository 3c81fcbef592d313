#pragma once
// The production composition for a screen benchmark: a real-mode World on a temporary
// sandbox, the local service (API, static files and search socket), and a window showing a
// navigation stack (by default a plain screen the benchmark pushes its screens on). The
// fixed-metric text measurer keeps the figures about the screens, not the font engine.
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>

#include "melvo/localservice/local_service.h"
#include "platform/net/http_client.h"
#include "platform/runtime/world.h"
#include "platform/storage/configuration.h"
#include "platform/text/text_measurer.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "sdk/install_sdk.h"
#include "service/api_url.h"

namespace melvo::bench {

class ScreenScene {
 public:
  using StackMaker = std::function<std::shared_ptr<platform::NavigationController>()>;

  // `makeStack` runs once the SDK is installed. `realText`: the fonts measure the text, as in a
  // host (a benchmark of what a host sees first), instead of the fixed metrics.
  explicit ScreenScene(const StackMaker& makeStack = {}, bool realText = false) {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "melvo-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      error = "no temporary folder";
      return;
    }
    sandbox_ = pattern;
    platform::WorldSetup options;
    options.mode = platform::WorldMode::Real;
    options.sandboxRoot = sandbox_;
    world_ = std::make_unique<platform::World>(options);
    if (!realText) platform::TextMeasurer::setCurrent(std::make_shared<platform::FakeTextMeasurer>());
    service_ = std::make_unique<localservice::LocalService>();
    if (!service_->start()) {
      error = "the local service did not start";
      return;
    }
    ApiHosts::setApiServerHostName(service_->baseUrl());
    ApiHosts::setSocketServerHostName(service_->socketUrl());
    platform::Configuration::current().set(platform::settings::staticFileHost, service_->baseUrl());
    platform::Configuration::current().set(platform::settings::carrierIdentityHost, service_->baseUrl());
    installSdk(*world_);
    if (makeStack) {
      nc = makeStack();
    } else {
      root = std::make_shared<platform::ViewController>();
      nc = platform::NavigationController::create(root, nullptr);
    }
    window = platform::Window::createForScreen();
    const auto showing = std::chrono::steady_clock::now();
    window->setRootViewController(nc);
    window->makeKeyAndVisible();
    showSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - showing).count();
    drivenLoop(*world_).runUntilIdle();
  }
  ~ScreenScene() {
    window.reset();
    nc.reset();
    root.reset();
    world_.reset();
    if (service_) service_->stop();
    std::error_code ec;
    if (!sandbox_.empty()) std::filesystem::remove_all(sandbox_, ec);
  }
  ScreenScene(const ScreenScene&) = delete;
  ScreenScene& operator=(const ScreenScene&) = delete;

  platform::World& world() { return *world_; }
  localservice::LocalService& service() { return *service_; }
  // Lets the requests still out come back (onto screens already closed) and the loop drain.
  void settle() {
    drivenLoop(*world_).runUntil([] { return platform::HttpClient::shared().activeCount() == 0; }, std::chrono::seconds(5));
    drivenLoop(*world_).runUntilIdle();
  }
  void closeTop() {
    nc->pop(false);
    drivenLoop(*world_).runUntilIdle();
  }

  std::string error;
  // How long the stack took to show in the window (its top screen's view made): one turn of a
  // host's main thread.
  double showSeconds = 0;
  std::shared_ptr<platform::ViewController> root;
  std::shared_ptr<platform::NavigationController> nc;
  std::shared_ptr<platform::Window> window;

 private:
  std::filesystem::path sandbox_;
  std::unique_ptr<platform::World> world_;
  std::unique_ptr<localservice::LocalService> service_;
};

}  // namespace melvo::bench

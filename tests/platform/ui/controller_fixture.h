#pragma once
// Controllers that record their callbacks into a shared log, and a fixture that shows a
// controller in a key window of the default screen.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/navigation_controller.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "platform/ui/window_host.h"
#include "ui_fixture.h"

namespace melvo::platform::test_ui {

struct Log {
  std::vector<std::string> lines;
  void add(std::string line) { lines.push_back(std::move(line)); }
  void clear() { lines.clear(); }
  int count(const std::string& line) const { return static_cast<int>(std::count(lines.begin(), lines.end(), line)); }
  long index(const std::string& line) const {
    auto it = std::find(lines.begin(), lines.end(), line);
    return it == lines.end() ? -1 : static_cast<long>(it - lines.begin());
  }
};

class RecordingVC : public ViewController {
 public:
  RecordingVC(std::string name, std::shared_ptr<Log> log) : name_(std::move(name)), log_(std::move(log)) {
    setTitle(name_);
  }
  void viewDidLoad() override { log_->add(name_ + ".didLoad"); }
  void viewWillAppear(bool) override { log_->add(name_ + ".willAppear"); }
  void viewDidAppear(bool) override { log_->add(name_ + ".didAppear"); }
  void viewWillDisappear(bool) override { log_->add(name_ + ".willDisappear"); }
  void viewDidDisappear(bool) override { log_->add(name_ + ".didDisappear"); }
  void viewWillLayoutSubviews() override {
    if (logLayout) log_->add(name_ + ".willLayout");
  }
  void viewDidLayoutSubviews() override {
    if (logLayout) log_->add(name_ + ".didLayout");
  }
  bool logLayout = false;
  void didMoveToParent(ViewController* parent) override {
    if (!parent) log_->add(name_ + ".didMoveToParent(null)");
  }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  std::shared_ptr<Log> log_;
};

// Records what the navigation controller tells its delegate.
class RecordingNavDelegate : public NavigationControllerDelegate {
 public:
  explicit RecordingNavDelegate(std::shared_ptr<Log> log) : log_(std::move(log)) {}
  void willShow(NavigationController&, const ViewControllerPtr& vc, bool) override {
    log_->add("willShow " + vc->title());
  }
  void didShow(NavigationController&, const ViewControllerPtr& vc, bool) override {
    log_->add("didShow " + vc->title());
  }

 private:
  std::shared_ptr<Log> log_;
};

class ControllerTest : public UiTest {
 protected:
  // Puts the controller in a key window of the screen's size and lets the layout pass run.
  std::shared_ptr<Window> show(const ViewControllerPtr& vc) {
    auto window = Window::createForScreen();
    window->setRootViewController(vc);
    window->makeKeyAndVisible();
    world().runUntilIdle();
    windows_.push_back(window);
    return window;
  }

  std::shared_ptr<Log> log = std::make_shared<Log>();

 private:
  std::vector<std::shared_ptr<Window>> windows_;
};

// A plain screen in a key window, driven through a host as the window system drives it.
class HostedScreenTest : public ControllerTest {
 protected:
  void SetUp() override {
    ControllerTest::SetUp();
    screen = std::make_shared<RecordingVC>("screen", log);
    window = show(screen);
    host = std::make_unique<WindowHost>(window);
  }

  // A finger's tap as the host delivers a mouse click.
  void click(Point point) {
    host->pointerDown(point);
    world().advance(0.05);
    host->pointerUp(point);
    world().runUntilIdle();
  }

  std::shared_ptr<RecordingVC> screen;
  std::shared_ptr<Window> window;
  std::unique_ptr<WindowHost> host;
};

}  // namespace melvo::platform::test_ui

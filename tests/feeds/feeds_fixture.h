#pragma once
// The production composition on a test World against the local service, text measured with the
// fixed-metric measurer (exact figures), one navigation stack the current-screen lookups find,
// and helpers to make rows inside a laid-out table.
#include <memory>
#include <string>
#include <vector>

#include "feed_layout/layout_fixture.h"
#include "foundation_ui/current_vc.h"
#include "platform/runtime/world.h"
#include "platform/text/text_measurer.h"
#include "platform/ui/table_view.h"
#include "platform/ui/window.h"
#include "service/app_data_state.h"
#include "service/data_manager.h"
#include "service/settings.h"
#include "shell/base_view_controller.h"
#include "shell/melvo_nc.h"
#include "shell/shell_fixture.h"

namespace melvo::test {

class FeedsTest : public ShellTest {
 protected:
  void SetUp() override {
    platform::TextMeasurer::setCurrent(std::make_shared<platform::FakeTextMeasurer>());
    ShellTest::SetUp();
    world().setService<AppDelegatePort>(app);
    screen = std::make_shared<MelvoVC_n>();
    app->nc = MelvoNC::create(screen);
    window = platform::Window::createForScreen();
    window->setRootViewController(app->nc);
    window->makeKeyAndVisible();
    table = platform::TableView::create({0, 0, 375, 600});
    screen->view()->addSubview(table);
    world().runUntilIdle();
  }

  // The device on Wi-Fi with the application state watching it, as the host's start-up leaves it,
  // the launch reply in. The reachability report starts the launch fetch on a later turn of the
  // loop, so a wait for no request in flight can return before the fetch began; its reply is
  // waited for, however slow, so that it never lands in the middle of a test.
  void goOnline() {
    platform::Reachability::shared().setStatus(platform::ReachabilityStatus::WiFi);
    AppDataState::getSingleton().explicitInit();
    AppDataState::getSingleton().monitorReachability();
    EXPECT_TRUE(waitFor([] { return DataManager::getSavedLaunchData().has_value(); })) << "no launch reply";
    settle();
  }

  static void setPreference(int option) { Settings::singleton().setCellSecondOptionProperty(option); }

  // Lays the row out at 375 x 57 inside the screen's view (so touches reach it).
  template <class Row>
  std::shared_ptr<Row> placed(std::shared_ptr<Row> row, platform::CGFloat height = 57) {
    row->setFrame({0, 0, 375, height});
    screen->view()->addSubview(row);
    row->setNeedsLayout();
    row->layoutIfNeeded();
    return row;
  }

  // The stored events whose name starts with the prefix.
  std::vector<std::string> eventsNamed(const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& e : events()) {
      if (e.rfind(prefix, 0) == 0) out.push_back(e);
    }
    return out;
  }

  std::shared_ptr<StackAppDelegate> app = std::make_shared<StackAppDelegate>();
  std::shared_ptr<MelvoVC_n> screen;
  std::shared_ptr<platform::Window> window;
  std::shared_ptr<platform::TableView> table;
};

// Items as the catalogue sends them.
// A text of a megabyte or a little more: `part` over and over.
inline std::string megabyteOf(const std::string& part) {
  std::string text;
  while (text.size() < (1u << 20)) text += part;
  return text;
}

inline Value songRecord(const std::string& id = "s1", const std::string& title = "Quiet Harbour") {
  return Value{{"id", id},
               {"type", "song"},
               {"title", title},
               {"subtitle", "Lina Moor"},
               {"image", "http://127.0.0.1:1/art/" + id + ".jpg"},
               {"more_info", {{"rights", {{"code", "0"}, {"cacheable", "true"}}}}}};
}

}  // namespace melvo::test

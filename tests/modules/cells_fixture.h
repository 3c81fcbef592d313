#pragma once
// The production composition (installSdk) on a test World against the local service, with text
// measured by the fixed-metric measurer (a 14-point line is 17 high, a 12-point line 15) and a
// recording image loader, for tests that host the module cells as their rows would.
#include <memory>
#include <string>
#include <vector>

#include "foundation/colors.h"
#include "foundation_ui/palette.h"
#include "modules/base_module_cell.h"
#include "modules/module_cell.h"
#include "platform/text/text_measurer.h"
#include "platform/ui/image_view.h"
#include "platform/ui/nib_registry.h"
#include "shell/shell_fixture.h"
#include "support/fake_image_loader.h"

namespace melvo::test {

class CellsTest : public ShellTest {
 protected:
  void SetUp() override {
    platform::TextMeasurer::setCurrent(std::make_shared<platform::FakeTextMeasurer>());
    ShellTest::SetUp();
    loader = FakeImageLoader::install(world());
  }

  // The nib's view as T, awoken, with its queued layer set-up run.
  template <class T>
  std::shared_ptr<T> load(const std::string& nib) {
    auto view = platform::NibRegistry::shared().load<T>(nib);
    world().runUntilIdle();
    return view;
  }

  // Switches light/dark ("UI.modeUpdate" reaches every subscriber).
  void switchMode() {
    Styles_n::toggleUIMode();
    world().runUntilIdle();
  }

  // The URLs the view was last asked to load ("" when none).
  std::string lastUrl(const platform::ImageView& view) const {
    const auto urls = loader->urlsFor(view);
    return urls.empty() ? std::string() : urls.back();
  }
  static std::string imageName(const platform::ImageView& view) {
    return view.image() ? view.image()->name() : std::string();
  }

  std::shared_ptr<FakeImageLoader> loader;
};

// A cell's event handler that records the taps inside cells.
class RecordingHandler : public EventHandler {
 public:
  void clickedInsideCellAt(const platform::IndexPath& p) override { clicked.push_back(p); }
  std::vector<platform::IndexPath> clicked;
};

inline ModuleCellPtr item(const Value& record, CellType type) { return std::make_shared<ModuleCell>(record, type); }

}  // namespace melvo::test

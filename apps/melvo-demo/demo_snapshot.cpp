// Pictures of the window for `--snapshot DIR`: every demo step that shows a screen calls
// snapshotScreen once it is on show.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "demo_steps.h"
#include "platform/runtime/world.h"
#include "platform/ui/animation.h"
#include "platform/ui/image_loader.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"
#include "shell/melvo_sdk_delegate.h"

namespace melvo::demo {

namespace {

struct SnapshotFolder {
  std::filesystem::path dir;  // empty: no pictures
  int written = 0;
};

SnapshotFolder& snapshotFolder() {
  static SnapshotFolder folder;
  return folder;
}

// Lower-case letters, digits and dashes only: the name becomes part of a file name.
std::string snapshotFileStem(const std::string& name) {
  std::string out;
  for (unsigned char c : name) {
    if (std::isalnum(c)) {
      out += static_cast<char>(std::tolower(c));
    } else if (!out.empty() && out.back() != '-') {
      out += '-';
    }
  }
  while (!out.empty() && out.back() == '-') out.pop_back();
  return out.empty() ? "screen" : out;
}

}  // namespace

bool setSnapshotDir(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec || !std::filesystem::is_directory(dir)) {
    std::fprintf(stderr, "melvo-demo: cannot use %s for snapshots: %s\n", dir.c_str(), ec.message().c_str());
    return false;
  }
  snapshotFolder().dir = dir;
  return true;
}

void showInWindow(const platform::ViewControllerPtr& screen) {
  // The host's window is the SDK's own (where its overlays go too).
  auto& window = MelvoSDKDelegate::doorway().window;
  if (!window) window = platform::Window::createForScreen();
  if (screen) {
    platform::ViewControllerPtr root = screen;
    while (root->parent()) root = root->parent();
    if (window->rootViewController() != root) window->setRootViewController(root);
    if (!window->isKeyWindow()) window->makeKeyAndVisible();
  }
}

bool waitUntilSettled(platform::World& world, std::chrono::milliseconds cap) {
  // An animation that repeats (a pulse, a spinner) runs until it is removed: it is no change
  // the screen is waiting for.
  const auto animating = [] {
    for (const auto& record : platform::AnimationRecorder::current().records()) {
      if (!record.finished.has_value() && (record.options & platform::kAnimationRepeat) == 0) return true;
    }
    return false;
  };
  const bool settled = world.runUntil(
      [&] { return !animating() && platform::ImageLoader::shared().activeFetchCount() == 0; }, cap);
  world.runUntilIdle();
  return settled;
}

bool snapshotScreen(const std::string& name, const platform::ViewControllerPtr& screen) {
  SnapshotFolder& folder = snapshotFolder();
  if (folder.dir.empty()) return true;
  showInWindow(screen);
  auto& window = MelvoSDKDelegate::doorway().window;
  platform::World::current().runUntilIdle();
  window->layoutIfNeeded();
  char number[8];
  std::snprintf(number, sizeof number, "%02d-", ++folder.written);
  const std::filesystem::path file = folder.dir / (number + snapshotFileStem(name) + ".png");
  std::string error;
  if (!window->snapshotPNG(file.string(), &error)) {
    std::printf("snapshot: %s not written: %s\n", file.c_str(), error.c_str());
    return false;
  }
  std::printf("snapshot: %s\n", file.c_str());
  return true;
}

}  // namespace melvo::demo

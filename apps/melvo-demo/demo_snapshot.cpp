// Pictures of the window for `--snapshot DIR`: every demo step that shows a screen calls
// snapshotScreen once it is on show, and each picture is checked for what a person would see
// wrong in it (platform/ui/picture_faults.h: a label or image drawn over a label, a placeholder
// image, a text or icon too faint to read on what lies around it) and for characters no
// installed face has a glyph for.
#include <cxxabi.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <typeinfo>
#include <vector>

#include "demo_steps.h"
#include "platform/runtime/world.h"
#include "platform/text/glyph_fallback.h"
#include "platform/ui/animation.h"
#include "platform/ui/image_loader.h"
#include "platform/ui/picture_faults.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/view_renderer.h"
#include "platform/ui/window.h"
#include "shell/melvo_sdk_delegate.h"

namespace melvo::demo {

namespace {

struct SnapshotFolder {
  std::filesystem::path dir;  // empty: no pictures
  int written = 0;
  std::FILE* checks = nullptr;  // DIR/kPictureChecksFile, the checks' lines and nothing else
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

namespace pf = platform;

// Adds a printf-style line (or lines) to a check's report.
[[gnu::format(printf, 2, 3)]] void appendCheckLine(std::string& report, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::va_list again;
  va_copy(again, args);
  const int size = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (size > 0) {
    const std::size_t at = report.size();
    report.resize(at + static_cast<std::size_t>(size) + 1);
    std::vsnprintf(report.data() + at, static_cast<std::size_t>(size) + 1, format, again);
    report.resize(at + static_cast<std::size_t>(size));
  }
  va_end(again);
}

// Prints a check's report and adds it whole to the folder's checks file. The printed copy
// shares the output with the log lines other threads write to stderr, which may land in the
// middle of it; the file holds the checks' lines alone, for a reader that counts them (the
// dark theme's run is summed up from its file).
void publishCheckReport(const std::string& report) {
  std::fputs(report.c_str(), stdout);
  std::fflush(stdout);
  if (std::FILE* file = snapshotFolder().checks) {
    std::fwrite(report.data(), 1, report.size(), file);
    std::fflush(file);
  }
}

struct CheckTotals {
  std::size_t overlaps = 0;
  std::size_t placeholders = 0;
  std::size_t underBars = 0;
  std::size_t lowContrast = 0;
  std::size_t missingGlyphs = 0;
  std::size_t restless = 0;  // pictures taken while something still moved or loaded
};

// How long a picture waits for its screen to come to rest (real time: the demo's World runs
// on the wall clock).
constexpr std::chrono::milliseconds kSettleCap = std::chrono::milliseconds(1500);

CheckTotals& totals() {
  static CheckTotals t;
  return t;
}

// The screen's own class nearest the view (the kit's classes say little about where a fault is).
std::string ownerOf(const pf::View* view) {
  for (const pf::View* v = view; v; v = v->superviewPtr()) {
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(*v).name(), nullptr, nullptr, &status);
    std::string readable = status == 0 && name ? name : typeid(*v).name();
    std::free(name);
    if (readable.rfind("melvo::platform::", 0) != 0) return readable;
  }
  return "the window";
}

std::string shownText(const pf::ShownView& shown) {
  return shown.what + " " + pf::toString(shown.rect) + " in " + ownerOf(shown.view);
}

// Adds the picture's check (its counts, then each fault) to the report.
void checkPicture(const std::string& name, const pf::Window& window, const pf::Image& picture,
                  const pf::InkMarks& marks, std::size_t missingBefore, std::string& report) {
  const pf::PictureFaults faults = pf::findPictureFaults(window);
  // Faint marks are printed; those too faint to read (any text under 2:1) count as faults.
  std::vector<pf::LowContrast> unreadable, faint;
  const float looked = std::max(pf::kFaintInkContrast, pf::kUnreadableTextContrast);
  for (auto& f : pf::findLowContrast(window, picture, marks, looked)) {
    (pf::isUnreadable(f) ? unreadable : faint).push_back(std::move(f));
  }
  const pf::MissingGlyphs missing = pf::missingGlyphs();
  const std::size_t missingHere = missing.count - missingBefore;
  appendCheckLine(report,
                  "check: %s overlaps %zu, placeholders %zu, under bars %zu, low contrast %zu, missing glyphs %zu\n",
                  name.c_str(), faults.overlaps.size(), faults.placeholders.size(), faults.underBars.size(),
                  unreadable.size(), missingHere);
  for (const auto& o : faults.overlaps) {
    appendCheckLine(report, "  overlap: %s\n     over %s\n", shownText(o.upper).c_str(), shownText(o.lower).c_str());
  }
  for (const auto& p : faults.placeholders) appendCheckLine(report, "  placeholder: %s\n", shownText(p).c_str());
  for (const auto& u : faults.underBars) {
    appendCheckLine(report, "  under the %s: %s, covered %s\n", u.bar.c_str(), shownText(u.item).c_str(),
                    pf::toString(u.covered).c_str());
  }
  for (const auto& f : unreadable) {
    appendCheckLine(report, "  low contrast %.2f:1: %s (%s on %s)\n", f.ratio, shownText(f.item).c_str(),
                    f.ink.hexString().c_str(), f.around.hexString().c_str());
  }
  for (const auto& f : faint) {
    appendCheckLine(report, "  (faint, not counted) %.2f:1: %s (%s on %s)\n", f.ratio, shownText(f.item).c_str(),
                    f.ink.hexString().c_str(), f.around.hexString().c_str());
  }
  auto& t = totals();
  t.lowContrast += unreadable.size();
  t.overlaps += faults.overlaps.size();
  t.placeholders += faults.placeholders.size();
  t.underBars += faults.underBars.size();
  t.missingGlyphs += missingHere;
}

// True for an animation the picture waits for: not ended, not repeating (a pulse or a spinner
// runs until it is removed: no change the screen is waiting for), and moving something in the
// window.
bool stillMoving(const pf::AnimationRecord& record) {
  if (record.finished.has_value() || (record.options & pf::kAnimationRepeat) != 0) return false;
  // A view gone or out of the window (the app's mini player bouncing while a page with its own
  // mini player shows) is not in the picture; its record may never be marked ended.
  const auto inWindow = [](const std::weak_ptr<pf::View>& weak) {
    const auto view = weak.lock();
    return view && view->windowPtr() != nullptr;
  };
  if (record.kind == pf::AnimationRecord::Kind::Transition) return inWindow(record.transitionView);
  // Nothing animated: only a completion on a timer may still change the screen. A block that
  // changed nothing and has no completion (the player's controls set the play button to the
  // scale it already has on every progress tick) moves nothing and ends nothing.
  if (record.changes.empty()) return record.hasCompletion;
  for (const auto& change : record.changes) {
    if (inWindow(change.view)) return true;
  }
  return false;
}

}  // namespace

bool reportPictureChecks() {
  const auto& t = totals();
  std::string report;
  appendCheckLine(report,
                  "picture check: overlaps %zu, placeholders %zu, under bars %zu, low contrast %zu, missing glyphs %zu, "
                  "not at rest %zu\n",
                  t.overlaps, t.placeholders, t.underBars, t.lowContrast, t.missingGlyphs, t.restless);
  for (char32_t c : pf::missingGlyphs().codePoints) {
    appendCheckLine(report, "  missing glyph: U+%04X\n", static_cast<unsigned>(c));
  }
  publishCheckReport(report);
  return t.overlaps == 0 && t.placeholders == 0 && t.underBars == 0 && t.lowContrast == 0 && t.missingGlyphs == 0 &&
         t.restless == 0;
}

bool setSnapshotDir(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec || !std::filesystem::is_directory(dir)) {
    std::fprintf(stderr, "melvo-demo: cannot use %s for snapshots: %s\n", dir.c_str(), ec.message().c_str());
    return false;
  }
  SnapshotFolder& folder = snapshotFolder();
  folder.dir = dir;
  if (folder.checks) std::fclose(folder.checks);
  folder.checks = std::fopen((dir / kPictureChecksFile).c_str(), "w");
  if (!folder.checks) {
    std::fprintf(stderr, "melvo-demo: cannot write %s: %s\n", (dir / kPictureChecksFile).c_str(), std::strerror(errno));
    return false;
  }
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
  const auto animating = [] {
    for (const auto& record : platform::AnimationRecorder::current().records()) {
      if (stillMoving(record)) return true;
    }
    return false;
  };
  const bool settled = drivenLoop(world).runUntil(
      [&] { return stopRequested() || (!animating() && platform::ImageLoader::shared().activeFetchCount() == 0); },
      cap);
  drivenLoop(world).runUntilIdle();
  return settled;
}

bool snapshotScreen(const std::string& name, const platform::ViewControllerPtr& screen) {
  SnapshotFolder& folder = snapshotFolder();
  // After a stop signal the run ends within its step: no more pictures.
  if (folder.dir.empty() || stopRequested()) return true;
  showInWindow(screen);
  auto& window = MelvoSDKDelegate::doorway().window;
  // A picture shows the screen at rest: transitions, animations and image loads ended.
  auto& world = platform::World::current();
  waitUntilSettled(world, kSettleCap);
  window->layoutIfNeeded();
  // Laying out may start what it must wait for (cells asking for their artwork). What the picture
  // shows is at rest when this second wait ends before its cap (a long spring may outlast the
  // first one and still be over by the picture).
  const bool atRest = waitUntilSettled(world, kSettleCap);
  window->layoutIfNeeded();
  char number[16];
  std::snprintf(number, sizeof number, "%02d-", ++folder.written);
  const std::filesystem::path file = folder.dir / (number + snapshotFileStem(name) + ".png");
  std::string error;
  const std::size_t missingBefore = pf::missingGlyphs().count;
  // One drawing serves the file and the check of its inks.
  pf::InkMarks marks;
  pf::RenderOptions options;
  options.inks = &marks;
  const pf::ImagePtr picture = pf::renderWindow(*window, options);
  if (!picture) error = "the window cannot be drawn at its size";
  if (!picture || !pf::writePNG(picture, file.string(), &error)) {
    std::string report;
    appendCheckLine(report, "snapshot: %s not written: %s\n", file.c_str(), error.c_str());
    publishCheckReport(report);
    return false;
  }
  std::string report;
  appendCheckLine(report, "snapshot: %s\n", file.c_str());
  if (!atRest) {
    appendCheckLine(report, "  not at rest after %.1f s: %zu image load(s)\n",
                    std::chrono::duration<double>(kSettleCap).count(), platform::ImageLoader::shared().activeFetchCount());
    for (const auto& record : platform::AnimationRecorder::current().records()) {
      if (!stillMoving(record)) continue;
      std::string what;
      for (const auto& change : record.changes) {
        if (auto view = change.view.lock()) what += " " + ownerOf(view.get()) + "." + change.keyPath;
      }
      appendCheckLine(report, "    animation of %.2f s after %.2f s (started %.1f s ago):%s\n", record.duration,
                      record.delay, (world.clock().monotonicTime() - record.startTime).inSeconds(), what.c_str());
    }
    ++totals().restless;
  }
  checkPicture(snapshotFileStem(name), *window, *picture, marks, missingBefore, report);
  publishCheckReport(report);
  return true;
}

}  // namespace melvo::demo

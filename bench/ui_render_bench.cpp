// Drawing a screen: the window holding the home screen, 390 x 844 points at scale 3, rendered
// to an image, against a floor that paints the same picture's primitives straight on a Cairo
// context (no tree walk, no layout, no groups): the same fills (rounded where the layers round
// them, the bars' backgrounds included), the same images on the same device pixels inside the
// rounded shapes that cut their corners, the same borders, the same text runs and the status
// bar. The floor is what the renderer cannot do without: a context of the same size and
// scale, the same primitives painted, and the picture taken out of the context without a
// copy, as the renderer hands out its own (`takeImage`); copying the 1170 x 2532 picture would
// double the floor's time and flatter the renderer. Each picture's drawing surface is kept
// from frame to frame (the drawing context keeps the surfaces of the pictures it drew lately,
// for the renderer and the floor alike): converting the same artwork on every frame is work a
// careful painter does not do. Leaving out what the picture shows
// (square images where the screen cuts their corners, no borders, no status bar) would
// flatter the floor. How much of the floor's picture is not the renderer's is reported
// (`floor_pixels_off`): what is left is the order of overlaps (the floor paints all fills
// first, so text under a translucent bar shows darker) and the hairline separators, which it
// does not draw.
//
// Two home screens: the one the doorway answers (through the production composition against
// the local service; it shows whatever the home screen draws today), and a home-like feed
// built here (a navigation bar, module rows each with a title and a strip of artwork tiles
// with two lines of text, a tab bar), so the figures mean something whatever the home
// screen holds.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <numeric>
#include <optional>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "melvo/localservice/local_service.h"
#include "platform/graphics/drawing_context.h"
#include "platform/runtime/notification_center.h"
#include "platform/runtime/world.h"
#include "platform/storage/configuration.h"
#include "platform/text/attributed_string_drawing.h"
#include "platform/text/font.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/screen.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/table_view.h"
#include "platform/ui/table_view_cell.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/view_renderer.h"
#include "platform/ui/window.h"
#include "sdk/install_sdk.h"
#include "sdk/melvo_sdk_doorway.h"
#include "service/api_url.h"
#include "shell/melvo_sdk_delegate.h"
#include "support/bench_world.h"
#include "support/quantile.h"

namespace {

using namespace melvo;
using namespace melvo::platform;

constexpr float kRenderScale = 3;

// --- the home-like feed ---

constexpr int kFeedModules = 8;
constexpr int kFeedTiles = 3;
constexpr CGFloat kFeedRowHeight = 236;

ImagePtr artwork(int seed) {
  Image::Pixels p;
  p.width = p.height = 300;
  p.rgba.resize(static_cast<size_t>(p.width) * p.height * 4);
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      uint8_t* px = &p.rgba[(static_cast<size_t>(y) * p.width + x) * 4];
      px[0] = static_cast<uint8_t>((x + seed * 40) & 0xFF);
      px[1] = static_cast<uint8_t>((y + seed * 70) & 0xFF);
      px[2] = static_cast<uint8_t>((x ^ y) & 0xFF);
      px[3] = 255;
    }
  }
  return Image::make(std::move(p), 2);
}

// A module: its title over a strip of tiles (artwork, title, subtitle).
class ModuleCell : public TableViewCell {
 public:
  ModuleCell(TableViewCellStyle style, const std::string& id) : TableViewCell(style, id) {
    title_ = Label::create({16, 8, 300, 24});
    title_->setFont(Font::systemFont(20, FontWeight::Bold));
    contentView()->addSubview(title_);
    for (int i = 0; i < kFeedTiles; ++i) {
      const CGFloat x = 16 + i * 160.0f;
      auto art = ImageView::create({x, 40, 150, 150});
      art->setContentMode(ContentMode::ScaleAspectFill);
      art->setClipsToBounds(true);
      art->layer().setCornerRadius(6);
      auto name = Label::create({x, 194, 150, 18});
      name->setFont(Font::systemFont(14, FontWeight::Semibold));
      auto meta = Label::create({x, 212, 150, 16});
      meta->setFont(Font::systemFont(12));
      meta->setTextColor(Color::grayColor());
      for (const ViewPtr& v : std::vector<ViewPtr>{art, name, meta}) contentView()->addSubview(v);
      tiles_.push_back({art, name, meta});
    }
  }
  void show(int module, const std::vector<ImagePtr>& art) {
    title_->setText("Module " + std::to_string(module) + ": Trending now");
    for (int i = 0; i < kFeedTiles; ++i) {
      tiles_[i].art->setImage(art[static_cast<size_t>(module * kFeedTiles + i) % art.size()]);
      tiles_[i].name->setText("Harbour Lights " + std::to_string(module * kFeedTiles + i));
      tiles_[i].meta->setText("Album by The Quiet Water Band");
    }
  }

 private:
  struct Tile {
    std::shared_ptr<ImageView> art;
    std::shared_ptr<Label> name, meta;
  };
  std::shared_ptr<Label> title_;
  std::vector<Tile> tiles_;
};

class FeedScreen : public ViewController, public TableViewDataSource {
 public:
  FeedScreen() {
    setTitle("Home");
    for (int i = 0; i < 6; ++i) art_.push_back(artwork(i));
  }
  void viewDidLoad() override {
    table_ = TableView::create(view()->bounds());
    table_->setAutoresizingMask(kAutoresizingFlexibleSize);
    table_->setRowHeight(kFeedRowHeight);
    table_->registerCellFactory("module", []() -> TableViewCellPtr {
      return std::make_shared<ModuleCell>(TableViewCellStyle::Default, "module");
    });
    view()->addSubview(table_);
  }
  void attach(const std::shared_ptr<FeedScreen>& self) { table_->setDataSource(self); }
  long numberOfRows(TableView&, long) override { return kFeedModules; }
  TableViewCellPtr cellForRow(TableView& table, const IndexPath& path) override {
    auto cell = std::static_pointer_cast<ModuleCell>(table.dequeueReusableCell("module", path));
    cell->show(static_cast<int>(path.row()), art_);
    return cell;
  }

 private:
  std::shared_ptr<TableView> table_;
  std::vector<ImagePtr> art_;
};

std::shared_ptr<Window> feedWindow() {
  auto feed = std::make_shared<FeedScreen>();
  feed->view();
  feed->attach(feed);
  auto nav = NavigationController::create(feed, nullptr);
  auto tabs = std::make_shared<TabBarController>();
  tabs->setViewControllers({nav});
  auto window = Window::createForScreen();
  window->setRootViewController(tabs);
  window->makeKeyAndVisible();
  drivenLoop(World::current()).runUntilIdle();
  window->layoutIfNeeded();
  return window;
}

// --- the doorway's home screen ---

bool startDoorwayHome(World& world, const std::string& host) {
  ApiHosts::setApiServerHostName(host);
  Configuration::current().set(settings::carrierIdentityHost, host);
  Configuration::current().set(settings::staticFileHost, host);
  installSdk(world);
  std::string status;
  auto token = world.notifications().addObserver("fetchHomePageStatus", nullptr, [&](const Notification& n) {
    const Value* s = n.userInfo.is_object() && n.userInfo.contains("status") ? &n.userInfo["status"] : nullptr;
    if (s != nullptr && s->is_string() && *s != "fetching") status = s->get<std::string>();
  });
  MelvoSDKDoorway::doorway().initializeSDK();
  drivenLoop(world).runUntil([&] { return !status.empty(); }, std::chrono::seconds(15));
  auto home = MelvoSDKDoorway::doorway().getHomeController();
  if (status != "success" || !home) return false;
  ViewControllerPtr root = home;
  while (root->parent()) root = root->parent();
  auto& window = MelvoSDKDelegate::doorway().window;
  if (!window) return false;
  window->setRootViewController(root);
  window->makeKeyAndVisible();
  drivenLoop(world).runUntil([] { return false; }, std::chrono::milliseconds(300));
  window->layoutIfNeeded();
  return true;
}

// --- the floor ---

// What the renderer drew, as plain primitives in the window's coordinates: the views' fills
// (rounded where their layers round them) and the bars' backgrounds, the images (on whole
// device pixels, inside the rounded shapes of the views that clip them, so their corners are
// cut as on screen), the borders and the text runs; the status bar is drawn after them.
struct Primitives {
  struct Fill {
    Rect rect;
    Color color;
    std::optional<Path> shape;  // a rounded layer's shape; else the rectangle
  };
  struct Picture {
    ImagePtr image;
    Rect rect;
    std::vector<Path> clips;  // the rounded shapes it is drawn inside
  };
  struct Border {
    Path path;
    Color color;
    CGFloat width;
  };
  std::vector<Fill> fills;
  std::vector<Picture> images;
  std::vector<Border> borders;
  std::vector<TextDrawCommand> texts;
};

// A layer's rounded shape at a rectangle of the window (none for square corners).
std::optional<Path> roundedShape(const Layer& layer, const Rect& frame, CGFloat inset = 0) {
  const CGFloat r = std::min({layer.cornerRadius(), frame.width() / 2, frame.height() / 2}) - inset;
  if (!(r > 0)) return std::nullopt;
  return Path::roundedRect(frame.insetBy(inset, inset), layer.maskedCorners(), {r, r});
}

// A rectangle of the window with its edges on whole device pixels, where the renderer puts an
// image view's picture.
Rect onDevicePixels(const Rect& r) {
  const auto snap = [](CGFloat v) { return std::round(v * kRenderScale) / kRenderScale; };
  const CGFloat x0 = snap(r.minX()), x1 = snap(r.maxX()), y0 = snap(r.minY()), y1 = snap(r.maxY());
  return x1 > x0 && y1 > y0 ? Rect{x0, y0, x1 - x0, y1 - y0} : r;
}

void collectPrimitives(const View& view, Primitives& out, std::vector<Path>& clips) {
  if (view.isHidden() || !(view.alpha() > 0)) return;
  const Rect frame = view.convertRectTo(view.bounds(), nullptr);
  const Rect screen = Screen::main().bounds();
  if (!frame.intersects(screen) && view.clipsToBounds()) return;
  const Layer& layer = view.layer();
  // A clear background is not drawn (the renderer leaves it out too).
  if (view.backgroundColor() && view.backgroundColor()->alpha() > 0 && frame.intersects(screen)) {
    out.fills.push_back({frame, *view.backgroundColor(), roundedShape(layer, frame)});
  }
  // The bars fill their own backgrounds (the navigation bar's reaching up under the status bar;
  // a translucent bar in the kit's light grey).
  const Color barGrey = Color::grey(0.97f, 0.94f);
  if (auto* bar = dynamic_cast<const NavigationBar*>(&view)) {
    const CGFloat top = frame.minY();
    const Rect fill = top > 0 ? Rect{frame.minX(), 0, frame.width(), frame.height() + top} : frame;
    if (auto color = bar->currentBackgroundColor()) {
      out.fills.push_back({fill, *color, std::nullopt});
    } else if (bar->currentAppearance().backgroundBlurred) {
      out.fills.push_back({fill, barGrey, std::nullopt});
    }
  } else if (auto* tabs = dynamic_cast<const TabBar*>(&view)) {
    out.fills.push_back({frame, tabs->barTintColor().value_or(tabs->isTranslucent() ? barGrey : Color::whiteColor()), std::nullopt});
  }
  const std::size_t outerClips = clips.size();
  if (view.clipsToBounds()) {
    if (auto shape = roundedShape(layer, frame)) clips.push_back(std::move(*shape));
  }
  if (auto* image = dynamic_cast<const ImageView*>(&view); image && image->displayedImage()) {
    out.images.push_back({image->displayedImage(), onDevicePixels(view.convertRectTo(image->imageRect(), nullptr)), clips});
  }
  for (const auto& sub : view.subviews()) collectPrimitives(*sub, out, clips);
  clips.resize(outerClips);
  if (layer.borderWidth() > 0 && layer.borderColor().value_or(Color::blackColor()).alpha() > 0) {
    const CGFloat w = std::min({layer.borderWidth(), frame.width() / 2, frame.height() / 2});
    if (w > 0) {
      auto rounded = roundedShape(layer, frame, w / 2);
      out.borders.push_back({rounded ? std::move(*rounded) : Path::rect(frame.insetBy(w / 2, w / 2)),
                             layer.borderColor().value_or(Color::blackColor()), w});
    }
  }
}

Primitives primitivesOf(Window& window) {
  Primitives out;
  std::vector<Path> clips;
  collectPrimitives(window, out, clips);
  // The text runs exactly as the renderer laid them out, moved to where they landed.
  DrawingContext recorder(window.bounds().size, true, 1);
  recorder.setTextRenderer(nullptr);
  drawViewHierarchy(recorder, window);
  for (TextDrawCommand cmd : recorder.textDraws()) {
    const Point shift = cmd.deviceOrigin - cmd.origin;
    cmd.origin = cmd.deviceOrigin;
    cmd.rect = cmd.rect.offsetBy(shift.x, shift.y);
    cmd.baseline += shift.y;
    out.texts.push_back(std::move(cmd));
  }
  return out;
}

void drawPrimitives(DrawingContext& ctx, const Primitives& p, const Window& window) {
  for (const auto& fill : p.fills) {
    if (fill.shape) {
      ctx.fillPath(*fill.shape, fill.color);
    } else {
      ctx.fillRect(fill.rect, fill.color);
    }
  }
  for (const auto& picture : p.images) {
    if (picture.clips.empty()) {
      ctx.drawImage(*picture.image, picture.rect);
      continue;
    }
    ctx.saveState();
    for (const Path& clip : picture.clips) ctx.clip(clip);
    ctx.drawImage(*picture.image, picture.rect);
    ctx.restoreState();
  }
  for (const auto& border : p.borders) ctx.strokePath(border.path, border.color, border.width);
  for (const TextDrawCommand& text : p.texts) ctx.drawText(text);
  drawStatusBar(ctx, window);
}

// The share of the floor's picture whose pixels are not the renderer's (a channel off by more
// than a few steps): the floor is only fair if it draws the same picture.
double floorPixelsOff(Window& window, const RenderOptions& options, const Primitives& p) {
  ImagePtr rendered = renderWindow(window, options);
  DrawingContext ctx(window.bounds().size, true, options.scale);
  ctx.setTextRenderer(renderGlyphs);
  drawPrimitives(ctx, p, window);
  ImagePtr floor = ctx.takeImage();
  if (!rendered || !floor || rendered->pixels().rgba.size() != floor->pixels().rgba.size()) return 1;
  const auto& a = rendered->pixels().rgba;
  const auto& b = floor->pixels().rgba;
  std::size_t off = 0;
  for (std::size_t i = 0; i < a.size(); i += 4) {
    for (std::size_t c = 0; c < 3; ++c) {
      if (std::abs(int{a[i + c]} - int{b[i + c]}) > 4) {
        ++off;
        break;
      }
    }
  }
  return static_cast<double>(off) / static_cast<double>(a.size() / 4);
}

// --- the benchmarks ---

struct RenderScene {
  std::unique_ptr<bench::BenchWorld> benchWorld;       // the feed: a deterministic World
  std::filesystem::path sandbox;                       // the doorway: a real-mode World here
  std::unique_ptr<World> realWorld;
  std::unique_ptr<localservice::LocalService> service;
  std::shared_ptr<Window> window;
  std::string error;
  ~RenderScene() {
    window.reset();
    realWorld.reset();
    if (service) service->stop();
    std::error_code ec;
    if (!sandbox.empty()) std::filesystem::remove_all(sandbox, ec);
  }
};

// state.range(0): 0 the doorway's home screen, 1 the home-like feed.
std::unique_ptr<RenderScene> makeScene(bool doorway) {
  auto scene = std::make_unique<RenderScene>();
  if (!doorway) {
    scene->benchWorld = std::make_unique<bench::BenchWorld>();
    scene->window = feedWindow();
    return scene;
  }
  std::string pattern = (std::filesystem::temp_directory_path() / "melvo-bench-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    scene->error = "no temporary folder";
    return scene;
  }
  scene->sandbox = pattern;
  WorldSetup options;
  options.mode = WorldMode::Real;
  options.sandboxRoot = scene->sandbox;
  scene->realWorld = std::make_unique<World>(options);
  scene->service = std::make_unique<localservice::LocalService>();
  if (!scene->service->start()) {
    scene->error = "the local service did not start";
  } else if (!startDoorwayHome(World::current(), scene->service->baseUrl())) {
    scene->error = "the home screen did not come up";
  } else {
    scene->window = MelvoSDKDelegate::doorway().window;
  }
  return scene;
}

// The scene the benchmark's argument names (0: through the doorway), or none after marking the
// run skipped with the reason.
std::unique_ptr<RenderScene> sceneOrSkip(benchmark::State& state) {
  auto scene = makeScene(state.range(0) == 0);
  if (scene->window) return scene;
  state.SkipWithError(scene->error.c_str());
  return nullptr;
}

void BM_RenderHomeScreen(benchmark::State& state) {
  auto scene = sceneOrSkip(state);
  if (!scene) return;
  RenderOptions options;
  options.scale = kRenderScale;
  for (auto _ : state) {
    ImagePtr image = renderWindow(*scene->window, options);
    benchmark::DoNotOptimize(image);
  }
  const Primitives p = primitivesOf(*scene->window);
  state.counters["fills"] = static_cast<double>(p.fills.size());
  state.counters["images"] = static_cast<double>(p.images.size());
  state.counters["borders"] = static_cast<double>(p.borders.size());
  state.counters["texts"] = static_cast<double>(p.texts.size());
}
BENCHMARK(BM_RenderHomeScreen)->ArgName("feed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_RenderHomeScreenFloor(benchmark::State& state) {
  auto scene = sceneOrSkip(state);
  if (!scene) return;
  const Primitives p = primitivesOf(*scene->window);
  const Size size = scene->window->bounds().size;
  for (auto _ : state) {
    DrawingContext ctx(size, true, kRenderScale);
    ctx.setTextRenderer(renderGlyphs);
    drawPrimitives(ctx, p, *scene->window);
    ImagePtr image = ctx.takeImage();
    benchmark::DoNotOptimize(image);
  }
  state.counters["fills"] = static_cast<double>(p.fills.size());
  state.counters["images"] = static_cast<double>(p.images.size());
  state.counters["borders"] = static_cast<double>(p.borders.size());
  state.counters["texts"] = static_cast<double>(p.texts.size());
}
BENCHMARK(BM_RenderHomeScreenFloor)->ArgName("feed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The renderer and its floor in turns on one scene, one frame each per iteration (which goes
// first alternates): the home screen's content arrives when it arrives, so two scenes may not
// hold the same screen; here both draw the same one. Their times and ratios
// (bench::reportTurns). A round runs two seconds at least, some hundreds of frames, so that a
// burst of load on a shared machine moves its ratio little.
void BM_RenderHomeScreenAgainstFloorInTurns(benchmark::State& state) {
  auto scene = sceneOrSkip(state);
  if (!scene) return;
  RenderOptions options;
  options.scale = kRenderScale;
  benchmark::DoNotOptimize(renderWindow(*scene->window, options));
  const Primitives p = primitivesOf(*scene->window);
  const Size size = scene->window->bounds().size;
  using Clock = std::chrono::steady_clock;
  std::vector<double> renderSeconds, floorSeconds;
  auto renderFrame = [&] {
    const auto start = Clock::now();
    ImagePtr image = renderWindow(*scene->window, options);
    benchmark::DoNotOptimize(image);
    image.reset();
    renderSeconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  };
  auto floorFrame = [&] {
    const auto start = Clock::now();
    DrawingContext ctx(size, true, kRenderScale);
    ctx.setTextRenderer(renderGlyphs);
    drawPrimitives(ctx, p, *scene->window);
    ImagePtr image = ctx.takeImage();
    benchmark::DoNotOptimize(image);
    image.reset();
    floorSeconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  };
  bench::runInTurns(
      state, [&] { return renderFrame(), true; }, [&] { return floorFrame(), true; }, "");
  bench::reportTurns(state, "render", renderSeconds, floorSeconds);
  state.counters["floor_pixels_off"] = floorPixelsOff(*scene->window, options, p);
  const Primitives after = primitivesOf(*scene->window);
  if (after.texts.size() != p.texts.size() || after.fills.size() != p.fills.size()) {
    state.SkipWithError("the screen changed while it was drawn");
  }
  state.counters["texts"] = static_cast<double>(p.texts.size());
}
BENCHMARK(BM_RenderHomeScreenAgainstFloorInTurns)
    ->ArgName("feed")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

}  // namespace

#pragma once
// The client in a host's window, used only through the window host's input (clicks, a wheel,
// typing and keys) on the screens the doorway gives, against the local service: the home
// screen's navigation controller as the window's root, the mini player above the home
// indicator, the catalogue's streams as simulated media on the virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "detail/detail_header.h"
#include "detail/detail_vc.h"
#include "feeds/grid_cell.h"
#include "platform/text/text_measurer.h"
#include "platform/ui/label.h"
#include "platform/ui/screen.h"
#include "platform/ui/window_host.h"
#include "player_ui/mini_player.h"
#include "sdk/melvo_sdk_doorway.h"
#include "service/api_url.h"
#include "shell/melvo_sdk_delegate.h"
#include "shell/shell_fixture.h"
#include "support/catalogue_media.h"
#include "support/fake_image_loader.h"

namespace melvo::test {

namespace pf = platform;

// The views of a kind that show in the window, in tree order.
template <class T>
void collectShown(pf::View& view, const pf::Rect& screen, std::vector<std::shared_ptr<T>>& out) {
  if (view.isHidden() || view.alpha() <= 0) return;
  if (auto shown = std::dynamic_pointer_cast<T>(view.shared())) {
    const pf::Rect frame = view.convertRectTo(view.bounds(), nullptr);
    if (screen.contains(pf::Point{frame.midX(), frame.midY()})) out.push_back(shown);
  }
  for (const auto& sub : view.subviews()) collectShown(*sub, screen, out);
}

inline pf::Point centreInWindow(const pf::View& view) {
  const pf::Rect b = view.bounds();
  return view.convertPointTo({b.origin.x + b.width() / 2, b.origin.y + b.height() / 2}, nullptr);
}

class WindowTest : public ShellTest {
 protected:
  void SetUp() override {
    pf::TextMeasurer::setCurrent(std::make_shared<pf::FakeTextMeasurer>());
    ShellTest::SetUp();
    images = FakeImageLoader::install(world());
    // The catalogue's streams play as simulated media on the virtual clock.
    registerCatalogueMedia(world(), service.catalogue());
    ApiHosts::setSocketServerHostName(service.socketUrl());
    doorway().initializeSDK();
    ASSERT_TRUE(waitFor([] { return MelvoSDKDelegate::doorway().getHomeNavigationController() != nullptr; }));
    ASSERT_TRUE(settle());

    // The host's window: 390 x 844 points with the screen's safe area, the home screen's
    // navigation controller as its root and the mini player above the home indicator.
    window = pf::Window::create({0, 0, 390, 844});
    window->setWindowSafeAreaInsets(pf::Screen::main().safeAreaInsets());
    window->setRootViewController(doorway().getHomeController()->navigationController());
    window->makeKeyAndVisible();
    miniPlayer = doorway().getPlayerView();
    ASSERT_TRUE(miniPlayer);
    const pf::CGFloat bottom = window->windowSafeAreaInsets().bottom;
    miniPlayer->setFrame({0, 844 - bottom - static_cast<pf::CGFloat>(MiniPlayer::kHeight), 390,
                          static_cast<pf::CGFloat>(MiniPlayer::kHeight)});
    window->addSubview(miniPlayer);
    host = std::make_unique<pf::WindowHost>(window);
    host->setFrameRequestHandler([this] { ++frameRequests; });
    run();
  }

  static MelvoSDKDoorway& doorway() { return MelvoSDKDoorway::doorway(); }
  pf::NavigationControllerPtr homeNav() { return doorway().getHomeController()->navigationController(); }

  // Lets the service answer and the screens' animations and transitions run to their end.
  void run(double seconds = 1) {
    settle();
    world().advance(seconds);
    world().runUntilIdle();
    settle();
  }
  // Runs until the condition holds (the service answers in real time, the screens on the
  // virtual clock).
  bool runUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 30 && !done(); ++i) {
      run(0.5);
      world().runUntil(done, std::chrono::milliseconds(300));  // the socket's replies, in real time
    }
    return done();
  }

  // What a host shows, drawn before the person clicks on it.
  void draw() {
    int width = 0, height = 0;
    ASSERT_TRUE(host->framePixelSize(1, &width, &height));
    pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    ASSERT_TRUE(host->drawFrame({pixels.data(), width, height, width * 4}, 1));
  }

  void click(pf::Point point) {
    if (host->needsFrame()) draw();
    host->pointerDown(point);
    world().advance(0.05);
    host->pointerUp(point);
    run();
  }

  template <class T>
  std::vector<std::shared_ptr<T>> shown() {
    std::vector<std::shared_ptr<T>> out;
    // Above the mini player.
    collectShown(*window, {0, 0, 390, miniPlayer->frame().minY()}, out);
    return out;
  }

  // The first tile home shows that is one of the catalogue's albums.
  std::shared_ptr<GridCell_n> albumTile() {
    std::vector<std::string> albums;
    for (const Value* album : service.catalogue().ofType("album")) albums.push_back(album->value("title", ""));
    for (const auto& tile : shown<GridCell_n>()) {
      if (!tile->label()) continue;
      const std::string& text = tile->label()->text();
      if (std::find(albums.begin(), albums.end(), text.substr(0, text.find('\n'))) != albums.end()) return tile;
    }
    return nullptr;
  }

  std::shared_ptr<DetailVC> openAlbumPage() {
    auto tile = albumTile();
    EXPECT_TRUE(tile) << "no album tile on home";
    if (!tile) return nullptr;
    albumTitle = tile->label()->text().substr(0, tile->label()->text().find('\n'));
    click(centreInWindow(*tile->imageWrap()));
    std::shared_ptr<DetailVC> page;
    runUntil([&] {
      page = std::dynamic_pointer_cast<DetailVC>(homeNav()->topViewController());
      return page && page->isViewLoaded() && page->header && page->header->playBtn();
    });
    return page;
  }

  std::shared_ptr<FakeImageLoader> images;
  std::shared_ptr<pf::Window> window;
  pf::ViewPtr miniPlayer;
  std::unique_ptr<pf::WindowHost> host;
  int frameRequests = 0;
  std::vector<uint8_t> pixels;
  std::string albumTitle;
};

}  // namespace melvo::test

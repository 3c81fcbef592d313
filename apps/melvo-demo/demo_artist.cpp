// The demo's artist step: the artist "Tavi Ormond" opened by the link a person follows, its
// sections printed (and pictured), then the header's play: the queue printed once the artist's
// further songs have been asked for.
#include <chrono>
#include <cstdio>
#include <memory>

#include "content/media_util.h"
#include "content/module_sections.h"
#include "demo_steps.h"
#include "detail/artist_vc.h"
#include "foundation_ui/current_vc.h"
#include "platform/net/http_client.h"
#include "platform/runtime/world.h"
#include "platform/ui/navigation_controller.h"
#include "playback/player_logic.h"
#include "sdk/melvo_sdk_doorway.h"
#include "shell/melvo_sdk_delegate.h"

namespace melvo::demo {

namespace {
constexpr const char* kDemoArtistLink = "melvo://view/artist/aR7tOrmQ2x";
}  // namespace

bool artistStep(platform::World& world) {
  MelvoSDKDoorway::doorway().handleDeepLinkUrl(kDemoArtistLink);
  auto& app = MelvoSDKDelegate::doorway();
  // Declared outside the wait so that the page found by the last check is still held afterwards.
  // The wait's own result is not used; the pointer tells whether a page came.
  std::shared_ptr<ArtistVC> page;
  waitFor(world, "the artist page on screen", [&] {
    page = std::dynamic_pointer_cast<ArtistVC>(Util_n::currentVC());
    // The current screen may be something other than an artist page, in which case the cast gives
    // nullptr and the top of the home stack is tried.
    if (!page && app.getHomeNavigationController()) {
      page = std::dynamic_pointer_cast<ArtistVC>(app.getHomeNavigationController()->topViewController());
    }
    return page && page->isViewLoaded();
  });
  if (!page) {
    std::printf("artist: %s opened no artist page\n", kDemoArtistLink);
    return false;
  }
  // An artist with nothing to show ends the wait too, through the empty state; the check after
  // settling then tells the two outcomes apart.
  waitFor(world, "the artist page's sections or its empty state",
          [&] { return page->isEmptyState() || !page->mediaData.empty(); });
  waitUntilSettled(world);
  if (page->isEmptyState() || page->mediaData.empty()) {
    std::printf("artist: the page of \"%s\" did not load\n", page->artistName.c_str());
    return false;
  }
  std::printf("artist: \"%s\" (%s) with %zu section(s):\n", page->artistName.c_str(), page->artistID.c_str(),
              page->mediaData.size());
  for (const auto& section : page->mediaData) {
    // A section whose contents are not an array is still listed, with 0 items.
    const Value items = MediaUtil_n::getContentsFrom(section);
    std::printf("  [%d] %-20s %zu item(s)\n", section.value("type", 0), section.value("title", "").c_str(),
                items.is_array() ? items.size() : 0);
  }
  snapshotScreen("artist", page);

  if (!page->playAction) {
    std::printf("artist: the header has no play action\n");
    return false;
  }
  page->playAction();
  // The random top song plays, then the artist's further songs are asked for.
  waitFor(world, "the end of the header play's requests",
          [] { return platform::HttpClient::shared().activeCount() == 0; });
  // With no request active, the loop still runs until idle, so that work the replies left behind
  // is done before the queue is read.
  drivenLoop(world).runUntilIdle();
  auto& player = PlayerLogic::singleton();
  const Value queue = player.getFullQueue();
  std::printf("artist: header play queued %zu song(s), now playing \"%s\":\n", queue.is_array() ? queue.size() : 0,
              MediaUtil_n::titleFor(player.getNowPlaying()).c_str());
  if (queue.is_array()) {
    for (std::size_t i = 0; i < queue.size(); ++i) {
      std::printf("  %2zu. %s\n", i + 1, MediaUtil_n::titleFor(queue[i]).c_str());
    }
  }
  // Takes the artist page off its stack before the step answers. The queue was copied above, so
  // the answer does not depend on what leaving the page does.
  if (auto nc = page->navigationController()) nc->pop(false);
  drivenLoop(world).runUntilIdle();
  return queue.is_array() && !queue.empty();
}

}  // namespace melvo::demo

// The demo's detail step: an album opened as a link from outside opens it, through the
// doorway's deep-link entry; its page is printed (and pictured) while its details are on the
// way, showing the link's record in the header, and again once they arrived. The in-process
// service holds the details back until the loading page is pictured (a reply from the same
// machine would otherwise arrive before the page's entrance ends).
#include <chrono>
#include <cstdio>
#include <memory>

#include "demo_steps.h"
#include "detail/album_vc.h"
#include "detail/detail_header.h"
#include "detail/playlist_vc.h"
#include "detail/view_footer.h"
#include "content/media_util.h"
#include "content/display_texts.h"
#include "content/module_sections.h"
#include "foundation_ui/current_vc.h"
#include "melvo/localservice/local_service.h"
#include "platform/runtime/world.h"
#include "platform/ui/view.h"
#include "platform/ui/navigation_controller.h"
#include "sdk/melvo_sdk_doorway.h"
#include "shell/melvo_sdk_delegate.h"

namespace melvo::demo {

namespace {
constexpr const char* kDemoAlbumLink = "melvo://view/album/aLhSl7Qp3e";
constexpr const char* kDemoPlaylistLink = "melvo://view/playlist/pLsSp2Kd7f";
constexpr const char* kAlbumDetailsMethod = "content.getAlbumDetails";
constexpr const char* kAlbumDetailsHold = "demo-album-loading";

// Holds the next album details the in-process service answers until release() or the end of
// the scope, whichever comes first.
class AlbumDetailsHold {
 public:
  AlbumDetailsHold() : service_(localService()) {
    if (service_) service_->script(kAlbumDetailsMethod, localservice::ScriptedReply{}.holdUntil(kAlbumDetailsHold));
  }
  AlbumDetailsHold(const AlbumDetailsHold&) = delete;
  AlbumDetailsHold& operator=(const AlbumDetailsHold&) = delete;
  ~AlbumDetailsHold() { release(); }
  bool holding() const { return service_ != nullptr; }
  void release() {
    if (!service_) return;
    service_->release(kAlbumDetailsHold);
    service_->clearScripts(kAlbumDetailsMethod);
    service_ = nullptr;
  }

 private:
  localservice::LocalService* service_;
};
}  // namespace

bool detailStep(platform::World& world) {
  AlbumDetailsHold hold;
  MelvoSDKDoorway::doorway().handleDeepLinkUrl(kDemoAlbumLink);
  // The page goes onto Home's stack (or, with the player open, onto the screen under it).
  auto& app = MelvoSDKDelegate::doorway();
  std::shared_ptr<AlbumVC> page;
  waitFor(world, "the album page on screen", [&] {
    page = std::dynamic_pointer_cast<AlbumVC>(Util_n::currentVC());
    if (!page && app.getHomeNavigationController()) {
      page = std::dynamic_pointer_cast<AlbumVC>(app.getHomeNavigationController()->topViewController());
    }
    return page && page->isViewLoaded();
  });
  if (!page) {
    auto top = Util_n::currentVC();
    std::printf("detail: %s opened no album page (in front: %s)\n", kDemoAlbumLink, top ? top->className() : "none");
    return false;
  }
  std::printf("detail: %s opened the album page of \"%s\"; before its details arrive:\n", kDemoAlbumLink,
              page->albumName.c_str());
  printViewTree(page->view());
  if (hold.holding()) {
    snapshotScreen("album-loading", page);
  } else {
    std::printf("detail: no in-process service to hold the details back; the loading page is not pictured\n");
  }
  hold.release();
  waitFor(world, "the album's details or the empty state",
          [&] { return page->isEmptyState() || !page->mediaData.empty(); });
  // The play button's spring and the sections asked for separately.
  waitFor(world, "the album header's buttons", [&] { return page->header && page->header->buttonsReady(); });
  waitUntilSettled(world);
  if (page->isEmptyState() || page->mediaData.empty()) {
    std::printf("detail: the album's details did not arrive\n");
    return false;
  }
  std::printf("detail: the album page with its %zu sections:\n", page->mediaData.size());
  printViewTree(page->view());
  snapshotScreen("album", page);
  return true;
}

bool playlistStep(platform::World& world) {
  MelvoSDKDoorway::doorway().handleDeepLinkUrl(kDemoPlaylistLink);
  auto& app = MelvoSDKDelegate::doorway();
  std::shared_ptr<PlaylistVC> page;
  waitFor(world, "the playlist page on screen", [&] {
    page = std::dynamic_pointer_cast<PlaylistVC>(Util_n::currentVC());
    if (!page && app.getHomeNavigationController()) {
      page = std::dynamic_pointer_cast<PlaylistVC>(app.getHomeNavigationController()->topViewController());
    }
    return page && page->isViewLoaded();
  });
  if (!page) {
    std::printf("playlist: %s opened no playlist page\n", kDemoPlaylistLink);
    return false;
  }
  waitFor(world, "the playlist's last page or its empty state",
          [&] { return page->isEmptyState() || page->endReached(); });
  waitUntilSettled(world);
  if (!page->endReached() || page->isEmptyState()) {
    std::printf("playlist: the list of \"%s\" did not arrive\n", page->playlistName.c_str());
    return false;
  }
  const Value songs = page->songs();
  std::printf("playlist: \"%s\" (%s, %zu songs, pages of %ld):\n", page->playlistName.c_str(), page->typeStr().c_str(),
              songs.size(), page->itemsPerFetch());
  for (std::size_t i = 0; i < songs.size(); ++i) {
    std::printf("  %2zu. %-36s %s\n", i + 1, MediaUtil_n::titleFor(songs[i]).c_str(),
                MediaUtil_n::getPrimaryArtistsString(songs[i]).c_str());
  }
  if (page->footer) {
    std::printf("playlist: footer\n");
    printViewTree(page->footer);
  }
  snapshotScreen("playlist", page);
  page->navigationController()->pop(false);
  drivenLoop(world).runUntilIdle();
  return true;
}

}  // namespace melvo::demo

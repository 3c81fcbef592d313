#include "detail/detail_install.h"

#include <memory>

#include "detail/album_vc.h"
#include "detail/page_factory.h"
#include "detail/playlist_vc.h"
#include "library/library_ports.h"
#include "foundation_ui/current_vc.h"
#include "playback/playback_ports.h"
#include "platform/runtime/world.h"
#include "shell/legacy_base_view_controller.h"
#include "shell/melvo_sdk_delegate.h"
#include "shell/page_factory.h"

namespace melvo {

namespace {

constexpr int kEntityAlbumPage = 6;

// The factory and the page in front, as the shell and playback see them.
class DetailPages final : public PageFactoryPort,
                          public EntityPagePort,
                          public DetailPagePort,
                          public LibraryScreensPort {
 public:
  void loadViewType(int mediaType, const Value& data, const Value* section, const platform::ViewControllerPtr& via,
                    const platform::ImagePtr& image) override {
    DetailPageFactory::loadViewType(mediaType, data, section, via, image);
  }

  platform::ViewControllerPtr makeMediaPage(const DeepLinkMediaPage& request) override {
    auto home = MelvoSDKDelegate::doorway().getHomeViewController();
    auto page = DetailPageFactory::getViewType(request.mediaType, request.data, nullptr, home, nullptr);
    if (auto* detail = dynamic_cast<DetailVC*>(page.get())) detail->shouldFollow = request.follow;
    if (auto* album = dynamic_cast<AlbumVC*>(page.get())) album->parseAlbumData(request.data);
    return page;
  }
  // Channel, artist and show pages come with their own issues.
  platform::ViewControllerPtr makeChannelPage(const DeepLinkChannelPage&) override { return nullptr; }
  platform::ViewControllerPtr makeArtistPage(const DeepLinkArtistPage&) override { return nullptr; }
  platform::ViewControllerPtr makeShowPage(const DeepLinkShowPage&) override { return nullptr; }

  platform::ViewControllerPtr makeEntityPage(const EntityPageRequest& request) override {
    if (request.type == 7 || request.type == 9 || request.type == 700 || request.type == 701) {
      auto page = PlaylistVC::create();
      page->listId = request.id;
      page->playlistName = request.name;
      page->playlistType = request.playlistType;
      if (!request.language.empty()) page->language = request.language;
      page->setTopSrcData(request.topSrcData);
      return page;
    }
    if (request.type != kEntityAlbumPage) return nullptr;
    auto page = AlbumVC::create();
    page->albumId = request.id;
    page->albumName = request.name;
    page->setTopSrcData(request.topSrcData);
    return page;
  }

  // The show page comes with its own issue.
  Value currentShowPageData() override { return Value(); }
  bool isPlaylistPage(const platform::ViewControllerPtr& screen) override {
    return dynamic_cast<PlaylistVC*>(screen.get()) != nullptr;
  }

  Value currentMediaDetails() override {
    auto* page = dynamic_cast<DetailVC*>(Util_n::currentVC().get());
    return page != nullptr ? page->mediaDetails() : Value();
  }
};

}  // namespace

void installDetail(platform::World& world) {
  auto pages = std::make_shared<DetailPages>();
  world.setService<PageFactoryPort>(pages);
  world.setService<EntityPagePort>(pages);
  world.setService<DetailPagePort>(pages);
  world.setService<LibraryScreensPort>(pages);
}

}  // namespace melvo

/*
 * Builds detail pages on request for the rest of the app and answers questions about the screen in
 * front. One object implements four ports, and installDetail registers that same object in the
 * world under each of them. Its make methods create a page, copy the request's fields into it and
 * hand it back without presenting it, while loadViewType passes the whole job to
 * DetailPageFactory. The object keeps no state: the current screen is looked up anew on each call.
 */
#include "detail/detail_install.h"

#include <memory>

#include "detail/album_vc.h"
#include "detail/artist_vc.h"
#include "detail/channel_vc.h"
#include "detail/page_factory.h"
#include "detail/playlist_vc.h"
#include "detail/show_vc.h"
#include "detail/song_vc.h"
#include "library/library_ports.h"
#include "foundation_ui/current_vc.h"
#include "playback/playback_ports.h"
#include "platform/runtime/world.h"
#include "shell/legacy_base_view_controller.h"
#include "shell/melvo_sdk_delegate.h"
#include "shell/page_factory.h"

namespace melvo {

namespace {

// These numbers are compared with EntityPageRequest::type and are not interchangeable with the
// results of MediaUtil_n::mediaType: 10 here builds a show page, while the header's VekTune prompt
// opens for media type 10.
constexpr int kEntityAlbumPage = 6;
constexpr int kEntitySongPage = 5;
constexpr int kEntityShowPage = 10;
constexpr int kEntityChannelPage = 12;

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
    // The casts also cover a null page from the factory: dynamic_cast of null gives null, both
    // steps are skipped and the caller receives null.
    if (auto* detail = dynamic_cast<DetailVC*>(page.get())) detail->shouldFollow = request.follow;
    if (auto* album = dynamic_cast<AlbumVC*>(page.get())) album->parseAlbumData(request.data);
    return page;
  }
  platform::ViewControllerPtr makeChannelPage(const DeepLinkChannelPage& request) override {
    auto page = ChannelVC::create();
    page->channelId = request.channelId;
    page->channelName = request.channelName;
    // Details that are not an object, such as null, are replaced by an empty object, so the page
    // is always given an object here.
    page->setMediaDetails(request.mediaDetails.is_object() ? request.mediaDetails : Value::object());
    return page;
  }
  platform::ViewControllerPtr makeArtistPage(const DeepLinkArtistPage& request) override {
    auto page = ArtistVC::create();
    page->artistID = request.artistId;
    page->artistName = request.artistName;
    page->shouldFollow = request.follow;
    return page;
  }
  platform::ViewControllerPtr makeShowPage(const DeepLinkShowPage& request) override {
    auto page = ShowVC::create();
    page->showId = request.showId;
    // A request without a season reaches the page as an empty season id.
    page->seasonId = request.seasonId.value_or("");
    page->shouldPlay = request.shouldPlay;
    page->shouldFollow = request.follow;
    return page;
  }

  platform::ViewControllerPtr makeEntityPage(const EntityPageRequest& request) override {
    // Four request types share the playlist page. The type number itself is not handed on; the
    // page receives the request's separate playlistType.
    if (request.type == 7 || request.type == 9 || request.type == 700 || request.type == 701) {
      auto page = PlaylistVC::create();
      page->listId = request.id;
      page->playlistName = request.name;
      page->playlistType = request.playlistType;
      // An empty language leaves the page with the value it was created with.
      if (!request.language.empty()) page->language = request.language;
      page->setTopSrcData(request.topSrcData);
      return page;
    }
    if (request.type == kEntitySongPage) {
      auto page = SongVC2::create();
      page->songId = request.id;
      page->songName = request.name;
      page->referralType = request.referralType;
      page->setTopSrcData(request.topSrcData);
      return page;
    }
    if (request.type == kEntityShowPage) {
      auto page = ShowVC::create();
      page->showId = request.id;
      page->showName = request.name;
      page->seasonId = request.seasonId;
      page->referralType = request.referralType;
      page->setTopSrcData(request.topSrcData);
      return page;
    }
    if (request.type == kEntityChannelPage) {
      auto page = ChannelVC::create();
      page->channelId = request.id;
      page->channelName = request.name;
      page->setTopSrcData(request.topSrcData);
      return page;
    }
    // Albums come last, so a type matched by none of the branches ends here: type 8, for example,
    // gives null, and callers must be ready for that.
    if (request.type != kEntityAlbumPage) return nullptr;
    auto page = AlbumVC::create();
    page->albumId = request.id;
    page->albumName = request.name;
    page->setTopSrcData(request.topSrcData);
    return page;
  }

  // The show page in front: its last reply; null when another screen is in front.
  Value currentShowPageData() override {
    // If the screen in front is of another class, or there is none, the cast gives null and the
    // answer is a null Value.
    auto* page = dynamic_cast<ShowVC*>(Util_n::currentVC().get());
    return page != nullptr ? page->getShowData() : Value();
  }
  bool isPlaylistPage(const platform::ViewControllerPtr& screen) override {
    return dynamic_cast<PlaylistVC*>(screen.get()) != nullptr;
  }

  // Accepts a detail page of any kind, unlike currentShowPageData. It hands out recordForOthers,
  // the same form of the record that the header's play button uses when the songs are not a packed
  // album.
  Value currentMediaDetails() override {
    auto* page = dynamic_cast<DetailVC*>(Util_n::currentVC().get());
    return page != nullptr ? page->recordForOthers() : Value();
  }
};

}  // namespace

void installDetail(platform::World& world) {
  // The four registrations share this one instance. A further port needs both a base class on
  // DetailPages and its own setService line here, or lookups for it will not find this object.
  auto pages = std::make_shared<DetailPages>();
  platform::setService<PageFactoryPort>(world, pages);
  platform::setService<EntityPagePort>(world, pages);
  platform::setService<DetailPagePort>(world, pages);
  platform::setService<LibraryScreensPort>(world, pages);
}

}  // namespace melvo

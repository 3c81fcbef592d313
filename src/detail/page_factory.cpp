/*
 * Turns a type code and a tapped record into a detail page that is filled in before it is shown.
 * getViewType chooses by the code, makes the page, hands it the record and copies the identity
 * fields out of it, then passes on the opener's tracking sources. Some taps lead to a prompt or a
 * followed link instead, and then no page comes back. loadViewType builds on getViewType and
 * pushes the result, so a null page means there is nothing to push and is not an error in itself.
 */
#include "detail/page_factory.h"

#include "content/album_artist_util.h"
#include "content/media_util.h"
#include "content/show_util.h"
#include "content/song_util.h"
#include "content/channel_radio_util.h"
#include "content/display_context.h"
#include "content/playlist_util.h"
#include "detail/album_vc.h"
#include "detail/artist_vc.h"
#include "detail/channel_vc.h"
#include "detail/user_profile_vc.h"
#include "detail/playlist_vc.h"
#include "detail/episode_vc.h"
#include "detail/show_vc.h"
#include "detail/song_vc.h"
#include "dialogs/modal_util.h"
#include "feed_layout/section_types.h"
#include "foundation/value_guards.h"
#include "platform/runtime/port_lookup.h"
#include "platform/ui/navigation_controller.h"
#include "shell/base_view_controller.h"
#include "shell/deep_link_manager.h"

namespace melvo {

namespace {

// The codes are matched against the requested type and, in some branches, also against the
// record's own media type. The two may differ: type 11 with a record of type 10 asks for the album
// of that song.
constexpr int kFactorySong = 10;
constexpr int kFactorySongAlt = 13;
constexpr int kFactoryAlbum = 11;
constexpr int kFactoryPlaylist = 20;
constexpr int kFactoryMix = 22;
constexpr int kFactoryArtist = 30;
constexpr int kFactoryUser = 31;
constexpr int kFactoryChannel = 50;
constexpr int kFactoryLinkTile = 80;
constexpr int kFactoryEpisode = 40;
constexpr int kFactoryShow = 41;
constexpr int kFactoryViewMore = 2300;

void factoryFollowLink(const Value& data) { DeeplinkManager::create()->handleProDeeplinkModule(&data); }

std::shared_ptr<AlbumVC> factoryAlbumPage(const Value& data, const platform::ImagePtr& image) {
  auto page = AlbumVC::create();
  page->preloadedImage = image;
  // A song asked to open its album. The page's record must describe the album, so the song's album
  // details are used and marked as "album". Id and name are read from the song, because the album
  // record may be just the empty object made here.
  if (MediaUtil_n::mediaType(data) == kFactorySong) {
    Value album = SongUtil::getAlbumDetailsForSong(data);
    if (!album.is_object()) album = Value::object();
    album["type"] = "album";
    page->setMediaDetails(album);
    page->albumId = SongUtil::getAlbumIdForSong(data);
    page->albumName = SongUtil::getAlbumForSong(data);
    page->imageUrl = AlbumUtil::getImageForAlbum(album);
    return page;
  }
  // The page is given an object in every case: a record of another kind, such as null, becomes an
  // empty one.
  page->setMediaDetails(data.is_object() ? data : Value::object());
  page->albumId = AlbumUtil::getIdForAlbum(data);
  page->imageUrl = AlbumUtil::getImageForAlbum(data);
  page->albumName = AlbumUtil::getNameForAlbum(data);
  return page;
}

std::shared_ptr<SongVC2> factorySongPage(const Value& data, const platform::ImagePtr& image,
                                         const platform::ViewControllerPtr& via) {
  auto page = SongVC2::create();
  page->setMediaDetails(data.is_object() ? data : Value::object());
  page->preloadedImage = image;
  page->songName = SongUtil::getNameForSong(data);
  page->songImage = SongUtil::getImageStringForSong(data);
  page->parentVC = via;
  page->songId = SongUtil::getIdForSong(data);
  return page;
}

std::shared_ptr<EpisodeVC> factoryEpisodePage(const Value& data, const platform::ImagePtr& image,
                                               const platform::ViewControllerPtr& via) {
  auto page = EpisodeVC::create();
  page->setMediaDetails(data.is_object() ? data : Value::object());
  page->preloadedImage = image;
  // EpisodeVC keeps the opener in a weak pointer, so the page does not keep it alive.
  page->parentVC = via;
  // EpisodeVC answers pageEntityId with this field, so it is filled here, before the page is
  // pushed.
  page->episodeId = MediaUtil_n::idFor(data);
  page->episodeName = MediaUtil_n::titleFor(data);
  page->episodeImage = MediaUtil_n::imageURLFor(data);
  return page;
}

// A show page; an episode asked to open its show opens it at the episode's season.
std::shared_ptr<ShowVC> factoryShowPage(const Value& data, const platform::ImagePtr& image) {
  auto page = ShowVC::create();
  page->preloadedImage = image;
  if (MediaUtil_n::mediaType(data) == kFactoryEpisode) {
    Value show = SongUtil::getAlbumDetailsForSong(data);
    if (!show.is_object()) show = Value::object();
    show["type"] = "show";
    page->setMediaDetails(show);
    page->showId = EpisodeUtil::getShowIdForEpisode(data);
    page->showName = EpisodeUtil::getShowNameForEpisode(data);
    page->referralType = "episode";
    const std::int32_t season = EpisodeUtil::getSeasonNumberForEpisode(data);
    // Season 3 becomes "3". Zero or a negative number becomes an empty string, which leaves the
    // page without a chosen season.
    page->seasonId = season > 0 ? std::to_string(season) : std::string();
    return page;
  }
  page->setMediaDetails(data.is_object() ? data : Value::object());
  page->showId = ShowUtil::getIdForShow(data);
  page->showName = ShowUtil::getNameForShow(data);
  // A show's own record brings its sort order and season along. The episode branch above sets no
  // sort order and leaves the page's default.
  page->sortOrder = ShowUtil::getEpisodeSortOrder(data);
  page->seasonId = ShowUtil::getSeasonNumber(data);
  return page;
}

std::shared_ptr<PlaylistVC> factoryPlaylistPage(const Value& data, const platform::ImagePtr& image,
                                                const platform::ViewControllerPtr& via) {
  auto page = PlaylistVC::create();
  page->setMediaDetails(data.is_object() ? data : Value::object());
  page->preloadedImage = image;
  page->playlistType = PlaylistUtil::getPlaylistType(data);
  page->playlistSubTypes = PlaylistUtil::getSubTypesOfPlaylist(data);
  page->listId = MediaUtil_n::idFor(data);
  page->playlistName = MediaUtil_n::titleFor(data);
  // The channel the list was opened from: a grid's entity, or a brand channel page's record.
  if (auto* screen = dynamic_cast<PlayParentScreen*>(via.get())) {
    if (Util::isNonEmptyDictionary(screen->entityData())) {
      page->channelData = screen->entityData();
    } else if (dynamic_cast<DetailVC*>(via.get()) != nullptr && ChannelUtil::isBrandChannel(screen->mediaDetails())) {
      page->channelData = screen->mediaDetails();
    }
  }
  if (display_context::isInOfflineMode()) page->initOfflinePlaylist(data);
  return page;
}

}  // namespace

platform::ViewControllerPtr DetailPageFactory::getViewType(int type, const Value& data, const Value* section,
                                                           const platform::ViewControllerPtr& via,
                                                           const platform::ImagePtr& image) {
  // page owns the new screen and made is a plain pointer to the same object, valid only while page
  // holds it. Both stay null when nothing was made.
  platform::ViewControllerPtr page;
  // The page made, as the base screen it is (each branch knows its type; asked of a grid's maker).
  MelvoVC_n* made = nullptr;
  const auto take = [&](auto typed) {
    // The pointer is read before the move, since typed is empty afterwards.
    made = typed.get();
    page = std::move(typed);
  };
  switch (type) {
    case kFactorySong:
    case kFactorySongAlt:
      // The section decides here, not the song: a section carrying the caller-tune flag opens the
      // prompt in place of the song page. The section is optional, so it is checked for null
      // before it is read.
      if (section != nullptr && Util::isNonEmptyDictionary(*section) &&
          DataUtil::flag(Util::get(*section, kCallerTuneModuleKey))) {
        ModalUtil::showVekTunesPrompt(data, *section, image);
        return nullptr;
      }
      take(factorySongPage(data, image, via));
      break;
    case kFactoryAlbum:
      take(factoryAlbumPage(data, image));
      break;
    case kFactoryPlaylist:
    // Codes 20, 21 and 22 all open the playlist page.
    case kFactoryPlaylist + 1:
    case kFactoryMix:
      take(factoryPlaylistPage(data, image, via));
      break;
    case kFactoryEpisode:
      take(factoryEpisodePage(data, image, via));
      break;
    case kFactoryShow:
      take(factoryShowPage(data, image));
      break;
    case kFactoryArtist: {
      auto artist = ArtistVC::create();
      artist->setMediaDetails(data.is_object() ? data : Value::object());
      artist->preloadedImage = image;
      artist->artistID = ArtistUtil::getIdForArtist(data);
      artist->artistName = ArtistUtil::getNameForArtist(data);
      take(std::move(artist));
      break;
    }
    case kFactoryUser: {
      auto user = UserProfileVC::create();
      user->setMediaDetails(data.is_object() ? data : Value::object());
      user->preloadedImage = image;
      user->userID = MediaUtil_n::idFor(data);
      user->userName = MediaUtil_n::titleFor(data);
      take(std::move(user));
      break;
    }
    case kFactoryChannel: {
      auto channel = ChannelVC::create();
      channel->channelId = ChannelUtil::getIdForChannel(data);
      channel->channelName = Util::checkAndReturnString(ChannelUtil::getNameForChannel(data));
      channel->setMediaDetails(data.is_object() ? data : Value::object());
      take(std::move(channel));
      break;
    }
    case kFactoryLinkTile:
      factoryFollowLink(data);
      // The link has been handed on, so the caller gets null and pushes nothing.
      return nullptr;
    case kFactoryViewMore: {
      // A "view more" tile whose record is itself a link tile is followed as a link, and no grid
      // is made for it.
      if (MediaUtil_n::mediaType(data) == kFactoryLinkTile) {
        factoryFollowLink(data);
        return nullptr;
      }
      // The grid maker is looked up at each tap. When none is registered, page stays null and the
      // tap opens nothing.
      auto* grids = platform::findPort<GeneralGridPort>("detail");
      if (grids != nullptr) page = grids->makeGeneralGrid(data);
      // The grid comes back as a plain view controller, hence the cast. One that is not a
      // MelvoVC_n is still returned, only without the tracking sources below.
      made = dynamic_cast<MelvoVC_n*>(page.get());
      break;
    }
    default:
      return nullptr;
  }
  // The sources are copied only when both screens are MelvoVC_n. Without such an opener the page
  // keeps its own values.
  if (auto* opener = dynamic_cast<MelvoVC_n*>(via.get()); made && opener) {
    made->topSrcData = opener->getTopSourceDict();
    made->midSrcData = opener->getMidSourceDict();
  }
  return page;
}

void DetailPageFactory::loadViewType(int type, const Value& data, const Value* section,
                                     const platform::ViewControllerPtr& via, const platform::ImagePtr& image) {
  // Called before the opener is checked, so a link tile or the caller-tune prompt still acts when
  // there is no opener. Only the push needs one.
  auto page = getViewType(type, data, section, via, image);
  if (!page || !via) return;
  // An opener inside a parent screen pushes on the parent's stack first. Its own stack is used
  // when it has no parent or the parent has no stack. The return keeps the page from being pushed
  // twice.
  if (auto parent = via->parent()) {
    if (auto nc = parent->navigationController()) {
      nc->push(page, true);
      return;
    }
  }
  if (auto nc = via->navigationController()) nc->push(page, true);
}

}  // namespace melvo

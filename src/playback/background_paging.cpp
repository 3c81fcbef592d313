/*
 * Fetches one page of a playlist, a show's episodes or a channel's songs and puts what comes back
 * into the player's queue. The view type picks the API method and its parameters, and the reply
 * callback does the queueing, so the queue is unchanged when the fetch function returns without a
 * reply yet. Playlists take a longer path: their first page is queued here, then a playlist action
 * is handed over to bring in the later pages. Episodes and channel songs are simply appended, one
 * page per call.
 */
#include "playback/background_paging.h"

#include "content/channel_radio_util.h"
#include "content/playlist_util.h"
#include "content/show_util.h"
#include "foundation/page_sizes.h"
#include "foundation/value_guards.h"
#include "foundation/view_type.h"
#include "platform/runtime/log.h"
#include "platform/storage/user_defaults.h"
#include "playback/playback_ports.h"
#include "playback/player_logic.h"
#include "service/api.h"
#include "service/api_url.h"

namespace melvo {
namespace {

constexpr std::string_view kPagingDomain = "playback.background_paging";

// Operations of a playlist request (the library's `PlaylistActionOperation` codes).
constexpr int kAddToQueueOperation = 1;
constexpr int kPlayOperation = 6;
constexpr const char* kPlaylistListKey = "list";

// Anything but a non-empty string under the key gives the fallback, so a page number stored as a
// number is ignored.
std::string pageKey(const Value* context, const char* key, std::string fallback) {
  const Value* v = Util::get(context, key);
  return Util::isNonEmptyString(v) ? v->get<std::string>() : fallback;
}

void queuePlaylistPage(const Value& reply, const std::string& pageSize) {
  const Value songs = PlaylistUtil::getSongsForPlaylist(reply);
  if (songs.empty()) return;
  PlayerLogic& player = PlayerLogic::singleton();
  int operation = kAddToQueueOperation;
  Value playlistData = reply;
  // Must be read before the queue changes, since it decides both how the songs go in and which
  // operation the action carries. When the player was empty, the action keeps the full reply, this
  // page's list included.
  if (player.isEmpty()) {
    player.replaceQueue(songs);
    operation = kPlayOperation;
  } else {
    player.addToQueue(songs);
    // The request adds the whole playlist once its last page arrived; this page is queued
    // already, so it starts from the pages still to come.
    playlistData[kPlaylistListKey] = Value::array();
  }
  Value action{{"operation", operation}, {"params", Value::object()}};
  // Page 1 is the reply just queued, so the action starts at 2. The size must be the one page 1
  // was requested with: at 50, page 2 begins with song 51.
  playback_ports::addPlaylistActions(
      Value{{"actions", Value::array({action})}, {"p", "2"}, {"n", pageSize}, {"playlistData", playlistData}});
}

}  // namespace

void BackgroundPaging::fetchMediaInBackgroundForType(std::int32_t viewType, const Value& parentInfo,
                                                     const Value* context) {
  std::string n = std::to_string(Util_n::getItemsPerFetchForGrid());
  std::string p = "2";
  if (Util::isNonEmptyDictionary(context)) {
    p = pageKey(context, "p", p);
    n = pageKey(context, "n", n);
  }
  Value params = Value::object();
  std::string method;
  if (viewType == ViewType::LibraryPlaylistList) {
    method = kPlaylistMethod;
    // Replaces any size taken from the context; the context's page is unused here too, as a
    // playlist starts at page 1.
    n = std::to_string(Util_n::getItemsPerFetchForList());
    params = {{"listid", PlaylistUtil::getIdForPlaylist(parentInfo)}, {"p", "1"}, {"n", n}};
  } else if (viewType == ViewType::ShowEpisodeList) {
    method = kShowEpisodesMethod;
    const std::string showId = ShowUtil::getIdForShow(parentInfo);
    // The order is stored per show: id 42 reads the key ending in "_42", and a show with none
    // stored uses "asc".
    const auto order =
        platform::UserDefaults::standard().string(std::string(kEpisodeSortOrderKey) + "_" + showId);
    params = {{"show_id", showId},
              {"p", p},
              {"n", n},
              {"sort_order", order.value_or("asc")},
              {"season_number", ShowUtil::getSeasonNumberForShow(parentInfo)}};
  } else if (viewType == kChannelSongs || viewType == kChannelSongList) {
    method = kChannelMethod;
    params = {{"channel_id", ChannelUtil::getIdForChannel(parentInfo)}, {"entity_type", "songs"}, {"p", p}, {"n", n}};
  } else {
    return;
  }
  params["modules"] = "false";
  API::GETURL(
      Util::constructApiRequest(method, params), nullptr, true, false,
      [viewType, n](const Value& reply) {
        if (viewType == ViewType::LibraryPlaylistList) {
          queuePlaylistPage(reply, n);
        } else if (Util::isNonEmptyArray(reply)) {
          PlayerLogic::singleton().addToQueue(reply);
        }
      },
      [](const OptionalError&) { platform::logDebug(kPagingDomain, "a background page failed; nothing queued"); });
}

}  // namespace melvo

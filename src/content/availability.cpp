/*
 * Decides whether a record can be used right now, which reason to show when it can't, and whether
 * it is in the library or downloaded. isUnavailable narrows step by step: media type, then rights
 * or channel flag, then the explicit filter, then offline mode. unavailableReason goes through
 * similar facts in its own order and is meant for a record already found unavailable. The display
 * settings and the local cache state are read on each call, so the answer for one record can
 * change over time.
 */
#include "content/availability.h"

#include "content/album_artist_util.h"
#include "content/channel_radio_util.h"
#include "content/display_context.h"
#include "content/media_util.h"
#include "content/module_sections.h"
#include "content/playlist_util.h"
#include "content/record_reading.h"
#include "content/song_util.h"
#include "content/video_data.h"

namespace melvo::MediaUtil_n {

namespace {

// Used when a record has no readable code. It isn't 0, so missing rights count as not available.
constexpr std::int64_t kRightsCodeMissing = 2;
// Stored on the device.
constexpr std::int32_t kLocalStateStored = 3;

// These types skip the later checks altogether, offline mode included.
bool neverUnavailable(int type) {
  switch (type) {
    case MediaTypes::None:
    case MediaTypes::Album:
    case MediaTypes::Playlist:
    case MediaTypes::Chart:
    case MediaTypes::Mix:
    case MediaTypes::Artist:
    case MediaTypes::Show:
      return true;
    default:
      return false;
  }
}

bool isPlayableItem(int type) {
  return type == MediaTypes::Song || type == MediaTypes::Episode || type == MediaTypes::Video;
}

const Value* rightsOf(const Value& record) { return Read::dict(Read::moreInfo(record), "rights"); }

}  // namespace

Value getRights(const Value& record) {
  const Value* r = rightsOf(record);
  return r != nullptr ? *r : Value::object();
}

// The code of more_info.rights, given the record's more_info.
std::int64_t rightsCodeIn(const Value* moreInfo) {
  const Value* code = Read::member(Read::dict(moreInfo, "rights"), "code");
  // Missing more_info, missing rights and a code of another type all end here, so callers need no
  // checks of their own.
  if (!(Read::isText(code) || Read::isNumber(code))) return kRightsCodeMissing;
  return Read::integer(code);
}

std::int64_t getRightsCode(const Value& record) { return rightsCodeIn(Read::moreInfo(record)); }

bool isAvailable(const Value& record) { return getRightsCode(record) == 0; }

bool isUnavailable(const Value& record) {
  if (!Read::isDict(record)) return false;
  return isUnavailable(record, mediaType(record));
}

bool isUnavailable(const Value& record, int type) {
  if (!Read::isDict(record)) return false;
  if (neverUnavailable(type)) return false;

  // Stays true when a record has no details to judge by, such as a channel without more_info.
  bool playable = true;
  if (type == MediaTypes::Channel) {
    if (const Value* info = Read::moreInfo(record)) playable = Read::flag(Read::member(info, "available"));
  } else if (const Value* info = content_detail::mediaMoreInfo(record, type); info != nullptr) {
    // A show (whose details hold another more_info) is never unavailable: `info` is the
    // record's own more_info, where its rights are.
    playable = type == MediaTypes::Video || rightsCodeIn(info) == 0;
  }

  bool allowed = playable;
  // Can only turn a yes into a no; a record already refused for its rights stays refused.
  if (playable && display_context::disableExplicit()) allowed = !isExplicit(record);

  if (display_context::isInOfflineMode()) {
    if (type == MediaTypes::Song || type == MediaTypes::Episode) {
      // Replaces the earlier answer instead of narrowing it: a song in state 3 is allowed whatever
      // its rights code, while one in state 1 is not.
      allowed = SongUtil::checkLocalCacheState(record) == kLocalStateStored;
    } else if (type == MediaTypes::Video) {
      // Offline, a video is judged by this key alone. Channels match neither branch and keep the
      // answer worked out above.
      return !record.contains("isHistory");
    }
  }
  if (allowed) return false;
  // Only the presence of the key counts, not its value: a song with rights code 1 and "isHistory"
  // is not reported as unavailable.
  if (isPlayableItem(type) && record.contains("isHistory")) return false;
  return true;
}

// Gives a dictionary record a reason even when nothing is wrong with it, so call it after
// isUnavailable has said yes. The record's own reason wins, and the explicit reason comes before
// the offline one.
std::string unavailableReason(const Value& record) {
  if (!Read::isDict(record)) return {};
  if (const Value* reason = Read::text(rightsOf(record), "reason")) return reason->get<std::string>();
  if (isExplicit(record) && display_context::disableExplicit()) return kReasonExplicit;
  if (display_context::isInOfflineMode() && SongUtil::checkLocalCacheState(record) != kLocalStateStored) {
    return kReasonOffline;
  }
  return kReasonUnavailable;
}

std::string unavailableReuseId(const std::string& reuseId) {
  if (reuseId.empty()) return kUnknownUnavailableReuseId;
  return reuseId + kUnavailableSuffix;
}

bool inLibrary(const Value& record) { return inLibrary(record, std::nullopt); }

bool inLibrary(const Value& record, const std::optional<ParentScreenFacts>& screen) {
  if (!Read::isDict(record)) return false;
  using Kind = ParentScreenFacts::Kind;
  const bool isPage = screen.has_value() && (screen->kind == Kind::DetailPage || screen->kind == Kind::PlaylistPage ||
                                             screen->kind == Kind::ModuleScreen);
  const int type = mediaType(record);
  // The user's own playlist counts on any screen, or with none given.
  if (type == MediaTypes::Playlist && display_context::isUserPlaylist(idFor(record))) return true;
  // isPage is true only when `screen` holds a value, so the reads below need no check. The follow
  // state is the screen's, not the record's.
  if (isPage && isFollowable(type)) {
    if (screen->kind == Kind::PlaylistPage) return screen->isFollowed || screen->isUserPlaylist;
    return screen->isFollowed;
  }
  return false;
}

bool isDownloaded(const Value& record) {
  const int type = mediaType(record);
  if (type == MediaTypes::Playlist || type == MediaTypes::Chart || type == MediaTypes::Mix) {
    return songListDownloaded(PlaylistUtil::getSongsForPlaylist(record));
  }
  if (type == MediaTypes::Album) return songListDownloaded(AlbumUtil::songsOf(record));
  return false;
}

bool songListDownloaded(const Value& songs) {
  if (!songs.is_array()) return true;
  for (const Value& song : songs) {
    // Songs that can't be cached or have a video are passed over, so a list of nothing else, or an
    // empty one, counts as downloaded. Any state but 0 is enough here, whereas isUnavailable asks
    // for 3.
    if (SongUtil::isSongCacheable(song) && !hasVideo(song) && SongUtil::checkLocalCacheState(song) == 0) return false;
  }
  return true;
}

}  // namespace melvo::MediaUtil_n

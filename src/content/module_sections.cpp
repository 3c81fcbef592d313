/*
 * Reads the sections of a page and the records in them, and turns one record into what a screen
 * draws or shares: id, title, image address, web address and the line under the title. The `...In`
 * readers walk from page to section to item and return references into the caller's data, or to a
 * shared empty value when a step fails. That line is settled in `metaIn`, where the record's own
 * texts come before the wording `typeText` builds per type, and an empty outcome falls back to the
 * type's display word.
 */
#include "content/module_sections.h"

#include "content/album_artist_util.h"
#include "content/channel_radio_util.h"
#include "content/display_context.h"
#include "content/display_texts.h"
#include "content/media_util.h"
#include "content/playlist_util.h"
#include "content/record_reading.h"
#include "content/show_util.h"
#include "content/song_util.h"
#include "content/video_data.h"
#include "foundation/html_entities.h"
#include "foundation/reply_keys.h"
#include "foundation/string_encode.h"
#include "foundation/text_helpers.h"
#include "foundation/user_names.h"
#include "foundation/view_type.h"
#include "platform/runtime/log.h"

namespace melvo::MediaUtil_n {

namespace {

constexpr std::string_view kGraphVersionMarker = "FB_DEFAULT_GRAPH_VERSION/";
constexpr const char* kJustForYou = "Just For You";
constexpr const char* kFollowing = "Following";
constexpr const char* kPartnerVideoWord = "Video -";
constexpr int kMaxImageDepth = 4;

std::string decoded(const Value* v) { return Util::convertHTMLEntities(Read::str(v)); }

Value dictCopy(const Value* v) { return Read::isDict(v) ? *v : Value::object(); }

// Two texts joined by " · ".
std::string joined(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return a + " " + Characters::middot() + " " + b;
}

// The record's own image fields come first. Without one, a history mix or a mixed-queue station
// borrows the image of its first track. A video's thumbnail replaces whatever was found, and the
// marker is cut out before encoding, which could alter the text being searched for.
std::string imageURLAt(const Value& record, int depth) {
  if (!Read::isDict(record)) return {};
  std::string address = Read::firstText(record, {"image", "image_url", "image_file_url"});
  const int type = mediaType(record);
  // At depth 4 a record may still give its own image but no longer borrows one, which ends a chain
  // of lists nested in each other.
  if (address.empty() && depth < kMaxImageDepth) {
    if (type == MediaTypes::Playlist && PlaylistUtil::isHistoryMix(record)) {
      // The nested call has stripped and encoded its address already; returning it directly keeps
      // it from being encoded twice.
      if (const Value* tracks = Read::list(record, "list")) return imageURLAt(tracks->front(), depth + 1);
    }
    if (type == MediaTypes::RadioStation &&
        getMediaTypeFromTypeStr(Read::member(record, "station_type")) == MediaTypes::Playlist &&
        RadioUtil::isMixedQueueRadio(record)) {
      if (const Value* songs = Read::list(record, "songs")) return imageURLAt(songs->front(), depth + 1);
    }
  }
  if (type == MediaTypes::Video) {
    if (const Value* thumbnail = Read::text(Read::moreInfo(record), "thumbnail_url")) {
      address = thumbnail->get<std::string>();
    }
  }
  if (address.empty()) return {};
  address = Read::replaceAll(std::move(address), kGraphVersionMarker, "");
  return StringEncode::encodeString(address);
}

// Count line of a playlist: songs and videos.
std::string countLine(const Value& playlist) {
  // The first number is treated as including the videos, so songs are the difference: 12 in all
  // with 5 videos gives 7 songs and 5 videos. Equal numbers mean videos alone and no song part.
  const std::int64_t all = PlaylistUtil::getNumberOfAudiosForPlaylist(playlist);
  const std::int64_t videos = PlaylistUtil::getNumberOfVideosForPlaylist(playlist);
  auto count = [](const char* word, std::int64_t n) { return Util::pluralize(word, Read::nonNegative(n)); };
  if (all <= 0 && videos <= 0) return {};
  if (videos <= 0) return count("Song", all);
  if (all <= 0) return count("Video", videos);
  if (all > videos) return joined(count("Song", all - videos), count("Video", videos));
  if (all == videos) return count("Video", videos);
  return count("Video", videos - all);
}

std::string actorWords(const std::string& text) { return Read::capitalized(Read::replaceAll(text, "starring", "actor")); }

// An empty result is an answer of its own: `metaIn` then shows the type's display word. `metaIn`
// also decodes HTML entities over the finished text, so no case here calls the decoder itself.
std::string typeText(const Value& record, int type, int style, int view, bool condensed) {
  switch (type) {
    case MediaTypes::Song:
    case MediaTypes::Video: {
      if (view == ViewType::AlbumPage) return SongUtil::getBestArtist(record, false);
      const std::string album = SongUtil::getAlbumForSong(record);
      return album + SongUtil::getBestArtist(record, !album.empty());
    }
    case MediaTypes::Album:
      if (view == ViewType::Search) return Read::textOf(Read::moreInfo(record), "music");
      if (view == ViewType::LibraryAlbumList) {
        std::string meta = Read::textOf(record, "meta");
        return meta.empty() ? Read::textOf(record, "artists") : meta;
      }
      return content_detail::getPrimaryArtistsString(record, type);
    case MediaTypes::Playlist: {
      if (PlaylistUtil::isHistoryMix(record)) return {};
      const std::string counts =
          (view == ViewType::PlayerContext || view == ViewType::LibraryPlaylistList) ? countLine(record) : "";
      // When there are counts, `ListRow` and `PlayerContext` put the owner in front of them, while
      // other styles show the counts alone. Outside the two views named above `counts` is empty,
      // and the owner stands alone.
      if (style != MetaStyle::ListRow && style != MetaStyle::PlayerContext && !counts.empty()) return counts;
      return joined(getPlaylistOwnerString(record, false), counts);
    }
    case MediaTypes::Chart:
    case MediaTypes::User:
    case MediaTypes::Channel:
      return content_detail::fanCountStr(record, type, condensed, false);
    case MediaTypes::Mix: {
      std::string text = PlaylistUtil::getSubtitleForPlaylist(record);
      if (text.empty()) text = getDescription(record);
      return text.empty() ? std::string(kJustForYou) : text;
    }
    case MediaTypes::Artist: {
      if (view == ViewType::Search) {
        const std::string extra = Read::textOf(record, "extra");
        return extra.empty() ? std::string() : actorWords(extra);
      }
      if (view == ViewType::LibraryArtistList || view == ViewType::DownloadsList) {
        const Value* count = Read::member(record, "song_count");
        if (count == nullptr || count->is_null()) count = Read::member(record, "count");
        std::string line = Util::pluralize("Song", Read::nonNegative(Read::integer(count)));
        if (Read::flag(Read::member(record, "following"))) line = joined(line, kFollowing);
        return line;
      }
      std::string fans = content_detail::fanCountStr(record, type, condensed, false);
      if (!fans.empty()) return fans;
      std::string kind = ArtistUtil::getDominantTypeForArtist(record);
      if (kind.empty()) kind = ArtistUtil::getRoleForArtist(record);
      return actorWords(kind);
    }
    case MediaTypes::Episode: {
      std::string text;
      if (view == ViewType::ShowEpisodeList || view == ViewType::ShowPage) {
        text = joined(EpisodeUtil::getReleaseDateForEpisode(record), EpisodeUtil::getDuration(record));
      }
      return text.empty() ? EpisodeUtil::getShowNameForEpisode(record) : text;
    }
    case MediaTypes::Show:
      return content_detail::getPrimaryArtistsString(record, type);
    case MediaTypes::RadioStation:
      if (RadioUtil::getNameForRadioStation(record) == RadioUtil::kServiceStationName) return {};
      return Read::capitalized(RadioUtil::getLanguageForRadioStation(record));
    default:
      return {};
  }
}

// Needs a looping video, the app out of offline mode and a `partner_id`; if one is missing, the
// empty result sends `metaIn` on to the ordinary wording. A full line reads: capitalised partner
// id, "Video -", primary artist names.
std::string partnerClipLine(const Value& record, int type) {
  if (!content_detail::hasLoopingVideo(record, type) || display_context::isInOfflineMode()) return {};
  const Value extra = display_context::thirdPartyVideosExtraData();
  const Value* partner = Read::text(extra, "partner_id");
  if (partner == nullptr) return {};
  return Read::capitalized(partner->get_ref<const std::string&>()) + " " + kPartnerVideoWord + " " +
         SongUtil::getPrimaryArtistNamesForSong(record);
}

}  // namespace

namespace {
// Turns a missing or wrong-kind value into one shared empty object, so the readers below can
// return a reference in every case. That object is static and outlives each call.
const Value& recordOrNone(const Value* v) {
  static const Value kNone = Value::object();
  return Read::isDict(v) ? *v : kNone;
}
}  // namespace

const Value& sectionIn(long index, const Value& viewData) {
  // The sign is tested before the cast because -1 as `std::size_t` would become the largest index
  // rather than a negative one.
  return recordOrNone(index < 0 ? nullptr : Util::at(viewData, static_cast<std::size_t>(index)));
}

const Value& contentsIn(const Value& section) {
  static const Value kNoContents = Value::array();
  const Value* contents = Read::list(section, "contents");
  return contents != nullptr ? *contents : kNoContents;
}

// Walks section, contents, row; a step that fails ends in the shared empty object. Section 2 with
// row 0 is the first content of the third section. A found item lives only as long as `viewData`.
const Value& itemIn(const platform::IndexPath& indexPath, const Value& viewData) {
  if (indexPath.section() < 0 || indexPath.row() < 0) return recordOrNone(nullptr);
  const Value* section = Util::at(viewData, static_cast<std::size_t>(indexPath.section()));
  if (!Read::isDict(section)) return recordOrNone(nullptr);
  return recordOrNone(Util::at(Read::list(section, "contents"), static_cast<std::size_t>(indexPath.row())));
}

const Value& itemIn(long index, const Value& sectionContents) {
  return recordOrNone(index < 0 ? nullptr : Util::at(sectionContents, static_cast<std::size_t>(index)));
}

Value getSectionData(long index, const Value& viewData) { return sectionIn(index, viewData); }
Value getContentsFrom(const Value& section) { return contentsIn(section); }
Value getItem(const platform::IndexPath& indexPath, const Value& viewData) { return itemIn(indexPath, viewData); }
Value getItem(long index, const Value& sectionContents) { return itemIn(index, sectionContents); }

// Copies a section without its items and adds its position: `{"contents": [...], "title": "T"}` at
// position 3 becomes `{"sec_pos": 3, "title": "T"}`. A value that is not an object gives `sec_pos`
// alone.
Value sectionForTracking(const Value& section, long position) {
  Value out = Value::object();
  auto& members = out.get_ref<Value::object_t&>();
  if (section.is_object()) {
    // The members come in key order: each is made in place at the end, without a search.
    for (const auto& [key, value] : section.get_ref<const Value::object_t&>()) {
      if (key != "contents") members.emplace_hint(members.end(), key, value);
    }
  }
  out["sec_pos"] = position;
  return out;
}

Value getDetailsFrom(const Value& section) { return dictCopy(Read::member(section, "details")); }
Value getHeaderAction(const Value& section) { return dictCopy(Read::member(section, "headerAction")); }
bool hasFeature(const Value& section) { return Read::dict(section, "feature") != nullptr; }
bool hasMore(const Value& section) { return Read::dict(section, "view_more") != nullptr; }

// Works on a copy, so the page keeps its section unmarked. The section's `featured_text` replaces
// the feature's own `description`; without that text the feature's description stays.
Value getFeatureFrom(const Value& section) {
  const Value* feature = Read::dict(section, "feature");
  if (feature == nullptr) return Value::object();
  Value copy = *feature;
  copy["isFeatured"] = true;
  if (const Value* text = Read::text(section, "featured_text")) copy["description"] = *text;
  return copy;
}

// The title never comes from the `view_more` record itself: it is the section's title, or it is
// erased when the section has none or a null one.
Value getMoreFrom(const Value& section) {
  const Value* more = Read::dict(section, "view_more");
  if (more == nullptr) return Value::object();
  Value copy = *more;
  copy["view_more"] = true;
  const Value* title = Read::member(section, "title");
  if (title != nullptr && !title->is_null()) {
    copy["title"] = *title;
  } else {
    copy.erase("title");
  }
  return copy;
}

bool hasTransparentBg(const Value& section) { return Read::flag(Read::member(section, "isTransparent")); }
std::string headerTitleFor(const Value& section) { return decoded(Read::text(section, "title")); }
std::string headerSubtitleFor(const Value& section) { return decoded(Read::text(section, "subtitle")); }
std::string headerHighlightFor(const Value& section) { return decoded(Read::text(section, "highlight")); }
std::string footerStringFor(const Value& section) { return decoded(Read::text(section, "footer")); }
bool hasSubtitle(const Value& record) { return Read::text(record, "subtitle") != nullptr; }

// Each kind has its own list of id keys, tried in order with `entity_id` last, so the order
// decides when several are present: an artist with both `artistId` and the general id answers with
// `artistId`.
std::string idFor(const Value& record) {
  if (!Read::isDict(record)) return {};
  switch (mediaType(record)) {
    case MediaTypes::Artist:
      return Read::firstText(record, {"artistId", "artistid", reply_keys::kId, "entity_id"});
    case MediaTypes::User:
      return Read::firstText(record, {"userId", "userid", "uid", reply_keys::kId, "entity_id"});
    case MediaTypes::Show: {
      if (const Value* id = Read::text(record, reply_keys::kId)) return id->get<std::string>();
      if (const Value* id = Read::text(Read::dict(record, "show_details"), reply_keys::kId)) {
        return id->get<std::string>();
      }
      return Read::textOf(record, "entity_id");
    }
    default: {
      const Value* id = Read::member(record, reply_keys::kId);
      if (Read::isText(id)) return id->get<std::string>();
      if (id != nullptr && id->is_number()) {
        std::string text = Read::idText(id);
        if (!text.empty()) return text;
      }
      return Read::textOf(record, "entity_id");
    }
  }
}

std::string titleFor(const Value& record) {
  if (!Read::isDict(record)) return {};
  const int type = mediaType(record);
  if (type == MediaTypes::Playlist || type == MediaTypes::Chart || type == MediaTypes::Mix) {
    return PlaylistUtil::getNameForPlaylist(record);
  }
  if (type == MediaTypes::User) {
    if (const Value* title = Read::text(record, "title")) return title->get<std::string>();
    return Util::getUsernameFrom(record, true);
  }
  if (type == MediaTypes::Show) return ShowUtil::getNameForShow(record);
  return Util::convertHTMLEntities(Read::firstText(record, {"title", "name", "entity_name"}));
}

std::string imageURLFor(const Value& record) { return imageURLAt(record, 0); }

// An artist without `perma_url` falls back to the address of the artist's albums; other types then
// have none, which makes `getPermaUrlWithTracking` return nothing as well.
std::string getPermaURL(const Value& record) {
  if (const Value* url = Read::text(record, "perma_url")) return url->get<std::string>();
  if (mediaType(record) == MediaTypes::Artist) return ArtistUtil::getAlbumsUrlForArtist(record);
  return {};
}

// Adds one `referrer` parameter and keeps the rest of the address: one ending in `?a=1#top` then
// ends in `?a=1&referrer=...#top`. A record without an address gives an empty text rather than a
// bare query.
std::string getPermaUrlWithTracking(const Value& record, const std::string& medium, const std::string& source) {
  if (!Read::isDict(record)) return {};
  std::string url = getPermaURL(record);
  if (url.empty()) return {};
  std::string fragment;
  // The fragment is set aside first, because a parameter written after `#` would belong to the
  // fragment and not to the query. It also keeps a `?` inside the fragment from being taken for
  // the start of a query below.
  if (const std::size_t hash = url.find('#'); hash != std::string::npos) {
    fragment = url.substr(hash);
    url.erase(hash);
  }
  // The referrer value is itself a query: its own values are encoded first, then the whole of
  // it as one value of the address's query, so neither can add or split parameters.
  const std::string referrer =
      "utm_medium=" + StringEncode::encodeURLString(medium) + "&utm_source=" + StringEncode::encodeURLString(source);
  url += url.find('?') == std::string::npos ? '?' : '&';
  url += "referrer=" + StringEncode::encodeURLString(referrer);
  return url + fragment;
}

namespace {

// `knownView`, when given, is the code of the screen on top, read by the caller: the screen is
// asked only when a line depends on it.
std::string metaIn(const Value& record, int style, const int* knownView) {
  // An exception from a helper is logged and answered with a middle dot, so one odd record cannot
  // stop the screen that asks.
  try {
    if (!Read::isDict(record)) return Characters::middot();
    if (style == MetaStyle::Header) {
      const Value* desc = Read::member(record, "header_desc");
      return desc != nullptr && desc->is_string() ? Util_n::cleanString(desc) : std::string();
    }
    if (style == MetaStyle::Plain) return decoded(Read::text(record, "meta"));
    const int type = mediaType(record);
    if (style == MetaStyle::PlayerContext) {
      std::string partner = partnerClipLine(record, type);
      if (!partner.empty()) return partner;
    }
    // Comes before the texts below, so a record of unknown type shows the dot even when it has a
    // `meta`. The header and plain styles have already returned.
    if (type == MediaTypes::None) return Characters::middot();
    if (style == MetaStyle::SearchRow) {
      if (const Value* description = Read::text(record, "description")) return decoded(description);
    }
    if (const Value* meta = Read::text(record, "meta")) return decoded(meta);
    // The screen is settled only now, since the exits above do not need it. The player style fixes
    // its own view and ignores `knownView`.
    const int view = style == MetaStyle::PlayerContext ? ViewType::PlayerContext
                     : knownView != nullptr          ? *knownView
                                                     : display_context::currentViewType();
    // The library's playlist list passes over the subtitle so that `typeText` can build owner and
    // counts there.
    if (const Value* subtitle = Read::text(record, "subtitle"); subtitle != nullptr && view != ViewType::LibraryPlaylistList) {
      return decoded(subtitle);
    }
    const bool condensed = style == MetaStyle::Tile || style == MetaStyle::ListRow || style == MetaStyle::Condensed ||
                           style == MetaStyle::PlayerContext;
    std::string text = typeText(record, type, style, view, condensed);
    // A history mix typed as a playlist gets no text from `typeText` and so shows "Playlist".
    // Types without a display word, such as deep links, leave the line empty.
    if (text.empty()) return getMediaTypeDisplayString(type);
    return Util::convertHTMLEntities(std::move(text));
  } catch (const std::exception& e) {
    platform::logDebug("content.module_sections", std::string("no meta text: ") + e.what());
    return Characters::middot();
  }
}

}  // namespace

std::string metaFor(const Value& record, int style) { return metaIn(record, style, nullptr); }

std::string metaFor(const Value& record, int style, int currentViewType) {
  return metaIn(record, style, &currentViewType);
}

}  // namespace melvo::MediaUtil_n

// Random record-like values through every reader of the content model, on several screens,
// online and offline, with explicit content shown and hidden. The readers must answer without
// throwing (the sanitizers catch the rest), the image and share addresses must come out
// properly escaped, and the old-format conversion must settle after one pass.
#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>
#include <string_view>

#include "content/album_artist_util.h"
#include "content/availability.h"
#include "content/channel_radio_util.h"
#include "content/display_texts.h"
#include "content/media_util.h"
#include "content/module_sections.h"
#include "content/playlist_util.h"
#include "content/record_reading.h"
#include "content/section_rows.h"
#include "content/show_util.h"
#include "content/song_util.h"
#include "content/video_data.h"
#include "content_fixture.h"
#include "foundation/html_entities.h"

namespace melvo {
namespace {

// Keys of every level of a record, so that random nesting reaches more_info, rights,
// artistMap, show_details, videos and the like.
constexpr const char* kKeys[] = {
    "id", "entity_id", "entity_type", "type", "title", "name", "entity_name", "subtitle", "meta", "header_desc",
    "description", "image", "image_url", "image_file_url", "perma_url", "urls", "albums", "language", "year",
    "label", "explicit_content", "play_count", "fan_count", "follower_count", "followed_by", "usersCount",
    "following", "is_followed", "song_count", "count", "list", "list_count", "isMixed", "badge", "color",
    "header_color", "show_details", "show_detail", "seasons", "episodes", "latest_season_sequence",
    "episode_count", "station_type", "featured_station_type", "songs", "sub_type", "editors_note", "message",
    "content", "bio", "text", "artists", "extra", "isHistory", "isMixedQueueRadio", "cachestate",
    "localmediapath", "more_info", "artistMap", "primary_artists", "featured_artists", "singers", "starring",
    "music", "song", "album", "albumid", "album_id", "rights", "code", "reason", "cacheable", "origin",
    "320kbps", "cache_state", "username", "firstname", "lastname", "uid", "userId", "artistId", "network",
    "stationName", "role", "dominantType", "release_date", "duration", "copyright_text", "is_dolby_content",
    "content_category", "partner_id", "videos", "is_primary", "shortie", "third_party_videos",
    "video_available", "thumbnail_url", "playlist_type", "video_count", "contents", "sub_types",
    "season_number", "season_no", "episode_number", "entity_pos", "ad_breaks", "available", "is_featured",
    "call_to_action", "url", "can_start_radio", "square_image", "show_title", "numEpisodes", "total_episodes",
    "lyrics_snippet", "has_lyrics", "last_updated", "isFY", "query", "tags", "results", "media"};

// The texts mix what a reader may compare with (type names, flags in several cases, placeholders
// such as NONE) and what it may parse: a number past the 64-bit range, dates, a list with an empty
// part, HTML entities, two-byte UTF-8 letters, and addresses with a raw space, an existing escape,
// a query or a fragment. New entries must be valid UTF-8, because the test dumps each record into
// its trace.
constexpr const char* kTexts[] = {
    "", " ", "song", "video", "album", "playlist", "chart", "mix", "mixed", "show", "episode", "user", "artist",
    "channel", "radio_station", "nativead", "Song", "none", "NONE", "NULL", "0", "1", "-5", "true", "false",
    "12abc", "99999999999999999999", "2024-03-05", "2019-12-31", "not a date", "Season 2", "Season x", "1,2,,3",
    "@MelvoRadio", "U", "U/A 13+", "A", "music_plus", "brand", "mood", "starring", "singer", "music",
    "primary_artists", "Various Artists, Ann", "A, B, A", "&amp;&#x27;&quot;", "\xC3\xA9t\xC3\xA9",
    "http://i/a b%20c.jpg", "http://g/FB_DEFAULT_GRAPH_VERSION/p", "https://m/s?x=1#f", "/editorial/x",
    "Unknown User", "#1a2B3c", "#zz", "VideoPlaylist", "DolbyPlaylist", "3661", "apple"};

// Builds random values by mutual recursion: value() may call object(), which calls value() one
// level deeper for each member. All randomness comes from one engine seeded in the constructor, so
// a seed repeats the same sequence with the same standard library; the standard leaves the
// algorithm of the distribution open, so another library may give other records.
class Generator {
 public:
  explicit Generator(unsigned seed) : rng_(seed) {}

  // The depth decides which cases can be drawn. Up to depth 3 the pick runs from 0 to 8, so texts
  // (4, 5) and objects (7, 8) are twice as likely as any other kind. From depth 4 it stops at 5,
  // which leaves only null, flags, numbers and texts, and that is what ends the recursion: at most
  // four containers lie inside each other.
  Value value(int depth = 0) {
    switch (pick(0, depth > 3 ? 5 : 8)) {
      case 0: return nullptr;
      case 1: return pick(0, 1) == 1;
      case 2: return pick(-2, 5000);
      // The value -1e20 lies below the 64-bit minimum of about -9.2e18, so a reader that casts it
      // straight to an integer would have undefined behaviour; it has to clamp first. The value
      // 2.5 covers fractions.
      case 3: return pick(0, 1) == 1 ? 2.5 : -1e20;
      case 4:
      // Both ends of pick() are inclusive, hence the minus one; without it the highest draw would
      // read past the end of the table.
      case 5: return kTexts[pick(0, std::size(kTexts) - 1)];
      case 6: {
        Value a = Value::array();
        // The length is drawn once, when the loop starts, and may be zero, so empty lists occur as
        // well. The elements need not share a kind.
        for (int k = pick(0, 3); k > 0; --k) a.push_back(value(depth + 1));
        return a;
      }
      default: return object(depth);
    }
  }

  Value object(int depth = 0) {
    Value o = Value::object();
    // Keys are drawn with repetition and a repeated key overwrites its earlier value, so eight
    // draws can leave fewer than eight members. Zero draws give an empty object, which the test
    // treats as a case of its own. C++17 evaluates the right side of the assignment first, so the
    // member's value is generated before its key is picked.
    for (int k = pick(0, 8); k > 0; --k) o[kKeys[pick(0, std::size(kKeys) - 1)]] = value(depth + 1);
    return o;
  }

  // Returns a number from lo to hi, both included; lo must not be greater than hi.
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

 private:
  // The only state of the generator. Each draw advances it, so adding or removing a single pick
  // changes every value generated afterwards.
  std::mt19937 rng_;
};

// The cast matters where char is signed: a byte above 0x7F would reach isxdigit as a negative
// number, for which its behaviour is undefined.
bool isHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Every character is one of `allowed` or part of a "%XX" escape.
bool onlyEscaped(std::string_view text, std::string_view allowed) {
  // Walks the text once and fails at the first character that fits neither rule, so an empty text
  // passes.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Letters and digits are accepted whatever `allowed` holds. In the default C locale isalnum is
    // false for bytes above 0x7F, so raw UTF-8 fails and has to arrive as escapes.
    if (std::isalnum(static_cast<unsigned char>(c)) != 0 || allowed.find(c) != std::string_view::npos) continue;
    // The length test keeps both look-aheads inside the text and rejects a cut escape: in "a%2"
    // the percent sign is at 1, and 1 + 2 < 3 is false. `allowed` must not contain '%', or the
    // line above would let a stray one through.
    if (c == '%' && i + 2 < text.size() && isHex(text[i + 1]) && isHex(text[i + 2])) {
      // Skips the two hex digits, and the loop's own increment steps past the last one: for
      // "%20c", i goes from 0 to 2 and then to 3, the 'c'.
      i += 2;
      continue;
    }
    return false;
  }
  return true;
}

// The fixture base supplies the screen, offline and explicit-content settings and the clip that
// the test changes. readAll() takes just the value, so whatever differs between settings reaches
// the readers through that surrounding state. An exception leaves readAll() at once, and the
// readers listed after the one that threw do not run for that value.
class ReadersFuzz : public test::ContentWorldTest {
 protected:
  // Every const reader, once. Answers are dropped: the point is that none throws or trips the
  // sanitizers; the checks that matter follow in the test.
  static void readAll(const Value& v) {
    namespace M = MediaUtil_n;
    (void)M::mediaType(v), (void)M::tagType(v), (void)M::contentCategory(v), (void)M::hasDolbyContent(v);
    (void)M::isLive(v), (void)M::isExplicit(v), (void)M::isPerson(v), (void)M::usesWideArt(v);
    (void)M::cropSquareArtForWidescreen(v), (void)M::showsPlayCount(v), (void)M::getMoreInfo(v);
    (void)M::getTrackListFrom(v), (void)M::getRights(v), (void)M::getRightsCode(v), (void)M::isAvailable(v);
    (void)M::isUnavailable(v), (void)M::unavailableReason(v), (void)M::inLibrary(v), (void)M::isDownloaded(v);
    (void)M::songListDownloaded(v);
    (void)M::inLibrary(v, ParentScreenFacts{ParentScreenFacts::Kind::PlaylistPage, true, true});
    (void)M::getLanguage(v), (void)M::getYear(v), (void)M::getLabel(v), (void)M::getCopyright(v);
    (void)M::getReleaseDate(v), (void)M::getDescription(v), (void)M::getBadge(v), (void)M::getTrackTime(v);
    (void)M::trackCount(v), (void)M::getSongCount(v), (void)M::containsSongs(v), (void)M::getFanCount(v);
    (void)M::getFollowerCount(v), (void)M::getColor(v), (void)M::getEditorsNote(v);
    (void)M::getEditorsNoteMessage(v), (void)M::hasEditorsNote(v), (void)M::hasEditorsPickContent(v);
    (void)M::getEditorsPick(v), (void)M::playCountStr(v, true), (void)M::fanCountStr(v, true, true);
    (void)M::fanCountStr(v, false, false), (void)M::followerCountStr(v, true, false);
    (void)M::getTotalDuration(v, true), (void)M::getTotalDuration(v, false, true), (void)M::getPrimaryArtists(v);
    (void)M::getAllArtists(v, true), (void)M::getAllArtists(v, false), (void)M::getPrimaryArtistsString(v);
    (void)M::getAllArtistsString(v);
    (void)M::getSectionData(0, v), (void)M::getSectionData(-1, v), (void)M::getContentsFrom(v);
    (void)M::getItem(0, v), (void)M::getItem(platform::IndexPath::forRow(0, 0), v), (void)M::getDetailsFrom(v);
    (void)M::getHeaderAction(v), (void)M::hasFeature(v), (void)M::hasMore(v), (void)M::getFeatureFrom(v);
    (void)M::getMoreFrom(v), (void)M::hasTransparentBg(v), (void)M::headerTitleFor(v);
    (void)M::headerSubtitleFor(v), (void)M::headerHighlightFor(v), (void)M::footerStringFor(v);
    (void)M::hasSubtitle(v), (void)M::idFor(v), (void)M::titleFor(v), (void)M::getPermaURL(v);
    (void)M::hasVideo(v), (void)M::isVideoAvailable(v), (void)M::isVideoAvailableKeyAvailable(v);
    (void)M::isVideo(v), (void)M::getVideoAvailableThumbnail(v), (void)M::getPrimaryVideoData(v);
    (void)M::getVideoUrl(v), (void)M::getVideoThumbnail(v), (void)M::hasThirdPartyVideosData(v);
    (void)M::isThirdPartyVideosAvailable(v), (void)M::getThirdPartyVideosData(v);
    (void)M::getThirdPartyVideosURL(v), (void)M::getThirdPartyVideosThumbnail(v), (void)M::hasShortie(v);
    (void)M::getShortieData(v), (void)M::getShortieUrl(v), (void)M::getShortieThumbnail(v);
    (void)M::hasLoopingVideo(v), (void)M::getLoopingVideoThumbnail(v), (void)M::getPlaylistOwnerString(v, false);
    (void)M::videoThumbnailFor(&v), (void)M::videoURLFor(&v);

    namespace S = SongUtil;
    (void)S::getIdForSong(v), (void)S::getNameForSong(v), (void)S::getLabelForSong(v), (void)S::getAlbumForSong(v);
    (void)S::getDurationForSong(v), (void)S::getShowTitle(v), (void)S::getLyricsSnippet(v);
    (void)S::getPrimaryArtistNamesForSong(v), (void)S::getFeaturedArtistNamesForSong(v);
    (void)S::getPrimaryArtistIdsForSongTypeString(v), (void)S::getSingersForSong(v), (void)S::getActorsForSong(v);
    (void)S::getMusicDirectorsForSong(v), (void)S::getBestArtist(v, true), (void)S::getFullMeta(v);
    (void)S::getIdForArtistName("A", v), (void)S::getMediaVideoUrl(v, 2340, 1080), (void)S::getRightsReasonForSong(v);
    (void)S::getArtistsForSong(v), (void)S::getPrimaryArtistIdsForSongTypeArray(v);
    (void)S::getSingersForSongInArray(v), (void)S::getVideoMappingsForSong(v), (void)S::getImageUrlForSong(v);
    (void)S::getPartner(v), (void)S::getAlbumDetailsForSong(v), (void)S::getSongFromDictionary(v, "1");
    (void)S::getSongsForHistory(v), (void)S::getSongForHistory(v), (void)S::isSongAvailableForPlay(v);
    (void)S::isSongCacheable(v), (void)S::getPlayCount(v), (void)S::getFavouriteForSong(v);
    (void)S::getSavedCacheStateForSong(v), (void)S::getCacheStateForSong(v), (void)S::getMulti_bitrateInfo(v);
    (void)S::isExplicitSong(v), (void)S::localPathExistsForSong(v), (void)S::isLongFormContent(v);
    (void)S::getArtistStringFromArray(v), (void)S::getArtistStringFromArtistMap(v);
    (void)S::getArtistIdFromArtistMap(v), (void)S::getArtistIdStringFromArtistMap(v);
    (void)MediaUtil::getNameForMedia(v), (void)MediaUtil::getAlbumForMedia(v);
    (void)MediaUtil::getDurationForMedia(v), (void)MediaUtil::getSingersForMedia(v);
    (void)MediaUtil::getImageForMedia(v), (void)MediaUtil::getRightsReasonForMedia(v);
    (void)MediaUtil::getDuration(v, true), (void)MediaUtil::getDuration(v, false);

    (void)AlbumUtil::getIdForAlbum(v), (void)AlbumUtil::getNumberOfSongsForAlbum(v);
    (void)AlbumUtil::isAlbumInEnglish(v), (void)AlbumUtil::getArtistNamesForAlbum(v);
    (void)AlbumUtil::getPrimaryArtistNamesForAlbum(v), (void)AlbumUtil::getArtistStringForAlbum(v);
    (void)AlbumUtil::getBestMeta(v), (void)AlbumUtil::getPlayCount(v), (void)AlbumUtil::isAlbumPlayable(v);
    (void)ArtistUtil::getNameForArtist(v), (void)ArtistUtil::getIdForArtist(v);
    (void)ArtistUtil::getDominantTypeForArtist(v), (void)ArtistUtil::getRoleForArtist(v);
    (void)ArtistUtil::getAlbumsUrlForArtist(v), (void)ArtistUtil::getSongCountForArtist(v);
    (void)ArtistUtil::getFollowerCount(v), (void)ArtistUtil::isArtistFollowed(v);

    namespace P = PlaylistUtil;
    (void)P::getIdForPlaylist(v), (void)P::getNameForPlaylist(v), (void)P::getSubtitleForPlaylist(v);
    (void)P::getUpdatedTimeStampForPlaylist(v), (void)P::isHistoryMix(v), (void)P::getNumberOfVideosForPlaylist(v);
    (void)P::getFollowerCountForPlaylist(v), (void)P::getUsernameForPlaylist(v), (void)P::isForYouPlaylist(v);
    (void)P::getSubTypesOfPlaylist(v), (void)P::getPlaylistType(v), (void)P::getNumberOfSongsForPlaylist(v);
    (void)P::getNumberOfAudiosForPlaylist(v), (void)P::setContentsForPlaylist(v), (void)P::getPlaylistString(v);
    (void)P::getPlaylistStringExcludeDolby(v), (void)P::shouldShowGreenBadge(v), (void)P::getForYouUpdationDate(v);
    (void)M::getPlaylistOwnerString(v, true);

    (void)ShowUtil::getDetailsForShow(v), (void)ShowUtil::getSeasonCountForShow(v), (void)ShowUtil::getIdForShow(v);
    (void)ShowUtil::getNameForShow(v), (void)ShowUtil::getImageForShow(v, true);
    (void)ShowUtil::getNumberEpisodesInSeason(v), (void)ShowUtil::getNumberEpisodesInShow(v);
    (void)ShowUtil::getYearForShow(v), (void)ShowUtil::getEpisodeCountForHistory(v);
    (void)ShowUtil::getSeasonNumberForShow(v), (void)ShowUtil::getSeasonNumber(v);
    (void)ShowUtil::getSeasonNameForSeason(v), (void)ShowUtil::getMetaTextForShow(v);
    (void)ShowUtil::getArtistsForShow(v), (void)ShowUtil::getReleaseDateForshow(v);
    (void)EpisodeUtil::getNameForEpisode(v), (void)EpisodeUtil::getIdForEpisode(v);
    (void)EpisodeUtil::getDuration(v), (void)EpisodeUtil::getImageUrlForEpisode(v);
    (void)EpisodeUtil::getReleaseDateForEpisode(v), (void)EpisodeUtil::getShowNameForEpisode(v);
    (void)EpisodeUtil::getArtistsForEpisode(v), (void)EpisodeUtil::getAdBreaksForEpisode(v);
    (void)EpisodeUtil::getSeasonNumberForEpisode(v), (void)EpisodeUtil::getNumberForEpisode(v);
    (void)EpisodeUtil::getSeasonNameForEpisode(v, true), (void)M::getSeasons(v);
    (void)M::getSeasonsCount(v), (void)M::formatEpisodeMeta(v);
    (void)M::getLogoForHeader(v), (void)M::getBackgroundForHeader(v);

    (void)ChannelUtil::getNameForChannel(v), (void)ChannelUtil::getIdForChannel(v);
    (void)ChannelUtil::getRadioTagsForChannel(v), (void)ChannelUtil::getChannelTypeForChannel(v);
    (void)ChannelUtil::isChannelAvailable(v), (void)ChannelUtil::isChannelFeatured(v);
    (void)ChannelUtil::getChannelBadge(v), (void)ChannelUtil::getChannelCallToActionText(v);
    (void)ChannelUtil::getChannelCallToActionUrl(v), (void)ChannelUtil::getChannelRadioSupport(v);
    (void)ChannelUtil::getEditorsNote(v), (void)ChannelUtil::getTopSongsForChannel(v);
    (void)RadioUtil::getIdForRadioStation(v), (void)RadioUtil::getNameForRadioStation(v);
    (void)RadioUtil::getColorForRadioStation(v), (void)RadioUtil::getStationTypeForRadioStation(v);
    (void)RadioUtil::getLanguageForRadioStation(v), (void)RadioUtil::getDisplayTextForRadioStation(v);
    (void)RadioUtil::getRadioTagsForRadioStation(v), (void)RadioUtil::isMixedQueueRadio(v);

    (void)M::getLoadMoreType(v), (void)M::getLoadMoreSource(v);
    (void)M::getBio(v), (void)M::getBioPreview(v), (void)M::getLyrics(v);
    (void)M::getMoreString(v), (void)M::getUserLogin(v);
    (void)M::addTopSourceTo(v);
  }
};

// Runs 600 values under each of six settings, 3600 in all. The generator is seeded once, outside
// the loops, so each setting continues the sequence instead of repeating it; a failure under one
// setting does not mean that the others handled the same value.
TEST_F(ReadersFuzz, EveryReaderAnswersEveryShapeOnEveryScreen) {
  Generator gen(20261212);
  struct Setting {
    int view;
    bool offline;
    bool explicitHidden;
  };
  // All four combinations of offline and hidden explicit content occur, though not each of them on
  // each screen. Adding a row lengthens the run by 600 values.
  const Setting settings[] = {{ViewType::None, false, false},
                              {ViewType::AlbumPage, true, true},
                              {ViewType::LibraryPlaylistList, false, true},
                              {ViewType::LibraryArtistList, true, false},
                              {ViewType::ShowEpisodeList, false, false},
                              {ViewType::Search, false, false}};
  // The image address keeps only the query characters raw; the referrer value only the
  // unreserved ones.
  constexpr std::string_view kQueryChars = "!$&'()*+,-./:;=?@_~";
  // Letters and digits are missing here because onlyEscaped() accepts them itself. With '&', '='
  // and '#' left out, these characters have to be escaped inside the referrer value.
  constexpr std::string_view kUnreserved = "-._~";
  // Set once, before the loops, so it holds for all settings. The text contains a space, which
  // would fail the checks below if it reached a checked address unescaped.
  clip->extra = {{"partner_id", "some partner"}};
  for (const Setting& s : settings) {
    // Each row writes all three settings before its first value, so nothing carries over from the
    // previous row.
    setViewType(s.view);
    setOffline(s.offline);
    setExplicitHidden(s.explicitHidden);
    for (int round = 0; round < 600; ++round) {
      // One draw in six may be of any kind, the rest are objects. Seven of the nine kinds drawn at
      // the top are not objects, so about 13 percent of the values (1/6 times 7/9) test how
      // readers treat something that is not a record.
      const Value v = gen.pick(0, 5) == 0 ? gen.value() : gen.object();
      // Adds the record's text to any failure reported in this round; without it a failing random
      // value could not be identified.
      SCOPED_TRACE(v.dump());
      EXPECT_NO_THROW(readAll(v));
      // metaFor() takes a style, so it is run here for seven of them and not in readAll().
      for (int style : {MetaStyle::Plain, MetaStyle::Header, MetaStyle::Tile, MetaStyle::ListRow,
                        MetaStyle::Condensed, MetaStyle::PlayerContext, MetaStyle::SearchRow}) {
        // Declared outside the macro because EXPECT_NO_THROW puts its statement in a block of its
        // own, and the check below still needs the result.
        std::string meta;
        EXPECT_NO_THROW(meta = MediaUtil_n::metaFor(v, style));
        // A value with nothing to describe, such as 7, a list or {}, must give exactly the middle
        // dot in each style. is_object() is tested first because empty() alone is false for a
        // number or a text.
        if (!v.is_object() || v.empty()) {
          EXPECT_EQ(meta, Characters::middot());
        }
      }

      const std::string image = MediaUtil_n::imageURLFor(v);
      EXPECT_TRUE(onlyEscaped(image, kQueryChars)) << image;

      // Both arguments contain characters that would change the address if left raw: a space and
      // '&' in one, '=' and '#' in the other. An empty result is accepted and skips the checks.
      const std::string shared = MediaUtil_n::getPermaUrlWithTracking(v, "a b&c", "x=y#z");
      if (!shared.empty()) {
        const std::size_t at = shared.find("referrer=");
        // Stops the test here because the arithmetic below needs a real position: npos + 9 wraps
        // round to 8, and an unrelated slice would be checked.
        ASSERT_NE(at, std::string::npos) << shared;
        const std::string url = MediaUtil_n::getPermaURL(v);
        const std::size_t fragment = url.find('#');
        const std::string value = shared.substr(at + 9, shared.size() - at - 9 -
                                                            (fragment == std::string::npos ? 0 : url.size() - fragment));
        EXPECT_TRUE(onlyEscaped(value, kUnreserved)) << shared;
      }

      // The conversion edits its argument in place, so it gets a copy and v stays available for
      // comparison.
      Value stored = v;
      SongUtil::conformSongToNewFormatIfRequired(stored);
      if (v.is_object() && !v.empty()) {
        // Whatever the random more_info was, even a text, a number or absent, it must be a
        // dictionary after the conversion.
        EXPECT_TRUE(Read::isDict(Read::member(stored, "more_info")));
        EXPECT_FALSE(SongUtil::getSongType(stored).empty());
        // The second pass starts from the converted record and must change nothing; otherwise a
        // record converted again would keep drifting.
        Value again = stored;
        SongUtil::conformSongToNewFormatIfRequired(again);
        EXPECT_EQ(again, stored);
        // Random records seldom have the converted layout, so the readers run once more on it.
        EXPECT_NO_THROW(readAll(stored));
      } else {
        // Null, plain values, lists and the empty object must come back untouched; {} must not
        // gain a more_info.
        EXPECT_EQ(stored, v);
      }
    }
  }
}

}  // namespace
}  // namespace melvo

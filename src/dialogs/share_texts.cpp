/*
 * Composes the English texts for sharing an item: a general message, a short post, and an e-mail
 * subject and body. Each public function reads the item's media type, handles playlists, charts
 * and mixes first because they share one wording, and then switches on the remaining types. The
 * small helpers above them fetch names with HTML entities decoded, so the sentences are joined
 * from plain text. The post is also measured in UTF-16 units, and its names are shortened when it
 * is too long.
 */
#include "dialogs/share_texts.h"

#include <cstdlib>
#include <string_view>

#include "content/album_artist_util.h"
#include "content/channel_radio_util.h"
#include "content/display_context.h"
#include "content/media_util.h"
#include "content/module_sections.h"
#include "content/playlist_util.h"
#include "content/show_util.h"
#include "content/song_util.h"
#include "dialogs/dialog_links.h"
#include "foundation/html_entities.h"
#include "foundation/text_helpers.h"
#include "platform/text/attributed_string.h"
#include "platform/text/locale.h"

namespace melvo {

namespace {

namespace MT = MediaTypes;

std::string decoded(const std::string& name) { return Util::convertHTMLEntities(name); }

bool isPlaylistKind(int type) { return type == MT::Playlist || type == MT::Chart || type == MT::Mix; }

// The article depends on the playlist's id: a user's own playlist reads "my Playlist", another one
// "the Playlist".
std::string playlistArticle(const Value& item) {
  return display_context::isUserPlaylist(PlaylistUtil::getIdForPlaylist(item)) ? "my" : "the";
}

// A mix is called a playlist too; a chart alone has its own noun.
std::string playlistNoun(int type) { return type == MT::Chart ? "Chart" : "Playlist"; }

std::string playlistName(const Value& item) { return decoded(PlaylistUtil::getNameForPlaylist(item)); }

std::string songName(const Value& item) { return decoded(SongUtil::getNameForSong(item)); }
std::string songAlbum(const Value& item) { return decoded(SongUtil::getAlbumForSong(item)); }
std::string albumName(const Value& item) { return decoded(AlbumUtil::getNameForAlbum(item)); }
std::string artistName(const Value& item) { return decoded(ArtistUtil::getNameForArtist(item)); }
std::string episodeName(const Value& item) { return decoded(EpisodeUtil::getNameForEpisode(item)); }
std::string showName(const Value& item) { return decoded(ShowUtil::getNameForShow(item)); }
std::string channelName(const Value& item) { return Util::convertHTMLEntities(ChannelUtil::getNameForChannel(item)); }
std::string stationName(const Value& item) { return decoded(RadioUtil::getNameForRadioStation(item)); }

// The show title, then an en dash and the season name.
std::string showOfEpisode(const Value& item) {
  return decoded(EpisodeUtil::getShowNameForEpisode(item)) + EpisodeUtil::getSeasonNameForEpisode(item, true);
}

// "Season %i" of the season number read as an integer (its leading digits; 0 without).
std::string showSeason(const Value& item) {
  // The number arrives as text: "2" gives "Season 2", "12b" gives "Season 12", and an empty text
  // gives "Season 0".
  const std::string number = ShowUtil::getSeasonNumberForShow(item);
  return "Season " + std::to_string(std::atoi(number.c_str()));
}

std::string channelKind(const Value& item) {
  return platform::capitalized(ChannelUtil::getChannelTypeStringForChannel(item) + " Channel");
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

std::string storePageLink() { return dialog_links::appStorePageUrl(); }

// The application name stands in when the deployment has no account name set.
std::string accountName() {
  return dialog_links::settingOr(MediaUtil_n::kShareAccountNameSetting, MediaUtil_n::kShareAppName);
}

// A part cut so that the post loses `excess` units: its first (length - excess - 3) units, or
// nothing when that is not positive, followed by "...".
std::string cutPart(const std::string& part, long excess) {
  // The 3 units pay for the dots, so the part ends up shorter by exactly the excess. A part of 50
  // with an excess of 10 keeps 37 and becomes 40 with the dots. A part of 13 units or fewer
  // becomes "..." alone, which may save less than asked.
  const long keep = static_cast<long>(platform::AttributedString::utf16Length(part)) - excess - 3;
  return (keep > 0 ? Util_n::utf16Prefix(part, static_cast<std::size_t>(keep)) : std::string()) + "...";
}

// The fixed words and the account name count towards the post's length, so callers measure the
// result of this function and not the bare phrase.
std::string post(const std::string& phrase) { return "#NowPlaying " + phrase + " on @" + accountName() + "! #LetsPlay"; }

}  // namespace

// The empty tracking string selects the plain link in the other overload.
std::string MediaUtil_n::getGenericShareMessage(const Value& item) { return getGenericShareMessage(item, {}); }

std::string MediaUtil_n::getGenericShareMessage(const Value& item, const std::string& tracking) {
  // The link is built before the type is known; the default case below leaves it out and uses the
  // store page.
  const std::string link =
      tracking.empty() ? MediaUtil_n::getPermaURL(item) : MediaUtil_n::getPermaUrlWithTracking(item, tracking, tracking);
  const int type = MediaUtil_n::mediaType(item);
  const std::string tail = " on VekMelvo!\n\n" + link;
  if (isPlaylistKind(type)) {
    return "Check out " + playlistArticle(item) + " " + playlistNoun(type) + " " + quoted(playlistName(item)) + tail;
  }
  switch (type) {
    case MT::Album: return "Check out " + quoted(albumName(item)) + " by " + AlbumUtil::getBestMeta(item) + tail;
    case MT::Song:
    // Videos share the song wording here, while the post and the e-mail texts give them their
    // generic wording.
    case MT::Video: return "Check out " + quoted(songName(item)) + " from " + songAlbum(item) + tail;
    case MT::Artist: return "Check out " + artistName(item) + tail;
    case MT::Episode: return "Check out " + quoted(episodeName(item)) + " from " + showOfEpisode(item) + tail;
    case MT::Show: return "Check out " + quoted(showName(item)) + " \u2013 " + showSeason(item) + tail;
    case MT::Channel: return "Check out " + channelName(item) + " Channel" + tail;
    case MT::RadioStation: return "Check out " + stationName(item) + " Radio" + tail;
    default: return std::string(kShareAppName) + "\n" + kShareAppTagline + "\n\n" + storePageLink();
  }
}

std::string MediaUtil_n::generateTweet(const Value& item) {
  const int type = MediaUtil_n::mediaType(item);
  // The phrase from its parts, and how a too-long post is cut: one named part, or both.
  std::string first, second;
  // Cleared for an artist, whose phrase has a single name to shorten.
  bool twoParts = true;
  // The wording is kept as a function because it may run twice, first with the full names and then
  // with the cut ones. The unary plus turns each lambda into a plain function pointer, which works
  // because none of them captures anything.
  std::string (*compose)(const std::string&, const std::string&) = nullptr;
  auto fromPhrase = +[](const std::string& a, const std::string& b) { return quoted(a) + " from " + b; };
  if (isPlaylistKind(type)) {
    const std::string article = playlistArticle(item);
    const std::string phrase = article + " " + playlistNoun(type) + " " + quoted(playlistName(item));
    const std::string whole = post(phrase);
    const long length = static_cast<long>(platform::AttributedString::utf16Length(whole));
    if (length <= static_cast<long>(kPostMaxUnits)) return whole;
    // The name is cut before it is quoted, so the closing quotation mark survives.
    return post(article + " playlist " + quoted(cutPart(playlistName(item), length - kPostMaxUnits)));
  }
  switch (type) {
    case MT::Album:
      first = albumName(item), second = AlbumUtil::getBestMeta(item);
      compose = +[](const std::string& a, const std::string& b) { return quoted(a) + " by " + b; };
      break;
    case MT::Channel:
      first = channelName(item), second = channelKind(item);
      compose = +[](const std::string& a, const std::string& b) { return quoted(a) + " \u2013 " + b; };
      break;
    case MT::Artist:
      first = artistName(item), twoParts = false;
      compose = +[](const std::string& a, const std::string&) { return a; };
      break;
    case MT::Show: first = showName(item), second = showSeason(item), compose = fromPhrase; break;
    case MT::Episode: first = episodeName(item), second = showOfEpisode(item), compose = fromPhrase; break;
    case MT::Song: first = songName(item), second = songAlbum(item), compose = fromPhrase; break;
    // This returns at once, so compose is set whenever the code after the switch is reached.
    default: return post("all my music");
  }
  const std::string whole = post(compose(first, second));
  const long length = static_cast<long>(platform::AttributedString::utf16Length(whole));
  if (length <= static_cast<long>(kPostMaxUnits)) return whole;
  const long excess = length - static_cast<long>(kPostMaxUnits);
  // The single name takes the whole excess. With the 8-unit default account name the fixed text is
  // 36 units, so a name of 84 makes a post of 120. The excess is 12, the name keeps 69 units plus
  // the dots, and the post comes to 36 + 72 = 108.
  if (!twoParts) return post(compose(cutPart(first, excess), second));
  const long half = excess / 2;
  // The excess is shared equally, whatever the lengths of the two names: for 20 units over, each
  // name is cut by 10. The connecting words and quotation marks stay whole because the cut names
  // go through the same wording again.
  return post(compose(cutPart(first, half), cutPart(second, half)));
}

std::string MediaUtil_n::generateEmailSubject(const Value& item) {
  const int type = MediaUtil_n::mediaType(item);
  // Each value starts with its own space, since the sentence is joined as "Check out" + part with
  // none between.
  std::string part;
  if (isPlaylistKind(type)) {
    part = " " + playlistArticle(item) + " " + playlistNoun(type) + " " + playlistName(item);
  } else {
    switch (type) {
      case MT::RadioStation: part = " " + stationName(item) + " Radio"; break;
      case MT::Album: part = " " + albumName(item) + " by " + AlbumUtil::getBestMeta(item); break;
      case MT::Artist: part = " " + artistName(item); break;
      case MT::Channel: part = " " + channelName(item) + " Channel"; break;
      case MT::Song: part = " " + songName(item) + " from " + songAlbum(item); break;
      // Shows, episodes and videos end up here too, giving "Check out music on VekMelvo!".
      default: part = " music"; break;
    }
  }
  return "Check out" + part + " on VekMelvo!";
}

std::string MediaUtil_n::generateEmailBody(const Value& item) {
  const int type = MediaUtil_n::mediaType(item);
  std::string subject;
  if (isPlaylistKind(type)) {
    subject = playlistArticle(item) + " " + playlistNoun(type) + " " + playlistName(item);
  } else {
    switch (type) {
      case MT::RadioStation: subject = stationName(item) + " Radio"; break;
      // The body takes the album's artist names, whereas the subject line and the other texts use
      // its best meta text.
      case MT::Album: subject = quoted(albumName(item)) + " by " + AlbumUtil::getArtistNamesForAlbum(item); break;
      case MT::Artist: subject = artistName(item); break;
      case MT::Episode: subject = quoted(episodeName(item)) + " from " + showOfEpisode(item); break;
      case MT::Show: subject = quoted(showName(item)) + " \u2013 " + showSeason(item); break;
      case MT::Channel: subject = quoted(channelName(item)) + " \u2013 " + channelKind(item); break;
      case MT::Song: subject = quoted(songName(item)) + " from " + songAlbum(item); break;
      default:
        return std::string("Check out this app VekMelvo. It's a music service with songs, podcasts and videos in many "
                           "languages. They have everything!") +
               "\n\n" + storePageLink();
    }
  }
  // The link is tagged "email" as both medium and source, which tells visits from an e-mail apart
  // from those of other shares.
  const std::string link = MediaUtil_n::getPermaUrlWithTracking(item, kShareEmailTrack, kShareEmailTrack);
  return "I'm listening to " + subject + " on VekMelvo. Join me!\n\n" + link;
}

}  // namespace melvo

/*
 * Forwards calls made through the abstract ContentPort to the helpers that read content records.
 * Each body is a single call with the arguments passed on unchanged, so missing fields, unknown
 * types and other odd input are settled in the helper and not here. The class adds no state:
 * record questions go to classes or namespace functions, and the two update checks go to shared
 * managers. A change to an answer therefore belongs in the helper, where direct callers get it
 * too.
 */
#include "content/content_ports.h"

#include "content/channel_radio_util.h"
#include "content/media_util.h"
#include "content/module_sections.h"
#include "content/playlist_util.h"
#include "content/show_util.h"
#include "content/song_util.h"
#include "content/video_data.h"
#include "content/video_refreshers.h"

namespace melvo::content {

std::string ContentModelPort::getIdForChannel(const Value& c) { return ChannelUtil::getIdForChannel(c); }
// MediaUtil_n and MediaUtil are distinct scopes: type, title and id questions go to the first, the
// user name readers below to the second.
int ContentModelPort::channelType(const Value& c) { return MediaUtil_n::channelType(c); }
bool ContentModelPort::isChannelFeatured(const Value& c) { return MediaUtil_n::isChannelFeatured(c); }
std::string ContentModelPort::getUserFirstnameFromMediaObject(const Value& u) {
  return MediaUtil::getUserFirstnameFromMediaObject(u);
}
std::string ContentModelPort::getUserLastnameFromMediaObject(const Value& u) {
  return MediaUtil::getUserLastnameFromMediaObject(u);
}
std::string ContentModelPort::getUsernameFromMediaObject(const Value& u) {
  return MediaUtil::getUsernameFromMediaObject(u);
}
std::string ContentModelPort::getMediaTypeDisplayString(int t) { return MediaUtil_n::getMediaTypeDisplayString(t); }
int ContentModelPort::getMediaTypeFromTypeStr(std::string_view s) { return MediaUtil_n::getMediaTypeFromTypeStr(s); }
std::string ContentModelPort::getMediaTypeString(int t) { return MediaUtil_n::getMediaTypeString(t); }
int ContentModelPort::mediaType(const Value& m) { return MediaUtil_n::mediaType(m); }
bool ContentModelPort::hasVideo(const Value& m) { return MediaUtil_n::hasVideo(m); }
std::string ContentModelPort::headerTitleFor(const Value& s) { return MediaUtil_n::headerTitleFor(s); }
std::string ContentModelPort::idFor(const Value& m) { return MediaUtil_n::idFor(m); }
std::string ContentModelPort::titleFor(const Value& m) { return MediaUtil_n::titleFor(m); }
int ContentModelPort::getPlaylistType(const Value& p) { return PlaylistUtil::getPlaylistType(p); }
// The answer is returned by value, so the caller holds its own Value and not a reference into the
// record.
Value ContentModelPort::getDetailsForShow(const Value& s) { return ShowUtil::getDetailsForShow(s); }
std::string ContentModelPort::getIdForSong(const Value& s) { return SongUtil::getIdForSong(s); }
std::string ContentModelPort::getImageStringForSong(const Value& s) { return SongUtil::getImageStringForSong(s); }
std::string ContentModelPort::getSongType(const Value& i) { return SongUtil::getSongType(i); }
bool ContentModelPort::isSongAvailableForPlay(const Value& s) { return SongUtil::isSongAvailableForPlay(s); }
bool ContentModelPort::localPathExistsForSong(const Value& s) { return SongUtil::localPathExistsForSong(s); }
// Nothing is returned: the stamp goes to the one shared manager, so the outcome of the comparison
// stays there.
void ContentModelPort::checkIfShortieUpdated(std::uint64_t stamp) {
  ShortieObjectManager::sharedManager().checkIfShortieUpdated(stamp);
}
void ContentModelPort::checkIfVideoMappingUpdated(std::uint64_t stamp) {
  VideoMappingManager::sharedManager().checkIfVideoMappingUpdated(stamp);
}

}  // namespace melvo::content

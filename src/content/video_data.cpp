/*
 * Answers from a record's more_info whether it has video, whether the player may show it now, and
 * which address or thumbnail belongs to it. The public functions keep no state and leave the
 * record unchanged. The tests reach more_info through testInfo, the address and thumbnail readers
 * through entryInfo, and the getters for one kind of video share one choice of entry, so its
 * address and picture come from the same place.
 */
#include "content/video_data.h"

#include "content/display_context.h"
#include "content/media_util.h"
#include "content/record_reading.h"

namespace melvo::MediaUtil_n {

namespace {

// The more_info of the has- and is- tests (a show reads its show details).
const Value* testInfo(const Value& record) { return content_detail::mediaMoreInfo(record); }
// The more_info of the entry and address readers.
const Value* entryInfo(const Value& record) { return Read::moreInfo(record); }

// The result points into the record, so it is valid only while the record lives unchanged.
const Value* primaryEntry(const Value& record) {
  const Value* videos = Read::list(entryInfo(record), "videos");
  if (videos == nullptr) return nullptr;
  for (const Value& entry : *videos) {
    // Only the presence of is_primary counts, not its value: an entry with is_primary false is
    // still chosen, and the first such entry wins.
    if (entry.is_object() && entry.contains("is_primary")) return &entry;
  }
  // Without a marked entry the first one stands in, whatever its type, so callers must not assume
  // an object. front() needs a non-empty list.
  return &videos->front();
}

const Value* firstClip(const Value& record) {
  const Value* clips = Read::list(entryInfo(record), "third_party_videos");
  return clips != nullptr ? &clips->front() : nullptr;
}

std::optional<std::string> optionalText(const Value* record, const char* key) {
  if (record == nullptr) return std::nullopt;
  const Value* m = Read::member(record, "more_info");
  if (m == nullptr || !m->is_object() || m->empty()) return std::nullopt;
  const Value* v = Read::member(m, key);
  // A number or boolean under the key gives nothing rather than its text, so a caller can tell a
  // missing value from an empty string.
  if (v == nullptr || !v->is_string()) return std::nullopt;
  return v->get<std::string>();
}

}  // namespace

bool hasVideo(const Value& record) { return mediaType(record) == MediaTypes::Video; }

bool isVideoAvailable(const Value& record) {
  if (!Read::isDict(record)) return false;
  return isVideoAvailable(record, mediaType(record));
}

bool isVideoAvailable(const Value& record, int type) {
  if (!Read::isDict(record)) return false;
  // A video item needs no flag, so this comes before more_info is looked at.
  if (type == MediaTypes::Video) return true;
  const Value* info = testInfo(record);
  return Read::flagOfTextOrNumber(Read::member(info, "video_available")) ||
         Read::flagOfTextOrNumber(Read::member(info, "third_party_video_avilable"));
}

bool isVideoAvailableKeyAvailable(const Value& record) {
  const Value* v = Read::member(testInfo(record), "video_available");
  // A stored false or 0 still counts as present. The refresher that fills this key relies on that
  // to tell an answered song from one never asked about.
  return v != nullptr && !v->is_null();
}

bool isVideo(const Value& record) {
  if (!Read::isDict(record)) return false;
  const bool videoItem = hasVideo(record);
  // Switching video off hides looping clips but not video items, while being offline hides both. A
  // song with a shortie passes only with video enabled and online.
  if (!display_context::isVideoEnabled() && !videoItem) return false;
  if (display_context::isInOfflineMode()) return false;
  return hasLoopingVideo(record) || videoItem;
}

std::string getVideoAvailableThumbnail(const Value& record) {
  return Read::textOf(entryInfo(record), "video_thumbnail");
}

Value getPrimaryVideoData(const Value& record) {
  const Value* entry = primaryEntry(record);
  // The fallback to the first entry can yield a non-object, which becomes {} here, so callers get
  // an object in every case.
  return entry != nullptr && entry->is_object() ? *entry : Value::object();
}

std::string getVideoUrl(const Value& record) { return Read::textOf(primaryEntry(record), "media_url"); }

std::string getVideoThumbnail(const Value& record) {
  // A video item tries its own two pictures first. When both are empty it falls through to the
  // primary entry, which other records use directly.
  if (hasVideo(record)) {
    std::string thumbnail = Read::textOf(entryInfo(record), "thumbnail_url");
    if (thumbnail.empty()) thumbnail = Read::textOf(record, "image");
    if (!thumbnail.empty()) return thumbnail;
  }
  return Read::textOf(primaryEntry(record), "image");
}

bool hasThirdPartyVideosData(const Value& record) { return Read::list(testInfo(record), "third_party_videos") != nullptr; }

bool isThirdPartyVideosAvailable(const Value& record) {
  return Read::flagOfTextOrNumber(Read::member(testInfo(record), "third_party_video_available"));
}

Value getThirdPartyVideosData(const Value& record) {
  const Value* clip = firstClip(record);
  return clip != nullptr ? *clip : Value::object();
}

std::string getThirdPartyVideosURL(const Value& record) { return Read::textOf(firstClip(record), "Media_url"); }

std::string getThirdPartyVideosThumbnail(const Value& record) { return Read::textOf(firstClip(record), "image"); }

bool hasShortie(const Value& record) { return Read::dict(testInfo(record), "shortie") != nullptr; }

Value getShortieData(const Value& record) {
  const Value* shortie = Read::dict(entryInfo(record), "shortie");
  return shortie != nullptr ? *shortie : Value::object();
}

std::string getShortieUrl(const Value& record) {
  return Read::textOf(Read::dict(entryInfo(record), "shortie"), "media_url");
}

std::string getShortieThumbnail(const Value& record) {
  return Read::textOf(Read::dict(entryInfo(record), "shortie"), "image");
}

bool hasLoopingVideo(const Value& record) { return content_detail::hasLoopingVideo(record, mediaType(record)); }

std::string getLoopingVideoThumbnail(const Value& record) {
  // The clip list decides the source, not the picture: if the first clip has no image, the
  // shortie's image is not tried.
  return hasThirdPartyVideosData(record) ? getThirdPartyVideosThumbnail(record) : getShortieThumbnail(record);
}

std::optional<std::string> videoThumbnailFor(const Value* record) { return optionalText(record, "video_thumbnail"); }
std::optional<std::string> videoURLFor(const Value* record) { return optionalText(record, "video_url"); }

}  // namespace melvo::MediaUtil_n

namespace melvo::content_detail {

// Takes the type from the caller, so that it is not worked out again. One kind of looping picture
// is enough.
bool hasLoopingVideo(const Value& record, int mediaType) {
  const Value* info = mediaMoreInfo(record, mediaType);
  return Read::dict(info, "shortie") != nullptr || Read::list(info, "third_party_videos") != nullptr;
}

}  // namespace melvo::content_detail

#include "analytics/tracking_dict.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iterator>
#include <optional>
#include <string_view>
#include <vector>

#include "analytics/analytics_ports.h"
#include "analytics/event_entry.h"
#include "analytics/screen_names.h"
#include "analytics/tracking_sanity.h"
#include "foundation/content_port.h"
#include "platform/runtime/log.h"
#include "foundation/text_helpers.h"
#include "foundation/value_guards.h"
#include "platform/text/locale.h"

namespace melvo::Util_n {

namespace k = tracking_keys;

namespace {

enum class Target { Top, Mid };

const char* keyOf(Target t) { return t == Target::Top ? k::kTopSrc : k::kMidSrc; }

Value copyOrNew(const Value* dict) { return isNonEmptyDictionary(dict) ? *dict : Value::object(); }

// copyOrNew without the member `except` (none: all of them). A source about to be replaced is
// not copied first: a screen's stored source is built over itself, and its old one names an item
// (a megabyte's title at worst).
Value copyExcept(const Value* dict, const char* except) {
  if (except == nullptr) return copyOrNew(dict);
  Value copy = Value::object();
  if (!isNonEmptyDictionary(dict)) return copy;
  for (const auto& [key, value] : dict->items()) {
    if (key != except) copy[key] = value;
  }
  return copy;
}

std::string trackingLower(std::string_view text) { return platform::lowercase(text, platform::kPosixLocale); }

std::string replaceSpaces(std::string text) {
  for (char& c : text) {
    if (c == ' ') c = '_';
  }
  return text;
}

std::string twoPart(long long a, long long b) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%lld.%lld", a, b);
  return buf;
}

// The item's position in its section, as events carry it.
std::optional<std::string> entityPosition(const Value* entity, const Value* section) {
  if (!isNonEmptyDictionary(entity)) return std::nullopt;
  const Value* pos = get(*entity, k::kEntityPos);
  if (pos && !pos->is_null()) {
    const long long p = intFrom(pos);
    switch (analytics_ports::typeFor(section)) {
      case 1100:
      case 1110:
      case 2100:
      case 3100:
      case 3110:  // the double-row scrollers: row.column
        return twoPart(p % 2 + 1, p / 2 + 1);
      case 4000:  // the multiple-items scroller: three rows
        return twoPart(p % 3 + 1, p / 3 + 1);
      default:
        return std::to_string(p + 1);
    }
  }
  if (foundation_detail::flagFrom(get(*entity, k::kIsFeatured))) return std::string(k::kFeatured);
  return std::nullopt;
}

bool isArtistOrChannelPage(const TrackedScreen* parent) {
  return parent && (parent->screenKind() == ScreenKind::Artist || parent->screenKind() == ScreenKind::Channel);
}

// The source of a section and an item on the screen of that name.
Value trackedSourceOf(const Value* section, const Value* entity, const std::string& screenName) {
  // The section's part, the item's written over it (the item's keys win); both parts are made
  // here, so their values move.
  Value source = fillSectionInfo(section);
  Value itemPart = fillEntityInfo(entity);
  if (auto pos = entityPosition(entity, section)) itemPart[k::kEntityPos] = *pos;
  for (auto it = itemPart.begin(); it != itemPart.end(); ++it) source[it.key()] = std::move(it.value());
  if (!screenName.empty()) source[k::kScreenName] = screenName;
  return source;
}

// The top and middle sources.
Value buildSource(Target target, const Value* dict, const Value* section, const Value* entity,
                  const TrackedScreen* parent) {
  Value result;
  try {
    Value source = trackedSourceOf(section, entity, getScreenName(parent));
    result = copyExcept(dict, source.empty() ? nullptr : keyOf(target));
    if (!source.empty()) result[keyOf(target)] = std::move(source);
    if (isArtistOrChannelPage(parent)) {
      const std::string pageId = content_port::idFor(parent->mediaDetails());
      Value& slot = result[keyOf(target)];
      if (!isNonEmptyDictionary(slot)) slot = Value::object();
      slot[k::kScreenPageId] = pageId;
    }
  } catch (const std::exception& e) {
    // The result built so far (the dictionary as it came when no source was built).
    if (result.is_null()) result = copyOrNew(dict);
    platform::logDebug("analytics.tracking_dict", std::string("tracking dictionary cut short: ") + e.what());
  }
  return result;
}

}  // namespace

Value appendTopSourceToDict(const Value* dict, const Value* section, const Value* entity, const TrackedScreen* parent) {
  return buildSource(Target::Top, dict, section, entity, parent);
}

Value appendMidSourceToDict(const Value* dict, const Value* section, const Value* entity, const TrackedScreen* parent) {
  return buildSource(Target::Mid, dict, section, entity, parent);
}

Value appendBottomSourceToDict(const Value* dict, const Value* section, const Value* entity,
                               const TrackedScreen* parent, std::string_view screen) {
  return appendBottomSourceToDict(dict, section, entity, bottomSourceScreen(parent, screen));
}

BottomSourceScreen bottomSourceScreen(const TrackedScreen* parent, std::string_view screen) {
  BottomSourceScreen taken;
  try {
    taken.name = !screen.empty() ? std::string(screen) : getScreenName(parent);
    if (parent && parent->isDetailPage()) {
      taken.isDetailPage = true;
      taken.pageId = content_port::idFor(parent->mediaDetails());
    }
  } catch (const std::exception& e) {
    platform::logDebug("analytics.tracking_dict", std::string("screen of a bottom source cut short: ") + e.what());
  }
  return taken;
}

Value appendBottomSourceToDict(const Value* dict, const Value* section, const Value* entity,
                               const BottomSourceScreen& screen) {
  Value result;
  try {
    Value source = trackedSourceOf(section, entity, screen.name);
    if (screen.isDetailPage) source[k::kScreenPageId] = screen.pageId;
    result = copyExcept(dict, source.empty() ? nullptr : k::kBotSrc);
    if (!source.empty()) result[k::kBotSrc] = std::move(source);
  } catch (const std::exception& e) {
    // The result built so far (the dictionary as it came when no source was built).
    if (result.is_null()) result = copyOrNew(dict);
    platform::logDebug("analytics.tracking_dict", std::string("tracking dictionary cut short: ") + e.what());
  }
  return result;
}

Value fillSectionInfo(const Value* section) {
  Value out = Value::object();
  if (!isNonEmptyDictionary(section)) return out;
  std::string type = analytics_ports::getSectionTypeStringFromEnum(analytics_ports::typeFor(section));
  if (!type.empty()) out[k::kSecType] = type;
  std::string title = content_port::headerTitleFor(section);
  if (!title.empty()) out[k::kSecTitle] = title;
  const Value* pos = get(*section, k::kSecPos);
  if (pos && !pos->is_null()) {
    long long p = intFrom(pos);
    if (p >= 0) out[k::kSecPos] = std::to_string(p + 1);
  }
  if (const Value* id = get(*section, k::kSecId); isNonEmptyString(id)) out[k::kSecId] = *id;
  if (const Value* name = get(*section, k::kSecName); isNonEmptyString(name)) out[k::kSecName] = *name;
  return out;
}

namespace {

// What an item tells of itself in a source: its type for tracking, its title and its id (each
// "" when it has none). `knownId`, when given, is the id already read of the same item.
struct EntityInfo {
  std::string type, name, id;
};

EntityInfo entityInfoOf(const Value* entity, const std::string* knownId = nullptr) {
  EntityInfo info;
  info.type = getmediaTypeForTracking(entity);
  if (info.type.empty()) info.type = Util::checkAndReturnString(get(*entity, k::kEntityType));
  info.name = content_port::titleFor(entity);
  info.id = knownId != nullptr ? *knownId : content_port::idFor(entity);
  if (info.id.empty()) info.id = Util::checkAndReturnString(get(*entity, k::kEntityId));
  return info;
}

}  // namespace

Value fillEntityInfo(const Value* entity) {
  Value out = Value::object();
  if (!isNonEmptyDictionary(entity)) return out;
  EntityInfo info = entityInfoOf(entity);
  if (!info.type.empty()) out[k::kEntityType] = std::move(info.type);
  if (!info.name.empty()) out[k::kEntityName] = std::move(info.name);
  if (!info.id.empty()) out[k::kEntityId] = std::move(info.id);
  return out;
}

std::string getmediaTypeForTracking(const Value* entity) {
  if (!isNonEmptyDictionary(entity)) return "";
  int type = content_port::getMediaTypeFromTypeStr(Util::checkAndReturnString(get(*entity, "type")));
  if (type == 0) {
    Value show = content_port::getDetailsForShow(entity);
    if (isNonEmptyDictionary(show) && Util::checkAndReturnString(get(show, "type")) == "show") type = 41;
  }
  if (type == 20 && content_port::getPlaylistType(entity) == 1) type = 22;
  switch (type) {
    case 10:
      return "song";
    case 11:
      return "album";
    case 20:
    case 21:
      return "playlist";
    case 22:
      return "mix";
    case 30:
      return "artist";
    case 31:
      return "user";
    case 40:
      return "episode";
    case 41:
      return "show";
    case 50:
      return "channel";
    case 60:
      return "radio";
    case 70:
      return "video";
    default:
      return "";
  }
}

Value appendBrandBarToTopSrc(const Value* dict) {
  if (!isNonEmptyDictionary(dict)) return Value::object();
  Value result = *dict;
  Value top = copyOrNew(get(*dict, k::kTopSrc));
  top[k::kIsBrandChannel] = true;
  result[k::kTopSrc] = std::move(top);
  return result;
}

bool isBrandChannelContent(const Value* dict) {
  if (!isNonEmptyDictionary(dict)) return false;
  const Value* top = get(*dict, k::kTopSrc);
  return isNonEmptyDictionary(top) && foundation_detail::flagFrom(get(*top, k::kIsBrandChannel));
}

Value appendIdToTopSource(const Value* dict, const Value* entity) {
  if (!isNonEmptyDictionary(entity)) return Value::object();
  const std::string id = content_port::idFor(entity);
  Value result = copyOrNew(dict);
  if (id.empty()) return result;
  Value top = isNonEmptyDictionary(dict) ? copyOrNew(get(*dict, k::kTopSrc)) : Value::object();
  top[k::kScreenPageId] = id;
  result[k::kTopSrc] = std::move(top);
  return result;
}

void addTrackingKeysTo(Value& record, const Value* trackingDict) {
  if (!isNonEmptyDictionary(record)) record = Value::object();
  if (!isNonEmptyDictionary(trackingDict)) return;
  for (const char* key : {k::kBotSrc, k::kTopSrc, k::kMidSrc}) {
    const Value* source = get(*trackingDict, key);
    if (isNonEmptyDictionary(source)) record[key] = *source;
  }
}

Value appendTrackingKeysToOject(const Value* record, const Value* trackingDict) {
  Value result = copyOrNew(record);
  addTrackingKeysTo(result, trackingDict);
  return result;
}

Value prepareSongs(const Value* songs, const Value* trackingDict) {
  if (!isNonEmptyArray(songs)) return Value::array();
  if (!isNonEmptyDictionary(trackingDict)) return *songs;
  Value out = Value::array();
  for (const Value& song : *songs) {
    if (content_port::idFor(song).empty()) continue;
    out.push_back(appendTrackingKeysToOject(&song, trackingDict));
  }
  return out;
}

std::string createOptionId(std::string_view label) {
  if (label.empty()) return "";
  return replaceSpaces(trackingLower(Util_n::trimWhitespace(label, true)));
}

std::string createOptionId(const Value* label) {
  if (!isNonEmptyString(label)) return "";
  return createOptionId(std::string_view(label->get_ref<const std::string&>()));
}

std::string getEntityIDFromEntityName(const Value* name) {
  if (!isNonEmptyString(name)) return "";
  return replaceSpaces(trackingLower(name->get_ref<const std::string&>()));
}

namespace {

// Appends the text as JSON writes it. Printable ASCII without a quote or a backslash goes as it
// is; any other text is written by the JSON writer itself, so its escapes and its refusal of
// text that is not UTF-8 (false) are the writer's own.
bool appendJsonText(std::string& out, std::string_view text) {
  const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
    return c >= 0x20 && c < 0x7f && c != '"' && c != '\\';
  });
  if (plain) {
    out += '"';
    out += text;
    out += '"';
    return true;
  }
  const std::string written = Util::convertDictToString(Value(text));
  out += written;
  return !written.empty();
}

}  // namespace

namespace {

// The keys a source keeps, in the order JSON writes an object's keys (sorted).
const std::vector<const char*>& allowedSourceKeysInOrder() {
  static const std::vector<const char*> keys = [] {
    std::vector<const char*> sorted(std::begin(k::kAllowedSourceKeys), std::end(k::kAllowedSourceKeys));
    std::sort(sorted.begin(), sorted.end(), [](const char* a, const char* b) { return std::string_view(a) < b; });
    return sorted;
  }();
  return keys;
}

// About the length of `value` written as JSON (texts without escapes): the writers below take
// room for their whole text at once, so a megabyte's title is not copied again as it grows.
std::size_t jsonLengthHint(const Value& value) {
  switch (value.type()) {
    case Value::value_t::string:
      return value.get_ref<const std::string&>().size() + 2;
    case Value::value_t::object: {
      std::size_t length = 2;
      for (const auto& [key, member] : value.get_ref<const Value::object_t&>()) {
        length += key.size() + 4 + jsonLengthHint(member);
      }
      return length;
    }
    case Value::value_t::array: {
      std::size_t length = 2;
      for (const Value& member : value) length += 1 + jsonLengthHint(member);
      return length;
    }
    default:
      return 24;
  }
}

// Appends the value as JSON writes it: a text through appendJsonText (not copied first), any
// other value by the writer.
bool appendJsonValue(std::string& out, const Value& value) {
  if (value.is_string()) return appendJsonText(out, value.get_ref<const std::string&>());
  const std::string written = Util::convertDictToString(&value);
  out += written;
  return !written.empty();
}

}  // namespace

std::optional<std::string> trackingDetail(const Value* trackingDict) {
  if (!isNonEmptyDictionary(trackingDict)) return std::nullopt;
  // The carrier analytics hook would take the dictionary with its marker here; it records
  // nothing in this system. A dictionary that cannot be written as JSON gives no detail,
  // with or without the marker: the rest is written once, and the marker (a flag) on its own.
  // The rest is what the sanity pass keeps (each source cut to its allowed keys, the marker left
  // out), written member by member as the JSON writer writes the dictionary so cut (keys in
  // order, compact), straight from the dictionary: its texts (an item's title of a megabyte in
  // each source) are not copied into a cut dictionary first. A page sends it on every opening.
  bool writable = true;
  std::size_t length = 2;
  for (const auto& [name, value] : trackingDict->get_ref<const Value::object_t&>()) {
    if (name == k::kVekEvent) continue;
    length += name.size() + 4;
    if ((name == k::kTopSrc || name == k::kMidSrc || name == k::kBotSrc) && isNonEmptyDictionary(&value)) {
      length += 2;
      for (const char* allowed : allowedSourceKeysInOrder()) {
        if (const Value* at = get(value, allowed)) length += std::strlen(allowed) + 4 + jsonLengthHint(*at);
      }
    } else {
      length += jsonLengthHint(value);
    }
  }
  std::string text;
  text.reserve(length);
  text += '{';
  bool open = false;
  const auto key = [&](std::string_view name) {
    if (open) text += ',';
    open = true;
    writable = appendJsonText(text, name) && writable;
    text += ':';
  };
  for (const auto& [name, value] : trackingDict->get_ref<const Value::object_t&>()) {
    if (!writable) break;  // the writer stops at the first text it refuses
    if (name == k::kVekEvent) {
      writable = !Util::convertDictToString(&value).empty();
      continue;
    }
    key(name);
    if ((name == k::kTopSrc || name == k::kMidSrc || name == k::kBotSrc) && isNonEmptyDictionary(&value)) {
      text += '{';
      bool first = true;
      for (const char* allowed : allowedSourceKeysInOrder()) {
        const Value* at = get(value, allowed);
        if (at == nullptr) continue;
        if (!first) text += ',';
        first = false;
        writable = appendJsonText(text, allowed) && writable;
        text += ':';
        writable = appendJsonValue(text, *at) && writable;
      }
      text += '}';
    } else {
      writable = appendJsonValue(text, value) && writable;
    }
  }
  text += '}';
  if (!writable) return std::nullopt;
  return text;
}


std::optional<std::string> entityViewDetail(const Value* entity, const TrackedScreen* parent) {
  // The dictionary's one source, bot_src: the members of fillEntityInfo, the screen's name and,
  // on a detail page, its id. Its keys go in the order JSON writes an object's keys (sorted), and
  // all are among the sanity pass's allowed keys; the marker is written as "true", always.
  const BottomSourceScreen screen = bottomSourceScreen(parent);
  EntityInfo info;
  bool sourced = true;
  try {
    if (isNonEmptyDictionary(entity)) {
      // A page's own record is the item: its id is the page id just read.
      const bool pageItem = screen.isDetailPage && entity == &parent->mediaDetails();
      info = entityInfoOf(entity, pageItem ? &screen.pageId : nullptr);
    }
  } catch (const std::exception& e) {
    // As the dictionary builder: a source cut short is no source.
    platform::logDebug("analytics.tracking_dict", std::string("tracking dictionary cut short: ") + e.what());
    sourced = false;
  }
  std::string text;
  text.reserve(160 + info.id.size() + info.name.size() + info.type.size() + screen.name.size() + screen.pageId.size());
  text += '{';
  bool open = false;
  bool writable = true;
  const auto member = [&](std::string_view key, std::string_view value) {
    if (!writable) return;  // the writer stops at the first text it refuses
    text += open ? "," : "\"bot_src\":{";
    open = true;
    text += '"';
    text += key;
    text += "\":";
    writable = appendJsonText(text, value) && writable;
  };
  if (sourced) {
    if (!info.id.empty()) member(k::kEntityId, info.id);
    if (!info.name.empty()) member(k::kEntityName, info.name);
    if (!info.type.empty()) member(k::kEntityType, info.type);
    if (!screen.name.empty()) member(k::kScreenName, screen.name);
    if (screen.isDetailPage) member(k::kScreenPageId, screen.pageId);
  }
  if (open) text += '}';
  text += '}';
  if (!writable) return std::nullopt;
  return text;
}

void trackEntityView(const std::string& event, const Value* entity, const TrackedScreen* parent) {
  if (event.empty()) return;
  Util::trackPageView(event, entityViewDetail(entity, parent));
}

void trackPageViewWithDetail(const std::string& event, const std::optional<std::string>& detail) {
  if (event.empty()) return;
  Util::trackPageView(event, detail);
}

void trackPageView(const std::string& event, const Value* trackingDict) {
  if (event.empty()) return;
  Util::trackPageView(event, trackingDetail(trackingDict));
}

}  // namespace melvo::Util_n

/*
 * Writes what is being streamed into the bottom source of a tracking dictionary, beside the keys
 * of the item acted on, and can read it back or strip it again. For an item, the texts are first
 * read into a StreamingTexts and then written key by key, with empty ones skipped; a station's
 * fields go in directly. Functions taking a const dictionary return a changed copy, while
 * appendStreamingInfo and writeStreamingInfo change their argument in place. The rest cuts sources
 * to the allowed keys and turns event parameters into VEK analytics parameters, adding device, app
 * and configuration values.
 */
#include "analytics/tracking_sanity.h"

#include <exception>

#include "analytics/analytics_ports.h"
#include "analytics/tracking_dict.h"
#include "foundation/content_port.h"
#include "foundation/value_guards.h"
#include "platform/device/device_info.h"
#include "platform/runtime/world.h"
#include "platform/storage/configuration.h"
#include "service/app_data.h"
#include "service/device_identifier.h"

namespace melvo::Util_n {

namespace k = tracking_keys;

namespace {

Value copyOrNew(const Value* dict) { return isNonEmptyDictionary(dict) ? *dict : Value::object(); }

// An empty text leaves the source untouched, so a value already under the key stays.
void setIfText(Value& source, const char* key, const std::string& text) {
  if (!text.empty()) source[key] = text;
}

void setIfText(Value& source, const char* key, const Value* value) {
  if (isNonEmptyString(value)) source[key] = *value;
}

}  // namespace

// Since the copy is made first, an item lying inside the caller's dictionary stays valid while the
// result is changed.
Value appendStreamingInfoToDict(const Value* dict, const Value* item) {
  Value result = copyOrNew(dict);
  appendStreamingInfo(result, item);
  return result;
}

void appendStreamingInfo(Value& dict, const Value* item) {
  // The texts are read before anything is written (the item may lie inside the dictionary): an
  // item that cannot be read leaves the dictionary as it was.
  StreamingTexts texts;
  bool readable = isNonEmptyDictionary(item);
  if (readable) {
    try {
      texts = streamingTextsForItem(item);
    } catch (const std::exception&) {
      readable = false;
    }
  }
  // Runs for an unreadable item too, so the caller ends up with an object in either case.
  if (!isNonEmptyDictionary(&dict)) dict = Value::object();
  if (!readable) return;
  // The lookup adds a null member when there is no bottom source, and the next line makes it an
  // object. An item with no texts thus still leaves an empty bot_src.
  Value& bot = dict[k::kBotSrc];
  if (!isNonEmptyDictionary(&bot)) bot = Value::object();
  const auto set = [&bot](const char* key, std::string& text) {
    if (!text.empty()) bot[key] = std::move(text);
  };
  set(k::kStreamEntityType, texts.type);
  set(k::kStreamEntityName, texts.name);
  set(k::kStreamEntityId, texts.id);
}

Value appendStreaminginfoToDict(const Value* dict, const Value* station) {
  Value result = copyOrNew(dict);
  if (!isNonEmptyDictionary(station)) return result;
  // The bottom source is copied out, extended and put back whole, so its other keys survive and a
  // missing or non-object one is replaced.
  Value bot = copyOrNew(get(result, k::kBotSrc));
  setIfText(bot, k::kStreamEntityId, get(*station, "stationId"));
  setIfText(bot, k::kStreamEntityName, get(*station, "stationName"));
  setIfText(bot, k::kStreamEntityType, get(*station, "stationType"));
  result[k::kBotSrc] = std::move(bot);
  return result;
}

// The braces fill by position, so the order type, name, id must match the struct. The type is the
// tracking word: an item of type 20 whose playlist type is 1 gives "mix".
StreamingTexts streamingTextsForItem(const Value* item) {
  if (!isNonEmptyDictionary(item)) return {};
  return {getmediaTypeForTracking(item), content_port::titleFor(item), content_port::idFor(item)};
}

void writeStreamingInfo(Value& source, const std::string& type, const std::string& name, const std::string& id) {
  setIfText(source, k::kStreamEntityType, type);
  setIfText(source, k::kStreamEntityName, name);
  setIfText(source, k::kStreamEntityId, id);
}

// Moves the texts instead of copying them, which spares a long title; the caller must not rely on
// their contents afterwards.
void writeStreamingInfo(Value& source, StreamingTexts&& texts) {
  if (!texts.type.empty()) source[k::kStreamEntityType] = std::move(texts.type);
  if (!texts.name.empty()) source[k::kStreamEntityName] = std::move(texts.name);
  if (!texts.id.empty()) source[k::kStreamEntityId] = std::move(texts.id);
}

Value streamingInfoFrom(const StreamingTexts& texts) {
  Value out = Value::object();
  writeStreamingInfo(out, texts.type, texts.name, texts.id);
  return out;
}

Value createStreamingInfoForItem(const Value* item) { return streamingInfoFrom(streamingTextsForItem(item)); }

// Only non-empty strings are carried over, so a position stored as a number is left out.
Value extractStreamingDictFromBottomSrc(const Value* dict) {
  Value out = Value::object();
  if (!isNonEmptyDictionary(dict)) return out;
  const Value* bot = get(*dict, k::kBotSrc);
  if (!isNonEmptyDictionary(bot)) return out;
  for (const char* key : {k::kStreamEntityType, k::kStreamEntityName, k::kStreamEntityId, k::kStreamEntityPos}) {
    setIfText(out, key, get(*bot, key));
  }
  return out;
}

// Erasing an absent key does nothing. A bottom source holding only streaming keys stays as an
// empty object.
Value removeStreamingInfoFromBottomSrc(const Value* dict) {
  if (!isNonEmptyDictionary(dict)) return Value::object();
  Value result = *dict;
  const Value* bot = get(*dict, k::kBotSrc);
  if (isNonEmptyDictionary(bot)) {
    Value cleaned = *bot;
    for (const char* key : {k::kStreamEntityType, k::kStreamEntityId, k::kStreamEntityName, k::kStreamEntityPos}) {
      cleaned.erase(key);
    }
    result[k::kBotSrc] = std::move(cleaned);
  }
  return result;
}

// Members other than the three sources pass through, the VEK marker included. trackingDetail makes
// the same cut while writing its text, so a change to the rule here must be made there too.
Value runSanityOnTrackingParams(const Value* dict) {
  if (!isNonEmptyDictionary(dict)) return Value::object();
  Value result = *dict;
  for (const char* sourceKey : {k::kTopSrc, k::kMidSrc, k::kBotSrc}) {
    const Value* source = get(*dict, sourceKey);
    if (!isNonEmptyDictionary(source)) continue;
    Value kept = Value::object();
    for (const char* key : k::kAllowedSourceKeys) {
      if (const Value* v = get(*source, key)) kept[key] = *v;
    }
    result[sourceKey] = std::move(kept);
  }
  return result;
}

bool runSanityOnVekTuneParams(const Value* vekTune) {
  return isNonEmptyDictionary(vekTune) && isNonEmptyString(get(*vekTune, "vcode"));
}

bool isVEKMarkerPresent(const Value* dict) {
  return isNonEmptyDictionary(dict) && foundation_detail::flagFrom(get(*dict, k::kVekEvent));
}

// Order matters: the parameters are copied first, the device and app values then overwrite members
// of the same name, and the last loop removes its keys from the finished result. Empty parameters
// return early, before any device or app value is read.
Value modifyParamsForVEKAnalytics(const Value* params) {
  Value out = Value::object();
  if (!isNonEmptyDictionary(params)) return out;
  for (auto it = params->begin(); it != params->end(); ++it) {
    const std::string& key = it.key();
    if (key == k::kTopSrc || key == k::kMidSrc || key == "songid" || key == k::kVekEvent) continue;
    out[key] = it.value();
  }
  // Replaces the full copy made by the loop above with one lacking the item, section and page ids.
  if (const Value* bot = get(*params, k::kBotSrc); isNonEmptyDictionary(bot)) {
    Value copy = *bot;
    for (const char* key : {k::kEntityId, k::kSecId, k::kScreenPageId}) copy.erase(key);
    out[k::kBotSrc] = std::move(copy);
  }
  platform::World& world = platform::World::current();
  out["device_id"] = DeviceIDManager::getSingleton().getIdentifierToken();
  out["ctx"] = world.service<platform::DeviceInfo>().systemName();
  out["vek_id"] = analytics_ports::getVEKID();
  out["vek_analytics_v"] = kVekAnalyticsVersion;
  out["app_v"] = AppData::getAppVersion();
  out["app_key"] = platform::Configuration::current().string(kVekAnalyticsAppKeySetting);
  for (const char* key : {"darkMode", "autoDarkMode", "cat_id", "consumption_duration", "initial_duration",
                          "slot_seq_num", "streaming_quality"}) {
    out.erase(key);
  }
  return out;
}

}  // namespace melvo::Util_n

/*
 * Chooses the streaming bitrate in kbps and gives it a display name. A bitrate picked by the user
 * counts only while automatic choice is stored as off; otherwise the network type and the launch
 * configuration decide. Two conversions between MP3 and AAC rates, a fixed cache quality and two
 * stored on/off flags complete it. The choices live in the user defaults and are read again on
 * each call.
 */
#include <climits>
#include <string>

#include "foundation/value_guards.h"
#include "platform/storage/user_defaults.h"
#include "service/app_data_state.h"
#include "service/data_manager.h"
#include "service/user_data.h"

namespace melvo {

namespace {

constexpr const char* kStreamConfigKey = "stream_config";
constexpr const char* kBitrateKey = "bitrate";
constexpr const char* kAvailableBitratesKey = "available_bitrates";
constexpr const char* kBitratesMapKey = "bitrates_map";
constexpr const char* kBitrateNameKey = "name";
constexpr const char* kAutoRateName = "Auto";
constexpr const char* kStreamEnabled = "enabled";
constexpr const char* kStreamDisabled = "disabled";
constexpr int kCacheQualityKbps = 160;
constexpr const char* kCacheQualityName = "Normal";

platform::UserDefaults& bitrateDefaults() { return platform::UserDefaults::standard(); }

// Narrowing without the limits could turn a large number into a negative or small one;
// 5,000,000,000 becomes INT_MAX instead.
int clampedBitrate(std::int64_t kbps) {
  if (kbps > INT_MAX) return INT_MAX;
  if (kbps < INT_MIN) return INT_MIN;
  return static_cast<int>(kbps);
}

// The integer value of a number or of a decimal text (the launch data sends both); `fallback`
// for anything else and for a value that is no usable bitrate (0 or negative): a stream is
// never asked for at 0 kbps.
int bitrateValue(const Value* value, int fallback) {
  if (value == nullptr || !(value->is_number() || value->is_string())) return fallback;
  const int kbps = clampedBitrate(Util_n::intFrom(value));
  return kbps > 0 ? kbps : fallback;
}

const Value* streamConfig() { return Util::get(DataManager::sharedManager().globalConfig(), kStreamConfigKey); }

}  // namespace

int UserData::getUserSelectedBitrate() {
  // getAutoBitrate has to run first because it may remove the stored bitrate that the second test
  // looks for.
  if (!getAutoBitrate() && bitrateDefaults().exists(kUserSelectedBitrateKey)) {
    // A stored text without digits reads 0: choose automatically rather than ask for 0 kbps.
    const int chosen = clampedBitrate(bitrateDefaults().integer(kUserSelectedBitrateKey));
    if (chosen > 0) return chosen;
  }
  return defaultNetworkBitrate();
}

bool UserData::getAutoBitrate() {
  if (bitrateDefaults().exists(kAutoNetworkBitrateKey)) return bitrateDefaults().boolean(kAutoNetworkBitrateKey);
  // Without a stored automatic flag a leftover bitrate is deleted and automatic choice applies, so
  // this getter can change the defaults.
  if (bitrateDefaults().exists(kUserSelectedBitrateKey)) bitrateDefaults().remove(kUserSelectedBitrateKey);
  return true;
}

int UserData::defaultNetworkBitrate() {
  constexpr int kOffCellular = 96;
  // Off the cellular network the configuration is not consulted. On it, an entry such as "3g":
  // "64" gives 64, a missing entry gives 12 for 2G and CDMA or 48 for 3G and LTE, and an unlisted
  // type gives 96.
  if (AppDataState::getNetworkStatus() != ReachableViaWWAN) return kOffCellular;
  const Value* bitrates = Util::get(streamConfig(), kBitrateKey);
  const std::string type = AppDataState::getCurrentNetworkType();
  if (type == "2G" || type == "CDMA") return bitrateValue(Util::get(bitrates, "2g"), 12);
  if (type == "3G") return bitrateValue(Util::get(bitrates, "3g"), 48);
  if (type == "LTE") return bitrateValue(Util::get(bitrates, "4g"), 48);
  return kOffCellular;
}

std::string UserData::getUserStreamingRateString() {
  if (getAutoBitrate()) return kAutoRateName;
  const int rate = getUserSelectedBitrate();
  const Value* config = streamConfig();
  const Value* available = Util::get(config, kAvailableBitratesKey);
  if (available == nullptr || !available->is_array()) return std::string();
  for (const Value& entry : *available) {
    const auto key = bitrateMapKey(entry);
    if (!key) continue;
    // Entries are matched by number but named by their text: for rate 96 the entry "96" matches,
    // and its name is read from bitrates_map under "96". The first match ends the search, even
    // when it has no name and the result is empty.
    if (clampedBitrate(Util_n::intFrom(entry)) != rate) continue;
    const Value* name = Util::get(Util::get(Util::get(config, kBitratesMapKey), *key), kBitrateNameKey);
    return name != nullptr && name->is_string() ? name->get<std::string>() : std::string();
  }
  return std::string();
}

std::optional<std::string> UserData::bitrateMapKey(const Value& entry) {
  // Entries are decimal texts; the launch data may send them as numbers, read alike.
  if (entry.is_string()) return entry.get<std::string>();
  // The integer 96 becomes the key "96". A fractional number such as 96.0 gives no key, and the
  // caller skips it.
  if (entry.is_number_integer()) return entry.dump();
  return std::nullopt;
}

int UserData::mappedAudioQualityFromMP3ToAAC(int kbps) {
  switch (kbps) {
    case 16: return 12;
    case 128: return 96;
    case 320: return 320;
    // Any rate not listed above, 64 for example, falls to 48.
    default: return 48;
  }
}

int UserData::getUserCacheQuality() { return kCacheQualityKbps; }

std::string UserData::getUserCacheQualityString() { return kCacheQualityName; }

void UserData::shouldStreamToFacebook(bool enabled) {
  bitrateDefaults().set(kStreamToFacebookKey, enabled ? kStreamEnabled : kStreamDisabled);
}

bool UserData::isStreamToFacebookEnabled() {
  const auto stored = bitrateDefaults().get(kStreamToFacebookKey);
  // Streaming counts as enabled until something is stored. After that an empty text or "enabled"
  // means on; another text or a value of another type means off.
  if (!stored || stored->is_null()) return true;
  if (!stored->is_string()) return false;
  const std::string& text = stored->get_ref<const std::string&>();
  return text.empty() || text == kStreamEnabled;
}

void UserData::languagesSetter(bool viewed) { bitrateDefaults().set(kViewedLanguageSelectorKey, viewed); }

bool UserData::languagesSet() {
  const auto stored = bitrateDefaults().get(kViewedLanguageSelectorKey);
  return stored && !stored->is_null() && bitrateDefaults().boolean(kViewedLanguageSelectorKey);
}

int UserData::mappedAudioQualityFromAACToMP3(int kbps) {
  switch (kbps) {
    case 12: return 16;
    case 96:
    // 160 has no counterpart in the opposite mapping: it becomes 128, which maps back to 96. The
    // default pair does agree, since 48 gives 64 and 64 gives 48.
    case 160: return 128;
    case 320: return 320;
    default: return 64;
  }
}

void UserData::setUserSelectedBitrate(int kbps) {
  // Stored as decimal text. It takes effect only if kAutoNetworkBitrateKey is stored as false;
  // with no such key, the next getAutoBitrate removes it.
  bitrateDefaults().set(kUserSelectedBitrateKey, std::to_string(kbps));
}

}  // namespace melvo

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

platform::UserDefaults& bitrateDefaults() { return platform::UserDefaults::standard(); }

// A number, or a text holding a decimal number; `fallback` otherwise.
int bitrateValue(const Value* value, int fallback) {
  if (value == nullptr) return fallback;
  if (value->is_number()) return value->get<int>();
  if (value->is_string()) {
    try {
      return std::stoi(value->get_ref<const std::string&>());
    } catch (const std::exception&) {
      return fallback;
    }
  }
  return fallback;
}

}  // namespace

int UserData::getUserSelectedBitrate() {
  if (!getAutoBitrate() && bitrateDefaults().exists(kUserSelectedBitrateKey)) {
    return static_cast<int>(bitrateDefaults().integer(kUserSelectedBitrateKey));
  }
  return defaultNetworkBitrate();
}

bool UserData::getAutoBitrate() {
  if (bitrateDefaults().exists(kAutoNetworkBitrateKey)) return bitrateDefaults().boolean(kAutoNetworkBitrateKey);
  if (bitrateDefaults().exists(kUserSelectedBitrateKey)) bitrateDefaults().remove(kUserSelectedBitrateKey);
  return true;
}

int UserData::defaultNetworkBitrate() {
  constexpr int kOffCellular = 96;
  if (AppDataState::getNetworkStatus() != ReachableViaWWAN) return kOffCellular;
  const Value* streamConfig = Util::get(DataManager::sharedManager().globalConfig(), kStreamConfigKey);
  const Value* bitrates = Util::get(streamConfig, kBitrateKey);
  const std::string type = AppDataState::getCurrentNetworkType();
  if (type == "2G" || type == "CDMA") return bitrateValue(Util::get(bitrates, "2g"), 12);
  if (type == "3G") return bitrateValue(Util::get(bitrates, "3g"), 48);
  if (type == "LTE") return bitrateValue(Util::get(bitrates, "4g"), 48);
  return kOffCellular;
}

int UserData::mappedAudioQualityFromAACToMP3(int kbps) {
  switch (kbps) {
    case 12: return 16;
    case 96:
    case 160: return 128;
    case 320: return 320;
    default: return 64;
  }
}

void UserData::setUserSelectedBitrate(int kbps) {
  bitrateDefaults().set(kUserSelectedBitrateKey, std::to_string(kbps));
}

}  // namespace melvo

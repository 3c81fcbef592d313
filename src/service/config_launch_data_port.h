#pragma once
// The launch data as the configuration values read it. The launch, home and browse data
// holder (`DataManager`) implements this port and registers it in the World; without it
// there is no launch data (empty answers).
#include <string>
#include <vector>

#include "platform/runtime/value.h"

namespace melvo {

class ConfigLaunchDataPort {
 public:
  virtual ~ConfigLaunchDataPort() = default;
  // The whole launch data (an object; empty when none).
  virtual Value getLaunchData() = 0;
  // The radio languages of the global configuration.
  virtual std::vector<std::string> getSupportedRadioLanguages() = 0;
  // The content languages the service supports.
  virtual std::vector<std::string> getSupportedLanguages() = 0;
  // global_config.weekly_top_songs_listid (an object; empty when none).
  virtual Value getTop15s() = 0;
};

namespace config_launch_data {
ConfigLaunchDataPort* current();
Value getLaunchData();
Value getGlobalConfig();  // launch data's global_config, an empty object when none
std::vector<std::string> getSupportedRadioLanguages();
std::vector<std::string> getSupportedLanguages();
Value getTop15s();
}  // namespace config_launch_data

}  // namespace melvo

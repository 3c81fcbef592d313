#pragma once
// The simulated media backend: every URL is described by a registry entry, and everything
// happens on the World's clock (virtual in tests), so each timing rule of the player can be
// driven exactly. An unregistered URL fails to load with NotFound.
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/av/media_backend.h"

namespace melvo::platform {

struct SimulatedStall {
  double at = 0;      // media position where the data runs out
  double length = 0;  // seconds of the clock until it plays on
};

struct SimulatedMedia {
  double duration = 180;
  double loadDelay = 0;          // asset key loading
  double startDelay = 0.5;       // from becoming the current item to ready to play
  double bufferingSpeed = 20;    // seconds of media loaded per second of the clock
  double seekDelay = 0.2;        // a seek outside the loaded range
  std::vector<SimulatedStall> stalls;
  std::optional<MediaError> keyLoadFailure;   // the asset's keys fail to load
  bool playable = true;
  std::optional<MediaError> openFailure;      // the item fails instead of becoming ready
  std::optional<std::pair<double, MediaError>> failAt;  // the item fails at that position
  bool hasVideo = false;
  double frameRate = 0;
  double indicatedBitrate = 128000;
};

class SimulatedMediaRegistry {
 public:
  void add(const std::string& url, SimulatedMedia media);
  void remove(const std::string& url);
  std::optional<SimulatedMedia> find(const std::string& url) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, SimulatedMedia> media_;
};

class SimulatedMediaBackend : public MediaBackend {
 public:
  explicit SimulatedMediaBackend(World& world);
  void loadAsset(const std::string& url, std::function<void(AssetInfo)> done) override;
  std::unique_ptr<MediaEngine> open(const EngineConfig& config, EngineEmit emit) override;
  SimulatedMediaRegistry& registry() { return registry_; }

 private:
  World& world_;
  SimulatedMediaRegistry& registry_;
};

}  // namespace melvo::platform

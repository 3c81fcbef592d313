#include "callertunes/callertunes_install.h"

#include <cstdint>
#include <memory>

#include "callertunes/vektune_manager.h"
#include "platform/runtime/world.h"
#include "service/app_data_ports.h"
#include "service/launch_ports.h"

namespace melvo {

namespace {

// The caller-tune availability cache as the application state sees it: created at start-up
// (which loads the stored cache), refreshed when the launch data or a login reply announces a
// newer caller-tune catalogue.
class VekTuneManagerPorts final : public VekTunePort, public VekTuneRefreshPort {
 public:
  void createSharedManager() override { VektuneManager::sharedManager(); }
  void checkIfVekTuneChanged(std::uint64_t serverStamp) override {
    // The service's stamp is read unsigned and compared signed.
    VektuneManager::sharedManager().checkIfVekTuneChanged(static_cast<std::int64_t>(serverStamp));
  }
};

}  // namespace

void installCallerTunes(platform::World& world) {
  auto manager = std::make_shared<VekTuneManagerPorts>();
  world.setService<VekTunePort>(manager);
  world.setService<VekTuneRefreshPort>(manager);
}

}  // namespace melvo

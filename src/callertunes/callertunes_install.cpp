#include "callertunes/callertunes_install.h"

#include <cstdint>
#include <memory>

#include "callertunes/vek_tune_available_cell.h"
#include "callertunes/vek_tune_available_vc.h"
#include "callertunes/vek_tune_cells.h"
#include "callertunes/vek_tune_footer_views.h"
#include "callertunes/vek_tune_home_header.h"
#include "callertunes/vek_tune_unavailable_vc.h"
#include "callertunes/vek_tunes_home_vc.h"
#include "callertunes/vek_tunes_menu_vc.h"
#include "callertunes/vek_tunes_table_view_cell.h"
#include "callertunes/vektune_manager.h"
#include "content/vek_tune.h"
#include "dialogs/modal_presenter.h"
#include "foundation_ui/current_vc.h"
#include "playback/radio_ports.h"
#include "platform/graphics/image_registry.h"
#include "platform/runtime/world.h"
#include "platform/ui/nib_registry.h"
#include "service/app_data_ports.h"
#include "service/launch_ports.h"
#include "shell/base_view_controller.h"
#include "shell/root_screens.h"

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

// The caller-tune prompt: the set-tune sheet for a song with tunes, else the unavailable sheet,
// over the screen the user is looking at.
class VekTunePrompt final : public CallerTunePromptPort {
 public:
  bool isVekTuneAvailable(const Value& song) override { return SongUtil::isVekTuneAvailable(song); }

  void showVekTunesPrompt(const Value& song, const Value& section, platform::ImagePtr image) override {
    const platform::ViewControllerPtr screen = Util_n::currentVC();
    if (!screen) return;
    const Value* sectionData = section.is_object() ? &section : nullptr;
    std::shared_ptr<VekTuneSheet> sheet;
    if (SongUtil::isVekTuneAvailable(song)) {
      sheet = VekTuneAvailableVC::create(song, sectionData, std::move(image), ModalViewTypes::kSetTuneSheet, screen);
      if (auto opener = std::dynamic_pointer_cast<MelvoVC_n>(screen)) sheet->topSrcData = opener->topSrcData;
    } else {
      sheet = VekTuneUnavailableVC::create(song, sectionData, std::move(image), ModalViewTypes::kUnavailableSheet,
                                           screen);
    }
    sheet->modalPresentationStyle = platform::ModalPresentationStyle::OverFullScreen;
    // A sheet asked for while the screen shows another modal waits for it.
    ModalPresenter::present(std::static_pointer_cast<platform::ViewController>(sheet), screen);
  }
};

}  // namespace

void installCallerTunes(platform::World& world) {
  auto manager = std::make_shared<VekTuneManagerPorts>();
  platform::setService<VekTunePort>(world, manager);
  platform::setService<VekTuneRefreshPort>(world, manager);
  platform::setService<CallerTunePromptPort>(world, std::make_shared<VekTunePrompt>());
  auto& nibs = world.service<platform::NibRegistry>();
  VekTuneAvailableTVCell::registerNib(nibs);
  registerVekTuneCellNibs(nibs);
  registerVekTuneRowNibs(world);
  VekTuneHomeHeaderView::registerNib(nibs);
  VekTuneMenuHeaderView::registerNib(nibs);
  vek_tune_footer::registerNibs(nibs);
  // The caller-tune tab: doorway code 4, and the "VekTunes" screen the home and browse screens push.
  RootScreens::current().registerScreen(RootTabVekTunes, [] { return VekTunesHomeVC::create(); });
}

}  // namespace melvo

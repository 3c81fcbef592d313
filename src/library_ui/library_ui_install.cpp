/*
 * Connects the library screens to the rest of the app through two registrations: a service object
 * that turns the player's history request into a modal sheet, and a factory that builds the
 * library tab's root screen.
 */
#include "library_ui/library_ui_install.h"

#include <memory>

#include "dialogs/modal_presenter.h"
#include "foundation/colors.h"
#include "foundation_ui/string_extensions.h"
#include "foundation_ui/current_vc.h"
#include "library_ui/history_modal.h"
#include "library_ui/my_library_vc.h"
#include "platform/graphics/image_registry.h"
#include "platform/runtime/world.h"
#include "player_ui/player_empty_state.h"
#include "shell/root_screens.h"

namespace melvo {

namespace {

// The empty player's history row: the sheet over the screen on top.
class HistorySheetOpener final : public HistoryModalPort {
 public:
  void showHistoryModal(const std::string& title, const std::string& message, const Value& topSource) override {
    auto sheet = HistoryModal::create();
    sheet->setSheetTitle(title, message);
    // Anything but an object becomes an empty one, so the sheet is handed a dictionary.
    sheet->topSrcData = topSource.is_object() ? topSource : Value::object();
    // The presenting screen is looked up at each call, not kept from installation.
    ModalPresenter::present(std::static_pointer_cast<ModalVC>(sheet), Util_n::currentVC());
  }
};

}  // namespace

void installLibraryUi(platform::World& world) {
  platform::setService<HistoryModalPort>(world, std::make_shared<HistorySheetOpener>());
  RootScreens::current().registerScreen(RootTabLibrary, [] { return MyLibraryVC::create(); });
}

}  // namespace melvo

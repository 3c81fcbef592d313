/*
 * Answers each request for a language chooser with a freshly built settings sub-screen, filled
 * from the request's title, rows and choice mode. Presenting wraps that screen in a navigation
 * controller of its own and hands it to the shared modal presenter, while pushing puts it on the
 * opener's existing navigation stack. The service object keeps no state between requests.
 */
#include "settings_ui/settings_ui_install.h"

#include <memory>

#include "dialogs/modal_presenter.h"
#include "feeds/language_selector_port.h"
#include "platform/runtime/world.h"
#include "platform/ui/navigation_controller.h"
#include "settings_ui/settings_subview_vc.h"
#include "shell/melvo_nc.h"

namespace melvo {

namespace {

// The chooser of a request: its rows, choice mode and the opener's check.
SettingsSubviewVCPtr makeLanguageChooser(LanguageChooserRequest request) {
  auto chooser = SettingsSubviewVC::create();
  chooser->setTitle(request.title);
  chooser->settingOptions = settings_sections::fromValue(request.settingOptions);
  chooser->allowMultipleSelections = request.allowsMultipleSelection;
  chooser->isLanguageSelector = request.isLanguageSelector;
  if (request.selectionCheck) {
    std::weak_ptr<SettingsSubviewVC> weak = chooser;
    // The screen owns this closure, so a strong capture would form a cycle and the screen would
    // never be freed.
    chooser->selectionCheck = [weak, check = std::move(request.selectionCheck)] {
      if (auto screen = weak.lock()) check(*screen);
    };
  }
  return chooser;
}

class LanguageChooser final : public LanguageSelectorPort {
 public:
  void presentLanguageChooser(const std::shared_ptr<platform::ViewController>& presenter,
                              LanguageChooserRequest request, std::function<void()> presented) override {
    // With no presenter the request is dropped, and `presented` is not called.
    if (!presenter) return;
    auto nc = MelvoNC::create(makeLanguageChooser(std::move(request)));
    nc->modalPresentationStyle = platform::ModalPresentationStyle::FullScreen;
    nc->modalTransitionStyle = platform::ModalTransitionStyle::CoverVertical;
    // One modal at a time: it waits for a dialog on show, and lets the next one come when it
    // has gone (SettingsSubviewVC::dismissSettings).
    ModalPresenter::present(nc, presenter, std::move(presented));
  }

  void pushLanguageChooser(const std::shared_ptr<platform::ViewController>& opener,
                           LanguageChooserRequest request) override {
    auto nc = opener ? opener->navigationController() : nullptr;
    // A null opener and an opener outside a navigation stack end the same way: no chooser is
    // built.
    if (!nc) return;
    nc->push(makeLanguageChooser(std::move(request)), true);
  }
};

}  // namespace

void installSettingsUi(platform::World& world) {
  platform::setService<LanguageSelectorPort>(world, std::make_shared<LanguageChooser>());
}

}  // namespace melvo

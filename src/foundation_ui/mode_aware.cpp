/*
 * Subscribes objects to mode changes and builds two base views whose content comes from a nib.
 * Each subscription's handler calls updateUIMode on the object that holds its token. BaseView
 * loads, sets up and paints before it subscribes, while BaseXIBView subscribes first and leaves
 * painting to awakeFromNib or the next change.
 */
#include "foundation_ui/mode_aware.h"

#include "foundation_ui/palette.h"
#include "platform/runtime/log.h"
#include "platform/runtime/world.h"
#include "platform/ui/nib_registry.h"

namespace melvo {

void DarkModeProtocol::registerForDarkMode() {
  if (auto* responder = dynamic_cast<platform::Responder*>(this)) {
    std::weak_ptr<platform::Responder> weak = responder->weak_from_this();
    // The pointer is expired while no shared pointer owns the object, for example during its
    // construction.
    if (!weak.expired()) {
      registerForDarkMode(std::weak_ptr<const void>(weak));
      return;
    }
  }
  // Not reachable through a shared pointer (yet): the token this object keeps is what ends the
  // subscription when it goes.
  registerForDarkMode(std::weak_ptr<const void>());
}

void DarkModeProtocol::registerForDarkMode(std::weak_ptr<const void> owner) {
  if (!platform::World::exists()) return;
  // Recorded now because an owner that was never given and one that has died look the same later:
  // the first must still repaint, the second must not.
  const bool weakOwner = !owner.expired();
  auto handler = [this, owner = std::move(owner), weakOwner](const platform::Notification&) {
    if (weakOwner) {
      // The lock keeps the owner alive until the repaint returns; the handler itself holds only a
      // raw `this`.
      auto alive = owner.lock();
      if (!alive) return;
      updateUIMode();
    } else {
      updateUIMode();
    }
  };
  darkModeTokens_.push_back(
      platform::World::current().notifications().addObserver(kUIModeUpdateNotification, nullptr, std::move(handler)));
}

namespace mode_aware {

platform::ViewPtr loadNibView(const std::string& nibName, const std::shared_ptr<void>& owner) {
  if (!platform::World::exists()) return nullptr;
  auto views = platform::NibRegistry::shared().instantiate(nibName, owner);
  if (views.empty() || !views.front()) {
    platform::logError("foundation_ui", "the nib \"" + nibName + "\" of a mode-aware view is missing or holds no view");
    return nullptr;
  }
  return views.front();
}

void installContentView(platform::View& view, const platform::ViewPtr& content) {
  if (!content) return;
  content->setFrame(view.bounds());
  content->setAutoresizingMask(platform::kAutoresizingFlexibleWidth | platform::kAutoresizingFlexibleHeight);
  view.addSubview(content);
}

}  // namespace mode_aware

// ---------------------------------------------------------------------------------------------

platform::ViewPtr BaseView::loadView() { return mode_aware::loadNibView(nibName(), shared()); }

void BaseView::didCreate() {
  View::didCreate();
  // Loading comes first because setupUI and updateUIMode work on the content view and skip it
  // while it is null.
  setContentView(loadView());
  mode_aware::installContentView(*this, contentView());
  setupUI();
  // Painted directly, since the subscription below reports only later changes.
  updateUIMode();
  registerForDarkMode();
}

void BaseView::setupUI() {
  if (contentView()) contentView()->setClipsToBounds(true);
}

void BaseView::updateUIMode() {
  if (contentView()) contentView()->setBackgroundColor(Styles_n::bgColor());
}

platform::ViewPtr BaseXIBView::loadView() { return mode_aware::loadNibView(nibName(), shared()); }

void BaseXIBView::didCreate() {
  View::didCreate();
  // A mode change may arrive while the content view is still null, so updateUIMode checks for it.
  registerForDarkMode();
  setContentView(loadView());
  mode_aware::installContentView(*this, contentView());
}

void BaseXIBView::awakeFromNib() {
  View::awakeFromNib();
  updateUIMode();
}

void BaseXIBView::updateUIMode() {
  setBackgroundColor(Styles_n::bgColor());
  if (contentView()) contentView()->setBackgroundColor(Styles_n::bgColor());
}

}  // namespace melvo

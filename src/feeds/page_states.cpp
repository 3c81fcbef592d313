// The shared states of the module screens and grid pages.
#include "feeds/page_states.h"

#include "analytics/navigation_events.h"
#include "dialogs/empty_error_state.h"
#include "feeds/group_vc.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_controller.h"
#include "foundation/colors.h"
#include "service/settings.h"
#include "shell/base_view_controller.h"
#include "shell/host_protocols.h"

namespace melvo::page_states {

// The style is picked when the indicator is made, from the mode at that moment. The flexible mask
// lets it follow its container after its first frame is set.
std::shared_ptr<platform::ActivityIndicator> makeIndicator() {
  auto indicator = platform::ActivityIndicator::create(Settings::singleton().isDarkMode()
                                                           ? platform::ActivityIndicatorStyle::White
                                                           : platform::ActivityIndicatorStyle::Gray);
  indicator->setAutoresizingMask(platform::kAutoresizingFlexibleSize);
  indicator->setUserInteractionEnabled(false);
  return indicator;
}

void showNavigationBars(MelvoVC_n& page) {
  auto parentScreen = page.parent();
  // A missing controller, or a page without a parent, is skipped. When the page has no `navBar`,
  // the bars keep their appearance and just get the tint.
  for (const auto& nc : {page.navigationController(), parentScreen ? parentScreen->navigationController() : nullptr}) {
    if (!nc) continue;
    platform::NavigationBar& bar = nc->navigationBar();
    bar.setTintColor(Styles_n::fillColor());
    if (page.navBar) {
      bar.setStandardAppearance(page.navBar->standardAppearance());
      bar.compactAppearance = page.navBar->standardAppearance();
      bar.setScrollEdgeAppearance(page.navBar->standardAppearance());
    }
    // The controller's hidden state and the bar's own hidden flag are separate, so both are
    // cleared.
    nc->setNavigationBarHidden(false);
    bar.setHidden(false);
  }
}

void showLoading(platform::View& pageView, std::shared_ptr<platform::ActivityIndicator>& spinner,
                 platform::View* content) {
  // The indicator takes no touches itself, so they would reach the content beneath it unless the
  // content is switched off here.
  if (content != nullptr) content->setUserInteractionEnabled(false);
  // The caller's pointer is filled on the first call; later calls restart the same indicator
  // without adding a second one.
  if (!spinner) {
    spinner = makeIndicator();
    spinner->setFrame(pageView.bounds());
    pageView.addSubview(spinner);
  }
  spinner->startAnimating();
}

void hideLoading(const std::shared_ptr<platform::ActivityIndicator>& spinner, platform::View* content) {
  if (content != nullptr) content->setUserInteractionEnabled(true);
  // The stopped indicator stays in the page view for the next load. A call before any showLoading
  // finds a null spinner and still gives the content its touches back.
  if (spinner) spinner->stopAnimating();
}

void showEmptyState(MelvoVC_n& page) {
  // An earlier state is hidden before its pointer is overwritten; otherwise it could stay on
  // screen with nothing left to hide it.
  hideEmptyState(page);
  page.errorState = EmptyErrorState::create(&page, kGroupEmptyTitle, kGroupEmptyMessage);
}

void hideEmptyState(MelvoVC_n& page) {
  if (!page.errorState) return;
  // Hidden before release, because dropping this pointer does not take the view off screen while
  // its superview still holds it.
  page.errorState->setHidden(true);
  page.errorState = nullptr;
}

void fadeForScope(const std::shared_ptr<platform::View>& content, bool changing) {
  if (!content) return;
  // The animation block holds the view weakly, so it does not keep a closed page's content alive.
  std::weak_ptr<platform::View> weak = content;
  const double alpha = changing ? kScopeDimmedAlpha : 1.0;
  platform::View::animate(kScopeAnimation, [weak, alpha] {
    if (auto view = weak.lock()) view->setAlpha(static_cast<platform::CGFloat>(alpha));
  });
  // While a new scope loads the content takes no touches; once it has arrived it takes them
  // again (the other way round it would be dead after every scope change).
  content->setUserInteractionEnabled(!changing);
}

void dismiss(MelvoVC_n& page) {
  auto nc = page.navigationController();
  // The test is the depth of the stack: one page or no controller means there is nothing to go
  // back to, so the parent's stack is unwound and the host is told. With two pages, the code below
  // pops one.
  if (!nc || nc->viewControllers().size() < 2) {
    Util_n::sendBackToRootEvent(&page);
    if (auto owner = page.parent()) {
      if (auto parentNC = owner->navigationController()) parentNC->popToRoot(true);
    }
    if (auto host = HostDelegates::current().delegate()) host->dismissFromVekMelvo(page.shared(), false);
    return;
  }
  Util_n::sendBackButtonEvent(&page);
  nc->pop(true);
}

}  // namespace melvo::page_states

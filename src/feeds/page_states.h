#pragma once
// What the module screens and the grid pages share of their states: the full-view loading
// indicator, the "Oops!" empty state, the dimming of a scope change and leaving a page. The
// screens keep their own views; these helpers act on the one they pass. Main thread only.
#include <memory>

#include "platform/ui/activity_indicator.h"
#include "platform/ui/view.h"

namespace melvo {

class MelvoVC_n;

namespace page_states {

inline constexpr double kScopeAnimation = 0.26;
inline constexpr double kScopeDimmedAlpha = 0.12;

// An indicator in the dark or light style, resizing with its container, without touches.
std::shared_ptr<platform::ActivityIndicator> makeIndicator();
// Starts the page's full-view indicator (made once, over `pageView`); `content` (the table or
// grid, when given) takes no touches while it turns.
void showLoading(platform::View& pageView, std::shared_ptr<platform::ActivityIndicator>& spinner,
                 platform::View* content);
void hideLoading(const std::shared_ptr<platform::ActivityIndicator>& spinner, platform::View* content);
// "Oops! 😬" / "Sorry, we couldn't find this page." as the page's `errorState`; hiding removes it.
void showEmptyState(MelvoVC_n& page);
void hideEmptyState(MelvoVC_n& page);
// A scope change dims `content` while the new scope loads; it takes touches again (and full
// opacity) once the scope has arrived.
void fadeForScope(const std::shared_ptr<platform::View>& content, bool changing);
// The root tab screens' bars: the navigation bars of the page's navigation controller and of its
// parent's take the fill tint and the page's own bar appearance (as standard, compact and
// scroll-edge appearance) and are shown.
void showNavigationBars(MelvoVC_n& page);
// Back: the page popped from its stack, or, as the stack's root, the host told.
void dismiss(MelvoVC_n& page);

}  // namespace page_states

}  // namespace melvo

/*
 * Holds the refreshing flag; pull sets it before sending valueChanged, so a handler that calls
 * endRefreshing at once leaves it cleared.
 */
#include "platform/ui/refresh_control.h"

namespace melvo::platform {

RefreshControl::RefreshControl() : Control(Rect(0, 0, 0, kHeight)) {}

void RefreshControl::beginRefreshing() { refreshing_ = true; }

void RefreshControl::endRefreshing() { refreshing_ = false; }

bool RefreshControl::pull() {
  if (refreshing_ || !isEnabled()) return false;
  refreshing_ = true;
  sendActions(kControlEventValueChanged);
  return true;
}

}  // namespace melvo::platform

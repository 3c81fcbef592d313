#pragma once
// The pull-to-refresh control of a scroll view. A pull past the trigger distance (a drag
// helper of ScrollView) begins refreshing and sends valueChanged; code ends it.
#include <memory>
#include <optional>

#include "platform/text/attributed_string.h"
#include "platform/ui/control.h"

namespace melvo::platform {

class RefreshControl : public Control {
 public:
  RefreshControl();
  static std::shared_ptr<RefreshControl> create() { return View::make<RefreshControl>(); }
  const char* className() const override { return "RefreshControl"; }

  bool isRefreshing() const { return refreshing_; }
  // In code: no valueChanged.
  void beginRefreshing();
  void endRefreshing();
  std::optional<AttributedString> attributedTitle;
  // The user's pull: begins refreshing and sends valueChanged (nothing while refreshing).
  bool pull();
  static constexpr CGFloat kHeight = 60;

 private:
  bool refreshing_ = false;
};

}  // namespace melvo::platform

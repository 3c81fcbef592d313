#pragma once
// The two views of the player's queue list: `AutoplayHeader`, the switch "Autoplay more like
// this." above the autoplay preview rows (the whole header is one button that toggles the
// autoplay setting; the switch follows through "Player.autoplayChange"), and
// `VPlayerEditingControls`, the removal bar that stands in for the transport controls while
// the queue is bulk edited ("Remove %i", or "Cancel" with nothing selected). Main thread only.
#include <cstddef>
#include <memory>

#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/switch.h"
#include "platform/ui/view.h"

namespace melvo {

class AutoplayHeader : public platform::Button {
 public:
  static constexpr double kHeight = 96;
  static constexpr const char* kTitle = "Autoplay more like this.";
  static constexpr const char* kIconImage = "Player Autoplay";

  explicit AutoplayHeader(const platform::Rect& frame);
  static std::shared_ptr<AutoplayHeader> create(const platform::Rect& frame);
  const char* className() const override { return "AutoplayHeader"; }
  void didCreate() override;
  static double height() { return kHeight; }

  void updateUIMode();
  void setMargins(double margin);
  void setSwitch(bool on, bool animated);

  std::shared_ptr<platform::Label> label;
  std::shared_ptr<platform::ImageView> icon;
  std::shared_ptr<platform::Switch> toggleSwitch;
  platform::ViewPtr bevel;
};

class VPlayerEditingControls : public platform::View {
 public:
  static constexpr double kBarHeight = 93;
  static constexpr double kButtonWidth = 210;
  static constexpr double kFade = 0.26;
  static constexpr const char* kRemoveTitle = "Remove %i";
  static constexpr const char* kCancelTitle = "Cancel";

  explicit VPlayerEditingControls(const platform::Rect& frame);
  static std::shared_ptr<VPlayerEditingControls> create(const platform::Rect& frame);
  const char* className() const override { return "VPlayerEditingControls"; }
  void didCreate() override;
  // 93 plus the window's bottom safe-area inset.
  static double height();

  void show();
  void hide();
  void updateUIMode();
  void setCount(std::size_t count);
  // Ends the player's bulk editing, removing the selected rows (none: nothing is removed).
  void removeTapped();

  std::size_t currentCount() const { return currentCount_; }
  // The bar's own shown state (a new bar counts as shown).
  bool isShown() const { return !isHidden_; }

  std::shared_ptr<platform::Button> remove;
  platform::ViewPtr bevel;

 private:
  void applyCancelColors();

  std::size_t currentCount_ = 0;
  bool isHidden_ = false;
};

}  // namespace melvo

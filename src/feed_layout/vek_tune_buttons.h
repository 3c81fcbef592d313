#pragma once
// The caller-tune buttons that rows and the player controls show: `VekTuneButton`, the
// caller-tune icon whose picture and tint tell whether a song has caller tunes, and
// `CurrentVekTuneButton`, the "REMOVE" action of the current caller-tune row. Made by
// `Layout vekTuneAccessory` / `currentVekTuneAccessory`; owners add their own tap targets.
#include <memory>

#include "platform/ui/button.h"

namespace melvo {

class VekTuneButton : public platform::Button {
 public:
  static constexpr const char* kAvailableImage = "Icon VekTune Available";
  static constexpr const char* kUnavailableImage = "Icon VekTune Unavailable";

  VekTuneButton();
  // new: the button with its look.
  static std::shared_ptr<VekTuneButton> create();
  const char* className() const override { return "VekTuneButton"; }

  void initUI();
  // Shows the available icon in the highlight colour, or the unavailable one in the item meta
  // colour.
  void isVekTuneAvailable(bool available);
  void setSelected(bool selected) override;
  bool isAvailable() const { return isAvailable_; }
  // The attention animation, once per call (2.5 s): disc and ring grow behind the icon, the
  // icon turns white, the button wobbles, then everything shrinks back and the icon ends in the
  // highlight colour. It does not look at the availability: callers test the song first.
  void animateVekTuneButton();
  // The availability ring: a filled disc and a ring behind the icon, hidden (no size, alpha 0)
  // until the caller-tune attention animation grows them.
  const platform::ViewPtr& vekTuneAnimationView() const { return disc_; }
  const platform::ViewPtr& vekTuneAnimationViewRing() const { return ring_; }

 private:
  void applyTint();
  bool isAvailable_ = false;
  platform::ViewPtr disc_;
  platform::ViewPtr ring_;
};

class CurrentVekTuneButton : public platform::Button {
 public:
  static constexpr const char* kRemoveTitle = "REMOVE";

  CurrentVekTuneButton();
  static std::shared_ptr<CurrentVekTuneButton> create();
  const char* className() const override { return "CurrentVekTuneButton"; }
  void initUI();
};

}  // namespace melvo

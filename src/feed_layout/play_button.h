#pragma once
// `MelvoPlayButton`: the round play button drawn over artwork (carousel tiles, the detail
// header). A plain view around a button; the owner adds its tap target to `button`.
#include <memory>

#include "platform/graphics/color.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/view.h"

namespace melvo {

class MelvoPlayButton : public platform::View {
 public:
  static constexpr platform::CGFloat kSide = 49;
  static constexpr platform::CGFloat kSmallSide = 41;
  static constexpr float kShadowOpacity = 0.21f;
  static constexpr const char* kWaveImage = "play_btn_wavee";
  static constexpr const char* kPlayImage = "Mini Player Play";

  MelvoPlayButton();
  // new: the button with its look.
  static std::shared_ptr<MelvoPlayButton> create();
  // The same button drawn flat, without the soft shadow (the detail header's and the bar's,
  // which would only hide it again).
  static std::shared_ptr<MelvoPlayButton> createFlat();
  // The flat button made at the small size from the start: its icon frame is taken from the
  // 41-point circle, so the play symbol sits in its middle (useSmallSize keeps the 49-point
  // frame, whose middle lies 4 points right of and below the small circle's).
  static std::shared_ptr<MelvoPlayButton> createFlatSmall();
  const char* className() const override { return "MelvoPlayButton"; }

  void initUI();
  void initUI(bool shadowed);
  // 41 by 41 at the same origin; the wave and icon keep their frames.
  void useSmallSize();
  void setBtnColor(const platform::Color& color);
  void setBtnTapColor(const platform::Color& color);
  void setIconColor(const platform::Color& color);

  const std::shared_ptr<platform::Button>& button() const { return button_; }
  void setButton(std::shared_ptr<platform::Button> button) { button_ = std::move(button); }
  const std::shared_ptr<platform::ImageView>& iconView() const { return icon_; }
  const std::shared_ptr<platform::ImageView>& waveView() const { return wave_; }

 private:
  std::shared_ptr<platform::Button> button_;
  std::shared_ptr<platform::ImageView> wave_;
  std::shared_ptr<platform::ImageView> icon_;

  // The look at a side of the given size (kSide for initUI).
  void initUI(bool shadowed, platform::CGFloat side);
};

}  // namespace melvo

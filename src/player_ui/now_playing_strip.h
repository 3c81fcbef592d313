#pragma once
// `NowPlaying`, the title block of the player screen's header: the now-playing item's title in
// large type, one meta line (artists, with the station or "Autoplay" in front in radio mode, or
// the credit line of a partner clip) and the options button that opens the item's options sheet.
// It redraws from the current now-playing item on every update. Main thread only.
#include <memory>

#include "platform/runtime/value.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/tap_gesture_recognizer.h"
#include "platform/ui/view.h"

namespace melvo {

class NowPlaying : public platform::View {
 public:
  static constexpr double kHeight = 81;
  static constexpr double kTitleMinimumScale = 0.75;

  explicit NowPlaying(const platform::Rect& frame);
  static std::shared_ptr<NowPlaying> create(const platform::Rect& frame);
  const char* className() const override { return "NowPlaying"; }
  static double height() { return kHeight; }

  void update();
  void setData(const Value& item);
  void setMargins(double margin);
  void updateUIMode();
  void optionsTap();
  void handleMetaTap();

  std::shared_ptr<platform::Label> title;
  std::shared_ptr<platform::Label> meta;
  std::shared_ptr<platform::Button> options;

 private:
  void initUI();
  std::shared_ptr<platform::TapGestureRecognizer> metaTap_;
};

}  // namespace melvo

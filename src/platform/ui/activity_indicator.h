/*
 * Holds a style, an optional colour and two flags; the style, the colour and the animating flag
 * change through setDrawn, while hidesWhenStopped acts only through the view's hidden flag.
 */
#pragma once
// A spinner: animating or not; hidden while stopped when hidesWhenStopped (the default).
#include <optional>

#include "platform/ui/view.h"

namespace melvo::platform {

enum class ActivityIndicatorStyle { WhiteLarge, White, Gray, Medium, Large };

class ActivityIndicator : public View {
 public:
  explicit ActivityIndicator(ActivityIndicatorStyle style = ActivityIndicatorStyle::White);
  explicit ActivityIndicator(const Rect& frame);
  static std::shared_ptr<ActivityIndicator> create(ActivityIndicatorStyle style = ActivityIndicatorStyle::White) {
    return std::make_shared<ActivityIndicator>(style);
  }
  const char* className() const override { return "ActivityIndicator"; }

  ActivityIndicatorStyle style() const { return style_; }
  // Sets no frame here: what follows the style is the intrinsic size, which goes from 20 by 20 to
  // 37 by 37 when White becomes Large.
  void setStyle(ActivityIndicatorStyle style) { setDrawn(style_, style); }
  // Unset: white or grey by the style.
  const std::optional<Color>& color() const { return color_; }
  void setColor(std::optional<Color> color) { setDrawn(color_, color); }
  bool hidesWhenStopped() const { return hidesWhenStopped_; }
  void setHidesWhenStopped(bool hides);
  bool isAnimating() const { return animating_; }
  void startAnimating();
  void stopAnimating();

  Size intrinsicContentSize() const override;
  // The size offered is ignored, so the answer can be larger than the room there is.
  Size sizeThatFits(const Size&) const override { return intrinsicContentSize(); }
  std::string descriptionDetails() const override { return animating_ ? "animating" : ""; }

 private:
  ActivityIndicatorStyle style_;
  std::optional<Color> color_;
  bool hidesWhenStopped_ = true;
  bool animating_ = false;
};

}  // namespace melvo::platform

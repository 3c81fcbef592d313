#pragma once
// View, search-field and image extensions of the newer views: a gradient layer, a shadow and an
// endless spin on any view, a tinted search icon, the search bar's loading spinner, a padded
// image.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/graphics/color.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/image.h"
#include "platform/ui/view.h"

namespace melvo::platform {
class ActivityIndicator;
class SearchBar;
class TextField;
}  // namespace melvo::platform

namespace melvo {

namespace ViewExtension {

// A gradient end point in the unit square of a view (0 the top or left edge, 1 the bottom or
// right edge): a vertical component, then a horizontal one, each a fixed position or a fraction.
struct Point {
  struct Component {
    double value = 0;
    static constexpr Component start() { return {0}; }
    static constexpr Component middle() { return {0.5}; }
    static constexpr Component end() { return {1}; }
    static constexpr Component fraction(double f) { return {f}; }
  };
  Component vertical;
  Component horizontal;

  static constexpr Point topLeft() { return {Component::start(), Component::start()}; }
  static constexpr Point top() { return {Component::start(), Component::middle()}; }
  static constexpr Point topRight() { return {Component::start(), Component::end()}; }
  static constexpr Point left() { return {Component::middle(), Component::start()}; }
  static constexpr Point center() { return {Component::middle(), Component::middle()}; }
  static constexpr Point right() { return {Component::middle(), Component::end()}; }
  static constexpr Point bottomLeft() { return {Component::end(), Component::start()}; }
  static constexpr Point bottom() { return {Component::end(), Component::middle()}; }
  static constexpr Point bottomRight() { return {Component::end(), Component::end()}; }
  static constexpr Point at(double vertical, double horizontal) {
    return {Component::fraction(vertical), Component::fraction(horizontal)};
  }
  // In a layer's unit coordinates: x from the horizontal component, y from the vertical one.
  platform::Point unitPoint() const {
    return {static_cast<platform::CGFloat>(horizontal.value), static_cast<platform::CGFloat>(vertical.value)};
  }
};

inline constexpr const char* kGradientLayerName = "gradientLayer";
inline constexpr const char* kRotationAnimationKey = "rotationAnimation";
inline constexpr const char* kRotationKeyPath = "transform.rotation.z";

// Replaces the view's gradient (removeGradient) with a gradient layer of the colours from `from`
// to `to`, framed to the view's current bounds, named "gradientLayer", inserted among the
// layer's sublayers at `index` (at the end when beyond them).
void addGradiant(platform::View& view, const std::vector<platform::Color>& colors, const Point& from, const Point& to,
                 std::uint32_t index, bool shouldRasterize);
// Removes the first sublayer named "gradientLayer", if any.
void removeGradient(platform::View& view);
// An endless spin: "transform.rotation.z" to 2 pi in 1 s, cumulative, repeated for ever, under
// "rotationAnimation"; no start value, so it turns on from the current angle.
void startRotating(platform::View& view);
// The layer's shadow colour, opacity, offset and radius, and a shadow path rounding the
// current bounds by the layer's corner radius.
void addShadow(platform::View& view, platform::Size offset, platform::CGFloat radius, float opacity,
               const platform::Color& color);

}  // namespace ViewExtension

// The spinner a search bar shows over its magnifier while a search runs: one started activity
// indicator centred in the view, white in dark mode and grey in light mode (as the mode was
// when it was made). Made in code only.
class ActivityIndicatorContainerView : public platform::View {
 public:
  explicit ActivityIndicatorContainerView(const platform::Rect& frame = platform::Rect::zero());
  static std::shared_ptr<ActivityIndicatorContainerView> create(const platform::Rect& frame) {
    return platform::View::make<ActivityIndicatorContainerView>(frame);
  }
  const char* className() const override { return "ActivityIndicatorContainerView"; }
  void didCreate() override;

  const std::shared_ptr<platform::ActivityIndicator>& indicator() const { return indicator_; }

 private:
  std::shared_ptr<platform::ActivityIndicator> indicator_;
};

namespace SearchBarExtension {
// `field` is the search bar's text field: when its left view is an image view, its image becomes
// the same image as an always-template image (nothing when it had none) tinted with the colour.
void setIcon(const std::shared_ptr<platform::TextField>& field, const platform::Color& color);
// The bar's search text field, or nothing.
std::shared_ptr<platform::TextField> textField(const platform::SearchBar& bar);
// The first spinner container among the subviews of the text field's left view (the
// magnifier), or nothing.
std::shared_ptr<ActivityIndicatorContainerView> activityIndicatorContainer(const platform::SearchBar& bar);
// A spinner container is on show.
bool isLoading(const platform::SearchBar& bar);
// On: when no container is on show, a new one with the left view's frame (a zero frame without
// a text field or left view), background bgColor, is added to the left view and centred in it;
// a second call adds nothing. Off: the container leaves its superview.
void setIsLoading(platform::SearchBar& bar, bool loading);
}  // namespace SearchBarExtension

namespace ImageExtension {
// A new image of (width + x, height + y) on a transparent canvas at the main screen's scale,
// with the image drawn at (x / 2, y / 2). Nothing when no drawing context can be made.
platform::ImagePtr addImagePadding(const platform::Image& image, platform::CGFloat x, platform::CGFloat y);
}  // namespace ImageExtension

}  // namespace melvo

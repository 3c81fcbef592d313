#pragma once
// Fixed layout metrics of the newer views, and the few measured layout values that the
// foundation styles take from the module-feed geometry (`Layout`, built far above).
#include <memory>

#include "platform/graphics/geometry.h"

namespace melvo::platform {
class View;
}

namespace melvo {

namespace LayoutConstants {
inline constexpr platform::CGFloat sideMargin = 27;
inline constexpr platform::CGFloat headerVerticalMargin = 17;
inline constexpr platform::CGFloat headerSubTitleTopMargin = 2;
inline constexpr platform::CGFloat emptyHeaderSpacer = 21;
inline constexpr platform::CGFloat loaderHeight = 40;
inline constexpr platform::CGFloat sectionBottomMargin = 15;
inline constexpr platform::CGFloat bottomMargin = 17;
inline constexpr platform::CGFloat gutter = 20;
inline constexpr platform::CGFloat condensedGutter = 3;
inline constexpr platform::CGFloat standardGutter = 8;
inline constexpr platform::CGFloat standardCellHeight = 45;
inline constexpr platform::CGFloat titleTopMargin = 8;
inline constexpr platform::CGFloat subTitleTopMargin = 2;
inline constexpr platform::CGFloat searchBarDefaultMargin = 16;
inline constexpr platform::CGFloat cornerRadius = 3;
}  // namespace LayoutConstants

// The shared geometry of the module feeds (`Layout`), as far as foundation reads it. The
// feeds register their `Layout` as this port (platform::setService<LayoutMetricsPort>(world, ...)); without
// one, the forwarders below compute the values from the main screen.
class LayoutMetricsPort {
 public:
  virtual ~LayoutMetricsPort() = default;
  // `+[Layout heightFor:]`: one of the cached layout sizes (0 for a code above 16).
  virtual double heightFor(unsigned code) = 0;
};

namespace layout_metrics {
// The top margin of feature meta labels.
inline constexpr unsigned kFeatureMetaTopMarginCode = 7;
// The registered port's value; without a port: code 7 is 28, 31 or 34 points when the
// screen's width is below, equal to or above 375 points, every other code 0.
double heightFor(unsigned code);
// The value of code 7 for a root width (the rule above).
double featureMetaTopMargin(platform::CGFloat rootWidth);
// `+[Layout addSoftShadowTo:]`: the palette's soft shadow (colour, opacity, offset, radius)
// with a shadow path that rounds the view's bounds by its layer's corner radius.
void addSoftShadowTo(platform::View* view);
}  // namespace layout_metrics

}  // namespace melvo

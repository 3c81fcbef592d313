/*
 * Decorates existing views through their layers, and manages the spinner that sits inside a search
 * field's left view. No loading flag is stored: the presence of a spinner container in the view
 * tree is the state, so the query, the switch on and the switch off all search for it. Gradients
 * work alike, found again by layer name. Gradient frames and shadow paths are computed from the
 * bounds at the time of the call, so callers repeat the call after a resize.
 */
#include "foundation_ui/view_extensions.h"

#include <limits>
#include <numbers>

#include "foundation/colors.h"
#include "foundation/styles_preferences_port.h"
#include "platform/graphics/drawing_context.h"
#include "platform/graphics/path.h"
#include "platform/runtime/world.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/image_view.h"
#include "platform/ui/layer.h"
#include "platform/ui/screen.h"
#include "platform/ui/search_bar.h"
#include "platform/ui/text_field.h"
#include "platform/ui/view.h"

namespace melvo {

void ViewExtension::addGradiant(platform::View& view, const std::vector<platform::Color>& colors, const Point& from,
                                const Point& to, std::uint32_t index, bool shouldRasterize) {
  // Removing the old gradient first keeps repeated calls from stacking layers, and means that
  // index counts the sublayers left after the removal.
  removeGradient(view);
  auto gradient = platform::GradientLayer::create();
  gradient->setColors(colors);
  gradient->setStartPoint(from.unitPoint());
  gradient->setEndPoint(to.unitPoint());
  gradient->setFrame(view.bounds());
  gradient->name = kGradientLayerName;
  gradient->shouldRasterize = shouldRasterize;
  view.layer().insertSublayer(gradient, index);
}

void ViewExtension::removeGradient(platform::View& view) {
  for (const auto& layer : view.layer().sublayers()) {
    if (layer && layer->name == kGradientLayerName) {
      layer->removeFromSuperlayer();
      // Leaving at once avoids stepping on through a list that the removal may have just changed.
      return;
    }
  }
}

void ViewExtension::startRotating(platform::View& view) {
  platform::LayerAnimation spin(kRotationKeyPath);
  spin.kind = platform::LayerAnimation::Kind::Basic;
  spin.toValue = 2 * std::numbers::pi;
  spin.duration = 1;
  // Each turn adds to the one before, so the angle runs on from 2 pi to 4 pi instead of starting
  // over.
  spin.cumulative = true;
  spin.repeatCount = std::numeric_limits<float>::max();
  view.layer().addAnimation(spin, kRotationAnimationKey);
}

void ViewExtension::addShadow(platform::View& view, platform::Size offset, platform::CGFloat radius, float opacity,
                              const platform::Color& color) {
  auto& layer = view.layer();
  layer.setShadowColor(color);
  layer.setShadowOpacity(opacity);
  layer.setShadowOffset(offset);
  layer.setShadowRadius(radius);
  // The path is fixed from the present bounds and corner radius, so set the radius before this
  // call and repeat it after either changes.
  layer.setShadowPath(platform::Path::roundedRect(view.bounds(), layer.cornerRadius()));
}

void SearchBarExtension::setIcon(const std::shared_ptr<platform::TextField>& field, const platform::Color& color) {
  if (!field) return;
  auto imageView = std::dynamic_pointer_cast<platform::ImageView>(field->leftView);
  if (!imageView) return;
  const platform::ImagePtr& image = imageView->image();
  // A template image is drawn in the tint colour instead of its own colours; without this mode the
  // tint set next would not show.
  imageView->setImage(image ? image->withRenderingMode(platform::RenderingMode::AlwaysTemplate) : nullptr);
  imageView->setTintColor(color);
}

ActivityIndicatorContainerView::ActivityIndicatorContainerView(const platform::Rect& frame) : View(frame) {}

void ActivityIndicatorContainerView::didCreate() {
  View::didCreate();
  indicator_ = platform::ActivityIndicator::create(styles_preferences::isDarkMode()
                                                       ? platform::ActivityIndicatorStyle::White
                                                       : platform::ActivityIndicatorStyle::Gray);
  const platform::Size size = indicator_->intrinsicContentSize();
  // Centred by halving the spare room: a 20-point indicator in bounds 50 wide starts at x = 15.
  // The four flexible margins then keep it centred when the container is resized, without
  // stretching it.
  indicator_->setFrame({(bounds().width() - size.width) / 2, (bounds().height() - size.height) / 2, size.width,
                        size.height});
  indicator_->setAutoresizingMask(platform::kAutoresizingFlexibleLeftMargin |
                                  platform::kAutoresizingFlexibleRightMargin |
                                  platform::kAutoresizingFlexibleTopMargin |
                                  platform::kAutoresizingFlexibleBottomMargin);
  addSubview(indicator_);
  indicator_->startAnimating();
}

std::shared_ptr<platform::TextField> SearchBarExtension::textField(const platform::SearchBar& bar) {
  return bar.searchTextField();
}

std::shared_ptr<ActivityIndicatorContainerView> SearchBarExtension::activityIndicatorContainer(
    const platform::SearchBar& bar) {
  const auto field = textField(bar);
  if (!field || !field->leftView) return nullptr;
  for (const auto& subview : field->leftView->subviews()) {
    if (auto container = std::dynamic_pointer_cast<ActivityIndicatorContainerView>(subview)) return container;
  }
  return nullptr;
}

bool SearchBarExtension::isLoading(const platform::SearchBar& bar) { return activityIndicatorContainer(bar) != nullptr; }

void SearchBarExtension::setIsLoading(platform::SearchBar& bar, bool loading) {
  if (!loading) {
    if (auto container = activityIndicatorContainer(bar)) container->removeFromSuperview();
    return;
  }
  // Keeps at most one container from repeated calls, which matters because switching off removes
  // only the first one found.
  if (isLoading(bar)) return;
  const auto field = textField(bar);
  const platform::ViewPtr left = field ? field->leftView : nullptr;
  auto container = ActivityIndicatorContainerView::create(left ? left->frame() : platform::Rect::zero());
  container->setBackgroundColor(Styles_n::bgColor());
  if (!left) return;  // nowhere to show it
  left->addSubview(container);
  // The container was made with the left view's frame, whose origin belongs to the left view's
  // parent. Inside the left view that origin would shift it: a frame at (8, 6) of 20 by 20 is
  // brought back to (0, 0) by centring on (10, 10).
  container->setCenter({left->bounds().width() / 2, left->bounds().height() / 2});
}

platform::ImagePtr ImageExtension::addImagePadding(const platform::Image& image, platform::CGFloat x,
                                                   platform::CGFloat y) {
  const platform::Size size = image.size();
  const platform::Size padded{size.width + x, size.height + y};
  // Written as a negated comparison so that NaN is refused along with zero and negative sizes.
  if (!(padded.width > 0) || !(padded.height > 0)) return nullptr;
  // The main screen is asked only when a World exists; otherwise one point is one pixel.
  const float scale = platform::World::exists() ? platform::Screen::main().scale() : 1.0f;
  platform::DrawingContext context(padded, false, scale);
  if (!context.isValid()) return nullptr;
  // x and y are totals for both sides: a 20 by 20 image with x = 10 and y = 4 gives a 30 by 24
  // canvas with the image at (5, 2). Negative values shrink the canvas and crop the image evenly.
  context.drawImage(image, {x / 2, y / 2, size.width, size.height});
  return context.image();
}

}  // namespace melvo

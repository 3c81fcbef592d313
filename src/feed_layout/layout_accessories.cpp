// `Layout`'s row accessories, masks, outline, soft shadow, anchor move, cell margins and the
// height usable above the keyboard.
#include <memory>
#include <string>

#include "feed_layout/layout.h"
#include "feed_layout/vek_tune_buttons.h"
#include "foundation/colors.h"
#include "foundation_ui/current_vc.h"
#include "foundation_ui/layout_constants.h"
#include "foundation_ui/text_styles.h"
#include "platform/graphics/path.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/layer.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/table_view_cell.h"
#include "platform/ui/view_controller.h"
#include "shell/base_view_controller.h"
#include "shell/framework_images.h"
#include "shell/nav_bar.h"

namespace melvo {

namespace {

constexpr platform::CGFloat kDisclosureWidth = 12;
constexpr platform::CGFloat kOptionsAccessoryWidth = 52;
constexpr platform::CGFloat kRowButtonAccessoryWidth = 44;
// The height of the band the two line masks leave visible.
constexpr platform::CGFloat kAngleLineWidth = 0.75f;
constexpr platform::CGFloat kStandardCellMargin = 27;
constexpr double kKeyboardGap = 40;

// Only the width of the frame is replaced; the origin and height stay as the new image view had
// them. Centre mode keeps the image at its own size instead of stretching it to the 12-point
// width.
std::shared_ptr<platform::ImageView> chevron(const char* imageName) {
  auto view = std::make_shared<platform::ImageView>(shell_images::templateImage(imageName));
  platform::Rect frame = view->frame();
  frame.size.width = kDisclosureWidth;
  view->setFrame(frame);
  view->setContentMode(platform::ContentMode::Center);
  view->setTintColor(Styles_n::disclosureColor());
  return view;
}

// The button is as tall as a standard row (57 points), so its touch area fills the row's height
// while the icon is centred in it unscaled.
std::shared_ptr<platform::Button> rowButton(platform::CGFloat width, const char* imageName) {
  auto button = platform::Button::create(
      platform::Rect(0, 0, width, static_cast<platform::CGFloat>(Layout::rowHeight())));
  button->setImage(shell_images::templateImage(imageName));
  button->imageView()->setTintColor(Styles_n::itemMetaColor());
  button->imageView()->setContentMode(platform::ContentMode::Center);
  return button;
}

// Installs a black-filled shape of the points, taken from the view's current bounds, as the
// mask of its layer.
template <class Corners>
void installMask(platform::View* view, Corners corners) {
  if (view == nullptr) return;
  // The path is fixed from these bounds once. A view resized later keeps the old shape until the
  // setter is called again, so call it after layout.
  const platform::CGFloat w = view->bounds().width();
  const platform::CGFloat h = view->bounds().height();
  const auto s = static_cast<platform::CGFloat>(Layout::heightFor(LayoutSize::MaskSlant));
  // The corners must come in order round the outline: they are joined one after another and the
  // last is closed back to the first, so swapping two would make the edges cross.
  const std::array<platform::Point, 4> points = corners(w, h, s);
  platform::Path path;
  path.moveTo(points[0]);
  for (std::size_t i = 1; i < points.size(); ++i) path.lineTo(points[i]);
  path.close();
  auto mask = platform::ShapeLayer::create();
  mask->setPath(std::move(path));
  // A mask counts only by its opacity, so the black is never seen; without a stroke the visible
  // area ends exactly at the path.
  mask->setFillColor(platform::Color::blackColor());
  mask->setStrokeColor(std::nullopt);
  // A layer holds one mask, so the setters don't combine: the last one called on a view wins.
  view->layer().setMask(mask);
}

using Pt = platform::Point;
using Quad = std::array<platform::Point, 4>;

}  // namespace

// ---- accessories

std::shared_ptr<platform::ImageView> Layout::disclosure() { return chevron(kDisclosureImage); }
std::shared_ptr<platform::ImageView> Layout::modalDisclosure() { return chevron(kModalDisclosureImage); }

std::shared_ptr<platform::Button> Layout::optionsAccessory() {
  auto button = rowButton(kOptionsAccessoryWidth, kOptionsImage);
  // The negative left inset, with 0 on the right, pulls the icon left of the centre of its
  // 52-point button.
  button->setImageEdgeInsets(platform::EdgeInsets(0, -6, 0, 0));
  return button;
}

std::shared_ptr<platform::Button> Layout::downloadAccessory() {
  return rowButton(kRowButtonAccessoryWidth, kDownloadImage);
}
std::shared_ptr<platform::Button> Layout::removeAccessory() { return rowButton(kRowButtonAccessoryWidth, kRemoveImage); }
// Unlike the buttons from rowButton, this one gets no frame, image or tint here.
std::shared_ptr<platform::Button> Layout::likeAccessory() { return platform::Button::create(); }
std::shared_ptr<VekTuneButton> Layout::vekTuneAccessory() { return VekTuneButton::create(); }
std::shared_ptr<CurrentVekTuneButton> Layout::currentVekTuneAccessory() { return CurrentVekTuneButton::create(); }

// ---- masks

void Layout::setAngleMaskOn(platform::View* view) {
  // Slanted bottom edge, lower on the right: with h = 100 and s = 20 it runs from y = 80 at the
  // left to y = 100 at the right.
  installMask(view, [](auto w, auto h, auto s) { return Quad{Pt(0, 0), Pt(w, 0), Pt(w, h), Pt(0, h - s)}; });
}
void Layout::setFlippedAngleMaskOn(platform::View* view) {
  // The mirror image: the bottom edge is lower on the left and rises by s towards the right.
  installMask(view, [](auto w, auto h, auto s) { return Quad{Pt(0, 0), Pt(w, 0), Pt(w, h - s), Pt(0, h)}; });
}
void Layout::setReverseAngleMaskOn(platform::View* view) {
  // Here the top edge slants, from y = 0 at the left down to y = s at the right; the bottom stays
  // straight.
  installMask(view, [](auto w, auto h, auto s) { return Quad{Pt(0, 0), Pt(w, s), Pt(w, h), Pt(0, h)}; });
}
void Layout::setBase(platform::View* view) {
  // The whole bounds with the slant ignored, which in effect undoes a slanted mask set before.
  installMask(view, [](auto w, auto h, auto) { return Quad{Pt(0, 0), Pt(w, 0), Pt(w, h), Pt(0, h)}; });
}
void Layout::setAngleLineMask(platform::View* view) {
  installMask(view, [](auto w, auto h, auto s) {
    // A thin band just inside the slanted edge of setAngleMaskOn: with h = 100 and s = 20 it
    // covers y = 79.25 to 80 at the left and 99.25 to 100 at the right.
    return Quad{Pt(0, h - s - kAngleLineWidth), Pt(w, h - kAngleLineWidth), Pt(w, h), Pt(0, h - s)};
  });
}
void Layout::setFlippedAngleLineMask(platform::View* view) {
  installMask(view, [](auto w, auto h, auto s) {
    // The same band along the edge of setFlippedAngleMaskOn.
    return Quad{Pt(0, h - kAngleLineWidth), Pt(w, h - s - kAngleLineWidth), Pt(w, h - s), Pt(0, h)};
  });
}

// ---- other decorations

std::shared_ptr<platform::View> Layout::createOverlay(const platform::Rect& frame, float radius) {
  auto overlay = platform::View::create(frame);
  // The outline follows its superview's size; the corner radius stays as given.
  overlay->setAutoresizingMask(platform::kAutoresizingFlexibleSize);
  overlay->setBackgroundColor(platform::Color::clearColor());
  overlay->layer().setBorderWidth(0.5f);
  overlay->layer().setBorderColor(Styles_n::artBevelColor());
  overlay->layer().setCornerRadius(radius);
  overlay->setUserInteractionEnabled(false);
  return overlay;
}

void Layout::addSoftShadowTo(platform::View* view) { layout_metrics::addSoftShadowTo(view); }

void Layout::addSoftShadowTo(platform::View* view, float opacity, const platform::Size& offset,
                             platform::CGFloat radius) {
  if (view == nullptr) return;
  // Runs first so that the three values set below have the last word over the standard shadow's.
  layout_metrics::addSoftShadowTo(view);
  auto& layer = view->layer();
  layer.setShadowOffset(offset);
  layer.setShadowRadius(radius);
  layer.setShadowOpacity(opacity);
}

void Layout::setAnchorPoint(const platform::Point& anchorPoint, platform::View* view) {
  if (view == nullptr) return;
  // Must be read before the anchor changes, since the frame is derived from it.
  const platform::Point before = view->frame().origin;
  view->layer().setAnchorPoint(anchorPoint);
  const platform::Point after = view->frame().origin;
  const platform::Point center = view->center();
  // Takes back the shift. A 100 by 100 view at (10, 10) has its centre at (60, 60); anchor (0, 0)
  // moves its origin to (60, 60), so 50 comes off each coordinate and the origin is (10, 10)
  // again.
  view->setCenter(platform::Point(center.x - (after.x - before.x), center.y - (after.y - before.y)));
}

platform::TableViewCell* Layout::alignCell(platform::TableViewCell* cell, platform::CGFloat margin) {
  if (cell == nullptr) return nullptr;
  platform::EdgeInsets margins = cell->layoutMargins();
  // The other three margins are kept. The same cell is returned, so the call can be chained.
  margins.left = margin;
  cell->setLayoutMargins(margins);
  return cell;
}

platform::TableViewCell* Layout::alignCellToStandardMargin(platform::TableViewCell* cell) {
  return alignCell(cell, kStandardCellMargin);
}

double Layout::keyboardSafeMaxHeight() {
  auto top = Util_n::currentVC();
  if (!top) return 0;
  double statusBar = 0;
  const auto* base = dynamic_cast<const MelvoVC_n*>(top.get());
  bool hasBar = base != nullptr && base->navBar != nullptr;
  // The status bar is taken off only for a screen with a navigation bar of the app's own: either
  // its navBar member or, failing that, a MelvoNavBar in its navigation controller.
  if (!hasBar) {
    auto nav = top->navigationController();
    hasBar = nav != nullptr && dynamic_cast<MelvoNavBar*>(nav->navigationBarPtr().get()) != nullptr;
  }
  if (hasBar) statusBar = MelvoNavBar::getDefaultStatusBarHeight();
  double height = top->view()->bounds().height() - statusBar;
  const double keyboard = singleton().kbHeight;
  // With a view of 800, a status bar of 20 and a keyboard of 300, 800 - 20 - 340 = 440 is left. At
  // a keyboard height of 0 the 40-point gap isn't taken off either.
  if (keyboard > 0) height -= keyboard + kKeyboardGap;
  return height;
}

}  // namespace melvo

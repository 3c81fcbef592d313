#pragma once
// Drawing a tree of views into a picture, as the platform's window server composites it.
//
// Order, for every view (and every free-standing layer) that is not hidden and has an alpha
// above 0: its shadow, its background colour (rounded by the corner radius and the masked
// corners), its layer's contents image, the kit's own content of its class (text, images,
// controls, bars), its `draw` override; then, clipped to its bounds when it masks to them,
// its sublayers and subviews by z position (sublayers first among equals, each list in its
// order); then its border. A view with an alpha below 1 and more than a background, a mask
// layer or a shadow is drawn as one group and composited once. Geometry comes from each
// layer: position, anchor point, transform, and the bounds (whose origin is a scroll view's
// content offset). Tables and collections hold only their visible cells, so only those draw.
//
// The model values are drawn, except while a view animation runs: then its properties
// (frame, bounds, centre, transform, alpha, background colour) are drawn where the animation
// has them at the World's current time, so a pushed screen mid-transition draws part way.
//
// Not drawn: blur (a visual-effect view draws its style's tint over what lies beneath),
// shadows of text, animations of layers other than the view properties above.
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/color.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/image.h"

namespace melvo::platform {

class DrawingContext;
class NavigationBar;
class View;
class Window;

// One text or template picture the kit drew (the picture check's contrast test reads them): its
// ink drawn again alone, over transparency, into a mask of the pixels it may touch.
struct InkMark {
  const View* view = nullptr;  // the view that drew it (a bar draws its title and buttons itself)
  std::string what;            // `label "its text"`, `placeholder "..."`, `image "its name"`, ...
  bool text = true;            // a text (else a picture painted in a tint)
  int pixelX = 0, pixelY = 0;  // where the mask's top-left pixel lies in the picture
  ImagePtr mask;               // at the picture's scale; its alpha is the ink's coverage
};

// Collects the marks of one drawing (RenderOptions::inks).
struct InkMarks {
  std::vector<InkMark> marks;
};

struct RenderOptions {
  // Pixels per point; 0 or less: the main screen's scale (3 without a World).
  float scale = 0;
  // Windows: the status bar (time and battery) in the top unsafe area, unless the
  // application hides it.
  bool statusBar = true;
  // When set, every text and template picture the kit draws is recorded here with its ink
  // alone (the picture check's contrast test, picture_faults.h).
  InkMarks* inks = nullptr;
};

// Each of these first runs the pending layout pass of the tree (layoutIfNeeded from the
// view's root), as the platform lays out before it draws.
//
// The view and its subtree in a picture of its bounds' size; the view's own position and
// transform are left out, its alpha and appearance are not. A hidden view gives a transparent
// picture; nullptr when the size cannot be drawn (empty, or larger than a context allows).
ImagePtr renderView(View& view, const RenderOptions& options = {});
// The window as the screen shows it: opaque (black where nothing is drawn), its tree with the
// screens presented in it, then the status bar.
ImagePtr renderWindow(Window& window, const RenderOptions& options = {});
// Draws the view's subtree into a context, the view's bounds at the current user space's
// origin (drawViewHierarchyInRect: for custom drawing).
void drawViewHierarchy(DrawingContext& ctx, View& view);
// Draws the window's status bar (as renderWindow does after the tree) into a context in the
// window's coordinates; nothing when the application hides it.
void drawStatusBar(DrawingContext& ctx, const Window& window);

// Writes the picture as a PNG file (created or replaced); false with the reason otherwise.
bool writePNG(const ImagePtr& image, const std::string& path, std::string* error = nullptr);

}  // namespace melvo::platform

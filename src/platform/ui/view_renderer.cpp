#include "platform/ui/view_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <optional>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/graphics/drawing_context.h"
#include "platform/graphics/image_codec.h"
#include "platform/runtime/world.h"
#include "platform/text/attributed_string_drawing.h"
#include "platform/text/font.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/animation.h"
#include "platform/ui/application.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/progress_controls.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/table_view.h"
#include "platform/ui/layer.h"
#include "platform/ui/screen.h"
#include "platform/ui/view.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/view_painter.h"
#include "platform/ui/window.h"

namespace melvo::platform {

namespace {

// Deeper trees are not drawn (a guard against runaway nesting, far beyond any screen).
constexpr int kRenderMaxDepth = 256;
constexpr CGFloat kRenderContentMargin = 8;

float renderScaleOf(const RenderOptions& options) {
  if (options.scale > 0 && std::isfinite(options.scale)) return options.scale;
  return World::exists() ? static_cast<float>(Screen::main().scale()) : static_cast<float>(Screen::kDefaultScale);
}

bool invertible(const AffineTransform& t) {
  const CGFloat det = t.a * t.d - t.b * t.c;
  return std::isfinite(det) && std::fabs(det) > 1e-6f;
}

// From the layer's bounds space to its superlayer's: the bounds point at the anchor sits at
// the position, with the transform about it.
AffineTransform layerToSuperlayer(const LayerLook& look) {
  const Rect& b = look.bounds;
  const CGFloat ax = b.origin.x + look.anchorPoint.x * b.size.width;
  const CGFloat ay = b.origin.y + look.anchorPoint.y * b.size.height;
  return AffineTransform::translation(-ax, -ay).concat(look.transform).concat(
      AffineTransform::translation(look.position.x, look.position.y));
}

// The shape of a rounded layer's bounds.
Path roundedBoundsShape(const Layer& layer, const Rect& bounds) {
  const CGFloat r = cornerRadiusWithin(layer, bounds);
  return Path::roundedRect(bounds, layer.maskedCorners(), {r, r});
}

std::optional<Shadow> shadowOf(const Layer& layer, float opacity) {
  if (!(layer.shadowOpacity() > 0)) return std::nullopt;
  Shadow s;
  const Color base = layer.shadowColor().value_or(Color::blackColor());
  s.color = base.withAlpha(base.alpha() * std::clamp(layer.shadowOpacity(), 0.0f, 1.0f));
  if (!(s.color.alpha() > 0)) return std::nullopt;
  s.offset = layer.shadowOffset();
  s.blurRadius = std::max<CGFloat>(0, layer.shadowRadius());
  (void)opacity;
  return s;
}

bool isDrawable(const LayerLook& look, bool hidden) {
  return !hidden && look.opacity > 0 && !look.bounds.isNull() && invertible(look.transform);
}

// The sublayers and subviews of a layer in drawing order: by z position, sublayers before
// subviews among equals, each list keeping its order.
struct PaintChild {
  const Layer* layer;
  const View* view;
};

std::vector<PaintChild> paintChildrenOf(const Layer& layer, const View* view) {
  std::vector<PaintChild> out;
  out.reserve(layer.sublayers().size() + (view ? view->subviews().size() : 0));
  for (const auto& sub : layer.sublayers()) {
    if (sub && !sub->owningView()) out.push_back({sub.get(), nullptr});
  }
  if (view) {
    for (const auto& sub : view->subviews()) out.push_back({&sub->layer(), sub.get()});
  }
  const bool ordered = std::all_of(out.begin(), out.end(), [](const PaintChild& c) { return c.layer->zPosition() == 0; });
  if (!ordered) {
    std::stable_sort(out.begin(), out.end(),
                     [](const PaintChild& a, const PaintChild& b) { return a.layer->zPosition() < b.layer->zPosition(); });
  }
  return out;
}

// The rectangle grown by what the layer's border and shadow draw past it.
Rect withBorderAndShadow(Rect r, const Layer& layer, const std::optional<Shadow>& shadow) {
  if (layer.borderWidth() > 0) r = r.insetBy(-1, -1);
  if (shadow) {
    const CGFloat reach = shadow->blurRadius * 2 + 1;
    r = r.unionWith(r.offsetBy(shadow->offset.width, shadow->offset.height).insetBy(-reach, -reach));
  }
  return r;
}

// What the layer itself may draw on, in its bounds' space: its bounds, its border's and
// shadow's reach, a shape's path, an image view's picture (which may stand past its bounds), and for any other
// class that draws content of its own (the kit's text and bars, a `draw` of its own) what text
// and bars draw just past their bounds.
Rect ownReach(const Layer& layer, const View* view, const LayerLook& look, const std::optional<Shadow>& shadow) {
  Rect r = look.bounds;
  // A shape's path is not held to the bounds: its fill and its stroke reach where the path goes.
  if (layerKindOf(layer) == LayerKind::Shape) {
    const auto& shape = static_cast<const ShapeLayer&>(layer);
    if (!shape.path().isEmpty()) {
      const CGFloat stroke = shape.strokeColor() ? shape.lineWidth() / 2 + 1 : 1;
      r = r.unionWith(shape.path().bounds().insetBy(-stroke, -stroke));
    }
  }
  const KitKind kind = view ? kitKindOf(*view) : KitKind::Other;
  // A picture may be moved onto the pixel grid by up to a pixel.
  if (kind == KitKind::ImageView) {
    const Rect picture = static_cast<const ImageView*>(view)->imageRect();
    if (!picture.isEmpty()) r = r.unionWith(picture.insetBy(-1, -1));
  } else if (kind == KitKind::Button) {
    const Button& button = *static_cast<const Button*>(view);
    if (button.currentBackgroundImage()) r = r.unionWith(button.backgroundRect().insetBy(-1, -1));
  }
  const bool pictureOnly = kind == KitKind::ImageView || kind == KitKind::Button;  // a button's title is a label
  const bool viewContent = view && drawsOwnContent(*view) && !pictureOnly &&
                           (kind != KitKind::Other || view->hasOwnDrawing());
  if (layer.drawsOwnContent() || viewContent) r = r.insetBy(-kRenderContentMargin, -kRenderContentMargin);
  return withBorderAndShadow(r, layer, shadow);
}

// The part of the layer's bounds space its subtree may draw on: each layer's bounds with its
// border and shadow, and with `content` what its own content draws past them (ownReach: as a
// frame records it); a layer that clips keeps its subtree within its bounds.
Rect subtreeExtent(const Layer& layer, const View* view, bool content, MonotonicTime moment, int depth) {
  const LayerLook look = presentedLook(layer, moment);
  const std::optional<Shadow> shadow = shadowOf(layer, look.opacity);
  Rect r = content ? ownReach(layer, view, look, shadow) : withBorderAndShadow(look.bounds, layer, shadow);
  if (layer.masksToBounds() || depth > kRenderMaxDepth) return r;
  for (const PaintChild& child : paintChildrenOf(layer, view)) {
    const LayerLook childLook = presentedLook(*child.layer, moment);
    if (!isDrawable(childLook, child.layer->isHidden())) continue;
    r = r.unionWith(
        layerToSuperlayer(childLook).apply(subtreeExtent(*child.layer, child.view, content, moment, depth + 1)));
  }
  return r;
}

TextMeasurer& fallbackMeasurer(std::shared_ptr<TextMeasurer>& holder) {
  if (World::exists()) {
    holder = TextMeasurer::current();
  } else {
    static auto real = std::make_shared<RealTextMeasurer>();
    holder = real;
  }
  return *holder;
}

// The status bar of a notched phone: the time on the left, a battery on the right, in the
// style's colour, centred in the top unsafe area.
void paintStatusBar(ViewPainter& painter, const Window& window) {
  if (!World::exists()) return;
  const Application& app = Application::shared();
  if (app.isStatusBarHidden() || !window.showsStatusBar()) return;
  const CGFloat height = window.windowSafeAreaInsets().top > 0 ? window.windowSafeAreaInsets().top : 20;
  const Rect area{0, 0, window.bounds().width(), height};
  // Nothing of it lies in a part of the picture drawn apart (a frame's damage below the bar).
  if (!area.insetBy(-kRenderContentMargin, -kRenderContentMargin).intersects(painter.ctx.clipBoundingBox())) return;
  const Color ink = app.statusBarStyle() == StatusBarStyle::LightContent ? Color::whiteColor() : Color::blackColor();
  TextAttributes time;
  time.font = Font::systemFont(15, FontWeight::Semibold);
  time.foregroundColor = ink;
  AttributedString clock("9:41", time);
  TextLayout layout = painter.measurer.layout(clock, {0, 0}, kStringDrawingUsesLineFragmentOrigin);
  if (!layout.lines.empty()) {
    const CGFloat side = area.width() * 0.25f;
    const CGFloat x = std::max<CGFloat>(0, (side - layout.size.width) / 2 + 8);
    const CGFloat top = (area.height() - layout.size.height) / 2 + 2;
    drawTextLine(painter.ctx, clock, layout.lines.front().range, {x, top}, layout.lines.front().rect.height(),
                 top + layout.lines.front().baseline, painter.measurer);
  }
  // Battery: an outlined body, its charge and the cap.
  const CGFloat bw = 25, bh = 12;
  const CGFloat bx = area.width() - bw - std::max<CGFloat>(14, area.width() * 0.125f - bw / 2),
                by = (area.height() - bh) / 2 + 2;
  painter.ctx.strokePath(Path::roundedRect({bx, by, bw, bh}, 3.5f), ink.withAlpha(0.4f), 1);
  painter.ctx.fillPath(Path::roundedRect({bx + 2, by + 2, bw - 4, bh - 4}, 2), ink);
  painter.ctx.fillPath(Path::roundedRect({bx + bw + 1, by + 4, 1.5f, bh - 8}, 0.75f), ink.withAlpha(0.4f));
}

}  // namespace

MonotonicTime momentNow() { return World::exists() ? World::current().clock().monotonicTime() : MonotonicTime(); }

namespace {

// The kinds the painter found for each class (by its type): an object's class does not change.
template <class Kind, class Object, class Find>
Kind kindOfClass(const Object& object, Find find) {
  thread_local std::unordered_map<const std::type_info*, Kind> kinds;
  const std::type_info* type = &typeid(object);
  if (auto it = kinds.find(type); it != kinds.end()) return it->second;
  const Kind kind = find();
  kinds.emplace(type, kind);
  return kind;
}

}  // namespace

LayerKind layerKindOf(const Layer& layer) {
  return kindOfClass<LayerKind>(layer, [&layer] {
    return dynamic_cast<const GradientLayer*>(&layer) ? LayerKind::Gradient
           : dynamic_cast<const ShapeLayer*>(&layer) ? LayerKind::Shape
                                                      : LayerKind::Plain;
  });
}

KitKind kitKindOf(const View& view) { return kindOfClass<KitKind>(view, [&view] { return findKitKind(view); }); }

CGFloat cornerRadiusWithin(const Layer& layer, const Rect& bounds) {
  return std::min({layer.cornerRadius(), bounds.width() / 2, bounds.height() / 2});
}

LayerLook presentedLook(const Layer& layer, MonotonicTime moment) {
  LayerLook look;
  look.bounds = layer.bounds();
  look.position = layer.position();
  look.anchorPoint = layer.anchorPoint();
  look.transform = layer.transform();
  look.opacity = layer.opacity();
  look.backgroundColor = layer.backgroundColor();
  if (!layer.hasAnimations() || !World::exists()) return look;
  applyLayerAnimations(layer, moment, look);  // on the clock animations are stamped by
  return look;
}

ViewPainter::ViewPainter(DrawingContext& c, MonotonicTime at)
    : ctx(c), measurer(fallbackMeasurer(measurerHolder_)), moment(at) {
  hairline = 1.0f / ctx.scale();
  ctx.setTextRenderer(renderGlyphs);
}

const LayerFrameRecord* recordOf(const FrameRecords& records, const Layer& layer) {
  auto it = records.find(&layer);
  return it == records.end() ? nullptr : &it->second;
}

Rect drawnPlace(const FrameRecords& records, const Layer& layer) {
  const LayerFrameRecord* record = recordOf(records, layer);
  return record ? record->drawn : Rect::null();
}

bool ViewPainter::unchangedOutside(const Layer& layer) const {
  if (frame == 0 || insideChanged_ || !records) return false;
  const LayerFrameRecord* record = recordOf(*records, layer);
  if (!record) return false;  // not drawn yet: nothing says where it was
  if (record->changedIn == frame || record->changedBelowIn == frame) return false;
  return !record->drawn.intersects(frameClip);
}

bool ViewPainter::changedInFrame(const Layer& layer) const {
  if (frame == 0 || !records) return false;
  const LayerFrameRecord* record = recordOf(*records, layer);
  return record && record->changedIn == frame;
}

void ViewPainter::paintView(const View& view, bool placed) {
  const Layer& layer = view.layer();
  if (placed) return paintPlaced(layer, &view);
  const LayerLook look = presentedLook(layer, moment);
  if (drawable(layer, look)) paintLayer(layer, &view, look);
}

bool ViewPainter::drawable(const Layer& layer, const LayerLook& look) const {
  if (isDrawable(look, layer.isHidden())) return true;
  if (records) (*records)[&layer].drawn = Rect::null();
  return false;
}

void ViewPainter::paintPlaced(const Layer& layer, const View* view) {
  if (unchangedOutside(layer)) return;
  const LayerLook look = presentedLook(layer, moment);
  if (!drawable(layer, look)) return;
  const bool insideChanged = insideChanged_;
  insideChanged_ = insideChanged_ || changedInFrame(layer);
  ctx.saveState();
  ctx.concat(layerToSuperlayer(look));
  paintLayer(layer, view, look);
  ctx.restoreState();
  insideChanged_ = insideChanged;
}

void ViewPainter::paintLayer(const Layer& layer, const View* view, const LayerLook& look) {
  const Rect bounds = look.bounds;
  const Rect visible = ctx.clipBoundingBox();
  if (visible.isNull()) return;
  const std::optional<Shadow> shadow = shadowOf(layer, look.opacity);
  const bool clips = layer.masksToBounds();
  if (clips && !shadow && !bounds.intersects(visible)) return;

  const bool plainView = view && typeid(*view) == typeid(View);
  const bool hasChildren = !layer.sublayers().empty() || (view && !view->subviews().empty());
  const bool ownContent = layer.contents() || layer.drawsOwnContent() || (view && !plainView && drawsOwnContent(*view)) ||
                          layerKindOf(layer) != LayerKind::Plain;
  const bool translucent = look.opacity < 1;
  // A layer that draws only a background and a border takes the alpha shape by shape; anything
  // more is composited as one group, as are masks and shadows.
  const bool group = layer.mask() || shadow || (translucent && (hasChildren || ownContent));
  ctx.saveState();
  if (group) {
    ctx.clip(subtreeExtent(layer, view, false, moment, 0).insetBy(-hairline, -hairline));
    ctx.beginTransparencyLayer();
  } else if (translucent) {
    ctx.setAlpha(look.opacity);
  }

  // The rounded shape, made only for a rounded layer that fills or clips with it.
  const bool rounded = layer.cornerRadius() > 0;
  const bool fills = look.backgroundColor && look.backgroundColor->alpha() > 0 && bounds.intersects(visible);
  const Path shape = rounded && (fills || clips) ? roundedBoundsShape(layer, bounds) : Path();
  if (fills) {
    if (rounded) {
      ctx.fillPath(shape, *look.backgroundColor);
    } else {
      ctx.fillRect(bounds, *look.backgroundColor);
    }
  }
  ctx.saveState();
  if (clips) {
    if (rounded) {
      ctx.clip(shape);
    } else {
      ctx.clip(bounds);
    }
  }
  const uint64_t sampledBefore = ctx.sampledDraws();
  if (layer.contents()) ctx.drawImage(*layer.contents(), bounds);
  if (layer.drawsOwnContent() && bounds.intersects(visible)) layer.drawOwnContent(ctx, bounds);
  const LayerKind kind = layerKindOf(layer);
  if (auto* gradient = kind == LayerKind::Gradient ? static_cast<const GradientLayer*>(&layer) : nullptr;
      gradient && !gradient->colors().empty()) {
    std::vector<CGFloat> locations(gradient->locations().begin(), gradient->locations().end());
    auto unit = [&](Point p) {
      return Point{bounds.origin.x + p.x * bounds.size.width, bounds.origin.y + p.y * bounds.size.height};
    };
    ctx.fillLinearGradient(bounds, gradient->colors(), locations, unit(gradient->startPoint()), unit(gradient->endPoint()));
  } else if (kind == LayerKind::Shape) {
    const auto* shapeLayer = static_cast<const ShapeLayer*>(&layer);
    if (shapeLayer->fillColor() && !shapeLayer->path().isEmpty()) ctx.fillPath(shapeLayer->path(), *shapeLayer->fillColor());
    if (shapeLayer->strokeColor() && !shapeLayer->path().isEmpty()) {
      ctx.strokePath(shapeLayer->path(), *shapeLayer->strokeColor(), shapeLayer->lineWidth());
    }
  }
  // Content wholly outside what can show is skipped (its reach: a picture past the bounds, what
  // text and bars draw just past them); the subviews decide for themselves.
  const Rect reach = ownReach(layer, view, look, shadow);
  if (view && reach.intersects(visible)) {
    if (!plainView) drawKitContent(*this, *view);
    view->draw(ctx, bounds.intersection(visible));
  }
  uint64_t sampled = ctx.sampledDraws() - sampledBefore;
  static thread_local int treeDepth = 0;
  // Recording a frame: the layer's place in frame points, and what its subtree may show in.
  const AffineTransform toFrame = records ? ctx.currentTransform() : AffineTransform();
  const Rect visibleAbove = frameVisible_;
  if (records && clips) frameVisible_ = frameVisible_.intersection(toFrame.apply(bounds));
  const std::vector<PaintChild> children = hasChildren ? paintChildrenOf(layer, view) : std::vector<PaintChild>();
  if (treeDepth < kRenderMaxDepth) {
    ++treeDepth;
    for (const PaintChild& child : children) {
      if (child.view) {
        paintView(*child.view, true);
      } else {
        paintPlaced(*child.layer, nullptr);
      }
    }
    --treeDepth;
  }
  if (records) {
    frameVisible_ = visibleAbove;
    Rect place = toFrame.apply(reach);
    for (const PaintChild& child : children) place = place.unionWith(drawnPlace(*records, *child.layer));
    (*records)[&layer].drawn = place.intersection(visibleAbove);
  }
  const uint64_t overlayBefore = ctx.sampledDraws();
  if (view && !plainView) drawKitOverlay(*this, *view);
  sampled += ctx.sampledDraws() - overlayBefore;
  // Content drawn (or in view and drawn without a picture): what it drew is known again.
  if (records && (sampled > 0 || reach.intersects(visible))) {
    (*records)[&layer].sampled = sampled > 0;
  }
  ctx.restoreState();

  if (layer.borderWidth() > 0) {
    const Color border = layer.borderColor().value_or(Color::blackColor());
    const CGFloat w = std::min({layer.borderWidth(), bounds.width() / 2, bounds.height() / 2});
    if (w > 0 && border.alpha() > 0) {
      // The border lies inside the bounds: a stroke along the shape inset by half its width.
      const Rect inner = bounds.insetBy(w / 2, w / 2);
      const CGFloat r = std::max<CGFloat>(0, cornerRadiusWithin(layer, bounds) - w / 2);
      ctx.strokePath(r > 0 ? Path::roundedRect(inner, layer.maskedCorners(), {r, r}) : Path::rect(inner), border, w);
    }
  }

  if (group) {
    if (const LayerPtr& mask = layer.mask()) {
      ctx.beginTransparencyLayer();
      paintPlaced(*mask, nullptr);
      ctx.endMaskedTransparencyLayer(look.opacity, shadow ? &*shadow : nullptr);
    } else {
      Shadow s;
      if (shadow) {
        s = *shadow;
        if (layer.shadowPath()) s.path = &*layer.shadowPath();
      }
      ctx.endTransparencyLayer(look.opacity, shadow ? &s : nullptr);
    }
  }
  ctx.restoreState();
}

// --- the window's frames ---

const Layer* drawingParentOf(const Layer& layer) {
  if (const View* view = layer.owningView()) {
    const View* super = view->superviewPtr();
    return super ? &super->layer() : nullptr;
  }
  return layer.superlayerPtr();
}

namespace {

// From the layer's bounds' space to the frame's points; false when it does not show there.
bool toFrameOf(const Layer& layer, const Window& window, MonotonicTime moment, AffineTransform* out, Rect* clip) {
  AffineTransform t;
  Rect visible = Rect::infinite();
  const Layer* l = &layer;
  for (int depth = 0; depth <= kRenderMaxDepth; ++depth) {
    const LayerLook look = presentedLook(*l, moment);
    if (!isDrawable(look, l->isHidden())) return false;
    const Layer* parent = drawingParentOf(*l);
    if (!parent) {
      if (l != &window.layer()) return false;
      // The window is drawn with its bounds' origin at the frame's.
      const AffineTransform last = AffineTransform::translation(-look.bounds.origin.x, -look.bounds.origin.y);
      *out = t.concat(last);
      *clip = last.apply(visible.intersection(look.bounds));
      return true;
    }
    const AffineTransform up = layerToSuperlayer(look);
    t = t.concat(up);
    if (!visible.isNull() && !(visible == Rect::infinite())) visible = up.apply(visible);
    if (parent->masksToBounds()) visible = visible.intersection(presentedLook(*parent, moment).bounds);
    if (visible.isNull()) return false;
    l = parent;
  }
  return false;
}

bool translationOnly(const AffineTransform& t) { return t.a == 1 && t.b == 0 && t.c == 0 && t.d == 1; }

bool wholePixels(CGFloat value, float scale) {
  const double px = static_cast<double>(value) * scale;
  return std::fabs(px - std::round(px)) < 1e-3;
}

void walkLayerLooks(const Layer& layer, const FrameRecords& records, FrameWalk& out, int depth) {
  if (layer.isHidden() || depth > kRenderMaxDepth) return;
  if (hasDrawnAnimation(layer)) out.animated.push_back(&layer);
  // Drawn whole or not at all: a shadow is blurred from all of what casts it, a picture or a
  // gradient is sampled from where each clipped row begins, and a mask's antialiased edge comes
  // out a few levels off where a damage rectangle's edge crosses it.
  const LayerFrameRecord* record = recordOf(records, layer);
  if (layer.shadowOpacity() > 0 || (record && record->sampled) || layer.mask()) {
    out.drawnWhole.push_back(&layer);
  } else if (layer.masksToBounds() && layer.cornerRadius() > 0) {
    out.roundedClips.push_back(&layer);
  }
  for (const PaintChild& child : paintChildrenOf(layer, layer.owningView())) {
    walkLayerLooks(*child.layer, records, out, depth + 1);
  }
}

}  // namespace

Rect frameExtentAt(const Layer& layer, const Window& window, MonotonicTime moment) {
  AffineTransform toFrame;
  Rect clip;
  if (!toFrameOf(layer, window, moment, &toFrame, &clip)) return Rect::null();
  return toFrame.apply(subtreeExtent(layer, layer.owningView(), true, moment, 0)).intersection(clip);
}

bool showsInWindow(const Layer& layer, const Window& window) {
  const Layer* l = &layer;
  for (int depth = 0; l && depth <= kRenderMaxDepth; ++depth) {
    if (l->isHidden()) return false;
    const Layer* parent = drawingParentOf(*l);
    if (!parent) return l == &window.layer();
    l = parent;
  }
  return false;
}

namespace {

std::optional<Duration> subtreeWait(const Layer& layer, MonotonicTime now, MonotonicTime drawnAt, int depth) {
  if (layer.isHidden() || depth > kRenderMaxDepth) return std::nullopt;
  std::optional<Duration> wait = layerAnimatedLookWait(layer, now, drawnAt);
  for (const PaintChild& child : paintChildrenOf(layer, layer.owningView())) {
    if (wait == Duration()) return Duration();
    wait = earlierWait(wait, subtreeWait(*child.layer, now, drawnAt, depth + 1));
  }
  return wait;
}

}  // namespace

std::optional<Duration> subtreeAnimatedLookWait(const Layer& layer, MonotonicTime now, MonotonicTime drawnAt) {
  return subtreeWait(layer, now, drawnAt, 0);
}

void walkFrameLooks(const Window& window, const FrameRecords& records, FrameWalk& out) {
  walkLayerLooks(window.layer(), records, out, 0);
}

bool frameScrollMove(const Layer& layer, Point from, const Window& window, float scale, MonotonicTime moment,
                     Rect* region, Point* by) {
  // The layer: opaque all over its bounds, square, clipping, still.
  const LayerLook look = presentedLook(layer, moment);
  if (!layer.masksToBounds() || layer.mask() || layer.shadowOpacity() > 0 || layer.cornerRadius() > 0 ||
      layer.borderWidth() > 0 || look.opacity < 1 || !look.backgroundColor || look.backgroundColor->alpha() < 1 ||
      !translationOnly(look.transform) || hasDrawnAnimation(layer)) {
    return false;
  }
  const Point moved{from.x - look.bounds.origin.x, from.y - look.bounds.origin.y};
  if (!wholePixels(moved.x, scale) || !wholePixels(moved.y, scale)) return false;
  // The layers above: nothing translucent, masked, shadowed, transformed, bordered, animated,
  // and nothing drawn over their subviews (a table's separators).
  for (const Layer* l = drawingParentOf(layer); l; l = drawingParentOf(*l)) {
    const LayerLook above = presentedLook(*l, moment);
    if (l->mask() || l->shadowOpacity() > 0 || l->borderWidth() > 0 || above.opacity < 1 ||
        !translationOnly(above.transform) || hasDrawnAnimation(*l)) {
      return false;
    }
    if (l->masksToBounds() && l->cornerRadius() > 0) return false;
    if (const View* view = l->owningView(); view && kitKindOf(*view) == KitKind::Table) return false;
  }
  AffineTransform toFrame;
  Rect clip;
  if (!toFrameOf(layer, window, moment, &toFrame, &clip)) return false;
  const Rect place = toFrame.apply(look.bounds).intersection(clip);
  if (place.isEmpty()) return false;
  if (!wholePixels(place.minX(), scale) || !wholePixels(place.minY(), scale) || !wholePixels(place.maxX(), scale) ||
      !wholePixels(place.maxY(), scale)) {
    return false;
  }
  *region = place;
  *by = moved;
  return true;
}

void framePlacesAbove(const Layer& layer, const FrameRecords& records, std::vector<Rect>& out) {
  const Layer* l = &layer;
  for (const Layer* parent = drawingParentOf(*l); parent; l = parent, parent = drawingParentOf(*l)) {
    bool after = false;
    for (const PaintChild& child : paintChildrenOf(*parent, parent->owningView())) {
      const Rect place = after ? drawnPlace(records, *child.layer) : Rect::null();
      if (!place.isNull()) out.push_back(place);
      if (child.layer == l) after = true;
    }
  }
}

namespace {

// Each layer under `layer` (not itself), with its depth below it.
template <class Visit>
void forEachBelow(const Layer& layer, Visit visit, int depth = 0) {
  if (depth > kRenderMaxDepth) return;
  for (const PaintChild& child : paintChildrenOf(layer, layer.owningView())) {
    visit(*child.layer);
    forEachBelow(*child.layer, visit, depth + 1);
  }
}

}  // namespace

void shiftFramePlaces(const Layer& layer, Point by, FrameRecords& records) {
  forEachBelow(layer, [&](const Layer& below) {
    auto it = records.find(&below);
    if (it != records.end() && !it->second.drawn.isNull()) it->second.drawn = it->second.drawn.offsetBy(by.x, by.y);
  });
}

void forgetFramePlaces(const Layer& layer, FrameRecords& records) {
  if (records.empty()) return;
  records.erase(&layer);
  forEachBelow(layer, [&](const Layer& below) { records.erase(&below); });
}

void paintWindowFrame(DrawingContext& ctx, Window& window, FrameRecords& records, uint64_t frame,
                      MonotonicTime moment) {
  const Rect bounds = window.bounds();
  ViewPainter painter(ctx, moment);
  painter.records = &records;
  painter.frame = frame;
  painter.frameClip = ctx.clipBoundingBox();
  ctx.saveState();
  ctx.translate(-bounds.origin.x, -bounds.origin.y);
  painter.paintView(window, false);
  ctx.restoreState();
  paintStatusBar(painter, window);
}

Rect statusBarRect(const Window& window) {
  const CGFloat height = window.windowSafeAreaInsets().top > 0 ? window.windowSafeAreaInsets().top : 20;
  return {0, 0, window.bounds().width(), height};
}

std::optional<StatusBarInk> statusBarLook(const Window& window) {
  if (!World::exists()) return std::nullopt;
  const Application& app = Application::shared();
  if (app.isStatusBarHidden() || !window.showsStatusBar()) return std::nullopt;
  return app.statusBarStyle() == StatusBarStyle::LightContent ? StatusBarInk::Light : StatusBarInk::Dark;
}

ImagePtr renderView(View& view, const RenderOptions& options) {
  view.layoutIfNeeded();
  const Rect bounds = view.bounds();
  DrawingContext ctx(bounds.size, false, renderScaleOf(options));
  if (!ctx.isValid()) return nullptr;
  ctx.translate(-bounds.origin.x, -bounds.origin.y);
  ViewPainter painter(ctx, momentNow());
  painter.inks = options.inks;
  painter.paintView(view, false);
  return ctx.takeImage();
}

ImagePtr renderWindow(Window& window, const RenderOptions& options) {
  window.layoutIfNeeded();
  const Rect bounds = window.bounds();
  DrawingContext ctx(bounds.size, true, renderScaleOf(options));
  if (!ctx.isValid()) return nullptr;
  ViewPainter painter(ctx, momentNow());
  painter.inks = options.inks;
  ctx.saveState();
  ctx.translate(-bounds.origin.x, -bounds.origin.y);
  painter.paintView(window, false);
  ctx.restoreState();
  if (options.statusBar) paintStatusBar(painter, window);
  return ctx.takeImage();
}

void drawViewHierarchy(DrawingContext& ctx, View& view) {
  view.layoutIfNeeded();
  ViewPainter painter(ctx, momentNow());
  ctx.saveState();
  ctx.translate(-view.bounds().origin.x, -view.bounds().origin.y);
  painter.paintView(view, false);
  ctx.restoreState();
}

void drawStatusBar(DrawingContext& ctx, const Window& window) {
  ViewPainter painter(ctx, momentNow());
  paintStatusBar(painter, window);
}

bool writePNG(const ImagePtr& image, const std::string& path, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (!image || image->isEmpty()) return fail("no picture to write");
  const std::vector<uint8_t> png = ImageCodec::encodePNG(*image);
  if (png.empty()) return fail("the picture could not be encoded");
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return fail("cannot open " + path + " for writing");
  out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  out.close();
  if (!out) return fail("writing " + path + " failed");
  return true;
}

ImagePtr Window::snapshot(float scale) {
  RenderOptions options;
  options.scale = scale;
  return renderWindow(*this, options);
}

bool Window::snapshotPNG(const std::string& path, std::string* error) {
  ImagePtr image = snapshot();
  if (!image) {
    if (error) *error = "the window cannot be drawn at its size";
    return false;
  }
  return writePNG(image, path, error);
}

}  // namespace melvo::platform

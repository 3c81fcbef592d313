// The kit's own content of its classes, as plain platform-like shapes: text through the same
// layout the measurer gives, images by content mode, controls, bars and table separators.
#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <typeinfo>

#include "platform/runtime/world.h"
#include "platform/text/attributed_string_drawing.h"
#include "platform/text/font.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/bar_button_item.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/interface_style.h"
#include "platform/ui/label.h"
#include "platform/ui/navigation_bar.h"
#include "platform/ui/navigation_item.h"
#include "platform/ui/progress_controls.h"
#include "platform/ui/slider.h"
#include "platform/ui/switch.h"
#include "platform/ui/tab_bar_controller.h"
#include "platform/ui/table_view.h"
#include "platform/ui/table_view_cell.h"
#include "platform/ui/text_field.h"
#include "platform/ui/text_view.h"
#include "platform/ui/view_painter.h"
#include "platform/ui/view_renderer.h"
#include "platform/ui/visual_effect_view.h"
#include "platform/ui/window.h"

namespace melvo::platform {

namespace {

// The platform's colours that are the same in both styles (the others: kitColors()).
const Color kKitSwitchOnColor = Color::rgb(52 / 255.0f, 199 / 255.0f, 89 / 255.0f);
const Color kKitThumbShade = Color::grey(0, 0.12f);
const char* const kKitEllipsis = "\xE2\x80\xA6";
const char* const kKitBullet = "\xE2\x80\xA2";
// The back button's chevron sits close to the bar's edge; bar button items keep the side
// margin of the screen's width from it, as the platform's bars do.
constexpr CGFloat kKitBarBackMargin = 8;
constexpr CGFloat kKitBarItemGap = 8;

// The picture check's record of one text or template picture (ViewPainter::inks): `draw` runs
// again into a transparent mask of the device pixels `area` (in the current user space) may
// touch, with the same transform and within the same clip, so the mask's alpha is where the
// ink lies in the picture.
template <class Draw>
void recordInk(ViewPainter& painter, const View& view, std::string what, bool text, const Rect& area,
               const Draw& draw) {
  DrawingContext& ctx = painter.ctx;
  const AffineTransform toDevice = ctx.currentTransform();
  const Rect clip = ctx.clipBoundingBox();
  if (clip.isNull()) return;
  // Glyphs and anti-aliased edges may reach a little past the line's box.
  constexpr CGFloat kInkReach = 2;
  const Rect reach = toDevice.apply(area.insetBy(-kInkReach, -kInkReach)).intersection(toDevice.apply(clip));
  const CGFloat scale = ctx.scale();
  const int x0 = std::max(0, static_cast<int>(std::floor(reach.minX() * scale)));
  const int y0 = std::max(0, static_cast<int>(std::floor(reach.minY() * scale)));
  const int x1 = std::min(ctx.pixelWidth(), static_cast<int>(std::ceil(reach.maxX() * scale)));
  const int y1 = std::min(ctx.pixelHeight(), static_cast<int>(std::ceil(reach.maxY() * scale)));
  if (reach.isNull() || x1 <= x0 || y1 <= y0) return;
  DrawingContext mask({static_cast<CGFloat>(x1 - x0) / scale, static_cast<CGFloat>(y1 - y0) / scale}, false, scale);
  if (!mask.isValid()) return;
  mask.translate(-static_cast<CGFloat>(x0) / scale, -static_cast<CGFloat>(y0) / scale);
  mask.concat(toDevice);
  mask.clip(clip);
  ViewPainter maskPainter(mask, painter.moment);
  maskPainter.glyphsOnly = true;
  draw(maskPainter);
  painter.inks->marks.push_back({&view, std::move(what), text, x0, y0, mask.takeImage()});
}

enum class KitInk { Text, TintedPicture };

// Draws a text or a picture painted in a tint, and records it when the picture check asks
// (`area`: where it lies, in the current user space; `what` names it in a report).
template <class Draw>
void drawInk(ViewPainter& painter, const View& view, const Rect& area, const Draw& draw,
             const std::function<std::string()>& what, KitInk ink = KitInk::Text) {
  draw(painter);
  if (painter.inks) recordInk(painter, view, what(), ink == KitInk::Text, area, draw);
}

// The text without the background colour of its runs.
AttributedString withoutTextBackground(const AttributedString& text) {
  AttributedString bare = text;
  for (const TextRun& run : text.runs()) {
    if (!run.attributes.backgroundColor) continue;
    TextAttributes attributes = run.attributes;
    attributes.backgroundColor.reset();
    bare.setAttributes(attributes, run.range);
  }
  return bare;
}

std::string quoted(const std::string& kind, const std::string& text) { return kind + " \"" + text + "\""; }

bool isTruncatingMode(LineBreakMode mode) {
  return mode == LineBreakMode::ByTruncatingHead || mode == LineBreakMode::ByTruncatingTail ||
         mode == LineBreakMode::ByTruncatingMiddle;
}

AttributedString recoloured(AttributedString text, const Color& color) {
  TextAttributes change;
  change.foregroundColor = color;
  text.addAttributes(change, text.fullRange());
  return text;
}

// The piece with an ellipsis in place of as much text as needs to go for it to fit the width
// (cut at code-point boundaries).
AttributedString truncatedToWidth(const AttributedString& piece, CGFloat width, LineBreakMode mode,
                                  TextMeasurer& measurer) {
  const std::u16string& units = piece.utf16();
  const size_t n = units.size();
  auto isLow = [&](size_t i) { return i < n && units[i] >= 0xDC00 && units[i] <= 0xDFFF; };
  const size_t ellipsisAt = mode == LineBreakMode::ByTruncatingHead ? 0
                            : mode == LineBreakMode::ByTruncatingMiddle ? n / 2
                                                                        : (n > 0 ? n - 1 : 0);
  const TextAttributes ellipsisAttributes = n > 0 ? piece.attributesAt(ellipsisAt) : TextAttributes{};
  auto build = [&](size_t kept) {
    size_t front = mode == LineBreakMode::ByTruncatingHead ? 0
                   : mode == LineBreakMode::ByTruncatingMiddle ? (kept + 1) / 2
                                                               : kept;
    size_t back = kept - front;
    if (isLow(front)) --front;
    if (back > 0 && isLow(n - back)) --back;
    AttributedString out = piece.substring({0, front});
    // Blanks before the ellipsis go with the cut text.
    while (out.length() > 0 && out.utf16().back() == u' ') out = out.substring({0, out.length() - 1});
    out.append(kKitEllipsis, ellipsisAttributes);
    out.append(piece.substring({n - back, back}));
    return out;
  };
  auto widthOf = [&](const AttributedString& s) { return measurer.boundingRect(s, {0, 0}, 0).size.width; };
  size_t low = 0, high = n;  // the most units kept that fit lies in [low, high]
  while (low < high) {
    const size_t mid = (low + high + 1) / 2;
    if (widthOf(build(mid)) <= width) {
      low = mid;
    } else {
      high = mid - 1;
    }
  }
  return build(low);
}

// One line of text on its own (no wrapping) from the top left; answers the width drawn.
CGFloat drawSingleLine(ViewPainter& painter, const AttributedString& text, Point origin, CGFloat maxWidth,
                       LineBreakMode mode = LineBreakMode::ByTruncatingTail) {
  if (text.empty()) return 0;
  TextLayout layout = painter.measurer.layout(text, {0, 0}, kStringDrawingUsesLineFragmentOrigin, 1);
  if (layout.lines.empty()) return 0;
  const TextLine& line = layout.lines.front();
  drawTextLineFitting(painter, text, line, origin, maxWidth, mode, line.truncated);
  return std::min(line.rect.width(), maxWidth);
}

Size singleLineSize(ViewPainter& painter, const AttributedString& text) {
  if (text.empty()) return {};
  TextLayout layout = painter.measurer.layout(text, {0, 0}, kStringDrawingUsesLineFragmentOrigin, 1);
  return layout.lines.empty() ? Size{} : Size{layout.lines.front().rect.width(), layout.lines.front().rect.height()};
}

void drawLabel(ViewPainter& painter, const Label& label) {
  AttributedString text;
  Point origin;
  TextLayout layout = label.shownLayout(text, origin);
  if (layout.lines.empty()) return;
  if (label.isHighlighted() && label.highlightedTextColor()) text = recoloured(std::move(text), *label.highlightedTextColor());
  const CGFloat right = label.bounds().maxX();
  auto drawLines = [&](ViewPainter& into, const AttributedString& lines, Size shift) {
    for (const TextLine& line : layout.lines) {
      const Point at{origin.x + line.rect.origin.x + shift.width, origin.y + line.rect.origin.y + shift.height};
      drawTextLineFitting(into, lines, line, at, right - (origin.x + line.rect.origin.x), label.lineBreakMode(),
                          line.truncated);
    }
  };
  if (label.shadowColor() && label.shadowColor()->alpha() > 0) {
    drawLines(painter, recoloured(text, *label.shadowColor()), label.shadowOffset());
  }
  drawInk(
      painter, label, label.textRect(), [&](ViewPainter& into) { drawLines(into, text, {0, 0}); },
      [&] { return quoted("label", text.string()); });
}

void drawTextView(ViewPainter& painter, const TextView& view) {
  if (view.text().empty()) return;
  const TextLayout layout = view.shownLayout(nullptr);
  const AttributedString text = view.displayedText();
  const Rect b = view.bounds();
  const CGFloat left = view.textContainerInset.left + view.lineFragmentPadding;
  const CGFloat width = b.width() - view.textContainerInset.horizontal() - 2 * view.lineFragmentPadding;
  drawInk(
      painter, view, b,
      [&](ViewPainter& into) {
        for (const TextLine& line : layout.lines) {
          drawTextLineFitting(into, text, line,
                              {b.origin.x + left + line.rect.origin.x, view.textContainerInset.top + line.rect.origin.y},
                              width, view.textContainer.lineBreakMode, line.truncated);
        }
      },
      [&] { return quoted("text", view.text()); });
}

bool drawsUnrotated(const AffineTransform& m) { return m.b == 0 && m.c == 0 && m.a > 0 && m.d > 0; }

// A coordinate (scaled by k and moved by t on its way to the device) moved to the nearest device
// pixel edge.
CGFloat snappedToDevicePixel(CGFloat v, CGFloat k, CGFloat t, CGFloat scale) {
  return (nearestPixelEdge(v * k + t, scale) / scale - t) / k;
}

// The rectangle with its edges moved to the nearest device pixel edges, when the drawing is not
// rotated or skewed: the platform composites a layer's contents without antialiasing its edges,
// so two images laid over each other in one frame (a picture under its fade) share their edge
// pixels instead of blending a faint frame where the half-covered pixels of each meet. Each edge
// is snapped where it lies, so pictures that touch (tiles in a row) still share their edge pixel
// and a picture meets its view's clip edge. The cost: a picture of a fractional pixel width
// moved by fractions of a pixel (home under a page sliding over it) is one pixel wider at some
// offsets, and is scaled again at that size; a rule that keeps the width and the shared edges
// both needs the moving part of the placement apart from the rest, which the drawing does not
// know here.
Rect onPixelGrid(const DrawingContext& ctx, const Rect& r) {
  const AffineTransform m = ctx.currentTransform();
  if (!drawsUnrotated(m)) return r;
  const CGFloat s = ctx.scale();
  const CGFloat x0 = snappedToDevicePixel(r.minX(), m.a, m.tx, s), y0 = snappedToDevicePixel(r.minY(), m.d, m.ty, s);
  const CGFloat x1 = snappedToDevicePixel(r.maxX(), m.a, m.tx, s), y1 = snappedToDevicePixel(r.maxY(), m.d, m.ty, s);
  if (!(x1 > x0) || !(y1 > y0)) return r;
  return {x0, y0, x1 - x0, y1 - y0};
}

// An x coordinate moved to the nearest device pixel edge, as onPixelGrid moves a rectangle's
// edges: a join drawn at it meets the picture's edge.
CGFloat onPixelGridX(const DrawingContext& ctx, CGFloat x) {
  const AffineTransform m = ctx.currentTransform();
  return drawsUnrotated(m) ? snappedToDevicePixel(x, m.a, m.tx, ctx.scale()) : x;
}

void drawImageView(ViewPainter& painter, const ImageView& view) {
  ImagePtr image = view.displayedImage();
  if (!image || image->isEmpty()) return;
  if (view.rendersAsTemplate() && image->renderingMode() != RenderingMode::AlwaysTemplate) {
    image = image->withRenderingMode(RenderingMode::AlwaysTemplate);
  }
  const Rect at = onPixelGrid(painter.ctx, view.imageRect());
  const auto draw = [&](ViewPainter& into) {
    into.ctx.drawImage(*image, at, BlendMode::Normal, 1, view.templateColor());
  };
  // A template picture is ink in the view's tint; a picture of its own colours is not checked.
  if (image->renderingMode() != RenderingMode::AlwaysTemplate && !image->tintColor()) return draw(painter);
  const auto what = [&] { return image->name().empty() ? std::string("image (picture)") : quoted("image", image->name()); };
  drawInk(painter, view, at, draw, what, KitInk::TintedPicture);
}

void drawButton(ViewPainter& painter, const Button& button) {
  if (ImagePtr background = button.currentBackgroundImage()) painter.ctx.drawImage(*background, button.backgroundRect());
}

// A placeholder with no colour of its own: the field's text colour at half strength, so the
// colour a screen gives its text (or the style's, without one) carries to the placeholder and it
// reads on the field in either style. (The platform's own grey, the label colour at 30 %, reads
// under 2:1 even on white.)
Color placeholderColor(const TextField& field) {
  const Color text = field.textColor();
  return text.withAlpha(text.alpha() * 0.5f);
}

void drawTextField(ViewPainter& painter, const TextField& field) {
  DrawingContext& ctx = painter.ctx;
  const Rect b = field.bounds();
  const KitColors& kit = kitColors();
  if (ImagePtr background = field.isEnabled() || !field.disabledBackground ? field.background : field.disabledBackground) {
    ctx.drawImage(*background, b);
  }
  CGFloat pad = 0;
  switch (field.borderStyle) {
    case TextBorderStyle::None: break;
    case TextBorderStyle::Line:
      ctx.strokePath(Path::rect(b.insetBy(0.5f, 0.5f)), kit.label, 1);
      pad = 2;
      break;
    case TextBorderStyle::Bezel:
      ctx.strokePath(Path::rect(b.insetBy(0.5f, 0.5f)), Color::grayColor(), 1);
      pad = 7;
      break;
    case TextBorderStyle::RoundedRect:
      // The field's own background colour is its fill (drawn already, under this); without one
      // the style's.
      if (!field.background && !field.backgroundColor()) ctx.fillPath(Path::roundedRect(b, 5), kit.fieldFill);
      ctx.strokePath(Path::roundedRect(b.insetBy(0.25f, 0.25f), 5), kit.fieldBorder, 0.5f);
      pad = 7;
      break;
  }
  CGFloat left = b.minX() + pad, right = b.maxX() - pad;
  if (field.leftView && field.leftView->superviewPtr() == &field && !field.leftView->isHidden()) {
    left = std::max(left, field.leftView->frame().maxX());
  }
  if (field.rightView && field.rightView->superviewPtr() == &field && !field.rightView->isHidden()) {
    right = std::min(right, field.rightView->frame().minX());
  }
  if (field.isClearButtonVisible()) {
    // The clear button: a grey disc with a light cross.
    const Rect disc = field.clearButtonRect();
    ctx.fillPath(Path::ellipse(disc), placeholderColor(field));
    Path cross;
    const CGFloat arm = disc.width() * 0.2f;
    cross.moveTo({disc.midX() - arm, disc.midY() - arm});
    cross.lineTo({disc.midX() + arm, disc.midY() + arm});
    cross.moveTo({disc.midX() + arm, disc.midY() - arm});
    cross.lineTo({disc.midX() - arm, disc.midY() + arm});
    ctx.strokePath(cross, kit.background, 1.5f);
    right = std::min(right, disc.minX() - 4);
  }
  if (!(right > left)) return;
  // The insertion point at the end of the text (before the placeholder), while the field edits.
  const auto drawCaret = [&](CGFloat x) {
    if (!field.showsCaret()) return;
    const CGFloat height = field.font() ? field.font()->lineHeight() : 20;
    const CGFloat at = std::clamp<CGFloat>(x, left, std::max(left, right - 2));
    ctx.fillRect({at, b.minY() + (b.height() - height) / 2, 2, height}, field.tintColor());
  };
  AttributedString text;
  const char* kind = "text";
  if (!field.text().empty()) {
    text = field.attributedText();
    if (field.isSecureTextEntry) {
      std::string bullets;
      for (size_t i = 0; i < text.length(); ++i) {
        if (text.utf16()[i] < 0xDC00 || text.utf16()[i] > 0xDFFF) bullets += kKitBullet;
      }
      text = AttributedString(bullets, text.attributesAt(0));
    }
  } else if (!field.placeholder().empty()) {
    // Parts of an attributed placeholder without a font or colour of their own take the field's
    // font and the placeholder colour.
    TextAttributes base;
    base.font = field.font();
    base.foregroundColor = placeholderColor(field);
    kind = "placeholder";
    text = AttributedString(field.placeholder(), base);
    if (const auto& attributed = field.attributedPlaceholder(); attributed && !attributed->empty()) {
      text = *attributed;
      for (const auto& run : attributed->runs()) {
        TextAttributes merged = base;
        merged.merge(run.attributes);
        text.setAttributes(merged, run.range);
      }
    }
  }
  if (text.empty()) return drawCaret(left);
  const CGFloat room = right - left;
  // Only what shows is measured: an editing field's end (its caret and what is typed in view),
  // else its beginning.
  const bool fromEnd = field.showsCaret() && !field.text().empty();
  text = TextField::shownPart(text, room - (fromEnd ? TextField::kCaretWidth : 0), fromEnd,
                              [&](const AttributedString& part) { return singleLineSize(painter, part).width; });
  const Size size = singleLineSize(painter, text);
  const bool scrolled = fromEnd && size.width > room - TextField::kCaretWidth;
  CGFloat x = scrolled ? right - TextField::kCaretWidth - size.width : left;
  if (!scrolled && size.width < room) {
    if (field.textAlignment == TextAlignment::Center) x += (room - size.width) / 2;
    if (field.textAlignment == TextAlignment::Right) x += room - size.width;
  }
  ctx.saveState();
  ctx.clip(Rect{left, b.minY(), room, b.height()});
  const Point at{x, b.minY() + (b.height() - size.height) / 2};
  const CGFloat shown = std::min(size.width, room);
  drawInk(
      painter, field, {std::max(at.x, left), at.y, shown, size.height},
      // Scrolled, the whole end is drawn and the clip cuts its beginning; else a text too wide ends in "...".
      [&](ViewPainter& into) { drawSingleLine(into, text, at, scrolled ? size.width + 1 : room); },
      [&] { return quoted(kind, text.string()); });
  ctx.restoreState();
  drawCaret(field.text().empty() ? at.x : (scrolled ? at.x + size.width : at.x + shown));
}

void drawSwitch(ViewPainter& painter, const Switch& control) {
  DrawingContext& ctx = painter.ctx;
  const Rect b = control.bounds();
  const Rect track{b.origin.x, b.origin.y, Switch::kSize.width, Switch::kSize.height};
  const CGFloat radius = track.height() / 2;
  const KitColors& kit = kitColors();
  const Color fill = control.isOn() ? control.onTintColor().value_or(kKitSwitchOnColor) : kit.switchOff;
  ctx.fillPath(Path::roundedRect(track, radius), fill);
  const CGFloat d = track.height() - 4;
  const Rect thumb{control.isOn() ? track.maxX() - 2 - d : track.minX() + 2, track.minY() + 2, d, d};
  ctx.fillPath(Path::ellipse(thumb.offsetBy(0, 1.5f)), kKitThumbShade);
  ctx.fillPath(Path::ellipse(thumb), control.thumbTintColor().value_or(kit.thumb));
}

void drawSlider(ViewPainter& painter, const Slider& slider) {
  DrawingContext& ctx = painter.ctx;
  const Rect b = slider.bounds();
  const unsigned state = slider.state();
  const Point thumb = slider.locationForValue(slider.value());
  constexpr CGFloat kTrackHeight = 4;
  // One capsule from end to end, the part before the thumb in the minimum colour and the rest
  // in the maximum colour: the two meet square, so no notch shows where a clear thumb sits.
  // They meet on a device pixel's edge: two parts that each half cover the pixel where they
  // meet would leave it half see-through, a light seam across the track.
  const Rect track{b.minX(), b.midY() - kTrackHeight / 2, b.width(), kTrackHeight};
  const CGFloat join = std::clamp(onPixelGridX(ctx, thumb.x), b.minX(), b.maxX());
  const Rect minTrack{b.minX(), track.minY(), join - b.minX(), kTrackHeight};
  const Rect maxTrack{join, track.minY(), b.maxX() - join, kTrackHeight};
  const Path capsule = Path::roundedRect(track, kTrackHeight / 2);
  const auto drawPart = [&](const Rect& part, const ImagePtr& image, const Color& tint) {
    if (image) return ctx.drawImage(*image, part);
    ctx.saveState();
    ctx.clip(part);
    ctx.fillPath(capsule, tint);
    ctx.restoreState();
  };
  drawPart(minTrack, slider.minimumTrackImageForState(state), slider.minimumTrackTintColor().value_or(slider.tintColor()));
  drawPart(maxTrack, slider.maximumTrackImageForState(state), slider.maximumTrackTintColor().value_or(kitColors().track));
  if (ImagePtr image = slider.thumbImageForState(state)) {
    const Size s = image->size();
    const Rect at{thumb.x - s.width / 2, thumb.y - s.height / 2, s.width, s.height};
    // A template knob is painted in the thumb's tint, else the slider's (as its track before it).
    const Color tint = slider.thumbTintColor().value_or(slider.tintColor());
    const auto draw = [&](ViewPainter& into) { into.ctx.drawImage(*image, at, BlendMode::Normal, 1, tint); };
    if (image->renderingMode() != RenderingMode::AlwaysTemplate && !image->tintColor()) return draw(painter);
    drawInk(painter, slider, at, draw, [] { return std::string("slider knob"); }, KitInk::TintedPicture);
    return;
  }
  // A thumb tinted clear is hidden, its shade with it.
  const Color thumbColor = slider.thumbTintColor().value_or(kitColors().thumb);
  if (thumbColor.alpha() <= 0) return;
  constexpr CGFloat kThumbDiameter = 28;
  const Rect circle{thumb.x - kThumbDiameter / 2, thumb.y - kThumbDiameter / 2, kThumbDiameter, kThumbDiameter};
  ctx.fillPath(Path::ellipse(circle.offsetBy(0, 1.5f)), kKitThumbShade);
  ctx.fillPath(Path::ellipse(circle), thumbColor);
}

void drawPageControl(ViewPainter& painter, const PageControl& control) {
  const int n = control.numberOfPages();
  if (n == 0 || (n == 1 && control.hidesForSinglePage())) return;
  const Color tint = control.tintColor();
  const Color other = control.pageIndicatorTintColor().value_or(tint.withAlpha(tint.alpha() / 3));
  const Color current = control.currentPageIndicatorTintColor().value_or(tint);
  constexpr CGFloat r = PageControl::kDotDiameter / 2;
  for (int page = 0; page < n; ++page) {
    const Point c = control.dotCentre(page);
    painter.ctx.fillPath(Path::ellipse({c.x - r, c.y - r, 2 * r, 2 * r}), page == control.currentPage() ? current : other);
  }
}

void drawSegmentedControl(ViewPainter& painter, const SegmentedControl& control) {
  DrawingContext& ctx = painter.ctx;
  const Rect b = control.bounds();
  const int n = control.numberOfSegments();
  const Color tint = control.isEnabled() ? control.tintColor() : control.tintColor().withAlpha(0.4f);
  const Color fill = control.selectedSegmentTintColor().value_or(tint);
  const Color paper = control.backgroundColor().value_or(Color::whiteColor());
  const CGFloat line = 1;
  const Rect outline = b.insetBy(line / 2, line / 2);
  ctx.saveState();
  ctx.clip(Path::roundedRect(b, SegmentedControl::kCornerRadius));
  if (control.selectedSegmentIndex() != SegmentedControl::kNoSegment) {
    ctx.fillRect(control.segmentRect(control.selectedSegmentIndex()), fill);
  }
  for (int i = 1; i < n; ++i) {
    const Rect r = control.segmentRect(i);
    ctx.fillRect({r.minX() - line / 2, b.minY(), line, b.height()}, tint);
  }
  ctx.restoreState();
  ctx.strokePath(Path::roundedRect(outline, SegmentedControl::kCornerRadius), tint, line);
  for (int i = 0; i < n; ++i) {
    const SegmentedControl::Segment& segment = *control.segment(i);
    const Rect r = control.segmentRect(i).insetBy(4, 0);
    const Color ink = i == control.selectedSegmentIndex() ? paper : tint;
    if (segment.image && !segment.image->isEmpty()) {
      const Size s = segment.image->size();
      const Rect at{r.midX() - s.width / 2, r.midY() - s.height / 2, s.width, s.height};
      if (segment.image->renderingMode() == RenderingMode::AlwaysOriginal) {
        ctx.drawImage(*segment.image, at);
      } else {
        const ImagePtr image = segment.image->withRenderingMode(RenderingMode::AlwaysTemplate);
        drawInk(
            painter, control, at, [&](ViewPainter& into) { into.ctx.drawImage(*image, at, BlendMode::Normal, 1, ink); },
            [&] { return quoted("segment image", image->name()); }, KitInk::TintedPicture);
      }
      continue;
    }
    if (segment.title.empty()) continue;
    TextAttributes attributes;
    attributes.font = Font::systemFont(13);
    attributes.foregroundColor = ink;
    const AttributedString text(segment.title, attributes);
    const Size size = singleLineSize(painter, text);
    const CGFloat width = std::min(size.width, r.width());
    const Point origin{r.midX() - width / 2, r.midY() - size.height / 2};
    drawInk(
        painter, control, {origin.x, origin.y, width, size.height},
        [&](ViewPainter& into) { drawSingleLine(into, text, origin, r.width()); },
        [&] { return quoted("segment", segment.title); });
  }
}

void drawProgressView(ViewPainter& painter, const ProgressView& view) {
  DrawingContext& ctx = painter.ctx;
  const Rect b = view.bounds();
  const bool bar = view.style() == ProgressViewStyle::Bar;
  const CGFloat radius = bar ? 0 : b.height() / 2;
  if (auto track = view.trackTintColor() ? view.trackTintColor() : (bar ? std::nullopt : std::optional<Color>(kitColors().track))) {
    ctx.fillPath(Path::roundedRect(b, radius), *track);
  }
  const Rect filled = view.fillRect();
  if (filled.width() > 0) {
    ctx.fillPath(Path::roundedRect(filled, std::min(radius, filled.width() / 2)), view.progressTintColor().value_or(view.tintColor()));
  }
}

void drawActivityIndicator(ViewPainter& painter, const ActivityIndicator& spinner) {
  if (!spinner.isAnimating() && spinner.hidesWhenStopped()) return;
  const bool white = spinner.style() == ActivityIndicatorStyle::White || spinner.style() == ActivityIndicatorStyle::WhiteLarge;
  const Color ink = spinner.color().value_or(white ? Color::whiteColor() : Color::grayColor());
  const Size natural = spinner.intrinsicContentSize();
  const Rect b = spinner.bounds();
  const CGFloat radius = std::min({natural.width, natural.height, b.width(), b.height()}) / 2;
  if (!(radius > 0)) return;
  const Point c = b.center();
  constexpr int kSpokes = 8;
  for (int i = 0; i < kSpokes; ++i) {
    const CGFloat angle = static_cast<CGFloat>(i) * 2 * std::numbers::pi_v<CGFloat> / kSpokes;
    const CGFloat width = radius * 0.24f;
    Path spoke = Path::roundedRect({radius * 0.45f, -width / 2, radius * 0.55f, width}, width / 2);
    spoke.apply(AffineTransform::rotation(angle).concat(AffineTransform::translation(c.x, c.y)));
    painter.ctx.fillPath(spoke, ink.withAlpha(ink.alpha() * (1.0f - 0.75f * static_cast<float>(i) / kSpokes)));
  }
}

void drawVisualEffect(ViewPainter& painter, const VisualEffectView& view) {
  if (!view.effect()) return;
  Color tint = Color::grey(0.97f, 0.8f);
  switch (*view.effect()) {
    case BlurEffectStyle::ExtraLight: tint = Color::grey(0.97f, 0.82f); break;
    case BlurEffectStyle::Light: tint = Color::grey(0.98f, 0.7f); break;
    case BlurEffectStyle::Dark: tint = Color::grey(0.11f, 0.73f); break;
    case BlurEffectStyle::Regular: tint = Color::grey(0.97f, 0.8f); break;
    case BlurEffectStyle::Prominent: tint = Color::grey(0.98f, 0.9f); break;
  }
  painter.ctx.fillRect(view.bounds(), tint);
}

TextAttributes barTextAttributes(const TextAttributes& own, const TextAttributes& fallback, const FontPtr& font,
                                 const Color& color) {
  TextAttributes a;
  a.font = font;
  a.foregroundColor = color;
  a.merge(fallback);
  a.merge(own);
  return a;
}

// A chevron pointing left, the back button's indicator when the bar has no image for it.
void drawBackChevron(ViewPainter& painter, Point origin, CGFloat height, const Color& ink) {
  Path chevron;
  const CGFloat h = std::min<CGFloat>(21, height);
  const CGFloat top = origin.y + (height - h) / 2;
  chevron.moveTo({origin.x + h * 0.5f, top});
  chevron.lineTo({origin.x, top + h / 2});
  chevron.lineTo({origin.x + h * 0.5f, top + h});
  painter.ctx.strokePath(chevron, ink, 3);
}

const char* systemItemTitle(BarButtonSystemItem item) {
  switch (item) {
    case BarButtonSystemItem::Done: return "Done";
    case BarButtonSystemItem::Cancel: return "Cancel";
    case BarButtonSystemItem::Edit: return "Edit";
    case BarButtonSystemItem::Save: return "Save";
    case BarButtonSystemItem::Undo: return "Undo";
    case BarButtonSystemItem::Redo: return "Redo";
    case BarButtonSystemItem::Add: return "+";
    case BarButtonSystemItem::Close: return "\xE2\x9C\x95";
    default: return "";
  }
}

// The text a bar item shows (nothing for a custom view or an image), in its attributes.
AttributedString barItemText(const BarButtonItem& item, const TextAttributes& textAttributes, const Color& ink) {
  std::string title = item.title() ? *item.title() : item.systemItem() ? systemItemTitle(*item.systemItem()) : "";
  if (title.empty()) return {};
  TextAttributes a = textAttributes;
  a.foregroundColor = ink;
  if (item.style() == BarButtonItemStyle::Done || item.systemItem() == BarButtonSystemItem::Done) {
    a.font = Font::systemFont(a.font ? a.font->pointSize() : 17, FontWeight::Semibold);
  }
  return AttributedString(title, a);
}

Size singleLineSize(TextMeasurer& measurer, const AttributedString& text) {
  if (text.empty()) return {};
  TextLayout layout = measurer.layout(text, {0, 0}, kStringDrawingUsesLineFragmentOrigin, 1);
  return layout.lines.empty() ? Size{} : Size{layout.lines.front().rect.width(), layout.lines.front().rect.height()};
}

// The width a bar item takes (where drawBarItem draws it).
CGFloat barItemWidth(TextMeasurer& measurer, const BarButtonItem& item, const TextAttributes& textAttributes) {
  if (item.customView()) return item.customView()->bounds().size.width;
  if (item.image() && !item.image()->isEmpty()) return std::max(item.image()->size().width, item.width());
  const AttributedString text = barItemText(item, textAttributes, Color::blackColor());
  if (text.empty()) return item.width();
  return std::max(singleLineSize(measurer, text).width, item.width());
}

// One bar item in its band (`at`, the bar's height), vertically centred, against the band's
// left edge (its right one when `fromRight`).
void drawBarItem(ViewPainter& painter, const NavigationBar& bar, const BarButtonItem& item, const Rect& at,
                 bool fromRight, const Color& tint, const TextAttributes& textAttributes) {
  const CGFloat height = at.height();
  if (item.customView()) return;  // a subview of the bar, drawn as one
  const Color ink = item.isEnabled() ? item.tintColor().value_or(tint) : Color::grey(0.5f, 0.5f);
  if (item.image() && !item.image()->isEmpty()) {
    ImagePtr image = item.image()->renderingMode() == RenderingMode::AlwaysOriginal
                         ? item.image()
                         : item.image()->withRenderingMode(RenderingMode::AlwaysTemplate);
    const Size s = item.image()->size();
    const Rect place{fromRight ? at.maxX() - s.width : at.minX(), (height - s.height) / 2, s.width, s.height};
    const auto draw = [&](ViewPainter& into) { into.ctx.drawImage(*image, place, BlendMode::Normal, 1, ink); };
    if (image->renderingMode() == RenderingMode::AlwaysOriginal) {
      draw(painter);
    } else {
      drawInk(painter, bar, place, draw, [&] { return quoted("bar button", image->name()); }, KitInk::TintedPicture);
    }
    return;
  }
  AttributedString text = barItemText(item, textAttributes, ink);
  if (text.empty()) return;
  const Size s = singleLineSize(painter, text);
  const Point origin{fromRight ? at.maxX() - s.width : at.minX(), (height - s.height) / 2};
  drawInk(
      painter, bar, {origin.x, origin.y, s.width, s.height},
      [&](ViewPainter& into) { drawSingleLine(into, text, origin, s.width + 1); },
      [&] { return quoted("bar button", text.string()); });
}

// Where a navigation bar shows what: the same for its drawing and for what lies under a point.
struct NavigationBarLayout {
  std::vector<NavigationBar::Part> parts;
  // The back button's indicator (its left edge) and title (where it begins, the room it has).
  CGFloat backIndicatorX = 0;
  Point backTitleAt;
  CGFloat backTitleRoom = 0;
  AttributedString backTitle;
  // The title's origin and the room it has; the title view's origin.
  Point titleAt;
  CGFloat titleRoom = 0;
  AttributedString title;
  TextAttributes buttonText;
};

NavigationBarLayout layOutNavigationBar(const NavigationBar& bar, TextMeasurer& measurer) {
  NavigationBarLayout out;
  NavigationItem* item = bar.topItem();
  if (!item) return out;
  const Rect b = bar.bounds();
  const NavigationBarAppearance& look = bar.currentAppearance();
  out.buttonText = barTextAttributes(look.buttonTitleTextAttributes, {}, Font::systemFont(17), bar.tintColor());
  const CGFloat h = b.height();
  // Left: the back button (unless items replace it), then the left items.
  const bool backShown = bar.backButtonTitle() && (item->leftBarButtonItems().empty() || item->leftItemsSupplementBackButton());
  CGFloat left = b.minX() + (backShown ? kKitBarBackMargin : View::systemSideMargin());
  if (backShown) {
    const CGFloat backStart = b.minX();
    out.backIndicatorX = left;
    if (bar.backIndicatorImage() && !bar.backIndicatorImage()->isEmpty()) {
      left += bar.backIndicatorImage()->size().width + 6;
    } else {
      left += 20;
    }
    out.backTitle = AttributedString(*bar.backButtonTitle(), out.buttonText);
    const Size s = singleLineSize(measurer, out.backTitle);
    out.backTitleAt = {left, (h - s.height) / 2};
    out.backTitleRoom = std::max<CGFloat>(0, b.width() / 3);
    left += (out.backTitle.empty() ? 0 : std::min(s.width, out.backTitleRoom)) + kKitBarItemGap;
    out.parts.push_back({NavigationBar::Part::Kind::Back, 0, {backStart, b.minY(), left - backStart, h}});
  }
  const auto& leftItems = item->leftBarButtonItems();
  for (size_t i = 0; i < leftItems.size(); ++i) {
    if (!leftItems[i]) continue;
    const CGFloat width = barItemWidth(measurer, *leftItems[i], out.buttonText);
    out.parts.push_back({NavigationBar::Part::Kind::LeftItem, i, {left, b.minY(), width, h}});
    left += width + kKitBarItemGap;
  }
  CGFloat right = b.maxX() - View::systemSideMargin();
  const auto& rightItems = item->rightBarButtonItems();
  for (size_t i = 0; i < rightItems.size(); ++i) {
    if (!rightItems[i]) continue;
    const CGFloat width = barItemWidth(measurer, *rightItems[i], out.buttonText);
    out.parts.push_back({NavigationBar::Part::Kind::RightItem, i, {right - width, b.minY(), width, h}});
    right -= width + kKitBarItemGap;
  }
  // The title (or title view) centred in the bar, kept clear of the items.
  const CGFloat side = std::max(left - b.minX(), b.maxX() - right);
  if (item->titleView()) {
    const Size s = item->titleView()->bounds().size;
    out.titleAt = {b.minX() + (b.width() - s.width) / 2, (h - s.height) / 2};
    out.parts.push_back({NavigationBar::Part::Kind::TitleView, 0, {out.titleAt.x, out.titleAt.y, s.width, s.height}});
    return out;
  }
  if (item->title().empty()) return out;
  const TextAttributes titleText = barTextAttributes(look.titleTextAttributes, bar.titleTextAttributes(),
                                                     Font::systemFont(17, FontWeight::Semibold), kitColors().label);
  out.title = AttributedString(item->title(), titleText);
  const Size s = singleLineSize(measurer, out.title);
  out.titleRoom = std::max<CGFloat>(0, b.width() - 2 * side);
  const CGFloat width = std::min(s.width, out.titleRoom);
  out.titleAt = {b.minX() + (b.width() - width) / 2, (h - s.height) / 2};
  return out;
}

void drawNavigationBar(ViewPainter& painter, const NavigationBar& bar) {
  DrawingContext& ctx = painter.ctx;
  const Rect b = bar.bounds();
  const NavigationBarAppearance& look = bar.currentAppearance();
  // A bar at the top of the window also fills the status bar's area above it.
  Rect fill = b;
  const CGFloat top = bar.convertPointTo(b.origin, nullptr).y;
  if (top > 0 && bar.window() && top <= bar.window()->windowSafeAreaInsets().top + 0.5f) {
    fill = {b.minX(), b.minY() - top, b.width(), b.height() + top};
  }
  if (look.backgroundImage && !look.backgroundImage->isEmpty()) {
    ctx.drawImage(*look.backgroundImage, fill);
  } else if (auto color = bar.currentBackgroundColor()) {
    ctx.fillRect(fill, *color);
  } else if (look.backgroundBlurred) {
    ctx.fillRect(fill, kitColors().bar);
  }
  if (look.shadowImage && !look.shadowImage->isEmpty()) {
    ctx.drawImage(*look.shadowImage, {b.minX(), b.maxY(), b.width(), look.shadowImage->size().height});
  } else if (look.shadowColor && look.shadowColor->alpha() > 0) {
    ctx.fillRect({b.minX(), b.maxY(), b.width(), painter.hairline}, *look.shadowColor);
  }
  NavigationItem* item = bar.topItem();
  if (!item) return;
  const NavigationBarLayout layout = layOutNavigationBar(bar, painter.measurer);
  const Color tint = bar.tintColor();
  const CGFloat h = b.height();
  for (const auto& part : layout.parts) {
    switch (part.kind) {
      case NavigationBar::Part::Kind::Back: {
        const CGFloat left = layout.backIndicatorX;
        if (bar.backIndicatorImage() && !bar.backIndicatorImage()->isEmpty()) {
          const Size s = bar.backIndicatorImage()->size();
          ImagePtr image = bar.backIndicatorImage()->renderingMode() == RenderingMode::AlwaysOriginal
                               ? bar.backIndicatorImage()
                               : bar.backIndicatorImage()->withRenderingMode(RenderingMode::AlwaysTemplate);
          const Rect at{left, (h - s.height) / 2, s.width, s.height};
          const auto draw = [&](ViewPainter& into) { into.ctx.drawImage(*image, at, BlendMode::Normal, 1, tint); };
          if (image->renderingMode() == RenderingMode::AlwaysOriginal) {
            draw(painter);
          } else {
            drawInk(painter, bar, at, draw, [] { return std::string("back button"); }, KitInk::TintedPicture);
          }
        } else {
          const Point at{left + 2, 0};
          drawInk(
              painter, bar, {at.x, at.y, 12, h}, [&](ViewPainter& into) { drawBackChevron(into, at, h, tint); },
              [] { return std::string("back button"); }, KitInk::TintedPicture);
        }
        const Size s = singleLineSize(painter, layout.backTitle);
        drawInk(
            painter, bar, {layout.backTitleAt.x, layout.backTitleAt.y, std::min(s.width, layout.backTitleRoom), s.height},
            [&](ViewPainter& into) { drawSingleLine(into, layout.backTitle, layout.backTitleAt, layout.backTitleRoom); },
            [&] { return quoted("back button", layout.backTitle.string()); });
        break;
      }
      case NavigationBar::Part::Kind::LeftItem:
      case NavigationBar::Part::Kind::RightItem: {
        const auto& items = part.kind == NavigationBar::Part::Kind::LeftItem ? item->leftBarButtonItems()
                                                                           : item->rightBarButtonItems();
        drawBarItem(painter, bar, *items[part.index], part.rect, part.kind == NavigationBar::Part::Kind::RightItem,
                    tint, layout.buttonText);
        break;
      }
      case NavigationBar::Part::Kind::TitleView: break;  // a subview of the bar, drawn as one
    }
  }
  if (layout.title.empty()) return;
  const Size s = singleLineSize(painter, layout.title);
  drawInk(
      painter, bar, {layout.titleAt.x, layout.titleAt.y, std::min(s.width, layout.titleRoom), s.height},
      [&](ViewPainter& into) { drawSingleLine(into, layout.title, layout.titleAt, layout.titleRoom); },
      [&] { return quoted("title", item->title()); });
}

void drawTabBar(ViewPainter& painter, const TabBar& bar) {
  const Rect b = bar.bounds();
  const KitColors& kit = kitColors();
  painter.ctx.fillRect(b, bar.barTintColor().value_or(bar.isTranslucent() ? kit.bar : kit.opaqueBar));
  painter.ctx.fillRect({b.minX(), b.minY() - painter.hairline, b.width(), painter.hairline}, kit.barHairline);
}

void drawTableSeparators(ViewPainter& painter, const TableView& table) {
  if (table.separatorStyle() == TableViewCellSeparatorStyle::None) return;
  const Color ink = table.separatorColor().value_or(kitColors().separator);
  for (const auto& sub : table.subviews()) {
    const auto* cell = dynamic_cast<const TableViewCell*>(sub.get());
    if (!cell || cell->isHidden() || !(cell->alpha() > 0)) continue;
    const Rect f = cell->frame();
    const EdgeInsets inset = cell->separatorInset();
    const CGFloat x = f.minX() + inset.left, w = f.width() - inset.left - inset.right;
    if (w > 0) painter.ctx.fillRect({x, f.maxY() - painter.hairline, w, painter.hairline}, ink);
  }
}

}  // namespace

std::vector<NavigationBar::Part> NavigationBar::parts() const {
  if (!World::exists()) return {};
  return layOutNavigationBar(*this, *TextMeasurer::current()).parts;
}

void drawTextLineFitting(ViewPainter& painter, const AttributedString& text, const TextLine& line, Point origin,
                         CGFloat width, LineBreakMode mode, bool forceTruncation) {
  TextRange range = line.range;
  const std::u16string& units = text.utf16();
  while (range.length > 0 && range.end() <= units.size() &&
         (units[range.end() - 1] == u'\n' || units[range.end() - 1] == u'\r' || units[range.end() - 1] == 0x2028 ||
          units[range.end() - 1] == 0x2029)) {
    --range.length;
  }
  const CGFloat baseline = origin.y + (line.baseline - line.rect.origin.y);
  if (painter.glyphsOnly) {
    const AttributedString bare = withoutTextBackground(text);
    painter.glyphsOnly = false;
    drawTextLineFitting(painter, bare, line, origin, width, mode, forceTruncation);
    painter.glyphsOnly = true;
    return;
  }
  if (isTruncatingMode(mode) && (forceTruncation || line.rect.width() > width + 0.01f)) {
    AttributedString cut = truncatedToWidth(text.substring(range), width, mode, painter.measurer);
    drawTextLine(painter.ctx, cut, cut.fullRange(), origin, line.rect.height(), baseline, painter.measurer);
    return;
  }
  drawTextLine(painter.ctx, text, range, origin, line.rect.height(), baseline, painter.measurer);
}

bool drawsOwnContent(const View& view) {
  // Every class but the plain view may draw (a `draw` override cannot be seen from here).
  return typeid(view) != typeid(View);
}

KitKind findKitKind(const View& view) {
  const auto find = [&view] {
    if (dynamic_cast<const Label*>(&view)) return KitKind::Label;
    if (dynamic_cast<const ImageView*>(&view)) return KitKind::ImageView;
    if (dynamic_cast<const Button*>(&view)) return KitKind::Button;
    if (dynamic_cast<const TextField*>(&view)) return KitKind::TextField;
    if (dynamic_cast<const TextView*>(&view)) return KitKind::TextView;
    if (dynamic_cast<const Switch*>(&view)) return KitKind::Switch;
    if (dynamic_cast<const Slider*>(&view)) return KitKind::Slider;
    if (dynamic_cast<const ActivityIndicator*>(&view)) return KitKind::ActivityIndicator;
    if (dynamic_cast<const PageControl*>(&view)) return KitKind::PageControl;
    if (dynamic_cast<const SegmentedControl*>(&view)) return KitKind::SegmentedControl;
    if (dynamic_cast<const ProgressView*>(&view)) return KitKind::ProgressView;
    if (dynamic_cast<const VisualEffectView*>(&view)) return KitKind::VisualEffect;
    if (dynamic_cast<const NavigationBar*>(&view)) return KitKind::NavigationBar;
    if (dynamic_cast<const TabBar*>(&view)) return KitKind::TabBar;
    if (dynamic_cast<const TableView*>(&view)) return KitKind::Table;
    return KitKind::Other;
  };
  return find();
}

void drawKitContent(ViewPainter& painter, const View& view) {
  switch (kitKindOf(view)) {
    case KitKind::Label: return drawLabel(painter, static_cast<const Label&>(view));
    case KitKind::ImageView: return drawImageView(painter, static_cast<const ImageView&>(view));
    case KitKind::Button: return drawButton(painter, static_cast<const Button&>(view));
    case KitKind::TextField: return drawTextField(painter, static_cast<const TextField&>(view));
    case KitKind::TextView: return drawTextView(painter, static_cast<const TextView&>(view));
    case KitKind::Switch: return drawSwitch(painter, static_cast<const Switch&>(view));
    case KitKind::Slider: return drawSlider(painter, static_cast<const Slider&>(view));
    case KitKind::ActivityIndicator: return drawActivityIndicator(painter, static_cast<const ActivityIndicator&>(view));
    case KitKind::PageControl: return drawPageControl(painter, static_cast<const PageControl&>(view));
    case KitKind::SegmentedControl: return drawSegmentedControl(painter, static_cast<const SegmentedControl&>(view));
    case KitKind::ProgressView: return drawProgressView(painter, static_cast<const ProgressView&>(view));
    case KitKind::VisualEffect: return drawVisualEffect(painter, static_cast<const VisualEffectView&>(view));
    case KitKind::NavigationBar: return drawNavigationBar(painter, static_cast<const NavigationBar&>(view));
    case KitKind::TabBar: return drawTabBar(painter, static_cast<const TabBar&>(view));
    case KitKind::Table:
    case KitKind::Other:
    case KitKind::Unknown: return;
  }
}

void drawKitOverlay(ViewPainter& painter, const View& view) {
  if (kitKindOf(view) == KitKind::Table) drawTableSeparators(painter, static_cast<const TableView&>(view));
}

}  // namespace melvo::platform

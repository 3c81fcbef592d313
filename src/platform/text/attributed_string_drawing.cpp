#include "platform/text/attributed_string_drawing.h"

#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/text/font_face.h"
#include "platform/text/font_registry.h"
#include "platform/text/glyph_fallback.h"
#include "platform/text/glyph_image.h"

namespace melvo::platform {

namespace {
constexpr unsigned kBaselineOnly = 0;
}

TextLayout drawAttributedString(DrawingContext& ctx, const AttributedString& text, const Rect& rect,
                                unsigned options, TextMeasurer* measurer, int maxLines) {
  std::shared_ptr<TextMeasurer> holder;
  if (!measurer) {
    holder = TextMeasurer::current();
    measurer = holder.get();
  }
  TextLayout layout = measurer->layout(text, {rect.size.width, 0}, options, maxLines);
  const bool bounded = std::isfinite(rect.size.height) && rect.size.height > 0;
  for (const auto& line : layout.lines) {
    if (bounded && line.rect.minY() >= rect.size.height) break;
    drawTextLine(ctx, text, line.range, {rect.origin.x + line.rect.origin.x, rect.origin.y + line.rect.origin.y},
                 line.rect.size.height, rect.origin.y + line.baseline, *measurer);
  }
  return layout;
}

void drawTextLine(DrawingContext& ctx, const AttributedString& text, TextRange range, Point origin, float lineHeight,
                  float baseline, TextMeasurer& measurer) {
  float x = origin.x;
  const float top = origin.y;
  for (const auto& run : text.runs()) {
    size_t b = std::max(run.range.location, range.location);
    size_t e = std::min(run.range.end(), range.end());
    if (b >= e) continue;
    AttributedString piece = text.substring({b, e - b});
    // Line ends are not drawn.
    std::string s = piece.string();
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    float width = measurer.boundingRect(piece, {0, 0}, kBaselineOnly).size.width;
    if (s.empty()) {
      x += width;
      continue;
    }
    const TextAttributes& a = run.attributes;
    Rect box{x, top, width, lineHeight};
    if (a.backgroundColor) ctx.fillRect(box, *a.backgroundColor);
    FontPtr font = a.font ? a.font : FontRegistry().systemFont(TextMeasurer::kDefaultFontSize);
    if (!a.attachment) {
      TextDrawCommand cmd;
      cmd.text = s;
      cmd.origin = box.origin;
      cmd.rect = box;
      cmd.fontName = font->faceName();
      cmd.fontSize = font->pointSize();
      cmd.color = a.foregroundColor.value_or(Color::blackColor());
      cmd.baseline = baseline - a.baselineOffset.value_or(0.0f);
      cmd.fontHandle = font;
      ctx.drawText(std::move(cmd));
    } else if (a.attachment->image) {
      const Rect& ab = a.attachment->bounds;
      // A template image without a tint of its own is painted in the text colour of its place,
      // so a mark drawn into a line follows the line's colour (light text on a dark page). It
      // stands on whole pixels (the pen's place is not): a sharp mark, copied the same into any
      // part of a frame drawn again.
      ctx.drawImage(*a.attachment->image,
                    ctx.snappedToPixels(
                        {x + ab.origin.x, baseline - ab.origin.y - ab.size.height, ab.size.width, ab.size.height}),
                    BlendMode::Normal, 1.0f, a.foregroundColor.value_or(Color::blackColor()));
    }
    if (a.underlineStyle && *a.underlineStyle != UnderlineStyle::None) {
      float thickness = std::max(1.0f, font->pointSize() / 14.0f) * (*a.underlineStyle == UnderlineStyle::Thick ? 2 : 1);
      float y = baseline + thickness * 1.5f;
      ctx.fillRect({x, y, width, thickness}, a.underlineColor.value_or(a.foregroundColor.value_or(Color::blackColor())));
    }
    x += width;
  }
}

void renderGlyphs(DrawingContext& ctx, const TextDrawCommand& cmd) {
  cairo_t* cr = ctx.cairo();
  auto font = std::static_pointer_cast<const Font>(cmd.fontHandle);
  if (!cr || !font || !font->face() || cmd.text.empty()) return;
  AffineTransform t = ctx.currentTransform();
  float zoom = std::sqrt(std::fabs(t.a * t.d - t.b * t.c)) * ctx.scale();
  float pixelSize = font->pointSize() * zoom;
  if (!(pixelSize >= 1) || pixelSize > 2048) return;
  Point origin = t.apply(Point{cmd.origin.x, cmd.baseline});
  double penX = origin.x * ctx.scale(), penY = origin.y * ctx.scale();

  // Each run in the face that has its characters (the font's own or a fallback's), shaped once
  // for every frame that draws the same text.
  const ShapedTextPtr shaped = shapedForDrawing(cmd.text, *font);
  noteMissingDrawn(*shaped);
  cairo_save(cr);
  cairo_identity_matrix(cr);
  // The colour is the source of every outline of the line (a glyph painted otherwise restores it).
  cairo_set_source_rgba(cr, cmd.color.red(), cmd.color.green(), cmd.color.blue(), cmd.color.alpha());
  for (const ShapedRun& run : shaped->runs) {
    const FontFace& face = *run.face;
    const double unit = pixelSize / face.info().unitsPerEm;
    std::lock_guard<std::mutex> lock(face.mutex());
    const double factor = glyph_painting::prepareFace(face, pixelSize);
    for (const ShapedGlyph& glyph : run.glyphs) {
      const double gx = penX + glyph.xOffset * unit, gy = penY - glyph.yOffset * unit;
      if (factor > 0) glyph_painting::paintGlyph(cr, face, glyph.glyph, gx, gy, factor, cmd.color, true);
      penX += glyph.xAdvance * unit;
      penY -= glyph.yAdvance * unit;
    }
  }
  cairo_restore(cr);
}

void installGlyphRenderer() { DrawingContext::setDefaultTextRenderer(renderGlyphs); }

}  // namespace melvo::platform

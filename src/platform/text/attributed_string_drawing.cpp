#include "platform/text/attributed_string_drawing.h"

#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <algorithm>
#include <cmath>

#include "platform/text/font_face.h"
#include "platform/text/font_registry.h"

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
      ctx.drawImage(*a.attachment->image, {x + ab.origin.x, baseline - ab.origin.y - ab.size.height, ab.size.width,
                                           ab.size.height});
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
  const FontFace& face = *font->face();
  AffineTransform t = ctx.currentTransform();
  float zoom = std::sqrt(std::fabs(t.a * t.d - t.b * t.c)) * ctx.scale();
  float pixelSize = font->pointSize() * zoom;
  if (!(pixelSize >= 1) || pixelSize > 2048) return;
  Point origin = t.apply(Point{cmd.origin.x, cmd.baseline});
  double penX = origin.x * ctx.scale(), penY = origin.y * ctx.scale();

  hb_buffer_t* buf = hb_buffer_create();
  hb_buffer_add_utf8(buf, cmd.text.data(), static_cast<int>(cmd.text.size()), 0, static_cast<int>(cmd.text.size()));
  hb_buffer_guess_segment_properties(buf);
  hb_shape(face.hbFont(), buf, nullptr, 0);
  unsigned n = 0;
  hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
  hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
  const double unit = pixelSize / face.info().unitsPerEm;

  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_set_source_rgba(cr, cmd.color.red(), cmd.color.green(), cmd.color.blue(), cmd.color.alpha());
  {
    std::lock_guard<std::mutex> lock(face.mutex());
    FT_Face ft = face.ftFace();
    FT_Set_Char_Size(ft, 0, static_cast<FT_F26Dot6>(std::lround(pixelSize * 64)), 72, 72);
    for (unsigned i = 0; i < n; ++i) {
      double gx = penX + pos[i].x_offset * unit, gy = penY - pos[i].y_offset * unit;
      if (FT_Load_Glyph(ft, info[i].codepoint, FT_LOAD_RENDER | FT_LOAD_NO_HINTING) == 0) {
        const FT_Bitmap& bm = ft->glyph->bitmap;
        if (bm.width > 0 && bm.rows > 0 && bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
          cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, static_cast<int>(bm.width),
                                                             static_cast<int>(bm.rows));
          if (cairo_surface_status(mask) == CAIRO_STATUS_SUCCESS) {
            cairo_surface_flush(mask);
            unsigned char* dst = cairo_image_surface_get_data(mask);
            int stride = cairo_image_surface_get_stride(mask);
            for (unsigned row = 0; row < bm.rows; ++row) {
              std::copy_n(bm.buffer + static_cast<ptrdiff_t>(row) * bm.pitch, bm.width, dst + row * stride);
            }
            cairo_surface_mark_dirty(mask);
            cairo_mask_surface(cr, mask, std::round(gx) + ft->glyph->bitmap_left, std::round(gy) - ft->glyph->bitmap_top);
          }
          cairo_surface_destroy(mask);
        }
      }
      penX += pos[i].x_advance * unit;
      penY -= pos[i].y_advance * unit;
    }
  }
  cairo_restore(cr);
  hb_buffer_destroy(buf);
}

void installGlyphRenderer() { DrawingContext::setDefaultTextRenderer(renderGlyphs); }

}  // namespace melvo::platform

/*
 * Renders single glyphs with FreeType and paints them through Cairo. prepareFace() sets the size
 * on the shared FT_Face and answers a scale factor; drawnGlyph() then reads that size back from
 * the face to look up or render the bitmap, and paintGlyph() places it. The size is state of the
 * face itself, so both steps belong under one hold of the face's mutex, with prepareFace() first.
 * drawGlyphImage() does the whole sequence for one centred glyph.
 */
#include "platform/text/glyph_image.h"

#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/graphics/drawing_context.h"
#include "platform/text/font_face.h"

namespace melvo::platform {

namespace glyph_painting {

namespace {

// Rendering fills the slot's bitmap for outlines too, and the colour flag makes colour strikes
// arrive as BGRA instead of being reduced to grey.
constexpr FT_Int32 kLoadFlags = FT_LOAD_RENDER | FT_LOAD_NO_HINTING | FT_LOAD_COLOR;

// A bitmap face's fixed size nearest above the pixel size (else its largest).
int strikeFor(FT_Face ft, double pixelSize) {
  int best = -1;
  for (int i = 0; i < ft->num_fixed_sizes; ++i) {
    const double ppem = ft->available_sizes[i].y_ppem / 64.0;
    if (best < 0) {
      best = i;
      continue;
    }
    const double bestPpem = ft->available_sizes[best].y_ppem / 64.0;
    const bool bestBelow = bestPpem < pixelSize;
    // While the best is too small, a larger one replaces it; once it is large enough, only a
    // smaller one that still reaches the size does. With strikes 20, 40 and 80, a size of 30 picks
    // 40 and a size of 100 picks 80, whatever their order in the face.
    if ((bestBelow && ppem > bestPpem) || (!bestBelow && ppem >= pixelSize && ppem < bestPpem)) best = i;
  }
  return best;
}

// The glyph slot's bitmap as a Cairo surface (A8 for coverage, ARGB32 for colour); nullptr
// for an empty or unknown bitmap.
cairo_surface_t* surfaceOf(const FT_Bitmap& bm) {
  if (bm.width == 0 || bm.rows == 0) return nullptr;
  cairo_format_t format;
  unsigned rowBytes;
  if (bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
    format = CAIRO_FORMAT_A8;
    rowBytes = bm.width;
  } else if (bm.pixel_mode == FT_PIXEL_MODE_BGRA) {
    // Premultiplied blue, green, red, alpha: Cairo's ARGB32 on a little-endian machine.
    format = CAIRO_FORMAT_ARGB32;
    rowBytes = bm.width * 4;
  } else {
    return nullptr;
  }
  cairo_surface_t* s = cairo_image_surface_create(format, static_cast<int>(bm.width), static_cast<int>(bm.rows));
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  cairo_surface_flush(s);
  unsigned char* dst = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (unsigned row = 0; row < bm.rows; ++row) {
    // Copied row by row because the two row lengths differ: Cairo pads its rows, so an A8 row 5
    // pixels wide takes 8 bytes.
    std::copy_n(bm.buffer + static_cast<ptrdiff_t>(row) * bm.pitch, rowBytes, dst + static_cast<ptrdiff_t>(row) * stride);
  }
  // Cairo must be told that its pixels were written directly, as it must be flushed before.
  cairo_surface_mark_dirty(s);
  return s;
}

// The glyph at the size the face is set to: loaded and rendered the first time, then kept by the
// face. nullptr when it cannot be loaded.
const DrawnGlyphs::Glyph* drawnGlyph(const FontFace& face, unsigned glyphIndex) {
  FT_Face ft = face.ftFace();
  if (!ft || !ft->size) return nullptr;
  const FT_Size_Metrics& size = ft->size->metrics;
  // The size is part of the key, so one glyph drawn at two sizes has two entries.
  const DrawnGlyphs::Key key{glyphIndex, size.x_scale, size.y_scale, size.x_ppem, size.y_ppem};
  DrawnGlyphs& kept = face.drawnGlyphs();
  if (const auto* glyph = kept.find(key)) return glyph;
  if (FT_Load_Glyph(ft, glyphIndex, kLoadFlags) != 0) return nullptr;
  const FT_GlyphSlot slot = ft->glyph;
  DrawnGlyphs::Glyph glyph;
  glyph.left = slot->bitmap_left;
  glyph.top = slot->bitmap_top;
  glyph.width = slot->bitmap.width;
  glyph.rows = slot->bitmap.rows;
  glyph.coverage = slot->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY;
  std::size_t bytes = 0;
  // A blank glyph such as a space is kept too, with no surface and 0 bytes, so it is not loaded
  // again.
  if (cairo_surface_t* s = surfaceOf(slot->bitmap)) {
    bytes = static_cast<std::size_t>(cairo_image_surface_get_stride(s)) * slot->bitmap.rows;
    glyph.surface = std::shared_ptr<void>(s, [](void* p) { cairo_surface_destroy(static_cast<cairo_surface_t*>(p)); });
  }
  return &kept.keep(key, std::move(glyph), bytes);
}

}  // namespace

double prepareFace(const FontFace& face, double pixelSize) {
  FT_Face ft = face.ftFace();
  // Written as a negation so that NaN is refused as well.
  if (!ft || !(pixelSize >= 1)) return 0;
  if (FT_IS_SCALABLE(ft)) {
    // At 72 dpi a point is a pixel, and FreeType takes 64ths: 13.5 pixels is passed as 864.
    return FT_Set_Char_Size(ft, 0, static_cast<FT_F26Dot6>(std::lround(pixelSize * 64)), 72, 72) == 0 ? 1.0 : 0.0;
  }
  const int strike = strikeFor(ft, pixelSize);
  if (strike < 0 || FT_Select_Size(ft, strike) != 0) return 0;
  const double ppem = ft->available_sizes[strike].y_ppem / 64.0;
  // A strike of 80 asked for at 20 pixels gives 0.25.
  return ppem > 0 ? pixelSize / ppem : 0;
}

bool paintGlyph(cairo_t* cr, const FontFace& face, unsigned glyphIndex, double x, double y, double factor,
                const Color& color, bool colourIsSource) {
  if (!cr || !(factor > 0)) return false;
  const DrawnGlyphs::Glyph* glyph = drawnGlyph(face, glyphIndex);
  if (!glyph) return false;
  auto* s = static_cast<cairo_surface_t*>(glyph->surface.get());
  if (!s) return true;  // a blank glyph
  if (colourIsSource && glyph->coverage && factor == 1.0) {
    // Whole pixels keep the mask from being resampled and blurred. The top is counted upwards from
    // the baseline while Cairo's y grows downwards, hence the subtraction: y 20.6 with top 9 puts
    // the first row at 12.
    cairo_mask_surface(cr, s, std::round(x) + glyph->left, std::round(y) - glyph->top);
    return true;
  }
  cairo_save(cr);
  if (glyph->coverage && factor == 1.0) {
    cairo_set_source_rgba(cr, color.red(), color.green(), color.blue(), color.alpha());
    cairo_mask_surface(cr, s, std::round(x) + glyph->left, std::round(y) - glyph->top);
  } else {
    // The bearings are in the strike's own pixels, so they are scaled too: baseline 100, top 80
    // and factor 0.25 start the picture at y 80.
    cairo_translate(cr, x + glyph->left * factor, y - glyph->top * factor);
    cairo_scale(cr, factor, factor);
    if (glyph->coverage) {
      cairo_set_source_rgba(cr, color.red(), color.green(), color.blue(), color.alpha());
      cairo_mask_surface(cr, s, 0, 0);
    } else {
      cairo_set_source_surface(cr, s, 0, 0);
      // The filter belongs to the source pattern, so it can be set only after the surface has
      // become the source.
      cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
      cairo_paint_with_alpha(cr, color.alpha());
    }
  }
  cairo_restore(cr);
  return true;
}

}  // namespace glyph_painting

ImagePtr drawGlyphImage(const FontFace& face, char32_t codePoint, Size canvas, float glyphPoints, float scale,
                        const Color& color) {
  if (!(canvas.width > 0) || !(canvas.height > 0) || !(scale > 0)) return nullptr;
  DrawingContext ctx(canvas, false, scale);
  cairo_t* cr = ctx.cairo();
  if (!cr) return nullptr;
  // Held to the end, so no other thread can change the face's size between preparing and painting.
  std::lock_guard<std::mutex> lock(face.mutex());
  FT_Face ft = face.ftFace();
  const FT_UInt index = ft ? FT_Get_Char_Index(ft, codePoint) : 0;
  // Index 0 is the missing-glyph box, which is not wanted as a picture.
  if (index == 0) return nullptr;
  const double factor = glyph_painting::prepareFace(face, glyphPoints * scale);
  const DrawnGlyphs::Glyph* glyph = factor > 0 ? glyph_painting::drawnGlyph(face, index) : nullptr;
  if (!glyph) return nullptr;
  // The ink box, centred in the canvas.
  const double inkWidth = glyph->width * factor, inkHeight = glyph->rows * factor;
  // paintGlyph() adds the left bearing again, so it is taken off here. In a canvas 40 pixels wide,
  // ink 20 wide with left 2 gives x 8, and the ink covers 10 to 30.
  const double x = (ctx.pixelWidth() - inkWidth) / 2 - glyph->left * factor;
  const double y = (ctx.pixelHeight() - inkHeight) / 2 + glyph->top * factor;
  cairo_save(cr);
  // x and y are already in pixels, so no transform of the context may apply to them.
  cairo_identity_matrix(cr);
  glyph_painting::paintGlyph(cr, face, index, factor == 1.0 ? std::round(x) : x, factor == 1.0 ? std::round(y) : y,
                             factor, color);
  cairo_restore(cr);
  return ctx.takeImage();
}

}  // namespace melvo::platform

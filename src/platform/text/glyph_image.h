#pragma once
// One glyph of a face as a picture of its own: an icon of an icon font, or a colour emoji whose
// face carries bitmaps rather than outlines. Also the painting of one loaded glyph, which the
// text drawing shares: outlines are painted in the text colour, colour bitmaps keep their own
// colours and are scaled to the size asked for (a colour face has fixed bitmap sizes only).
#include <cstdint>

#include "platform/graphics/color.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/image.h"
#include "platform/text/font.h"

typedef struct _cairo cairo_t;

namespace melvo::platform {

class FontFace;

// The glyph of the code point drawn `glyphPoints` tall (its em), its ink centred in a canvas of
// `canvas` points at `scale` pixels a point. nullptr when the face has no glyph for it.
ImagePtr drawGlyphImage(const FontFace& face, char32_t codePoint, Size canvas, float glyphPoints, float scale,
                        const Color& color);

namespace glyph_painting {

// Readies the face to draw at pixelSize pixels an em and answers the factor its glyphs are
// drawn at (1 for an outline face; the fixed size's ratio for a bitmap face). Hold the face's
// mutex. 0 when the face cannot draw at all.
double prepareFace(const FontFace& face, double pixelSize);
// Loads and paints glyph `glyphIndex` with its origin at (x, y) pixels (the baseline) in
// the colour (outlines) or its own colours (colour bitmaps), scaled by `factor`. Hold the
// face's mutex. False when the glyph could not be loaded. With `colourIsSource` the caller has
// made the colour the context's source (once for a line of glyphs): an outline at the face's
// own size is masked with it as it stands, without setting it again for each glyph (the same
// pixels, fewer calls).
bool paintGlyph(cairo_t* cr, const FontFace& face, unsigned glyphIndex, double x, double y, double factor,
                const Color& color, bool colourIsSource = false);

}  // namespace glyph_painting

}  // namespace melvo::platform

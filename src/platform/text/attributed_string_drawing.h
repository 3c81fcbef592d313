#pragma once
// Drawing attributed text into a DrawingContext. The text is laid out with a TextMeasurer
// (the World's when none is given) in the rectangle's width; every run of every line becomes
// one text draw of the context, at its line's position, so tests read where each piece of
// text went. Glyphs are painted when the FreeType glyph renderer is installed.
#include "platform/graphics/drawing_context.h"
#include "platform/text/attributed_string.h"
#include "platform/text/text_measurer.h"

namespace melvo::platform {

// Draws the text in the rectangle (wrapping at its width; lines whose top lies below the
// rectangle's height are left out unless the height is unbounded, 0 or less). Background
// colours and underlines are filled as rectangles. Answers the layout used.
TextLayout drawAttributedString(DrawingContext& ctx, const AttributedString& text, const Rect& rect,
                                unsigned options = kStringDrawingUsesLineFragmentOrigin,
                                TextMeasurer* measurer = nullptr, int maxLines = 0);

// Draws the runs of one laid-out line (the characters of `range`, line ends left out) from
// origin (x, the line box's top) with the baseline at y = baseline, all in user space.
void drawTextLine(DrawingContext& ctx, const AttributedString& text, TextRange range, Point origin, float lineHeight,
                  float baseline, TextMeasurer& measurer);

// Paints the glyphs of text draws that carry a font (from drawAttributedString) with
// FreeType, anti-aliased, at the context's scale; rotation is ignored. Installed as the
// default renderer of new drawing contexts by installGlyphRenderer().
void renderGlyphs(DrawingContext& ctx, const TextDrawCommand& command);
void installGlyphRenderer();

}  // namespace melvo::platform

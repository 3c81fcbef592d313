#pragma once
// Which face draws each character. A character shown as an emoji (emoji presentation, or the
// emoji variation selector after it) is drawn by the colour emoji face when it has it. Any other
// character the chosen face has no glyph for is drawn by the first face of the fallback list
// that has one: the app font (Lato), the system font (DejaVu Sans), the icon font, then the
// colour emoji face. A character found in none is left
// to the chosen face (its missing-glyph box); drawing one counts it and logs it once.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/text/font.h"

namespace melvo::platform {

// Where the fallback faces live on this machine (besides the app and system fonts).
inline constexpr const char* kIconFontFile =
    "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";
inline constexpr const char* kColorEmojiFile = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";
inline constexpr const char* kAppRegularFontFile = "/usr/share/fonts/truetype/lato/Lato-Regular.ttf";

// The fallback faces installed on this machine, in the order they are tried.
const std::vector<FontFacePtr>& fallbackFaces();
// The icon font's face (one of the fallbacks); nullptr when it is not installed.
FontFacePtr iconFontFace();
// The colour emoji face (the last fallback, and the first face tried for a character shown as
// an emoji); nullptr when it is not installed.
const FontFacePtr& colourEmojiFace();

// A text shaped for drawing: its runs, each in the face that draws it (as measuring chooses
// them), the glyphs with their offsets and advances in that face's units (the shaping does not
// depend on the size, so one shape serves every size and scale the text is drawn at), and the
// characters found in no face. Immutable once made; the faces it names live as long as it does
// (the font's own face is held, the fallbacks live as long as the process).
struct ShapedGlyph {
  std::uint32_t glyph = 0;
  std::int32_t xOffset = 0, yOffset = 0, xAdvance = 0, yAdvance = 0;
};
struct ShapedRun {
  const FontFace* face = nullptr;
  std::vector<ShapedGlyph> glyphs;
};
struct ShapedText {
  FontFacePtr primary;
  std::vector<ShapedRun> runs;
  std::vector<char32_t> missing;
};
using ShapedTextPtr = std::shared_ptr<const ShapedText>;

// UTF-8 text shaped for drawing in the font. A text drawn again in the same face (the same
// label at the next frame, at any size) is not shaped again: the shapes are kept between
// calls, by the text and the font's face, up to kKeptShapeBytes (the texts' bytes and their
// glyphs'), after which the older half is let go; a text longer than kLongestKeptShape bytes
// is shaped each time and not kept. Safe from any thread: the table is locked while it is read
// or changed, never while shaping, and a shape handed out stays whole while it is used.
ShapedTextPtr shapedForDrawing(std::string_view utf8, const Font& font);
inline constexpr std::size_t kKeptShapeBytes = 2u << 20;
inline constexpr std::size_t kLongestKeptShape = 4096;
// How often a text was shaped for drawing since the process started, and the bytes the kept
// shapes take now (tests see what is kept).
std::uint64_t drawingShapeCount();
std::size_t keptDrawingShapeBytes();
// While one lives, drawing on its thread shapes every text anew and neither reads nor keeps a
// kept shape: the drawing the kept shapes must match.
class FreshShapes {
 public:
  FreshShapes();
  ~FreshShapes();
  FreshShapes(const FreshShapes&) = delete;
  FreshShapes& operator=(const FreshShapes&) = delete;

 private:
  bool was_;
};
// Counts a shape's missing characters as drawn (each draw counts them, as before they were kept).
void noteMissingDrawn(const ShapedText& shaped);

// The characters drawn with no face to draw them since the process started (or the last
// reset): how many draws, and which code points, each once in the order first met.
struct MissingGlyphs {
  std::size_t count = 0;
  std::vector<char32_t> codePoints;
};
MissingGlyphs missingGlyphs();
void resetMissingGlyphs();

}  // namespace melvo::platform

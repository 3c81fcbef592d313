#pragma once
// Which face draws each character. A character shown as an emoji (emoji presentation, or the
// emoji variation selector after it) is drawn by the colour emoji face when it has it. Any other
// character the chosen face has no glyph for is drawn by the first face of the fallback list
// that has one: the app font (Lato), the system font (DejaVu Sans), the icon font, then the
// colour emoji face. A character found in none is left
// to the chosen face (its missing-glyph box); drawing one counts it and logs it once.
#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/text/font.h"

typedef struct hb_glyph_info_t hb_glyph_info_t;
typedef struct hb_glyph_position_t hb_glyph_position_t;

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

// Shapes UTF-8 text in runs of the face that draws them and hands each run's face and glyphs
// to `use`, as measuring does; characters found in no face are counted as drawn missing.
using FaceRunUse = std::function<void(const FontFace&, const hb_glyph_info_t*, const hb_glyph_position_t*, unsigned)>;
void shapeForDrawing(std::string_view utf8, const Font& font, const FaceRunUse& use);

// The characters drawn with no face to draw them since the process started (or the last
// reset): how many draws, and which code points, each once in the order first met.
struct MissingGlyphs {
  std::size_t count = 0;
  std::vector<char32_t> codePoints;
};
MissingGlyphs missingGlyphs();
void resetMissingGlyphs();

}  // namespace melvo::platform

// The real measurer: HarfBuzz shaping over the faces' own tables, unhinted (font units scaled
// to the point size), with the system font standing in for characters a face lacks.
#include <hb.h>

#include "platform/text/font_face.h"
#include "platform/text/font_registry.h"
#include "platform/text/text_measurer.h"

namespace melvo::platform {

namespace {

FontFacePtr fallbackFace() {
  static const FontRegistry registry;
  static const FontFacePtr face = registry.systemFace(FontWeight::Regular, false);
  return face;
}

bool hasGlyph(const FontFace& face, char32_t cp) {
  hb_codepoint_t g = 0;
  return hb_font_get_nominal_glyph(face.hbFont(), cp, &g) && g != 0;
}

struct Buffer {
  hb_buffer_t* buf = hb_buffer_create();
  ~Buffer() { hb_buffer_destroy(buf); }
};

float shape(const FontFace& face, const std::u32string& text, float pointSize) {
  if (text.empty()) return 0;
  thread_local Buffer holder;
  hb_buffer_t* buf = holder.buf;
  hb_buffer_clear_contents(buf);
  hb_buffer_add_utf32(buf, reinterpret_cast<const uint32_t*>(text.data()), static_cast<int>(text.size()), 0,
                      static_cast<int>(text.size()));
  hb_buffer_guess_segment_properties(buf);
  hb_shape(face.hbFont(), buf, nullptr, 0);
  unsigned n = 0;
  hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
  int64_t units = 0;
  for (unsigned i = 0; i < n; ++i) units += pos[i].x_advance;
  return static_cast<float>(units) * pointSize / static_cast<float>(face.info().unitsPerEm);
}

std::u32string decode(std::string_view utf8) {
  std::u16string u16 = AttributedString::toUTF16(utf8);
  std::u32string out;
  out.reserve(u16.size());
  for (size_t i = 0; i < u16.size(); ++i) {
    char32_t c = u16[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < u16.size() && u16[i + 1] >= 0xDC00 && u16[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (u16[i + 1] - 0xDC00);
      ++i;
    }
    if (c == u'\t') c = u' ';  // no tab stops in measuring: a tab is as wide as a blank
    if (c < 0x20 || c == 0x7F) continue;
    out.push_back(c);
  }
  return out;
}

}  // namespace

float RealTextMeasurer::advance(std::string_view utf8, const Font& font) {
  FontFacePtr primary = font.face() ? font.face() : fallbackFace();
  if (!primary) return 0;
  FontFacePtr fallback = fallbackFace();
  std::u32string text = decode(utf8);
  // Runs of characters by the face that draws them.
  float width = 0;
  std::u32string run;
  const FontFace* runFace = nullptr;
  for (char32_t c : text) {
    const FontFace* f = primary.get();
    if (fallback && fallback != primary && !hasGlyph(*primary, c) && hasGlyph(*fallback, c)) f = fallback.get();
    if (f != runFace && !run.empty()) {
      width += shape(*runFace, run, font.pointSize());
      run.clear();
    }
    runFace = f;
    run.push_back(c);
  }
  if (!run.empty()) width += shape(*runFace, run, font.pointSize());
  return width;
}

LineMetrics RealTextMeasurer::lineMetrics(const Font& font) {
  return {font.ascender(), -font.descender(), font.leading()};
}

}  // namespace melvo::platform

// The real measurer: HarfBuzz shaping over the faces' own tables, unhinted (font units scaled
// to the point size), with the system font standing in for characters a face lacks.
#include <hb.h>

#include <cstdint>
#include <vector>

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

bool hasGlyph(const FontFace& face, char32_t cp) { return face.shapesCodePoint(cp); }

struct Buffer {
  hb_buffer_t* buf = hb_buffer_create();
  ~Buffer() { hb_buffer_destroy(buf); }
};

// A character to shape and the index of the UTF-16 unit it starts at.
struct Character {
  char32_t c;
  uint32_t at;
};

// The characters of UTF-16 text as they are measured: a tab as wide as a blank (no tab stops in
// measuring), other control characters taking no room.
std::vector<Character> decode(std::u16string_view u16) {
  std::vector<Character> out;
  out.reserve(u16.size());
  for (size_t i = 0; i < u16.size(); ++i) {
    const auto at = static_cast<uint32_t>(i);
    char32_t c = u16[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < u16.size() && u16[i + 1] >= 0xDC00 && u16[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (u16[i + 1] - 0xDC00);
      ++i;
    }
    if (c == u'\t') c = u' ';
    if (c < 0x20 || c == 0x7F) continue;
    out.push_back({c, at});
  }
  return out;
}

// Shapes the characters in runs of the face that draws them (the font's own, or the system
// font for characters only it has) and hands each run's face and glyphs to `use`; a glyph's
// cluster is the index of the UTF-16 unit its characters start at.
template <class Use>
void shapeByFace(const std::vector<Character>& text, const Font& font, Use&& use) {
  FontFacePtr primary = font.face() ? font.face() : fallbackFace();
  if (!primary || text.empty()) return;
  FontFacePtr fallback = fallbackFace();
  thread_local Buffer holder;
  hb_buffer_t* buf = holder.buf;
  auto shapeRun = [&](const FontFace& face, size_t from, size_t to) {
    hb_buffer_clear_contents(buf);
    hb_buffer_set_content_type(buf, HB_BUFFER_CONTENT_TYPE_UNICODE);
    for (size_t i = from; i < to; ++i) hb_buffer_add(buf, text[i].c, text[i].at);
    hb_buffer_guess_segment_properties(buf);
    hb_shape(face.hbFont(), buf, nullptr, 0);
    unsigned n = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
    use(face, info, pos, n);
  };
  size_t runStart = 0;
  const FontFace* runFace = nullptr;
  for (size_t i = 0; i < text.size(); ++i) {
    const FontFace* f = primary.get();
    const char32_t c = text[i].c;
    if (fallback && fallback != primary && !hasGlyph(*primary, c) && hasGlyph(*fallback, c)) f = fallback.get();
    if (f != runFace && i > runStart) {
      shapeRun(*runFace, runStart, i);
      runStart = i;
    }
    runFace = f;
  }
  shapeRun(*runFace, runStart, text.size());
}

float pointsOf(int64_t units, const FontFace& face, float pointSize) {
  return static_cast<float>(units) * pointSize / static_cast<float>(face.info().unitsPerEm);
}

}  // namespace

bool FontFace::shapesCodePoint(char32_t cp) const {
  auto lookUp = [&] {
    hb_codepoint_t g = 0;
    return hb_font_get_nominal_glyph(hbFont_, cp, &g) && g != 0;
  };
  if (cp >= kCoverageCached) return lookUp();
  std::uint8_t known = coverage_[cp].load(std::memory_order_relaxed);
  if (known == 0) {
    known = lookUp() ? 1 : 2;
    coverage_[cp].store(known, std::memory_order_relaxed);
  }
  return known == 1;
}

float RealTextMeasurer::advance(std::string_view utf8, const Font& font) {
  float width = 0;
  shapeByFace(decode(AttributedString::toUTF16(utf8)), font,
              [&](const FontFace& face, const hb_glyph_info_t*, const hb_glyph_position_t* pos, unsigned n) {
                int64_t units = 0;
                for (unsigned g = 0; g < n; ++g) units += pos[g].x_advance;
                width += pointsOf(units, face, font.pointSize());
              });
  return width;
}

void RealTextMeasurer::unitAdvances(std::u16string_view text, const Font& font, std::vector<float>& out,
                                    std::vector<std::uint8_t>& joinedBefore) {
  out.assign(text.size(), 0.0f);
  joinedBefore.assign(text.size(), 0);
  shapeByFace(decode(text), font,
              [&](const FontFace& face, const hb_glyph_info_t* info, const hb_glyph_position_t* pos, unsigned n) {
                for (unsigned g = 0; g < n; ++g) {
                  const uint32_t at = info[g].cluster;
                  if (at >= out.size()) continue;
                  out[at] += pointsOf(pos[g].x_advance, face, font.pointSize());
                  if (hb_glyph_info_get_glyph_flags(&info[g]) & HB_GLYPH_FLAG_UNSAFE_TO_BREAK) joinedBefore[at] = 1;
                }
              });
}

LineMetrics RealTextMeasurer::lineMetrics(const Font& font) {
  return {font.ascender(), -font.descender(), font.leading()};
}

}  // namespace melvo::platform

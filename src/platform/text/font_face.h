#pragma once
// A loaded font face: where its bytes come from (bytes given in memory, a system font file
// mapped, any other font file read piece by piece as the face needs it), its FreeType face and
// its HarfBuzz font, plus the design metrics. Shared by every Font of the face; immutable once
// loaded. FreeType faces are not safe for use from two threads at once, so users lock the
// face's mutex around shaping and glyph loading.
#include <array>
#include <atomic>
#include <compare>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/text/font.h"

typedef struct FT_FaceRec_* FT_Face;
typedef struct hb_font_t hb_font_t;

namespace melvo::platform {

struct FontSource;

// The glyphs a face has drawn, each as its bitmap at a size, kept by the glyph painting under
// the face's mutex: a glyph drawn again (the same letters fill a screen) is neither loaded nor
// rendered again.
class DrawnGlyphs {
 public:
  // The glyph and the face's size (FreeType's scales and pixels an em) it was drawn at.
  struct Key {
    unsigned glyph = 0;
    long xScale = 0, yScale = 0;
    unsigned xPpem = 0, yPpem = 0;
    auto operator<=>(const Key&) const = default;
  };
  struct Glyph {
    std::shared_ptr<void> surface;  // its Cairo image surface; none for a blank glyph
    int left = 0, top = 0;          // the bitmap's place from the glyph's origin, in pixels
    unsigned width = 0, rows = 0;
    bool coverage = true;  // a coverage mask drawn in the text's colour, else colour pixels
  };
  const Glyph* find(const Key& key) const {
    const auto it = glyphs_.find(key);
    return it == glyphs_.end() ? nullptr : &it->second;
  }
  // Keeps the glyph, of `bytes` bytes of bitmap; past kMaxBytes kept the others are let go
  // first.
  const Glyph& keep(const Key& key, Glyph glyph, std::size_t bytes) {
    if (bytes_ + bytes > kMaxBytes) {
      glyphs_.clear();
      bytes_ = 0;
    }
    bytes_ += bytes;
    return glyphs_.insert_or_assign(key, std::move(glyph)).first->second;
  }

 private:
  static constexpr std::size_t kMaxBytes = 4u << 20;
  std::map<Key, Glyph> glyphs_;
  std::size_t bytes_ = 0;
};

class FontFace {
 public:
  ~FontFace();
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  const FontFaceInfo& info() const { return info_; }
  // True when the face maps the code point to a glyph.
  bool hasGlyph(char32_t codePoint) const;
  // The same as the shaper sees it (the HarfBuzz font's nominal glyph), remembered for the
  // first code points, which most text is made of (measuring asks once per character).
  bool shapesCodePoint(char32_t codePoint) const;

  // Native handles (valid for the face's lifetime); lock mutex() while using them.
  FT_Face ftFace() const { return ftFace_; }
  hb_font_t* hbFont() const { return hbFont_; }
  std::mutex& mutex() const { return mutex_; }
  // The glyphs drawn so far; use under mutex().
  DrawnGlyphs& drawnGlyphs() const { return drawnGlyphs_; }

 private:
  friend class FontRegistry;
  FontFace() = default;
  FontFaceInfo info_;
  // Outlives both native faces, which read through it.
  std::shared_ptr<const FontSource> source_;
  FT_Face ftFace_ = nullptr;
  hb_font_t* hbFont_ = nullptr;
  mutable std::mutex mutex_;
  mutable DrawnGlyphs drawnGlyphs_;
  // shapesCodePoint's answers below kCoverageCached: 0 not asked yet, 1 drawn, 2 not drawn.
  static constexpr std::size_t kCoverageCached = 0x800;
  mutable std::array<std::atomic<std::uint8_t>, kCoverageCached> coverage_{};
};

}  // namespace melvo::platform

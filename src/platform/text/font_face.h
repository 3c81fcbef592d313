#pragma once
// A loaded font face: where its bytes come from (bytes given in memory, a system font file
// mapped, any other font file read piece by piece as the face needs it), its FreeType face and
// its HarfBuzz font, plus the design metrics. Shared by every Font of the face; immutable once
// loaded. FreeType faces are not safe for use from two threads at once, so users lock the
// face's mutex around shaping and glyph loading.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/text/font.h"

typedef struct FT_FaceRec_* FT_Face;
typedef struct hb_font_t hb_font_t;

namespace melvo::platform {

struct FontSource;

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

 private:
  friend class FontRegistry;
  FontFace() = default;
  FontFaceInfo info_;
  // Outlives both native faces, which read through it.
  std::shared_ptr<const FontSource> source_;
  FT_Face ftFace_ = nullptr;
  hb_font_t* hbFont_ = nullptr;
  mutable std::mutex mutex_;
  // shapesCodePoint's answers below kCoverageCached: 0 not asked yet, 1 drawn, 2 not drawn.
  static constexpr std::size_t kCoverageCached = 0x800;
  mutable std::array<std::atomic<std::uint8_t>, kCoverageCached> coverage_{};
};

}  // namespace melvo::platform

#include "platform/text/text_measurer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/runtime/world.h"
#include "platform/text/font_registry.h"

namespace melvo::platform {

namespace {

// Widths at or above this count as unbounded (callers pass the largest float for "no limit").
constexpr float kUnboundedLimit = 1.0e7f;
// Rounding slack when comparing a line's width with the space available.
constexpr float kFitEpsilon = 1.0e-3f;

bool isHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

size_t nextIndex(const std::u16string& t, size_t i) {
  if (i + 1 < t.size() && isHigh(t[i]) && isLow(t[i + 1])) return i + 2;
  return i + 1;
}


bool isParagraphEnd(char16_t c) { return c == u'\n' || c == u'\r' || c == 0x2029 || c == 0x0085; }
bool isLineSeparator(char16_t c) { return c == 0x2028; }
bool isLineEnd(char16_t c) { return isParagraphEnd(c) || isLineSeparator(c); }
bool isBlank(char16_t c) { return c == u' ' || c == u'\t' || c == 0x3000; }
bool breaksAfter(char16_t c) { return isBlank(c) || c == u'-' || c == 0x2010 || c == 0x2013 || c == 0x2014; }
constexpr char16_t kObjectReplacement = 0xFFFC;

bool unbounded(float v) { return !std::isfinite(v) || v <= 0 || v >= kUnboundedLimit; }

// The system font at the default size for text without a font. The system faces are a process-
// wide cache, so a registry of our own answers them without needing a World.
FontPtr defaultFont() {
  static const FontRegistry registry;
  static const FontPtr font = registry.systemFont(TextMeasurer::kDefaultFontSize);
  return font;
}

struct Layouter {
  TextMeasurer& m;
  const std::u16string& t;
  std::vector<TextRun> runs;
  unsigned options;

  const TextAttributes& attrsAt(size_t i) const {
    static const TextAttributes kEmpty;
    if (runs.empty()) return kEmpty;
    if (i >= t.size()) return runs.back().attributes;
    for (const auto& r : runs) {
      if (i < r.range.end()) return r.attributes;
    }
    return runs.back().attributes;
  }
  static const Font& fontOf(const TextAttributes& a) { return a.font ? *a.font : *defaultFont(); }
  const ParagraphStyle& styleAt(size_t i) const {
    const auto& a = attrsAt(i);
    return a.paragraphStyle ? *a.paragraphStyle : ParagraphStyle::defaultStyle();
  }

  // Advance of [s, e), line ends excluded.
  float measure(size_t s, size_t e) const {
    float w = 0;
    for (const auto& r : runs) {
      size_t b = std::max(s, r.range.location), en = std::min(e, r.range.end());
      if (b >= en) continue;
      const Font& font = fontOf(r.attributes);
      float kern = r.attributes.kern.value_or(0.0f);
      std::u16string piece;
      size_t count = 0;
      auto flush = [&] {
        if (!piece.empty()) w += m.advance(AttributedString::toUTF8(piece), font);
        piece.clear();
      };
      for (size_t i = b; i < en; i = nextIndex(t, i)) {
        if (isLineEnd(t[i])) continue;
        ++count;
        if (t[i] == kObjectReplacement && r.attributes.attachment) {
          flush();
          w += r.attributes.attachment->bounds.size.width;
          continue;
        }
        size_t n = nextIndex(t, i);
        piece.append(t, i, n - i);
      }
      flush();
      w += kern * static_cast<float>(count);
    }
    return w;
  }

  // Vertical metrics of the line [s, e); an empty line takes the font at its position.
  LineMetrics metrics(size_t s, size_t e) const {
    LineMetrics lm;
    auto takeFont = [&](const TextAttributes& a) {
      LineMetrics f = m.lineMetrics(fontOf(a));
      lm.ascent = std::max(lm.ascent, f.ascent);
      lm.descent = std::max(lm.descent, f.descent);
      lm.leading = std::max(lm.leading, f.leading);
    };
    if (s >= e) {
      takeFont(attrsAt(s < t.size() ? s : t.size() - 1));
      return lm;
    }
    for (const auto& r : runs) {
      size_t b = std::max(s, r.range.location), en = std::min(e, r.range.end());
      if (b >= en) continue;
      bool text = false, attachment = false;
      for (size_t i = b; i < en; ++i) {
        if (t[i] == kObjectReplacement && r.attributes.attachment) {
          attachment = true;
        } else {
          text = true;
        }
      }
      if (attachment) {
        const Rect& bounds = r.attributes.attachment->bounds;
        lm.ascent = std::max(lm.ascent, bounds.size.height + bounds.origin.y);
        lm.descent = std::max(lm.descent, -bounds.origin.y);
      }
      if (text) takeFont(r.attributes);
    }
    return lm;
  }

  // End of [s, e) without the blanks at its end.
  size_t trimEnd(size_t s, size_t e) const {
    while (e > s && isBlank(t[e - 1])) --e;
    return e;
  }

  struct Piece {
    size_t start, end;  // characters on the line (the line end excluded)
    float width;
    bool truncated;
  };

  // Breaks [s, e) into lines of at most `avail` (first line `availFirst`).
  std::vector<Piece> breakLines(size_t s, size_t e, float availFirst, float avail, LineBreakMode mode,
                                bool wrap) const {
    std::vector<Piece> out;
    if (!wrap || isSingleLineMode(mode) || s == e) {
      float w = measure(s, e);
      bool truncated = false;
      if (wrap && !unbounded(availFirst) && w > availFirst + kFitEpsilon) {
        truncated = mode != LineBreakMode::ByClipping;
        w = availFirst;
      }
      out.push_back({s, e, w, truncated});
      return out;
    }
    size_t pos = s;
    while (pos < e) {
      float room = out.empty() ? availFirst : avail;
      // Try the break opportunities after pos in order until one no longer fits.
      size_t best = 0;
      float bestWidth = 0;
      size_t firstOpp = 0;
      for (size_t i = pos; i < e; i = nextIndex(t, i)) {
        size_t n = nextIndex(t, i);
        bool opportunity = mode == LineBreakMode::ByCharWrapping || n >= e || (breaksAfter(t[i]) && !isBlank(t[n]));
        if (!opportunity) continue;
        if (firstOpp == 0) firstOpp = n;
        // Blanks at the end of a line hang past the edge; on the text's last line they still
        // count towards the used width, up to the room there is.
        float w = measure(pos, trimEnd(pos, n));
        if (w > room + kFitEpsilon) break;
        best = n;
        bestWidth = n == e && trimEnd(pos, n) != n ? std::min(measure(pos, n), room) : w;
      }
      if (best == 0) {
        // Not even the first word fits: break it between characters (one at least).
        size_t limit = firstOpp == 0 ? e : firstOpp;
        best = nextIndex(t, pos);
        bestWidth = measure(pos, best);
        for (size_t c = best; c < limit;) {
          size_t n = nextIndex(t, c);
          float w = measure(pos, n);
          if (w > room + kFitEpsilon) break;
          best = n;
          bestWidth = w;
          c = n;
        }
      }
      out.push_back({pos, best, bestWidth, false});
      pos = best;
    }
    return out;
  }
};

}  // namespace

TextLayout TextMeasurer::layout(const AttributedString& text, Size constraint, unsigned options, int maxLines) {
  TextLayout result;
  const std::u16string& t = text.utf16();
  if (t.empty()) return result;
  Layouter L{*this, t, text.runs(), options};
  const bool fragments = (options & kStringDrawingUsesLineFragmentOrigin) != 0;
  const bool useLeading = (options & kStringDrawingUsesFontLeading) != 0;
  const float width = unbounded(constraint.width) ? std::numeric_limits<float>::infinity() : constraint.width;

  auto lineHeight = [&](const LineMetrics& lm, const ParagraphStyle& st) {
    float h = lm.ascent + lm.descent + (useLeading ? lm.leading : 0.0f);
    if (st.lineHeightMultiple > 0) h *= st.lineHeightMultiple;
    if (st.minimumLineHeight > 0) h = std::max(h, st.minimumLineHeight);
    if (st.maximumLineHeight > 0) h = std::min(h, st.maximumLineHeight);
    return h;
  };

  if (!fragments) {
    // Baseline origin: everything on one line.
    LineMetrics lm = L.metrics(0, t.size());
    TextLine line;
    line.range = {0, t.size()};
    float w = L.measure(0, t.size());
    float h = lineHeight(lm, L.styleAt(0));
    line.rect = {0, 0, w, h};
    line.baseline = lm.ascent;
    result.lines.push_back(line);
    result.size = {w, h};
    return result;
  }

  float y = 0;
  float maxWidth = 0;
  const ParagraphStyle* prevStyle = nullptr;
  bool stop = false;
  size_t ps = 0;
  bool firstParagraph = true;
  while (!stop) {
    size_t pe = ps;
    while (pe < t.size() && !isParagraphEnd(t[pe])) ++pe;
    size_t sepLen = 0;
    if (pe < t.size()) sepLen = (t[pe] == u'\r' && pe + 1 < t.size() && t[pe + 1] == u'\n') ? 2 : 1;
    const ParagraphStyle& st = L.styleAt(ps < t.size() ? ps : t.size() - 1);
    if (!firstParagraph) y += (prevStyle ? prevStyle->paragraphSpacing : 0.0f) + st.paragraphSpacingBefore;

    float tail = std::numeric_limits<float>::infinity();
    if (std::isfinite(width)) tail = st.tailIndent > 0 ? st.tailIndent : width + st.tailIndent;
    float availFirst = tail - st.firstLineHeadIndent;
    float avail = tail - st.headIndent;
    bool wrap = std::isfinite(width);

    // Segments split by line separators: forced breaks inside the paragraph.
    size_t ss = ps;
    bool firstLineOfParagraph = true;
    while (true) {
      size_t se = ss;
      while (se < pe && !isLineSeparator(t[se])) ++se;
      auto pieces = L.breakLines(ss, se, firstLineOfParagraph ? availFirst : avail, avail, st.lineBreakMode, wrap);
      for (size_t k = 0; k < pieces.size(); ++k) {
        const auto& pc = pieces[k];
        if (maxLines > 0 && static_cast<int>(result.lines.size()) == maxLines) {
          result.lines.back().truncated = true;
          stop = true;
          break;
        }
        bool lastOfSegment = k + 1 == pieces.size();
        size_t rangeEnd = pc.end;
        if (lastOfSegment) rangeEnd = se < pe ? se + 1 : pe + sepLen;
        LineMetrics lm = L.metrics(pc.start, pc.end);
        if (!result.lines.empty()) y += prevStyle ? prevStyle->lineSpacing : 0.0f;
        float h = lineHeight(lm, st);
        float indent = firstLineOfParagraph ? st.firstLineHeadIndent : st.headIndent;
        float room = (firstLineOfParagraph ? availFirst : avail);
        float x = indent;
        if (std::isfinite(room)) {
          if (st.alignment == TextAlignment::Center) x += (room - pc.width) / 2;
          if (st.alignment == TextAlignment::Right) x += room - pc.width;
        }
        TextLine line;
        line.range = {pc.start, rangeEnd - pc.start};
        line.rect = {x, y, pc.width, h};
        line.baseline = y + h - lm.descent;
        line.truncated = pc.truncated;
        result.lines.push_back(line);
        maxWidth = std::max(maxWidth, indent + pc.width);
        y += h;
        prevStyle = &st;
        firstLineOfParagraph = false;
      }
      if (stop || se >= pe) break;
      ss = se + 1;
    }
    firstParagraph = false;
    if (stop || pe >= t.size()) break;
    ps = pe + sepLen;  // a text ending in a line end gets an empty last line, as on the platform
  }
  result.size = {maxWidth, y};
  return result;
}

Rect TextMeasurer::boundingRect(const AttributedString& text, Size constraint, unsigned options) {
  TextLayout lay = layout(text, constraint, options);
  if (lay.lines.empty()) return {};
  if (!(options & kStringDrawingUsesLineFragmentOrigin)) {
    float ascent = lay.lines.front().baseline;
    return {0, -ascent, lay.size.width, lay.size.height};
  }
  if (!unbounded(constraint.height)) {
    // Lines that do not fit the height are not laid out (the first one always is).
    size_t keep = 1;
    while (keep < lay.lines.size() && lay.lines[keep].rect.maxY() <= constraint.height + kFitEpsilon) ++keep;
    float w = 0;
    for (size_t i = 0; i < keep; ++i) w = std::max(w, lay.lines[i].rect.size.width);
    float h = lay.lines[keep - 1].rect.maxY();
    if (keep < lay.lines.size()) return {0, 0, w, h};
  }
  return {0, 0, lay.size.width, lay.size.height};
}

Size TextMeasurer::sizeOf(std::string_view utf8, const FontPtr& font) {
  TextAttributes a;
  a.font = font;
  TextLayout lay = layout(AttributedString(utf8, a), {0, 0},
                          kStringDrawingUsesLineFragmentOrigin | kStringDrawingUsesFontLeading);
  return lay.size;
}

float TextMeasurer::heightWrapped(std::string_view utf8, const FontPtr& font, float width, LineBreakMode mode,
                                  unsigned options) {
  TextAttributes a;
  a.font = font;
  if (mode != LineBreakMode::ByWordWrapping) {
    auto st = std::make_shared<ParagraphStyle>();
    st->lineBreakMode = mode;
    a.paragraphStyle = st;
  }
  return boundingRect(AttributedString(utf8, a), {width, 0}, options).size.height;
}

// ---------------------------------------------------------------------------------------------
// The World's measurer

TextMeasurerService::TextMeasurerService() : measurer_(std::make_shared<RealTextMeasurer>()) {}
TextMeasurerService::TextMeasurerService(World&) : TextMeasurerService() {}

std::shared_ptr<TextMeasurer> TextMeasurerService::measurer() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return measurer_;
}

void TextMeasurerService::set(std::shared_ptr<TextMeasurer> m) {
  std::lock_guard<std::mutex> lock(mutex_);
  measurer_ = m ? std::move(m) : std::make_shared<RealTextMeasurer>();
}

std::shared_ptr<TextMeasurer> TextMeasurer::current() { return World::current().service<TextMeasurerService>().measurer(); }

void TextMeasurer::setCurrent(std::shared_ptr<TextMeasurer> m) {
  World::current().service<TextMeasurerService>().set(std::move(m));
}

// ---------------------------------------------------------------------------------------------
// Fake

FakeTextMeasurer::FakeTextMeasurer(float advanceRatio, float ascentRatio, float descentRatio)
    : advanceRatio_(advanceRatio), ascentRatio_(ascentRatio), descentRatio_(descentRatio) {}

float FakeTextMeasurer::advance(std::string_view utf8, const Font& font) {
  size_t count = 0;
  for (char c : utf8) {
    auto b = static_cast<unsigned char>(c);
    if ((b & 0xC0) == 0x80) continue;  // continuation byte
    if (b == '\n' || b == '\r') continue;
    ++count;
  }
  return static_cast<float>(count) * advanceRatio_ * font.pointSize();
}

LineMetrics FakeTextMeasurer::lineMetrics(const Font& font) {
  return {ascentRatio_ * font.pointSize(), descentRatio_ * font.pointSize(), 0};
}

}  // namespace melvo::platform

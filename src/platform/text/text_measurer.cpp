#include "platform/text/text_measurer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/runtime/world.h"
#include "platform/text/font_registry.h"

namespace melvo::platform {

namespace {

// Widths at or above this count as unbounded (callers pass the largest float for "no limit").
constexpr float kUnboundedLimit = 1.0e7f;
// Rounding slack when comparing a line's width with the space available.
constexpr float kFitEpsilon = 1.0e-3f;
// Laying out a text's beginning (layoutBeginning): the last characters before the cut are shaped
// without what follows them (a joining form, a kerning pair or a ligature across the cut), so
// what the layout decides from the beginning is measured only up to this many characters before
// the cut...
constexpr size_t kCutGuardCharacters = 8;
// ...and the text there must overrun the room by this much, more than kerning across the cut can
// take back, for the line to end before it.
constexpr float kCutSlack = 20.0f;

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

  // Widths from the text's start: widthBefore[i] is the advance of [0, i). Each run is shaped
  // once, in pieces between line ends and attachments; the kern attribute adds to every
  // character (attachments included), an attachment counts its bounds' width. A range whose
  // ends fall where the shaping joins the text across (joinedBefore) is shaped apart instead.
  std::vector<double> widthBefore;
  std::vector<std::uint8_t> joinedBefore;

  void shapeRuns() {
    std::vector<float> unit(t.size(), 0.0f), piece;
    std::vector<std::uint8_t> pieceJoined;
    joinedBefore.assign(t.size() + 1, 0);
    for (const auto& r : runs) {
      const size_t b = std::min(r.range.location, t.size()), en = std::min(r.range.end(), t.size());
      const Font& font = fontOf(r.attributes);
      const float kern = r.attributes.kern.value_or(0.0f);
      size_t pieceStart = b;
      auto flush = [&](size_t end) {
        if (end > pieceStart) {
          m.unitAdvances(std::u16string_view(t).substr(pieceStart, end - pieceStart), font, piece, pieceJoined);
          const auto at = static_cast<std::ptrdiff_t>(pieceStart);
          std::copy(piece.begin(), piece.end(), unit.begin() + at);
          std::copy(pieceJoined.begin(), pieceJoined.end(), joinedBefore.begin() + at);
        }
      };
      for (size_t i = b; i < en; i = nextIndex(t, i)) {
        const bool attachment = t[i] == kObjectReplacement && r.attributes.attachment;
        if (isLineEnd(t[i]) || attachment) {
          flush(i);
          pieceStart = nextIndex(t, i);
        }
      }
      flush(en);
      for (size_t i = b; i < en; i = nextIndex(t, i)) {
        if (isLineEnd(t[i])) continue;
        if (t[i] == kObjectReplacement && r.attributes.attachment) unit[i] = r.attributes.attachment->bounds.size.width;
        unit[i] += kern;
      }
    }
    widthBefore.assign(t.size() + 1, 0.0);
    for (size_t i = 0; i < t.size(); ++i) widthBefore[i + 1] = widthBefore[i] + unit[i];
  }

  // Advance of [s, e), line ends excluded.
  float measure(size_t s, size_t e) const {
    e = std::min(e, t.size());
    if (s >= e) return 0.0f;
    if (joinedBefore[s] || joinedBefore[e]) return measureApart(s, e);
    return static_cast<float>(widthBefore[e] - widthBefore[s]);
  }

  // The same with [s, e) shaped on its own.
  float measureApart(size_t s, size_t e) const {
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

  // Beginning layouts: how wide a line without room may be before it is cut (0: no limit).
  float reach = 0;

  // The end of [s, e) less the last characters before a cut (kCutGuardCharacters), not before s.
  size_t guardedEnd(size_t s, size_t e) const {
    for (size_t k = 0; k < kCutGuardCharacters && e > s; ++k) {
      --e;
      if (e > s && isLow(t[e]) && isHigh(t[e - 1])) --e;
    }
    return e;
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
  //
  // A line ends at the last break opportunity whose text (blanks at its end left out) still
  // fits. Measuring the line so far at every opportunity would shape the same text again and
  // again (quadratic in the paragraph), so the text is cut once into pieces between the
  // opportunities, each piece is measured once, and the sum of the pieces picks the candidate
  // break. The sum can differ from the shaped line by kerning across a piece boundary, so the
  // candidate is then checked against the exact width of the line, and moved back or forward
  // by whole opportunities until it is the one the exact widths give.
  //
  // `cut` (beginning layouts only): the paragraph goes on past e, which is no break opportunity
  // then. The lines are broken as long as the text before e tells them as the whole text would;
  // the first line it cannot tell sets `reachedCut` and ends the pieces there. (A line that
  // takes the rest of the paragraph is told when it overruns its room, or the reach.)
  std::vector<Piece> breakLines(size_t s, size_t e, float availFirst, float avail, LineBreakMode mode, bool wrap,
                                bool cut = false, bool* reachedCut = nullptr) const {
    std::vector<Piece> out;
    if (!wrap || isSingleLineMode(mode) || s == e) {
      if (cut) {
        // The line holds the rest of the paragraph: known only when it overruns its room (or the
        // reach, for a line without room) before the cut.
        const float known = measure(s, guardedEnd(s, e));
        if (wrap && !unbounded(availFirst)) {
          if (known > availFirst + kFitEpsilon + kCutSlack) {
            out.push_back({s, e, availFirst, mode != LineBreakMode::ByClipping});
          }
        } else if (reach > 0 && known > reach) {
          out.push_back({s, e, measure(s, e), true});
        }
        *reachedCut = out.empty();
        return out;
      }
      float w = measure(s, e);
      bool truncated = false;
      if (wrap && !unbounded(availFirst) && w > availFirst + kFitEpsilon) {
        truncated = mode != LineBreakMode::ByClipping;
        w = availFirst;
      }
      out.push_back({s, e, w, truncated});
      return out;
    }

    // The opportunities (the index after which a line may end) in order, the end of each
    // without its trailing blanks, and the summed widths of the pieces between them up to
    // each opportunity and up to its end without blanks.
    struct Opportunity {
      size_t at;       // the line may end just before this index
      size_t core;     // `at` without the blanks before it (not before s)
      float sumAt;     // pieces from s to `at`
      float sumCore;   // pieces from s to `core`
      float ownCore;   // this piece alone up to `core` (0 for a piece of blanks)
    };
    std::vector<Opportunity> opps;
    {
      // Blanks between words are mostly the same one or two spaces in the same attributes:
      // measure each such run once.
      std::vector<std::pair<std::pair<const TextAttributes*, size_t>, float>> blankWidths;
      auto measureBlanks = [&](size_t b, size_t en) {
        const TextAttributes* attrs = &attrsAt(b);
        bool plain = en - b <= 4 && &attrsAt(en - 1) == attrs;
        for (size_t i = b; plain && i < en; ++i) plain = t[i] == u' ';
        if (!plain) return measure(b, en);
        std::pair<const TextAttributes*, size_t> key{attrs, en - b};
        for (const auto& [k, w] : blankWidths) {
          if (k == key) return w;
        }
        float w = measure(b, en);
        blankWidths.push_back({key, w});
        return w;
      };
      size_t pieceStart = s;
      float sum = 0;
      for (size_t i = s; i < e; i = nextIndex(t, i)) {
        size_t n = nextIndex(t, i);
        bool opportunity = n >= e ? !cut
                                  : mode == LineBreakMode::ByCharWrapping || (breaksAfter(t[i]) && !isBlank(t[n]));
        if (!opportunity) continue;
        size_t core = trimEnd(s, n);
        float sumCore, ownCore = 0;
        if (core >= pieceStart) {
          ownCore = measure(pieceStart, core);
          sumCore = sum + ownCore;
          sum = sumCore + (core < n ? measureBlanks(core, n) : 0.0f);
        } else {
          // A piece of blanks only: the line without blanks ends where the previous one did.
          sumCore = opps.empty() ? 0.0f : opps.back().sumCore;
          sum += measure(pieceStart, n);
        }
        opps.push_back({n, core, sum, sumCore, ownCore});
        pieceStart = n;
      }
    }

    size_t pos = s;
    size_t k0 = 0;          // first opportunity after pos
    float consumed = 0;     // width of the part of opps[k0]'s piece already put on earlier lines
    while (pos < e) {
      float room = out.empty() ? availFirst : avail;
      while (k0 < opps.size() && opps[k0].at <= pos) ++k0;
      // Before a cut the opportunities past it are not known: where the whole text would look at
      // them, the line is told only when its text up to the cut overruns the room (none of them
      // fits then), and otherwise not at all.
      const auto pastCutFails = [&] {
        return measure(pos, trimEnd(pos, guardedEnd(pos, e))) > room + kCutSlack;
      };
      if (k0 == opps.size()) {
        // Without a cut, cannot happen: the segment end is an opportunity. With one, the rest of
        // the text is one word, broken between characters below.
        if (!cut) break;
        if (!pastCutFails()) {
          *reachedCut = true;
          break;
        }
      }
      const size_t nextAt = k0 < opps.size() ? opps[k0].at : e;

      // Exact width of the line [pos, opps[k]) without the blanks at its end.
      auto exactWidth = [&](size_t k) { return measure(pos, std::max(opps[k].core, pos)); };
      // On a whole first piece the estimate is the exact width.
      const bool atPieceStart = pos == (k0 == 0 ? s : opps[k0 - 1].at);
      // Estimate of the same from the summed pieces.
      const float base = (k0 == 0 ? 0.0f : opps[k0 - 1].sumAt) + consumed;
      auto estimate = [&](size_t k) { return std::max(opps[k].sumCore - base, 0.0f); };
      // Candidate: one past the last opportunity whose estimate fits (k0: none fits).
      size_t cand = k0;
      while (cand < opps.size() && estimate(cand) <= room + kFitEpsilon) ++cand;
      if (cut && cand == opps.size() && cand > k0 && !pastCutFails()) {
        *reachedCut = true;
        break;
      }
      // Check it against the shaped line: step back while it does not fit, forward while the
      // next one does. Pieces join without the kerning between them in the estimate (a few
      // points a pair at most); the estimate of a whole first piece is exact, and a line
      // estimated at twice the room is not shaped (the rest of a long word broken earlier).
      float candWidth = 0;
      while (cand > k0) {
        if (cand - 1 == k0 && atPieceStart) {
          candWidth = opps[k0].ownCore;
          break;
        }
        candWidth = exactWidth(cand - 1);
        if (candWidth <= room + kFitEpsilon) break;
        --cand;
      }
      const float slack = room + 20.0f;
      while (cand < opps.size() && estimate(cand) <= room + slack && !(cand == k0 && atPieceStart)) {
        float w = exactWidth(cand);
        if (w > room + kFitEpsilon) break;
        candWidth = w;
        ++cand;
      }
      if (cut && cand == opps.size() && cand > k0 && !pastCutFails()) {
        *reachedCut = true;
        break;
      }

      size_t best;
      float bestWidth;
      if (cand > k0) {
        best = opps[cand - 1].at;
        bestWidth = candWidth;
        // Blanks at the end of a line hang past the edge; on the text's last line they still
        // count towards the used width, up to the room there is.
        if (best == e && trimEnd(pos, best) != best) {
          bestWidth = std::min(measure(pos, best), room);
        }
      } else {
        // Not even the first word fits: break it between characters (one at least), at the
        // last character boundary that fits, found by doubling then halving the count.
        size_t limit = nextAt;
        std::vector<size_t> bounds{nextIndex(t, pos)};  // bounds[j]: after j + 1 characters
        auto boundAt = [&](size_t j) -> bool {
          while (bounds.size() <= j && bounds.back() < limit) bounds.push_back(nextIndex(t, bounds.back()));
          return j < bounds.size();
        };
        size_t good = 0;
        float goodWidth = measure(pos, bounds[0]);
        size_t bad = SIZE_MAX;
        auto fits = [&](size_t j, float& w) {
          w = measure(pos, bounds[j]);
          return w <= room + kFitEpsilon;
        };
        for (size_t step = 1;; step *= 2) {
          size_t j = good + step;
          if (!boundAt(j)) j = bounds.size() - 1;
          if (j == good) break;
          float w;
          if (fits(j, w)) {
            good = j;
            goodWidth = w;
            if (bounds[j] >= limit) break;
          } else {
            bad = j;
            break;
          }
        }
        while (bad != SIZE_MAX && bad - good > 1) {
          size_t mid = good + (bad - good) / 2;
          float w;
          if (fits(mid, w)) {
            good = mid;
            goodWidth = w;
          } else {
            bad = mid;
          }
        }
        best = bounds[good];
        bestWidth = goodWidth;
      }
      out.push_back({pos, best, bestWidth, false});
      // A character break uses part of the piece; the estimates of the next line leave it out.
      consumed = best < nextAt ? consumed + bestWidth : 0.0f;
      pos = best;
    }
    return out;
  }
};

}  // namespace

namespace {

// The layout of the text (see TextMeasurer::layout), or of a text's beginning when `cuts` says
// where text was left out (see TextMeasurer::layoutBeginning): nothing then when the beginning
// cannot tell the lines asked for.
std::optional<TextLayout> layOut(TextMeasurer& measurer, const AttributedString& text, Size constraint,
                                 unsigned options, int maxLines, const std::vector<size_t>& cuts, float reach) {
  TextLayout result;
  const std::u16string& t = text.utf16();
  const bool moreAfter = !cuts.empty() && cuts.back() >= t.size();
  if (t.empty()) {
    if (moreAfter) return std::nullopt;
    return result;
  }
  const auto cutAt = [&](size_t at) { return std::binary_search(cuts.begin(), cuts.end(), at); };
  Layouter L{measurer, t, text.runs(), options, {}, {}};
  L.reach = reach;
  L.shapeRuns();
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
    if (!cuts.empty()) {
      // One line of everything: told only by what comes before the first cut.
      line.range = {0, cuts.front()};
      w = L.measure(0, cuts.front());
      if (!(reach > 0 && L.measure(0, L.guardedEnd(0, cuts.front())) > reach)) return std::nullopt;
      line.truncated = true;
    }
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
      // The paragraph goes on past its last segment's end.
      const bool segmentCut = se == pe && cutAt(pe);
      bool reachedCut = false;
      auto pieces = L.breakLines(ss, se, firstLineOfParagraph ? availFirst : avail, avail, st.lineBreakMode, wrap,
                                 segmentCut, &reachedCut);
      for (size_t k = 0; k < pieces.size(); ++k) {
        const auto& pc = pieces[k];
        if (maxLines > 0 && static_cast<int>(result.lines.size()) == maxLines) {
          result.lines.back().truncated = true;
          stop = true;
          break;
        }
        // (The pieces of a segment the cut stopped are not all of it.)
        bool lastOfSegment = k + 1 == pieces.size() && !reachedCut;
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
      if (reachedCut && !stop) {
        // The lines the beginning cannot tell come after the ones asked for, or it is not enough.
        if (maxLines <= 0 || static_cast<int>(result.lines.size()) < maxLines) return std::nullopt;
        result.lines.back().truncated = true;
        stop = true;
      }
      if (stop || se >= pe) break;
      ss = se + 1;
    }
    firstParagraph = false;
    if (stop || pe >= t.size()) break;
    ps = pe + sepLen;  // a text ending in a line end gets an empty last line, as on the platform
  }
  if (moreAfter && !stop) {
    // Every line of the beginning is told, and more text follows.
    if (maxLines <= 0 || static_cast<int>(result.lines.size()) < maxLines) return std::nullopt;
    result.lines.back().truncated = true;
  }
  result.size = {maxWidth, y};
  return result;
}

}  // namespace

TextLayout TextMeasurer::layout(const AttributedString& text, Size constraint, unsigned options, int maxLines) {
  return *layOut(*this, text, constraint, options, maxLines, {}, 0);
}

std::optional<TextLayout> TextMeasurer::layoutBeginning(const AttributedString& beginning,
                                                        const std::vector<size_t>& cuts, Size constraint,
                                                        unsigned options, int maxLines, float reach) {
  return layOut(*this, beginning, constraint, options, maxLines, cuts, reach);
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
  if (font && mode == LineBreakMode::ByWordWrapping && !unbounded(width) &&
      options == (kStringDrawingUsesLineFragmentOrigin | kStringDrawingUsesFontLeading)) {
    if (const auto height = plainWrappedHeight(utf8, *font, width)) return *height;
  }
  TextAttributes a;
  a.font = font;
  if (mode != LineBreakMode::ByWordWrapping) {
    auto st = std::make_shared<ParagraphStyle>();
    st->lineBreakMode = mode;
    a.paragraphStyle = st;
  }
  return boundingRect(AttributedString(utf8, a), {width, 0}, options).size.height;
}

std::optional<float> TextMeasurer::plainWrappedHeight(std::string_view, const Font&, float) { return std::nullopt; }

void TextMeasurer::unitAdvances(std::u16string_view text, const Font& font, std::vector<float>& out,
                                std::vector<std::uint8_t>& joinedBefore) {
  out.assign(text.size(), 0.0f);
  joinedBefore.assign(text.size(), 0);
  for (size_t i = 0; i < text.size();) {
    const size_t n = i + 1 < text.size() && isHigh(text[i]) && isLow(text[i + 1]) ? i + 2 : i + 1;
    out[i] = advance(AttributedString::toUTF8(text.substr(i, n - i)), font);
    i = n;
  }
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

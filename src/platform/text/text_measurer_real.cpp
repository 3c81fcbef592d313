// The real measurer: HarfBuzz shaping over the faces' own tables, unhinted (font units scaled
// to the point size), with the fallback faces standing in for characters a face lacks.
#include <hb.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/text/font_face.h"
#include "platform/text/glyph_fallback.h"
#include "platform/runtime/log.h"
#include "platform/text/font_registry.h"
#include "platform/text/text_measurer.h"

namespace melvo::platform {

namespace {

// The face of a font that has none: the system font.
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

bool isHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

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

// Characters that join their neighbours (joiners, variation selectors, skin tones, the keycap)
// stay in the face of the character before them when it has them, so a sequence shapes whole.
bool joinsPrevious(char32_t c) {
  return c == 0x200D || c == 0x20E3 || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0x1F3FB && c <= 0x1F3FF) ||
         (c >= 0xE0020 && c <= 0xE007F);
}

// Characters with nothing to draw: never counted as missing.
bool drawsNothing(char32_t c) {
  return c == 0x200B || c == 0x200C || c == 0x200D || c == 0x2060 || c == 0xFEFF || (c >= 0xFE00 && c <= 0xFE0F);
}

// Characters shown as emoji by default (their emoji presentation), and any character asked to
// show as one by the emoji variation selector after it. Faces besides the colour emoji face
// carry some of them as plain outlines (the system font has the first smileys): drawn from
// there, one face would sit in a row beside colour ones.
bool prefersColourEmoji(char32_t c, char32_t next) {
  if (next == 0xFE0F) return true;
  if (next == 0xFE0E) return false;
  struct Range {
    char32_t first, last;
  };
  static constexpr Range kEmojiPresentation[] = {
      {0x231A, 0x231B},   {0x23E9, 0x23EC},   {0x23F0, 0x23F0},   {0x23F3, 0x23F3},   {0x25FD, 0x25FE},
      {0x2614, 0x2615},   {0x2648, 0x2653},   {0x267F, 0x267F},   {0x2693, 0x2693},   {0x26A1, 0x26A1},
      {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},   {0x26CE, 0x26CE},   {0x26D4, 0x26D4},
      {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},   {0x26FA, 0x26FA},   {0x26FD, 0x26FD},
      {0x2705, 0x2705},   {0x270A, 0x270B},   {0x2728, 0x2728},   {0x274C, 0x274C},   {0x274E, 0x274E},
      {0x2753, 0x2755},   {0x2757, 0x2757},   {0x2795, 0x2797},   {0x27B0, 0x27B0},   {0x27BF, 0x27BF},
      {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},   {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF},
      {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F1E6, 0x1F1FF}, {0x1F201, 0x1F201}, {0x1F21A, 0x1F21A},
      {0x1F22F, 0x1F22F}, {0x1F232, 0x1F236}, {0x1F238, 0x1F23A}, {0x1F250, 0x1F251}, {0x1F300, 0x1F320},
      {0x1F32D, 0x1F335}, {0x1F337, 0x1F37C}, {0x1F37E, 0x1F393}, {0x1F3A0, 0x1F3CA}, {0x1F3CF, 0x1F3D3},
      {0x1F3E0, 0x1F3F0}, {0x1F3F4, 0x1F3F4}, {0x1F3F8, 0x1F43E}, {0x1F440, 0x1F440}, {0x1F442, 0x1F4FC},
      {0x1F4FF, 0x1F53D}, {0x1F54B, 0x1F54E}, {0x1F550, 0x1F567}, {0x1F57A, 0x1F57A}, {0x1F595, 0x1F596},
      {0x1F5A4, 0x1F5A4}, {0x1F5FB, 0x1F64F}, {0x1F680, 0x1F6C5}, {0x1F6CC, 0x1F6CC}, {0x1F6D0, 0x1F6D2},
      {0x1F6D5, 0x1F6D7}, {0x1F6DC, 0x1F6DF}, {0x1F6EB, 0x1F6EC}, {0x1F6F4, 0x1F6FC}, {0x1F7E0, 0x1F7EB},
      {0x1F7F0, 0x1F7F0}, {0x1F90C, 0x1F93A}, {0x1F93C, 0x1F945}, {0x1F947, 0x1F9FF}, {0x1FA70, 0x1FAFF},
  };
  for (const Range& r : kEmojiPresentation) {
    if (c < r.first) return false;
    if (c <= r.last) return true;
  }
  return false;
}

// The face that draws the character: the colour emoji face first for an emoji, then the chosen
// face, then the first fallback that has it; nullptr when none has.
const FontFace* faceFor(const FontFace& primary, char32_t c, char32_t next) {
  if (prefersColourEmoji(c, next)) {
    if (const FontFacePtr& emoji = colourEmojiFace(); emoji && hasGlyph(*emoji, c)) return emoji.get();
  }
  if (hasGlyph(primary, c)) return &primary;
  for (const FontFacePtr& f : fallbackFaces()) {
    if (f.get() != &primary && hasGlyph(*f, c)) return f.get();
  }
  return nullptr;
}

// Shapes the characters in runs of the face that draws them (see faceFor) and hands each
// run's face and glyphs to `use`; a glyph's cluster is the index of the UTF-16 unit its
// characters start at. `missing` (when given) gets each character no face has.
template <class Use>
void shapeByFace(const std::vector<Character>& text, const Font& font, Use&& use,
                 std::vector<char32_t>* missing = nullptr) {
  FontFacePtr primary = font.face() ? font.face() : fallbackFace();
  if (!primary || text.empty()) return;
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
    const char32_t c = text[i].c;
    const FontFace* f = nullptr;
    if (runFace && joinsPrevious(c) && hasGlyph(*runFace, c)) f = runFace;
    if (!f) f = faceFor(*primary, c, i + 1 < text.size() ? text[i + 1].c : 0);
    if (!f) {
      f = primary.get();
      if (missing && !drawsNothing(c)) missing->push_back(c);
    }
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

namespace {

struct FallbackSet {
  FontFacePtr icons;
  FontFacePtr colourEmoji;
  std::vector<FontFacePtr> ordered;
};

const FallbackSet& fallbackSet() {
  static const FallbackSet set = [] {
    FallbackSet s;
    const std::filesystem::path systemDir = FontRegistry::kSystemFontDir;
    auto add = [&s](const std::filesystem::path& path) {
      FontFacePtr face = FontRegistry::loadFace(path);
      if (face) s.ordered.push_back(face);
      return face;
    };
    add(kAppRegularFontFile);
    add(systemDir / FontRegistry::kSystemRegularFile);
    s.icons = add(kIconFontFile);
    s.colourEmoji = add(kColorEmojiFile);
    return s;
  }();
  return set;
}

}  // namespace

const std::vector<FontFacePtr>& fallbackFaces() { return fallbackSet().ordered; }

FontFacePtr iconFontFace() { return fallbackSet().icons; }

const FontFacePtr& colourEmojiFace() { return fallbackSet().colourEmoji; }

namespace {

struct MissingGlyphLedger {
  std::mutex mutex;
  MissingGlyphs seen;
};

MissingGlyphLedger& missingGlyphLedger() {
  static MissingGlyphLedger ledger;
  return ledger;
}

void noteMissing(const std::vector<char32_t>& codePoints) {
  if (codePoints.empty()) return;
  auto& ledger = missingGlyphLedger();
  std::vector<char32_t> fresh;
  {
    std::lock_guard<std::mutex> lock(ledger.mutex);
    ledger.seen.count += codePoints.size();
    for (char32_t c : codePoints) {
      auto& known = ledger.seen.codePoints;
      if (known.size() < 1024 && std::find(known.begin(), known.end(), c) == known.end()) {
        known.push_back(c);
        fresh.push_back(c);
      }
    }
  }
  for (char32_t c : fresh) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(c));
    logOnce(LogLevel::Warning, "text", std::string("no installed face has a glyph for ") + hex);
  }
}

}  // namespace

namespace {

// The shapes kept for drawing (see shapedForDrawing): two generations of a table by face and
// text; a shape found in the older one moves to the newer, and once the newer holds
// kKeptShapeBytes it becomes the older and the one older still is let go. So what a frame draws
// stays kept however many frames ask for it, and the table holds at most twice the bound.
class DrawingShapes {
 public:
  ShapedTextPtr find(const FontFace* face, std::string_view text) {
    std::lock_guard<std::mutex> lock(mutex_);
    const Probe probe{face, text};
    if (auto it = newer_.table.find(probe); it != newer_.table.end()) return it->second;
    auto it = older_.table.find(probe);
    if (it == older_.table.end()) return nullptr;
    ShapedTextPtr shape = it->second;
    keepLocked(Key{face, it->first.text}, shape);
    return shape;
  }
  void keep(const FontFace* face, std::string_view text, ShapedTextPtr shape) {
    std::lock_guard<std::mutex> lock(mutex_);
    keepLocked(Key{face, std::string(text)}, std::move(shape));
  }
  std::uint64_t shaped() const { return shaped_.load(std::memory_order_relaxed); }
  std::size_t bytes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return newer_.bytes + older_.bytes;
  }
  void countShaped() { shaped_.fetch_add(1, std::memory_order_relaxed); }

 private:
  struct Key {
    const FontFace* face;
    std::string text;
  };
  struct Probe {
    const FontFace* face;
    std::string_view text;
  };
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(const Probe& p) const {
      return std::hash<std::string_view>()(p.text) ^ (std::hash<const void*>()(p.face) * 31);
    }
    std::size_t operator()(const Key& k) const { return (*this)(Probe{k.face, k.text}); }
  };
  struct Equal {
    using is_transparent = void;
    static Probe probe(const Key& k) { return {k.face, k.text}; }
    static const Probe& probe(const Probe& p) { return p; }
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
      const Probe& x = probe(a);
      const Probe& y = probe(b);
      return x.face == y.face && x.text == y.text;
    }
  };
  struct Generation {
    std::unordered_map<Key, ShapedTextPtr, Hash, Equal> table;
    std::size_t bytes = 0;
  };
  static std::size_t bytesOf(const Key& key, const ShapedText& shape) {
    std::size_t bytes = key.text.size() + sizeof(ShapedText) + shape.missing.size() * sizeof(char32_t);
    for (const ShapedRun& run : shape.runs) bytes += sizeof(ShapedRun) + run.glyphs.size() * sizeof(ShapedGlyph);
    return bytes;
  }
  void keepLocked(Key key, ShapedTextPtr shape) {
    const std::size_t bytes = bytesOf(key, *shape);
    if (newer_.bytes + bytes > kKeptShapeBytes) {
      older_ = std::move(newer_);
      newer_ = Generation{};
    }
    if (newer_.table.emplace(std::move(key), std::move(shape)).second) newer_.bytes += bytes;
  }

  std::mutex mutex_;
  Generation newer_, older_;
  std::atomic<std::uint64_t> shaped_{0};
};

DrawingShapes& drawingShapes() {
  static DrawingShapes* shapes = new DrawingShapes;  // outlives every thread that draws
  return *shapes;
}


thread_local bool shapingAnew = false;

}  // namespace

FreshShapes::FreshShapes() : was_(shapingAnew) { shapingAnew = true; }
FreshShapes::~FreshShapes() { shapingAnew = was_; }

ShapedTextPtr shapedForDrawing(std::string_view utf8, const Font& font) {
  const FontFacePtr primary = font.face() ? font.face() : fallbackFace();
  const bool kept = utf8.size() <= kLongestKeptShape && !shapingAnew;
  DrawingShapes& shapes = drawingShapes();
  if (kept) {
    if (ShapedTextPtr shape = shapes.find(primary.get(), utf8)) return shape;
  }
  auto shape = std::make_shared<ShapedText>();
  shape->primary = primary;
  shapeByFace(decode(AttributedString::toUTF16(utf8)), font,
              [&](const FontFace& face, const hb_glyph_info_t* info, const hb_glyph_position_t* pos, unsigned n) {
                ShapedRun run{&face, {}};
                run.glyphs.reserve(n);
                for (unsigned i = 0; i < n; ++i) {
                  run.glyphs.push_back(
                      {info[i].codepoint, pos[i].x_offset, pos[i].y_offset, pos[i].x_advance, pos[i].y_advance});
                }
                shape->runs.push_back(std::move(run));
              },
              &shape->missing);
  shapes.countShaped();
  if (kept) shapes.keep(primary.get(), utf8, shape);
  return shape;
}

std::uint64_t drawingShapeCount() { return drawingShapes().shaped(); }

std::size_t keptDrawingShapeBytes() { return drawingShapes().bytes(); }

void noteMissingDrawn(const ShapedText& shaped) { noteMissing(shaped.missing); }

MissingGlyphs missingGlyphs() {
  auto& ledger = missingGlyphLedger();
  std::lock_guard<std::mutex> lock(ledger.mutex);
  return ledger.seen;
}

void resetMissingGlyphs() {
  auto& ledger = missingGlyphLedger();
  std::lock_guard<std::mutex> lock(ledger.mutex);
  ledger.seen = {};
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

namespace {

// The unit advances of one word as shaped alone, in one font face and size, with the widths
// of its text before its blanks and of the blanks (each summed exactly: doubles hold the sums
// of a word's float advances without rounding).
struct WordShape {
  std::vector<float> advances;
  std::vector<std::uint8_t> joinedBefore;
  std::size_t coreLength = 0;  // the units before the blanks ending the word
  double coreWidth = 0;
  double blanksWidth = 0;
  // Where the text before the blanks cannot be cut from them (joinedBefore at coreLength: the
  // last character kerns with the blank), its width shaped without them; else coreWidth.
  double coreAloneWidth = 0;
  // What a line measure needs of the unit figures, kept beside them: whether the word cannot be
  // cut from what comes before it or from its blanks, and the advance of its last unit.
  bool joinedAtStart = false;
  bool joinedAtBlanks = false;
  float lastAdvance = 0;
  // The kerning between a blank and the word's first character (see WordCache::pairAdjustment),
  // once asked for.
  std::optional<float> blankKern;
};

// What a line measure needs of a word's shape (see WordShape), kept by itself for plain ASCII
// words so that a look-up reads one small entry.
struct WordFigures {
  double coreWidth = 0;
  double blanksWidth = 0;
  double coreAloneWidth = 0;
  float lastAdvance = 0;
  std::optional<float> blankKern;
  bool joinedAtStart = false;
  bool joinedAtBlanks = false;
};

// Words kept by face, size and text (UTF-16 units, or the bytes of plain ASCII), each with what
// is kept of it, in one flat table: a word is hashed once, its slot found by a mask rather than
// a division and checked by a tag of its hash, so a look-up that finds its word reads the slot
// and the entry (its text kept short in place) and nothing else. A measure looks up every word
// of its text, so this is most of what measuring a text of known words costs.
template <class Text, class Kept>
class WordTable {
 public:
  using View = std::basic_string_view<typename Text::value_type>;
  static std::size_t hashOf(const FontFace* face, float pointSize, View text) {
    std::uint32_t sizeBits = 0;
    static_assert(sizeof(sizeBits) == sizeof(pointSize));
    std::memcpy(&sizeBits, &pointSize, sizeof(sizeBits));
    std::uint64_t h = std::hash<View>()(text);
    h ^= static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(face)) * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<std::uint64_t>(sizeBits) * 0xC2B2AE3D27D4EB4Full;
    return static_cast<std::size_t>(h ^ (h >> 31));
  }
  // What is kept for the word, or none.
  Kept* find(const FontFace* face, float pointSize, View text, std::size_t hash) {
    if (slots_.empty()) return nullptr;
    const std::uint32_t tag = tagOf(hash);
    for (std::size_t at = slotOf(hash);; at = (at + 1) & (slots_.size() - 1)) {
      const Slot& slot = slots_[at];
      if (slot.entry == 0) return nullptr;
      if (slot.tag != tag) continue;
      Entry& e = entries_[slot.entry - 1];
      if (e.face == face && e.pointSize == pointSize && View(e.text) == text) return &e.kept;
    }
  }
  // Keeps the word (not kept yet); valid until the next put or clear.
  Kept& put(const FontFace* face, float pointSize, View text, std::size_t hash, Kept kept) {
    if ((entries_.size() + 1) * 2 > slots_.size()) grow();
    entries_.push_back(Entry{std::move(kept), face, pointSize, Text(text)});
    place(hash, static_cast<std::uint32_t>(entries_.size()));
    return entries_.back().kept;
  }
  std::size_t size() const { return entries_.size(); }
  void clear() {
    entries_.clear();
    slots_.assign(slots_.size(), Slot{});
  }

 private:
  struct Entry {
    Kept kept;
    const FontFace* face;
    float pointSize;
    Text text;
  };
  struct Slot {
    std::uint32_t tag = 0;
    std::uint32_t entry = 0;  // the entry's index + 1; 0: free
  };
  static std::uint32_t tagOf(std::size_t hash) { return static_cast<std::uint32_t>(hash); }
  std::size_t slotOf(std::size_t hash) const {
    return static_cast<std::size_t>((static_cast<std::uint64_t>(hash) * 0x9E3779B97F4A7C15ull) >> (64 - bits_));
  }
  void place(std::size_t hash, std::uint32_t entry) {
    std::size_t at = slotOf(hash);
    while (slots_[at].entry != 0) at = (at + 1) & (slots_.size() - 1);
    slots_[at] = Slot{tagOf(hash), entry};
  }
  void grow() {
    bits_ = slots_.empty() ? 10 : bits_ + 1;
    slots_.assign(std::size_t{1} << bits_, Slot{});
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      const Entry& e = entries_[i];
      place(hashOf(e.face, e.pointSize, e.text), static_cast<std::uint32_t>(i + 1));
    }
  }
  std::vector<Slot> slots_;  // a power of two of them, at most half taken
  unsigned bits_ = 0;
  std::vector<Entry> entries_;
};

// The words measured on this thread, by face, size and text: the texts a screen measures share
// most of their words, and a word found here is not shaped again. Each key holds its word's
// text; the faces are held so that no other face takes their address. Emptied when it grows
// past its bound.
class WordCache {
 public:
  static WordCache& onThisThread() {
    thread_local WordCache cache;
    return cache;
  }
  // The word's shape; valid until the next look-up.
  const WordShape& shapeOf(const Font& font, std::u16string_view word) { return entryOf(font, word); }
  // The same with the kerning of a blank before the word known: what a blank ending the word
  // before it measures beyond its width alone, when the blank and this word's first character
  // are shaped together. Valid until the next look-up.
  const WordShape& shapeAfterBlank(const Font& font, std::u16string_view word) {
    const WordShape& found = entryOf(font, word);
    if (found.blankKern) return found;
    const std::size_t first = word.size() > 1 && isHighSurrogate(word[0]) ? 2 : 1;
    std::u16string pair(1, u' ');
    pair.append(word.substr(0, first));
    const float kern = pairAdjustment(font, pair);
    WordShape& shape = entryOf(font, word);  // the look-ups above may have emptied the cache
    shape.blankKern = kern;
    return shape;
  }
  // The figures of shapeOf (`afterBlank` false) or shapeAfterBlank of a plain ASCII word, looked
  // up by its bytes as given: a word met before is found without widening it, in one small
  // entry. Valid until the next look-up.
  const WordFigures& asciiFigures(const Font& font, std::string_view word, bool afterBlank) {
    const FontFace* face = font.face().get();
    const float pointSize = font.pointSize();
    const std::size_t hash = AsciiTable::hashOf(face, pointSize, word);
    WordFigures* found = ascii_.find(face, pointSize, word, hash);
    if (found && (!afterBlank || found->blankKern)) return *found;
    const std::u16string wide(word.begin(), word.end());
    const WordShape& shape = afterBlank ? shapeAfterBlank(font, wide) : shapeOf(font, wide);
    const WordFigures figures{shape.coreWidth,    shape.blanksWidth,   shape.coreAloneWidth, shape.lastAdvance,
                              shape.blankKern,    shape.joinedAtStart, shape.joinedAtBlanks};
    // Put in after the look-ups above, which may have emptied both tables.
    if (WordFigures* kept = ascii_.find(face, pointSize, word, hash)) return *kept = figures;
    if (ascii_.size() >= kMaxWords) ascii_.clear();
    return ascii_.put(face, pointSize, word, hash, figures);
  }

 private:
  // What the pair shaped together measures beyond its first character and the rest apart.
  // (Each width is taken before the next look-up, which may empty the cache.)
  float pairAdjustment(const Font& font, std::u16string_view pair) {
    const auto width = [&](std::u16string_view text) {
      float w = 0;
      for (float a : entryOf(font, text).advances) w += a;
      return w;
    };
    const float together = width(pair);
    const float first = width(pair.substr(0, 1));
    return together - first - width(pair.substr(1));
  }
  WordShape& entryOf(const Font& font, std::u16string_view word) {
    const FontFace* face = font.face().get();
    const std::size_t hash = ShapeTable::hashOf(face, font.pointSize(), word);
    if (WordShape* found = shapes_.find(face, font.pointSize(), word, hash)) return *found;
    return add(font, word, hash, shapeWord(word, font));
  }
  WordShape& add(const Font& font, std::u16string_view word, std::size_t hash, WordShape shape) {
    if (shapes_.size() >= kMaxWords) {
      ascii_.clear();
      shapes_.clear();
      faces_.clear();
    }
    if (font.face() && (faces_.empty() || faces_.back() != font.face())) {
      if (std::find(faces_.begin(), faces_.end(), font.face()) == faces_.end()) faces_.push_back(font.face());
    }
    return shapes_.put(font.face().get(), font.pointSize(), word, hash, std::move(shape));
  }

  static WordShape shapeWord(std::u16string_view word, const Font& font);
  static constexpr std::size_t kMaxWords = 20000;
  using ShapeTable = WordTable<std::u16string, WordShape>;
  using AsciiTable = WordTable<std::string, WordFigures>;
  ShapeTable shapes_;
  // The figures of the ASCII words of shapes_ by their bytes; emptied with it.
  AsciiTable ascii_;
  std::vector<FontFacePtr> faces_;
};

WordShape WordCache::shapeWord(std::u16string_view word, const Font& font) {
  WordShape shape;
  shape.advances.assign(word.size(), 0.0f);
  shape.joinedBefore.assign(word.size(), 0);
  shapeByFace(decode(word), font,
              [&](const FontFace& face, const hb_glyph_info_t* info, const hb_glyph_position_t* pos, unsigned n) {
                for (unsigned g = 0; g < n; ++g) {
                  const uint32_t at = info[g].cluster;
                  if (at >= shape.advances.size()) continue;
                  shape.advances[at] += pointsOf(pos[g].x_advance, face, font.pointSize());
                  if (hb_glyph_info_get_glyph_flags(&info[g]) & HB_GLYPH_FLAG_UNSAFE_TO_BREAK) {
                    shape.joinedBefore[at] = 1;
                  }
                }
              });
  shape.coreLength = std::min(word.find(u' '), word.size());
  for (std::size_t i = 0; i < word.size(); ++i) (i < shape.coreLength ? shape.coreWidth : shape.blanksWidth) += shape.advances[i];
  shape.coreAloneWidth = shape.coreWidth;
  shape.joinedAtStart = !word.empty() && shape.joinedBefore[0] != 0;
  shape.joinedAtBlanks = shape.coreLength < word.size() && shape.joinedBefore[shape.coreLength] != 0;
  shape.lastAdvance = word.empty() ? 0.0f : shape.advances.back();
  if (shape.joinedAtBlanks) {
    shape.coreAloneWidth = 0;
    shapeByFace(decode(word.substr(0, shape.coreLength)), font,
                [&](const FontFace& face, const hb_glyph_info_t*, const hb_glyph_position_t* pos, unsigned n) {
                  for (unsigned g = 0; g < n; ++g) shape.coreAloneWidth += pointsOf(pos[g].x_advance, face, font.pointSize());
                });
  }
  return shape;
}

// The words of text as the cache keeps them: each with the blanks after it.
template <class Use>
void forEachWord(std::u16string_view text, Use&& use) {
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = start;
    while (end < text.size() && text[end] != u' ') ++end;
    while (end < text.size() && text[end] == u' ') ++end;
    use(start, text.substr(start, end - start));
    start = end;
  }
}

// Characters after which (or at which) the layout may end a line or a paragraph other than at a
// blank between words, or which it counts as blanks: text holding any is laid out.
bool breaksOtherwise(char16_t c) {
  return c == u'\n' || c == u'\r' || c == 0x2028 || c == 0x2029 || c == 0x0085 || c == u'\t' || c == 0x3000 ||
         c == u'-' || c == 0x2010 || c == 0x2013 || c == 0x2014;
}

}  // namespace

void RealTextMeasurer::unitAdvances(std::u16string_view text, const Font& font, std::vector<float>& out,
                                    std::vector<std::uint8_t>& joinedBefore) {
  out.assign(text.size(), 0.0f);
  joinedBefore.assign(text.size(), 0);
  // Shaped a word at a time: a word with the blanks after it, alone. A line broken at a blank
  // then measures what its words measure apart, and each word is looked up in the cache
  // before it is shaped.
  // The kerning of the last blank with the next word's first character is added to the
  // blank, as shaping the two together puts it there, so a line holding both measures what it
  // measures shaped whole; a line ending at the blank leaves the blank out, and the kerning
  // with it, so a line may still end or start there.
  WordCache& cache = WordCache::onThisThread();
  forEachWord(text, [&](std::size_t start, std::u16string_view word) {
    const WordShape& shape = start > 0 ? cache.shapeAfterBlank(font, word) : cache.shapeOf(font, word);
    const auto at = static_cast<std::ptrdiff_t>(start);
    std::copy(shape.advances.begin(), shape.advances.end(), out.begin() + at);
    std::copy(shape.joinedBefore.begin(), shape.joinedBefore.end(), joinedBefore.begin() + at);
    if (start > 0) out[start - 1] += *shape.blankKern;
  });
}

std::optional<float> RealTextMeasurer::plainWrappedHeight(std::string_view utf8, const Font& font, float width) {
  // The layout's room on every line (no indents) and its slack in the fit test.
  constexpr float kFitEpsilon = 1.0e-3f;
  // A word about as wide as the line is left to the layout, which may break it in characters.
  constexpr double kWordMargin = 0.01;
  // The layout measures a line ending where a word kerns with its blank as shaped whole: the
  // sum of its words here is that width but for rounding, too near the room to tell.
  constexpr double kNearRoom = 0.01;
  if (utf8.empty()) return 0.0f;
  // The line ends after the last word whose text (the blanks after it left out) still fits: the
  // same width as the layout's, which sums the same advances exactly.
  WordCache& cache = WordCache::onThisThread();
  int lines = 0;
  double line = 0;         // the words on the line so far, their blanks included
  float lastBlank = 0;     // the advance of the last blank before this word, as shaped alone
  bool usable = true;
  const auto fit = [&](std::size_t start, const auto& shape) {
    const bool joinedAtEnd = shape.joinedAtBlanks;
    if (shape.joinedAtStart || std::max(shape.coreWidth, shape.coreAloneWidth) > static_cast<double>(width) - kWordMargin ||
        shape.coreWidth + shape.blanksWidth <= 0) {
      usable = false;
      return;
    }
    // The blank before the word takes the kerning with it (see unitAdvances), as the layout's
    // advance of that blank.
    if (start > 0) line += static_cast<double>(lastBlank + *shape.blankKern) - lastBlank;
    bool breaks = lines == 0;
    if (!breaks && !joinedAtEnd) {
      breaks = static_cast<float>(line + shape.coreWidth) > width + kFitEpsilon;
    } else if (!breaks) {
      const double lineWidth = line + shape.coreAloneWidth;
      const double room = static_cast<double>(width + kFitEpsilon);
      if (std::abs(lineWidth - room) < kNearRoom) {
        usable = false;
        return;
      }
      breaks = lineWidth > room;
    }
    if (breaks) {
      ++lines;
      line = 0;
    }
    line += shape.coreWidth + shape.blanksWidth;
    lastBlank = shape.lastAdvance;
  };
  // Plain ASCII (each byte its own unit, as toUTF16 gives it) is measured from its bytes, word by
  // word as it is read; a byte that is not (or a character the layout breaks at otherwise) sends
  // the text the widened way from its start.
  bool ascii = utf8[0] != ' ';
  for (std::size_t start = 0; ascii && usable && start < utf8.size();) {
    std::size_t end = start;
    for (; end < utf8.size() && utf8[end] != ' '; ++end) {
      const auto c = static_cast<unsigned char>(utf8[end]);
      if (c >= 0x80 || (c <= '-' && breaksOtherwise(c))) ascii = false;
    }
    if (!ascii) break;
    while (end < utf8.size() && utf8[end] == ' ') ++end;
    fit(start, cache.asciiFigures(font, utf8.substr(start, end - start), start > 0));
    start = end;
  }
  if (!ascii) {
    thread_local std::u16string text;
    text = AttributedString::toUTF16(utf8);
    if (std::any_of(text.begin(), text.end(), breaksOtherwise)) return std::nullopt;
    if (text.empty()) return 0.0f;
    if (text[0] == u' ') return std::nullopt;
    lines = 0;
    line = 0;
    lastBlank = 0;
    usable = true;
    forEachWord(std::u16string_view(text), [&](std::size_t start, std::u16string_view word) {
      if (usable) fit(start, start > 0 ? cache.shapeAfterBlank(font, word) : cache.shapeOf(font, word));
    });
  }
  if (!usable) return std::nullopt;
  const LineMetrics m = lineMetrics(font);
  const float lineHeight = std::max(m.ascent, 0.0f) + std::max(m.descent, 0.0f) + std::max(m.leading, 0.0f);
  float height = 0;
  for (int i = 0; i < lines; ++i) height += lineHeight;
  return height;
}

LineMetrics RealTextMeasurer::lineMetrics(const Font& font) {
  return {font.ascender(), -font.descender(), font.leading()};
}

}  // namespace melvo::platform

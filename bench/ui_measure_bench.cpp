// The cost of a feed's height cache: measuring 10,000 short titles (one line) and 10,000
// wrapped descriptions through labels, with the real FreeType + HarfBuzz measurer on the app
// fonts and with the fixed-metric fake, against the measurer called directly, and the
// measurer against the floor of wrapped text (the same word cache and breaking, done plainly).
// Then one title of 100 B to 16 MB in a one-line label, sized and drawn: flat once the title
// fills the label's width.
#include <benchmark/benchmark.h>
#include <hb.h>

#include "support/bench_world.h"
#include "support/quantile.h"


#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/graphics/drawing_context.h"
#include "platform/runtime/world.h"
#include "platform/text/attributed_string_drawing.h"
#include "platform/text/font.h"
#include "platform/text/font_face.h"
#include "platform/text/font_registry.h"
#include "platform/text/text_measurer.h"
#include "platform/ui/label.h"
#include "platform/ui/view_renderer.h"

namespace {

namespace fs = std::filesystem;
using namespace melvo::platform;

constexpr int kCount = 10000;
constexpr float kDescriptionWidth = 343;  // a 375-point screen less two 16-point margins

// Measuring with the app's real fonts.
class MeasureBenchWorld : public melvo::bench::BenchWorld {
 public:
  MeasureBenchWorld() {
    auto& fonts = FontRegistry::shared();
    fonts.registerFontFile(fs::path(FontRegistry::kAppFontDir) / "Lato-Regular.ttf");
    fonts.registerFontFile(fs::path(FontRegistry::kAppFontDir) / "Lato-Bold.ttf");
  }
};

std::vector<std::string> titles() {
  static const char* words[] = {"Love", "Night", "Dil", "Rain", "Summer", "Tum", "Song", "Dreams", "Mera", "Fire"};
  std::vector<std::string> out;
  for (int i = 0; i < kCount; ++i) {
    out.push_back(std::string(words[i % 10]) + " " + words[(i / 10) % 10] + " " + std::to_string(i));
  }
  return out;
}

std::vector<std::string> descriptions() {
  std::vector<std::string> out;
  for (int i = 0; i < kCount; ++i) {
    out.push_back("Episode " + std::to_string(i) +
                  ": the hosts talk about the week's new releases, a live set recorded on tour, and the "
                  "stories behind three songs that went from a bedroom demo to the top of the charts.");
  }
  return out;
}

FontPtr fontNamed(const char* face, float size) {
  auto f = Font::named(face, size);
  return f ? f : Font::systemFont(size);
}

void useFake(bool fake) {
  if (fake) {
    TextMeasurer::setCurrent(std::make_shared<FakeTextMeasurer>());
  } else {
    TextMeasurer::setCurrent(std::make_shared<RealTextMeasurer>());
  }
}

// Label sizeThatFits for every title on one line.
void BM_LabelTitles(benchmark::State& state) {
  MeasureBenchWorld w;
  useFake(state.range(0) != 0);
  auto texts = titles();
  auto label = Label::create();
  label->setFont(fontNamed("Lato-Bold", 14));
  for (auto _ : state) {
    float total = 0;
    for (auto& t : texts) {
      label->setText(t);
      total += label->sizeThatFits({0, 0}).width;
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * kCount);
  state.SetLabel(state.range(0) ? "fake measurer" : "real measurer, Lato");
}
BENCHMARK(BM_LabelTitles)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Label sizeThatFits for every description wrapped at the feed width.
void BM_LabelDescriptions(benchmark::State& state) {
  MeasureBenchWorld w;
  useFake(state.range(0) != 0);
  auto texts = descriptions();
  auto label = Label::create();
  label->setFont(fontNamed("Lato-Regular", 12));
  label->setNumberOfLines(0);
  for (auto _ : state) {
    float total = 0;
    for (auto& t : texts) {
      label->setText(t);
      total += label->sizeThatFits({kDescriptionWidth, 0}).height;
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * kCount);
  state.SetLabel(state.range(0) ? "fake measurer" : "real measurer, Lato");
}
BENCHMARK(BM_LabelDescriptions)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The measurer alone (what a height cache could call instead of a label).
void BM_MeasurerDescriptions(benchmark::State& state) {
  MeasureBenchWorld w;
  useFake(false);
  auto texts = descriptions();
  auto font = fontNamed("Lato-Regular", 12);
  auto measurer = TextMeasurer::current();
  for (auto _ : state) {
    float total = 0;
    for (auto& t : texts) total += measurer->heightWrapped(t, font, kDescriptionWidth);
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_MeasurerDescriptions)->Unit(benchmark::kMillisecond);

// Not the floor (kept to compare with earlier figures): each description shaped whole with
// HarfBuzz on every call, then broken greedily at blanks to the same width.
void BM_FloorShapeOnceGreedyBreak(benchmark::State& state) {
  MeasureBenchWorld w;
  auto texts = descriptions();
  auto font = fontNamed("Lato-Regular", 12);
  hb_font_t* hb = font->face()->hbFont();
  const float scale = font->pointSize() / static_cast<float>(font->face()->info().unitsPerEm);
  hb_buffer_t* buf = hb_buffer_create();
  for (auto _ : state) {
    float total = 0;
    for (auto& t : texts) {
      hb_buffer_clear_contents(buf);
      hb_buffer_add_utf8(buf, t.data(), static_cast<int>(t.size()), 0, static_cast<int>(t.size()));
      hb_buffer_guess_segment_properties(buf);
      hb_shape(hb, buf, nullptr, 0);
      unsigned n = 0;
      const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
      const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
      int lines = 1;
      float line = 0, word = 0;
      for (unsigned g = 0; g < n; ++g) {
        const float advance = static_cast<float>(pos[g].x_advance) * scale;
        if (t[info[g].cluster] == ' ') {
          if (line + word > kDescriptionWidth && line > 0) {
            ++lines;
            line = word + advance;
          } else {
            line += word + advance;
          }
          word = 0;
        } else {
          word += advance;
        }
      }
      if (line + word > kDescriptionWidth && line > 0) ++lines;
      total += static_cast<float>(lines) * font->lineHeight();
    }
    benchmark::DoNotOptimize(total);
  }
  hb_buffer_destroy(buf);
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_FloorShapeOnceGreedyBreak)->Unit(benchmark::kMillisecond);

// The wrapped text's floor, with the measurer's own shortcuts: a cache of words (a word with the
// blanks after it, shaped alone once with HarfBuzz on the same face, kept by its text across
// calls) and the same greedy breaking (a line ends after the last word whose text, its blanks
// left out, fits the width); the height is the lines times the line height (leading included).
class WordCacheFloor {
 public:
  explicit WordCacheFloor(const FontPtr& font)
      : font_(font), scale_(font->pointSize() / static_cast<float>(font->face()->info().unitsPerEm)) {}
  ~WordCacheFloor() { hb_buffer_destroy(buf_); }
  WordCacheFloor(const WordCacheFloor&) = delete;
  WordCacheFloor& operator=(const WordCacheFloor&) = delete;

  float height(std::string_view text, float width) {
    int lines = 1;
    float line = 0;
    for (std::size_t start = 0; start < text.size();) {
      std::size_t end = text.find(' ', start);
      if (end == std::string_view::npos) end = text.size();
      while (end < text.size() && text[end] == ' ') ++end;
      const Word& word = wordOf(text.substr(start, end - start));
      if (line > 0 && line + word.core > width + kFitSlack) {
        ++lines;
        line = 0;
      }
      line += word.core + word.blanks;
      start = end;
    }
    return static_cast<float>(lines) * font_->lineHeight();
  }

 private:
  // Rounding slack of the measurer's fit test.
  static constexpr float kFitSlack = 1.0e-3f;
  struct Word {
    float core = 0;    // the word without its blanks
    float blanks = 0;  // the blanks after it
  };
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };
  const Word& wordOf(std::string_view text) {
    auto it = words_.find(text);
    if (it != words_.end()) return it->second;
    hb_buffer_clear_contents(buf_);
    hb_buffer_add_utf8(buf_, text.data(), static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
    hb_buffer_guess_segment_properties(buf_);
    hb_shape(font_->face()->hbFont(), buf_, nullptr, 0);
    unsigned n = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf_, &n);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf_, &n);
    Word word;
    for (unsigned g = 0; g < n; ++g) {
      const float advance = static_cast<float>(pos[g].x_advance) * scale_;
      (text[info[g].cluster] == ' ' ? word.blanks : word.core) += advance;
    }
    return words_.emplace(std::string(text), word).first->second;
  }

  FontPtr font_;
  float scale_;
  hb_buffer_t* buf_ = hb_buffer_create();
  std::unordered_map<std::string, Word, Hash, std::equal_to<>> words_;
};

// The descriptions with the real measurer and the floor on the same font.
struct FloorScene {
  MeasureBenchWorld world;
  std::vector<std::string> texts = descriptions();
  FontPtr font = fontNamed("Lato-Regular", 12);
  WordCacheFloor floor{font};
  std::shared_ptr<TextMeasurer> measurer;

  FloorScene() {
    useFake(false);
    measurer = TextMeasurer::current();
  }
  // The floor is only fair if it lays the texts out as the measurer does: the same height for
  // each. False (the benchmark skipped) when one differs.
  bool sameHeights(benchmark::State& state) {
    for (const auto& t : texts) {
      const float floorHeight = floor.height(t, kDescriptionWidth);
      const float measured = measurer->heightWrapped(t, font, kDescriptionWidth);
      if (floorHeight != measured) {
        state.SkipWithError(("the floor's height " + std::to_string(floorHeight) + " is not the measurer's " +
                             std::to_string(measured) + " for: " + t).c_str());
        return false;
      }
    }
    return true;
  }
};

void BM_FloorWordCacheGreedyBreak(benchmark::State& state) {
  FloorScene scene;
  if (!scene.sameHeights(state)) return;
  for (auto _ : state) {
    float total = 0;
    for (const auto& t : scene.texts) total += scene.floor.height(t, kDescriptionWidth);
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_FloorWordCacheGreedyBreak)->Unit(benchmark::kMillisecond);

// The measurer and its floor in turns, each iteration a pass of each over the descriptions, so
// that both meet the same load on a shared machine; which goes first alternates, so neither is
// always the one that meets the caches as the other left them. The floor is the same word cache
// and greedy breaking done plainly (WordCacheFloor): the work the measurer cannot do without.
// Reported: the ratio of their summed times (`ratio`) and of their medians (`median_ratio`).
// A round runs two seconds at least, so that a burst of load on a shared machine moves its
// ratio little.
void BM_MeasurerOverFloorInTurns(benchmark::State& state) {
  FloorScene scene;
  if (!scene.sameHeights(state)) return;
  using Clock = std::chrono::steady_clock;
  std::vector<double> floorSeconds, measurerSeconds;
  auto floorPass = [&] {
    float total = 0;
    const auto start = Clock::now();
    for (const auto& t : scene.texts) total += scene.floor.height(t, kDescriptionWidth);
    floorSeconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    return total;
  };
  auto measurerPass = [&] {
    float total = 0;
    const auto start = Clock::now();
    for (const auto& t : scene.texts) total += scene.measurer->heightWrapped(t, scene.font, kDescriptionWidth);
    measurerSeconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    return total;
  };
  bool floorFirst = true;
  for (auto _ : state) {
    float floorTotal = 0, measuredTotal = 0;
    if (floorFirst) {
      floorTotal = floorPass();
      measuredTotal = measurerPass();
    } else {
      measuredTotal = measurerPass();
      floorTotal = floorPass();
    }
    floorFirst = !floorFirst;
    if (floorTotal != measuredTotal) {
      state.SkipWithError("the floor's heights are not the measurer's");
      break;
    }
  }
  melvo::bench::reportTurns(state, "measurer", measurerSeconds, floorSeconds);
}
BENCHMARK(BM_MeasurerOverFloorInTurns)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One title in a one-line label of a feed row's width (real measurer, Lato, glyphs painted), set
// once: each iteration sizes the label for its width (sizeThatFits, as a row's layout asks) and
// draws it (the title cut with an ellipsis where it leaves the width). state.range(0): the
// title's bytes, words of a song title over and over. A label shapes only what its width can
// show, so from a few hundred bytes on (the width filled) the time stays where it is.
void BM_LongTitleLabelSizedAndDrawn(benchmark::State& state) {
  MeasureBenchWorld w;
  useFake(false);
  installGlyphRenderer();
  const auto bytes = static_cast<std::size_t>(state.range(0));
  std::string title;
  title.reserve(bytes + 32);
  while (title.size() < bytes) title += "Harbour of Small Lights (Live) ";
  title.resize(bytes);
  auto label = Label::create({0, 0, kDescriptionWidth, 21});
  label->setFont(fontNamed("Lato-Bold", 14));
  label->setText(title);
  float total = 0;
  for (auto _ : state) {
    total += label->sizeThatFits({kDescriptionWidth, 21}).width;
    DrawingContext ctx(label->bounds().size, false, 2);
    drawViewHierarchy(ctx, *label);
    benchmark::DoNotOptimize(ctx.textDraws().data());
  }
  benchmark::DoNotOptimize(total);
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_LongTitleLabelSizedAndDrawn)
    ->ArgName("bytes")
    ->Arg(100)
    ->Arg(10 * 1000)
    ->Arg(1000 * 1000)
    ->Arg(16 * 1000 * 1000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

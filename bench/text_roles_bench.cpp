// A feed's height cache through the app's text roles: the widths of 10,000 short titles in
// Font_n::itemTitle and the wrapped heights of 10,000 descriptions in Font_n::itemMeta
// (Util::stringWidth / Util::multilineStringHeight), with the real measurer on the Lato faces
// and with the fixed-metric fake.
#include <benchmark/benchmark.h>

#include "support/bench_world.h"


#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation_ui/fonts.h"
#include "foundation_ui/text_measure.h"
#include "platform/runtime/world.h"
#include "platform/text/font_registry.h"
#include "platform/text/text_measurer.h"

namespace {

namespace fs = std::filesystem;
using namespace melvo;
using platform::FontRegistry;

constexpr int kCount = 10000;
constexpr float kDescriptionWidth = 343;

// The app's Lato faces registered; the fixed-metric measurer when asked for.
class TextBenchWorld : public melvo::bench::BenchWorld {
 public:
  explicit TextBenchWorld(bool fake) {
    for (const auto& faces : kLatoFaces) {
      for (const char* face : faces) {
        FontRegistry::shared().registerFontFile(fs::path(FontRegistry::kAppFontDir) / (std::string(face) + ".ttf"));
      }
    }
    if (fake) platform::TextMeasurer::setCurrent(std::make_shared<platform::FakeTextMeasurer>());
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
  static const char* topics[] = {"new releases", "a live set recorded on tour", "the charts", "bedroom demos",
                                 "film songs", "indie labels", "the week's news", "old favourites"};
  std::vector<std::string> out;
  for (int i = 0; i < kCount; ++i) {
    out.push_back("Episode " + std::to_string(i) + ": the hosts talk about " + topics[i % 8] + ", " +
                  topics[(i / 8) % 8] + " and the stories behind three songs that went from a demo to the top of " +
                  topics[(i / 64) % 8] + ".");
  }
  return out;
}

void BM_TitleWidths(benchmark::State& state) {
  TextBenchWorld w(state.range(0) != 0);
  const auto texts = titles();
  const auto font = Font_n::itemTitle();
  for (auto _ : state) {
    float total = 0;
    for (const auto& t : texts) total += Util::stringWidth(t, font);
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * kCount);
  state.SetLabel(state.range(0) ? "fake measurer" : "real measurer, Lato-Semibold 14");
}
BENCHMARK(BM_TitleWidths)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DescriptionHeights(benchmark::State& state) {
  TextBenchWorld w(state.range(0) != 0);
  const auto texts = descriptions();
  const auto font = Font_n::itemMeta();
  for (auto _ : state) {
    float total = 0;
    for (const auto& t : texts) total += Util::multilineStringHeight(t, font, kDescriptionWidth);
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * kCount);
  state.SetLabel(state.range(0) ? "fake measurer" : "real measurer, Lato-Regular 12");
}
BENCHMARK(BM_DescriptionHeights)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The floor of a wrapped height: each description shaped once, whole, on one line.
void BM_DescriptionShapingFloor(benchmark::State& state) {
  TextBenchWorld w(false);
  const auto texts = descriptions();
  const auto font = Font_n::itemMeta();
  auto measurer = platform::TextMeasurer::current();
  for (auto _ : state) {
    float total = 0;
    for (const auto& t : texts) total += measurer->advance(t, *font);
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * kCount);
  state.SetLabel("real measurer, Lato-Regular 12");
}
BENCHMARK(BM_DescriptionShapingFloor)->Unit(benchmark::kMillisecond);

// Wrapped height against paragraph length: 1,000 descriptions, each the description repeated
// n times; the time per character stays flat when line breaking is linear in the paragraph.
void BM_LongParagraphHeights(benchmark::State& state) {
  TextBenchWorld w(false);
  const auto base = descriptions();
  const auto repeats = static_cast<int>(state.range(0));
  std::vector<std::string> texts;
  size_t characters = 0;
  for (int i = 0; i < 1000; ++i) {
    std::string t;
    for (int r = 0; r < repeats; ++r) t += (r ? " " : "") + base[(i + r) % base.size()];
    characters += t.size();
    texts.push_back(std::move(t));
  }
  const auto font = Font_n::itemMeta();
  for (auto _ : state) {
    float total = 0;
    for (const auto& t : texts) total += Util::multilineStringHeight(t, font, kDescriptionWidth);
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * characters));
  state.SetLabel("real measurer, Lato-Regular 12, bytes = characters");
}
BENCHMARK(BM_LongParagraphHeights)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace

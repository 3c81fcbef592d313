// Character-reference decoding of service texts: time per byte stays flat as the text grows
// (the "&"-heavy texts once made the decoders quadratic).
#include <benchmark/benchmark.h>

#include <string>

#include "foundation/html_entities.h"
#include "foundation_ui/string_extensions.h"

namespace {

std::string ampersands(std::size_t bytes) {
  std::string text;
  text.reserve(bytes);
  while (text.size() + 10 <= bytes) text += "&amp;& x &";
  return text + ";";
}

template <std::string (*Decode)(std::string_view)>
void decodeAmpersands(benchmark::State& state) {
  const std::string text = ampersands(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(Decode(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.SetComplexityN(state.range(0));
}

void BM_CleanStringAmpersands(benchmark::State& state) { decodeAmpersands<melvo::Util_n::cleanString>(state); }
BENCHMARK(BM_CleanStringAmpersands)->RangeMultiplier(4)->Range(1 << 12, 1 << 20)->Complexity();

void BM_HtmlDecodedAmpersands(benchmark::State& state) {
  decodeAmpersands<melvo::StringExtension::htmlDecoded>(state);
}
BENCHMARK(BM_HtmlDecodedAmpersands)->RangeMultiplier(4)->Range(1 << 12, 1 << 20)->Complexity();

}  // namespace

// The cost of a long list: classifying 100,000 records and rendering each one's title and meta
// line, as a table of search results or a long playlist does for its rows. The records are a
// mix of every kind a list shows (songs with artist maps, albums, playlists with counts and
// owners, charts, mixes, artists, users, episodes, shows, channels, stations, videos).
#include <benchmark/benchmark.h>

#include "support/bench_world.h"


#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "content/content_install.h"
#include "content/media_util.h"
#include "content/module_sections.h"
#include "platform/runtime/world.h"

namespace {

namespace fs = std::filesystem;
using melvo::Value;

constexpr int kCount = 100000;

// The content model's ports installed, as the readers expect.
class ContentBenchWorld : public melvo::bench::BenchWorld {
 public:
  ContentBenchWorld() { melvo::installContent(world()); }
};

Value artistMap(const std::string& name) {
  const Value artist = {{"id", "4510001"}, {"name", name}, {"role", "primary_artists"}, {"type", "artist"},
                        {"image", "http://i/artist.jpg"}};
  Value singer = artist;
  singer["role"] = "singer";
  return {{"primary_artists", {artist}}, {"featured_artists", Value::array()}, {"artists", {singer}}};
}

// One record of each kind; the list cycles through them with fresh ids and titles.
std::vector<Value> templates() {
  Value tracks = Value::array();
  for (int i = 0; i < 20; ++i) tracks.push_back({{"id", "t" + std::to_string(i)}, {"type", "song"}});
  return {
      {{"type", "song"}, {"image", "http://i/s 1.jpg"}, {"explicit_content", "1"},
       {"more_info", {{"album", "Harbour &amp; Lights"}, {"duration", "215"}, {"rights", {{"code", "0"}}},
                      {"artistMap", artistMap("Tavi Ormond")}}}},
      {{"type", "song"}, {"subtitle", "Tavi Ormond - Harbour"}, {"image", "http://i/s2.jpg"}},
      {{"type", "album"}, {"image", "http://i/a.jpg"}, {"more_info", {{"artistMap", artistMap("Lowtide")}}}},
      {{"type", "playlist"}, {"image", "http://i/p.jpg"}, {"list", tracks},
       {"more_info", {{"firstname", "Ann"}, {"lastname", "Lee"}, {"video_count", "2"}}}},
      {{"type", "playlist"}, {"image", "http://i/c.jpg"}, {"more_info", {{"playlist_type", "chart"}, {"fan_count", "123456"}}}},
      {{"type", "mix"}, {"image", "http://i/m.jpg"}, {"description", "Made for you"}},
      {{"type", "artist"}, {"image", "http://i/ar.jpg"}, {"fan_count", 99}, {"follower_count", "4500"}, {"role", "starring"}},
      {{"type", "user"}, {"image", "http://i/u.jpg"}, {"firstname", "Zed"}, {"more_info", {{"follower_count", "12"}}}},
      {{"type", "episode"}, {"image", "http://i/e.jpg"}, {"release_date", "2024-03-05"},
       {"more_info", {{"duration", "3661"}, {"show_title", "The Long Walk"}}}},
      {{"type", "show"}, {"image", "http://i/sh.jpg"}, {"more_info", {{"artistMap", artistMap("Host")}}}},
      {{"type", "channel"}, {"image", "http://i/ch.jpg"}, {"sub_type", "mood"}, {"more_info", {{"follower_count", 25000}}}},
      {{"type", "radio_station"}, {"image", "http://i/r.jpg"}, {"language", "hindi"}},
      {{"type", "video"}, {"image", "http://i/v.jpg"},
       {"more_info", {{"thumbnail_url", "http://i/vt.jpg"}, {"artistMap", artistMap("Cy")}}}},
  };
}

std::vector<Value> records() {
  const std::vector<Value> kinds = templates();
  std::vector<Value> out;
  out.reserve(kCount);
  for (int i = 0; i < kCount; ++i) {
    Value r = kinds[static_cast<std::size_t>(i) % kinds.size()];
    r["id"] = std::to_string(1000000 + i);
    r["title"] = "Item &amp; " + std::to_string(i);
    out.push_back(std::move(r));
  }
  return out;
}

void BM_ClassifyTitleAndMeta(benchmark::State& state) {
  ContentBenchWorld world;
  const std::vector<Value> list = records();
  const int style = static_cast<int>(state.range(0));
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (const Value& record : list) {
      const int type = melvo::MediaUtil_n::mediaType(record);
      const std::string title = melvo::MediaUtil_n::titleFor(record);
      const std::string meta = melvo::MediaUtil_n::metaFor(record, style);
      bytes += static_cast<std::size_t>(type) + title.size() + meta.size();
    }
  }
  benchmark::DoNotOptimize(bytes);
  state.SetItemsProcessed(state.iterations() * kCount);
}
// 30: list rows; 32: rows in the player (counts and the player's screen code).
BENCHMARK(BM_ClassifyTitleAndMeta)->Arg(30)->Arg(32)->Unit(benchmark::kMillisecond);

void BM_ClassifyOnly(benchmark::State& state) {
  ContentBenchWorld world;
  const std::vector<Value> list = records();
  long sum = 0;
  for (auto _ : state) {
    for (const Value& record : list) sum += melvo::MediaUtil_n::mediaType(record);
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_ClassifyOnly)->Unit(benchmark::kMillisecond);

}  // namespace

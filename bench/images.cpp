// Images: the backdrop blur of a 1000 x 1000 picture, and loading 100 artwork pictures from the
// local service into 40-point image views, cold (empty caches: fetch and decode), warm from disk
// (memory cache emptied) and warm from memory: the time until every picture is on its view.
// The floor of a cold load: the same 100 fetches by libcurl alone, 6 at a time.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "foundation_ui/image_loading.h"
#include "foundation_ui/image_processing.h"
#include "melvo/localservice/local_service.h"
#include "platform/runtime/world.h"
#include "platform/ui/image_loader.h"
#include "platform/ui/screen.h"
#include "support/bench_world.h"

namespace {

using melvo::Value;
using melvo::platform::Image;
using melvo::platform::ImagePtr;
using melvo::platform::ImageView;

using melvo::bench::BenchWorld;

// A 1000 x 1000 picture with detail in it (a gradient with stripes).
ImagePtr testPicture() {
  Image::Pixels px{1000, 1000, std::vector<uint8_t>(1000u * 1000u * 4u)};
  for (int y = 0; y < 1000; ++y) {
    for (int x = 0; x < 1000; ++x) {
      uint8_t* p = &px.rgba[(static_cast<size_t>(y) * 1000 + x) * 4];
      p[0] = static_cast<uint8_t>(x / 4);
      p[1] = static_cast<uint8_t>(y / 4);
      p[2] = (x / 20 + y / 20) % 2 ? 220 : 30;
      p[3] = 255;
    }
  }
  return Image::make(std::move(px));
}

void BM_Blur1000(benchmark::State& state) {
  BenchWorld bw;
  melvo::platform::Screen::main().setBounds(375, 812);
  ImagePtr picture = testPicture();
  const float radius = static_cast<float>(state.range(0));
  for (auto _ : state) {
    ImagePtr out = melvo::Util::blur(picture, radius);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Blur1000)->Arg(21)->Arg(34)->Unit(benchmark::kMillisecond);

enum class Warmth { Cold, Disk, Memory };

// 100 artwork URLs into 100 views (cleared beforehand). Timed up to the moment every picture is
// on its view (the fade-in starts with the picture set) or its load failed; the fades then end
// on the virtual clock outside the timing. The clock is never moved while fetches are in
// flight, so their time-outs (virtual time) cannot fire early.
struct LoadRound {
  int completed = 0;
  int failed = 0;
};

bool settled(const std::vector<std::shared_ptr<ImageView>>& views, const LoadRound& round) {
  int shown = 0;
  for (const auto& v : views) shown += v->image() ? 1 : 0;
  return shown + round.failed >= static_cast<int>(views.size());
}

// The round is shared with the completions: one that comes late still has it to count in.
void startLoads(const std::vector<std::string>& urls, std::vector<std::shared_ptr<ImageView>>& views,
                const std::shared_ptr<LoadRound>& round) {
  for (size_t i = 0; i < urls.size(); ++i) {
    const Value url(urls[i]);
    melvo::Util_n::loadImage(&url, views[i], 80.0, [round] { ++round->completed; }, [round] { ++round->failed; });
  }
}

void waitUntilShown(melvo::platform::World& world, const std::vector<std::shared_ptr<ImageView>>& views,
                    const LoadRound& round) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!settled(views, round) && std::chrono::steady_clock::now() < deadline) {
    drivenLoop(world).runUntil([&] { return settled(views, round); }, std::chrono::milliseconds(50));
  }
}

void finishFades(melvo::platform::World& world, const LoadRound& round, int total) {
  for (int i = 0; i < 100 && round.completed + round.failed < total; ++i) {
    if (melvo::platform::ImageLoader::shared().activeFetchCount() == 0) {
      drivenLoop(world).advance(melvo::ImageLoading::kFadeInDuration);
    } else {
      drivenLoop(world).runUntil(nullptr, std::chrono::milliseconds(50));
    }
  }
}

void loadAll(melvo::platform::World& world, const std::vector<std::string>& urls,
             std::vector<std::shared_ptr<ImageView>>& views, const std::shared_ptr<LoadRound>& round) {
  startLoads(urls, views, round);
  waitUntilShown(world, views, *round);
  finishFades(world, *round, static_cast<int>(urls.size()));
}

void BM_LoadArtwork100(benchmark::State& state) {
  const auto warmth = static_cast<Warmth>(state.range(0));
  BenchWorld bw;
  melvo::localservice::LocalService service;
  if (!service.start()) {
    state.SkipWithError("the local service did not start");
    return;
  }
  auto& loader = melvo::platform::ImageLoader::shared();
  std::vector<std::string> urls;
  for (int i = 0; i < 100; ++i) urls.push_back(service.baseUrl() + "/artwork/bench-" + std::to_string(i) + "-500x500.jpg");
  std::vector<std::shared_ptr<ImageView>> views;
  for (int i = 0; i < 100; ++i) views.push_back(ImageView::create({0, 0, 40, 40}));
  int failed = 0;
  if (warmth != Warmth::Cold) {
    auto warmup = std::make_shared<LoadRound>();
    loadAll(bw.world(), urls, views, warmup);
    failed += warmup->failed;
  }

  for (auto _ : state) {
    state.PauseTiming();
    if (warmth != Warmth::Memory) loader.clearMemoryCache();
    if (warmth == Warmth::Cold) loader.clearDiskCache();
    for (auto& v : views) v->setImage(nullptr);
    auto round = std::make_shared<LoadRound>();
    state.ResumeTiming();
    startLoads(urls, views, round);
    waitUntilShown(bw.world(), views, *round);
    state.PauseTiming();
    finishFades(bw.world(), *round, static_cast<int>(urls.size()));
    failed += round->failed;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 100);
  // Loads that failed (expected 0: a failure would make the figure meaningless).
  state.counters["failed"] = failed;
  service.stop();
}
BENCHMARK(BM_LoadArtwork100)
    ->ArgName("cold0_disk1_memory2")
    ->Arg(static_cast<int>(Warmth::Cold))
    ->Arg(static_cast<int>(Warmth::Disk))
    ->Arg(static_cast<int>(Warmth::Memory))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The floor: the same 100 URLs fetched by libcurl's multi interface, at most 6 connections at a
// time to the host (kept alive between rounds, as the image loader's client keeps them).
void BM_Curl100Fetches6Parallel(benchmark::State& state) {
  melvo::localservice::LocalService service;
  if (!service.start()) {
    state.SkipWithError("the local service did not start");
    return;
  }
  std::vector<std::string> urls;
  for (int i = 0; i < 100; ++i) urls.push_back(service.baseUrl() + "/artwork/bench-" + std::to_string(i) + "-500x500.jpg");
  CURLM* multi = curl_multi_init();
  curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, 6L);
  std::vector<CURL*> easies;
  std::vector<std::string> bodies(urls.size());
  auto append = +[](char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
  };
  for (size_t i = 0; i < urls.size(); ++i) {
    CURL* e = curl_easy_init();
    curl_easy_setopt(e, CURLOPT_URL, urls[i].c_str());
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, append);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &bodies[i]);
    easies.push_back(e);
  }
  long failed = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < easies.size(); ++i) {
      bodies[i].clear();
      curl_multi_add_handle(multi, easies[i]);
    }
    int running = 0;
    do {
      curl_multi_perform(multi, &running);
      if (running > 0) curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    } while (running > 0);
    int left = 0;
    while (CURLMsg* m = curl_multi_info_read(multi, &left)) {
      if (m->msg == CURLMSG_DONE && m->data.result != CURLE_OK) ++failed;
    }
    for (CURL* e : easies) curl_multi_remove_handle(multi, e);
  }
  for (CURL* e : easies) curl_easy_cleanup(e);
  curl_multi_cleanup(multi);
  state.SetItemsProcessed(state.iterations() * 100);
  state.counters["failed"] = static_cast<double>(failed);
  service.stop();
}
BENCHMARK(BM_Curl100Fetches6Parallel)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

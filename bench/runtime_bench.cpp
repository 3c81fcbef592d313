// Costs of the runtime's hot paths: main-loop posts, serial queue hand-offs, timers,
// notification delivery and the reading of a large reply.
#include <benchmark/benchmark.h>

#include <atomic>
#include <string>

#include "platform/runtime/dispatch.h"
#include "platform/runtime/json_reader.h"
#include "platform/runtime/notification_center.h"
#include "platform/runtime/run_loop.h"
#include "platform/runtime/timer.h"
#include "platform/runtime/world.h"

namespace {

using namespace melvo::platform;

// A World on the virtual clock (the setup's host options are a base class: no designated initialisers).
WorldSetup deterministic() {
  WorldSetup setup;
  setup.mode = WorldMode::Deterministic;
  return setup;
}

void BM_MainLoopPostAndDrain(benchmark::State& state) {
  World world{deterministic()};
  const int batch = static_cast<int>(state.range(0));
  int counter = 0;
  for (auto _ : state) {
    for (int i = 0; i < batch; ++i) world.mainLoop().post([&counter] { ++counter; });
    drivenLoop(world).runUntilIdle();
  }
  benchmark::DoNotOptimize(counter);
  state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_MainLoopPostAndDrain)->Arg(1)->Arg(1000);

void BM_SerialAsyncThenSync(benchmark::State& state) {
  World world{deterministic()};
  auto q = DispatchQueue::serial("bench");
  const int batch = static_cast<int>(state.range(0));
  long counter = 0;
  for (auto _ : state) {
    for (int i = 0; i < batch; ++i) q->async([&counter] { ++counter; });
    q->sync([] {});
  }
  benchmark::DoNotOptimize(counter);
  state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_SerialAsyncThenSync)->Arg(1)->Arg(1000);

void BM_RepeatingTimerFiresUnderAdvance(benchmark::State& state) {
  World world{deterministic()};
  long fired = 0;
  auto timer = Timer::scheduled(0.01, true, [&fired](Timer&) { ++fired; });
  for (auto _ : state) drivenLoop(world).advance(1.0);  // 100 firings
  timer->invalidate();
  state.SetItemsProcessed(fired);
}
BENCHMARK(BM_RepeatingTimerFiresUnderAdvance);

void BM_NotificationPost(benchmark::State& state) {
  World world{deterministic()};
  std::vector<NotificationCenter::Token> tokens;
  long calls = 0;
  for (int i = 0; i < state.range(0); ++i) {
    tokens.push_back(world.notifications().addObserver("bench", nullptr, [&calls](const Notification&) { ++calls; }));
    tokens.push_back(world.notifications().addObserver("other", nullptr, [](const Notification&) {}));
  }
  for (auto _ : state) world.notifications().post("bench");
  benchmark::DoNotOptimize(calls);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NotificationPost)->Arg(1)->Arg(50);

// A reply of 20,000 songs (about 7 MB of text, mostly ASCII with some accented titles) read as
// a service reply is read; state.range(0) = 1 puts one invalid byte in the last song's title,
// so the reply is read again with U+FFFD in its place.
std::string largeReply(bool badByte) {
  std::string text = "{\"id\":\"b-album\",\"title\":\"Harbour of Small Lights\",\"list\":[";
  for (int i = 0; i < 20000; ++i) {
    const std::string n = std::to_string(i);
    if (i) text += ',';
    text += "{\"id\":\"bs" + n + "\",\"type\":\"song\",\"title\":\"Song number " + n +
            (i % 10 == 0 ? " caf\xC3\xA9" : "") + (badByte && i == 19999 ? "\xFF" : "") +
            "\",\"subtitle\":\"Tavi Ormond\",\"image\":\"http://127.0.0.1:1/art/bs" + n +
            ".jpg\",\"more_info\":{\"duration\":\"200\",\"album_id\":\"b-album\",\"album\":\"Harbour of "
            "Small Lights\",\"rights\":{\"code\":\"0\",\"cacheable\":\"true\"}}}";
  }
  return text + "]}";
}

void BM_ReadLargeReply(benchmark::State& state) {
  const std::string text = largeReply(state.range(0) != 0);
  for (auto _ : state) {
    auto value = readJson(text);
    if (!value) state.SkipWithError("the reply was refused");
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ReadLargeReply)->ArgName("bad_byte")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

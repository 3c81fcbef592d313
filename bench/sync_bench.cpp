// Library sync of 10,000 songs against the local service (whose summary and detail pages are
// answered by methods of this program, so the catalogue's size is not a limit): the first sync
// that stores them all, and an unchanged sync that must find nothing to do, against the floor of
// the summary's own request (the same reply fetched and parsed through the same request road).
// Counters: requests made, songs stored, and the resident memory's growth over the runs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "library/library_manager.h"
#include "library/my_library_sync_manager.h"
#include "melvo/localservice/local_service.h"
#include "melvo/localservice/method_table.h"
#include "platform/runtime/world.h"
#include "platform/storage/configuration.h"
#include "sdk/install_sdk.h"
#include "service/api.h"
#include "service/api_url.h"
#include "support/bench_world.h"
#include "support/proc_stats.h"
#include "support/sample_song.h"

namespace {

using namespace melvo;
using localservice::ApiCall;
using localservice::ApiResponse;

constexpr int kSyncSongs = 10000;

std::string syncSongId(int i) { return "sy" + std::to_string(i); }

Value syncSong(const std::string& id, int i) { return bench::sampleSong(id, "Synced Song " + std::to_string(i), i); }

// The service side: a summary of 10,000 songs and their details by page, counting requests.
struct SyncService {
  localservice::LocalService service;
  Value summary;
  int detailRequests = 0;
  SyncService() {
    Value ids = Value::array();
    for (int i = 0; i < kSyncSongs; ++i) ids.push_back(syncSongId(i));
    summary = Value{{"song", ids}, {"video", Value::array()}, {"album", Value::array()},
                    {"artist", Value::array()}, {"show", Value::array()}, {"playlist", Value::array()},
                    {"user", {{"follower_count", 0}, {"following_count", 0}, {"image", ""}}}};
    service.registerMethod("library.getAll", [this](const ApiCall&) -> ApiResponse { return summary; });
    service.registerMethod("library.getDetails", [this](const ApiCall& call) -> ApiResponse {
      ++detailRequests;
      Value songs = Value::array();
      std::string ids = call.paramOr("entity_ids", "");
      for (std::size_t at = 0; at <= ids.size();) {
        std::size_t comma = ids.find(',', at);
        if (comma == std::string::npos) comma = ids.size();
        const std::string id = ids.substr(at, comma - at);
        if (id.size() > 2) songs.push_back(syncSong(id, std::stoi(id.substr(2))));
        at = comma + 1;
      }
      return Value{{"songs", songs}};
    });
  }
};

struct SyncWorld {
  SyncService& remote;
  bench::BenchWorld bench;
  explicit SyncWorld(SyncService& r) : remote(r) {
    ApiHosts::setApiServerHostName(remote.service.baseUrl());
    platform::Configuration::current().set(platform::settings::carrierIdentityHost, remote.service.baseUrl());
    installSdk(bench.world());
  }
  // One whole sync; false when it did not end in success.
  bool syncOnce() {
    auto& sync = MyLibrarySyncManager::sharedManager();
    sync.syncMyLibrary();
    drivenLoop(bench.world()).runUntil([&] { return sync.syncState() != MyLibrarySyncStateFetching; }, std::chrono::seconds(120));
    sync.flush();
    drivenLoop(bench.world()).runUntilIdle();
    return sync.syncState() == MyLibrarySyncStateSuccess;
  }
};

SyncService& syncService() {
  static SyncService* s = [] {
    auto* made = new SyncService();
    made->service.start();
    return made;
  }();
  return *s;
}

// The first sync: every song fetched by pages and stored.
void BM_LibrarySync_First(benchmark::State& state) {
  SyncService& remote = syncService();
  const double rssBefore = bench::residentMb();
  std::int64_t stored = 0;
  int requests = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto w = std::make_unique<SyncWorld>(remote);
    remote.detailRequests = 0;
    state.ResumeTiming();
    if (!w->syncOnce()) state.SkipWithError("the sync failed");
    state.PauseTiming();
    requests = remote.detailRequests;
    stored = static_cast<std::int64_t>(MyLibraryManager::sharedManager().getIdsforSongs().size());
    w.reset();
    state.ResumeTiming();
  }
  state.counters["detail_requests"] = requests;
  state.counters["songs_stored"] = static_cast<double>(stored);
  state.counters["rss_growth_mb"] = bench::residentMb() - rssBefore;
}
BENCHMARK(BM_LibrarySync_First)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// A sync of a library that already holds what the service lists.
void BM_LibrarySync_Unchanged(benchmark::State& state) {
  SyncService& remote = syncService();
  SyncWorld w(remote);
  if (!w.syncOnce()) state.SkipWithError("the first sync failed");
  const double rssBefore = bench::residentMb();
  remote.detailRequests = 0;
  for (auto _ : state) {
    if (!w.syncOnce()) state.SkipWithError("the sync failed");
  }
  state.counters["detail_requests_per_sync"] =
      benchmark::Counter(remote.detailRequests, benchmark::Counter::kAvgIterations);
  state.counters["rss_growth_mb"] = bench::residentMb() - rssBefore;
}
BENCHMARK(BM_LibrarySync_Unchanged)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: the summary's request alone, through the same request road, reply parsed.
void BM_LibrarySync_SummaryRequestOnly(benchmark::State& state) {
  SyncService& remote = syncService();
  SyncWorld w(remote);
  const std::string url = Util::constructApiRequest(MyLibrarySyncManager::kGetAllMethod, nullptr);
  for (auto _ : state) {
    bool done = false;
    std::size_t got = 0;
    API::requestURL(
        url, nullptr, true, false,
        [&](const Value& reply) {
          got = reply.contains("song") ? reply["song"].size() : 0;
          done = true;
        },
        [&](const OptionalError&) { done = true; });
    drivenLoop(w.bench.world()).runUntil([&] { return done; }, std::chrono::seconds(30));
    if (got != kSyncSongs) state.SkipWithError("the summary did not arrive whole");
  }
}
BENCHMARK(BM_LibrarySync_SummaryRequestOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

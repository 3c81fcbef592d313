// The event store: events recorded through the entry (`Util::trackPageView`, the store's inserts
// in a turn of its serial queue) against a raw loop of the same rows through the store's own
// insert statements (on the caller's thread, and as one task on a serial queue), and one upload
// step of 500 rows end to end against the local service.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "analytics/analytics_install.h"
#include "analytics/event_entry.h"
#include "analytics/melvo_analytics.h"
#include "analytics/ssid.h"
#include "melvo/localservice/local_service.h"
#include "platform/net/reachability.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/world.h"
#include "platform/storage/sqlite.h"
#include "service/api_url.h"
#include "support/quantile.h"

namespace {

namespace fs = std::filesystem;
using melvo::MelvoAnalytics;
using melvo::bench::quantileMs;
using melvo::Value;
using melvo::platform::SqliteDatabase;
using melvo::platform::SqliteStatement;

// A typical detail: the JSON text of a tracking dictionary.
std::string detail(std::int64_t i) {
  return R"({"bot_src":{"entity_id":"so)" + std::to_string(i) +
         R"(","entity_type":"song","screen_name":"home_screen_music","sec_pos":"2","entity_pos":"1.3"},)"
         R"("top_src":{"screen_name":"home_screen_music"}})";
}

fs::path tempRoot() {
  std::string pattern = (fs::temp_directory_path() / "melvo-bench-XXXXXX").string();
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  return ::mkdtemp(buf.data()) ? fs::path(buf.data()) : fs::temp_directory_path() / "melvo-bench-analytics";
}

class BenchWorld {
 public:
  BenchWorld() : root_(tempRoot()) {
    melvo::platform::WorldSetup o;
    o.mode = melvo::platform::WorldMode::Deterministic;
    o.sandboxRoot = root_;
    world_ = std::make_unique<melvo::platform::World>(o);
    melvo::installAnalytics(*world_);
    melvo::ApiHosts::setApiServerHostName("http://127.0.0.1:9");
    MelvoAnalytics::sharedAnalytics().setUploadTimerEnabled(false);
    auto& ssid = melvo::SSID::getSingleton();
    ssid.initSSID();
    ssid.setLast_event_time(world_->clock().now());
  }
  ~BenchWorld() {
    world_.reset();
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  melvo::platform::World& world() { return *world_; }
  const fs::path& root() const { return root_; }

 private:
  fs::path root_;
  std::unique_ptr<melvo::platform::World> world_;
};

constexpr int kEventsPerIteration = 200;

// Events through the entry: context, session check, duplicate filter, then the burst's inserts
// in one transaction; the iteration ends when the flush has them all committed (in its turn on
// the store's queue, on this thread when the queue is idle).
void BM_TrackPageViewThroughEntry(benchmark::State& state) {
  BenchWorld w;
  auto& store = MelvoAnalytics::sharedAnalytics();
  std::int64_t n = 0;
  for (auto _ : state) {
    for (int i = 0; i < kEventsPerIteration; ++i) melvo::Util::trackPageView("iphone:click;", detail(n++));
    store.flush();
  }
  state.SetItemsProcessed(state.iterations() * kEventsPerIteration);
}
BENCHMARK(BM_TrackPageViewThroughEntry)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr const char* kBenchStatsTable =
    "CREATE TABLE stats(id INTEGER PRIMARY KEY AUTOINCREMENT, event VARCHAR(255), songid VARCHAR(255), ts LONG, "
    "state VARCHAR(255), promode VARCHAR(255), connection_state VARCHAR(255), app_state VARCHAR(255), "
    "tz VARCHAR(255))";

// The floor's connection and the store's own insert statements, prepared once: one of
// MelvoAnalytics::kRowsPerStatement rows and one of a single row. Same file kind, journal and
// sync settings as the store's (the library's defaults).
struct FloorDatabase {
  explicit FloorDatabase(const fs::path& path) : db(SqliteDatabase::open(path)) {
    db->exec(kBenchStatsTable);
    many = std::make_unique<SqliteStatement>(
        db->prepare(MelvoAnalytics::insertStatement(MelvoAnalytics::kRowsPerStatement)));
    one = std::make_unique<SqliteStatement>(db->prepare(MelvoAnalytics::insertStatement(1)));
  }
  // One burst of rows n, n + 1 ... in one transaction, through the statements as the store
  // uses them: the multi-row one while a statement's worth is left, then the single one.
  void writeBurst(std::int64_t& n) {
    melvo::platform::SqliteTransaction tx(*db);
    int left = kEventsPerIteration;
    while (left > 0) {
      const int rows = left >= static_cast<int>(MelvoAnalytics::kRowsPerStatement)
                           ? static_cast<int>(MelvoAnalytics::kRowsPerStatement)
                           : 1;
      SqliteStatement& s = rows == 1 ? *one : *many;
      s.reset();
      for (int r = 0; r < rows; ++r, ++n) {
        const int at = 8 * r;
        s.bind(at + 1, std::string("iphone:click;"));
        s.bind(at + 2, detail(n));
        s.bind(at + 3, std::int64_t{1767225600000} + n);
        s.bind(at + 4, std::string("logged Out"));
        s.bind(at + 5, std::string("free"));
        s.bind(at + 6, std::string("Online"));
        s.bind(at + 7, std::string("foreground"));
        s.bind(at + 8, std::string("UTC"));
      }
      s.step();
      left -= rows;
    }
    tx.commit();
  }
  std::unique_ptr<SqliteDatabase> db;
  std::unique_ptr<SqliteStatement> many, one;
};

// The floor: the same burst written in one transaction through the same statements prepared
// once, on the calling thread.
void BM_RawOneTransactionPerBurst(benchmark::State& state) {
  const fs::path root = tempRoot();
  {
    FloorDatabase floor(root / "raw.sql");
    std::int64_t n = 0;
    for (auto _ : state) floor.writeBurst(n);
  }
  state.SetItemsProcessed(state.iterations() * kEventsPerIteration);
  std::error_code ec;
  fs::remove_all(root, ec);
}
BENCHMARK(BM_RawOneTransactionPerBurst)->Unit(benchmark::kMillisecond)->UseRealTime();

// The entry and its floor in turns, one burst each per iteration (which goes first alternates),
// so both meet the same state of the disk and the machine: their mean and median times per
// burst (log_ms: the entry's part until the last event is logged, before the flush), their 90th
// percentiles, the ratio of the means (`ratio`, the figure to judge; a round of either alone
// swings with the load) and of the medians (`median_ratio`, less moved by a single slow flush
// of the disk). A round runs for two seconds at least (some hundreds of bursts each): a burst
// is a millisecond or two, and in a round of a hundred one slow flush of a shared disk moves
// the ratio by several percent either way.
void BM_EntryAgainstFloorInTurns(benchmark::State& state) {
  BenchWorld w;
  auto& store = MelvoAnalytics::sharedAnalytics();
  const fs::path root = tempRoot();
  std::vector<double> entrySeconds, floorSeconds, logSeconds;
  {
    FloorDatabase floor(root / "raw.sql");
    std::int64_t n = 0, m = 0;
    auto entryBurst = [&] {
      auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < kEventsPerIteration; ++i) melvo::Util::trackPageView("iphone:click;", detail(n++));
      auto logged = std::chrono::steady_clock::now();
      store.flush();
      auto end = std::chrono::steady_clock::now();
      logSeconds.push_back(std::chrono::duration<double>(logged - start).count());
      entrySeconds.push_back(std::chrono::duration<double>(end - start).count());
    };
    auto floorBurst = [&] {
      auto start = std::chrono::steady_clock::now();
      floor.writeBurst(m);
      floorSeconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    };
    store.flush();
    melvo::bench::runInTurns(
        state, [&] { return entryBurst(), true; }, [&] { return floorBurst(), true; }, "");
  }
  auto sum = [](const std::vector<double>& v) { return std::accumulate(v.begin(), v.end(), 0.0); };
  const double entry = sum(entrySeconds), floorTotal = sum(floorSeconds);
  state.counters["entry_ms"] = benchmark::Counter(entry * 1000, benchmark::Counter::kAvgIterations);
  state.counters["floor_ms"] = benchmark::Counter(floorTotal * 1000, benchmark::Counter::kAvgIterations);
  state.counters["log_ms"] = benchmark::Counter(sum(logSeconds) * 1000, benchmark::Counter::kAvgIterations);
  state.counters["ratio"] = floorTotal > 0 ? entry / floorTotal : 0;
  const double entryMedian = quantileMs(entrySeconds, 0.5), floorMedian = quantileMs(floorSeconds, 0.5);
  state.counters["entry_median_ms"] = entryMedian;
  state.counters["floor_median_ms"] = floorMedian;
  state.counters["median_ratio"] = floorMedian > 0 ? entryMedian / floorMedian : 0;
  state.counters["entry_p90_ms"] = quantileMs(entrySeconds, 0.9);
  state.counters["floor_p90_ms"] = quantileMs(floorSeconds, 0.9);
  std::error_code ec;
  fs::remove_all(root, ec);
}
BENCHMARK(BM_EntryAgainstFloorInTurns)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// Not a floor: the floor's burst run as one task on a serial queue while the caller waits, to
// show what handing the work to another thread costs by itself on this machine.
void BM_RawBurstOnSerialQueue(benchmark::State& state) {
  BenchWorld w;
  const fs::path root = tempRoot();
  {
    auto queue = melvo::platform::DispatchQueue::serial("com.melvo.bench.raw");
    std::unique_ptr<FloorDatabase> floor;
    queue->sync([&] { floor = std::make_unique<FloorDatabase>(root / "raw.sql"); });
    std::int64_t n = 0;
    for (auto _ : state) {
      queue->async([&] { floor->writeBurst(n); });
      queue->sync([] {});
    }
    queue->sync([&] { floor.reset(); });
  }
  state.SetItemsProcessed(state.iterations() * kEventsPerIteration);
  std::error_code ec;
  fs::remove_all(root, ec);
}
BENCHMARK(BM_RawBurstOnSerialQueue)->Unit(benchmark::kMillisecond)->UseRealTime();

// The former floor, kept to compare with earlier figures: a loop of prepare, bind, step and
// finalise (one statement per event, each committed on its own).
void BM_RawPreparedInsert(benchmark::State& state) {
  const fs::path root = tempRoot();
  {
    auto db = SqliteDatabase::open(root / "raw.sql");
    db->exec(kBenchStatsTable);
    std::int64_t n = 0;
    for (auto _ : state) {
      for (int i = 0; i < kEventsPerIteration; ++i) {
        SqliteStatement s = db->prepare(
            "INSERT INTO stats(event, songid, ts, state, promode, connection_state, app_state, tz) "
            "VALUES(?, ?, ?, ?, ?, ?, ?, ?)");
        s.bindAll(std::string("iphone:click;"), detail(n), std::int64_t{1767225600000} + n, std::string("logged Out"),
                  std::string("free"), std::string("Online"), std::string("foreground"), std::string("UTC"));
        s.step();
        ++n;
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * kEventsPerIteration);
  std::error_code ec;
  fs::remove_all(root, ec);
}
BENCHMARK(BM_RawPreparedInsert)->Unit(benchmark::kMillisecond)->UseRealTime();

// One upload step of 500 stored rows: read and turn them into records, post them to
// /stats.php, and delete them when it accepts.
void BM_Upload500Rows(benchmark::State& state) {
  melvo::localservice::LocalService service;
  if (!service.start()) {
    state.SkipWithError("the local service did not start");
    return;
  }
  {
    BenchWorld w;
    melvo::ApiHosts::setApiServerHostName(service.baseUrl());
    melvo::platform::Reachability::shared().setStatus(melvo::platform::ReachabilityStatus::WiFi);
    melvo::platform::Reachability::shared().startMonitoring();
    drivenLoop(w.world()).runUntilIdle();
    auto& store = MelvoAnalytics::sharedAnalytics();
    store.flush();
    for (auto _ : state) {
      state.PauseTiming();
      {
        auto db = SqliteDatabase::open(store.databasePath());
        melvo::platform::SqliteTransaction tx(*db);
        auto ins = db->prepare(
            "INSERT INTO stats(event, songid, ts, state, promode, connection_state, app_state, tz) "
            "VALUES(?, ?, ?, ?, ?, ?, ?, ?)");
        for (int i = 0; i < MelvoAnalytics::kBatchLimit; ++i) {
          ins.reset();
          ins.bindAll(std::string("iphone:click;"), detail(i), std::int64_t{1767225600000} + i,
                      std::string("logged Out"), std::string("free"), std::string("Online"),
                      std::string("foreground"), std::string("UTC"));
          ins.step();
        }
        tx.commit();
      }
      state.ResumeTiming();
      store.dispatch();
      drivenLoop(w.world()).runUntil([&] { return !store.uploadInFlight(); }, std::chrono::seconds(30));
      drivenLoop(w.world()).runUntilIdle();
      store.flush();
    }
    if (store.getDBCount() != 0) state.SkipWithError("rows left after the upload");
  }
  state.SetItemsProcessed(state.iterations() * MelvoAnalytics::kBatchLimit);
}
BENCHMARK(BM_Upload500Rows)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

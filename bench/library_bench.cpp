// The library store with 10,000 songs: inserting them, a full read, a page by name and a
// letter-index page with its counts, each against a loop of raw prepared SQLite statements
// doing the same work on a file of the same rows (the store's extra cost is building the rows,
// the record JSON, and keeping the in-memory copy). The full read hands out the copy's shared
// records; its floor parses each row's record as the store must. Pages by name are also
// measured at 40,000 songs, from the table and from the in-memory copy.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "library/library_db.h"
#include "library/sql_regexp.h"
#include "platform/runtime/world.h"
#include "platform/storage/sandbox.h"
#include "platform/storage/sqlite.h"
#include "support/bench_world.h"
#include "support/quantile.h"
#include "support/sample_song.h"

namespace {

namespace fs = std::filesystem;
using melvo::MyLibraryDB;
using melvo::Value;
using melvo::platform::SqliteDatabase;
using melvo::platform::SqliteStatement;

constexpr int kSongs = 10000;

#define BENCH_COLUMNS                                                                                      \
  "seqnum, id, type, name, parent_id, parent_name, primary_artist_id, primary_artist_name, date_added_ts, " \
  "last_modified_ts, song_count, explicit, year, language, image_url, songblob, last_played_ts"
constexpr const char* kInsert =
    "INSERT INTO myLibrary(id, type, name, parent_id, parent_name, primary_artist_id, primary_artist_name, "
    "date_added_ts, last_modified_ts, song_count, explicit, year, language, image_url, songblob, last_played_ts) "
    "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);";
constexpr const char* kLookup = "SELECT " BENCH_COLUMNS " FROM myLibrary WHERE id = ?";
constexpr const char* kFull = "SELECT " BENCH_COLUMNS " FROM myLibrary WHERE type = ?";
// The store's page by name: the same statement (the columns a page is made of) on the same index
// (below).
constexpr const char* kPage = "SELECT seqnum, id, date_added_ts, songblob, name"
                              " FROM myLibrary WHERE type = ?1 and LOWER(name) >= LOWER(?2) and (LOWER(name), seqnum) > "
                              "(LOWER(?2), ?3) ORDER BY LOWER(name) ASC, seqnum ASC LIMIT ?4";
constexpr const char* kNameIndex =
    "CREATE INDEX IF NOT EXISTS myLibrary_type_lower_name ON myLibrary(type, LOWER(name), seqnum)";
constexpr const char* kLetterPage = "SELECT " BENCH_COLUMNS
                                    " FROM myLibrary where type = ? order by case when "
                                    "(regexp(substr(name,1,1),'[A-Za-z]') = 0) then 0 when "
                                    "(regexp(substr(name,1,1),'[0-9]') = 0) then 1 else 2 end, name LIMIT ?,?";
constexpr const char* kLetterCounts =
    "select substr(name, 1, 1) as letter, count(*) as total from myLibrary where type = ? "
    "group by substr(name, 1, 1) order by letter";
constexpr const char* kCreate =
    "CREATE TABLE myLibrary(seqnum INTEGER PRIMARY KEY AUTOINCREMENT, id VARCHAR(255) UNIQUE, type INT, name "
    "VARCHAR(255), parent_id VARCHAR(255), parent_name VARCHAR(255),primary_artist_id VARCHAR(255), "
    "primary_artist_name VARCHAR(255), date_added_ts DOUBLE, last_modified_ts DOUBLE, song_count INT, explicit INT, "
    "year VARCHAR(255), language VARCHAR(255), image_url VARCHAR(255), songblob BLOB, last_played_ts DOUBLE)";

const char* kWords[] = {"Love", "night", "Rain", "7 Days", "summer", "(Live)", "Blue", "échos", "Fire", "dream"};

Value song(int i) {
  return melvo::bench::sampleSong("song" + std::to_string(i), std::string(kWords[i % 10]) + " " + std::to_string(i), i);
}

Value allSongs(int count = kSongs) {
  Value songs = Value::array();
  for (int i = 0; i < count; ++i) songs.push_back(song(i));
  return songs;
}

// The raw side: the same rows written with the same statements, values taken from the records
// directly.
void rawInsertAll(SqliteDatabase& db, const Value& songs) {
  for (const Value& s : songs) {
    const std::string id = s["id"].get<std::string>();
    SqliteStatement lookup = db.prepare(kLookup);
    lookup.bind(1, id);
    if (lookup.step() == SqliteStatement::Step::Row) continue;
    SqliteStatement insert = db.prepare(kInsert);
    const Value& more = s["more_info"];
    const Value& artist = more["artistMap"]["primary_artists"][0];
    std::string blob = s.dump();
    insert.bindAll(id, 0, s["title"].get<std::string>(), more["album_id"].get<std::string>(),
                   more["album"].get<std::string>(), artist["id"].get<std::string>(),
                   artist["name"].get<std::string>(), 1767225600.0, 0.0, 0, 1, s["year"].get<std::string>(),
                   s["language"].get<std::string>(), s["image"].get<std::string>());
    insert.bindBlob(15, blob.data(), blob.size());
    insert.bind(16, 0.0);
    insert.step();
  }
}

// A sandbox with the store's file of 10,000 songs, made once for the read benchmarks, and a raw
// file of the same rows.
struct Library {
  melvo::bench::BenchWorld bench;
  fs::path rawPath;
  std::unique_ptr<SqliteDatabase> raw;

  int count;
  explicit Library(int size) : count(size) {
    const Value songs = allSongs(count);
    MyLibraryDB& db = bench.world().service<MyLibraryDB>();
    db.addSongsToDB(songs, true);
    rawPath = bench.root() / "raw.sql";
    raw = SqliteDatabase::open(rawPath);
    raw->exec(kCreate);
    raw->exec(kNameIndex);
    melvo::sql_regexp::registerOn(*raw);
    raw->exec("BEGIN");
    rawInsertAll(*raw, songs);
    raw->exec("COMMIT");
  }
  ~Library() { raw.reset(); }  // before the sandbox goes
  // A store on the same file whose in-memory copies are still absent.
  std::unique_ptr<MyLibraryDB> freshStore() { return std::make_unique<MyLibraryDB>(bench.world()); }
};

// Made when first asked for and kept while the same size is asked for (one World at a time, so
// the other size's goes first); removed with its sandbox when the program ends.
Library& libraryOf(int count) {
  static std::unique_ptr<Library> lib;
  if (!lib || lib->count != count) {
    lib.reset();
    lib = std::make_unique<Library>(count);
  }
  return *lib;
}
Library& library() { return libraryOf(kSongs); }
Library& largeLibrary() { return libraryOf(40000); }

void BM_InsertSongs_Store(benchmark::State& state) {
  Value songs = allSongs();
  melvo::bench::BenchWorld bench;
  MyLibraryDB& db = bench.world().service<MyLibraryDB>();
  for (auto _ : state) {
    benchmark::DoNotOptimize(db.addSongsToDB(songs, true));
  }
  state.SetItemsProcessed(state.iterations() * kSongs);
}
BENCHMARK(BM_InsertSongs_Store)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same statements without a transaction, and in one transaction as the store's batch does.
void BM_InsertSongs_RawSqlite(benchmark::State& state) {
  Value songs = allSongs();
  melvo::bench::BenchWorld bench;
  auto db = SqliteDatabase::open(bench.root() / "raw.sql");
  db->exec(kCreate);
  const bool oneTransaction = state.range(0) != 0;
  for (auto _ : state) {
    if (oneTransaction) db->exec("BEGIN");
    rawInsertAll(*db, songs);
    if (oneTransaction) db->exec("COMMIT");
  }
  state.SetItemsProcessed(state.iterations() * kSongs);
}
BENCHMARK(BM_InsertSongs_RawSqlite)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FullRead_StoreFromTable(benchmark::State& state) {
  Library& lib = library();
  for (auto _ : state) {
    state.PauseTiming();
    auto store = lib.freshStore();
    state.ResumeTiming();
    melvo::SharedRecords all = store->getSongsFromDB();
    benchmark::DoNotOptimize(all.size());
    state.PauseTiming();
    store.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FullRead_StoreFromTable)->Unit(benchmark::kMillisecond);

void BM_FullRead_StoreFromMemory(benchmark::State& state) {
  auto store = library().freshStore();
  store->getSongsFromDB();
  for (auto _ : state) {
    melvo::SharedRecords all = store->getSongsFromDB();
    benchmark::DoNotOptimize(all.size());
  }
}
BENCHMARK(BM_FullRead_StoreFromMemory)->Unit(benchmark::kMillisecond);

// The read from memory as it was before the records were shared, every record copied into an
// owned array: what the callers that must hand out owned values still pay, and the earlier
// figure of the read from memory to compare with.
void BM_FullRead_StoreFromMemoryOwnedCopies(benchmark::State& state) {
  auto store = library().freshStore();
  store->getSongsFromDB();
  for (auto _ : state) {
    Value all = melvo::valuesOf(store->getSongsFromDB());
    benchmark::DoNotOptimize(all.size());
  }
}
BENCHMARK(BM_FullRead_StoreFromMemoryOwnedCopies)->Unit(benchmark::kMillisecond);

void BM_FullRead_RawSqlite(benchmark::State& state) {
  SqliteDatabase& raw = *library().raw;
  for (auto _ : state) {
    SqliteStatement s = raw.prepare(kFull);
    s.bind(1, 0);
    std::size_t n = 0;
    while (s.step() == SqliteStatement::Step::Row) {
      auto blob = s.columnBlob(15);
      auto id = s.columnText(1);
      n += blob.size() + (id ? 1 : 0);
    }
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_FullRead_RawSqlite)->Unit(benchmark::kMillisecond);

// The full read's floor: the raw rows with the record of each parsed, as the store must.
void BM_FullRead_RawSqliteWithParse(benchmark::State& state) {
  SqliteDatabase& raw = *library().raw;
  for (auto _ : state) {
    SqliteStatement s = raw.prepare(kFull);
    s.bind(1, 0);
    Value all = Value::array();
    while (s.step() == SqliteStatement::Step::Row) {
      auto blob = s.columnBlob(15);
      const char* bytes = reinterpret_cast<const char*>(blob.data());
      all.push_back(Value::parse(bytes, bytes + blob.size(), nullptr, false));
    }
    benchmark::DoNotOptimize(all.size());
  }
}
BENCHMARK(BM_FullRead_RawSqliteWithParse)->Unit(benchmark::kMillisecond);

void BM_PageByName_Store(benchmark::State& state) {
  auto store = library().freshStore();
  for (auto _ : state) {
    Value page = store->getNextSongsFromDB(std::string("love"));
    benchmark::DoNotOptimize(page.size());
  }
}
BENCHMARK(BM_PageByName_Store)->Unit(benchmark::kMicrosecond);

// One page of the floor: its kept statement reset and bound, each row's record parsed and given the
// row's added time.
Value floorPageByName(SqliteStatement& s) {
  s.reset();
  s.bindAll(0, std::string("love"), INT64_MAX, 100);
  Value page = Value::array();
  while (s.step() == SqliteStatement::Step::Row) {
    auto blob = s.columnBlob(3);
    const char* bytes = reinterpret_cast<const char*>(blob.data());
    Value record = Value::parse(bytes, bytes + blob.size(), nullptr, false);
    record["added_ts"] = s.columnDouble(2);
    page.push_back(std::move(record));
  }
  return page;
}

// The page by name's floor: the store's statement on the store's index (`myLibrary_type_lower_name`,
// made on the raw file too), prepared once and reset for each page as a careful reader of the
// same file keeps it (preparing costs as much as walking the page's index), each row's record
// parsed and given the row's added time as the store's page carries it, the records gathered
// into the page. What the store adds is its own.
void BM_PageByName_RawSqlite(benchmark::State& state) {
  SqliteDatabase& raw = *library().raw;
  SqliteStatement s = raw.prepare(kPage);
  for (auto _ : state) {
    Value page = floorPageByName(s);
    benchmark::DoNotOptimize(page.size());
    if (page.size() != 100) state.SkipWithError("not a whole page");
  }
}
BENCHMARK(BM_PageByName_RawSqlite)->Unit(benchmark::kMicrosecond);

// The store's page by name and its floor (above) in turns, one page of each per iteration
// (which goes first alternates), so both meet the same load: their times and ratio
// (bench::reportTurns).
void BM_PageByNameAgainstFloorInTurns(benchmark::State& state) {
  auto store = library().freshStore();
  SqliteDatabase& raw = *library().raw;
  SqliteStatement s = raw.prepare(kPage);
  using Clock = std::chrono::steady_clock;
  std::vector<double> storeSeconds, floorSeconds;
  auto storePage = [&] {
    const auto start = Clock::now();
    Value page = store->getNextSongsFromDB(std::string("love"));
    benchmark::DoNotOptimize(page.size());
    storeSeconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    return page.size() == 100;
  };
  auto floorPage = [&] {
    const auto start = Clock::now();
    Value page = floorPageByName(s);
    benchmark::DoNotOptimize(page.size());
    floorSeconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    return page.size() == 100;
  };
  if (!melvo::bench::runInTurns(state, storePage, floorPage, "not a whole page")) return;
  melvo::bench::reportTurns(state, "store", storeSeconds, floorSeconds);
}
BENCHMARK(BM_PageByNameAgainstFloorInTurns)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// A page by name in the middle of 40,000 songs: from the table (a fresh store each time, so
// no copy is loaded) and from the loaded in-memory copy.
void BM_PageByName40k_StoreFromTable(benchmark::State& state) {
  Library& lib = largeLibrary();
  for (auto _ : state) {
    state.PauseTiming();
    auto store = lib.freshStore();
    state.ResumeTiming();
    Value page = store->getNextSongsFromDB(std::string("love"));
    benchmark::DoNotOptimize(page.size());
    if (page.size() != 100) state.SkipWithError("not a whole page");
    state.PauseTiming();
    store.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PageByName40k_StoreFromTable)->Unit(benchmark::kMicrosecond);

void BM_PageByName40k_StoreFromMemory(benchmark::State& state) {
  auto store = largeLibrary().freshStore();
  store->getSongsFromDB();
  for (auto _ : state) {
    Value page = store->getNextSongsFromDB(std::string("love"));
    benchmark::DoNotOptimize(page.size());
    if (page.size() != 100) state.SkipWithError("not a whole page");
  }
}
BENCHMARK(BM_PageByName40k_StoreFromMemory)->Unit(benchmark::kMicrosecond);

void BM_LetterIndex_Store(benchmark::State& state) {
  auto store = library().freshStore();
  for (auto _ : state) {
    Value counts = store->getSongCountGroupedByIndices();
    Value page = store->getSongsFromIndex(5000);
    benchmark::DoNotOptimize(counts.size() + page.size());
  }
}
BENCHMARK(BM_LetterIndex_Store)->Unit(benchmark::kMicrosecond);

void BM_LetterIndex_RawSqlite(benchmark::State& state) {
  SqliteDatabase& raw = *library().raw;
  for (auto _ : state) {
    std::size_t n = 0;
    SqliteStatement counts = raw.prepare(kLetterCounts);
    counts.bind(1, 0);
    while (counts.step() == SqliteStatement::Step::Row) n += static_cast<std::size_t>(counts.columnInt64(1));
    SqliteStatement page = raw.prepare(kLetterPage);
    page.bindAll(0, 5000, 20);
    while (page.step() == SqliteStatement::Step::Row) n += page.columnBlob(15).size();
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_LetterIndex_RawSqlite)->Unit(benchmark::kMicrosecond);

}  // namespace

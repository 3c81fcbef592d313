// The SQLite wrapper: bound values, column readers, transactions, user functions, errors and
// damaged files.
#include "platform/storage/sqlite.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "support/write_faults.h"
#include "platform/storage/store_database.h"

namespace melvo::platform {
namespace {

namespace fs = std::filesystem;
using Step = SqliteStatement::Step;
using Type = SqliteStatement::ColumnType;

class SqliteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("melvo_sqlite_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Before the connection opens, so that a fault a test puts on the folder reaches it.
    test::installWriteFaultLayer();
    db = SqliteDatabase::open(dir / "t.sqlite");
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->exec("CREATE TABLE t(id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, n INTEGER, x REAL, b BLOB)"));
  }
  void TearDown() override {
    db.reset();
    fs::remove_all(dir);
  }
  std::int64_t count() {
    auto s = db->prepare("SELECT COUNT(*) FROM t");
    EXPECT_EQ(s.step(), Step::Row);
    return s.columnInt64(0);
  }

  fs::path dir;
  std::unique_ptr<SqliteDatabase> db;
};

TEST_F(SqliteTest, BoundValuesRoundTripWithTheirKinds) {
  auto ins = db->prepare("INSERT INTO t(name, n, x, b) VALUES(?, ?, ?, ?)");
  ASSERT_TRUE(ins);
  EXPECT_EQ(ins.parameterCount(), 4);
  const std::uint8_t bytes[] = {0, 1, 2, 255};
  // Text that would change the statement if it were pasted in stays a plain value.
  const std::string hostile = "x'); DROP TABLE t; --";
  ASSERT_TRUE(ins.bindAll(hostile, std::int64_t{1} << 40, 2.5));
  ASSERT_TRUE(ins.bindBlob(4, bytes, sizeof bytes));
  EXPECT_TRUE(ins.run());
  EXPECT_EQ(db->lastInsertRowId(), 1);
  EXPECT_EQ(db->changes(), 1);

  // Empty text stays text; a null pointer and nullopt are NULL; embedded NUL bytes are kept.
  ASSERT_TRUE(ins.reset());
  ASSERT_TRUE(ins.clearBindings());
  ASSERT_TRUE(ins.bind(1, std::string_view("")));
  EXPECT_TRUE(ins.run());
  ASSERT_TRUE(ins.reset());
  ASSERT_TRUE(ins.bind(1, static_cast<const char*>(nullptr)));
  EXPECT_TRUE(ins.run());
  ASSERT_TRUE(ins.reset());
  ASSERT_TRUE(ins.bind(1, std::optional<std::string>()));
  EXPECT_TRUE(ins.run());
  ASSERT_TRUE(ins.reset());
  ASSERT_TRUE(ins.bind(1, std::string("a\0b", 3)));
  EXPECT_TRUE(ins.run());

  auto sel = db->prepare("SELECT name, n, x, b FROM t ORDER BY id");
  ASSERT_EQ(sel.step(), Step::Row);
  EXPECT_EQ(sel.columnCount(), 4);
  EXPECT_EQ(sel.columnName(0), "name");
  EXPECT_EQ(sel.columnText(0), hostile);
  EXPECT_EQ(sel.columnType(1), Type::Integer);
  EXPECT_EQ(sel.columnInt64(1), std::int64_t{1} << 40);
  EXPECT_EQ(sel.columnType(2), Type::Float);
  EXPECT_DOUBLE_EQ(sel.columnDouble(2), 2.5);
  EXPECT_EQ(sel.columnType(3), Type::Blob);
  EXPECT_EQ(sel.columnBlob(3), SqliteBlob(bytes, bytes + 4));
  ASSERT_EQ(sel.step(), Step::Row);
  EXPECT_EQ(sel.columnType(0), Type::Text);
  EXPECT_EQ(sel.columnText(0), std::optional<std::string>(""));
  EXPECT_TRUE(sel.isNull(1));
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(sel.step(), Step::Row);
    EXPECT_TRUE(sel.isNull(0));
    EXPECT_EQ(sel.columnText(0), std::nullopt);
  }
  ASSERT_EQ(sel.step(), Step::Row);
  EXPECT_EQ(sel.columnText(0), std::string("a\0b", 3));
  EXPECT_EQ(sel.step(), Step::Done);
  // Out-of-range columns read as nothing instead of touching memory.
  EXPECT_EQ(sel.columnText(9), std::nullopt);
  EXPECT_EQ(sel.columnInt64(-1), 0);
  EXPECT_EQ(count(), 5);
}

TEST_F(SqliteTest, FailuresAreReportedNotThrown) {
  auto bad = db->prepare("SELEKT nothing");
  EXPECT_FALSE(bad);
  EXPECT_EQ(db->lastError().code, 1);  // SQLITE_ERROR
  EXPECT_FALSE(db->lastError().message.empty());
  EXPECT_FALSE(db->lastError().isCorruption());
  EXPECT_FALSE(db->sawCorruption());
  // Everything on an invalid statement fails harmlessly.
  EXPECT_FALSE(bad.bind(1, std::int64_t{1}));
  EXPECT_EQ(bad.step(), Step::Error);
  EXPECT_FALSE(bad.run());
  EXPECT_EQ(bad.columnText(0), std::nullopt);
  EXPECT_FALSE(db->prepare("   "));
  EXPECT_FALSE(db->exec("INSERT INTO missing VALUES(1)"));

  // A constraint failure comes back from step with its code.
  ASSERT_TRUE(db->exec("CREATE TABLE u(k TEXT UNIQUE)"));
  auto ins = db->prepare("INSERT INTO u(k) VALUES(?)");
  ASSERT_TRUE(ins.bind(1, "same"));
  EXPECT_TRUE(ins.run());
  ASSERT_TRUE(ins.reset());
  EXPECT_EQ(ins.step(), Step::Error);
  EXPECT_EQ(ins.lastError().code, 19);  // SQLITE_CONSTRAINT
  EXPECT_NE(ins.lastError().extendedCode, 19);
  // Binding past the last parameter is an error, not a crash.
  EXPECT_FALSE(ins.bind(5, "x"));
}

TEST_F(SqliteTest, StatementsMoveWithoutDoubleFinalising) {
  SqliteStatement a = db->prepare("SELECT 7");
  SqliteStatement b = std::move(a);
  EXPECT_FALSE(a.valid());
  ASSERT_EQ(b.step(), Step::Row);
  EXPECT_EQ(b.columnInt64(0), 7);
  SqliteStatement c;
  c = std::move(b);
  EXPECT_TRUE(c.valid());
  EXPECT_FALSE(b.valid());
}

TEST_F(SqliteTest, TransactionsCommitOrRollBack) {
  {
    SqliteTransaction tx(*db);
    ASSERT_TRUE(tx.active());
    ASSERT_TRUE(db->exec("INSERT INTO t(name) VALUES('kept')"));
    EXPECT_TRUE(tx.commit());
    EXPECT_FALSE(tx.active());
  }
  {
    SqliteTransaction tx(*db);
    ASSERT_TRUE(db->exec("INSERT INTO t(name) VALUES('dropped')"));
    // Destroyed without commit: rolled back.
  }
  {
    SqliteTransaction tx(*db, SqliteTransaction::Mode::Deferred);
    ASSERT_TRUE(db->exec("INSERT INTO t(name) VALUES('dropped too')"));
    tx.rollback();
    EXPECT_FALSE(tx.commit());
  }
  EXPECT_EQ(count(), 1);
  // A nested BEGIN fails and leaves the outer transaction alone.
  SqliteTransaction outer(*db);
  SqliteTransaction inner(*db);
  EXPECT_TRUE(outer.active());
  EXPECT_FALSE(inner.active());
}

// A write of a batch that fails so that SQLite rolls the whole transaction back by itself (the
// disk gone full as the batch starts its rollback journal, or as its pages spill from a small
// cache mid-batch): the commit that follows fails, and the connection still names that write's
// failure, not a COMMIT of a transaction that no longer exists.
TEST_F(SqliteTest, ABatchRolledBackByItsFailingWriteCommitsNothingAndNamesThatWrite) {
  struct Case {
    const char* name;
    int writtenBeforeTheFault;
  };
  ASSERT_TRUE(db->exec("INSERT INTO t(name) VALUES('before')"));
  const std::string blob(8192, 'x');
  for (const Case& c : {Case{"full as the batch starts", 0}, Case{"full mid-batch", 20}}) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(db->exec("PRAGMA cache_size = 10"));
    SqliteTransaction tx(*db);
    ASSERT_TRUE(tx.active());
    int written = 0;
    for (; written < 400; ++written) {
      if (written == c.writtenBeforeTheFault) test::injectWriteFault(dir, ENOSPC);
      auto insert = db->prepare("INSERT INTO t(name, b) VALUES('batch', ?)");
      if (!insert.bindBlob(1, blob.data(), blob.size()) || !insert.run()) break;
    }
    ASSERT_LT(written, 400) << "no write of the batch failed";
    EXPECT_GE(written, c.writtenBeforeTheFault);
    ASSERT_FALSE(db->inTransaction()) << "SQLite did not roll the batch back by itself";
    EXPECT_FALSE(tx.commit());
    EXPECT_FALSE(tx.active());
    EXPECT_EQ(db->lastError().code, 13) << db->lastError().message;  // SQLITE_FULL
    EXPECT_EQ(db->failureCause().find(std::strerror(ENOSPC)), 0u) << db->failureCause();
    test::clearWriteFaults();
    EXPECT_EQ(count(), 1);
  }
}

TEST_F(SqliteTest, UserFunctionsSuchAsRegexp) {
  ASSERT_TRUE(db->createFunction("regexp", 2, [](const std::vector<SqliteValue>& args) -> SqliteValue {
    const auto* pattern = std::get_if<std::string>(&args[0]);
    const auto* text = std::get_if<std::string>(&args[1]);
    if (!pattern || !text) return std::int64_t{0};
    return std::int64_t{std::regex_search(*text, std::regex(*pattern)) ? 1 : 0};
  }));
  auto ins = db->prepare("INSERT INTO t(name) VALUES(?)");
  for (const char* name : {"Blue Moon", "moon river", "Sun"}) {
    ASSERT_TRUE(ins.reset());
    ASSERT_TRUE(ins.bind(1, name));
    ASSERT_TRUE(ins.run());
  }
  auto sel = db->prepare("SELECT COUNT(*) FROM t WHERE name REGEXP ?");
  ASSERT_TRUE(sel.bind(1, "[Mm]oon"));
  ASSERT_EQ(sel.step(), Step::Row);
  EXPECT_EQ(sel.columnInt64(0), 2);

  // A bad pattern throws inside the callback: the statement fails, nothing escapes.
  ASSERT_TRUE(sel.reset());
  ASSERT_TRUE(sel.bind(1, "(unclosed"));
  EXPECT_EQ(sel.step(), Step::Error);
  EXPECT_FALSE(db->lastError().message.empty());

  // Every result kind comes back as itself.
  ASSERT_TRUE(db->createFunction("echo", 1, [](const std::vector<SqliteValue>& args) { return args[0]; }));
  auto e = db->prepare("SELECT echo(?), echo(?), echo(?), echo(NULL), typeof(echo(x'00ff'))");
  ASSERT_TRUE(e.bindAll(std::int64_t{5}, 1.5, "t"));
  ASSERT_EQ(e.step(), Step::Row);
  EXPECT_EQ(e.columnInt64(0), 5);
  EXPECT_DOUBLE_EQ(e.columnDouble(1), 1.5);
  EXPECT_EQ(e.columnText(2), "t");
  EXPECT_TRUE(e.isNull(3));
  EXPECT_EQ(e.columnText(4), "blob");
  EXPECT_FALSE(db->createFunction("nothing", 1, nullptr));
}

TEST_F(SqliteTest, ColumnExistsAcceptsOnlyPlainNames) {
  EXPECT_TRUE(db->columnExists("t", "name"));
  EXPECT_FALSE(db->columnExists("t", "missing"));
  EXPECT_FALSE(db->columnExists("t", "name FROM t; DROP TABLE t; --"));
  EXPECT_FALSE(db->columnExists("t", ""));
  EXPECT_FALSE(db->columnExists("t", "1abc"));
  EXPECT_TRUE(db->columnExists("t", "id"));
  EXPECT_TRUE(SqliteDatabase::isPlainIdentifier("connection_state"));
  EXPECT_FALSE(SqliteDatabase::isPlainIdentifier("a-b"));
}

TEST_F(SqliteTest, OpenFailuresAndReadOnly) {
  SqliteError error;
  EXPECT_FALSE(SqliteDatabase::open(dir / "no" / "such" / "folder.db", SqliteDatabase::ReadWriteCreate, &error));
  EXPECT_FALSE(error.ok());
  EXPECT_FALSE(SqliteDatabase::open(dir / "absent.db", SqliteDatabase::ReadWrite, &error));
  EXPECT_EQ(error.code, 14);  // SQLITE_CANTOPEN

  db.reset();
  auto ro = SqliteDatabase::open(dir / "t.sqlite", SqliteDatabase::ReadOnly, &error);
  ASSERT_TRUE(ro);
  EXPECT_TRUE(error.ok());
  EXPECT_FALSE(ro->exec("INSERT INTO t(name) VALUES('x')"));
  EXPECT_EQ(ro->lastError().code, 8);  // SQLITE_READONLY
}

TEST_F(SqliteTest, DamagedOrForeignFilesAreReportedAsCorruption) {
  db.reset();
  const fs::path file = dir / "garbage.sqlite";
  {
    std::ofstream out(file, std::ios::binary);
    for (int i = 0; i < 4096; ++i) out.put(static_cast<char>(i * 37 + 11));
  }
  auto g = SqliteDatabase::open(file);
  ASSERT_TRUE(g);  // SQLite reads the header lazily
  EXPECT_FALSE(g->prepare("SELECT * FROM sqlite_master"));
  EXPECT_TRUE(g->lastError().isCorruption());
  EXPECT_TRUE(g->sawCorruption());

  // A real database whose pages were overwritten in the middle.
  const fs::path broken = dir / "broken.sqlite";
  {
    auto d = SqliteDatabase::open(broken);
    ASSERT_TRUE(d->exec("CREATE TABLE big(v TEXT)"));
    SqliteTransaction tx(*d);
    auto ins = d->prepare("INSERT INTO big(v) VALUES(?)");
    for (int i = 0; i < 2000; ++i) {
      ASSERT_TRUE(ins.reset());
      ASSERT_TRUE(ins.bind(1, std::string(100, static_cast<char>('a' + i % 26))));
      ASSERT_TRUE(ins.run());
    }
    ASSERT_TRUE(tx.commit());
  }
  {
    std::fstream f(broken, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(4096 * 3);
    for (int i = 0; i < 4096 * 4; ++i) f.put(static_cast<char>(0x5a));
  }
  auto d = SqliteDatabase::open(broken);
  ASSERT_TRUE(d);
  bool sawIt = !d->quickCheck();
  auto s = d->prepare("SELECT COUNT(*), MAX(length(v)) FROM big");
  if (s) {
    while (s.step() == Step::Row) {
    }
  }
  EXPECT_TRUE(sawIt || d->sawCorruption());
  EXPECT_TRUE(d->sawCorruption());
}

// A store's file that leaves its place while the store runs: the write that meets it fails over
// to a new file at the path (what stands there set aside), the store goes on, and every row the
// connection still read is carried into the new file. A file cut to nothing holds no row to carry.
// Every case is tried and reported, whichever fails.
TEST_F(SqliteTest, AStoreWhoseFileLeavesItsPlaceGoesOnWithANewFile) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> leave;
    bool setAside;
    std::vector<std::string> rowsAfter;  // read back after the store closed, in order
  };
  const std::vector<std::string> carried = {"before 1", "before 2", "after"};
  const Case cases[] = {
      {"deleted", [](const fs::path& p) { fs::remove(p); }, false, carried},
      {"moved away", [](const fs::path& p) { fs::rename(p, p.string() + ".moved"); }, false, carried},
      {"cut to nothing", [](const fs::path& p) { fs::resize_file(p, 0); }, true, {"after"}},
      {"a directory in its place",
       [](const fs::path& p) {
         fs::remove(p);
         fs::create_directories(p / "inside");
       },
       true, carried},
  };
  StoreSchema schema;
  schema.prepare = [](SqliteDatabase& d) { return d.exec("CREATE TABLE IF NOT EXISTS s(v TEXT)"); };
  schema.salvagedTables = {"s"};
  const auto insert = [](const std::string& value) {
    return [value](SqliteDatabase& d) {
      auto st = d.prepare("INSERT INTO s(v) VALUES (?)");
      return st && st.bind(1, value) && st.run();
    };
  };
  const auto rowsOf = [](SqliteDatabase& d) {
    std::vector<std::string> rows;
    auto st = d.prepare("SELECT v FROM s ORDER BY rowid");
    while (st.step() == Step::Row) rows.push_back(st.columnText(0).value_or(""));
    return rows;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path path = dir / (std::string("store-") + std::to_string(&c - cases) + ".sqlite");
    StoreConnection store(path, schema, "sqlitetest");
    if (!store) {
      ADD_FAILURE() << "the store did not open";
      continue;
    }
    EXPECT_TRUE(store.run(insert("before 1")));
    EXPECT_TRUE(store.run(insert("before 2")));
    c.leave(path);
    EXPECT_TRUE(store.run(insert("after")));
    EXPECT_EQ(store.replacements(), 1);
    EXPECT_TRUE(fs::is_regular_file(path));
    EXPECT_EQ(fs::exists(path.string() + kDamagedDatabaseSuffix), c.setAside);
    store.close();
    auto reopened = SqliteDatabase::open(path, SqliteDatabase::ReadWrite);
    if (!reopened) {
      ADD_FAILURE() << "the new file does not open";
      continue;
    }
    EXPECT_TRUE(reopened->quickCheck());
    EXPECT_EQ(rowsOf(*reopened), c.rowsAfter);
  }
}

TEST_F(SqliteTest, OneConnectionServesSeveralThreads) {
  // Serialised, full-mutex connections: concurrent inserts each land exactly once.
  ASSERT_TRUE(db->exec("PRAGMA synchronous=OFF"));
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        auto ins = db->prepare("INSERT INTO t(name, n) VALUES(?, ?)");
        if (!ins.bindAll(std::string("thread"), std::int64_t{t * 1000 + i}) || !ins.run()) ++failures;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(count(), 200);
  auto s = db->prepare("SELECT COUNT(DISTINCT n) FROM t");
  ASSERT_EQ(s.step(), Step::Row);
  EXPECT_EQ(s.columnInt64(0), 200);
}

}  // namespace
}  // namespace melvo::platform

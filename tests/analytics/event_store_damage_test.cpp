// The event store against every kind of damage its file meets on a device: it goes on, the
// damaged file lies beside it with the events that could still be read moved into the new one,
// and an event logged afterwards is kept across a restart; a process killed at any moment loses
// no event the store had written.
#include <gtest/gtest.h>

#include <string>

#include "analytics/melvo_analytics.h"
#include "platform/runtime/world.h"
#include "platform/storage/sandbox.h"
#include "platform/storage/sqlite.h"
#include "support/child_sandbox.h"
#include "support/damaged_store_file.h"

namespace melvo::test {
namespace {

std::string damagedEventDetail(int n) { return R"({"bot_src":{"entity_id":"entry-)" + std::to_string(n) + R"("}})"; }

void logDamageTableEvent(int n) {
  MelvoAnalytics::sharedAnalytics().logStat(std::string("iphone:damage:table;"), damagedEventDetail(n),
                                            std::string("logged In"), std::string("free"), std::string("Online"));
}

StoreUnderDamage eventsTable() {
  StoreUnderDamage store;
  store.name = "events (statsDb.sql)";
  store.file = std::filesystem::path("Documents") / MelvoAnalytics::kDatabaseFileName;
  store.wire = [](platform::World&) {};
  store.fill = [](int first, int count) {
    for (int n = first; n < first + count; ++n) logDamageTableEvent(n);
    MelvoAnalytics::sharedAnalytics().flush();
  };
  // Written once the store's queue has run it.
  store.add = [](int n) {
    logDamageTableEvent(n);
    MelvoAnalytics::sharedAnalytics().flush();
    return true;
  };
  store.count = [] { return MelvoAnalytics::sharedAnalytics().getDBCount(); };
  store.has = [](int n) {
    MelvoAnalytics::sharedAnalytics().flush();
    const auto path = platform::Sandbox::current().documents() / MelvoAnalytics::kDatabaseFileName;
    auto db = platform::SqliteDatabase::open(path, platform::SqliteDatabase::ReadOnly);
    if (!db) return false;
    auto find = db->prepare("SELECT count(*) FROM stats WHERE songid = ?");
    return find && find.bind(1, damagedEventDetail(n)) && find.step() == platform::SqliteStatement::Step::Row &&
           find.columnInt64(0) == 1;
  };
  return store;
}

TEST(EventStoreDamage, EventsGoOnAfterEveryDamage) {
  const StoreUnderDamage store = eventsTable();
  const auto outcomes = tryEveryStoreDamage(store, 300);
  expectStoreSurvives(store, outcomes);
  for (const auto& o : outcomes) {
    // A file that is whole but may not be written loses no event.
    if (o.damage == StoreDamage::ReadOnly) EXPECT_EQ(o.kept, o.filled);
  }
}

// Damaged while the app runs (a file cut to nothing or a directory put in its place among the
// kinds): the write that meets it sets the file aside, and the events logged afterwards are kept.
TEST(EventStoreDamage, EventsGoOnAfterDamageDuringARun) {
  StoreUnderDamage store = eventsTable();
  store.name += " during a run";
  expectStoreSurvives(store, tryEveryStoreDamageDuringARun(store, 300), storeDamagesDuringARun().size());
}

class EventStoreKillTest : public ChildSandboxTest {};

TEST_F(EventStoreKillTest, EveryWrittenEventIsReadBackAfterAKill) { expectNoKillLoses(eventsTable()); }

}  // namespace
}  // namespace melvo::test

#pragma once
// The ways a store's SQLite file is found damaged on a device, made to order on a file that
// holds data: for the tables of damage every store is tried against.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace melvo::platform {
class World;
}

namespace melvo::test {

enum class StoreDamage {
  Truncated,        // cut to half its length
  BadHeader,        // the 16-byte header text replaced
  BadPageSize,      // the page-size field set to a size no database has
  DamagedMiddlePage,  // a page in the middle overwritten with noise
  DamagedLastPage,  // the last page overwritten with noise
  TextFile,         // a text file in its place
  DirectoryInPlace, // a directory in its place
  ReadOnly,         // a file of a format the library may only read (a later version's)
  Emptied,          // cut to nothing (met during a run: at a start an empty file holds no store)
  Deleted,          // deleted (met during a run: at a start there is no store file to damage)
};

const std::vector<StoreDamage>& allStoreDamages();
std::string nameOf(StoreDamage damage);

// Damages the database file at `path` (which must exist and hold at least four pages for the
// page kinds) as `damage` says. Fails the running test when the file cannot be changed.
void damageStoreFile(const std::filesystem::path& path, StoreDamage damage);

// Whether a file (or directory) set aside as damaged lies beside `path` ("<path>.damaged...").
bool setAsideBeside(const std::filesystem::path& path);

// A store as the damage table drives it: entries are numbered; each function runs in the live
// World `wire` prepared.
struct StoreUnderDamage {
  std::string name;
  std::filesystem::path file;                       // the store's file, from the sandbox root
  std::function<void(platform::World&)> wire;       // what the store needs in a new World
  std::function<void(int first, int count)> fill;   // stores entries first .. first + count - 1
  std::function<std::int64_t()> count;              // the entries the store reads back
  std::function<bool(int entry)> has;               // whether the entry reads back
  // Stores one entry and answers whether the store acknowledged it (the table of damage met
  // during a run only).
  std::function<bool(int entry)> add;
  // The kill table only, when given: checks what a kill left beside the entries (the store's
  // files), in the World that read them back.
  std::function<void()> afterKill = {};
};

// What one damage did to one store.
struct DamageOutcome {
  StoreDamage damage;
  std::int64_t filled = 0;   // entries read back before the damage
  std::int64_t kept = 0;     // entries read back after it (besides the new one)
  bool setAside = false;     // the damaged file lies beside the store's new one
  bool newEntryKept = false; // an entry stored after the damage reads back after a restart
  bool acknowledged = true;  // the store acknowledged the entry stored after the damage
  std::int64_t keptAfterRestart = 0;  // entries read back at the last start, the new one included
  bool duringARun = false;            // the damage was done under the running app
};

// For each kind of damage, in a sandbox of its own: fills the store with `entries` entries, ends
// the app, damages the file, starts the app (the store must go on) and stores one entry more,
// then starts the app again and reads it back.
std::vector<DamageOutcome> tryEveryStoreDamage(const StoreUnderDamage& store, int entries);
// The kinds of damage a file can take while a store has it open: those of allStoreDamages that
// leave the file where it is, the file cut to nothing, a directory put in its place, and the file
// deleted.
const std::vector<StoreDamage>& storeDamagesDuringARun();
// The damage met during a run that leaves every row readable to the store's open connection
// (the file deleted, or a directory put in its place): each row read before it must be in the
// new file after a restart.
bool leavesRowsToTheConnection(StoreDamage damage);

// For each kind of damage met during a run, in a sandbox of its own: fills the store, damages
// its file while the app runs (so that its connection reads the file again), then stores one
// entry (twice at most: the first write may be the one that meets the damage and must then
// fail), and starts the app again. `newEntryKept` is true when the entry was acknowledged and
// reads back after the restart, or was refused both times; `acknowledgedLost` counts entries
// acknowledged and not read back.
std::vector<DamageOutcome> tryEveryStoreDamageDuringARun(const StoreUnderDamage& store, int entries);

// Checks the outcomes: the file set aside (when one was there) and the new entry kept for every
// damage, and every entry kept after a restart where the open connection could still read them
// all (leavesRowsToTheConnection, during a run); every outcome is checked and printed, one line per damage with
// the entries kept.
void expectStoreSurvives(const StoreUnderDamage& store, const std::vector<DamageOutcome>& outcomes,
                         std::size_t damagesTried = allStoreDamages().size());

}  // namespace melvo::test

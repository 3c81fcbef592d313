#include "support/damaged_store_file.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <system_error>

#include "platform/runtime/world.h"
#include "support/test_world.h"

namespace melvo::test {

namespace fs = std::filesystem;

namespace {

std::size_t pageSizeOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char field[2] = {0, 0};
  in.seekg(16);
  in.read(reinterpret_cast<char*>(field), 2);
  const std::size_t size = (static_cast<std::size_t>(field[0]) << 8) | field[1];
  return size == 1 ? 65536 : size;
}

void overwrite(const fs::path& path, std::size_t offset, const std::string& bytes) {
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  ASSERT_TRUE(f) << path;
  f.seekp(static_cast<std::streamoff>(offset));
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(f) << path;
}

// Bytes that no b-tree page starts with, varied so no run of them looks like a header.
std::string noise(std::size_t size) {
  std::string out(size, '\0');
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<char>((i * 131 + 0xA7) & 0xFF);
  return out;
}

void damagePage(const fs::path& path, bool last) {
  const std::size_t page = pageSizeOf(path);
  ASSERT_GT(page, 0u);
  const std::size_t pages = static_cast<std::size_t>(fs::file_size(path)) / page;
  ASSERT_GE(pages, 4u) << "the store file holds too little to damage one page of it";
  const std::size_t index = last ? pages - 1 : pages / 2;
  overwrite(path, index * page, noise(page));
}

}  // namespace

const std::vector<StoreDamage>& allStoreDamages() {
  static const std::vector<StoreDamage> all = {
      StoreDamage::Truncated,         StoreDamage::BadHeader,       StoreDamage::BadPageSize,
      StoreDamage::DamagedMiddlePage, StoreDamage::DamagedLastPage, StoreDamage::TextFile,
      StoreDamage::DirectoryInPlace,  StoreDamage::ReadOnly,
  };
  return all;
}

std::string nameOf(StoreDamage damage) {
  switch (damage) {
    case StoreDamage::Truncated: return "truncated";
    case StoreDamage::BadHeader: return "bad header";
    case StoreDamage::BadPageSize: return "bad page size";
    case StoreDamage::DamagedMiddlePage: return "damaged middle page";
    case StoreDamage::DamagedLastPage: return "damaged last page";
    case StoreDamage::TextFile: return "text file";
    case StoreDamage::DirectoryInPlace: return "directory in its place";
    case StoreDamage::ReadOnly: return "read-only";
    case StoreDamage::Emptied: return "cut to nothing";
    case StoreDamage::Deleted: return "deleted";
  }
  return "?";
}

void damageStoreFile(const fs::path& path, StoreDamage damage) {
  ASSERT_TRUE(fs::is_regular_file(path)) << path;
  std::error_code ec;
  switch (damage) {
    case StoreDamage::Truncated:
      fs::resize_file(path, fs::file_size(path) / 2);
      break;
    case StoreDamage::BadHeader:
      overwrite(path, 0, "Not a store file");
      break;
    case StoreDamage::BadPageSize:
      overwrite(path, 16, std::string("\x00\x07", 2));
      break;
    case StoreDamage::DamagedMiddlePage:
      damagePage(path, false);
      break;
    case StoreDamage::DamagedLastPage:
      damagePage(path, true);
      break;
    case StoreDamage::TextFile: {
      fs::remove(path);
      std::ofstream(path) << "These are the notes of a user, not a database.\n";
      break;
    }
    case StoreDamage::DirectoryInPlace:
      fs::remove(path);
      ASSERT_TRUE(fs::create_directory(path));
      std::ofstream(path / "inside.txt") << "something\n";
      break;
    case StoreDamage::ReadOnly:
      // The write-version byte above 2: the library opens such a file for reading only, a file
      // of a later format in a folder that can be written. (A file or folder the system will
      // not let be written is no damage: tests/platform/storage/read_only_and_full_test.cpp.)
      overwrite(path, 18, std::string("\x03", 1));
      break;
    case StoreDamage::Emptied:
      fs::resize_file(path, 0);
      break;
    case StoreDamage::Deleted:
      fs::remove(path);
      break;
  }
  for (const char* suffix : {"-journal", "-wal", "-shm"}) fs::remove(path.string() + suffix, ec);
}

bool setAsideBeside(const fs::path& path) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(path.parent_path(), ec)) {
    if (entry.path().filename().string().starts_with(path.filename().string() + ".damaged")) return true;
  }
  return false;
}

namespace {

// Bumps the change counter of the database file at `path`: a connection that has it open reads
// the file again instead of the pages it holds in memory, as it does after another writer.
void markChangedUnderTheApp(const fs::path& path) {
  std::string counter(4, '\0');
  {
    std::ifstream in(path, std::ios::binary);
    in.seekg(24);
    in.read(counter.data(), 4);
  }
  counter[3] = static_cast<char>(counter[3] + 1);
  overwrite(path, 24, counter);
}

// Each damage in a sandbox of its own: the store filled, the file damaged (between two runs, or
// under the running app), one entry more stored and read back after a restart.
std::vector<DamageOutcome> tryDamages(const StoreUnderDamage& store, int entries,
                                      const std::vector<StoreDamage>& damages, bool duringARun) {
  std::vector<DamageOutcome> outcomes;
  for (StoreDamage damage : damages) {
    SCOPED_TRACE(store.name + ": " + nameOf(damage) + (duringARun ? " during a run" : ""));
    std::string pattern = (fs::temp_directory_path() / "melvo-damage-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      ADD_FAILURE() << "no temporary sandbox";
      return outcomes;
    }
    platform::WorldSetup options;
    options.mode = platform::WorldMode::Deterministic;
    options.sandboxRoot = pattern;
    const fs::path file = options.sandboxRoot / store.file;
    DamageOutcome outcome{damage};
    outcome.duringARun = duringARun;
    {
      TestWorld app(options);
      store.wire(app.world());
      store.fill(0, entries);
      outcome.filled = store.count();
      if (duringARun) {
        damageStoreFile(file, damage);
        // A file cut to nothing, deleted or with a directory in its place is seen as it is.
        if (damage != StoreDamage::Emptied && damage != StoreDamage::DirectoryInPlace && damage != StoreDamage::Deleted) {
          markChangedUnderTheApp(file);
        }
        store.count();  // a read that may be the one to meet the damage
        outcome.kept = store.count();
        // The first write may be the one that meets the damage (and must then fail).
        outcome.acknowledged = store.add(entries) || store.add(entries);
        app.world().runUntilIdle();
      }
    }
    if (!duringARun) {
      damageStoreFile(file, damage);
      TestWorld app(options);
      store.wire(app.world());
      outcome.kept = store.count();
      store.fill(entries, 1);
    }
    {
      TestWorld app(options);
      store.wire(app.world());
      outcome.newEntryKept = store.has(entries);
      outcome.keptAfterRestart = store.count();
    }
    // Damage the run never met is found when the app starts again.
    outcome.setAside = setAsideBeside(file);
    outcomes.push_back(outcome);
    std::error_code ec;
    fs::permissions(options.sandboxRoot, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(options.sandboxRoot, ec);
  }
  return outcomes;
}

}  // namespace

std::vector<DamageOutcome> tryEveryStoreDamage(const StoreUnderDamage& store, int entries) {
  return tryDamages(store, entries, allStoreDamages(), false);
}

const std::vector<StoreDamage>& storeDamagesDuringARun() {
  static const std::vector<StoreDamage> during = {
      StoreDamage::Truncated,         StoreDamage::BadHeader,       StoreDamage::BadPageSize,
      StoreDamage::DamagedMiddlePage, StoreDamage::DamagedLastPage, StoreDamage::Emptied,
      StoreDamage::DirectoryInPlace,  StoreDamage::Deleted,
  };
  return during;
}

bool leavesRowsToTheConnection(StoreDamage damage) {
  return damage == StoreDamage::Deleted || damage == StoreDamage::DirectoryInPlace;
}

std::vector<DamageOutcome> tryEveryStoreDamageDuringARun(const StoreUnderDamage& store, int entries) {
  return tryDamages(store, entries, storeDamagesDuringARun(), true);
}

void expectStoreSurvives(const StoreUnderDamage& store, const std::vector<DamageOutcome>& outcomes,
                         std::size_t damagesTried) {
  EXPECT_EQ(outcomes.size(), damagesTried);
  for (const auto& o : outcomes) {
    SCOPED_TRACE(store.name + ": " + nameOf(o.damage));
    // A deleted file leaves nothing to set aside.
    if (o.damage != StoreDamage::Deleted) EXPECT_TRUE(o.setAside) << "the damaged file is not beside the store";
    EXPECT_TRUE(o.acknowledged) << "the store refused an entry after the damage was met";
    EXPECT_TRUE(o.newEntryKept) << "an entry stored after the damage is lost";
    EXPECT_LE(o.kept, o.filled);
    if (o.duringARun && leavesRowsToTheConnection(o.damage)) {
      EXPECT_EQ(o.keptAfterRestart, o.filled + 1) << "rows the run still read are not in the new file";
    }
    std::printf("[damage table] %s | %s | %lld of %lld entries kept | %lld after a restart | new entry %s\n",
                store.name.c_str(), nameOf(o.damage).c_str(), static_cast<long long>(o.kept),
                static_cast<long long>(o.filled), static_cast<long long>(o.keptAfterRestart),
                o.newEntryKept ? "kept" : "LOST");
  }
}

}  // namespace melvo::test

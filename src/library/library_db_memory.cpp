// The in-memory copies of the song and video rows and the reads they serve, and the paging by
// name of every kind.
//
// A copy is absent or loaded (complete: reads come from it without SQL). A full read, or the
// empty page that ends a listing by name, loads it from the whole table; the writers keep a
// loaded copy in step; the purge drops it. A read that fails never loads a copy, so a loaded
// copy always holds every row.
//
// The copy's records are shared with the full reads handed out (on other threads too) and are
// never changed in place: an edit replaces the entry's record with a new one.
//
// The order by name is (name without ASCII case, row number) in the table and in memory alike;
// a page that goes on from the last item of the previous page carries on after that exact
// row, so items whose names tie are neither skipped nor repeated at a page boundary.
#include <algorithm>
#include <limits>
#include <numeric>

#include "content/song_util.h"
#include "foundation/value_guards.h"
#include "library/library_db.h"
#include "library/library_db_internal.h"

namespace melvo {

using library_detail::asciiLower;
using library_detail::textOf;
using platform::SqliteStatement;

namespace {

constexpr const char* kByIdOfType = MELVO_LIBRARY_SELECT "WHERE type = ? and id = ?";
// Every record of a kind in table order, only the columns a record is made of.
constexpr const char* kMediaOfType = MELVO_LIBRARY_MEDIA_SELECT "WHERE type = ? ORDER BY seqnum";
constexpr const char* kOfTypeByName = MELVO_LIBRARY_SELECT "WHERE type = ? ORDER BY name";
constexpr const char* kCountOfType = "select count(*) FROM myLibrary where type = ?";
// (LOWER(name), seqnum) > (LOWER(after), seqnum bound): the bound is the last row of the previous
// page, or the largest row number when the page starts after a name.
// Written as one comparison of row values (SQLite does not turn the equivalent OR into a range
// of the index), after the looser "LOWER(name) >= LOWER(?2)" that the row values imply: SQLite
// takes only that single-column bound as a range of the name index, so without it a page
// walked the index from the type's first name (milliseconds at 40,000 songs).
// Only the columns a page's records and its end are made of (Row::readNamedMedia).
constexpr const char* kPageByName = MELVO_LIBRARY_NAMED_MEDIA_SELECT
    "WHERE type = ?1 and LOWER(name) >= LOWER(?2) and (LOWER(name), seqnum) > (LOWER(?2), ?3) "
    "ORDER BY LOWER(name) ASC, seqnum ASC LIMIT ?4";
constexpr const char* kRangeByName = MELVO_LIBRARY_NAMED_MEDIA_SELECT
    "WHERE type = ?1 and LOWER(name) >= LOWER(?2) and (LOWER(name), seqnum) > (LOWER(?2), ?3) and name <= ?4 "
    "ORDER BY LOWER(name) ASC, seqnum ASC LIMIT ?5";
// The index of that order. Only the schema gains it: rows and columns stay as they are, and a
// file without it reads the same.
constexpr const char* kNameIndex =
    "CREATE INDEX IF NOT EXISTS myLibrary_type_lower_name ON myLibrary(type, LOWER(name), seqnum)";

// The lower bound of a listing from the start: names at or below it (empty, or starting with a
// blank or a punctuation mark below the digit 0) are not listed by name.
constexpr const char* kFirstName = "0";
constexpr std::int64_t kAfterWholeName = std::numeric_limits<std::int64_t>::max();

std::string idOf(const Value& item) { return textOf(Util::get(item, "id")); }

// The name an item is listed under: the writers store the same text in the name column.
std::string listedName(const Value& item) { return SongUtil::getNameForSong(item); }

}  // namespace

// ---- memory copy edits

MyLibraryDB::MemoryCopy* MyLibraryDB::copyForType(int entityType) {
  if (entityType == LibraryEntityType::Song) return &songs_;
  if (entityType == LibraryEntityType::Video) return &videos_;
  return nullptr;
}

void MyLibraryDB::insertSorted(MemoryCopy& copy, MemoryEntry entry) {
  if (!copy.list) copy.list.emplace();
  copy.byName.reset();
  auto& list = *copy.list;
  auto at = std::upper_bound(list.begin(), list.end(), entry, [](const MemoryEntry& a, const MemoryEntry& b) {
    return library_detail::titleLess(*a.item, *b.item);
  });
  list.insert(at, std::move(entry));
}

std::optional<MyLibraryDB::MemoryEntry> MyLibraryDB::takeEntry(MemoryCopy& copy, const std::string& id) {
  if (!copy.list) return std::nullopt;
  auto& list = *copy.list;
  auto it = std::find_if(list.begin(), list.end(), [&](const MemoryEntry& e) { return idOf(*e.item) == id; });
  if (it == list.end()) return std::nullopt;
  copy.byName.reset();
  MemoryEntry taken = std::move(*it);
  list.erase(it);
  return taken;
}

void MyLibraryDB::dropEntries(MemoryCopy& copy, const std::vector<std::string>& ids) {
  if (!copy.list || ids.empty()) return;
  copy.byName.reset();
  auto& list = *copy.list;
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&](const MemoryEntry& e) {
                              return std::find(ids.begin(), ids.end(), idOf(*e.item)) != ids.end();
                            }),
             list.end());
}

SharedRecords MyLibraryDB::recordsOf(const std::vector<MemoryEntry>& entries) {
  SharedRecords out;
  out.reserve(entries.size());
  for (const MemoryEntry& e : entries) out.push_back(e.item);
  return out;
}

Value valuesOf(const SharedRecords& records) {
  Value out = Value::array();
  for (const auto& record : records) {
    if (record) out.push_back(*record);
  }
  return out;
}

std::optional<Value> MyLibraryDB::fetchFromCopy(MemoryCopy& copy, const std::string& id, bool updateCache) {
  if (!copy.list) return std::nullopt;
  if (updateCache) {
    std::optional<MemoryEntry> taken = takeEntry(copy, id);
    return taken ? std::optional<Value>(*taken->item) : std::nullopt;
  }
  for (const MemoryEntry& e : *copy.list) {
    if (idOf(*e.item) == id) return *e.item;
  }
  return std::nullopt;
}

std::optional<Value> MyLibraryDB::fetchLibrarySongFromID(const std::string& id, bool updateCache) {
  const Operation operation(*this);
  return fetchFromCopy(songs_, id, updateCache);
}

std::optional<Value> MyLibraryDB::fetchLibraryVideoFromID(const std::string& id, bool updateCache) {
  const Operation operation(*this);
  return fetchFromCopy(videos_, id, updateCache);
}

// ---- full lists

SharedRecords MyLibraryDB::getSongsFromDB() {
  const Operation operation(*this);
  return fullLoad(LibraryEntityType::Song);
}

Value MyLibraryDB::getMediaFromDB(int mediaType) {
  const Operation operation(*this);
  const int type = getDBMediaType(mediaType);
  if (type == LibraryEntityType::NotStored) return Value::array();
  return valuesOf(fullLoad(type));
}

SharedRecords MyLibraryDB::fullLoad(int entityType) {
  MemoryCopy* copy = copyForType(entityType);
  if (copy && copy->loaded && copy->list) return recordsOf(*copy->list);
  if (copy) *copy = MemoryCopy{};

  // Each record is parsed once and shared by the list handed out (table order) and the copy.
  SharedRecords tableOrder;
  std::vector<std::int64_t> seqnums;
  const auto keep = [&](const Row& row) {
    if (!row.id) return;
    if (std::optional<Value> entry = mediaEntry(row, true)) {
      tableOrder.push_back(std::make_shared<const Value>(std::move(*entry)));
      seqnums.push_back(row.seqnum);
    }
  };
  SqliteStatement s = prepare(kMediaOfType);
  const bool complete = s && s.bind(1, entityType) && eachRow(s, keep, &Row::readMedia);
  if (copy && complete) {
    // Each title is looked up once, not at each of the sort's n log n comparisons.
    std::vector<const std::string*> titles;
    titles.reserve(tableOrder.size());
    for (const auto& record : tableOrder) titles.push_back(&library_detail::titleText(*record));
    std::vector<std::size_t> order(tableOrder.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return *titles[a] < *titles[b]; });
    std::vector<MemoryEntry> sorted;
    sorted.reserve(order.size());
    for (const std::size_t i : order) sorted.push_back(MemoryEntry{tableOrder[i], seqnums[i]});
    copy->list = std::move(sorted);
    copy->loaded = true;
  }
  return tableOrder;
}

// ---- ids, items by id, single items, counts

Value MyLibraryDB::getAllSongIdsFromDB() {
  const Operation operation(*this);
  return idsOf(LibraryEntityType::Song);
}

Value MyLibraryDB::getAllMediaIdsFor(int mediaType) {
  const Operation operation(*this);
  const int type = getDBMediaType(mediaType);
  if (type == LibraryEntityType::NotStored) return Value::array();
  return idsOf(type);
}

Value MyLibraryDB::idsOf(int entityType) {
  Value ids = Value::array();
  MemoryCopy* copy = copyForType(entityType);
  if (copy && copy->loaded && copy->list && !copy->list->empty()) {
    for (const MemoryEntry& e : *copy->list) ids.push_back(idOf(*e.item));
    return ids;
  }
  return rowsAsList(kOfTypeByName, library_detail::idEntry, entityType);
}

Value MyLibraryDB::getSongsFromIdsInDB(const Value& ids) {
  const Operation operation(*this);
  return itemsWithIds(ids, LibraryEntityType::Song);
}

Value MyLibraryDB::getMediaFromIdsInDB(const Value& ids, int mediaType) {
  const Operation operation(*this);
  const int type = getDBMediaType(mediaType);
  if (type == LibraryEntityType::NotStored) return Value::array();
  return itemsWithIds(ids, type);
}

Value MyLibraryDB::itemsWithIds(const Value& ids, int entityType) {
  Value items = Value::array();
  if (!Util::isNonEmptyArray(ids)) return items;
  std::vector<std::string> wanted;
  for (const Value& id : ids) {
    if (id.is_string()) wanted.push_back(id.get<std::string>());
  }
  MemoryCopy* copy = copyForType(entityType);
  if (copy && copy->loaded && copy->list) {
    for (const std::string& id : wanted) {
      for (const MemoryEntry& e : *copy->list) {
        if (idOf(*e.item) == id) {
          if (Util::isNonEmptyDictionary(*e.item)) items.push_back(*e.item);
          break;
        }
      }
    }
    return items;
  }
  if (wanted.empty()) return items;
  std::string sql = MELVO_LIBRARY_SELECT "WHERE id in (?";
  for (std::size_t i = 1; i < wanted.size(); ++i) sql += ",?";
  sql += ")";
  SqliteStatement s = prepare(sql.c_str());
  if (!s) return items;
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    if (!s.bind(static_cast<int>(i + 1), wanted[i])) return items;
  }
  eachRow(s, [&](const Row& row) {
    if (!row.id) return;
    if (std::optional<Value> entry = mediaEntry(row, false)) items.push_back(std::move(*entry));
  });
  return items;
}

std::optional<Value> MyLibraryDB::getSingleSong(const std::string& songId) {
  const Operation operation(*this);
  if (songId.empty()) return std::nullopt;
  return singleItem(songId, LibraryEntityType::Song);
}

std::optional<Value> MyLibraryDB::getSingleMedia(const std::string& id, int mediaType) {
  const Operation operation(*this);
  const int type = getDBMediaType(mediaType);
  if (id.empty() || type == LibraryEntityType::NotStored) return Value::object();
  return singleItem(id, type);
}

std::optional<Value> MyLibraryDB::singleItem(const std::string& id, int entityType) {
  MemoryCopy* copy = copyForType(entityType);
  if (copy && copy->loaded && copy->list) {
    for (const MemoryEntry& e : *copy->list) {
      if (idOf(*e.item) == id) return *e.item;
    }
  }
  SqliteStatement s = prepare(kByIdOfType);
  if (!s || !s.bindAll(entityType, id)) return std::nullopt;
  if (s.step() != SqliteStatement::Step::Row) return std::nullopt;
  return decodeBlob(Row::read(s));
}

std::int64_t MyLibraryDB::getSongsCount() {
  const Operation operation(*this);
  if (songs_.loaded && songs_.list) return static_cast<std::int64_t>(songs_.list->size());
  SqliteStatement s = prepare(kCountOfType);
  if (!s || !s.bind(1, LibraryEntityType::Song) || s.step() != SqliteStatement::Step::Row) return -1;
  return s.columnInt64(0);
}

// ---- paging by name

Value MyLibraryDB::getNextSongsFromDB(const std::optional<std::string>& after) {
  const Operation operation(*this);
  return pageByName(after, std::nullopt, LibraryEntityType::Song);
}

Value MyLibraryDB::getNextSongsFromDB(const std::optional<std::string>& after, const std::optional<std::string>& till) {
  const Operation operation(*this);
  return pageByName(after, till.value_or(std::string()), LibraryEntityType::Song);
}

std::optional<Value> MyLibraryDB::getNextMediaFromDB(const std::optional<std::string>& after, int mediaType) {
  const Operation operation(*this);
  const int type = getDBMediaType(mediaType);
  if (type == LibraryEntityType::NotStored) return std::nullopt;
  return pageByName(after, std::nullopt, type);
}

std::optional<Value> MyLibraryDB::getNextMediaFromDB(const std::optional<std::string>& after,
                                                     const std::optional<std::string>& till, int mediaType) {
  const Operation operation(*this);
  const int type = getDBMediaType(mediaType);
  if (type == LibraryEntityType::NotStored) return std::nullopt;
  return pageByName(after, till.value_or(std::string()), type);
}

// `till` nullopt: a page of 100; a value: a range of up to 5000 up to that name (byte-wise,
// included); an empty one: no upper bound.
Value MyLibraryDB::pageByName(const std::optional<std::string>& after, const std::optional<std::string>& till,
                              int entityType) {
  const bool range = till.has_value();
  const bool bounded = range && !till->empty();
  const std::string lowerBound = after && !after->empty() ? *after : std::string(kFirstName);
  std::int64_t seqnumBound = kAfterWholeName;
  if (auto it = pageCursors_.find(entityType); it != pageCursors_.end() && after && *after == it->second.name) {
    seqnumBound = it->second.seqnum;
  }
  MemoryCopy* copy = copyForType(entityType);
  // The page's records, owned: copies of the shared ones of the memory copy, the table's read
  // records moved in as they are made. The last one's row number ends the page.
  Value page = Value::array();
  std::int64_t lastSeqnum = 0;

  if (copy && copy->loaded && copy->list) {
    const std::string lowerAfter = asciiLower(lowerBound);
    const std::string lowerTill = bounded ? asciiLower(*till) : std::string();
    const std::vector<NameKey>& order = nameOrder(*copy);
    // The first entry after (lowerAfter, seqnumBound), then on in order.
    auto first = std::upper_bound(order.begin(), order.end(), std::pair<const std::string&, std::int64_t>(lowerAfter, seqnumBound),
                                  [](const auto& bound, const NameKey& k) {
                                    return bound.first != k.name ? bound.first < k.name : bound.second < k.seqnum;
                                  });
    for (auto it = first; it != order.end(); ++it) {
      if (!range && page.size() >= kNamePageSize) break;
      if (bounded && it->name >= lowerTill) break;
      const MemoryEntry& entry = (*copy->list)[it->at];
      page.push_back(*entry.item);
      lastSeqnum = entry.seqnum;
    }
  } else {
    ensureNameIndex();
    // Rows whose record cannot be read are skipped; the read goes on past them until the page
    // is full or the table ends, so a run of such rows never looks like the end of the listing.
    const std::size_t want = range ? kNameRangeSize : kNamePageSize;
    std::string boundName = lowerBound;
    std::int64_t boundSeqnum = seqnumBound;
    bool complete = true;
    for (bool ended = false; !ended && page.size() < want;) {
      const int ask = static_cast<int>(want - page.size());
      SqliteStatement* s = kept(bounded ? kRangeByName : kPageByName);
      bool bindOk = s && s->bindAll(entityType, boundName, boundSeqnum) &&
                    (bounded ? s->bind(4, *till) && s->bind(5, ask) : s->bind(4, ask));
      int seen = 0;
      complete = bindOk && eachRow(*s, [&](const Row& row) {
                   ++seen;
                   boundName = row.name.value_or("");
                   boundSeqnum = row.seqnum;
                   if (!row.id) return;
                   if (std::optional<Value> entry = mediaEntry(row, true)) {
                     page.push_back(std::move(*entry));
                     lastSeqnum = row.seqnum;
                   }
                 }, &Row::readNamedMedia);
      if (s) s->reset();
      ended = !complete || seen < ask;
    }
    // The listing has reached its end: the copy is completed from the whole table (not from
    // the pages seen, which leave out names below "0" and any row written meanwhile). A failed
    // read completes nothing.
    if (copy && complete && page.empty()) fullLoad(entityType);
  }
  if (!page.empty()) pageCursors_[entityType] = PageCursor{listedName(page.back()), lastSeqnum};
  return page;
}

const std::vector<MyLibraryDB::NameKey>& MyLibraryDB::nameOrder(MemoryCopy& copy) {
  if (copy.byName) return *copy.byName;
  std::vector<NameKey>& order = copy.byName.emplace();
  const std::vector<MemoryEntry>& list = *copy.list;
  order.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) order.push_back(NameKey{asciiLower(listedName(*list[i].item)), list[i].seqnum, i});
  std::sort(order.begin(), order.end(), [](const NameKey& a, const NameKey& b) {
    return a.name != b.name ? a.name < b.name : a.seqnum < b.seqnum;
  });
  return order;
}

void MyLibraryDB::ensureNameIndex() {
  if (nameIndexReady_ || db() == nullptr || !tableReady_) return;
  nameIndexReady_ = db()->exec(kNameIndex);
  if (!nameIndexReady_) platform::logDebug(kLogDomain, "the name index was not made: " + db()->lastError().message);
}

}  // namespace melvo

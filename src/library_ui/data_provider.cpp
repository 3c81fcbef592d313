// The library list's paged letter sections: counts, starts, positions and the one page held.
#include "library_ui/data_provider.h"

#include <cstdlib>

#include "foundation/value_guards.h"
#include "library/library_manager.h"

namespace melvo {

namespace {

// A non-ASCII letter takes several bytes in UTF-8, so the size test already turns it away.
bool isAsciiLetterKey(const std::string& key) {
  return key.size() == 1 && ((key[0] >= 'A' && key[0] <= 'Z') || (key[0] >= 'a' && key[0] <= 'z'));
}

// The store writes counts as decimal text; anything else counts as none.
std::int64_t providerCountOf(const Value& count) {
  if (count.is_number_integer()) return std::max<std::int64_t>(0, count.get<std::int64_t>());
  if (!count.is_string()) return 0;
  const std::string& text = count.get_ref<const std::string&>();
  char* end = nullptr;
  const long long n = std::strtoll(text.c_str(), &end, 10);
  // Leading digits are enough: "12x" gives 12, while "x" moves the end pointer nowhere and gives
  // 0. Negative numbers also give 0.
  return end == text.c_str() || n < 0 ? 0 : n;
}

}  // namespace

DataProvider::DataProvider(std::uint32_t pageSize) : pageSize_(pageSize) {}

std::shared_ptr<DataProvider> DataProvider::initWithViewType(int viewType) {
  auto provider = std::make_shared<DataProvider>();
  provider->viewType_ = viewType;
  provider->buildDataSource();
  return provider;
}

int DataProvider::storeTypeFor(int viewType) {
  switch (viewType) {
    case 400:
      return 10;
    case 412:
      return 70;
    case 401:
      return 11;
    case 402:
      return 30;
    case 404:
      return 41;
    default:
      return 0;
  }
}

// The order matters: the keys come from the counts, and the row starts need both. The map sorts by
// byte, which would put "#" before "A", so that key is held back and appended last.
void DataProvider::buildDataSource() {
  sectionsByCount_ = getIndicesByCount();
  sortedKeys_.clear();
  for (const auto& [key, count] : sectionsByCount_) {
    if (key != kOtherKey) sortedKeys_.push_back(key);
  }
  if (sectionsByCount_.count(kOtherKey) != 0) sortedKeys_.push_back(kOtherKey);
  totalRowCount_ = buildRowCount();
  indexForSection_ = buildIndexForSection();
}

std::int32_t DataProvider::buildRowCount() const {
  std::int64_t total = 0;
  for (const auto& [key, count] : sectionsByCount_) total += count;
  // Summed in 64 bits and capped, so a huge total can't wrap negative.
  return static_cast<std::int32_t>(std::min<std::int64_t>(total, INT32_MAX));
}

// Each section starts where the ones before it end: counts A 3, B 2, # 4 give starts 0, 3, 5.
std::map<std::string, std::int64_t> DataProvider::buildIndexForSection() const {
  std::map<std::string, std::int64_t> starts;
  std::int64_t running = 0;
  for (const auto& key : sortedKeys_) {
    starts[key] = running;
    running += sectionsByCount_.at(key);
  }
  return starts;
}

std::map<std::string, std::int64_t> DataProvider::getIndicesByCount() const {
  std::map<std::string, std::int64_t> counts;
  const int type = storeTypeFor(viewType_);
  if (type == 0) return counts;
  const Value grouped = MyLibraryManager::sharedManager().getMediaCountGroupedByIndices(type);
  if (!grouped.is_object()) return counts;
  for (auto it = grouped.begin(); it != grouped.end(); ++it) {
    const std::int64_t count = providerCountOf(it.value());
    // Empty sections are dropped, so every key kept has at least one row and no two sections share
    // a start.
    if (count == 0) continue;
    // Adds rather than assigns, because several store keys can fold into "#": "1" with 2 and "?"
    // with 3 make 5.
    counts[isAsciiLetterKey(it.key()) ? it.key() : std::string(kOtherKey)] += count;
  }
  return counts;
}

std::vector<std::string> DataProvider::sortedSections() const { return sortedKeys_; }

std::int64_t DataProvider::startOf(const std::string& key) const {
  auto it = indexForSection_.find(key);
  // An unknown key answers 0, the same as the first section's start.
  return it == indexForSection_.end() ? 0 : it->second;
}

std::int32_t DataProvider::totalRowCount() const {
  return isFiltering_ ? static_cast<std::int32_t>(filterArray_.size()) : totalRowCount_;
}

long DataProvider::sectionCount() const { return isFiltering_ ? 1 : static_cast<long>(sortedKeys_.size()); }

long DataProvider::rowCountForSection(long section) const {
  if (isFiltering_) return static_cast<long>(filterArray_.size());
  if (section < 0 || section >= static_cast<long>(sortedKeys_.size())) return 0;
  return static_cast<long>(sectionsByCount_.at(sortedKeys_[static_cast<std::size_t>(section)]));
}

// Finds the last section starting at or before the index. With starts 0, 3, 5, index 4 stops at
// the third section and answers 1; an index past the end answers the last section.
long DataProvider::sectionForIndex(std::int64_t index) const {
  long section = 0;
  for (std::size_t i = 0; i < sortedKeys_.size(); ++i) {
    if (startOf(sortedKeys_[i]) > index) return i == 0 ? 0 : static_cast<long>(i) - 1;
    section = static_cast<long>(i);
  }
  return section;
}

long DataProvider::rowForIndex(std::int64_t index) const {
  if (sortedKeys_.empty()) return static_cast<long>(index);
  return static_cast<long>(index - startOf(sortedKeys_[static_cast<std::size_t>(sectionForIndex(index))]));
}

// Pages count from 1: with 20 rows a page, positions 0 to 19 are page 1 and 20 is page 2. The
// guard also avoids dividing by a zero page size.
std::uint64_t DataProvider::pageForIndex(std::int64_t index) const {
  if (pageSize_ == 0 || index < 0) return initialPageIndex_;
  return initialPageIndex_ + static_cast<std::uint64_t>(index) / pageSize_;
}

std::uint64_t DataProvider::numberOfPages() const {
  if (pageSize_ == 0 || totalRowCount_ <= 0) return 0;
  // Rounds up, so 45 rows at 20 a page need 3 pages.
  return (static_cast<std::uint64_t>(totalRowCount_) + pageSize_ - 1) / pageSize_;
}

// With no rows this is 0, one below the first page number.
std::uint64_t DataProvider::lastPageIndex() const { return numberOfPages() + initialPageIndex_ - 1; }

// For 45 rows at 20 a page, page 3 gives {40, 5}. A remainder of 0 means the last page is full and
// keeps the whole page size.
std::pair<std::int64_t, std::int64_t> DataProvider::indexSetForPage(std::uint64_t page) const {
  const std::int64_t first = static_cast<std::int64_t>((page - initialPageIndex_) * pageSize_);
  std::int64_t count = pageSize_;
  if (page == lastPageIndex() && pageSize_ != 0) {
    const std::int64_t rest = totalRowCount_ % static_cast<std::int64_t>(pageSize_);
    if (rest != 0) count = rest;
  }
  return {first, count};
}

Value DataProvider::fetchDataTypeFromIndex(std::int64_t index) const {
  const int type = storeTypeFor(viewType_);
  // The store takes an int, so larger positions are refused before the cast.
  if (type == 0 || index < 0 || index > INT32_MAX) return Value::array();
  Value rows = MyLibraryManager::sharedManager().getMediasFromIndex(static_cast<int>(index), type);
  return rows.is_array() ? rows : Value::array();
}

// Turns section and row into a position in the store's order, reads that position's page unless it
// is the one held, then answers from the held page. Moving back to an earlier page reads the store
// again.
Value DataProvider::objectAtRow(long row, long section) {
  if (row < 0) return Value::object();
  if (isFiltering_) {
    return row < static_cast<long>(filterArray_.size()) ? filterArray_[static_cast<std::size_t>(row)] : Value::object();
  }
  if (section < 0 || section >= static_cast<long>(sortedKeys_.size()) || row >= rowCountForSection(section)) {
    return Value::object();
  }
  const std::int64_t position = startOf(sortedKeys_[static_cast<std::size_t>(section)]) + row;
  const std::uint64_t page = pageForIndex(position);
  // The entry stands only while the read runs, so a nested request for the same page starts no
  // second read.
  if (page != currentPage_ && dataLoadingOperations_.count(page) == 0) {
    dataLoadingOperations_[page] = true;
    const auto [first, count] = indexSetForPage(page);
    Value rows = fetchDataTypeFromIndex(first);
    ++pageReads_;
    dataLoadingOperations_.erase(page);
    // The range and page number are replaced together with the rows, since the offset below is
    // measured from the held page's first position.
    currentFirst_ = first;
    currentCount_ = count;
    currentPage_ = page;
    batchedArray_ = std::move(rows);
  }
  const std::int64_t offset = position - currentFirst_;
  // Only a row of the page read: a short page leaves the rest empty.
  if (offset < 0 || offset >= currentCount_ || offset >= static_cast<std::int64_t>(batchedArray_.size())) {
    return Value::object();
  }
  const Value& record = batchedArray_[static_cast<std::size_t>(offset)];
  return record.is_object() ? record : Value::object();
}

// An empty array or a non-array turns filtering off and brings the letter sections back.
void DataProvider::setFilterArray(const Value& filter) {
  filterArray_ = filter.is_array() ? filter : Value::array();
  isFiltering_ = !filterArray_.empty();
}

void DataProvider::refreshData() {
  buildDataSource();
  batchedArray_ = Value::array();
  currentFirst_ = 0;
  currentCount_ = 0;
  // Page numbers start at 1, so 0 matches no page and the next row asked for is read afresh. The
  // filter is left as it was.
  currentPage_ = 0;
  dataLoadingOperations_.clear();
}

}  // namespace melvo

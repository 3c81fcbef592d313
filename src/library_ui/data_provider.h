#pragma once
// `DataProvider`: the rows of one library category for the library list screen, without loading
// the whole category. It asks the library store how many items begin with each first character,
// lays them out as letter sections ("#" last), maps a section and row to a position in the
// store's ordered list, and reads the store 20 rows at a time, keeping only the page last read.
// With a filter array set it serves that array as one section instead.
//
// The store lists names that begin with an ASCII letter first (capitals before small letters,
// byte order), then every other name. So the provider keeps a section per ASCII letter and
// counts every other first character ("0" to "9", punctuation, accented letters, an empty name)
// under "#", the last section: the positions then agree with the store's order. A row beyond
// what its page read returned (the library changed without a refresh) is an empty record, never
// a row of another page. Main thread only; every read is a synchronous store call.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/value.h"

namespace melvo {

class DataProvider;

// Both optional; the provider reads synchronously and sends neither.
class DataProviderDelegate {
 public:
  virtual ~DataProviderDelegate() = default;
  virtual void dataProviderWillLoad(DataProvider&, const std::vector<std::int64_t>& indexes) { (void)indexes; }
  virtual void dataProviderDidLoad(DataProvider&, const std::vector<std::int64_t>& indexes) { (void)indexes; }
};

class DataProvider {
 public:
  static constexpr std::uint32_t kDefaultPageSize = 20;  // `DataProviderDefaultPageSize`
  static constexpr const char* kOtherKey = "#";

  explicit DataProvider(std::uint32_t pageSize = kDefaultPageSize);
  // The provider of a list screen's `ViewType`, with its counts read.
  static std::shared_ptr<DataProvider> initWithViewType(int viewType);

  // The store's `MediaType` for a list `ViewType`; 0 (no data) for any other.
  static int storeTypeFor(int viewType);

  void buildDataSource();
  std::int32_t buildRowCount() const;
  std::map<std::string, std::int64_t> buildIndexForSection() const;

  std::int32_t totalRowCount() const;
  long sectionCount() const;
  long rowCountForSection(long section) const;
  long rowForIndex(std::int64_t index) const;
  long sectionForIndex(std::int64_t index) const;
  // Every key, whether or not a filter is set ("#" last).
  std::vector<std::string> sectionIndexTitles() const { return sortedSections(); }
  // The record of the row; an empty object when there is none.
  Value objectAtRow(long row, long section);

  // {key -> count} as the provider uses them (see the header comment for "#").
  std::map<std::string, std::int64_t> getIndicesByCount() const;
  Value fetchDataTypeFromIndex(std::int64_t index) const;
  void setFilterArray(const Value& filter);
  const Value& filterArray() const { return filterArray_; }
  bool isFiltering() const { return isFiltering_; }
  std::vector<std::string> sortedSections() const;
  void refreshData();

  std::uint64_t pageForIndex(std::int64_t index) const;
  std::uint64_t numberOfPages() const;
  std::uint64_t lastPageIndex() const;
  // The first position of the page and how many positions it covers.
  std::pair<std::int64_t, std::int64_t> indexSetForPage(std::uint64_t page) const;

  int viewType() const { return viewType_; }
  std::weak_ptr<DataProviderDelegate> delegate;

  // What the provider holds (tests).
  std::uint64_t currentPage() const { return currentPage_; }
  std::size_t pageReads() const { return pageReads_; }
  std::int64_t startOf(const std::string& key) const;

 private:
  std::map<std::string, std::int64_t> sectionsByCount_;
  std::map<std::string, std::int64_t> indexForSection_;
  std::vector<std::string> sortedKeys_;
  std::map<std::uint64_t, bool> dataLoadingOperations_;
  Value batchedArray_ = Value::array();
  std::int64_t currentFirst_ = 0;
  std::int64_t currentCount_ = 0;
  bool isFiltering_ = false;
  std::int32_t totalRowCount_ = 0;
  std::uint64_t currentPage_ = 0;
  std::uint64_t initialPageIndex_ = 1;
  std::uint32_t pageSize_;
  int viewType_ = 0;
  Value filterArray_ = Value::array();
  std::size_t pageReads_ = 0;
};

}  // namespace melvo

#pragma once
// An index path: a section and a row (tables) or item (collections). Ordered by section,
// then row, as the platform sorts them.
#include <compare>
#include <cstddef>
#include <functional>
#include <set>
#include <string>

namespace melvo::platform {

class IndexPath {
 public:
  constexpr IndexPath() = default;
  static constexpr IndexPath forRow(long row, long section) { return IndexPath(section, row); }
  static constexpr IndexPath forItem(long item, long section) { return IndexPath(section, item); }

  constexpr long section() const { return section_; }
  constexpr long row() const { return row_; }
  constexpr long item() const { return row_; }

  constexpr auto operator<=>(const IndexPath&) const = default;
  constexpr bool operator==(const IndexPath&) const = default;

  // "[section, row]"
  std::string description() const;

 private:
  constexpr IndexPath(long section, long row) : section_(section), row_(row) {}
  long section_ = 0;  // declared first so the default ordering is section, then row
  long row_ = 0;
};

std::string toString(const IndexPath& indexPath);

struct IndexPathHash {
  size_t operator()(const IndexPath& p) const noexcept {
    return std::hash<long>()(p.section()) * 1000003u ^ std::hash<long>()(p.row());
  }
};

// A set of section numbers (insertSections, deleteSections, reloadSections).
using IndexSet = std::set<long>;

}  // namespace melvo::platform

#pragma once
// An index path: a section and a row (tables) or item (collections). Ordered by section,
// then row, as the platform sorts them.
#include <compare>
#include <cstddef>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace melvo::platform {

class IndexPath {
 public:
  constexpr IndexPath() = default;
  // The platform's "no such index" (a row of kNotFound names a whole section where accepted).
  static constexpr long kNotFound = std::numeric_limits<long>::max();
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

// The changes of one batch update of a table or collection view: deletions, reloads and move
// sources in the index paths of before, insertions and move targets in those of after.
// check() compares them with the counts before and after; map() then tells where a row of
// before ends up.
class BatchUpdate {
 public:
  std::vector<long> oldCounts;  // rows (items) per section before the update
  IndexSet insertedSections;
  IndexSet deletedSections;
  IndexSet reloadedSections;
  std::vector<std::pair<long, long>> movedSections;
  std::vector<IndexPath> insertedItems;
  std::vector<IndexPath> deletedItems;
  std::vector<IndexPath> reloadedItems;
  std::vector<std::pair<IndexPath, IndexPath>> movedItems;

  // "" when the counts after the update add up (for every surviving section: after = before
  // + inserted - deleted + moved in - moved out; sections likewise) and every index path is in
  // range; otherwise what is wrong. `noun` names the elements ("row", "item").
  std::string check(const std::vector<long>& newCounts, const std::string& noun);
  // After a successful check: the index path after the update of an element of before, or
  // nullopt when it was deleted or reloaded (or its section was).
  std::optional<IndexPath> map(const IndexPath& before) const;

 private:
  std::vector<long> sectionMap_;
  std::map<long, std::vector<long>> deletedBy_, insertedBy_, outBy_, inBy_;
  std::map<IndexPath, IndexPath> moves_;
};

}  // namespace melvo::platform

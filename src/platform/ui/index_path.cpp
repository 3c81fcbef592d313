/*
 * Validates one batch of section and element changes against the counts before and after it, then
 * translates old positions into new ones. check() rebuilds the section map, the per-section row
 * lists and the move table from the public change lists; map() only reads them. So map() is
 * meaningful only after a check() that returned an empty string, and with the change lists left as
 * they were, since it also looks at the reloads directly.
 */
#include "platform/ui/index_path.h"

#include <algorithm>

namespace melvo::platform {

std::string IndexPath::description() const {
  return "[" + std::to_string(section_) + ", " + std::to_string(row_) + "]";
}

std::string toString(const IndexPath& indexPath) { return indexPath.description(); }

}  // namespace melvo::platform

namespace melvo::platform {

namespace {

// A section out of range counts as holding 0 elements, so the row tests in check() reject every
// row in it without a separate section test.
long countAt(const std::vector<long>& counts, long section) {
  return section >= 0 && section < static_cast<long>(counts.size()) ? counts[static_cast<size_t>(section)] : 0;
}

}  // namespace

std::string BatchUpdate::check(const std::vector<long>& newCounts, const std::string& noun) {
  const long oldSections = static_cast<long>(oldCounts.size());
  const long newSections = static_cast<long>(newCounts.size());
  const std::string nouns = noun + "s";
  // -1 stands for a section with no place after the update; deleted sections keep it, the others
  // are overwritten below. Clearing the rest lets the same object be checked again without results
  // left from an earlier call.
  sectionMap_.assign(static_cast<size_t>(oldSections), -1);
  deletedBy_.clear();
  insertedBy_.clear();
  outBy_.clear();
  inBy_.clear();
  moves_.clear();

  // Sections.
  std::set<long> moveSources, moveTargets;
  for (auto& [from, to] : movedSections) {
    if (from < 0 || from >= oldSections || to < 0 || to >= newSections) {
      return "attempt to move section " + std::to_string(from) + " to " + std::to_string(to) +
             ", which does not exist";
    }
    // The sets refuse a repeated source or a repeated target, and both are used again below to
    // leave moved sections out of the pairing.
    if (!moveSources.insert(from).second || !moveTargets.insert(to).second) return "a section is moved twice";
  }
  for (long s : deletedSections) {
    if (s < 0 || s >= oldSections) {
      return "attempt to delete section " + std::to_string(s) + ", but there are only " +
             std::to_string(oldSections) + " sections before the update";
    }
  }
  for (long s : reloadedSections) {
    if (s < 0 || s >= oldSections) {
      return "attempt to reload section " + std::to_string(s) + ", but there are only " +
             std::to_string(oldSections) + " sections before the update";
    }
  }
  for (long s : insertedSections) {
    if (s < 0 || s >= newSections) {
      return "attempt to insert section " + std::to_string(s) + ", but there are only " +
             std::to_string(newSections) + " sections after the update";
    }
  }
  long inserted = static_cast<long>(insertedSections.size()), deleted = static_cast<long>(deletedSections.size());
  // Moves do not appear in this sum because a moved section leaves one place and takes another, so
  // the total stays the same.
  if (newSections != oldSections + inserted - deleted) {
    return "invalid number of sections. The number of sections after the update (" + std::to_string(newSections) +
           ") must be equal to the number of sections before the update (" + std::to_string(oldSections) +
           "), plus or minus the number of sections inserted or deleted (" + std::to_string(inserted) +
           " inserted, " + std::to_string(deleted) + " deleted)";
  }
  // Survivors keep their order in the places inserted and moved sections leave free.
  std::vector<long> survivors, free;
  // With 4 sections, section 1 deleted and a new one inserted at 0, the survivors are 0, 2, 3 and
  // the free places 1, 2, 3, so they pair up as 0 to 1, 2 to 2 and 3 to 3.
  for (long s = 0; s < oldSections; ++s) {
    if (!deletedSections.count(s) && !moveSources.count(s)) survivors.push_back(s);
  }
  for (long t = 0; t < newSections; ++t) {
    if (!insertedSections.count(t) && !moveTargets.count(t)) free.push_back(t);
  }
  // The totals can add up while these lists differ in length, as when one section is both deleted
  // and moved. Stopping here keeps the pairing below within both lists.
  if (survivors.size() != free.size()) return "invalid section moves";
  for (size_t i = 0; i < survivors.size(); ++i) sectionMap_[static_cast<size_t>(survivors[i])] = free[i];
  for (auto& [from, to] : movedSections) sectionMap_[static_cast<size_t>(from)] = to;

  // Elements.
  for (const IndexPath& p : deletedItems) {
    // Rows of a deleted section go with it, so naming them as well is neither range-checked nor
    // counted.
    if (deletedSections.count(p.section())) continue;
    if (p.row() < 0 || p.row() >= countAt(oldCounts, p.section())) {
      return "attempt to delete " + noun + " " + std::to_string(p.row()) + " from section " +
             std::to_string(p.section()) + ", which only contains " + std::to_string(countAt(oldCounts, p.section())) +
             " " + nouns + " before the update";
    }
    deletedBy_[p.section()].push_back(p.row());
  }
  for (const IndexPath& p : reloadedItems) {
    if (p.row() < 0 || p.row() >= countAt(oldCounts, p.section())) {
      return "attempt to reload " + noun + " " + p.description() + ", which does not exist before the update";
    }
  }
  for (const IndexPath& p : insertedItems) {
    // An inserted section brings all its rows, so insertions named inside it are redundant and
    // skipped.
    if (insertedSections.count(p.section())) continue;
    if (p.row() < 0 || p.row() >= countAt(newCounts, p.section())) {
      return "attempt to insert " + noun + " " + std::to_string(p.row()) + " into section " +
             std::to_string(p.section()) + ", but there are only " + std::to_string(countAt(newCounts, p.section())) +
             " " + nouns + " in section " + std::to_string(p.section()) + " after the update";
    }
    insertedBy_[p.section()].push_back(p.row());
  }
  std::map<long, long> movedIn, movedOut;
  for (auto& [from, to] : movedItems) {
    if (from.row() < 0 || from.row() >= countAt(oldCounts, from.section()) || to.row() < 0 ||
        to.row() >= countAt(newCounts, to.section())) {
      return "attempt to move " + noun + " " + from.description() + " to " + to.description() +
             ", which does not exist";
    }
    // This catches a repeated source; a repeated target shows up as a duplicate in inBy_ below.
    if (!moves_.emplace(from, to).second) return "a " + noun + " is moved twice";
    outBy_[from.section()].push_back(from.row());
    inBy_[to.section()].push_back(to.row());
    movedOut[from.section()]++;
    movedIn[to.section()]++;
  }
  // Sorting puts duplicates side by side for the test here and is also what the binary searches in
  // map() rely on.
  for (auto* byMap : {&deletedBy_, &insertedBy_, &outBy_, &inBy_}) {
    for (auto& [s, rows] : *byMap) {
      std::sort(rows.begin(), rows.end());
      if (std::adjacent_find(rows.begin(), rows.end()) != rows.end()) {
        return "a " + noun + " of section " + std::to_string(s) + " is named twice";
      }
    }
  }
  for (long s = 0; s < oldSections; ++s) {
    long t = sectionMap_[static_cast<size_t>(s)];
    // A deleted section has no count after the update, and a reloaded one may change its count
    // freely.
    if (t < 0 || reloadedSections.count(s)) continue;
    long before = countAt(oldCounts, s), after = countAt(newCounts, t);
    // Deletions are looked up by the old section number and insertions by the new one, as they
    // were stored; a section without changes gives an empty list.
    long del = static_cast<long>(deletedBy_[s].size()), ins = static_cast<long>(insertedBy_[t].size());
    long in = movedIn[t], out = movedOut[s];
    // For example, 5 rows with 2 deleted, 1 inserted and 1 moved in must leave 5 - 2 + 1 + 1 - 0 =
    // 5.
    if (after != before - del + ins + in - out) {
      return "invalid number of " + nouns + " in section " + std::to_string(t) + ". The number of " + nouns +
             " contained in an existing section after the update (" + std::to_string(after) +
             ") must be equal to the number of " + nouns + " contained in that section before the update (" +
             std::to_string(before) + "), plus or minus the number of " + nouns +
             " inserted or deleted from that section (" + std::to_string(ins) + " inserted, " + std::to_string(del) +
             " deleted) and plus or minus the number of " + nouns + " moved into or out of that section (" +
             std::to_string(in) + " moved in, " + std::to_string(out) + " moved out)";
    }
  }
  return "";
}

std::optional<IndexPath> BatchUpdate::map(const IndexPath& p) const {
  long s = p.section();
  if (s < 0 || s >= static_cast<long>(sectionMap_.size())) return std::nullopt;
  // An explicit move is answered first, so its target holds even when the source's section is
  // deleted or reloaded.
  if (auto m = moves_.find(p); m != moves_.end()) return m->second;
  long t = sectionMap_[static_cast<size_t>(s)];
  if (t < 0 || reloadedSections.count(s)) return std::nullopt;
  if (std::find(reloadedItems.begin(), reloadedItems.end(), p) != reloadedItems.end()) return std::nullopt;
  // A lasting empty list lets rowsOf return a reference for a missing key without adding an entry,
  // which this const method could not do.
  static const std::vector<long> none;
  auto rowsOf = [](const std::map<long, std::vector<long>>& m, long key) -> const std::vector<long>& {
    auto it = m.find(key);
    return it == m.end() ? none : it->second;
  };
  const auto& del = rowsOf(deletedBy_, s);
  if (std::binary_search(del.begin(), del.end(), p.row())) return std::nullopt;
  const auto& out = rowsOf(outBy_, s);
  long r = p.row();
  // First close the gaps: lower_bound counts the deleted, then the moved out rows above this one,
  // both in the old numbering.
  r -= static_cast<long>(std::lower_bound(del.begin(), del.end(), p.row()) - del.begin());
  r -= static_cast<long>(std::lower_bound(out.begin(), out.end(), p.row()) - out.begin());
  std::vector<long> added = rowsOf(insertedBy_, t);
  const auto& in = rowsOf(inBy_, t);
  added.insert(added.end(), in.begin(), in.end());
  std::sort(added.begin(), added.end());
  // Then open the places of new rows, whose numbers are final ones, so they must be taken in
  // ascending order. Old row 4 with row 1 deleted and rows inserted at 0 and 4 starts at 3,
  // becomes 4, then 5; in descending order it would stop at 4.
  for (long i : added) {
    if (i <= r) ++r;
  }
  return IndexPath::forRow(r, t);
}

}  // namespace melvo::platform

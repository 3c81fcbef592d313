/*
 * Keeps the id index in step with the queue list being asked about: a look-up first brings the
 * index up to date, then hands out the shared id set.
 */
#include "playback/queue_ids.h"

#include "content/module_sections.h"

namespace melvo {

namespace {

// Ownership is compared instead of the address, so an expired entry can still be checked and a
// null item matches a null one.
bool sameIndexedRecord(const std::weak_ptr<Value>& indexed, const QueueItem& item) {
  return !indexed.owner_before(item) && !item.owner_before(indexed);
}

}  // namespace

void QueueIds::follow(const QueueList& list) {
  std::size_t kept = records_.size();
  const std::uint64_t written = stored_queue::recordsWrittenCount();
  if (kept > list.size() || written != recordsWritten_) {
    // The index is kept whole or dropped whole: the id set has no counts, so one record's id could
    // not be removed while another may share it.
    kept = 0;
  } else {
    for (std::size_t i = 0; i < kept; ++i) {
      if (!sameIndexedRecord(records_[i], list[i])) {
        kept = 0;
        break;
      }
    }
  }
  if (kept == 0 && !records_.empty()) forgetAll();
  recordsWritten_ = written;
  records_.reserve(list.size());
  for (std::size_t i = kept; i < list.size(); ++i) {
    const QueueItem& item = list[i];
    records_.emplace_back(item);
    members_.insert(item.get());
    ids_.insert(item ? MediaUtil_n::idFor(*item) : std::string());
  }
}

const std::unordered_set<std::string>& QueueIds::idsOf(const QueueList& list) {
  follow(list);
  return ids_;
}

void QueueIds::forget(const Value* record) {
  if (members_.count(record) != 0) forgetAll();
}

void QueueIds::forgetAll() {
  records_.clear();
  members_.clear();
  ids_.clear();
}

}  // namespace melvo

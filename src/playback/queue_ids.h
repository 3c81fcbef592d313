#pragma once
// The ids of a queue list's records, kept from one look-up to the next, so that asking whether
// a few ids are queued (the duplicate question of every add) does not compute the id of every
// record of a long queue again.
//
// The list asked about is compared with the one last indexed, record by record, by allocation
// (the index keeps each allocation from being taken by another record): records appended since
// are indexed, any other change indexes the list anew. A record's id may change when it is
// written in place: every such write passes the stored queue's gates (stored_queue.h), and the
// index starts again after a pass of the gate for all records (`stored_queue::awaitArchives`);
// whoever passes the gate for one record (`awaitArchivesOf`) also calls `forget` with it.
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "playback/stored_queue.h"

namespace melvo {

class QueueIds {
 public:
  // The ids of the records of `list` (each record's MediaUtil_n::idFor; "" for a null item or
  // a record without an id), valid until the next call or `forget`.
  const std::unordered_set<std::string>& idsOf(const QueueList& list);
  // Before `record` is written in place: an indexed record makes the index start again.
  void forget(const Value* record);
  void forgetAll();

 private:
  void follow(const QueueList& list);
  std::vector<std::weak_ptr<Value>> records_;  // the list as indexed, in order
  std::unordered_set<const Value*> members_;
  std::unordered_set<std::string> ids_;
  std::uint64_t recordsWritten_ = 0;  // stored_queue::recordsWrittenCount() when indexed
};

}  // namespace melvo

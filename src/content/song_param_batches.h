#pragma once
// The batches of "song.getParam" that the background refreshers of the songs the user keeps
// send: a run asks the service for a few fields of each kept song, at most 100 ids a request
// (form "pids", ids joined with ","; query "fields"), and sends the next batch only after the
// previous answer was dealt with. A refresher stores the server stamp of its last completed run
// in the user defaults as decimal seconds.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/liveness.h"
#include "platform/runtime/value.h"

namespace melvo::platform {
class DispatchQueue;
}  // namespace melvo::platform

namespace melvo::song_param_batches {

inline constexpr const char* kMethod = "song.getParam";
inline constexpr const char* kPidsParam = "pids";
inline constexpr const char* kFieldsParam = "fields";
inline constexpr std::size_t kBatchSize = 100;

// The stamp stored under the user default: 0 when missing, empty or not a decimal number.
std::uint64_t storedStamp(const char* defaultsKey);

// The next batch of `pids` from `index` (which advances past it), joined with ","; nothing when
// every id was sent.
std::optional<std::string> nextBatch(const std::vector<std::string>& pids, std::int64_t& index);

// Sends the batch from the main loop, where the request layer lives, and hands the answer (or
// the failure's description) to the refresher's serial queue, unless the refresher `alive` watches is
// gone by then.
// The queue is held weakly: a refresher that is gone takes its queue with it.
void request(const std::string& fields, std::string joinedPids, std::weak_ptr<platform::DispatchQueue> queue,
             platform::Liveness::Watch alive, std::function<void(const Value& reply)> onAnswer,
             std::function<void(const std::string& description)> onFailure);

}  // namespace melvo::song_param_batches

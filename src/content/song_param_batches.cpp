/*
 * Cuts a list of ids into requests and carries each answer back to the queue of the refresher that
 * asked. A run calls nextBatch with the same index until it gives nothing, and passes each joined
 * text to request, whose answer arrives as a later step. The caller keeps the index between calls,
 * since nothing is held here.
 */
#include "content/song_param_batches.h"

#include <algorithm>
#include <charconv>

#include "platform/runtime/dispatch.h"
#include "platform/runtime/world.h"
#include "platform/storage/user_defaults.h"
#include "service/api.h"
#include "service/api_url.h"

namespace melvo::song_param_batches {

std::uint64_t storedStamp(const char* defaultsKey) {
  const std::optional<std::string> text = platform::UserDefaults::standard().string(defaultsKey);
  if (!text || text->empty()) return 0;
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
  // A partly read text counts as unreadable: "12x" stops at the x and gives 0, as does a number
  // too large for 64 bits.
  if (ec != std::errc() || end != text->data() + text->size()) return 0;
  return value;
}

std::optional<std::string> nextBatch(const std::vector<std::string>& pids, std::int64_t& index) {
  if (pids.empty() || index < 0 || index >= static_cast<std::int64_t>(pids.size())) return std::nullopt;
  const auto from = static_cast<std::size_t>(index);
  // The last batch takes the remainder: 250 ids give 100, 100 and 50, and the index then stands at
  // 250, where the check above ends the run.
  const std::size_t count = std::min<std::size_t>(kBatchSize, pids.size() - from);
  index += static_cast<std::int64_t>(count);
  std::string joined;
  for (std::size_t i = from; i < from + count; ++i) {
    if (i > from) joined += ',';
    joined += pids[i];
  }
  return joined;
}

void request(const std::string& fields, std::string joinedPids, std::weak_ptr<platform::DispatchQueue> queue,
             platform::Liveness::Watch alive, std::function<void(const Value& reply)> onAnswer,
             std::function<void(const std::string& description)> onFailure) {
  auto send = [fields, joinedPids = std::move(joinedPids), queue, alive, onAnswer = std::move(onAnswer),
               onFailure = std::move(onFailure)]() mutable {
    // The send may have waited in the main queue while the refresher went away.
    if (!alive.alive()) return;
    Value body = Value::object();
    body[kPidsParam] = std::move(joinedPids);
    const std::string url = Util::constructApiRequest(kMethod, Value{{kFieldsParam, fields}});
    // Hands a step to the refresher's queue while the refresher lives.
    auto toQueue = [queue, alive](std::function<void()> step) {
      if (!alive.alive()) return;
      // The step looks again when it runs, because the refresher can go between queueing and
      // running.
      if (auto q = queue.lock()) q->async([alive, step = std::move(step)] { if (alive.alive()) step(); });
    };
    API::POSTURL(
        url, &body, true,
        [toQueue, onAnswer](const Value& reply) { toQueue([onAnswer, reply] { onAnswer(reply); }); },
        [toQueue, onFailure](const OptionalError& error) {
          std::string description = error ? error->localizedDescription() : std::string("no reply");
          toQueue([onFailure, description] { onFailure(description); });
        });
  };
  if (platform::World::current().mainLoop().isMainThread()) {
    send();
  } else {
    platform::DispatchQueue::main().async(std::move(send));
  }
}

}  // namespace melvo::song_param_batches

// The user's listening history, as the service records it.
//
//   content.getListeningHistory
//       page (from 0), size (entries a page, 1 to 100; 10 without one)
//       {"results": [{"ts", "media"}, ...]} newest first. The entries are the state key
//       "listening_history" (newest first; tests set it whole, any shape) to which every song
//       stream the service starts serving adds one entry (see recordListeningHistoryPlay); the
//       plays it records keep the newest kHistoryKeptPlays, so a service that plays for hours
//       does not grow with them.
#include <algorithm>
#include <string>

#include "melvo/localservice/catalogue.h"
#include "melvo/localservice/method_table.h"

namespace melvo::localservice {

namespace {

constexpr long long kHistoryDefaultSize = 10;
constexpr long long kHistoryMaxSize = 100;
// A second start of the same song this soon after the first (a range request, a bitrate
// variant) is the same play.
constexpr double kHistorySamePlaySeconds = 30;
// One page of the largest size.
constexpr std::size_t kHistoryKeptPlays = static_cast<std::size_t>(kHistoryMaxSize);

ApiResponse listeningHistory(const ApiCall& call) {
  const auto it = call.state.find(kListeningHistoryKey);
  const Value entries = it != call.state.end() && it->is_array() ? *it : Value::array();
  const long long size = std::clamp(call.intParam("size", kHistoryDefaultSize), 1LL, kHistoryMaxSize);
  const long long page = std::max(call.intParam("page", 0), 0LL);
  Value results = Value::array();
  const long long total = static_cast<long long>(entries.size());
  // No product of page and size can overflow: the page is cut at the entries' end first.
  if (page <= total / size) {
    for (long long i = page * size; i < std::min(total, page * size + size); ++i) {
      results.push_back(entries[static_cast<std::size_t>(i)]);
    }
  }
  return Value{{"results", results}};
}

}  // namespace

void recordListeningHistoryPlay(Value& state, const Value& song, double now) {
  if (!song.is_object()) return;
  Value& history = state[kListeningHistoryKey];
  if (!history.is_array()) history = Value::array();
  if (!history.empty() && history.front().is_object()) {
    const Value& newest = history.front();
    const auto media = newest.find("media");
    const auto ts = newest.find("ts");
    if (media != newest.end() && media->is_object() && media->value("id", "") == song.value("id", "") &&
        ts != newest.end() && ts->is_number() && now - ts->get<double>() < kHistorySamePlaySeconds) {
      return;
    }
  }
  history.insert(history.begin(), Value{{"ts", now}, {"media", song}});
  if (history.size() > kHistoryKeptPlays) history.erase(history.begin() + kHistoryKeptPlays, history.end());
}

void registerHistoryMethods(MethodTable& table) { table.add("content.getListeningHistory", listeningHistory); }

}  // namespace melvo::localservice

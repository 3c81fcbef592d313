// The video fields of songs: "song.getParam" answers the requested field paths of each song;
// "thirdPartyVideo.getUGC" the partner clips of a song.
#include <string>
#include <vector>

#include "melvo/localservice/catalogue.h"
#include "melvo/localservice/method_table.h"
#include "separated_ids.h"

namespace melvo::localservice {
namespace {

constexpr const char* kPidsParam = "pids";
constexpr const char* kFieldsParam = "fields";
constexpr const char* kSongIdParam = "pid";

// The value at a dotted path ("more_info.videos"); nullptr when a step is missing or empty.
const Value* valueAt(const Value& record, const std::string& path) {
  const std::vector<std::string> steps = splitIds(path, '.');
  if (steps.empty() || path.front() == '.' || path.back() == '.' || path.find("..") != std::string::npos) {
    return nullptr;
  }
  const Value* at = &record;
  for (const std::string& step : steps) {
    if (!at->is_object()) return nullptr;
    auto it = at->find(step);
    if (it == at->end()) return nullptr;
    at = &*it;
  }
  return at;
}

// A reply keyed by song id; under each the requested paths the record has, with their values.
// Ids that name no song are left out.
ApiResponse songParams(const ApiCall& call) {
  const std::vector<std::string> fields = splitIds(call.paramOr(kFieldsParam, ""), ',');
  Value reply = Value::object();
  for (const std::string& pid : splitIds(call.paramOr(kPidsParam, ""), ',')) {
    const Value* song = call.catalogue.find(pid, "song");
    if (!song) continue;
    Value entry = Value::object();
    for (const std::string& field : fields) {
      if (const Value* value = valueAt(*song, field)) entry[field] = *value;
    }
    reply[pid] = std::move(entry);
  }
  return reply;
}

// The partner clips of a song: the clip entries its more_info lists ("third_party_videos"),
// and as extra data the clip asked for (video_id, partner_id, when given) and the song's title.
// A song without clips answers an empty list; an unknown id an empty object.
ApiResponse partnerClips(const ApiCall& call) {
  const Value* song = call.catalogue.find(call.paramOr(kSongIdParam, ""), "song");
  if (!song) return Value::object();
  const Value* clips = valueAt(*song, "more_info.third_party_videos");
  Value extra = Value::object();
  for (const char* key : {"video_id", "partner_id"}) {
    const std::string value = call.paramOr(key, "");
    if (!value.empty()) extra[key] = value;
  }
  const Value* title = valueAt(*song, "title");
  extra["title"] = title && title->is_string() ? *title : Value("");
  return Value{{"third_party_videos", clips && clips->is_array() ? *clips : Value::array()},
               {"extra_data", std::move(extra)}};
}

}  // namespace

void registerVideoMethods(MethodTable& table) {
  table.add("song.getParam", songParams);
  table.add("thirdPartyVideo.getUGC", partnerClips);
}

}  // namespace melvo::localservice

#include "content/song_util.h"

#include <cctype>

#include "foundation/value_guards.h"

namespace melvo::SongUtil {

namespace {

constexpr std::int64_t kRightsCodeMissing = 2;
constexpr const char* kNoLocalPath = "none";

std::string text(const Value& record, const char* key) {
  if (!Util::isNonEmptyDictionary(record)) return {};
  return Util::checkAndReturnString(Util::get(record, key));
}

}  // namespace

std::string getIdForSong(const Value& song) {
  std::string id = text(song, "id");
  return id.empty() ? text(song, "entity_id") : id;
}

std::string getImageStringForSong(const Value& song) { return text(song, "image"); }

std::string getSongType(const Value& item) { return text(item, "type"); }

std::int64_t getRightsCodeForSong(const Value& song) {
  const Value* code = Util::get(Util::get(Util::get(song, "more_info"), "rights"), "code");
  if (code == nullptr || !(code->is_string() || code->is_number() || code->is_boolean())) return kRightsCodeMissing;
  return Util_n::intFrom(code);
}

bool isSongAvailableForPlay(const Value& song) {
  if (!Util::isNonEmptyDictionary(song)) return false;
  const std::int64_t code = getRightsCodeForSong(song);
  return code != 1 && code != 2;
}

bool localPathExistsForSong(const Value& song) {
  const std::string path = text(song, "localmediapath");
  if (path.empty() || path.size() != 4) return !path.empty();
  for (std::size_t i = 0; i < 4; ++i) {
    if (std::tolower(static_cast<unsigned char>(path[i])) != kNoLocalPath[i]) return true;
  }
  return false;
}

}  // namespace melvo::SongUtil

// Lyrics: "lyrics.getLyrics" answers the static URL of a song's lyrics text to a request the
// application signed (the song id, the UTC date "yyyyMMdd" and the shared salt, SHA-1 hex,
// Base64). The salt is the application's configured default unless the test state sets
// "lyrics_signature_salt"; the date is the service's UTC day (or the day before or after,
// for clocks a little apart) unless the state names the one day to accept,
// "lyrics_signature_day" (clients on a virtual clock).
#include <ctime>
#include <string>
#include <vector>

#include "melvo/localservice/catalogue.h"
#include "melvo/localservice/method_table.h"
#include "platform/crypto/base64.h"
#include "platform/crypto/digest.h"
#include "platform/storage/configuration.h"

namespace melvo::localservice {
namespace {

std::string stateText(const Value& state, const char* key) {
  if (!state.is_object()) return {};
  auto it = state.find(key);
  return it != state.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::vector<std::string> acceptedDays(const Value& state) {
  if (std::string day = stateText(state, "lyrics_signature_day"); !day.empty()) return {day};
  std::vector<std::string> days;
  const std::time_t now = std::time(nullptr);
  for (const long shift : {0L, -86400L, 86400L}) {
    const std::time_t at = now + shift;
    std::tm parts{};
    gmtime_r(&at, &parts);
    char text[16];
    std::strftime(text, sizeof text, "%Y%m%d", &parts);
    days.emplace_back(text);
  }
  return days;
}

ApiResponse lyrics(const ApiCall& call) {
  const std::string id = call.paramOr("lyrics_id", "");
  const std::string signature = call.paramOr("lyrics_sig", "");
  std::string salt = stateText(call.state, "lyrics_signature_salt");
  if (salt.empty()) salt = platform::kDefaultLyricsSignatureSalt;
  bool signedByApp = false;
  for (const std::string& day : acceptedDays(call.state)) {
    const std::string hex = platform::crypto::sha1Hex(id + day + salt);
    signedByApp = signedByApp || platform::crypto::base64Encode(platform::crypto::asBytes(hex)) == signature;
  }
  if (!signedByApp) return failureReply("Invalid signature", "INVALID_SIGNATURE");
  const Value* song = call.catalogue.find(id, "song");
  const Value* info = song != nullptr && song->contains("more_info") ? &(*song)["more_info"] : nullptr;
  if (info == nullptr || info->value("has_lyrics", "false") != "true") return failureReply("Lyrics not found", "INPUT_INVALID");
  return Value{{"lyrics_cdn_uri", call.baseUrl + "/lyrics/" + info->value("lyrics_id", id) + ".txt"}};
}

}  // namespace

void registerLyricsMethods(MethodTable& table) { table.add("lyrics.getLyrics", lyrics); }

}  // namespace melvo::localservice

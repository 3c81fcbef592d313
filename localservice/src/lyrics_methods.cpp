// Lyrics: "lyrics.getLyrics" answers the static URLs of a song's lyrics files (lyrics, and for
// some songs subtitles, annotations and an impression pixel, all under "/lyrics/") to a request
// the application signed (the song id, the UTC date "yyyyMMdd" and the shared salt, SHA-1 hex,
// Base64); the failure envelope (with "error") for a bad signature or a song without lyrics.
// "lyrics.getLastUpdated" answers {last_change_at, check_frequency} (the state's
// "lyrics_last_change_at" and "lyrics_check_frequency" when set) and "lyrics.getSnippets" (the
// form field lyrics_ids, a JSON array of song ids) {id: {has_lyrics, lyrics_snippet}}. The salt is the application's configured default unless the test state sets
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

// The songs with lyrics files beyond the catalogue's own lyrics_id (file names under
// resources/catalogue/lyrics).
struct LyricsFiles {
  const char* songId;
  const char* lyrics;
  const char* subtitles;
  const char* annotations;
  const char* pixel;
  const char* snippet;
};
constexpr LyricsFiles kLyricsFiles[] = {
    {"Tz1Cv6Ga", "Tz1Cv6Ga.lrc", "Tz1Cv6Ga-subtitles.txt", "Tz1Cv6Ga-annotations.json", "pixel.gif",
     "the ferry at eleven leaves without a sound"},
    {"Pm9Ds3Ku", "Pm9Ds3Ku.txt", nullptr, nullptr, nullptr, "the long way round the quay is the way we came"},
};

const LyricsFiles* lyricsFilesFor(const std::string& id) {
  for (const auto& files : kLyricsFiles) {
    if (id == files.songId) return &files;
  }
  return nullptr;
}

Value lyricsError(const std::string& message) { return failureReply(message, "INPUT_INVALID"); }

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
  const std::string files = call.baseUrl + "/lyrics/";
  if (const LyricsFiles* extra = lyricsFilesFor(id)) {
    Value reply = {{"lyrics_cdn_uri", files + extra->lyrics}};
    if (extra->subtitles != nullptr) reply["subtitles_cdn_uri"] = files + extra->subtitles;
    if (extra->annotations != nullptr) reply["annotation_cdn_uri"] = files + extra->annotations;
    if (extra->pixel != nullptr) reply["pixel_tracking_url"] = files + extra->pixel;
    return reply;
  }
  const Value* song = call.catalogue.find(id, "song");
  const Value* info = song != nullptr && song->contains("more_info") ? &(*song)["more_info"] : nullptr;
  if (info == nullptr || info->value("has_lyrics", "false") != "true") return lyricsError("Lyrics not found");
  return Value{{"lyrics_cdn_uri", files + info->value("lyrics_id", id) + ".txt"}};
}

long long lyricsStateNumber(const Value& state, const char* key, long long fallback) {
  if (!state.is_object()) return fallback;
  auto it = state.find(key);
  return it != state.end() && it->is_number_integer() ? it->get<long long>() : fallback;
}

ApiResponse lastUpdated(const ApiCall& call) {
  return Value{{"last_change_at", lyricsStateNumber(call.state, "lyrics_last_change_at", 1765000000)},
               {"check_frequency", lyricsStateNumber(call.state, "lyrics_check_frequency", 86400)}};
}

ApiResponse snippets(const ApiCall& call) {
  const Value ids = Value::parse(call.paramOr("lyrics_ids", ""), nullptr, false);
  if (!ids.is_array()) return lyricsError("lyrics_ids is not a JSON array");
  Value reply = Value::object();
  for (const auto& id : ids) {
    if (!id.is_string()) continue;
    const std::string key = id.get<std::string>();
    const Value* song = call.catalogue.find(key, "song");
    const Value* info = song != nullptr && song->contains("more_info") ? &(*song)["more_info"] : nullptr;
    if (const LyricsFiles* extra = lyricsFilesFor(key)) {
      reply[key] = {{"has_lyrics", "true"}, {"lyrics_snippet", extra->snippet}};
    } else if (info != nullptr && info->value("has_lyrics", "false") == "true") {
      reply[key] = {{"has_lyrics", "true"}, {"lyrics_snippet", info->value("lyrics_snippet", "")}};
    } else {
      reply[key] = {{"has_lyrics", "false"}, {"lyrics_snippet", ""}};
    }
  }
  return reply;
}

}  // namespace

void registerLyricsMethods(MethodTable& table) {
  table.add("lyrics.getLyrics", lyrics);
  table.add("lyrics.getLastUpdated", lastUpdated);
  table.add("lyrics.getSnippets", snippets);
}

}  // namespace melvo::localservice

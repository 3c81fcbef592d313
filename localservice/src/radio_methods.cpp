// Radio stations and recommendations.
//
// A station is made by one of the "webradio.create*Station" methods and named by an id that
// follows from the method and its parameters (the time "t" left out), so the same seed always
// gives the same station. Its songs follow from that seed too: every catalogue song in an order
// drawn from a hash of the seed and the song id, with the seed's own songs (the pid of a song
// station, the ids of an entity station) moved to the end and, for an artist station, the
// artist's songs first. "webradio.getSong" hands out the next "k" songs of that endless order;
// one song comes back as {"song": ...}, several under the decimal keys {"0": {"song": ...}, ...}.
// A request that names the listener's song ("songid") continues from it: the song itself never
// comes back as the next one, and a song the station has not handed out lately (a queue resumed
// after a restart, a station the listener joined with another song) moves the station's cursor
// to just after that song's place in the order (once: the song counts as handed from then on, so
// the same request again goes on from there). Disliked songs are left out of a station from then
// on.
//
// State keys: "radio_stations" (station id -> {"order": [song ids], "served": n, "handed": [the
// song ids handed out lately, oldest first], "explicit": bool}) and "radio_ratings" (a list of
// {"method", "stationid", "pid"} in arrival order).
// A refused creation answers {"status": "failure", "message": ...}; an unknown station the
// failure envelope.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "melvo/localservice/catalogue.h"
#include "melvo/localservice/method_table.h"
#include "platform/runtime/json_reader.h"

namespace melvo::localservice {

namespace {

constexpr const char* kStationsKey = "radio_stations";
constexpr const char* kRatingsKey = "radio_ratings";

std::uint64_t fnv1a(const std::string& text) {
  std::uint64_t hash = 1469598103934665603ULL;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ULL;
  }
  return hash;
}

std::string hex(std::uint64_t value) {
  static const char* digits = "0123456789abcdef";
  std::string out(16, '0');
  for (int i = 15; i >= 0; --i, value >>= 4) out[static_cast<std::size_t>(i)] = digits[value & 15];
  return out;
}

std::string textOf(const Value& object, const char* key) {
  if (!object.is_object()) return {};
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

Value refusal(const std::string& message) { return {{"status", "failure"}, {"message", message}}; }

bool hasPrimaryArtist(const Value& song, const std::string& artistId) {
  auto info = song.find("more_info");
  if (info == song.end() || !info->is_object()) return false;
  auto map = info->find("artistMap");
  if (map == info->end() || !map->is_object()) return false;
  auto primary = map->find("primary_artists");
  if (primary == map->end() || !primary->is_array()) return false;
  return std::any_of(primary->begin(), primary->end(), [&](const Value& a) { return textOf(a, "id") == artistId; });
}

// The station's song order: seeded, the seed's own songs last, an artist's songs first.
Value songOrder(const Catalogue& catalogue, const std::string& seed, const std::vector<std::string>& seedSongs,
                const std::string& artistId) {
  std::vector<const Value*> songs = catalogue.ofType("song");
  auto rank = [&](const Value* song) {
    const std::string id = textOf(*song, "id");
    int group = 1;
    if (!artistId.empty() && hasPrimaryArtist(*song, artistId)) group = 0;
    if (std::find(seedSongs.begin(), seedSongs.end(), id) != seedSongs.end()) group = 2;
    return std::make_pair(group, fnv1a(seed + "|" + id));
  };
  std::stable_sort(songs.begin(), songs.end(), [&](const Value* a, const Value* b) { return rank(a) < rank(b); });
  Value order = Value::array();
  for (const Value* song : songs) order.push_back(textOf(*song, "id"));
  return order;
}

// Makes (or finds) the station of this call and answers its id.
Value station(const ApiCall& call, const std::vector<std::string>& seedSongs, const std::string& artistId) {
  std::string seed = call.method;
  for (const auto& [name, value] : call.request.query) {
    if (name != "t" && name != "__call") seed += "|" + name + "=" + value;
  }
  for (const auto& [name, value] : call.request.form) {
    if (name != "t") seed += "|" + name + "=" + value;
  }
  const std::string id = "st" + hex(fnv1a(seed));
  Value& stations = call.state[kStationsKey];
  if (!stations.is_object()) stations = Value::object();
  if (!stations.contains(id)) {
    stations[id] = {{"order", songOrder(call.catalogue, seed, seedSongs, artistId)},
                    {"served", 0},
                    {"explicit", call.paramOr("explicit", "") == "1"}};
  }
  return {{"stationid", id}, {"status", "success"}};
}

ApiResponse createSongStation(const ApiCall& call) {
  const std::string pid = call.paramOr("pid", "");
  if (pid.empty() && call.paramOr("query", "").empty()) return refusal("Please choose a song to start a station");
  return station(call, {pid}, "");
}

ApiResponse createEntityStation(const ApiCall& call) {
  auto ids = platform::readJson(call.paramOr("entity_id", ""));
  std::vector<std::string> seedSongs;
  if (ids && ids->is_array()) {
    for (const auto& id : *ids) {
      if (id.is_string() && !id.get<std::string>().empty()) seedSongs.push_back(id.get<std::string>());
    }
  }
  if (seedSongs.empty()) return refusal("There are no songs to start a station from");
  return station(call, seedSongs, "");
}

ApiResponse createArtistStation(const ApiCall& call) {
  if (call.paramOr("name", "").empty()) return refusal("Please choose an artist to start a station");
  std::string artistId = call.paramOr("artistid", "");
  if (artistId.empty()) {
    for (const Value* artist : call.catalogue.ofType("artist")) {
      if (textOf(*artist, "name") == call.paramOr("name", "") || textOf(*artist, "title") == call.paramOr("name", "")) {
        artistId = textOf(*artist, "id");
      }
    }
  }
  return station(call, {}, artistId);
}

ApiResponse createTagStation(const ApiCall& call) {
  auto tags = platform::readJson(call.paramOr("tags", ""));
  if (!tags || !tags->is_object() || tags->empty()) return refusal("These tags cannot start a station");
  return station(call, {call.paramOr("pid", "")}, "");
}

ApiResponse createFeaturedStation(const ApiCall& call) {
  if (call.paramOr("name", "").empty()) return refusal("Please choose a station");
  return station(call, {}, "");
}

ApiResponse nextSongs(const ApiCall& call) {
  const std::string id = call.paramOr("stationid", "");
  Value& stations = call.state[kStationsKey];
  if (!stations.is_object() || !stations.contains(id)) return failureReply("Station not found", "INPUT_INVALID");
  Value& entry = stations[id];
  const Value& order = entry["order"];
  const long long k = std::clamp(call.intParam("k", 1), 1LL, 50LL);
  const bool hideExplicit = entry.value("explicit", false);
  std::vector<std::string> disliked;
  if (auto ratings = call.state.find(kRatingsKey); ratings != call.state.end() && ratings->is_array()) {
    for (const auto& rating : *ratings) {
      if (textOf(rating, "stationid") == id && textOf(rating, "method") == "webradio.dislikeSong") {
        disliked.push_back(textOf(rating, "pid"));
      }
    }
  }
  std::vector<Value> songs;
  long long served = entry.value("served", 0LL);
  const long long size = static_cast<long long>(order.size());
  Value& handed = entry["handed"];
  if (!handed.is_array()) handed = Value::array();
  const std::string listening = call.paramOr("songid", "");
  if (!listening.empty() && std::find(handed.begin(), handed.end(), listening) == handed.end()) {
    const auto place = std::find(order.begin(), order.end(), listening);
    if (place != order.end()) {
      served = (place - order.begin()) + 1;
      // The listener's place is known from now on: asked again with the same song (a batch
      // that brought nothing it could play), the station goes on from its cursor rather than
      // jump back and hand out the same songs again.
      handed.push_back(listening);
    }
  }
  // One turn over the whole order at most per request, so a station of refused songs ends.
  for (long long step = 0; step < size * 2 && static_cast<long long>(songs.size()) < k; ++step, ++served) {
    const std::string songId = order[static_cast<std::size_t>(served % size)].get<std::string>();
    if (songId == listening || std::find(disliked.begin(), disliked.end(), songId) != disliked.end()) continue;
    const Value* song = call.catalogue.find(songId, "song");
    if (song == nullptr || (hideExplicit && textOf(*song, "explicit_content") == "1")) continue;
    songs.push_back(*song);
    handed.push_back(songId);
  }
  // A turn of the order is as far back as the listener's place is looked for.
  if (static_cast<long long>(handed.size()) > size) handed.erase(handed.begin(), handed.end() - size);
  entry["served"] = served;
  if (songs.size() == 1) return Value{{"song", songs.front()}};
  Value reply = Value::object();
  for (std::size_t i = 0; i < songs.size(); ++i) reply[std::to_string(i)] = Value{{"song", songs[i]}};
  return reply;
}

ApiResponse rateSong(const ApiCall& call) {
  Value& ratings = call.state[kRatingsKey];
  if (!ratings.is_array()) ratings = Value::array();
  ratings.push_back(
      {{"method", call.method}, {"stationid", call.paramOr("stationid", "")}, {"pid", call.paramOr("pid", "")}});
  return Value{{"status", "success"}};
}

// Up to "n" other songs, in an order drawn from the song's id.
ApiResponse recommendations(const ApiCall& call) {
  const std::string pid = call.paramOr("pid", "");
  if (call.catalogue.find(pid, "song") == nullptr) return failureReply("Song not found", "INPUT_INVALID");
  const Value order = songOrder(call.catalogue, "reco|" + pid, {pid}, "");
  const auto n = static_cast<std::size_t>(std::clamp(call.intParam("n", 10), 0LL, 100LL));
  Value songs = Value::array();
  for (const auto& id : order) {
    if (songs.size() >= n || id.get<std::string>() == pid) continue;
    songs.push_back(*call.catalogue.find(id.get<std::string>()));
  }
  return songs;
}

}  // namespace

void registerRadioMethods(MethodTable& table) {
  table.add("webradio.createStation", createSongStation);
  table.add("webradio.createEntityStation", createEntityStation);
  table.add("webradio.createArtistStation", createArtistStation);
  table.add("webradio.createTagStation", createTagStation);
  table.add("webradio.createFeaturedStation", createFeaturedStation);
  table.add("webradio.getSong", nextSongs);
  table.add("webradio.likeSong", rateSong);
  table.add("webradio.dislikeSong", rateSong);
  table.add("reco.getreco", recommendations);
}

}  // namespace melvo::localservice

// The signed-in user's library and playlists, kept in memory in the service state.
//
// The user is the one whose login the state records ("signed_in"); every method refuses with
// code "LOGIN_REQUIRED" when nobody is signed in. State keys:
//   "libraries": user id -> {"song": [ids], "video": [...], "album": [...], "artist": [...],
//                "show": [...], "playlist": [ids of followed playlists], "user": profile}
//   "user_playlists": playlist id -> the playlist record (owner in more_info.uid)
//   "playlist_clock": the last playlist time stamp handed out (seconds; grows by one per change)
//   "library_migration_replies": how many more summaries asked with "send_migration_info" answer
//                "migration_complete" false (a carrier user's library still being migrated)
//
// Methods:
//   library.add / library.delete     entity_type, entity_ids (comma-separated); add takes only
//                                    ids the catalogue knows with that type
//   library.getAll                   the summary: one id list per kind, {id, ts} for playlists,
//                                    "user" (with the signed-in user's names) and
//                                    "migration_complete"
//   library.getDetails               entity_type, entity_ids, optional p and n (page p of n of
//                                    the ids). With p: songs as {"songs": [...]}, other kinds as
//                                    a list. Without p: songs, videos and albums as a dictionary
//                                    keyed by id, playlists, artists and shows as a list
//   social.follow / social.unfollow  type, entity_id (comma-separated): shows, artists and
//                                    playlists (kept in the library), users and channels (kept
//                                    in "follows" of the state, outside the library summary);
//                                    catalogue ids only, except users, whom the catalogue lacks
//   social.getTopArtists             the catalogue's artists, most followed first:
//                                    {"top_artists": [{artistid, firstname, follower_count, image}]}
//   playlist.create                  listname (2 characters at least, else "INPUT_INVALID"),
//                                    contents ("~~id~" joined by "^"), share
//   playlist.rename, playlist.delete, playlist.makePrivate, playlist.makePublic   listid (own)
//   playlist.save, playlist.add      listid, contents: the playlist's whole new contents
//   playlist.remove                  listid, pid: the song out of the playlist
//   playlist.getDetails              the user's own playlists with their songs (p, n), else the
//                                    catalogue's answer
// Successful changes of a playlist answer {"status": "success", "details": the playlist}.
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "melvo/localservice/catalogue.h"
#include "melvo/localservice/method_table.h"
#include "separated_ids.h"

namespace melvo::localservice {

namespace {

constexpr const char* kLibraries = "libraries";
constexpr const char* kUserPlaylists = "user_playlists";
constexpr const char* kClock = "playlist_clock";
constexpr const char* kMigrationReplies = "library_migration_replies";
constexpr double kClockStart = 1700000000;
const char* const kKinds[] = {"song", "video", "album", "artist", "show", "playlist"};

// "~~a~^~~b~" -> {"a", "b"}, duplicates dropped.
std::vector<std::string> contentsIds(const std::string& contents) {
  std::vector<std::string> out;
  std::set<std::string> seen;
  for (std::string part : splitIds(contents, '^')) {
    while (!part.empty() && part.front() == '~') part.erase(part.begin());
    while (!part.empty() && part.back() == '~') part.pop_back();
    if (!part.empty() && seen.insert(part).second) out.push_back(part);
  }
  return out;
}

std::string joined(const std::vector<std::string>& ids) {
  std::string out;
  for (const auto& id : ids) out += (out.empty() ? "" : ",") + id;
  return out;
}

std::optional<std::string> signedInUser(const ApiCall& call) {
  auto it = call.state.find("signed_in");
  if (it == call.state.end() || !it->is_string() || it->get<std::string>().empty()) return std::nullopt;
  return it->get<std::string>();
}

Value loginRequired() { return failureReply("Please log in", "LOGIN_REQUIRED"); }
Value invalidInput(const std::string& message) { return failureReply(message, "INPUT_INVALID"); }
Value success() { return Value{{"status", "success"}}; }

Value& libraryOf(const ApiCall& call, const std::string& user) {
  Value& library = call.state[kLibraries][user];
  for (const char* kind : kKinds) {
    if (!library.contains(kind) || !library[kind].is_array()) library[kind] = Value::array();
  }
  if (!library.contains("user") || !library["user"].is_object()) {
    library["user"] = {{"follower_count", 0}, {"following_count", 0}, {"image", ""}};
  }
  return library;
}

// The library owner's profile as the summary gives it: its counts and picture with the names of
// the signed-in user, so the library names the user the rest of the service names.
Value ownerProfile(const ApiCall& call, const Value& profile) {
  Value out = profile;
  auto state = call.state.find("user_state");
  if (state == call.state.end() || !state->is_object()) return out;
  for (const char* key : {"username", "firstname", "lastname"}) {
    auto name = state->find(key);
    if (name != state->end() && name->is_string()) out[key] = *name;
  }
  return out;
}

Value& userPlaylists(const ApiCall& call) {
  Value& playlists = call.state[kUserPlaylists];
  if (!playlists.is_object()) playlists = Value::object();
  return playlists;
}

double tick(const ApiCall& call) {
  Value& clock = call.state[kClock];
  const double next = (clock.is_number() ? clock.get<double>() : kClockStart) + 1;
  clock = next;
  return next;
}

bool contains(const Value& list, const std::string& id) {
  for (const Value& v : list) {
    if (v.is_string() && v.get_ref<const std::string&>() == id) return true;
  }
  return false;
}

void removeFrom(Value& list, const std::string& id) {
  for (auto it = list.begin(); it != list.end();) {
    it = (it->is_string() && it->get_ref<const std::string&>() == id) ? list.erase(it) : it + 1;
  }
}

std::string moreText(const Value& record, const char* key) {
  auto more = record.find("more_info");
  if (more == record.end() || !more->is_object()) return "";
  auto it = more->find(key);
  return it != more->end() && it->is_string() ? it->get<std::string>() : "";
}

double stampOf(const Value& record) {
  const std::string text = moreText(record, "last_updated");
  return text.empty() ? 0 : std::strtod(text.c_str(), nullptr);
}

// An own playlist of the signed-in user, or nullptr.
Value* ownPlaylist(const ApiCall& call, const std::string& user, const std::string& id) {
  Value& playlists = userPlaylists(call);
  auto it = playlists.find(id);
  if (it == playlists.end() || moreText(*it, "uid") != user) return nullptr;
  return &*it;
}

// The playlist record with its songs (the ids of more_info.contents, as the catalogue has them).
Value withSongs(const ApiCall& call, const Value& record) {
  Value out = record;
  Value list = Value::array();
  for (const auto& id : splitIds(moreText(record, "contents"))) {
    if (const Value* song = call.catalogue.find(id, "song")) list.push_back(*song);
  }
  out["list"] = list;
  out["list_count"] = std::to_string(list.size());
  return out;
}

void setContents(const ApiCall& call, Value& record, const std::vector<std::string>& ids) {
  std::vector<std::string> known;
  for (const auto& id : ids) {
    if (call.catalogue.find(id, "song") != nullptr) known.push_back(id);
  }
  record["more_info"]["contents"] = joined(known);
  record["more_info"]["song_count"] = std::to_string(known.size());
  record["more_info"]["last_updated"] = std::to_string(static_cast<long long>(tick(call)));
}

Value changed(const ApiCall& call, const Value& record) {
  return Value{{"status", "success"}, {"details", withSongs(call, record)}};
}

// The user's favourites playlist, made on first use.
void ensureFavourites(const ApiCall& call, const std::string& user) {
  const std::string id = "fav-" + user;
  Value& playlists = userPlaylists(call);
  if (playlists.contains(id)) return;
  Value record = {{"id", id},
                  {"title", "Favourites"},
                  {"type", "playlist"},
                  {"perma_url", "https://www.melvo.example/playlist/" + id},
                  {"image", ""},
                  {"more_info", {{"uid", user}, {"favourite", true}, {"share", "false"}, {"is_followed", "false"}}}};
  setContents(call, record, {});
  playlists[id] = record;
}

// ---- library

ApiResponse libraryAdd(const ApiCall& call) {
  auto user = signedInUser(call);
  if (!user) return loginRequired();
  const std::string type = call.paramOr("entity_type", "");
  if (type != "song" && type != "video" && type != "album") return invalidInput("Unsupported entity type");
  const std::vector<std::string> ids = splitIds(call.paramOr("entity_ids", ""));
  if (ids.empty()) return invalidInput("No ids given");
  Value& list = libraryOf(call, *user)[type];
  for (const auto& id : ids) {
    if (call.catalogue.find(id, type) != nullptr && !contains(list, id)) list.push_back(id);
  }
  return success();
}

ApiResponse libraryDelete(const ApiCall& call) {
  auto user = signedInUser(call);
  if (!user) return loginRequired();
  const std::string type = call.paramOr("entity_type", "");
  Value& library = libraryOf(call, *user);
  if (!library.contains(type) || type == "user") return invalidInput("Unsupported entity type");
  for (const auto& id : splitIds(call.paramOr("entity_ids", ""))) removeFrom(library[type], id);
  return success();
}

ApiResponse libraryGetAll(const ApiCall& call) {
  auto user = signedInUser(call);
  if (!user) return loginRequired();
  ensureFavourites(call, *user);
  Value& library = libraryOf(call, *user);
  Value reply = {{"status", "success"}, {"user", ownerProfile(call, library["user"])}, {"migration_complete", true}};
  if (call.paramOr("send_migration_info", "") == "yes") {
    Value& pending = call.state[kMigrationReplies];
    if (pending.is_number_integer() && pending.get<long long>() > 0) {
      pending = pending.get<long long>() - 1;
      reply["migration_complete"] = false;
    }
  }
  for (const char* kind : kKinds) {
    if (std::string(kind) != "playlist") reply[kind] = library[kind];
  }
  Value playlists = Value::array();
  for (const auto& [id, record] : userPlaylists(call).items()) {
    if (moreText(record, "uid") == *user) playlists.push_back({{"id", id}, {"ts", stampOf(record)}});
  }
  for (const Value& id : library["playlist"]) {
    const std::string text = id.is_string() ? id.get<std::string>() : "";
    const Value* followed = call.catalogue.find(text, "playlist");
    if (followed != nullptr) playlists.push_back({{"id", text}, {"ts", stampOf(*followed)}});
  }
  reply["playlist"] = playlists;
  return reply;
}

Value playlistRecord(const ApiCall& call, const std::string& user, const std::string& id) {
  Value& own = userPlaylists(call);
  if (auto it = own.find(id); it != own.end()) return withSongs(call, *it);
  if (const Value* record = call.catalogue.find(id, "playlist")) {
    Value out = *record;
    out["more_info"]["is_followed"] = contains(libraryOf(call, user)["playlist"], id) ? "true" : "false";
    return out;
  }
  return Value();
}

ApiResponse libraryGetDetails(const ApiCall& call) {
  auto user = signedInUser(call);
  if (!user) return loginRequired();
  const std::string type = call.paramOr("entity_type", "");
  std::vector<std::string> ids = splitIds(call.paramOr("entity_ids", ""));
  const bool paged = call.param("p").has_value();
  if (paged) {
    const long long n = call.intParam("n", 0);
    const long long p = std::max(call.intParam("p", 1), 1LL);
    std::vector<std::string> page;
    for (long long i = (p - 1) * n; n > 0 && i < static_cast<long long>(ids.size()) && i < p * n; ++i) {
      page.push_back(ids[static_cast<std::size_t>(i)]);
    }
    ids = page;
  }
  Value records = Value::array();
  for (const auto& id : ids) {
    Value record = type == "playlist" ? playlistRecord(call, *user, id)
                                      : (call.catalogue.find(id, type) ? *call.catalogue.find(id, type) : Value());
    if (record.is_object()) records.push_back(record);
  }
  if (paged) return type == "song" ? Value{{"songs", records}} : records;
  if (type == "song" || type == "video" || type == "album") {
    Value keyed = Value::object();
    for (const Value& record : records) keyed[record["id"].get<std::string>()] = record;
    return keyed;
  }
  return records;
}

// The followed users and channels of a user: {"user": [ids], "channel": [ids]}.
Value& followsOf(const ApiCall& call, const std::string& user, const std::string& type) {
  Value& follows = call.state["follows"][user];
  if (!follows.contains(type) || !follows[type].is_array()) follows[type] = Value::array();
  return follows[type];
}

ApiResponse follow(const ApiCall& call, bool on) {
  auto user = signedInUser(call);
  if (!user) return loginRequired();
  const std::string type = call.paramOr("type", "");
  const bool inLibrary = type == "show" || type == "artist" || type == "playlist";
  if (!inLibrary && type != "user" && type != "channel") return invalidInput("Unsupported type");
  Value& list = inLibrary ? libraryOf(call, *user)[type] : followsOf(call, *user, type);
  for (const auto& id : splitIds(call.paramOr("entity_id", ""))) {
    const bool known = type == "user" ? id != *user : call.catalogue.find(id, type) != nullptr;
    if (!on) {
      removeFrom(list, id);
    } else if (known && !contains(list, id)) {
      list.push_back(id);
    }
  }
  return success();
}

// ---- playlists

ApiResponse playlistCreate(const ApiCall& call) {
  auto user = signedInUser(call);
  if (!user) return loginRequired();
  const std::string name = call.paramOr("listname", "");
  std::size_t letters = 0;
  for (char c : name) letters += (c != ' ' && c != '\t') ? 1 : 0;
  if (letters < 2) return invalidInput("Invalid playlist name");
  const std::string id = "up" + std::to_string(static_cast<long long>(tick(call)));
  Value record = {{"id", id},
                  {"title", name},
                  {"type", "playlist"},
                  {"perma_url", "https://www.melvo.example/playlist/" + id},
                  {"image", ""},
                  {"more_info",
                   {{"uid", *user}, {"share", call.paramOr("share", "true")}, {"is_followed", "false"}}}};
  setContents(call, record, contentsIds(call.paramOr("contents", "")));
  userPlaylists(call)[id] = record;
  return changed(call, record);
}

template <class Change>
ApiResponse changeOwn(const ApiCall& call, Change change) {
  auto user = signedInUser(call);
  if (!user) return loginRequired();
  Value* record = ownPlaylist(call, *user, call.paramOr("listid", ""));
  if (record == nullptr) return failureReply("Playlist not found", "NOT_FOUND");
  return change(*record);
}

ApiResponse playlistRename(const ApiCall& call) {
  return changeOwn(call, [&](Value& record) -> ApiResponse {
    const std::string name = call.paramOr("listname", "");
    if (name.find_first_not_of(" \t") == std::string::npos) return invalidInput("Invalid playlist name");
    record["title"] = name;
    record["more_info"]["last_updated"] = std::to_string(static_cast<long long>(tick(call)));
    return changed(call, record);
  });
}

ApiResponse playlistDelete(const ApiCall& call) {
  return changeOwn(call, [&](Value& record) -> ApiResponse {
    userPlaylists(call).erase(record["id"].get<std::string>());
    return success();
  });
}

ApiResponse playlistShare(const ApiCall& call, bool shared) {
  return changeOwn(call, [&](Value& record) -> ApiResponse {
    record["more_info"]["share"] = shared ? "true" : "false";
    record["more_info"]["last_updated"] = std::to_string(static_cast<long long>(tick(call)));
    return changed(call, record);
  });
}

ApiResponse playlistSave(const ApiCall& call) {
  return changeOwn(call, [&](Value& record) -> ApiResponse {
    setContents(call, record, contentsIds(call.paramOr("contents", "")));
    return changed(call, record);
  });
}

// One song out of the user's own playlist (its first place); a song not in it is an error.
ApiResponse playlistRemove(const ApiCall& call) {
  return changeOwn(call, [&](Value& record) -> ApiResponse {
    std::vector<std::string> ids = splitIds(moreText(record, "contents"));
    auto it = std::find(ids.begin(), ids.end(), call.paramOr("pid", ""));
    if (it == ids.end()) return invalidInput("Song not in the playlist");
    ids.erase(it);
    setContents(call, record, ids);
    return changed(call, record);
  });
}

Value artistField(const Value& artist, const char* key) {
  auto it = artist.find(key);
  return it == artist.end() ? Value("") : *it;
}

long long followersOf(const Value& artist) {
  const Value count = artistField(artist, "follower_count");
  if (count.is_number_integer()) return count.get<long long>();
  return count.is_string() ? std::atoll(count.get<std::string>().c_str()) : 0;
}

ApiResponse topArtists(const ApiCall& call) {
  std::vector<const Value*> artists = call.catalogue.ofType("artist");
  std::stable_sort(artists.begin(), artists.end(),
                   [](const Value* a, const Value* b) { return followersOf(*a) > followersOf(*b); });
  Value list = Value::array();
  for (const Value* artist : artists) {
    list.push_back(Value{{"artistid", artistField(*artist, "id")},
                         {"firstname", artistField(*artist, "name")},
                         {"follower_count", std::to_string(followersOf(*artist))},
                         {"image", artistField(*artist, "image")}});
  }
  return Value{{"top_artists", list}};
}

}  // namespace

void registerLibraryMethods(MethodTable& table) {
  table.add("library.add", libraryAdd);
  table.add("library.delete", libraryDelete);
  table.add("library.getAll", libraryGetAll);
  table.add("library.getDetails", libraryGetDetails);
  table.add("social.follow", [](const ApiCall& call) { return follow(call, true); });
  table.add("social.unfollow", [](const ApiCall& call) { return follow(call, false); });
  table.add("social.getTopArtists", topArtists);
  table.add("playlist.create", playlistCreate);
  table.add("playlist.rename", playlistRename);
  table.add("playlist.delete", playlistDelete);
  table.add("playlist.makePrivate", [](const ApiCall& call) { return playlistShare(call, false); });
  table.add("playlist.makePublic", [](const ApiCall& call) { return playlistShare(call, true); });
  table.add("playlist.save", playlistSave);
  table.add("playlist.add", playlistSave);
  table.add("playlist.remove", playlistRemove);
  // The user's own playlists are answered here; every other id as the catalogue answers it.
  ApiHandler catalogueDetails = table.find("playlist.getDetails");
  table.add("playlist.getDetails", [catalogueDetails](const ApiCall& call) -> ApiResponse {
    auto user = signedInUser(call);
    Value* own = user ? ownPlaylist(call, *user, call.paramOr("listid", "")) : nullptr;
    if (own == nullptr) {
      return catalogueDetails ? catalogueDetails(call) : ApiResponse(failureReply("Playlist not found", "NOT_FOUND"));
    }
    Value reply = withSongs(call, *own);
    const long long n = call.intParam("n", 0);
    if (n > 0) {
      const long long p = std::max(call.intParam("p", 1), 1LL);
      Value page = Value::array();
      const Value& list = reply["list"];
      for (long long i = (p - 1) * n; i < static_cast<long long>(list.size()) && i < p * n; ++i) {
        page.push_back(list[static_cast<std::size_t>(i)]);
      }
      reply["list"] = page;
    }
    return reply;
  });
}

}  // namespace melvo::localservice

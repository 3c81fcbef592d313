// The artist's full song and album lists, and the profiles of the service's users.
//
//   artist.getArtistMoreSong / artist.getArtistMoreAlbum
//       artistId, type, page (from 0), category: "popularity" (the catalogue's order), "latest"
//       (newest year first) or "alphabetical" (by title). Ten items a page:
//       {"topSongs": {"songs": [...], "total", "last_page"}} / {"topAlbums": {"albums": [...], ...}}
//   user.getDetails (POST form uid; without a uid the signed-in user's own record, answered by
//       the sign-in methods registered before)
//       the user's profile: "username", "is_followed" (the signed-in user follows them),
//       "playlists", "playlist_count", "recent_songs", "followed_by" {"usersCount"},
//       "following" {"usersCount", "artistsCount"}; an unknown uid is a failure.
#include <algorithm>
#include <string>
#include <vector>

#include "melvo/localservice/catalogue.h"
#include "melvo/localservice/method_table.h"

namespace melvo::localservice {

namespace {

constexpr long long kArtistListPageSize = 10;

std::string profileText(const Value& object, const char* key) {
  if (!object.is_object()) return {};
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return {};
  return it->get<std::string>();
}

Value profileArray(const Value& object, const char* key) {
  if (!object.is_object()) return Value::array();
  auto it = object.find(key);
  return it != object.end() && it->is_array() ? *it : Value::array();
}

// The items in the order of the category.
Value sortedByCategory(const Value& items, const std::string& category) {
  std::vector<Value> sorted(items.begin(), items.end());
  if (category == "latest") {
    std::stable_sort(sorted.begin(), sorted.end(), [](const Value& a, const Value& b) {
      return profileText(a, "year") > profileText(b, "year");
    });
  } else if (category == "alphabetical") {
    std::stable_sort(sorted.begin(), sorted.end(), [](const Value& a, const Value& b) {
      return profileText(a, "title") < profileText(b, "title");
    });
  }
  return Value(sorted);
}

ApiResponse artistMore(const ApiCall& call, const char* block, const char* itemsKey) {
  const Value* artist = call.catalogue.find(call.paramOr("artistId", ""), "artist");
  if (!artist) return failureReply("Artist not found", "INPUT_INVALID");
  const Value all = sortedByCategory(profileArray(artist->value(block, Value::object()), itemsKey),
                                     call.paramOr("category", "popularity"));
  const long long total = static_cast<long long>(all.size());
  const long long first = std::max(call.intParam("page", 0), 0LL) * kArtistListPageSize;
  Value page = Value::array();
  for (long long i = first; i < std::min(total, first + kArtistListPageSize); ++i) {
    page.push_back(all[static_cast<std::size_t>(i)]);
  }
  return Value{{block, {{itemsKey, page}, {"total", total}, {"last_page", first + kArtistListPageSize >= total}}}};
}

bool followsUser(const ApiCall& call, const std::string& uid) {
  auto signedIn = call.state.find("signed_in");
  if (signedIn == call.state.end() || !signedIn->is_string()) return false;
  const Value* follows = nullptr;
  if (auto all = call.state.find("follows"); all != call.state.end() && all->is_object()) {
    if (auto mine = all->find(signedIn->get<std::string>()); mine != all->end()) follows = &*mine;
  }
  const Value users = follows ? profileArray(*follows, "user") : Value::array();
  return std::find(users.begin(), users.end(), Value(uid)) != users.end();
}

ApiResponse userDetails(const ApiCall& call) {
  const std::string uid = call.paramOr("uid", "");
  const Value* user = call.catalogue.find(uid, "user");
  if (!user) return failureReply("User not found", "INPUT_INVALID");
  Value reply = *user;
  reply["is_followed"] = followsUser(call, uid);
  if (!reply.contains("playlist_count")) reply["playlist_count"] = profileArray(*user, "playlists").size();
  return reply;
}

}  // namespace

void registerProfileMethods(MethodTable& table) {
  table.add("artist.getArtistMoreSong", [](const ApiCall& call) { return artistMore(call, "topSongs", "songs"); });
  table.add("artist.getArtistMoreAlbum", [](const ApiCall& call) { return artistMore(call, "topAlbums", "albums"); });
  // Without a uid the method is the signed-in user's own record (the sign-in methods answer it).
  ApiHandler ownDetails = table.find("user.getDetails");
  table.add("user.getDetails", [ownDetails](const ApiCall& call) -> ApiResponse {
    if (!call.param("uid") && ownDetails) return ownDetails(call);
    return userDetails(call);
  });
}

}  // namespace melvo::localservice

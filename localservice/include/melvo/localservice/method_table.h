#pragma once
// The service's API methods: a table from method name ("content.getAlbumDetails") to a handler
// that answers from the catalogue. Each feature registers the methods its client code calls.
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "melvo/localservice/recorded_request.h"
#include "platform/runtime/value.h"

namespace melvo::localservice {

class Catalogue;

// What a handler sees of one call.
struct ApiCall {
  const std::string& method;
  const RecordedRequest& request;
  const Catalogue& catalogue;
  // Mutable server-side state (library contents, signed-in users, ...), held under the lock.
  Value& state;
  // The service's own base URL ("http://127.0.0.1:port").
  const std::string& baseUrl;

  // A parameter from the form body, else the query; nullopt when absent.
  std::optional<std::string> param(const std::string& name) const { return request.param(name); }
  // The parameter, or `fallback` when absent or empty.
  std::string paramOr(const std::string& name, const std::string& fallback) const;
  // The parameter read as a decimal integer; `fallback` when absent or not a number.
  long long intParam(const std::string& name, long long fallback) const;
};

// What a handler answers: a JSON body (any JSON value), with a status and optional cookies.
struct ApiResponse {
  int status = 200;
  Value body;
  std::vector<std::string> setCookies;
  std::vector<std::pair<std::string, std::string>> headers;

  ApiResponse() = default;
  ApiResponse(Value b) : body(std::move(b)) {}  // NOLINT: a plain JSON answer converts
};

using ApiHandler = std::function<ApiResponse(const ApiCall&)>;

// The failure envelope of the service: {"status": "failure", "error": {"code": ..., "msg": ...}}.
Value failureReply(const std::string& message, const std::string& code = "");
// The unknown-method answer.
Value unknownMethodReply(const std::string& method);
// Whether the call carries the login cookie "I" of the user the login methods signed in (true
// when no login cookie is recorded, so a scripted state without one shows to every request).
bool carriesLoginCookie(const ApiCall& call);

class MethodTable {
 public:
  void add(const std::string& name, ApiHandler handler);
  bool has(const std::string& name) const;
  // The handler of a method, or an empty function.
  ApiHandler find(const std::string& name) const;
  std::vector<std::string> names() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, ApiHandler> handlers_;
};

// The methods built into the service. Every feature that calls a new service method adds its
// handlers in a register function of its own and calls it from here.
void registerBuiltinMethods(MethodTable& table);
// Content lookups by id or token (albums, playlists, artists, songs, shows, channels, ...).
void registerContentMethods(MethodTable& table);
// The video fields of songs ("song.getParam").
void registerVideoMethods(MethodTable& table);
// Lyrics: signed "lyrics.getLyrics", "lyrics.getLastUpdated" and "lyrics.getSnippets".
void registerLyricsMethods(MethodTable& table);
// Launch data, home page and browse modules.
void registerLaunchMethods(MethodTable& table);
// Sign-in: carrier login, phone login, carrier-record update, logout.
void registerUserMethods(MethodTable& table);
// The carrier identity service's token verification, registered under its path.
inline constexpr const char* kCarrierTokenVerifyPath = "/v3/dip/user/authtoken/verify";
void registerCarrierMethods(MethodTable& table);
// The user's downloaded songs as the service records them.
void registerSubscriptionMethods(MethodTable& table);
// The signed-in user's library and playlists (library.*, social.follow/unfollow, playlist
// changes); wraps the catalogue's playlist.getDetails, so it registers after the content methods.
void registerLibraryMethods(MethodTable& table);
// Radio stations (creation, song batches, ratings) and song recommendations.
void registerRadioMethods(MethodTable& table);
// Deep links: web links matched to in-app links, unsupported links, updated browser links.
void registerDeeplinkMethods(MethodTable& table);
// The explore page of the search tab ("search_tab.getsearchhomepage").
void registerExploreMethods(MethodTable& table);
// The paged grids of menu, category and view-more items ("grid.*", "podcast.getCategory").
void registerGridMethods(MethodTable& table);
// Caller-tune pages: the home page, an artist's tunes and the mood menu.
void registerVekTuneMethods(MethodTable& table);
// Setting a caller tune ("vektune.setVekTune").
void registerVekTuneSetMethods(MethodTable& table);
// The artist's full song and album lists, and user profiles ("user.getDetails" with a uid;
// wraps the own record of the sign-in methods, so it registers after them).
void registerProfileMethods(MethodTable& table);
// The user's listening history ("content.getListeningHistory"), from the state key below.
inline constexpr const char* kListeningHistoryKey = "listening_history";
void registerHistoryMethods(MethodTable& table);
// Adds a play of the song ({"ts": now, "media": song}) as the newest history entry, unless the
// newest one is the same song started less than 30 s earlier.
void recordListeningHistoryPlay(Value& state, const Value& song, double now);

}  // namespace melvo::localservice

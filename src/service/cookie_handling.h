#pragma once
// `MelvoCookieHandler`: keeps the service's cookies from replies in the shared cookie store and
// mirrors the whole store into the app-group store shared with the host application; switches
// the geographic restriction of content off ("content.getNonGeoContent" sets the "geo" cookie)
// and on again (deleting it).
//
// Which cookies go out with a request is decided elsewhere, by RFC 6265 matching against the
// URL actually requested.
#include <string>

namespace melvo {

namespace platform {
struct HttpResponse;
class CookieStorage;
}  // namespace platform

class MelvoCookieHandler {
 public:
  static constexpr const char* kNonGeoContentMethod = "content.getNonGeoContent";
  static constexpr const char* kGeoCookieName = "geo";
  static constexpr const char* kGeoCookieNameUpper = "GEO";

  // Keeps the reply's cookies in the shared store, then copies every cookie of the shared store
  // into the app-group store (adding and replacing, never deleting there).
  static void setMelvoCookie(const platform::HttpResponse& response);

  // Asks the service to lift the geographic restriction; on success reloads the launch
  // configuration. A failure changes nothing.
  static void enableContentforROW();
  // Deletes the cookies named exactly "geo" or "GEO" from the shared store and reloads the launch
  // configuration.
  static void disableContentforROW();

  // The rule for keeping a reply's cookies in one store: a cookie whose value is empty is deleted,
  // one whose expiry date lies in the past is deleted, any other is stored (replacing the stored
  // cookie of the same name, domain and path). Cookies are parsed for the reply's URL.
  static void keepReplyCookies(const platform::HttpResponse& response, platform::CookieStorage& store);
};

}  // namespace melvo

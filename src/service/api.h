#pragma once
// `API`, the request layer the older code of every subsystem uses to call the content service.
// Class operations only, no state.
//
// Two roads:
// - GET entries run the request themselves on the HttpClient: a 2xx status with a JSON object
//   or array body is a success (the caller reads the reply's envelope); a transport error is a
//   failure with that error; an error status (whatever its body), an empty body or one that is
//   not a JSON object or array is a failure with no error.
// - POST entries hand the request to the transport (NetworkWrapper): status 200-299 required,
//   any JSON value accepted, an empty body is an empty array.
// Success and failure blocks always run on the main loop; either may be empty. Nothing is
// retried. With the cookie flag the shared store's cookies for the requested URL are sent
// (RFC 6265 matching) and the reply's cookies are kept (GET: shared and app-group stores).
// Request data is never logged; a reply with an error status is, by the request's shape alone.
#include <functional>
#include <string>

#include "platform/net/http_client.h"
#include "platform/runtime/value.h"
#include "service/api_error.h"
#include "service/network_wrapper.h"

namespace melvo {

class API {
 public:
  using Success = std::function<void(const Value& json)>;
  // A success block that takes the reply over (GETTaking): a caller that keeps the reply moves
  // it into place instead of copying it.
  using TakingSuccess = std::function<void(Value json)>;
  using Failure = std::function<void(const OptionalError& error)>;

  static constexpr double kDefaultTimeout = 60.0;

  // How a GET's reply holds its long lists: as read, or packed as they are read (the top-level
  // members of packed_list::kPackFrom items or more: a caller all of whose readers take that
  // form, so the reply never holds such a list whole).
  enum class LongLists { AsRead, Packed };

  // What came back for a GET, for a caller that says it in its log: the status (0: no reply),
  // the body's media type and length, and why the body did not read as JSON ("" when it did).
  struct ReplyFacts {
    int status = 0;
    std::string mediaType;
    std::size_t bodyBytes = 0;
    std::string jsonError;
    // "HTTP 503, 128 bytes of text/html that do not read as JSON (not JSON)", "HTTP 200 with an
    // empty body", "HTTP 200"; "no reply" when none came.
    std::string describe() const;
  };
  // The reply handed over as the block's own.
  using SuccessWithFacts = std::function<void(Value json, const ReplyFacts& facts)>;
  using FailureWithFacts = std::function<void(const OptionalError& error, const ReplyFacts& facts)>;

  // ---- GET of a ready URL (params are ignored: the URL holds them)
  // The caller's time-out in seconds; -1 (or any value not above 0) means 60 s.
  // acceptableContentType is ignored on this road.
  static platform::HttpRequestId GETURL(const std::string& url, const Value* params, bool melvoCookie,
                                        bool dataSampling, ResponseContentType acceptableContentType,
                                        double timeOutInterval, Success success, Failure failure);
  static platform::HttpRequestId GETURL(const std::string& url, const Value* params, bool melvoCookie,
                                        bool dataSampling, ResponseContentType acceptableContentType, Success success,
                                        Failure failure);
  static platform::HttpRequestId GETURL(const std::string& url, const Value* params, bool melvoCookie,
                                        bool dataSampling, Success success, Failure failure);
  // The same road (60 s), its blocks told what came back as well.
  static platform::HttpRequestId GETURLWithFacts(const std::string& url, bool melvoCookie, bool dataSampling,
                                                 SuccessWithFacts success, FailureWithFacts failure,
                                                 LongLists lists = LongLists::AsRead);
  // Fixed 60 s time-out.
  static platform::HttpRequestId requestURL(const std::string& url, const Value* params, bool melvoCookie,
                                            bool dataSampling, Success success, Failure failure);

  // ---- GET of a method name: URL = API::constructApiRequest(method, params), 60 s; with
  // sampling, one sample after a successful reply only.
  static platform::HttpRequestId GET(const std::string& method, const Value* params, bool melvoCookie,
                                     Success success, Failure failure);
  static platform::HttpRequestId GET(const std::string& method, const Value* params, bool melvoCookie,
                                     bool dataSampling, Success success, Failure failure);
  // The same road, the reply handed to the success block as its own.
  static platform::HttpRequestId GETTaking(const std::string& method, const Value* params, bool melvoCookie,
                                           bool dataSampling, TakingSuccess success, Failure failure,
                                           LongLists lists = LongLists::AsRead);

  // ---- POST through the transport; params are the form body.
  // Of a method name: the URL holds only the common parameters.
  static void POST(const std::string& method, const Value* params, bool melvoCookie, Success success,
                   Failure failure);
  // Of a ready URL.
  static void POSTURL(const std::string& url, const Value* params, bool melvoCookie, Success success,
                      Failure failure);

  // The older URL builder: the common parameters with v after readable_version and no
  // dolby_support; caller parameters only when the dictionary has an entry; "" when the method
  // is empty or not a valid method name.
  static std::string constructApiRequest(const std::string& method, const Value* params);
  static std::string constructApiRequest(const std::string& method, const Value& params) {
    return constructApiRequest(method, &params);
  }

  // Sets "User-Agent" to "MelvoSDK/1.2.0 (<model>; iOS <version>; Scale/<scale, two decimals>)".
  static void setUserAgent(platform::HttpRequest& request);
};

}  // namespace melvo

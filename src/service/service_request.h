#pragma once
// `ServiceRequest`: the one request object behind every road from this library to an HTTP
// service (the request layer's GET and POST, the newer API models, the carrier identity
// service). It decides, in one place:
// - the Cookie field: the shared store's cookies chosen by RFC 6265 for the URL actually
//   requested (replacing a Cookie field the caller gave; the caller's stays when none match);
// - the User-Agent field, the time-out, the body or form, the acceptable media types;
// - the traffic counters: a bandwidth sample before the request and after an accepted reply,
//   and the bytes of the transfer added to the data-usage totals as they progress;
// - the reply's cookies: kept in the shared store (and mirrored into the app-group store) by
//   the road's rule, after every reply or only after a JSON reply the road accepts;
// - the body read as JSON by the process's one reader of outside JSON (nesting limit, nothing
//   after the value, no NUL byte), so no road ever parses a reply itself.
// - the status: a reply whose HTTP status is not 2xx is never accepted, whatever its body (a
//   gateway's {"message":"Service Unavailable"} is no answer), and is logged with its status;
//   only a road that reads a refusal's body to learn what failed opts out.
// What a road makes of the reply (which JSON shapes succeed, which error it reports) stays with
// the road: it passes an `Accept` rule and reads the outcome.
#include <functional>
#include <optional>
#include <string>

#include "platform/net/http_client.h"
#include "platform/runtime/value.h"

namespace melvo {

struct ServiceReply {
  platform::HttpResponse response;
  // The body as JSON; nothing when it is empty or not one JSON value within the reader's
  // limits (then `jsonError` says why: "not JSON", "nested too deep", "NUL byte").
  std::optional<Value> json;
  std::string jsonError;
};

class ServiceRequest {
 public:
  enum class UserAgent {
    None,         // no User-Agent field of ours (the caller's, if any, stays)
    TwoDecimals,  // the request layer's GET road: "Scale/3.00"
    Shortest,     // the transport: "Scale/3.0"
  };
  // How the reply's Set-Cookie fields are kept.
  enum class ReplyCookies {
    Ignore,
    // In the shared store as the platform's shared session keeps them (an expired cookie
    // deletes the stored one).
    Store,
    // In the shared store; a cookie with an empty value or a past expiry deletes the stored one.
    StoreDroppingEmpty,
    // As StoreDroppingEmpty, then every cookie of the shared store copied into the app-group
    // store (adding and replacing, never deleting there).
    StoreDroppingEmptyAndMirror,
  };
  enum class KeepCookiesWhen {
    EveryReply,        // whatever the body and status
    AcceptedJsonReply  // only a reply the road accepts and whose body read as JSON
  };
  // Which data-usage total the transfer's progress feeds.
  enum class ProgressCounter { None, Sent, Received };

  // The road's rule: is this reply a success? Runs before cookies are kept and samples taken.
  using Accept = std::function<bool(const ServiceReply&)>;
  // Runs once, where the HTTP client delivers (the main loop unless http.queue says otherwise).
  using Completion = std::function<void(ServiceReply& reply, bool accepted)>;

  platform::HttpRequest http;
  bool sendCookies = false;
  UserAgent userAgent = UserAgent::None;
  ReplyCookies replyCookies = ReplyCookies::Ignore;
  KeepCookiesWhen keepCookiesWhen = KeepCookiesWhen::AcceptedJsonReply;
  // The road's Accept rule also judges replies whose status is not 2xx (the carrier gateway
  // answers a refusal or an expired session with an error status and a body that says which).
  bool judgesErrorStatus = false;
  bool sampleBefore = false;
  bool sampleAfterAccepted = false;
  ProgressCounter progressCounter = ProgressCounter::None;
  // The reply's long lists (top-level members of packed_list::kPackFrom items or more) are read
  // packed, for a road whose readers all take the packed form: the reply's value never holds
  // such a list whole (20,000 songs are about 320 MB parsed, 50 packed).
  bool packLongLists = false;

  // Starts the request on the current World's HTTP client. Without an Accept rule a 2xx reply
  // without transport error is accepted.
  platform::HttpRequestId start(Accept accept, Completion completion);

  // The Cookie field value for `url` from the shared store (RFC 6265); "" when none match.
  static std::string cookieHeaderFor(const std::string& url);
  // Keeps the Set-Cookie fields of `response` by `rule`.
  static void keepReplyCookies(const platform::HttpResponse& response, ReplyCookies rule);
};

}  // namespace melvo

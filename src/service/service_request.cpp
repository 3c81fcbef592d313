/*
 * Sends one API request through the shared HTTP client and turns the response into a ServiceReply
 * with an accepted or refused verdict. start() takes the prepared request out of the object, adds
 * cookies, user agent and byte counting as the options ask, and hands it over. The reply callback
 * then judges status and body, keeps cookies by the chosen rule and calls the completion last. It
 * carries copies of the options it needs instead of a pointer to the ServiceRequest, so it does
 * not depend on that object still existing.
 */
#include "service/service_request.h"

#include <memory>
#include <utility>

#include "foundation/packed_list.h"
#include "platform/net/cookie_storage.h"
#include "platform/net/request_log.h"
#include "platform/runtime/log.h"
#include "service/api_url.h"
#include "service/cookie_handling.h"
#include "service/data_counters.h"

namespace melvo {

namespace {

constexpr const char* kServiceRequestLogDomain = "service.request";
constexpr const char* kCookieField = "Cookie";
constexpr const char* kUserAgentField = "User-Agent";

// Feeds one data-usage total with the bytes new since the last report: the client reports
// running totals, so no byte is counted twice.
std::function<void(int64_t, int64_t)> countingProgress(ServiceRequest::ProgressCounter counter,
                                                       std::function<void(int64_t, int64_t)> callers) {
  // Held through a shared pointer because a std::function may be copied: all copies must advance
  // the same mark, or bytes would be counted again.
  auto reported = std::make_shared<int64_t>(0);
  return [counter, reported, callers = std::move(callers)](int64_t completed, int64_t expected) {
    const int64_t delta = completed - *reported;
    // Reports of 100, 250 and 250 add 100, 150 and nothing. A total below the mark adds nothing
    // either and leaves the mark where it was.
    if (delta > 0) {
      *reported = completed;
      if (counter == ServiceRequest::ProgressCounter::Sent) {
        DataCounters::sharedManager().setApiDataSent(static_cast<double>(delta));
      } else {
        DataCounters::sharedManager().setApiDataReceived(static_cast<double>(delta));
      }
    }
    // The caller's own callback gets the unchanged running totals, also for reports that added
    // nothing to the count.
    if (callers) callers(completed, expected);
  };
}

}  // namespace

std::string ServiceRequest::cookieHeaderFor(const std::string& url) {
  return platform::CookieStorage::header(platform::CookieStorage::shared().cookiesFor(url));
}

void ServiceRequest::keepReplyCookies(const platform::HttpResponse& response, ReplyCookies rule) {
  switch (rule) {
    case ReplyCookies::Ignore:
      return;
    case ReplyCookies::Store:
      // Cookies are stored against the URL of the response, not that of the request.
      if (!response.setCookies.empty()) {
        platform::CookieStorage::shared().setFromResponse(response.setCookies, response.url);
      }
      return;
    case ReplyCookies::StoreDroppingEmpty:
      MelvoCookieHandler::keepReplyCookies(response, platform::CookieStorage::shared());
      return;
    case ReplyCookies::StoreDroppingEmptyAndMirror:
      MelvoCookieHandler::setMelvoCookie(response);
      return;
  }
}

platform::HttpRequestId ServiceRequest::start(Accept accept, Completion completion) {
  // Moves the prepared request out of the object, so http must be filled again before another
  // start(). From here on only the local request is valid to read.
  platform::HttpRequest request = std::move(http);
  // A call that adds, deletes or changes anything at the service is never sent twice.
  request.changesState = request.changesState || api_url::callChangesState(request.url, request.form);
  if (sendCookies) {
    const std::string cookies = cookieHeaderFor(request.url);
    // With no matching cookie the field is left out instead of being sent empty.
    if (!cookies.empty()) request.headers.set(kCookieField, cookies);
  }
  switch (userAgent) {
    case UserAgent::None:
      break;
    case UserAgent::TwoDecimals:
      request.headers.set(kUserAgentField, api_url::userAgent(api_url::ScaleFormat::TwoDecimals));
      break;
    case UserAgent::Shortest:
      request.headers.set(kUserAgentField, api_url::userAgent(api_url::ScaleFormat::Shortest));
      break;
  }
  if (progressCounter != ProgressCounter::None) {
    // The caller's progress callback is wrapped, not replaced, so it still runs after the
    // counting.
    request.progress = countingProgress(progressCounter, std::move(request.progress));
  }
  if (sampleBefore) DataCounters::addSampling();

  // A download names a target for its body, so nothing is read as JSON and the reply's json stays
  // empty.
  const bool readBody = !request.downloadTo.has_value();
  // The body is read as JSON on the HTTP client's replies queue, not on the main loop.
  request.readBodyAsJson = readBody;
  if (packLongLists) request.jsonReadOptions = packed_list::readingLongListsPacked();
  // The log text has to be made before the request is moved into the client on the next statement.
  std::string logged = platform::requestForLog(request);
  return platform::HttpClient::shared().start(
      std::move(request), [accept = std::move(accept), completion = std::move(completion), readBody,
                           rule = replyCookies, when = keepCookiesWhen, sampleAfter = sampleAfterAccepted,
                           errorStatusJudged = judgesErrorStatus,
                           logged = std::move(logged)](platform::HttpResponse response) {
        ServiceReply reply;
        reply.response = std::move(response);
        if (readBody && !reply.response.body.empty()) {
          reply.json = std::move(reply.response.json);
          reply.jsonError = std::move(reply.response.jsonError);
          // Moving from an optional leaves it engaged with a moved-from value, so it is reset to
          // keep the response from seeming to hold JSON still.
          reply.response.json.reset();
          if (!reply.json) platform::logDebug(kServiceRequestLogDomain, "reply body refused: " + reply.jsonError);
        }
        // A reply came with an error status: a failure whatever its body says, unless the road
        // reads such bodies itself.
        const bool errorStatus = reply.response.status > 0 && !reply.response.isSuccessStatus();
        if (errorStatus && !errorStatusJudged) {
          platform::logWarning(kServiceRequestLogDomain, logged + " failed: HTTP " +
                                                             std::to_string(reply.response.status) + " (" +
                                                             platform::bodyForLog(reply.response.body) + ")");
        }
        // A 404 is refused without asking accept, unless judgesErrorStatus was set, in which case
        // accept decides. A response without a status is no error status here, so it also goes to
        // accept, or to ok() when there is none.
        const bool accepted =
            (!errorStatus || errorStatusJudged) && (accept ? accept(reply) : reply.response.ok());
        // Unless every reply counts, cookies are kept just for accepted replies with readable
        // JSON; an accepted download or empty body therefore stores none.
        if (when == KeepCookiesWhen::EveryReply || (accepted && reply.json)) {
          keepReplyCookies(reply.response, rule);
        }
        if (accepted && sampleAfter) DataCounters::addSampling();
        // Runs after the cookies are kept, so a request started from the completion already finds
        // them in the storage.
        if (completion) completion(reply, accepted);
      });
}

}  // namespace melvo

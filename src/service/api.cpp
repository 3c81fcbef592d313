/*
 * The GET entries gather their arguments into a GetOptions, wrap the caller's blocks with reading,
 * taking or failingWith, and hand everything to runGet, which starts a ServiceRequest and reports
 * its outcome. The POST entries go through runPost to the shared NetworkWrapper instead. No state
 * is kept here: the blocks travel inside the closures given to the request, and an empty one is
 * skipped.
 */
#include "service/api.h"

#include <memory>

#include "service/service_request.h"

namespace melvo {

using platform::HttpResponse;

namespace {

// The GET entries fill this by position, as in {melvoCookie, false, dataSampling,
// kDefaultTimeout}. Swapping two of the bool fields would still compile and quietly change what is
// requested.
struct GetOptions {
  bool melvoCookie = false;
  bool sampleBefore = false;
  bool sampleAfter = false;
  double timeout = API::kDefaultTimeout;
  API::LongLists lists = API::LongLists::AsRead;
};

// 0.5 stays 0.5, while 0 and -1 both become 60. A NaN also becomes 60, because it fails the
// comparison.
double timeoutFor(double timeOutInterval) { return timeOutInterval > 0 ? timeOutInterval : API::kDefaultTimeout; }

using GetSuccess = std::function<void(Value json, const API::ReplyFacts& facts)>;

// Reads the length from the body itself, so it has to run while the reply still holds its text.
API::ReplyFacts factsOf(const ServiceReply& reply) {
  API::ReplyFacts facts;
  facts.status = reply.response.status;
  facts.mediaType = reply.response.mediaType();
  facts.bodyBytes = reply.response.body.size();
  // An empty jsonError is how describe knows that the body was read, so the text is copied only
  // when there is no JSON value.
  facts.jsonError = reply.json ? std::string() : reply.jsonError;
  return facts;
}

// The GET road: a 2xx reply whose body is a JSON object or array succeeds; a transport error is
// passed on; an error status (whatever its body), an empty body or one that is not a JSON object
// or array fails with no error, the reply's facts saying what came back.
platform::HttpRequestId runGet(const std::string& url, GetOptions options, GetSuccess success,
                               API::FailureWithFacts failure) {
  ServiceRequest request;
  request.http.method = platform::HttpMethod::Get;
  request.http.url = url;
  request.http.timeoutSeconds = options.timeout;
  request.sendCookies = options.melvoCookie;
  request.userAgent = ServiceRequest::UserAgent::TwoDecimals;
  // One flag rules both directions: without it no cookies are sent and those of the reply are
  // ignored.
  request.replyCookies = options.melvoCookie ? ServiceRequest::ReplyCookies::StoreDroppingEmptyAndMirror
                                             : ServiceRequest::ReplyCookies::Ignore;
  request.sampleBefore = options.sampleBefore;
  request.sampleAfterAccepted = options.sampleAfter;
  request.packLongLists = options.lists == API::LongLists::Packed;
  return request.start(
      [](const ServiceReply& reply) {
        // reply.json is tested before it is dereferenced. A 200 whose body is the bare number 42
        // gets past the first two tests but is refused by the last.
        return reply.response.ok() && reply.json && (reply.json->is_object() || reply.json->is_array());
      },
      [success = std::move(success), failure = std::move(failure)](ServiceReply& reply, bool accepted) {
        // Taken before the swap below; afterwards bodyBytes would be 0 and describe would report
        // an empty body.
        const API::ReplyFacts facts = factsOf(reply);
        // The reply's text is read: nothing on this road reads it again, and a long list's text
        // (tens of MB) would otherwise stay held while the caller works through its value.
        std::string().swap(reply.response.body);
        if (accepted) {
          // The reply is the caller's from here: nothing reads it after the success block.
          if (success) success(std::move(*reply.json), facts);
          return;
        }
        OptionalError error;
        if (reply.response.error) error = Error::fromHttp(*reply.response.error);
        if (failure) failure(error, facts);
      });
}

// A reading success block on the taking road: the reply is handed over, read, and let go.
GetSuccess reading(API::Success success) {
  // An empty block has to stay an empty GetSuccess. Wrapped in the lambda it would look callable
  // to runGet, and calling it would throw std::bad_function_call.
  if (!success) return nullptr;
  // The block sees json by reference and the value ends with this call, so a block that keeps any
  // part must copy it.
  return [success = std::move(success)](Value json, const API::ReplyFacts&) { success(json); };
}

// Like reading, but json is moved on, so the block owns the reply and can store it without a copy.
GetSuccess taking(API::TakingSuccess success) {
  if (!success) return nullptr;
  return [success = std::move(success)](Value json, const API::ReplyFacts&) { success(std::move(json)); };
}

// Drops the facts: a block wrapped here gets the same empty error for a 404 as for a 200 whose
// body is not JSON. Callers that must tell them apart use GETURLWithFacts.
API::FailureWithFacts failingWith(API::Failure failure) {
  if (!failure) return nullptr;
  return [failure = std::move(failure)](const OptionalError& error, const API::ReplyFacts&) { failure(error); };
}

void runPost(const std::string& url, const Value* params, bool melvoCookie, bool progressIsSent, API::Success success,
             API::Failure failure) {
  auto& transport = NetworkWrapper::sharedInstance();
  // POST is always a method the transport can send.
  auto request = transport.transportRequest(NetworkWrapper::RequestMethod::POST, url, params, melvoCookie,
                                            kResponseContentTypeHTMLOrJSON, -1, nullptr, nullptr);
  request->progressCounter =
      progressIsSent ? ServiceRequest::ProgressCounter::Sent : ServiceRequest::ProgressCounter::Received;
  // The request's contents are moved away here, so fields such as progressCounter have to be set
  // before this call.
  transport.start(std::move(*request),
                  [success = std::move(success)](const HttpResponse*, const Value& json) {
                    // The transport is given a lambda that is never empty, so the caller's block
                    // is tested when the reply arrives, not when it is wrapped.
                    if (success) success(json);
                  },
                  [failure = std::move(failure)](const OptionalError& error) {
                    if (failure) failure(error);
                  });
}

}  // namespace

std::string API::ReplyFacts::describe() const {
  if (status == 0) return "no reply";
  std::string text = "HTTP " + std::to_string(status);
  // Tested before jsonError, so a body of no bytes is described as empty whatever the JSON reader
  // said about it.
  if (bodyBytes == 0) return text + " with an empty body";
  if (jsonError.empty()) return text;
  // Without a media type the " of ..." part drops out, as in "HTTP 200, 12 bytes that do not read
  // as JSON (...)".
  return text + ", " + std::to_string(bodyBytes) + " bytes" + (mediaType.empty() ? "" : " of " + mediaType) +
         " that do not read as JSON (" + jsonError + ")";
}

platform::HttpRequestId API::GETURL(const std::string& url, const Value*, bool melvoCookie, bool dataSampling,
                                    ResponseContentType, double timeOutInterval, Success success, Failure failure) {
  // dataSampling fills both sampling fields, so a ready URL is sampled before the request as well
  // as after an accepted reply. GET and GETTaking pass false for the first.
  return runGet(url, {melvoCookie, dataSampling, dataSampling, timeoutFor(timeOutInterval)}, reading(std::move(success)),
                failingWith(std::move(failure)));
}

platform::HttpRequestId API::GETURL(const std::string& url, const Value* params, bool melvoCookie, bool dataSampling,
                                    ResponseContentType acceptableContentType, Success success, Failure failure) {
  // -1 reaches timeoutFor through the full overload and becomes 60 s there.
  return GETURL(url, params, melvoCookie, dataSampling, acceptableContentType, -1, std::move(success),
                std::move(failure));
}

platform::HttpRequestId API::GETURL(const std::string& url, const Value* params, bool melvoCookie, bool dataSampling,
                                    Success success, Failure failure) {
  return GETURL(url, params, melvoCookie, dataSampling, kResponseContentTypeJSON, -1, std::move(success),
                std::move(failure));
}

platform::HttpRequestId API::requestURL(const std::string& url, const Value*, bool melvoCookie, bool dataSampling,
                                        Success success, Failure failure) {
  return runGet(url, {melvoCookie, dataSampling, dataSampling, kDefaultTimeout}, reading(std::move(success)),
                failingWith(std::move(failure)));
}

platform::HttpRequestId API::GETURLWithFacts(const std::string& url, bool melvoCookie, bool dataSampling,
                                             SuccessWithFacts success, FailureWithFacts failure, LongLists lists) {
  GetSuccess reader;
  if (success) {
    reader = [success = std::move(success)](Value json, const ReplyFacts& facts) { success(std::move(json), facts); };
  }
  // The failure block already has the shape runGet takes, so it is passed on without failingWith
  // and receives the facts too.
  return runGet(url, {melvoCookie, dataSampling, dataSampling, kDefaultTimeout, lists}, std::move(reader),
                std::move(failure));
}

platform::HttpRequestId API::GET(const std::string& method, const Value* params, bool melvoCookie, Success success,
                                 Failure failure) {
  return GET(method, params, melvoCookie, false, std::move(success), std::move(failure));
}

platform::HttpRequestId API::GET(const std::string& method, const Value* params, bool melvoCookie, bool dataSampling,
                                 Success success, Failure failure) {
  return runGet(constructApiRequest(method, params), {melvoCookie, false, dataSampling, kDefaultTimeout},
                reading(std::move(success)), failingWith(std::move(failure)));
}

platform::HttpRequestId API::GETTaking(const std::string& method, const Value* params, bool melvoCookie,
                                       bool dataSampling, TakingSuccess success, Failure failure, LongLists lists) {
  return runGet(constructApiRequest(method, params), {melvoCookie, false, dataSampling, kDefaultTimeout, lists},
                taking(std::move(success)), failingWith(std::move(failure)));
}

void API::POST(const std::string& method, const Value* params, bool melvoCookie, Success success, Failure failure) {
  // The builder gets nullptr so that params travel in the body alone and are not repeated in the
  // URL. The true selects the Sent progress counter; POSTURL passes false and has Received.
  runPost(constructApiRequest(method, nullptr), params, melvoCookie, true, std::move(success), std::move(failure));
}

void API::POSTURL(const std::string& url, const Value* params, bool melvoCookie, Success success, Failure failure) {
  runPost(url, params, melvoCookie, false, std::move(success), std::move(failure));
}

}  // namespace melvo

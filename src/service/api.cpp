#include "service/api.h"

#include <memory>

#include "platform/net/cookie_storage.h"
#include "platform/runtime/world.h"
#include "service/cookie_handling.h"
#include "service/data_counters.h"

namespace melvo {

using platform::CookieStorage;
using platform::HttpClient;
using platform::HttpRequest;
using platform::HttpResponse;

namespace {

struct GetOptions {
  bool melvoCookie = false;
  bool sampleBefore = false;
  bool sampleAfter = false;
  double timeout = API::kDefaultTimeout;
};

double timeoutFor(double timeOutInterval) { return timeOutInterval > 0 ? timeOutInterval : API::kDefaultTimeout; }

// A JSON object or array read from a reply body; nothing for anything else.
std::optional<Value> readBody(const std::string& body) {
  if (body.empty()) return std::nullopt;
  auto json = NetworkWrapper::readJson(body);
  if (!json || !(json->is_object() || json->is_array())) return std::nullopt;
  return json;
}

platform::HttpRequestId runGet(const std::string& url, GetOptions options, API::Success success, API::Failure failure) {
  if (options.sampleBefore) DataCounters::addSampling();
  HttpRequest r;
  r.method = platform::HttpMethod::Get;
  r.url = url;
  r.timeoutSeconds = options.timeout;
  if (options.melvoCookie) {
    auto cookies = CookieStorage::shared().cookiesFor(url);
    if (!cookies.empty()) r.headers.set("Cookie", CookieStorage::header(cookies));
  }
  API::setUserAgent(r);
  return HttpClient::shared().start(std::move(r), [options, success = std::move(success),
                                                   failure = std::move(failure)](HttpResponse response) {
    if (!response.error) {
      if (auto json = readBody(response.body)) {
        if (options.melvoCookie) MelvoCookieHandler::setMelvoCookie(response);
        if (options.sampleAfter) DataCounters::addSampling();
        if (success) success(*json);
        return;
      }
    }
    // A transport error is passed on; an empty body or one that is not a JSON object or array
    // fails with no error.
    OptionalError error;
    if (response.error) error = Error::fromHttp(*response.error);
    if (failure) failure(error);
  });
}

void runPost(const std::string& url, const Value* params, bool melvoCookie, bool progressIsSent, API::Success success,
             API::Failure failure) {
  // The transport reports the bytes completed so far; the counters take what is new.
  auto reported = std::make_shared<int64_t>(0);
  NetworkWrapper::sharedInstance().request(
      NetworkWrapper::RequestMethod::POST, url, params, melvoCookie, false, kResponseContentTypeHTMLOrJSON, -1, nullptr,
      [reported, progressIsSent](int64_t completed) {
        const int64_t delta = completed - *reported;
        if (delta <= 0) return;
        *reported = completed;
        if (progressIsSent) {
          DataCounters::sharedManager().setApiDataSent(static_cast<double>(delta));
        } else {
          DataCounters::sharedManager().setApiDataReceived(static_cast<double>(delta));
        }
      },
      [success = std::move(success)](const HttpResponse*, const Value& json) {
        if (success) success(json);
      },
      [failure = std::move(failure)](const OptionalError& error) {
        if (failure) failure(error);
      });
}

}  // namespace

platform::HttpRequestId API::GETURL(const std::string& url, const Value*, bool melvoCookie, bool dataSampling,
                                    ResponseContentType, double timeOutInterval, Success success, Failure failure) {
  return runGet(url, {melvoCookie, dataSampling, dataSampling, timeoutFor(timeOutInterval)}, std::move(success),
                std::move(failure));
}

platform::HttpRequestId API::GETURL(const std::string& url, const Value* params, bool melvoCookie, bool dataSampling,
                                    ResponseContentType acceptableContentType, Success success, Failure failure) {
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
  return runGet(url, {melvoCookie, dataSampling, dataSampling, kDefaultTimeout}, std::move(success),
                std::move(failure));
}

platform::HttpRequestId API::GET(const std::string& method, const Value* params, bool melvoCookie, Success success,
                                 Failure failure) {
  return GET(method, params, melvoCookie, false, std::move(success), std::move(failure));
}

platform::HttpRequestId API::GET(const std::string& method, const Value* params, bool melvoCookie, bool dataSampling,
                                 Success success, Failure failure) {
  return runGet(constructApiRequest(method, params), {melvoCookie, false, dataSampling, kDefaultTimeout},
                std::move(success), std::move(failure));
}

void API::POST(const std::string& method, const Value* params, bool melvoCookie, Success success, Failure failure) {
  runPost(constructApiRequest(method, nullptr), params, melvoCookie, true, std::move(success), std::move(failure));
}

void API::POSTURL(const std::string& url, const Value* params, bool melvoCookie, Success success, Failure failure) {
  runPost(url, params, melvoCookie, false, std::move(success), std::move(failure));
}

}  // namespace melvo

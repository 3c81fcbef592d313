/*
 * Runs a model's GET from its parameters to a single outcome. getRequest turns away unusable
 * parameters or URLs before anything is sent; otherwise isCorrectable decides whether the reply is
 * accepted, and correct gives it the shape the model parses. The completion closure shares
 * ownership of the model, which keeps it alive until the reply is handled.
 */
#include "service/api_manager.h"

#include <utility>

#include "foundation/reply_keys.h"
#include "platform/runtime/world.h"
#include "service/api_url.h"
#include "service/base_api_model.h"
#include "service/service_request.h"

namespace melvo {

namespace {

constexpr const char* kStatusKey = reply_keys::kStatus;
constexpr const char* kDataKey = reply_keys::kData;
constexpr const char* kSuccess = reply_keys::kSuccess;

// An absolute http or https URL with a host and nothing that cannot travel in a request line.
bool isRequestUrl(const std::string& url) {
  std::size_t rest = 0;
  if (url.rfind("https://", 0) == 0) {
    rest = 8;
  } else if (url.rfind("http://", 0) == 0) {
    rest = 7;
  } else {
    return false;
  }
  if (rest >= url.size() || url[rest] == '/' || url[rest] == '?' || url[rest] == '#') return false;
  // The bytes are read as unsigned because a signed char from 0x80 up would be negative and be
  // refused as a control character.
  for (unsigned char c : url) {
    if (c <= 0x20 || c == 0x7f) return false;
  }
  return true;
}

}  // namespace

ApiManager::ApiManager(platform::World& world) : world_(world) {}

ApiManager& ApiManager::shared() { return platform::World::current().service<ApiManager>(); }

bool ApiManager::isCorrectable(const Value& value) {
  if (value.is_object()) return true;
  if (!value.is_array()) return false;
  // An empty array passes, since no element fails the test, and reaches the model as a success
  // with empty data.
  for (const auto& element : value) {
    if (!element.is_object()) return false;
  }
  return true;
}

void ApiManager::correct(Value& value) {
  // Wraps whatever array it is given, so isCorrectable has to have checked the elements first.
  if (value.is_array()) value = Value{{kStatusKey, kSuccess}, {kDataKey, std::move(value)}};
}

void ApiManager::getRequest(std::shared_ptr<BaseApiModelProtocol> model) {
  if (!model) return;
  const std::string method = model->apiEndPoint();
  ParamsResult given = model->getParams();
  if (!given.ok()) {
    if (given.error().melvo) {
      model->didFail(*given.error().melvo, Value::object());
    } else {
      model->didFail(ApiError::invalidParams(), Value::object());
    }
    return;
  }
  Value params = given.params();
  const std::string url = Util::constructApiRequest(method, params);
  if (url.empty() || !isRequestUrl(url)) {
    model->didFail(ApiError::invalidURL(), params);
    return;
  }

  ServiceRequest request;
  request.http.method = platform::HttpMethod::Get;
  request.http.url = url;
  request.http.timeoutSeconds = kTimeoutSeconds;
  // Cookies chosen for the URL requested; without any the request carries no header field.
  request.sendCookies = true;
  request.replyCookies = ServiceRequest::ReplyCookies::Store;
  request.keepCookiesWhen = ServiceRequest::KeepCookiesWhen::EveryReply;
  // model and params are moved into the closure, so getRequest must not use them after this call.
  request.start(
      [](const ServiceReply& reply) { return reply.json && isCorrectable(*reply.json); },
      [model = std::move(model), params = std::move(params)](ServiceReply& reply, bool accepted) {
        if (!accepted) {
          if (reply.response.error) {
            model->didFail(ApiError::custom(Error::fromHttp(*reply.response.error)), params);
          } else {
            model->didFail(ApiError::invalidData(), params);
          }
          return;
        }
        // The reply is read once and handed over: corrected in place, then moved into the model.
        correct(*reply.json);
        model->parseTaking(std::move(*reply.json), params);
        // The raw text goes along as well, for models that decode it themselves. Of the two parse
        // steps only this one can still turn an accepted reply into a failure.
        if (auto thrown = model->parseDataTaking(std::move(reply.response.body), params)) {
          model->didFail(ApiError::custom(thrown->error), params);
          return;
        }
        model->didFetchSuccessfully(params);
      });
}

}  // namespace melvo

#include "service/api_manager.h"

#include <utility>

#include "platform/net/cookie_storage.h"
#include "platform/net/http_client.h"
#include "platform/runtime/world.h"
#include "service/api_url.h"
#include "service/base_api_model.h"

namespace melvo {

namespace {

constexpr const char* kStatusKey = "status";
constexpr const char* kDataKey = "data";
constexpr const char* kSuccess = "success";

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
  for (unsigned char c : url) {
    if (c <= 0x20 || c == 0x7f) return false;
  }
  return true;
}

}  // namespace

ApiManager::ApiManager(platform::World& world) : world_(world) {}

ApiManager& ApiManager::shared() { return platform::World::current().service<ApiManager>(); }

std::optional<Value> ApiManager::correctedJSON(const Value& value) {
  if (value.is_object()) return value;
  if (!value.is_array()) return std::nullopt;
  for (const auto& element : value) {
    if (!element.is_object()) return std::nullopt;
  }
  return Value{{kStatusKey, kSuccess}, {kDataKey, value}};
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

  platform::HttpRequest request;
  request.method = platform::HttpMethod::Get;
  request.url = url;
  request.timeoutSeconds = kTimeoutSeconds;
  // Cookies chosen for the URL requested; without any the request carries no header field.
  const auto cookies = platform::CookieStorage::shared().cookiesFor(url);
  if (!cookies.empty()) request.headers.set("Cookie", platform::CookieStorage::header(cookies));

  platform::HttpClient::shared().start(
      std::move(request), [model = std::move(model), params = std::move(params)](platform::HttpResponse response) {
        if (!response.setCookies.empty()) {
          platform::CookieStorage::shared().setFromResponse(response.setCookies, response.url);
        }
        std::optional<Value> dictionary;
        if (!response.body.empty()) {
          Value parsed = Value::parse(response.body, nullptr, /*allow_exceptions=*/false);
          if (!parsed.is_discarded()) dictionary = correctedJSON(parsed);
        }
        if (!dictionary) {
          if (response.error) {
            model->didFail(ApiError::custom(Error::fromHttp(*response.error)), params);
          } else {
            model->didFail(ApiError::invalidData(), params);
          }
          return;
        }
        model->parse(*dictionary, params);
        if (auto thrown = model->parseData(response.body, params)) {
          model->didFail(ApiError::custom(thrown->error), params);
          return;
        }
        model->didFetchSuccessfully(params);
      });
}

}  // namespace melvo

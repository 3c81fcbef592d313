#include "service/network_wrapper.h"

#include <filesystem>
#include <mutex>

#include "platform/net/cookie_storage.h"
#include "platform/net/reachability.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/world.h"
#include "platform/storage/sandbox.h"
#include "service/api_url.h"
#include "service/cookie_handling.h"

namespace melvo {

using platform::HttpClient;
using platform::HttpMethod;
using platform::HttpRequest;
using platform::HttpResponse;
using platform::Reachability;
using platform::ReachabilityStatus;

// The listener lives apart from the wrapper so that a report already on its way after the
// wrapper is gone finds nothing instead of freed memory.
struct NetworkWrapper::Listener {
  mutable std::mutex mutex;
  NetworkListener block;
};

namespace {

NetworkWrapper::NetworkReachabilityStatus mapStatus(ReachabilityStatus status) {
  switch (status) {
    case ReachabilityStatus::NotReachable:
      return NetworkWrapper::NetworkReachabilityStatus::notReachable;
    case ReachabilityStatus::Cellular:
      return NetworkWrapper::NetworkReachabilityStatus::reachableViaWWAN;
    case ReachabilityStatus::WiFi:
      return NetworkWrapper::NetworkReachabilityStatus::reachableViaWiFi;
    case ReachabilityStatus::NotDetermined:
      break;
  }
  return NetworkWrapper::NetworkReachabilityStatus::notDetermined;
}

std::optional<HttpMethod> httpMethodFor(NetworkWrapper::RequestMethod method) {
  switch (method) {
    case NetworkWrapper::RequestMethod::GET:
      return HttpMethod::Get;
    case NetworkWrapper::RequestMethod::HEAD:
      return HttpMethod::Head;
    case NetworkWrapper::RequestMethod::POST:
      return HttpMethod::Post;
    case NetworkWrapper::RequestMethod::PUT:
      return HttpMethod::Put;
    case NetworkWrapper::RequestMethod::DELETE:
      return HttpMethod::Delete;
    default:
      return std::nullopt;
  }
}

// The owner tag of the transport's requests, for cancelAllOperations().
const void* ownerTag(const NetworkWrapper* wrapper) { return wrapper; }

bool nestingWithin(const std::string& text, int limit) {
  int depth = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return true;
}

}  // namespace

std::optional<Value> NetworkWrapper::readJson(const std::string& body) {
  if (!nestingWithin(body, kMaxJsonDepth)) return std::nullopt;
  Value json = Value::parse(body, nullptr, false);
  if (json.is_discarded()) return std::nullopt;
  return json;
}

std::optional<NetworkWrapper::RequestMethod> NetworkWrapper::requestMethodFrom(int raw) {
  if (raw < 0 || raw > 8) return std::nullopt;
  return static_cast<RequestMethod>(raw);
}

std::optional<NetworkWrapper::RequestParameterEncoding> NetworkWrapper::requestParameterEncodingFrom(int raw) {
  if (raw < 0 || raw > 2) return std::nullopt;
  return static_cast<RequestParameterEncoding>(raw);
}

NetworkWrapper::NetworkWrapper(platform::World& world) : world_(world), listener_(std::make_shared<Listener>()) {
  std::weak_ptr<Listener> weak = listener_;
  world_.service<Reachability>().setStatusChangeHandler([weak](ReachabilityStatus status) {
    auto listener = weak.lock();
    if (!listener) return;
    NetworkListener block;
    {
      std::lock_guard<std::mutex> lock(listener->mutex);
      block = listener->block;
    }
    // Without a listener the report is dropped.
    if (block) block(mapStatus(status));
  });
}

NetworkWrapper::~NetworkWrapper() {
  if (world_.hasService<Reachability>()) world_.service<Reachability>().setStatusChangeHandler({});
}

NetworkWrapper& NetworkWrapper::sharedInstance() { return platform::World::current().service<NetworkWrapper>(); }

double NetworkWrapper::effectiveTimeout(double timeoutInterval) { return timeoutInterval == -1 ? 60.0 : 5.0; }

std::vector<std::string> NetworkWrapper::acceptableContentTypes(ResponseContentType code) {
  switch (code) {
    case kResponseContentTypeXML:
      return {"application/xml", ""};
    case kResponseContentTypeJSON:
    case kResponseContentTypeHTMLOrJSON:
      return {"text/html", "application/json", ""};
    default:
      return {};
  }
}

void NetworkWrapper::request(RequestMethod method, const std::string& URLString, const Value* parameters,
                             bool useCookies, bool /*allowDataSampling*/, ResponseContentType acceptableContentType,
                             double timeoutInterval, const Headers* headers, ProgressBlock downloadProgress,
                             SuccessBlock success, FailureBlock failure) {
  HttpRequest r;
  r.url = URLString;
  r.owner = ownerTag(this);
  r.timeoutSeconds = effectiveTimeout(timeoutInterval);
  r.acceptableContentTypes = acceptableContentTypes(acceptableContentType);
  r.requireSuccessStatus = true;
  if (headers != nullptr) {
    for (const auto& [name, value] : *headers) r.headers.set(name, value);
  }
  if (useCookies) {
    // The cookies the shared store holds for the URL requested; the caller's field stays when
    // there are none.
    auto cookies = platform::CookieStorage::shared().cookiesFor(URLString);
    if (!cookies.empty()) r.headers.set("Cookie", platform::CookieStorage::header(cookies));
  }
  r.headers.set("User-Agent", api_url::userAgent(api_url::ScaleFormat::Shortest));
  if (parameters != nullptr) r.form = HttpClient::formFields(*parameters);
  if (downloadProgress) {
    r.progress = [downloadProgress](int64_t completed, int64_t) { downloadProgress(completed); };
  }

  auto httpMethod = httpMethodFor(method);
  if (!httpMethod) {
    // The client cannot send this method: report it as an unsupported request, on the main loop.
    world_.mainLoop().post([failure] {
      platform::HttpError e;
      e.code = platform::HttpErrorCode::UnsupportedUrl;
      e.message = "unsupported request method";
      if (failure) failure(Error::fromHttp(e));
    });
    return;
  }
  r.method = *httpMethod;

  world_.service<HttpClient>().start(std::move(r), [success, failure](HttpResponse response) {
    if (response.error) {
      if (failure) failure(Error::fromHttp(*response.error));
      return;
    }
    if (response.body.empty()) {
      if (success) success(&response, Value::array());
      return;
    }
    auto json = readJson(response.body);
    if (!json) {
      if (failure) {
        failure(Error(kJsonErrorDomain, kJsonErrorCode, Value{{Error::kLocalizedDescriptionKey, kJsonErrorDescription}}));
      }
      return;
    }
    MelvoCookieHandler::keepReplyCookies(response, platform::CookieStorage::shared());
    if (success) success(&response, *json);
  });
}

void NetworkWrapper::downloadFile(const std::string& url, const std::string& fileName,
                                  std::function<void(bool, const std::string&)> completionBlock) {
  auto documents = world_.service<platform::Sandbox>().documents();
  auto target = platform::Sandbox::fileIn(documents, fileName);
  if (!target) {
    world_.mainLoop().post([completionBlock, fileName] {
      if (completionBlock) completionBlock(false, fileName);
    });
    return;
  }
  std::error_code ec;
  if (std::filesystem::exists(*target, ec)) {
    if (completionBlock) completionBlock(true, fileName);
    return;
  }
  HttpRequest r;
  r.url = url;
  r.owner = ownerTag(this);
  r.downloadTo = *target;
  r.requireSuccessStatus = true;
  world_.service<HttpClient>().start(std::move(r), [completionBlock, fileName](HttpResponse response) {
    if (completionBlock) completionBlock(response.ok(), fileName);
  });
}

void NetworkWrapper::cancelAllOperations() { world_.service<HttpClient>().cancelAll(ownerTag(this)); }

void NetworkWrapper::startMonitoring() { world_.service<Reachability>().startMonitoring(); }

void NetworkWrapper::setReachabilityStatusChangeBlock(NetworkListener listener) {
  std::lock_guard<std::mutex> lock(listener_->mutex);
  listener_->block = std::move(listener);
}

NetworkWrapper::NetworkListener NetworkWrapper::networkListener() const {
  std::lock_guard<std::mutex> lock(listener_->mutex);
  return listener_->block;
}

bool NetworkWrapper::isReachable() const { return world_.service<Reachability>().isReachable(); }

NetworkWrapper::NetworkReachabilityStatus NetworkWrapper::getCurrentReachabilityStatus() const {
  return mapStatus(world_.service<Reachability>().status());
}

}  // namespace melvo

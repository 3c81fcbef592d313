/*
 * Turns a caller's arguments into a transport request, sends it and sorts the reply into a success
 * or a failure block. request() is transportRequest() followed by start(); a caller may run the
 * two steps itself to change the request in between. Downloads go straight to the HTTP client but
 * carry the same owner tag, so one cancel call reaches both kinds. Separately, reachability
 * changes pass from the platform's monitor through a shared, mutex-guarded listener to whichever
 * block is set at that moment.
 */
#include "service/network_wrapper.h"

#include <filesystem>
#include <mutex>

#include "platform/net/reachability.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/world.h"
#include "platform/storage/sandbox.h"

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
  // Guards block, which the status handler copies out and setReachabilityStatusChangeBlock
  // replaces.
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
    // Leaves the switch for the final return, which also covers a value outside the enumeration.
    case ReachabilityStatus::NotDetermined:
      break;
  }
  return NetworkWrapper::NetworkReachabilityStatus::notDetermined;
}

// Nothing here makes transportRequest return nothing, which request() in turn reports as a
// failure.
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

}  // namespace

// The range test must come before the cast and match the enumeration, whose values run from 0 to 8
// without a gap: 6 gives DELETE, 9 gives nothing. Adding a method means raising the bound too.
std::optional<NetworkWrapper::RequestMethod> NetworkWrapper::requestMethodFrom(int raw) {
  if (raw < 0 || raw > 8) return std::nullopt;
  return static_cast<RequestMethod>(raw);
}

// Same rule as requestMethodFrom, with the range 0 to 2.
std::optional<NetworkWrapper::RequestParameterEncoding> NetworkWrapper::requestParameterEncodingFrom(int raw) {
  if (raw < 0 || raw > 2) return std::nullopt;
  return static_cast<RequestParameterEncoding>(raw);
}

NetworkWrapper::NetworkWrapper(platform::World& world) : world_(world), listener_(std::make_shared<Listener>()) {
  std::weak_ptr<Listener> weak = listener_;
  world_.service<Reachability>().setStatusChangeHandler([weak](ReachabilityStatus status) {
    auto listener = weak.lock();
    if (!listener) return;
    // The block is copied under the lock and called after it is released. A listener that sets or
    // reads the listener from inside its own call would otherwise lock the same non-recursive
    // mutex twice.
    NetworkListener block;
    {
      std::lock_guard<std::mutex> lock(listener->mutex);
      block = listener->block;
    }
    // Without a listener the report is dropped.
    if (block) block(mapStatus(status));
  });
}

// Takes the handler off the monitor. The check allows for a world that no longer holds the
// reachability service when the wrapper is destroyed.
NetworkWrapper::~NetworkWrapper() {
  if (world_.hasService<Reachability>()) world_.service<Reachability>().setStatusChangeHandler({});
}

NetworkWrapper& NetworkWrapper::sharedInstance() { return platform::World::current().service<NetworkWrapper>(); }

// The argument only selects between two values and is not itself used as the time-out: a caller
// passing 30 gets 5.0.
double NetworkWrapper::effectiveTimeout(double timeoutInterval) { return timeoutInterval == -1 ? 60.0 : 5.0; }

// Passing this list does not make a reply a success. Codes 2 and 3 let text/html through, but
// start() still requires a non-empty body to be JSON, so a real HTML page ends in the failure
// block.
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

std::optional<ServiceRequest> NetworkWrapper::transportRequest(RequestMethod method, const std::string& URLString,
                                                              const Value* parameters, bool useCookies,
                                                              ResponseContentType acceptableContentType,
                                                              double timeoutInterval, const Headers* headers,
                                                              ProgressBlock downloadProgress) {
  // Tested before anything is built, so an unsupported method leaves no half-filled request
  // behind.
  auto httpMethod = httpMethodFor(method);
  if (!httpMethod) return std::nullopt;
  ServiceRequest request;
  HttpRequest& r = request.http;
  r.method = *httpMethod;
  r.url = URLString;
  // The wrapper's address is the tag; cancelAllOperations passes the same one, so a request
  // without it would escape the cancel.
  r.owner = ownerTag(this);
  r.timeoutSeconds = effectiveTimeout(timeoutInterval);
  r.acceptableContentTypes = acceptableContentTypes(acceptableContentType);
  r.requireSuccessStatus = true;
  if (headers != nullptr) {
    for (const auto& [name, value] : *headers) r.headers.set(name, value);
  }
  if (parameters != nullptr) r.form = HttpClient::formFields(*parameters);
  // The client reports two numbers and the block takes only the completed one. Without a block no
  // progress handler is installed, so the handler need not test for one.
  if (downloadProgress) {
    r.progress = [downloadProgress](int64_t completed, int64_t) { downloadProgress(completed); };
  }
  request.sendCookies = useCookies;
  request.userAgent = ServiceRequest::UserAgent::Shortest;
  request.replyCookies = ServiceRequest::ReplyCookies::StoreDroppingEmpty;
  request.keepCookiesWhen = ServiceRequest::KeepCookiesWhen::AcceptedJsonReply;
  return request;
}

// The first function decides whether the reply is accepted: the response must be ok and its body
// empty or JSON. The second delivers the outcome, calling at most one of the two blocks; either
// block may be empty.
void NetworkWrapper::start(ServiceRequest request, SuccessBlock success, FailureBlock failure) {
  request.start(
      [](const ServiceReply& reply) { return reply.response.ok() && (reply.response.body.empty() || reply.json); },
      [success = std::move(success), failure = std::move(failure)](ServiceReply& reply, bool accepted) {
        if (accepted) {
          // An empty body is a success with an empty array.
          if (success) success(&reply.response, reply.json ? *reply.json : Value::array());
          return;
        }
        if (!failure) return;
        // A client error, such as a refused status, is passed on as it is. A refusal without one
        // means that the transfer went well but the body was not JSON, and the fixed JSON error
        // stands for that.
        if (reply.response.error) {
          failure(Error::fromHttp(*reply.response.error));
        } else {
          failure(Error(kJsonErrorDomain, kJsonErrorCode, Value{{Error::kLocalizedDescriptionKey, kJsonErrorDescription}}));
        }
      });
}

// Only the progress block is moved into transportRequest. success and failure stay here until a
// request exists, because the unsupported-method path still needs failure.
void NetworkWrapper::request(RequestMethod method, const std::string& URLString, const Value* parameters,
                             bool useCookies, bool /*allowDataSampling*/, ResponseContentType acceptableContentType,
                             double timeoutInterval, const Headers* headers, ProgressBlock downloadProgress,
                             SuccessBlock success, FailureBlock failure) {
  auto request = transportRequest(method, URLString, parameters, useCookies, acceptableContentType, timeoutInterval,
                                  headers, std::move(downloadProgress));
  if (!request) {
    // The client cannot send this method: report it as an unsupported request, on the main loop.
    world_.mainLoop().post([failure] {
      platform::HttpError e;
      e.code = platform::HttpErrorCode::UnsupportedUrl;
      e.message = "unsupported request method";
      if (failure) failure(Error::fromHttp(e));
    });
    return;
  }
  start(std::move(*request), std::move(success), std::move(failure));
}

// Three ways out: a refused file name fails through the main loop, an existing file succeeds at
// once, and otherwise the client downloads to the target. The completion gets fileName as the
// caller gave it, not the full path.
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
  // With an error code, exists() does not throw; if the check itself fails it returns false and
  // the download goes ahead.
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
  // url and fileName are references that may be gone when the reply arrives, so the completion
  // holds its own copy of the name.
  world_.service<HttpClient>().start(std::move(r), [completionBlock, fileName](HttpResponse response) {
    if (completionBlock) completionBlock(response.ok(), fileName);
  });
}

void NetworkWrapper::cancelAllOperations() { world_.service<HttpClient>().cancelAll(ownerTag(this)); }

void NetworkWrapper::startMonitoring() { world_.service<Reachability>().startMonitoring(); }

// Replaces the one listener; an empty function silences the reports. A report that has already
// copied the old block may still call it after this returns.
void NetworkWrapper::setReachabilityStatusChangeBlock(NetworkListener listener) {
  std::lock_guard<std::mutex> lock(listener_->mutex);
  listener_->block = std::move(listener);
}

// Returns a copy, so the caller can use it without holding the lock.
NetworkWrapper::NetworkListener NetworkWrapper::networkListener() const {
  std::lock_guard<std::mutex> lock(listener_->mutex);
  return listener_->block;
}

bool NetworkWrapper::isReachable() const { return world_.service<Reachability>().isReachable(); }

// Asks the monitor for its present status instead of repeating the last one reported to the
// listener.
NetworkWrapper::NetworkReachabilityStatus NetworkWrapper::getCurrentReachabilityStatus() const {
  return mapStatus(world_.service<Reachability>().status());
}

}  // namespace melvo

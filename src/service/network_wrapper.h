#pragma once
// `NetworkWrapper`, the shared HTTP transport over the platform's HttpClient: the POST road of
// the request layer, file downloads of the start-up font fetch, and the network reachability
// monitor behind `NetworkStatus`. Every callback runs on the main loop (except the immediate
// completion of a download whose file already exists). Nothing is retried.
//
// One instance per World: NetworkWrapper::sharedInstance().
//
// Request rules:
// - Time-out: 60 s when timeoutInterval is -1, 5 s for any other value (the whole transfer).
// - Cookies (useCookies): the shared store's cookies for the URL requested (RFC 6265), as one
//   "Cookie" field replacing the caller's; none stored, the caller's field stays.
// - "User-Agent" is always the transport's own (scale in shortest form, "3.0").
// - Parameters are form-encoded: in the query for GET, HEAD and DELETE, as the body otherwise.
// - acceptableContentType 0: application/xml; 2 and 3: text/html or application/json; any
//   other: no check. A reply without body passes.
// - Status 200-299 required. A JSON body (any top-level value, fragments included) is success
//   and its cookies are kept; an empty body is success with an empty array (cookies not kept);
//   anything else is a failure with the client's error.
// - Nothing about a request (URL, headers, cookies, parameters) is written anywhere.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/net/http_client.h"
#include "platform/runtime/value.h"
#include "service/api_error.h"
#include "service/service_request.h"

namespace melvo {

namespace platform {
class World;
}

// Acceptable reply media types by code (`ResponseContentType`).
using ResponseContentType = int;
inline constexpr ResponseContentType kResponseContentTypeXML = 0;
inline constexpr ResponseContentType kResponseContentTypeJSON = 2;
inline constexpr ResponseContentType kResponseContentTypeHTMLOrJSON = 3;

class NetworkWrapper {
 public:
  enum class RequestMethod : int { OPTIONS = 0, GET = 1, HEAD = 2, POST = 3, PUT = 4, PATCH = 5, DELETE = 6, TRACE = 7, CONNECT = 8 };
  static std::optional<RequestMethod> requestMethodFrom(int raw);

  enum class NetworkReachabilityStatus : int { notDetermined = -1, notReachable = 0, reachableViaWWAN = 1, reachableViaWiFi = 2 };

  // Kept for the interface: every request is form-encoded.
  enum class RequestParameterEncoding : int { url = 0, json = 1, propertyList = 2 };
  static std::optional<RequestParameterEncoding> requestParameterEncodingFrom(int raw);

  // One part of a multipart body (no operation takes one).
  struct BodyPart {
    std::string data;
    std::string name;
    std::optional<std::string> fileName;
    std::optional<std::string> mimeType;
    BodyPart(std::string d, std::string n, std::optional<std::string> f = std::nullopt,
             std::optional<std::string> m = std::nullopt)
        : data(std::move(d)), name(std::move(n)), fileName(std::move(f)), mimeType(std::move(m)) {}
  };

  using Headers = std::map<std::string, std::string>;
  using ProgressBlock = std::function<void(int64_t completedBytes)>;
  // The HTTP reply (nothing when none arrived) and the JSON value.
  using SuccessBlock = std::function<void(const platform::HttpResponse* response, const Value& json)>;
  using FailureBlock = std::function<void(const OptionalError& error)>;
  using NetworkListener = std::function<void(NetworkReachabilityStatus)>;

  explicit NetworkWrapper(platform::World& world);
  ~NetworkWrapper();
  NetworkWrapper(const NetworkWrapper&) = delete;
  NetworkWrapper& operator=(const NetworkWrapper&) = delete;

  static NetworkWrapper& sharedInstance();

  // Starts a request; the outcome arrives through the blocks on the main loop. Methods the
  // client cannot send (OPTIONS, PATCH, TRACE, CONNECT) fail with an unsupported-URL error.
  // `parameters` is a dictionary or nothing. allowDataSampling has no effect.
  void request(RequestMethod method, const std::string& URLString, const Value* parameters, bool useCookies,
               bool allowDataSampling, ResponseContentType acceptableContentType, double timeoutInterval,
               const Headers* headers, ProgressBlock downloadProgress, SuccessBlock success, FailureBlock failure);

  // The transport's request object for these arguments (the rules above); nothing for a
  // method the client cannot send. The POST road adds its traffic counters to it.
  std::optional<ServiceRequest> transportRequest(RequestMethod method, const std::string& URLString,
                                                 const Value* parameters, bool useCookies,
                                                 ResponseContentType acceptableContentType, double timeoutInterval,
                                                 const Headers* headers, ProgressBlock downloadProgress);
  // Starts a request made by transportRequest; the outcome arrives through the blocks.
  void start(ServiceRequest request, SuccessBlock success, FailureBlock failure);

  // Downloads `url` into Documents/<fileName>. An existing file reports success at once (on the
  // calling thread) without fetching. A file name that is not one plain path component fails.
  void downloadFile(const std::string& url, const std::string& fileName,
                    std::function<void(bool success, const std::string& fileName)> completionBlock);

  // Abandons every outstanding request of the transport; each reports a cancelled error to its
  // failure block.
  void cancelAllOperations();

  // Reachability.
  void startMonitoring();
  void setReachabilityStatusChangeBlock(NetworkListener listener);
  NetworkListener networkListener() const;
  void setNetworkListener(NetworkListener listener) { setReachabilityStatusChangeBlock(std::move(listener)); }
  bool isReachable() const;
  NetworkReachabilityStatus getCurrentReachabilityStatus() const;

  // The rules above, for tests and the request layer.
  static double effectiveTimeout(double timeoutInterval);
  static std::vector<std::string> acceptableContentTypes(ResponseContentType code);

  // Error of a reply body that is not JSON.
  static constexpr const char* kJsonErrorDomain = "com.melvo.json.error";
  static constexpr int kJsonErrorCode = 3840;
  static constexpr const char* kJsonErrorDescription =
      "The data couldn\u2019t be read because it isn\u2019t in the correct format.";

 private:
  struct Listener;
  platform::World& world_;
  std::shared_ptr<Listener> listener_;
};

}  // namespace melvo

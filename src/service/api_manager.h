#pragma once
// `ApiManager`: runs the HTTP GET of any newer API model (service/base_api_model.h) and hands the
// reply back to the model on the main loop.
//
// A request, in order:
//  1. the method name and the parameters from the model; parameters that cannot be given fail
//     the model at once, on the calling thread (with the model's MelvoError, else invalidParams);
//  2. the URL from Util::constructApiRequest; when there is none, or it is not an http(s) URL,
//     the model fails at once with invalidURL;
//  3. a GET with a 60 s time-out whose only header field is the Cookie field chosen by RFC 6265
//     for the URL requested (none without cookies); the reply's cookies are kept in the shared
//     store whatever the status;
//  4. on the main loop: a reply that reads as a JSON dictionary (or an array of dictionaries,
//     given to the model as {"status": "success", "data": [...]}) goes to the model's parse,
//     then parseData, then didFetchSuccessfully; when parseData fails, didFail with
//     ApiError::custom of its error instead (one outcome per request). Anything else fails with
//     ApiError::custom of the transport error, or invalidData when the transport had none (an
//     error status fails so whatever its body).
#include <memory>
#include <optional>

#include "platform/runtime/value.h"

namespace melvo {

namespace platform {
class World;
}

class BaseApiModelProtocol;

class ApiManager {
 public:
  static constexpr double kTimeoutSeconds = 60.0;

  explicit ApiManager(platform::World& world);
  // The current World's instance.
  static ApiManager& shared();

  // Any model; the outcome arrives through the model's own operations. A null model is ignored.
  void getRequest(std::shared_ptr<BaseApiModelProtocol> model);

 private:
  // A dictionary is taken as it is and an array of dictionaries wrapped as a success reply
  // (correct, in place); anything else is refused.
  static bool isCorrectable(const Value& value);
  static void correct(Value& value);

  platform::World& world_;
};

}  // namespace melvo

#pragma once
// The newer API models: small objects through which the newer screens (module feeds, paginated
// grids, caller-tune pages) fetch. A model names one API method (`apiEndPoint`), gives its query
// parameters (`getParams`), takes in the reply (`parse`) and tells one delegate whether the fetch
// worked. `ApiManager` (service/api_manager.h) runs the request for any model.
//
// Models are shared objects: make them with std::make_shared (the request holds the model until
// its outcome is delivered). The delegate is held weakly; a delegate that is gone gets nothing.
//
// One outcome per request: exactly one of didFetchSuccessfully / didFail, on the main loop,
// except the two immediate failures (parameters that cannot be given, a URL that cannot be
// built), which run at once on the thread that started the request.
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>

#include "foundation/reply_keys.h"
#include "platform/runtime/value.h"
#include "service/api_error.h"
#include "service/response_status.h"

namespace melvo {

namespace platform {
class DispatchGroup;
}

// An error as an operation reports it when it fails (the "throws" of the model operations):
// either a MelvoError, passed on to the delegate as it is, or another error.
struct ThrownError {
  std::shared_ptr<const MelvoError> melvo;  // set when the error is a MelvoError
  Error error;                              // the error as a platform error object

  static ThrownError of(const ApiError& e);
  static ThrownError of(Error e);
};

// What `getParams()` gives: the parameters, or the error it fails with.
class ParamsResult {
 public:
  ParamsResult(Value params) : params_(std::move(params)) {}  // NOLINT: parameters convert
  ParamsResult(ThrownError error) : error_(std::move(error)) {}  // NOLINT: an error converts
  bool ok() const { return !error_.has_value(); }
  const Value& params() const { return params_; }
  const ThrownError& error() const { return *error_; }

 private:
  Value params_ = Value::object();
  std::optional<ThrownError> error_;
};

// Adopted by `BaseApiModel` and by screens that own a model.
class ApiProtocol {
 public:
  virtual ~ApiProtocol() = default;
  // The fetch succeeded; `params` are that fetch's parameters with "ApiType" added.
  virtual void didFetchSuccessfully(const Value& params) = 0;
  // The fetch failed; same `params`.
  virtual void didFail(const MelvoError& error, const Value& params) = 0;
};

class BaseApiModelProtocol : public ApiProtocol {
 public:
  // The API method name (the __call value).
  virtual std::string apiEndPoint() = 0;
  // The query parameters of the next request; asked twice per request, so it must give the
  // same answer both times.
  virtual ParamsResult getParams() = 0;
  // Takes in the reply dictionary.
  virtual void parse(const Value& json, const Value& params) = 0;
  // The same with the reply handed over (the request road no longer needs it): a model that
  // keeps the reply moves it in instead of copying it.
  virtual void parseTaking(Value&& json, const Value& params) { parse(json, params); }
  // Takes in the raw reply bytes; an error fails the request.
  virtual std::optional<ThrownError> parseData(const std::string& data, const Value& params) = 0;
  // The same with the bytes handed over: a model that keeps them moves them in.
  virtual std::optional<ThrownError> parseDataTaking(std::string&& data, const Value& params) {
    return parseData(data, params);
  }
};

class BaseApiModel : public BaseApiModelProtocol, public std::enable_shared_from_this<BaseApiModel> {
 public:
  using ResponseStatus = melvo::ResponseStatus;

  static constexpr const char* kApiTypeKey = "ApiType";
  static constexpr const char* kNoResponseMessage = "No Response from Server";
  static constexpr const char* kNoResponseMsgKey = reply_keys::kMsg;

  BaseApiModel();
  ~BaseApiModel() override;

  // Receives the outcome of each fetch.
  std::weak_ptr<ApiProtocol> delegate;
  // Created with the model; nothing in the system uses it.
  std::shared_ptr<platform::DispatchGroup> group;
  // True from makeGetRequest() until the outcome is reported.
  bool apiInProgress = false;
  // Classification of the last reply dictionary.
  ResponseStatus status;
  // The last reply dictionary and the last raw reply.
  std::optional<Value> originalJSON;
  std::optional<std::string> originalData;
  // The parameters of the last request: an empty dictionary when one of them is a list or a
  // dictionary, nothing when getParams() failed.
  std::optional<Value> latestParams;
  // Reported under "ApiType" when not empty (no model sets it: delegates see the class name).
  std::string siriApiType;

  // Starts a fetch through ApiManager::shared().
  virtual void makeGetRequest();
  // The same with another object in the request's place (one that hands the outcome on to this
  // model, e.g. only while the request is still wanted).
  void makeGetRequest(std::shared_ptr<BaseApiModelProtocol> request);

  std::string apiEndPoint() override { return std::string(); }
  ParamsResult getParams() override { return Value::object(); }
  // Stores `json` in originalJSON and classifies it into `status`.
  void parse(const Value& json, const Value& params) override;
  // Moves `json` into originalJSON, then parses the stored reply (which parse does not copy
  // over itself).
  void parseTaking(Value&& json, const Value& params) override;
  // Stores `data` in originalData; never fails.
  std::optional<ThrownError> parseData(const std::string& data, const Value& params) override;
  // Moves `data` into originalData, then parses the stored bytes (which parseData does not copy
  // over themselves): a reply's text is held once.
  std::optional<ThrownError> parseDataTaking(std::string&& data, const Value& params) override;
  // Adds "ApiType", clears apiInProgress, then tells the delegate by `status`: success and
  // contentOver succeed; unknown fails with "No Response from Server"; error fails with it.
  void didFetchSuccessfully(const Value& params) override;
  // Adds "ApiType", clears apiInProgress and passes the error on unchanged; `status` stays.
  void didFail(const MelvoError& error, const Value& params) override;

  // The "ApiType" value: siriApiType, else the model class's own short name.
  std::string apiType() const;
  // The unqualified name of a class ("PaginatedFeed" for melvo::feeds::PaginatedFeed).
  static std::string shortClassName(const std::type_info& type);
  // A copy of `params` (a dictionary) with "ApiType" set to `apiType`.
  static Value withApiType(const Value& params, const std::string& apiType);
};

}  // namespace melvo

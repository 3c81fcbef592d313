/*
 * Carries a model through one fetch: the request is handed to ApiManager, the reply is stored and
 * classified, and the outcome goes to the delegate. The steps meet in shared state: parse sets
 * status, and didFetchSuccessfully reads it to choose between success and failure. A reply must
 * therefore be parsed before didFetchSuccessfully runs, or the delegate hears the verdict of an
 * earlier status. Both outcome methods tag the parameters with the model's type name, which is
 * cached per type under a lock.
 */
#include "service/base_api_model.h"

#include <mutex>
#include <typeindex>
#include <unordered_map>

#include "platform/runtime/dispatch.h"
#include "platform/runtime/port_lookup.h"
#include "service/api_manager.h"

namespace melvo {

ThrownError ThrownError::of(const ApiError& e) {
  ThrownError t;
  t.melvo = std::make_shared<ApiError>(e);
  t.error = e.toError();
  return t;
}

ThrownError ThrownError::of(Error e) {
  ThrownError t;
  t.error = std::move(e);
  return t;
}

BaseApiModel::BaseApiModel() : group(std::make_shared<platform::DispatchGroup>()) {}

BaseApiModel::~BaseApiModel() = default;

namespace {

// The parameters as a dictionary of hashable values: lists and dictionaries are not, and then
// the whole dictionary becomes empty.
Value hashableParams(const Value& params) {
  if (!params.is_object()) return Value::object();
  for (const auto& value : params) {
    // One nested value discards everything: {"page": 2, "ids": [1, 2]} gives {}, not {"page": 2}.
    if (value.is_array() || value.is_object()) return Value::object();
  }
  return params;
}

}  // namespace

void BaseApiModel::makeGetRequest() { makeGetRequest(nullptr); }

void BaseApiModel::makeGetRequest(std::shared_ptr<BaseApiModelProtocol> request) {
  apiInProgress = true;
  ParamsResult params = getParams();
  if (params.ok()) {
    latestParams = hashableParams(params.params());
  } else {
    // A failure does not end the fetch here: the request is still handed to ApiManager below.
    latestParams.reset();
  }
  // latestParams comes from this model even when another object takes its place, and apiInProgress
  // stays true until that object passes the outcome back.
  if (request) {
    ApiManager::shared().getRequest(std::move(request));
    return;
  }
  // For a model that no shared_ptr owns this gives null, where shared_from_this() would throw.
  auto self = weak_from_this().lock();
  if (!self) {
    // A model that is not shared cannot be held by its request.
    didFail(ApiError::unknown(), Value::object());
    return;
  }
  ApiManager::shared().getRequest(std::move(self));
}

void BaseApiModel::parse(const Value& json, const Value& params) {
  if (!originalJSON || &*originalJSON != &json) originalJSON = json;
  status = ResponseStatus(json);
}

void BaseApiModel::parseTaking(Value&& json, const Value& params) {
  // The move comes first because parse is virtual and receives the stored value itself: an
  // override that replaces originalJSON changes the json it is reading.
  originalJSON = std::move(json);
  parse(*originalJSON, params);
}

std::optional<ThrownError> BaseApiModel::parseData(const std::string& data, const Value& params) {
  if (!originalData || &*originalData != &data) originalData = data;
  return std::nullopt;
}

std::optional<ThrownError> BaseApiModel::parseDataTaking(std::string&& data, const Value& params) {
  originalData = std::move(data);
  return parseData(*originalData, params);
}

void BaseApiModel::didFetchSuccessfully(const Value& params) {
  const Value tagged = withApiType(params, apiType());
  // Cleared before the delegate is called, so a delegate that starts the next fetch from its
  // callback does not have the flag reset afterwards.
  apiInProgress = false;
  auto target = delegate.lock();
  if (!target) return;
  switch (status.kind()) {
    case ResponseStatus::Case::success:
    case ResponseStatus::Case::contentOver:
      target->didFetchSuccessfully(tagged);
      return;
    case ResponseStatus::Case::unknown:
      target->didFail(ApiError::custom(Error(ResponseStatus::kErrorDomain, ResponseStatus::kErrorCode,
                                             Value{{kNoResponseMsgKey, kNoResponseMessage}})),
                      tagged);
      return;
    case ResponseStatus::Case::error:
      target->didFail(ApiError::custom(status.errorValue().value_or(Error())), tagged);
      return;
  }
}

void BaseApiModel::didFail(const MelvoError& error, const Value& params) {
  const Value tagged = withApiType(params, apiType());
  apiInProgress = false;
  if (auto target = delegate.lock()) target->didFail(error, tagged);
}

std::string BaseApiModel::apiType() const {
  // typeid on the object gives the derived class, so each subclass reports its own name.
  return siriApiType.empty() ? shortClassName(typeid(*this)) : siriApiType;
}

namespace {

// The part of a demangled name after its last "::" outside template arguments and parentheses.
std::string unqualifiedName(const std::string& name) {
  // For "melvo::Page<melvo::Song>" the first "::" sets start to 7; the second lies at depth 1 and
  // is skipped, leaving "Page<melvo::Song>".
  int depth = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (c == '<' || c == '(') ++depth;
    if (c == '>' || c == ')') --depth;
    if (depth == 0 && c == ':' && i + 1 < name.size() && name[i + 1] == ':') {
      start = i + 2;
      ++i;
    }
  }
  return name.substr(start);
}

}  // namespace

std::string BaseApiModel::shortClassName(const std::type_info& type) {
  // Every reply names its model's type: the name is worked out once per type.
  static std::mutex mutex;
  static std::unordered_map<std::type_index, std::string> known;
  {
    std::lock_guard lock(mutex);
    if (auto it = known.find(type); it != known.end()) return it->second;
  }
  // Worked out without the lock, so two threads may both do it; emplace keeps the first entry and
  // both return that.
  std::string shortName = unqualifiedName(platform::demangledTypeName(type));
  std::lock_guard lock(mutex);
  return known.emplace(type, std::move(shortName)).first->second;
}

Value BaseApiModel::withApiType(const Value& params, const std::string& apiType) {
  Value copy = params.is_object() ? params : Value::object();
  copy[kApiTypeKey] = apiType;
  return copy;
}

}  // namespace melvo

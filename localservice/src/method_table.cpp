/*
 * Reads parameters, headers and the login cookie out of recorded requests, builds the failure
 * envelope, and keeps the table that maps a method name to its handler. Lookups of absent values
 * end in an empty optional or the caller's fallback, so handlers need no checks of their own for
 * them. The table's map is shared state behind one mutex, held just for the map access and not
 * while a handler runs.
 */
#include "melvo/localservice/method_table.h"

#include <cctype>
#include <charconv>

namespace melvo::localservice {

namespace {
// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a plain char above 127 can be.
bool equalsIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}
}  // namespace

std::optional<std::string> RecordedRequest::header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (equalsIgnoringCase(key, name)) return value;
  }
  return std::nullopt;
}

std::vector<std::string> RecordedRequest::headerValues(const std::string& name) const {
  std::vector<std::string> out;
  for (const auto& [key, value] : headers) {
    if (equalsIgnoringCase(key, name)) out.push_back(value);
  }
  return out;
}

// A form field wins over a query field of the same name, even when the form value is empty.
std::optional<std::string> RecordedRequest::param(const std::string& name) const {
  if (auto it = form.find(name); it != form.end()) return it->second;
  if (auto it = query.find(name); it != query.end()) return it->second;
  return std::nullopt;
}

std::string ApiCall::paramOr(const std::string& name, const std::string& fallback) const {
  auto value = param(name);
  return value && !value->empty() ? *value : fallback;
}

// The whole value must be a number that fits: "12" gives 12 and "-3" gives -3, while "12a", "+5",
// " 5" and an overflowing number give the fallback. Negative results get through, so callers clamp
// where they need a range.
long long ApiCall::intParam(const std::string& name, long long fallback) const {
  auto value = param(name);
  if (!value || value->empty()) return fallback;
  long long out = 0;
  const char* begin = value->data();
  const char* end = begin + value->size();
  auto [ptr, ec] = std::from_chars(begin, end, out);
  if (ec != std::errc() || ptr != end) return fallback;
  return out;
}

Value failureReply(const std::string& message, const std::string& code) {
  Value error = {{"msg", message}};
  if (!code.empty()) error["code"] = code;
  return {{"status", "failure"}, {"error", error}};
}

Value unknownMethodReply(const std::string& method) {
  return failureReply("Invalid API method: " + (method.empty() ? std::string("(none)") : method),
                      "INVALID_METHOD");
}

// Without a string "login_cookie" in the state there is nothing to compare with, and every call
// passes.
bool carriesLoginCookie(const ApiCall& call) {
  auto expected = call.state.find("login_cookie");
  if (expected == call.state.end() || !expected->is_string()) return true;
  auto sent = call.request.cookies.find("I");
  return sent != call.request.cookies.end() && sent->second == expected->get<std::string>();
}

// A later add under the same name replaces the earlier handler.
void MethodTable::add(const std::string& name, ApiHandler handler) {
  std::lock_guard lock(mutex_);
  handlers_[name] = std::move(handler);
}

bool MethodTable::has(const std::string& name) const {
  std::lock_guard lock(mutex_);
  return handlers_.count(name) > 0;
}

// Returns a copy, so the handler can be called after the lock is released; an unknown name gives
// an empty handler, to be tested before calling.
ApiHandler MethodTable::find(const std::string& name) const {
  std::lock_guard lock(mutex_);
  auto it = handlers_.find(name);
  return it == handlers_.end() ? ApiHandler() : it->second;
}

std::vector<std::string> MethodTable::names() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& [name, handler] : handlers_) out.push_back(name);
  return out;
}

// Order matters: registerProfileMethods fetches the handler already stored for "user.getDetails"
// and wraps it, so that one must be added before it runs.
void registerBuiltinMethods(MethodTable& table) {
  registerContentMethods(table);
  registerLaunchMethods(table);
  registerUserMethods(table);
  registerCarrierMethods(table);
  registerSubscriptionMethods(table);
  registerLibraryMethods(table);
  registerRadioMethods(table);
  registerVideoMethods(table);
  registerLyricsMethods(table);
  registerDeeplinkMethods(table);
  registerExploreMethods(table);
  registerGridMethods(table);
  registerVekTuneMethods(table);
  registerVekTuneSetMethods(table);
  registerProfileMethods(table);
  registerHistoryMethods(table);
}

}  // namespace melvo::localservice

#include "platform/net/request_log.h"

#include <algorithm>
#include <cctype>

#include "platform/runtime/log.h"
#include "platform/runtime/log_redaction.h"

namespace melvo::platform {

namespace {

// The query parameters whose values are never secret: the ones the client sends of itself on
// every call to the content service (its method, the reply's format, the protocol's and the
// client's versions, the context). A warning about a failed request then still says which method
// failed.
constexpr std::string_view kShownQueryNames[] = {"__call",           "_format", "api_version", "app_version",
                                                 "partner_app_version", "readable_version", "v", "ctx",
                                                 "sub_ctx",          "_marker"};

// A value shown only when it is plain (letters, digits, ".", "_", "-") and short, as the client's
// own are: anything else under such a name is not the client's and is dropped like the rest.
bool shownQueryValue(std::string_view name, std::string_view value) {
  constexpr std::size_t kLongestShown = 64;
  if (std::find(std::begin(kShownQueryNames), std::end(kShownQueryNames), name) == std::end(kShownQueryNames)) {
    return false;
  }
  return value.size() <= kLongestShown && std::all_of(value.begin(), value.end(), [](char c) {
           return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '_' || c == '-';
         });
}

}  // namespace

std::string urlShapeForLog(std::string_view url) {
  constexpr auto npos = std::string_view::npos;
  const std::size_t schemeEnd = url.find("://");
  const std::size_t authorityStart = schemeEnd == npos ? 0 : schemeEnd + 3;
  std::size_t pathStart = url.find_first_of("/?#", authorityStart);
  if (pathStart == npos) pathStart = url.size();
  std::string_view authority = url.substr(authorityStart, pathStart - authorityStart);
  // "user:password@host": the host alone.
  if (const std::size_t at = authority.rfind('@'); at != npos) authority.remove_prefix(at + 1);
  std::size_t pathEnd = url.find_first_of("?#", pathStart);
  if (pathEnd == npos) pathEnd = url.size();
  std::string shape(url.substr(0, authorityStart));
  shape.append(authority);
  shape.append(url.substr(pathStart, pathEnd - pathStart));
  if (pathEnd == url.size() || url[pathEnd] != '?') return shape;
  std::string_view query = url.substr(pathEnd + 1);
  query = query.substr(0, query.find('#'));
  shape += '?';
  bool first = true;
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view parameter = query.substr(0, amp);
    query = amp == npos ? std::string_view() : query.substr(amp + 1);
    if (parameter.empty()) continue;
    if (!first) shape += '&';
    first = false;
    const std::size_t equals = parameter.find('=');
    const std::string_view name = parameter.substr(0, equals);
    shape.append(name);
    shape += '=';
    if (equals != npos && shownQueryValue(name, parameter.substr(equals + 1))) shape.append(parameter.substr(equals + 1));
  }
  return shape;
}

std::string requestForLog(HttpMethod method, std::string_view url) {
  std::string line = std::string(httpMethodName(method)) + " ";
  if (logLevel() > LogLevel::Debug) return line + urlShapeForLog(url);
  line.append(url);
  return redactSecrets(line);
}

std::string requestForLog(const HttpRequest& request) {
  if (logLevel() > LogLevel::Debug) return requestForLog(request.method, request.url);
  // The request as it would travel: its line, header fields, form and body.
  std::string text = std::string(httpMethodName(request.method)) + " " + request.url + "\r\n";
  for (const auto& [name, value] : request.headers.fields()) text += name + ": " + value + "\r\n";
  text += "\r\n";
  for (std::size_t i = 0; i < request.form.size(); ++i) {
    text += (i == 0 ? "" : "&") + request.form[i].first + "=" + request.form[i].second;
  }
  if (request.body) text += *request.body;
  return redactSecrets(text);
}

std::string bodyForLog(std::string_view body) {
  if (logLevel() > LogLevel::Debug) return std::to_string(body.size()) + " bytes";
  return redactSecrets(body);
}

}  // namespace melvo::platform

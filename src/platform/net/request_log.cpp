#include "platform/net/request_log.h"

#include "platform/runtime/log.h"
#include "platform/runtime/log_redaction.h"

namespace melvo::platform {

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
    shape.append(parameter.substr(0, parameter.find('=')));
    shape += '=';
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

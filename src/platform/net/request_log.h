#pragma once
// How a request or a reply appears in a log line, by the process's log level (log.h). Above
// Debug a request shows its shape alone: method, scheme, host, port and path, and the names of
// its query's parameters without their values, but for the few names whose values are never
// secret (the service method "__call", "_format", "api_version", the client's versions and
// context: request_log.cpp), shown when plain ("POST https://h:8443/api.php?__call=song.get&p=
// &_format=json"); no header, form or body, so a secret of a shape no table names never reaches
// the log. At Debug it shows all of it, every secret the redaction knows replaced
// (log_redaction.h).
#include <string>
#include <string_view>

#include "platform/net/http_client.h"

namespace melvo::platform {

std::string requestForLog(const HttpRequest& request);
std::string requestForLog(HttpMethod method, std::string_view url);
// A request's or a reply's body: above Debug its length alone ("37 bytes"), at Debug its text
// with secrets redacted.
std::string bodyForLog(std::string_view body);
// The URL's shape as above: no user part, no query values but the never-secret ones, no fragment.
std::string urlShapeForLog(std::string_view url);

}  // namespace melvo::platform

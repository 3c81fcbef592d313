#pragma once
// A URL split into the parts the network layer needs (internal to platform/net).
#include <optional>
#include <string>

namespace melvo::platform::net_detail {

struct UrlParts {
  std::string scheme;  // lower case
  std::string host;    // lower case, IPv6 without brackets
  std::string path;    // "/" when the URL has none
  std::string query;   // without "?"
};

// Nothing when the text is not an absolute URL with a host.
std::optional<UrlParts> parseUrl(const std::string& url);

std::string toLower(std::string text);
bool iequals(const std::string& a, const std::string& b);
std::string trim(const std::string& text);
// True for a dotted IPv4 address or an IPv6 address (brackets stripped).
bool isIpAddress(const std::string& host);

}  // namespace melvo::platform::net_detail

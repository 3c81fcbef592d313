/*
 * Splits a URL into parts with libcurl's URL parser and offers the small text helpers that go with
 * it. parseUrl normalizes what is compared, scheme and host, to lower case and leaves path and
 * query as the parser gives them, still percent-encoded.
 */
#include "platform/net/url_parts.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace melvo::platform::net_detail {

namespace {

struct UrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

// Copies the text libcurl allocated and releases it with curl_free. A part the URL lacks and a
// failed read both give nothing.
std::optional<std::string> part(CURLU* u, CURLUPart which, unsigned flags = 0) {
  char* text = nullptr;
  if (curl_url_get(u, which, &text, flags) != CURLUE_OK || !text) return std::nullopt;
  std::string result(text);
  curl_free(text);
  return result;
}

}  // namespace

std::string toLower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

bool iequals(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // The cast matters: tolower is undefined for negative values, which a plain char above 127 can
    // be.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

std::string trim(const std::string& text) {
  size_t b = 0, e = text.size();
  while (b < e && (text[b] == ' ' || text[b] == '\t' || text[b] == '\r' || text[b] == '\n')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t' || text[e - 1] == '\r' || text[e - 1] == '\n')) --e;
  return text.substr(b, e - b);
}

bool isIpAddress(const std::string& host) {
  std::string h = host;
  if (h.size() >= 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
  // Sixteen bytes hold an IPv6 address, the larger of the two forms.
  unsigned char buf[16];
  return inet_pton(AF_INET, h.c_str(), buf) == 1 || inet_pton(AF_INET6, h.c_str(), buf) == 1;
}

std::optional<UrlParts> parseUrl(const std::string& url) {
  // The explicit length 3 keeps the leading NUL in the search set. A URL with an embedded NUL
  // would otherwise be cut short at c_str() below and parsed as a different one.
  if (url.empty() || url.find_first_of(std::string("\0\r\n", 3)) != std::string::npos) return std::nullopt;
  std::unique_ptr<CURLU, UrlDeleter> u(curl_url());
  if (!u) return std::nullopt;
  // Schemes this libcurl does not support still parse, leaving the caller to judge them; a URL
  // without a scheme fails.
  if (curl_url_set(u.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) return std::nullopt;
  UrlParts parts;
  auto scheme = part(u.get(), CURLUPART_SCHEME);
  auto host = part(u.get(), CURLUPART_HOST);
  if (!scheme || !host || host->empty()) return std::nullopt;
  parts.scheme = toLower(*scheme);
  parts.host = toLower(*host);
  // "[::1]" becomes "::1", the bare form of an IPv6 host.
  if (parts.host.size() >= 2 && parts.host.front() == '[' && parts.host.back() == ']') {
    parts.host = parts.host.substr(1, parts.host.size() - 2);
  }
  parts.path = part(u.get(), CURLUPART_PATH).value_or("/");
  if (parts.path.empty()) parts.path.push_back('/');  // not `= "/"`: GCC 12's -Wrestrict misreads it
  parts.query = part(u.get(), CURLUPART_QUERY).value_or("");
  return parts;
}

}  // namespace melvo::platform::net_detail

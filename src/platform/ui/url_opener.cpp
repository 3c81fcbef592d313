/*
 * Decides whether a URL text may be opened and logs the decision; no URL is launched here. A
 * request goes through open, which asks canOpen and stores the text with the answer, refused ones
 * included. canOpen relies on schemeOf for a checked, lower-case scheme, and compares that with
 * the web schemes, the fixed system list and the registered list. Registered names are lowered
 * too, so matching ignores case.
 */
#include "platform/ui/url_opener.h"

#include <algorithm>
#include <cctype>

#include "platform/runtime/world.h"

namespace melvo::platform {

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool hasControlOrSpace(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    // Without the unsigned cast, a byte above 0x7F could be negative where char is signed and
    // would count as a control character.
    auto u = static_cast<unsigned char>(c);
    return u <= 0x20 || u == 0x7F;
  });
}

}  // namespace

UrlOpener& UrlOpener::current() {
  // The instance without a world is separate, so its requests and schemes are not seen once a
  // world exists.
  if (World::exists()) return World::current().service<UrlOpener>();
  static UrlOpener noWorld;
  return noWorld;
}

const std::vector<std::string>& UrlOpener::systemSchemes() {
  // Telephone, mail, messages, the store's pages and the application's settings page.
  static const std::vector<std::string> schemes = {"tel", "telprompt", "mailto", "sms", "itms-apps", "itms-appss",
                                                   "app-settings"};
  return schemes;
}

std::string UrlOpener::schemeOf(std::string_view url) {
  auto colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return "";
  auto scheme = url.substr(0, colon);
  if (!std::isalpha(static_cast<unsigned char>(scheme[0]))) return "";
  for (char c : scheme) {
    auto u = static_cast<unsigned char>(c);
    if (!std::isalnum(u) && c != '+' && c != '-' && c != '.') return "";
  }
  return lower(scheme);
}

bool UrlOpener::canOpen(std::string_view url) const {
  if (url.empty() || hasControlOrSpace(url)) return false;
  std::string scheme = schemeOf(url);
  if (scheme.empty()) return false;
  if (scheme == "http" || scheme == "https") {
    // A web link needs a host: "scheme://host...".
    auto rest = url.substr(scheme.size() + 1);
    // With "//u@h:80/x" as the rest, the authority is "u@h:80"; dropping the part up to the last @
    // and then the port leaves "h".
    if (rest.substr(0, 2) != "//") return false;
    rest = rest.substr(2);
    auto end = rest.find_first_of("/?#");
    auto authority = rest.substr(0, end);
    auto at = authority.rfind('@');
    if (at != std::string_view::npos) authority = authority.substr(at + 1);
    auto host = authority.substr(0, authority.find(':'));
    return !host.empty();
  }
  const auto& system = systemSchemes();
  if (std::find(system.begin(), system.end(), scheme) != system.end()) return true;
  return std::find(registered_.begin(), registered_.end(), scheme) != registered_.end();
}

bool UrlOpener::open(std::string_view url) {
  bool ok = canOpen(url);
  requests_.push_back({std::string(url), ok});
  return ok;
}

std::vector<std::string> UrlOpener::openedURLs() const {
  std::vector<std::string> out;
  for (const auto& r : requests_) {
    if (r.opened) out.push_back(r.url);
  }
  return out;
}

void UrlOpener::registerScheme(std::string scheme) {
  scheme = lower(scheme);
  // The round trip refuses malformed names and any holding a colon: "a:b" comes back as "a".
  if (schemeOf(scheme + ":") != scheme) return;
  if (scheme == "http" || scheme == "https") return;
  if (std::find(registered_.begin(), registered_.end(), scheme) == registered_.end()) registered_.push_back(scheme);
}

}  // namespace melvo::platform

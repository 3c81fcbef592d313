#pragma once
// The URL opener: what the system would open. It accepts only http and https links (with a
// host) and the system's own schemes (telephone, mail, messages, the store, the settings
// page), plus the schemes the application registered; every request is recorded. Nothing is
// ever run: opening only records.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace melvo::platform {

class World;

class UrlOpener {
 public:
  // The platform's URL of the application's page in the settings.
  static constexpr const char* kOpenSettingsURLString = "app-settings:";

  struct Request {
    std::string url;
    bool opened = false;
  };

  UrlOpener() = default;
  explicit UrlOpener(World&) {}
  static UrlOpener& current();

  // Lower-case scheme of a URL text ("" when it has none or it is malformed).
  static std::string schemeOf(std::string_view url);
  bool canOpen(std::string_view url) const;
  // Records the request; answers whether it was opened (canOpen).
  bool open(std::string_view url);
  const std::vector<Request>& requests() const { return requests_; }
  // The URLs opened (accepted requests only).
  std::vector<std::string> openedURLs() const;
  void clear() { requests_.clear(); }

  // Schemes the application declares as its own (opened like the system's).
  void registerScheme(std::string scheme);
  // Schemes the system itself opens besides http and https.
  static const std::vector<std::string>& systemSchemes();

 private:
  std::vector<std::string> registered_;
  std::vector<Request> requests_;
};

}  // namespace melvo::platform

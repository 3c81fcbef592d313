#pragma once
// Byte counters of the network interfaces, as the POSIX interface-address list reports them
// for the link-layer family, and which interfaces count as Wi-Fi and which as cellular.
//
// The real source lists the Linux host's interfaces (getifaddrs, AF_PACKET entries with
// their link statistics); tests and the demo inject a source of their own. The counts are
// unsigned 32-bit, as the platform's are, and wrap around.
//
// Interface kinds are a setting: a name counts as Wi-Fi when it begins with one of the Wi-Fi
// prefixes and as cellular when it begins with one of the cellular prefixes (checked first).
// Defaults: Wi-Fi "en" (the platform's name, also Linux's predictable wired names), "eth",
// "wl"; cellular "pdp_ip" (the platform's name), "wwan", "rmnet".
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace melvo::platform {

class World;

struct InterfaceEntry {
  std::string name;
  bool linkLayer = true;   // the entry belongs to the link-layer family
  bool hasStats = true;    // the entry carries interface statistics
  std::uint32_t outBytes = 0;
  std::uint32_t inBytes = 0;
};

enum class InterfaceKind { Other, WiFi, Cellular };

class InterfaceCounters {
 public:
  // Nothing when the list cannot be read.
  using Source = std::function<std::optional<std::vector<InterfaceEntry>>()>;

  InterfaceCounters();
  explicit InterfaceCounters(World&) : InterfaceCounters() {}

  // The interface list now (the injected source, else the host's).
  std::optional<std::vector<InterfaceEntry>> list() const;
  void setSource(Source source);  // empty: back to the host's list
  // The host's list through getifaddrs.
  static std::optional<std::vector<InterfaceEntry>> hostInterfaces();

  InterfaceKind kindOf(const std::string& name) const;
  void setWiFiPrefixes(std::vector<std::string> prefixes);
  void setCellularPrefixes(std::vector<std::string> prefixes);
  std::vector<std::string> wifiPrefixes() const;
  std::vector<std::string> cellularPrefixes() const;

 private:
  mutable std::mutex mutex_;
  Source source_;
  std::vector<std::string> wifi_;
  std::vector<std::string> cellular_;
};

}  // namespace melvo::platform

/*
 * Lists network interfaces with their byte counts and sorts their names into cellular, Wi-Fi or
 * other by prefix. The list comes from a source set by the caller or, when there is none, from the
 * Linux host. The mutex guards the source and both prefix lists, which can be replaced at any
 * time.
 */
#include "platform/device/interface_counters.h"

#include <ifaddrs.h>
#include <linux/if_link.h>
#include <netpacket/packet.h>
#include <sys/socket.h>

#include <utility>

namespace melvo::platform {

namespace {
bool hasPrefix(const std::string& name, const std::vector<std::string>& prefixes) {
  for (const auto& p : prefixes) {
    // An empty prefix would match every name, so it is skipped. "wlan0" matches "wl".
    if (!p.empty() && name.compare(0, p.size(), p) == 0) return true;
  }
  return false;
}
}  // namespace

InterfaceCounters::InterfaceCounters()
    : wifi_{"en", "eth", "wl"}, cellular_{"pdp_ip", "wwan", "rmnet"} {}

std::optional<std::vector<InterfaceEntry>> InterfaceCounters::list() const {
  Source source;
  {
    std::lock_guard<std::mutex> l(mutex_);
    // The source is copied and called after the lock is released, so it may itself use this object
    // without deadlock.
    source = source_;
  }
  return source ? source() : hostInterfaces();
}

void InterfaceCounters::setSource(Source source) {
  std::lock_guard<std::mutex> l(mutex_);
  source_ = std::move(source);
}

std::optional<std::vector<InterfaceEntry>> InterfaceCounters::hostInterfaces() {
  struct ifaddrs* addrs = nullptr;
  if (getifaddrs(&addrs) != 0) return std::nullopt;
  std::vector<InterfaceEntry> out;
  for (auto* a = addrs; a != nullptr; a = a->ifa_next) {
    InterfaceEntry e;
    e.name = a->ifa_name != nullptr ? a->ifa_name : "";
    // getifaddrs gives one entry per address, so an interface can appear several times; the
    // AF_PACKET entry is the one whose ifa_data holds link statistics.
    e.linkLayer = a->ifa_addr != nullptr && a->ifa_addr->sa_family == AF_PACKET;
    e.hasStats = e.linkLayer && a->ifa_data != nullptr;
    if (e.hasStats) {
      const auto* stats = static_cast<const struct rtnl_link_stats*>(a->ifa_data);
      // These kernel counters are 32 bits wide and wrap to 0 after 4294967295.
      e.outBytes = static_cast<std::uint32_t>(stats->tx_bytes);
      e.inBytes = static_cast<std::uint32_t>(stats->rx_bytes);
    }
    out.push_back(std::move(e));
  }
  freeifaddrs(addrs);
  return out;
}

InterfaceKind InterfaceCounters::kindOf(const std::string& name) const {
  std::lock_guard<std::mutex> l(mutex_);
  // Cellular is tested first, so a name matching both lists counts as cellular.
  if (hasPrefix(name, cellular_)) return InterfaceKind::Cellular;
  if (hasPrefix(name, wifi_)) return InterfaceKind::WiFi;
  return InterfaceKind::Other;
}

void InterfaceCounters::setWiFiPrefixes(std::vector<std::string> prefixes) {
  std::lock_guard<std::mutex> l(mutex_);
  wifi_ = std::move(prefixes);
}

void InterfaceCounters::setCellularPrefixes(std::vector<std::string> prefixes) {
  std::lock_guard<std::mutex> l(mutex_);
  cellular_ = std::move(prefixes);
}

std::vector<std::string> InterfaceCounters::wifiPrefixes() const {
  std::lock_guard<std::mutex> l(mutex_);
  return wifi_;
}

std::vector<std::string> InterfaceCounters::cellularPrefixes() const {
  std::lock_guard<std::mutex> l(mutex_);
  return cellular_;
}

}  // namespace melvo::platform

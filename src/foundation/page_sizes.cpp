/*
 * Picks fetch sizes from a fixed table by connection. The getters ask the network port anew on
 * each call, so a change of network shows at the next fetch.
 */
#include "foundation/page_sizes.h"

#include "platform/runtime/port_lookup.h"
#include "platform/runtime/world.h"

namespace melvo::Util_n {

namespace {
constexpr int kStatusCellular = 1;
constexpr int kStatusWiFi = 2;

PageSizes current() {
  NetworkStatePort* port = platform::findPort<NetworkStatePort>("foundation");
  // Without a port, -1 matches neither known status and gives the defaults {10, 20, 12}.
  if (port == nullptr) return pageSizesFor(-1, "");
  const int status = port->getNetworkStatus();
  return pageSizesFor(status, status == kStatusCellular ? port->getCurrentNetworkType() : std::string());
}
}  // namespace

PageSizes pageSizesFor(int networkStatus, std::string_view networkType) {
  if (networkStatus == kStatusWiFi) return {10, 50, 36};
  if (networkStatus == kStatusCellular) {
    if (networkType == "LTE") return {10, 30, 24};
    if (networkType == "3G") return {8, 30, 24};
    // Any other cellular type, an empty one included, gets the smallest sizes.
    return {6, 20, 12};
  }
  return {10, 20, 12};
}

int getItemsPerFetchForHomeList() { return current().homeList; }
int getItemsPerFetchForList() { return current().list; }
int getItemsPerFetchForGrid() { return current().grid; }

}  // namespace melvo::Util_n

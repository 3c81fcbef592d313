#pragma once
// Page sizes of paginated fetches, chosen by the network the device is on:
//
//   network                      home list  list  grid
//   Wi-Fi (status 2)                 10      50    36
//   cellular "LTE"                   10      30    24
//   cellular "3G"                     8      30    24
//   cellular, anything else           6      20    12
//   no network or undetermined       10      20    12
//
// The network status (-1 undetermined, 0 none, 1 cellular, 2 Wi-Fi) and the cellular generation
// text ("2G", "3G", "CDMA", "LTE" or "") belong to the application state of the service layer,
// which registers NetworkStatePort in the World (installService). Without it the device counts
// as undetermined.
#include <string>
#include <string_view>

namespace melvo {

class NetworkStatePort {
 public:
  virtual ~NetworkStatePort() = default;
  // -1, 0, 1 or 2.
  virtual int getNetworkStatus() = 0;
  // "2G", "3G", "CDMA", "LTE" on cellular, else "".
  virtual std::string getCurrentNetworkType() = 0;
};

struct PageSizes {
  int homeList = 10;
  int list = 20;
  int grid = 12;
  bool operator==(const PageSizes&) const = default;
};

namespace Util_n {
// The table alone.
PageSizes pageSizesFor(int networkStatus, std::string_view networkType);

int getItemsPerFetchForHomeList();
int getItemsPerFetchForList();
int getItemsPerFetchForGrid();
}  // namespace Util_n

}  // namespace melvo

#pragma once
// Telephony facts: radio access technology per service, the data-service identifier, the
// subscriber providers (carrier name and ISO country code) and the cellular-data restriction.
// These are configured values (tests and the demo set them); a fresh World has no cellular
// service at all. Thread-safe.
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace melvo::platform {

class World;

enum class RadioAccessTechnology {
  Other,  // any technology the system does not name (5G included)
  GPRS,
  Edge,
  WCDMA,
  HSDPA,
  HSUPA,
  CDMA1x,
  CDMAEVDORev0,
  CDMAEVDORevA,
  CDMAEVDORevB,
  eHRPD,
  LTE,
  NRNSA,
  NR,
};

struct CarrierProvider {
  std::string carrierName;
  std::string isoCountryCode;  // lower case, "in"
  std::string mobileCountryCode;
  std::string mobileNetworkCode;
};

// The platform's numbering of the cellular-data restriction state.
enum class CellularDataRestriction : int { Unknown = 0, Restricted = 1, NotRestricted = 2 };

class Telephony {
 public:
  Telephony() = default;
  explicit Telephony(World&) {}

  // The current World's telephony facts.
  static Telephony& shared();

  // Per service identifier, in the order the services were configured.
  std::vector<std::pair<std::string, RadioAccessTechnology>> serviceCurrentRadioAccessTechnology() const;
  // Empty when there is none.
  std::string dataServiceIdentifier() const;
  std::vector<std::pair<std::string, CarrierProvider>> serviceSubscriberCellularProviders() const;
  CellularDataRestriction restrictedState() const;

  // Configuration. Setting a service that exists replaces its value in place.
  void setRadioAccessTechnology(const std::string& serviceId, std::optional<RadioAccessTechnology> technology);
  void setDataServiceIdentifier(std::string serviceId);
  void setProvider(const std::string& serviceId, std::optional<CarrierProvider> provider);
  void setRestrictedState(CellularDataRestriction state);
  void reset();

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, RadioAccessTechnology>> technologies_;
  std::string dataServiceId_;
  std::vector<std::pair<std::string, CarrierProvider>> providers_;
  CellularDataRestriction restricted_ = CellularDataRestriction::Unknown;
};

}  // namespace melvo::platform

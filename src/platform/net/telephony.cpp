/*
 * Holds configured telephony facts behind one mutex. Getters return copies, so a caller can walk a
 * list while a setter changes the original. The two per-service lists are edited through one
 * helper and are independent: removing a service's provider leaves its radio technology in place.
 */
#include "platform/net/telephony.h"

#include <algorithm>

#include "platform/runtime/world.h"

namespace melvo::platform {

Telephony& Telephony::shared() { return World::current().service<Telephony>(); }

std::vector<std::pair<std::string, RadioAccessTechnology>> Telephony::serviceCurrentRadioAccessTechnology() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return technologies_;
}

// Each getter locks on its own, so a setter can run between this call and one that reads the
// lists; the identifier may then name a service the list lacks.
std::string Telephony::dataServiceIdentifier() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return dataServiceId_;
}

std::vector<std::pair<std::string, CarrierProvider>> Telephony::serviceSubscriberCellularProviders() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return providers_;
}

CellularDataRestriction Telephony::restrictedState() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return restricted_;
}

namespace {
// Keeps at most one entry per key, found by linear search, and the order of first insertion. With
// entries A, B, a value for A replaces it in place, no value for A leaves B alone, and a value for
// C goes to the end. No value for an unknown key changes nothing. The caller holds the mutex.
template <class T>
void putOrErase(std::vector<std::pair<std::string, T>>& list, const std::string& key, std::optional<T> value) {
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.first == key; });
  if (!value) {
    if (it != list.end()) list.erase(it);
  } else if (it != list.end()) {
    it->second = std::move(*value);
  } else {
    list.emplace_back(key, std::move(*value));
  }
}
}  // namespace

void Telephony::setRadioAccessTechnology(const std::string& serviceId, std::optional<RadioAccessTechnology> technology) {
  std::lock_guard<std::mutex> lock(mutex_);
  putOrErase(technologies_, serviceId, technology);
}

void Telephony::setDataServiceIdentifier(std::string serviceId) {
  std::lock_guard<std::mutex> lock(mutex_);
  dataServiceId_ = std::move(serviceId);
}

void Telephony::setProvider(const std::string& serviceId, std::optional<CarrierProvider> provider) {
  std::lock_guard<std::mutex> lock(mutex_);
  putOrErase(providers_, serviceId, std::move(provider));
}

void Telephony::setRestrictedState(CellularDataRestriction state) {
  std::lock_guard<std::mutex> lock(mutex_);
  restricted_ = state;
}

void Telephony::reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  technologies_.clear();
  dataServiceId_.clear();
  providers_.clear();
  // All four facts are cleared under the one lock, back to the state of a new object.
  restricted_ = CellularDataRestriction::Unknown;
}

}  // namespace melvo::platform

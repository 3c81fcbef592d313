/*
 * Answers questions about the device from configurable fields, each read and written under one
 * mutex. The vendor identifier is the exception to plain storage: it is settled on first use, from
 * the secure store or a new UUID, and then cached. The decoder methods imitate a two-step service,
 * where a caller first asks for the byte size of a list and then reads the list with that size.
 */
#include "platform/device/device_info.h"

#include <utility>

#include "platform/crypto/random.h"
#include "platform/runtime/log.h"
#include "platform/runtime/world.h"
#include "platform/storage/secure_store.h"

namespace melvo::platform {

using Lock = std::lock_guard<std::mutex>;

namespace {

constexpr std::string_view kDeviceInfoLogDomain = "device.info";

// The platform's canonical UUID form: 8-4-4-4-12 upper-case hexadecimal digits.
bool isCanonicalUuid(const std::string& text) {
  // 32 digits and 4 hyphens make 36 characters. Lower-case digits fail the check below, so a
  // stored identifier in lower case is replaced by a new one.
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
    if (hyphen ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

// The install's vendor identifier: the one its secure store keeps, else a new one kept there.
std::string installVendorIdentifier(World* world) {
  // No World means no secure store to ask, so the identifier lasts as long as this object's cached
  // value.
  if (world == nullptr) return crypto::uuid();
  auto& store = world->service<SecureStore>();
  if (auto kept = store.string(DeviceInfo::kVendorIdentifierKey); kept && isCanonicalUuid(*kept)) return *kept;
  std::string made = crypto::uuid();
  // A failed write is logged and the new identifier is still returned, so the caller has one for
  // this run.
  if (!store.setString(DeviceInfo::kVendorIdentifierKey, made)) {
    logWarning(kDeviceInfoLogDomain, "the install's vendor identifier cannot be kept in the secure store: the next start makes "
                         "another");
  }
  return made;
}

}  // namespace

std::string DeviceInfo::machine() const { Lock l(mutex_); return machine_; }
void DeviceInfo::setMachine(std::string value) { Lock l(mutex_); machine_ = std::move(value); }
std::optional<std::string> DeviceInfo::modelIdentifier() const { Lock l(mutex_); return modelIdentifier_; }
void DeviceInfo::setModelIdentifier(std::optional<std::string> value) {
  Lock l(mutex_);
  modelIdentifier_ = std::move(value);
}
std::string DeviceInfo::systemVersion() const { Lock l(mutex_); return systemVersion_; }
void DeviceInfo::setSystemVersion(std::string value) { Lock l(mutex_); systemVersion_ = std::move(value); }
double DeviceInfo::foundationVersionNumber() const { Lock l(mutex_); return foundationVersion_; }
void DeviceInfo::setFoundationVersionNumber(double value) { Lock l(mutex_); foundationVersion_ = value; }
std::string DeviceInfo::model() const { Lock l(mutex_); return model_; }
void DeviceInfo::setModel(std::string value) { Lock l(mutex_); model_ = std::move(value); }
std::string DeviceInfo::localizedModel() const { Lock l(mutex_); return localizedModel_; }
void DeviceInfo::setLocalizedModel(std::string value) { Lock l(mutex_); localizedModel_ = std::move(value); }
UserInterfaceIdiom DeviceInfo::idiom() const { Lock l(mutex_); return idiom_; }
void DeviceInfo::setIdiom(UserInterfaceIdiom value) { Lock l(mutex_); idiom_ = value; }
double DeviceInfo::screenWidth() const { Lock l(mutex_); return screenWidth_; }
double DeviceInfo::screenHeight() const { Lock l(mutex_); return screenHeight_; }
double DeviceInfo::screenScale() const { Lock l(mutex_); return screenScale_; }
void DeviceInfo::setScreen(double width, double height, double scale) {
  Lock l(mutex_);
  screenWidth_ = width;
  screenHeight_ = height;
  screenScale_ = scale;
}
std::optional<std::string> DeviceInfo::vendorIdentifier() const {
  Lock l(mutex_);
  // The outer optional tells whether a choice was made, the inner one whether there is an
  // identifier. The lock is held while the store is consulted, so two threads asking first get the
  // same value; code reached from there must not call back into a locking method of this object.
  if (!vendorIdentifier_) vendorIdentifier_ = installVendorIdentifier(world_);
  return *vendorIdentifier_;
}
void DeviceInfo::setVendorIdentifier(std::optional<std::string> value) {
  Lock l(mutex_);
  // Setting an empty value still fills the outer optional, so vendorIdentifier() then returns
  // nothing instead of falling back to the install's own.
  vendorIdentifier_.emplace(std::move(value));
}
bool DeviceInfo::darkAppearance() const { Lock l(mutex_); return darkAppearance_; }
void DeviceInfo::setDarkAppearance(bool value) { Lock l(mutex_); darkAppearance_ = value; }

std::optional<std::uint32_t> DeviceInfo::decoderListSize(std::uint32_t format) const {
  Lock l(mutex_);
  // A failed query gives nothing, which differs from the 0 of a format without decoders.
  if (decoderQueryFails_) return std::nullopt;
  if (format != kAudioFormatEAC3) return 0u;
  // Two decoders give 2 * 12 = 24 bytes.
  return eac3Decoders_ * kDecoderDescriptionSize;
}

bool DeviceInfo::readDecoderList(std::uint32_t format, std::uint32_t size) const {
  Lock l(mutex_);
  if (decoderReadFails_ || format != kAudioFormatEAC3) return false;
  // A size up to the full list is accepted: with two decoders 1 to 24 pass, while 0 and 25 fail.
  // With no decoders every size fails.
  return size > 0 && size <= eac3Decoders_ * kDecoderDescriptionSize;
}

void DeviceInfo::setEAC3Decoders(std::uint32_t count) { Lock l(mutex_); eac3Decoders_ = count; }
void DeviceInfo::setDecoderQueryFails(bool value) { Lock l(mutex_); decoderQueryFails_ = value; }
void DeviceInfo::setDecoderReadFails(bool value) { Lock l(mutex_); decoderReadFails_ = value; }

}  // namespace melvo::platform

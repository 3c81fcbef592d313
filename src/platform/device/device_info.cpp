#include "platform/device/device_info.h"

#include <utility>

namespace melvo::platform {

using Lock = std::lock_guard<std::mutex>;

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
std::optional<std::string> DeviceInfo::vendorIdentifier() const { Lock l(mutex_); return vendorIdentifier_; }
void DeviceInfo::setVendorIdentifier(std::optional<std::string> value) {
  Lock l(mutex_);
  vendorIdentifier_ = std::move(value);
}
bool DeviceInfo::darkAppearance() const { Lock l(mutex_); return darkAppearance_; }
void DeviceInfo::setDarkAppearance(bool value) { Lock l(mutex_); darkAppearance_ = value; }

std::optional<std::uint32_t> DeviceInfo::decoderListSize(std::uint32_t format) const {
  Lock l(mutex_);
  if (decoderQueryFails_) return std::nullopt;
  if (format != kAudioFormatEAC3) return 0u;
  return eac3Decoders_ * kDecoderDescriptionSize;
}

bool DeviceInfo::readDecoderList(std::uint32_t format, std::uint32_t size) const {
  Lock l(mutex_);
  if (decoderReadFails_ || format != kAudioFormatEAC3) return false;
  return size > 0 && size <= eac3Decoders_ * kDecoderDescriptionSize;
}

void DeviceInfo::setEAC3Decoders(std::uint32_t count) { Lock l(mutex_); eac3Decoders_ = count; }
void DeviceInfo::setDecoderQueryFails(bool value) { Lock l(mutex_); decoderQueryFails_ = value; }
void DeviceInfo::setDecoderReadFails(bool value) { Lock l(mutex_); decoderReadFails_ = value; }

}  // namespace melvo::platform

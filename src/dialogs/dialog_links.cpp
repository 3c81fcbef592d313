/*
 * Looks up each link in the current configuration at the time of the call and treats an empty
 * value as not set, answering with the built-in default instead.
 */
#include "dialogs/dialog_links.h"

#include "platform/storage/configuration.h"

namespace melvo::dialog_links {

std::string settingOr(const char* key, const char* fallback) {
  const std::string value = platform::Configuration::current().string(key);
  return value.empty() ? std::string(fallback) : value;
}

std::string rightsInfoUrl() { return settingOr(kRightsInfoUrlSetting, kRightsInfoUrlDefault); }

std::string appStorePageUrl() { return settingOr(kAppStorePageUrlSetting, kAppStorePageUrlDefault); }

}  // namespace melvo::dialog_links

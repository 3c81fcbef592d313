#pragma once
// The pages the dialogs and the share texts link to, and the account name posts carry: settings
// of the deployment, read from the configuration by name, with these defaults.
#include <string>

namespace melvo::dialog_links {

inline constexpr const char* kRightsInfoUrlSetting = "rightsInfoUrl";
inline constexpr const char* kRightsInfoUrlDefault = "https://www.melvo.com/rights";
inline constexpr const char* kAppStorePageUrlSetting = "appStorePageUrl";
inline constexpr const char* kAppStorePageUrlDefault = "itms-apps://apps.melvo.example/app/melvo";

// The configuration's text under the key; the fallback when it is empty.
std::string settingOr(const char* key, const char* fallback);
std::string rightsInfoUrl();
// The application's store page ("Update", the share texts' link).
std::string appStorePageUrl();

}  // namespace melvo::dialog_links

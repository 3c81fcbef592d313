// Link tiles of the module feeds: an in-app link goes to the dispatcher, a web link to the
// system opener. Only http and https links ever reach the opener: a link from server data
// never makes the system open another scheme (a telephone call, a message, another app).
#include <string>

#include "foundation/value_guards.h"
#include "platform/ui/application.h"
#include "platform/ui/url_opener.h"
#include "shell/deep_link_manager.h"

namespace melvo {

namespace {
constexpr const char* kDeeplinkKey = "deeplink";

bool isWebLink(const std::string& url) {
  const std::string scheme = platform::UrlOpener::schemeOf(url);
  return scheme == "http" || scheme == "https";
}
}  // namespace

void DeeplinkManager::handleProDeeplinkModule(const Value* item) {
  if (!Util::isNonEmptyDictionary(item)) return;
  const Value* link = Util::get(item, kDeeplinkKey);
  if (!Util::isNonEmptyString(link)) return;
  const std::string url = link->get<std::string>();
  for (const char* scheme : kInAppSchemes) {
    if (url.rfind(scheme, 0) == 0) {
      handleDeepLinkUrl(url);
      return;
    }
  }
  auto& application = platform::Application::shared();
  if (!isWebLink(url) || !application.canOpenURL(url)) return;
  application.openURL(url, [](bool) {});
}

}  // namespace melvo

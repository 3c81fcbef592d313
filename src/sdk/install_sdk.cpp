#include "sdk/install_sdk.h"

#include <memory>

#include "analytics/analytics_install.h"
#include "callertunes/callertunes_install.h"
#include "content/content_install.h"
#include "detail/detail_install.h"
#include "dialogs/dialogs_install.h"
#include "feed_layout/feed_layout_install.h"
#include "feeds/feeds_install.h"
#include "foundation/foundation_install.h"
#include "foundation_ui/foundation_ui_install.h"
#include "library/library_install.h"
#include "library_ui/library_ui_install.h"
#include "lyrics/lyrics_install.h"
#include "modules/modules_install.h"
#include "playback/playback_install.h"
#include "player_ui/player_ui_install.h"
#include "search/search_install.h"
#include "service/service_install.h"
#include "settings_ui/settings_ui_install.h"
#include "platform/av/media_controls_bus.h"
#include "platform/runtime/world.h"
#include "shell/shell_install.h"

namespace melvo {

namespace {
// Marks a World whose layers are installed.
struct SdkInstalled {};
}  // namespace

bool isSdkInstalled(platform::World& world) { return world.find<SdkInstalled>() != nullptr; }

void installSdk(platform::World& world) {
  installFoundation(world);
  installFoundationUi(world);
  installService(world);
  installAnalytics(world);
  installContent(world);
  installPlayback(world);
  installLibrary(world);
  installShell(world);
  installFeedLayout(world);
  installDialogs(world);
  installFeeds(world);
  installDetail(world);
  installPlayerUi(world);
  installSearch(world);
  installLibraryUi(world);
  installLyrics(world);
  installSettingsUi(world);
  installModules(world);
  installCallerTunes(world);
  // The desktop's media controls read the now-playing info and fire the remote commands that the
  // layers above have set up; with no session bus this does nothing.
  platform::MediaControlsBus::start(world);
  platform::setService<SdkInstalled>(world, std::make_shared<SdkInstalled>());
}

}  // namespace melvo

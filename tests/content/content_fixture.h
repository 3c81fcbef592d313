#pragma once
// A World with the content model's ports installed and fakes for what the display rules read
// from layers above (the current screen's code, the signed-in user, the now-playing clip data,
// the user's own playlists), plus switches for the offline mode and the explicit-content and
// video preferences.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "content/content_install.h"
#include "content/content_ports.h"
#include "content/display_context.h"
#include "foundation/view_type.h"
#include "service/app_data.h"
#include "service/settings.h"
#include "service/user_data.h"
#include "support/test_world.h"

namespace melvo::test {

struct FakeScreen : CurrentViewTypePort {
  int viewType = 0;
  int currentViewType() override { return viewType; }
};

struct FakeClip : NowPlayingClipPort {
  Value extra = Value::object();
  Value getThirdPartyVideosExtraData() override { return extra; }
};

struct FakePlaylists : UserPlaylistPort {
  std::set<std::string> owned;
  bool isUserPlaylist(const std::string& id) override { return owned.count(id) > 0; }
};

class ContentWorldTest : public WorldTest {
 protected:
  void SetUp() override {
    installContent(world());
    world().setService<CurrentViewTypePort>(screen);
    world().setService<NowPlayingClipPort>(clip);
    world().setService<UserPlaylistPort>(playlists);
  }

  void setOffline(bool on) { AppData::getSingleton().setExplicitOfflineMode(on); }
  void setExplicitHidden(bool on) { Settings::singleton().setDisableExplicit(on); }
  void setVideoEnabled(bool on) { Settings::singleton().setIsVideoEnabled(on); }
  // The signed-in user's dictionary, as a login leaves it.
  void setSignedInUser(Value user) { UserData::singleton().setUserData(std::move(user)); }
  void setViewType(int code) { screen->viewType = code; }

  std::shared_ptr<FakeScreen> screen = std::make_shared<FakeScreen>();
  std::shared_ptr<FakeClip> clip = std::make_shared<FakeClip>();
  std::shared_ptr<FakePlaylists> playlists = std::make_shared<FakePlaylists>();
};

}  // namespace melvo::test

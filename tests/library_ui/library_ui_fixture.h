#pragma once
// The library screens through the production composition against the local service: the
// library tab from its root-tab factory in its own navigation controller (375 points wide, as
// the tile figures assume), shown in the window; the library store filled as the user's
// actions fill it; time on the virtual clock, store queues and HTTP waited for in real time.
#include <memory>
#include <string>
#include <vector>

#include "dialogs/modal_probe.h"
#include "feeds/feeds_fixture.h"
#include "foundation/value_guards.h"
#include "library/library_manager.h"
#include "library/user_playlist_manager.h"
#include "library_ui/my_library_vc.h"
#include "platform/ui/label.h"
#include "playback/history_object.h"
#include "playback/queue_history_manager.h"
#include "shell/melvo_nc.h"
#include "service/data_manager.h"
#include "shell/root_screens.h"

namespace melvo::test {

class LibraryUiTest : public FeedsTest {
 protected:
  void SetUp() override {
    FeedsTest::SetUp();
    goOnline();
    // The reachability report goOnline() had delivered started the launch fetch, which its own
    // wait may return before; the reply is waited for, however slow: without saved launch data
    // going offline turns straight back online.
    ASSERT_TRUE(settle());
    ASSERT_TRUE(DataManager::getSavedLaunchData().has_value());
  }

  // The library tab as the application object makes it, shown.
  void openLibrary() {
    library = std::dynamic_pointer_cast<MyLibraryVC>(RootScreens::current().makeScreen(RootTabLibrary));
    ASSERT_TRUE(library);
    nc = MelvoNC::create(library);
    nc->view()->setFrame({0, 0, 375, 667});
    app->nc = nc;
    window->setRootViewController(nc);
    world().runUntilIdle();
    library->beginAppearanceTransition(true, false);
    library->endAppearanceTransition();
    ASSERT_TRUE(waitForRebuild(1));
    // The window gives its root the screen's width; the tile figures are for a 375-point table.
    nc->view()->setFrame({0, 0, 375, 667});
    nc->view()->layoutIfNeeded();
    ASSERT_TRUE(rebuildAfter([&] { library->initData(); }));
  }

  // Waits until `count` rebuilds have put their sections in, then lays the table out.
  bool waitForRebuild(std::uint64_t count) {
    const bool ok = waitFor([&] { return library->rebuildsApplied() >= count; });
    if (library->mainTable) library->mainTable->layoutIfNeeded();
    return ok;
  }
  // One more rebuild than now, asked for by `trigger`.
  bool rebuildAfter(const std::function<void()>& trigger) {
    const std::uint64_t before = library->rebuildsApplied();
    trigger();
    return waitForRebuild(before + 1);
  }

  // Playlists of the user, as creating them stores them.
  void addPlaylists(const Value& playlists) {
    for (const auto& p : playlists) UserPlaylistManager::getSingleton().addPlaylist(p, Value::array());
    MyLibraryManager::sharedManager().flush();
    ASSERT_TRUE(waitFor([&] { return UserPlaylistManager::getSingleton().getUserPlaylists().size() >= playlists.size(); }));
  }

  // Stored play queues of albums ("al0" newest ... ), one second apart, as playing them stores them.
  void storeAlbumQueues(std::size_t count) {
    auto& store = QueueHistoryManager::getSingleton();
    for (std::size_t i = count; i-- > 0;) {
      auto e = HistoryObject::make();
      e->type = HistoryEntryType::Album;
      e->entryId = "al" + std::to_string(i);
      e->name = "Album " + std::to_string(i);
      e->timestamp = world().clock().now();
      world().advance(1.0);
      store.storeToDB(e);
    }
    store.drain();
    world().runUntilIdle();
  }

  std::vector<std::string> sectionTitles() const {
    std::vector<std::string> out;
    for (const auto& s : library->libraryData) out.push_back(Util::checkAndReturnString(Util::get(s, "title")));
    return out;
  }

  std::shared_ptr<MyLibraryVC> library;
  std::shared_ptr<MelvoNC> nc;
};

// A playlist record; `songs` fills its song count.
inline Value playlistRecord(const std::string& id, const std::string& title, int songs) {
  return Value{{"id", id},
               {"type", "playlist"},
               {"title", title},
               {"image", "http://127.0.0.1:1/art/" + id + ".jpg"},
               {"more_info", {{"song_count", std::to_string(songs)}, {"firstname", "Me"}}}};
}

}  // namespace melvo::test

// Creating, renaming, deleting and switching the privacy of playlists from their dialogs against
// the local service, the refusal dialogs, and the like toggle of every kind of item.
#include <gtest/gtest.h>

#include <string>

#include "content/playlist_util.h"
#include "library/playlist_actions.h"
#include "library_service_fixture.h"
#include "playback/history_object.h"
#include "playback/player_logic.h"
#include "service/app_data.h"

namespace melvo::test {
namespace {

using localservice::ScriptedReply;

// Drives the playlist dialogs and the like toggle through ModalUtil and MediaUtil_n, then checks
// the requests received by the local service, the messages logged in alerts->shown and the
// resulting library rows. A typical test opens a dialog, answers it with alerts->tap, calls
// settle() and only then reads the results of the request. Creating through a dialog leaves the
// library alone, so tests that need a stored playlist get one from ownPlaylist. The logs in
// alerts, service and social accumulate within a test and are cleared between steps where an exact
// list or an absence is checked.
class PlaylistActionsTest : public LibraryServiceTest {
 protected:
  // An own playlist at the service and in the library.
  Value ownPlaylist(const std::string& name, bool shared = true) {
    // The service picks the id, so the record is found again by title in the state snapshot. A
    // test must therefore use a name not yet present, or it may get back another playlist.
    ModalUtil::createPlaylist(name, records({kSong1}), false);
    EXPECT_TRUE(settle());
    Value state = service.stateSnapshot();
    for (const auto& [id, record] : state["user_playlists"].items()) {
      if (record["title"] == name) {
        Value copy = record;
        // Privacy is stored as the text "true" or "false", not as a boolean. It is set on the copy
        // that goes into the library; the service's own record is not changed by this.
        copy["more_info"]["share"] = shared ? "true" : "false";
        library().addPlaylistsToLibrary(Value::array({copy}));
        EXPECT_TRUE(settle());
        // Drops the messages caused by the setup, so that a test can compare alerts->shown with an
        // exact list.
        alerts->shown.clear();
        return copy;
      }
    }
    // ADD_FAILURE marks the test as failed but does not stop it, so the caller carries on with an
    // empty Value.
    ADD_FAILURE() << "no playlist " << name;
    return Value();
  }
  std::string titleInLibrary(const std::string& id) {
    auto stored = library().getSinglePlaylist(id);
    // The marker keeps a missing row or a missing title apart from a title that is really empty.
    return stored && stored->contains("title") ? (*stored)["title"].get<std::string>() : "<none>";
  }
};

TEST_F(PlaylistActionsTest, AnEmptyPlaylistIsCreatedFromTheNameDialog) {
  ModalUtil::createEmptyPlaylist();
  ASSERT_EQ(alerts->modals.size(), 1u);
  const LibraryModal& modal = alerts->modals[0];
  EXPECT_EQ(modal.type, ModalTypes::TextInput);
  EXPECT_EQ(modal.title, "Name Your Playlist");
  EXPECT_EQ(modal.placeholder, "Playlist Name");
  ASSERT_EQ(modal.actions.size(), 2u);
  EXPECT_EQ(modal.actions[0].title, "Save");
  EXPECT_TRUE(modal.actions[0].isSaveButton);
  EXPECT_EQ(modal.actions[0].style, ModalActionStyles::Highlight);
  EXPECT_EQ(modal.actions[1].style, ModalActionStyles::Subtle);

  alerts->tap("Save", "Road trip");
  ASSERT_TRUE(settle());
  EXPECT_EQ(lastParam("playlist.create", "listname"), "Road trip");
  EXPECT_EQ(lastParam("playlist.create", "contents"), "");
  EXPECT_EQ(lastParam("playlist.create", "share"), "true");
  EXPECT_EQ(alerts->shown, std::vector<std::string>{"toast:2:Playlist Created"});
  EXPECT_TRUE(playlists().getUserPlaylists().empty());  // not written into the library here
}

TEST_F(PlaylistActionsTest, EntitiesGiveTheirSongsAndSomeTheirName) {
  Value chart = record(kCataloguePlaylist);
  chart["more_info"]["playlist_type"] = "chart";
  ModalUtil::createPlaylistFromEntity(chart);
  // The chart's dialog opens with the name already filled in, while the album's opens with an
  // empty field.
  EXPECT_EQ(alerts->modals.back().fieldText, PlaylistUtil::getNameForPlaylist(chart));
  ModalUtil::createPlaylistFromEntity(record(kAlbum1));
  EXPECT_EQ(alerts->modals.back().fieldText, "");
  alerts->tap("Save", "From the album");
  ASSERT_TRUE(settle());
  // Compares only the start, since the album's further songs may follow. Two characters of "~~",
  // the eight of the song id and two of "~^" make up the 12.
  EXPECT_EQ(lastParam("playlist.create", "contents").substr(0, 12), std::string("~~") + kSong1 + "~^");

  // The album's save has already left a playlist.create request and a toast; without clearing
  // both, the two emptiness checks below would fail.
  service.clearRequests();
  alerts->shown.clear();
  ModalUtil::createPlaylistFromEntity(record("4510001"));  // an artist has no songs to give
  alerts->tap("Save", "Artist songs");
  ASSERT_TRUE(settle());
  EXPECT_TRUE(service.requestsFor("playlist.create").empty());
  EXPECT_TRUE(alerts->shown.empty());
}

TEST_F(PlaylistActionsTest, RefusedCreatesShowOneDialogEach) {
  struct Case {
    const char* name;
    // The body of the service's answer, handed straight to the response handler without a request.
    Value reply;
    std::string shown;
  };
  const std::string generic = std::string("dialog:Oops!|") + playlist_texts::kGenericSaveError;
  // A code takes precedence over a message: "OTHER" with a message gives the generic text, and the
  // message is shown only when there is no code. The last two rows cover an error that is not an
  // object and a reply that is not one either.
  const std::vector<Case> cases = {
      {"invalid name", Value{{"error", {{"code", "INPUT_INVALID"}, {"msg", "x"}}}},
       std::string("dialog:Invalid Playlist Name|") + playlist_texts::kInvalidNameMessage},
      {"another code and a message", Value{{"error", {{"code", "OTHER"}, {"msg", "Said the service"}}}}, generic},
      {"only a message", Value{{"error", {{"msg", "Said the service"}}}}, "dialog:Oops!|Said the service"},
      {"an empty error", Value{{"error", Value::object()}}, generic},
      {"an error that is text", Value{{"error", "broken"}}, generic},
      {"not a dictionary", Value::array({1}), generic},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    alerts->shown.clear();
    ModalUtil::playlistSaveResponse(c.reply, false);
    // Comparing the whole list also catches a second dialog for the same reply.
    EXPECT_EQ(alerts->shown, std::vector<std::string>{c.shown});
  }

  // Through the service: a one-letter name is refused as invalid; a blank one is never sent.
  alerts->shown.clear();
  ModalUtil::createEmptyPlaylist("a");
  ModalUtil::createEmptyPlaylist(" \t ");
  ASSERT_TRUE(settle());
  EXPECT_EQ(service.requestsFor("playlist.create").size(), 1u);
  // The blank name's dialog comes first although "a" was submitted before it: the blank is refused
  // at once, whereas the refusal of "a" arrives with the service's answer during settle().
  EXPECT_EQ(alerts->shown, (std::vector<std::string>{"dialog:Please name your playlist.|",
                                                     std::string("dialog:Invalid Playlist Name|") +
                                                         playlist_texts::kInvalidNameMessage}));
}

TEST_F(PlaylistActionsTest, AQueueSavedFromThePlayerBecomesItsPlaylist) {
  // Starts from a fresh queue object, whose entryId is empty, so that any id found later was set
  // by a save.
  PlayerLogic::singleton().setQueueobj(HistoryObject::make());
  ModalUtil::createPlaylist("Not from the player", records({kSong1}), false);
  ASSERT_TRUE(settle());
  EXPECT_TRUE(PlayerLogic::singleton().queueobj()->entryId.empty());

  ModalUtil::createPlaylistFromQueue(records({kSong1, kSong2}));
  alerts->tap("Save", "The queue");
  ASSERT_TRUE(settle());
  // Each song is written as "~~id~" and "^" joins neighbours, so two songs give "~~id1~^~~id2~".
  EXPECT_EQ(lastParam("playlist.create", "contents"), std::string("~~") + kSong1 + "~^~~" + kSong2 + "~");
  EXPECT_EQ(alerts->shown.back(), "toast:2:Playlist Created");
  std::string created;
  const Value state = service.stateSnapshot();
  for (const auto& [id, stored] : state["user_playlists"].items()) {
    if (stored["title"] == "The queue") created = id;
  }
  // Stops here if the title was not found, because an empty id would equal the entryId of a queue
  // that was never linked.
  ASSERT_FALSE(created.empty());
  EXPECT_EQ(PlayerLogic::singleton().queueobj()->type, HistoryEntryType::Playlist);
  EXPECT_EQ(PlayerLogic::singleton().queueobj()->entryId, created);
  EXPECT_TRUE(playlists().getUserPlaylists().empty());  // still not written into the library
}

TEST_F(PlaylistActionsTest, RenamingSendsTheNameAsTypedAndRewritesTheLibraryRow) {
  const Value playlist = ownPlaylist("Old name");
  const std::string id = playlist["id"].get<std::string>();
  MediaUtil_n::renamePlaylist(playlist);
  EXPECT_EQ(alerts->modals.back().fieldText, "Old name");
  // The unchanged name is dropped silently and the blank one gives a toast, so the two taps
  // together leave one message and no request.
  alerts->tap("Rename", "Old name");
  alerts->tap("Rename", "   ");
  ASSERT_TRUE(settle());
  EXPECT_TRUE(service.requestsFor("playlist.rename").empty());
  EXPECT_EQ(alerts->shown, std::vector<std::string>{"toast:3:Please Enter a Valid Name"});

  alerts->shown.clear();
  alerts->tap("Rename", "  New name ");
  ASSERT_TRUE(settle());
  // The surrounding spaces are kept, both in the request and in the library row.
  EXPECT_EQ(lastParam("playlist.rename", "listname"), "  New name ");
  EXPECT_EQ(alerts->shown, (std::vector<std::string>{"timer:10.0", "toast:1:One moment...", "timer:2.0",
                                                     "toast:2:Playlist Renamed"}));
  EXPECT_EQ(titleInLibrary(id), "  New name ");

  // Someone else's playlist: refused, the library keeps its row as it was.
  alerts->shown.clear();
  MediaUtil_n::renamePlaylist(record(kCataloguePlaylist));
  alerts->tap("Rename", "Mine now");
  ASSERT_TRUE(settle());
  EXPECT_EQ(alerts->shown.back(), std::string("alert:3:Oops!|") + playlist_texts::kRenameFailed);
  // The progress toast is dismissed immediately before the alert, which makes "dismiss" the last
  // entry but one.
  EXPECT_EQ(alerts->shown[alerts->shown.size() - 2], "dismiss");
}

TEST_F(PlaylistActionsTest, DeletingFromAPlaylistPageReturnsToTheRoot) {
  const Value playlist = ownPlaylist("Short lived");
  const std::string id = playlist["id"].get<std::string>();
  auto page = pf::ViewController::create();
  app->nav->push(page, false);
  // The page is on the navigation stack and also listed here as a playlist page; after the
  // deletion only one controller remains on the stack.
  social->playlistPages.push_back(page);

  MediaUtil_n::deletePlaylist(playlist, page);
  EXPECT_EQ(alerts->modals.back().title, "Delete Playlist");
  // The click is recorded when the dialog opens, before Delete is tapped.
  EXPECT_NE(std::find(social->events.begin(), social->events.end(),
                      std::string(playlist_texts::kDeleteClickEvent) + "|"),
            social->events.end());
  alerts->tap("Delete");
  ASSERT_TRUE(settle());
  EXPECT_EQ(lastParam("playlist.delete", "listid"), id);
  EXPECT_FALSE(library().checkIfEntityExists(id));
  EXPECT_EQ(alerts->shown, (std::vector<std::string>{"timer:10.0", "toast:1:One moment...", "timer:2.0",
                                                     "toast:2:Playlist Deleted"}));
  EXPECT_EQ(app->nav->viewControllers().size(), 1u);

  // A playlist of no known kind is not offered for deletion.
  alerts->modals.clear();
  MediaUtil_n::deletePlaylist(Value{{"id", "x"}});
  EXPECT_TRUE(alerts->modals.empty());
}

TEST_F(PlaylistActionsTest, PrivacySwitchesAndTheRowFollowsTheService) {
  const Value playlist = ownPlaylist("Shared", true);
  const std::string id = playlist["id"].get<std::string>();
  // The direction comes from the record passed in: its share is "true", so makePrivate is
  // requested.
  MediaUtil_n::togglePrivacyOfPlaylist(playlist);
  ASSERT_TRUE(settle());
  EXPECT_EQ(service.requestsFor("playlist.makePrivate").size(), 1u);
  EXPECT_EQ(alerts->shown.back(), "toast:2:This playlist is now private.");
  EXPECT_EQ((*library().getSinglePlaylist(id))["more_info"]["share"], "false");

  // The reply carries an error key whose value is null, which still counts as success.
  service.script("playlist.makePublic", ScriptedReply::json(Value{{"status", "success"}, {"error", nullptr}}));
  // Reads the row afresh, because its share is now "false"; the older copy in playlist would ask
  // for makePrivate again.
  MediaUtil_n::togglePrivacyOfPlaylist(*library().getSinglePlaylist(id));
  ASSERT_TRUE(settle());
  EXPECT_EQ(alerts->shown.back(), "toast:2:This playlist is now public.");

  // The drop applies to every further attempt, so a repeated request cannot succeed. The old copy,
  // still marked "true", is what selects makePrivate below.
  service.script("playlist.makePrivate", ScriptedReply::dropConnection().always());
  MediaUtil_n::togglePrivacyOfPlaylist(playlist);
  ASSERT_TRUE(settle());
  EXPECT_EQ(alerts->shown.back(), std::string("alert:3:Oops!|") + playlist_texts::kPrivacyFailed);
}

TEST_F(PlaylistActionsTest, TheLikeToggleFollowsUnfollowsOrLeavesTheItem) {
  const Value own = ownPlaylist("Own");
  Value chart = {{"id", "c1"}, {"type", "playlist"}, {"more_info", {{"playlist_type", "chart"}}}};
  Value me = {{"id", "me"}, {"type", "user"}, {"username", "listener"}};
  // The login has the same username as the profile in me, which makes that profile the user's own.
  UserData::singleton().setLoggedInStateFromLogin(Value{{"username", "listener"}});
  struct Case {
    const char* name;
    Value item;
    bool followed;
    std::vector<std::string> calls;
    // The values expected in the handler; it stays empty in every row, as the handler is not
    // called in these cases.
    std::vector<bool> handled;
  };
  // Calls read "verb:kind:id". The episode's row expects the id of its show, not its own.
  const std::vector<Case> cases = {
      {"an episode follows its show", record(kEpisode1), false, {std::string("follow:show:") + kShow1}, {}},
      {"a chart is followed as a playlist", chart, false, {"follow:playlist:c1"}, {}},
      {"a followed artist is unfollowed", record("4510001"), true, {"unfollow:artist:4510001"}, {}},
      {"a song changes nothing", record(kSong1), false, {}, {}},
      {"the user's own playlist changes nothing", own, false, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    social->calls.clear();
    std::vector<bool> handled;
    // There is no settle() here: the calls and the handler's values are checked as soon as
    // toggleLike returns.
    MediaUtil_n::toggleLike(c.item, c.followed, [&](bool v) { handled.push_back(v); });
    EXPECT_EQ(social->calls, c.calls);
    EXPECT_EQ(handled, c.handled);
  }
  {
    // The signed-in user's own profile: only the handler hears back.
    std::vector<bool> handled;
    // The calls are not cleared first. The check below relies on the last table row leaving them
    // empty, so a row that does make a call must not be placed last.
    MediaUtil_n::toggleLike(me, false, [&](bool v) { handled.push_back(v); });
    EXPECT_EQ(handled, std::vector<bool>{true});
    EXPECT_TRUE(social->calls.empty());
  }

  // Offline and signed out: only the handler hears back.
  AppData::getSingleton().setExplicitOfflineMode(true);
  std::vector<bool> handled;
  MediaUtil_n::toggleLike(record(kEpisode1), false, [&](bool v) { handled.push_back(v); });
  EXPECT_TRUE(alerts->has(std::string("dialog:") + playlist_texts::kOfflineTitle + "|" + playlist_texts::kOfflineMessage));
  // Back online before signing out, so that the second refusal comes from the missing login alone.
  AppData::getSingleton().setExplicitOfflineMode(false);
  UserData::singleton().setLoggedIn(false);
  MediaUtil_n::toggleLike(record(kEpisode1), false, [&](bool v) { handled.push_back(v); });
  // One true from the offline attempt and one from the signed-out attempt, collected in the same
  // vector.
  EXPECT_EQ(handled, (std::vector<bool>{true, true}));
  EXPECT_TRUE(social->calls.empty());
}

}  // namespace
}  // namespace melvo::test

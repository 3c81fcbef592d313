/*
 * Takes playlist creation, rename, delete, public/private switching and the like toggle from the
 * user's tap to a result message. The create functions ask for a name in a dialog and meet in the
 * five-argument createPlaylist, whose reply goes to playlistSaveResponse and, if it carries an
 * error, on to playlistSaveError. Rename, delete and privacy send a GET through getWithCookies and
 * change the library after a reply without an error. No state is kept here between calls: dialog
 * and network callbacks capture copies of what they need, because they can run after the function
 * that set them up has returned.
 */
#include "library/playlist_actions.h"

#include "analytics/tracking_dict.h"
#include "content/album_artist_util.h"
#include "content/availability.h"
#include "content/display_context.h"
#include "content/media_util.h"
#include "content/module_sections.h"
#include "content/playlist_util.h"
#include "content/show_util.h"
#include "foundation/text_helpers.h"
#include "foundation/value_guards.h"
#include "foundation_ui/current_vc.h"
#include "library/library_ports.h"
#include "playback/radio_ports.h"
#include "library/library_replies.h"
#include "library/user_playlist_manager.h"
#include "platform/ui/navigation_controller.h"
#include "playback/player_logic.h"
#include "service/api.h"
#include "service/event_tracking_port.h"
#include "service/app_data_ports.h"
#include "service/login_gate.h"

namespace melvo {

namespace {

using namespace playlist_texts;

constexpr const char* kCreateMethod = "playlist.create";
constexpr const char* kRenameMethod = "playlist.rename";
constexpr const char* kDeleteMethod = "playlist.delete";
constexpr const char* kMakePrivateMethod = "playlist.makePrivate";
constexpr const char* kMakePublicMethod = "playlist.makePublic";
constexpr const char* kSourceKey = "source";
constexpr const char* kCreatePlaylistSource = "createplaylist";
constexpr const char* kSocialSource = "social";

// Callers use this to give up silently when no view controller is showing, before they open a
// dialog or the login gate.
bool hasScreen() { return Util_n::currentVC() != nullptr; }

// The context carries a "source" entry naming what needed the login, for example "createplaylist"
// or "social".
void loginGate(const Value& context) {
  Util::accessContentFromVC(Util_n::currentVC(), true, true, false, &context, nullptr);
}

// Sets the alert timer to 10 seconds before the toast goes up, because a service call is about to
// start. Rename and delete set it to 2 seconds for their success toast; a failure goes through
// failureAlert instead.
void progressToast() {
  radio_ports::setAlertTimer(kProgressSeconds);
  app_ports::simpleAlert(kProgressToast, AppAlertNeutral);
}

// Dismisses the alert on screen first, so that the "One moment..." toast does not stay up beside
// the failure text. The empty array means the alert gets no extra actions.
void failureAlert(const char* message) {
  radio_ports::dismissAlert();
  app_ports::actionAlert(kOops, message, Value::array(), AppAlertError);
}

// Rename, delete and privacy all send their request here, so the two flags passed to API::GET stay
// the same for the three of them.
void getWithCookies(const char* method, const Value& params, API::Success success, API::Failure failure) {
  API::GET(method, &params, true, false, std::move(success), std::move(failure));
}

// A playlist the actions accept: a non-empty dictionary of a known kind.
bool actionable(const Value& playlist) {
  // The dictionary test comes first, so mediaType is not asked about a null or empty value.
  return Util::isNonEmptyDictionary(playlist) && MediaUtil_n::mediaType(playlist) != MediaTypes::None;
}

// Shared by the three ways of creating a playlist, which differ in the prefilled text and in what
// Save does. Save receives the text from the field; Cancel has an empty callback, so nothing is
// created or tracked.
void presentNameDialog(std::string prefill, std::function<void(const std::string&)> save) {
  LibraryModal modal;
  modal.type = ModalTypes::TextInput;
  modal.title = kCreateTitle;
  modal.placeholder = kCreatePlaceholder;
  modal.fieldText = std::move(prefill);
  modal.focusField = true;
  modal.actions.push_back({kSave, ModalActionStyles::Highlight, true, std::move(save)});
  modal.actions.push_back({kCancel, ModalActionStyles::Subtle, false, [](const std::string&) {}});
  library_ports::presentModal(modal);
}

// Yields an array for any entity, so createPlaylist can treat all sources alike. A single song or
// video becomes a one-element array; a kind not listed gives an empty array, which createPlaylist
// turns down because asEmpty is false.
Value songsOfEntity(const Value& entity) {
  switch (MediaUtil_n::mediaType(entity)) {
    case MediaTypes::Playlist:
    case MediaTypes::Chart:
    case MediaTypes::Mix:
      return PlaylistUtil::getSongsForPlaylist(entity);
    case MediaTypes::Album:
      return AlbumUtil::getSongsForAlbum(entity);
    case MediaTypes::Song:
    case MediaTypes::Video:
      return Value::array({entity});
    default:
      return Value::array();
  }
}

std::string nameOf(const Value& playlist) { return PlaylistUtil::getNameForPlaylist(playlist); }

}  // namespace

// ---- creating

namespace ModalUtil {

// Opens the name dialog. The overload that takes a name does the creating and is what Save calls.
void createEmptyPlaylist() {
  if (!hasScreen()) return;
  // The login is checked before the dialog opens, so a signed-out user does not type a name in
  // vain. createPlaylist itself does not check it again.
  if (!UserData::singleton().loggedIn()) {
    loginGate(Value{{kSourceKey, kCreatePlaylistSource}});
    return;
  }
  presentNameDialog("", [](const std::string& name) {
    // The new playlist has no service id yet, so the typed name stands in as entity_id too. The
    // event is sent before createPlaylist checks the name and does not depend on the service's
    // answer.
    const Value entity = {{"entity_type", "user_created_playlist"}, {"entity_id", name}, {"entity_name", name}};
    Util_n::trackPageView(kCreateClickEvent, Util_n::appendBottomSourceToDict(nullptr, nullptr, &entity, nullptr));
    createEmptyPlaylist(name);
  });
}

void createPlaylistFromEntity(const Value& entity) {
  if (!Util::isNonEmptyDictionary(entity) || !hasScreen()) return;
  if (!UserData::singleton().loggedIn()) {
    loginGate(Value{{kSourceKey, kCreatePlaylistSource}});
    return;
  }
  // The kind is read once, when the dialog opens, and serves both the prefill and the later call.
  const int type = MediaUtil_n::mediaType(entity);
  const bool playlistKind = type == MediaTypes::Playlist || type == MediaTypes::Chart || type == MediaTypes::Mix;
  // Playlists, charts and mixes offer their own name as a starting point; an album, song or video
  // starts with an empty field. The songs are worked out on Save, from the captured entity, so
  // cancelling costs nothing.
  presentNameDialog(playlistKind ? nameOf(entity) : std::string(), [entity, type](const std::string& name) {
    createPlaylist(name, songsOfEntity(entity), false, type, false);
  });
}

void createPlaylistFromQueue(const Value& songs) {
  if (!Util::isNonEmptyArray(songs) || !hasScreen()) return;
  if (!UserData::singleton().loggedIn()) {
    loginGate(Value{{kSourceKey, kCreatePlaylistSource}});
    return;
  }
  // The songs are captured by value because Save runs after this function has returned. Passing
  // true for fromPlayer makes a successful reply reach PlayerLogic as a saved queue.
  presentNameDialog("", [songs](const std::string& name) { createPlaylist(name, songs, true); });
}

// Leaves asEmpty false, so an empty song list creates nothing here.
void createPlaylist(const std::string& name, const Value& songs, bool fromPlayer) {
  createPlaylist(name, songs, fromPlayer, MediaTypes::None, false);
}

// asEmpty is what lets the empty array past the song check in the full overload.
void createEmptyPlaylist(const std::string& name) { createPlaylist(name, Value::array(), false, MediaTypes::None, true); }

// The last step before the service for all create paths. A blank name is answered with a dialog,
// while missing songs or a missing screen end the call without a message. The name is sent as
// typed; trimming is used for the check alone.
void createPlaylist(const std::string& name, const Value& songs, bool fromPlayer, int /*mediaType*/, bool asEmpty) {
  if (invalidPlaylistName(Value(name))) return;
  if (!Util::isNonEmptyArray(songs) && !asEmpty) return;
  if (!hasScreen()) return;
  // An empty playlist sends an empty contents string, so the songs are not looked at in that case.
  const Value form = {{"listname", name},
                      {"contents", asEmpty ? std::string() : PlaylistUtil::getPlaylistStringExcludeDolby(songs)},
                      {"share", "true"}};
  API::POST(
      kCreateMethod, &form, true, [fromPlayer](const Value& reply) { playlistSaveResponse(reply, fromPlayer); },
      [](const OptionalError& error) {
        // The error itself may be absent, so it is tested before userInfo is read. A non-empty
        // "message" is shown as it is; anything else falls back to the generic text.
        const Value* message = error ? Util::get(error->userInfo, "message") : nullptr;
        if (Util::isNonEmptyString(message)) {
          library_ports::showSimpleAlert(kOops, message->get<std::string>());
        } else {
          showGenericPlaylistSaveError();
        }
      });
}

// Sorts the reply in order: not a filled dictionary gives the generic error, an error reply goes
// to playlistSaveError, and what is left counts as success. The player and the success toast are
// reached in that last case alone.
void playlistSaveResponse(const Value& reply, bool fromPlayer) {
  if (!Util::isNonEmptyDictionary(reply)) {
    showGenericPlaylistSaveError();
    return;
  }
  if (library_replies::hasError(reply)) {
    playlistSaveError(reply);
    return;
  }
  // The queue-history entry of the saved queue becomes the new playlist.
  if (fromPlayer) PlayerLogic::singleton().queueSaved(reply, true);
  app_ports::simpleAlert(kCreatedToast, AppAlertConfirmation);
}

// A "code" takes precedence over "msg". With {"code": "INPUT_INVALID", "msg": "x"} the
// invalid-name dialog appears and "x" is not shown; with any other code the generic text appears,
// even if a msg is present. The msg is used when there is no code. An error that is not an object,
// such as a plain string, also gives the generic text.
void playlistSaveError(const Value& reply) {
  const Value* error = Util::get(reply, "error");
  if (error == nullptr || !error->is_object()) {
    showGenericPlaylistSaveError();
    return;
  }
  if (const Value* code = Util::get(*error, "code")) {
    // The type is tested before get_ref, which needs the value to be a string.
    if (code->is_string() && code->get_ref<const std::string&>() == kInvalidNameCode) {
      library_ports::showSimpleAlert(kInvalidNameTitle, kInvalidNameMessage);
    } else {
      showGenericPlaylistSaveError();
    }
    return;
  }
  const Value* msg = Util::get(*error, "msg");
  if (Util::isNonEmptyString(msg)) {
    library_ports::showSimpleAlert(kOops, msg->get<std::string>());
  } else {
    showGenericPlaylistSaveError();
  }
}

void showGenericPlaylistSaveError() { library_ports::showSimpleAlert(kOops, kGenericSaveError); }

// Trims a copy for the test and leaves the name alone: " a " is accepted, "   " and a non-string
// are not. A one-character name passes here; the text about two characters appears when the
// service answers with kInvalidNameCode.
bool invalidPlaylistName(const Value& name) {
  if (name.is_string() && !Util::trimWhitespace(name.get<std::string>()).empty()) return false;
  library_ports::showSimpleAlert(kNameMissingDialog, "");
  return true;
}

// Does nothing for a signed-in user. The gate is told the item's media type as its source.
void showPlaylistModal(const Value& item, const platform::ViewControllerPtr& /*parent*/) {
  if (!Util::isNonEmptyDictionary(item) || !hasScreen() || UserData::singleton().loggedIn()) return;
  loginGate(Value{{kSourceKey, MediaUtil_n::getMediaTypeString(MediaUtil_n::mediaType(item))}});
}

// Like showPlaylistModal it acts for signed-out users alone, but it needs a non-empty song array
// and reports the same source as the create dialogs.
void showSaveQueueModal(const Value& songs) {
  if (!Util::isNonEmptyArray(songs) || !hasScreen() || UserData::singleton().loggedIn()) return;
  loginGate(Value{{kSourceKey, kCreatePlaylistSource}});
}

}  // namespace ModalUtil

// ---- rename, delete, privacy, like

namespace MediaUtil_n {

// The name shown when the dialog opens is captured, so Rename can tell whether the text was
// changed.
void renamePlaylist(const Value& playlist) {
  if (!Util::isNonEmptyDictionary(playlist) || !hasScreen()) return;
  const std::string current = nameOf(playlist);
  LibraryModal modal;
  modal.type = ModalTypes::TextInput;
  modal.title = kRenameTitle;
  modal.placeholder = kRenamePlaceholder;
  modal.fieldText = current;
  modal.actions.push_back({kRename, ModalActionStyles::Highlight, false, [playlist, current](const std::string& text) {
                             // An unchanged name ends quietly without a service call. The
                             // comparison is exact, so "Mix" changed to "Mix " is sent.
                             if (text == current) return;
                             // Checked before the progress toast, so blank text gives the error
                             // toast straight away and no request.
                             if (Util::trimWhitespace(text).empty()) {
                               app_ports::simpleAlert(kInvalidRenameToast, AppAlertError);
                               return;
                             }
                             progressToast();
                             const Value params = {{"listid", PlaylistUtil::getIdForPlaylist(playlist)},
                                                   {"listname", text}};
                             getWithCookies(
                                 kRenameMethod, params,
                                 [](const Value& reply) {
                                   if (library_replies::hasError(reply)) {
                                     failureAlert(kRenameFailed);
                                     return;
                                   }
                                   // Cuts the timer from the 10 seconds set by progressToast to 2
                                   // for the result.
                                   radio_ports::setAlertTimer(kResultSeconds);
                                   app_ports::simpleAlert(kRenamedToast, AppAlertConfirmation);
                                   const Value* details = Util::get(reply, "details");
                                   // The library is given the playlist as the service returned it,
                                   // not the captured one. If the reply has no "details", an empty
                                   // object takes its place, because there is nothing to
                                   // dereference.
                                   UserPlaylistManager::getSingleton().addPlaylist(
                                       details != nullptr ? *details : Value::object(), Value::array());
                                 },
                                 [](const OptionalError&) { failureAlert(kRenameFailed); });
                           }});
  modal.actions.push_back({playlist_texts::kCancel, ModalActionStyles::Subtle, false, [](const std::string&) {}});
  library_ports::presentModal(modal);
}

// Without a parent there is no page to leave, so a successful delete changes the library and shows
// the toast, but does not navigate.
void deletePlaylist(const Value& playlist) { deletePlaylist(playlist, nullptr); }

void deletePlaylist(const Value& playlist, const platform::ViewControllerPtr& parent) {
  if (!actionable(playlist)) return;
  // Held weakly so that the dialog and the pending request do not keep the page alive. If it has
  // gone by the time the reply arrives, lock() gives null and the navigation is skipped.
  std::weak_ptr<platform::ViewController> weakParent = parent;
  LibraryModal modal;
  modal.type = ModalTypes::Message;
  modal.title = kDeleteTitle;
  modal.message = kDeleteMessage;
  // Tracked when the dialog appears, so the event counts the request to delete and not the
  // confirmation.
  modal.didAppear = [] { event_tracking::trackPageView(kDeleteClickEvent, std::string()); };
  modal.actions.push_back({kDelete, ModalActionStyles::Alert, false, [playlist, weakParent](const std::string&) {
                             progressToast();
                             // Read once, so the request and the later removal from the library
                             // use the same id.
                             const std::string id = PlaylistUtil::getIdForPlaylist(playlist);
                             getWithCookies(
                                 kDeleteMethod, Value{{"listid", id}},
                                 [id, weakParent](const Value& reply) {
                                   if (library_replies::hasError(reply)) {
                                     failureAlert(kDeleteFailed);
                                     return;
                                   }
                                   // The local entry goes after the service has confirmed; on a
                                   // failure the playlist stays in the library.
                                   UserPlaylistManager::getSingleton().deletePlaylistFromDB(Value(id));
                                   radio_ports::setAlertTimer(kResultSeconds);
                                   app_ports::simpleAlert(kDeletedToast, AppAlertConfirmation);
                                   auto page = weakParent.lock();
                                   // Goes back to the root when the parent is a playlist page,
                                   // which would otherwise go on showing the deleted playlist.
                                   // Other parents stay where they are.
                                   if (page && library_ports::isPlaylistPage(page)) {
                                     if (auto nav = page->navigationController()) nav->popToRoot(true);
                                   }
                                 },
                                 [](const OptionalError&) { failureAlert(kDeleteFailed); });
                           }});
  modal.actions.push_back({playlist_texts::kCancel, ModalActionStyles::Subtle, false, [](const std::string&) {}});
  library_ports::presentModal(modal);
}

void togglePrivacyOfPlaylist(const Value& playlist) {
  if (!actionable(playlist)) return;
  // The direction follows from the current state: a playlist that may be shared is public, so it
  // is made private, and the other way round. There is no confirmation dialog.
  const bool makePrivate = PlaylistUtil::isShareAllowedForPlaylist(playlist);
  progressToast();
  getWithCookies(
      makePrivate ? kMakePrivateMethod : kMakePublicMethod, Value{{"listid", PlaylistUtil::getIdForPlaylist(playlist)}},
      [makePrivate](const Value& reply) {
        // An "error" entry that is null counts as no error, so {"error": null} is a success here.
        const Value* error = Util::get(reply, "error");
        if (error != nullptr && !error->is_null()) {
          failureAlert(kPrivacyFailed);
          return;
        }
        std::string text = kPrivacyToast;
        // Replaces the two characters of "%@": "This playlist is now %@." becomes "This playlist
        // is now private." The marker must be in the text, since replace throws when find returns
        // npos.
        text.replace(text.find("%@"), 2, makePrivate ? "private" : "public");
        app_ports::simpleAlert(text, AppAlertConfirmation);
        UserPlaylistManager::getSingleton().togglePrivacy(reply);
      },
      [](const OptionalError&) { failureAlert(kPrivacyFailed); });
}

// Decides between the social actions and the library branch. The handler, if there is one, is
// called with true on the early exits (signed out, offline, the user's own profile) and is not
// called after a follow, an unfollow or a library change.
void toggleLike(const Value& item, bool followed, const std::function<void(bool)>& handler) {
  if (!UserData::singleton().loggedIn()) {
    loginGate(Value{{kSourceKey, kSocialSource}});
    if (handler) handler(true);
    return;
  }
  if (display_context::isInOfflineMode()) {
    library_ports::showSimpleAlert(kOfflineTitle, kOfflineMessage);
    if (handler) handler(true);
    return;
  }
  const int kind = mediaType(item);
  std::string typeText = getMediaTypeString(kind);
  std::string id = idFor(item);
  // The default by kind; the playlist case below overrides it, since there the single item matters
  // and not just its kind.
  bool libraryBranch = !isFollowable(kind);
  if (kind == MediaTypes::User) {
    const Value* username = Util::get(item, "username");
    // Users cannot follow themselves, so the signed-in user's own profile stops here.
    if (Util::isNonEmptyString(username) &&
        username->get_ref<const std::string&>() == UserData::singleton().getLoggedInUserName()) {
      if (handler) handler(true);
      return;
    }
  } else if (kind == MediaTypes::Playlist) {
    // History mixes and the user's own playlists are not followed through the social actions;
    // other playlists are.
    libraryBranch = PlaylistUtil::isHistoryMix(item) || UserPlaylistManager::getSingleton().isUserPlaylist(id);
  } else if (kind == MediaTypes::Episode) {
    // An episode is followed through its show, so type and id have to change together; one without
    // the other would name the wrong thing to the service.
    typeText = getMediaTypeString(MediaTypes::Show);
    id = EpisodeUtil::getShowIdForEpisode(item);
  }
  if (!libraryBranch) {
    // Here the caller's flag decides. The library branch below ignores it and asks inLibrary
    // instead.
    if (followed) {
      library_ports::unfollow(typeText, id);
    } else {
      library_ports::follow(typeText, id);
    }
    return;
  }
  if (inLibrary(item)) {
    removeEntityFromLibrary(item, kind);
  } else {
    addEntityToLibrary(item, kind);
  }
}

void toggleLike(const Value& item, bool followed) { toggleLike(item, followed, nullptr); }

void removeEntityFromLibrary(const Value& /*item*/, int /*mediaType*/) {}

void addEntityToLibrary(const Value& /*item*/, int /*mediaType*/) {}

}  // namespace MediaUtil_n

}  // namespace melvo

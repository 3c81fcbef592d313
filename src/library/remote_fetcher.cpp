/*
 * Turns an item's id and content type into an API request, then carries out the wanted action on
 * the record that comes back. One table, indexed by content type, supplies the request's method
 * and id parameter as well as the media type and toast word used on the reply. fetchEntity checks
 * the id, shows the wait toast and sends the request; its callbacks own copies of what they need,
 * so fetches in flight share no state here. handleSuccess validates the reply, drops a play that a
 * newer one overtook, and passes the record to act, which routes it to the player, the queue or
 * the library.
 */
#include "library/remote_fetcher.h"

#include <iterator>
#include <memory>
#include <optional>

#include "analytics/screen_names.h"
#include "content/availability.h"
#include "content/media_util.h"
#include "content/playlist_util.h"
#include "content/song_util.h"
#include "foundation/value_guards.h"
#include "foundation_ui/current_vc.h"
#include "library/library_manager.h"
#include "library/library_ports.h"
#include "playback/radio_ports.h"
#include "library/playlist_actions.h"
#include "platform/runtime/log.h"
#include "playback/history_object.h"
#include "playback/item_play_dispatch.h"
#include "playback/play_parent_screen.h"
#include "playback/playback_ports.h"
#include "playback/player_logic.h"
#include "service/api.h"
#include "service/app_data_ports.h"

namespace melvo {

namespace {

constexpr std::string_view kLogDomain = "remote_fetcher";
constexpr const char* kFetchModulesParam = "modules";
constexpr const char* kFetchFalse = "false";
constexpr const char* kSourcePageParam = "api_source_page";
constexpr const char* kListKey = "list";
constexpr const char* kFetchSongsKey = "songs";

// A row describes both the request and what may be done with its reply. Rows are found by
// position, so a new content type must be added at the index equal to its code.
struct FetchKind {
  const char* method;
  const char* idParam;
  int mediaType;  // 0: the kind is not acted on by media type
  const char* notFoundWord;
};

// Indexed by FetchContentType.
constexpr FetchKind kKinds[] = {
    {"content.getAlbumDetails", "albumid", MediaTypes::Album, "album"},
    {"playlist.getDetails", "listid", MediaTypes::Playlist, "playlist"},
    {"playlist.getDetails", "listid", MediaTypes::Chart, "chart"},
    {"show.getHomePage", "show_id", MediaTypes::None, "content"},
    {"channel.getDetails", "channel_id", MediaTypes::None, "content"},
    {"artist.getArtistPageDetails", "artistId", MediaTypes::None, "content"},
    {"song.getDetails", "pids", MediaTypes::Song, "song"},
    {"mix.getDetails", "listid", MediaTypes::Mix, "playlist"},
    {"show.getEpisodeDetails", "episode_id", MediaTypes::None, "content"},
    {"video.getDetails", "video_pid", MediaTypes::Video, "content"},
};
// Taken from the table itself, so knownKind keeps in step when a row is added.
constexpr int kKindCount = static_cast<int>(std::size(kKinds));
constexpr const char* kOtherWord = "content";

bool knownKind(int contentType) { return contentType >= 0 && contentType < kKindCount; }

// Actions that replace the queue, so that a late reply must not.
bool replacesQueue(int action) { return action == FetchAction::Play || action == FetchAction::Station; }

// The screen on top as a play parent (nothing when it is none).
std::shared_ptr<PlayParentScreen> currentParent() {
  // The cast gives null both when no screen is on top and when that screen is not a play parent,
  // so users of the result must accept null.
  return std::dynamic_pointer_cast<PlayParentScreen>(Util_n::currentVC());
}

// The record the action is done with: nothing when the reply fails the kind's check.
std::optional<Value> checkedRecord(int contentType, const Value& reply) {
  // There are three outcomes: a record to act on, nullopt for a reply that must show the not-found
  // toast, and a null Value for kinds that are not acted on.
  switch (contentType) {
    case FetchContentTypes::Album:
    case FetchContentTypes::Playlist:
    case FetchContentTypes::Chart:
    case FetchContentTypes::Mix: {
      // A list that is present but empty still passes; a missing list or one that is not an array
      // fails.
      const Value* list = Util::get(reply, kListKey);
      if (!reply.is_object() || list == nullptr || !list->is_array()) return std::nullopt;
      return reply;
    }
    case FetchContentTypes::Channel:
      if (!reply.is_object()) return std::nullopt;
      return reply;
    case FetchContentTypes::Song: {
      // A song's details arrive wrapped in a "songs" array. The first entry becomes the record,
      // and if that one is unavailable the whole reply counts as not found, whatever follows it.
      const Value* songs = Util::get(reply, kFetchSongsKey);
      const Value* first = Util::at(songs, 0);
      if (!reply.is_object() || songs == nullptr || !songs->is_array() || first == nullptr ||
          !SongUtil::isSongAvailable(*first)) {
        return std::nullopt;
      }
      return *first;
    }
    case FetchContentTypes::Video:
      if (!reply.is_object() || !SongUtil::isSongAvailable(reply)) return std::nullopt;
      return reply;
    default:
      // This is a filled optional holding null, so handleSuccess shows no not-found toast and
      // skips the action by its own test.
      return Value();
  }
}

void like(const Value& record) {
  const auto screen = currentParent();
  const bool liked = MediaUtil_n::inLibrary(record, screen ? screen->parentScreenFacts() : std::nullopt);
  MediaUtil_n::toggleLike(record, liked);
}

// Indexes the table unchecked, so the content type must already have passed knownKind, as it has
// in handleSuccess. The completion is handed on by the two queue actions alone; the other actions
// drop it.
void act(int contentType, int action, const Value& record, const Value& tracking,
         const std::function<void()>& completion) {
  const int mediaType = kKinds[contentType].mediaType;
  const bool channel = contentType == FetchContentTypes::Channel;
  switch (action) {
    case FetchAction::Play:
      // A channel has no media type to play by, so it starts as a radio with the record as its
      // channel.
      if (channel) {
        PlayerLogic::singleton().startRadio(RadioMode::Channel, &record, nullptr, &tracking);
      } else {
        MediaUtil_n::play(record, mediaType, &tracking, currentParent());
      }
      return;
    case FetchAction::AddToQueue:
      if (!channel) MediaUtil_n::addToQueue(record, mediaType, &tracking, currentParent(), 0, completion);
      return;
    case FetchAction::PlayNext:
      if (!channel) MediaUtil_n::playNext(record, mediaType, &tracking, currentParent(), completion);
      return;
    case FetchAction::AddToPlaylist:
      if (!channel) playback_ports::showPlaylistModal(record);
      return;
    case FetchAction::Like:
    case FetchAction::LikeAgain:
      // A playlist is stored together with the songs of the fetched record instead of being
      // toggled. Other kinds toggle, charts included, though they use the same API method. A
      // channel reacts to Like but not to LikeAgain.
      if (contentType == FetchContentTypes::Playlist) {
        MyLibraryManager::sharedManager().addPlaylistToLibrary(record, PlaylistUtil::getSongsForPlaylist(record));
      } else if (!channel || action == FetchAction::Like) {
        like(record);
      }
      return;
    case FetchAction::Station:
      // Stations start from a song or a video; for other kinds nothing starts and handleSuccess
      // just takes the toast down.
      if (mediaType == MediaTypes::Song || mediaType == MediaTypes::Video) {
        PlayerLogic::singleton().startRadio(PlayerLogic::radioModeFor(record), &record, &record, &tracking);
      }
      return;
    case FetchAction::Share:
      // Sharing shows nothing in this system.
      return;
    default:
      return;
  }
}

}  // namespace

bool RemoteFetcher::requestFor(int contentType, std::string& method, std::string& idParam) {
  // On false both output strings are left as they were.
  if (!knownKind(contentType)) return false;
  method = kKinds[contentType].method;
  idParam = kKinds[contentType].idParam;
  return true;
}

std::string RemoteFetcher::notFoundWord(int contentType) {
  // Codes past Mix get the generic word without a table read, so out-of-range codes are accepted
  // here. A mix, for example, is called "playlist".
  return contentType >= 0 && contentType <= FetchContentTypes::Mix ? kKinds[contentType].notFoundWord : kOtherWord;
}

void RemoteFetcher::handleError(int contentType, int /*action*/) {
  // The shared text must contain "%@": without it find returns npos and replace throws
  // std::out_of_range.
  std::string text = PlayerLogic::kFetchFailureToast;
  text.replace(text.find("%@"), 2, notFoundWord(contentType));
  radio_ports::setAlertTimer(kNotFoundSeconds);
  app_ports::simpleAlert(text, AppAlertError);
}

void RemoteFetcher::fetchEntity(const Value& entityId, int contentType, int action, const Value* fromEntity,
                                const Value* extras, const std::function<void()>& completion) {
  if (!Util::isNonEmptyString(entityId)) {
    handleError(contentType, action);
    return;
  }
  const std::string id = entityId.get<std::string>();
  radio_ports::setAlertTimer(kWaitSeconds);
  app_ports::simpleAlert(PlayerLogic::kOneMomentToast, AppAlertConfirmation);
  std::string method;
  std::string idParam;
  // The wait toast is already up at this point, so an unknown content type shortens its timer from
  // 10 seconds to 1 instead of showing an error.
  if (!requestFor(contentType, method, idParam)) {
    radio_ports::setAlertTimer(kNoRequestSeconds);
    return;
  }
  Value params = Value::object();
  params[idParam] = id;
  // The screen is read when the request is made, since another one may be on top by the time the
  // reply arrives.
  if (contentType == FetchContentTypes::Song) {
    params[kSourcePageParam] = Util_n::getScreenName(Util_n::currentTrackedScreen().get());
  }
  params[kFetchModulesParam] = kFetchFalse;
  // Taken before sending, so that a play started while the request runs makes this one outdated.
  // Say this play gets 7 and the user then starts another: the reply finds 7 no longer current and
  // leaves the queue alone. Zero marks an action that does not replace the queue and skips that
  // test.
  const std::uint64_t playRequest = replacesQueue(action) ? PlayerLogic::singleton().beginPlayRequest() : 0;
  // The caller's pointers need not outlive this call, so the values are copied for the reply to
  // use.
  const Value from = fromEntity != nullptr ? *fromEntity : Value();
  const Value tracking = extras != nullptr ? *extras : Value();
  API::GETURL(
      API::constructApiRequest(method, params), nullptr, true, false,
      [id, contentType, action, from, tracking, playRequest, completion](const Value& reply) {
        handleSuccess(id, contentType, action, &from, reply, &tracking, playRequest, completion);
      },
      [contentType, action](const OptionalError& error) {
        platform::logDebug(kLogDomain, "fetch failed: " + (error ? error->localizedDescription() : std::string()));
        handleError(contentType, action);
      });
}

void RemoteFetcher::handleSuccess(const std::string& /*entityId*/, int contentType, int action,
                                  const Value* /*fromEntity*/, const Value& reply, const Value* extras,
                                  std::uint64_t playRequest, const std::function<void()>& completion) {
  if (!knownKind(contentType)) return;
  // A show's reply is an array, not an object, and checkedRecord does not examine it, so its
  // emptiness is tested here.
  if (contentType == FetchContentTypes::Show && !Util::isNonEmptyArray(reply)) {
    handleError(contentType, action);
    return;
  }
  const std::optional<Value> record = checkedRecord(contentType, reply);
  if (!record) {
    handleError(contentType, action);
    return;
  }
  // Channels have no media type in the table yet can be played and liked, hence the extra test.
  // Kinds that fail both tests end with the toast dismissed and no action.
  const bool actedOn = kKinds[contentType].mediaType != MediaTypes::None || contentType == FetchContentTypes::Channel;
  if (actedOn) {
    if (playRequest != 0 && !PlayerLogic::singleton().isCurrentPlayRequest(playRequest)) {
      platform::logDebug(kLogDomain, "a newer play came first; the fetched record is not played");
    } else {
      act(contentType, action, *record, extras != nullptr ? *extras : Value::object(), completion);
    }
  }
  // Also reached when the action was skipped, so the wait toast does not stay up for the rest of
  // its 10 seconds.
  radio_ports::dismissAlert();
}

}  // namespace melvo

#pragma once
// What the content model's display and availability rules read besides the record: the
// preferences (explicit content hidden, video shown), the offline mode, the code of the screen
// on top, the signed-in user's record, the partner clip data of the now-playing item and the
// user's own playlists.
//
// Preferences, the offline mode and the signed-in user come from the service layer's objects of
// the current World. The rest belongs to layers built above this one; they register small ports
// here at start-up:
//  - the shell: CurrentViewTypePort (foundation/view_type.h);
//  - playback: NowPlayingClipPort (`getThirdPartyVideosExtraData` of the player's queue);
//  - the library: UserPlaylistPort (`isUserPlaylist:` of the user's playlists).
// Without a World or a port every question gets the neutral answer (online, explicit content
// shown, video shown, screen code 0, no user, no clip data, not the user's playlist); a port that
// throws gets the same neutral answer, and the log says so as a warning.
#include <string>

#include "platform/runtime/value.h"

namespace melvo {

class NowPlayingClipPort {
 public:
  virtual ~NowPlayingClipPort() = default;
  // The extra data of the now-playing item's outside-provider clip (a dictionary, maybe empty).
  virtual Value getThirdPartyVideosExtraData() = 0;
};

class UserPlaylistPort {
 public:
  virtual ~UserPlaylistPort() = default;
  // The library holds this playlist as one the user owns (not merely follows).
  virtual bool isUserPlaylist(const std::string& playlistId) = 0;
};

namespace display_context {
bool isInOfflineMode();
bool disableExplicit();
bool isVideoEnabled();
int currentViewType();
Value thirdPartyVideosExtraData();
// The signed-in user's dictionary (`UserData userData`: "username", "firstname", ...).
Value currentUserData();
bool isUserPlaylist(const std::string& playlistId);
}  // namespace display_context

}  // namespace melvo

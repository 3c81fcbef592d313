#pragma once
// The desktop's media controls: the now-playing info and the remote commands spoken on the
// session bus through the standard media-player interface (org.mpris.MediaPlayer2 and its
// .Player), so media keys, the desktop's media widget and command-line controllers drive the
// SDK as the lock screen would.
//
// - Published at /org/mpris/MediaPlayer2 under the bus name of the `mprisBusName` setting, by
//   default "org.mpris.MediaPlayer2.melvo.instance<pid>" (an element of a bus name may not start
//   with a digit, hence "instance"). A name another player holds is not taken: the log says so
//   and the per-process name is asked for instead.
// - Metadata, PlaybackStatus, Rate and the Can* flags come from NowPlayingInfoCenter and the
//   commands' enabled flags, and are signalled (PropertiesChanged) once per change when the info
//   is written; Position is worked out from the elapsed time, the rate and the loop's clock when
//   asked (time runs only while the info's player really plays), never sent on a timer. The
//   artwork is written once per item to a PNG file under the caches folder and named by a file
//   URL.
// - The interface's methods (Play, Pause, PlayPause, Stop, Next, Previous, Seek, SetPosition) fire
//   the RemoteCommandCenter's commands on the main loop, exactly as the system's would.
// - The bus connection is a descriptor watched by the main loop: no thread, no polling.
// - With no session bus the SDK runs as before and says so once in the log; the `mpris` setting
//   (MELVO_MPRIS=0) turns it off.
#include <memory>
#include <string>

namespace melvo::platform {

class World;

class MediaControlsBus {
 public:
  // Connects and publishes when the setting and a session bus allow; otherwise nothing. Kept as
  // a service of the World (found with world.find<MediaControlsBus>()), which ends it.
  static void start(World& world);

  ~MediaControlsBus();
  // The bus name asked for: the setting's, or the per-process name when another player holds
  // that one.
  const std::string& busName() const;
  // True once the bus has made us the name's owner (false again when the bus is lost).
  bool ownsName() const;

  struct Impl;

 private:
  explicit MediaControlsBus(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
  std::shared_ptr<Impl> impl_;
};

}  // namespace melvo::platform

/*
 * Publishes the player on the session bus through the MPRIS interfaces, so that desktop controls
 * can show the current item and steer it. Starting connects, registers the object, asks for a bus
 * name and has the main loop watch the connection, whose messages are then served there. A write
 * of the now-playing info queues a refresh, which compares the new state with the copy last shown
 * and signals the differences; property getters answer from that copy. Client calls go the other
 * way: they fire remote commands and leave the shown copy to a later refresh.
 */
#include "platform/av/media_controls_bus.h"

#include <poll.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <vector>

#include "platform/av/now_playing_info_center.h"
#include "platform/av/remote_command_center.h"
#include "platform/graphics/image_codec.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/fd_watch.h"
#include "platform/runtime/log.h"
#include "platform/runtime/world.h"
#include "platform/storage/configuration.h"
#include "platform/storage/file_io.h"
#include "platform/storage/sandbox.h"

namespace melvo::platform {

namespace {

constexpr const char* kMediaControlsLogDomain = "av.media-controls";
constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";
constexpr const char* kRootInterface = "org.mpris.MediaPlayer2";
constexpr const char* kPlayerInterface = "org.mpris.MediaPlayer2.Player";
// The track path while there is no item; a blank Shown starts with it.
constexpr const char* kNoTrack = "/org/mpris/MediaPlayer2/TrackList/NoTrack";
// The item counter is appended, so the first item shown becomes ".../Track/1".
constexpr const char* kTrackPathPrefix = "/org/melvo/MediaPlayer2/Track/";
constexpr const char* kDefaultBusNamePrefix = "org.mpris.MediaPlayer2.melvo.instance";
constexpr const char* kIdentity = "Melvo";
constexpr const char* kArtworkFolder = "MediaControls";
// RequestName's answers that make the name ours (the bus's own numbering).
constexpr std::uint32_t kNamePrimaryOwner = 1;
constexpr std::uint32_t kNameAlreadyOwner = 4;
// A position that differs from the one the last write implies by more than this is a seek.
constexpr double kSeekTolerance = 1.0;


// Saturates: a client's offset near the int64 limit added to the position must not wrap around.
std::int64_t microseconds(double seconds) {
  // NaN has no integer value to round to, and neither a length nor a position is reported below
  // zero.
  if (std::isnan(seconds) || seconds <= 0) return 0;
  const double us = seconds * 1e6;
  // 2^63, the first double past the int64 range.
  if (us >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(std::llround(us));
}

std::string perProcessBusName() { return kDefaultBusNamePrefix + std::to_string(::getpid()); }

// A file URL of an absolute path: every byte outside the unreserved set and "/" is escaped.
std::string fileUrl(const std::filesystem::path& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  // The bytes are taken as unsigned so that c >> 4 stays between 0 and 15. A signed byte such as
  // 0xC3 would be negative and index outside kHex; here it becomes "%C3".
  for (const unsigned char c : path.string()) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 15];
    }
  }
  return url;
}

// An enabled command without a target has nobody to carry it out, so it does not count as
// available.
bool usable(RemoteCommand& command) { return command.isEnabled() && command.targetCount() > 0; }

}  // namespace

// The connection's state and callbacks. sd-bus holds this object's raw address as userdata, so the
// slots must be released before it dies; the callbacks on the main loop hold it weakly instead.
struct MediaControlsBus::Impl : std::enable_shared_from_this<Impl> {
  // What the bus shows; kept on the main loop.
  struct Shown {
    bool present = false;
    std::string play;  // the info's play identifier, when it has one
    std::string title, artist, album;
    // 0 means the length is unknown: the metadata leaves it out, and Seek and SetPosition then
    // apply no upper limit.
    std::int64_t lengthUs = 0;
    double rate = 0;
    // How the item's time runs, as the info centre keeps it (the position shown is its).
    NowPlayingTimeline time;
    NowPlayingPlaybackState state = NowPlayingPlaybackState::Unknown;
    std::string trackId = kNoTrack;
    std::string artUrl;
    // Only compared, to tell whether the info brings a different picture; it is not dereferenced.
    const MediaItemArtwork* artwork = nullptr;
    bool canPlay = false, canPause = false, canNext = false, canPrevious = false, canSeek = false;
  };

  World& world;
  // Null once the connection is lost; pump, updateEvents and refresh return early then.
  sd_bus* bus = nullptr;
  sd_bus_slot* rootSlot = nullptr;
  sd_bus_slot* playerSlot = nullptr;
  sd_bus_slot* nameSlot = nullptr;
  // The fallback name is requested from inside the reply to the first request, while nameSlot
  // still holds that request's slot, so it needs a slot of its own.
  sd_bus_slot* fallbackNameSlot = nullptr;
  std::unique_ptr<DescriptorWatch> watch;
  // The name asked for; nameReply replaces it when it falls back. Whether it was granted is told
  // by `owns`.
  std::string name;
  bool owns = false;
  Shown shown;
  // Counts the items shown so far. It numbers both the track paths and the artwork files.
  std::uint64_t items = 0;
  // While this reference lives, no new artwork can be allocated at the same address and be
  // mistaken for the old one.
  std::shared_ptr<const MediaItemArtwork> artworkHeld;  // keeps `shown.artwork` a live identity
  // The last picture written, kept so that it can be removed when another file replaces it or when
  // this object goes.
  std::filesystem::path artworkFile;
  std::atomic<bool> refreshQueued{false};

  explicit Impl(World& w) : world(w) {}

  ~Impl() {
    // The watch goes first, so the loop no longer watches the descriptor when the bus closes it.
    // The slots follow, and the last call sends what still waits before it closes the connection.
    watch.reset();
    sd_bus_slot_unref(fallbackNameSlot);
    sd_bus_slot_unref(nameSlot);
    sd_bus_slot_unref(playerSlot);
    sd_bus_slot_unref(rootSlot);
    if (bus) sd_bus_flush_close_unref(bus);
    std::error_code ignored;
    if (!artworkFile.empty()) std::filesystem::remove(artworkFile, ignored);
  }

  MonotonicTime now() const { return world.clock().monotonicTime(); }  // as the timeline is stamped

  // Worked out from the timeline at the present moment, so it moves on between refreshes without
  // new writes.
  double position() const { return shown.present ? shown.time.positionAt(now()) : 0; }

  RemoteCommandCenter& commands() { return world.service<RemoteCommandCenter>(); }

  // ------------------------------------------------------------------ connection

  // Serves what the bus has sent and writes what waits, then waits for what the bus needs next.
  void pump() {
    if (!bus) return;
    // One call of sd_bus_process handles at most one message, and 0 means nothing is left.
    // Stopping earlier could leave messages already read into the library's queue, for which the
    // descriptor would not become readable again.
    for (;;) {
      const int r = sd_bus_process(bus, nullptr);
      if (r < 0) {
        logOnce(LogLevel::Warning, kMediaControlsLogDomain, "session bus connection lost; desktop media controls are off");
        disconnect();
        return;
      }
      if (r == 0) break;
    }
    updateEvents();
  }

  void updateEvents() {
    if (!bus || !watch) return;
    const int events = sd_bus_get_events(bus);
    // Writability is asked for only while output waits: a socket is writable nearly all the time,
    // so a constant interest would keep waking the loop. If sd_bus_get_events fails, reading alone
    // is watched.
    std::uint32_t wanted = DescriptorWatch::Readable;
    if (events > 0 && (events & POLLOUT)) wanted |= DescriptorWatch::Writable;
    watch->setEvents(wanted);
  }

  void disconnect() {
    watch.reset();
    // Each unref returns null, so the destructor later finds nothing left to release in these
    // fields.
    fallbackNameSlot = sd_bus_slot_unref(fallbackNameSlot);
    nameSlot = sd_bus_slot_unref(nameSlot);
    playerSlot = sd_bus_slot_unref(playerSlot);
    rootSlot = sd_bus_slot_unref(rootSlot);
    if (bus) bus = sd_bus_flush_close_unref(bus);
    owns = false;
  }

  // ------------------------------------------------------------------ the info

  // Reads the info and the commands, and signals what changed since the bus last showed it.
  void refresh() {
    // Cleared before the info is read, so a write that comes during this refresh queues another
    // one. Cleared at the end, the flag would swallow that write.
    refreshQueued.store(false);
    if (!bus) return;
    auto& center = world.service<NowPlayingInfoCenter>();
    const auto info = center.nowPlayingInfo();
    // Starts from the shown copy so that the track path, artwork and its URL carry over when the
    // item turns out to be the same.
    Shown next = shown;
    next.present = info.has_value();
    if (info) {
      const Value& p = info->properties;
      next.play = NowPlayingInfoCenter::textOf(p, kNowPlayingInfoPropertyPlayIdentifier);
      next.title = NowPlayingInfoCenter::textOf(p, kMediaItemPropertyTitle);
      next.artist = NowPlayingInfoCenter::textOf(p, kMediaItemPropertyArtist);
      next.album = NowPlayingInfoCenter::textOf(p, kMediaItemPropertyAlbumTitle);
      next.lengthUs = microseconds(NowPlayingInfoCenter::numberOf(p, kMediaItemPropertyPlaybackDuration));
      next.rate = NowPlayingInfoCenter::numberOf(p, kNowPlayingInfoPropertyPlaybackRate);
      next.time = center.timeline().value_or(NowPlayingTimeline{});
      next.state = center.playbackState();
    } else {
      // Without info the texts, times and track path go back to their blank values; the command
      // flags are still worked out below.
      next = Shown{};
    }
    auto& c = commands();
    // The toggle command can stand in for both play and pause, so either flag is true when it is
    // usable, matching what the Play and Pause methods fall back to.
    next.canPlay = usable(c.playCommand()) || usable(c.togglePlayPauseCommand());
    next.canPause = usable(c.pauseCommand()) || usable(c.togglePlayPauseCommand());
    next.canNext = usable(c.nextTrackCommand());
    next.canPrevious = usable(c.previousTrackCommand());
    next.canSeek = usable(c.changePlaybackPositionCommand());

    // The identifier decides as soon as either side has one, so going from none to "p1" is a new
    // item even under the same title. Only when both lack one do title, artist, album and length
    // decide.
    const bool samePlay = next.play.empty() && shown.play.empty()
                              ? next.title == shown.title && next.artist == shown.artist &&
                                    next.album == shown.album && next.lengthUs == shown.lengthUs
                              : next.play == shown.play;
    const bool sameItem = shown.present && next.present && samePlay;
    // A new item takes the next number and drops the old picture. With two items counted so far,
    // it becomes ".../Track/3".
    if (next.present && !sameItem) {
      next.trackId = kTrackPathPrefix + std::to_string(++items);
      next.artUrl.clear();
      next.artwork = nullptr;
    }
    // The artwork is written when the item gets a new one (a larger picture may follow the first),
    // never on the writes that only move the elapsed time or the rate.
    if (next.present && info->artwork && info->artwork.get() != next.artwork) {
      // Noted before the writing, so a picture that could not be written is not tried again on
      // each refresh. Info that comes without artwork for the same item skips this block and keeps
      // the earlier picture.
      next.artwork = info->artwork.get();
      artworkHeld = info->artwork;
      next.artUrl = writeArtwork(*info->artwork);
    }
    // Both positions are taken at the moment of the new write. If the old timeline implies 15 s
    // there, a written 15.3 s is ordinary drift, while 40 s is a seek. A change of item does not
    // count as one.
    const bool seeked =
        sameItem && std::fabs(next.time.elapsed - shown.time.elapsedAt(next.time.writtenAt)) > kSeekTolerance;

    std::vector<const char*> changed;
    if (next.trackId != shown.trackId || next.title != shown.title || next.artist != shown.artist ||
        next.album != shown.album || next.lengthUs != shown.lengthUs || next.artUrl != shown.artUrl ||
        next.present != shown.present) {
      // Metadata is one property, so a change in any of these fields sends the whole dictionary
      // again.
      changed.push_back("Metadata");
    }
    if (status(next) != status(shown)) changed.push_back("PlaybackStatus");
    if (next.rate != shown.rate) changed.push_back("Rate");
    if (next.canPlay != shown.canPlay) changed.push_back("CanPlay");
    if (next.canPause != shown.canPause) changed.push_back("CanPause");
    if (next.canNext != shown.canNext) changed.push_back("CanGoNext");
    if (next.canPrevious != shown.canPrevious) changed.push_back("CanGoPrevious");
    if (next.canSeek != shown.canSeek) changed.push_back("CanSeek");
    // Must come before the signals: sd-bus calls the getters to put the new values into
    // PropertiesChanged, and they read `shown`.
    shown = next;
    // `shown.artwork` is null by now, so the picture no longer needs to be held.
    if (!next.present) artworkHeld.reset();
    if (!changed.empty()) {
      // sd-bus takes the names as a list ended by a null pointer.
      changed.push_back(nullptr);
      sd_bus_emit_properties_changed_strv(bus, kObjectPath, kPlayerInterface, const_cast<char**>(changed.data()));
    }
    // Position announces no changes of its own, so this signal is how clients learn of a jump. The
    // position comes from the new timeline, already stored in `shown`.
    if (seeked) sd_bus_emit_signal(bus, kObjectPath, kPlayerInterface, "Seeked", "x", microseconds(position()));
    // The signals may not have gone out whole, in which case the watch must now wait for
    // writability too.
    updateEvents();
  }

  // Writes the picture as a PNG in the caches folder and returns its file URL. An empty string,
  // for a picture that is missing, cannot be encoded or cannot be written, makes the metadata
  // leave out the artwork.
  std::string writeArtwork(const MediaItemArtwork& artwork) {
    const ImagePtr image = artwork.imageWithSize(artwork.bounds());
    if (!image) return {};
    const auto bytes = ImageCodec::encodePNG(*image);
    if (bytes.empty()) return {};
    std::error_code error;
    const auto dir = Sandbox::current().caches() / kArtworkFolder;
    // The process id keeps two running players from writing over each other's files: process 4242
    // showing its third item writes "artwork-4242-3.png".
    const auto path = dir / ("artwork-" + std::to_string(::getpid()) + "-" + std::to_string(items) + ".png");
    // The user's only, as everything the system writes (the desktop's controls run as the user).
    if (!storage::writeFileAtomically(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                                      storage::kPrivateFileMode, storage::WriteDurability::Visible)) {
      logOnce(LogLevel::Warning, kMediaControlsLogDomain, "cannot write the artwork file for the desktop controls");
      return {};
    }
    // The old file goes only after the new one is in place. A second picture for the same item has
    // the same path, and removing that would delete what was just written.
    if (!artworkFile.empty() && artworkFile != path) std::filesystem::remove(artworkFile, error);
    artworkFile = path;
    return fileUrl(std::filesystem::absolute(path, error));
  }

  // Playing only while the item's time really runs: an item that loads, waits for data or has
  // ended is not playing, whatever rate the info was last written with.
  static const char* status(const Shown& s) {
    if (!s.present || s.state == NowPlayingPlaybackState::Stopped) return "Stopped";
    if (s.state == NowPlayingPlaybackState::Paused) return "Paused";
    // The interface knows just three states, so an item with rate 1 whose timeline stands still is
    // reported as "Paused".
    return s.rate > 0 && s.time.moving ? "Playing" : "Paused";
  }

  // ------------------------------------------------------------------ properties

  static Impl& self(void* userdata) { return *static_cast<Impl*>(userdata); }

  // Builds the a{sv} dictionary from the shown copy. Without an item it is an empty dictionary,
  // not an error.
  static int getMetadata(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* userdata,
                         sd_bus_error*) {
    const Shown& s = self(userdata).shown;
    int r = sd_bus_message_open_container(reply, 'a', "{sv}");
    if (r < 0) return r;
    // Adds one key with its value wrapped in a variant. The lambda shares r with the function, so
    // after the first failure the remaining calls do nothing and the error is returned at the end.
    auto entry = [&](const char* key, const char* signature, auto&&... values) {
      if (r < 0) return;
      if ((r = sd_bus_message_open_container(reply, 'e', "sv")) < 0) return;
      if ((r = sd_bus_message_append(reply, "s", key)) < 0) return;
      if ((r = sd_bus_message_open_container(reply, 'v', signature)) < 0) return;
      if ((r = sd_bus_message_append(reply, signature, values...)) < 0) return;
      if ((r = sd_bus_message_close_container(reply)) < 0) return;
      r = sd_bus_message_close_container(reply);
    };
    if (s.present) {
      entry("mpris:trackid", "o", s.trackId.c_str());
      if (s.lengthUs > 0) entry("mpris:length", "x", s.lengthUs);
      entry("xesam:title", "s", s.title.c_str());
      entry("xesam:album", "s", s.album.c_str());
      // The interface defines the artist as a list, so the 1 is the number of strings that follow.
      if (!s.artist.empty()) entry("xesam:artist", "as", 1, s.artist.c_str());
      if (!s.artUrl.empty()) entry("mpris:artUrl", "s", s.artUrl.c_str());
    }
    if (r < 0) return r;
    return sd_bus_message_close_container(reply);
  }

  static int getStatus(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* userdata,
                       sd_bus_error*) {
    return sd_bus_message_append(reply, "s", status(self(userdata).shown));
  }
  static int getRate(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* userdata,
                     sd_bus_error*) {
    const Shown& s = self(userdata).shown;
    // The rate the player moves at: a paused item reports 0 in the info, the bus 1 (paused is a status).
    return sd_bus_message_append(reply, "d", s.present && s.rate > 0 ? s.rate : 1.0);
  }
  static int getPosition(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void* userdata,
                         sd_bus_error*) {
    // Computed for each request, since a playing item's position is out of date soon after a
    // refresh.
    return sd_bus_message_append(reply, "x", microseconds(self(userdata).position()));
  }
  static int getOne(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*) {
    // MinimumRate, MaximumRate and Volume: Rate and Volume are read-only here (the rate is the
    // player's own, the volume the system's), so the only rate a client may ask for is 1.
    return sd_bus_message_append(reply, "d", 1.0);
  }
  // Serves the six Can... properties of the player interface, told apart by name; a name not
  // listed here would answer false.
  static int getFlag(sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply, void* userdata,
                     sd_bus_error*) {
    const Shown& s = self(userdata).shown;
    const std::string_view p(property);
    // An int and not a bool, because sd-bus reads a "b" argument as an int.
    int value = 0;
    if (p == "CanPlay") value = s.canPlay;
    else if (p == "CanPause") value = s.canPause;
    else if (p == "CanGoNext") value = s.canNext;
    else if (p == "CanGoPrevious") value = s.canPrevious;
    else if (p == "CanSeek") value = s.canSeek;
    else if (p == "CanControl") value = 1;
    return sd_bus_message_append(reply, "b", value);
  }
  static int getFalse(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*) {
    return sd_bus_message_append(reply, "b", 0);
  }
  static int getIdentity(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*) {
    return sd_bus_message_append(reply, "s", kIdentity);
  }
  static int getNoStrings(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply, void*, sd_bus_error*) {
    // The 0 is the element count: an empty array, so no URI schemes or MIME types are offered.
    return sd_bus_message_append(reply, "as", 0);
  }

  // ------------------------------------------------------------------ methods

  static int reply(sd_bus_message* m) { return sd_bus_reply_method_return(m, ""); }

  // Answers Raise and Quit with an empty success and does nothing, in line with CanRaise and
  // CanQuit being false.
  static int nothing(sd_bus_message* m, void*, sd_bus_error*) { return reply(m); }

  static int play(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto& c = self(userdata).commands();
    // The play command is preferred. The toggle is fired only when the status is not "Playing",
    // since it would otherwise pause an item that a client asked to play.
    if (usable(c.playCommand())) c.playCommand().fire();
    else if (std::string_view(status(self(userdata).shown)) != "Playing") c.togglePlayPauseCommand().fire();
    return reply(m);
  }
  static int pause(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto& c = self(userdata).commands();
    // The mirror of play: the toggle stands in only while playing, so that pausing a paused item
    // does not start it.
    if (usable(c.pauseCommand())) c.pauseCommand().fire();
    else if (std::string_view(status(self(userdata).shown)) == "Playing") c.togglePlayPauseCommand().fire();
    return reply(m);
  }
  static int playPause(sd_bus_message* m, void* userdata, sd_bus_error*) {
    Impl& impl = self(userdata);
    auto& c = impl.commands();
    if (usable(c.togglePlayPauseCommand())) {
      c.togglePlayPauseCommand().fire();
      return reply(m);
    }
    // Without a usable toggle the shown status picks the direction. The chosen handler sends the
    // reply itself, so the call is answered once.
    return std::string_view(status(impl.shown)) == "Playing" ? pause(m, userdata, nullptr) : play(m, userdata, nullptr);
  }
  static int stop(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto& c = self(userdata).commands();
    if (usable(c.stopCommand())) {
      c.stopCommand().fire();
      return reply(m);
    }
    // When nobody takes the stop command, pausing is the nearest thing on offer; pause also sends
    // the reply.
    return pause(m, userdata, nullptr);
  }
  static int next(sd_bus_message* m, void* userdata, sd_bus_error*) {
    self(userdata).commands().nextTrackCommand().fire();
    return reply(m);
  }
  static int previous(sd_bus_message* m, void* userdata, sd_bus_error*) {
    self(userdata).commands().previousTrackCommand().fire();
    return reply(m);
  }
  // Moves by an offset in microseconds, which may be negative. At 12 s, an offset of -20000000
  // gives -8 s, which is raised to 0.
  static int seek(sd_bus_message* m, void* userdata, sd_bus_error*) {
    std::int64_t offset = 0;
    if (const int r = sd_bus_message_read(m, "x", &offset); r < 0) return r;
    Impl& impl = self(userdata);
    // With no item there is nothing to seek in; the client still gets an ordinary reply.
    if (!impl.shown.present) return reply(m);
    double target = impl.position() + static_cast<double>(offset) / 1e6;
    if (target < 0) target = 0;
    auto& c = impl.commands();
    // Seeking past the end goes to the next item, as the interface asks.
    if (impl.shown.lengthUs > 0 && microseconds(target) > impl.shown.lengthUs) {
      c.nextTrackCommand().fire();
    } else {
      c.changePlaybackPositionCommand().fire(target);
    }
    return reply(m);
  }
  static int setPosition(sd_bus_message* m, void* userdata, sd_bus_error*) {
    const char* track = nullptr;
    std::int64_t position = 0;
    if (const int r = sd_bus_message_read(m, "ox", &track, &position); r < 0) return r;
    Impl& impl = self(userdata);
    // A position for another item, before the start or past the end is ignored.
    const bool forThisItem = impl.shown.present && track != nullptr && impl.shown.trackId == track;
    // With an unknown length (0) there is no end to compare with, so any position from 0 up is
    // accepted.
    if (forThisItem && position >= 0 && (impl.shown.lengthUs <= 0 || position <= impl.shown.lengthUs)) {
      // The bus counts in microseconds and the command in seconds: 90000000 becomes 90.0.
      impl.commands().changePlaybackPositionCommand().fire(static_cast<double>(position) / 1e6);
    }
    return reply(m);
  }
  static int openUri(sd_bus_message* m, void*, sd_bus_error* error) {
    // Returns a negative code along with the filled error, from which sd-bus builds the error
    // reply; no reply is sent here.
    return sd_bus_error_set(error, SD_BUS_ERROR_NOT_SUPPORTED, "Opening URIs is not supported");
  }

  // ------------------------------------------------------------------ the bus name

  // The reply to RequestName: a name is ours only as its primary owner (1) or when it already
  // was (4). Asked without queueing, a name another player holds comes back as "exists" (3);
  // the per-process name, which no other process asks for, is taken instead.
  static int nameReply(sd_bus_message* m, void* userdata, sd_bus_error*) {
    Impl& self = *static_cast<Impl*>(userdata);
    std::uint32_t answer = 0;
    // An error reply carries no number, so it is ruled out before the read. Both an error and any
    // other answer lead on to the fallback.
    if (!sd_bus_message_is_method_error(m, nullptr) && sd_bus_message_read(m, "u", &answer) >= 0 &&
        (answer == kNamePrimaryOwner || answer == kNameAlreadyOwner)) {
      self.owns = true;
      return 0;
    }
    const std::string fallback = perProcessBusName();
    // The per-process name was already the one asked for, so there is nothing further to try and
    // the chain of requests ends.
    if (self.name == fallback) {
      logOnce(LogLevel::Warning, kMediaControlsLogDomain,
              "the session bus refused the media player name " + self.name + "; desktop media controls are off");
      return 0;
    }
    logOnce(LogLevel::Warning, kMediaControlsLogDomain,
            "the media player name " + self.name + " is held by another player; taking " + fallback);
    // Set before the second request, so that a refusal of that one meets the test above and is not
    // followed by a third.
    self.name = fallback;
    if (sd_bus_request_name_async(self.bus, &self.fallbackNameSlot, fallback.c_str(), 0, nameReply, &self) < 0) {
      logOnce(LogLevel::Warning, kMediaControlsLogDomain, "cannot ask for the media player name " + fallback);
    }
    return 0;
  }
};

namespace {

// Properties with this flag are sent with their new value in PropertiesChanged; those with kConst
// promise to stay the same for as long as the object exists.
constexpr std::uint64_t kChange = SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE;
constexpr std::uint64_t kConst = SD_BUS_VTABLE_PROPERTY_CONST;
using Impl = MediaControlsBus::Impl;

// The offset 0 in each property hands the getter the Impl address unchanged. sd-bus keeps a
// pointer to the table, so it must be static. The unprivileged flag lets ordinary clients call the
// methods.
const sd_bus_vtable kRootVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Raise", "", "", Impl::nothing, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Quit", "", "", Impl::nothing, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_PROPERTY("CanQuit", "b", Impl::getFalse, 0, kConst),
    SD_BUS_PROPERTY("CanRaise", "b", Impl::getFalse, 0, kConst),
    SD_BUS_PROPERTY("HasTrackList", "b", Impl::getFalse, 0, kConst),
    SD_BUS_PROPERTY("Identity", "s", Impl::getIdentity, 0, kConst),
    SD_BUS_PROPERTY("SupportedUriSchemes", "as", Impl::getNoStrings, 0, kConst),
    SD_BUS_PROPERTY("SupportedMimeTypes", "as", Impl::getNoStrings, 0, kConst),
    SD_BUS_VTABLE_END,
};

// The names refresh puts in its list of changes must match properties here that carry kChange.
// Position has no flag because it moves constantly. Rate and Volume are declared without a setter,
// so clients can only read them.
const sd_bus_vtable kPlayerVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Next", "", "", Impl::next, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Previous", "", "", Impl::previous, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Pause", "", "", Impl::pause, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("PlayPause", "", "", Impl::playPause, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Stop", "", "", Impl::stop, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Play", "", "", Impl::play, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Seek", "x", "", Impl::seek, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("SetPosition", "ox", "", Impl::setPosition, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("OpenUri", "s", "", Impl::openUri, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_SIGNAL("Seeked", "x", 0),
    SD_BUS_PROPERTY("PlaybackStatus", "s", Impl::getStatus, 0, kChange),
    SD_BUS_PROPERTY("Rate", "d", Impl::getRate, 0, kChange),
    SD_BUS_PROPERTY("Metadata", "a{sv}", Impl::getMetadata, 0, kChange),
    SD_BUS_PROPERTY("Volume", "d", Impl::getOne, 0, kConst),
    SD_BUS_PROPERTY("Position", "x", Impl::getPosition, 0, 0),
    SD_BUS_PROPERTY("MinimumRate", "d", Impl::getOne, 0, kConst),
    SD_BUS_PROPERTY("MaximumRate", "d", Impl::getOne, 0, kConst),
    SD_BUS_PROPERTY("CanGoNext", "b", Impl::getFlag, 0, kChange),
    SD_BUS_PROPERTY("CanGoPrevious", "b", Impl::getFlag, 0, kChange),
    SD_BUS_PROPERTY("CanPlay", "b", Impl::getFlag, 0, kChange),
    SD_BUS_PROPERTY("CanPause", "b", Impl::getFlag, 0, kChange),
    SD_BUS_PROPERTY("CanSeek", "b", Impl::getFlag, 0, kChange),
    SD_BUS_PROPERTY("CanControl", "b", Impl::getFlag, 0, kConst),
    SD_BUS_VTABLE_END,
};

}  // namespace

// Sets the controls up and stores them as a service of the World only when the steps up to the
// watch have succeeded. On an early return the local Impl dies and releases whatever was acquired,
// so a later call can try again.
void MediaControlsBus::start(World& world) {
  // A World has at most one of these, so a second start does nothing.
  if (world.find<MediaControlsBus>()) return;
  auto& settings = world.service<Configuration>();
  // MELVO_MPRIS=0 turns the controls off; MELVO_MPRIS_BUS_NAME names them.
  if (!settings.boolean(settings::mpris)) {
    logOnce(LogLevel::Info, kMediaControlsLogDomain, "desktop media controls turned off by the mpris setting");
    return;
  }
  std::string name = settings.string(settings::mprisBusName);
  // Starting with the per-process name leaves no fallback: if that is refused, nameReply gives up.
  if (name.empty()) name = perProcessBusName();

  auto impl = std::make_shared<Impl>(world);
  sd_bus* bus = nullptr;
  if (const int r = sd_bus_open_user(&bus); r < 0) {
    logOnce(LogLevel::Info, kMediaControlsLogDomain, "no session bus; desktop media controls are off");
    return;
  }
  // From here the Impl owns the connection, so the returns below close it through its destructor.
  impl->bus = bus;
  impl->name = name;
  if (sd_bus_add_object_vtable(bus, &impl->rootSlot, kObjectPath, kRootInterface, kRootVtable, impl.get()) < 0 ||
      sd_bus_add_object_vtable(bus, &impl->playerSlot, kObjectPath, kPlayerInterface, kPlayerVtable, impl.get()) < 0) {
    logOnce(LogLevel::Warning, kMediaControlsLogDomain, "cannot publish the media player object; desktop media controls are off");
    return;
  }
  // The name is asked for without waiting: the reply arrives through the loop like any message.
  if (sd_bus_request_name_async(bus, &impl->nameSlot, name.c_str(), 0, Impl::nameReply, impl.get()) < 0) {
    logOnce(LogLevel::Warning, kMediaControlsLogDomain, "invalid media player bus name " + name);
    return;
  }
  // The watch is stored inside the Impl, so a strong reference in its callback would form a cycle
  // and keep both alive for good.
  const std::weak_ptr<Impl> weak = impl;
  impl->watch = DescriptorWatch::watch(world, sd_bus_get_fd(bus), DescriptorWatch::Readable, [weak] {
    if (auto self = weak.lock()) self->pump();
  });
  if (!impl->watch) {
    logOnce(LogLevel::Warning, kMediaControlsLogDomain, "cannot watch the session bus; desktop media controls are off");
    return;
  }
  // Every write of the info is looked at once on the main loop; writes in one turn share a look.
  world.service<NowPlayingInfoCenter>().setWriteListener([weak] {
    auto self = weak.lock();
    if (!self) return;
    if (self->refreshQueued.exchange(true)) return;
    // The Impl may be gone by the time the loop runs this, so the weak pointer is passed on and
    // locked again there.
    self->world.mainLoop().post([weak] {
      if (auto again = weak.lock()) again->refresh();
    });
  });
  // Picks up info that was written before the listener was set; otherwise it would not appear
  // until the next write.
  impl->refresh();
  impl->updateEvents();
  // Once start returns, the service holds the lasting strong reference to the Impl, so the
  // connection lives as long as the service does.
  platform::setService<MediaControlsBus>(world, std::shared_ptr<MediaControlsBus>(new MediaControlsBus(impl)));
}

// Letting go of the Impl closes the connection and removes the artwork file. A refresh still
// queued then finds its weak pointer expired.
MediaControlsBus::~MediaControlsBus() = default;

// The name last asked for, which can change to the per-process one after start; it does not show
// that the bus granted it.
const std::string& MediaControlsBus::busName() const { return impl_->name; }

// False until the bus's reply has been served on the loop, and false again after the connection is
// lost.
bool MediaControlsBus::ownsName() const { return impl_->owns; }

}  // namespace melvo::platform

/*
 * Ties the streamer to the system's audio session, remote commands and now-playing display. The
 * transport commands pass through one gate that restores the playback category and turns them away
 * while an ad or another player has the sound, then act on the play queue or the streamer. Session
 * notifications pause the players and resume them from the states remembered when the interruption
 * began. A song's details are written at once with the best artwork at hand, and a generation
 * number decides whether a download that ends later may still replace it.
 */
#include "playback/streamer_audio_session.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <functional>

#include "analytics/screen_names.h"
#include "analytics/tracking_dict.h"
#include "content/display_context.h"
#include "content/media_util.h"
#include "content/module_sections.h"
#include "content/song_util.h"
#include "foundation/html_entities.h"
#include "foundation/value_guards.h"
#include "foundation_ui/current_vc.h"
#include "foundation_ui/image_urls.h"
#include "platform/av/audio_session.h"
#include "platform/av/now_playing_info_center.h"
#include "platform/device/device_info.h"
#include "platform/graphics/image_codec.h"
#include "platform/graphics/image_registry.h"
#include "platform/runtime/log.h"
#include "platform/runtime/world.h"
#include "platform/storage/sandbox.h"
#include "platform/ui/application.h"
#include "platform/ui/image_loader.h"
#include "platform/ui/image_view.h"
#include "playback/melvo_streamer.h"
#include "playback/player_logic.h"

namespace melvo {
namespace {

constexpr std::string_view kSessionDomain = "playback.audiosession";
using Status = platform::RemoteCommandHandlerStatus;

// Waiting counts as well, so a player interrupted before its sound began is paused and resumed
// like one that was playing.
bool isPlayingOrWaiting(unsigned state) { return state == StreamerStatePlaying || state == StreamerStateWaiting; }

bool appEnteredForegroundOnce() {
  // Without an app delegate the answer is false, the same as for an app that was never in the
  // foreground.
  auto* app = Util_n::appDel();
  return app != nullptr && app->didAppEnteredForegroundAtleastOnce();
}

bool isHeadsetPort(const std::string& type) {
  return type == platform::kAudioSessionPortHeadphones || type == platform::kAudioSessionPortBluetoothLE ||
         type == platform::kAudioSessionPortBluetoothHFP || type == platform::kAudioSessionPortBluetoothA2DP;
}

// The artwork saved with a downloaded song, when its file is there and decodes: shown as it is,
// offline too, and nothing is fetched for it.
platform::ImagePtr localArtworkOf(const Value& song) {
  const std::string name = SongUtil::getLocalImagePathForSong(song);
  // Both an empty name and the text "none" mean that no artwork was saved with the song.
  if (name.empty() || name == "none") return nullptr;
  const auto path = platform::Sandbox::fileIn(
      platform::Sandbox::current().root().string() + MelvoStreamer::kImageCacheFolder, name);
  // The error code keeps a file that cannot be examined from throwing. Every failure here ends as
  // a null image, on which writeDetails goes on to the cached and remote artwork.
  std::error_code missing;
  if (!path || !std::filesystem::is_regular_file(*path, missing)) return nullptr;
  return platform::ImageCodec::decodeFile(path->string()).image;
}

platform::ImagePtr defaultArtwork() { return platform::ImageRegistry::shared().image(StreamerAudioSession::kDefaultArtworkImage); }

// The dictionary both writers put on a new item (the artwork is set apart). It names the load it
// belongs to, so the desktop's controls show a song played again as a new track.
platform::NowPlayingInfo infoFor(const Value& song) {
  platform::NowPlayingInfo info;
  info.properties[platform::kNowPlayingInfoPropertyPlayIdentifier] =
      std::to_string(MelvoStreamer::getInstance().loadCount());
  info.properties[platform::kMediaItemPropertyArtist] = Util::convertHTMLEntities(Value(MediaUtil::getSingersForMedia(song)));
  info.properties[platform::kMediaItemPropertyTitle] = Util::convertHTMLEntities(Value(MediaUtil::getNameForMedia(song)));
  info.properties[platform::kMediaItemPropertyAlbumTitle] = Util::convertHTMLEntities(Value(MediaUtil::getAlbumForMedia(song)));
  info.properties[platform::kMediaItemPropertyPlaybackDuration] =
      Util::convertHTMLEntities(Value(MediaUtil::getDurationForMedia(song)));
  // Starting values only: writeRateAndElapsed later overwrites both in place and leaves the rest
  // of the dictionary alone.
  info.properties[platform::kNowPlayingInfoPropertyElapsedPlaybackTime] = 0.0;
  info.properties[platform::kNowPlayingInfoPropertyPlaybackRate] = 1.0;
  return info;
}

std::shared_ptr<const platform::MediaItemArtwork> artworkOf(platform::ImagePtr image) {
  const double side = StreamerAudioSession::kArtworkSide;
  // The closure holds its own image pointer and gives the same image whatever size is asked for;
  // the side above is only the size announced.
  return std::make_shared<platform::MediaItemArtwork>(platform::Size{side, side},
                                                      [image](platform::Size) { return image; });
}

}  // namespace

StreamerAudioSession::StreamerAudioSession(platform::World& world)
    : world_(world), commands_(world.service<platform::RemoteCommandCenter>()) {
  listenersOn();
  addAppStateObservers();
}

StreamerAudioSession::~StreamerAudioSession() {
  // The observers and command targets call into this object, so they are given up before its
  // members are destroyed.
  listenersOff();
  removeAppStateObservers();
}

StreamerAudioSession& StreamerAudioSession::shared() { return platform::World::current().service<StreamerAudioSession>(); }

void StreamerAudioSession::setupAudioSession() {
  auto& session = platform::AudioSession::sharedInstance();
  // The category comes before the activation, so the session goes active already set for playback.
  session.setCategory(platform::kAudioSessionCategoryPlayback);
  session.setActive(true);
  session.setPreferredIOBufferDuration(kPreferredIOBufferDuration);
}

// May be called again while already listening: the flag keeps a second pair of observers from
// handling each interruption twice, while the remote command targets are rebuilt on every call.
void StreamerAudioSession::listenersOn() {
  if (!listening_) {
    auto& center = world_.notifications();
    const void* session = &platform::AudioSession::sharedInstance();
    sessionObservers_.push_back(center.addObserver(platform::kAudioSessionInterruptionNotification, session,
                                                   [this](const platform::Notification& n) { handleInterruption(n); }));
    sessionObservers_.push_back(center.addObserver(platform::kAudioSessionRouteChangeNotification, session,
                                                   [this](const platform::Notification& n) { routeChanged(n); }));
    listening_ = true;
  }
  interruptionType = 0;
  setupRemoteControlEvents();
}

void StreamerAudioSession::listenersOff() {
  sessionObservers_.clear();
  // Without this reset the next listenersOn would skip the observers just dropped.
  listening_ = false;
  interruptionType = 0;
  unsubscribeFromRemoteControlEvents();
}

// Kept apart from the session observers, so listenersOff does not stop the handling of the app
// going to the background.
void StreamerAudioSession::addAppStateObservers() {
  auto& center = world_.notifications();
  appStateObservers_.push_back(center.addObserver(platform::kApplicationWillResignActiveNotification, nullptr,
                                                  [this](const platform::Notification&) { enterBackgroundState(); }));
  appStateObservers_.push_back(center.addObserver(platform::kApplicationDidBecomeActiveNotification, nullptr,
                                                  [this](const platform::Notification&) { enterForegroundState(); }));
}

void StreamerAudioSession::removeAppStateObservers() { appStateObservers_.clear(); }

// ---------------------------------------------------------------- remote commands

std::vector<platform::RemoteCommand*> StreamerAudioSession::transportCommands() {
  // The commands that are switched on and off together. Stop is not among them: it gets a target,
  // but its enabled state is not touched in this code. The position command is handled apart,
  // since it depends on the system version.
  auto& c = commands_;
  return {&c.playCommand(), &c.pauseCommand(), &c.togglePlayPauseCommand(), &c.previousTrackCommand(),
          &c.nextTrackCommand()};
}

void StreamerAudioSession::attach(platform::RemoteCommand& command,
                                  Status (StreamerAudioSession::*handler)(const platform::RemoteCommandEvent&)) {
  // The id is stored with its command because removing a target needs both. The target calls a
  // method of this object and so must be removed before the object goes.
  targets_.push_back({&command, command.addTarget([this, handler](const platform::RemoteCommandEvent& e) {
                        return (this->*handler)(e);
                      })});
}

static bool positionCommandOffered() {
  // The comparison is strict: a system at exactly this version is not offered the position
  // command.
  return platform::World::current().service<platform::DeviceInfo>().foundationVersionNumber() >
         StreamerAudioSession::kPositionCommandFoundationVersion;
}

void StreamerAudioSession::setupRemoteControlEvents() {
  // Targets of an earlier subscription (and the do-nothing ones) go first: one handler each.
  for (const auto& target : targets_) target.command->removeTarget(target.id);
  targets_.clear();
  auto& c = commands_;
  for (auto* command : transportCommands()) command->setEnabled(true);
  attach(c.playCommand(), &StreamerAudioSession::playCommand);
  attach(c.pauseCommand(), &StreamerAudioSession::pauseCommand);
  attach(c.stopCommand(), &StreamerAudioSession::stopCommand);
  attach(c.togglePlayPauseCommand(), &StreamerAudioSession::playPauseCommand);
  attach(c.previousTrackCommand(), &StreamerAudioSession::previousCommand);
  attach(c.nextTrackCommand(), &StreamerAudioSession::nextCommand);
  if (positionCommandOffered()) {
    c.changePlaybackPositionCommand().setEnabled(true);
    attach(c.changePlaybackPositionCommand(), &StreamerAudioSession::changedThumbSliderOnLockScreen);
  }
}

// Changes the enabled flags only. After unsubscribeFromRemoteControlEvents the commands would be
// enabled but still answered by the do-nothing targets, until setupRemoteControlEvents attaches
// the real ones.
void StreamerAudioSession::enabledRemoteControlEvents() {
  for (auto* command : transportCommands()) {
    if (!command->isEnabled()) command->setEnabled(true);
  }
  auto& position = commands_.changePlaybackPositionCommand();
  if (positionCommandOffered() && !position.isEnabled()) position.setEnabled(true);
}

// The targets stay attached, so enabledRemoteControlEvents is enough to bring the commands back.
// Switching off needs no version test.
void StreamerAudioSession::disabledRemoteControlEvents() {
  for (auto* command : transportCommands()) command->setEnabled(false);
  commands_.changePlaybackPositionCommand().setEnabled(false);
}

void StreamerAudioSession::unsubscribeFromRemoteControlEvents() {
  for (const auto& target : targets_) target.command->removeTarget(target.id);
  targets_.clear();
  auto& c = commands_;
  for (auto* command : transportCommands()) command->setEnabled(false);
  // The do-nothing targets go into the same list as the real ones, so the next
  // setupRemoteControlEvents removes them before it attaches its own.
  for (auto* command : {&c.playCommand(), &c.pauseCommand(), &c.stopCommand(), &c.togglePlayPauseCommand(),
                        &c.previousTrackCommand(), &c.nextTrackCommand()}) {
    // Not bound to this object: the command centre may outlive it.
    targets_.push_back({command, command->addTarget([](const platform::RemoteCommandEvent&) {
                          return platform::RemoteCommandHandlerStatusNoSuchContent;
                        })});
  }
}

void StreamerAudioSession::ensurePlaybackCategory() {
  // The full setup runs only when the category was changed elsewhere, so a command does not
  // activate the session again each time.
  if (platform::AudioSession::sharedInstance().category() != platform::kAudioSessionCategoryPlayback) {
    setupAudioSession();
  }
}

// While an ad, a preview or a replay plays, the main queue is not what the listener hears, so a
// transport command must not move it.
bool StreamerAudioSession::refused() const {
  const MelvoStreamer& s = MelvoStreamer::getInstance();
  return s.audioAdPlaying || s.videoAdPlaying || vekTunePreviewPlaying || replayPlayerPlaying;
}

Status StreamerAudioSession::perform(const char* name, const char* type, const std::function<void()>& action) {
  // Comes before the refusal test, so the category is restored even when the command is turned
  // away.
  ensurePlaybackCategory();
  if (refused()) return platform::RemoteCommandHandlerStatusNoActionableNowPlayingItem;
  // The tracking answers false: the command always goes on to act.
  logLockScreenEvent(name, type);
  // Runs after the tracking, which reads the now-playing song: a next command run first would have
  // the event name the following song instead of the one on which the button was pressed.
  action();
  return platform::RemoteCommandHandlerStatusSuccess;
}

Status StreamerAudioSession::playCommand(const platform::RemoteCommandEvent&) {
  return perform("play_button", "play", [] { PlayerLogic::singleton().resume(); });
}

Status StreamerAudioSession::pauseCommand(const platform::RemoteCommandEvent&) {
  // Remembered before the refusal test: an interruption ending later does not resume.
  previousPlayerItemState = StreamerStatePaused;
  return perform("pause_button", "pause", [] { PlayerLogic::singleton().pause(); });
}

Status StreamerAudioSession::stopCommand(const platform::RemoteCommandEvent&) {
  // Stop acts as a pause and is tracked as one. Before the app's first time in the foreground it
  // is turned away, with the category still restored.
  if (!appEnteredForegroundOnce()) {
    ensurePlaybackCategory();
    return platform::RemoteCommandHandlerStatusNoActionableNowPlayingItem;
  }
  return perform("pause_button", "pause", [] { PlayerLogic::singleton().pause(); });
}

Status StreamerAudioSession::playPauseCommand(const platform::RemoteCommandEvent&) {
  return perform("toggle_button", "toggle", [] { PlayerLogic::singleton().togglePlayPause(); });
}

Status StreamerAudioSession::nextCommand(const platform::RemoteCommandEvent&) {
  return perform("next_button", "next", [] { PlayerLogic::singleton().playNext(); });
}

Status StreamerAudioSession::previousCommand(const platform::RemoteCommandEvent&) {
  return perform("prev_button", "prev", [] {
    MelvoStreamer& streamer = MelvoStreamer::getInstance();
    PlayerLogic& queue = PlayerLogic::singleton();
    // Past the threshold, or with no earlier track to go to, the song starts over. Exactly at the
    // threshold, with an earlier track, the queue steps back.
    if (streamer.getStreamingProgress() > kRestartThresholdSeconds || !queue.hasPreviousTrack()) {
      streamer.setPlayerSeeked(true);
      streamer.seekToTime(0);
    } else {
      queue.playPrevious();
    }
  });
}

Status StreamerAudioSession::changedThumbSliderOnLockScreen(const platform::RemoteCommandEvent& event) {
  ensurePlaybackCategory();
  MelvoStreamer& streamer = MelvoStreamer::getInstance();
  streamer.setPlayerSeeked(true);
  streamer.seekToTime(static_cast<float>(event.positionTime));
  // Comes after the seek, because it reads the elapsed time back from the streamer.
  handleRemoteCommandCenterState(true);
  return platform::RemoteCommandHandlerStatusSuccess;
}

Status StreamerAudioSession::doNothing(const platform::RemoteCommandEvent&) {
  return platform::RemoteCommandHandlerStatusNoSuchContent;
}

bool StreamerAudioSession::logLockScreenEvent(const std::string& name, const std::string& type) {
  const Value& nowPlaying = PlayerLogic::singleton().getNowPlaying();
  // With nothing playing there is no song id to report, so no event is sent.
  if (!Util::isNonEmptyDictionary(nowPlaying)) return false;
  const Value dict = {{tracking_keys::kEntityType, type}, {tracking_keys::kEntityId, name}, {tracking_keys::kEntityName, name}};
  const auto screen = Util_n::currentTrackedScreen();
  Value tracked = Util_n::appendBottomSourceToDict(&dict, nullptr, nullptr, screen.get());
  Value& bottom = tracked[tracking_keys::kBotSrc];
  // The two keys below are set inside this entry, so anything that is not an object is replaced
  // first.
  if (!bottom.is_object()) bottom = Value::object();
  bottom[tracking_keys::kScreenName] = kLockScreenScreenName;
  bottom[tracking_keys::kExtraInfo] = {{kSongIdKey, MediaUtil_n::idFor(nowPlaying)}};
  Util_n::trackPageView(kLockScreenClickEvent, tracked);
  return false;
}

// ---------------------------------------------------------------- now-playing info

void StreamerAudioSession::writeRateAndElapsed(const Value& rate, double elapsed) {
  auto& center = platform::NowPlayingInfoCenter::defaultCenter();
  auto info = center.nowPlayingInfo();
  // No info (nothing loaded, the queue cleared): there is nothing to show as playing or paused,
  // and a command that plays nothing must not make up an item without a title.
  if (!info) return;
  // Only these two properties of the current info change before it is put back, so title, duration
  // and artwork survive a pause or a seek.
  info->properties[platform::kNowPlayingInfoPropertyPlaybackRate] = rate;
  info->properties[platform::kNowPlayingInfoPropertyElapsedPlaybackTime] = elapsed;
  center.setNowPlayingInfo(std::move(info));
  // A rate of 1 shows as playing; 0, a negative rate or a value that is no number shows as paused.
  const bool moving = rate.is_number() && rate.get<double>() > 0;
  center.setPlaybackState(moving ? platform::NowPlayingPlaybackState::Playing : platform::NowPlayingPlaybackState::Paused);
}

void StreamerAudioSession::writeStopped() {
  auto& center = platform::NowPlayingInfoCenter::defaultCenter();
  if (center.nowPlayingInfo()) center.setPlaybackState(platform::NowPlayingPlaybackState::Stopped);
}

void StreamerAudioSession::handleRemoteCommandCenterState(bool playing) {
  writeRateAndElapsed(playing ? 1 : 0, MelvoStreamer::getInstance().getStreamingProgress());
}

// Always allows the download. Its view is held in a list until the load ends, so loads for several
// songs can be under way together.
void StreamerAudioSession::setMPDetails(const Value& song) {
  writeDetails(song, MediaUtil_n::imageURLFor(song), true, false);
}

// Downloads only when withArt is set, and holds its view in a single member, which the next
// download started this way replaces.
void StreamerAudioSession::setMPDetailsWithArt(const Value& song, bool withArt) {
  writeDetails(song, MediaUtil::getImageForMedia(song), withArt, true);
}

void StreamerAudioSession::writeDetails(const Value& song, const std::string& imageUrl, bool download, bool keepView) {
  // A new item is on its way to play (shown paused until its time really runs).
  platform::NowPlayingInfoCenter::defaultCenter().setPlaybackState(platform::NowPlayingPlaybackState::Playing);
  // Artwork saved with the song wins over every other source and ends the work here.
  if (platform::ImagePtr local = localArtworkOf(song)) {
    platform::NowPlayingInfo info = infoFor(song);
    info.artwork = artworkOf(local);
    platform::NowPlayingInfoCenter::defaultCenter().setNowPlayingInfo(info);
    ++infoGeneration_;  // a download still on its way for an earlier item lands nowhere
    return;
  }
  const std::string large = Util::getImageSize(kLargeArtworkPixels, std::string_view(imageUrl));
  auto& loader = platform::ImageLoader::shared();
  platform::ImagePtr largeImage = large.empty() ? nullptr : loader.memoryCachedImage(large);
  platform::ImagePtr smallImage = imageUrl.empty() ? nullptr : loader.memoryCachedImage(imageUrl);
  platform::NowPlayingInfo info = infoFor(song);
  // The large artwork is preferred, then the small one, then the default, each taken without
  // waiting. With only the small one cached it is shown now, and the large one is still fetched
  // below.
  info.artwork = artworkOf(largeImage ? largeImage : smallImage ? smallImage : defaultArtwork());
  platform::NowPlayingInfoCenter::defaultCenter().setNowPlayingInfo(info);
  // Each write takes the next number and its download remembers it. If one song gets 5 and the
  // following one 6, the first song's artwork arrives with 5, finds 6 and is dropped.
  const std::uint64_t generation = ++infoGeneration_;
  if (largeImage || !download || large.empty()) return;

  auto view = platform::ImageView::create(platform::Rect{0, 0, kArtworkSide, kArtworkSide});
  // The completion below holds the view only weakly, so one of these members has to own it while
  // the load runs.
  if (keepView) {
    appArtworkView_ = view;
  } else {
    streamerArtworkViews_.push_back(view);
  }
  // A strong pointer in the completion could keep the view alive through its own load.
  const std::weak_ptr<platform::ImageView> weakView = view;
  loader.setImage(view, large, defaultArtwork(),
                  [this, generation, weakView](const platform::ImageLoadResult& result) {
                    // Done before the tests below, so a load that failed or came too late gives up
                    // its view too. For a view held in appArtworkView_ nothing matches and the
                    // list stays as it is.
                    std::erase_if(streamerArtworkViews_, [&](const auto& v) { return v == weakView.lock(); });
                    if (!result.image) return;
                    // A late artwork of an earlier item never lands on the info of a later one.
                    if (generation != infoGeneration_) return;
                    auto& center = platform::NowPlayingInfoCenter::defaultCenter();
                    auto current = center.nowPlayingInfo();
                    // Needs its own test: clearNowPlayingInfo removes the info without raising the
                    // generation, so a matching number does not prove that an item is still shown.
                    if (!current) return;
                    // Set on the info as it stands now, not on the one written at the start, so a
                    // rate or elapsed time written during the download is kept.
                    current->artwork = artworkOf(result.image);
                    center.setNowPlayingInfo(std::move(current));
                  });
}

// ---------------------------------------------------------------- session notifications

void StreamerAudioSession::routeChanged(const platform::Notification& notification) {
  const int reason = static_cast<int>(Util_n::intFrom(Util::get(notification.userInfo, platform::kAudioSessionRouteChangeReasonKey)));
  if (reason != platform::AudioSessionRouteChangeReasonOldDeviceUnavailable) return;
  setupAudioSession();
  // The previous route is read because the device that went away is no longer part of the current
  // one.
  const auto previous = platform::AudioSessionRouteDescription::fromValue(
      Util::get(notification.userInfo, platform::kAudioSessionRouteChangePreviousRouteKey));
  const bool headsetLost = std::any_of(previous.outputs.begin(), previous.outputs.end(),
                                       [](const auto& port) { return isHeadsetPort(port.portType); });
  if (!headsetLost) return;
  MelvoStreamer& streamer = MelvoStreamer::getInstance();
  if (streamer.adPlays()) return;
  // Losing the headset pauses the song so that it does not go on aloud from the speaker.
  if (streamer.isPlaying() || streamer.isWaiting()) streamer.setPause();
}

// Works as a pair of calls: the beginning stores the state of the player that was active, and the
// end resumes only what was playing or waiting then. An ad and the song have separate states.
void StreamerAudioSession::handleInterruption(const platform::Notification& notification) {
  if (!appEnteredForegroundOnce()) return;
  const auto type = Util_n::intFrom(Util::get(notification.userInfo, platform::kAudioSessionInterruptionTypeKey));
  MelvoStreamer& streamer = MelvoStreamer::getInstance();
  if (type == platform::AudioSessionInterruptionBegan) {
    if (streamer.adPlays()) {
      previousAdsPlayerState = streamer.adsplayerItemState();
      if (isPlayingOrWaiting(previousAdsPlayerState)) streamer.adsPlayer()->pause();
      return;
    }
    if (!streamer.mainPlayer()) return;
    // Read before the pause below, which would otherwise leave a paused state to remember and
    // nothing to resume.
    previousPlayerItemState = streamer.playerItemState();
    if (isPlayingOrWaiting(previousPlayerItemState)) {
      handleRemoteCommandCenterState(false);
      streamer.pausePlayer();
      if (auto delegate = streamer.delegate()) delegate->handleStreamerPause();
    }
    return;
  }
  // Any other type is ignored and leaves the remembered states for the real end.
  if (type != platform::AudioSessionInterruptionEnded) return;
  if (streamer.adPlays()) {
    if (isPlayingOrWaiting(previousAdsPlayerState)) streamer.adsPlayer()->play();
  } else if (streamer.mainPlayer() && isPlayingOrWaiting(previousPlayerItemState)) {
    handleRemoteCommandCenterState(true);
    streamer.playPlayer();
    if (auto delegate = streamer.delegate()) delegate->handleStreamerPlay();
  }
  // One end uses up both states, whether or not anything resumed.
  previousPlayerItemState = 0;
  previousAdsPlayerState = 0;
}

// Runs when the app is about to become inactive. A main player with video gives up its video layer
// and is not paused here, so its sound can go on; without such a video, a looping one that is
// running is paused.
void StreamerAudioSession::enterBackgroundState() {
  MelvoStreamer& streamer = MelvoStreamer::getInstance();
  if (streamer.hasVideo && streamer.mainPlayer()) {
    streamer.playerViewStatus(false);
    streamer.updateVideoViewTime();
    streamer.mainPlayer()->deAttachVideoLayer();
    return;
  }
  const auto& looping = streamer.loopingPlayer();
  // A rate of 0 means the loop already stands still, so it is left alone.
  if (display_context::isVideoEnabled() && streamer.hasLoopingVideo && looping && looping->rate() != 0) {
    looping->pause();
  }
}

}  // namespace melvo

namespace melvo {

// ---------------------------------------------------------------- the streamer's calls

void MelvoStreamer::setupAudioSession() { StreamerAudioSession::shared().setupAudioSession(); }

void MelvoStreamer::enabledRemoteControlEvents() { StreamerAudioSession::shared().enabledRemoteControlEvents(); }

void MelvoStreamer::handleRemoteCommandCenterState(bool enabled) {
  StreamerAudioSession::shared().handleRemoteCommandCenterState(enabled);
}

void MelvoStreamer::writeNowPlayingInfo(const Value& song) { StreamerAudioSession::shared().setMPDetails(song); }

void MelvoStreamer::writeCachedNowPlayingInfo(const Value& song) {
  // Passing true lets a large artwork that is not cached be downloaded here as well.
  StreamerAudioSession::shared().setMPDetailsWithArt(song, true);
}

// Once the info is gone, writeRateAndElapsed and writeStopped do nothing until a new song's
// details are written.
void MelvoStreamer::clearNowPlayingInfo() { platform::NowPlayingInfoCenter::defaultCenter().setNowPlayingInfo(std::nullopt); }

}  // namespace melvo

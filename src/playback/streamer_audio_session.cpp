// The streamer's side of the audio session, the remote commands and the now-playing info.
#include "playback/melvo_streamer.h"

namespace melvo {

void MelvoStreamer::setupAudioSession() {}

void MelvoStreamer::enabledRemoteControlEvents() {}

void MelvoStreamer::handleRemoteCommandCenterState(bool) {}

void MelvoStreamer::writeNowPlayingInfo(const Value&) {}

void MelvoStreamer::writeCachedNowPlayingInfo(const Value&) {}

void MelvoStreamer::clearNowPlayingInfo() {}

}  // namespace melvo

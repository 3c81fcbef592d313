/*
 * Plays one audio or video stream at a time on the platform's player, with an optional equalizer,
 * and reports progress and failure to a delegate. A load starts in fetchAssetsWithUrl or
 * playAssetsFor, passes through loadAsset and returns on the main queue to prepareToPlayAsset,
 * which observes the new item and puts it into the player. Observed changes meet in
 * observeValueForKeyPath, which keeps the buffering clocks and calls the delegate; failures are
 * torn down first and told afterwards. The equalizer tap runs on the decoding thread and reaches
 * the player only through a locked owner link, which must be cleared before the player goes.
 */
#include "playback/melvo_player.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <mutex>

#include "foundation_ui/current_vc.h"
#include "platform/av/audio_tap.h"
#include "platform/av/audio_unit.h"
#include "platform/device/device_info.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/log.h"
#include "platform/runtime/world.h"
#include "platform/ui/alert_controller.h"
#include "service/app_data.h"
#include "service/event_tracking_port.h"

namespace melvo {

namespace pf = platform;

namespace {

constexpr const char* kMelvoPlayerLogDomain = "playback.player";
constexpr const char* kDebugErrorFormat =
    "\n\nDEBUG:AVPLAYER --> PLAYBACK ERROR ->\nDescription = %s,\nFailure Reason = %s,\nDetail Description = %s\n\n";
constexpr const char* kDebugLineFormat = "DEBUG:AVPLAYER --> %s";
constexpr const char* kTrackingFormat = "MelvoPlayer:PLAYBACK ERROR;Description:%s;Reason:%s;Description:%s;";

// Puts the next value in place of each %s and copies everything else. Too few values leave nothing
// in the place, and surplus ones are dropped: "a %s, b %s" with just "x" gives "a x, b ". Values
// are not searched for %s themselves, so an error text may contain one.
std::string format(const char* pattern, std::initializer_list<std::string> values) {
  std::string out;
  auto it = values.begin();
  for (const char* p = pattern; *p; ++p) {
    if (p[0] == '%' && p[1] == 's') {
      if (it != values.end()) out += *it++;
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

// Reads the leading number only, so "17.4.1" gives 17.4. An unreadable version gives 0, which
// keeps the features below that need a minimum version switched off.
double platformVersion() {
  try {
    return std::stod(pf::World::current().service<pf::DeviceInfo>().systemVersion());
  } catch (const std::exception&) {
    pf::logDebug(kMelvoPlayerLogDomain, "system version is not a number");
    return 0;
  }
}

}  // namespace

// The owner reference the tap reads on the decoding thread; cleared (under the lock) by
// stopProcessing and when the player goes, so the tap never reaches a player that is gone.
struct MelvoPlayer::TapOwner {
  std::mutex mutex;
  MelvoPlayer* owner = nullptr;
};

namespace {

// One per tap: made by init, freed by finalize. The unit is made and disposed of on the
// decoding thread and reached from the main thread by setGain, hence the lock.
struct TapContext {
  bool supportedFormat = false;
  bool nonInterleaved = false;
  double sampleRate = std::numeric_limits<double>::quiet_NaN();
  std::mutex unitMutex;
  std::unique_ptr<pf::NBandEqualizerUnit> unit;
  // Frames rendered so far, used as the time stamp of the next render.
  double sampleCount = 0;
  // Shared, so the link and its mutex outlive the player for as long as the tap can still run.
  std::shared_ptr<MelvoPlayer::TapOwner> owner;
};

TapContext* contextOf(pf::AudioProcessingTap& tap) { return static_cast<TapContext*>(tap.storage()); }

void tapPrepare(pf::AudioProcessingTap& tap, long maxFrames, const pf::AudioStreamFormat& format) {
  TapContext* context = contextOf(tap);
  context->sampleRate = format.sampleRate;
  // tapProcess does no work on other formats: the sound must be linear PCM in floating point.
  context->supportedFormat = format.formatId == pf::kAudioFormatLinearPcm && (format.formatFlags & pf::kAudioFormatFlagIsFloat);
  context->nonInterleaved = format.formatFlags & pf::kAudioFormatFlagIsNonInterleaved;

  pf::AudioComponentDescription description{pf::kAudioUnitTypeEffect, pf::kAudioUnitSubTypeNBandEqualizer,
                                            pf::kAudioUnitManufacturerSystem, 0, 0};
  auto component = pf::AudioComponent::find(description);
  if (!component) return;
  // The unit is built in a local and moved into the context only when every step has worked. So
  // setGain and tapProcess find either a fully initialized unit or none, and the lock is held just
  // for the move.
  std::unique_ptr<pf::NBandEqualizerUnit> unit;
  if (component->newInstance(&unit) != pf::kAudioNoError || !unit) return;
  // `status` carries the first failure through the steps below and each later step is skipped. The
  // band count comes before the band parameters, and the frame limit before initialize.
  pf::AudioStatus status = unit->setStreamFormat(pf::AudioUnitScope::Input, 0, format);
  if (status == pf::kAudioNoError) status = unit->setStreamFormat(pf::AudioUnitScope::Output, 0, format);
  if (status == pf::kAudioNoError) status = unit->setNumberOfBands(MelvoPlayer::kEqualizerBands);
  // Each band's parameter id is the base id plus the band number, so band 3 has its frequency at
  // kNBandEqFrequency + 3. Bypass 0 switches the band on; its gain is left to setGain.
  for (std::uint32_t band = 0; band < MelvoPlayer::kEqualizerBands && status == pf::kAudioNoError; ++band) {
    unit->setParameter(pf::kNBandEqFrequency + band, pf::AudioUnitScope::Global, 0,
                       MelvoPlayer::kEqualizerFrequencies[band]);
    unit->setParameter(pf::kNBandEqBypassBand + band, pf::AudioUnitScope::Global, 0, 0);
    unit->setParameter(pf::kNBandEqFilterType + band, pf::AudioUnitScope::Global, 0, pf::kNBandEqFilterParametric);
    unit->setParameter(pf::kNBandEqBandwidth + band, pf::AudioUnitScope::Global, 0, 1.0f);
  }
  if (status != pf::kAudioNoError) return;  // the instance is disposed of; no unit for this item
  // The unit pulls its input from the tap while it renders. A raw pointer will do because the unit
  // lives in the tap's own storage and is gone by the time finalize has run.
  pf::AudioProcessingTap* tapPointer = &tap;
  status = unit->setRenderCallback(pf::AudioUnitScope::Input, 0,
                                   [tapPointer](const pf::AudioTimeStamp&, std::uint32_t, std::uint32_t frames,
                                                pf::AudioBufferList& buffers) {
                                     long got = 0;
                                     return tapPointer->getSourceAudio(frames, buffers, nullptr, &got);
                                   });
  if (status == pf::kAudioNoError) status = unit->setMaximumFramesPerSlice(static_cast<std::uint32_t>(maxFrames));
  if (status == pf::kAudioNoError) status = unit->initialize();
  if (status != pf::kAudioNoError) return;
  std::lock_guard lock(context->unitMutex);
  context->unit = std::move(unit);
}

void tapProcess(pf::AudioProcessingTap& tap, long frames, unsigned, pf::AudioBufferList& buffers, long* framesOut,
                unsigned* flagsOut) {
  TapContext* context = contextOf(tap);
  if (!context->supportedFormat || !context->owner) return;
  bool bypass = false;
  {
    // The lock covers both the null test and the call, so the player cannot finish going away
    // between them. It is let go before the unit's lock is taken; the two are not held together
    // here.
    std::lock_guard lock(context->owner->mutex);
    if (!context->owner->owner) return;
    bypass = context->owner->owner->isBandpassFilterEnabled();
  }
  if (bypass) {
    // Bypassed sound is the source unchanged; getSourceAudio fills in the frame count and the
    // flags itself.
    tap.getSourceAudio(frames, buffers, flagsOut, framesOut);
    return;
  }
  std::lock_guard lock(context->unitMutex);
  if (!context->unit) return;
  // The stamp runs on from render to render: after one block of 1024 frames from the start, the
  // next is stamped 1024.
  pf::AudioTimeStamp time{context->sampleCount, true};
  if (context->unit->render(time, 0, static_cast<std::uint32_t>(frames), buffers) == pf::kAudioNoError) {
    // Advances only after a successful render, so a failed one leaves no gap in the unit's time
    // line.
    context->sampleCount += double(frames);
    if (framesOut) *framesOut = frames;
  }
}

void tapUnprepare(pf::AudioProcessingTap& tap) {
  TapContext* context = contextOf(tap);
  // Keeps setGain on the main thread from using the unit while it is taken down. The context
  // itself stays until finalize, so a later prepare can give it a new unit.
  std::lock_guard lock(context->unitMutex);
  if (context->unit) {
    context->unit->uninitialize();
    context->unit.reset();
  }
}

// The playback error alert last shown, while it is on show.
std::weak_ptr<pf::AlertController>& errorAlertShown() {
  // One slot shared by all players, since an outage may meet several of them. It is weak, so it
  // does not keep a dismissed alert alive.
  static std::weak_ptr<pf::AlertController> alert;
  return alert;
}

bool errorAlertOnShow() {
  const auto alert = errorAlertShown().lock();
  // An alert that still exists but has left the screen has no presenting controller and does not
  // count.
  return alert && alert->presentingViewController();
}

}  // namespace

MelvoPlayer::MelvoPlayer() {
  observersRegistered_ = false;
  disposing_ = false;
  playerOpen = false;
}

MelvoPlayer::~MelvoPlayer() {
  disposing_ = true;
  if (tapOwner_) {
    // Waits for a tap that is just reading the owner; after this the tap finds null and returns.
    std::lock_guard lock(tapOwner_->mutex);
    tapOwner_->owner = nullptr;
  }
}

std::shared_ptr<MelvoPlayer> MelvoPlayer::self() {
  // Needs a player owned by a shared pointer; shared_from_this throws otherwise, so this cannot be
  // used in the constructor or the destructor.
  return std::static_pointer_cast<MelvoPlayer>(shared_from_this());
}

pf::MonotonicTime MelvoPlayer::monotonicNow() const { return pf::World::current().clock().monotonicTime(); }

void MelvoPlayer::fetchAssetsWithUrl(const std::string& url, int type) {
  // Type 0 stands for "not given" and plays as audio.
  mediaType = type == 0 ? PlayerMediaTypeAudio : type;
  fetchAssetsWithUrl(url);
}

void MelvoPlayer::fetchAssetsWithUrl(const std::string& url) {
  mediaUrl = url;
  deAttachVideoLayer();
  // Must come before the two clocks below are set, because it clears them both.
  resetTrackingData();
  start_time = static_cast<std::int64_t>(pf::World::current().clock().wallTime().seconds());
  loadStartedAt_ = monotonicNow();
  // Looks at the very end of the address, so one with a query after the suffix gives false. The
  // length test keeps size() - 5 from wrapping round on a short address.
  hasM3u8File = url.size() >= 5 && url.compare(url.size() - 5, 5, kM3u8Suffix) == 0;
  if (mediaType == PlayerMediaTypeVideo || mediaType == PlayerMediaTypeVideoAlternate) {
    videoLayer = pf::PlayerLayer::create(self());
  }
  assetFetchPending = true;
  // disposePlayer leaves this set, and while it is set observeValueForKeyPath ignores every
  // change; a player used again has to clear it.
  disposing_ = false;
  assets = pf::UrlAsset::create(url);
  loadAsset(assets);
}

// Takes an asset made elsewhere instead of creating one. Unlike fetchAssetsWithUrl, it does not
// restart the tracking figures or the load clock.
void MelvoPlayer::playAssetsFor(std::shared_ptr<pf::UrlAsset> asset, const std::string& url, int type) {
  mediaType = type == 0 ? PlayerMediaTypeAudio : type;
  mediaUrl = url;
  deAttachVideoLayer();
  hasM3u8File = url.size() >= 5 && url.compare(url.size() - 5, 5, kM3u8Suffix) == 0;
  if (mediaType == PlayerMediaTypeVideo || mediaType == PlayerMediaTypeVideoAlternate) {
    videoLayer = pf::PlayerLayer::create(self());
  }
  assetFetchPending = true;
  disposing_ = false;
  assets = std::move(asset);
  loadAsset(assets);
}

void MelvoPlayer::loadAsset(const std::shared_ptr<pf::UrlAsset>& asset) {
  // Whether this load began while the outage was being told of; a player lives on for later loads.
  loadedUnderErrorAlert_ = errorAlertOnShow();
  // Static, so the callbacks below can use it without capturing it, however late they run.
  static const std::vector<std::string> keys = {pf::kAssetKeyPlayable, pf::kAssetKeyTracks};
  // Both are held weakly: a load under way keeps neither the player nor a dropped asset alive.
  std::weak_ptr<MelvoPlayer> weak = self();
  std::weak_ptr<pf::UrlAsset> weakAsset = asset;
  asset->loadValuesAsynchronously(keys, [weak, weakAsset] {
    // The loading may finish on another thread, while the player's state belongs to the main one.
    pf::DispatchQueue::main().async([weak, weakAsset] {
      auto player = weak.lock();
      auto asset = weakAsset.lock();
      // An asset replaced by a newer load meanwhile must not put its item into the player.
      if (!player || !asset || asset != player->assets) return;
      player->assetFetchPending = false;
      player->prepareToPlayAsset(asset, keys);
    });
  });
}

void MelvoPlayer::prepareToPlayAsset(const std::shared_ptr<pf::UrlAsset>& asset, const std::vector<std::string>& keys) {
  if (!asset) return;
  for (const auto& key : keys) {
    std::optional<pf::MediaError> error;
    // One failed key ends the preparation. An error the platform does not supply is replaced by an
    // empty one, so the failure is still reported.
    if (asset->statusOfValue(key, &error) == pf::KeyValueStatus::Failed) {
      assetFailedToPrepareForPlayback(error.value_or(pf::MediaError{}));
      return;
    }
    if (key == pf::kAssetKeyTracks) {
      auto tracks = asset->tracks();
      audioAssetTrack = tracks.empty() ? std::nullopt : std::optional<pf::AssetTrack>(tracks.front());
    }
  }
  // The keys can load well for an asset that still cannot be played, so this is a test of its own,
  // with an error built here because the platform gives none.
  if (!asset->isPlayable()) {
    pf::MediaError error;
    error.domain = kErrorDomain;
    error.code = 0;
    error.localizedDescription = kItemCannotBePlayed;
    error.localizedFailureReason = kItemCannotBePlayedReason;
    assetFailedToPrepareForPlayback(error);
    return;
  }
  // The old item's observers go first: addObserversForPlayerItem overwrites the stored
  // registrations, and the old ones could then no longer be removed.
  if (currentItem()) disposePlayerItem();

  auto item = pf::PlayerItem::create(asset);
  item->audioTimePitchAlgorithm = mediaType == PlayerMediaTypeAudioTimeDomainPitch
                                      ? pf::TimePitchAlgorithm::TimeDomain
                                      : pf::TimePitchAlgorithm::LowQualityZeroLatency;
  // Only plain audio gets the equalizer, and only when it is wanted and a track is known. The mix
  // is on the item before the item enters the player.
  if (mediaType == PlayerMediaTypeAudio && needEqualiserSupport && audioAssetTrack) {
    item->setAudioMix(setUpaudioMix());
  }
  // Registered before the item enters the player, so that no status change set off by
  // replaceCurrentItem is missed.
  addObserversForPlayerItem(item);
  automaticallyWaitsToMinimizeStalling = false;
  if (mediaType == PlayerMediaTypeAudio || mediaType == PlayerMediaTypeAudioTimeDomainPitch) {
    item->preferredForwardBufferDuration = kAudioForwardBufferSeconds;
  } else {
    // 0 lets the platform choose how far ahead to buffer; audio above asks for a fixed length.
    item->preferredForwardBufferDuration = 0;
    if (platformVersion() >= kPlatformVersionFirstEligibleVariant) item->startsOnFirstEligibleVariant = true;
  }
  if (currentItem() != item) replaceCurrentItem(item);

  if (auto d = delegate.lock()) d->playerReadyToPlayHandling(*this);
  // The wait for the first sound counts as buffering; the clock runs until the rate becomes 1.
  bufferingStart = monotonicNow();
  if (playerOpen && mediaType == PlayerMediaTypeVideo) viewed_buffer_start_time = monotonicNow();
  // Whole seconds with the fraction cut off: 2.9 seconds are stored as 2.
  if (loadStartedAt_) initial_buffer_time = static_cast<std::int64_t>((monotonicNow() - *loadStartedAt_).inSeconds());
}

// `disposing_` is set before the teardown, so changes it sets off are not passed to the delegate.
// The observers flag is cleared last because disposePlayerItem needs it to remove the
// registrations.
void MelvoPlayer::disposePlayer() {
  pause();
  disposing_ = true;
  stopProcessing();
  disposePlayerItem();
  observersRegistered_ = false;
}

void MelvoPlayer::cancelAssetFetch() {
  // Once the asset has been prepared there is nothing to cancel, and `assets` must stay, since
  // assetHasVideo and the failure check read it.
  if (!assetFetchPending) return;
  // The completion finds another asset (none) in `assets` and drops what it loaded.
  assets.reset();
  assetFetchPending = false;
}

// Cuts the item's ties to this object, namely the observers, the figures and the audio mix, but
// does not take the item out of the player.
void MelvoPlayer::disposePlayerItem() {
  const auto& item = currentItem();
  if (!item) return;
  removeObserverFromPlayerItem(item);
  resetTrackingData();
  item->setAudioMix(nullptr);
}

// An empty optional means that the clock is not running, which differs from a start at zero: the
// code that adds up times skips it.
void MelvoPlayer::resetTrackingData() {
  lastConsumptionTime_.reset();
  total_playtime = 0;
  bufferingStart.reset();
  initial_buffer_time = 0;
  start_time = 0;
  loadStartedAt_.reset();
  viewed_buffer_start_time.reset();
  total_viewed_buffer_time = pf::Duration();
}

void MelvoPlayer::addObserversForPlayerItem(const std::shared_ptr<pf::PlayerItem>& item) {
  if (!item) return;
  // Each callback holds the player weakly, so a registration does not keep it alive and a late
  // call finds nothing to do.
  std::weak_ptr<MelvoPlayer> weak = self();
  // The rate belongs to the player and not to the item, so it is observed here and its
  // registration is kept apart from the item's.
  rateObserver_ = addObserver(pf::kKeyRate, pf::ObserveNew | pf::ObserveInitial, [weak](const pf::KeyChange& change) {
    if (auto p = weak.lock()) p->observeValueForKeyPath(change.key, p.get(), change, ObservationContext::Rate);
  });
  itemObservers_.clear();
  // A plain address, passed on only to be compared with the current item.
  const pf::PlayerItem* object = item.get();
  for (const char* key : {pf::kKeyPlaybackBufferEmpty, pf::kKeyPlaybackLikelyToKeepUp, pf::kKeyPlaybackBufferFull}) {
    itemObservers_.push_back(item->addObserver(key, pf::ObserveNew, [weak, object](const pf::KeyChange& change) {
      if (auto p = weak.lock()) p->observeValueForKeyPath(change.key, object, change, ObservationContext::Item);
    }));
  }
  // Asks for the initial value too, so an item that is ready already is reported at once and not
  // only at its next change.
  itemObservers_.push_back(
      item->addObserver(pf::kKeyStatus, pf::ObserveNew | pf::ObserveInitial, [weak, object](const pf::KeyChange& change) {
        if (auto p = weak.lock()) p->observeValueForKeyPath(change.key, object, change, ObservationContext::Status);
      }));
  auto& center = pf::World::current().notifications();
  // Bound to this item, so the end of another item does not count as the end of this one.
  endToken_ = center.addObserver(pf::kPlayerItemDidPlayToEndTimeNotification, object, [weak](const pf::Notification& n) {
    if (auto p = weak.lock()) p->playerItemDidReachEnd(n);
  });
  stallToken_ = center.addObserver(pf::kPlayerItemPlaybackStalledNotification, object, [weak](const pf::Notification& n) {
    if (auto p = weak.lock()) p->playerItemDidStall(n);
  });
  if (AppData::getSingleton().eventLogEnabled() && platformVersion() >= kPlatformVersionAccessLog) {
    accessLogToken_ = center.addObserver(pf::kPlayerItemNewAccessLogEntryNotification, object,
                                         [weak](const pf::Notification& n) {
                                           if (auto p = weak.lock()) p->handleAVPlayerAccess(n);
                                         });
  }
  // Remembered weakly, so that the removal can check that it deals with the item the registrations
  // were made on.
  observedItem_ = item;
  observersRegistered_ = true;
}

void MelvoPlayer::removeObserverFromPlayerItem(const std::shared_ptr<pf::PlayerItem>& item) {
  if (!observersRegistered_) return;
  // Registrations are removed from the item they were made on; one that is missing (the
  // platform raises there) stops the removal, and the flag is cleared all the same.
  auto observed = observedItem_.lock();
  bool intact = observed && observed == item;
  // Of the four registrations, if the second is missing, the third and fourth are not tried, and
  // the rate observer is left alone as well.
  for (auto id : itemObservers_) {
    if (!intact) break;
    intact = observed->removeObserver(id);
  }
  itemObservers_.clear();
  endToken_.reset();
  stallToken_.reset();
  if (intact) removeObserver(rateObserver_);
  rateObserver_ = 0;
  observedItem_.reset();
  observersRegistered_ = false;
}

// Gives an invalid time, not zero, until the item is ready, so callers can tell "unknown" from
// "empty".
pf::MediaTime MelvoPlayer::playerItemDuration() const {
  const auto& item = currentItem();
  if (item && item->status() == pf::PlayerItemStatus::ReadyToPlay) return item->duration();
  return pf::MediaTime::invalid();
}

pf::MediaTime MelvoPlayer::playerItemCurrentTime() const {
  const auto& item = currentItem();
  if (item && item->status() == pf::PlayerItemStatus::ReadyToPlay) return item->currentTime();
  return pf::MediaTime::invalid();
}

double MelvoPlayer::playerItemBufferDuration() const {
  const auto& item = currentItem();
  if (item && item->status() == pf::PlayerItemStatus::ReadyToPlay) {
    auto ranges = item->loadedTimeRanges();
    // The position where the first loaded range ends, not the amount ahead: a range from 10
    // lasting 5 seconds gives 15. NaN means that nothing is known yet.
    if (!ranges.empty()) return ranges.front().start + ranges.front().duration;
  }
  return std::numeric_limits<double>::quiet_NaN();
}

double MelvoPlayer::getFrameRate() const {
  const auto& item = currentItem();
  if (!item || !item->asset()) return 0;
  double rate = 0;
  bool found = false;
  for (const auto& track : item->asset()->tracks()) {
    if (track.kind == pf::MediaKind::Audio) {
      rate = track.nominalFrameRate;
      found = true;
    }
  }
  return found ? rate : 0;
}

bool MelvoPlayer::assetHasVideo() const {
  // Tracks are asked for only once they are loaded; before that the answer is false, which then
  // means "not known" as well as "no video".
  if (!assets || assets->statusOfValue(pf::kAssetKeyTracks, nullptr) != pf::KeyValueStatus::Loaded) return false;
  const auto tracks = assets->tracks();
  return std::any_of(tracks.begin(), tracks.end(), [](const pf::AssetTrack& t) { return t.kind == pf::MediaKind::Video; });
}

void MelvoPlayer::updateConsumptionClock() {
  // Whole seconds of the clock between the calls, as the figure is sent.
  const pf::MonotonicTime t = monotonicNow();
  const auto whole = [](pf::MonotonicTime at) { return static_cast<std::int64_t>(std::floor(at.seconds())); };
  // Each reading is rounded down before subtracting: from 10.9 to 12.1 counts 2 seconds, though
  // 1.2 passed. Since the roundings cancel from call to call, the total does not drift. The first
  // call only starts the clock.
  if (lastConsumptionTime_) total_playtime += whole(t) - whole(*lastConsumptionTime_);
  lastConsumptionTime_ = t;
}

void MelvoPlayer::attachVideoLayer() {
  if ((mediaType == PlayerMediaTypeVideo || mediaType == PlayerMediaTypeVideoAlternate) && videoLayer) {
    videoLayer->setPlayer(self());
  }
}

void MelvoPlayer::deAttachVideoLayer() {
  if ((mediaType == PlayerMediaTypeVideo || mediaType == PlayerMediaTypeVideoAlternate) && videoLayer) {
    videoLayer->setPlayer(nullptr);
  }
}

pf::Duration MelvoPlayer::getVideoTotalViewedBufferTime() const {
  pf::Duration total = total_viewed_buffer_time;
  // Adds the wait still under way without ending it, so this can be asked in the middle of
  // buffering and asked again later.
  if (viewed_buffer_start_time) total += monotonicNow() - *viewed_buffer_start_time;
  return total;
}

void MelvoPlayer::setGain(float gain, float band) {
  if (!audioMix) return;
  auto tap = audioMix->firstTap();
  if (!tap) return;
  auto* context = static_cast<TapContext*>(tap->storage());
  // The decoding thread may be rendering with the unit or taking it down, so it is tested and used
  // under its lock.
  std::lock_guard lock(context->unitMutex);
  if (!context->unit) return;
  // The fraction is cut off, so 2.0 and 2.7 both mean band 2. The index must lie from 0 to
  // kEqualizerBands - 1, because it is added straight to the parameter id.
  auto bandIndex = static_cast<std::uint32_t>(static_cast<int>(band));
  context->unit->setParameter(pf::kNBandEqGain + bandIndex, pf::AudioUnitScope::Global, 0, gain);
}

std::shared_ptr<pf::AudioMix> MelvoPlayer::setUpaudioMix() {
  // An existing mix is used again, so there is one tap at a time until stopProcessing lets it go.
  if (audioMix) return audioMix;
  auto mix = std::make_shared<pf::AudioMix>();
  pf::AudioMixInputParameters parameters;
  parameters.trackId = audioAssetTrack ? audioAssetTrack->trackId : 0;

  pf::AudioProcessingTap::Callbacks callbacks;
  callbacks.version = 0;
  // Each tap has its own owner link, cleared by stopProcessing before the mix is let go.
  auto owner = std::make_shared<TapOwner>();
  owner->owner = this;
  callbacks.clientInfo = owner.get();
  // The lambda holds the owner link by shared pointer and hands a share to the context, so the
  // link does not depend on the player's own share in `tapOwner_`.
  callbacks.init = [owner](pf::AudioProcessingTap&, void*, void** storage) {
    auto* context = new TapContext();
    context->owner = owner;
    *storage = context;
  };
  // Frees what init allocated; the context's share of the owner link goes with it.
  callbacks.finalize = [](pf::AudioProcessingTap& tap) { delete contextOf(tap); };
  callbacks.prepare = tapPrepare;
  callbacks.unprepare = tapUnprepare;
  callbacks.process = tapProcess;
  std::shared_ptr<pf::AudioProcessingTap> tap;
  // Without a tap the result is the member, which is still null here, so the item plays without an
  // equalizer and a later call tries again.
  if (pf::AudioProcessingTap::create(std::move(callbacks), pf::AudioProcessingTap::PreEffects, &tap) != pf::kAudioNoError ||
      !tap) {
    return audioMix;
  }
  parameters.audioTapProcessor = tap;
  mix->inputParameters = {parameters};
  // Mix and owner link are stored together and only on success, so stopProcessing can take the mix
  // as the sign that both are there.
  audioMix = mix;
  tapOwner_ = owner;
  return audioMix;
}

void MelvoPlayer::stopProcessing() {
  if (!audioMix) return;
  if (tapOwner_) {
    std::lock_guard lock(tapOwner_->mutex);
    // The platform may hold the tap a little longer than this player does; with the owner gone,
    // tapProcess returns without touching the player.
    tapOwner_->owner = nullptr;
  }
  tapOwner_.reset();
  audioMix.reset();
}

void MelvoPlayer::handleAVPlayerAccess(const pf::Notification&) {
  if (!AppData::getSingleton().eventLogEnabled()) return;
  const auto& item = currentItem();
  if (!item || item->accessLog().empty()) return;
  const pf::AccessLogEvent& event = item->accessLog().back();
  (void)event.indicatedBitrate;
  (void)event.observedBitrate;
  (void)event.startupTime;
}

void MelvoPlayer::playerlogInfo(const std::string& text) { pf::logDebug(kMelvoPlayerLogDomain, text); }

// The context says which group of changes has arrived: the item's status, the player's rate or the
// item's buffer. Only the buffer changes are checked against the current item by address.
void MelvoPlayer::observeValueForKeyPath(const std::string& keyPath, const void* object, const pf::KeyChange& change,
                                         ObservationContext context) {
  if (disposing_) return;
  auto d = delegate.lock();
  if (context == ObservationContext::Status) {
    auto status = static_cast<pf::PlayerItemStatus>(static_cast<int>(change.newValue));
    if (status == pf::PlayerItemStatus::ReadyToPlay) {
      // The service answered: a later failure is a new outage.
      loadedUnderErrorAlert_ = false;
      if (d) d->playerStatusReadyToPlayforAudio(*this);
    } else if (status == pf::PlayerItemStatus::Failed) {
      const auto& item = currentItem();
      // The item of a load that a newer one replaces: its failure is not the newer item's.
      if (item && item->asset() != assets) return;
      // A failure without an error from the item goes on with an empty one, so the teardown and
      // the report still happen.
      pf::MediaError error = item && item->error() ? *item->error() : pf::MediaError{};
      assetFailedToPrepareForPlayback(error);
    }
    return;
  }
  if (context == ObservationContext::Rate) {
    // Only a rate of 1 closes the waiting clocks; a pause, which reports 0, leaves them running.
    if (change.newValue != 1.0) return;
    const pf::MonotonicTime t = monotonicNow();
    if (bufferingStart) {
      // The sum is cut to whole seconds each time: 3 stored and a wait of 2.6 give 5. The viewed
      // time below keeps its fractions, being a duration.
      total_buffer_time = static_cast<std::int64_t>((t - *bufferingStart).inSeconds() + double(total_buffer_time));
    }
    if (viewed_buffer_start_time) total_viewed_buffer_time += t - *viewed_buffer_start_time;
    // Stopped after being added, so a second report of rate 1 does not count the same wait twice.
    bufferingStart.reset();
    viewed_buffer_start_time.reset();
    return;
  }
  // A late change from an item that has been replaced must not start the clocks of the new one.
  if (object != currentItem().get()) return;
  if (keyPath == pf::kKeyPlaybackBufferEmpty) {
    // The same key also reports the buffer filling again, with 0; only its running empty starts a
    // wait.
    if (change.newValue == 0) return;
    bufferingStart = monotonicNow();
    if (playerOpen && mediaType == PlayerMediaTypeVideo) viewed_buffer_start_time = monotonicNow();
    if (d) d->playerStatusBufferEmptyforAudio(*this);
  } else if (keyPath == pf::kKeyPlaybackLikelyToKeepUp) {
    if (d) d->playerStatusLikelyToKeepUp(change.newValue != 0, *this);
  } else if (keyPath == pf::kKeyPlaybackBufferFull) {
    if (d) d->playerStatusBufferFullforAudio(*this);
  }
}

void MelvoPlayer::assetFailedToPrepareForPlayback(const pf::MediaError& error) {
  // Torn down before the delegate hears of it: the delegate may start the next load from its
  // callback, and disposing afterwards would destroy that load.
  disposePlayer();
  auto d = delegate.lock();
  // A failed ad goes straight to the delegate, with no alert to answer and no report.
  if (adsPlaying) {
    if (d) d->playerDidErrorOccured(error, *this);
    return;
  }
  // A delegate that returns false has dealt with the failure itself. Without a delegate the error
  // is still reported.
  if (d && !d->playerItemDidFail(error, *this)) return;
  reportError(error);
}

void MelvoPlayer::reportError(const pf::MediaError& error) {
  playerlogInfo(format(kDebugErrorFormat, {error.localizedDescription, error.localizedFailureReason, error.fullDescription()}));
  playerlogInfo(format(kDebugLineFormat, {error.fullDescription()}));
  // What the alert tells the user, where a host without a screen (or its developer) sees it; the
  // failure reason, which may name the stream address, stays at debug level.
  pf::logWarning(kMelvoPlayerLogDomain, std::string(kPlaybackErrorAlertTitle) + " (" + error.localizedDescription + ")");
  event_tracking::trackPageView(
      kPlaybackErrorEvent,
      format(kTrackingFormat, {error.localizedDescription, error.localizedFailureReason, error.fullDescription()}));
  // The delegate (which moves the queue on) learns of the error when "OK" is tapped, so a run of
  // failing items waits for the user instead of passing over the whole queue. The alert holds
  // this player until then: its owner may have let it go.
  auto alert = pf::AlertController::create(kPlaybackErrorAlertTitle, "");
  // The alert holds the delegate weakly, so one that is gone by the time "OK" is tapped is simply
  // not called.
  std::weak_ptr<MelvoPlayerDelegate> weakDelegate = delegate;
  alert->addAction({kAlertOk, pf::AlertActionStyle::Cancel, [weakDelegate, player = self(), error](const pf::AlertAction&) {
                      if (auto d = weakDelegate.lock()) d->playerDidErrorOccured(error, *player);
                    }});
  // Only a screen on show can show it: one out of the window would hold it where nobody sees it.
  // One alert tells of one outage: an item whose load began while it showed (a skip during the
  // outage) and that never became ready raises none after it, even once it has been answered.
  const bool told = loadedUnderErrorAlert_ && error.isConnectionFailure();
  if (auto screen = Util_n::currentVC(); !told && screen && screen->viewWindow()) {
    screen->present(alert, true);
    // Showing can be refused, and then no presenting controller is set. Only an alert really on
    // show is remembered, so a refused one does not silence later errors.
    if (alert->presentingViewController()) errorAlertShown() = alert;
  }
  // No screen on show, one that cannot show it now (another alert is up), or an outage already
  // told of: nobody answers it, so the error goes on as if "OK" had been chosen.
  if (!alert->presentingViewController()) {
    // Runs only when no alert is up, so the delegate hears of the error by one way: here at once,
    // or later through the "OK" action.
    if (auto d = delegate.lock()) d->playerDidErrorOccured(error, *this);
  }
}

void MelvoPlayer::playerItemDidReachEnd(const pf::Notification& notification) {
  if (auto d = delegate.lock()) d->playerItemDidReachEnd(notification, *this);
}

void MelvoPlayer::playerItemDidStall(const pf::Notification& notification) {
  if (auto d = delegate.lock()) d->playerItemDidStall(notification, *this);
}

}  // namespace melvo

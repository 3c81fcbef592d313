/*
 * Builds the header of a caller-tune dialog in one of two forms chosen by its kind: a centred
 * notice under the song title, or a small preview player with its own MelvoPlayer. A play tap
 * pauses the main streamer and, the first time, creates the player and a repeating progress timer;
 * the player then reports back through the delegate methods when it is ready, finished or failed.
 * The shared vekTunePreviewPlaying flag ties these steps together, as the ready callback starts
 * sound only while it is set. Interruptions and lost routes take the same path as a pause tap, and
 * flushPlayerData ends the preview and hands sound back to the main streamer.
 */
#include "callertunes/vek_tune_modal_header.h"

#include <cmath>

#include "callertunes/vek_tune_player.h"
#include "foundation/colors.h"
#include "shell/framework_images.h"
#include "foundation/value_guards.h"
#include "foundation_ui/current_vc.h"
#include "foundation_ui/fonts.h"
#include "foundation_ui/text_measure.h"
#include "playback/melvo_streamer.h"
#include "playback/streamer_audio_session.h"
#include "platform/av/audio_session.h"
#include "platform/runtime/world.h"
#include "platform/text/paragraph_style.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"

namespace melvo {

namespace {
namespace pf = platform;

constexpr pf::CGFloat kControlSide = 48;
constexpr pf::CGFloat kSideInset = 10;
constexpr pf::CGFloat kNoticeInset = 20;
constexpr pf::CGFloat kProgressHeight = 20;
constexpr double kProgressDuration = 15;
constexpr float kFadeAlpha = 0.75f;
// A duration that is infinite or not a number reads as this.
constexpr double kUnknownDuration = 0.1;


// The flag lives in the shared audio session, so it is one value for the whole app and not one per
// header.
void setPreviewFlag(bool playing) { StreamerAudioSession::shared().vekTunePreviewPlaying = playing; }
}  // namespace

// The header has to be owned by a shared_ptr, because its button targets, timer, player delegate
// and observers are all made from shared().
std::shared_ptr<VekTuneModalHeader> VekTuneModalHeader::make(const pf::Rect& frame, int type) {
  return View::make<VekTuneModalHeader>(frame, type);
}

// The timer's block holds the header only weakly, so the header can go away while the timer is
// still scheduled; without this a repeating timer could go on firing for nothing.
VekTuneModalHeader::~VekTuneModalHeader() {
  if (progressTimer) progressTimer->invalidate();
}

// The kind decides which group of views exists, and the pointers of the other group stay null,
// which is why later methods test them before use. Both kinds listen for audio notifications; in a
// notice header pauseTapped finds no player and just clears the flag.
void VekTuneModalHeader::initUI() {
  ModalHeader::initUI();
  wasPlaying = false;
  if (type() == kNoticeType) {
    initModalUI();
  } else {
    initPlayerUI();
  }
  listenerON();
}

// The label starts hidden with height 0, since its text and height are only set in setData; 0
// lines means it may wrap onto as many as it needs.
void VekTuneModalHeader::initModalUI() {
  unAvailableLabel = pf::Label::create();
  unAvailableLabel->setFrame({kNoticeInset, 0, bounds().width() - 2 * kNoticeInset, 0});
  unAvailableLabel->setAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin | pf::kAutoresizingFlexibleRightMargin);
  unAvailableLabel->setNumberOfLines(0);
  unAvailableLabel->setTextAlignment(pf::TextAlignment::Center);
  unAvailableLabel->setHidden(true);
  addSubview(unAvailableLabel);
}

// The play and pause buttons share one frame and take turns being visible, so each change must
// show one and hide the other. The slider takes no touches: it displays the position and cannot
// seek.
void VekTuneModalHeader::initPlayerUI() {
  const pf::CGFloat width = bounds().width();
  auto control = [&](const char* image) {
    auto button = pf::Button::create({0, 0, kControlSide, kControlSide});
    button->setAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin | pf::kAutoresizingFlexibleRightMargin);
    button->setImage(shell_images::templateImage(image));
    button->setTintColor(Styles_n::highlightColor());
    return button;
  };
  playButton = control(kPlayImage);
  pauseButton = control(kPauseImage);
  pauseButton->setHidden(true);
  auto self = std::static_pointer_cast<VekTuneModalHeader>(shared());
  playButton->addTarget(self, &VekTuneModalHeader::playTapped, pf::kControlEventTouchUpInside);
  pauseButton->addTarget(self, &VekTuneModalHeader::pauseTapped, pf::kControlEventTouchUpInside);
  progressBar = ProgressSlider::create({kSideInset, 0, width - 2 * kSideInset, kProgressHeight});
  progressBar->setAutoresizingMask(pf::kAutoresizingFlexibleWidth);
  progressBar->markPositions.clear();
  progressBar->durationLength = kProgressDuration;
  progressBar->setUserInteractionEnabled(false);
  progressBar->setHidden(true);
  scrollFade = pf::ImageView::create({0, 0, progressBar->frame().width(), 1});
  scrollFade->setAutoresizingMask(pf::kAutoresizingFlexibleWidth);
  scrollFade->setImage(shell_images::templateImage(kScrollFadeImage));
  scrollFade->setTintColor(Styles_n::fillColor());
  scrollFade->setAlpha(kFadeAlpha);
  scrollFade->setHidden(true);
  descriptionLabel = pf::Label::create();
  descriptionLabel->setFrame({kSideInset, 0, width - 2 * kSideInset, 0});
  descriptionLabel->setAutoresizingMask(pf::kAutoresizingFlexibleWidth);
  descriptionLabel->setHidden(true);
  descriptionLabel->setNumberOfLines(0);
  descriptionLabel->setTextAlignment(pf::TextAlignment::Left);
  addSubview(progressBar);
  addSubview(scrollFade);
  sendSubviewToBack(scrollFade);
  addSubview(descriptionLabel);
  addSubview(pauseButton);
  addSubview(playButton);
}

// The base class runs first because the layout hangs from the title's bottom edge. With that edge
// at 100, a player header ends at 100 + 2 * 17 = 134, or 154 without an image. A notice whose text
// measures 80 starts at 117, is 90 high and ends at 207, so the header ends at 224, or 244 without
// an image. An empty record leaves the frame as the base class set it.
void VekTuneModalHeader::setData(const Value& record, const pf::ImagePtr& preloadedImage) {
  ModalHeader::setData(record, preloadedImage);
  if (!Util::isNonEmptyDictionary(record)) return;
  const pf::CGFloat titleBottom = label()->frame().maxY();
  pf::CGFloat bottom = titleBottom + 2 * kNoticeGap;
  if (unAvailableLabel) {
    auto centred = std::make_shared<pf::ParagraphStyle>();
    centred->alignment = pf::TextAlignment::Center;
    centred->paragraphSpacingBefore = 2;
    pf::TextAttributes whole;
    whole.font = Font_n::size(18, 3, false);
    whole.foregroundColor = Styles_n::headerTitleColor();
    whole.paragraphStyle = centred;
    pf::AttributedString text(std::string(kNoticeTitle) + "\n" + kNoticeMessage, whole);
    pf::TextAttributes message;
    message.font = Font_n::size(14, 1, true);
    message.foregroundColor = Styles_n::itemMetaColor();
    // Only the message's range gets the smaller font and meta colour; the title line before it
    // keeps the attributes given to the whole text. The message sets no paragraph style of its
    // own.
    text.addAttributes(message, text.findLast(kNoticeMessage));
    const pf::Rect frame = unAvailableLabel->frame();
    // The text is measured at the label's own width, since the width decides where lines wrap, and
    // rounded up so that a fraction of a point does not cut off the last line.
    const auto height = static_cast<pf::CGFloat>(std::ceil(Util::multilineAttributedStringHeight(text, frame.width())));
    unAvailableLabel->setFrame({frame.minX(), titleBottom + kNoticeGap, frame.width(), height + 10});
    unAvailableLabel->setAttributedText(text);
    unAvailableLabel->setHidden(false);
    bottom = unAvailableLabel->frame().maxY() + kNoticeGap;
  }
  if (!hasImage()) bottom += kNoImageExtra;
  const pf::Rect own = frame();
  setFrame({own.minX(), own.minY(), own.width(), bottom});
}

void VekTuneModalHeader::showPlay() {
  if (playButton) playButton->setHidden(false);
  if (pauseButton) pauseButton->setHidden(true);
}

void VekTuneModalHeader::playTapped() {
  MelvoStreamer& streamer = MelvoStreamer::getInstance();
  // Read before the pause, because afterwards the streamer could no longer tell whether it had
  // been playing; flushPlayerData uses the answer to decide whether to resume it.
  wasPlaying = streamer.isPlaying();
  if (wasPlaying) streamer.pausePlayback();
  if (vekTuneStreamer) {
    // An existing player with rate 0 is paused and simply goes on. One that is already running
    // needs nothing, so the flag and buttons are left as they are.
    if (vekTuneStreamer->rate() == 0) {
      vekTuneStreamer->play();
    } else {
      return;
    }
  } else {
    if (progressTimer) progressTimer->invalidate();
    // A strong pointer here would let the timer keep the header alive, and the destructor that
    // stops the timer would not run.
    std::weak_ptr<VekTuneModalHeader> weak = std::static_pointer_cast<VekTuneModalHeader>(shared());
    progressTimer = pf::Timer::scheduled(kProgressInterval, true, [weak](pf::Timer&) {
      if (auto header = weak.lock()) header->updateProgress();
    });
    vekTuneStreamer = MelvoPlayer::create();
    // The delegate is set before the fetch so that no report from loading is missed. Nothing plays
    // yet: sound starts in playerStatusReadyToPlayforAudio.
    vekTuneStreamer->delegate = std::static_pointer_cast<MelvoPlayerDelegate>(
        std::static_pointer_cast<VekTuneModalHeader>(shared()));
    vekTuneStreamer->fetchAssetsWithUrl(mediaUrl, PlayerMediaTypeAudio);
  }
  setPreviewFlag(true);
  if (playButton) playButton->setHidden(true);
  if (pauseButton) pauseButton->setHidden(false);
}

// The flag is cleared even when there is no running player, so an interruption that comes while
// the asset is loading also keeps the ready callback from starting it.
void VekTuneModalHeader::pauseTapped() {
  if (vekTuneStreamer && vekTuneStreamer->rate() != 0) {
    vekTuneStreamer->pause();
    showPlay();
  }
  setPreviewFlag(false);
}

// Nothing is written while the rate is 0, so a paused preview keeps its position on the bar. The
// maximum is refreshed on each tick because the duration may become known only after playback
// starts.
void VekTuneModalHeader::updateProgress() {
  if (!vekTuneStreamer || vekTuneStreamer->rate() == 0 || !progressBar) return;
  progressBar->setMaximumValue(static_cast<float>(getDuration()));
  progressBar->setValue(static_cast<float>(getProgress()));
}

// Gives 0 without an item or a valid time, and 0.1 for a valid time that is infinite or not a
// number, so the slider's maximum is always finite. A 30 second preview gives 30.
double VekTuneModalHeader::getDuration() const {
  if (!vekTuneStreamer || !vekTuneStreamer->currentItem()) return 0;
  const pf::MediaTime duration = vekTuneStreamer->playerItemDuration();
  if (!duration.isValid()) return 0;
  const double seconds = duration.secondsOrNaN();
  return std::isfinite(seconds) ? seconds : kUnknownDuration;
}

double VekTuneModalHeader::getProgress() const {
  return vekTuneStreamer ? vekTuneStreamer->playerItemCurrentTime().seconds : 0;
}

void VekTuneModalHeader::playerStatusReadyToPlayforAudio(MelvoPlayer& player) {
  if (StreamerAudioSession::shared().vekTunePreviewPlaying) player.play();
}

// The bar is put back by hand, as updateProgress writes nothing once the rate is 0. The main
// streamer is not resumed here; that waits for flushPlayerData.
void VekTuneModalHeader::playerItemDidReachEnd(const pf::Notification&, MelvoPlayer& player) {
  showPlay();
  if (progressBar) progressBar->setValue(0);
  player.disposePlayer();
  setPreviewFlag(false);
}

void VekTuneModalHeader::playerDidErrorOccured(const pf::MediaError&, MelvoPlayer& player) {
  player.disposePlayer();
  showPlay();
  if (progressBar) progressBar->setValue(0);
  setPreviewFlag(false);
}

// The preview is disposed of and its flag cleared before the main streamer resumes, so the two do
// not sound together.
void VekTuneModalHeader::flushPlayerData() {
  if (vekTuneStreamer) vekTuneStreamer->disposePlayer();
  if (progressTimer) progressTimer->invalidate();
  progressTimer.reset();
  setPreviewFlag(false);
  listenerOff();
  if (wasPlaying) MelvoStreamer::getInstance().resumePlayback();
}

// Each observer lasts as long as its token is held, and listenerOff ends both by dropping them.
// The blocks capture the header weakly so that observing does not keep it alive.
void VekTuneModalHeader::listenerON() {
  auto& center = pf::World::current().notifications();
  std::weak_ptr<VekTuneModalHeader> weak = std::static_pointer_cast<VekTuneModalHeader>(shared());
  interruptionToken_ = center.addObserver(pf::kAudioSessionInterruptionNotification, nullptr,
                                          [weak](const pf::Notification& n) {
                                            if (auto header = weak.lock()) header->handleInterruption(n);
                                          });
  routeToken_ = center.addObserver(pf::kAudioSessionRouteChangeNotification, nullptr,
                                   [weak](const pf::Notification& n) {
                                     if (auto header = weak.lock()) header->routeChanged(n);
                                   });
}

void VekTuneModalHeader::listenerOff() {
  interruptionToken_.reset();
  routeToken_.reset();
}

// This only ever pauses: no code here restarts the preview after an interruption, so the user has
// to tap play again.
void VekTuneModalHeader::handleInterruption(const pf::Notification& notification) {
  if (vek_tune_audio::interruptionPauses(notification)) pauseTapped();
}

void VekTuneModalHeader::routeChanged(const pf::Notification& notification) {
  if (vek_tune_audio::lostRouteToSpeaker(notification)) pauseTapped();
}

}  // namespace melvo

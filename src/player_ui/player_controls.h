#pragma once
// `VPlayerControls`, the transport panel at the foot of the player screen: the scrubber with its
// time labels, play/pause with the buffering spinner, previous and next, the like and
// caller-tune buttons (jump back and ahead for episodes), and a lower row of repeat, shuffle,
// the station thumbs, the autoplay badge and the speed. Every action calls the play queue; the
// panel redraws from it. Main thread only; button states land as separate main-queue blocks.
#include <memory>
#include <string>

#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/view.h"

namespace melvo {

class BufferSlider;
class BufferingView;
class VekTuneButton;

// What the controls tell their host (the player screen).
class VPlayerControlsDelegate {
 public:
  virtual ~VPlayerControlsDelegate() = default;
  virtual void updateProgressSlider(double seconds) = 0;
};

class VPlayerControls : public platform::View {
 public:
  static constexpr double kHeight = 170;
  static constexpr double kProgressBarHeight = 18;
  static constexpr double kFadeDuration = 0.26;
  static constexpr double kBufferingScale = 0.84;
  static constexpr double kBufferingScaleDuration = 0.21;
  // Within this many seconds of the start, previous plays the previous track.
  static constexpr double kRestartThreshold = 5.0;
  static constexpr double kSpeakersMaxWidth = 160;

  explicit VPlayerControls(const platform::Rect& frame);
  static std::shared_ptr<VPlayerControls> create(const platform::Rect& frame);
  const char* className() const override { return "VPlayerControls"; }

  // 170 plus the window's bottom safe-area inset.
  static double height();
  // The key window's bottom safe-area inset (0 without a key window); the player's bars and
  // panels stand on it.
  static double bottomSafeArea();
  static double progressBarHeight() { return kProgressBarHeight; }

  std::weak_ptr<VPlayerControlsDelegate> delegate;

  void setMargin(double margin);
  void updateUIMode();
  void setPlayerModeAndContentMode(int playerMode, int contentMode);
  void updateButtonStates();
  void updateCacheButton() {}
  void updateBuffering(bool buffering);
  void resetProgressBar();
  void resetThumbsUp();
  void updateProgressBar();
  // Queued behind the tick: position, buffered range, then the delegate.
  void updateProgressSlider(double progress, double buffer, double duration);
  void updateTimecode(double position, double duration);
  void hide();
  void show();
  void animateVekTuneButton();
  void updateSpeakerStatus();
  std::string getSpeedIcon() const;
  bool isHidden() const { return isHidden_; }
  bool draggingSlider() const { return draggingSlider_; }
  bool vekTuneButtonAnimated() const { return vekTuneButtonAnimated_; }

  // Button actions.
  void playTapped();
  void nextTapped();
  void prevTapped();
  void likeTapped();
  void vekTuneTapped();
  void jumpBackTapped();
  void jumpAheadTapped();
  void repeatTapped();
  void shuffleTapped();
  void thumbsUpTapped();
  void thumbsDownTapped();
  void autoplayToggleTapped();
  void speedTapped();
  void speakersTapped() {}
  // Scrubber actions.
  void seekStarted();
  void seekDragged();
  void seekEnded();
  void seekCanceled();
  // Marks the streamer as seeked by the user and seeks the player (a tapped lyric line).
  void seekToTime(float seconds);

  // Parts (tests and the host read them).
  std::shared_ptr<BufferSlider> slider;
  std::shared_ptr<BufferingView> buffering;
  std::shared_ptr<platform::Label> elapsed;
  std::shared_ptr<platform::Label> total;
  std::shared_ptr<platform::Button> playBtn, nextBtn, prevBtn;
  std::shared_ptr<platform::Button> likeBtn, downloadBtn, jumpBackBtn, jumpAheadBtn;
  std::shared_ptr<VekTuneButton> vekTuneBtn;
  std::shared_ptr<platform::Button> repeatBtn, shuffleBtn, thumbsUpBtn, thumbsDownBtn, speedBtn, autoplayBtn;
  std::shared_ptr<platform::Button> speakersBtn;
  platform::ViewPtr background;
  platform::ViewPtr autoplayBadge;
  platform::ViewPtr cacheAnimation;
  // Previous and next keep their places beside the play button at every width.
  void layoutSubviews() override;

 private:
  void initUI();
  std::weak_ptr<VPlayerControls> weakSelf();
  std::shared_ptr<platform::Button> imageButton(const platform::Rect& frame, const char* image);
  void tintButtons();

  bool draggingSlider_ = false;
  bool isHidden_ = false;
  bool vekTuneButtonAnimated_ = false;
  double margin_ = 0;
};

}  // namespace melvo

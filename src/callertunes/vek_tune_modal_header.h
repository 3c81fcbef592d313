#pragma once
// `VekTuneModalHeader`: the header of a caller-tune dialog (`ModalVC` of type 13 or 14). Kind 14
// shows, under the song, a centred two-line notice that the song is no caller tune yet; other
// kinds get a small preview player (play and pause buttons, a `ProgressSlider`), which stays
// hidden: nothing gives the header a preview link, so every header lays out the notice's
// height and the player's layout is not built. No operation of the system opens such a dialog
// (the caller-tune flows use the two sheets), so the modal keeps its plain header and this one
// is complete on its own. Main thread only.
#include <memory>
#include <string>

#include "callertunes/progress_slider.h"
#include "dialogs/modal_header.h"
#include "playback/melvo_player.h"
#include "platform/runtime/notification_center.h"
#include "platform/runtime/timer.h"
#include "platform/ui/button.h"

namespace melvo {

class VekTuneModalHeader : public ModalHeader, public MelvoPlayerDelegate {
 public:
  static constexpr const char* kNoticeTitle = "Sorry, this song isn't available as a VekTune yet";
  static constexpr const char* kNoticeMessage =
      "We're sorry, this song isn't a VekTune yet. Send us a request and we'll work to get it available as a VekTune "
      "as soon as possible.";
  static constexpr const char* kPlayImage = "Mini Player Play";
  static constexpr const char* kPauseImage = "Mini Player Pause";
  static constexpr const char* kScrollFadeImage = "Scroll Fade";
  static constexpr int kNoticeType = 14;
  static constexpr platform::CGFloat kNoticeGap = 17;
  static constexpr platform::CGFloat kNoImageExtra = 20;
  static constexpr double kProgressInterval = 0.2;

  VekTuneModalHeader(const platform::Rect& frame, int type) : ModalHeader(frame, type) {}
  // initWithFrame:ofType:
  static std::shared_ptr<VekTuneModalHeader> make(const platform::Rect& frame, int type);
  ~VekTuneModalHeader() override;
  const char* className() const override { return "VekTuneModalHeader"; }

  void setData(const Value& record, const platform::ImagePtr& preloadedImage) override;
  void flushPlayerData() override;

  void playTapped();
  void pauseTapped();
  void updateProgress();
  double getDuration() const;
  double getProgress() const;
  void listenerON();
  void listenerOff();
  void handleInterruption(const platform::Notification& notification);
  void routeChanged(const platform::Notification& notification);

  // MelvoPlayerDelegate
  void playerStatusReadyToPlayforAudio(MelvoPlayer& player) override;
  void playerItemDidReachEnd(const platform::Notification& notification, MelvoPlayer& player) override;
  void playerDidErrorOccured(const platform::MediaError& error, MelvoPlayer& player) override;

  std::string mediaUrl;
  std::shared_ptr<platform::Button> playButton;
  std::shared_ptr<platform::Button> pauseButton;
  std::shared_ptr<ProgressSlider> progressBar;
  std::shared_ptr<platform::Timer> progressTimer;
  std::shared_ptr<platform::Label> descriptionLabel;
  std::shared_ptr<platform::ImageView> scrollFade;
  std::shared_ptr<platform::Label> unAvailableLabel;
  std::shared_ptr<MelvoPlayer> vekTuneStreamer;
  bool wasPlaying = false;

 protected:
  void initUI() override;

 private:
  void initModalUI();
  void initPlayerUI();
  void showPlay();
  platform::NotificationCenter::Token interruptionToken_;
  platform::NotificationCenter::Token routeToken_;
};

}  // namespace melvo

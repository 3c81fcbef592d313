#pragma once
// `MiniPlayer`, the 48-point bar that shows what plays while the user browses: artwork, title,
// one meta line and play/pause; a wider video strip for video items; with an empty queue the
// offer "Play Weekly Top Songs". A tap on the bar presents the one player screen full screen;
// detail pages make their own bar for the panel at their foot. Main thread only.
#include <memory>
#include <mutex>
#include <string>

#include "foundation_ui/text_styles.h"
#include "platform/runtime/notification_center.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/view.h"
#include "shell/root_screens.h"

namespace melvo {

class MiniPlayer : public platform::View, public MiniPlayerBar {
 public:
  static constexpr double kHeight = 48;
  // The artwork stands as far in from the left edge as the button's icon from the right one.
  static constexpr double kArtX = 10;
  static constexpr double kArtSide = 42;
  static constexpr double kLabelX = kArtX + kArtSide + 10;
  static constexpr double kLabelHeight = 21;
  // The title's top: a title with a meta line under it, and a title alone (centred on the bar,
  // as the artwork and the button are).
  static constexpr double kTitleY = 5;
  static constexpr double kLoneTitleY = (kHeight - kLabelHeight) / 2;
  static constexpr const char* kOfferTitle = "Play Weekly Top Songs";
  static constexpr const char* kOfferImage = "small_logo";
  static constexpr const char* kWeeklyTitle = "Weekly Top Songs";
  static constexpr const char* kPlayImage = "Mini Player Play";
  static constexpr const char* kPauseImage = "Mini Player Pause";
  static constexpr const char* kVideoTagImage = "Tag Video";
  static constexpr const char* kAccessibilityLabel = "mini_player";
  static constexpr const char* kPlayerTitle = "Player";
  static constexpr const char* kArtworkFolder = "ProImageCache";
  static constexpr long kTapTag = 999;
  static constexpr int kMetaStyle = 32;
  // The bounce: lift by this share of the height, springs and the gap fill under the bar.
  static constexpr double kBounceLift = 0.48;

  explicit MiniPlayer(const platform::Rect& frame);
  // The application's bar: the frame given is ignored (main-screen width, 48 high).
  static std::shared_ptr<MiniPlayer> create();
  // A detail page's bar: with forDetailVC the frame is kept.
  static std::shared_ptr<MiniPlayer> create(const platform::Rect& frame, bool forDetailVC);
  const char* className() const override { return "MiniPlayer"; }
  static double height() { return kHeight; }

  // MiniPlayerBar.
  void playerWasHidden() override;
  void setNowPlaying() override { setNowPlaying(false); }
  void setPlayPauseIcon() override;
  void clearNowPlaying() override;

  void setNowPlaying(bool force);
  void showPlayer();
  void playPauseTap();
  void openWeeklyTopSongs();
  void playWeeklyTopSongs();
  void bouncePreview();
  void addVideoLayer(const std::shared_ptr<platform::Layer>& layer);
  void removeVideoLayer();
  platform::Rect getVideoFrame() const;
  void showBuffering(bool) {}
  void updateUIMode();
  void setLabelStyles();

  bool isPlayerShowing = false;
  bool isTransitioning = false;
  bool isPreviewing() const { return isPreviewing_; }
  const std::string& currentPlayingSongId() const { return currentPlayingSongId_; }

  std::shared_ptr<platform::ImageView> image;
  // The video strip's parts: made when a video first shows (none before).
  std::shared_ptr<platform::ImageView> videoThumbnail;
  std::shared_ptr<platform::ImageView> videoIcon1;
  std::shared_ptr<platform::Label> titleLabel, metaLabel, videoTitleLabel, videoMetaLabel;
  platform::ViewPtr bevel, imgBevel, videoMiniLayer, videoBevel;
  std::shared_ptr<platform::Button> tap;
  std::shared_ptr<platform::Button> playPause;

 private:
  void initUI();
  // Makes the video strip with its mark, in the mode's colours.
  void addVideoMiniLayer();
  // Shows or hides the video strip, making it the first time it shows.
  void showVideoStrip(bool shown);
  void setVideoStripColors();
  static bool isPlayingNow();
  void showPlayPauseIcon(bool playing);
  // Puts the title where its lines stand: at the top of two, centred when alone.
  void placeTitle();
  // Where the video thumbnail lies (and a playing video's layer goes), made or not.
  platform::Rect videoThumbnailFrame() const;
  std::weak_ptr<MiniPlayer> weakSelf();
  // The artwork file a record names under Documents/ProImageCache, when the name is one plain
  // component and the file decodes; else nothing.
  static platform::ImagePtr localArtwork(const Value& item);

  LabelStyles metaStyles_;
  std::string currentPlayingSongId_;
  bool isPreviewing_ = false;
  std::mutex videoLayerLock_;
  std::vector<platform::NotificationCenter::Token> observers_;
};

}  // namespace melvo

#pragma once
// `ArtPager`, the artwork strip of the player's header: five square tiles (second previous,
// previous, now playing, next, second next) on a strip that a horizontal swipe drags, with a
// blurred copy of the current art behind it. Released past 0.6 of a page, or flung faster than
// 690 pt/s, the strip slides one page and the queue plays the previous or next item; otherwise
// it springs back. `animateToNext` / `animateToPrevious` run the same slide for the transport.
// While a slide runs the swipe is off and any further slide is dropped; a slide that ends after
// the now-playing item changed (the user chose another) moves the queue no further. After the centre art has
// loaded and been blurred it posts "Player.artUpdated". It never changes the queue itself and
// redraws on `update`. Each tile is an `ArtView`, whose long press opens its item's options
// sheet. Main thread only.
#include <array>
#include <memory>

#include "feeds/tile_press.h"
#include "platform/graphics/image.h"
#include "platform/runtime/value.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/image_view.h"
#include "platform/ui/view.h"

namespace melvo::platform {
class PanGestureRecognizer;
}

namespace melvo {

class VideoPlayerVC;

class ArtView : public PressableTile<platform::ImageView> {
 public:
  static constexpr double kCornerRadius = 3;

  explicit ArtView(const platform::Rect& frame);
  static std::shared_ptr<ArtView> create(const platform::Rect& frame);
  const char* className() const override { return "ArtView"; }
  void didCreate() override;
  // The options sheet of the tile's item with the art it shows.
  void handleForceTouch();

  Value data = Value::object();
};

class ArtPager : public platform::View, public platform::GestureRecognizerDelegate {
 public:
  static constexpr double kArtPadding = 5;
  static constexpr double kPageThreshold = 0.6;
  static constexpr double kFlingSpeed = 690;
  static constexpr platform::Duration kVelocityFreshness = std::chrono::milliseconds(120);
  static constexpr double kPanAngleLimit = 39;
  static constexpr double kSlideDuration = 0.34;
  static constexpr double kSlideDamping = 0.69;
  static constexpr double kFade = 0.26;
  static constexpr double kProgrammaticVelocity = 0.21;
  static constexpr double kBackdropScale = 1.25;
  static constexpr double kBackdropOffset = -0.034;
  static constexpr double kBlurRadius = 84;
  static constexpr float kFadeOverhang = 1;
  static constexpr double kVideoStripAlpha = 0.69;
  static constexpr double kVideoHeaderAlpha = 0.05;
  static constexpr const char* kFadeImage = "Blur Fade";
  static constexpr const char* kArtUpdated = "Player.artUpdated";
  static constexpr int kTiles = 5;
  static constexpr int kNowPlayingTile = 2;

  explicit ArtPager(const platform::Rect& frame);
  static std::shared_ptr<ArtPager> create(const platform::Rect& frame);
  const char* className() const override { return "ArtPager"; }
  void didCreate() override;
  void layoutSubviews() override;
  static double artPadding() { return kArtPadding; }

  // The player screen whose thumbnails the pager brings forward.
  void setPlayer(const std::shared_ptr<VideoPlayerVC>& player) { player_ = player; }
  void setHeaderReference(const platform::ViewPtr& header) { playerHeader_ = header; }
  // Reloads the five tiles and the backdrop from the queue and puts the strip back at rest.
  void update();
  std::shared_ptr<ArtView> getArtView(int index) const;
  platform::ImagePtr getNowPlayingImage() const;
  bool crossedPageThreshold(double translation) const;
  // One slide to the translation x; dropped while another runs.
  void animateArtTo(float x, float velocity, bool pageChange, const platform::Point& direction, bool viaSwipe);
  void animateToNext();
  void animateToPrevious();
  void jumpToVideoUI();
  void jumpToMusicUI();
  // A card laid over the art (the player's video callout) stands for it: the blurred backdrop,
  // larger than the pager, would show round the card as loose pieces of glow.
  void setCoveredByCard(bool covered);
  void updateUIMode();

  bool gestureRecognizerShouldBegin(platform::GestureRecognizer& recognizer) override;
  void handlePanGestures(platform::GestureRecognizer& recognizer);

  // Parts (tests read them).
  const platform::ViewPtr& slider() const { return slider_; }
  const std::shared_ptr<platform::ImageView>& bgArt() const { return bgArt_; }
  const std::shared_ptr<platform::ImageView>& bgArtFade() const { return bgArtFade_; }
  const std::shared_ptr<platform::PanGestureRecognizer>& drag() const { return drag_; }
  double pageSize() const { return pageSize_; }
  // The strip's horizontal translation.
  double stripTranslation() const;
  bool isSliding() const;

 private:
  void placeTiles();
  // The blurred art behind the strip, or none; the backdrop's fill shows only under a picture.
  void setBackdrop(platform::ImagePtr blurred);
  void setHeaderAlpha(double alpha);
  void showThumb(int index);
  static bool playsAsVideo(const Value* item);

  platform::ViewPtr slider_;
  std::array<std::shared_ptr<ArtView>, kTiles> artViews_{};
  std::shared_ptr<platform::ImageView> bgArt_;
  std::shared_ptr<platform::ImageView> bgArtFade_;
  platform::ViewPtr hitFill_;
  std::shared_ptr<platform::PanGestureRecognizer> drag_;
  platform::Size laidOutSize_{-1, -1};
  float panStart_ = 0;
  float pageSize_ = 0;
  platform::MonotonicTime lastChange_;
  platform::Point exitVelocity_;
  bool isCurrentTrackVideo_ = false;
  std::weak_ptr<VideoPlayerVC> player_;
  std::weak_ptr<platform::View> playerHeader_;
};

}  // namespace melvo

#pragma once
// `BadgeView`: a small square that shows one status of a grid item as a tinted icon: its
// download state, how far it was heard, or its like state. Its content comes from the nib
// "BadgeView" (built in code: the icon and the spinner centred, each with a width constraint).
// Assigning a kind redraws it; the light/dark switch re-tints the current kind. The badge
// starts as `none`, shown and without an icon. Main thread only.
#include <memory>
#include <optional>
#include <string>

#include "foundation_ui/mode_aware.h"

namespace melvo::platform {
class ActivityIndicator;
class Constraint;
class ImageView;
class NibRegistry;
}  // namespace melvo::platform

namespace melvo {

class BadgeView : public BaseXIBView {
 public:
  enum class DownloadStatus { none = 0, pending = 1, downloading = 2, completed = 3 };
  enum class PlayState { unplayed = 0, inProgress = 1, played = 2, none = 3 };
  enum class LikeStatus { unliked = 0, pending = 1, liked = 2 };
  // 0 to 3; anything else has no case.
  static std::optional<DownloadStatus> downloadStatus(int rawValue);

  // What the badge shows: a kind with its value.
  struct BadgeType {
    enum class Kind { download, playState, like, none };
    Kind kind = Kind::none;
    DownloadStatus downloadStatus = DownloadStatus::none;  // read for download
    PlayState playState = PlayState::none;                 // read for playState
    LikeStatus likeStatus = LikeStatus::unliked;           // read for like

    static constexpr BadgeType download(DownloadStatus s) { return {Kind::download, s, PlayState::none, {}}; }
    static constexpr BadgeType play(PlayState s) { return {Kind::playState, DownloadStatus::none, s, {}}; }
    static constexpr BadgeType like(LikeStatus s) { return {Kind::like, DownloadStatus::none, PlayState::none, s}; }
    static constexpr BadgeType none() { return {}; }
  };

  static constexpr const char* kNibName = "BadgeView";
  static constexpr const char* kProgressIcon = "Icon Download Progress Inline";
  static constexpr const char* kPendingIcon = "Icon Download Pending";
  static constexpr const char* kCompleteIcon = "Icon Download Complete Inline";
  static constexpr const char* kNotPlayedIcon = "Not Played";
  static constexpr const char* kPlayProgressIcon = "Play Progress";

  explicit BadgeView(const platform::Rect& frame = platform::Rect::zero()) : BaseXIBView(frame) {}
  const char* className() const override { return "BadgeView"; }
  std::string nibName() const override { return kNibName; }
  // The nib: the icon and the spinner centred in a 20-point square, connected to the owner.
  static void registerNib(platform::NibRegistry& registry);

  const BadgeType& badgeType() const { return badgeType_; }
  // The kind's handler (download, play state; none hides the badge), then its colours.
  void setBadgeType(const BadgeType& type);

  // Backgrounds bgColor, then the colours of the current kind.
  void updateUIMode() override;

  // Each assignment writes the value into its constraint's constant.
  float imageWidth() const { return imageWidth_; }
  void setImageWidth(float value);
  float imageCenterX() const { return imageCenterX_; }
  void setImageCenterX(float value);
  float imageCenterY() const { return imageCenterY_; }
  void setImageCenterY(float value);
  float loaderWidth() const { return loaderWidth_; }
  void setLoaderWidth(float value);

  std::shared_ptr<platform::ImageView> imageView;
  std::shared_ptr<platform::ActivityIndicator> loaderView;
  std::shared_ptr<platform::Constraint> imageWidthContraint;
  std::shared_ptr<platform::Constraint> imageCenterXContraint;
  std::shared_ptr<platform::Constraint> imageCeterYContraint;
  std::shared_ptr<platform::Constraint> loaderWidthConstraint;

 private:
  void handleDownload(DownloadStatus status);
  void handlePlayState(PlayState state);
  void setupColors();
  void showIcon(const char* name);

  BadgeType badgeType_;
  float imageWidth_ = 20;
  float imageCenterX_ = 0;
  float imageCenterY_ = 0;
  float loaderWidth_ = 20;
};

}  // namespace melvo

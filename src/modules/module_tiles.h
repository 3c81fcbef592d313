#pragma once
// The tiles of the horizontal module rows of the newer screens, each from its nib (built in
// code, named as its class) and each drawing one `ModuleCell`:
//   `TextOverlayCell`          the three-tile menu: title over the artwork;
//   `CustomTextOverlayCell`    its caller-tune variant: the artwork tilted by -10 degrees on a
//                              background taken from the loaded artwork;
//   `GradientImageCell`        circular artwork in a bevelled double gradient ring;
//   `ShortVideosCell`          a partner's short video: picture, creator, partner button, and a
//                              blur with a censor eye over explicit items;
//   `CarousalDescriptionCell`  a card of the item's own colour with title and description;
//   `VideoCarousalCell`        a video card: thumbnail, song art, content rating, artists, and a
//                              blur with an eye over explicit items while explicit content is off;
//   `VideoStationCell`         a station card over the item's gradient;
//   `LoaderCollectionViewCell` a spinner cell (registered, dequeued by no screen).
// Every refreshView() accepts an empty item (reuse empties it first): texts become empty and
// image views are cleared, so nothing of an earlier item stays once the next one is bound. Two
// values are set only when an artwork load completes and so keep their state when the next
// item has no link: the overlay tile's background and the video card's artist count.
// Main thread only.
#include <memory>

#include "modules/base_module_cell.h"

namespace melvo::platform {
class ActivityIndicator;
class Button;
class Constraint;
class ImageView;
class Label;
class NibRegistry;
class VisualEffectView;
}  // namespace melvo::platform

namespace melvo {

class TextOverlayCell : public BaseModuleCell {
 public:
  static constexpr const char* kNibName = "TextOverlayCell";
  using BaseModuleCell::BaseModuleCell;
  const char* className() const override { return "TextOverlayCell"; }
  static void registerNib(platform::NibRegistry& registry);

  void updateUIMode() override;
  void setupFonts() override;
  void setupLayers() override;
  platform::ImagePtr imageForCTA() const override;
  void refreshView() override;

  std::shared_ptr<platform::Label> titleLabel;
  std::shared_ptr<platform::ImageView> imageView;
};

class CustomTextOverlayCell : public BaseModuleCell {
 public:
  static constexpr const char* kNibName = "CustomTextOverlayCell";
  // -10 degrees.
  static constexpr double kTiltRadians = -0.17453292519943295;
  static constexpr float kArtworkColourAlpha = 0.5f;
  using BaseModuleCell::BaseModuleCell;
  const char* className() const override { return "CustomTextOverlayCell"; }
  static void registerNib(platform::NibRegistry& registry);

  void updateUIMode() override;
  void setupFonts() override;
  void setupLayers() override;
  platform::ImagePtr imageForCTA() const override;
  void refreshView() override;

  std::shared_ptr<platform::Label> titleLabel;
  platform::ViewPtr imageContainerView;
  std::shared_ptr<platform::ImageView> imageView;
};

class GradientImageCell : public BaseModuleCell {
 public:
  static constexpr const char* kNibName = "GradientImageCell";
  using BaseModuleCell::BaseModuleCell;
  const char* className() const override { return "GradientImageCell"; }
  static void registerNib(platform::NibRegistry& registry);

  void updateUIMode() override;
  void setupFonts() override;
  void setupLayers() override;
  platform::ImagePtr imageForCTA() const override;
  void refreshView() override;

  platform::ViewPtr outerView;
  platform::ViewPtr midView;
  std::shared_ptr<platform::ImageView> imageView;
  std::shared_ptr<platform::Label> titleLabel;
};

class ShortVideosCell : public BaseModuleCell {
 public:
  static constexpr const char* kNibName = "ShortVideosCell";
  static constexpr const char* kCensorEyeImage = "Icon Censor Eye";
  static constexpr const char* kArrowImage = "Icon Disclosure";
  using BaseModuleCell::BaseModuleCell;
  const char* className() const override { return "ShortVideosCell"; }
  static void registerNib(platform::NibRegistry& registry);

  void updateUIMode() override;
  void setupFonts() override;
  void setupLayers() override;
  platform::ImagePtr imageForCTA() const override;
  void refreshView() override;
  // The partner button's action: opens the module's partner link when it is a link the system
  // opens (nothing for an empty or unreadable one), then tells the handler of the tap.
  void onPartner();

  std::shared_ptr<platform::ImageView> mainImageView;
  platform::ViewPtr centreImageContainer;
  std::shared_ptr<platform::ImageView> centreImageView;
  std::shared_ptr<platform::VisualEffectView> blurView;
  std::shared_ptr<platform::ImageView> censorEye;
  std::shared_ptr<platform::ImageView> userImageView;
  std::shared_ptr<platform::Label> userNameLabel;
  std::shared_ptr<platform::Button> onPartnerButton;
  std::shared_ptr<platform::ImageView> arrowImageView;
  std::shared_ptr<platform::ImageView> partnerWatermarkImageView;
};

class CarousalDescriptionCell : public BaseModuleCell {
 public:
  static constexpr const char* kNibName = "CarousalDescriptionCell";
  using BaseModuleCell::BaseModuleCell;
  const char* className() const override { return "CarousalDescriptionCell"; }
  static void registerNib(platform::NibRegistry& registry);

  // The card colour: the item's "#RRGGBB" background colour, else subtleColor.
  void updateUIMode() override;
  void setupFonts() override;
  void setupLayers() override;
  platform::ImagePtr imageForCTA() const override;
  void refreshView() override;

  std::shared_ptr<platform::Label> titleLabel;
  std::shared_ptr<platform::Label> descriptionLabel;
  std::shared_ptr<platform::ImageView> imageView;
};

class VideoCarousalCell : public BaseModuleCell {
 public:
  static constexpr const char* kNibName = "VideoCarousalCell";
  static constexpr const char* kEyeImage = "Icon Censor Eye";
  static constexpr int kMetaStyle = 32;
  using BaseModuleCell::BaseModuleCell;
  const char* className() const override { return "VideoCarousalCell"; }
  static void registerNib(platform::NibRegistry& registry);

  struct Rating {
    const char* image;
    float width;
  };
  // The rating mark of a content category (compared exactly); explicit items without a known
  // category are rated "A", everything else "U".
  static Rating rating(const ModuleCell* item);

  void updateUIMode() override;
  void setupLayers() override;
  platform::ImagePtr imageForCTA() const override;
  void refreshView() override;

  std::shared_ptr<platform::VisualEffectView> blurView;
  std::shared_ptr<platform::ImageView> videoThumbnailImageView;
  std::shared_ptr<platform::ImageView> eyeView;
  platform::ViewPtr songArtContainerView;
  std::shared_ptr<platform::ImageView> songArtImageView;
  std::shared_ptr<platform::Label> titleLabel;
  std::shared_ptr<platform::ImageView> contentRating;
  std::shared_ptr<platform::Constraint> contentRatingWidth;
  std::shared_ptr<platform::Label> descriptionLabel;
  std::shared_ptr<platform::ImageView> firstPrimaryArtistImageView;
  std::shared_ptr<platform::Label> moreArtistCountLabel;
};

class VideoStationCell : public BaseModuleCell {
 public:
  static constexpr const char* kNibName = "VideoStationCell";
  using BaseModuleCell::BaseModuleCell;
  const char* className() const override { return "VideoStationCell"; }
  static void registerNib(platform::NibRegistry& registry);

  // The base's, then a drop shadow under both labels.
  void awakeFromNib() override;
  // The card colour: the item's "#RRGGBB" background colour, else subtleColor.
  void updateUIMode() override;
  void setupLayers() override;
  void refreshView() override;

  std::shared_ptr<platform::Label> stationLabel;
  std::shared_ptr<platform::Label> titleLabel;
  platform::ViewPtr stationArtBackgroundView;
  std::shared_ptr<platform::ImageView> stationArtImageView;
};

class LoaderCollectionViewCell : public BaseCollectionViewCell {
 public:
  static constexpr const char* kNibName = "LoaderCollectionViewCell";
  using BaseCollectionViewCell::BaseCollectionViewCell;
  const char* className() const override { return "LoaderCollectionViewCell"; }
  static void registerNib(platform::NibRegistry& registry);

  void awakeFromNib() override;
  void updateUIMode() override;

  std::shared_ptr<platform::ActivityIndicator> loader;
};

// Every tile's nib.
void registerModuleTileNibs(platform::NibRegistry& registry);

}  // namespace melvo

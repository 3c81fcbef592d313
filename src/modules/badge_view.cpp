/*
 * Builds the badge's content as a nib and turns an assigned kind into visibility, icon and tint.
 * The nib callback creates the views and constraints and hands them to the owning badge, whose
 * later calls work through those shared pointers. setBadgeType stores the kind, lets a handler
 * pick icon and visibility, then runs setupColors, which reads the stored kind. updateUIMode
 * enters at that last step, so a mode switch recolours without touching icon, animation or
 * visibility. Until the nib is connected the view pointers are null, and the icon and tint steps
 * are skipped.
 */
#include "modules/badge_view.h"

#include "foundation/colors.h"
#include "foundation_ui/view_extensions.h"
#include "platform/graphics/image_registry.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/constraint.h"
#include "platform/ui/image_view.h"
#include "platform/ui/layer.h"
#include "platform/ui/nib_registry.h"

namespace melvo {

namespace {

namespace pf = platform;

// Equals the initial imageWidth_ and loaderWidth_, so the getters agree with the constraints
// before any setter has run. Change them together.
constexpr pf::CGFloat kBadgeNibSide = 20;

// A square of the side held by `width`, centred in `content` at the offsets.
void centreSquare(const pf::ViewPtr& content, const pf::ViewPtr& view, const std::shared_ptr<pf::Constraint>& width,
                  const std::shared_ptr<pf::Constraint>& centerX, const std::shared_ptr<pf::Constraint>& centerY) {
  // The view joins `content` before its constraints do, because the centring constraints tie the
  // two and need both in one hierarchy.
  content->addSubview(view);
  content->addConstraint(width);
  // Height is tied to the view's own width, so changing the one width constant resizes both sides:
  // setImageWidth(12) gives a 12 by 12 icon.
  content->addConstraint(
      pf::Constraint::make(view, pf::LayoutAttribute::Height, pf::LayoutRelation::Equal, view,
                           pf::LayoutAttribute::Width, 1, 0));
  content->addConstraint(centerX);
  content->addConstraint(centerY);
}

}  // namespace

// The range check comes before the cast, so no value without an enumerator gets through: 3 becomes
// completed, while 4 and -1 give nullopt.
std::optional<BadgeView::DownloadStatus> BadgeView::downloadStatus(int rawValue) {
  if (rawValue < 0 || rawValue > 3) return std::nullopt;
  return static_cast<DownloadStatus>(rawValue);
}

void BadgeView::registerNib(pf::NibRegistry& registry) {
  registry.registerNib(kNibName, [](const std::shared_ptr<void>& owner) {
    auto content = pf::View::create({0, 0, kBadgeNibSide, kBadgeNibSide});
    auto icon = pf::ImageView::create({0, 0, kBadgeNibSide, kBadgeNibSide});
    icon->setContentMode(pf::ContentMode::ScaleAspectFit);
    auto loader = std::make_shared<pf::ActivityIndicator>(pf::Rect{0, 0, kBadgeNibSide, kBadgeNibSide});
    auto iconWidth = pf::Constraint::make(icon, pf::LayoutAttribute::Width, kBadgeNibSide);
    auto iconX = pf::Constraint::make(icon, pf::LayoutAttribute::CenterX, pf::LayoutRelation::Equal, content,
                                      pf::LayoutAttribute::CenterX, 1, 0);
    auto iconY = pf::Constraint::make(icon, pf::LayoutAttribute::CenterY, pf::LayoutRelation::Equal, content,
                                      pf::LayoutAttribute::CenterY, 1, 0);
    auto loaderWidth = pf::Constraint::make(loader, pf::LayoutAttribute::Width, kBadgeNibSide);
    centreSquare(content, icon, iconWidth, iconX, iconY);
    centreSquare(content, loader, loaderWidth,
                 pf::Constraint::make(loader, pf::LayoutAttribute::CenterX, pf::LayoutRelation::Equal, content,
                                      pf::LayoutAttribute::CenterX, 1, 0),
                 pf::Constraint::make(loader, pf::LayoutAttribute::CenterY, pf::LayoutRelation::Equal, content,
                                      pf::LayoutAttribute::CenterY, 1, 0));
    // The owner arrives untyped and must point to a View, since the static cast does not check
    // that. The dynamic cast does check for a badge: with another owner the content is still
    // returned, but nothing is connected.
    if (auto badge = std::dynamic_pointer_cast<BadgeView>(std::static_pointer_cast<pf::View>(owner))) {
      badge->imageView = icon;
      badge->loaderView = loader;
      badge->imageWidthContraint = iconWidth;
      badge->imageCenterXContraint = iconX;
      badge->imageCeterYContraint = iconY;
      badge->loaderWidthConstraint = loaderWidth;
    }
    return std::vector<pf::ViewPtr>{content};
  });
}

// This and the three setters below keep the value in a field for the getter and pass it to the
// live constraint if the nib has supplied one. The centre values are offsets from the content's
// centre, so 0 means centred.
void BadgeView::setImageWidth(float value) {
  imageWidth_ = value;
  if (imageWidthContraint) imageWidthContraint->setConstant(value);
}

void BadgeView::setImageCenterX(float value) {
  imageCenterX_ = value;
  if (imageCenterXContraint) imageCenterXContraint->setConstant(value);
}

void BadgeView::setImageCenterY(float value) {
  imageCenterY_ = value;
  if (imageCeterYContraint) imageCeterYContraint->setConstant(value);
}

void BadgeView::setLoaderWidth(float value) {
  loaderWidth_ = value;
  if (loaderWidthConstraint) loaderWidthConstraint->setConstant(value);
}

void BadgeView::setBadgeType(const BadgeType& type) {
  // Stored first because setupColors reads badgeType_, not the argument.
  badgeType_ = type;
  switch (type.kind) {
    case BadgeType::Kind::download:
      handleDownload(type.downloadStatus);
      break;
    case BadgeType::Kind::playState:
      handlePlayState(type.playState);
      break;
    case BadgeType::Kind::none:
      setHidden(true);
      break;
    case BadgeType::Kind::like:
      break;
  }
  setupColors();
}

void BadgeView::showIcon(const char* name) {
  if (imageView) {
    // Template rendering draws the image's shape in the view's tint colour. Without it the tints
    // chosen in setupColors would not show.
    imageView->setImage(
        pf::ImageRegistry::shared().image(name)->withRenderingMode(pf::RenderingMode::AlwaysTemplate));
  }
}

void BadgeView::handleDownload(DownloadStatus status) {
  // Shown first, to undo the hiding left by an earlier `none`; the `none` case then hides the
  // badge again. handlePlayState follows the same pattern.
  setHidden(false);
  switch (status) {
    case DownloadStatus::none:
      setHidden(true);
      break;
    case DownloadStatus::pending:
      showIcon(kProgressIcon);
      if (imageView) ViewExtension::startRotating(*imageView);
      break;
    case DownloadStatus::downloading:
      showIcon(kPendingIcon);
      if (imageView) imageView->layer().removeAnimation(ViewExtension::kRotationAnimationKey);
      break;
    case DownloadStatus::completed:
      showIcon(kCompleteIcon);
      if (imageView) imageView->layer().removeAnimation(ViewExtension::kRotationAnimationKey);
      break;
  }
}

void BadgeView::handlePlayState(PlayState state) {
  setHidden(false);
  switch (state) {
    case PlayState::unplayed:
      showIcon(kNotPlayedIcon);
      break;
    case PlayState::inProgress:
      showIcon(kPlayProgressIcon);
      break;
    case PlayState::played:
      // The same image as a completed download. The tint tells them apart: item title colour here,
      // highlight colour there.
      showIcon(kCompleteIcon);
      break;
    case PlayState::none:
      setHidden(true);
      break;
  }
}

// Sets colours and nothing else, so it can be repeated for the same kind, as updateUIMode does.
// Only the value that belongs to the current kind is read.
void BadgeView::setupColors() {
  auto tint = [this](const Color& color) {
    if (imageView) imageView->setTintColor(color);
  };
  switch (badgeType_.kind) {
    case BadgeType::Kind::download:
      switch (badgeType_.downloadStatus) {
        case DownloadStatus::none: tint(Styles_n::bgColor()); break;
        case DownloadStatus::pending: tint(Styles_n::itemMetaColor()); break;
        case DownloadStatus::downloading:
        case DownloadStatus::completed: tint(Styles_n::highlightColor()); break;
      }
      break;
    case BadgeType::Kind::playState:
      switch (badgeType_.playState) {
        case PlayState::unplayed:
        case PlayState::inProgress: tint(Styles_n::highlightColor()); break;
        case PlayState::played: tint(Styles_n::itemTitleColor()); break;
        case PlayState::none: tint(Styles_n::bgColor()); break;
      }
      break;
    case BadgeType::Kind::like:
      // The icon's own background is cleared too, since updateUIMode has just painted it with
      // bgColor.
      setBackgroundColor(Color::clearColor());
      if (contentView()) contentView()->setBackgroundColor(Color::clearColor());
      if (imageView) imageView->setBackgroundColor(Color::clearColor());
      switch (badgeType_.likeStatus) {
        case LikeStatus::unliked: tint(Styles_n::itemTitleColor()); break;
        case LikeStatus::pending:
          if (loaderView) loaderView->setColor(Styles_n::fillColor());
          break;
        case LikeStatus::liked: tint(Styles_n::alertColor()); break;
      }
      break;
    case BadgeType::Kind::none:
      tint(Styles_n::bgColor());
      break;
  }
}

void BadgeView::updateUIMode() {
  BaseXIBView::updateUIMode();
  // Must come before setupColors: a like badge clears this background again, and in the reverse
  // order it would end up with an opaque square behind the icon.
  if (imageView) imageView->setBackgroundColor(Styles_n::bgColor());
  setupColors();
}

}  // namespace melvo

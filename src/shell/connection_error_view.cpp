/*
 * Builds and lays out a full-window page for a failed connection: background, logo with an error
 * badge, centred message and a retry button. Creation builds the parts once and adds the page to
 * the current window. After that, each layout pass recomputes the frames from the background's
 * size, with the logo's choice and the message's measured height kept between passes. A tap on the
 * button swaps its title for a spinner and hands the retry to the SDK delegate; the failure path
 * reverses that swap, so the button can be tapped again.
 */
#include "shell/connection_error_view.h"

#include <cmath>
#include <string>

#include "foundation_ui/fonts.h"
#include "foundation_ui/image_processing.h"
#include "foundation_ui/palette.h"
#include "foundation_ui/text_measure.h"
#include "foundation_ui/text_styles.h"
#include "platform/graphics/image_registry.h"
#include "platform/text/attributed_string.h"
#include "platform/text/paragraph_style.h"
#include "platform/ui/application.h"
#include "platform/ui/screen.h"
#include "shell/melvo_sdk_delegate.h"

namespace melvo {

namespace {
constexpr float kBadgeSide = 60;
// Half of kBadgeSide, which is what centres the badge on the corner; change the two together.
constexpr float kBadgeOffset = 30;
constexpr float kRetryWidth = 184;
constexpr float kRetryBottomGap = 30;
constexpr float kMessageSideMargin = 27;
constexpr float kMessageGap = 30;
constexpr double kMessageFontSize = 14;
constexpr int kSemibold = 2;
constexpr double kEmojiFontSize = 24;
constexpr float kEmojiSpacingBefore = 6;
constexpr std::uint32_t kSpinnerTint = 0x121212;
}  // namespace

ConnectionErrorView::ConnectionErrorView() = default;

// Building is a separate step from construction because initUI calls shared_from_this, which needs
// a shared_ptr to own the object already.
std::shared_ptr<ConnectionErrorView> ConnectionErrorView::create() {
  auto page = std::make_shared<ConnectionErrorView>();
  page->initUI();
  return page;
}

// Picks the logo's side and image word. Widths under 375 get 129.5 whatever the scale; from 375 up
// the scale decides, so 375 at scale 2 gives 164 and 414 at scale 3 gives 151.125.
ConnectionErrorView::LogoChoice ConnectionErrorView::logoFor(double windowWidth, double screenScale) {
  if (windowWidth < 375) return {129.5f, kLogoStandard};
  return {screenScale >= 3 ? 151.125f : 164.0f, kLogoPlus};
}

namespace {

// The window the page covers: the one shown (a host's window is key), else the application
// object's before a host shows one.
std::shared_ptr<platform::Window> pageWindow() {
  if (auto key = platform::Application::shared().keyWindow()) return key;
  return MelvoSDKDelegate::doorway().window;
}

}  // namespace

void ConnectionErrorView::initLaunchScreenCopy() {
  bgFill_ = platform::ImageView::create(bounds());
  bgFill_->setAutoresizingMask(platform::kAutoresizingFlexibleSize);
  bgFill_->setImage(platform::ImageRegistry::shared().image(kBackgroundImage));
  // The retry button is a subview of this image view, so touches must be let through here to reach
  // it.
  bgFill_->setUserInteractionEnabled(true);
  // Starts with an empty frame and no image; placeParts supplies both.
  logo_ = platform::ImageView::create({});
  bgFill_->addSubview(logo_);
  addSubview(bgFill_);
}

void ConnectionErrorView::initUI() {
  // May be null. The page then takes the main screen's bounds and is left without a superview at
  // the end of this method.
  const auto window = pageWindow();
  setFrame(window ? window->bounds() : platform::Screen::main().bounds());
  // The page covers its window at every size the window takes.
  setAutoresizingMask(platform::kAutoresizingFlexibleSize);
  initLaunchScreenCopy();

  errorBadge_ = platform::ImageView::create({0, 0, kBadgeSide, kBadgeSide});
  errorBadge_->setImage(platform::ImageRegistry::shared().image(kErrorImage));
  bgFill_->addSubview(errorBadge_);

  retryBtn_ = Styles_n::newSubtleButton();
  retryBtn_->setTitle(std::string(kRetryTitle), platform::kControlStateNormal);
  const Color subtitle = Styles_n::headerSubtitleColor();
  retryBtn_->setBackgroundImage(Util::imageFromColor(subtitle), platform::kControlStateNormal);
  // When tapColor gives no colour, the pressed button keeps its normal fill.
  retryBtn_->setBackgroundImage(Util::imageFromColor(Styles_n::tapColor(subtitle).value_or(subtitle)),
                                platform::kControlStateHighlighted);
  retryBtn_->addTarget(std::static_pointer_cast<ConnectionErrorView>(shared_from_this()), &ConnectionErrorView::retryTapped,
                       platform::kControlEventTouchUpInside);
  bgFill_->addSubview(retryBtn_);

  // One paragraph style object serves the whole text and the emoji, so the emoji's spacing
  // before is the paragraph's.
  auto paragraph = std::make_shared<platform::ParagraphStyle>();
  paragraph->alignment = platform::TextAlignment::Center;
  paragraph->paragraphSpacingBefore = 0;
  platform::TextAttributes whole;
  whole.font = Font_n::size(kMessageFontSize, kSemibold, true);
  whole.foregroundColor = subtitle;
  whole.paragraphStyle = paragraph;
  platform::AttributedString text(kMessage, whole);
  platform::TextAttributes emoji;
  emoji.font = Font_n::size(kEmojiFontSize);
  emoji.paragraphStyle = paragraph;
  paragraph->paragraphSpacingBefore = kEmojiSpacingBefore;
  text.addAttributes(emoji, text.find(kEmoji));
  message_ = std::make_shared<platform::Label>(platform::Rect{});
  message_->setNumberOfLines(0);
  message_->setAttributedText(text);
  message_->setUserInteractionEnabled(false);
  bgFill_->addSubview(message_);

  bgFill_->bringSubviewToFront(retryBtn_);
  placeParts();
  if (window) window->addSubview(std::static_pointer_cast<View>(shared_from_this()));
}

void ConnectionErrorView::layoutSubviews() {
  View::layoutSubviews();
  placeParts();
}

void ConnectionErrorView::placeParts() {
  // A layout pass can come before initUI has finished. The message is the last part made, so once
  // it exists the logo and badge, used below unchecked, exist too.
  if (!bgFill_ || !retryBtn_ || !message_) return;
  const platform::Rect fill = bgFill_->bounds();
  // The logo by the window's width and the screen's scale, centred.
  const LogoChoice choice = logoFor(fill.width(), platform::Screen::main().scale());
  if (choice.word != logoWord_) {
    logoWord_ = choice.word;
    logo_->setImage(platform::ImageRegistry::shared().find(std::string(kLogoImagePrefix) + choice.word));
  }
  logo_->setFrame({(fill.width() - choice.size) / 2, (fill.height() - choice.size) / 2, choice.size, choice.size});

  // The badge sits centred on the logo's bottom-right corner.
  const platform::Rect logoFrame = logo_->frame();
  // With a 375-wide fill at scale 2 the logo starts at 105.5 and ends at 269.5, so the badge's x
  // is floor(239.5) = 239.
  const float badgeX = std::floor(static_cast<float>(logoFrame.origin.x + logoFrame.width() - kBadgeOffset));
  const float badgeY = std::floor(static_cast<float>(logoFrame.origin.y + logoFrame.height() - kBadgeOffset));
  errorBadge_->setFrame({badgeX, badgeY, kBadgeSide, kBadgeSide});

  // The button keeps the height it already has; only its position and fixed width are set. A
  // 375-wide fill puts its x at ceil(95.5) = 96.
  const double buttonHeight = retryBtn_->frame().height();
  retryBtn_->setFrame(platform::Rect(std::ceil((fill.width() - kRetryWidth) / 2), fill.height() - buttonHeight - kRetryBottomGap,
                                     kRetryWidth, buttonHeight));

  const float labelWidth = static_cast<float>(fill.width()) - 2 * kMessageSideMargin;
  // Text is measured again only when the width changes, for example to 321 for a 375-wide fill.
  // Code that changes the message later must also invalidate messageWidth_, or the old height
  // stays.
  if (labelWidth != messageWidth_) {
    messageWidth_ = labelWidth;
    messageHeight_ = std::ceil(Util_n::multilineAttributedStringHeight(message_->attributedText(), labelWidth)) + 1;
  }
  message_->setFrame(
      {kMessageSideMargin, retryBtn_->frame().origin.y - messageHeight_ - kMessageGap, labelWidth, messageHeight_});
}

void ConnectionErrorView::retryTapped() {
  retryBtn_->setTitle(std::string(), platform::kControlStateNormal);
  // A further tap while a spinner is showing replaces it, so spinners never pile up on the button.
  if (spinner_) {
    spinner_->stopAnimating();
    spinner_->removeFromSuperview();
    spinner_.reset();
  }
  spinner_ = platform::ActivityIndicator::create(platform::ActivityIndicatorStyle::White);
  spinner_->setFrame(retryBtn_->bounds());
  spinner_->setTintColor(Styles_n::getCustomColor(kSpinnerTint, 1));
  spinner_->setUserInteractionEnabled(false);
  retryBtn_->addSubview(spinner_);
  spinner_->startAnimating();
  // Comes last so that a failure reported before this call returns still finds the spinner to
  // remove.
  MelvoSDKDelegate::doorway().retryDefaultConfigOnError();
}

// Also valid with no retry under way: without a spinner it just sets the title again.
void ConnectionErrorView::retryFailed() {
  if (spinner_) {
    spinner_->stopAnimating();
    spinner_->removeFromSuperview();
    spinner_.reset();
  }
  retryBtn_->setTitle(std::string(kRetryTitle), platform::kControlStateNormal);
}

}  // namespace melvo

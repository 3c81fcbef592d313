#pragma once
// `ConnectionErrorView`, the page that covers the screen when the home page request fails:
// the launch screen's background and logo with an error badge, a short message and a Retry
// button. Retry records an event and fetches the launch data again; while that runs the
// button shows a spinner instead of its title, until the next failure brings the title back
// (retryFailed). The application object owns the page (connectionErrorScreen) and places it
// over the window shown (the key window: a host's; else the application object's), following its
// size. The colours are taken when the page is built.
#include <memory>

#include "platform/ui/activity_indicator.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/view.h"

namespace melvo {

class ConnectionErrorView : public platform::View {
 public:
  static constexpr const char* kBackgroundImage = "Launch Screen BG";
  static constexpr const char* kErrorImage = "Launch Error";
  // "Launch Logo %@" with kLogoStandard or kLogoPlus.
  static constexpr const char* kLogoImagePrefix = "Launch Logo ";
  static constexpr const char* kLogoStandard = "Standard";
  static constexpr const char* kLogoPlus = "Plus";
  static constexpr const char* kRetryTitle = "Retry";
  static constexpr const char* kMessage =
      "\xF0\x9F\xA4\x94\nWe\xE2\x80\x99re having trouble connecting.\nPlease check your internet and try again.";
  static constexpr const char* kEmoji = "\xF0\x9F\xA4\x94";

  // Builds the page over the bounds of the window shown and adds it to that window.
  // Use create(): the button's action needs the page shared.
  static std::shared_ptr<ConnectionErrorView> create();
  ConnectionErrorView();
  const char* className() const override { return "ConnectionErrorView"; }

  void retryTapped();
  void retryFailed();
  // The logo, badge, message and button placed for the page's size, as it was built: the page
  // follows its window's size.
  void layoutSubviews() override;

  // Logo size and word by window width and screen scale.
  struct LogoChoice {
    float size;
    const char* word;
  };
  static LogoChoice logoFor(double windowWidth, double screenScale);

  const std::shared_ptr<platform::ImageView>& bgFill() const { return bgFill_; }
  const std::shared_ptr<platform::ImageView>& logo() const { return logo_; }
  const std::shared_ptr<platform::ImageView>& errorBadge() const { return errorBadge_; }
  const std::shared_ptr<platform::Button>& retryBtn() const { return retryBtn_; }
  const std::shared_ptr<platform::Label>& messageLabel() const { return message_; }
  const std::shared_ptr<platform::ActivityIndicator>& spinner() const { return spinner_; }

 private:
  void initUI();
  void initLaunchScreenCopy();
  void placeParts();

  std::shared_ptr<platform::ImageView> bgFill_;
  std::shared_ptr<platform::ImageView> logo_;
  std::shared_ptr<platform::ImageView> errorBadge_;
  std::shared_ptr<platform::Button> retryBtn_;
  std::shared_ptr<platform::Label> message_;
  std::shared_ptr<platform::ActivityIndicator> spinner_;
  const char* logoWord_ = nullptr;
  // The message's height, measured for its width.
  float messageWidth_ = -1, messageHeight_ = 0;
};

}  // namespace melvo

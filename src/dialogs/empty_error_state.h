#pragma once
// `EmptyErrorState`: the view that covers a screen's content when it has nothing to show: a
// centred title and message and, when asked, one button 27 points below the text. It is placed
// in the screen's view at once (below the sort tabs when the screen has them); the caller
// stores it as the screen's `errorState`. A new one first takes away the one the screen still
// holds. Main thread only.
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/view.h"

namespace melvo {

class MelvoVC_n;

class EmptyErrorState : public platform::View {
 public:
  static constexpr platform::CGFloat kButtonWidth = 184;
  static constexpr platform::CGFloat kTextButtonGap = 27;

  using View::View;
  const char* className() const override { return "EmptyErrorState"; }

  // Without a screen: a view with no frame, text or button.
  static std::shared_ptr<EmptyErrorState> create(MelvoVC_n* vc, const std::string& title, const std::string& message);
  static std::shared_ptr<EmptyErrorState> create(MelvoVC_n* vc, const std::string& title, const std::string& message,
                                                 const std::string& buttonLabel, std::function<void()> action);

  void actionTapped();

  std::string title;
  std::string message;
  std::string buttonLabel;
  std::shared_ptr<platform::Label> label;
  std::shared_ptr<platform::Button> button;
  std::function<void()> buttonAction;

 private:
  void initUI();
};

}  // namespace melvo

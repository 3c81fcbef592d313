#pragma once
// `EmptyStateView`: the card the browse page shows under its channel list when a channel
// search finds nothing: a title, a description and a "Search VekMelvo" button that reports to
// its delegate. Its content comes from the nib "EmptyStateView", built in code and registered
// by installDialogs. Make it with View::make<EmptyStateView>(frame). Main thread only.
#include <memory>
#include <string>

#include "foundation_ui/mode_aware.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"

namespace melvo::platform {
class NibRegistry;
}

namespace melvo {

class EmptyStateViewDelegate {
 public:
  virtual ~EmptyStateViewDelegate() = default;
  virtual void searchAgainTapped() = 0;
};

class EmptyStateView : public BaseView {
 public:
  static constexpr const char* kNibName = "EmptyStateView";
  static constexpr const char* kSearchAgainTitle = "Search VekMelvo";

  using BaseView::BaseView;
  const char* className() const override { return "EmptyStateView"; }
  std::string nibName() const override { return kNibName; }

  void setData(const std::string& titleStr, const std::string& desctiptionStr);
  void updateUIMode() override;
  void setupUI() override;
  void searchAgainAction();

  // Outlets (the nib fills them).
  std::weak_ptr<platform::Label> titleLabel;
  std::weak_ptr<platform::Label> descriptionLabel;
  std::weak_ptr<platform::Button> seachAgainButton;
  std::weak_ptr<platform::View> containerView;
  std::weak_ptr<EmptyStateViewDelegate> delegate;

  // Registers the nib "EmptyStateView" (its card, labels and button, made in code).
  static void registerNib(platform::NibRegistry& registry);
};

}  // namespace melvo

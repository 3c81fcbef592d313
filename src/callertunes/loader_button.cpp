/*
 * Swaps a button's face for a spinner while its status is loading. The empty face belongs to the
 * disabled state and is registered once by setUpStates, so refreshView only has to disable or
 * enable the button and start or stop the spinner.
 */
#include "callertunes/loader_button.h"

#include "platform/ui/constraint.h"

namespace melvo {

namespace {
namespace pf = platform;
// The platform's system grey.
constexpr std::uint32_t kSystemGray = 0x8E8E93;
}  // namespace

LoaderButton::LoaderButton(const pf::Rect& frame) : Button(frame), loaderColor_(pf::Color::fromInt(kSystemGray)) {
  setUpStates();
}

std::shared_ptr<LoaderButton> LoaderButton::create(const pf::Rect& frame) {
  return std::make_shared<LoaderButton>(frame);
}

void LoaderButton::awakeFromNib() {
  Button::awakeFromNib();
  // Applied again once the nib has loaded, so the empty disabled face holds over whatever the nib
  // set for that state.
  setUpStates();
}

void LoaderButton::setUpStates() {
  // Disabled means loading: neither text nor picture, only the spinner.
  setTitle(std::string(), pf::kControlStateDisabled);
  setImage(pf::Image::blank(0, 0), pf::kControlStateDisabled);
}

void LoaderButton::setCurrentStatus(Status status) {
  currentStatus_ = status;
  refreshView();
}

void LoaderButton::setLoaderColor(const pf::Color& color) {
  loaderColor_ = color;
  loader()->setColor(color);
}

const std::shared_ptr<pf::ActivityIndicator>& LoaderButton::loader() {
  if (!loader_) {
    loader_ = pf::ActivityIndicator::create(pf::ActivityIndicatorStyle::Medium);
    loader_->setHidesWhenStopped(true);
    loader_->translatesAutoresizingMaskIntoConstraints = false;
    // Added before the constraints, which tie the spinner to the button and need it in the
    // button's view tree.
    addSubview(loader_);
    auto self = std::static_pointer_cast<pf::View>(shared());
    addConstraint(pf::Constraint::make(loader_, pf::LayoutAttribute::CenterX, pf::LayoutRelation::Equal, self,
                                       pf::LayoutAttribute::CenterX, 1, 0));
    addConstraint(pf::Constraint::make(loader_, pf::LayoutAttribute::CenterY, pf::LayoutRelation::Equal, self,
                                       pf::LayoutAttribute::CenterY, 1, 0));
  }
  return loader_;
}

void LoaderButton::refreshView() {
  if (currentStatus_ == Status::loading) {
    // Taken before setEnabled(false), after which the label shows the empty disabled title. An
    // empty label is kept as no title.
    const auto& label = titleLabel();
    title = label && !label->text().empty() ? std::optional<std::string>(label->text()) : std::nullopt;
    image = imageForState(pf::kControlStateNormal);
    setEnabled(false);
    loader()->startAnimating();
  } else {
    // Uses loader_ and not loader(), so a button that never loaded doesn't get a spinner made just
    // to stop it.
    if (loader_) loader_->stopAnimating();
    setEnabled(true);
  }
}

}  // namespace melvo

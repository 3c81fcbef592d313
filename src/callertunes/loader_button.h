#pragma once
// `LoaderButton`: a button that stands in for itself with a spinner while something it started
// loads. Setting `currentStatus` redraws it at once (also when the value does not change):
// loading keeps the title and image of that moment, disables the button (the disabled state
// shows an empty title and image, so only the centred spinner is seen) and spins; normal stops
// the spinner and enables the button again. Main thread only.
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/color.h"
#include "platform/graphics/image.h"
#include "platform/ui/activity_indicator.h"
#include "platform/ui/button.h"

namespace melvo {

class LoaderButton : public platform::Button {
 public:
  enum class Status { normal = 0, loading = 1 };

  explicit LoaderButton(const platform::Rect& frame = platform::Rect::zero());
  static std::shared_ptr<LoaderButton> create(const platform::Rect& frame = platform::Rect::zero());
  const char* className() const override { return "LoaderButton"; }
  void awakeFromNib() override;

  Status currentStatus() const { return currentStatus_; }
  void setCurrentStatus(Status status);
  const platform::Color& loaderColor() const { return loaderColor_; }
  // Colours the spinner at once, making it first when needed.
  void setLoaderColor(const platform::Color& color);
  // The spinner, made on first use and centred on the button.
  const std::shared_ptr<platform::ActivityIndicator>& loader();
  bool hasLoader() const { return static_cast<bool>(loader_); }

  // The title and normal image kept when loading began.
  std::optional<std::string> title;
  platform::ImagePtr image;

 private:
  void setUpStates();
  void refreshView();

  Status currentStatus_ = Status::normal;
  platform::Color loaderColor_;
  std::shared_ptr<platform::ActivityIndicator> loader_;
};

}  // namespace melvo

#pragma once
// A button of a navigation bar or toolbar: a title, an image, a system item or a custom view,
// with one action. The action is a block (capture owners weakly) or a member function of a
// target held weakly: a target that is gone is skipped.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/color.h"
#include "platform/graphics/image.h"
#include "platform/ui/view.h"

namespace melvo::platform {

class NavigationItem;

enum class BarButtonItemStyle { Plain, Bordered, Done };

enum class BarButtonSystemItem {
  Done, Cancel, Edit, Save, Add, FlexibleSpace, FixedSpace, Compose, Reply, Action, Organize, Bookmarks, Search,
  Refresh, Stop, Camera, Trash, Play, Pause, Rewind, FastForward, Undo, Redo, Close,
};

class BarButtonItem : public std::enable_shared_from_this<BarButtonItem> {
 public:
  using Action = std::function<void(BarButtonItem& sender)>;

  BarButtonItem() = default;
  static std::shared_ptr<BarButtonItem> withTitle(std::string title, BarButtonItemStyle style = BarButtonItemStyle::Plain,
                                                  Action action = nullptr);
  static std::shared_ptr<BarButtonItem> withImage(ImagePtr image, BarButtonItemStyle style = BarButtonItemStyle::Plain,
                                                  Action action = nullptr);
  static std::shared_ptr<BarButtonItem> withSystemItem(BarButtonSystemItem item, Action action = nullptr);
  static std::shared_ptr<BarButtonItem> withCustomView(ViewPtr view);

  // What a bar draws of the item; each setter marks the bar that shows it.
  const std::optional<std::string>& title() const { return title_; }
  void setTitle(std::optional<std::string> title);
  const ImagePtr& image() const { return image_; }
  void setImage(ImagePtr image);
  BarButtonItemStyle style() const { return style_; }
  void setStyle(BarButtonItemStyle style);
  const std::optional<BarButtonSystemItem>& systemItem() const { return systemItem_; }
  const ViewPtr& customView() const { return customView_; }
  void setCustomView(ViewPtr view);
  const std::optional<Color>& tintColor() const { return tintColor_; }
  void setTintColor(std::optional<Color> color);
  float width() const { return width_; }
  void setWidth(float width);
  long tag = 0;
  std::string accessibilityLabel;
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);

  void setAction(Action action) { action_ = std::move(action); }
  template <class T>
  void setTarget(const std::shared_ptr<T>& target, void (T::*method)(BarButtonItem&)) {
    std::weak_ptr<T> weak = target;
    action_ = [weak, method](BarButtonItem& sender) {
      if (auto t = weak.lock()) ((*t).*method)(sender);
    };
  }
  template <class T>
  void setTarget(const std::shared_ptr<T>& target, void (T::*method)()) {
    std::weak_ptr<T> weak = target;
    action_ = [weak, method](BarButtonItem&) {
      if (auto t = weak.lock()) ((*t).*method)();
    };
  }
  bool hasAction() const { return static_cast<bool>(action_); }

  // Test driver: the user taps the item. Runs the action when the item is enabled and has
  // one; answers whether it ran.
  bool press();

 private:
  friend class NavigationItem;
  void changed() const;

  Action action_;
  std::optional<std::string> title_;
  ImagePtr image_;
  BarButtonItemStyle style_ = BarButtonItemStyle::Plain;
  std::optional<BarButtonSystemItem> systemItem_;
  ViewPtr customView_;
  std::optional<Color> tintColor_;
  float width_ = 0;
  bool enabled_ = true;
  NavigationItem* heldBy_ = nullptr;  // the navigation item that holds it (it lets go as it goes)
};

using BarButtonItemPtr = std::shared_ptr<BarButtonItem>;

}  // namespace melvo::platform

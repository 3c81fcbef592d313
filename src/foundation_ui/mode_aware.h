#pragma once
// Mode-aware views: the interface switches between a light and a dark palette at run time, and
// "UI.modeUpdate" is posted whenever the mode changes. A mode-aware object adopts
// DarkModeProtocol, subscribes itself once with registerForDarkMode(), and repaints in
// updateUIMode() by asking the palette for the current colours.
//
// Every registerForDarkMode() adds one more observer (an object that registers twice is
// repainted twice per change). The observer holds its adopter weakly and its token lives in the
// adopter, so a destroyed adopter is never called.
//
// BaseView and BaseXIBView run their set-up after construction: make them (and subclasses) with
// View::make<T>(...) (or from a nib whose factory does), not with std::make_shared alone.
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/notification_center.h"
#include "platform/ui/view.h"

namespace melvo {

class DarkModeProtocol {
 public:
  virtual ~DarkModeProtocol() = default;
  // Repaint for the current mode.
  virtual void updateUIMode() = 0;

  // Subscribes this adopter to "UI.modeUpdate" (any sender, delivered on the posting thread).
  // An adopter that is a view (or any responder) is held weakly through its shared pointer;
  // one that is not passes its owner.
  void registerForDarkMode();
  void registerForDarkMode(std::weak_ptr<const void> owner);
  // How many subscriptions this adopter holds.
  size_t darkModeRegistrations() const { return darkModeTokens_.size(); }

 private:
  std::vector<platform::NotificationCenter::Token> darkModeTokens_;
};

// A view whose content comes from a nib: on creation it loads the nib named by nibName() into
// contentView (sized to its bounds, flexible width and height), then setupUI(), then
// updateUIMode(), then subscribes. Its repaint sets the content view's background to bgColor.
class BaseView : public platform::View, public DarkModeProtocol {
 public:
  explicit BaseView(const platform::Rect& frame = platform::Rect::zero()) : View(frame) {}
  const char* className() const override { return "BaseView"; }

  // The nib of the content; subclasses override it (the default "" names no nib).
  virtual std::string nibName() const { return ""; }
  const platform::ViewPtr& contentView() const { return contentView_; }
  virtual void setContentView(platform::ViewPtr view) { contentView_ = std::move(view); }

  void updateUIMode() override;
  // Configures the subviews; the base clips the content view. Subclasses call it.
  virtual void setupUI();

  void didCreate() override;

 protected:
  // The first top-level view of the nib, the view as its owner; nullptr (reported) when the
  // nib is missing or holds no view.
  virtual platform::ViewPtr loadView();

 private:
  platform::ViewPtr contentView_;
};

// A view whose content comes from a nib, subscribed before the nib loads and first painted in
// awakeFromNib (when it is itself unarchived) or at the next mode change. Its repaint sets its
// own and the content view's background to bgColor.
class BaseXIBView : public platform::View, public DarkModeProtocol {
 public:
  explicit BaseXIBView(const platform::Rect& frame = platform::Rect::zero()) : View(frame) {}
  const char* className() const override { return "BaseXIBView"; }

  virtual std::string nibName() const { return ""; }
  const platform::ViewPtr& contentView() const { return contentView_; }
  virtual void setContentView(platform::ViewPtr view) { contentView_ = std::move(view); }

  void updateUIMode() override;
  void awakeFromNib() override;
  void didCreate() override;

 protected:
  virtual platform::ViewPtr loadView();

 private:
  platform::ViewPtr contentView_;
};

namespace mode_aware {
// The first top-level view of the nib instantiated with `owner` as its owner. nullptr, with a
// message on stderr (a programming error of the subclass), when the nib is not registered or
// holds no view.
platform::ViewPtr loadNibView(const std::string& nibName, const std::shared_ptr<void>& owner);
// Puts the content view into the view: frame = the view's bounds, flexible width and height.
void installContentView(platform::View& view, const platform::ViewPtr& content);
}  // namespace mode_aware

}  // namespace melvo

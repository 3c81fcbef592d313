#pragma once
// `SegmentTabs`, a strip of equal-width text tabs (`SegmentTab`) with a thin indicator sliding
// under the selected one, put by list screens under their bar to switch sort order or view. It
// adds itself to its screen's view and pushes the screen's scroll view content down by its own
// height. A tap selects the tab and runs its callback; setCurrentTab never runs one.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/notification_center.h"
#include "platform/ui/button.h"
#include "platform/ui/view.h"

namespace melvo {

class MelvoVC_n;
class SegmentTabs;

// One tab's description: a non-empty label and a callback; an item lacking either gets no
// button (and stays in the list).
struct SegmentTabItem {
  std::string label;
  std::function<void()> callback;
};

class SegmentTab : public platform::Button {
 public:
  explicit SegmentTab(const platform::Rect& frame = platform::Rect::zero());
  static std::shared_ptr<SegmentTab> create(const platform::Rect& frame = platform::Rect::zero());
  const char* className() const override { return "SegmentTab"; }
  void didCreate() override;

  void initUI();
  void updateUIMode();
  void handleTap();

  std::weak_ptr<SegmentTabs> parentTabs;
  std::function<void()> callback;
};

class SegmentTabs : public platform::View {
 public:
  static constexpr platform::CGFloat kHeight = 46;
  static constexpr platform::CGFloat kHairline = 0.5f;
  static constexpr double kSlideDuration = 0.39;
  static constexpr double kSlideDamping = 0.75;

  SegmentTabs();
  const char* className() const override { return "SegmentTabs"; }

  // The strip built for the screen and added to its view; nothing without a screen.
  static std::shared_ptr<SegmentTabs> initInView(const std::shared_ptr<MelvoVC_n>& screen,
                                                 std::vector<SegmentTabItem> items, platform::EdgeInsets margins);
  void addTab(const std::string& title, std::function<void()> action);
  void refreshTabs();
  void setCurrentTab(std::uint64_t index);
  std::uint64_t getSelectedTab() const { return currentTab_; }
  void updateUIMode();

  const std::vector<SegmentTabItem>& items() const { return items_; }
  const std::vector<std::shared_ptr<SegmentTab>>& tabs() const { return tabs_; }
  const platform::ViewPtr& slider() const { return slider_; }
  const platform::ViewPtr& bevel() const { return bevel_; }
  const platform::ViewPtr& container() const { return container_; }

 private:
  void initUI();

  std::weak_ptr<MelvoVC_n> parentVC_;
  std::vector<SegmentTabItem> items_;
  std::vector<std::shared_ptr<SegmentTab>> tabs_;
  platform::EdgeInsets margins_;
  std::uint64_t currentTab_ = 0;
  platform::ViewPtr container_;
  platform::ViewPtr bevel_;
  platform::ViewPtr slider_;
  platform::NotificationCenter::Token modeObserver_;
};

}  // namespace melvo

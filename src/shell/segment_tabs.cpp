/*
 * Lays out a row of equal-width buttons with an indicator under the current one, and makes room
 * for the row in the screen's scroll view. A tap goes from the button to the strip, which changes
 * the selection and slides the indicator, and then runs the tab's callback. Any change to the
 * items rebuilds the buttons from the stored list. Tab indexes count the buttons made, not the
 * items, so the two differ once an item is skipped.
 */
#include "shell/segment_tabs.h"

#include "foundation/colors.h"
#include "foundation_ui/fonts.h"
#include "platform/runtime/world.h"
#include "shell/base_view_controller.h"

namespace melvo {

SegmentTab::SegmentTab(const platform::Rect& frame) : Button(frame) {}

std::shared_ptr<SegmentTab> SegmentTab::create(const platform::Rect& frame) { return View::make<SegmentTab>(frame); }

// Setup waits for this hook instead of running in the constructor because initUI calls shared(),
// which needs an object already owned by a shared pointer.
void SegmentTab::didCreate() { initUI(); }

void SegmentTab::initUI() {
  titleLabel()->setFont(Font_n::itemMeta());
  updateUIMode();
  // The button stores this action, so capturing a strong pointer to itself would keep it alive
  // forever.
  std::weak_ptr<SegmentTab> weak = std::static_pointer_cast<SegmentTab>(shared());
  addAction(
      [weak](platform::Control&) {
        if (auto self = weak.lock()) self->handleTap();
      },
      platform::kControlEventTouchUpInside);
}

void SegmentTab::updateUIMode() {
  setTitleColor(Styles_n::itemMetaColor(), platform::kControlStateNormal);
  setTitleColor(Styles_n::itemTitleColor(), platform::kControlStateSelected);
  setTitleColor(Styles_n::itemTitleColor(), platform::kControlStateHighlighted);
}

void SegmentTab::handleTap() {
  if (!isEnabled()) return;
  // The selection changes before the callback runs, so a callback that asks getSelectedTab sees
  // the new tab. Tapping the tab already selected still runs its callback.
  if (auto strip = parentTabs.lock()) strip->setCurrentTab(static_cast<std::uint64_t>(tag()));
  if (callback) callback();
}

SegmentTabs::SegmentTabs() : View(platform::Rect::zero()) {}

std::shared_ptr<SegmentTabs> SegmentTabs::initInView(const std::shared_ptr<MelvoVC_n>& screen,
                                                     std::vector<SegmentTabItem> items, platform::EdgeInsets margins) {
  if (!screen) return nullptr;
  auto strip = std::make_shared<SegmentTabs>();
  strip->parentVC_ = screen;
  strip->items_ = std::move(items);
  strip->margins_ = margins;
  strip->currentTab_ = 0;
  strip->initUI();
  return strip;
}

void SegmentTabs::initUI() {
  auto screen = parentVC_.lock();
  if (!screen) return;
  auto view = screen->view();
  setFrame({margins_.left, margins_.top, view->bounds().width() - (margins_.left + margins_.right), kHeight});
  setAutoresizingMask(platform::kAutoresizingFlexibleWidth);
  setBackgroundColor(Styles_n::bgColor());

  const auto b = bounds();
  bevel_ = platform::View::create({0, b.height() - kHairline, b.width(), kHairline});
  bevel_->setAutoresizingMask(platform::kAutoresizingFlexibleWidth | platform::kAutoresizingFlexibleTopMargin);
  bevel_->setBackgroundColor(Styles_n::bevelColor());
  bevel_->setUserInteractionEnabled(false);
  // Starts with no width; refreshTabs gives it the width of a tab. When there are no items yet,
  // that happens at the first addTab.
  slider_ = platform::View::create({0, b.height() - kHairline, 0, kHairline});
  slider_->setAutoresizingMask(platform::kAutoresizingFlexibleTopMargin);
  slider_->setBackgroundColor(Styles_n::itemTitleColor());
  slider_->setUserInteractionEnabled(false);
  addSubview(bevel_);
  addSubview(slider_);
  if (!items_.empty()) refreshTabs();
  view->addSubview(shared());

  if (auto& scroll = screen->childScrollView) {
    auto insets = scroll->contentInset();
    const bool indicator = scroll->showsVerticalScrollIndicator;
    // Holds the height an earlier strip added to this screen's inset. It is taken off before the
    // new height goes on, so replacing a strip takes a top inset of 46 to 0 and back to 46, not to
    // 92.
    const auto adjustment = static_cast<platform::CGFloat>(screen->tabInsetAdjustment);
    if (adjustment != 0) {
      insets.top -= adjustment;
      if (indicator) scroll->scrollIndicatorInsets.top -= adjustment;
    }
    screen->tabInsetAdjustment = bounds().height();
    insets.top += bounds().height();
    if (indicator) scroll->scrollIndicatorInsets.top += bounds().height();
    scroll->setContentInset(insets);
  }

  // The observer block must not own the strip, or the notification centre could keep it alive
  // after its screen is gone.
  std::weak_ptr<SegmentTabs> weak = std::static_pointer_cast<SegmentTabs>(shared());
  modeObserver_ = platform::World::current().notifications().addObserver(
      kUIModeUpdateNotification, nullptr, [weak](const platform::Notification&) {
        if (auto self = weak.lock()) self->updateUIMode();
      });
}

void SegmentTabs::addTab(const std::string& title, std::function<void()> action) {
  if (title.empty() || !action) return;
  items_.push_back({title, std::move(action)});
  refreshTabs();
}

void SegmentTabs::refreshTabs() {
  // The old buttons go in one step: the list is emptied and the container that holds them as
  // subviews is removed.
  tabs_.clear();
  if (container_) container_->removeFromSuperview();
  container_ = platform::View::create(bounds());
  container_->setAutoresizingMask(platform::kAutoresizingFlexibleSize);
  addSubview(container_);
  auto self = std::static_pointer_cast<SegmentTabs>(shared());
  for (const auto& item : items_) {
    // Skipped items take no index: if the first of three items has no label, the second gets tag
    // 0.
    if (item.label.empty() || !item.callback) continue;
    auto tab = SegmentTab::create();
    tab->setTitle(item.label, platform::kControlStateNormal);
    tab->callback = item.callback;
    tabs_.push_back(tab);
  }
  // A strip whose items yield no button shows its empty bar and an indicator of no width.
  const platform::CGFloat tabWidth =
      tabs_.empty() ? 0 : bounds().width() / static_cast<platform::CGFloat>(tabs_.size());
  for (std::size_t i = 0; i < tabs_.size(); ++i) {
    auto& tab = tabs_[i];
    tab->setFrame({tabWidth * static_cast<platform::CGFloat>(i), 0, tabWidth, container_->bounds().height()});
    tab->setTag(static_cast<long>(i));
    tab->parentTabs = self;
    tab->setSelected(i == currentTab_);
    container_->addSubview(tab);
  }
  // Only the width changes here; the x position is left for setCurrentTab, which slides the
  // indicator to its new centre.
  auto sf = slider_->frame();
  sf.size.width = tabWidth;
  slider_->setFrame(sf);
  // The new container was added last and would otherwise lie over the indicator.
  bringSubviewToFront(slider_);
  if (currentTab_ >= tabs_.size()) currentTab_ = 0;
  // The index is unchanged, but its centre may have moved. On a strip 390 wide, going from two
  // tabs to three moves the centre of tab 1 from 292.5 to 195.
  setCurrentTab(currentTab_);
}

void SegmentTabs::setCurrentTab(std::uint64_t index) {
  // An index out of range leaves the selection alone. The code below still runs for it and for the
  // current index, lining the indicator up again, which refreshTabs relies on.
  if (index != currentTab_ && index < tabs_.size()) {
    currentTab_ = index;
    for (std::size_t i = 0; i < tabs_.size(); ++i) tabs_[i]->setSelected(i == index);
  }
  if (currentTab_ >= tabs_.size()) return;
  const auto target = tabs_[currentTab_]->center().x;
  if (slider_->center().x == target) return;
  // The animation block holds the indicator view itself, so it does not depend on the strip still
  // existing when it runs.
  auto slider = slider_;
  View::animate(kSlideDuration, 0, kSlideDamping, 0, platform::kAnimationCurveLinear,
                [slider, target] { slider->setCenter({target, slider->center().y}); });
}

void SegmentTabs::updateUIMode() {
  setBackgroundColor(Styles_n::bgColor());
  if (bevel_) bevel_->setBackgroundColor(Styles_n::bevelColor());
  if (slider_) slider_->setBackgroundColor(Styles_n::itemTitleColor());
  for (auto& tab : tabs_) tab->updateUIMode();
}

}  // namespace melvo

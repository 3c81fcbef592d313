/*
 * Keeps the bar's subviews, look and touch handling in step with the top navigation item. setItems
 * stores the stack's items and calls itemsChanged, which swaps the hosted title and custom views
 * and asks for layout. layoutSubviews, partAt and the touch handlers share the geometry from
 * parts(), so what is placed and what is tapped agree. A touch is remembered in partTouch_ when it
 * goes down and acts only if it comes up on the same part. Back actions climb the responder chain
 * to a NavigationController, which pops.
 */
#include "platform/ui/navigation_bar.h"

#include <algorithm>

#include "platform/ui/bar_button_item.h"
#include "platform/ui/control.h"
#include "platform/ui/navigation_controller.h"

namespace melvo::platform {

namespace {
// The platform's back button title when the item below has no title.
constexpr const char* kBackTitle = "Back";
}  // namespace

// The three configure methods assign the same five fields, clearing those they don't use, so a
// look can be switched from one to another without leftovers such as an old image.
void NavigationBarAppearance::configureWithDefaultBackground() {
  backgroundColor.reset();
  backgroundImage = nullptr;
  backgroundBlurred = true;
  shadowColor = Color::grey(0, 0.3f);
  shadowImage = nullptr;
}

void NavigationBarAppearance::configureWithOpaqueBackground() {
  backgroundColor = Color::whiteColor();
  backgroundImage = nullptr;
  backgroundBlurred = false;
  shadowColor = Color::grey(0, 0.3f);
  shadowImage = nullptr;
}

void NavigationBarAppearance::configureWithTransparentBackground() {
  backgroundColor.reset();
  backgroundImage = nullptr;
  backgroundBlurred = false;
  shadowColor.reset();
  shadowImage = nullptr;
}

NavigationBar::NavigationBar(const Rect& frame) : View(frame) {
  standardLook_.configureWithDefaultBackground();
  setAutoresizingMask(kAutoresizingFlexibleWidth);
  // The item views keep the sizes their screens gave them: the bar places them, it does not
  // stretch them with its width.
  setAutoresizesSubviews(false);
  coversContentAsBar = true;
}

// The reference points into the top item or the bar itself, so it must not be kept across a change
// of items or appearances. At the scroll edge the bar's own scroll-edge look comes before the
// item's standard one: an item with only a standard look loses to it there.
const NavigationBarAppearance& NavigationBar::currentAppearance() const {
  const NavigationItem* item = topItem();
  if (atScrollEdge_) {
    if (item && item->scrollEdgeAppearance()) return *item->scrollEdgeAppearance();
    if (scrollEdgeLook_) return *scrollEdgeLook_;
  }
  if (item && item->standardAppearance()) return *item->standardAppearance();
  return standardLook_;
}

void NavigationBar::setTitleTextAttributes(TextAttributes attributes) {
  titleText_ = std::move(attributes);
  pictureChanged();
}

void NavigationBar::setStandardAppearance(NavigationBarAppearance look) {
  standardLook_ = std::move(look);
  pictureChanged();
}

void NavigationBar::setScrollEdgeAppearance(std::optional<NavigationBarAppearance> look) {
  scrollEdgeLook_ = std::move(look);
  pictureChanged();
}

std::optional<Color> NavigationBar::currentBackgroundColor() const {
  const NavigationBarAppearance& look = currentAppearance();
  // An explicit colour wins over the tint: after configureWithOpaqueBackground the bar is white
  // whatever barTint_ holds.
  if (look.backgroundColor) return look.backgroundColor;
  // The older tint colours the default (blurred) background; a transparent look draws none.
  if (look.backgroundBlurred) return barTint_;
  return std::nullopt;
}

void NavigationBar::setItems(std::vector<NavigationItem*> items) {
  // The bar holds plain pointers and does not own the items. The caller has to pass a new list
  // before an item in this one is destroyed.
  items_ = std::move(items);
  // The items below the top one still draw: the back button's title is the one below's.
  const auto self = std::static_pointer_cast<NavigationBar>(shared());
  for (NavigationItem* item : items_) {
    if (item) item->setShownIn(self);
  }
  itemsChanged();
}

void NavigationBar::itemsChanged() {
  std::vector<ViewPtr> views;
  if (NavigationItem* top = topItem()) {
    if (top->titleView()) views.push_back(top->titleView());
    for (const auto* items : {&top->leftBarButtonItems(), &top->rightBarButtonItems()}) {
      for (const auto& item : *items) {
        if (item && item->customView()) views.push_back(item->customView());
      }
    }
  }
  // Views that left are taken out before new ones are added, and a view in both sets stays where
  // it is. The superview check leaves alone a view that has meanwhile been moved to another
  // parent.
  for (const ViewPtr& view : itemViews_) {
    if (view->superviewPtr() == this && std::find(views.begin(), views.end(), view) == views.end()) {
      view->removeFromSuperview();
    }
  }
  for (const ViewPtr& view : views) {
    if (view->superviewPtr() != this) addSubview(view);
  }
  itemViews_ = std::move(views);
  setNeedsLayout();
  pictureChanged();
}

void NavigationBar::layoutSubviews() {
  NavigationItem* top = topItem();
  if (!top) return;
  for (const Part& part : parts()) {
    ViewPtr view;
    if (part.kind == Part::Kind::TitleView) {
      view = top->titleView();
    } else if (BarButtonItem* item = partItem(part)) {
      view = item->customView();
    }
    if (!view || view->superviewPtr() != this) continue;
    // The view's own size is kept and only its origin is set: a custom view 30 high in a band of
    // 44 gets y = (44 - 30) / 2 = 7.
    const Size size = view->bounds().size;
    // A custom view is centred on the band's height; the title view's place is its own.
    const Point origin = part.kind == Part::Kind::TitleView
                             ? part.rect.origin
                             : Point{part.rect.minX(), (part.rect.height() - size.height) / 2};
    view->setFrame({origin, size});
  }
}

std::optional<std::string> NavigationBar::backButtonTitle() const {
  auto* back = backItem();
  auto* top = topItem();
  if (!back || !top || top->hidesBackButton()) return std::nullopt;
  // The first two sources count when present, even if they hold an empty string; the plain title
  // counts only when it has text, else the result is "Back".
  if (back->backBarButtonItem() && back->backBarButtonItem()->title()) return *back->backBarButtonItem()->title();
  if (back->backButtonTitle()) return *back->backButtonTitle();
  if (!back->title().empty()) return back->title();
  return std::string(kBackTitle);
}

bool NavigationBar::tapBack() {
  if (!backButtonTitle()) return false;
  // The bar keeps no pointer to its controller. True means one was found and asked to pop,
  // whatever pop returned.
  for (auto r = nextResponder(); r; r = r->nextResponder()) {
    if (auto nav = std::dynamic_pointer_cast<NavigationController>(r)) {
      nav->pop(true);
      return true;
    }
  }
  return false;
}

bool NavigationBar::pressBack() {
  NavigationItem* top = topItem();
  if (!top) return false;
  const auto& left = top->leftBarButtonItems();
  if (!left.empty() && left.front() && !top->leftItemsSupplementBackButton()) {
    BarButtonItem& item = *left.front();
    if (!item.customView()) return item.press();
    // A screen's own back as a view: the control at its centre, as a click there does.
    const Rect b = item.customView()->bounds();
    // The hit may be a picture or label inside a button, so the loop climbs the superviews until
    // it meets an enabled control.
    auto hit = item.customView()->hitTest({b.midX(), b.midY()});
    for (View* v = hit ? hit.get() : item.customView().get(); v; v = v->superviewPtr()) {
      if (auto* control = dynamic_cast<Control*>(v); control && control->isEnabled()) return control->tap();
    }
    return false;
  }
  return tapBack();
}

std::optional<NavigationBar::Part> NavigationBar::partAt(const Point& point) const {
  // Where parts overlap, the first in the order of parts() wins.
  for (const auto& part : parts()) {
    if (part.rect.contains(point)) return part;
  }
  return std::nullopt;
}

BarButtonItem* NavigationBar::partItem(const Part& part) const {
  NavigationItem* top = topItem();
  if (!top || part.kind == Part::Kind::Back || part.kind == Part::Kind::TitleView) return nullptr;
  const auto& items = part.kind == Part::Kind::LeftItem ? top->leftBarButtonItems() : top->rightBarButtonItems();
  // The index is checked because a Part may be older than the current item list.
  return part.index < items.size() ? items[part.index].get() : nullptr;
}

namespace {

bool sameTouch(const std::weak_ptr<Touch>& kept, const TouchSet& touches) {
  // An expired touch or a set of several touches never matches, so such events take the View path.
  auto touch = kept.lock();
  return touch && touches.size() == 1 && touches.front() == touch;
}

bool samePart(const NavigationBar::Part& a, const NavigationBar::Part& b) {
  // The rect is left out on purpose of the match: a part that was laid out again between down and
  // up still counts as the same one.
  return a.kind == b.kind && a.index == b.index;
}

}  // namespace

void NavigationBar::touchesBegan(const TouchSet& touches, const Event* event) {
  // A touch on an item's view goes to that view (a subview); one on the bar's own drawing to a
  // part of it.
  auto part = touches.size() != 1 || !touches.front() ? std::nullopt : partAt(touches.front()->locationIn(this));
  // A touch an item view passed up the chain is that view's, not a part of the bar's drawing.
  if (part && (part->kind == Part::Kind::TitleView || (partItem(*part) && partItem(*part)->customView()))) {
    part.reset();
  }
  if (!part) return View::touchesBegan(touches, event);
  // From here on the events of this touch match sameTouch and are kept from View's handlers.
  partTouch_ = PartTouch{touches.front(), *part};
}

void NavigationBar::touchesMoved(const TouchSet& touches, const Event* event) {
  // Moves of a claimed touch are swallowed. It may leave the part and return, since only the down
  // and up places are compared.
  if (!partTouch_ || !sameTouch(partTouch_->touch, touches)) return View::touchesMoved(touches, event);
}

void NavigationBar::touchesEnded(const TouchSet& touches, const Event* event) {
  if (!partTouch_ || !sameTouch(partTouch_->touch, touches)) return View::touchesEnded(touches, event);
  // The record is copied and cleared, and the bar held by keep, before any action runs: a pop or
  // an item's action may change the items or drop the bar.
  const PartTouch began = *partTouch_;
  partTouch_.reset();
  auto keep = shared();
  // Down and up on the same part.
  auto part = partAt(touches.front()->locationIn(this));
  if (!part || !samePart(*part, began.part)) return;
  if (part->kind == Part::Kind::Back) {
    tapBack();
  } else if (BarButtonItem* item = partItem(*part)) {
    item->press();
  }
}

void NavigationBar::touchesCancelled(const TouchSet& touches, const Event* event) {
  if (!partTouch_ || !sameTouch(partTouch_->touch, touches)) return View::touchesCancelled(touches, event);
  partTouch_.reset();
}

Size NavigationBar::sizeThatFits(const Size& size) const { return {size.width, kDefaultHeight}; }

std::string NavigationBar::descriptionDetails() const {
  std::string out;
  auto* top = topItem();
  if (!top) return out;
  auto back = backButtonTitle();
  if (back) out += "back \"" + *back + "\" ";
  if (top->titleView()) {
    out += "titleView";
  } else {
    out += "title \"" + top->title() + "\"";
  }
  for (auto& item : top->leftBarButtonItems()) {
    if (item && item->title()) out += " left \"" + *item->title() + "\"";
  }
  for (auto& item : top->rightBarButtonItems()) {
    // Items without a title, such as many with a custom view, are left out of the description.
    if (item && item->title()) out += " right \"" + *item->title() + "\"";
  }
  return out;
}

}  // namespace melvo::platform

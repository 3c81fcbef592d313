/*
 * Places the subviews of a view from its active constraints by direct assignment rather than by
 * solving equations. Each constraint is reduced to a value for one attribute of one target,
 * computed from current frames; the values are collected per view and axis, and place() derives a
 * frame from them. Forms that do not fit this scheme are logged and skipped. A Constraint attaches
 * itself to a holding view when activated, and later changes to it request a new layout pass from
 * that view and its superview.
 */
#include "platform/ui/constraint.h"

#include <algorithm>
#include <optional>

#include "platform/runtime/log.h"
#include "platform/ui/view.h"

namespace melvo::platform {

namespace {

constexpr const char* kConstraintLogDomain = "ui.constraints";

enum class Role { MinEdge, MaxEdge, Center, Size, Unsupported };

struct AttributeInfo {
  int axis = 0;  // 0: x, 1: y
  Role role = Role::Unsupported;
};

// Leading and trailing are treated as left and right, with no mirroring for right-to-left text.
// The baselines and NotAnAttribute end up as Unsupported.
AttributeInfo infoOf(LayoutAttribute a) {
  switch (a) {
    case LayoutAttribute::Left:
    case LayoutAttribute::Leading: return {0, Role::MinEdge};
    case LayoutAttribute::Right:
    case LayoutAttribute::Trailing: return {0, Role::MaxEdge};
    case LayoutAttribute::CenterX: return {0, Role::Center};
    case LayoutAttribute::Width: return {0, Role::Size};
    case LayoutAttribute::Top: return {1, Role::MinEdge};
    case LayoutAttribute::Bottom: return {1, Role::MaxEdge};
    case LayoutAttribute::CenterY: return {1, Role::Center};
    case LayoutAttribute::Height: return {1, Role::Size};
    default: return {0, Role::Unsupported};
  }
}

const char* nameOf(LayoutAttribute a) {
  switch (a) {
    case LayoutAttribute::NotAnAttribute: return "none";
    case LayoutAttribute::Left: return "left";
    case LayoutAttribute::Right: return "right";
    case LayoutAttribute::Top: return "top";
    case LayoutAttribute::Bottom: return "bottom";
    case LayoutAttribute::Leading: return "leading";
    case LayoutAttribute::Trailing: return "trailing";
    case LayoutAttribute::Width: return "width";
    case LayoutAttribute::Height: return "height";
    case LayoutAttribute::CenterX: return "centerX";
    case LayoutAttribute::CenterY: return "centerY";
    case LayoutAttribute::Baseline: return "baseline";
    case LayoutAttribute::FirstBaseline: return "firstBaseline";
    case LayoutAttribute::LastBaseline: return "lastBaseline";
  }
  return "?";
}

// A rectangle's attribute value.
CGFloat valueOf(const Rect& r, LayoutAttribute a) {
  switch (a) {
    case LayoutAttribute::Left:
    case LayoutAttribute::Leading: return r.minX();
    case LayoutAttribute::Right:
    case LayoutAttribute::Trailing: return r.maxX();
    case LayoutAttribute::CenterX: return r.midX();
    case LayoutAttribute::Width: return r.width();
    case LayoutAttribute::Top: return r.minY();
    case LayoutAttribute::Bottom: return r.maxY();
    case LayoutAttribute::CenterY: return r.midY();
    case LayoutAttribute::Height: return r.height();
    default: return 0;
  }
}

void reportUnsupported(const Constraint& c, const char* why) {
  std::string text = std::string("Constraint not evaluated (") + why + "): " + nameOf(c.firstAttribute) + " = " +
                     nameOf(c.secondAttribute) + (c.identifier.empty() ? "" : " [" + c.identifier + "]");
  logOnce(LogLevel::Warning, kConstraintLogDomain, text);
}

// What the constraints ask of one item along one axis.
struct AxisSpec {
  // An empty optional means that no constraint sets the value. When two equalities set the same
  // one, the one noted later replaces the earlier.
  std::optional<CGFloat> minEdge, maxEdge, center, size;
  CGFloat sizeAtLeast = 0;
  std::optional<CGFloat> sizeAtMost;
  // On the x axis with first 1.5 and second 10, a height of 100 gives a width of 160.
  std::optional<std::pair<float, float>> aspect;  // size = other axis size * first + second
};

struct ItemSpec {
  View* view = nullptr;
  AxisSpec axis[2];
};

// One constraint turned into "target.attr relation value", with the value computed now.
struct Resolved {
  View* target = nullptr;
  LayoutAttribute attribute = LayoutAttribute::NotAnAttribute;
  LayoutRelation relation = LayoutRelation::Equal;
  CGFloat value = 0;
  bool aspect = false;  // value unused; multiplier and constant relate the target's own axes
  float multiplier = 1, constant = 0;
};

LayoutRelation flipped(LayoutRelation r) {
  if (r == LayoutRelation::LessThanOrEqual) return LayoutRelation::GreaterThanOrEqual;
  if (r == LayoutRelation::GreaterThanOrEqual) return LayoutRelation::LessThanOrEqual;
  return r;
}

// The reference's attribute in the coordinates of the target's superview.
CGFloat referenceValue(View* reference, LayoutAttribute attribute, View* frameOf) {
  // resolve() only passes a target strictly inside the owner, so there is a superview to convert
  // into.
  View* parent = frameOf->superviewPtr();
  // A superview is measured by its bounds, because its children's frames are expressed in that
  // space and not in the one of its own frame.
  if (reference == parent) return valueOf(parent->bounds(), attribute);
  return valueOf(reference->convertRectTo(reference->bounds(), parent), attribute);
}

// The owner itself does not count as inside. That is what makes resolve() swap a constraint
// written with the owner as its first item.
bool isInside(const View* view, const View& owner) { return view && view != &owner && view->isDescendantOf(&owner); }

// Returns nullopt when the constraint cannot be applied. With ownSizeOnly the constraint comes
// from a subview's own list, where a constant size or an aspect ratio is accepted.
std::optional<Resolved> resolve(const Constraint& c, View& owner, bool ownSizeOnly) {
  auto first = c.firstItem.lock();
  auto second = c.secondItem.lock();
  if (!first) return std::nullopt;  // the item is gone: nothing to lay out
  AttributeInfo a = infoOf(c.firstAttribute);
  AttributeInfo b = infoOf(c.secondAttribute);
  // The second attribute matters only when there is a second item; a constant size normally
  // carries NotAnAttribute there.
  if (a.role == Role::Unsupported || (second && b.role == Role::Unsupported)) {
    reportUnsupported(c, "attribute");
    return std::nullopt;
  }
  Resolved r;
  r.relation = c.relation;
  r.multiplier = c.multiplier();
  r.constant = c.constant();
  // Tested before the ownSizeOnly branch so that an aspect ratio works whether the owner or the
  // item holds it. A missing second item cannot match, as first is known to be non-null here.
  if (second.get() == first.get()) {
    if (a.role != Role::Size || b.role != Role::Size || a.axis == b.axis) {
      reportUnsupported(c, "a view related to itself other than by its aspect ratio");
      return std::nullopt;
    }
    r.target = first.get();
    r.attribute = c.firstAttribute;
    r.aspect = true;
    return r;
  }
  if (ownSizeOnly) {
    // A view's own constraints: a constant size (other forms belong to an ancestor).
    if (second || a.role != Role::Size) {
      reportUnsupported(c, "held by one of its own items");
      return std::nullopt;
    }
    r.target = first.get();
    r.attribute = c.firstAttribute;
    r.value = c.constant();
    return r;
  }
  if (!second) {
    if (a.role != Role::Size || !isInside(first.get(), owner)) {
      reportUnsupported(c, "a position without a reference");
      return std::nullopt;
    }
    r.target = first.get();
    r.attribute = c.firstAttribute;
    r.value = c.constant();
    return r;
  }
  View* target = first.get();
  View* reference = second.get();
  LayoutAttribute targetAttr = c.firstAttribute, referenceAttr = c.secondAttribute;
  bool swapped = false;
  if (!isInside(target, owner)) {
    // Written the other way round (superview.trailing = item.trailing + 16).
    if (!isInside(reference, owner)) {
      reportUnsupported(c, "items outside the view holding it");
      return std::nullopt;
    }
    std::swap(target, reference);
    std::swap(targetAttr, referenceAttr);
    swapped = true;
  }
  // Mixing axes is only possible within one view, through the aspect branch above. Between two
  // views the axes must agree.
  if (infoOf(targetAttr).axis != infoOf(referenceAttr).axis) {
    reportUnsupported(c, "attributes of different axes");
    return std::nullopt;
  }
  CGFloat ref = referenceValue(reference, referenceAttr, target);
  r.target = target;
  r.attribute = targetAttr;
  if (!swapped) {
    r.value = ref * c.multiplier() + c.constant();
  } else {
    if (c.multiplier() == 0) {
      reportUnsupported(c, "a zero multiplier");
      return std::nullopt;
    }
    // Solves the equation for the item. With superview.trailing at 320 and a constant of 16,
    // item.trailing becomes (320 - 16) / 1 = 304.
    r.value = (ref - c.constant()) / c.multiplier();
    // Exchanging the sides turns the inequality round, and dividing by a negative multiplier turns
    // it round once more. For superview.width >= item.width * 2 + 20 and a superview width of 320,
    // the item gets width <= 150.
    r.relation = c.multiplier() > 0 ? flipped(c.relation) : c.relation;
  }
  return r;
}

// The returned reference lasts only until the next call, since push_back may move the elements.
// Views keep the order in which they were first noted, which is also the order of placement.
ItemSpec& specFor(std::vector<ItemSpec>& items, View* view) {
  for (auto& s : items) {
    if (s.view == view) return s;
  }
  items.push_back({view, {}});
  return items.back();
}

void note(std::vector<ItemSpec>& items, const Resolved& r, const Constraint& c) {
  AttributeInfo info = infoOf(r.attribute);
  AxisSpec& ax = specFor(items, r.target).axis[info.axis];
  if (r.aspect) {
    // Stored on the axis of the first attribute, the one to be derived, so width = height * m sits
    // on the x axis.
    ax.aspect = std::make_pair(r.multiplier, r.constant);
    return;
  }
  if (r.relation != LayoutRelation::Equal) {
    if (info.role != Role::Size) {
      reportUnsupported(c, "an inequality on a position");
      return;
    }
    // Several minimums combine to the largest: 40 and then 60 leave 60.
    if (r.relation == LayoutRelation::GreaterThanOrEqual) ax.sizeAtLeast = std::max(ax.sizeAtLeast, r.value);
    if (r.relation == LayoutRelation::LessThanOrEqual) ax.sizeAtMost = r.value;
    return;
  }
  switch (info.role) {
    case Role::MinEdge: ax.minEdge = r.value; break;
    case Role::MaxEdge: ax.maxEdge = r.value; break;
    case Role::Center: ax.center = r.value; break;
    case Role::Size: ax.size = r.value; break;
    case Role::Unsupported: break;
  }
}

// Settles sizes first and origins last, because a trailing edge or a center can only be turned
// into an origin once the size is final. An axis without any constraint keeps its current origin,
// and its size too unless the view has an intrinsic one.
void place(const ItemSpec& spec) {
  View& view = *spec.view;
  Rect frame = view.frame();
  Size intrinsic = view.intrinsicContentSize();
  CGFloat size[2] = {frame.width(), frame.height()};
  bool fixed[2] = {false, false};
  for (int i = 0; i < 2; ++i) {
    const AxisSpec& ax = spec.axis[i];
    CGFloat natural = i == 0 ? intrinsic.width : intrinsic.height;
    // An explicit size wins over two edges, and two edges win over the intrinsic size. Edges at 16
    // and 304 give 288.
    if (ax.size) {
      size[i] = *ax.size;
      fixed[i] = true;
    } else if (ax.minEdge && ax.maxEdge) {
      size[i] = *ax.maxEdge - *ax.minEdge;
      fixed[i] = true;
    } else if (natural != kNoIntrinsicMetric) {
      size[i] = natural;
    }
  }
  // Needs its own loop: the width may depend on the height, which the loop above computes after
  // the width. An axis fixed by a size or by two edges ignores the ratio.
  for (int i = 0; i < 2; ++i) {
    const AxisSpec& ax = spec.axis[i];
    if (ax.aspect && !fixed[i]) size[i] = size[1 - i] * ax.aspect->first + ax.aspect->second;
  }
  CGFloat origin[2] = {frame.minX(), frame.minY()};
  for (int i = 0; i < 2; ++i) {
    const AxisSpec& ax = spec.axis[i];
    size[i] = std::max(size[i], ax.sizeAtLeast);
    // Applied after the minimum, so the maximum wins a conflict: at least 100 and at most 80 gives
    // 80.
    if (ax.sizeAtMost) size[i] = std::min(size[i], *ax.sizeAtMost);
    // Crossed edges would give a negative size, such as 150 - 200 = -50, which becomes 0 here.
    size[i] = std::max<CGFloat>(0, size[i]);
    // The leading edge takes precedence over the trailing edge, and that over the center. With
    // size 100, a trailing edge of 304 gives origin 204 and a center of 160 gives 110.
    if (ax.minEdge) {
      origin[i] = *ax.minEdge;
    } else if (ax.maxEdge) {
      origin[i] = *ax.maxEdge - size[i];
    } else if (ax.center) {
      origin[i] = *ax.center - size[i] / 2;
    }
  }
  Rect wanted{origin[0], origin[1], size[0], size[1]};
  // Skipping an unchanged frame keeps a pass over an already settled layout from touching the
  // views again.
  if (!(wanted == frame)) view.setFrame(wanted);
}

}  // namespace

std::shared_ptr<Constraint> Constraint::make(const std::shared_ptr<View>& firstItem, LayoutAttribute firstAttribute,
                                             LayoutRelation relation, const std::shared_ptr<View>& secondItem,
                                             LayoutAttribute secondAttribute, float multiplier, float constant) {
  auto c = std::make_shared<Constraint>();
  // The items are held weakly, so a constraint does not keep its views alive; resolve() drops it
  // once the first item is gone.
  c->firstItem = firstItem;
  c->firstAttribute = firstAttribute;
  c->relation = relation;
  c->secondItem = secondItem;
  c->secondAttribute = secondAttribute;
  c->multiplier_ = multiplier;
  c->constant_ = constant;
  return c;
}

// Meant for a width or a height: resolve() rejects a position that has no second item.
std::shared_ptr<Constraint> Constraint::make(const std::shared_ptr<View>& item, LayoutAttribute attribute,
                                             float constant) {
  return make(item, attribute, LayoutRelation::Equal, nullptr, LayoutAttribute::NotAnAttribute, 1, constant);
}

void Constraint::ownerLayoutChanged() {
  if (auto owner = owner_.lock()) {
    owner->setNeedsLayout();
    // A view's own size constraints are applied by its superview's pass.
    if (auto parent = owner->superview()) parent->setNeedsLayout();
  }
}

void Constraint::setConstant(float constant) {
  if (constant == constant_) return;
  constant_ = constant;
  ownerLayoutChanged();
}

void Constraint::setActive(bool active) {
  // Done before the check for an unchanged state, so activating again after the items have been
  // joined into one tree can still find a holder.
  if (active && owner_.expired()) {
    // Held by the nearest common ancestor of the items (the item itself for its own size).
    auto first = firstItem.lock();
    auto second = secondItem.lock();
    std::shared_ptr<View> holder = first;
    if (first && second && second != first) {
      holder = nullptr;
      // The walk starts at the first item itself, so if the second item lies inside the first, the
      // first becomes the holder. Going upwards makes the first match the nearest one. Items in
      // separate trees leave holder null and the constraint unattached.
      for (auto v = first; v; v = v->superview()) {
        if (second.get() == v.get() || second->isDescendantOf(v.get())) {
          holder = v;
          break;
        }
      }
    }
    if (holder) holder->addConstraint(shared_from_this());
  }
  if (active_ == active) return;
  active_ = active;
  ownerLayoutChanged();
}

void Constraint::activate(const std::vector<std::shared_ptr<Constraint>>& constraints) {
  for (auto& c : constraints) {
    if (c) c->setActive(true);
  }
}

// Inactive constraints stay in their holder's list, where applyConstraints() passes over them, so
// they can be activated again without a new search.
void Constraint::deactivate(const std::vector<std::shared_ptr<Constraint>>& constraints) {
  for (auto& c : constraints) {
    if (c) c->setActive(false);
  }
}

// Leaves this constraint's multiplier as it is and puts a changed copy in its place, so callers
// must use the returned object from then on.
std::shared_ptr<Constraint> Constraint::withMultiplier(float multiplier) {
  auto copy = make(firstItem.lock(), firstAttribute, relation, secondItem.lock(), secondAttribute, multiplier,
                   constant_);
  copy->priority = priority;
  copy->identifier = identifier;
  // Copied directly instead of through setActive(), which would look for a holder and add the copy
  // there; replaceConstraint() is what brings it into the owner's list.
  copy->active_ = active_;
  if (auto owner = owner_.lock()) owner->replaceConstraint(shared_from_this(), copy);
  return copy;
}

void Constraint::applyConstraints(View& owner) {
  std::vector<ItemSpec> items;
  auto gather = [&] {
    // Starts from nothing in each round, because the values noted before were computed from frames
    // that place() may have changed since.
    items.clear();
    for (const auto& c : owner.constraints()) {
      if (!c->isActive()) continue;
      // The owner's own size and aspect ratio are its superview's to apply.
      auto second = c->secondItem.lock();
      if (c->firstItem.lock().get() == &owner && (!second || second.get() == &owner)) continue;
      if (auto r = resolve(*c, owner, false)) note(items, *r, *c);
    }
    for (const auto& sub : owner.subviews()) {
      for (const auto& c : sub->constraints()) {
        // Constraints that a subview holds for views inside it are left to that subview's own
        // pass.
        if (!c->isActive() || c->firstItem.lock() != sub) continue;
        // Noted after the owner's constraints, so an equal size that a subview sets for itself
        // replaces one from the owner.
        if (auto r = resolve(*c, owner, true)) note(items, *r, *c);
      }
    }
  };
  // Two rounds: an item placed against a sibling sees the sibling's new frame.
  for (int round = 0; round < 2; ++round) {
    // Resolves every value before any view moves. If A moves from 0 to 100 in the first round, a B
    // tied to A's edge still follows the old position there and takes the new one in the second.
    gather();
    for (const ItemSpec& spec : items) place(spec);
  }
}

}  // namespace melvo::platform

#pragma once
// Layout constraints, evaluated in the layout pass for the forms nib views use (there is no
// general solver). A constraint lives on a view (its owner: addConstraint, or the nearest
// common ancestor of its items when it is activated). After the owner's layoutSubviews, its
// active constraints set the frames of their first items, each axis on its own:
//   - size: a constant width or height; a width or height equal to another view's (or the
//     superview's) times the multiplier plus the constant; an aspect ratio (width =
//     height x multiplier + constant, or the other way round, on the same view);
//   - position: an edge (left, leading, right, trailing, top, bottom) or a centre pinned to
//     the superview's bounds or a sibling's frame, times the multiplier plus the constant;
//   - an item pinned at both edges of an axis takes the size between them; otherwise it
//     keeps its size from a size constraint, else its intrinsic size, else its frame.
// Inequalities clamp (a width of at most 100 shrinks a wider view). Baseline attributes
// and items that are neither the owner's subviews nor the owner itself are not evaluated:
// such a constraint is reported once per World as a warning, never silently ignored.
// Changing a constant or the active flag lays the owner out again; a multiplier is fixed, as
// on the platform: withMultiplier makes the replacement and swaps it in.
#include <memory>
#include <string>
#include <vector>

namespace melvo::platform {

class View;

enum class LayoutAttribute {
  NotAnAttribute, Left, Right, Top, Bottom, Leading, Trailing, Width, Height, CenterX, CenterY, Baseline,
  FirstBaseline, LastBaseline,
};
enum class LayoutRelation { LessThanOrEqual = -1, Equal = 0, GreaterThanOrEqual = 1 };

class Constraint : public std::enable_shared_from_this<Constraint> {
 public:
  Constraint() = default;
  // firstItem.firstAttribute relation secondItem.secondAttribute * multiplier + constant
  static std::shared_ptr<Constraint> make(const std::shared_ptr<View>& firstItem, LayoutAttribute firstAttribute,
                                          LayoutRelation relation, const std::shared_ptr<View>& secondItem,
                                          LayoutAttribute secondAttribute, float multiplier, float constant);
  // A constant width or height of one view.
  static std::shared_ptr<Constraint> make(const std::shared_ptr<View>& item, LayoutAttribute attribute, float constant);

  float constant() const { return constant_; }
  void setConstant(float constant);
  float multiplier() const { return multiplier_; }
  // The same constraint with another multiplier, put in this one's place (same owner, same
  // position among the owner's constraints, same active flag); this one is removed.
  std::shared_ptr<Constraint> withMultiplier(float multiplier);

  float priority = 1000;
  std::string identifier;
  LayoutAttribute firstAttribute = LayoutAttribute::NotAnAttribute;
  LayoutAttribute secondAttribute = LayoutAttribute::NotAnAttribute;
  LayoutRelation relation = LayoutRelation::Equal;
  std::weak_ptr<View> firstItem;
  std::weak_ptr<View> secondItem;

  bool isActive() const { return active_; }
  // Activating a constraint that no view holds adds it to the nearest common ancestor of its
  // items; either way the owner is laid out again.
  void setActive(bool active);
  static void activate(const std::vector<std::shared_ptr<Constraint>>& constraints);
  static void deactivate(const std::vector<std::shared_ptr<Constraint>>& constraints);

  // The view holding the constraint (nullptr when none does).
  std::shared_ptr<View> owner() const { return owner_.lock(); }

  // Applies the owner's active constraints (the layout pass calls this after layoutSubviews).
  static void applyConstraints(View& owner);

 private:
  friend class View;
  void ownerLayoutChanged();
  float constant_ = 0;
  float multiplier_ = 1;
  bool active_ = true;
  std::weak_ptr<View> owner_;
};

}  // namespace melvo::platform

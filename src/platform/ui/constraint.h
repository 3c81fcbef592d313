#pragma once
// Layout constraints as stored values: there is no solver. Code that the platform would lay
// out by constraints sets frames itself; it reads and changes the constants, multipliers and
// active flags here (a height constraint collapsed to 0, a leading constant moved), and
// layout code reads them back.
#include <memory>
#include <string>

namespace melvo::platform {

class View;

enum class LayoutAttribute {
  NotAnAttribute, Left, Right, Top, Bottom, Leading, Trailing, Width, Height, CenterX, CenterY, Baseline,
  FirstBaseline, LastBaseline,
};
enum class LayoutRelation { LessThanOrEqual = -1, Equal = 0, GreaterThanOrEqual = 1 };

class Constraint {
 public:
  Constraint() = default;
  // firstItem.firstAttribute relation secondItem.secondAttribute * multiplier + constant
  static std::shared_ptr<Constraint> make(const std::shared_ptr<View>& firstItem, LayoutAttribute firstAttribute,
                                          LayoutRelation relation, const std::shared_ptr<View>& secondItem,
                                          LayoutAttribute secondAttribute, float multiplier, float constant);
  // A constant width or height of one view.
  static std::shared_ptr<Constraint> make(const std::shared_ptr<View>& item, LayoutAttribute attribute, float constant);

  float constant = 0;
  float multiplier = 1;
  float priority = 1000;
  std::string identifier;
  LayoutAttribute firstAttribute = LayoutAttribute::NotAnAttribute;
  LayoutAttribute secondAttribute = LayoutAttribute::NotAnAttribute;
  LayoutRelation relation = LayoutRelation::Equal;
  std::weak_ptr<View> firstItem;
  std::weak_ptr<View> secondItem;

  bool isActive() const { return active_; }
  void setActive(bool active) { active_ = active; }

 private:
  bool active_ = true;
};

}  // namespace melvo::platform

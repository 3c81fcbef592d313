#include "platform/ui/constraint.h"

#include "platform/ui/view.h"

namespace melvo::platform {

std::shared_ptr<Constraint> Constraint::make(const std::shared_ptr<View>& firstItem, LayoutAttribute firstAttribute,
                                             LayoutRelation relation, const std::shared_ptr<View>& secondItem,
                                             LayoutAttribute secondAttribute, float multiplier, float constant) {
  auto c = std::make_shared<Constraint>();
  c->firstItem = firstItem;
  c->firstAttribute = firstAttribute;
  c->relation = relation;
  c->secondItem = secondItem;
  c->secondAttribute = secondAttribute;
  c->multiplier = multiplier;
  c->constant = constant;
  return c;
}

std::shared_ptr<Constraint> Constraint::make(const std::shared_ptr<View>& item, LayoutAttribute attribute,
                                             float constant) {
  return make(item, attribute, LayoutRelation::Equal, nullptr, LayoutAttribute::NotAnAttribute, 1, constant);
}

}  // namespace melvo::platform

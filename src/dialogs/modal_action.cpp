/*
 * Copies an action's fields, its completion included, into a plain `ModalActionData`, so later
 * changes to the action's own fields do not reach the copy.
 */
#include "dialogs/modal_action.h"

#include "foundation/value_guards.h"

namespace melvo {

ModalActionData ModalAction::getData() const {
  ModalActionData data;
  data.label = label;
  data.value = value;
  data.icon = iconName;
  // Anything but a non-empty dictionary becomes an empty object, so readers need not check for
  // null.
  data.modalData = Util::isNonEmptyDictionary(modalData) ? modalData : Value::object();
  data.style = style;
  data.divider = hasDivider;
  data.tintColor = tintColor;
  data.pushingVC = isPushingNewView;
  data.accessory = accessoryStyle;
  data.isPlay = isPlayAction;
  data.isLive = isLive;
  data.isSelected = isSelected;
  data.isSaveButton = isSaveButton;
  data.noTinting = noTinting;
  data.shouldDismissParentVC = shouldDismissParentVC;
  data.action = completion;
  return data;
}

}  // namespace melvo

#pragma once
// `ModalAction`: one choice a modal offers (a dialog button or a sheet row), and the record
// the modal keeps of it (`ModalActionData`, what `getData` exports). The modal converts an
// action at once and keeps only the record, so changing an action after it was added has no
// effect. Main thread only.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/graphics/color.h"
#include "platform/runtime/value.h"

namespace melvo {

// `ModalActionStyle`: the look of a row or button (any other code is drawn like Standard).
namespace ModalActionStyle {
inline constexpr std::uint64_t Standard = 0;
inline constexpr std::uint64_t Highlight = 1;
inline constexpr std::uint64_t Alert = 2;
inline constexpr std::uint64_t Subtle = 3;
inline constexpr std::uint64_t Greyed = 4;
}  // namespace ModalActionStyle

// `ModalActionAccessory`: the right-hand accessory of a sheet row (any other code: none).
namespace ModalActionAccessory {
inline constexpr std::int32_t None = 0;
inline constexpr std::int32_t Disclosure = 1;
inline constexpr std::int32_t ModalDisclosure = 2;
inline constexpr std::int32_t Checkmark = 3;
}  // namespace ModalActionAccessory

// The record of one action, as the modal reads it: the keys of the action dictionary.
struct ModalActionData {
  std::string label;                          // "label"
  std::string value;                          // "value"
  std::string icon;                           // "icon"
  Value modalData = Value::object();          // "modalData"
  std::uint64_t style = ModalActionStyle::Standard;  // "style"
  bool divider = false;                       // "divider"
  std::optional<platform::Color> tintColor;   // "tintColor" (absent: no colour)
  bool pushingVC = false;                     // "pushingVC"
  std::int32_t accessory = ModalActionAccessory::None;   // "accessory"
  bool isPlay = false;                        // "isPlay"
  bool isLive = false;                        // "isLive"
  bool isSelected = false;                    // "isSelected"
  bool isSaveButton = false;                  // "isSaveButton"
  bool noTinting = false;                     // "noTinting"
  bool shouldDismissParentVC = true;          // "shouldDismissParentVC"
  std::function<void()> action;               // "action" (empty: the null object)
};

class ModalAction {
 public:
  std::string label;
  std::string value;
  std::string iconName;
  Value modalData;  // kept only when a non-empty object
  std::optional<platform::Color> tintColor;
  bool hasDivider = false;
  bool isPushingNewView = false;
  bool isPlayAction = false;
  bool isLive = false;
  bool isSelected = false;
  bool isSaveButton = false;
  bool noTinting = false;
  bool shouldDismissParentVC = true;
  std::uint64_t style = ModalActionStyle::Standard;
  std::int32_t accessoryStyle = ModalActionAccessory::None;
  std::function<void()> completion;
  // Stored only; nothing reads them.
  std::function<void()> tapAction;
  std::function<void()> modalAction;

  // A new record of the action (texts "" when empty, an empty object for modal data that is
  // not a non-empty object; the accessory as an unsigned number).
  ModalActionData getData() const;
};

}  // namespace melvo

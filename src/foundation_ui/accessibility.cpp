/*
 * Builds the strings that identify a list or grid cell to accessibility: a kind word with the
 * position, and the title. The pointer overloads cast the view to AccessibleCell and hand over to
 * the reference overloads, which ask the cell itself. A std::exception thrown by the cell is
 * logged at debug level and replaced by a fallback string.
 */
#include "foundation_ui/accessibility.h"

#include <exception>
#include <string>

#include "platform/runtime/log.h"

namespace melvo {

namespace {
constexpr const char* kAccessibilityLogDomain = "foundation_ui.accessibility";
}  // namespace

std::string Util_n::getAccessLabelForCell(const platform::View* cell, long index) {
  if (cell == nullptr || index < 0) return "";
  const auto* accessible = dynamic_cast<const AccessibleCell*>(cell);
  if (accessible == nullptr) return kUnknownCellAccessLabel + std::string(1, '_').append(std::to_string(index));
  return getAccessLabelForCell(*accessible, index);
}

std::string Util_n::getAccessLabelForCell(const AccessibleCell& cell, long index) {
  if (index < 0) return "";
  const std::string suffix = std::string(1, '_').append(std::to_string(index));
  try {
    switch (cell.accessCellKind()) {
      case AccessCellKind::GridTile:
      case AccessCellKind::FeatureItem: return kGridCellAccessLabel + suffix;
      case AccessCellKind::ListRow: return kListCellAccessLabel + suffix;
    }
  } catch (const std::exception& e) {
    platform::logDebug(kAccessibilityLogDomain, std::string("cell kind unavailable: ") + e.what());
  }
  // Reached after a caught exception, or when the kind matches no case, as the switch has no
  // default.
  return kUnknownCellAccessLabel + suffix;
}

std::string Util_n::getAccessValueForCell(const platform::View* cell) {
  // dynamic_cast of a null pointer gives null, so a missing cell needs no check of its own.
  const auto* accessible = dynamic_cast<const AccessibleCell*>(cell);
  return accessible != nullptr ? getAccessValueForCell(*accessible) : "";
}

std::string Util_n::getAccessValueForCell(const AccessibleCell& cell) {
  try {
    return cell.accessTitle();
  } catch (const std::exception& e) {
    platform::logDebug(kAccessibilityLogDomain, std::string("cell title unavailable: ") + e.what());
    return "";
  }
}

}  // namespace melvo

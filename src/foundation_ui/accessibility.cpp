#include "foundation_ui/accessibility.h"

namespace melvo {

std::string Util_n::getAccessLabelForCell(const platform::View* cell, long index) {
  if (cell == nullptr || index < 0) return "";
  const std::string suffix = "_" + std::to_string(index);
  try {
    const auto* accessible = dynamic_cast<const AccessibleCell*>(cell);
    if (accessible == nullptr) return kUnknownCellAccessLabel + suffix;
    switch (accessible->accessCellKind()) {
      case AccessCellKind::GridTile:
      case AccessCellKind::FeatureItem: return kGridCellAccessLabel + suffix;
      case AccessCellKind::ListRow: return kListCellAccessLabel + suffix;
    }
  } catch (...) {
  }
  return kUnknownCellAccessLabel + suffix;
}

std::string Util_n::getAccessValueForCell(const platform::View* cell) {
  const auto* accessible = dynamic_cast<const AccessibleCell*>(cell);
  if (accessible == nullptr) return "";
  try {
    return accessible->accessTitle();
  } catch (...) {
    return "";
  }
}

}  // namespace melvo

#include "foundation_ui/accessibility.h"

#include <array>
#include <cstddef>
#include <exception>
#include <string>
#include <typeinfo>

#include "platform/runtime/log.h"

namespace melvo {

namespace {
constexpr const char* kAccessibilityLogDomain = "foundation_ui.accessibility";

// The cell as an AccessibleCell, nullptr when its class does not take part. Every row a list
// shows is asked for its label and its value, and a class that does not take part is found out
// by walking its whole class tree (a failed cross cast): the last few classes found out are
// remembered by their exact type, per thread (a World lives on the thread that made it). A type
// not remembered is cast, as it always was.
const AccessibleCell* accessibleOf(const platform::View* cell) {
  constexpr std::size_t kRemembered = 8;
  thread_local std::array<const std::type_info*, kRemembered> notTakingPart{};
  thread_local std::size_t next = 0;
  const std::type_info& type = typeid(*cell);
  for (const std::type_info* known : notTakingPart) {
    if (known == &type) return nullptr;
  }
  const auto* accessible = dynamic_cast<const AccessibleCell*>(cell);
  if (accessible == nullptr) {
    notTakingPart[next] = &type;
    next = (next + 1) % kRemembered;
  }
  return accessible;
}

}  // namespace

std::string Util_n::getAccessLabelForCell(const platform::View* cell, long index) {
  if (cell == nullptr || index < 0) return "";
  const std::string suffix = std::string(1, '_').append(std::to_string(index));
  const AccessibleCell* accessible = accessibleOf(cell);
  if (accessible == nullptr) return kUnknownCellAccessLabel + suffix;
  try {
    switch (accessible->accessCellKind()) {
      case AccessCellKind::GridTile:
      case AccessCellKind::FeatureItem: return kGridCellAccessLabel + suffix;
      case AccessCellKind::ListRow: return kListCellAccessLabel + suffix;
    }
  } catch (const std::exception& e) {
    platform::logDebug(kAccessibilityLogDomain, std::string("cell kind unavailable: ") + e.what());
  }
  return kUnknownCellAccessLabel + suffix;
}

std::string Util_n::getAccessValueForCell(const platform::View* cell) {
  if (cell == nullptr) return "";
  const AccessibleCell* accessible = accessibleOf(cell);
  if (accessible == nullptr) return "";
  try {
    return accessible->accessTitle();
  } catch (const std::exception& e) {
    platform::logDebug(kAccessibilityLogDomain, std::string("cell title unavailable: ") + e.what());
    return "";
  }
}

}  // namespace melvo

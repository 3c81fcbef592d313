/*
 * Tells refused replies from accepted ones and extracts the usable records, without changing the
 * reply.
 */
#include "library/library_replies.h"

#include <string>

#include "foundation/value_guards.h"

namespace melvo::library_replies {

bool hasError(const Value& reply) { return reply.is_object() && reply.contains("error"); }

bool isRefusal(const Value& reply) {
  if (hasError(reply)) return true;
  const Value* status = Util::get(reply, "status");
  // No status, or one that is not text, is no refusal.
  if (status == nullptr || !status->is_string()) return false;
  const auto& text = status->get_ref<const std::string&>();
  return text == "error" || text == "failure";
}

Value recordsOf(const Value& reply) {
  Value out = Value::array();
  if (!reply.is_object() && !reply.is_array()) return out;
  // Looping over a dictionary visits its values, so the ids used as keys are lost.
  for (const Value& item : reply) {
    if (Util::isNonEmptyDictionary(item)) out.push_back(item);
  }
  return out;
}

}  // namespace melvo::library_replies

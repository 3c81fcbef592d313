// Planted tree for the unique-name check (see one/ports.h).
#include <string>

namespace melvo {

// "class AppDelegatePort {" in a comment or "class AppDelegatePort {" in a text is no class.
const char* kText = "class AppDelegatePort {";

class AppDelegatePort {
 public:
  virtual ~AppDelegatePort() = default;
};

// Same names in another scope: Holder's nested Slot, the platform's Entry are distinct.
struct Slot {};
namespace platform::detail {
struct Entry {};
}  // namespace platform::detail

namespace {
struct Helper {};  // private to this file, like the other file's
}  // namespace

void f() {
  struct Mode {};  // local to the function
}

}  // namespace melvo

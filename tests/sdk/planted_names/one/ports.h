// Planted tree for the unique-name check: the one duplicate is melvo::AppDelegatePort.
namespace melvo {

class World;  // a declaration defines nothing

class AppDelegatePort {
 public:
  virtual ~AppDelegatePort() = default;
};

template <class Port>
struct Holder {
  // "class Port" above names a template parameter, not a class.
  struct Slot {};
};

enum class Mode { A, B };

namespace platform {
struct Entry {};
}  // namespace platform

namespace {
struct Helper {};
}  // namespace

}  // namespace melvo

namespace other {
class AppDelegatePort {};
}  // namespace other

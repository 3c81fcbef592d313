// Planted folder for the file-local name check: alpha.cpp and zeta.cpp share a batch,
// gamma.cpp is in another one.
#include <string>

#define PLANTED_FLAG 1
#define PLANTED_SCRATCH 1
#undef PLANTED_SCRATCH

namespace melvo {

constexpr int kLimit = 3;
const char* kLabel = "alpha";  // a variable pointer: not local to the file

class Widget {
 public:
  int size() const;
};
int Widget::size() const { return kLimit; }

namespace {
std::string idOf(const char* text) { return text; }
}  // namespace

}  // namespace melvo

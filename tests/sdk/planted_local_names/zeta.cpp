// Planted folder for the file-local name check (see alpha.cpp).
#include <string>

#define PLANTED_FLAG 2
#define PLANTED_SCRATCH 2

namespace melvo {

const int kLimit = 4;

namespace {
// Other parameters than alpha.cpp's: in one batch the two silently overload each other.
std::string idOf(long number) { return std::to_string(number); }
int size(int value);  // a prototype
int size(int value) { return value; }
void helper() {
  int kLimit = 5;  // local to the function
  (void)kLimit;
}
}  // namespace

}  // namespace melvo

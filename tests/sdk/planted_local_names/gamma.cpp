// Planted folder for the file-local name check (see alpha.cpp): another batch.
#include <string>

#define PLANTED_FLAG 3

namespace melvo {
namespace {
std::string idOf(const char* text) { return text; }
}  // namespace
}  // namespace melvo

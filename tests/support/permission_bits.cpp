/*
 * Drops three file-access capabilities from the thread's effective set and restores the saved sets
 * on destruction, provided the drop succeeded.
 */
#include "support/permission_bits.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>

namespace melvo::test {

PermissionBitsHold::PermissionBitsHold() {
  if (::syscall(SYS_capget, &header_, before_) != 0) return;
  __user_cap_data_struct without[_LINUX_CAPABILITY_U32S_3];
  std::copy(std::begin(before_), std::end(before_), std::begin(without));
  for (int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
    // Each element covers 32 capabilities: CAP_FOWNER is 3, so bit 3 of element 0 is cleared.
    without[capability / 32].effective &= ~(1u << (capability % 32));
  }
  held_ = ::syscall(SYS_capset, &header_, without) == 0;
}

PermissionBitsHold::~PermissionBitsHold() {
  if (held_) ::syscall(SYS_capset, &header_, before_);
}

}  // namespace melvo::test

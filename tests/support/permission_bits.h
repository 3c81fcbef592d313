#pragma once
// Makes the permission bits hold for the calling thread while it lives, as they hold for a user:
// without the capabilities that let root read, write and change files past them (the tests run
// as root, whom a file of mode 000 or a folder of mode 0555 would not stop). Only the effective
// set changes, so they come back when it ends; other threads keep theirs. For a user it changes
// nothing (there is nothing to drop) and holds.
#include <linux/capability.h>

namespace melvo::test {

class PermissionBitsHold {
 public:
  PermissionBitsHold();
  ~PermissionBitsHold();
  PermissionBitsHold(const PermissionBitsHold&) = delete;
  PermissionBitsHold& operator=(const PermissionBitsHold&) = delete;
  // False when the capabilities could not be read or dropped: the bits may not hold.
  bool held() const { return held_; }

 private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct before_[_LINUX_CAPABILITY_U32S_3]{};
  bool held_ = false;
};

}  // namespace melvo::test

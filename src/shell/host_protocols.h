#pragma once
// The host's two delegates (declared in the public header) as the SDK keeps them: weakly, in
// HostDelegates, one per World, where every screen finds them (the screens sit below the
// doorway's library): a host object that is gone reads as absent and the call is skipped.
#include <memory>

#include "melvo/host.h"

namespace melvo {

class HostDelegates {
 public:
  static HostDelegates& current();

  std::shared_ptr<VekMelvoDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<VekMelvoDelegate> delegate) { delegate_ = std::move(delegate); }
  std::shared_ptr<VekMelvoScrollDelegate> scrolldelegate() const { return scrolldelegate_.lock(); }
  void setScrolldelegate(std::weak_ptr<VekMelvoScrollDelegate> delegate) { scrolldelegate_ = std::move(delegate); }

 private:
  std::weak_ptr<VekMelvoDelegate> delegate_;
  std::weak_ptr<VekMelvoScrollDelegate> scrolldelegate_;
};

}  // namespace melvo

#pragma once
// `BadgeView`: the small status badge of the standard cells. What the item model needs of it
// today is its play state; the view itself joins this class when the standard cells are built.

namespace melvo {

class BadgeView {
 public:
  enum class PlayState { unplayed, inProgress, played, none };
};

}  // namespace melvo

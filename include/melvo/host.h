#pragma once
// What the framework asks of the host application. The host implements these two interfaces
// and hands them to the doorway (MelvoSDKDoorway::setDelegate / setScrolldelegate), which keeps
// them weakly: the host keeps its objects alive; one that is gone reads as absent and the call
// is skipped.
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "melvo/export.h"

namespace melvo {

using Value = nlohmann::json;

namespace platform {
class ViewController;
class ScrollView;
}  // namespace platform

class MELVO_API VekMelvoDelegate {
 public:
  virtual ~VekMelvoDelegate() = default;
  // A framework screen is leaving: the host takes it out of its own interface. isClose is
  // true for a close button, false for a back button.
  virtual void dismissFromVekMelvo(const std::shared_ptr<platform::ViewController>& screen, bool isClose) = 0;
  // The caller-tune home wants the user's current tune; the host answers, at once or later,
  // with MelvoSDKDoorway::handleCurrentVekTuneData.
  virtual void getCurrentVekTuneData() = 0;
  // The user removes the current tune; the host answers with deactiveVekTuneResponse.
  virtual void deactivateVekTune(const std::string& vcode, const std::string& digitalServiceId) = 0;
  // Refreshed carrier session values ("ssoToken", "lbCookie"); an empty object, or one with an
  // "error" key, is a failed refresh.
  virtual Value refreshSessionTokenDict() = 0;
};

// The home screen's scroll events, so that the host can move its own chrome with the page.
class MELVO_API VekMelvoScrollDelegate {
 public:
  virtual ~VekMelvoScrollDelegate() = default;
  virtual void homeScrollViewDidScroll(platform::ScrollView& scrollView) = 0;
  virtual void homeScrollViewDidEndDecelerating(platform::ScrollView& scrollView) = 0;
  virtual void homeScrollViewDidEndDragging(platform::ScrollView& scrollView, bool willDecelerate) = 0;
};

}  // namespace melvo

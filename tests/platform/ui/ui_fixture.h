#pragma once
// A deterministic World with the fixed-metric text measurer, for the view kit's tests.
#include <memory>

#include "platform/text/text_measurer.h"
#include "support/test_world.h"

namespace melvo::platform {

class UiTest : public melvo::test::WorldTest {
 protected:
  void SetUp() override { TextMeasurer::setCurrent(std::make_shared<FakeTextMeasurer>()); }
};

}  // namespace melvo::platform

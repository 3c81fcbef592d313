#include "foundation/value_releaser.h"

#include <gtest/gtest.h>

#include <memory>

namespace melvo {
namespace {

// A guard against a releaser that never frees: far longer than any of these teardowns.
constexpr double kWaitLimitSeconds = 30;

Value wideValue(int items) {
  Value list = Value::array();
  for (int i = 0; i < items; ++i) list.push_back({{"id", i}, {"title", "A Fairly Typical Title " + std::to_string(i)}});
  return {{"data", std::move(list)}};
}

TEST(ValueReleaser, FreesEverythingOnceNoWorkHoldsItBack) {
  ValueReleaser releaser("test.release");
  releaser.markBusy();
  releaser.release(wideValue(1000));
  releaser.release(wideValue(10));
  releaser.release("a string is freed at once");
  releaser.markIdle();
  EXPECT_TRUE(releaser.waitUntilWaitingAtMost(0, kWaitLimitSeconds));
  EXPECT_EQ(releaser.waiting(), 0u);
}

// Under steady work the values still get freed, down to the few that may wait for a pause.
TEST(ValueReleaser, BusyWorkHoldsBackOnlyAFewValues) {
  ValueReleaser releaser("test.release");
  releaser.markBusy();
  releaser.markBusy();
  for (std::size_t i = 0; i < ValueReleaser::kMaxWaiting + 3; ++i) releaser.release(wideValue(200));
  EXPECT_TRUE(releaser.waitUntilWaitingAtMost(ValueReleaser::kMaxWaiting, kWaitLimitSeconds));
  releaser.markIdle();  // one mark is still held
  releaser.release(wideValue(5));
  EXPECT_TRUE(releaser.waitUntilWaitingAtMost(ValueReleaser::kMaxWaiting, kWaitLimitSeconds));
  releaser.markIdle();
  EXPECT_TRUE(releaser.waitUntilWaitingAtMost(0, kWaitLimitSeconds));
}

// Taken apart without recursion: a chain far deeper than any stack allows is freed.
TEST(ValueReleaser, FreesAValueOfAnyDepth) {
  Value chain = 1;
  for (int i = 0; i < 200000; ++i) chain = i % 2 ? Value::array({std::move(chain)}) : Value{{"k", std::move(chain)}};
  ValueReleaser releaser("test.release");
  releaser.release(std::move(chain));
  EXPECT_TRUE(releaser.waitUntilWaitingAtMost(0, kWaitLimitSeconds));
}

// Going away while marked busy still frees what waits, and returns.
TEST(ValueReleaser, DestructionFreesWhatWaitsEvenWhileBusy) {
  auto releaser = std::make_unique<ValueReleaser>("test.release");
  releaser->markBusy();
  releaser->release(wideValue(500));
  releaser->release(wideValue(500));
  releaser.reset();
  SUCCEED();
}

}  // namespace
}  // namespace melvo

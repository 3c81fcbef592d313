// Previews of the catalogue song's tunes as the local service serves them, decoded for real into
// the null sink (as fast as decoded): one plays to its end, one is missing and fails.
#include "preview_fixture.h"

#include "platform/av/decoding_backend.h"

namespace melvo {
namespace {

namespace pf = platform;
using test::PreviewTest;

class PreviewStreamTest : public PreviewTest {
 protected:
  void SetUp() override {
    PreviewTest::SetUp();
    // A fatal assertion in the base set-up only leaves that function, so this one has to stop by
    // itself.
    if (HasFatalFailure()) return;
    pf::DecodingBackendOptions options;
    options.output = pf::AudioOutput::Null;
    options.nullSinkRealTime = false;
    // Set after the base set-up and before the first tap on a row, so that both previews open
    // through the decoder.
    world().setService<pf::MediaBackend>(std::make_shared<pf::DecodingMediaBackend>(world(), options));
  }
  // Waits up to 20 seconds for an entry of the form "name link", as the fixture's observers write
  // it; false when the time runs out.
  bool noticed(const std::string& entry) {
    return world().runUntil([&] { return countNotices(entry) > 0; }, std::chrono::seconds(20));
  }
};

TEST_F(PreviewStreamTest, TheServedPreviewPlaysToItsEndAndTheMissingOneFails) {
  auto sheet = setSheet();
  ASSERT_NE(sheet, nullptr);
  auto first = row(*sheet, 0);
  first->playButton->tap();
  ASSERT_TRUE(noticed(std::string("VekTuneWillPlay ") + firstLink()));
  EXPECT_FALSE(first->pauseButton->isHidden());
  // A clip that reaches its end leaves the player in playerPaused, the state waited for here since
  // nobody taps pause.
  ASSERT_TRUE(world().runUntil([&] { return player().playerState == VTPlayerState::playerPaused; },
                               std::chrono::seconds(20)));
  EXPECT_FALSE(first->playButton->isHidden()) << "the end of the clip resets the row";

  select(*sheet, 1);
  auto second = row(*sheet, 1);
  second->playButton->tap();
  // A preview that cannot be opened ends in playerDisposed, not playerPaused, so this wait cannot
  // be met by the first clip's end.
  ASSERT_TRUE(world().runUntil([&] { return player().playerState == VTPlayerState::playerDisposed; },
                               std::chrono::seconds(20)));
  world().runUntilIdle();
  EXPECT_EQ(second->playButton->currentStatus(), LoaderButton::Status::normal);
  // The failure comes before playback starts, so the second link is never announced as about to
  // play.
  EXPECT_EQ(countNotices(std::string("VekTuneWillPlay ") + secondLink()), 0);
  const auto failures = trackingOf(VekTunePlayer::kFailureEvent);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0]["event_params"]["error_code"], static_cast<int>(pf::MediaErrorCode::NotFound));
}

}  // namespace
}  // namespace melvo

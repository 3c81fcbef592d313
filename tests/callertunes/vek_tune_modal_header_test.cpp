// The caller-tune dialog header (idle: the notice layout) and its progress slider.
#include "preview_fixture.h"

#include "callertunes/progress_slider.h"
#include "callertunes/vek_tune_modal_header.h"
#include "platform/text/font.h"

namespace melvo {
namespace {

namespace pf = platform;
using test::PreviewTest;

// Builds dialog headers from a song without tunes, with or without its picture, so that two
// headers of one type differ in nothing else.
class VekTuneModalHeaderTest : public PreviewTest {
 protected:
  std::shared_ptr<VekTuneModalHeader> header(int type, bool withImage) {
    // The height passed in is zero, so the heights checked in the tests are those the header gives
    // itself.
    auto made = VekTuneModalHeader::make({0, 0, 375, 0}, type);
    Value record = song(kSongWithoutTunes);
    // The picture has to go before setData(), which is where the header receives the record.
    if (!withImage) record.erase("image");
    made->setData(record, nullptr);
    return made;
  }
};

TEST_F(VekTuneModalHeaderTest, TheNoticeSitsUnderTheTitleAndAHeaderWithoutPictureHasTwentyMore) {
  // Type 14 carries the notice and type 13 the player controls; one loop holds both to the same
  // rule for a missing picture.
  for (const int type : {14, 13}) {
    SCOPED_TRACE(type);
    auto with = header(type, true);
    auto without = header(type, false);
    ASSERT_TRUE(with->hasImage());
    ASSERT_FALSE(without->hasImage());
    const pf::CGFloat titleBottom = with->label()->frame().maxY();
    if (type == 14) {
      ASSERT_NE(with->unAvailableLabel, nullptr);
      const pf::Rect notice = with->unAvailableLabel->frame();
      EXPECT_FALSE(with->unAvailableLabel->isHidden());
      EXPECT_EQ(notice.minX(), 20);
      // The width of 375 less a margin of 20 on each side.
      EXPECT_EQ(notice.width(), 335);
      EXPECT_EQ(notice.minY(), titleBottom + 17);
      // The gap of 17 above the notice is repeated below it, so the header is as tall as the
      // title's bottom, the notice and 34 together.
      EXPECT_EQ(with->frame().height(), notice.maxY() + 17);
      const auto text = with->unAvailableLabel->attributedText();
      EXPECT_EQ(text.string(), std::string(VekTuneModalHeader::kNoticeTitle) + "\n" + VekTuneModalHeader::kNoticeMessage);
      const auto message = text.findLast(VekTuneModalHeader::kNoticeMessage);
      // Title and message share one label, so the font is read at the message's first character
      // here and at character 0 for the title.
      ASSERT_NE(text.attributesAt(message.location).font, nullptr);
      EXPECT_TRUE(text.attributesAt(message.location).font->italic());
      EXPECT_FALSE(text.attributesAt(0).font->italic());
    } else {
      EXPECT_EQ(with->unAvailableLabel, nullptr);
      // The same 34 that the two gaps add up to in the other type, with no notice in between.
      EXPECT_EQ(with->frame().height(), titleBottom + 34);
      EXPECT_TRUE(with->playButton->isHidden() == false && with->pauseButton->isHidden());
      EXPECT_TRUE(with->progressBar->isHidden());
      EXPECT_TRUE(with->progressBar->markPositions.empty());
      EXPECT_EQ(with->progressBar->durationLength, 15);
    }
    // Without a picture the header is 20 taller than its text needs.
    const pf::CGFloat textBottom = type == 14 ? without->unAvailableLabel->frame().maxY() + 17
                                             : without->label()->frame().maxY() + 34;
    // Measured from this header's own labels and not from those of the one with a picture, since a
    // missing picture may also move the text.
    EXPECT_EQ(without->frame().height(), textBottom + 20);
  }
}

TEST_F(VekTuneModalHeaderTest, ASecondPlayTapWhilePlayingChangesNothingAndOneWhilePausedResumes) {
  startMainPlayback();
  auto made = header(13, true);
  // The record has no tune, so the link is set by hand.
  made->mediaUrl = firstLink();
  made->playTapped();
  EXPECT_TRUE(made->wasPlaying);
  EXPECT_FALSE(streamer().isPlaying());
  advance(1);
  // Kept so that the second tap can be compared by pointer: the same object means no new player
  // was made.
  auto player = made->vekTuneStreamer;
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->rate(), 1);
  made->playTapped();
  EXPECT_EQ(made->vekTuneStreamer, player) << "no second player";
  made->pauseTapped();
  // A pause keeps the player and only stops it, while the preview flag is dropped; the next tap
  // picks up this same player and raises the flag again.
  EXPECT_EQ(player->rate(), 0);
  EXPECT_FALSE(previewFlag());
  made->playTapped();
  EXPECT_EQ(player->rate(), 1);
  EXPECT_TRUE(previewFlag());
  // The flush comes while the preview is playing, so it has to clear the flag itself.
  made->flushPlayerData();
  EXPECT_FALSE(previewFlag());
}

TEST_F(VekTuneModalHeaderTest, TheSliderDrawsItsMarksIntoTheTrackAndSetsTheThumbsOfLaterSliders) {
  auto slider = ProgressSlider::create({0, 0, 200, 39});
  // A plain slider made after the progress slider: its thumbs show that creating one sets the
  // images for sliders made later, not just its own.
  auto later = pf::Slider::create();
  ASSERT_NE(later->thumbImageForState(pf::kControlStateNormal), nullptr);
  EXPECT_EQ(later->thumbImageForState(pf::kControlStateNormal)->name(), ProgressSlider::kThumbImage);
  EXPECT_EQ(later->thumbImageForState(pf::kControlStateHighlighted)->name(), ProgressSlider::kThumbTapImage);
  EXPECT_EQ(slider->accessibilityLabel, "scrubber");

  struct Case {
    const char* name;
    pf::Color mark;
    bool visible;
  };
  // Both cases use one slider, clear first and red second, so the second drawing must replace the
  // track image of the first.
  for (const auto& c : {Case{"clear marks (the default)", pf::Color::clearColor(), false},
                        Case{"red marks", pf::Color::redColor(), true}}) {
    SCOPED_TRACE(c.name);
    slider->markColor = c.mark;
    slider->drawRect(slider->bounds());
    const auto track = slider->maximumTrackImageForState(pf::kControlStateNormal);
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->capInsets().top, 10);
    EXPECT_EQ(track->capInsets().bottom, 10);
    // The mark at 10 of 100 on a 200-point track, on the middle line.
    const int x = static_cast<int>(20 * track->scale());
    const int y = static_cast<int>(track->pixelHeight() / 2);
    EXPECT_EQ(track->pixelColor(x, y).alpha() > 0.5f, c.visible);
    const auto filled = slider->minimumTrackImageForState(pf::kControlStateNormal);
    ASSERT_NE(filled, nullptr);
    // Ten pixels beside the mark and on the bottom row, so the mark cannot supply the colour; it
    // must be there in both cases.
    EXPECT_GT(filled->pixelColor(x + 10, track->pixelHeight() - 1).alpha(), 0.5f) << "the lower half in the highlight";
  }
}

}  // namespace
}  // namespace melvo

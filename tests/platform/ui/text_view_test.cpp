// The text view: line limits and truncation as measured and shown, and detected links that a
// tap opens.
#include "platform/ui/text_view.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/url_opener.h"
#include "ui_fixture.h"

namespace melvo::platform {
namespace {

// Each test gets a fresh, non-editable, non-scrolling view with round metrics: 100 points of width
// hold exactly 20 characters, and 200 points of height hold 16 lines.
class TextViewTest : public UiTest {
 protected:
  void SetUp() override {
    // The base class installs the fake measurer. It runs first so that the view is created and
    // measured with fixed metrics.
    UiTest::SetUp();
    // 10-point text: 5 points a character, 12 a line; no insets or padding.
    view = TextView::create({0, 0, 100, 200});
    view->setFont(Font::systemFont(10));
    view->textContainerInset = EdgeInsets{0, 0, 0, 0};
    view->lineFragmentPadding = 0;
    view->isEditable = false;
    view->isScrollEnabled = false;
  }
  std::shared_ptr<TextView> view;
};

TEST_F(TextViewTest, LineLimitsAndHeightDecideWhatIsShownAndWhetherItWasTruncated) {
  // Two lines of four words at 100 points a line.
  view->setText("aaaa bbbb cccc dddd eeee ffff gggg hhhh");
  struct Case {
    const char* name;
    int maxLines;
    CGFloat height;
    size_t lines;
    bool truncated;
    // The height sizeThatFits returns follows the line limit but not the frame: a 20-point frame
    // shows one 12-point line, yet the whole text still asks for 24.
    CGFloat fittingHeight;
  };
  const Case cases[] = {
      {"no limit, room for all", 0, 200, 2, false, 24},
      {"one line", 1, 200, 1, true, 12},
      {"limit above the text", 5, 200, 2, false, 24},
      {"height for one line", 0, 20, 1, true, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view->textContainer.maximumNumberOfLines = c.maxLines;
    view->textContainer.lineBreakMode = LineBreakMode::ByTruncatingTail;
    view->setFrame({0, 0, 100, c.height});
    EXPECT_EQ(view->visibleLines().size(), c.lines);
    EXPECT_EQ(view->wasTruncated(), c.truncated);
    EXPECT_EQ(view->sizeThatFits({100, 0}).height, c.fittingHeight);
  }
  // The last case leaves a frame 20 points high, so limit and height are reset before both lines
  // are compared. The first line keeps its trailing space: 20 characters fill the 100 points
  // exactly.
  view->textContainer.maximumNumberOfLines = 0;
  view->setFrame({0, 0, 100, 200});
  EXPECT_EQ(view->visibleLines(), (std::vector<std::string>{"aaaa bbbb cccc dddd ", "eeee ffff gggg hhhh"}));
}

// Turns down every link and records each URL it was asked about, so a test can tell a refused tap
// from one that never reached the delegate.
class Refuses : public TextViewDelegate {
 public:
  bool shouldInteractWithURL(TextView&, const std::string& url, TextRange) override {
    asked.push_back(url);
    return false;
  }
  std::vector<std::string> asked;
};

TEST_F(TextViewTest, DetectedLinksAreTintedAndATapOnOneOpensIt) {
  view->setText("Lyrics at https://example.com/a?b=1, or www.example.org.");
  view->setTintColor(Color::redColor());
  EXPECT_TRUE(view->links().empty());  // detection is off
  view->dataDetectorTypes = kDataDetectorLink;
  auto links = view->links();
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0].url, "https://example.com/a?b=1");
  EXPECT_EQ(links[0].range.location, 10u);
  EXPECT_EQ(links[1].url, "http://www.example.org");

  AttributedString shown = view->displayedText();
  // Finds the run holding the index, its end excluded; an index in no run gives no colour.
  auto colourAt = [&](size_t index) {
    for (const auto& run : shown.runs()) {
      if (index >= run.range.location && index < run.range.location + run.range.length) {
        return run.attributes.foregroundColor;
      }
    }
    return std::optional<Color>();
  };
  EXPECT_EQ(colourAt(12), Color::redColor());
  EXPECT_NE(colourAt(2), Color::redColor());

  EXPECT_FALSE(view->tapCharacter(2));  // plain text
  EXPECT_TRUE(view->tapCharacter(15));
  EXPECT_EQ(UrlOpener::current().openedURLs(), std::vector<std::string>{"https://example.com/a?b=1"});

  auto refuses = std::make_shared<Refuses>();
  view->setDelegate(refuses);
  EXPECT_FALSE(view->tapCharacter(links[1].range.location));
  EXPECT_EQ(refuses->asked, std::vector<std::string>{"http://www.example.org"});
  // Still the one URL from the earlier tap: the refusal opened nothing.
  EXPECT_EQ(UrlOpener::current().openedURLs().size(), 1u);

  view->isEditable = true;  // editable text has no links
  EXPECT_TRUE(view->links().empty());
}

}  // namespace
}  // namespace melvo::platform

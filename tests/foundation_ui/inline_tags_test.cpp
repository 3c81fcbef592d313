/*
 * Checks how tag images are put in front of attributed text, how an explicit mark is added to a
 * label, and how a badge lays out its parts. Named images go into the shared registry before each
 * test, so that tags can be recognised by the name and size of their attachment. The tag tests
 * share one path: build a styled string, let Tags::showTag change it in place, then inspect its
 * runs and the attachment. The badge test takes a single badge through a sequence of calls, and
 * its later expectations depend on the earlier ones.
 */
#include "foundation_ui/inline_tags.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "support/fake_preferences.h"
#include "foundation_ui/fonts.h"
#include "foundation_ui/palette.h"
#include "foundation/styles_preferences_port.h"
#include "foundation_ui/text_styles.h"
#include "platform/graphics/image_registry.h"
#include "platform/text/font_registry.h"
#include "support/test_world.h"

namespace melvo {
namespace {

using platform::AttributedString;
using platform::Color;
using platform::FontPtr;
using platform::TextAttributes;

class InlineTagsTest : public test::WorldTest {
 protected:
  void SetUp() override {
    auto& images = platform::ImageRegistry::shared();
    // Tag images of their real sizes (placeholders would be 1 x 1).
    for (const char* name : {"Tag Explicit", "Tag Ads", "Tag Verified", "Tag Dolby", "Tag U", "Tag U:A 7+",
                             "Tag U:A 13+", "Tag A", "Tag Requested", "Tag Now Live", "Explicit Full", "Explicit E"}) {
      // The width follows the length of the name: "Tag A" gives 2 * (10 + 5) = 30 and "Tag
      // Explicit" gives 44. The name is set on the image as well, since the tests read it back
      // from the attachment.
      images.registerImage(name, platform::Image::filled(2 * (10 + static_cast<int>(std::string(name).size())), 26,
                                                         Color::redColor(), 2)
                                     ->withName(name));
    }
  }
  // The blue colour and the given font mark the text's own attributes, so a test can see whether
  // adding a tag disturbed them.
  static AttributedString text(const char* s, const FontPtr& font) {
    TextAttributes a;
    a.font = font;
    a.foregroundColor = Color::blueColor();
    return AttributedString(s, a);
  }
  static FontPtr font(float size) { return platform::Font::systemFont(size); }
};

TEST_F(InlineTagsTest, CodesWithoutATagLeaveTheTextAlone) {
  for (int code : {0, 12, -1, 100}) {
    AttributedString s = text("Song", font(12));
    // showTag edits its argument, so the comparison needs a copy taken beforehand.
    const AttributedString before = s;
    Tags::showTag(s, code, font(12));
    EXPECT_EQ(s, before) << code;
    EXPECT_EQ(Tags::tagName(code), "") << code;
  }
}

TEST_F(InlineTagsTest, TagRunsInFrontOfTheText) {
  AttributedString s = text("Song", font(12));
  Tags::showTag(s, InlineTagExplicit, font(12));
  // Position 0 is a blank, 1 the attachment, 2 the kerned blank, and the original text starts at
  // 3. The other tag tests rely on this when they look up the attachment at 1.
  EXPECT_EQ(s.string(), std::string(" ") + platform::kAttachmentCharacter + " Song");
  auto runs = s.runs();
  // An assertion, because the lines below index into the runs and must not go on with fewer.
  ASSERT_EQ(runs.size(), 4u);
  // The blank and the attachment in an almost zero-width font.
  EXPECT_EQ(runs[0].range, (platform::TextRange{0, 1}));
  EXPECT_FLOAT_EQ(runs[0].attributes.font->pointSize(), 0.001f);
  EXPECT_EQ(runs[1].range, (platform::TextRange{1, 1}));
  ASSERT_TRUE(runs[1].attributes.attachment.has_value());
  EXPECT_FLOAT_EQ(runs[1].attributes.font->pointSize(), 0.001f);
  // Then a blank kerned by 2, with nothing else.
  EXPECT_EQ(runs[2].range, (platform::TextRange{2, 1}));
  TextAttributes kerned;
  kerned.kern = 2.0f;
  EXPECT_EQ(runs[2].attributes, kerned);
  // The text keeps its own attributes.
  TextAttributes rest = s.attributesAt(3);
  EXPECT_EQ(rest.foregroundColor, Color::blueColor());
  EXPECT_TRUE(platform::sameFont(rest.font, font(12)));
}

struct TagCase {
  int code;
  const char* image;
  platform::RenderingMode mode;
};

// Code 3 is the one case here that is not drawn as a template, and codes 10 and 11 share an image.
// The requested and live tags have a tint and fixed bounds, so they are checked in a test of their
// own.
TEST_F(InlineTagsTest, ImagesAndRenderingByCode) {
  const auto T = platform::RenderingMode::AlwaysTemplate;
  const TagCase cases[] = {
      {1, "Tag Explicit", T}, {2, "Tag Ads", T},   {3, "Tag Verified", platform::RenderingMode::Automatic},
      {6, "Tag Dolby", T},    {7, "Tag U", T},     {8, "Tag U:A 7+", T},
      {9, "Tag U:A 13+", T},  {10, "Tag A", T},    {11, "Tag A", T},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    AttributedString s = text("x", font(12));
    Tags::showTag(s, c.code, font(12));
    auto a = s.attributesAt(1).attachment;
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->image->name(), c.image);
    EXPECT_EQ(a->image->renderingMode(), c.mode);
    EXPECT_FALSE(a->image->tintColor().has_value());
    EXPECT_EQ(a->bounds.size, a->image->size()) << "the image's own size";
  }
}

// The sizes 13.9 and 14 stand on either side of the step where the offset goes from 1.5 to 2.5.
// The descender is rounded down before the offset is added: a descender of -3.2 at size 12 would
// give -4 + 1.5 = -2.5.
TEST_F(InlineTagsTest, AttachmentBoundsFollowTheFont) {
  for (float size : {11.0f, 12.0f, 13.9f, 14.0f, 17.0f}) {
    SCOPED_TRACE(size);
    FontPtr f = font(size);
    AttributedString s = text("x", f);
    Tags::showTag(s, InlineTagExplicit, f);
    const auto a = *s.attributesAt(1).attachment;
    const float k = size < 14 ? 1.5f : 2.5f;
    EXPECT_FLOAT_EQ(a.bounds.origin.x, 0);
    EXPECT_FLOAT_EQ(a.bounds.origin.y, std::floor(f->descender()) + k);
  }
}

TEST_F(InlineTagsTest, RequestedAndLivePillsAreTintedWithThePaletteOfTheMoment) {

  auto prefs = std::make_shared<test::FakePreferences>();
  prefs->dark = true;
  // The service has to be in place before showTag runs, because the tint is taken from the palette
  // at that moment and stays in the image.
  world().setService<StylesPreferencesPort>(prefs);
  FontPtr f = font(15);
  for (int code : {InlineTagRequested, InlineTagNowLive}) {
    AttributedString s = text("x", f);
    Tags::showTag(s, code, f);
    const auto a = *s.attributesAt(1).attachment;
    EXPECT_EQ(a.image->renderingMode(), platform::RenderingMode::AlwaysTemplate);
    EXPECT_EQ(*a.image->tintColor(), code == InlineTagRequested ? Styles_n::itemMetaColor() : Styles_n::highlightColor());
    // The pill is always 63 x 17, whatever the font. The difference to the cap height is rounded
    // first and halved afterwards, so half points can occur: a cap height of 10 gives -7 and then
    // -3.5.
    EXPECT_EQ(a.bounds, (platform::Rect{0, static_cast<float>(std::round(f->capHeight() - 17) / 2), 63, 17}));
  }
}

TEST_F(InlineTagsTest, ExplicitLabelHelper) {
  auto label = platform::Label::create();
  label->setText("Track");
  label->setFont(font(14));
  label->setTextColor(Color::redColor());
  Util::showExplicitLabel(label);
  AttributedString s = label->attributedText();
  // Unlike showTag, this helper puts no blank before the attachment and two after it, so the text
  // again starts at 3.
  EXPECT_EQ(s.string(), std::string(platform::kAttachmentCharacter) + "  Track");
  auto a = s.attributesAt(0).attachment;
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(a->image->name(), "Explicit E");
  // The position comes from the normal font at size 12, although the label itself uses size 14.
  EXPECT_FLOAT_EQ(a->bounds.origin.y, std::floor(Font::normalFont(12)->descender()) + 1);
  EXPECT_EQ(s.attributesAt(3).foregroundColor, Color::redColor());

  auto empty = platform::Label::create();
  // A label without text still gets the mark and its blanks. The second argument selects the full
  // image, which sits one point lower than the short one.
  Util::showExplicitLabel(empty, true);
  EXPECT_EQ(empty->attributedText().string(), std::string(platform::kAttachmentCharacter) + "  ");
  EXPECT_EQ(empty->attributedText().attributesAt(0).attachment->image->name(), "Explicit Full");
  EXPECT_FLOAT_EQ(empty->attributedText().attributesAt(0).attachment->bounds.origin.y,
                  std::floor(Font::normalFont(12)->descender()));

  auto notALabel = platform::View::create();
  Util::showExplicitLabel(notALabel);  // left alone
  Util::showExplicitLabel(nullptr);
}

TEST_F(InlineTagsTest, BadgeLayout) {
  auto badge = MelvoBadge::create({10, 10, 60, 20});
  EXPECT_EQ(badge->backgroundColor(), Color::clearColor());
  EXPECT_FALSE(badge->clipsToBounds());
  ASSERT_EQ(badge->subviews().size(), 2u);
  EXPECT_EQ(badge->subviews()[0], badge->bgFill());
  EXPECT_EQ(badge->subviews()[1], badge->label());
  EXPECT_EQ(badge->bgFill()->frame(), (platform::Rect{0, 0, 60, 20}));
  EXPECT_EQ(badge->bgFill()->backgroundColor(), Styles_n::highlightColor());
  EXPECT_FLOAT_EQ(badge->bgFill()->layer().cornerRadius(), 3);
  EXPECT_TRUE(badge->bgFill()->clipsToBounds());
  // The label is 2 points shorter than the badge, and this difference is kept when the badge is
  // resized below.
  EXPECT_EQ(badge->label()->frame(), (platform::Rect{0, 0, 60, 18}));
  EXPECT_TRUE(platform::sameFont(badge->label()->font(), Font_n::itemBadge()));
  EXPECT_EQ(badge->label()->textColor(), Color::whiteColor());
  EXPECT_EQ(badge->label()->textAlignment(), platform::TextAlignment::Center);

  badge->hideArrow();  // before any showArrow: nothing
  EXPECT_EQ(badge->arrow(), nullptr);
  badge->setFillColor(Color::redColor());
  badge->showArrow();
  auto arrow = badge->arrow();
  ASSERT_NE(arrow, nullptr);
  badge->showArrow();
  EXPECT_EQ(badge->arrow(), arrow) << "one arrow";
  EXPECT_EQ(badge->subviews().size(), 3u);
  // The arrow is inserted at the back, which moves the fill and the label up by one place.
  EXPECT_EQ(badge->subviews()[0], arrow) << "behind the fill and the label";
  EXPECT_EQ(arrow->backgroundColor(), Color::redColor());
  // Bounds and centre are checked rather than the frame: turned by 45 degrees, an 8 x 8 square
  // spans about 11.3 points each way.
  EXPECT_EQ(arrow->bounds().size, (platform::Size{8, 8}));
  EXPECT_EQ(arrow->center(), (platform::Point{30, 18}));  // x 26, y 20 - 6, 8 x 8
  EXPECT_EQ(arrow->transform(), platform::AffineTransform::rotation(static_cast<float>(std::numbers::pi / 4)));
  EXPECT_FALSE(arrow->isUserInteractionEnabled());
  EXPECT_FLOAT_EQ(arrow->layer().cornerRadius(), 1.5f);
  badge->setFillColor(Color::greenColor());
  // The arrow takes the fill colour when it is made. A fill colour set later does not reach it, so
  // the order of setFillColor and showArrow matters.
  EXPECT_EQ(arrow->backgroundColor(), Color::redColor()) << "the arrow keeps its colour";

  // Resizing: the arrow stays centred and keeps its distance to the bottom edge.
  badge->setFrame({10, 10, 100, 30});
  // The centre was 2 points above the bottom edge (20 - 18) and still is (30 - 28), while x moves
  // to half of the new width.
  EXPECT_EQ(arrow->center(), (platform::Point{50, 28}));
  EXPECT_EQ(badge->label()->frame(), (platform::Rect{0, 0, 100, 28}));
  // Hiding keeps the arrow view, and the next showArrow makes the same one visible again.
  badge->hideArrow();
  EXPECT_TRUE(arrow->isHidden());
  badge->showArrow();
  EXPECT_FALSE(arrow->isHidden());

  badge->showShadow();
  EXPECT_FLOAT_EQ(badge->layer().shadowOpacity(), Styles_n::softShadowOpacity);
  EXPECT_EQ(badge->layer().shadowOffset(), Styles_n::softShadowOffset);
  badge->hideShadow();
  EXPECT_FLOAT_EQ(badge->layer().shadowOpacity(), 0);
  badge->setTextColor(Color::blackColor());
  EXPECT_EQ(badge->label()->textColor(), Color::blackColor());
}

}  // namespace
}  // namespace melvo

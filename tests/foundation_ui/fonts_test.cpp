/*
 * Checks how font roles, weight codes and the older font class resolve to Lato faces or to system
 * fonts, and how text is measured in the result. The shared font registry decides each lookup: a
 * role gives its Lato face once that face is registered and the system font of the same weight and
 * size until then. Tests therefore control the order of registration and lookup with care. The
 * measuring tests also make a text measurer current before they call the Util helpers, using a
 * real one for relations between figures and a fake one for exact numbers.
 */
#include "foundation_ui/fonts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

#include "foundation_ui/text_measure.h"
#include "platform/storage/sandbox.h"
#include "platform/text/font_registry.h"
#include "platform/text/text_measurer.h"
#include "support/test_world.h"

namespace melvo {
namespace {

namespace fs = std::filesystem;
using platform::FontRegistry;

// Source of the .ttf files for both ways in: direct registration and the copy that plays a
// download.
const fs::path kLatoDir = FontRegistry::kAppFontDir;

// One row per role, shared by two tests. Without Lato the weight and size are compared; with Lato
// the face, size and slant.
struct RoleCase {
  const char* name;
  // Kept as a function, not as a font, because the answer depends on what is registered when it is
  // called. A font stored in the table could be resolved too early.
  std::function<FontPtr()> role;
  FontWeight weight;
  float size;
  bool italic;
  const char* face;
};

std::vector<RoleCase> roles() {
  using W = FontWeight;
  return {
      {"headerTitle", Font_n::headerTitle, W::Bold, 18, false, "Lato-Bold"},
      {"headerSubtitle", Font_n::headerSubtitle, W::Heavy, 10, false, "Lato-Heavy"},
      {"simpleHeaderTitle", Font_n::simpleHeaderTitle, W::Bold, 14, false, "Lato-Bold"},
      {"itemTitle", Font_n::itemTitle, W::Semibold, 14, false, "Lato-Semibold"},
      {"itemMeta", Font_n::itemMeta, W::Regular, 12, false, "Lato-Regular"},
      {"condensedItemTitle", Font_n::condensedItemTitle, W::Semibold, 13, false, "Lato-Semibold"},
      {"condensedItemMeta", Font_n::condensedItemMeta, W::Regular, 11, false, "Lato-Regular"},
      {"scrollerFeatureMeta", Font_n::scrollerFeatureMeta, W::Regular, 12, true, "Lato-Italic"},
      {"itemBadge", Font_n::itemBadge, W::Semibold, 12, true, "Lato-SemiboldItalic"},
      {"bigBadge", Font_n::bigBadge, W::Heavy, 9.5f, false, "Lato-Heavy"},
      {"detailHeaderTitle", Font_n::detailHeaderTitle, W::Semibold, 24, false, "Lato-Semibold"},
      {"detailHeaderMeta", Font_n::detailHeaderMeta, W::Semibold, 13, false, "Lato-Semibold"},
      {"detailHeaderDetails", Font_n::detailHeaderDetails, W::Regular, 12, false, "Lato-Regular"},
      {"footerStandard", Font_n::footerStandard, W::Regular, 11, false, "Lato-Regular"},
      {"menuCellTitle", Font_n::menuCellTitle, W::Semibold, 17, true, "Lato-SemiboldItalic"},
      {"menuActionTitle", Font_n::menuActionTitle, W::Semibold, 17, true, "Lato-SemiboldItalic"},
      {"channelTitle", Font_n::channelTitle, W::Bold, 15, false, "Lato-Bold"},
      {"navBarTitle", Font_n::navBarTitle, W::Heavy, 20, false, "Lato-Heavy"},
      {"navBarButton", Font_n::navBarButton, W::Semibold, 14, false, "Lato-Semibold"},
      {"searchButton", Font_n::searchButton, W::Bold, 17, false, "Lato-Bold"},
      {"searchField", Font_n::searchField, W::Regular, 16, false, "Lato-Regular"},
      {"emptySearchTitle", Font_n::emptySearchTitle, W::Semibold, 15, false, "Lato-Semibold"},
      {"tabBarTitle", Font_n::tabBarTitle, W::Semibold, 9.5f, false, "Lato-Semibold"},
      {"playerNavTitle", Font_n::playerNavTitle, W::Semibold, 12, false, "Lato-Semibold"},
      {"playerNavMeta", Font_n::playerNavMeta, W::Regular, 11, false, "Lato-Regular"},
      {"viewHeaderTitle", Font_n::viewHeaderTitle, W::Bold, 21, false, "Lato-Bold"},
  };
}

class FontsTest : public test::WorldTest {
 protected:
  // Goes through all groups of kLatoFaces and registers each face from the file of the same name.
  // Lookups made after this call find Lato, so a test that wants the system fonts first has to do
  // those checks before it.
  static void registerAllLato() {
    for (const auto& faces : kLatoFaces) {
      for (const char* face : faces) FontRegistry::shared().registerFontFile(kLatoDir / (std::string(face) + ".ttf"));
    }
  }
  fs::path documents() { return platform::Sandbox::current().documents(); }
  // Plays a finished download by placing the file in the documents folder, where installFont looks
  // for it. The face is not registered yet. copy_file throws if the file is already there, so call
  // this once per file in a test.
  void download(const std::string& file) { fs::copy_file(kLatoDir / file, documents() / file); }
};

// Depends on a registry without Lato at the start of the test. The size and weight of a role must
// survive the switch to the system font, so that layouts keep their proportions.
TEST_F(FontsTest, WithoutLatoEveryRoleIsTheSystemFontOfItsWeightAndSize) {
  for (const auto& r : roles()) {
    SCOPED_TRACE(r.name);
    FontPtr f = r.role();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->isSystemFont());
    EXPECT_EQ(f->weight(), r.weight);
    EXPECT_FLOAT_EQ(f->pointSize(), r.size);
    EXPECT_FALSE(f->italic()) << "the italic flag is lost with the stand-in";
  }
}

TEST_F(FontsTest, WithLatoEveryRoleIsItsFace) {
  registerAllLato();
  for (const auto& r : roles()) {
    SCOPED_TRACE(r.name);
    FontPtr f = r.role();
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->isSystemFont());
    EXPECT_EQ(f->faceName(), r.face);
    EXPECT_FLOAT_EQ(f->pointSize(), r.size);
    EXPECT_EQ(f->italic(), r.italic);
  }
}

// Codes run from 0 to 4: Light, Regular, Semibold, Bold, Heavy. 5 and -1 are the nearest values
// outside. Only the weight falls back to Regular; the slant asked for is kept, hence Lato-Italic.
TEST_F(FontsTest, WeightCodesOutsideTheRangeAreRegular) {
  registerAllLato();
  for (int code : {7, -1, 5, 1000}) {
    EXPECT_EQ(Font_n::size(12, code)->faceName(), "Lato-Regular") << code;
    EXPECT_EQ(Font_n::faceName(code, true), "Lato-Italic") << code;
  }
  // Without further arguments the font is Regular and upright.
  EXPECT_EQ(Font_n::size(12)->faceName(), "Lato-Regular");
  EXPECT_EQ(Font_n::size(30, 4, true)->faceName(), "Lato-HeavyItalic");
  EXPECT_EQ(Font_n::size(30, 0)->faceName(), "Lato-Light");
}

TEST_F(FontsTest, HeavyItalicFallsBackToTheHeavySystemFontWithoutItalics) {
  FontPtr f = Font_n::size(16, 4, true);
  EXPECT_TRUE(f->isSystemFont());
  EXPECT_EQ(f->weight(), FontWeight::Heavy);
  EXPECT_FALSE(f->italic());
}

TEST_F(FontsTest, InstallingADownloadedFaceChangesTheLookups) {
  // This lookup comes before the installation on purpose: if its answer were kept for good, the
  // check after installFont would still see the system font.
  EXPECT_TRUE(Font_n::itemMeta()->isSystemFont());
  download("Lato-Regular.ttf");
  Font_n::installFont("Lato-Regular.ttf");
  EXPECT_EQ(Font_n::itemMeta()->faceName(), "Lato-Regular");
  EXPECT_FLOAT_EQ(Font_n::itemMeta()->pointSize(), 12);
  // One installed face serves its own weight alone. Regular is not used in place of the absent
  // Semibold.
  EXPECT_TRUE(Font_n::itemTitle()->isSystemFont()) << "no Lato-Semibold face is present";
  EXPECT_EQ(Font_n::itemTitle()->weight(), FontWeight::Semibold);
  // Installing again changes nothing.
  Font_n::installFont("Lato-Regular.ttf");
  EXPECT_EQ(Font_n::itemMeta()->faceName(), "Lato-Regular");
}

// Lookups are kept between registrations: each answer, asked twice, is what the registry holds
// at that point of the history, told apart by size, weight code and slant.
TEST_F(FontsTest, LookupsFollowTheRegistrationsInBetween) {
  // The rows form one history: a face registered in one row stays registered for the rows after
  // it, so their order matters. After Lato-Semibold arrives, size 13.5 must change too although it
  // was asked for before, while the italic still gets the system font until its own face is
  // registered.
  struct Step {
    const char* registers;  // a face registered before the lookup, or none
    double size;
    int weight;
    bool italic;
    const char* face;  // nullptr: the system font of `systemWeight`
    // Read only when face is nullptr; rows that name a face leave it at its default.
    FontWeight systemWeight;
  } steps[] = {
      {nullptr, 13, 2, false, nullptr, FontWeight::Semibold},
      {nullptr, 13, 3, false, nullptr, FontWeight::Bold},
      {nullptr, 13.5, 2, false, nullptr, FontWeight::Semibold},
      {"Lato-Semibold", 13, 2, false, "Lato-Semibold", {}},
      {nullptr, 13.5, 2, false, "Lato-Semibold", {}},
      {nullptr, 13, 2, true, nullptr, FontWeight::Semibold},
      {"Lato-SemiboldItalic", 13, 2, true, "Lato-SemiboldItalic", {}},
      {nullptr, 13, 2, false, "Lato-Semibold", {}},
      {nullptr, 13, 7, false, nullptr, FontWeight::Regular},
      {nullptr, 13, 3, false, nullptr, FontWeight::Bold},
      {"Lato-Regular", 13, 7, false, "Lato-Regular", {}},
      {nullptr, 13, 1, false, "Lato-Regular", {}},
  };
  int index = 0;
  for (const Step& step : steps) {
    // The trace gives the position of the failing row in the table, counted from 0.
    SCOPED_TRACE(index++);
    if (step.registers) FontRegistry::shared().registerFontFile(kLatoDir / (std::string(step.registers) + ".ttf"));
    // The first ask may have to work the answer out and the second may get a kept one; both must
    // pass the same checks.
    for (int ask = 0; ask < 2; ++ask) {
      const FontPtr f = Font_n::size(step.size, step.weight, step.italic);
      ASSERT_NE(f, nullptr);
      EXPECT_FLOAT_EQ(f->pointSize(), static_cast<float>(step.size));
      if (step.face) {
        EXPECT_FALSE(f->isSystemFont());
        EXPECT_EQ(f->faceName(), step.face);
        EXPECT_EQ(f->italic(), step.italic);
      } else {
        EXPECT_TRUE(f->isSystemFont());
        EXPECT_EQ(f->weight(), step.systemWeight);
      }
    }
  }
}

// installFont reports nothing, so success and failure can be told apart only by the registry. The
// names cover a file that is no font, a file that is absent, an empty name, a path upwards and an
// absolute path.
TEST_F(FontsTest, InstallingIsSilentOnEveryFailure) {
  // The temporary stream closes at the end of this statement, so the text is on disk before
  // installFont reads the file.
  std::ofstream(documents() / "Lato-Bold.ttf") << "not a font";
  // Taken before the first attempt, so that the comparison at the end covers all of them.
  const auto before = FontRegistry::shared().faceNames();
  for (const char* name : {"Lato-Bold.ttf", "Lato-Italic.ttf", "", "../Lato-Regular.ttf", "/etc/passwd"}) {
    Font_n::installFont(name);
  }
  // A file outside the documents folder is not read, even when the name reaches it.
  fs::create_directories(documents().parent_path() / "elsewhere");
  // A valid font, so its place outside the documents folder is the one reason left for it not to
  // be registered.
  fs::copy_file(kLatoDir / "Lato-BoldItalic.ttf", documents().parent_path() / "elsewhere" / "Lato-BoldItalic.ttf");
  Font_n::installFont("../elsewhere/Lato-BoldItalic.ttf");
  EXPECT_EQ(FontRegistry::shared().faceNames(), before);
  // headerTitle would use Lato-Bold, the very face whose file holds plain text here.
  EXPECT_TRUE(Font_n::headerTitle()->isSystemFont());
}

// The older functions take the size first, then whether Lato is wanted, then italic. Without the
// Lato flag they give the system font; with it they give the named face or null, so such callers
// must be ready for null.
TEST_F(FontsTest, TheOlderFontClass) {
  struct Case {
    // Some rows need a lambda because these functions have optional parameters, and a function
    // passed by its address loses its default arguments.
    std::function<FontPtr(float)> make;
    FontWeight weight;
  } cases[] = {
      {Font::thinFont, FontWeight::Light},       {Font::lightFont, FontWeight::Light},
      {[](float s) { return Font::normalFont(s); }, FontWeight::Regular},
      {[](float s) { return Font::semiboldFont(s); }, FontWeight::Semibold},
      {[](float s) { return Font::boldFont(s); }, FontWeight::Bold},
  };
  for (const auto& c : cases) {
    FontPtr f = c.make(15);
    EXPECT_TRUE(f->isSystemFont());
    EXPECT_EQ(f->weight(), c.weight);
    EXPECT_FLOAT_EQ(f->pointSize(), 15);
  }
  // Lato by name, no stand-in.
  EXPECT_EQ(Font::normalFont(12, true, false), nullptr);
  EXPECT_EQ(Font::boldFont(12, true, true), nullptr);
  EXPECT_TRUE(platform::sameFont(Font::semiboldFont(12, false, true), Font::semiboldFont(12)))
      << "not Lato: exactly the system font, italic ignored";
  // Has to come after the null checks above, which need Lato to be absent.
  registerAllLato();
  EXPECT_EQ(Font::normalFont(12, true, false)->faceName(), "Lato-Regular");
  EXPECT_EQ(Font::normalFont(12, true, true)->faceName(), "Lato-Italic");
  EXPECT_EQ(Font::semiboldFont(12, true, true)->faceName(), "Lato-SemiboldItalic");
  EXPECT_EQ(Font::boldFont(12, true, false)->faceName(), "Lato-Bold");
}

// --- measuring text in the app fonts ------------------------------------------------------------

class AppFontMeasuringTest : public FontsTest {
 protected:
  // Faces must be registered before a test looks up its roles, otherwise the figures would be
  // those of the system font.
  void SetUp() override { registerAllLato(); }
  // Each test makes this measurer current itself. The Util helpers and the direct calls then share
  // one measurer, so their results can be compared.
  std::shared_ptr<platform::TextMeasurer> measurer = std::make_shared<platform::RealTextMeasurer>();
};

TEST_F(AppFontMeasuringTest, SingleLineFiguresComeFromTheFace) {
  platform::TextMeasurer::setCurrent(measurer);
  FontPtr title = Font_n::itemTitle();
  ASSERT_EQ(title->faceName(), "Lato-Semibold");
  // The height of a single line comes from the font and not from the letters in it.
  EXPECT_FLOAT_EQ(Util::stringHeight("Gg", title), title->lineHeight());
  const float w = Util::stringWidth("Top Songs", title);
  EXPECT_FLOAT_EQ(w, measurer->advance("Top Songs", *title));
  // itemTitle is weight code 2 at 14 points, so 28 points with the same code must double the
  // width. The small tolerance absorbs float rounding.
  EXPECT_NEAR(Util::stringWidth("Top Songs", Font_n::size(28, 2)), 2 * w, 1e-3) << "linear in the size";
  EXPECT_LT(w, Util::stringWidth("Top Songs", Font_n::size(14, 4))) << "heavier is wider";
}

// The lines of wrapped text are the longest that fit: each line's text (blanks at its end left
// out) is no wider than the width, and with the next word it would be.
TEST_F(AppFontMeasuringTest, WrappedLinesAreTheLongestThatFit) {
  platform::TextMeasurer::setCurrent(measurer);
  // Chosen for its hard spots: hyphens as extra places to break, pairs such as "AV" and "To" that
  // fonts often kern, and a run of 34 letters that would have less than 2.7 points per letter at
  // width 90.
  const std::string text =
      "Episode 12: the hosts talk about the week's new releases, a live set recorded on tour, and the "
      "stories behind three songs that went from a bedroom demo to the top of the charts. AVAVAV To-Tokyo "
      "supercalifragilisticexpialidocious-and-more words follow here";
  for (FontPtr font : {Font_n::itemMeta(), Font_n::headerTitle(), Font_n::menuCellTitle()}) {
    for (float width : {90.0f, 150.0f, 200.0f, 343.0f}) {
      SCOPED_TRACE(font->faceName() + " at " + std::to_string(width));
      platform::TextAttributes a;
      a.font = font;
      platform::AttributedString s(text, a);
      // The height 0 sets no limit: the next check still expects more than one line.
      auto lay = measurer->layout(s, {width, 0}, platform::kStringDrawingUsesLineFragmentOrigin);
      ASSERT_GT(lay.lines.size(), 1u);
      // Line ranges count UTF-16 units, so the pieces are cut from this form and turned into UTF-8
      // only for measuring.
      const std::u16string& u = s.utf16();
      for (size_t i = 0; i < lay.lines.size(); ++i) {
        const auto& line = lay.lines[i];
        size_t end = line.range.end();
        while (end > line.range.location && u[end - 1] == u' ') --end;
        const std::string piece = platform::AttributedString::toUTF8(u.substr(line.range.location, end - line.range.location));
        // Measured afresh as a single piece, which makes it an independent check of the width the
        // layout reports.
        const float exact = measurer->advance(piece, *font);
        EXPECT_LE(exact, width + 1e-3) << piece;
        EXPECT_NEAR(line.rect.size.width, exact, 1e-3) << piece;
        // The last line has no following word that could have fitted.
        if (i + 1 < lay.lines.size()) {
          // The next word (up to the next blank or after the next hyphen) did not fit.
          size_t next = line.range.end();
          size_t stop = next;
          while (stop < u.size() && u[stop] != u' ' && u[stop] != u'-') ++stop;
          // A hyphen stays with the word before it, so it counts towards the width that word would
          // have needed.
          if (stop < u.size() && u[stop] == u'-') ++stop;
          // True when the line ends inside a word, with neither a blank nor a hyphen before the
          // break. The rule about the next whole word does not apply there, so the check is left
          // out.
          const bool brokenWord = next > 0 && u[next - 1] != u' ' && u[next - 1] != u'-';
          if (!brokenWord) {
            const std::string longer = platform::AttributedString::toUTF8(u.substr(line.range.location, stop - line.range.location));
            EXPECT_GT(measurer->advance(longer, *font), width) << longer;
          }
        }
      }
      // Whole lines, rounded up by the helper.
      const float h = Util::multilineStringHeight(text, font, width);
      // The helper rounds the total and not each line: three lines of 14.4 would make 43.2 and
      // give 44.
      EXPECT_FLOAT_EQ(h, std::ceil(static_cast<float>(lay.lines.size()) * font->lineHeight()));
    }
  }
}

TEST_F(AppFontMeasuringTest, AttributedBoundingRectanglesOfMixedRoles) {
  platform::TextMeasurer::setCurrent(measurer);
  platform::TextAttributes title, meta;
  title.font = Font_n::headerTitle();
  meta.font = Font_n::itemMeta();
  // The newline ends the first line, so each font has a line to itself: the heights add up and the
  // wider line sets the width.
  platform::AttributedString s("Weekly Top\n", title);
  s.append("Updated every Friday", meta);
  const platform::Rect r = measurer->boundingRect(
      s, {0, 0}, platform::kStringDrawingUsesLineFragmentOrigin | platform::kStringDrawingUsesFontLeading);
  EXPECT_FLOAT_EQ(r.size.height, title.font->lineHeight() + meta.font->lineHeight());
  EXPECT_FLOAT_EQ(r.size.width, std::max(measurer->advance("Weekly Top", *title.font),
                                         measurer->advance("Updated every Friday", *meta.font)));
  EXPECT_FLOAT_EQ(Util::attributedStringWidth(s), r.size.width);
  // 1000 is wide enough to keep the same two lines, so only the rounding up separates this height
  // from the rectangle's.
  EXPECT_FLOAT_EQ(Util::multilineAttributedStringHeight(s, 1000), std::ceil(r.size.height));
}

// Lato is not registered here and need not be: the fake measurer works from the point size alone,
// which is the same for the system font.
TEST_F(FontsTest, TheFakeMeasurerGivesExactFiguresForTheRoles) {
  platform::TextMeasurer::setCurrent(std::make_shared<platform::FakeTextMeasurer>());
  // 0.5 x size per character, 1.2 x size per line.
  EXPECT_FLOAT_EQ(Util::stringWidth("abcd", Font_n::itemTitle()), 28);
  EXPECT_FLOAT_EQ(Util::stringHeight("abcd", Font_n::itemTitle()), 16.8f);
  // "aaaa bbbb cccc" at 12 points: 24-point words and 6-point blanks; two lines at width 60.
  EXPECT_FLOAT_EQ(Util::multilineStringHeight("aaaa bbbb cccc", Font_n::itemMeta(), 60), std::ceil(2 * 14.4f));
  // At width 1000 everything is on one line, and 14.4 is rounded up to 15.
  EXPECT_FLOAT_EQ(Util::multilineStringHeight("aaaa bbbb cccc", Font_n::itemMeta(), 1000), 15);
}

}  // namespace
}  // namespace melvo

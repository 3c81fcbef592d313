// A one-line field's text: an editing field shows the end of a text wider than itself (the caret
// and what is typed in view), one not editing its beginning cut with "..."; only the shown part
// is measured; changes go in as one, cut to a search bar's maximum length.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/drawing_context.h"
#include "platform/text/font.h"
#include "platform/ui/search_bar.h"
#include "platform/ui/text_editing.h"
#include "platform/ui/text_field.h"
#include "platform/ui/view_renderer.h"
#include "ui_fixture.h"

namespace melvo::platform {
namespace {

class TextFieldTest : public UiTest {};

// The fake measurer: each character 5 points wide at 10 points.
CGFloat fakeWidth(const AttributedString& s) { return static_cast<CGFloat>(s.length()) * 5; }

TEST_F(TextFieldTest, TheShownPartIsTheEndWhileEditingAndTheBeginningElse) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += static_cast<char>('a' + i % 26);
  text += "END";
  const AttributedString whole(text);
  struct Case {
    const char* what;
    CGFloat room;
    bool fromEnd;
    bool whole;
    bool endsWithEnd;
  };
  const Case cases[] = {
      {"fits: all of it", 2000, true, true, true},
      {"editing: its end", 100, true, false, true},
      {"not editing: its beginning", 100, false, false, false},
  };
  for (const Case& c : cases) {
    size_t measured = 0;
    const AttributedString part = TextField::shownPart(whole, c.room, c.fromEnd, [&](const AttributedString& s) {
      measured = std::max(measured, s.length());
      return fakeWidth(s);
    });
    EXPECT_EQ(part.length() == whole.length(), c.whole) << c.what;
    const std::string shown = part.string();
    EXPECT_EQ(shown.size() >= 3 && shown.compare(shown.size() - 3, 3, "END") == 0, c.endsWithEnd) << c.what;
    if (!c.whole) {
      EXPECT_GE(fakeWidth(part), c.room) << c.what;
      EXPECT_EQ(text.find(shown), c.fromEnd ? text.size() - shown.size() : 0) << c.what;
      EXPECT_LE(measured, 128u) << c.what << ": only what shows is measured";
    }
  }
  // A part never splits a character of two UTF-16 units.
  std::string emoji;
  for (int i = 0; i < 100; ++i) emoji += "\xF0\x9F\x8E\xB5";  // U+1F3B5
  const AttributedString notes(emoji);
  for (bool fromEnd : {true, false}) {
    const AttributedString part = TextField::shownPart(notes, 50, fromEnd, fakeWidth);
    EXPECT_EQ(part.length() % 2, 0u);
    EXPECT_EQ(AttributedString::toUTF8(part.utf16()).size() % 4, 0u);
  }
}

TEST_F(TextFieldTest, AnEditingFieldDrawsTheEndOfALongTextWithTheCaretAfterIt) {
  auto field = TextField::create({0, 0, 200, 30});
  field->setFont(Font::systemFont(10));
  std::string text(200, 'x');
  text += "typed";
  field->setText(text);
  const auto drawn = [&] {
    DrawingContext ctx(field->bounds().size, false, 1);
    drawViewHierarchy(ctx, *field);
    EXPECT_EQ(ctx.textDraws().size(), 1u);
    return ctx.textDraws().empty() ? TextDrawCommand{} : ctx.textDraws()[0];
  };
  // Not editing: the beginning, cut with an ellipsis.
  TextDrawCommand idle = drawn();
  EXPECT_EQ(idle.origin.x, 0);
  EXPECT_EQ(idle.text.find("typed"), std::string::npos);
  EXPECT_NE(idle.text.find("\xE2\x80\xA6"), std::string::npos);
  // Editing: the end, ending where the caret begins (at the right edge, less its width).
  field->setShowsCaret(true);
  TextDrawCommand editing = drawn();
  ASSERT_GE(editing.text.size(), 5u);
  EXPECT_EQ(editing.text.substr(editing.text.size() - 5), "typed");
  EXPECT_LT(editing.origin.x, 0) << "its beginning is scrolled out on the left";
  EXPECT_NEAR(editing.origin.x + static_cast<CGFloat>(editing.text.size()) * 5, 200 - TextField::kCaretWidth, 0.5f);
}

TEST_F(TextFieldTest, ASearchBarKeepsItsMaximumLengthAndAPasteIsOneChange) {
  auto bar = SearchBar::create({0, 0, 375, 56});
  bar->setMaximumLength(10);
  EXPECT_EQ(bar->insertText("abcdefgh"), 8u);
  // A paste past the room: cut to it, one change.
  EXPECT_EQ(bar->insertText("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"), 2u);  // four e-acutes, two go in
  EXPECT_EQ(bar->text(), "abcdefgh\xC3\xA9\xC3\xA9");
  EXPECT_EQ(bar->insertText("z"), 0u) << "full";
  EXPECT_EQ(bar->typeText("zz"), 0u);
  EXPECT_TRUE(bar->deleteBackward());
  EXPECT_EQ(bar->insertText("zz"), 1u);
  bar->setText(std::string(50, 'q'));
  EXPECT_EQ(bar->text(), std::string(10, 'q')) << "code's text is cut too";
  // A megabyte pasted into an empty bar: its beginning.
  bar->setText("");
  EXPECT_EQ(bar->insertText(std::string(1 << 20, 'm')), 10u);
  EXPECT_EQ(bar->text(), std::string(10, 'm'));
  // Without a maximum, as the platform's bar: all of it.
  auto open = SearchBar::create({0, 0, 375, 56});
  EXPECT_EQ(open->insertText(std::string(1000, 'o')), 1000u);
}

TEST_F(TextFieldTest, AChangeAsksOnceAndReplacesItsRangeInPlace) {
  struct Case {
    const char* what;
    std::string text;
    TextRange range;
    std::string replacement;
    size_t maximum;
    std::optional<size_t> went;
    std::string after;
  };
  const std::vector<Case> cases = {
      {"append", "ab", {2, 0}, "cd", 0, 2, "abcd"},
      {"replace the middle", "abcd", {1, 2}, "X", 0, 1, "aXd"},
      {"after a pair of units", "\xF0\x9F\x8E\xB5z", {2, 1}, "y", 0, 1, "\xF0\x9F\x8E\xB5y"},
      {"inside a pair: refused", "\xF0\x9F\x8E\xB5", {1, 0}, "y", 0, std::nullopt, "\xF0\x9F\x8E\xB5"},
      {"outside the text: refused", "ab", {3, 0}, "y", 0, std::nullopt, "ab"},
      {"cut to the room", "ab", {2, 0}, "cdef", 4, 2, "abcd"},
      {"a replacement frees room", "abcd", {0, 2}, "xyz", 4, 2, "xycd"},
      {"no room: refused", "abcd", {4, 0}, "e", 4, std::nullopt, "abcd"},
      {"a deletion when full", "abcd", {3, 1}, "", 4, 0, "abc"},
      {"line breaks pasted: spaces", "a", {1, 0}, "b\r\nc\nd\re", 0, 7, "ab c d e"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    int asked = 0;
    std::string seen;
    const auto went = text_editing::applyChange(text, c.range, c.replacement, c.maximum,
                                                [&](TextRange, const std::string& in) {
                                                  ++asked;
                                                  seen = in;
                                                  return true;
                                                });
    EXPECT_EQ(went, c.went) << c.what;
    EXPECT_EQ(text, c.after) << c.what;
    if (went) {
      EXPECT_EQ(asked, 1) << c.what;
      EXPECT_EQ(text_input::characterCount(seen), *went) << c.what << ": the delegate sees what goes in";
    }
  }
}

}  // namespace
}  // namespace melvo::platform

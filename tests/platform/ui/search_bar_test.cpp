// The search bar's anatomy: the inner field, the magnifier slot, icons, position adjustments,
// and the cancel button with the platform's enabled rules.
#include "platform/ui/search_bar.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/ui/activity_indicator.h"
#include "platform/ui/window.h"
#include "ui_fixture.h"

namespace melvo::platform {
namespace {

class Cancels : public SearchBarDelegate {
 public:
  void cancelButtonClicked(SearchBar&) override { ++cancels; }
  int cancels = 0;
};

class SearchBarTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    bar = SearchBar::create({0, 0, 375, SearchBar::kHeight});
    bar->setDelegate(delegate);
  }
  std::shared_ptr<SearchBar> bar;
  std::shared_ptr<Cancels> delegate = std::make_shared<Cancels>();
};

TEST_F(SearchBarTest, TheInnerFieldCarriesTheStylingAndTheText) {
  auto field = bar->searchTextField();
  ASSERT_TRUE(field);
  EXPECT_EQ(field->superview(), bar);
  field->setFont(Font::systemFont(14));
  field->setTextColor(Color::whiteColor());
  field->setAttributedPlaceholder(AttributedString("Songs, artists, podcasts"));
  field->borderStyle = TextBorderStyle::None;
  auto normal = Image::blank(10, 36)->withName("field.normal");
  auto disabled = Image::blank(10, 36)->withName("field.disabled");
  bar->setSearchFieldBackgroundImage(normal);
  bar->setSearchFieldBackgroundImage(disabled, kControlStateDisabled);
  EXPECT_EQ(field->background, normal);
  EXPECT_EQ(field->disabledBackground, disabled);
  EXPECT_EQ(bar->searchFieldBackgroundImage(kControlStateDisabled), disabled);
  bar->typeText("abc");
  EXPECT_EQ(field->text(), "abc");
  bar->setText("code");
  EXPECT_EQ(field->text(), "code");
  bar->layoutIfNeeded();
  EXPECT_EQ(field->frame(), Rect(8, 10, 359, SearchBar::kFieldHeight));
}

TEST_F(SearchBarTest, TheMagnifierIsTheFieldsLeftViewAndItsSlotTakesASpinner) {
  auto field = bar->searchTextField();
  ASSERT_EQ(field->leftView, bar->magnifierView());
  EXPECT_EQ(bar->imageForIcon(SearchBarIcon::Search)->name(), SearchBar::kMagnifierImageName);
  bar->setTintColor(Color::redColor());
  EXPECT_EQ(bar->magnifierView()->tintColor(), Color::redColor());
  auto icon = Image::blank(20, 20)->withName("search.custom");
  bar->setImage(icon, SearchBarIcon::Search);
  bar->setPositionAdjustment({4, -2}, SearchBarIcon::Search);
  bar->layoutIfNeeded();
  EXPECT_EQ(bar->magnifierView()->image(), icon);
  // The slot holds the icon at its left and the gap to the text beside it.
  EXPECT_EQ(bar->magnifierView()->frame(), Rect(12, 6, 20 + SearchBar::kMagnifierGap, 20));
  EXPECT_EQ(bar->magnifierView()->imageRect(), Rect(0, 0, 20, 20));
  bar->searchTextPositionAdjustment = {5, 0};
  bar->setNeedsLayout();
  bar->layoutIfNeeded();
  EXPECT_EQ(bar->magnifierView()->frame().maxX(), 12 + 20 + SearchBar::kMagnifierGap + 5)
      << "the text moves by its adjustment";
  EXPECT_EQ(bar->positionAdjustment(SearchBarIcon::Clear), Point(0, 0));

  auto spinner = ActivityIndicator::create();
  spinner->setFrame({0, 0, 20, 20});
  field->leftView = spinner;
  bar->setNeedsLayout();
  bar->layoutIfNeeded();
  EXPECT_EQ(spinner->superview(), field);
}

TEST_F(SearchBarTest, TheMagnifierHasInkAndTheFieldDrawsTheBarsPlaceholder) {
  // The magnifier is a drawn ring and handle, not an empty square: ink near its middle row
  // (the ring's sides) and in its lower right corner (the handle), none at the centre.
  auto icon = bar->magnifierView()->image();
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->size(), Size(15, 15));
  EXPECT_EQ(icon->renderingMode(), RenderingMode::AlwaysTemplate);
  const auto alphaAt = [&](CGFloat x, CGFloat y) {
    return icon->pixelColor(static_cast<int>(x * icon->scale()), static_cast<int>(y * icon->scale())).alpha();
  };
  EXPECT_GT(alphaAt(1, 6), 0.5f);
  EXPECT_GT(alphaAt(13.5f, 13.5f), 0.5f);
  EXPECT_LT(alphaAt(6, 6), 0.1f);

  // The placeholder a screen gives the bar is what its field shows while there is no text.
  bar->placeholder = "Search VekTunes";
  bar->setNeedsLayout();
  bar->layoutIfNeeded();
  EXPECT_EQ(bar->searchTextField()->placeholder(), "Search VekTunes");
  bar->typeText("light");
  EXPECT_EQ(bar->searchTextField()->text(), "light");
}

TEST_F(SearchBarTest, TheCancelButtonExistsWhileShownAndIsDisabledByResigning) {
  EXPECT_EQ(bar->cancelButton(), nullptr);
  EXPECT_FALSE(bar->tapCancelButton());  // hidden: refused
  bar->setShowsCancelButton(true);
  auto cancel = bar->cancelButton();
  ASSERT_TRUE(cancel);
  EXPECT_EQ(cancel->titleForState(kControlStateNormal), SearchBar::kCancelTitle);
  EXPECT_TRUE(cancel->isEnabled());
  bar->layoutIfNeeded();
  EXPECT_LT(bar->searchTextField()->frame().maxX(), cancel->frame().minX());

  EXPECT_TRUE(bar->becomeFirstResponder());
  EXPECT_TRUE(bar->resignFirstResponder());
  EXPECT_FALSE(cancel->isEnabled());
  EXPECT_FALSE(bar->tapCancelButton());  // disabled: refused
  EXPECT_EQ(delegate->cancels, 0);
  EXPECT_TRUE(bar->becomeFirstResponder());
  EXPECT_TRUE(cancel->isEnabled());
  EXPECT_TRUE(bar->tapCancelButton());
  EXPECT_EQ(delegate->cancels, 1);

  bar->setShowsCancelButton(false);
  EXPECT_EQ(bar->cancelButton(), nullptr);
  EXPECT_EQ(cancel->superview(), nullptr);
}

}  // namespace
}  // namespace melvo::platform

#include "foundation_ui/accessibility.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "foundation_ui/mode_aware_cells.h"
#include "platform/ui/collection_view_cell.h"
#include "platform/ui/label.h"
#include "platform/ui/table_view_cell.h"
#include "support/test_world.h"

namespace melvo {
namespace {

using platform::Label;

// Stand-ins of the module-feed cells, shaped as they are: a tile with a `label`, a row with
// the platform's `textLabel`, a row subclass, and a feature item whose label shows attributed
// text.
class GridTile : public platform::CollectionViewCell, public AccessibleCell {
 public:
  // Public so that a test can set the text; accessTitle reads it at the time of the call, and a
  // label nobody has filled gives "".
  std::shared_ptr<Label> label = Label::create();
  AccessCellKind accessCellKind() const override { return AccessCellKind::GridTile; }
  std::string accessTitle() const override { return label->text(); }
};

class ListRow : public platform::TableViewCell, public AccessibleCell {
 public:
  AccessCellKind accessCellKind() const override { return AccessCellKind::ListRow; }
  std::string accessTitle() const override {
    // Asks only for a label that is already there, so reading the title does not create one. A row
    // whose textLabel() was never called has none, and the null check turns that into "".
    auto l = existingTextLabel();
    return l ? l->text() : "";
  }
};

// Adds nothing: it shows that a subclass keeps the kind of the row it derives from.
class MoreRow : public ListRow {};

// A reusable view rather than a collection cell, so its "gridcell" label must come from the kind
// it reports and not from its platform class.
class Feature : public platform::CollectionReusableView, public AccessibleCell {
 public:
  std::shared_ptr<Label> label = Label::create();
  AccessCellKind accessCellKind() const override { return AccessCellKind::FeatureItem; }
  std::string accessTitle() const override { return label->attributedText().string(); }
};

// Both answers throw, and the lookups are expected to absorb that: the label becomes "unknowncell"
// with the position, the value "".
class Broken : public platform::View, public AccessibleCell {
 public:
  AccessCellKind accessCellKind() const override { throw std::runtime_error("no"); }
  std::string accessTitle() const override { throw std::runtime_error("no"); }
};

class AccessibilityTest : public test::WorldTest {};

// The position is added after an underscore, so a list row at 12 is "listcell_12". A negative
// position or a null cell gives an empty label instead of an unknown one.
TEST_F(AccessibilityTest, LabelsNameTheKindAndPosition) {
  struct Case {
    platform::ViewPtr cell;
    long index;
    const char* label;
  } cases[] = {
      {std::make_shared<MoreRow>(), 3, "listcell_3"},
      {std::make_shared<ListRow>(), 12, "listcell_12"},
      {std::make_shared<GridTile>(), 0, "gridcell_0"},
      {std::make_shared<Feature>(), 1, "gridcell_1"},
      {platform::View::create(), 2, "unknowncell_2"},
      {std::make_shared<platform::TableViewCell>(), 4, "unknowncell_4"},
      {std::make_shared<Broken>(), 5, "unknowncell_5"},
      {std::make_shared<ListRow>(), -1, ""},
      {nullptr, 1, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Util_n::getAccessLabelForCell(c.cell, c.index), c.label) << c.label;
    // A screen that knows its cell takes part asks by the cell's part: the same answer.
    if (const auto* accessible = dynamic_cast<const AccessibleCell*>(c.cell.get())) {
      // The cast crosses from the view to its AccessibleCell part and gives null for a null cell
      // or a class without that part, so those rows end with the check above. The throwing cell
      // and the negative position go through both overloads.
      EXPECT_EQ(Util_n::getAccessLabelForCell(*accessible, c.index), c.label) << c.label;
    }
  }
}

// What a class answers is its own, whichever classes were asked before: a plain row, then its
// subclass that takes part, then the plain row again, and many classes that do not take part
// between them.
TEST_F(AccessibilityTest, EachClassAnswersForItselfWhateverWasAskedBefore) {
  class PlainRow : public platform::TableViewCell {};
  // Derives from a class that takes no part, so an answer remembered for the base must not be
  // reused here, nor this one for the base.
  class TakingPart : public PlainRow, public AccessibleCell {
   public:
    AccessCellKind accessCellKind() const override { return AccessCellKind::ListRow; }
    std::string accessTitle() const override { return "Taking part"; }
  };
  // Eight more types, so that a lookup remembering classes has many others to deal with between
  // two questions about TakingPart.
  class Plain1 : public PlainRow {};
  class Plain2 : public PlainRow {};
  class Plain3 : public PlainRow {};
  class Plain4 : public PlainRow {};
  class Plain5 : public PlainRow {};
  class Plain6 : public PlainRow {};
  class Plain7 : public PlainRow {};
  class Plain8 : public PlainRow {};
  struct Case {
    platform::ViewPtr cell;
    const char* label;
    const char* value;
  };
  const auto plain = [](platform::ViewPtr cell) { return Case{std::move(cell), "unknowncell_7", ""}; };
  const Case taking{std::make_shared<TakingPart>(), "listcell_7", "Taking part"};
  const Case tile{std::make_shared<GridTile>(), "gridcell_7", ""};
  // The order matters: the base is asked before and after its subclass, and the eight fillers
  // stand between two questions about the same cell.
  const std::vector<Case> asked = {
      plain(std::make_shared<PlainRow>()), taking, plain(std::make_shared<PlainRow>()), tile, taking,
      plain(std::make_shared<Plain1>()), plain(std::make_shared<Plain2>()), plain(std::make_shared<Plain3>()),
      plain(std::make_shared<Plain4>()), plain(std::make_shared<Plain5>()), plain(std::make_shared<Plain6>()),
      plain(std::make_shared<Plain7>()), plain(std::make_shared<Plain8>()), taking, tile,
      plain(std::make_shared<PlainRow>()), taking};
  // The second round asks everything again when every class has been seen before, starting with
  // the plain row right after its subclass.
  for (std::size_t round = 0; round < 2; ++round) {
    for (std::size_t i = 0; i < asked.size(); ++i) {
      // The same expected strings recur in many places, so the trace is what tells which question
      // failed.
      SCOPED_TRACE(testing::Message() << "round " << round << ", asked " << i);
      EXPECT_EQ(Util_n::getAccessLabelForCell(asked[i].cell, 7), asked[i].label);
      EXPECT_EQ(Util_n::getAccessValueForCell(asked[i].cell), asked[i].value);
    }
  }
}

TEST_F(AccessibilityTest, ValuesRepeatTheTitle) {
  auto tile = std::make_shared<GridTile>();
  tile->label->setText("Daily Mix");
  EXPECT_EQ(Util_n::getAccessValueForCell(tile), "Daily Mix");
  auto row = std::make_shared<ListRow>();
  // Must come before the first textLabel() call, which brings the label into being.
  EXPECT_EQ(Util_n::getAccessValueForCell(row), "") << "no title label yet";
  row->textLabel()->setText("");
  EXPECT_EQ(Util_n::getAccessValueForCell(row), "");
  row->textLabel()->setText("Song");
  EXPECT_EQ(Util_n::getAccessValueForCell(row), "Song");
  auto feature = std::make_shared<Feature>();
  platform::TextAttributes bold;
  bold.font = platform::Font::boldSystemFont(14);
  // Only the characters are expected back; the bold font plays no part in the value.
  feature->label->setAttributedText(platform::AttributedString("New Releases", bold));
  EXPECT_EQ(Util_n::getAccessValueForCell(feature), "New Releases");
  EXPECT_EQ(Util_n::getAccessValueForCell(platform::View::create()), "");
  EXPECT_EQ(Util_n::getAccessValueForCell(std::make_shared<Broken>()), "");
  EXPECT_EQ(Util_n::getAccessValueForCell(nullptr), "");
}

}  // namespace
}  // namespace melvo

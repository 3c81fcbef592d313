/*
 * Checks when mode-aware views and cells are first painted and how they repaint on a change
 * between light and dark. The fixture flips a flag in fake preferences and posts the mode
 * notification; each subscribed object then gets updateUIMode, and small subclasses count those
 * calls before passing them to their base. What differs is the moment of subscribing: plain views
 * do it when made, cells when awoken from a nib, and other objects register themselves together
 * with an owner. Nibs are factories in a shared registry and must be registered before a view that
 * names them is made.
 */
#include "foundation_ui/mode_aware.h"

#include <gtest/gtest.h>

#include "support/fake_preferences.h"
#include "foundation_ui/mode_aware_cells.h"
#include "foundation_ui/palette.h"
#include "foundation/styles_preferences_port.h"
#include "platform/runtime/log.h"
#include "platform/ui/label.h"
#include "platform/ui/nib_registry.h"
#include "support/test_world.h"
#include "support/log_capture.h"

namespace melvo {
namespace {

using platform::Color;
using platform::View;
using platform::ViewPtr;


// Records its calls in the order they come.
struct Log {
  std::vector<std::string> calls;
};

class Card : public BaseView {
 public:
  Card(const platform::Rect& frame, Log& log) : BaseView(frame), log_(log) {}
  std::string nibName() const override { return "Card"; }
  void setupUI() override {
    // Recorded before the base class runs, so the entry shows that the nib content was already
    // there when setup began.
    log_.calls.push_back(std::string("setupUI content=") + (contentView() ? "yes" : "no"));
    BaseView::setupUI();
  }
  void updateUIMode() override {
    ++repaints;
    log_.calls.push_back("updateUIMode");
    BaseView::updateUIMode();
  }
  int repaints = 0;
  std::shared_ptr<platform::Label> title;  // outlet

 private:
  // Held by reference, so the log must outlive the card. In these tests it is a member of the
  // fixture, which outlives the test body.
  Log& log_;
};

// The counterpart of Card for the other base class. Its counter starts at 0 and stays there until
// the view is awoken from a nib or the mode changes.
class Panel : public BaseXIBView {
 public:
  using BaseXIBView::BaseXIBView;
  std::string nibName() const override { return "Panel"; }
  void updateUIMode() override {
    ++repaints;
    BaseXIBView::updateUIMode();
  }
  int repaints = 0;
};

class ModeAwareTest : public test::WorldTest {
 protected:
  void SetUp() override {
    world().setService<StylesPreferencesPort>(prefs);
    auto& nibs = platform::NibRegistry::shared();
    nibs.registerNib("Card", [](const std::shared_ptr<void>& owner) {
      auto content = View::create({0, 0, 10, 10});
      auto label = platform::Label::create();
      content->addSubview(label);
      // The owner arrives without its type. It is first taken back to View and then tested for
      // Card, so a view of another class simply gets no outlet.
      if (auto card = std::dynamic_pointer_cast<Card>(std::static_pointer_cast<View>(owner))) card->title = label;
      return std::vector<ViewPtr>{content};
    });
    nibs.registerNib("Panel", [](const std::shared_ptr<void>&) { return std::vector<ViewPtr>{View::create()}; });
  }
  // The flag is flipped before the notification goes out, because the views read the mode while
  // they handle it. In the other order they would repaint in the old colours.
  void switchMode() {
    prefs->dark = !prefs->dark;
    world().notifications().post(kUIModeUpdateNotification);
  }
  std::shared_ptr<test::FakePreferences> prefs = std::make_shared<test::FakePreferences>();
  Log log;
};

TEST_F(ModeAwareTest, BaseViewLoadsItsNibSetsUpPaintsThenSubscribes) {
  auto card = View::make<Card>(platform::Rect{0, 0, 120, 60}, log);
  // The exact list fixes the order: content loaded, then setup, then the first paint.
  EXPECT_EQ(log.calls, (std::vector<std::string>{"setupUI content=yes", "updateUIMode"}));
  ASSERT_NE(card->contentView(), nullptr);
  EXPECT_NE(card->title, nullptr) << "outlets connected to the owner";
  EXPECT_EQ(card->contentView()->superview().get(), card.get());
  EXPECT_EQ(card->contentView()->frame(), (platform::Rect{0, 0, 120, 60}));
  EXPECT_EQ(card->contentView()->autoresizingMask(), 18u);
  EXPECT_TRUE(card->contentView()->clipsToBounds());
  EXPECT_EQ(card->contentView()->backgroundColor(), Styles_n::bgColor()) << "painted when made";
  EXPECT_EQ(card->darkModeRegistrations(), 1u);
  switchMode();
  // One repaint comes from creation and one from the switch.
  EXPECT_EQ(card->repaints, 2);
  EXPECT_EQ(Util_n::hexStringFromColor(*card->contentView()->backgroundColor()), "#121212");
}

TEST_F(ModeAwareTest, EveryLiveViewRepaintsOnceAndDestroyedViewsAreNeverCalled) {
  std::vector<std::shared_ptr<Card>> cards;
  for (int i = 0; i < 4; ++i) cards.push_back(View::make<Card>(platform::Rect{0, 0, 10, 10}, log));
  auto panel = View::make<Panel>(platform::Rect{0, 0, 10, 10});
  std::weak_ptr<Card> gone = cards[1];
  cards.erase(cards.begin() + 1);
  // Holding a subscription must not keep a view alive. The weak pointer proves that the erased
  // card is really gone before the notification is posted.
  ASSERT_TRUE(gone.expired());
  switchMode();
  for (const auto& c : cards) EXPECT_EQ(c->repaints, 2) << "once at creation, once for the switch";
  // The panel was not painted when made, so its count is one lower than that of the cards.
  EXPECT_EQ(panel->repaints, 1);
  cards.clear();
  panel.reset();
  switchMode();  // nobody left: nothing is called, nothing fails
}

// Registrations are not merged. The card already registered when it was made, so a second call
// adds a second repaint per switch: 1 at creation plus 2.
TEST_F(ModeAwareTest, RegisteringTwiceRepaintsTwice) {
  auto card = View::make<Card>(platform::Rect{0, 0, 10, 10}, log);
  card->registerForDarkMode();
  switchMode();
  EXPECT_EQ(card->repaints, 1 + 2);
}

TEST_F(ModeAwareTest, XibViewIsNotPaintedUntilAwokenOrSwitched) {
  auto panel = View::make<Panel>(platform::Rect{0, 0, 50, 50});
  EXPECT_EQ(panel->repaints, 0);
  ASSERT_NE(panel->contentView(), nullptr);
  EXPECT_EQ(panel->contentView()->frame(), (platform::Rect{0, 0, 50, 50}));
  EXPECT_FALSE(panel->backgroundColor().has_value());
  switchMode();
  EXPECT_EQ(panel->repaints, 1);
  EXPECT_EQ(Util_n::hexStringFromColor(*panel->backgroundColor()), "#121212");
  EXPECT_EQ(panel->contentView()->backgroundColor(), panel->backgroundColor());

  // Unarchived from a nib: painted in awakeFromNib.
  platform::NibRegistry::shared().registerNib("PanelHolder", [](const std::shared_ptr<void>&) {
    // Here the panel is itself an object inside a nib, so loading it awakens it. The panel made
    // directly above only loads its own content and is never awoken.
    return std::vector<ViewPtr>{View::make<Panel>(platform::Rect{0, 0, 5, 5})};
  });
  auto loaded = platform::NibRegistry::shared().load<Panel>("PanelHolder");
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->repaints, 1);
}

TEST_F(ModeAwareTest, DefaultNibNameIsEmptyAndAMissingNibLeavesNoContent) {
  // This local capture hides the fixture's member of the same name. It has to exist before the
  // view is made, since the message is logged during creation.
  platform::LogCapture log;
  auto plain = View::make<BaseView>(platform::Rect{0, 0, 10, 10});
  EXPECT_EQ(plain->nibName(), "");
  EXPECT_EQ(plain->contentView(), nullptr);
  EXPECT_TRUE(plain->subviews().empty());
  // Said through the log (where a host's sink finds it), not written to stderr past it.
  EXPECT_TRUE(log.contains("foundation_ui", "the nib \"\" of a mode-aware view is missing or holds no view"));
  EXPECT_EQ(View::make<BaseXIBView>()->nibName(), "");
  switchMode();  // no content view: the repaint does nothing
}

// Cells from a nib follow mode changes from awakeFromNib on, without painting at once; cells
// made in code do not follow them. A table cell paints itself only, a collection cell itself
// and its content view.
class Row : public BaseTableViewCell {
 public:
  using BaseTableViewCell::BaseTableViewCell;
  void updateUIMode() override {
    ++repaints;
    BaseTableViewCell::updateUIMode();
  }
  int repaints = 0;
};

class Tile : public BaseCollectionViewCell {
 public:
  using BaseCollectionViewCell::BaseCollectionViewCell;
  void updateUIMode() override {
    ++repaints;
    BaseCollectionViewCell::updateUIMode();
  }
  int repaints = 0;
};

TEST_F(ModeAwareTest, CellBasesSubscribeWhenAwokenFromANib) {
  auto& nibs = platform::NibRegistry::shared();
  nibs.registerNib("Row", [](const std::shared_ptr<void>&) {
    return std::vector<ViewPtr>{View::make<Row>(platform::TableViewCellStyle::Default, "Row")};
  });
  nibs.registerNib("Tile", [](const std::shared_ptr<void>&) {
    return std::vector<ViewPtr>{View::make<Tile>(platform::Rect{0, 0, 40, 40})};
  });
  auto row = nibs.load<Row>("Row");
  auto tile = nibs.load<Tile>("Tile");
  // These two never pass through a nib, so nothing awakens them and they stay unsubscribed.
  auto codeRow = View::make<Row>();
  auto codeTile = View::make<Tile>(platform::Rect{0, 0, 40, 40});
  ASSERT_TRUE(row && tile);
  EXPECT_EQ(row->repaints + tile->repaints, 0) << "not painted when awoken";
  // A colour set by hand on the content view shows whether the repaint touches it: it must still
  // be there after the switch.
  const Color marker = Color::fromInt(0x010203);
  row->contentView()->setBackgroundColor(marker);

  switchMode();
  EXPECT_EQ(row->repaints, 1);
  EXPECT_EQ(tile->repaints, 1);
  EXPECT_EQ(codeRow->repaints + codeTile->repaints, 0) << "made in code: not subscribed";
  const std::string dark = "#121212";
  // The colours are optional and are dereferenced below, so a missing one has to stop the test
  // here.
  ASSERT_TRUE(row->backgroundColor() && tile->backgroundColor() && tile->contentView()->backgroundColor());
  EXPECT_EQ(Util_n::hexStringFromColor(*row->backgroundColor()), dark);
  EXPECT_EQ(row->contentView()->backgroundColor(), marker) << "a table cell paints itself only";
  EXPECT_EQ(Util_n::hexStringFromColor(*tile->backgroundColor()), dark);
  EXPECT_EQ(Util_n::hexStringFromColor(*tile->contentView()->backgroundColor()), dark);

  // A subclass may subscribe a code-made cell itself; released cells are not called.
  codeRow->registerForDarkMode();
  row.reset();
  tile.reset();
  switchMode();
  EXPECT_EQ(codeRow->repaints, 1);
  ASSERT_TRUE(codeRow->backgroundColor().has_value());
  // This is the second switch, so the mode is light again and the expected colour is white.
  EXPECT_EQ(Util_n::hexStringFromColor(*codeRow->backgroundColor()), "#FFFFFF");
}

// An adopter that is no view subscribes with its owner.
TEST_F(ModeAwareTest, OtherAdoptersPassTheirOwner) {
  struct Transition : DarkModeProtocol {
    void updateUIMode() override { ++repaints; }
    int repaints = 0;
  };
  auto t = std::make_shared<Transition>();
  // The weak owner ties the registration to the life of the object, which is no view. Once the
  // last shared pointer is released, the switch below must pass it by.
  t->registerForDarkMode(std::weak_ptr<const void>(t));
  switchMode();
  EXPECT_EQ(t->repaints, 1);
  t.reset();
  switchMode();
}

}  // namespace
}  // namespace melvo

/*
 * Exercises the view tree of the UI layer through its public calls: geometry, autoresizing, layout
 * passes, subview order, hooks, hit testing, coordinate conversion, safe area, tint and the text
 * dump. Most tests build a small tree, change one thing and compare the resulting frames, tags or
 * strings with values worked out by hand. Where the order of callbacks matters, probe views append
 * "name.hook" strings to a log shared by the tree, and the test clears that log between setup and
 * the step it checks. The log is borrowed by the probes, so it is declared before them and
 * outlives them.
 */
#include "platform/ui/view.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/runtime/world.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/window.h"
#include "ui_fixture.h"

namespace melvo::platform {
namespace {

// Records the hooks it receives.
class Probe : public View {
 public:
  using View::View;
  // Borrowed and optional: while it is null, hooks leave no trace.
  std::vector<std::string>* log = nullptr;
  std::string name;
  // Produces entries such as "root.layout", the form that the expected lists in the tests spell
  // out.
  void note(const std::string& what) {
    if (log) log->push_back(name + "." + what);
  }
  // Runs once, the next time the view is laid out.
  std::function<void()> whenLaidOut;
  // Notes first and runs the step second, so hooks fired by the step appear after this view's own
  // entry. The exchange empties whenLaidOut before the call, so a step that marks this same view
  // does not run again on the next layout, and the local copy keeps the closure alive while it
  // runs.
  void layoutSubviews() override {
    note("layout");
    if (auto step = std::exchange(whenLaidOut, nullptr)) step();
  }
  // The argument is the coming superview, null on removal. didMoveToSuperview below records no
  // such difference, so a removal ends with the same entry as an attachment.
  void willMoveToSuperview(View* s) override { note(s ? "willMoveToSuperview" : "willMoveToSuperview(null)"); }
  void didMoveToSuperview() override { note("didMoveToSuperview"); }
  void willMoveToWindow(Window* w) override { note(w ? "willMoveToWindow" : "willMoveToWindow(null)"); }
  // This hook gets no argument and asks window() instead, so the entry also shows that the window
  // link has already been updated when the hook runs.
  void didMoveToWindow() override { note(window() ? "didMoveToWindow" : "didMoveToWindow(null)"); }
};

// Name and log are set after construction, so recording starts only once the probe is handed back.
// The log must outlive the probe.
std::shared_ptr<Probe> probe(const std::string& name, std::vector<std::string>* log, Rect frame = {}) {
  auto p = std::make_shared<Probe>(frame);
  p->name = name;
  p->log = log;
  return p;
}

// Lists the direct subviews only, from back to front, so the last number is the topmost view.
std::vector<long> tags(const View& v) {
  std::vector<long> out;
  for (auto& s : v.subviews()) out.push_back(s->tag());
  return out;
}

ViewPtr tagged(long tag, Rect frame = {}) {
  auto v = View::create(frame);
  v->setTag(tag);
  return v;
}

using ViewTest = UiTest;

// Position is the fixed point that the frame is derived from. Center is 10 + 100/2 = 60 and 20 +
// 50/2 = 45; with the center at (100, 100), a 100x50 view starts at (50, 75), and after the bounds
// shrink to 40x10 it starts at (80, 95).
TEST_F(ViewTest, FrameBoundsCenterStayConsistent) {
  auto v = View::create({10, 20, 100, 50});
  EXPECT_EQ(v->bounds(), (Rect{0, 0, 100, 50}));
  EXPECT_EQ(v->center(), (Point{60, 45}));
  v->setCenter({100, 100});
  EXPECT_EQ(v->frame(), (Rect{50, 75, 100, 50}));
  v->setBounds({0, 0, 40, 10});  // keeps the centre
  EXPECT_EQ(v->frame(), (Rect{80, 95, 40, 10}));
  // Moving the anchor point moves the frame; the platform's position stays.
  v->layer().setAnchorPoint({0, 0});
  EXPECT_EQ(v->frame(), (Rect{100, 100, 40, 10}));
  v->layer().setAnchorPoint({0.5f, 0.5f});
  // Scaling grows the frame about the center: 80x20 around (100, 100) starts at (60, 90). Bounds
  // keep the unscaled size.
  v->setTransform(AffineTransform::scale(2, 2));
  EXPECT_EQ(v->frame(), (Rect{60, 90, 80, 20}));
  EXPECT_EQ(v->bounds().size, (Size{40, 10}));
}

// A view sliding or stretched by its transform, with its anchor off centre, is placed where its
// untransformed frame says: the transform still moves it from there, and a frame set instead
// would have taken the transform's offset into the place.
TEST_F(ViewTest, UntransformedFramePlacesWhateverTheTransformAndAnchor) {
  auto v = View::create({0, 0, 40, 10});
  v->layer().setAnchorPoint({0, 1});
  // Both a shift and a scale are in place before the frame is set, so any leak of the transform
  // into the position would show up in center() below.
  v->setTransform(AffineTransform::translation(0, 30).concat(AffineTransform::scale(2, 2)));
  const Rect wanted{10, 20, 60, 16};
  v->setUntransformedFrame(wanted);
  EXPECT_EQ(v->untransformedFrame(), wanted);
  EXPECT_EQ(v->bounds(), (Rect{0, 0, 60, 16}));
  // The position is the anchor's place in the wanted frame: x = 10 + 0 * 60 = 10, y = 20 + 1 * 16
  // = 36.
  EXPECT_EQ(v->center(), (Point{10, 36}));
  // With the transform gone, the ordinary frame must equal the one that was set.
  v->setTransform(AffineTransform::identity());
  EXPECT_EQ(v->frame(), wanted);
}

// One row of the autoresizing table. The superview grows by 100 in width and 50 in height, and the
// mask decides which of the child's margins and sizes absorb that growth.
struct AutoresizeCase {
  const char* name;
  unsigned mask;
  Rect before;
  Rect after;  // superview 100x100 -> 200x150
};

class AutoresizingTest : public UiTest, public ::testing::WithParamInterface<AutoresizeCase> {};

// The child must be attached before the superview is resized, since the adjustment is driven by
// the change from the old superview size to the new one.
TEST_P(AutoresizingTest, AppliesWhenTheSuperviewResizes) {
  const auto& c = GetParam();
  auto parent = View::create({0, 0, 100, 100});
  auto child = View::create(c.before);
  child->setAutoresizingMask(c.mask);
  parent->addSubview(child);
  parent->setFrame({0, 0, 200, 150});
  EXPECT_EQ(child->frame(), c.after) << c.name << ": " << toString(child->frame());
}

// A single flexible part takes the whole change on its axis: width 80 + 100 = 180, top margin 10 +
// 50 = 60. With several, each grows by its share: margins 10 and 40 give the left 100 * 10/50 =
// 20, so x becomes 30; left 20 and width 80 give x 40 and width 160. Flexible right and bottom
// margins leave the frame as it was, just like no mask.
INSTANTIATE_TEST_SUITE_P(
    Masks, AutoresizingTest,
    ::testing::Values(
        AutoresizeCase{"none", kAutoresizingNone, {10, 10, 80, 80}, {10, 10, 80, 80}},
        AutoresizeCase{"width", kAutoresizingFlexibleWidth, {10, 10, 80, 80}, {10, 10, 180, 80}},
        AutoresizeCase{"height", kAutoresizingFlexibleHeight, {10, 10, 80, 80}, {10, 10, 80, 130}},
        AutoresizeCase{"size", kAutoresizingFlexibleSize, {10, 10, 80, 80}, {10, 10, 180, 130}},
        AutoresizeCase{"left margin", kAutoresizingFlexibleLeftMargin, {10, 10, 80, 80}, {110, 10, 80, 80}},
        AutoresizeCase{"top margin", kAutoresizingFlexibleTopMargin, {10, 10, 80, 80}, {10, 60, 80, 80}},
        AutoresizeCase{"right and bottom margins", kAutoresizingFlexibleRightMargin |
                                                       kAutoresizingFlexibleBottomMargin,
                       {10, 10, 80, 80}, {10, 10, 80, 80}},
        // Left 10 and right 40 share +100 as 10:40.
        AutoresizeCase{"both side margins keep proportions",
                       kAutoresizingFlexibleLeftMargin | kAutoresizingFlexibleRightMargin,
                       {10, 0, 50, 100}, {30, 0, 50, 100}},
        // Width 80 and left 20 share +100 as 80:20.
        AutoresizeCase{"left margin and width",
                       kAutoresizingFlexibleLeftMargin | kAutoresizingFlexibleWidth,
                       {20, 0, 80, 100}, {40, 0, 160, 100}},
        // Nothing to share in proportion (all zero): the change is split evenly.
        AutoresizeCase{"zero margins split evenly",
                       kAutoresizingFlexibleLeftMargin | kAutoresizingFlexibleRightMargin,
                       {0, 0, 100, 100}, {50, 0, 100, 100}}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores in parameter names, so "left
      // margin" becomes "left_margin". Row names must stay distinct after this replacement. The
      // cast matters because isalnum is undefined for negative char values.
      std::string n = info.param.name;
      for (auto& ch : n) {
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return n;
    });

TEST_F(ViewTest, AutoresizingOffLeavesSubviewsAlone) {
  auto parent = View::create({0, 0, 100, 100});
  auto child = View::create({0, 0, 100, 100});
  child->setAutoresizingMask(kAutoresizingFlexibleSize);
  parent->addSubview(child);
  parent->setAutoresizesSubviews(false);
  parent->setFrame({0, 0, 50, 50});
  EXPECT_EQ(child->frame(), (Rect{0, 0, 100, 100}));
}

// Only the root is resized by hand. The middle view grows to 300x200, and that resize in turn
// adjusts the leaf: width 100 + 200 = 300, top 90 + 100 = 190, height still 10.
TEST_F(ViewTest, ResizingCascadesThroughNestedMasks) {
  auto root = View::create({0, 0, 100, 100});
  auto mid = View::create({0, 0, 100, 100});
  auto leaf = View::create({0, 90, 100, 10});
  mid->setAutoresizingMask(kAutoresizingFlexibleSize);
  leaf->setAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleTopMargin);
  root->addSubview(mid);
  mid->addSubview(leaf);
  root->setFrame({0, 0, 300, 200});
  EXPECT_EQ(leaf->frame(), (Rect{0, 190, 300, 10}));
}

TEST_F(ViewTest, SizeChangeMarksLayoutAndLayoutRunsTopDown) {
  std::vector<std::string> log;
  auto root = probe("root", &log, {0, 0, 100, 100});
  auto child = probe("child", &log, {0, 0, 50, 50});
  root->addSubview(child);
  root->layoutIfNeeded();
  // No window hooks appear, because this tree is not in a window. The superview is laid out before
  // its child.
  EXPECT_EQ(log, (std::vector<std::string>{"child.willMoveToSuperview", "child.didMoveToSuperview", "root.layout",
                                           "child.layout"}));
  log.clear();
  root->layoutIfNeeded();
  EXPECT_TRUE(log.empty()) << "nothing needs layout";

  // Size is what invalidates layout: a new origin with the same 50x50 leaves the child clean,
  // while 60x50 marks it.
  child->setFrame({10, 10, 50, 50});  // a move only
  EXPECT_FALSE(child->needsLayout());
  child->setFrame({10, 10, 60, 50});
  EXPECT_TRUE(child->needsLayout());
  root->setNeedsLayout();
  child->layoutIfNeeded();  // starts from the topmost view that needs it
  EXPECT_EQ(log, (std::vector<std::string>{"root.layout", "child.layout"}));
}

// What the layout pass lays out after the laid out tree R{A{A1,A2},B{B1{B11}}} was changed: the
// pass from `from`, then a pass from the root, then a last one that finds nothing. Views are
// marked deep down, in several subtrees, while detached, moved between superviews, and by the
// layout of other views before and after them in the pass.
TEST_F(ViewTest, LayoutPassReachesEveryMarkedViewWhereverItWasMarked) {
  using Views = std::map<std::string, std::shared_ptr<Probe>>;
  using Log = std::vector<std::string>;
  // One change to the tree and the log it must lead to: "pass" for the layout asked of the view
  // named in "from", "next" for the following one asked of the root.
  struct Case {
    const char* name;
    std::function<void(Views&, Log&)> change;
    const char* from;
    Log pass;
    Log next;
  };
  // Keeps the new probe in the map, so it stays alive even while it has no superview.
  auto fresh = [](Views& v, Log& log, const std::string& name) {
    v[name] = probe(name, &log, {0, 0, 20, 20});
    return v[name];
  };
  const std::vector<Case> cases = {
      {"a deep view alone", [](Views& v, Log&) { v["B11"]->setNeedsLayout(); }, "R", {"B11.layout"}, {}},
      {"views in two subtrees",
       [](Views& v, Log&) {
         v["B11"]->setNeedsLayout();
         v["A1"]->setNeedsLayout();
       },
       "R",
       {"A1.layout", "B11.layout"},
       {}},
      {"a clean view with a marked view under it", [](Views& v, Log&) { v["A2"]->setNeedsLayout(); }, "A",
       {"A2.layout"}, {}},
      {"asked of a view under the topmost marked one",
       [](Views& v, Log&) {
         v["B11"]->setNeedsLayout();
         v["R"]->setNeedsLayout();
       },
       "B11",
       {"R.layout", "B11.layout"},
       {}},
      {"a pass from one subtree leaves the other for the next",
       [](Views& v, Log&) {
         v["A1"]->setNeedsLayout();
         v["B11"]->setNeedsLayout();
       },
       "A",
       {"A1.layout"},
       {"B11.layout"}},
      {"a subtree built detached, then attached",
       [&](Views& v, Log& log) {
         // Attaching marks the new superview too, which is why B is laid out along with the two
         // new views.
         auto c = fresh(v, log, "C");
         c->addSubview(fresh(v, log, "C1"));
         v["B"]->addSubview(c);
       },
       "R",
       {"B.layout", "C.layout", "C1.layout"},
       {}},
      {"a detached subtree laid out on its own, marked, then attached",
       [&](Views& v, Log& log) {
         auto c = fresh(v, log, "C");
         c->addSubview(fresh(v, log, "C1"));
         // Cleans both new views, so that afterwards only C1 is marked. The pass must then get to
         // C1 through the clean C, without laying C out.
         c->layoutIfNeeded();
         v["C1"]->setNeedsLayout();
         v["B"]->addSubview(c);
       },
       "R",
       {"B.layout", "C1.layout"},
       {}},
      {"a marked view moved to another superview",
       [](Views& v, Log&) {
         // A move marks both the superview that loses the view and the one that gains it, and the
         // view's own mark travels with it.
         v["A2"]->setNeedsLayout();
         v["B1"]->addSubview(v["A2"]);
       },
       "R",
       {"A.layout", "B1.layout", "A2.layout"},
       {}},
      {"a marked view removed",
       [](Views& v, Log&) {
         // B11 keeps living in the map but is no longer under the root, so only its former
         // superview B1 is laid out.
         v["B11"]->setNeedsLayout();
         v["B11"]->removeFromSuperview();
       },
       "R",
       {"B1.layout"},
       {}},
      {"marked by the layout of a view before it",
       [](Views& v, Log&) {
         // A1 comes before B11 in the walk, so a mark set from A1's layout is still picked up by
         // the same pass.
         v["A1"]->setNeedsLayout();
         v["A1"]->whenLaidOut = [&v] { v["B11"]->setNeedsLayout(); };
       },
       "R",
       {"A1.layout", "B11.layout"},
       {}},
      {"marked by the layout of a view after it",
       [](Views& v, Log&) {
         // The reverse order: A2 has already been passed when B11 marks it, so it waits for the
         // next pass instead of making this one start over.
         v["B11"]->setNeedsLayout();
         v["B11"]->whenLaidOut = [&v] { v["A2"]->setNeedsLayout(); };
       },
       "R",
       {"B11.layout"},
       {"A2.layout"}},
      {"marked by its ancestor's layout",
       [](Views& v, Log&) {
         v["B"]->setNeedsLayout();
         v["B"]->whenLaidOut = [&v] { v["B11"]->setNeedsLayout(); };
       },
       "R",
       {"B.layout", "B11.layout"},
       {}},
      {"marked again by its own layout",
       [](Views& v, Log&) {
         // The mark set during the view's own layout must survive that layout. Clearing the flag
         // after layoutSubviews rather than before it would lose the request, and the next pass
         // would be empty.
         v["A2"]->setNeedsLayout();
         v["A2"]->whenLaidOut = [&v] { v["A2"]->setNeedsLayout(); };
       },
       "R",
       {"A2.layout"},
       {"A2.layout"}},
      {"a marked view moved by a layout into a subtree already passed",
       [](Views& v, Log&) {
         // B11 leaves B1 before the walk gets to it and lands under A, which is already done. The
         // next pass therefore has A and B11 to lay out, and also B1, marked again because it lost
         // a subview during its own layout.
         v["B11"]->setNeedsLayout();
         v["B1"]->setNeedsLayout();
         v["B1"]->whenLaidOut = [&v] { v["A"]->addSubview(v["B11"]); };
       },
       "R",
       {"B1.layout", "B11.willMoveToSuperview", "B11.didMoveToSuperview"},
       {"A.layout", "B11.layout", "B1.layout"}},
      {"a view built by a layout under a view already passed",
       [&](Views& v, Log& log) {
         // C1 joins C before C joins A1, hence the order of the hooks. All three views are behind
         // the walk by then, so they are laid out in the next pass, from the top down.
         v["B1"]->setNeedsLayout();
         v["B1"]->whenLaidOut = [&] {
           auto c = fresh(v, log, "C");
           c->addSubview(fresh(v, log, "C1"));
           v["A1"]->addSubview(c);
         };
       },
       "R",
       {"B1.layout", "C1.willMoveToSuperview", "C1.didMoveToSuperview", "C.willMoveToSuperview",
        "C.didMoveToSuperview"},
       {"A1.layout", "C.layout", "C1.layout"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Log log;
    Views v;
    // Subviews are walked in the order they are added below, A before B, and the expected logs
    // depend on it.
    for (const char* name : {"R", "A", "A1", "A2", "B", "B1", "B11"}) v[name] = probe(name, &log, {0, 0, 100, 100});
    v["R"]->addSubview(v["A"]);
    v["R"]->addSubview(v["B"]);
    v["A"]->addSubview(v["A1"]);
    v["A"]->addSubview(v["A2"]);
    v["B"]->addSubview(v["B1"]);
    v["B1"]->addSubview(v["B11"]);
    // Settles the layout requests left by building the tree, so a case sees only the marks that
    // its own change makes.
    v["R"]->layoutIfNeeded();
    c.change(v, log);
    // Drops hooks fired by the change itself; hooks that show up in an expected log were fired
    // from within a layout.
    log.clear();
    v[c.from]->layoutIfNeeded();
    EXPECT_EQ(log, c.pass);
    log.clear();
    v["R"]->layoutIfNeeded();
    EXPECT_EQ(log, c.next);
    log.clear();
    // A third pass must find nothing, which shows that no mark is left behind and that a view
    // marking itself once does not keep going.
    v["R"]->layoutIfNeeded();
    EXPECT_EQ(log, Log{});
  }
}

// Nobody calls layoutIfNeeded here: a marked view in a window gets its pass when the main loop
// runs.
TEST_F(ViewTest, WindowRunsALayoutPassOnTheMainLoop) {
  std::vector<std::string> log;
  auto window = Window::create({0, 0, 375, 812});
  auto v = probe("v", &log, {0, 0, 10, 10});
  window->addSubview(v);
  log.clear();
  world().runUntilIdle();
  EXPECT_EQ(log, (std::vector<std::string>{"v.layout"}));
  log.clear();
  // The size change already asks for layout, so the explicit call is a second request before the
  // loop has run; one entry is expected for both.
  v->setFrame({0, 0, 20, 20});
  v->setNeedsLayout();  // coalesced into one pass
  world().runUntilIdle();
  EXPECT_EQ(log, (std::vector<std::string>{"v.layout"}));
}

// Tags are listed from back to front. Inserting or reordering a view that is already a subview
// moves it and never duplicates it.
TEST_F(ViewTest, SubviewOrderingOperations) {
  auto p = View::create();
  auto a = tagged(1), b = tagged(2), c = tagged(3), d = tagged(4);
  p->addSubview(a);
  p->addSubview(b);
  p->addSubview(c);
  EXPECT_EQ(tags(*p), (std::vector<long>{1, 2, 3}));
  p->insertSubview(d, 1);
  EXPECT_EQ(tags(*p), (std::vector<long>{1, 4, 2, 3}));
  p->bringSubviewToFront(a);
  EXPECT_EQ(tags(*p), (std::vector<long>{4, 2, 3, 1}));
  p->sendSubviewToBack(c);
  EXPECT_EQ(tags(*p), (std::vector<long>{3, 4, 2, 1}));
  // c is taken out of {3, 4, 2, 1} first and then placed right after b, giving {4, 2, 3, 1}.
  p->insertSubviewAbove(c, b);
  EXPECT_EQ(tags(*p), (std::vector<long>{4, 2, 3, 1}));
  p->insertSubviewBelow(a, d);
  EXPECT_EQ(tags(*p), (std::vector<long>{1, 4, 2, 3}));
  p->addSubview(a);  // re-adding moves it to the top
  EXPECT_EQ(tags(*p), (std::vector<long>{4, 2, 3, 1}));
  p->insertSubview(tagged(5), 99);  // past the end appends
  EXPECT_EQ(tags(*p), (std::vector<long>{4, 2, 3, 1, 5}));
  b->removeFromSuperview();
  EXPECT_EQ(tags(*p), (std::vector<long>{4, 3, 1, 5}));
  EXPECT_EQ(b->superview(), nullptr);
  EXPECT_EQ(a->superview(), p);
}

// A view has one superview at a time, so adding it elsewhere takes it out of the old one. Adding
// an ancestor or the view itself changes nothing, which keeps the tree free of loops.
TEST_F(ViewTest, MovingAViewBetweenSuperviewsAndRefusingCycles) {
  auto p1 = View::create(), p2 = View::create(), v = View::create();
  p1->addSubview(v);
  p2->addSubview(v);
  EXPECT_TRUE(p1->subviews().empty());
  EXPECT_EQ(v->superview(), p2);
  v->addSubview(p2);  // p2 is v's ancestor: refused
  v->addSubview(v);
  EXPECT_TRUE(v->subviews().empty());
  EXPECT_EQ(v->superview(), p2);
  EXPECT_EQ(p2->superview(), nullptr);
}

// The parent's only owner goes away at the end of the inner block. The child must then report no
// superview through both accessors instead of holding a stale link.
TEST_F(ViewTest, SubviewOutlivesSuperviewSafely) {
  auto child = View::create();
  {
    auto parent = View::create();
    parent->addSubview(child);
  }
  EXPECT_EQ(child->superview(), nullptr);
  EXPECT_EQ(child->superviewPtr(), nullptr);
  child->removeFromSuperview();  // nothing to do, no crash
}

TEST_F(ViewTest, WindowHooksReachTheWholeSubtreeInOrder) {
  std::vector<std::string> log;
  auto window = Window::create({0, 0, 100, 100});
  auto outer = probe("outer", &log);
  auto inner = probe("inner", &log);
  outer->addSubview(inner);
  // Drops the hooks from attaching inner to outer, which happened outside any window.
  log.clear();
  window->addSubview(outer);
  // The will-hooks for the window run through the subtree before the first did-hook, and the
  // superview hooks of the moved view enclose them all. inner gets no superview hooks, since its
  // own superview does not change.
  EXPECT_EQ(log, (std::vector<std::string>{"outer.willMoveToSuperview", "outer.willMoveToWindow",
                                           "inner.willMoveToWindow", "outer.didMoveToWindow",
                                           "inner.didMoveToWindow", "outer.didMoveToSuperview"}));
  EXPECT_EQ(inner->window(), window);
  log.clear();
  outer->removeFromSuperview();
  EXPECT_EQ(log, (std::vector<std::string>{"outer.willMoveToSuperview(null)", "outer.willMoveToWindow(null)",
                                           "inner.willMoveToWindow(null)", "outer.didMoveToWindow(null)",
                                           "inner.didMoveToWindow(null)", "outer.didMoveToSuperview"}));
  EXPECT_EQ(inner->window(), nullptr);
}

// nested sits at (10, 10) inside front, so it covers 60 to 80 on both axes of the root. (55, 55)
// thus hits front but misses nested, (65, 65) hits nested, and both points also lie in back, which
// is what they fall through to later.
TEST_F(ViewTest, HitTestRules) {
  auto root = View::create({0, 0, 200, 200});
  auto back = tagged(1, {0, 0, 100, 100});
  auto front = tagged(2, {50, 50, 100, 100});
  auto nested = tagged(3, {10, 10, 20, 20});
  root->addSubview(back);
  root->addSubview(front);
  front->addSubview(nested);

  EXPECT_EQ(root->hitTest({55, 55})->tag(), 2) << "the later subview is on top";
  EXPECT_EQ(root->hitTest({65, 65})->tag(), 3) << "the deepest view wins";
  EXPECT_EQ(root->hitTest({20, 20})->tag(), 1);
  // With no subview under the point, the view itself is the answer; a point outside its bounds
  // gives null.
  EXPECT_EQ(root->hitTest({190, 10}), root);
  EXPECT_EQ(root->hitTest({250, 10}), nullptr);

  struct Case {
    const char* what;
    std::function<void()> apply;
    std::function<void()> undo;
  };
  std::vector<Case> cases = {
      {"hidden", [&] { front->setHidden(true); }, [&] { front->setHidden(false); }},
      {"nearly transparent", [&] { front->setAlpha(0.009f); }, [&] { front->setAlpha(1); }},
      {"not interactive", [&] { front->setUserInteractionEnabled(false); },
       [&] { front->setUserInteractionEnabled(true); }},
  };
  // undo restores front after each case, so that the next one tests its own condition alone.
  for (auto& c : cases) {
    c.apply();
    EXPECT_EQ(root->hitTest({55, 55})->tag(), 1) << c.what << ": falls through to the view below";
    EXPECT_EQ(root->hitTest({65, 65})->tag(), 1) << c.what << ": its subviews go with it";
    c.undo();
  }
  // Pins the cutoff from the other side: 0.009 is ignored above, 0.01 still counts.
  front->setAlpha(0.01f);
  EXPECT_EQ(root->hitTest({55, 55})->tag(), 2) << "alpha 0.01 still receives touches";
  // A subview sticking out of its superview is not hit outside the superview's bounds.
  auto outside = tagged(4, {90, 90, 50, 50});
  back->addSubview(outside);
  EXPECT_EQ(root->hitTest({160, 160}), root);
}

TEST_F(ViewTest, ConvertBetweenViews) {
  auto window = Window::create({0, 0, 375, 812});
  auto a = View::create({10, 20, 200, 200});
  auto b = View::create({5, 5, 50, 50});
  auto c = View::create({100, 300, 100, 100});
  window->addSubview(a);
  a->addSubview(b);
  window->addSubview(c);

  // A null view stands for window coordinates. Origins add up on the way out: 1 + 5 + 10 = 16 and
  // 2 + 5 + 20 = 27. Going on into c subtracts its origin: 16 - 100 = -84 and 27 - 300 = -273.
  EXPECT_EQ(b->convertPointTo({1, 2}, nullptr), (Point{16, 27}));
  EXPECT_EQ(b->convertPointTo({1, 2}, c.get()), (Point{-84, -273}));
  EXPECT_EQ(c->convertPointFrom({1, 2}, b.get()), (Point{-84, -273}));
  EXPECT_EQ(b->convertPointFrom({16, 27}, nullptr), (Point{1, 2}));
  EXPECT_EQ(b->convertRectTo({0, 0, 10, 10}, a.get()), (Rect{5, 5, 10, 10}));

  // Bounds origin (a scrolled view) shifts the content.
  a->setBounds({0, 100, 200, 200});
  EXPECT_EQ(b->convertPointTo({0, 0}, nullptr), (Point{15, -75}));

  // A scaled view.
  c->setTransform(AffineTransform::scale(2, 2));
  EXPECT_EQ(c->convertRectTo(c->bounds(), nullptr), (Rect{50, 250, 200, 200}));
  EXPECT_EQ(c->convertPointFrom({50, 250}, nullptr), (Point{0, 0}));
}

// Insets are given as top, left, bottom, right, so the safe part of the window runs from y = 44 to
// 812 - 34 = 778. A view gets only the overlap with the unsafe strips: middle, from 100 to 200,
// gets none, and bottom lies wholly below 778, so its inset is capped at its own height of 12.
// Without a window the insets are zero.
TEST_F(ViewTest, SafeAreaComesFromTheWindow) {
  auto window = Window::create({0, 0, 375, 812});
  window->setWindowSafeAreaInsets({44, 0, 34, 0});
  auto full = View::create({0, 0, 375, 812});
  auto middle = View::create({0, 100, 375, 100});
  auto bottom = View::create({0, 800, 375, 12});
  auto detached = View::create({0, 0, 375, 812});
  window->addSubview(full);
  window->addSubview(middle);
  window->addSubview(bottom);
  EXPECT_EQ(full->safeAreaInsets(), (EdgeInsets{44, 0, 34, 0}));
  EXPECT_EQ(middle->safeAreaInsets(), (EdgeInsets{0, 0, 0, 0}));
  EXPECT_EQ(bottom->safeAreaInsets(), (EdgeInsets{0, 0, 12, 0}));
  EXPECT_EQ(detached->safeAreaInsets(), (EdgeInsets{0, 0, 0, 0}));
}

// Both a1 and b carry tag 7. a1 is found first although it is deeper, because the search finishes
// a's subtree before it turns to a's sibling.
TEST_F(ViewTest, ViewWithTagSearchesSelfFirstThenDepthFirst) {
  auto root = tagged(0);
  auto a = tagged(1), a1 = tagged(7), b = tagged(7);
  root->addSubview(a);
  a->addSubview(a1);
  root->addSubview(b);
  EXPECT_EQ(root->viewWithTag(7), a1);
  EXPECT_EQ(root->viewWithTag(0), root);
  EXPECT_EQ(root->viewWithTag(42), nullptr);
}

// The child was added before the superview's tint was set and still shows it, so the color is
// looked up when asked for, not fixed on attachment. A color set on the view itself wins over the
// inherited one.
TEST_F(ViewTest, TintIsInherited) {
  auto p = View::create(), c = View::create();
  p->addSubview(c);
  EXPECT_EQ(c->tintColor(), View::defaultTintColor());
  p->setTintColor(Color::redColor());
  EXPECT_EQ(c->tintColor(), Color::redColor());
  c->setTintColor(Color::greenColor());
  EXPECT_EQ(c->tintColor(), Color::greenColor());
}

TEST_F(ViewTest, SizeToFitKeepsOrigin) {
  // The label starts with no size, so the final width and height can only come from measuring the
  // text.
  auto label = Label::create({30, 40, 0, 0});
  label->setText("abcd");  // 4 x 8.5 = 34 wide, 17 x 1.2 = 20.4 -> 21 high
  label->sizeToFit();
  EXPECT_EQ(label->frame(), (Rect{30, 40, 34, 21}));
}

// Children are indented by two spaces under their superview, and each view's line ends with a
// newline. Quotes inside a label's text are escaped, so that the end of the text stays
// recognizable.
TEST_F(ViewTest, DescribeTreeShowsClassesFramesTextsImagesAndHiddenFlags) {
  auto root = View::create({0, 0, 100, 50});
  auto label = Label::create({1, 2, 30, 20});
  label->setText("Hi \"you\"");
  // No frame is given: the 4x4 size in the expected dump comes from the image.
  auto image = std::make_shared<ImageView>(Image::blank(4, 4)->withName("Tag Explicit"));
  image->setHidden(true);
  root->addSubview(label);
  root->addSubview(image);
  EXPECT_EQ(describeTree(root),
            "View (0, 0, 100, 50)\n"
            "  Label (1, 2, 30, 20) \"Hi \\\"you\\\"\"\n"
            "  ImageView (0, 0, 4, 4) image=Tag Explicit hidden\n");
}

}  // namespace
}  // namespace melvo::platform

/*
 * Checks the layer tree and the values that layers carry: inserting, finding, moving and removing
 * sublayers, what becomes of a child whose parent dies, the ties between a view and its own layer,
 * and the colour a gradient gives at a position. Two helpers serve the tree checks: one makes a
 * layer with a name, the other lists a parent's sublayers by name, so a whole order is compared in
 * one line.
 */
#include "platform/ui/layer.h"

#include <gtest/gtest.h>

#include "platform/ui/view.h"
#include "ui_fixture.h"

namespace melvo::platform {
namespace {

using LayerTest = UiTest;

std::vector<std::string> names(const Layer& layer) {
  std::vector<std::string> out;
  for (auto& s : layer.sublayers()) out.push_back(s->name);
  return out;
}

LayerPtr named(const std::string& name) {
  auto l = Layer::create();
  l->name = name;
  return l;
}

TEST_F(LayerTest, NamedSublayersInsertFindAndRemove) {
  auto root = Layer::create();
  auto a = named("a"), b = named("b"), g1 = named("gradientLayer"), g2 = named("gradientLayer");
  root->addSublayer(a);
  root->addSublayer(b);
  root->insertSublayer(g1, 0);
  // Lands directly after a, which gives g1, a, g2, b.
  root->insertSublayerAbove(g2, a);
  EXPECT_EQ(names(*root), (std::vector<std::string>{"gradientLayer", "a", "gradientLayer", "b"}));
  EXPECT_EQ(root->sublayerNamed("gradientLayer"), g1);
  EXPECT_EQ(root->sublayersNamed("gradientLayer").size(), 2u);
  EXPECT_TRUE(root->removeSublayerNamed("gradientLayer"));  // the first one only
  EXPECT_EQ(names(*root), (std::vector<std::string>{"a", "gradientLayer", "b"}));
  EXPECT_EQ(g1->superlayer(), nullptr);
  EXPECT_FALSE(root->removeSublayerNamed("missing"));
  // b is already a sublayer here, so the insert moves it to the front and leaves no second entry.
  root->insertSublayerBelow(b, a);
  EXPECT_EQ(names(*root), (std::vector<std::string>{"b", "a", "gradientLayer"}));
  // Moving a layer to another superlayer takes it out of the first.
  auto other = Layer::create();
  other->addSublayer(a);
  EXPECT_EQ(names(*root), (std::vector<std::string>{"b", "gradientLayer"}));
  EXPECT_EQ(a->superlayer(), other);
  // Cycles are refused.
  a->addSublayer(other);
  // other is a's superlayer by now, so taking it in would close a loop.
  EXPECT_TRUE(a->sublayers().empty());
  a->addSublayer(a);
  EXPECT_TRUE(a->sublayers().empty());
}

TEST_F(LayerTest, SublayersOutliveTheirSuperlayer) {
  auto child = Layer::create();
  {
    // This scope holds the last owner of the parent, which dies at the brace while the child lives
    // on.
    auto parent = Layer::create();
    parent->addSublayer(child);
  }
  EXPECT_EQ(child->superlayer(), nullptr);
  child->removeFromSuperlayer();
}

TEST_F(LayerTest, AViewsLayerCarriesItsGeometryAndLooks) {
  auto v = View::create({10, 10, 100, 40});
  Layer& l = v->layer();
  EXPECT_EQ(l.owningView(), v.get());
  // The position is the centre of the frame: 10 + 100 / 2 = 60 and 10 + 40 / 2 = 30.
  EXPECT_EQ(l.position(), (Point{60, 30}));
  v->setAlpha(0.4f);
  EXPECT_EQ(l.opacity(), 0.4f);
  v->setClipsToBounds(true);
  EXPECT_TRUE(l.masksToBounds());
  l.setFrame({0, 0, 50, 50});
  EXPECT_EQ(v->frame(), (Rect{0, 0, 50, 50}));
  EXPECT_TRUE(v->needsLayout()) << "a size change through the layer still marks the view";

  // The shadow and mask parts are plain values.
  l.setCornerRadius(3);
  l.setMaskedCorners(kCornerTopLeft | kCornerTopRight);
  l.setShadowPath(Path::roundedRect(v->bounds(), l.cornerRadius()));
  auto mask = ShapeLayer::create();
  mask->setPath(Path::rect({0, 0, 10, 10}));
  l.setMask(mask);
  EXPECT_EQ(l.mask(), mask);
  EXPECT_EQ(l.shadowOffset(), (Size{0, -3})) << "the platform's default";
}

TEST_F(LayerTest, GradientColoursAtPositions) {
  auto g = GradientLayer::create();
  EXPECT_FALSE(g->colorAt(0.5f).has_value());
  g->setColors({Color::rgb(0, 0, 0), Color::rgb(1, 1, 1)});
  EXPECT_TRUE(g->colorAt(0.5f)->isClose(Color::rgb(0.5f, 0.5f, 0.5f)));
  g->setLocations({0.5f, 1.0f});
  EXPECT_TRUE(g->colorAt(0.25f)->isClose(Color::rgb(0, 0, 0)));
  // 0.75 lies halfway between the stops 0.5 and 1.0, hence mid grey; 0.25 lies before the first
  // stop and takes its colour.
  EXPECT_TRUE(g->colorAt(0.75f)->isClose(Color::rgb(0.5f, 0.5f, 0.5f)));
  EXPECT_EQ(g->startPoint(), (Point{0.5f, 0}));
}

}  // namespace
}  // namespace melvo::platform

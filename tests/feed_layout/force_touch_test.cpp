// Force press on a host view, driven through the kit's touch delivery: the effect view shrinks
// with the pressure, the action runs once per touch at three quarters, the host's touches are
// cancelled, and nothing happens without force sensing.
#include <gtest/gtest.h>

#include "feed_layout/force_touch.h"
#include "layout_fixture.h"
#include "platform/ui/animation.h"
#include "platform/ui/window.h"
#include "shell/base_view_controller.h"
#include "shell/melvo_nc.h"
#include "support/touch_input.h"

namespace melvo::test {
namespace {

// A row-like host: forwards its touches to its force press and records what reached it.
class PressHost : public platform::View {
 public:
  using platform::View::View;
  std::shared_ptr<ForceTouch> force;
  int cancelled = 0;
  int taps = 0;
  void touchesBegan(const platform::TouchSet& t, const platform::Event* e) override { force->touchesBegan(t, e); }
  void touchesMoved(const platform::TouchSet& t, const platform::Event* e) override { force->touchesMoved(t, e); }
  void touchesEnded(const platform::TouchSet& t, const platform::Event* e) override {
    const bool tap = force->notAvailable || (force->touchStarted && !force->forceTouched);
    force->touchesEnded(t, e);
    if (tap) ++taps;
  }
  void touchesCancelled(const platform::TouchSet& t, const platform::Event* e) override {
    ++cancelled;
    force->touchesCancelled(t, e);
  }
};

class ForceTouchTest : public LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    app->nc = MelvoNC::create(std::make_shared<MelvoVC_n>());
  }

  // A host in a window with its artwork as the effect view, its force press made now.
  void makeHost() {
    window = platform::Window::createForScreen();
    host = std::make_shared<PressHost>(platform::Rect(0, 0, 300, 57));
    art = platform::View::create(platform::Rect(0, 0, 49, 49));
    art->setUserInteractionEnabled(false);
    host->addSubview(art);
    window->addSubview(host);
    window->makeKeyAndVisible();
    host->force = std::make_shared<ForceTouch>(host, art);
    host->force->action = [this] { ++actions; };
  }

  double artScale() const { return art->transform().a; }

  std::shared_ptr<platform::Window> window;
  std::shared_ptr<PressHost> host;
  platform::ViewPtr art;
  int actions = 0;
};

constexpr double kMax = platform::Screen::kMaximumPossibleForce;

TEST_F(ForceTouchTest, PressShrinksTheArtworkAndFiresOncePerTouch) {
  platform::Screen::main().forceTouchCapability = platform::ForceTouchCapability::Available;
  makeHost();
  EXPECT_FALSE(host->force->notAvailable);
  auto touch = test::touchDown(*window, {20, 20});
  EXPECT_TRUE(host->force->touchStarted);
  test::touchPress(touch, 0.5 * kMax);
  EXPECT_FLOAT_EQ(artScale(), static_cast<float>(1 - 0.093 * 0.5));
  EXPECT_EQ(actions, 0);
  test::touchPress(touch, 0.8 * kMax);
  EXPECT_EQ(actions, 1);
  EXPECT_EQ(host->cancelled, 1) << "the host's own handling is cancelled";
  EXPECT_TRUE(host->force->forceTouched);
  EXPECT_FALSE(host->force->touchStarted);
  // Below and above the threshold again without lifting: no second action.
  test::touchPress(touch, 0.3 * kMax);
  test::touchPress(touch, 0.9 * kMax);
  EXPECT_EQ(actions, 1);
  test::touchUp(touch);
  EXPECT_EQ(host->taps, 0) << "a press that fired is no tap";
  EXPECT_EQ(art->transform(), platform::AffineTransform::identity());

  // The next touch fires again; a light one is a tap.
  auto second = test::touchDown(*window, {20, 20});
  EXPECT_FALSE(host->force->forceTouched);
  test::touchPress(second, 0.75 * kMax);
  EXPECT_EQ(actions, 2);
  test::touchUp(second);
  test::tap(*window, {20, 20});
  EXPECT_EQ(host->taps, 1);
  EXPECT_EQ(actions, 2);
}

TEST_F(ForceTouchTest, AReleaseBelowTheThresholdAnimatesBackWithoutAction) {
  platform::Screen::main().forceTouchCapability = platform::ForceTouchCapability::Available;
  makeHost();
  auto& recorder = platform::AnimationRecorder::current();
  recorder.clear();
  auto touch = test::touchDown(*window, {20, 20});
  test::touchPress(touch, 0.74 * kMax);
  EXPECT_GT(artScale(), 1 - 0.093 * 0.75);
  test::touchUp(touch);
  EXPECT_EQ(actions, 0);
  EXPECT_EQ(host->taps, 1);
  EXPECT_EQ(art->transform(), platform::AffineTransform::identity());
  ASSERT_FALSE(recorder.records().empty());
  EXPECT_DOUBLE_EQ(recorder.records().back().duration, 0.21);
}

TEST_F(ForceTouchTest, WithoutForceSensingNothingChangesAndALongPressMarkIsClearedAtTheNextTouch) {
  platform::Screen::main().forceTouchCapability = platform::ForceTouchCapability::Unavailable;
  makeHost();
  EXPECT_TRUE(host->force->notAvailable);
  EXPECT_FALSE(host->force->isEnabled());
  // The host's long press marks the press as taken.
  host->force->forceTouched = true;
  auto touch = test::touchDown(*window, {20, 20});
  EXPECT_FALSE(host->force->forceTouched) << "a new touch starts unmarked";
  test::touchPress(touch, 0.9 * kMax);
  test::touchUp(touch);
  EXPECT_EQ(actions, 0);
  EXPECT_EQ(art->transform(), platform::AffineTransform::identity());
  EXPECT_FALSE(ForceTouch::isSupported());
  EXPECT_EQ(ForceTouch::longPressDuration().inSeconds(), 0.5);
}

// A host that makes its artwork late gives the press a way to find it: a press finds the view
// there at that moment, and shrinks nothing while there is none.
TEST_F(ForceTouchTest, APressShrinksTheEffectViewFoundAtThatMoment) {
  platform::Screen::main().forceTouchCapability = platform::ForceTouchCapability::Available;
  makeHost();
  platform::ViewPtr found;
  host->force = std::make_shared<ForceTouch>(host, [&found] { return found; });
  host->force->action = [this] { ++actions; };
  EXPECT_FALSE(host->force->notAvailable);
  struct Case {
    const char* name;
    platform::ViewPtr effect;
  };
  const Case cases[] = {{"no artwork yet", nullptr}, {"its artwork made", art}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    found = c.effect;
    auto touch = test::touchDown(*window, {20, 20});
    test::touchPress(touch, 0.5 * kMax);
    EXPECT_FLOAT_EQ(artScale(), c.effect ? static_cast<float>(1 - 0.093 * 0.5) : 1.0f);
    test::touchUp(touch);
    EXPECT_EQ(art->transform(), platform::AffineTransform::identity());
  }
  EXPECT_EQ(actions, 0);
  EXPECT_EQ(host->taps, 2);
}

TEST_F(ForceTouchTest, MissingTargetOrNoScreenLeavesItUnavailable) {
  platform::Screen::main().forceTouchCapability = platform::ForceTouchCapability::Available;
  ForceTouch noTarget(nullptr, platform::View::create());
  EXPECT_FALSE(noTarget.notAvailable) << "with a missing argument every flag stays off";
  EXPECT_FALSE(noTarget.isEnabled());
  app->nc = nullptr;
  auto host = platform::View::create();
  ForceTouch noScreen(host, platform::View::create());
  EXPECT_TRUE(noScreen.notAvailable);
  noScreen.enable();
  EXPECT_FALSE(noScreen.isEnabled());
}

}  // namespace
}  // namespace melvo::test

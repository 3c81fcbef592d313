// The connection-error page: brought up by a failed home page request, reset by the next
// failure, retried by its button, taken away when a home page arrives; its geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "platform/ui/screen.h"
#include "service/data_manager.h"
#include "shell/connection_error_view.h"
#include "shell/melvo_sdk_delegate.h"
#include "shell_fixture.h"

namespace melvo {
namespace {

constexpr const char* kHomeMethod = "content.getHomepageDataV2";
constexpr const char* kLaunchMethod = "app.getLaunchData";

class ConnectionErrorTest : public test::ShellTest {
 protected:
  MelvoSDKDelegate& app() { return MelvoSDKDelegate::doorway(); }
  void start() {
    app().initializeDelegate(false);
    ASSERT_TRUE(waitFor([] { return !DataManager::sharedManager().getHomeData().empty(); }));
    ASSERT_TRUE(settle());
  }
  void failHomeRequest() {
    service.script(kHomeMethod, localservice::ScriptedReply::htmlErrorPage(503));
    DataManager::sharedManager().fetchHomepageData();
    ASSERT_TRUE(settle());
  }
  int pagesInWindow() {
    int n = 0;
    for (const auto& v : app().window->subviews()) n += dynamic_cast<ConnectionErrorView*>(v.get()) != nullptr ? 1 : 0;
    return n;
  }
};

TEST_F(ConnectionErrorTest, AFailedHomeRequestShowsOnePageWhoseRetryFetchesAgainAndRemovesIt) {
  start();
  failHomeRequest();
  auto page = app().connectionErrorScreen;
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(pagesInWindow(), 1);
  EXPECT_EQ(page->retryBtn()->titleForState(platform::kControlStateNormal), "Retry");
  EXPECT_EQ(page->spinner(), nullptr);

  // Retry: the title makes way for a spinner, and tapping again replaces the spinner.
  localservice::ScriptedReply slow;
  slow.delay = std::chrono::milliseconds(300);
  service.script(kLaunchMethod, slow);
  const auto launchesBefore = service.requestsFor(kLaunchMethod).size();
  page->retryBtn()->tap();
  auto firstSpinner = page->spinner();
  ASSERT_NE(firstSpinner, nullptr);
  EXPECT_TRUE(firstSpinner->isAnimating());
  page->retryBtn()->tap();
  ASSERT_NE(page->spinner(), nullptr);
  EXPECT_NE(page->spinner(), firstSpinner);
  EXPECT_EQ(firstSpinner->superview(), nullptr);
  EXPECT_EQ(page->retryBtn()->subviews().back(), page->spinner());
  EXPECT_EQ(page->retryBtn()->titleForState(platform::kControlStateNormal).value_or(""), "");
  EXPECT_EQ(countEvents(MelvoSDKDelegate::kRetryEvent), 2);

  // The launch data (with its first home page) arrives: the page goes.
  ASSERT_TRUE(waitFor([&] { return app().connectionErrorScreen == nullptr; }));
  EXPECT_GT(service.requestsFor(kLaunchMethod).size(), launchesBefore);
  EXPECT_EQ(pagesInWindow(), 0);
}

TEST_F(ConnectionErrorTest, ASecondFailureResetsThePageInsteadOfStackingAnother) {
  start();
  failHomeRequest();
  auto page = app().connectionErrorScreen;
  ASSERT_NE(page, nullptr);
  // A retry whose launch fetch fails is reported elsewhere: the page keeps spinning.
  service.script(kLaunchMethod, localservice::ScriptedReply::htmlErrorPage(503));
  page->retryBtn()->tap();
  ASSERT_TRUE(settle());
  EXPECT_NE(page->spinner(), nullptr);

  failHomeRequest();
  EXPECT_EQ(app().connectionErrorScreen, page);
  EXPECT_EQ(pagesInWindow(), 1);
  EXPECT_EQ(page->spinner(), nullptr);
  EXPECT_EQ(page->retryBtn()->titleForState(platform::kControlStateNormal), "Retry");
}

TEST_F(ConnectionErrorTest, ALaunchThatFailsWithNothingOnHomeShowsThePageUntilARetryGetsThrough) {
  // A first start with the service out of reach: no home data of an earlier run to show.
  auto unreachable = localservice::ScriptedReply::dropConnection();
  unreachable.times = localservice::ScriptedReply::kAlways;
  service.script(kLaunchMethod, unreachable);
  app().initializeDelegate(false);
  ASSERT_TRUE(waitFor([&] { return app().connectionErrorScreen != nullptr; }));
  EXPECT_TRUE(wasPosted(R"(fetchHomePageStatus {"status":"failure"})"));
  auto page = app().connectionErrorScreen;
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(pagesInWindow(), 1);

  // A retry while the service is still away gives the button back.
  page->retryBtn()->tap();
  ASSERT_TRUE(settle());
  EXPECT_EQ(app().connectionErrorScreen, page);
  EXPECT_EQ(page->spinner(), nullptr);
  EXPECT_EQ(page->retryBtn()->titleForState(platform::kControlStateNormal), "Retry");

  // The service is back: the retry brings home and takes the page away.
  service.clearScripts(kLaunchMethod);
  page->retryBtn()->tap();
  ASSERT_TRUE(waitFor([&] { return app().connectionErrorScreen == nullptr; }));
  EXPECT_EQ(pagesInWindow(), 0);
  EXPECT_FALSE(DataManager::sharedManager().getHomeData().empty());
}

TEST_F(ConnectionErrorTest, ALaunchThatFailsWhileHomeShowsAnEarlierRunsDataLeavesHomeAsItIs) {
  start();
  restart();
  service.script(kLaunchMethod, localservice::ScriptedReply::dropConnection());
  app().initializeDelegate(false);
  ASSERT_TRUE(waitFor([&] { return wasPosted(R"(fetchHomePageStatus {"status":"failure"})"); }));
  EXPECT_EQ(app().connectionErrorScreen, nullptr);
}

TEST_F(ConnectionErrorTest, AReportFromAnotherThreadShowsThePageOnTheMainLoop) {
  start();
  std::thread([] { MelvoSDKDelegate::doorway().throwConnectionError(2); }).join();
  EXPECT_EQ(app().connectionErrorScreen, nullptr);
  world().runUntilIdle();
  EXPECT_NE(app().connectionErrorScreen, nullptr);
}

TEST(ConnectionErrorLogo, SizeAndWordByWidthAndScale) {
  struct Case {
    double width, scale;
    float size;
    const char* word;
  };
  const Case cases[] = {{320, 2, 129.5f, "Standard"}, {374, 3, 129.5f, "Standard"}, {375, 2, 164, "Plus"},
                        {414, 3, 151.125f, "Plus"},   {390, 2, 164, "Plus"}};
  for (const auto& c : cases) {
    auto choice = ConnectionErrorView::logoFor(c.width, c.scale);
    EXPECT_EQ(choice.size, c.size) << c.width << "@" << c.scale;
    EXPECT_STREQ(choice.word, c.word) << c.width << "@" << c.scale;
  }
}

TEST_F(ConnectionErrorTest, PageGeometry) {
  platform::Screen::main().setBounds(375, 667);
  platform::Screen::main().setScale(2);
  app().window = platform::Window::createForScreen();
  app().displayConnectionAlert();
  auto page = app().connectionErrorScreen;
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->superview(), app().window);
  EXPECT_EQ(page->frame(), platform::Rect(0, 0, 375, 667));
  // Logo: 164 points ("Plus" at scale 2), centred; the badge centred on its bottom-right corner.
  EXPECT_EQ(page->logo()->frame(), platform::Rect(105.5, 251.5, 164, 164));
  EXPECT_EQ(page->errorBadge()->frame(), platform::Rect(std::floor(105.5 + 164 - 30), std::floor(251.5 + 164 - 30), 60, 60));
  const platform::Rect button = page->retryBtn()->frame();
  EXPECT_EQ(button.origin.x, std::ceil((375.0 - 184) / 2));
  EXPECT_EQ(button.size.width, 184);
  EXPECT_EQ(button.origin.y + button.size.height, 667 - 30);
  const platform::Rect label = page->messageLabel()->frame();
  EXPECT_EQ(label.origin.x, 27);
  EXPECT_EQ(label.size.width, 375 - 54);
  EXPECT_EQ(label.origin.y + label.size.height, button.origin.y - 30);
  EXPECT_EQ(page->messageLabel()->attributedText().string(), ConnectionErrorView::kMessage);
  // The button is in front of everything on the background.
  EXPECT_EQ(page->bgFill()->subviews().back(), page->retryBtn());

  // The window resized: the page covers it and places its parts for the new size.
  app().window->setFrame({0, 0, 480, 720});
  app().window->layoutIfNeeded();
  EXPECT_EQ(page->frame(), platform::Rect(0, 0, 480, 720));
  EXPECT_EQ(page->bgFill()->frame(), platform::Rect(0, 0, 480, 720));
  EXPECT_EQ(page->logo()->frame(), platform::Rect(158, 278, 164, 164));
  EXPECT_EQ(page->retryBtn()->frame().origin.x, std::ceil((480.0 - 184) / 2));
  EXPECT_EQ(page->retryBtn()->frame().maxY(), 720 - 30);
  EXPECT_EQ(page->messageLabel()->frame().size.width, 480 - 54);
  EXPECT_EQ(page->messageLabel()->frame().maxY(), page->retryBtn()->frame().origin.y - 30);
  // Narrower than 375 points: the smaller logo.
  app().window->setFrame({0, 0, 320, 568});
  app().window->layoutIfNeeded();
  EXPECT_EQ(page->logo()->frame(), platform::Rect((320 - 129.5) / 2, (568 - 129.5) / 2, 129.5, 129.5));
}

}  // namespace
}  // namespace melvo

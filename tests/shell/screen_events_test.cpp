// A base screen's identity and events against the real analytics store: the screen time of one
// visible period, the share events by media type, the tracking-source copies and the codes
// screens take from what they show.
#include <gtest/gtest.h>

#include "analytics/screen_names.h"
#include "foundation/view_type.h"
#include "foundation_ui/current_vc.h"
#include "platform/ui/window.h"
#include "shell/base_view_controller.h"
#include "shell/melvo_nc.h"
#include "shell/screen_identity.h"
#include "shell_fixture.h"

namespace melvo::test {
namespace {

// Drives a base screen through its public calls and then reads what arrived in the analytics
// store. Each read goes through the fixture's events(), which drains the main loop, flushes the
// analytics and returns the rows oldest first as "event" or "event|detail". eventsNamed narrows
// those rows to one family, so exact comparisons are not disturbed by other events of the run.
// Rows add up within a test, so a later count includes what earlier steps sent. The
// tracking-source and page-code tests read return values and fields and leave the store alone.
class ScreenEventsTest : public ShellTest {
 protected:
  // The stored events of the name, with their details.
  std::vector<std::string> eventsNamed(const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& e : events()) {
      // With position 0, rfind can match at the start alone: "iphone:share:" selects
      // "iphone:share:song:..." but not a row that has the text further in.
      if (e.rfind(prefix, 0) == 0) out.push_back(e);
    }
    return out;
  }
};

TEST_F(ScreenEventsTest, ScreenTimeOfOneVisiblePeriodReachesTheEventStore) {
  auto home = std::make_shared<MelvoVC_n>();
  home->setViewType(ViewType::Home);
  auto nc = MelvoNC::create(home);
  auto window = platform::Window::createForScreen();
  window->setRootViewController(nc);
  window->makeKeyAndVisible();
  world().runUntilIdle();
  // This is the one explicit step of the clock between showing home and covering it, so the
  // reported duration must be exactly 2500.
  world().advance(std::chrono::milliseconds(2500));
  // Covering home with a second screen ends its visible period. The push is not animated, so no
  // transition time joins the measured 2500 ms.
  nc->push(std::make_shared<MelvoVC_n>(), false);
  world().runUntilIdle();
  home->postScreenViewTimeEvents();
  const auto stored = eventsNamed(MelvoVC_n::kViewTimeEvent);
  ASSERT_EQ(stored.size(), 1u);
  // The detail is the text after the first bar, parsed so that the check does not depend on the
  // order of its keys.
  const auto detail = Value::parse(stored[0].substr(stored[0].find('|') + 1));
  // The duration is a string of whole milliseconds, not a number.
  EXPECT_EQ(detail["event_params"], (Value{{"duration", "2500"}}));
  EXPECT_TRUE(detail.contains("bot_src")) << detail.dump();
  EXPECT_FALSE(home->view_start_time);
  EXPECT_FALSE(home->view_end_time);

  // Under a millisecond, negative, or a time missing (an end with no start since the last report
  // is no period): nothing sent, both times reset all the same.
  using Stamp = std::optional<platform::MonotonicTime>;
  const auto at = [](double seconds) { return Stamp(platform::MonotonicTime::at(seconds)); };
  // The first pair is 0.5 ms long and the second is -1 s. The other two lack the start or the end.
  for (const auto& [start, end] : {std::pair{at(10.0), at(10.0005)}, std::pair{at(10.0), at(9.0)},
                                   std::pair{Stamp(), at(9.0)}, std::pair{at(10.0), Stamp()}}) {
    home->view_start_time = start;
    home->view_end_time = end;
    home->postScreenViewTimeEvents();
    EXPECT_FALSE(home->view_start_time);
    EXPECT_FALSE(home->view_end_time);
  }
  // The one event is still that of the 2.5 s period, so none of the four pairs added a row.
  EXPECT_EQ(eventsNamed(MelvoVC_n::kViewTimeEvent).size(), 1u);
}

TEST_F(ScreenEventsTest, ShareEventsByMediaType) {
  auto screen = std::make_shared<MelvoVC_n>();
  screen->postShareClick(Value{{"id", "s1"}, {"type", "song"}}, "whatsapp");
  // Mind the argument order: the click takes the record first, success and failure take the share
  // target first.
  screen->postShareEventSuccess("whatsapp", Value{{"id", "c1"}, {"type", "chart"}});
  screen->postShareEventFail("sms", Value{{"id", "m1"}, {"type", "mix"}});
  screen->postShareClick(Value{{"id", "ar1"}, {"type", "artist"}}, "x");
  screen->postShareClick(Value{{"id", "r1"}, {"type", "radio_station"}}, "x");  // none
  screen->postShareClick(Value{{"id", "u1"}, {"type", "user"}}, "x");           // none
  screen->postShareClick(Value("not a record"), "x");                          // none
  // Chart and mix both report as "playlist", and artist as "artist_detail". Comparing the whole
  // list also proves the order and that the last three clicks stored nothing.
  EXPECT_EQ(eventsNamed("iphone:share:"),
            (std::vector<std::string>{"iphone:share:song:partner_share:click; whatsapp|id:s1",
                                      "iphone:share:playlist:partner_share:success; whatsapp|id:c1",
                                      "iphone:share:playlist:partner_share:fail; sms|id:m1",
                                      "iphone:share:artist_detail:partner_share:click; x|id:ar1"}));
}

TEST_F(ScreenEventsTest, TrackingSourcesAreCopiesAndTheCodeIsTheScreensOwn) {
  auto screen = std::make_shared<MelvoVC_n>();
  EXPECT_EQ(screen->getTopSourceDict(), Value::object());
  screen->topSrcData = Value{{"screen_name", "home"}};
  auto copy = screen->getTopSourceDict();
  // Writing into the copy must leave the screen's own field as it was set.
  copy["extra"] = 1;
  EXPECT_EQ(screen->topSrcData, (Value{{"screen_name", "home"}}));
  screen->midSrcData = Value::array();  // not a dictionary: an empty copy
  EXPECT_EQ(screen->getMidSourceDict(), Value::object());
  EXPECT_EQ(screen->getDeeplinkTopSourceDict(), Value::object());

  screen->setViewType(ViewType::Browse);
  // Read through a const reference to the base type, the code must be the one set on the screen.
  EXPECT_EQ(static_cast<const TrackedScreen&>(*screen).viewType(), ViewType::Browse);
}

TEST_F(ScreenEventsTest, CodesFromWhatTheScreenShows) {
  using namespace screen_identity;
  struct Case {
    int got, expected;
  };
  // The codes are not plain arithmetic: channelTopSongsCode turns 1200 into 12000 and 1201 into
  // 12010, yet 12 into 12040. In channelMoreGridCode the second argument can outweigh the first:
  // 1201 with 11 gives 12011, but with 41 gives 12030.
  const Case cases[] = {
      {playlistPageCode(0), 7},       {playlistPageCode(2), 9},        {playlistPageCode(1), 700},
      {playlistPageCode(3), 701},     {channelPageCode(1), 1201},      {channelPageCode(2), 1200},
      {channelPageCode(3), 1203},     {channelPageCode(1000), 1204},   {channelPageCode(7), 12},
      {channelTopSongsCode(1200), 12000}, {channelTopSongsCode(1201), 12010}, {channelTopSongsCode(12), 12040},
      {channelMoreGridCode(1200, 20), 12001}, {channelMoreGridCode(1201, 11), 12011},
      {channelMoreGridCode(1204, 20), 12041}, {channelMoreGridCode(1201, 41), 12030},
      {searchMoreCode(30), 200},      {searchMoreCode(11), 201},       {searchMoreCode(10), 202},
      {searchMoreCode(20), 203},      {searchMoreCode(40), 205},       {searchMoreCode(41), 206},
      {searchMoreCode(70), 207},      {searchMoreCode(50), 0},         {searchCode(true), 20},
      {searchCode(false), 2},         {artistPageCode(true), 14003},   {artistPageCode(false), 1400},
  };
  // The index in the message counts from 0 along the rows, so case 4 is channelPageCode(1). EXPECT
  // lets the loop go on and report every mismatch in one run.
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].got, cases[i].expected) << "case " << i;
}

}  // namespace
}  // namespace melvo::test

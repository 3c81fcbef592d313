// The item tap router of the newer module screens, in the production composition: which page
// the page factory is asked for, the caller-tune prompt, the grids it pushes, and what plays.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "grid_fixture.h"
#include "modules/media_util_swift.h"
#include "modules/module.h"
#include "modules/vek_tune_module.h"
#include "playback/player_logic.h"
#include "playback/radio_ports.h"
#include "shell/page_factory.h"

namespace melvo::test {
namespace {

// The page factory's part the router uses, recorded (the pages themselves have their tests).
class RecordingPages final : public PageFactoryPort {
 public:
  struct Opened {
    int mediaType;
    std::string id;
    Value section;  // null when none
  };
  std::vector<Opened> opened;
  void loadViewType(int mediaType, const Value& data, const Value* section, const platform::ViewControllerPtr&,
                    const platform::ImagePtr&) override {
    opened.push_back({mediaType, MediaUtil_n::idFor(data), section != nullptr ? *section : Value()});
  }
  platform::ViewControllerPtr makeMediaPage(const DeepLinkMediaPage&) override { return nullptr; }
  platform::ViewControllerPtr makeChannelPage(const DeepLinkChannelPage&) override { return nullptr; }
  platform::ViewControllerPtr makeArtistPage(const DeepLinkArtistPage&) override { return nullptr; }
  platform::ViewControllerPtr makeShowPage(const DeepLinkShowPage&) override { return nullptr; }
};

class RecordingPrompt final : public CallerTunePromptPort {
 public:
  std::vector<std::pair<std::string, Value>> prompted;  // song id, section
  bool isVekTuneAvailable(const Value&) override { return true; }
  void showVekTunesPrompt(const Value& song, const Value& section, platform::ImagePtr) override {
    prompted.emplace_back(MediaUtil_n::idFor(song), section);
  }
};

class TapRouterTest : public GridTest {
 protected:
  void SetUp() override {
    GridTest::SetUp();
    world().setService<PageFactoryPort>(pages);
    world().setService<CallerTunePromptPort>(prompt);
  }
  // A tap on a screen that lists playable items: a grid pushed on the stack.
  void tap(ContentType type, const Value& item, const TappedModule& module = {}, long index = 0) {
    if (!screen) {
      screen = push(plainGridData());
      ASSERT_TRUE(answered(screen));
    }
    MediaUtilSwift::loadView(type, item, module, index, screen, nullptr);
    world().runUntilIdle();
  }
  // The queue as the first change after the tap left it (the player may move on to a station
  // when the queue has played out).
  void watchQueue() {
    queued.reset();
    queueWatch = world().notifications().addObserver(PlayerLogic::kQueueChange, nullptr, [this](const platform::Notification&) {
      if (queued) return;
      queued.emplace();
      for (const auto& entry : PlayerLogic::singleton().getFullQueue()) queued->push_back(MediaUtil_n::idFor(entry));
    });
  }
  bool queuedSomething() { return waitFor([this] { return queued.has_value(); }); }

  std::shared_ptr<RecordingPages> pages = std::make_shared<RecordingPages>();
  std::shared_ptr<RecordingPrompt> prompt = std::make_shared<RecordingPrompt>();
  std::shared_ptr<GeneralGridVC> screen;
  std::optional<std::vector<std::string>> queued;
  platform::NotificationCenter::Token queueWatch;
};

TEST_F(TapRouterTest, PagesByContentKind) {
  const Module module("browse", Value{{"title", "Browse"}, {"scroll_type", "ss_basic"}});
  struct Case {
    ContentType type;
    int mediaType;
  };
  const Case cases[] = {
      {ContentType::playlist, 20}, {ContentType::episode, 40}, {ContentType::album, 11}, {ContentType::artist, 30},
      {ContentType::channel, 50},  {ContentType::show, 41},    {ContentType::deeplink, 80}, {ContentType::other, 0},
      {ContentType::app, 0},       {ContentType::mix, 0},      {ContentType::vektune, 13}, {ContentType::advertisement, 0},
      {ContentType::none, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(ContentTypes::rawValue(c.type)));
    pages->opened.clear();
    tap(c.type, Value{{"id", "x1"}}, &module, 3);
    ASSERT_EQ(pages->opened.size(), 1u);
    EXPECT_EQ(pages->opened[0].mediaType, c.mediaType);
    EXPECT_EQ(pages->opened[0].section, module.originalJSON) << "a feed module's JSON is the section";
  }
  // A caller-tune module or none gives no section.
  const VekTuneModule tunes("tunes", Value{{"title", "Tunes"}});
  pages->opened.clear();
  tap(ContentType::album, Value{{"id", "a"}}, &tunes);
  tap(ContentType::album, Value{{"id", "b"}});
  ASSERT_EQ(pages->opened.size(), 2u);
  EXPECT_TRUE(pages->opened[0].section.is_null());
  EXPECT_TRUE(pages->opened[1].section.is_null());
}

TEST_F(TapRouterTest, SongsPromptPlayOrOpen) {
  const Value song = catalogueSong("Qk7Lm2Zx");
  Value withClip = catalogueSong("Hb4Wn8Ry");
  withClip["more_info"]["third_party_videos"] =
      Value::array({Value{{"user_name", "Clip Maker"}, {"video_id", "v1"}, {"Media_url", "http://127.0.0.1:1/v1.mp4"}}});
  const VekTuneModule callerTunes("tunes", Value{{"title", "Tunes"}, {"is_VT_module", true}});
  const VekTuneModule notFlagged("tunes", Value{{"title", "Tunes"}, {"is_VT_module", "true"}});
  const Module feedModule("songs", Value{{"title", "Songs"}, {"scroll_type", "ss_basic"}});

  tap(ContentType::song, song, &callerTunes);
  ASSERT_EQ(prompt->prompted.size(), 1u);
  EXPECT_EQ(prompt->prompted[0].first, "Qk7Lm2Zx");
  EXPECT_EQ(prompt->prompted[0].second, callerTunes.originalJSON);
  EXPECT_TRUE(pages->opened.empty());

  // Not a dictionary in a caller-tune module: the page loader without a section.
  tap(ContentType::song, Value("Qk7Lm2Zx"), &callerTunes);
  ASSERT_EQ(pages->opened.size(), 1u);
  EXPECT_EQ(pages->opened[0].mediaType, 10);
  EXPECT_TRUE(pages->opened[0].section.is_null());

  // "is_VT_module" only as the Boolean true; then the song rules.
  tap(ContentType::song, song, &notFlagged);
  tap(ContentType::song, song, &feedModule);
  ASSERT_EQ(pages->opened.size(), 3u);
  EXPECT_EQ(pages->opened[1].mediaType, 10);
  EXPECT_EQ(pages->opened[2].section, feedModule.originalJSON);
  EXPECT_EQ(prompt->prompted.size(), 1u);

  // A song with a short video plays instead of opening its page.
  watchQueue();
  tap(ContentType::song, withClip, &feedModule);
  EXPECT_EQ(pages->opened.size(), 3u);
  ASSERT_TRUE(queuedSomething());
  // The queue as the tap left it: what plays later depends on how fast its stream fails here.
  EXPECT_EQ(*queued, std::vector<std::string>{"Hb4Wn8Ry"});
}

TEST_F(TapRouterTest, VideosPlayWithTheModulesItems) {
  const Value video = catalogueSong("Vd8Nq3Rt");
  Value other = video;
  other["id"] = "Vd0Other";
  Module module("videos", Value{{"title", "Videos"}, {"scroll_type", "ss_video"}, {"contents", Value::array()}});
  module.setCellsData(Value::array({other, video}));
  tap(ContentType::none, Value());  // the screen first
  pages->opened.clear();
  watchQueue();
  tap(ContentType::video, video, &module, 1);
  ASSERT_TRUE(queuedSomething());
  EXPECT_EQ(*queued, (std::vector<std::string>{"Vd0Other", "Vd8Nq3Rt"})) << "the module's items, in order";

  // Without a feed module the video plays alone, and nothing fails.
  const VekTuneModule tunes("tunes", Value::object());
  watchQueue();
  tap(ContentType::video, other, &tunes, 4);
  ASSERT_TRUE(queuedSomething());
  EXPECT_EQ(*queued, std::vector<std::string>{"Vd0Other"});
  tap(ContentType::video, Value("not a record"), &module);
  EXPECT_TRUE(pages->opened.empty());
}

TEST_F(TapRouterTest, GridsOfMenusCategoriesAndMore) {
  struct Case {
    ContentType type;
    Value item;
    const char* feedClass;  // "" when nothing opens
  };
  const Case cases[] = {
      {ContentType::menu, menuGridData(), "VerticalFeed"},
      {ContentType::category, Value{{"id", "8800001"}, {"title", "Conversation"}}, "CategoryApi"},
      {ContentType::more, Value{{"source", "grid.getNewReleases"}, {"page_param", "page"}}, "ViewMoreApi"},
      {ContentType::more, Value("not a dictionary"), ""},
  };
  tap(ContentType::none, Value());  // the screen the taps happen on
  std::size_t depth = nc->viewControllers().size();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.feedClass);
    tap(c.type, c.item);
    if (*c.feedClass == '\0') {
      EXPECT_EQ(nc->viewControllers().size(), depth);
      continue;
    }
    ASSERT_EQ(nc->viewControllers().size(), ++depth);
    auto grid = std::dynamic_pointer_cast<GeneralGridVC>(nc->viewControllers().back());
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->feed->apiType(), c.feedClass);
    EXPECT_EQ(grid->viewType(), 25);
  }
  // A screen outside any stack opens nothing.
  auto loose = std::make_shared<MelvoVC_n>();
  MediaUtilSwift::loadView(ContentType::menu, menuGridData(), {}, 0, loose, nullptr);
  EXPECT_EQ(nc->viewControllers().size(), depth);
  settle();
}

TEST_F(TapRouterTest, StationsStartWithoutTracking) {
  const Value* station = service.catalogue().find("6300001");
  ASSERT_NE(station, nullptr);
  tap(ContentType::none, Value());  // the screen first
  pages->opened.clear();
  watchQueue();
  tap(ContentType::radio_station, *station);
  EXPECT_TRUE(pages->opened.empty());
  ASSERT_TRUE(queuedSomething());
  ASSERT_FALSE(queued->empty());
  EXPECT_FALSE(PlayerLogic::singleton().getNowPlaying().contains("top_src"));
}

}  // namespace
}  // namespace melvo::test

// The item options sheet through `ModalUtil`'s entry points in the production composition: the
// rows a user sees by type, place and state, what a chosen row does (plays and queues through
// the play queue, records its click, opens pages through the page factory), the sheet's
// contents (header, dividers, cancel bar, live rows), and the sheet waiting for the
// unavailable dialog.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "content/display_context.h"
#include "dialogs/action_sheet_contents.h"
#include "dialogs/modal_presenter.h"
#include "dialogs/modal_util.h"
#include "dialogs_fixture.h"
#include "platform/runtime/world.h"
#include "playback/player_logic.h"
#include "service/app_data_state.h"
#include "service/vek_user_manager.h"
#include "shell/page_factory.h"

namespace melvo {
namespace {

namespace pf = platform;

const Value kPlayable = {{"code", "0"}, {"cacheable", "true"}};

Value song(const std::string& id = "Qk7Lm2Zx") {
  return {{"id", id},
          {"type", "song"},
          {"title", "Evening Tide"},
          {"subtitle", "Mira Sol"},
          {"image", "https://img.example/song.jpg"},
          {"more_info", {{"album", "Low Light"}, {"album_id", "Al9Pq"}, {"rights", kPlayable}}}};
}


// A screen of the shell pushed over home: a page of a kind, or the search screen.
class PageScreen : public MelvoVC_n {
 public:
  const char* className() const override { return "PageScreen"; }
  ScreenKind screenKind() const override { return kind; }
  bool isDetailPage() const override { return detail; }
  Value mediaDetails() const override { return details; }
  ScreenKind kind = ScreenKind::Other;
  bool detail = false;
  Value details = Value::object();
};

// The page factory as the detail pages will answer it: it records what it was asked to open.
class RecordingPageFactory final : public PageFactoryPort {
 public:
  struct Opened {
    int mediaType;
    Value data;
    std::weak_ptr<pf::ViewController> via;
    bool withImage;
  };
  void loadViewType(int mediaType, const Value& data, const Value*, const pf::ViewControllerPtr& via,
                    const pf::ImagePtr& image) override {
    opened.push_back({mediaType, data, via, image != nullptr});
  }
  pf::ViewControllerPtr makeMediaPage(const DeepLinkMediaPage&) override { return nullptr; }
  pf::ViewControllerPtr makeChannelPage(const DeepLinkChannelPage&) override { return nullptr; }
  pf::ViewControllerPtr makeArtistPage(const DeepLinkArtistPage&) override { return nullptr; }
  pf::ViewControllerPtr makeShowPage(const DeepLinkShowPage&) override { return nullptr; }
  std::vector<Opened> opened;
};

class OptionsSheetTest : public test::DialogsTest {
 protected:
  void SetUp() override {
    DialogsTest::SetUp();
    setCarrierUser(true);
  }

  void setCarrierUser(bool present) {
    const Value record = {{"ssoToken", "sso-1"}, {"subscriberId", "sub-1"}};
    VekUserManager::sharedManager().setCurrentSDKUser(present ? &record : nullptr);
  }

  // The sheet on top, or nullptr.
  std::shared_ptr<ModalVC> sheet() {
    auto modal = shownModal();
    return modal && ModalVC::isSheet(modal->type) ? modal : nullptr;
  }
  // Opens the sheet and lets it rise; its row labels ("" entries never: no sheet, no rows).
  std::vector<std::string> open(const std::function<void()>& show) {
    show();
    advance(1);
    return rows();
  }
  std::vector<std::string> rows() {
    std::vector<std::string> out;
    if (auto s = sheet()) {
      for (const auto& action : s->getActions()) out.push_back(action.label);
    }
    return out;
  }
  // Chooses the row with the label as a finger does, then lets the sheet go.
  bool choose(const std::string& label) {
    auto s = sheet();
    if (!s || !s->getSheetContents()) return false;
    const auto& sections = s->getSheetContents()->sections();
    for (std::size_t sec = 0; sec < sections.size(); ++sec) {
      for (std::size_t row = 0; row < sections[sec].size(); ++row) {
        if (sections[sec][row].label != label) continue;
        auto table = s->getTable();
        table->delegate()->didSelectRow(
            *table, pf::IndexPath::forRow(static_cast<long>(row), static_cast<long>(sec)));
        advance(1);
        return true;
      }
    }
    return false;
  }
  void closeSheet() {
    if (auto s = sheet()) {
      s->dismissCancelTapped();
      advance(1);
    }
  }
  std::vector<std::string> queuedIds() {
    std::vector<std::string> ids;
    for (const auto& entry : PlayerLogic::singleton().originalQueue()) ids.push_back(entry->value("id", ""));
    return ids;
  }
  std::vector<std::string> clicks() {
    std::vector<std::string> out;
    for (const auto& e : events()) {
      if (e.rfind("iphone:click;|", 0) == 0) out.push_back(e.substr(e.find('|') + 1));
    }
    return out;
  }
};

using Rows = std::vector<std::string>;

TEST_F(OptionsSheetTest, AListSongOffersItsSevenRowsAndQueuesThroughThePlayQueue) {
  const Rows shown = open([] { ModalUtil::showOptionsForView(nullptr, std::nullopt, song(), Value::object(), nullptr); });
  EXPECT_EQ(shown, (Rows{"Play Now", "Set VekTune", "Play Next", "Add to Queue", "Play Radio",
                         "Song Details & Lyrics", "More from Album"}));
  ASSERT_TRUE(choose("Add to Queue"));
  EXPECT_EQ(sheet(), nullptr);
  world().runUntilIdle();
  const auto ids = queuedIds();
  EXPECT_NE(std::find(ids.begin(), ids.end(), "Qk7Lm2Zx"), ids.end());
  const auto recorded = clicks();
  ASSERT_FALSE(recorded.empty());
  EXPECT_NE(recorded.back().find("\"entity_id\":\"add_to_queue\""), std::string::npos) << recorded.back();
}

}  // namespace
}  // namespace melvo

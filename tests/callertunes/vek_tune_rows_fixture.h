#pragma once
// Caller-tune module rows hosted on the home screen of the production composition, as the
// caller-tune screens host them: modules built from records, a row loaded from its nib, sized
// to the screen width and the row height its owner computes, with a recording owner (handler
// and tracking source). Artwork requests are recorded, not fetched.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "callertunes/preview_fixture.h"
#include "callertunes/vek_tune_cells.h"
#include "callertunes/vek_tunes_table_view_cell.h"
#include "modules/vek_tune_module.h"
#include "platform/ui/nib_registry.h"
#include "support/fake_image_loader.h"

namespace melvo::test {

// The owner screen's side of a row: what it hears and the tracking parts it hands out.
class RecordingRowOwner : public VekTuneEventHandler, public VTTableViewCellProtocol {
 public:
  void didSelectRowAt(std::size_t item, const VekTuneModulePtr&) override { selected.push_back(item); }
  void longPressAt(std::size_t item, const VekTuneModulePtr&) override { longPressed.push_back(item); }
  void didTapOnShortVideoAt(std::size_t item, const VekTuneModulePtr&) override { shortVideos.push_back(item); }
  Value sectionDetails() const override { return Value{{"sec_id", "owner"}}; }
  Value bottomSource() const override { return Value{{"screen_name", "vektune_home_screen"}}; }
  Value eventParams() const override { return Value{{"page", "home"}}; }

  std::vector<std::size_t> selected;
  std::vector<std::size_t> longPressed;
  std::vector<std::size_t> shortVideos;
};

class VekTuneRowsTest : public PreviewTest {
 protected:
  static constexpr platform::CGFloat kWidth = 375;

  void SetUp() override {
    PreviewTest::SetUp();
    if (HasFatalFailure()) return;
    loader = FakeImageLoader::install(world());
  }

  // A module of the layout with the items; a view-more entry when asked.
  static VekTuneModulePtr makeModule(const std::string& scrollType, const Value& items, bool viewMore = false,
                                     const std::string& title = "Trending", const std::string& subtitle = "") {
    Value record{{"title", title}, {"subtitle", subtitle}, {"scroll_type", scrollType}, {"position", 3}};
    if (viewMore) record["view_more"] = Value{{"type", "TrendingVekTune"}, {"source", "vektunepage.getMore"}};
    auto module = std::make_shared<VekTuneModule>("module", record);
    module->setCellsData(items);
    return module;
  }
  // n items of the kind: "song" (a song with a caller tune), or a "vektune" of the subtype.
  static Value items(int n, const std::string& type = "song", const std::string& subtype = "SONGTUNE") {
    Value list = Value::array();
    for (int i = 0; i < n; ++i) {
      const std::string id = std::to_string(i + 1);
      Value item{{"id", type + id}, {"title", "Item " + id}, {"subtitle", "Artist " + id}, {"type", type},
                 {"image", "http://127.0.0.1/artwork/item-" + id + "-150x150.jpg"}};
      if (type == "song") {
        item["more_info"] = Value{{"vcode", "73" + id}};
      } else {
        item["subtype"] = subtype;
        item["vcode"] = "74" + id;
        item["vlink"] = "http://127.0.0.1/vektune/preview/74" + id + ".mp3";
      }
      list.push_back(item);
    }
    return list;
  }

  // A row on the home screen drawing the module, laid out at the owner's row height.
  std::shared_ptr<VekTunesTableViewCell> showRow(const VekTuneModulePtr& module,
                                                 platform::Point offset = platform::Point{0, 0}) {
    auto row = platform::NibRegistry::shared().load<VekTunesTableViewCell>(VekTunesTableViewCell::kNibName);
    row->setFrame({0, 100, kWidth, 0});
    home()->view()->addSubview(row);
    hostRow(*row, module, offset);
    return row;
  }
  // What the owner does for each row it shows (its table gives the row the height it computes).
  void hostRow(VekTunesTableViewCell& row, const VekTuneModulePtr& module, platform::Point offset) {
    const long count = static_cast<long>(module->cellsData.size()) + (module->viewMore ? 1 : 0);
    platform::Rect frame = row.frame();
    frame.size.height = module->scrollType.scrollHeight(row.insets, kWidth, count);
    row.setFrame(frame);
    row.cellStandardDelegate = owner;
    row.parentVC = home();
    row.eventHandler = owner;
    row.contentOffset = offset;
    row.module = module;
    row.updateUI();
    row.layoutIfNeeded();
    row.collectionView->layoutIfNeeded();
    world().runUntilIdle();
  }

  template <class T>
  static std::shared_ptr<T> cellAt(VekTunesTableViewCell& row, long item) {
    return std::dynamic_pointer_cast<T>(row.collectionView->cellForItem(platform::IndexPath::forItem(item, 0)));
  }
  static platform::Rect frameOf(VekTunesTableViewCell& row, long item) {
    const auto attributes = row.collectionView->layoutAttributesForItem(platform::IndexPath::forItem(item, 0));
    return attributes ? attributes->frame : platform::Rect::zero();
  }

  std::shared_ptr<FakeImageLoader> loader;
  std::shared_ptr<RecordingRowOwner> owner = std::make_shared<RecordingRowOwner>();
};

}  // namespace melvo::test

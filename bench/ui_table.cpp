// The table view under a long list: a layout pass of a 10,000-row table with three kinds of
// cells (a subtitle row with artwork, a value-1 row with a disclosure, a taller custom row)
// and a full scroll from top to bottom, one screen-sized step at a time. The fixed-metric
// text measurer keeps the figures about the table, not the font engine.
#include <benchmark/benchmark.h>

#include "support/bench_world.h"


#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/world.h"
#include "platform/text/text_measurer.h"
#include "platform/ui/table_view.h"

namespace {

namespace fs = std::filesystem;
using namespace melvo::platform;

constexpr long kRows = 10000;
constexpr float kWidth = 375;
constexpr float kHeight = 812;

// The fixed-metric measurer keeps the figures about the table, not the font engine.
class TableBenchWorld : public melvo::bench::BenchWorld {
 public:
  TableBenchWorld() { TextMeasurer::setCurrent(std::make_shared<FakeTextMeasurer>()); }
};

// The taller row: artwork, two labels and a button-sized view laid out by hand.
class CardCell : public TableViewCell {
 public:
  CardCell(TableViewCellStyle style, const std::string& id) : TableViewCell(style, id) {
    art_ = View::create({16, 10, 60, 60});
    title_ = Label::create();
    meta_ = Label::create();
    meta_->setFont(Font::systemFont(12));
    action_ = View::create({0, 0, 44, 44});
    for (auto& v : std::vector<ViewPtr>{art_, title_, meta_, action_}) contentView()->addSubview(v);
  }
  void set(const std::string& title, const std::string& meta) {
    title_->setText(title);
    meta_->setText(meta);
  }
  void layoutSubviews() override {
    TableViewCell::layoutSubviews();
    Rect b = contentView()->bounds();
    title_->setFrame({86, 16, b.width() - 86 - 60, 21});
    meta_->setFrame({86, 40, b.width() - 86 - 60, 15});
    action_->setFrame({b.width() - 60, (b.height() - 44) / 2, 44, 44});
  }

 private:
  ViewPtr art_;
  std::shared_ptr<Label> title_, meta_;
  ViewPtr action_;
};

class Feed : public TableViewDataSource, public TableViewDelegate {
 public:
  Feed() : artwork_(Image::blank(48, 48)) {}
  long numberOfRows(TableView&, long) override { return kRows; }
  TableViewCellPtr cellForRow(TableView& table, const IndexPath& p) override {
    std::string n = std::to_string(p.row());
    switch (p.row() % 3) {
      case 0: {
        auto cell = table.dequeueReusableCell("song", p);
        cell->textLabel()->setText("Song title " + n);
        cell->detailTextLabel()->setText("Artist " + n + " - Album");
        cell->imageView()->setImage(artwork_);
        return cell;
      }
      case 1: {
        auto cell = table.dequeueReusableCell("setting", p);
        cell->textLabel()->setText("Setting " + n);
        cell->detailTextLabel()->setText("On");
        cell->setAccessoryType(TableViewCellAccessoryType::DisclosureIndicator);
        return cell;
      }
      default: {
        auto cell = table.dequeueReusableCellAs<CardCell>("card", p);
        cell->set("Playlist " + n, "42 songs");
        return cell;
      }
    }
  }
  std::optional<CGFloat> heightForRow(TableView&, const IndexPath& p) override {
    static const CGFloat heights[] = {64, 44, 80};
    return heights[p.row() % 3];
  }

 private:
  ImagePtr artwork_;
};

std::shared_ptr<TableView> makeTable(const std::shared_ptr<Feed>& feed) {
  auto table = TableView::create({0, 0, kWidth, kHeight});
  table->registerCellFactory("song", [] { return TableViewCell::create(TableViewCellStyle::Subtitle); });
  table->registerCellFactory("setting", [] { return TableViewCell::create(TableViewCellStyle::Value1); });
  table->registerClass<CardCell>("card");
  table->setDataSource(feed);
  table->setDelegate(feed);
  return table;
}

// reloadData + the layout pass: every row's height, the content size, one screen of cells.
void BM_TableLayoutPass(benchmark::State& state) {
  TableBenchWorld world;
  auto feed = std::make_shared<Feed>();
  auto table = makeTable(feed);
  table->layoutIfNeeded();
  for (auto _ : state) {
    table->reloadData();
    table->layoutIfNeeded();
    benchmark::DoNotOptimize(table->contentSize());
  }
  state.counters["rows"] = static_cast<double>(kRows);
  state.counters["visible"] = static_cast<double>(table->visibleCells().size());
}
BENCHMARK(BM_TableLayoutPass)->Unit(benchmark::kMicrosecond);

// One screen-sized step of a scroll: the rows that leave go to the pools, the rows that come
// are dequeued, configured and laid out. Wraps to the top at the end.
void BM_TableScrollStep(benchmark::State& state) {
  TableBenchWorld world;
  auto feed = std::make_shared<Feed>();
  auto table = makeTable(feed);
  table->layoutIfNeeded();
  float end = table->contentSize().height - kHeight;
  float y = 0;
  for (auto _ : state) {
    y += kHeight;
    if (y > end) y = 0;
    table->setContentOffset({0, y});
  }
  state.counters["cells_made"] = static_cast<double>(table->createdCellCount());
}
BENCHMARK(BM_TableScrollStep)->Unit(benchmark::kMicrosecond);

// The whole list from top to bottom in screen-sized steps; step_us is the time per step.
void BM_TableFullScroll(benchmark::State& state) {
  TableBenchWorld world;
  auto feed = std::make_shared<Feed>();
  auto table = makeTable(feed);
  table->layoutIfNeeded();
  float end = table->contentSize().height - kHeight;
  long steps = 0;
  for (auto _ : state) {
    steps = 0;
    for (float y = kHeight; y <= end; y += kHeight) {
      table->setContentOffset({0, y});
      ++steps;
    }
    table->setContentOffset({0, end});
    table->setContentOffset({0, 0});
    steps += 2;
  }
  state.counters["steps"] = static_cast<double>(steps);
  state.counters["step_us"] = benchmark::Counter(static_cast<double>(steps) * static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["cells_made"] = static_cast<double>(table->createdCellCount());
}
BENCHMARK(BM_TableFullScroll)->Unit(benchmark::kMillisecond);

}  // namespace

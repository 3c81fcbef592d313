/*
 * Fills the empty player with a greeting and a short table of ways to start playing. Each menu row
 * pairs the values its cell draws with a closure run on tap, and refreshData rebuilds the list
 * according to offline mode. Every rebuild ends in refreshLayout, which derives the panel height
 * from the row count, stands the greeting on top and reloads the table, which reads the same list
 * back. The view must come from create, which sets the player before the first layout. Closures
 * that outlive a call hold the view and player weakly.
 */
#include "player_ui/player_empty_state.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "analytics/tracking_dict.h"
#include "content/channel_radio_util.h"
#include "content/display_context.h"
#include "dialogs/modal_util.h"
#include "feed_layout/layout.h"
#include "feeds/menu_cell.h"
#include "feeds/surprise_me.h"
#include "foundation/value_guards.h"
#include "foundation_ui/current_vc.h"
#include "foundation_ui/fonts.h"
#include "foundation_ui/palette.h"
#include "foundation_ui/text_measure.h"
#include "platform/runtime/port_lookup.h"
#include "platform/runtime/world.h"
#include "platform/text/paragraph_style.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/tab_bar_controller.h"
#include "player_ui/player_controls.h"
#include "player_ui/video_player_vc.h"
#include "playback/item_play_dispatch.h"
#include "playback/player_logic.h"
#include "service/app_data.h"
#include "service/data_manager.h"
#include "service/settings.h"
#include "shell/faux_nav.h"
#include "shell/melvo_sdk_delegate.h"

namespace melvo {

namespace {

namespace pf = platform;

constexpr const char* kHomePageStatus = "fetchHomePageStatus";
constexpr int kPlaylistMediaType = 20;
constexpr int kGreetingSemibold = 2;
constexpr float kGreetingLineSpacing = 1.2f;

pf::CGFloat emptyF(double v) { return static_cast<pf::CGFloat>(v); }

bool nonEmptyText(const Value* v) { return Util::isNonEmptyString(v); }

// The menu's own flags (set by this view as booleans).
bool rowFlag(const Value& item, const char* key) {
  // Station rows are copies of service data with flags added, so a key there holding 1 or "true"
  // counts as unset rather than as a flag.
  const Value* v = Util::get(item, key);
  return v != nullptr && v->is_boolean() && v->get<bool>();
}

// The launch data's weekly chart: the first entry (in key order) with a list id.
const Value* weeklyChart(const Value& charts) {
  // The result points into `charts`, so the caller must keep that value alive while using it. Null
  // means there is no object, or no entry with a usable list id.
  if (!charts.is_object()) return nullptr;
  for (const auto& [language, chart] : charts.items()) {
    if (Util::isNonEmptyDictionary(chart) && nonEmptyText(Util::get(chart, "listid"))) return &chart;
  }
  return nullptr;
}

Value menuItem(const char* title, const char* icon) {
  Value item{{"title", title}};
  // Without an icon the key is left out altogether, not stored as null.
  if (icon != nullptr) item["icon"] = icon;
  return item;
}

}  // namespace

namespace player_ui_ports {
void showHistoryModal(const std::string& title, const std::string& message, const Value& topSource) {
  // With no port registered under this name the call does nothing.
  if (auto* port = platform::findPort<HistoryModalPort>("player_ui")) {
    port->showHistoryModal(title, message, topSource);
  }
}
}  // namespace player_ui_ports

PlayerEmptyState::PlayerEmptyState(const pf::Rect& frame) : View(frame) {}

std::shared_ptr<PlayerEmptyState> PlayerEmptyState::create(const std::shared_ptr<VideoPlayerVC>& player) {
  if (!player) return nullptr;
  auto view = std::make_shared<PlayerEmptyState>(player->view()->bounds());
  // Must precede initUI: the first refreshData copies this pointer into the chart row's action,
  // and height() reads the player's navigation bar through it. initUI in turn calls shared(), so
  // it runs here, after make_shared, and not in the constructor.
  view->player_ = player;
  view->initUI();
  return view;
}

// Wraps a method as a row action. The closures are stored in quickPlayOptions, which this view
// owns, so a strong pointer would make the view keep itself alive; once the view is gone the
// action does nothing.
std::function<void()> PlayerEmptyState::bind(void (PlayerEmptyState::*operation)()) {
  std::weak_ptr<PlayerEmptyState> weak = std::static_pointer_cast<PlayerEmptyState>(shared());
  return [weak, operation] {
    if (auto self = weak.lock()) ((*self).*operation)();
  };
}

void PlayerEmptyState::initUI() {
  setBackgroundColor(Styles_n::bgColor());
  setAutoresizingMask(pf::kAutoresizingFlexibleSize);
  // The order matters: initQuickPlayTable adds the label made here as a subview, and refreshData
  // ends in refreshLayout, which needs both the panel and the label.
  initEmptyHeader();
  initQuickPlayTable();
  refreshData();
  std::weak_ptr<PlayerEmptyState> weak = std::static_pointer_cast<PlayerEmptyState>(shared());
  homepageToken_ = pf::World::current().notifications().addObserver(
      kHomePageStatus, nullptr, [weak](const pf::Notification& n) {
        // Statuses other than "success" leave the menu as it stands; a successful one rebuilds it,
        // since the chart and station rows depend on loaded data.
        if (Util::checkAndReturnString(Util::get(n.userInfo, "status")) != "success") return;
        if (auto self = weak.lock()) self->refreshData();
      });
}

// ---------------------------------------------------------------- the menu

void PlayerEmptyState::refreshData() {
  // Offline the menu has two rows. Online it has two to four: search first, surprise last, and
  // between them the chart and one station when the data offers them. Item and action are pushed
  // together, so a row index finds both.
  MenuSection section;
  if (display_context::isInOfflineMode()) {
    section.noHeader = true;
    Value online = menuItem(kGoOnlineTitle, "Icon History");
    online["isModal"] = true;
    section.contents.push_back({online, bind(&PlayerEmptyState::goOnline)});
    Value shuffle = menuItem(kShuffleDownloadsTitle, nullptr);
    shuffle["isButton"] = true;
    section.contents.push_back({shuffle, bind(&PlayerEmptyState::shuffleLibrary)});
  } else {
    section.contents.push_back({menuItem(kSearchTitle, "TabBar Search"), bind(&PlayerEmptyState::goToSearch)});
    const Value charts = AppData::getTop15s();
    if (const Value* chart = weeklyChart(charts)) {
      Value record{{"id", *Util::get(*chart, "listid")}, {"title", kWeeklyTitle}, {"type", "playlist"},
                   {"icon", "Icon Popular"}, {"isQuickPlay", true}};
      // The action may run long after `charts` is gone, so it carries its own record, with the id
      // copied out, and a weak player.
      std::weak_ptr<VideoPlayerVC> player = player_;
      section.contents.push_back({record, [record, player] {
                                    // Captures are const in this lambda; the local copy makes each
                                    // tap start from the same untouched record.
                                    Value list = record;
                                    MediaUtil_n::play(list, kPlaylistMediaType, nullptr, player.lock());
                                  }});
    }
    const Value stations = DataManager::sharedManager().getFeaturedStation();
    for (const Value& station : stations) {
      // Empty entries and stations of type "artist" are passed over; the break below stops at the
      // first that remains, so at most one station row appears.
      if (!Util::isNonEmptyDictionary(station) || RadioUtil::getFeaturedStationTypeForRadioStation(station) == "artist") {
        continue;
      }
      Value row = station;
      row["icon"] = "Icon Radio";
      row["isQuickPlay"] = true;
      // Captures the station itself, without the display keys added to `row`. The copy also keeps
      // the pointer given to startRadio valid, as `stations` ends with this function.
      section.contents.push_back({row, [station] {
                                    PlayerLogic::singleton().startRadio(kFeaturedRadioMode, &station, nullptr, nullptr);
                                  }});
      break;
    }
    Value surprise = menuItem(kSurpriseTitle, nullptr);
    surprise["isButton"] = true;
    surprise["isQuickPlay"] = true;
    section.contents.push_back({surprise, bind(&PlayerEmptyState::surpriseMe)});
  }
  // The finished section replaces the whole menu. refreshLayout has to follow, because a new row
  // count changes the panel height and the table must drop its old indexes.
  quickPlayOptions.clear();
  quickPlayOptions.push_back(std::move(section));
  refreshLayout();
}

std::size_t PlayerEmptyState::rowCount() const {
  std::size_t rows = 0;
  for (const auto& section : quickPlayOptions) rows += section.contents.size();
  return rows;
}

long PlayerEmptyState::numberOfRows(pf::TableView&, long section) {
  if (section < 0 || static_cast<std::size_t>(section) >= quickPlayOptions.size()) return 0;
  return static_cast<long>(quickPlayOptions[static_cast<std::size_t>(section)].contents.size());
}

pf::TableViewCellPtr PlayerEmptyState::cellForRow(pf::TableView& table, const pf::IndexPath& indexPath) {
  const auto& rows = quickPlayOptions[static_cast<std::size_t>(indexPath.section())].contents;
  // The last row uses its own reuse id: of four rows, 0 to 2 ask with 0 and row 3 asks with 2. A
  // single row counts as last.
  const bool last = indexPath.row() == static_cast<long>(rows.size()) - 1;
  const std::string reuseId = MenuCell::reuseIdFor(last ? 2 : 0);
  auto cell = std::dynamic_pointer_cast<MenuCell>(table.dequeueReusableCell(reuseId));
  if (!cell) {
    cell = MenuCell::create(reuseId, pf::TableViewCellStyle::Value1);
    cell->showSeparator();
  }
  const Value& item = rows[static_cast<std::size_t>(indexPath.row())].item;
  cell->setData(item);
  // The order of tests decides: the surprise row is both button and quick play, and takes the
  // quick-play branch. A recycled cell may arrive with its accessory hidden, so plain rows show it
  // again.
  if (rowFlag(item, "isModal")) {
    cell->setAccessoryView(Layout::modalDisclosure());
  } else if (rowFlag(item, "isQuickPlay")) {
    if (cell->accessoryView()) cell->accessoryView()->setHidden(true);
  } else if (!rowFlag(item, "isButton")) {
    if (cell->accessoryView()) cell->accessoryView()->setHidden(false);
  }
  return cell;
}

void PlayerEmptyState::didSelectRow(pf::TableView& table, const pf::IndexPath& indexPath) {
  table.deselectRow(indexPath, true);
  const auto& rows = quickPlayOptions[static_cast<std::size_t>(indexPath.section())].contents;
  // Copied, not referenced: an action that leads to refreshData clears quickPlayOptions, which
  // would destroy the stored function while it is still running.
  const auto action = rows[static_cast<std::size_t>(indexPath.row())].action;
  if (action) action();
}

// ---------------------------------------------------------------- layout

pf::AttributedString PlayerEmptyState::greeting() const {
  auto paragraph = std::make_shared<pf::ParagraphStyle>();
  paragraph->alignment = pf::TextAlignment::Center;
  paragraph->lineSpacing = kGreetingLineSpacing;
  pf::TextAttributes base;
  base.font = Font_n::size(14, kGreetingSemibold, true);
  base.foregroundColor = Styles_n::itemMetaColor();
  base.paragraphStyle = paragraph;
  // The base attributes cover all three lines, then the first two are overridden. The first
  // changes only its font and keeps the base colour; the third stays as the base sets it.
  pf::AttributedString text(std::string(kGreetingFirst) + "\n" + kGreetingSecond + "\n" + kGreetingThird, base);
  pf::TextAttributes first;
  first.font = Font_n::size(21);
  text.addAttributes(first, text.find(kGreetingFirst));
  pf::TextAttributes second;
  second.font = Font_n::size(16, kGreetingSemibold, true);
  second.foregroundColor = Styles_n::itemTitleColor();
  text.addAttributes(second, text.find(kGreetingSecond));
  return text;
}

double PlayerEmptyState::greetingHeight() const {
  const double w = bounds().width();
  // Measures the text wrapped 40 points narrower than the view, rounds up and adds 54. At width
  // 320 the text wraps at 280; a measured 71.3 gives 72 + 54 = 126.
  return std::ceil(Util::multilineAttributedStringHeight(greeting(), static_cast<float>(w - 40))) + 54;
}

double PlayerEmptyState::height() const {
  const double rows = static_cast<double>(rowCount()) * Layout::heightFor(kMenuRowHeightIndex);
  double navHeight = 0;
  if (auto player = player_.lock(); player && player->fauxNav) navHeight = player->fauxNav->bounds().height();
  // The rows get their full height unless the controls, navigation bar, greeting and 20 points
  // leave less. With 568 - 170 - 44 - 126 - 20 = 208 points of room, 200 points of rows fit whole,
  // while 240 are cut to 208 and the table scrolls. A missing player or bar counts as 0.
  const double room = bounds().height() - VPlayerControls::height() - navHeight - greetingHeight() - 20;
  return std::min(rows, room);
}

void PlayerEmptyState::initEmptyHeader() {
  const double w = bounds().width();
  emptyLabel = pf::Label::create({emptyF(kSideInset), 0, emptyF(w - 2 * kSideInset), emptyF(greetingHeight())});
  emptyLabel->setNumberOfLines(0);
  emptyLabel->setAutoresizingMask(pf::kAutoresizingFlexibleWidth | pf::kAutoresizingFlexibleTopMargin);
  emptyLabel->setAttributedText(greeting());
}

void PlayerEmptyState::initQuickPlayTable() {
  const double w = bounds().width();
  // Starts with no height; refreshLayout supplies the position and height once the rows are known.
  quickPlayWrap = pf::View::create({emptyF(kSideInset), 0, emptyF(w - 2 * kSideInset), 0});
  quickPlayWrap->setAutoresizingMask(pf::kAutoresizingFlexibleWidth | pf::kAutoresizingFlexibleTopMargin);
  quickPlayWrap->setBackgroundColor(Styles_n::menuBGColor());
  quickPlayWrap->layer().setCornerRadius(3);
  quickPlayWrap->setClipsToBounds(true);
  quickPlayTable = pf::TableView::create({0, 0, quickPlayWrap->bounds().width(), 0}, pf::TableViewStyle::Plain);
  quickPlayTable->setBackgroundColor(pf::Color::clearColor());
  quickPlayTable->setAutoresizingMask(pf::kAutoresizingFlexibleSize);
  quickPlayTable->alwaysBounceVertical = false;
  quickPlayTable->showsVerticalScrollIndicator = true;
  quickPlayTable->showsHorizontalScrollIndicator = false;
  const auto rowHeight = emptyF(Layout::heightFor(kMenuRowHeightIndex));
  quickPlayTable->setRowHeight(rowHeight);
  quickPlayTable->setEstimatedRowHeight(rowHeight);
  quickPlayTable->setSeparatorColor(pf::Color::clearColor());
  quickPlayTable->setTableHeaderView(pf::View::create({0, 0, 0, 0.001f}));
  auto self = std::static_pointer_cast<PlayerEmptyState>(shared());
  quickPlayTable->setDataSource(std::static_pointer_cast<pf::TableViewDataSource>(self));
  quickPlayTable->setDelegate(std::static_pointer_cast<pf::TableViewDelegate>(self));
  quickPlayWrap->addSubview(quickPlayTable);
  quickPlayBevel = pf::View::create(quickPlayWrap->bounds());
  quickPlayBevel->setAutoresizingMask(pf::kAutoresizingFlexibleSize);
  quickPlayBevel->setBackgroundColor(pf::Color::clearColor());
  quickPlayBevel->layer().setCornerRadius(3);
  quickPlayBevel->layer().setBorderWidth(0.5f);
  quickPlayBevel->layer().setBorderColor(Styles_n::bevelColor());
  // The bevel lies over the table so its border draws above the rows; without this it would take
  // their taps.
  quickPlayBevel->setUserInteractionEnabled(false);
  quickPlayWrap->addSubview(quickPlayBevel);
  addSubview(quickPlayWrap);
  addSubview(emptyLabel);
}

void PlayerEmptyState::refreshLayout() {
  if (!quickPlayWrap) return;
  const double h = height();
  const auto wrap = quickPlayWrap->frame();
  // Measured up from the bottom. For a view 800 high, a safe area of 34, an inset of 10 and h of
  // 200, y is 556: the panel ends at 755, and a greeting 126 high starts at 430, touching the
  // panel's top.
  const double y = bounds().height() - VPlayerControls::bottomSafeArea() - h - kSideInset;
  quickPlayWrap->setFrame({wrap.origin.x, emptyF(y), wrap.width(), emptyF(h - 1)});
  // The table keeps the full height; the panel clips its last point.
  quickPlayTable->setFrame({0, 0, wrap.width(), emptyF(h)});
  quickPlayBevel->setFrame(quickPlayWrap->bounds());
  const auto label = emptyLabel->frame();
  emptyLabel->setFrame({label.origin.x, emptyF(y - label.height()), label.width(), label.height()});
  quickPlayTable->reloadData();
}

// Reapplies the colours after a mode change. The greeting carries its colours inside the
// attributed text, so it is built anew; rows and wording stay the same, so no frame needs to move.
void PlayerEmptyState::updateUIMode() {
  setBackgroundColor(Styles_n::bgColor());
  emptyLabel->setAttributedText(greeting());
  quickPlayWrap->setBackgroundColor(Styles_n::menuBGColor());
  quickPlayBevel->layer().setBorderColor(Styles_n::bevelColor());
  quickPlayTable->reloadData();
}

// ---------------------------------------------------------------- the rows' actions

void PlayerEmptyState::goOnline() { Settings::toggleOfflineMode(); }

void PlayerEmptyState::goToSearch() {
  auto player = player_.lock();
  if (!player) return;
  // The search screen is the root of its own tab and cannot be pushed on another stack: its tab
  // is brought forward, showing the search screen itself.
  player->dismiss(true, [] {
    // Looked up when the block runs, and the block captures nothing, so it works even if this view
    // has gone by then.
    auto nav = MelvoSDKDelegate::doorway().getSearchNavigationController();
    if (!nav) return;
    // Popped without animation before the tab is selected, so the tab already shows its root when
    // it comes forward.
    if (nav->viewControllers().size() > 1) nav->popToRoot(false);
    if (auto tabs = nav->tabBarController()) tabs->setSelectedViewController(nav);
  });
}

void PlayerEmptyState::surpriseMe() {
  // Each tap takes a new number. After two quick taps the counter is 2, so the reply or failure of
  // request 1 no longer matches and is dropped. A destroyed view also counts as out of date.
  const std::uint64_t request = ++surpriseGeneration_;
  std::weak_ptr<PlayerEmptyState> weak = std::static_pointer_cast<PlayerEmptyState>(shared());
  // Only the newest request's reply may replace the queue.
  const auto current = [weak, request] {
    auto self = weak.lock();
    return self && request == self->surpriseGeneration_;
  };
  surprise_me::request(
      [current](const Value& reply) {
        if (!current()) return;
        // A reply without songs leaves the present queue alone.
        if (const Value* songs = surprise_me::songsOf(reply)) PlayerLogic::singleton().replaceQueue(*songs);
      },
      // A failed request says so too, rather than leaving only the toast.
      [current] {
        if (current()) surprise_me::showFailed();
      });
}

void PlayerEmptyState::openHistoryModal() {
  auto player = player_.lock();
  if (!player) return;
  // Without a bar, or with no title on its button, the entity name below becomes an empty string.
  const auto title = player->fauxNav ? player->fauxNav->getTitleButton()->currentTitle() : std::nullopt;
  const Value entity{{"entity_id", "player_top_button"},
                     {"entity_name", title ? *title : std::string()},
                     {"entity_type", "button"}};
  player_ui_ports::showHistoryModal(kHistoryTitle, kHistoryMessage,
                                    Util_n::appendTopSourceToDict(nullptr, nullptr, &entity, player.get()));
}

}  // namespace melvo

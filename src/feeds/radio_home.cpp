// The radio home: the two station scrollers, the station tap and the radio-disabled header.
#include "feeds/radio_home.h"

#include <cmath>
#include <string>

#include "analytics/event_entry.h"
#include "analytics/tracking_dict.h"
#include "analytics/tracking_sanity.h"
#include "content/channel_radio_util.h"
#include "content/module_sections.h"
#include "feed_layout/section_types.h"
#include "foundation/colors.h"
#include "foundation/value_guards.h"
#include "foundation/view_type.h"
#include "foundation_ui/fonts.h"
#include "platform/runtime/world.h"
#include "platform/ui/button.h"
#include "platform/ui/collection_view.h"
#include "platform/ui/label.h"
#include "playback/player_logic.h"
#include "playback/radio_util.h"
#include "service/app_data.h"
#include "service/data_manager.h"

namespace melvo {

namespace {

constexpr double kHeaderSideInset = 30;
constexpr double kHeaderTop = 23;
constexpr double kHeaderGap = 15;
// Added to the measured title, so the button grows with its text: a title 85 wide gives a button
// 130 wide.
constexpr double kButtonWidthPadding = 45;
constexpr double kButtonHeightPadding = 15;

// Builds a section in the dictionary form the group screen's tables read, as a condensed scroller
// of two rows. `stations` is moved in, so the caller's array is used up.
Value stationSection(const char* title, long position, Value stations) {
  return Value{{"title", title},          {"subtitle", ""},
               {"simpleHeader", false},   {"noHeader", false},
               {"hideMeta", false},       {"position", position},
               {"type", SectionCode::SSCondensedDouble}, {"contents", std::move(stations)}};
}

// Decides both the scroller a station is listed in and the mode a tap starts it with, so the two
// agree.
bool isArtistStation(const Value& station) {
  return RadioUtil::getFeaturedStationTypeForRadioStation(station) == RadioHomeVC::kArtistStationType;
}

}  // namespace

RadioHomeVC::RadioHomeVC() = default;
RadioHomeVC::~RadioHomeVC() = default;

void RadioHomeVC::viewDidLoad() {
  // The view type, title and banner flag are set before the base class loads, so that it finds
  // them in place; `navScrolls` follows the base call, which therefore cannot overwrite it.
  setViewType(ViewType::RadioHome);
  trackingPrefix.clear();
  setTitle(kTitle);
  showNavShadow = true;
  hasBanner = AppData::shouldShowBanner();
  GroupVC::viewDidLoad();
  navScrolls = false;
  initData();
  // Tracked once per load of the screen, not on later appearances.
  Util::trackPageView(kViewEvent, std::nullopt);
}

void RadioHomeVC::viewWillAppear(bool animated) {
  GroupVC::viewWillAppear(animated);
  // The observer holds the screen weakly, so a registered callback does not keep a closed screen
  // alive.
  std::weak_ptr<RadioHomeVC> weak = std::static_pointer_cast<RadioHomeVC>(shared());
  // Emptied first, so that appearing twice without a disappearance in between leaves one token in
  // the list and not two.
  homeObservers_.clear();
  homeObservers_.push_back(platform::World::current().notifications().addObserver(
      kFetchHomePageStatusNotification, nullptr, [weak](const platform::Notification&) {
        if (auto self = weak.lock()) self->refreshUI();
      }));
}

void RadioHomeVC::viewDidDisappear(bool animated) {
  GroupVC::viewDidDisappear(animated);
  homeObservers_.clear();
}

void RadioHomeVC::initData() {
  // Everything is rebuilt from an empty array, because refreshUI runs this again on each home page
  // notification and the sections would otherwise pile up. `radioEnabled_` is read anew as well,
  // and didSelectItem relies on it.
  groupData_ = Value::array();
  radioEnabled_ = AppData::isRadioSupported();
  const Value stations = DataManager::sharedManager().getFeaturedStation();
  if (!Util::isNonEmptyArray(stations)) {
    showEmptyState();
    return;
  }
  Value featured = Value::array();
  Value artists = Value::array();
  // Splits the list and keeps its order within each half: artist A, then F1 and F2, gives featured
  // [F1, F2] and artists [A]. Both sections are added even when one of them has no stations.
  for (const auto& station : stations) (isArtistStation(station) ? artists : featured).push_back(station);
  groupData_.push_back(stationSection(kFeaturedTitle, 1, std::move(featured)));
  groupData_.push_back(stationSection(kArtistTitle, 2, std::move(artists)));
  if (!radioEnabled_) showRadioDisabledHeader();
  cacheAndReload();
}

void RadioHomeVC::initDisabledHeader() {
  if (disabledHeader_) return;
  const platform::CGFloat width = view()->bounds().size.width;
  // Starts with no height; the real height is set at the end, once the label and button have been
  // measured.
  disabledHeader_ = platform::View::create({0, 0, width, 0});
  auto label = platform::Label::create();
  label->setNumberOfLines(0);
  label->setTextAlignment(platform::TextAlignment::Center);
  std::string message = kDisabledHeaderMessage;
  // The message constant has to keep its "%@": without it find returns npos and replace throws
  // std::out_of_range.
  message.replace(message.find("%@"), 2, AppData::getSupportedRadioLanguagesList());
  label->setText(std::string(kDisabledHeaderTitle) + "\n\n" + message);
  label->setFont(Font_n::size(16));
  label->setTextColor(Styles_n::highlightColor());
  const auto labelWidth = static_cast<platform::CGFloat>(width - 2 * kHeaderSideInset);
  // Measured at its final width, 315 on a 375 wide view, because the height of the wrapped text
  // places everything below it.
  const auto fitted = label->sizeThatFits({labelWidth, 0});
  label->setFrame({kHeaderSideInset, kHeaderTop, labelWidth, fitted.height});
  disabledHeader_->addSubview(label);

  auto button = platform::Button::create();
  button->setTitle(kEditLanguagesLabel);
  button->setTitleColor(Styles_n::highlightColor());
  button->setTitleColor(platform::Color::whiteColor(), platform::kControlStateHighlighted);
  button->titleLabel()->setFont(Font_n::size(14));
  button->setTitleEdgeInsets({0, 0, 2, 0});
  const auto text = button->titleLabel()->sizeThatFits({0, 0});
  const auto w = static_cast<platform::CGFloat>(std::ceil(text.width + kButtonWidthPadding));
  const auto h = static_cast<platform::CGFloat>(std::ceil(text.height + kButtonHeightPadding));
  // The button sits one gap under the text. With text 80 high, y is 23 + 80 + 15 = 118, and a
  // button 30 high makes the header 118 + 30 + 15 = 163.
  const auto y = static_cast<platform::CGFloat>(kHeaderTop + fitted.height + kHeaderGap);
  button->setFrame({static_cast<platform::CGFloat>(std::ceil((width - w) / 2.0)), y, w, h});
  button->layer().setBorderWidth(1);
  button->layer().setBorderColor(Styles_n::highlightColor());
  // Half the height as radius gives fully round ends.
  button->layer().setCornerRadius(static_cast<platform::CGFloat>(h / 2));
  // The screen owns the header and the header owns the button, so a strong capture in the action
  // would form a cycle and neither would be freed.
  std::weak_ptr<RadioHomeVC> weak = std::static_pointer_cast<RadioHomeVC>(shared());
  button->addAction(
      [weak](platform::Control&) {
        if (auto self = weak.lock()) self->editLanguages();
      },
      platform::kControlEventTouchUpInside);
  disabledHeader_->addSubview(button);
  auto frame = disabledHeader_->frame();
  frame.size.height = static_cast<platform::CGFloat>(y + h + kHeaderGap);
  disabledHeader_->setFrame(frame);
}

void RadioHomeVC::didSelectItem(platform::CollectionView& collectionView, const platform::IndexPath& indexPath) {
  // With radio off, the tap ends in the alert, before anything is tracked or started.
  if (!radioEnabled_) {
    Util::showRadioAlert();
    return;
  }
  // The scroller's tag says which section of `groupData_` it shows; the row sets it when it is
  // given its data source.
  const long tag = collectionView.tag();
  Value section = MediaUtil_n::getSectionData(tag, groupData_);
  Value station = MediaUtil_n::getItem(indexPath.item(), MediaUtil_n::getContentsFrom(section));
  if (!station.is_object()) return;
  // The positions are written into the station and section before the tracking dictionaries are
  // built from them.
  station[tracking_keys::kEntityPos] = indexPath.item();
  if (section.is_object()) section[tracking_keys::kSecPos] = tag;
  Util_n::trackPageView(kClickEvent, Util_n::appendBottomSourceToDict(nullptr, &section, &station, this));
  // Built separately from the click event's dictionary, since this one goes on to the player and
  // also takes streaming info.
  Value tracking = Util_n::appendBottomSourceToDict(nullptr, &section, &station, this);
  Util_n::appendStreamingInfo(tracking, &station);
  const Value top = getTopSourceDict();
  // Runs after the other sources, so the screen's top source wins where a key is already present.
  for (const auto& [key, value] : top.items()) tracking[key] = value;
  const Value seed = Util_n::appendTrackingKeysToOject(&station, &tracking);
  // An artist station starts with mode 11, any other with 10. The seed and tracking passed by
  // pointer are locals that end with this method.
  const int mode = isArtistStation(station) ? kArtistRadioMode : kFeaturedRadioMode;
  PlayerLogic::singleton().startRadio(mode, &seed, nullptr, &tracking);
}

}  // namespace melvo

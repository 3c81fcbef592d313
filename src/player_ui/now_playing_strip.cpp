/*
 * Lays out two labels beside an options button and refills them from the player's state. `create`
 * constructs the strip and then runs `initUI`, which makes the child views, so the other methods
 * rely on that order. `update` fetches the current item and hands it to `setData`, which shows the
 * meta line as a tappable credit, plain text or attributed text. The same labels serve one item
 * after another, so a branch must also undo what an earlier item left in colour and touch
 * handling. The two tap handlers ask the player again instead of remembering the item last drawn.
 */
#include "player_ui/now_playing_strip.h"

#include <cmath>
#include <string>

#include "analytics/screen_names.h"
#include "analytics/tracking_dict.h"
#include "content/display_context.h"
#include "content/display_texts.h"
#include "content/media_util.h"
#include "content/module_sections.h"
#include "content/video_data.h"
#include "dialogs/modal_util.h"
#include "feed_layout/layout.h"
#include "foundation/colors.h"
#include "foundation/value_guards.h"
#include "foundation_ui/current_vc.h"
#include "foundation_ui/fonts.h"
#include "foundation_ui/text_measure.h"
#include "foundation_ui/text_styles.h"
#include "platform/ui/gesture_recognizer.h"
#include "platform/ui/url_opener.h"
#include "playback/player_logic.h"
#include "service/settings.h"

namespace melvo {

namespace {

namespace pf = platform;

constexpr const char* kStripClickEvent = "iphone:click;";
constexpr const char* kAutoplayPrefix = "Autoplay";
constexpr int kStripTitleWeight = 2;
constexpr int kStripMetaWeight = 1;
constexpr double kStripTop = 8;
constexpr double kStripLeft = 20;

pf::FontPtr stripTitleFont() { return Font_n::size(24, kStripTitleWeight); }
pf::FontPtr stripMetaFont() { return Font_n::size(16, kStripMetaWeight); }

// What stands before the artists in radio mode: "Autoplay", "<station> Radio" or nothing.
std::string radioPrefix(const PlayerLogic& logic) {
  if (logic.playerMode() != 2) return {};
  if (logic.isAutoplay()) return kAutoplayPrefix;
  // A station without a name gives no prefix at all, so the line never starts with a lone "
  // Radio".
  const std::string station = Util::checkAndReturnString(Util::get(logic.radioStation(), "stationName"));
  return station.empty() ? std::string() : station + " Radio";
}

}  // namespace

NowPlaying::NowPlaying(const pf::Rect& frame) : View(frame) {}

std::shared_ptr<NowPlaying> NowPlaying::create(const pf::Rect& frame) {
  auto strip = std::make_shared<NowPlaying>(frame);
  // Runs after construction because `initUI` asks for the strip's own shared pointer, which does
  // not exist inside the constructor. Until it has run, the labels and the button are null.
  strip->initUI();
  return strip;
}

void NowPlaying::initUI() {
  const double w = bounds().width();
  // "Gg" has both a tall letter and a descender, so it measures a full line; rounding up keeps a
  // fractional height from clipping the glyphs.
  const double th = std::ceil(Util::stringHeight("Gg", stripTitleFont()));
  const double mh = std::ceil(Util::stringHeight("Gg", stripMetaFont()));
  setAutoresizingMask(pf::kAutoresizingFlexibleWidth);
  auto self = std::static_pointer_cast<NowPlaying>(shared());

  options = Layout::optionsAccessory();
  const double ow = options->frame().width();
  // The button spans both lines and the 2-point gap. With line heights of 29 and 20 it runs from 8
  // to 59, the title from 8 to 37 and the meta line from 39 to 59.
  options->setFrame({static_cast<pf::CGFloat>(w - ow), static_cast<pf::CGFloat>(kStripTop), static_cast<pf::CGFloat>(ow),
                     static_cast<pf::CGFloat>(th + mh + 2)});
  // When the strip widens the button stays at the right edge, while the labels take up the extra
  // width.
  options->setAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin);
  options->addTarget(self, &NowPlaying::optionsTap, pf::kControlEventTouchUpInside);

  const auto labelWidth = static_cast<pf::CGFloat>(w - kStripLeft - ow);
  title = pf::Label::create({static_cast<pf::CGFloat>(kStripLeft), static_cast<pf::CGFloat>(kStripTop), labelWidth,
                             static_cast<pf::CGFloat>(th)});
  title->setFont(stripTitleFont());
  title->setTextColor(Styles_n::itemTitleColor());
  title->adjustsFontSizeToFitWidth = true;
  title->minimumScaleFactor = static_cast<pf::CGFloat>(kTitleMinimumScale);
  meta = pf::Label::create({static_cast<pf::CGFloat>(kStripLeft), static_cast<pf::CGFloat>(th + 2 + kStripTop),
                            labelWidth, static_cast<pf::CGFloat>(mh)});
  meta->setFont(stripMetaFont());
  meta->setTextColor(Styles_n::itemMetaColor());
  for (const auto& label : {meta, title}) {
    label->setAutoresizingMask(pf::kAutoresizingFlexibleWidth);
    addSubview(label);
  }
  addSubview(options);

  metaTap_ = std::make_shared<pf::TapGestureRecognizer>();
  // The strip owns the recognizer and the recognizer owns this closure, so a strong pointer here
  // would keep the strip alive for ever.
  std::weak_ptr<NowPlaying> weak = self;
  metaTap_->addTarget([weak](pf::GestureRecognizer&) {
    if (auto strip = weak.lock()) strip->handleMetaTap();
  });
}

void NowPlaying::update() { setData(PlayerLogic::singleton().getNowPlaying()); }

void NowPlaying::setData(const Value& item) {
  const PlayerLogic& logic = PlayerLogic::singleton();
  title->setText(MediaUtil_n::titleFor(item));
  const std::string artists = MediaUtil_n::getPrimaryArtistsString(item);
  std::string prefix = radioPrefix(logic);
  // Station "Jazz" with artists "A, B" reads "Jazz Radio – A, B"; without a prefix the dash is
  // left out too.
  if (!prefix.empty()) prefix += " \u2013 ";
  const std::string text = prefix + artists;
  // Offline, or with video switched off, a partner clip falls through to the ordinary artists
  // line.
  if (MediaUtil_n::hasThirdPartyVideosData(item) && !display_context::isInOfflineMode() &&
      Settings::singleton().isVideoEnabled()) {
    // The credit's words and colour come from the player logic, not from `item`.
    const Value extra = logic.getThirdPartyVideosExtraData();
    meta->setText(Util::checkAndReturnString(Util::get(extra, "logo_subtext")));
    meta->setTextColor(Util_n::colorFromHex(Util::checkAndReturnString(Util::get(extra, "bg_color"))));
    meta->setUserInteractionEnabled(true);
    // The recognizer is attached at the first credit and stays on the label; the check keeps later
    // updates from adding it again.
    if (metaTap_->view() == nullptr) pf::addGestureRecognizer(meta, metaTap_);
    return;
  }
  // The recognizer may still be attached from an earlier item; with touches off, a tap on the
  // artists does not reach it.
  meta->setUserInteractionEnabled(false);
  if (!MediaUtil_n::hasDolbyContent(item)) {
    meta->setText(text);
    meta->setTextColor(Styles_n::itemMetaColor());
    return;
  }
  LabelStyles attributes;
  // The attributed text brings its own font and colour, so the label's plain-text settings are not
  // touched on this path.
  attributes.font = Font_n::itemMeta();
  attributes.foregroundColor = Styles_n::itemMetaColor();
  meta->setAttributedText(pf::AttributedString(text, attributes));
}

void NowPlaying::setMargins(double margin) {
  const double w = bounds().width();
  // Unlike the first layout, this also leaves a margin before the button: in a strip 375 wide with
  // margin 20 and a button of 44, the labels are 291 wide and end at 311, 20 short of the button.
  const double width = w - 2 * margin - options->frame().width();
  for (const auto& label : {title, meta}) {
    const auto f = label->frame();
    label->setFrame({static_cast<pf::CGFloat>(margin), f.origin.y, static_cast<pf::CGFloat>(width), f.height()});
  }
}

void NowPlaying::updateUIMode() {
  // `setData` never sets the title's colour, so a mode change must do it here; the meta line gets
  // its colour again through `update`.
  title->setTextColor(Styles_n::itemTitleColor());
  update();
}

void NowPlaying::optionsTap() {
  const auto screen = Util_n::currentVC();
  const Value entity{{"entity_type", "button"}, {"entity_id", "cell_overflow"}};
  // Null when there is no current screen or it is not a tracked one. The pointer does not own the
  // screen; `screen` keeps it alive for the call.
  auto* tracked = dynamic_cast<TrackedScreen*>(screen.get());
  Util_n::trackPageView(kStripClickEvent, Util_n::appendBottomSourceToDict(nullptr, nullptr, &entity, tracked));
  ModalUtil::showOptionsForView(screen, PlayerLogic::singleton().getNowPlaying(), Value::object(), nullptr);
}

void NowPlaying::handleMetaTap() {
  // The credit's link comes from outside data: only the opener's scheme rules let it through.
  const std::string link =
      Util::checkAndReturnString(Util::get(PlayerLogic::singleton().getThirdPartyVideosExtraData(), "app_link"));
  // A missing link ends the tap quietly, before the opener is asked.
  if (link.empty()) return;
  auto& opener = pf::UrlOpener::current();
  if (opener.canOpen(link)) opener.open(link);
}

}  // namespace melvo

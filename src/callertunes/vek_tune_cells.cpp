/*
 * Builds the caller-tune cells in code, fills them from the item in `data` and, for a standard
 * line, drives the preview player and the set request. A factory under the nib name creates the
 * subviews; refreshView then writes the artwork and texts and, in the standard cell, picks the
 * controls from the item's type and the shared player's state. That cell observes the player while
 * its own tune loads or plays, and stops on pause or when another tune takes over. A cell made by
 * its constructor alone has null subviews, hence the null tests.
 */
#include "callertunes/vek_tune_cells.h"

#include <algorithm>

#include "analytics/tracking_dict.h"
#include "callertunes/vek_tune_setter.h"
#include "dialogs/modal_util.h"
#include "foundation/colors.h"
#include "foundation/value_guards.h"
#include "foundation_ui/current_vc.h"
#include "foundation_ui/fonts.h"
#include "foundation_ui/image_loading.h"
#include "foundation_ui/layout_constants.h"
#include "foundation_ui/string_extensions.h"
#include "modules/content_type.h"
#include "modules/vek_tune_module.h"
#include "platform/graphics/image_registry.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/layer.h"
#include "platform/ui/nib_registry.h"
#include "service/app_data.h"
#include "service/settings.h"
#include "shell/base_view_controller.h"
#include "shell/framework_images.h"

namespace melvo {

namespace {

namespace pf = platform;

// The sizes the nibs are drawn at; the row sizes the cells.
constexpr pf::CGFloat kLineNibWidth = 321;
// Also the side of the square artwork on a line, so changing it moves the texts sideways as well:
// they start at 45 + 12 = 57.
constexpr pf::CGFloat kLineNibHeight = 45;
constexpr pf::CGFloat kLineTextGap = 12;
constexpr pf::CGFloat kLineTitleHeight = 18;
constexpr pf::CGFloat kLineSubtitleHeight = 16;
constexpr pf::CGFloat kLineRoundButtonSide = 30;
constexpr pf::CGFloat kLinePillWidth = 70;
constexpr pf::CGFloat kLinePillHeight = 28;
// Half of the pill's height of 28, which makes its ends full half circles; the two must change
// together.
constexpr pf::CGFloat kLinePillCornerRadius = 14;
constexpr pf::CGFloat kLineButtonGap = 10;
constexpr pf::CGFloat kLineIconContainerWidth = 44;
constexpr pf::CGFloat kArtistNibSide = 100;
constexpr pf::CGFloat kArtistTitleHeight = 17;
constexpr pf::CGFloat kCarouselNibSide = 321;
constexpr int kPillTitleWeight = static_cast<int>(FontWeight::Bold);
constexpr double kPillTitleSize = 11;
constexpr double kMyTuneTitleSize = 14;
constexpr double kMyTuneSubtitleSize = 13;

const char* const kSetCaption = "SET";
const char* const kRemoveCaption = "REMOVE";
const char* const kAvailableIcon = "Icon VekTune Available";
const char* const kDefaultArtLight = "Song Default Light";
const char* const kDefaultArtDark = "Song Default Dark";
const char* const kUnavailableIcon = "Icon VekTune Unavailable";

// The set and remove buttons: a grey pill in the mode's shade with the title in the accent.
void paintVekTunePill(pf::Button& button) {
  const bool dark = Settings::singleton().isDarkMode();
  button.setBackgroundColor(dark ? pf::Color::rgb(48.0f / 255, 52.0f / 255, 61.0f / 255, 1)
                                 : pf::Color::rgb(233.0f / 255, 233.0f / 255, 233.0f / 255, 1));
  // The highlight's deeper teal in light mode: the highlight reads at 1.8:1 on the light pill.
  button.setTitleColor(Styles_n::highlightTextColor(), pf::kControlStateNormal);
}

std::shared_ptr<pf::Label> addLineLabel(pf::View& parent, const pf::Rect& frame) {
  auto label = pf::Label::create(frame);
  label->setNumberOfLines(1);
  label->setLineBreakMode(pf::LineBreakMode::ByTruncatingTail);
  // Only the width stretches, so the margins on both sides stay as built. A caller that needs
  // another mask replaces this one, as the artist cell does.
  label->setAutoresizingMask(pf::kAutoresizingFlexibleWidth);
  parent.addSubview(label);
  return label;
}

// Artwork, title and subtitle of a list line: a square picture at the left, the texts beside it
// up to `textRight`.
void layOutVekTuneLine(pf::View& content, std::shared_ptr<pf::ImageView>& imageView,
                       std::shared_ptr<pf::Label>& title, std::shared_ptr<pf::Label>& subtitle, pf::CGFloat textRight) {
  imageView = pf::ImageView::create({0, 0, kLineNibHeight, kLineNibHeight});
  imageView->setContentMode(pf::ContentMode::ScaleAspectFill);
  imageView->setClipsToBounds(true);
  content.addSubview(imageView);
  const pf::CGFloat textX = kLineNibHeight + kLineTextGap;
  // Centres the two labels as one block: (45 - 18 - 16) / 2 = 5.5, so the title runs from 5.5 to
  // 23.5 and the subtitle from there to 39.5, with 5.5 left below.
  const pf::CGFloat textTop = (kLineNibHeight - kLineTitleHeight - kLineSubtitleHeight) / 2;
  title = addLineLabel(content, {textX, textTop, textRight - textX, kLineTitleHeight});
  subtitle = addLineLabel(content, {textX, textTop + kLineTitleHeight, textRight - textX, kLineSubtitleHeight});
}

// `Util_n loadImage:in:` with an optional link (none loads nothing).
void loadVekTuneArtwork(const std::optional<std::string>& link, const std::shared_ptr<pf::ImageView>& view) {
  if (!view) return;
  // A missing link and an empty one are treated alike, so callers can pass the item's optional
  // field as it is.
  if (!link || link->empty()) {
    // No address (the host's current tune may come without one): the song's default art, as a
    // row whose artwork is on its way shows, never a bare square. An earlier item's load still
    // on its way must not land on it.
    Util_n::cancelImageLoad(view);
    view->setImage(
        pf::ImageRegistry::shared().image(Settings::singleton().isDarkMode() ? kDefaultArtDark : kDefaultArtLight));
    return;
  }
  // loadImage takes a pointer to a dynamic value, so the link is wrapped in a local one that lives
  // until the call returns.
  const Value url(*link);
  Util_n::loadImage(&url, view);
}

// The first character (code point) of the text.
std::string firstCharacterOf(const std::string& text) {
  if (text.empty()) return {};
  // Plain char may be signed, and then a lead byte such as 0xC3 would be negative and fail the
  // comparisons below.
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 1;
  // The UTF-8 lead byte gives the length, tested from the highest range down: 0xC3, which begins
  // "é", fails the first two tests and gives 2 bytes. An ASCII letter fails all three and keeps 1.
  if (lead >= 0xF0) {
    length = 4;
  } else if (lead >= 0xE0) {
    length = 3;
  } else if (lead >= 0xC0) {
    length = 2;
  }
  // The limit keeps the length within the text when it ends in the middle of a character.
  return text.substr(0, std::min(length, text.size()));
}

}  // namespace

void addVekTuneItemParams(Value& params, const VekTuneModuleCell& item) {
  // Anything but an object is replaced by an empty one, so the keys below can be written whatever
  // the owner handed over.
  if (!params.is_object()) params = Value::object();
  if (item.vcode) {
    params["vcode"] = *item.vcode;
  } else {
    // The params may arrive with a vcode already in them; left there, it would be sent beside the
    // id of an item that has none.
    params.erase("vcode");
  }
  params["vektune_id"] = item.id;
  params["type"] = std::string(ContentTypes::rawValue(item.type));
  params["subtype"] = vekTuneSubtypeName(item.subtype);
}

// ---------------------------------------------------------------------------------------------
// VekTuneCellStandard

VekTuneCellStandard::VekTuneCellStandard(const pf::Rect& frame) : BaseModuleCell(frame) {}

// Ends a running observation together with the cell, whatever state the preview is in.
VekTuneCellStandard::~VekTuneCellStandard() { removeObservers(); }

void VekTuneCellStandard::registerNib(pf::NibRegistry& registry) {
  registry.registerView(kNibName, [] {
    auto cell = pf::View::make<VekTuneCellStandard>(pf::Rect{0, 0, kLineNibWidth, kLineNibHeight});
    const auto& content = cell->contentView();
    // 30 + 10 + 70 = 110 wide, so the container starts at 321 - 110 = 211 and the texts end 10
    // before it, at 201.
    const pf::CGFloat buttonsWidth = kLineRoundButtonSide + kLineButtonGap + kLinePillWidth;
    const pf::CGFloat buttonsX = kLineNibWidth - buttonsWidth;
    layOutVekTuneLine(*content, cell->imageView, cell->titleLabel, cell->subtitleLabel, buttonsX - kLineButtonGap);

    cell->buttonContainerView = pf::View::create({buttonsX, 0, buttonsWidth, kLineNibHeight});
    // A flexible left margin keeps the container at the right edge when the row is wider than the
    // nib.
    cell->buttonContainerView->setAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin);
    content->addSubview(cell->buttonContainerView);
    // Play and pause share this one frame, so swapping their hidden flags changes the button in
    // place. The top is (45 - 30) / 2 = 7.5.
    const pf::Rect roundFrame{0, (kLineNibHeight - kLineRoundButtonSide) / 2, kLineRoundButtonSide, kLineRoundButtonSide};
    cell->pauseButton = pf::Button::create(roundFrame);
    cell->playButton = LoaderButton::create(roundFrame);
    cell->setButton = pf::Button::create({kLineRoundButtonSide + kLineButtonGap, (kLineNibHeight - kLinePillHeight) / 2,
                                          kLinePillWidth, kLinePillHeight});
    cell->setButton->setTitle(std::string(kSetCaption));
    cell->buttonContainerView->addSubview(cell->pauseButton);
    cell->buttonContainerView->addSubview(cell->playButton);
    cell->buttonContainerView->addSubview(cell->setButton);

    // Lies at the same right edge as the button container, from 277 to 321, not beside it.
    // placeTexts therefore takes the leftmost of the containers shown instead of adding up their
    // widths.
    cell->vtIconContainerView =
        pf::View::create({kLineNibWidth - kLineIconContainerWidth, 0, kLineIconContainerWidth, kLineNibHeight});
    cell->vtIconContainerView->setAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin);
    content->addSubview(cell->vtIconContainerView);
    cell->showVTPromptButton = pf::Button::create({(kLineIconContainerWidth - kLineRoundButtonSide) / 2,
                                                   (kLineNibHeight - kLineRoundButtonSide) / 2, kLineRoundButtonSide,
                                                   kLineRoundButtonSide});
    cell->vtIconContainerView->addSubview(cell->showVTPromptButton);

    // The actions are connected here, once for a built cell, so redraws and colour changes add no
    // second entry that would run a tap twice.
    cell->playButton->addTarget(cell, &VekTuneCellStandard::playButtonTapped, pf::kControlEventTouchUpInside);
    cell->pauseButton->addTarget(cell, &VekTuneCellStandard::pauseButtonTapped, pf::kControlEventTouchUpInside);
    cell->setButton->addTarget(cell, &VekTuneCellStandard::setButtonTapped, pf::kControlEventTouchUpInside);
    cell->showVTPromptButton->addTarget(cell, &VekTuneCellStandard::showVekTunePrompt, pf::kControlEventTouchUpInside);
    return cell;
  });
}

void VekTuneCellStandard::setupUI() {
  BaseModuleCell::setupUI();
  // One test covers both buttons, since the factory creates them together.
  if (playButton) {
    playButton->setImage(shell_images::templateImage(kPlayImage), pf::kControlStateNormal);
    pauseButton->setImage(shell_images::templateImage(kPauseImage), pf::kControlStateNormal);
  }
  // chooseOptions is what shows these again, once there is an item. The set button is not in the
  // list because hiding its container hides it too.
  for (const pf::ViewPtr& view : {buttonContainerView, pf::ViewPtr(playButton), pf::ViewPtr(pauseButton), vtIconContainerView}) {
    if (view) view->setHidden(true);
  }
}

void VekTuneCellStandard::updateUIMode() {
  BaseModuleCell::updateUIMode();
  if (imageView) imageView->setBackgroundColor(Styles_n::subtleColor());
  if (titleLabel) titleLabel->setTextColor(Styles_n::itemTitleColor());
  if (subtitleLabel) subtitleLabel->setTextColor(Styles_n::itemMetaColor());
  // The cast gives both entries the type pf::Button*; a braced list of two different pointer types
  // would not compile.
  for (pf::Button* button : {static_cast<pf::Button*>(playButton.get()), pauseButton.get()}) {
    if (!button) continue;
    button->setTintColor(pf::Color::whiteColor());
    button->setBackgroundColor(Styles_n::highlightColor());
  }
  if (setButton) paintVekTunePill(*setButton);
}

void VekTuneCellStandard::setupFonts() {
  if (titleLabel) titleLabel->setFont(Font_n::itemTitle());
  if (subtitleLabel) subtitleLabel->setFont(Font_n::itemMeta());
  if (setButton) setButton->titleLabel()->setFont(Font_n::size(kPillTitleSize, kPillTitleWeight));
}

void VekTuneCellStandard::setupLayers() {
  layer().setCornerRadius(LayoutConstants::cornerRadius);
  if (imageView) imageView->layer().setCornerRadius(LayoutConstants::cornerRadius);
  for (pf::Button* button : {static_cast<pf::Button*>(playButton.get()), pauseButton.get()}) {
    // Half the width turns the square button into a circle: 30 / 2 = 15.
    if (button) button->layer().setCornerRadius(button->bounds().width() / 2);
  }
  if (setButton) setButton->layer().setCornerRadius(kLinePillCornerRadius);
}

pf::ImagePtr VekTuneCellStandard::imageForCTA() const { return imageView ? imageView->image() : nullptr; }

// Null both when the cell has no item and when the item is of another kind; callers handle the two
// cases alike.
const VekTuneModuleCell* VekTuneCellStandard::tune() const { return dynamic_cast<const VekTuneModuleCell*>(data.get()); }

std::string VekTuneCellStandard::vlink() const {
  const VekTuneModuleCell* item = tune();
  return item && item->vlink ? *item->vlink : std::string();
}

void VekTuneCellStandard::refreshView() {
  // The title label stands for the whole set of subviews the factory makes; the lines below use
  // the others without a test of their own.
  if (!titleLabel) return;
  titleLabel->setText(data ? data->title : std::string());
  subtitleLabel->setText(data ? data->subTitle : std::string());
  // chooseOptions leaves the status alone while another tune loads or plays, so without this reset
  // a reused cell could keep the loading state of its earlier item.
  playButton->setCurrentStatus(LoaderButton::Status::normal);
  loadVekTuneArtwork(data ? data->imageLink : std::nullopt, imageView);
  // A tune line hides the artwork; the next item this cell shows has its own.
  imageView->setHidden(false);
  // Must follow the line that shows the artwork: chooseOptions hides it again for an artist or
  // name tune, and placeTexts reads that flag to find where the texts begin.
  setupOptions();
  setupVekTuneIcon();
}

void VekTuneCellStandard::setupOptions() {
  if (!buttonContainerView) return;
  // Kept as a separate method because it returns early in several cases; the texts still have to
  // be placed after each of them.
  chooseOptions();
  placeTexts();
}

void VekTuneCellStandard::layoutSubviews() {
  BaseModuleCell::layoutSubviews();
  // Runs after the base's pass so that it reads the content width and the container frames as they
  // stand then. The autoresized label widths do not account for hidden artwork or controls.
  placeTexts();
}

void VekTuneCellStandard::placeTexts() {
  if (!titleLabel || !subtitleLabel) return;
  const pf::Rect content = contentView()->bounds();
  // With artwork shown the texts start at 45 + 12 = 57, with it hidden at the content's left edge.
  const pf::CGFloat left = imageView && !imageView->isHidden() ? imageView->frame().maxX() + kLineTextGap : content.minX();
  pf::CGFloat right = content.maxX();
  for (const pf::ViewPtr& controls : {buttonContainerView, vtIconContainerView}) {
    // At the nib width of 321, a tune line with its buttons at 211 gets texts from 0 to 201. A
    // song with just the icon container at 277 gets them from 57 to 267.
    if (controls && !controls->isHidden()) right = std::min(right, controls->frame().minX() - kLineButtonGap);
  }
  // On a row too narrow for the controls the difference turns negative; the labels then get width
  // 0.
  const pf::CGFloat width = std::max<pf::CGFloat>(0, right - left);
  for (const auto& label : {titleLabel, subtitleLabel}) {
    pf::Rect frame = label->frame();
    frame.origin.x = left;
    // Only x and width are replaced, so the vertical places from the factory stay.
    frame.size.width = width;
    label->setFrame(frame);
  }
}

void VekTuneCellStandard::chooseOptions() {
  const VekTuneModuleCell* item = tune();
  if (item == nullptr) {
    buttonContainerView->setHidden(true);
    vtIconContainerView->setHidden(true);
    return;
  }
  // The test for an object is the same as in setupVekTuneIcon, which refreshView calls next to
  // give the button in this container its image. Songs and videos leave here, before the preview
  // player is looked at.
  if (item->originalJSON.is_object() && (item->type == ContentType::song || item->type == ContentType::video) &&
      AppData::getSingleton().isVekTuneEnabled()) {
    vtIconContainerView->setHidden(false);
    return;
  }
  // Only artist and name tunes go on to the preview controls. A song or video that failed the test
  // above ends here too, as its type is not vektune.
  if (item->type != ContentType::vektune || (item->subtype != VekTuneType::artistTune &&
                                             item->subtype != VekTuneType::nameTune)) {
    buttonContainerView->setHidden(true);
    return;
  }
  imageView->setHidden(true);
  buttonContainerView->setHidden(false);
  // The idle look comes first: play and set shown, pause hidden. The switch then changes it only
  // where the player's state calls for it, so a line whose tune is not the current one needs no
  // branch of its own.
  playButton->setHidden(false);
  setButton->setHidden(false);
  pauseButton->setHidden(true);

  const VekTunePlayer& player = VekTunePlayer::shared();
  // The player is shared by all lines, so its state says nothing about this one until the preview
  // links match.
  const bool isThisTune = player.currentVink == vlink();
  switch (player.playerState) {
    // With nothing loading or playing, the line offers play whether or not its tune was the last
    // one, and has no preview left to follow.
    case VTPlayerState::playerPaused:
    case VTPlayerState::playerDisposed:
      playButton->setCurrentStatus(LoaderButton::Status::normal);
      showPlayButton();
      removeObservers();
      break;
    case VTPlayerState::playerBuffering:
      if (!isThisTune) break;
      playButton->setCurrentStatus(LoaderButton::Status::loading);
      // The tap may have come from another cell or before a redraw. Observing from here lets the
      // cell that now shows the tune learn when it starts or pauses.
      addObservers();
      break;
    case VTPlayerState::playerPlaying:
      if (!isThisTune) break;
      playButton->setCurrentStatus(LoaderButton::Status::normal);
      showPauseButton();
      addObservers();
      break;
  }
}

void VekTuneCellStandard::setupVekTuneIcon() {
  if (!showVTPromptButton || !data || !data->originalJSON.is_object()) return;
  // The icon counts as available as soon as the item's own JSON lists at least one tune; no
  // request is made here.
  const bool available = !SongUtil::getVekTuneArray(data->originalJSON).empty();
  showVTPromptButton->setImage(shell_images::templateImage(available ? kAvailableIcon : kUnavailableIcon),
                               pf::kControlStateNormal);
  // A template image takes its colour from the tint, so image and tint are set together; otherwise
  // a reused cell could show one item's icon in another's colour.
  showVTPromptButton->setTintColor(available ? Styles_n::highlightColor() : Styles_n::itemMetaColor());
}

void VekTuneCellStandard::showPlayButton() {
  playButton->setHidden(false);
  pauseButton->setHidden(true);
}

void VekTuneCellStandard::showPauseButton() {
  playButton->setHidden(true);
  pauseButton->setHidden(false);
}

void VekTuneCellStandard::addObservers() {
  observer_.observe(std::static_pointer_cast<VekTuneCellStandard>(shared()));
}

void VekTuneCellStandard::removeObservers() { observer_.stop(); }

void VekTuneCellStandard::playButtonTapped() {
  playButton->setCurrentStatus(LoaderButton::Status::loading);
  // Observing starts before play, so a notification posted during that call already reaches this
  // cell.
  addObservers();
  // bottomSource builds its result from this name, and play receives this cell, so the name has to
  // be in place before the call.
  entityName = kPlayEntity;
  // setTrackingDict sends this as "previewed", so a set request after a play tap carries 1 instead
  // of the initial 0.
  isPreviewed = 1;
  VekTunePlayer& player = VekTunePlayer::shared();
  // play is given no link, so the tune has to be chosen before it.
  player.setNewTune(vlink());
  // The main playback resumes when the preview stops.
  player.play(this, true);
}

void VekTuneCellStandard::pauseButtonTapped() {
  // Before the pause, so the "VekTunePaused" it posts does not come back here.
  removeObservers();
  playButton->setCurrentStatus(LoaderButton::Status::normal);
  showPlayButton();
  // Set before the pause, as in playButtonTapped, so that bottomSource names the pause button by
  // the time the player has the cell.
  entityName = kPauseEntity;
  VekTunePlayer::shared().pause(this);
}

void VekTuneCellStandard::setButtonTapped() {
  // The set button shows only for a tune line, so there is always an item here.
  if (!data) return;
  const VekTuneModuleCell* item = tune();
  VekTuneSetter::singleton().setVekTune(data->originalJSON, false, item && item->vcode ? *item->vcode : std::string(),
                                        setTrackingDict());
}

Value VekTuneCellStandard::setTrackingDict() const {
  Value params = Value::object();
  Value source = Value::object();
  Value section = Value::object();
  // When the row is already gone the three parts stay empty objects; the dictionary is still
  // requested, with the default screen name.
  if (auto owner = delegate.lock()) {
    params = owner->eventParams();
    // The entity is passed explicitly because entityName holds the last play or pause tap, not the
    // set button.
    source = previewButtonSource(owner.get(), kSetEntity);
    section = owner->sectionDetails();
    if (!params.is_object()) params = Value::object();
    if (const VekTuneModuleCell* item = tune()) {
      // Written after the owner's params, so on a shared key the item's value wins.
      addVekTuneItemParams(params, *item);
      params["previewed"] = isPreviewed;
    }
  }
  // The name is taken from the source only if it is present and a string; get on any other type
  // would throw.
  const Value* screenValue = Util::get(source, "screen_name");
  const std::string screen =
      screenValue != nullptr && screenValue->is_string() ? screenValue->get<std::string>() : kDefaultScreenName;
  const Value dict{{"event_params", params}};
  auto parent = parentVC.lock();
  Value tracking = Util_n::appendBottomSourceToDict(&dict, &section, &source, parent.get(), screen);
  if (!tracking.is_object()) return Value();
  // The cast gives null when the current screen is of another class or there is none; the
  // dictionary then goes out without a top source.
  if (auto shown = std::dynamic_pointer_cast<MelvoVC_n>(Util_n::currentVC())) {
    if (shown->topSrcData.is_object()) {
      // Copied last, so a key already in the dictionary takes the value of the shown screen's top
      // source.
      for (const auto& [key, value] : shown->topSrcData.items()) tracking[key] = value;
    }
  }
  return tracking;
}

void VekTuneCellStandard::showVekTunePrompt() {
  if (!data) return;
  auto owner = delegate.lock();
  const Value section = owner ? owner->sectionDetails() : Value::object();
  // Passes on the picture as the line shows it now, which is the default art when the item has no
  // link.
  ModalUtil::showVekTunesPrompt(data->originalJSON, section, imageView ? imageView->image() : nullptr);
}

void VekTuneCellStandard::startPlayingUIWithNotification(const pf::Notification& notification) {
  // The notification is checked against this cell's own link, so the start of another line's tune
  // does not turn this one's play button into pause.
  if (!VekTunePreviewObserver::names(notification, VekTunePlayer::kVlinkKey, vlink())) return;
  playButton->setCurrentStatus(LoaderButton::Status::normal);
  showPauseButton();
}

void VekTuneCellStandard::reloadIfOldCellWithNotification(const pf::Notification& notification) {
  // Checks the old link, not the new one: this cell reacts when its tune is the one being
  // replaced, returns to play and has nothing more to follow.
  if (!VekTunePreviewObserver::names(notification, VekTunePlayer::kOldVlinkKey, vlink())) return;
  playButton->setCurrentStatus(LoaderButton::Status::normal);
  showPlayButton();
  removeObservers();
}

void VekTuneCellStandard::updatePauseUIWithNotification(const pf::Notification& notification) {
  if (!VekTunePreviewObserver::names(notification, VekTunePlayer::kVlinkKey, vlink())) return;
  // Takes the same path as a tap, so beyond the button swap it stops observing, sets the pause
  // entity and calls the player's pause.
  pauseButtonTapped();
}

Value VekTuneCellStandard::sectionDetails() const {
  auto owner = delegate.lock();
  return owner ? owner->sectionDetails() : Value::object();
}

// The temporary shared pointer lives to the end of the full expression, so the raw pointer stays
// valid for the whole call. It is null once the row is gone.
Value VekTuneCellStandard::bottomSource() const { return previewButtonSource(delegate.lock().get(), entityName); }

Value VekTuneCellStandard::eventParams() const {
  auto owner = delegate.lock();
  Value params = owner ? owner->eventParams() : Value::object();
  // The owner's params come first and the item's fields go over them; without an owner the fields
  // go into an empty object.
  if (const VekTuneModuleCell* item = tune()) addVekTuneItemParams(params, *item);
  return params;
}

// ---------------------------------------------------------------------------------------------
// MyVekTuneCell

void MyVekTuneCell::registerNib(pf::NibRegistry& registry) {
  registry.registerView(kNibName, [] {
    auto cell = pf::View::make<MyVekTuneCell>(pf::Rect{0, 0, kLineNibWidth, kLineNibHeight});
    const auto& content = cell->contentView();
    // 321 - 70 = 251, so the texts run from 57 to 241, 184 wide at the nib width.
    const pf::CGFloat buttonX = kLineNibWidth - kLinePillWidth;
    layOutVekTuneLine(*content, cell->imageView, cell->titleLabel, cell->subtitleLabel, buttonX - kLineButtonGap);
    // Unlike the standard cell's buttons, this one gets no action here; updateUIMode connects it.
    cell->customButton = LoaderButton::create({buttonX, (kLineNibHeight - kLinePillHeight) / 2, kLinePillWidth, kLinePillHeight});
    cell->customButton->setAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin);
    cell->customButton->setTitle(std::string(kRemoveCaption));
    content->addSubview(cell->customButton);
    return cell;
  });
}

void MyVekTuneCell::updateUIMode() {
  BaseModuleCell::updateUIMode();
  if (imageView) imageView->setBackgroundColor(Styles_n::subtleColor());
  if (titleLabel) titleLabel->setTextColor(Styles_n::itemTitleColor());
  if (subtitleLabel) subtitleLabel->setTextColor(Styles_n::itemMetaColor());
  if (!customButton) return;
  paintVekTunePill(*customButton);
  // Every colour set-up connects the action; the button keeps one entry for it.
  customButton->removeTarget(this, pf::kControlEventTouchUpInside);
  customButton->addTarget(std::static_pointer_cast<MyVekTuneCell>(shared()), &MyVekTuneCell::removeVektune,
                          pf::kControlEventTouchUpInside);
}

void MyVekTuneCell::setupFonts() {
  if (titleLabel) titleLabel->setFont(Font_n::size(kMyTuneTitleSize, static_cast<int>(FontWeight::Semibold)));
  if (subtitleLabel) subtitleLabel->setFont(Font_n::size(kMyTuneSubtitleSize, static_cast<int>(FontWeight::Regular)));
  if (customButton) customButton->titleLabel()->setFont(Font_n::size(kPillTitleSize, kPillTitleWeight));
}

void MyVekTuneCell::setupLayers() {
  layer().setCornerRadius(LayoutConstants::cornerRadius);
  // Only the starting radius: showImageBySubtype replaces it with the one for the tune's subtype.
  if (imageView) imageView->layer().setCornerRadius(LayoutConstants::cornerRadius);
  if (customButton) customButton->layer().setCornerRadius(kLinePillCornerRadius);
}

pf::ImagePtr MyVekTuneCell::imageForCTA() const { return imageView ? imageView->image() : nullptr; }

void MyVekTuneCell::refreshView() {
  if (!titleLabel) return;
  titleLabel->setText(data ? data->title : std::string());
  subtitleLabel->setText(data ? data->subTitle : std::string());
  showImageBySubtype();
  // Besides the colours this connects the remove action, so a refreshed cell has it even if no
  // colour set-up ran after the button was made.
  updateUIMode();
}

void MyVekTuneCell::showImageBySubtype() {
  const auto* item = dynamic_cast<const VekTuneModuleCell*>(data.get());
  // For an item of another kind the picture, its radius and its hidden flag stay as they were.
  if (item == nullptr) return;
  // Half the current width gives a circle: 45 / 2 = 22.5 at the size the factory uses.
  const pf::CGFloat round = imageView->bounds().width() / 2;
  switch (item->subtype) {
    case VekTuneType::artistTune:
      // The first four subtypes cases differ in what earlier items left behind, so each one that
      // shows a picture sets both the hidden flag and the radius.
      imageView->setHidden(false);
      imageView->layer().setCornerRadius(round);
      loadVekTuneArtwork(item->imageLink, imageView);
      break;
    case VekTuneType::nameTune:
      imageView->setHidden(false);
      imageView->layer().setCornerRadius(round);
      // A name tune's picture is made from its title instead of being loaded: "Melody" gives "M".
      // The image view's frame is passed for the size.
      imageView->setImage(StringExtension::imageWithString(firstCharacterOf(item->title), pf::Color::whiteColor(),
                                                           Styles_n::highlightColor(), imageView->frame()));
      break;
    case VekTuneType::songTune:
      imageView->setHidden(false);
      imageView->layer().setCornerRadius(LayoutConstants::cornerRadius);
      loadVekTuneArtwork(item->imageLink, imageView);
      break;
    case VekTuneType::artist:
    case VekTuneType::unknown:
      // Only the picture goes. This cell has no step like placeTexts, so the texts keep their left
      // edge at 57.
      imageView->setHidden(true);
      break;
  }
}

// The cell is the sender, so only the screen that shows it asks the host.
void MyVekTuneCell::removeVektune() {
  // Nothing in the cell changes here: the line keeps showing the tune until its next refresh.
  pf::World::current().notifications().post(kRemoveNotification, static_cast<const pf::View*>(this));
}

// ---------------------------------------------------------------------------------------------
// VekTuneArtistCell

void VekTuneArtistCell::registerNib(pf::NibRegistry& registry) {
  registry.registerView(kNibName, [] {
    auto cell = pf::View::make<VekTuneArtistCell>(
        pf::Rect{0, 0, kArtistNibSide, kArtistNibSide + LayoutConstants::titleTopMargin + kArtistTitleHeight});
    const auto& content = cell->contentView();
    cell->imageView = pf::ImageView::create({0, 0, kArtistNibSide, kArtistNibSide});
    cell->imageView->setContentMode(pf::ContentMode::ScaleAspectFill);
    cell->imageView->setClipsToBounds(true);
    // Square at any cell width: the cell is as much higher than wide as the title part.
    cell->imageView->setAutoresizingMask(pf::kAutoresizingFlexibleSize);
    content->addSubview(cell->imageView);
    cell->titleLabel = addLineLabel(
        *content, {0, kArtistNibSide + LayoutConstants::titleTopMargin, kArtistNibSide, kArtistTitleHeight});
    cell->titleLabel->setTextAlignment(pf::TextAlignment::Center);
    // The flexible top margin keeps the title at the bottom with its height of 17. In a cell 20
    // wider and 20 higher the picture grows to 120 by 120 and the title moves down by 20.
    cell->titleLabel->setAutoresizingMask(pf::kAutoresizingFlexibleWidth | pf::kAutoresizingFlexibleTopMargin);
    return cell;
  });
}

void VekTuneArtistCell::updateUIMode() {
  BaseModuleCell::updateUIMode();
  if (titleLabel) titleLabel->setTextColor(Styles_n::itemTitleColor());
}

void VekTuneArtistCell::setupFonts() {
  if (titleLabel) titleLabel->setFont(Font_n::itemTitle());
}

void VekTuneArtistCell::setupLayers() {
  // Worked out from the width at the time of the call, 50 for a picture 100 wide; after a change
  // of width the picture is round again only once this has run anew.
  if (imageView) imageView->layer().setCornerRadius(imageView->bounds().width() / 2);
}

pf::ImagePtr VekTuneArtistCell::imageForCTA() const { return imageView ? imageView->image() : nullptr; }

void VekTuneArtistCell::refreshView() {
  if (!titleLabel) return;
  titleLabel->setText(data ? data->title : std::string());
  loadVekTuneArtwork(data ? data->imageLink : std::nullopt, imageView);
  // Colours are set on refresh too, so a reused cell takes those of the current mode without
  // waiting for updateUIMode.
  setBackgroundColor(Styles_n::bgColor());
  titleLabel->setTextColor(Styles_n::itemTitleColor());
}

// ---------------------------------------------------------------------------------------------
// CarouselVekTuneCell

void CarouselVekTuneCell::registerNib(pf::NibRegistry& registry) {
  registry.registerView(kNibName, [] {
    auto cell = pf::View::make<CarouselVekTuneCell>(pf::Rect{0, 0, kCarouselNibSide, kCarouselNibSide});
    // The corner radius is on the cell's layer; without clipping, the picture would cover the
    // rounded corners.
    cell->setClipsToBounds(true);
    cell->imageView = pf::ImageView::create(cell->contentView()->bounds());
    cell->imageView->setContentMode(pf::ContentMode::ScaleAspectFill);
    cell->imageView->setAutoresizingMask(pf::kAutoresizingFlexibleSize);
    cell->contentView()->addSubview(cell->imageView);
    return cell;
  });
}

void CarouselVekTuneCell::setupLayers() { layer().setCornerRadius(kCornerRadius); }

void CarouselVekTuneCell::refreshView() {
  // Needs no null test here, as loadVekTuneArtwork returns at once for a missing view.
  loadVekTuneArtwork(data ? data->imageLink : std::nullopt, imageView);
  setBackgroundColor(Styles_n::bgColor());
}

// ---------------------------------------------------------------------------------------------

void registerVekTuneCellNibs(pf::NibRegistry& registry) {
  // A new cell class needs its own line here, or this call leaves its nib name without a factory
  // in the registry.
  VekTuneCellStandard::registerNib(registry);
  MyVekTuneCell::registerNib(registry);
  VekTuneArtistCell::registerNib(registry);
  CarouselVekTuneCell::registerNib(registry);
}

}  // namespace melvo

/*
 * Builds the tune row in code, paints it for the current mode and selection, and runs its preview
 * through the shared player. The table's owner fills in delegate, isMarked and vekTune and then
 * calls refreshView, which derives the visible state from them. A tap on play starts observing and
 * hands the row to the player; the notifications that follow swap the two buttons when they name
 * this row's link. The player can ask the row for event data, which it combines from its tune and
 * its weakly held owner.
 */
#include "callertunes/vek_tune_available_cell.h"

#include "foundation/colors.h"
#include "shell/framework_images.h"
#include "foundation/value_guards.h"
#include "foundation_ui/fonts.h"
#include "platform/runtime/world.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/layer.h"
#include "platform/ui/nib_registry.h"

namespace melvo {

namespace {
namespace pf = platform;

// With a row height of 58 this leaves a container 50 high, and a gap of 8 between the containers
// of two neighbouring rows.
constexpr pf::CGFloat kContainerInset = 4;
constexpr pf::CGFloat kTickSide = 22;
constexpr pf::CGFloat kButtonSide = 34;
constexpr pf::CGFloat kSideMargin = 14;
constexpr pf::CGFloat kContainerCorner = 8;
constexpr pf::CGFloat kContainerBorder = 1.5f;
constexpr pf::CGFloat kTickBorder = 1;

}  // namespace

// There is no default case, so a compiler that checks enum switches can point out a newly added
// kind; a value outside the cases ends at the empty text below.
const char* vekTuneSubtypeName(VekTuneType type) {
  switch (type) {
    case VekTuneType::artist:
      return "ARTIST";
    case VekTuneType::artistTune:
      return "ARTISTTUNE";
    case VekTuneType::nameTune:
      return "NAMETUNE";
    case VekTuneType::songTune:
      return "SONGTUNE";
    case VekTuneType::unknown:
      break;
  }
  return "";
}

Value vekTuneEventParams(const VekTune& tune) {
  // "type" is passed on as the tune carries it, while "subtype" is turned from the enum into its
  // text.
  return Value{{"vcode", tune.vcode}, {"vektune_id", tune.id}, {"type", tune.type}, {"subtype", vekTuneSubtypeName(tune.subtype)}};
}

VekTuneAvailableTVCell::VekTuneAvailableTVCell() : BaseTableViewCell(pf::TableViewCellStyle::Default, kNibName) {}

VekTuneAvailableTVCell::~VekTuneAvailableTVCell() { removeObservers(); }

void VekTuneAvailableTVCell::registerNib(pf::NibRegistry& registry) {
  // The closure runs for each new cell, so every row gets its own views and targets. The outlets
  // are all set before the cell is returned, which is what the null checks in the setup methods
  // rely on.
  registry.registerView(kNibName, [] {
    auto cell = std::make_shared<VekTuneAvailableTVCell>();
    cell->setFrame({0, 0, kNibWidth, kNibHeight});
    // The tick and the container's border show which row is chosen; the table's grey selection
    // would show as bands above and below the container.
    cell->selectionStyle = pf::TableViewCellSelectionStyle::None;
    const auto& content = cell->contentView();
    content->setFrame(cell->bounds());
    cell->containerView = pf::View::create({0, kContainerInset, kNibWidth, kNibHeight - 2 * kContainerInset});
    cell->containerView->setAutoresizingMask(pf::kAutoresizingFlexibleWidth);
    content->addSubview(cell->containerView);
    // From here positions are relative to the container, 50 high: the tick sits at y = 14 and the
    // buttons at y = 8.
    const pf::CGFloat inner = cell->containerView->bounds().height();
    cell->tickImageView = pf::ImageView::create({kSideMargin, (inner - kTickSide) / 2, kTickSide, kTickSide});
    cell->containerView->addSubview(cell->tickImageView);
    const pf::CGFloat labelX = kSideMargin * 2 + kTickSide;
    const pf::CGFloat buttonX = kNibWidth - kSideMargin - kButtonSide;
    cell->entityNameLabel = pf::Label::create();
    // The label starts at 14 * 2 + 22 = 50 and the buttons at 343 - 14 - 34 = 295, which leaves
    // the label 295 - 50 - 14 = 231 wide. In a wider table the label takes the extra width and the
    // buttons keep to the right edge.
    cell->entityNameLabel->setFrame({labelX, 0, buttonX - labelX - kSideMargin, inner});
    cell->entityNameLabel->setAutoresizingMask(pf::kAutoresizingFlexibleWidth);
    cell->entityNameLabel->setFont(Font_n::itemTitle());
    cell->entityNameLabel->setNumberOfLines(1);
    cell->entityNameLabel->setLineBreakMode(pf::LineBreakMode::ByTruncatingTail);
    cell->containerView->addSubview(cell->entityNameLabel);
    const pf::Rect buttonFrame{buttonX, (inner - kButtonSide) / 2, kButtonSide, kButtonSide};
    cell->playButton = LoaderButton::create(buttonFrame);
    cell->playButton->setAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin);
    cell->pauseButton = pf::Button::create(buttonFrame);
    cell->pauseButton->setAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin);
    // Both buttons share one frame, so their hidden flags decide which one is seen and takes the
    // tap.
    cell->containerView->addSubview(cell->pauseButton);
    cell->containerView->addSubview(cell->playButton);
    cell->playButton->addTarget(cell, &VekTuneAvailableTVCell::playTapped, pf::kControlEventTouchUpInside);
    cell->pauseButton->addTarget(cell, &VekTuneAvailableTVCell::pauseTapped, pf::kControlEventTouchUpInside);
    return cell;
  });
}

void VekTuneAvailableTVCell::awakeFromNib() {
  BaseTableViewCell::awakeFromNib();
  setupColors();
  setupLayers();
  setupText();
  setupImages();
}

void VekTuneAvailableTVCell::updateUIMode() {
  BaseTableViewCell::updateUIMode();
  setupColors();
}

void VekTuneAvailableTVCell::setupColors() {
  // The mode can change before the factory has made the views. One check covers all the outlets,
  // since they are created together.
  if (!containerView) return;
  // The row gives no background of its own: round its card the sheet's table shows (the kit's
  // cell would paint its own white or black there, black bands in the dark sheet).
  setBackgroundColor(pf::Color::clearColor());
  contentView()->setBackgroundColor(pf::Color::clearColor());
  containerView->setBackgroundColor(Styles_n::menuBGColor());
  // The list needs a single element type, so the loader button is cast to its base class.
  for (pf::Button* button : {static_cast<pf::Button*>(playButton.get()), pauseButton.get()}) {
    button->setTintColor(pf::Color::whiteColor());
    button->setBackgroundColor(Styles_n::highlightColor());
  }
  entityNameLabel->setTextColor(Styles_n::itemTitleColor());
  tickImageView->setTintColor(pf::Color::whiteColor());
  tickImageView->layer().setBorderColor(Styles_n::highlightColor());
  // The fill follows isMarked here as well, so a change of mode keeps the tick of the chosen row.
  tickImageView->setBackgroundColor(isMarked ? Styles_n::highlightColor() : Styles_n::menuBGColor());
}

void VekTuneAvailableTVCell::setupLayers() {
  if (!containerView) return;
  containerView->layer().setCornerRadius(kContainerCorner);
  containerView->layer().setBorderWidth(kContainerBorder);
  tickImageView->layer().setBorderWidth(kTickBorder);
  // Half the width as radius turns a square view into a circle: 11 for the tick, 17 for the
  // buttons. A new size needs a new radius.
  tickImageView->layer().setCornerRadius(tickImageView->bounds().width() / 2);
  playButton->layer().setCornerRadius(playButton->bounds().width() / 2);
  pauseButton->layer().setCornerRadius(pauseButton->bounds().width() / 2);
  showIdleButtons();
}

void VekTuneAvailableTVCell::setupText() {
  if (entityNameLabel) entityNameLabel->setText(vekTune ? vekTune->title : std::string(kNoTuneTitle));
}

void VekTuneAvailableTVCell::setupImages() {
  if (!playButton) return;
  playButton->setImage(shell_images::templateImage(kPlayImage), pf::kControlStateNormal);
  pauseButton->setImage(shell_images::templateImage(kPauseImage), pf::kControlStateNormal);
}

void VekTuneAvailableTVCell::showIdleButtons() {
  pauseButton->setHidden(true);
  playButton->setHidden(false);
}

// Call this after isMarked and vekTune are set, because it reads both. It also returns a reused
// row to the idle look, so a spinner or pause button from its former tune does not stay.
void VekTuneAvailableTVCell::refreshView() {
  if (!containerView) return;
  // Only the selected row previews.
  playButton->setUserInteractionEnabled(isMarked);
  pauseButton->setUserInteractionEnabled(isMarked);
  playButton->setCurrentStatus(LoaderButton::Status::normal);
  containerView->layer().setBorderColor(isMarked ? Styles_n::highlightColor() : pf::Color::clearColor());
  tickImageView->setBackgroundColor(isMarked ? Styles_n::highlightColor() : Styles_n::menuBGColor());
  showIdleButtons();
  setupText();
}

void VekTuneAvailableTVCell::addObservers() {
  // The row must already be owned by a shared pointer, so this cannot be called from the
  // constructor.
  observer_.observe(std::static_pointer_cast<VekTuneAvailableTVCell>(shared()));
}

void VekTuneAvailableTVCell::removeObservers() { observer_.stop(); }

// Observing starts before the player does, so an early notification is not missed. entityName is
// set before the row is handed over because bottomSource reads it. The pause button appears only
// when the player reports this link as ready; until then the spinner shows.
void VekTuneAvailableTVCell::playTapped() {
  playButton->setCurrentStatus(LoaderButton::Status::loading);
  entityName = kPlayEntity;
  isPreviewed = 1;
  addObservers();
  VekTunePlayer& player = VekTunePlayer::shared();
  player.setNewTune(link());
  player.play(this, false);
}

void VekTuneAvailableTVCell::pauseTapped() {
  // Observing stops before the player is told to pause; otherwise the notification of that pause
  // could lead back into this method through updatePauseUIWithNotification.
  removeObservers();
  playButton->setCurrentStatus(LoaderButton::Status::normal);
  showIdleButtons();
  entityName = kPauseEntity;
  VekTunePlayer::shared().pause(this);
}

// Rows are matched by link rather than by position, so a notification about another tune leaves
// this row alone. The key chooses whether the current or the replaced link is compared.
bool VekTuneAvailableTVCell::isMine(const pf::Notification& notification, const char* key) const {
  return VekTunePreviewObserver::names(notification, key, link());
}

void VekTuneAvailableTVCell::startPlayingUIWithNotification(const pf::Notification& notification) {
  if (!isMine(notification, VekTunePlayer::kVlinkKey)) return;
  playButton->setCurrentStatus(LoaderButton::Status::normal);
  playButton->setHidden(true);
  pauseButton->setHidden(false);
}

// Another link has taken over the shared player. Only this row's look is reset: calling pause here
// would act on the player that now serves the other tune.
void VekTuneAvailableTVCell::reloadIfOldCellWithNotification(const pf::Notification& notification) {
  if (!isMine(notification, VekTunePlayer::kOldVlinkKey)) return;
  playButton->setCurrentStatus(LoaderButton::Status::normal);
  showIdleButtons();
  removeObservers();
}

void VekTuneAvailableTVCell::updatePauseUIWithNotification(const pf::Notification& notification) {
  if (!isMine(notification, VekTunePlayer::kVlinkKey)) return;
  pauseTapped();
}

Value VekTuneAvailableTVCell::sectionDetails() const {
  auto owner = delegate.lock();
  return owner ? owner->sectionDetails() : Value::object();
}

// The locked pointer lives until the end of this full expression, so the owner cannot go away
// during the call. A vanished owner is passed as null.
Value VekTuneAvailableTVCell::bottomSource() const { return previewButtonSource(delegate.lock().get(), entityName); }

Value VekTuneAvailableTVCell::eventParams() const {
  auto owner = delegate.lock();
  Value params = owner ? owner->eventParams() : Value::object();
  // Merging needs an object, so anything else the owner returns is replaced by an empty one. The
  // tune's own keys are merged last and win over equal keys from the owner.
  if (!params.is_object()) params = Value::object();
  if (vekTune) params.update(vekTuneEventParams(*vekTune));
  return params;
}

}  // namespace melvo

/*
 * Builds the card, measures it and moves it on and off the screen, leaving the part below the
 * header to the derived sheet through buildBody, layoutBody and layoutBelow. loadView creates the
 * views; viewDidLoad fills them from vekTuneSetModal and attaches the gestures. Layout takes two
 * steps that share state: viewWillLayoutSubviews measures the header, a derived sheet can then set
 * scrollViewHeight from it, and viewDidLayoutSubviews places the card with both. The lower button
 * runs moreVekTune, which records the tap, closes the sheet and may open the song's page
 * afterwards.
 */
#include "callertunes/vek_tune_sheet.h"

#include "analytics/tracking_dict.h"
#include "content/media_util.h"
#include "dialogs/modal_presenter.h"
#include "feed_layout/layout.h"
#include "foundation/colors.h"
#include "foundation/value_guards.h"
#include "foundation_ui/fonts.h"
#include "foundation_ui/view_extensions.h"
#include "shell/framework_images.h"
#include "platform/storage/user_defaults.h"
#include "platform/ui/layer.h"
#include "platform/ui/pan_gesture_recognizer.h"
#include "platform/ui/tap_gesture_recognizer.h"
#include "service/settings.h"
#include "shell/page_factory.h"

namespace melvo {

namespace {
namespace pf = platform;

constexpr pf::CGFloat kCardMargin = 12;
constexpr pf::CGFloat kTextMargin = 16;
constexpr pf::CGFloat kHeaderImageHeight = 140;
// Less than kHeaderImageHeight, so the title starts 140 - 96 = 44 points above the picture's lower
// edge, over the part that fades out.
constexpr pf::CGFloat kTitleTop = 96;
constexpr pf::CGFloat kLineGap = 4;
constexpr pf::CGFloat kBlockGap = 14;
constexpr pf::CGFloat kCancelTop = 20;
constexpr pf::CGFloat kButtonHeight = 48;
// layoutCard shortens the visible scroll area to keep this much of the view free above the card.
constexpr pf::CGFloat kTopClearance = 60;
constexpr pf::CGFloat kDisclosureSide = 16;
constexpr float kDarkShadow = 0.26f;
constexpr float kLightShadow = 0.13f;
constexpr int kSongMediaType = 10;
constexpr int kSongVariantMediaType = 13;

std::shared_ptr<pf::Label> makeLabel(const pf::FontPtr& font, int lines) {
  auto label = pf::Label::create();
  label->setFont(font);
  label->setNumberOfLines(lines);
  return label;
}

// The label's height for its text at the width.
pf::CGFloat fitLabel(pf::Label& label, pf::CGFloat x, pf::CGFloat y, pf::CGFloat width) {
  // An empty text takes no height, though layoutHeader still adds the gap after it. The height of
  // 10000 leaves the wrapping to the width and the label's line count.
  const pf::CGFloat height = label.text().empty() ? 0 : label.sizeThatFits({width, 10000}).height;
  label.setFrame({x, y, width, height});
  return height;
}
}  // namespace

// Copies the section, so the caller's pointer is not needed after construction; a null one becomes
// an empty optional, which isVekTuneModule answers with false. The parent is held weakly, so the
// sheet does not keep that screen alive.
VekTuneSheet::VekTuneSheet(const Value& media, const Value* section, pf::ImagePtr preloadedImage, ModalViewType type,
                           const pf::ViewControllerPtr& parent)
    : transition(SlideTranslation::create(BackgroundStyle::blur)),
      interactiveTransition(std::make_shared<InteractiveTranslation>()),
      vekTuneSetModal(media, std::move(preloadedImage), type),
      parentVC(parent),
      sectionData(section != nullptr ? std::optional<Value>(*section) : std::nullopt),
      settings(Settings::singleton()) {
  modalPresentationStyle = pf::ModalPresentationStyle::Custom;
  modalTransitionStyle = pf::ModalTransitionStyle::CoverVertical;
}

// Gives targets and delegates a shared pointer of the sheet's own type. The object must already be
// owned by a shared pointer, so this is for loadView and later, not for the constructor.
std::shared_ptr<VekTuneSheet> VekTuneSheet::selfSheet() {
  return std::dynamic_pointer_cast<VekTuneSheet>(shared());
}

void VekTuneSheet::loadView() {
  MelvoVC_n::loadView();
  // The interface file: the card with its scroll view and header, the close button under it.
  contentWrap = pf::View::create();
  view()->addSubview(contentWrap);
  scrollView = pf::ScrollView::create();
  scrollView->showsVerticalScrollIndicator = false;
  contentWrap->addSubview(scrollView);
  headerView = pf::View::create();
  scrollView->addSubview(headerView);
  headerImageView = pf::ImageView::create();
  headerImageView->setContentMode(pf::ContentMode::ScaleAspectFill);
  headerImageView->setClipsToBounds(true);
  headerView->addSubview(headerImageView);
  entityNameLabel = makeLabel(Font_n::headerTitle(), 2);
  entityDetailLabel = makeLabel(Font_n::itemMeta(), 1);
  defaultTextLabel = makeLabel(Font_n::itemTitle(), 0);
  defaultMessageLabel = makeLabel(Font_n::itemMeta(), 0);
  for (const auto& label : {entityNameLabel, entityDetailLabel, defaultTextLabel, defaultMessageLabel}) {
    headerView->addSubview(label);
  }
  // The separator and the lower button get no parent here: buildBody decides whether they scroll
  // with the header or sit below the scroll view.
  seperator = pf::View::create();
  moreVekTuneButton = pf::Button::create();
  modalDisclosure = pf::ImageView::create();
  modalDisclosure->setImage(shell_images::templateImage(kDisclosureImage));
  moreVekTuneButton->addSubview(modalDisclosure);
  cancelButton = pf::Button::create();
  cancelButton->setTitle(std::string(kCancelTitle));
  view()->addSubview(cancelButton);
  // Has to follow the creation of the shared views, because the derived sheet attaches and wires
  // them in its override.
  buildBody();
  auto self = selfSheet();
  moreVekTuneButton->addTarget(self, &VekTuneSheet::moreVekTune, pf::kControlEventTouchUpInside);
}

void VekTuneSheet::viewDidLoad() {
  MelvoVC_n::viewDidLoad();
  auto self = selfSheet();
  interactiveTransition->viewController = self;
  panRecognizer = std::make_shared<pf::PanGestureRecognizer>();
  panRecognizer->addTarget(interactiveTransition, &InteractiveTranslation::handleWithPanGesture);
  pf::addGestureRecognizer(view(), panRecognizer);
  updateUIMode();
  // The distance from the view's bottom to the card's. Of these 100 points the gap and the close
  // button take 20 + 48 = 68, which leaves 32 under the button.
  bottomConstraint.constant = kBottomSpace;
  for (pf::View* corner : {contentWrap.get(), static_cast<pf::View*>(cancelButton.get()),
                           static_cast<pf::View*>(headerImageView.get())}) {
    corner->layer().setCornerRadius(kCornerRadius);
  }
  tapRecognizer = std::make_shared<pf::TapGestureRecognizer>();
  // The sheet owns the recognizer and the recognizer holds this closure, so a strong pointer in it
  // would form a cycle and keep the sheet alive.
  std::weak_ptr<VekTuneSheet> weak = self;
  tapRecognizer->addTarget([weak](pf::GestureRecognizer&) {
    if (auto sheet = weak.lock()) sheet->dismissVC();
  });
  // Sends the tap's touches through shouldReceiveTouch; without the delegate a tap on the card
  // would close the sheet too.
  tapRecognizer->setDelegate(std::static_pointer_cast<pf::GestureRecognizerDelegate>(self));
  pf::addGestureRecognizer(view(), tapRecognizer);
  entityNameLabel->setText(vekTuneSetModal.title);
  entityDetailLabel->setText(vekTuneSetModal.subTitle);
  defaultTextLabel->setText(vekTuneSetModal.defaultText);
  defaultMessageLabel->setText(vekTuneSetModal.defaultMessage);
  moreVekTuneButton->setTitle(std::string(isVekTuneModule() ? kSongDetailsTitle : kMoreVekTunesTitle));
  // Without a preloaded picture the image view stays empty here, and a derived sheet can load one
  // after this method returns.
  if (vekTuneSetModal.image) headerImageView->setImage(vekTuneSetModal.image);
}

void VekTuneSheet::viewWillAppear(bool animated) {
  MelvoVC_n::viewWillAppear(animated);
  handleEvent(Event::view);
}

void VekTuneSheet::viewDidDisappear(bool animated) {
  MelvoVC_n::viewDidDisappear(animated);
  ModalPresenter::presentNext();
}

// Works from the button's bounds, so the button's frame must be set first. In a button of 351 by
// 44 the icon lands at x = 351 - 16 - 16 = 319 and y = (44 - 16) / 2 = 14.
void VekTuneSheet::placeDisclosure() {
  const pf::Rect frame = moreVekTuneButton->bounds();
  modalDisclosure->setFrame({frame.width() - kTextMargin - kDisclosureSide, (frame.height() - kDisclosureSide) / 2,
                             kDisclosureSide, kDisclosureSide});
}

float VekTuneSheet::shadowOpacity() const { return settings.isDarkMode() ? kDarkShadow : kLightShadow; }

void VekTuneSheet::updateUIMode() {
  MelvoVC_n::updateUIMode();
  // Covers a call before loadView has run: the outlets are created together there, so this one
  // check stands for them all.
  if (!contentWrap) return;
  view()->setBackgroundColor(pf::Color::clearColor());
  contentWrap->setBackgroundColor(Styles_n::bgColor());
  contentWrap->layer().setShadowOpacity(shadowOpacity());
  contentWrap->layer().setBorderColor(Styles_n::surfaceEdgeColor());
  contentWrap->layer().setBorderWidth(1);
  for (const auto& label : {entityNameLabel, entityDetailLabel, defaultTextLabel}) {
    label->setTextColor(Styles_n::itemTitleColor());
  }
  defaultMessageLabel->setTextColor(Styles_n::itemMetaColor());
  seperator->setBackgroundColor(Styles_n::itemMetaColor());
  moreVekTuneButton->setTitleColor(Styles_n::highlightColor());
  moreVekTuneButton->setBackgroundColor(Styles_n::bgColor());
  modalDisclosure->setTintColor(Styles_n::highlightColor());
}

pf::CGFloat VekTuneSheet::cardWidth() { return view()->bounds().width() - 2 * kCardMargin; }

void VekTuneSheet::viewWillLayoutSubviews() {
  MelvoVC_n::viewWillLayoutSubviews();
  // The returned height is dropped because layoutCard and the derived sheets read it back from
  // headerView's frame.
  if (contentWrap) layoutHeader(cardWidth());
}

void VekTuneSheet::viewDidLayoutSubviews() {
  MelvoVC_n::viewDidLayoutSubviews();
  if (!contentWrap) return;
  // The frames come first, so that the shadow and gradient helpers meet the sizes of this pass.
  layoutCard();
  Layout::addSoftShadowTo(contentWrap.get());
  Layout::addSoftShadowTo(cancelButton.get());
  // The gradient ends in the same colour as the card's background, so the picture runs into the
  // card without a visible edge.
  const pf::Color background = Styles_n::bgColor();
  ViewExtension::addGradiant(*headerImageView, {background.withAlpha(0), background}, ViewExtension::Point::center(),
                             ViewExtension::Point::bottom(), 0, false);
}

// Stacks the labels from kTitleTop, each placed at the y reached so far. With label heights 24,
// 16, 20 and 16, y goes from 96 to 124, 154, 178 and 208, which becomes the header's height.
pf::CGFloat VekTuneSheet::layoutHeader(pf::CGFloat width) {
  headerImageView->setFrame({0, 0, width, kHeaderImageHeight});
  const pf::CGFloat textWidth = width - 2 * kTextMargin;
  pf::CGFloat y = kTitleTop;
  y += fitLabel(*entityNameLabel, kTextMargin, y, textWidth) + kLineGap;
  y += fitLabel(*entityDetailLabel, kTextMargin, y, textWidth) + kBlockGap;
  y += fitLabel(*defaultTextLabel, kTextMargin, y, textWidth) + kLineGap;
  y += fitLabel(*defaultMessageLabel, kTextMargin, y, textWidth) + kBlockGap;
  headerView->setFrame({0, 0, width, y});
  return y;
}

// Places the card upwards from its fixed bottom edge. In a view 667 high the bottom is at 567;
// with nothing below the scroll view there is room for 567 - 60 = 507. A wanted height of 285 fits
// and puts the card's top at 282, while 600 is cut to 507 and the rest scrolls.
void VekTuneSheet::layoutCard() {
  const pf::Rect bounds = view()->bounds();
  const pf::CGFloat width = cardWidth();
  const pf::CGFloat header = headerView->frame().height();
  const auto [contentHeight, below] = layoutBody(header, width);
  scrollView->setContentSize({width, contentHeight});
  const pf::CGFloat cardBottom = bounds.height() - bottomConstraint.constant;
  // In a very low view the subtraction goes below zero, and the scroll view would get a negative
  // height.
  const pf::CGFloat room = std::max<pf::CGFloat>(0, cardBottom - kTopClearance - below);
  const pf::CGFloat visible = std::min(scrollViewHeight.constant, room);
  scrollView->setFrame({0, 0, width, visible});
  contentWrap->setFrame({kCardMargin, cardBottom - visible - below, width, visible + below});
  layoutBelow(visible, width);
  cancelButton->setFrame({kCardMargin, cardBottom + kCancelTop, width, kButtonHeight});
}

std::shared_ptr<pf::AnimatedTransitioning> VekTuneSheet::animationControllerForPresented(
    const pf::ViewControllerPtr&, const pf::ViewControllerPtr&, const pf::ViewControllerPtr&) {
  // One transition object serves both directions, so its type must be set before it is handed out.
  transition->type = TransitionType::present;
  return transition;
}

std::shared_ptr<pf::AnimatedTransitioning> VekTuneSheet::animationControllerForDismissed(const pf::ViewControllerPtr&) {
  transition->type = TransitionType::dismiss;
  return transition;
}

std::shared_ptr<pf::InteractiveTransitioning> VekTuneSheet::interactionControllerForDismissal(
    const std::shared_ptr<pf::AnimatedTransitioning>&) {
  // A null answer makes the dismissal play as a plain animation. The interactive object is given
  // out just while a pan drives it, since otherwise no gesture would move the transition on.
  if (interactiveTransition->transitionInProgress) return interactiveTransition;
  return nullptr;
}

bool VekTuneSheet::shouldReceiveTouch(pf::GestureRecognizer& recognizer, const pf::Touch& touch) {
  // Other recognizers pass unfiltered. For the tap, a touch on the card or a button reports that
  // subview as its view, so it differs from the recognizer's own view and is refused.
  if (&recognizer != tapRecognizer.get()) return true;
  const pf::ViewPtr touched = touch.view();
  return touched != nullptr && touched == recognizer.view();
}

void VekTuneSheet::dismissVC(std::function<void()> closed) { dismiss(true, std::move(closed)); }

// Picks the lower button's title in viewDidLoad and its action in moreVekTune, so the two agree. A
// missing section or flag gives false, and so does a flag sent as the number 1 or the text "true".
bool VekTuneSheet::isVekTuneModule() const {
  const int type = MediaUtil_n::mediaType(vekTuneSetModal.originalJSON);
  if (type != kSongMediaType && type != kSongVariantMediaType) return false;
  if (!sectionData) return false;
  const Value* flag = Util::get(*sectionData, kVekTuneModuleKey);
  return flag != nullptr && flag->is_boolean() && flag->get<bool>();
}

void VekTuneSheet::moreVekTune() {
  if (!isVekTuneModule()) {
    handleEvent(Event::moreVekTunes);
    dismissVC();
    return;
  }
  handleEvent(Event::songDetails);
  const int type = MediaUtil_n::mediaType(vekTuneSetModal.originalJSON);
  const Value song = vekTuneSetModal.originalJSON;
  // Taken from the image view, not from vekTuneSetModal, so a picture loaded after opening goes
  // along to the page as well.
  const pf::ImagePtr image = headerImageView->image();
  // Locked before closing: the closure then owns the parent, the song and the picture and does not
  // touch the sheet, which may be gone when it runs. If the parent is already gone, null is passed
  // on.
  const pf::ViewControllerPtr parent = parentVC.lock();
  // The page opens once the sheet has gone.
  dismissVC([type, song, parent, image] { MediaUtil_n::loadViewType(type, song, nullptr, parent, image); });
}

// The view event goes out with an empty entity; the two button events name the button tapped.
void VekTuneSheet::handleEvent(Event event) {
  Value entity = Value::object();
  if (event == Event::moreVekTunes) entity = Value{{"entity_type", "button"}, {"entity_id", kMoreVekTunesEntity}};
  if (event == Event::songDetails) entity = Value{{"entity_type", "button"}, {"entity_id", kSongDetailsEntity}};
  const Value empty = Value::object();
  const Value tracking = Util_n::appendBottomSourceToDict(&empty, nullptr, &entity, this, getScreenName());
  Util_n::trackPageView(event == Event::view ? kViewEvent : kClickEvent, tracking);
}

bool VekTuneSheet::takeHint(const char* countKey) {
  auto& defaults = pf::UserDefaults::standard();
  const std::int64_t count = defaults.integer(countKey);
  // Counts 0 to 3 answer true and are stored as 1 to 4; the fifth call reads 4 and answers false
  // without writing. The limit holds for each key separately.
  if (count >= kHintLimit) return false;
  defaults.set(countKey, count + 1);
  return true;
}

}  // namespace melvo

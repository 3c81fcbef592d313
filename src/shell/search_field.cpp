/*
 * Builds a search bar inside a wrapper view and puts the pair in a title view, a table header or a
 * screen's view, or leaves it for the caller to place. Ownership needs care: the wrapper holds the
 * bar as a subview, while the bar points back weakly, apart from one strong reference that lasts
 * until the wrapper has a holder. Each placement records the wrapper first, then runs the common
 * setup. Colours and the drawn background come from a single styling pass, which the mode switch
 * and the underline style run again.
 */
#include "shell/search_field.h"

#include "foundation/colors.h"
#include "foundation_ui/fonts.h"
#include "foundation_ui/text_styles.h"
#include "platform/graphics/drawing_context.h"
#include "platform/graphics/path.h"
#include "platform/runtime/world.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/screen.h"
#include "platform/ui/table_view.h"
#include "shell/base_view_controller.h"

namespace melvo {

namespace {

constexpr platform::CGFloat kSearchBevelHeight = 0.5f;
constexpr platform::CGFloat kUnderlineHeight = 1;
constexpr platform::CGFloat kUnderlineLift = 10;
constexpr platform::CGFloat kSearchIconShift = 2;
constexpr platform::CGFloat kSearchTextShiftX = 5;
constexpr platform::CGFloat kSearchTextShiftY = -0.5f;

// The field's rounded background, as wide as the bar and as high as the field.
platform::ImagePtr fieldBackground(platform::CGFloat width, const platform::Color& fill) {
  // A bar that has no width yet still gets an image one point wide, so the drawing context is not
  // asked for an empty size.
  const platform::Size size(width > 0 ? width : 1, SearchField::kBarHeight);
  platform::DrawingContext context(size, false, static_cast<float>(platform::Screen::main().scale()));
  if (!context.isValid()) return nullptr;
  const auto rounded = platform::Path::roundedRect({0, 0, size.width, size.height}, SearchField::kFieldCornerRadius);
  context.clip(rounded);
  context.fillPath(rounded, fill);
  return context.image();
}

}  // namespace

// The wrapper: tells its bar when a superview has taken it over.
class SearchFieldWrap : public platform::View {
 public:
  using View::View;
  std::weak_ptr<SearchField> field;
  void didMoveToSuperview() override {
    // This hook also runs on removal, when there is no superview. Only a real superview may
    // release the bar's strong reference, since from then on that superview keeps the wrapper
    // alive.
    if (superviewPtr() == nullptr) return;
    if (auto bar = field.lock()) bar->unplacedWrap_.reset();
  }
};

SearchField::SearchField(const platform::Rect& frame) : SearchBar(frame) {}

std::shared_ptr<SearchField> SearchField::initInNavBar(const std::shared_ptr<MelvoVC_n>& screen) {
  if (!screen) return nullptr;
  // Without a navigation bar the main screen's width stands in; the flexible mask lets the wrapper
  // follow its real container later.
  const platform::CGFloat width =
      screen->navBar ? screen->navBar->bounds().width() : platform::Screen::main().bounds().width();
  auto wrap = std::make_shared<SearchFieldWrap>(platform::Rect(0, 0, width, kBarHeight));
  wrap->setAutoresizingMask(platform::kAutoresizingFlexibleSize);
  auto field = View::make<SearchField>(platform::Rect(kNavBarInset, 0, width - 2 * kNavBarInset, kBarHeight));
  field->isInNavBar_ = true;
  field->parent_ = screen;
  // Both references must be set before initUI, which locks the weak one and adds the bar to the
  // wrapper without testing for null.
  field->searchWrap_ = wrap;
  field->unplacedWrap_ = wrap;
  wrap->field = field;
  field->initUI();
  // The navigation item holds the wrapper from here on (it has no superview until a bar shows
  // it).
  screen->navigationItem().setTitleView(wrap);
  // Released by hand, because setting a title view does not yet give the wrapper a superview and
  // didMoveToSuperview may come much later. Until this line the bar and its wrapper hold each
  // other.
  field->unplacedWrap_.reset();
  return field;
}

std::shared_ptr<SearchField> SearchField::initInMainTable(const std::shared_ptr<MelvoVC_n>& screen) {
  return initInVCInMainTable(screen, true);
}

std::shared_ptr<SearchField> SearchField::initInVC(const std::shared_ptr<MelvoVC_n>& screen) {
  return initInVCInMainTable(screen, false, true);
}

std::shared_ptr<SearchField> SearchField::initForVC(const std::shared_ptr<MelvoVC_n>& screen) {
  return initInVCInMainTable(screen, false, false);
}

std::shared_ptr<SearchField> SearchField::initInVCInMainTable(const std::shared_ptr<MelvoVC_n>& screen, bool inTable,
                                                              bool inMainView) {
  if (!screen) return nullptr;
  // The host supplies the width even for the free placement, so a screen without the needed table
  // or view gets no bar.
  platform::ViewPtr host = inTable ? platform::ViewPtr(screen->mainTable) : screen->view();
  if (!host) return nullptr;
  const auto width = host->bounds().width();
  auto wrap = std::make_shared<SearchFieldWrap>(platform::Rect(0, kWrapperY, width, kWrapperHeight));
  wrap->setAutoresizingMask(platform::kAutoresizingFlexibleWidth);
  wrap->setBackgroundColor(Styles_n::bgColor());
  wrap->setTag(1);
  // Centres the bar in its wrapper: (46 - 36) / 2 leaves 5 above and below.
  const platform::CGFloat barY = (kWrapperHeight - kBarHeight) / 2;
  auto field = View::make<SearchField>(platform::Rect(kCellMargin, barY, width - 2 * kCellMargin, kBarHeight));
  field->isInTable_ = inTable;
  // The table placement wins when both flags are passed, so a bar in a table header gets no bevel
  // and bringToFront ignores it.
  field->isInMainView_ = !inTable && inMainView;
  field->parent_ = screen;
  field->cellMargin_ = kCellMargin;
  field->searchWrap_ = wrap;
  field->unplacedWrap_ = wrap;
  wrap->field = field;
  // Made before initUI because that is where the bevel joins the wrapper. It sits on the bottom
  // edge, at y 45.5 of 46.
  if (field->isInMainView_) {
    field->bevel_ = platform::View::create({0, kWrapperHeight - kSearchBevelHeight, width, kSearchBevelHeight});
    field->bevel_->setAutoresizingMask(platform::kAutoresizingFlexibleWidth);
    field->bevel_->setBackgroundColor(Styles_n::bevelColor());
    field->bevel_->setUserInteractionEnabled(false);
  }
  field->initUI();
  // With neither flag the wrapper stays unattached, and the bar's strong reference keeps it alive
  // until the caller adds it to a view.
  if (inTable) {
    screen->mainTable->setTableHeaderView(wrap);
  } else if (field->isInMainView_) {
    screen->view()->addSubview(wrap);
  }
  return field;
}

void SearchField::initUI() {
  setAutoresizingMask(platform::kAutoresizingFlexibleSize);
  isTranslucent = false;
  placeholder = kPlaceholder;
  setMaximumLength(kMaximumQueryLength);
  searchTextPositionAdjustment = {kSearchTextShiftX, kSearchTextShiftY};
  setShowsCancelButton(false);
  setPositionAdjustment({kSearchIconShift, 0}, platform::SearchBarIcon::Search);
  auto wrap = searchWrap_.lock();
  wrap->addSubview(shared());
  if (bevel_) wrap->addSubview(bevel_);
  updateStyles();
  registerForDarkMode();
}

void SearchField::updateUIMode() { updateStyles(); }

// Can be run repeatedly: it sets colours and redraws the background for the bar's present width,
// without adding views. The wrapper is tested for null here, since its holder may have let it go
// while the bar lives on.
void SearchField::updateStyles() {
  setTintColor(Styles_n::fillColor());
  auto wrap = searchWrap_.lock();
  if (wrap) wrap->setBackgroundColor(Styles_n::bgColor());
  // Outside a navigation bar the tint and a one-point border take the page's background colour, so
  // the bar's own edges blend into the wrapper.
  if (!isInNavBar_) {
    barTintColor = Styles_n::bgColor();
    layer().setBorderWidth(1);
    layer().setBorderColor(Styles_n::bgColor());
  }
  if (bevel_) bevel_->setBackgroundColor(Styles_n::bevelColor());
  if (const auto& field = searchTextField()) {
    field->setTextColor(Styles_n::inputFieldTextColor());
    field->setFont(Font_n::searchField());
  }
  if (const auto& magnifier = magnifierView()) magnifier->setTintColor(Styles_n::itemMetaColor());
  setSearchFieldBackgroundImage(
      fieldBackground(bounds().width(), isSimpleStyle_ ? platform::Color::clearColor() : Styles_n::subtleColor()));
  if (isSimpleStyle_ && underline_ && wrap) wrap->bringSubviewToFront(underline_);
}

void SearchField::bringToFront() {
  if (!isInMainView_) return;
  auto wrap = searchWrap_.lock();
  if (auto screen = parent_.lock(); screen && wrap) screen->view()->bringSubviewToFront(wrap);
}

void SearchField::updateWrapperForView(const platform::View* view) {
  auto wrap = searchWrap_.lock();
  if (view == nullptr || !wrap) return;
  // In a view 390 wide, a bar with cell margin 6 gets a wrapper 364 wide and 53 high; a
  // navigation-bar one, whose cell margin is 0, gets 56.
  wrap->setFrame({kFittedX, 0, view->bounds().width() - 2 * kFittedX,
                         kSearchHeight - static_cast<platform::CGFloat>(cellMargin_ / 2)});
}

void SearchField::useUnderlineStyleWithMargins(double margin) {
  auto holder = searchWrap_.lock();
  if (isSimpleStyle_ || !holder) return;
  // Set before updateStyles runs below, which reads it to draw the field with a clear fill.
  isSimpleStyle_ = true;
  const auto x = static_cast<platform::CGFloat>(cellMargin_ + margin);
  const auto wrap = holder->bounds();
  // For a wrapper 46 high and cell margin 6 this gives (46 - 1) - (10 - 3) = 38. The flexible top
  // margin then keeps the line's distance from the bottom when the height changes.
  const auto y = (wrap.height() - kUnderlineHeight) - (kUnderlineLift - static_cast<platform::CGFloat>(cellMargin_ / 2));
  underline_ = platform::View::create({x, y, wrap.width() - 2 * x, kUnderlineHeight});
  underline_->setAutoresizingMask(platform::kAutoresizingFlexibleWidth | platform::kAutoresizingFlexibleTopMargin);
  underline_->setBackgroundColor(Styles_n::bevelColor());
  underline_->setUserInteractionEnabled(false);
  holder->addSubview(underline_);
  // With cell margin 6 the icon moves 7 to the right in a table header and 6 to the left
  // elsewhere.
  const auto iconShift = isInTable_ ? kUnderlineLift - static_cast<platform::CGFloat>(cellMargin_ / 2)
                                    : -static_cast<platform::CGFloat>(cellMargin_);
  setPositionAdjustment({iconShift, 0}, platform::SearchBarIcon::Search);
  updateStyles();
}

// The margin here counts from the wrapper's edge and replaces the old one, whereas
// useUnderlineStyleWithMargins adds the cell margin to its argument. With cell margin 6, passing 6
// here matches passing 0 there. It does nothing before the underline exists.
void SearchField::setUnderlineMargin(double margin) {
  auto wrap = searchWrap_.lock();
  if (!underline_ || !wrap) return;
  auto f = underline_->frame();
  f.origin.x = static_cast<platform::CGFloat>(margin);
  f.size.width = wrap->bounds().width() - 2 * static_cast<platform::CGFloat>(margin);
  underline_->setFrame(f);
}

double SearchField::getWrapperHeight() const {
  auto wrap = searchWrap_.lock();
  // Once the wrapper is gone, the height it was first built with is answered: 36 in a navigation
  // bar, 46 otherwise.
  if (!wrap) return isInNavBar_ ? kBarHeight : kWrapperHeight;
  return wrap->frame().height();
}

}  // namespace melvo

/*
 * Draws the lyrics feature's table row, the title strip of the open panel and the snippet strip
 * that opens it. A row is sized by static height helpers before any cell exists, and the cell then
 * lays itself out with the same fonts, styles and insets, so the two sides must change together.
 * The snippet strip's update() is the decision point: it weighs the playing song, the settings and
 * the player's mode, then fades the strip in and refreshes the panel, or fades it out and has the
 * player hide the panel. Colours are read from the current theme when views are built and again in
 * each updateUIMode().
 */
#include "lyrics/lyrics_rows.h"

#include <cmath>
#include <numbers>

#include "content/display_context.h"
#include "content/video_data.h"
#include "feed_layout/layout.h"
#include "foundation/colors.h"
#include "foundation/value_guards.h"
#include "foundation_ui/current_vc.h"
#include "foundation_ui/fonts.h"
#include "foundation_ui/text_measure.h"
#include "lyrics/lyrics_manager.h"
#include "lyrics/lyrics_view.h"
#include "platform/graphics/image_registry.h"
#include "platform/text/text_measurer.h"
#include "player_ui/player_cards.h"
#include "player_ui/video_player_vc.h"
#include "playback/player_logic.h"
#include "service/settings.h"

namespace melvo {

namespace {

namespace pf = platform;

constexpr int kLyricsBold = 3;
constexpr int kLyricsSemibold = 2;
constexpr const char* kLyricsArrowImage = "Lyrics Arrow";
constexpr const char* kLyricsMeasureText = "Gg";

// The lyric style made here serves both measuring and drawing. A height multiple changed on one
// side alone would make rows too short or too tall for their text.
pf::ParagraphStylePtr lyricsParagraph(float multiple) {
  auto style = std::make_shared<pf::ParagraphStyle>();
  style->alignment = pf::TextAlignment::Left;
  style->firstLineHeadIndent = 0;
  style->lineHeightMultiple = multiple;
  return style;
}

// The wrapped height of a text (or "Gg" when empty) in the font and paragraph at the width.
double wrappedLyricsHeight(const std::string& text, const pf::FontPtr& font, const pf::ParagraphStylePtr& style,
                           double width) {
  // Trimming affects the measurement only; setData() shows the content as it came. A line that
  // trims to nothing still needs a row, hence the substitute text that gives it one line's height.
  std::string shown = trimLyricsBlanks(text);
  if (shown.empty()) shown = kLyricsMeasureText;
  pf::TextAttributes attributes;
  attributes.font = font;
  attributes.paragraphStyle = style;
  // Rounded up so a fractional height such as 21.3 becomes 22 and the last line is not cut.
  return std::ceil(Util::multilineAttributedStringHeight(pf::AttributedString(shown, attributes),
                                                         static_cast<float>(width)));
}

}  // namespace

// The result is null both when there is no application object and when the player screen is of
// another class, so callers test it before use.
std::shared_ptr<VideoPlayerVC> lyricsPlayerScreen() {
  auto* app = Util_n::appDel();
  return app != nullptr ? std::dynamic_pointer_cast<VideoPlayerVC>(app->getPlayerVC()) : nullptr;
}

// The arrow sits just past the text, in a square a little taller than it: for text 80 wide and 17
// high it starts at x 82 and measures 22 by 22. Callers make the label exactly as wide as its
// text, so the arrow lies outside the label's bounds and would vanish if the label clipped its
// subviews.
std::shared_ptr<pf::ImageView> lyricsArrow(pf::Label& hint, double textWidth, double textHeight, bool pointsBack) {
  auto arrow = std::make_shared<pf::ImageView>(pf::Rect(static_cast<pf::CGFloat>(textWidth + 2), -2,
                                                        static_cast<pf::CGFloat>(textHeight + 5),
                                                        static_cast<pf::CGFloat>(textHeight + 5)));
  // Template mode keeps the image's shape and takes the colour from the tint set on the next line.
  arrow->setImage(pf::ImageRegistry::shared().image(kLyricsArrowImage)->withRenderingMode(pf::RenderingMode::AlwaysTemplate));
  arrow->setTintColor(Styles_n::highlightColor());
  arrow->setUserInteractionEnabled(false);
  if (pointsBack) arrow->setTransform(pf::AffineTransform::rotation(static_cast<pf::CGFloat>(std::numbers::pi)));
  hint.addSubview(arrow);
  return arrow;
}

// ---------------------------------------------------------------- LyricsCell

LyricsCell::LyricsCell(pf::TableViewCellStyle style, const std::string& reuseIdentifier)
    : TableViewCell(style, reuseIdentifier) {}

// initCell() is not called here; the class hooks it to didCreate(), so the subviews are made
// there.
std::shared_ptr<LyricsCell> LyricsCell::create() {
  return pf::View::make<LyricsCell>(pf::TableViewCellStyle::Default, kReuseId);
}

pf::FontPtr LyricsCell::lyricsFont() { return Font_n::size(18, kLyricsBold, false); }
pf::ParagraphStylePtr LyricsCell::lyricsStyle() { return lyricsParagraph(1.12f); }
pf::FontPtr LyricsCell::annotationFont() { return Font_n::size(14, kLyricsSemibold, true); }
pf::ParagraphStylePtr LyricsCell::annotationStyle() { return lyricsParagraph(1.08f); }

// Takes the full cell width and removes the left inset and right margin itself: 375 leaves 375 -
// 40 - 15 = 320 for wrapping, the same width initCell() gives the text view. The 6 is added after
// measuring.
double LyricsCell::lyricsHeight(const std::string& text, double width) {
  return wrappedLyricsHeight(text, lyricsFont(), lyricsStyle(), width - kInset - kMargin) + 6;
}

// The card's text is narrower than the lyric by one padding on each side. With a padding of 12 and
// a cell 375 wide it wraps at 296, and the result is 12 + 2 + 12 + heading + text + 1.
double LyricsCell::annotationHeight(const std::string& text, double width) {
  const double p = PlayerCardView::padding();
  const double h = wrappedLyricsHeight(text, annotationFont(), annotationStyle(), width - kInset - kMargin - 2 * p);
  return p + p / 6 + p + PlayerCardView::headingHeight() + h + 1;
}

void LyricsCell::initCell() {
  setBackgroundColor(Styles_n::bgColor());
  contentView()->setBackgroundColor(pf::Color::clearColor());
  selectionStyle = pf::TableViewCellSelectionStyle::None;
  setLayoutMargins({0, 0, 0, 0});
  contentView()->setLayoutMargins({0, 0, 0, 0});
  const auto b = contentView()->bounds();
  // Centres the 2-point line in the 40-point inset: (40 - 2) * 0.5 = 19, so it covers 19 to 21.
  const auto x = static_cast<pf::CGFloat>(std::ceil(kInset - kLineWidth) * 0.5);
  annotationViewLine = pf::View::create({x, 0, static_cast<pf::CGFloat>(kLineWidth), b.height()});
  annotationViewLine->setBackgroundColor(Styles_n::subtleColor());
  nowPlayingLine = pf::View::create({x, 0, static_cast<pf::CGFloat>(kLineWidth), b.height()});
  nowPlayingLine->setBackgroundColor(Styles_n::highlightColor());
  nowPlayingLine->layer().setCornerRadius(1);
  nowPlayingLine->setHidden(true);
  // Both lines share one position, so the order matters: the playing line is added second and
  // covers the annotation line when both are visible.
  for (const auto& line : {annotationViewLine, nowPlayingLine}) {
    line->setAutoresizingMask(pf::kAutoresizingFlexibleHeight);
    contentView()->addSubview(line);
  }
  lyricsDisplayDict = {};
  lyricsDisplayDict.font = lyricsFont();
  lyricsDisplayDict.paragraphStyle = lyricsStyle();
  lyricsDisplayDict.foregroundColor = isNowPlaying ? Styles_n::highlightColor() : Styles_n::itemTitleColor();
  const auto textWidth = static_cast<pf::CGFloat>(b.width() - kInset - kMargin);
  lyricsTextLabel = pf::TextView::create({static_cast<pf::CGFloat>(kInset), 0, textWidth, b.height()});
  lyricsTextLabel->setAutoresizingMask(pf::kAutoresizingFlexibleSize);
  lyricsTextLabel->setBackgroundColor(backgroundColor());
  // Any inset here would narrow the text and could wrap it into more lines than lyricsHeight()
  // allowed for.
  lyricsTextLabel->textContainerInset = {0, 0, 0, 0};
  lyricsTextLabel->isScrollEnabled = false;
  lyricsTextLabel->isEditable = false;
  lyricsTextLabel->isSelectable = false;
  // Touches must reach the row beneath, because tapping a row is what seeks to its line.
  lyricsTextLabel->setUserInteractionEnabled(false);
  contentView()->addSubview(lyricsTextLabel);
  // Starts with no height; layoutSubviews() sets the real one once setData() has revealed the
  // card.
  annotationCard = PlayerCardView::create({static_cast<pf::CGFloat>(kInset), 0, textWidth, 0});
  annotationCard->setAutoresizingMask(pf::kAutoresizingFlexibleWidth);
  annotationCard->setHidden(true);
  contentView()->addSubview(annotationCard);
  registerForDarkMode();
}

// Paints with the colour already held in lyricsDisplayDict, so setNowPlaying() should come first,
// as the panel's cellForRow() does. This method can reveal the card but does not hide it;
// prepareForReuse() does that before the cell takes another line. A null item leaves the cell as
// it was.
void LyricsCell::setData(const LyricsItemPtr& item) {
  if (!item) return;
  cellData = item;
  lyricsTextLabel->setAttributedText(pf::AttributedString(item->content, lyricsDisplayDict));
  annotationViewLine->setHidden(!item->isAnnotationPart);
  const auto& note = item->annotation;
  if (item->isAnnotationPart && note && !note->title.empty() && !trimLyricsBlanks(note->annotation).empty()) {
    annotationCard->setData(Value{{"title", note->title}, {"copy", trimLyricsBlanks(note->annotation)}, {"type", 3}});
    annotationCard->setHidden(false);
  }
  setNeedsLayout();
}

// The text colour lives inside the attributed string, so a change of state has to build the string
// again. Before a line is set, the colour is just stored for setData() to use.
void LyricsCell::applyNowPlayingLook() {
  lyricsDisplayDict.foregroundColor = isNowPlaying ? Styles_n::highlightColor() : Styles_n::itemTitleColor();
  if (cellData) lyricsTextLabel->setAttributedText(pf::AttributedString(cellData->content, lyricsDisplayDict));
  nowPlayingLine->setHidden(!isNowPlaying);
}

void LyricsCell::setNowPlaying(bool flag) {
  isNowPlaying = flag;
  applyNowPlayingLook();
}

void LyricsCell::setSelected(bool selected, bool animated) {
  TableViewCell::setSelected(selected, animated);
  applyNowPlayingLook();
}

void LyricsCell::setCardColor(const pf::Color& color) { annotationCard->setColor(color); }

// Touches the line alone. isNowPlaying keeps its value, so the next applyNowPlayingLook()
// overrules what was set here.
void LyricsCell::hideOrShowNowPlayingLine(bool show) { nowPlayingLine->setHidden(!show); }

void LyricsCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const auto b = contentView()->bounds();
  if (cellData && cellData->annotation && !annotationCard->isHidden()) {
    const double lh = lyricsHeight(cellData->content, b.width());
    const auto f = annotationCard->frame();
    // The card begins 10 below the lyric and ends 20 above the row's bottom: a 200-point row with
    // a 40-point lyric puts it at y 50 with height 130. The height helper must get the cell's
    // current width, or the card would overlap the text.
    annotationCard->setFrame({f.origin.x, static_cast<pf::CGFloat>(lh + 10), f.width(),
                              static_cast<pf::CGFloat>(b.height() - (lh + 10) - 20)});
    // On a row with a card both lines stop one padding short of the bottom.
    for (const auto& line : {annotationViewLine, nowPlayingLine}) {
      const auto lf = line->frame();
      line->setFrame({lf.origin.x, 0, lf.width(), static_cast<pf::CGFloat>(b.height() - PlayerCardView::padding())});
    }
    annotationCard->layoutIfNeeded();
    return;
  }
  for (const auto& line : {annotationViewLine, nowPlayingLine}) {
    const auto lf = line->frame();
    line->setFrame({lf.origin.x, 0, lf.width(), b.height()});
  }
}

// The colour in lyricsDisplayDict is not reset here, so a reused cell relies on setNowPlaying()
// running before setData(). Hiding the card matters most, since setData() would otherwise leave
// the previous line's note on show.
void LyricsCell::prepareForReuse() {
  TableViewCell::prepareForReuse();
  cellData.reset();
  lyricsTextLabel->setText("");
  isNowPlaying = false;
  nowPlayingLine->setHidden(true);
  annotationViewLine->setHidden(false);
  annotationCard->setHidden(true);
}

// Text already set keeps its old colour until it is built again; the panel covers this by
// reloading its table after a theme change. The cell's own background goes first because the text
// view copies it.
void LyricsCell::updateUIMode() {
  setBackgroundColor(Styles_n::bgColor());
  lyricsTextLabel->setBackgroundColor(backgroundColor());
  lyricsDisplayDict.foregroundColor = isNowPlaying ? Styles_n::highlightColor() : Styles_n::itemTitleColor();
  nowPlayingLine->setHidden(!isNowPlaying);
  annotationViewLine->setBackgroundColor(Styles_n::subtleColor());
}

// ---------------------------------------------------------------- LyricsHeaderView

std::shared_ptr<LyricsHeaderView> LyricsHeaderView::create(const pf::Rect& frame) {
  auto view = std::make_shared<LyricsHeaderView>(frame);
  view->build();
  return view;
}

void LyricsHeaderView::build() {
  const double w = bounds().width();
  setBackgroundColor(Styles_n::bgColor());
  dragHandle = pf::View::create({static_cast<pf::CGFloat>((w - 48) / 2), 12, 48, 2.5f});
  dragHandle->setAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin | pf::kAutoresizingFlexibleRightMargin);
  dragHandle->layer().setCornerRadius(1.25f);
  dragHandle->setBackgroundColor(Styles_n::subtleColor());
  addSubview(dragHandle);
  const auto titleFont = Font_n::size(17, kLyricsBold);
  const auto hintFont = Font_n::size(14, kLyricsBold);
  const double h1 = std::ceil(Util::stringWidth(kLyricsMeasureText, titleFont));
  snippet = pf::Label::create({40, 26, static_cast<pf::CGFloat>(w - 40 - 20), static_cast<pf::CGFloat>(h1)});
  snippet->setAutoresizingMask(pf::kAutoresizingFlexibleWidth);
  snippet->setFont(titleFont);
  snippet->setTextColor(Styles_n::itemTitleColor());
  addSubview(snippet);
  const double h2 = Util::stringHeight(kLyricsMeasureText, hintFont);
  // The label is cut to the measured width so that the arrow can follow directly after the words.
  const double w2 = std::ceil(Util::stringWidth(kHideText, hintFont));
  more = pf::Label::create({40, static_cast<pf::CGFloat>(snippet->frame().maxY() + 5), static_cast<pf::CGFloat>(w2),
                            static_cast<pf::CGFloat>(h2)});
  more->setFont(hintFont);
  more->setTextColor(Styles_n::highlightColor());
  more->setText(kHideText);
  lyricsArrow(*more, w2, h2, true);
  addSubview(more);
  bevel = pf::View::create({10, static_cast<pf::CGFloat>(bounds().height() - 0.5), static_cast<pf::CGFloat>(w - 20), 0.5f});
  bevel->setAutoresizingMask(pf::kAutoresizingFlexibleWidth);
  bevel->setBackgroundColor(Styles_n::bevelColor());
  addSubview(bevel);
  registerForDarkMode();
}

void LyricsHeaderView::setTitle(const std::string& title) { snippet->setText(title); }

// Leaves one margin on the left and two on the right of the title: width 375 and margin 20 give x
// 20 and width 315. The hint just moves, as its width belongs to its text.
void LyricsHeaderView::setMargins(double m) {
  const double w = bounds().width();
  const auto f = snippet->frame();
  snippet->setFrame({static_cast<pf::CGFloat>(m), f.origin.y, static_cast<pf::CGFloat>(w - 3 * m), f.height()});
  const auto g = more->frame();
  more->setFrame({static_cast<pf::CGFloat>(m), g.origin.y, g.width(), g.height()});
}

void LyricsHeaderView::updateUIMode() {
  setBackgroundColor(Styles_n::bgColor());
  snippet->setTextColor(Styles_n::itemTitleColor());
  dragHandle->setBackgroundColor(Styles_n::subtleColor());
  bevel->setBackgroundColor(Styles_n::bevelColor());
}

// ---------------------------------------------------------------- LyricsPreview

std::shared_ptr<LyricsPreview> LyricsPreview::create(const pf::Rect& frame) {
  // build() passes shared() to the button as its target, which needs an owning shared pointer, so
  // it cannot run in the constructor.
  auto view = std::make_shared<LyricsPreview>(frame);
  view->build();
  return view;
}

double LyricsPreview::height() { return Layout::rowHeight(); }

void LyricsPreview::build() {
  LyricsManager::sharedManager();  // the manager is made with the strip
  const double w = bounds().width();
  const double hh = bounds().height();
  const auto snippetFont = Font_n::size(17, kLyricsBold);
  const auto hintFont = Font_n::size(14, kLyricsBold);
  const double h = std::ceil(Util::stringWidth(kLyricsMeasureText, snippetFont));
  marker = pf::View::create({20, 4, 2, static_cast<pf::CGFloat>(h + 1)});
  marker->setBackgroundColor(Styles_n::highlightColor());
  addSubview(marker);
  snippet = pf::Label::create({42, 4, static_cast<pf::CGFloat>(w - 42 - 20), static_cast<pf::CGFloat>(h)});
  snippet->setAutoresizingMask(pf::kAutoresizingFlexibleWidth);
  snippet->setFont(snippetFont);
  snippet->setTextColor(Styles_n::itemTitleColor());
  addSubview(snippet);
  const double h2 = Util::stringHeight(kLyricsMeasureText, hintFont);
  const double w2 = std::ceil(Util::stringWidth(kMoreText, hintFont));
  // Placed from the bottom edge, unlike the snippet: in a strip 64 high a 17-point hint starts at
  // 64 - 17 - 6 = 41.
  more = pf::Label::create({42, static_cast<pf::CGFloat>(hh - h2 - 6), static_cast<pf::CGFloat>(w2), static_cast<pf::CGFloat>(h2)});
  more->setFont(hintFont);
  more->setTextColor(Styles_n::highlightColor());
  more->setText(kMoreText);
  lyricsArrow(*more, w2, h2, false);
  addSubview(more);
  // Covers the whole strip and is added last, so a touch anywhere on it counts as a tap.
  tap = pf::Button::create(bounds());
  tap->setAutoresizingMask(pf::kAutoresizingFlexibleSize);
  tap->addTarget(std::static_pointer_cast<LyricsPreview>(shared()), &LyricsPreview::lyricsTapped,
                 pf::kControlEventTouchUpInside);
  addSubview(tap);
  registerForDarkMode();
}

// The text starts one margin after the marker. With width 375 and margin 20 the marker is at 20,
// the texts at 20 + 2 + 20 = 42, and the snippet is 313 wide, ending 20 before the edge, as in
// build().
void LyricsPreview::setMargins(double m) {
  const double w = bounds().width();
  auto f = marker->frame();
  marker->setFrame({static_cast<pf::CGFloat>(m), f.origin.y, f.width(), f.height()});
  const double sx = m + f.width() + m;
  f = snippet->frame();
  snippet->setFrame({static_cast<pf::CGFloat>(sx), f.origin.y, static_cast<pf::CGFloat>(w - 3 * m - marker->frame().width()),
                     f.height()});
  f = more->frame();
  more->setFrame({static_cast<pf::CGFloat>(sx), f.origin.y, f.width(), f.height()});
}

void LyricsPreview::updateUIMode() { snippet->setTextColor(Styles_n::itemTitleColor()); }

void LyricsPreview::update() {
  const Value& np = PlayerLogic::singleton().getNowPlaying();
  auto& manager = LyricsManager::sharedManager();
  const bool has = manager.hasLyrics(np);
  auto player = lyricsPlayerScreen();
  // Every condition must hold. A missing player screen counts as not bulk editing, so it does not
  // hide the strip by itself.
  const bool show = has && !(player && player->isBulkEditing()) && !display_context::isInOfflineMode() &&
                    Settings::singleton().isLyricsEnabled() && !MediaUtil_n::hasLoopingVideo(np);
  if (show) {
    snippet->setText(manager.getLyricsSnippet(np));
    if (player) {
      if (auto panel = std::dynamic_pointer_cast<LyricsView>(player->lyricsView)) panel->update();
    }
    // An alpha below 1 on a visible strip means a fade-out is under way, and it is reversed. Alpha
    // is forced to 0 only for a hidden strip, so a reversed fade goes on from where it stood.
    if (isHidden() || alpha() < 1) {
      if (isHidden()) setAlpha(0);
      setHidden(false);
      std::weak_ptr<LyricsPreview> weak = std::static_pointer_cast<LyricsPreview>(shared());
      pf::View::animate(kFade, [weak] {
        if (auto self = weak.lock()) {
          self->setTransform(pf::AffineTransform::identity());
          self->setAlpha(1);
        }
      });
    }
    return;
  }
  // A strip already hidden stops here, so repeated calls neither animate nor ask the player to
  // hide the panel again.
  if (isHidden()) return;
  std::weak_ptr<LyricsPreview> weak = std::static_pointer_cast<LyricsPreview>(shared());
  pf::View::animate(
      kFade,
      [weak] {
        if (auto self = weak.lock()) {
          self->setTransform(pf::AffineTransform::translation(0, static_cast<pf::CGFloat>(kDrop)));
          self->setAlpha(0);
        }
      },
      [weak](bool) {
        auto self = weak.lock();
        if (!self) return;
        // A show that came after this hide started wins.
        if (self->alpha() > 0) return;
        self->setHidden(true);
        // The text is cleared after the fade, not before, so the words do not disappear while the
        // strip is still visible.
        self->snippet->setText("");
        if (auto screen = lyricsPlayerScreen()) screen->hideLyricsView();
      });
}

void LyricsPreview::lyricsTapped() {
  const Value& np = PlayerLogic::singleton().getNowPlaying();
  // Checked again at the tap, because the setting, the mode or the song may have changed since the
  // last update().
  if (!Settings::singleton().isLyricsEnabled() || display_context::isInOfflineMode() || !Util::isNonEmptyDictionary(np)) {
    return;
  }
  if (auto player = lyricsPlayerScreen()) player->showLyricsView();
}

}  // namespace melvo

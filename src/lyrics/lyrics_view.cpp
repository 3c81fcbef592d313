/*
 * Runs the sliding lyrics panel: it opens and closes by tap, drag or pull, loads a song's lyrics,
 * shows them as table rows and follows the playing time. Loading is a chain from fetchLyrics()
 * through parseResults() to the parser, which reports back as a delegate, then to an optional
 * annotation download and finally initData(), which fills the table. A generation number and the
 * identity of the current parser keep late replies for an earlier song out of the table. mediaData
 * is the song last handed in, displayMediaData the one whose lyrics were requested. Once rows
 * exist, setTimeWithSeek() moves the highlight and either scrolls along or offers a button back to
 * the current line.
 */
#include "lyrics/lyrics_view.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "analytics/screen_names.h"
#include "analytics/tracking_dict.h"
#include "content/lyrics_signature.h"
#include "content/module_sections.h"
#include "content/song_util.h"
#include "foundation/colors.h"
#include "foundation/value_guards.h"
#include "foundation_ui/current_vc.h"
#include "foundation_ui/fonts.h"
#include "foundation_ui/text_measure.h"
#include "foundation_ui/text_styles.h"
#include "platform/graphics/image_registry.h"
#include "platform/net/http_client.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/world.h"
#include "platform/ui/application.h"
#include "playback/melvo_streamer.h"
#include "playback/player_logic.h"
#include "player_ui/video_player_vc.h"
#include "service/api.h"
#include "service/settings.h"
#include "shell/base_view_controller.h"
#include "shell/faux_nav.h"

namespace melvo {

namespace {

namespace pf = platform;

constexpr const char* kPanelClickEvent = "iphone:click;";
constexpr const char* kPanelSuccessEvent = "iphone:success";
constexpr const char* kPanelFailureEvent = "iphone:failure";
constexpr double kPanelShadowOpacity = 0.21;
constexpr double kPanelCornerRadius = 12;
constexpr double kScrollButtonSize = 48;
// Share of the way from open to closed that a pull at the top of the table must pass before the
// panel closes.
constexpr double kPullCloseShare = 0.18;
constexpr double kPullBackDuration = 0.21;
// Share of the panel's own height that a header drag must pass to close it, unless the speed at
// release decides otherwise.
constexpr double kDragFinishShare = 0.34;
constexpr double kDragReleaseShare = 0.75;
constexpr double kDragFlickVelocity = 930;
// Negative speeds point upwards. Past kDragReleaseShare the panel still closes unless it is thrown
// up faster than this.
constexpr double kDragSlowUpVelocity = -465;
constexpr int kPixelContentType = 4;

Value lyricsContext(const std::string& context, const std::string& id) {
  return Value{{"bot_src", {{"context", context}, {"context_id", id}}}};
}

// The completion a download refused before it starts gets (not http or https).
pf::HttpResponse refusedLyricsDownload() {
  pf::HttpResponse refused;
  refused.error = pf::HttpError{pf::kHttpErrorDomain, pf::HttpErrorCode::UnsupportedUrl, "not http or https"};
  return refused;
}

// The change is queued on the main queue, so a caller must not count on it being in force when
// this returns.
void setIdleTimerDisabledOnMain(bool disabled) {
  pf::DispatchQueue::main().async([disabled] { pf::Application::shared().setIdleTimerDisabled(disabled); });
}

}  // namespace

// The controller is held weakly so the panel does not keep it alive; each use locks the pointer
// and copes with its absence.
LyricsView::LyricsView(const pf::Rect& frame, std::weak_ptr<MelvoVC_n> p)
    : PlayerLyricsPanel(frame), parent(std::move(p)), annotationColor(pf::Color::clearColor()) {}

LyricsView::~LyricsView() = default;

// Construction takes two steps because build() hands out self() as data source, delegate and
// button target, and self() needs an owning shared pointer.
std::shared_ptr<LyricsView> LyricsView::create(const pf::Rect& frame, const std::shared_ptr<MelvoVC_n>& parent) {
  auto view = std::make_shared<LyricsView>(frame, parent);
  view->build();
  return view;
}

std::shared_ptr<LyricsView> LyricsView::self() { return std::static_pointer_cast<LyricsView>(shared()); }

void LyricsView::build() {
  const auto b = bounds();
  const double w = b.width();
  auto me = self();
  setBackgroundColor(pf::Color::clearColor());
  setAutoresizingMask(pf::kAutoresizingFlexibleWidth);
  layer().setShadowColor(pf::Color::blackColor());
  layer().setShadowOffset({0, 0});
  layer().setShadowOpacity(static_cast<float>(kPanelShadowOpacity));
  layer().setShadowRadius(5);
  // Reads the frame as the closed position, so it belongs here, before anything has moved the
  // panel.
  initPanBounds();

  // Clipping and rounding are done on this inner view while the shadow is on the outer one, since
  // a layer that clips to its bounds would cut off its own shadow.
  wrapperView = pf::View::create(b);
  wrapperView->setClipsToBounds(true);
  wrapperView->layer().setCornerRadius(static_cast<pf::CGFloat>(kPanelCornerRadius));
  wrapperView->layer().setMaskedCorners(pf::kCornerTopLeft | pf::kCornerTopRight);
  wrapperView->layer().setBorderWidth(0.5f);
  wrapperView->layer().setBorderColor(Styles_n::bevelColor());
  wrapperView->setBackgroundColor(Styles_n::bgColor());

  headerView = LyricsHeaderView::create({0, 0, b.width(), static_cast<pf::CGFloat>(LyricsHeaderView::height())});
  headerView->setBackgroundColor(Styles_n::bgColor());
  headerView->setUserInteractionEnabled(true);

  const auto hh = static_cast<pf::CGFloat>(LyricsHeaderView::height());
  tableWrap = pf::View::create({0, hh, b.width(), b.height() - hh});
  tableWrap->setAutoresizingMask(pf::kAutoresizingFlexibleSize);
  tableWrap->setBackgroundColor(Styles_n::bgColor());
  lyricsTable = pf::TableView::create(tableWrap->bounds(), pf::TableViewStyle::Grouped);
  lyricsTable->setAutoresizingMask(pf::kAutoresizingFlexibleSize);
  lyricsTable->setBackgroundColor(pf::Color::clearColor());
  lyricsTable->setSeparatorStyle(pf::TableViewCellSeparatorStyle::None);
  lyricsTable->alwaysBounceVertical = true;
  lyricsTable->showsVerticalScrollIndicator = true;
  lyricsTable->showsHorizontalScrollIndicator = false;
  // These 10 points at each end enter the sums in scrollViewDidScroll(), scrollActionTapped() and
  // updateAutoScrollButtonLayout(), which read them back from the table instead of repeating the
  // number.
  auto insets = lyricsTable->contentInset();
  insets.top += 10;
  insets.bottom += 10;
  lyricsTable->setContentInset(insets);
  lyricsTable->setDataSource(me);
  lyricsTable->setDelegate(me);

  autoScrollButton = pf::Button::create({static_cast<pf::CGFloat>((w - kScrollButtonSize) / 2), 100,
                                         static_cast<pf::CGFloat>(kScrollButtonSize),
                                         static_cast<pf::CGFloat>(kScrollButtonSize)});
  autoScrollButton->setAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin | pf::kAutoresizingFlexibleRightMargin);
  autoScrollButton->layer().setCornerRadius(static_cast<pf::CGFloat>(kScrollButtonSize / 2));
  // The button stays unclipped so its shadow can show; the image inside is clipped to make the
  // round shape.
  autoScrollButton->setClipsToBounds(false);
  autoScrollButton->layer().setShadowColor(Styles_n::highlightColor());
  autoScrollButton->layer().setShadowOffset({0, 3});
  autoScrollButton->layer().setShadowOpacity(1);
  autoScrollButton->layer().setShadowRadius(9.3f);
  autoScrollArrow = std::make_shared<pf::ImageView>(autoScrollButton->bounds());
  autoScrollArrow->setBackgroundColor(Styles_n::highlightColor());
  autoScrollArrow->layer().setCornerRadius(static_cast<pf::CGFloat>(kScrollButtonSize / 2));
  autoScrollArrow->setClipsToBounds(true);
  autoScrollArrow->setImage(pf::ImageRegistry::shared().image(kScrollImage)->withRenderingMode(pf::RenderingMode::AlwaysTemplate));
  autoScrollArrow->setTintColor(pf::Color::whiteColor());
  autoScrollArrow->setUserInteractionEnabled(false);
  autoScrollButton->addSubview(autoScrollArrow);
  autoScrollButton->setHidden(true);
  autoScrollButton->addTarget(me, &LyricsView::scrollActionTapped, pf::kControlEventTouchUpInside);

  // Later subviews lie on top: the button floats over the table, and the header covers both.
  tableWrap->addSubview(lyricsTable);
  wrapperView->addSubview(tableWrap);
  wrapperView->addSubview(autoScrollButton);
  wrapperView->addSubview(headerView);
  addSubview(wrapperView);

  // The gesture and notification closures outlive this call, and the view itself holds the
  // recognizers. A strong capture would make a cycle and keep the panel alive.
  std::weak_ptr<LyricsView> weak = me;
  panGesture = std::make_shared<pf::PanGestureRecognizer>();
  panGesture->addTarget([weak](pf::GestureRecognizer& r) {
    if (auto s = weak.lock()) s->handlePanGesture(r);
  });
  panGesture->setDelegate(me);
  pf::addGestureRecognizer(me, panGesture);
  tapGesture = std::make_shared<pf::TapGestureRecognizer>();
  tapGesture->addTarget([weak](pf::GestureRecognizer&) {
    if (auto s = weak.lock()) s->handleHeaderTap();
  });
  tapGesture->setDelegate(me);
  pf::addGestureRecognizer(headerView, tapGesture);

  auto& center = pf::World::current().notifications();
  observers_.push_back(center.addObserver(kForceRefreshNotification, nullptr, [weak](const pf::Notification&) {
    if (auto s = weak.lock()) s->forceRefresh();
  }));
  observers_.push_back(center.addObserver(PlayerLogic::kNowPlayingChange, nullptr, [weak](const pf::Notification&) {
    if (auto s = weak.lock()) s->nowPlayingUpdate();
  }));
  // The methods here replace the parser but do not clear it, which is why initData() can use it
  // without a null test.
  parser = std::make_shared<LyricsParser>(std::weak_ptr<LyricsParserDelegate>(me));
}

// Call it only while the panel is closed, since the current top becomes the position to close to.
// Open, the panel ends above the player's controls but may cover their progress bar's height:
// parent 800, panel 600, controls 150 and bar 30 give 800 - 600 - 120 = 80. Without a parent view
// the panel's own bottom edge takes the place of the parent height.
void LyricsView::initPanBounds() {
  originalY = frame().origin.y;
  auto p = parent.lock();
  const double parentHeight = p && p->view() ? p->view()->bounds().height() : frame().maxY();
  finalY = parentHeight - frame().height() - (VPlayerControls::height() - VPlayerControls::progressBarHeight());
}

void LyricsView::keepClearOfStatusBar() {
  if (!wrapperView) return;
  // The open sheet's top in the window: the status bar covers that much of it, if any. The
  // sheet keeps its frame (its pan bounds stay) and its contents move down and end where they
  // always end, above the player's controls.
  auto p = parent.lock();
  const pf::View* screen = p && p->isViewLoaded() ? p->view().get() : nullptr;
  const double top = screen ? screen->convert(pf::Point{0, static_cast<pf::CGFloat>(finalY)}, nullptr).y : finalY;
  // A status bar of 44 over a sheet whose top is at 30 gives 14, so the contents start 14 lower
  // and are 14 shorter. A top at 80 would give a negative value, which is held at 0.
  const double clearance = std::max(0.0, pf::Application::shared().statusBarHeight() - top);
  const auto b = bounds();
  wrapperView->setFrame({0, static_cast<pf::CGFloat>(clearance), b.width(), static_cast<pf::CGFloat>(b.height() - clearance)});
}

// ---------------------------------------------------------------- opening and closing

void LyricsView::completeTransitionWithStateChange(bool change) {
  if (change) viewOpen = !viewOpen;
  if (viewOpen) {
    openView();
  } else {
    closeView();
  }
}

void LyricsView::handleHeaderTap() { completeTransitionWithStateChange(true); }

// Also reached when a header drag snaps back, so it must bear repeating: lyrics already loaded are
// kept and just the screen lock is checked again. The request waits for the end of the movement,
// and an empty lyricsDict is the sign that one is needed.
void LyricsView::openView() {
  std::weak_ptr<LyricsView> weak = self();
  pf::View::animate(
      kMoveDuration, 0, pf::kAnimationBeginFromCurrentState,
      [weak] {
        if (auto s = weak.lock()) {
          const auto f = s->frame();
          s->setFrame({0, static_cast<pf::CGFloat>(s->finalY), f.width(), f.height()});
        }
      },
      [weak](bool) {
        auto s = weak.lock();
        if (!s) return;
        if (!s->lyricsDict.empty()) {
          s->checkAndDisableLock();
        } else {
          s->fetchLyrics(s->mediaData);
        }
        s->trackClick("lyrics_snippet", "button", "snippet");
      });
}

void LyricsView::closeView() {
  auto p = parent.lock();
  // Made visible before the animation, as a fade to alpha 1 would not be seen on a hidden view.
  if (p && p->fauxNav) p->fauxNav->setHidden(false);
  std::weak_ptr<LyricsView> weak = self();
  std::weak_ptr<MelvoVC_n> weakParent = parent;
  pf::View::animate(
      kMoveDuration, 0, pf::kAnimationBeginFromCurrentState,
      [weak, weakParent] {
        if (auto s = weak.lock()) {
          const auto f = s->frame();
          s->setFrame({0, static_cast<pf::CGFloat>(s->originalY), f.width(), f.height()});
        }
        if (auto pp = weakParent.lock(); pp && pp->fauxNav) pp->fauxNav->setAlpha(1);
      },
      [weak](bool) {
        auto s = weak.lock();
        if (!s) return;
        // Undoes the lock that scrollViewDidScroll() puts on the table when a pull closes the
        // panel; without this the lyrics could not be scrolled after the next opening.
        s->lyricsTable->setScrollEnabled(true);
        setIdleTimerDisabledOnMain(false);
        s->trackClick("lyrics_full_view", "button", "lyrics_view");
      });
}

void LyricsView::trackClick(const char* id, const char* type, const char* name) {
  const Value entity = {{"entity_id", id}, {"entity_type", type}, {"entity_name", name}};
  auto p = parent.lock();
  Value dict = Util_n::appendBottomSourceToDict(&entity, nullptr, nullptr, p.get());
  if (dict.contains("bot_src") && dict["bot_src"].is_object()) {
    dict["bot_src"]["screen_page_id"] = MediaUtil_n::idFor(displayMediaData);
  }
  Util_n::trackPageView(kPanelClickEvent, dict);
}

// The drag starts only where the header itself is hit. Drags in the table belong to the table, and
// scrollViewDidScroll() turns a pull at its top into a dismissal. Of the other recognizers just
// the header tap is admitted.
bool LyricsView::gestureRecognizerShouldBegin(pf::GestureRecognizer& recognizer) {
  if (&recognizer == panGesture.get()) {
    const auto point = recognizer.locationIn(headerView.get());
    return headerView->hitTest(point).get() == headerView.get();
  }
  return &recognizer == tapGesture.get();
}

void LyricsView::handlePanGesture(pf::GestureRecognizer& recognizer) {
  auto* pan = dynamic_cast<pf::PanGestureRecognizer*>(&recognizer);
  if (pan == nullptr || pan != panGesture.get()) return;
  // At least 1, so that a panel without height does not cause a division by zero.
  const double height = std::max<double>(frame().height(), 1);
  // Measured in the superview, which stays still while the panel moves under the finger.
  const double t = pan->translation(superview().get()).y;
  const double p = std::clamp(t / height, 0.0, 1.0);
  const auto f = frame();
  switch (pan->state()) {
    case pf::GestureRecognizerState::Changed:
      shouldFinish = p > kDragFinishShare;
      // An upward drag holds the panel at its open position. Downwards it follows the finger one
      // to one.
      setFrame({f.origin.x, static_cast<pf::CGFloat>(t < 0 ? finalY : finalY + t), f.width(), f.height()});
      break;
    case pf::GestureRecognizerState::Ended: {
      const double v = pan->velocity(this).y;
      // The order of these tests decides the result. In a panel 600 high released after 480 points
      // at speed -200, the share is 0.8: the first test says stay, the last one says close, and
      // the panel closes. At speed -500 the last test fails and it stays open.
      if (v < 0) shouldFinish = false;
      if (v > kDragFlickVelocity) shouldFinish = true;
      if (p > kDragReleaseShare && v > kDragSlowUpVelocity) shouldFinish = true;
      completeTransitionWithStateChange(shouldFinish);
      break;
    }
    // An interrupted drag ignores shouldFinish and returns the panel to its current state.
    case pf::GestureRecognizerState::Cancelled:
    case pf::GestureRecognizerState::Failed:
      completeTransitionWithStateChange(false);
      break;
    default:
      break;
  }
}

void LyricsView::scrollViewDidScroll(pf::ScrollView& scrollView) {
  if (&scrollView != lyricsTable.get()) return;
  if (!autoScrollButton->isHidden() && tableIndex >= 1) updateAutoScrollButtonLayout();
  // At rest at the top the offset is -10 and the inset 10, giving 0. Pulled 30 further the offset
  // is -40 and the value -30, so the panel is set 30 lower.
  const double pull = scrollView.contentOffset().y + scrollView.contentInset().top;
  const auto f = frame();
  // The finger has to be down: a bounce after a fling also passes the top but must not move the
  // panel.
  if (pull < 0 && scrollView.isDragging()) {
    draggingToDismiss = true;
    setFrame({f.origin.x, static_cast<pf::CGFloat>(finalY - pull), f.width(), f.height()});
    const double span = originalY - finalY;
    // The two finalY terms cancel, leaving the pull as a share of the travel: with 500 points
    // between open and closed, the panel closes beyond 90. A travel of zero or less is ruled out
    // first.
    if (span > 0 && (finalY - pull - finalY) / span > kPullCloseShare) {
      // Switching scrolling off ends the pull, and clearing the flag keeps the return animation
      // below from working against the closing one. closeView() switches scrolling on again.
      lyricsTable->setScrollEnabled(false);
      draggingToDismiss = false;
      completeTransitionWithStateChange(true);
    }
    return;
  }
  // Runs once after a pull that fell short, when the finger lifts or the table is scrolled back;
  // the flag stops later scroll events from starting the animation again.
  if (draggingToDismiss && lyricsTable->isScrollEnabled()) {
    draggingToDismiss = false;
    std::weak_ptr<LyricsView> weak = self();
    pf::View::animate(kPullBackDuration, [weak] {
      if (auto s = weak.lock()) {
        const auto g = s->frame();
        s->setFrame({g.origin.x, static_cast<pf::CGFloat>(s->finalY), g.width(), g.height()});
      }
    });
  }
}

// ---------------------------------------------------------------- song changes and the request

void LyricsView::setData(const Value& song) {
  mediaData = song;
  headerView->setTitle(MediaUtil_n::titleFor(mediaData));
  // Lyrics of another song are dropped at once, while a repeated call for the same song keeps what
  // is loaded. Nothing is requested here: update() does that for an open panel and openView() for
  // a closed one.
  if (Util::isNonEmptyDictionary(displayMediaData) &&
      MediaUtil_n::idFor(displayMediaData) != MediaUtil_n::idFor(mediaData)) {
    resetLyricsData();
    displayMediaData = Value::object();
  }
}

// The snippet strip calls this whenever it shows, so an unchanged song must cost nothing. When
// nothing plays, the panel keeps the song it has.
void LyricsView::update() {
  const Value& np = PlayerLogic::singleton().getNowPlaying();
  if (!Util::isNonEmptyDictionary(mediaData) ||
      (Util::isNonEmptyDictionary(np) && MediaUtil_n::idFor(np) != MediaUtil_n::idFor(mediaData))) {
    setData(np);
    if (viewOpen) fetchLyrics(np);
  }
}

std::string LyricsView::displaySongId() const { return SongUtil::getIdForSong(displayMediaData); }

void LyricsView::fetchLyrics(const Value& song) {
  if (!lyricsDict.empty()) resetLyricsData();
  const std::uint64_t generation = ++generation_;
  displayMediaData = song;
  headerView->setTitle(MediaUtil_n::titleFor(song));
  hideEmptyState();
  const std::string id = SongUtil::getIdForSong(song);
  if (id.empty()) {
    showEmptyState();
    return;
  }
  if (!spinner) {
    spinner = pf::ActivityIndicator::create(Settings::singleton().isDarkMode() ? pf::ActivityIndicatorStyle::White
                                                                               : pf::ActivityIndicatorStyle::Gray);
    spinner->setCenter({tableWrap->frame().midX(), tableWrap->frame().minY() + 40});
    wrapperView->addSubview(spinner);
  }
  spinner->startAnimating();
  // Every way out of the loading chain has to undo this: initData(), showEmptyState() and
  // resetLyricsData() all switch touches on again.
  lyricsTable->setUserInteractionEnabled(false);
  // The signature goes into the log of no request: the API layer logs no parameters.
  const Value params = {{"lyrics_id", id}, {"lyrics_sig", LyricsSignature::signNow(id)}};
  const Value context = lyricsContext(kLyricsMethod, id);
  std::weak_ptr<LyricsView> weak = self();
  API::GET(
      kLyricsMethod, &params, true,
      [weak, generation, context](const Value& reply) {
        auto s = weak.lock();
        if (!s || !s->isCurrent(generation)) return;
        s->parseResults(reply, generation);
        // This event says that the request was answered, not that lyrics appeared: a reply holding
        // an error shows the empty state and still gets here.
        Util_n::trackPageView(kPanelSuccessEvent, context);
      },
      [weak, generation, context](const OptionalError&) {
        auto s = weak.lock();
        if (!s || !s->isCurrent(generation)) return;
        s->showEmptyState();
        Util_n::trackPageView(kPanelFailureEvent, context);
      });
}

void LyricsView::parseResults(const Value& reply, std::uint64_t generation) {
  // lyricsDict stays empty on this path, so the next opening of the panel asks again.
  if (!Util::isNonEmptyDictionary(reply) || reply.contains("error")) {
    showEmptyState();
    return;
  }
  lyricsDict = reply;
  const std::string songId = displaySongId();
  const std::string subtitles = Util::checkAndReturnString(Util::get(reply, "subtitles_cdn_uri"));
  if (subtitles.empty()) {
    // A new parser for each attempt lets the delegate methods recognise, by comparing addresses, a
    // report from an earlier one.
    parser = std::make_shared<LyricsParser>(std::weak_ptr<LyricsParserDelegate>(self()));
    fetchLyricsFile(songId);
    return;
  }
  pf::HttpRequest request;
  request.url = subtitles;
  // The owner tag is what resetLyricsData() passes to cancelAll() to stop this download.
  request.owner = this;
  std::weak_ptr<LyricsView> weak = self();
  auto done = [weak, generation, songId](pf::HttpResponse response) {
    auto s = weak.lock();
    if (!s || !s->isCurrent(generation)) return;
    const bool ok = response.ok() && response.isSuccessStatus();
    // Stored before parsing starts, because the delegate methods accept reports only from the
    // parser held here.
    s->parser = std::make_shared<LyricsParser>(std::weak_ptr<LyricsParserDelegate>(s));
    if (ok && !response.body.empty()) {
      s->parser->parseLRCData(response.body);
    } else {
      // A failed download or an empty file is not the end: the plain lyrics file is tried next.
      s->fetchLyricsFile(songId);
    }
    Util_n::trackPageView(ok ? kPanelSuccessEvent : kPanelFailureEvent, lyricsContext("subtitles_cdn_uri", songId));
  };
  // A refused address goes through the same completion as a failed download, so the fallback and
  // the failure event follow without a second code path.
  if (!isLyricsWebUrl(subtitles)) {
    done(refusedLyricsDownload());
    return;
  }
  pf::HttpClient::shared().start(std::move(request), done);
}

// Last source in the chain: without an address here the song counts as having no lyrics. The
// caller must have put a new parser in place, since its report ends the attempt.
void LyricsView::fetchLyricsFile(const std::string& songId) {
  const std::string url = Util::checkAndReturnString(Util::get(lyricsDict, "lyrics_cdn_uri"));
  if (url.empty()) {
    showEmptyState();
    return;
  }
  parser->fetchAndParseLyrics(url, songId, "lyrics_cdn_uri");
}

void LyricsView::LyricsParserFailed(LyricsParser& failed, const LyricsParserError&) {
  if (&failed != parser.get()) return;  // an older attempt
  showEmptyState();
}

void LyricsView::LyricsParserSuccess(LyricsParser& done) {
  if (&done != parser.get()) return;
  const std::string url = Util::checkAndReturnString(Util::get(lyricsDict, "annotation_cdn_uri"));
  // Annotations are an extra. Without lines, without an address or with the setting off, the rows
  // are built straight away.
  if (!parser->lyricsItems.empty() && !url.empty() && Settings::singleton().isAnnotationEnabled()) {
    fetchAnnotations(url, displaySongId(), generation_);
    return;
  }
  initData();
}

void LyricsView::fetchAnnotations(const std::string& url, const std::string& songId, std::uint64_t generation) {
  std::weak_ptr<LyricsView> weak = self();
  auto done = [weak, generation, songId](pf::HttpResponse response) {
    auto s = weak.lock();
    if (!s || !s->isCurrent(generation)) return;
    if (!response.ok() || !response.isSuccessStatus()) {
      Util_n::trackPageView(kPanelFailureEvent, lyricsContext("annotation_cdn_uri", songId));
    } else {
      // Merged here, on the main loop, so the time scan never reads lines being changed.
      if (auto file = Util::getDictFromJsonString(response.body)) s->mergeAnnotations(*file);
      Util_n::trackPageView(kPanelSuccessEvent, lyricsContext("annotation_cdn_uri", songId));
    }
    // Reached after success and failure alike, so a missing annotation file costs the notes but
    // not the lyrics.
    s->initData();
  };
  if (!isLyricsWebUrl(url)) {
    done(refusedLyricsDownload());
    return;
  }
  pf::HttpRequest request;
  request.url = url;
  request.owner = this;
  pf::HttpClient::shared().start(std::move(request), done);
}

void LyricsView::mergeAnnotations(const Value& file) {
  const Value* data = Util::get(file, "data");
  if (!Util::isNonEmptyDictionary(file) || !Util::isNonEmptyArray(data)) return;
  auto& lines = parser->lyricsItems;
  const auto count = static_cast<long long>(lines.size());
  for (const auto& entry : *data) {
    if (!Util::isNonEmptyDictionary(entry)) continue;
    const Value* ranges = Util::get(entry, "lines");
    if (ranges == nullptr || !ranges->is_string()) return;  // ends the merge
    const std::string text = ranges->get<std::string>();
    std::size_t start = 0;
    for (;;) {
      const std::size_t comma = text.find(',', start);
      const std::string range = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
      const std::size_t dash = range.find('-');
      if (dash == std::string::npos) return;  // a range without "-" ends the merge
      const long long a = Util_n::intFrom(Value(range.substr(0, dash)));
      const long long b = Util_n::intFrom(Value(range.substr(dash + 1)));
      auto note = std::make_shared<LyricsAnnotation>();
      note->startIndex = static_cast<long>(a);
      note->endIndex = static_cast<long>(b);
      note->title = Util::checkAndReturnString(Util::get(entry, "title"));
      note->annotation = Util::checkAndReturnString(Util::get(entry, "text"));
      isAnnotationAvailable = true;
      for (long long i = a; i <= b; ++i) {
        // An index outside the lines ends the merge; the marks made stay.
        if (i < 0 || i >= count) return;
        lines[static_cast<std::size_t>(i)]->isAnnotationPart = true;
        if (i == b) lines[static_cast<std::size_t>(i)]->annotation = note;
      }
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
}

// ---------------------------------------------------------------- rows

void LyricsView::initData() {
  if (spinner) spinner->stopAnimating();
  lyricsTable->setUserInteractionEnabled(true);
  if (!parser->lyricsItems.empty()) {
    lyricsData = {parser->lyricsItems};
    hideEmptyState();
  }
  // rowHeights mirrors lyricsData index by index and must be rebuilt with it. Measuring once at
  // the table's present width keeps heightForRow() down to a lookup while scrolling.
  rowHeights.clear();
  for (const auto& section : lyricsData) {
    std::vector<double> heights;
    heights.reserve(section.size());
    for (const auto& line : section) heights.push_back(getCellHeight(*line));
    rowHeights.push_back(std::move(heights));
  }
  currentTime = 0;
  index = 0;
  // -1 means that no line is current. It matches no row and counts as visible, so neither a
  // highlight nor the back button appears yet.
  tableIndex = -1;
  // Read before the reload, because cellForRow() passes it on to the cards.
  annotationColor = PlayerLogic::singleton().getNowPlayingAccentColor();
  lyricsTable->reloadData();
  checkAndDisableLock();
  const std::string pixel = Util::checkAndReturnString(Util::get(lyricsDict, "pixel_tracking_url"));
  if (!pixel.empty() && isLyricsWebUrl(pixel)) {
    API::GETURL(pixel, nullptr, false, false, kPixelContentType, [](const Value&) {}, [](const OptionalError&) {});
  }
}

double LyricsView::getCellHeight(const LyricsItem& line) const {
  const double width = lyricsTable->bounds().width();
  double h = std::max(LyricsCell::lyricsHeight(line.content, width), kMinimumRowHeight);
  if (line.annotation) {
    const double a = LyricsCell::annotationHeight(line.annotation->annotation, width);
    // The 24 makes room for the gaps that the cell's layoutSubviews() leaves around the card. A
    // 60-point lyric, if above the minimum row height, with a 120-point note gives 60 + 120 + 24 =
    // 204.
    h += a <= 0 ? a : a + 24;
  }
  return h;
}

long LyricsView::numberOfRows(pf::TableView&, long section) {
  return section >= 0 && section < static_cast<long>(lyricsData.size())
             ? static_cast<long>(lyricsData[static_cast<std::size_t>(section)].size())
             : 0;
}

std::optional<pf::CGFloat> LyricsView::heightForRow(pf::TableView&, const pf::IndexPath& indexPath) {
  // A negative index turns into a very large unsigned value, so the single comparison below
  // catches it as well.
  const auto s = static_cast<std::size_t>(indexPath.section());
  const auto r = static_cast<std::size_t>(indexPath.row());
  if (s >= rowHeights.size() || r >= rowHeights[s].size()) return static_cast<pf::CGFloat>(kMinimumRowHeight);
  return static_cast<pf::CGFloat>(rowHeights[s][r]);
}

pf::TableViewCellPtr LyricsView::cellForRow(pf::TableView& table, const pf::IndexPath& indexPath) {
  auto cell = std::dynamic_pointer_cast<LyricsCell>(table.dequeueReusableCell(LyricsCell::kReuseId));
  if (!cell) cell = LyricsCell::create();
  const auto s = static_cast<std::size_t>(indexPath.section());
  const auto r = static_cast<std::size_t>(indexPath.row());
  LyricsItemPtr line = s < lyricsData.size() && r < lyricsData[s].size() ? lyricsData[s][r]
                                                                         : std::make_shared<LyricsItem>("", 0);
  // Comes before setData(), which paints the text in the colour chosen here. Until a playing time
  // other than 0 has arrived, no row is highlighted.
  cell->setNowPlaying(currentTime != 0 && tableIndex == indexPath.row());
  cell->setCardColor(annotationColor);
  cell->setData(line);
  return cell;
}

// A tap seeks only while a song plays and its lyrics are timed. A stamp of 0 or less is ignored,
// which also covers the blank substitute line of cellForRow().
void LyricsView::didSelectRow(pf::TableView& table, const pf::IndexPath& indexPath) {
  table.deselectRow(indexPath, false);
  if (!MelvoStreamer::getInstance().isPlaying() || !parser || parser->isTextLyrics) return;
  const auto s = static_cast<std::size_t>(indexPath.section());
  const auto r = static_cast<std::size_t>(indexPath.row());
  if (s >= lyricsData.size() || r >= lyricsData[s].size()) return;
  const double stamp = lyricsData[s][r]->timestamp;
  if (stamp <= 0) return;
  if (auto player = lyricsPlayerScreen(); player && player->getControls()) {
    player->getControls()->seekToTime(static_cast<float>(stamp));
  }
}

// ---------------------------------------------------------------- time

void LyricsView::setTimeWithSeek(double t, bool seek) {
  if (!Util::isNonEmptyDictionary(displayMediaData) || !parser || parser->isTextLyrics) return;
  // The scan below only moves forward, so a jump back has to start again from the first line.
  if (currentTime > 0 && currentTime > t) index = 0;  // playback went back
  currentTime = t;
  if (seek) autoScrollButton->setHidden(true);
  // The time is stored but the highlight waits while the user moves the table. The next call
  // catches up, because the scan resumes from the last known line.
  if (lyricsTable->isDecelerating() || lyricsTable->isTracking() || lyricsTable->isDragging() || draggingTable) return;
  if (lyricsData.empty() || lyricsData[0].empty()) return;
  // Which rows are on screen is read below: the table's rows must be laid out first.
  lyricsTable->layoutIfNeeded();
  const auto& lines = lyricsData[0];
  const auto n = static_cast<long>(lines.size());
  if (index < 0 || index >= n) index = 0;
  long k = index;
  for (; k < n && lines[static_cast<std::size_t>(k)]->timestamp <= t; ++k) {
    // tableIndex still names the previous line here. The line at index has normally passed
    // already, so this runs on ordinary ticks too and offers the button soon after the user
    // scrolls away, without waiting for the next line.
    if (!seek && autoScrollButton->isHidden() && !isHighlightedRowVisible()) showBackButton();
  }
  // The current line is the last one whose stamp has come (the last line too, from its own
  // stamp on); before the first stamp there is none.
  const long j = k - 1;
  if (j < 0) {
    index = 0;
    return;
  }
  index = j;
  if (j == tableIndex) return;
  tableIndex = j;
  highlightVisibleRows();
  const bool visible = isHighlightedRowVisible();
  // Three outcomes: if the new line is out of sight and no button shows, the reader is elsewhere
  // and gets the button instead of a jump. If the line is visible, or a seek has just hidden the
  // button, the table follows. Otherwise the button is already up and only its place and direction
  // are updated.
  if (!seek && autoScrollButton->isHidden() && !visible) {
    showBackButton();
  } else if (autoScrollButton->isHidden() || visible) {
    if (visible) autoScrollButton->setHidden(true);
    scrollTableView();
  } else {
    updateAutoScrollButtonLayout();
  }
}

// Rows off screen need no work: cellForRow() gives them the right look when they come into view.
void LyricsView::highlightVisibleRows() {
  for (const auto& path : lyricsTable->indexPathsForVisibleRows()) {
    if (auto cell = std::dynamic_pointer_cast<LyricsCell>(lyricsTable->cellForRow(path))) {
      cell->setNowPlaying(path.row() == tableIndex);
    }
  }
}

bool LyricsView::isHighlightedRowVisible() {
  if (tableIndex == -1) return true;
  return lyricsTable->cellForRow(pf::IndexPath::forRow(tableIndex, 0)) != nullptr;
}

void LyricsView::showBackButton() {
  autoScrollButton->setHidden(false);
  updateAutoScrollButtonLayout();
}

// Asks for a rectangle about half a screen below the row, so the row itself ends near the middle.
// A row at 1000, 40 high, in a 500-point table asks for 1200 to 1240; showing that puts the offset
// at about 740 and the row some 260 from the top. For the first lines that rectangle is already
// visible, so the table stays still.
void LyricsView::scrollTableView() {
  if (tableIndex < 0) return;
  const auto r = lyricsTable->rectForRow(pf::IndexPath::forRow(tableIndex, 0));
  const double y = r.origin.y + tableWrap->bounds().height() / 2 - r.height() - 10;
  lyricsTable->scrollRectToVisible({r.origin.x, static_cast<pf::CGFloat>(y), r.width(), r.height()}, true);
}

void LyricsView::scrollActionTapped() {
  autoScrollButton->setHidden(true);
  if (tableIndex == -1) return;
  // The row is centred whichever side it lies on (a rectangle half a screen below the row, as
  // the follow scroll uses, would leave a row above the view still out of sight).
  const auto r = lyricsTable->rectForRow(pf::IndexPath::forRow(tableIndex, 0));
  const auto insets = lyricsTable->contentInset();
  const double viewport = lyricsTable->bounds().height();
  const double lowest = -insets.top;
  // The outer max keeps the upper bound from falling below the lower one when the lyrics are
  // shorter than the table, which std::clamp does not allow. With insets of 10, content 2000 and a
  // view of 500 the range is -10 to 1510: a 40-point row at 1000 goes to 770, and one at 0 stops
  // at -10.
  const double highest = std::max(lowest, lyricsTable->contentSize().height + insets.bottom - viewport);
  const double y = std::clamp(r.origin.y + r.height() / 2 - viewport / 2, lowest, highest);
  lyricsTable->setContentOffset({lyricsTable->contentOffset().x, static_cast<pf::CGFloat>(y)}, false);
}

// Compares the row's top with the middle of the visible part. At offset 300 with insets of 10 and
// a height of 500 the middle counts as 570: a row at 900 puts the button near the bottom with the
// arrow turned, a row at 100 puts it under the header at 90 + 12 = 102.
void LyricsView::updateAutoScrollButtonLayout() {
  const auto insets = lyricsTable->contentInset();
  const double m = lyricsTable->contentOffset().y + insets.top + insets.bottom + lyricsTable->bounds().height() / 2;
  const double y0 = tableIndex >= 0 ? lyricsTable->rectForRow(pf::IndexPath::forRow(tableIndex, 0)).origin.y : 0;
  const auto f = autoScrollButton->frame();
  if (m < y0) {
    autoScrollArrow->setTransform(pf::AffineTransform::rotation(static_cast<pf::CGFloat>(std::numbers::pi)));
    // The button lives in the wrapper, where the table starts 90 lower than the wrapper's top, so
    // the 48-point button ends 90 + 24 - 48 = 66 above the bottom.
    autoScrollButton->setFrame({f.origin.x, static_cast<pf::CGFloat>(tableWrap->bounds().height() - 24), f.width(), f.height()});
  } else {
    autoScrollArrow->setTransform(pf::AffineTransform::identity());
    const auto h = headerView->frame();
    autoScrollButton->setFrame({f.origin.x, static_cast<pf::CGFloat>(h.origin.y + h.height() + 2 + 10), f.width(), f.height()});
  }
}

// ---------------------------------------------------------------- the screen lock and resets

void LyricsView::checkAndDisableLock() {
  const Value& np = PlayerLogic::singleton().getNowPlaying();
  const unsigned state = MelvoStreamer::getInstance().playerItemState();
  const bool timed = parser && !parser->lyricsItems.empty() && !parser->isTextLyrics;
  // Playing (1) keeps the screen on as well: the sung line is followed while the song plays.
  const bool keepAwake = timed && (state == StreamerStatePlaying || state == 3 || state == StreamerStateWaiting) && Util::isNonEmptyDictionary(np) &&
                         Util::isNonEmptyDictionary(displayMediaData) &&
                         MediaUtil_n::idFor(np) == MediaUtil_n::idFor(displayMediaData);
  setIdleTimerDisabledOnMain(keepAwake);
}

void LyricsView::nowPlayingUpdate() {
  if (Util::isNonEmptyDictionary(PlayerLogic::singleton().getNowPlaying()) && Util::isNonEmptyDictionary(displayMediaData)) {
    checkAndDisableLock();
  }
}

void LyricsView::resetLyricsData() {
  // Raised before the downloads are cancelled, so a completion that still arrives finds its number
  // out of date. The new parser below does the same for reports from the old one.
  ++generation_;
  pf::HttpClient::shared().cancelAll(this);
  index = 0;
  currentTime = 0;
  tableIndex = -1;
  lyricsDict = Value::object();
  isAnnotationAvailable = false;
  lyricsData.clear();
  rowHeights.clear();
  autoScrollButton->setHidden(true);
  parser = std::make_shared<LyricsParser>(std::weak_ptr<LyricsParserDelegate>(self()));
  if (spinner) spinner->stopAnimating();
  lyricsTable->setUserInteractionEnabled(true);
  // Reloaded after the rows and heights are cleared, so the table does not ask for rows that no
  // longer exist.
  lyricsTable->reloadData();
}

void LyricsView::forceRefresh() {
  updateUIMode();
  // Compares the setting with whether the loaded lyrics carry notes, so a closed panel loads again
  // at its next opening when the two differ. An open panel is left alone and does not go blank
  // under the reader.
  if (isAnnotationAvailable != Settings::singleton().isAnnotationEnabled() && !viewOpen) resetLyricsData();
}

void LyricsView::updateUIMode() {
  headerView->setBackgroundColor(Styles_n::bgColor());
  tableWrap->setBackgroundColor(Styles_n::bgColor());
  wrapperView->setBackgroundColor(Styles_n::bgColor());
  wrapperView->layer().setBorderColor(Styles_n::bevelColor());
  if (spinner) {
    spinner->setStyle(Settings::singleton().isDarkMode() ? pf::ActivityIndicatorStyle::White : pf::ActivityIndicatorStyle::Gray);
  }
  if (errorState) errorState->setBackgroundColor(Styles_n::bgColor());
  headerView->updateUIMode();
  headerView->setTitle(MediaUtil_n::titleFor(mediaData));
  // Rebuilds the rows, which brings the new colours into text that was already drawn.
  lyricsTable->reloadData();
}

// ---------------------------------------------------------------- the empty state

void LyricsView::showEmptyState() {
  if (spinner) spinner->stopAnimating();
  lyricsTable->setUserInteractionEnabled(true);
  if (!errorState) {
    const auto area = tableWrap->frame();
    errorState = pf::View::create(area);
    errorState->setBackgroundColor(Styles_n::bgColor());
    errorState->setAutoresizingMask(pf::kAutoresizingFlexibleSize);
    const double w = area.width();
    const double h = area.height();
    pf::TextAttributes title;
    title.font = Font_n::itemTitle();
    title.foregroundColor = Styles_n::itemTitleColor();
    auto centred = std::make_shared<pf::ParagraphStyle>();
    centred->alignment = pf::TextAlignment::Center;
    centred->paragraphSpacingBefore = 4;
    title.paragraphStyle = centred;
    // The copy shares the title's paragraph style object, so a change to that style would affect
    // both texts.
    pf::TextAttributes message = title;
    message.font = Font_n::condensedItemTitle();
    message.foregroundColor = Styles_n::itemMetaColor();
    pf::AttributedString text(std::string(kEmptyTitle) + "\n", title);
    text.append(pf::AttributedString(kEmptyMessage, message));
    label = pf::Label::create({27, 0, static_cast<pf::CGFloat>(w - 54), static_cast<pf::CGFloat>(h)});
    label->setTextAlignment(pf::TextAlignment::Center);
    label->setNumberOfLines(0);
    label->setUserInteractionEnabled(false);
    label->setAttributedText(text);
    button = Styles_n::newStandardButton();
    button->setTitle(kEmptyButton, pf::kControlStateNormal);
    const double bh = button->frame().height();
    button->setFrame({static_cast<pf::CGFloat>(std::ceil((w - 184) / 2)), static_cast<pf::CGFloat>(std::ceil(h / 2)), 184,
                      static_cast<pf::CGFloat>(bh)});
    button->setAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin | pf::kAutoresizingFlexibleRightMargin |
                                pf::kAutoresizingFlexibleTopMargin | pf::kAutoresizingFlexibleBottomMargin);
    button->addTarget(self(), &LyricsView::errorButtonTapped, pf::kControlEventTouchUpInside);
    const double textHeight = Util::multilineAttributedStringHeight(text, static_cast<float>(w - 54));
    // Text, a gap of 27 and the button are centred as one group by moving both parts up half of
    // gap plus button. With an area 500 high, text 60 and button 44 the shift is 35: the text
    // covers 185 to 245 and the button 272 to 316.
    const double up = std::floor((bh + 27) / 2);
    auto lf = label->frame();
    label->setFrame({lf.origin.x, static_cast<pf::CGFloat>(lf.origin.y - up), lf.width(), lf.height()});
    auto bf = button->frame();
    button->setFrame({bf.origin.x, static_cast<pf::CGFloat>(bf.origin.y + textHeight / 2 + 27 - up), bf.width(), bf.height()});
    errorState->addSubview(label);
    errorState->addSubview(button);
    wrapperView->addSubview(errorState);
  }
  errorState->setHidden(false);
  wrapperView->bringSubviewToFront(errorState);
}

void LyricsView::hideEmptyState() {
  if (errorState) errorState->setHidden(true);
}

void LyricsView::errorButtonTapped() {
  // Flips the state first, which closes the open panel. The reset then empties lyricsDict, so the
  // next opening makes a new request instead of showing the old failure.
  completeTransitionWithStateChange(true);
  resetLyricsData();
  hideEmptyState();
}

}  // namespace melvo

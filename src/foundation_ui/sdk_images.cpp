#include "foundation_ui/sdk_images.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/graphics/drawing_context.h"
#include "platform/graphics/image_registry.h"
#include "platform/graphics/path.h"
#include "platform/runtime/log.h"
#include "platform/text/attributed_string_drawing.h"
#include "platform/text/font_face.h"
#include "platform/text/font_registry.h"
#include "platform/text/glyph_fallback.h"
#include "platform/text/glyph_image.h"
#include "platform/text/text_measurer.h"

namespace melvo::sdk_images {

namespace {

namespace pf = platform;

// The scale pictures are drawn at: the largest screen scale, so no screen shows them blurred;
// large pictures (artwork, the launch logos, the cloud) are drawn no more than kLargestSide pixels
// across and scaled up where shown, as the whole catalogue is drawn at start-up and kept. Words
// (the bar logo) are small and would blur: they are always drawn at the full scale.
constexpr float kCatalogueScale = 3;
constexpr float kLargestSide = 192;

enum class Kind {
  Glyph,     // an icon-font glyph filling the square
  Art,       // a glyph centred on a filled square (default artwork, the launch logo)
  Badge,     // a glyph on a filled disc
  Label,     // a short word in a rounded outline (age ratings, explicit marks)
  Word,      // a word alone (the logo, playback speeds)
  FadeDown,  // clear at the top to opaque at the bottom
  FadeUp,    // opaque at the top to clear at the bottom
  FadeEdge,  // clear in the middle, opaque at the left and right edges
  FadeHalo,  // clear in the middle to opaque at the rim and beyond (the corners)
  FadeRing,  // the same, clear out to a round picture's edge: the glow hugs the circle
  Disc,      // a filled circle
  Ring,      // three quarters of a circle (a spinner)
  Track,     // a whole circle: the track a Ring of the same size turns on (its view tints it faint)
  Bar,       // a rounded bar
  Oval,      // a flat shadow under a picture
  Fill,      // one colour edge to edge
};

struct Entry {
  const char* name;
  Kind kind;
  char32_t glyph;    // Material icon code point (Glyph, Art, Badge)
  const char* text;  // Label, Word
  float width;       // points
  float height;
  bool templated;    // drawn black as a template; the showing view tints it
  uint32_t ink;      // RGB of what is drawn when not a template
  uint32_t paper;    // RGB of the square or disc behind the glyph (Art, Badge)
  float margin = 0;  // Word: room kept clear at the left and right edges (points)
};

constexpr Entry icon(const char* name, char32_t glyph, float side) {
  return {name, Kind::Glyph, glyph, nullptr, side, side, true, 0, 0};
}
constexpr Entry coloured(const char* name, char32_t glyph, float side, uint32_t ink) {
  return {name, Kind::Glyph, glyph, nullptr, side, side, false, ink, 0};
}
constexpr Entry art(const char* name, char32_t glyph, float side, uint32_t ink, uint32_t paper) {
  return {name, Kind::Art, glyph, nullptr, side, side, false, ink, paper};
}
constexpr Entry label(const char* name, const char* text, float width, float height) {
  return {name, Kind::Label, 0, text, width, height, true, 0, 0};
}
constexpr Entry shape(const char* name, Kind kind, float width, float height) {
  return {name, kind, 0, nullptr, width, height, true, 0, 0};
}
// A word fitted into the size (the size the screens show it at: drawn at another shape it would
// be stretched or squeezed), with `margin` clear at either side.
constexpr Entry word(const char* name, const char* text, float width, float height, float margin = 0) {
  return {name, Kind::Word, 0, text, width, height, true, 0, 0, margin};
}

// Material icon code points.
namespace mi {
constexpr char32_t kAccountCircle = 0xe853, kAdd = 0xe145, kAddToQueue = 0xe05c, kAlbum = 0xe019,
                   kAllInclusive = 0xeb3d, kArrowBackIos = 0xe5e0, kArrowDownward = 0xe5db,
                   kArrowForward = 0xe5c8, kArrowForwardIos = 0xe5e1, kCheck = 0xe5ca, kCheckCircle = 0xe86c,
                   kChevronRight = 0xe5cc, kClose = 0xe5cd, kCloudOff = 0xe2c1, kDelete = 0xe872,
                   kDownloading = 0xf001, kEdit = 0xe3c9, kErrorMark = 0xe000, kExpandMore = 0xe5cf,
                   kFiberManualRecord = 0xe061, kFileDownload = 0xe2c4, kForward10 = 0xe056,
                   kGraphicEq = 0xe1b8, kHistory = 0xe889, kLiveTv = 0xe639, kMoreHoriz = 0xe5d3,
                   kMoreVert = 0xe5d4, kMusicNote = 0xe405, kMusicOff = 0xe440, kOfflinePin = 0xe90a,
                   kPause = 0xe034, kPerson = 0xe7fd, kPlayArrow = 0xe037, kPlayCircleFilled = 0xe038,
                   kPlaylistPlay = 0xe05f, kPodcasts = 0xf048, kQueueMusic = 0xe03d, kQueuePlayNext = 0xe066,
                   kRadio = 0xe03e, kRefresh = 0xe5d5, kRemoveCircleOutline = 0xe15d, kRepeat = 0xe040,
                   kRepeatOne = 0xe041, kReplay10 = 0xe059, kRingVolume = 0xe0d1, kSearch = 0xe8b6,
                   kSettings = 0xe8b8, kShuffle = 0xe043, kSkipNext = 0xe044, kSkipPrevious = 0xe045,
                   kSmartDisplay = 0xf06a, kSpeakerGroup = 0xe32e, kThumbDown = 0xe8db, kThumbUp = 0xe8dc,
                   kTimelapse = 0xe422, kVerified = 0xef76, kVisibilityOff = 0xe8f5, kWhatshot = 0xe80e,
                   kWifi = 0xe63e, kWifiOff = 0xe648;
}  // namespace mi

constexpr uint32_t kArtLight = 0xE4E4E8, kArtLightInk = 0x9A9AA2, kArtDark = 0x2A2A30, kArtDarkInk = 0x8A8A92;
constexpr uint32_t kDarkGrey = 0x555555, kWhite = 0xFFFFFF;

// Every picture the SDK names. Names composed at run time are listed whole: "Tag " + a tag's
// name, "Icon " + a tile kind, "Icon Go " + Online/Offline, "Player Repeat" + " One",
// "Launch Logo " + Standard/Plus, "Empty ..." + " DarkMode".
constexpr Entry kCatalogue[] = {
    // The full player's transport and its row of small controls.
    icon("Player Play", mi::kPlayArrow, 44),
    icon("Player Pause", mi::kPause, 44),
    icon("Player Next", mi::kSkipNext, 36),
    icon("Player Prev", mi::kSkipPrevious, 36),
    icon("Player Jump Back", mi::kReplay10, 30),
    icon("Player Jump Ahead", mi::kForward10, 30),
    icon("Player Shuffle", mi::kShuffle, 24),
    icon("Player Repeat", mi::kRepeat, 24),
    icon("Player Repeat One", mi::kRepeatOne, 24),
    icon("Player Thumbs Up", mi::kThumbUp, 22),
    icon("Player Thumbs Down", mi::kThumbDown, 22),
    icon("Player Autoplay", mi::kAllInclusive, 20),
    word("Player Speed 0.5", "0.5x", 30, 20),
    word("Player Speed 1.0", "1x", 30, 20),
    word("Player Speed 1.5", "1.5x", 30, 20),
    word("Player Speed 2.0", "2x", 30, 20),
    shape("Player Progress Scrubber", Kind::Disc, 12, 12),
    shape("Player Progress Scrubber Tap", Kind::Disc, 20, 20),
    // The ring that turns around the play button (60 points) while the stream waits, on its track.
    shape("Player Buffer Gutter", Kind::Track, 56, 56),
    shape("Player Buffer Spinner", Kind::Ring, 56, 56),
    icon("Mini Player Play", mi::kPlayArrow, 24),
    icon("Mini Player Pause", mi::kPause, 24),
    icon("Icon Queue", mi::kQueueMusic, 24),
    icon("Icon Speakers", mi::kSpeakerGroup, 24),
    icon("Icon Video Indicator.png", mi::kSmartDisplay, 24),
    icon("Card Arrow", mi::kArrowForwardIos, 12),
    icon("Lyrics Arrow", mi::kArrowForwardIos, 12),
    icon("play_btn_wavee", mi::kGraphicEq, 24),
    icon("playicon", mi::kPlayCircleFilled, 32),
    // Bars, sheets and rows.
    icon("Icon Back Button", mi::kArrowBackIos, 22),
    shape("Back Button Mask", Kind::Fill, 22, 22),
    icon("Modal Back", mi::kArrowBackIos, 22),
    icon("Icon Close", mi::kClose, 24),
    icon("Icon Delete", mi::kDelete, 24),
    icon("Icon Options", mi::kMoreHoriz, 24),
    icon("More Dots", mi::kMoreVert, 24),
    icon("Settings Icon", mi::kSettings, 24),
    icon("Settings Icon Tap", mi::kSettings, 24),
    icon("Icon Disclosure", mi::kChevronRight, 20),
    icon("Icon Modal Disclosure", mi::kExpandMore, 24),
    icon("Icon Remove", mi::kRemoveCircleOutline, 24),
    icon("Icon Check", mi::kCheckCircle, 24),
    icon("Icon Small Check", mi::kCheck, 16),
    icon("Icon Edit", mi::kEdit, 24),
    icon("Icon Refresh Pull", mi::kArrowDownward, 24),
    icon("Icon Refresh Ready", mi::kRefresh, 24),
    icon("Icon Censor Eye", mi::kVisibilityOff, 32),
    icon("view-all-tile", mi::kArrowForward, 24),
    // Downloads and play marks.
    icon("Icon Download", mi::kFileDownload, 24),
    icon("Icon Download Pending", mi::kArrowDownward, 20),
    icon("Icon Download Progress Inline", mi::kDownloading, 20),
    icon("Icon Download Complete Inline", mi::kOfflinePin, 20),
    icon("Not Played", mi::kFiberManualRecord, 20),
    icon("Play Progress", mi::kTimelapse, 20),
    // Options sheet rows, the library's categories and menus, the search tiles.
    icon("Icon Add Queue", mi::kAddToQueue, 24),
    icon("Icon Play Next", mi::kQueuePlayNext, 24),
    icon("Icon Radio", mi::kRadio, 24),
    icon("Icon Song", mi::kMusicNote, 24),
    icon("Icon Album", mi::kAlbum, 24),
    icon("Icon Artist", mi::kPerson, 24),
    icon("Icon Show", mi::kPodcasts, 24),
    icon("Icon Playlist", mi::kPlaylistPlay, 24),
    icon("Icon Live", mi::kLiveTv, 24),
    icon("Icon History", mi::kHistory, 24),
    icon("Icon User", mi::kAccountCircle, 24),
    icon("Icon Popular", mi::kWhatshot, 24),
    icon("Icon Go Online", mi::kWifi, 24),
    icon("Icon Go Offline", mi::kWifiOff, 24),
    icon("Icon Add Generic", mi::kAdd, 24),
    icon("TabBar Search", mi::kSearch, 24),
    icon("TabBar Videos", mi::kSmartDisplay, 24),
    // Caller tunes.
    icon("Icon VekTune Available", mi::kRingVolume, 24),
    icon("Icon VekTune Unavailable", mi::kMusicOff, 24),
    icon("Icon Search VekTunes", mi::kSearch, 24),
    // Tags beside titles.
    icon("Tag Video", mi::kSmartDisplay, 16),
    icon("Tag Videos", mi::kSmartDisplay, 20),
    icon("Tag Verified", mi::kVerified, 16),
    label("Tag U", "U", 15, 15),
    label("Tag U:A 7+", "U/A 7+", 38, 15),
    label("Tag U:A 13+", "U/A 13+", 44, 15),
    label("Tag U:A 16+", "U/A 16+", 44, 15),
    label("Tag A", "A", 15, 15),
    label("Tag Explicit", "E", 15, 15),
    label("Tag Ads", "AD", 22, 15),
    label("Tag Requested", "REQUESTED", 66, 15),
    label("Tag Now Live", "LIVE", 30, 15),
    label("Tag Dolby", "DOLBY", 40, 15),
    label("Explicit E", "E", 15, 15),
    label("Explicit Full", "EXPLICIT", 52, 15),
    // The library's empty states: marks inside their sentences, in the text's colour.
    coloured("Empty Add", mi::kAdd, 20, kDarkGrey),
    coloured("Empty Add DarkMode", mi::kAdd, 20, kWhite),
    coloured("Empty Download", mi::kFileDownload, 20, kDarkGrey),
    coloured("Empty Download DarkMode", mi::kFileDownload, 20, kWhite),
    coloured("Empty More", mi::kMoreHoriz, 20, kDarkGrey),
    coloured("Empty More DarkMode", mi::kMoreHoriz, 20, kWhite),
    // Artwork before the real one has loaded.
    art("Song Default Dark", mi::kMusicNote, 120, kArtDarkInk, kArtDark),
    art("Song Default Light", mi::kMusicNote, 120, kArtLightInk, kArtLight),
    art("Album Default Dark", mi::kAlbum, 120, kArtDarkInk, kArtDark),
    art("Album Default Light", mi::kAlbum, 120, kArtLightInk, kArtLight),
    art("Playlist Default Light", mi::kQueueMusic, 120, kArtLightInk, kArtLight),
    art("Show Default Light", mi::kPodcasts, 120, kArtLightInk, kArtLight),
    art("Artist Default Light", mi::kPerson, 120, kArtLightInk, kArtLight),
    art("Placeholder", mi::kMusicNote, 120, kArtLightInk, kArtLight),
    coloured("Nav User Default", mi::kAccountCircle, 32, 0x8E8E93),
    shape("Radio Fill", Kind::Disc, 60, 60),
    // Fades laid over pictures.
    shape("Scroll Fade", Kind::FadeDown, 20, 60),
    shape("Straight Gradient", Kind::FadeDown, 20, 60),
    shape("Header Edge Fade", Kind::FadeEdge, 60, 20),
    // Over a blurred copy of the artwork behind the art: what shows round the art is a soft glow
    // that fades into the background before the copy's edges.
    shape("Blur Fade", Kind::FadeHalo, 60, 60),
    shape("Blur Fade Circle", Kind::FadeRing, 60, 60),
    // The offline and launch screens, logos.
    coloured("Cloud Offline", mi::kCloudOff, 102, 0xB0B0B8),
    {"Cloud Offline Shadow Light", Kind::Oval, 0, nullptr, 74, 4, false, 0xD8D8DC, 0},
    {"Launch Screen BG", Kind::Fill, 0, nullptr, 30, 30, false, 0xFFFFFF, 0},
    {"Launch Error", Kind::Badge, mi::kErrorMark, nullptr, 60, 60, false, 0xE53935, 0xFFFFFF},
    art("Launch Logo Standard", mi::kMusicNote, 130, kWhite, 0x2A2D36),
    art("Launch Logo Plus", mi::kMusicNote, 151, kWhite, 0x2A2D36),
    // The detail pages' and settings' bar logo (a 75 x 40 view) and the mini player's offer
    // artwork (its 42-point square, with room round the word).
    word("Logo VekMelvo Mono", "VekMelvo", 75, 40),
    word("small_logo", "VekMelvo", 42, 42, 4),
};

pf::Color rgb(uint32_t v) { return pf::Color::fromInt(v); }

pf::FontFacePtr iconFace() {
  pf::FontFacePtr face = pf::iconFontFace();
  if (!face) {
    pf::logOnce(pf::LogLevel::Error, "images",
                std::string("the icon font is missing, icons are left out: ") + pf::kIconFontFile);
  }
  return face;
}

const Entry* entryOf(const std::string& name) {
  for (const Entry& e : kCatalogue) {
    if (name == e.name) return &e;
  }
  return nullptr;
}

// A word centred in the size, bold, in the colour (the text layer paints its glyphs); at most
// `points`, smaller where it would be wider than `maxWidth`.
void drawWord(pf::DrawingContext& ctx, const char* text, pf::Size size, float points, const pf::Color& color,
              float maxWidth = 0) {
  pf::TextAttributes attributes;
  attributes.font = pf::Font::boldSystemFont(points);
  attributes.foregroundColor = color;
  pf::AttributedString string(text, attributes);
  pf::RealTextMeasurer measurer;
  pf::Size measured = measurer.boundingRect(string, {0, 0}, pf::kStringDrawingUsesLineFragmentOrigin).size;
  if (maxWidth > 0 && measured.width > maxWidth) {
    attributes.font = pf::Font::boldSystemFont(std::floor(points * maxWidth / measured.width * 4) / 4);
    string = pf::AttributedString(text, attributes);
    measured = measurer.boundingRect(string, {0, 0}, pf::kStringDrawingUsesLineFragmentOrigin).size;
  }
  const pf::Rect rect{(size.width - measured.width) / 2, (size.height - measured.height) / 2, measured.width,
                      measured.height};
  ctx.saveState();
  ctx.setTextRenderer(pf::renderGlyphs);
  pf::drawAttributedString(ctx, string, rect, pf::kStringDrawingUsesLineFragmentOrigin, &measurer);
  ctx.restoreState();
}

void drawGradient(pf::DrawingContext& ctx, pf::Size size, const pf::Color& ink, Kind kind) {
  const pf::Color clear = ink.withAlpha(0);
  switch (kind) {
    case Kind::FadeDown:
      ctx.drawLinearGradient({clear, ink}, {}, {0, 0}, {0, size.height});
      break;
    case Kind::FadeUp:
      ctx.drawLinearGradient({ink, clear}, {}, {0, 0}, {0, size.height});
      break;
    case Kind::FadeEdge:
      ctx.drawLinearGradient({ink, clear, clear, ink}, {0, 0.2f, 0.8f, 1}, {0, 0}, {size.width, 0});
      break;
    default: {
      cairo_t* cr = ctx.cairo();
      const double cx = size.width / 2, cy = size.height / 2, r = std::min(cx, cy);
      cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, 0, cx, cy, r);
      // Clear in the middle, easing in to opaque at the rim; the pattern pads past it, so the
      // corners are opaque too and the blur behind shows only as a round glow. The square
      // picture's fade starts at half the radius; a round picture fills 1 / 1.42 of its blur, so
      // its fade starts at that circle.
      const double clearTo = kind == Kind::FadeRing ? 0.7 : 0.5;
      cairo_pattern_add_color_stop_rgba(p, clearTo, ink.red(), ink.green(), ink.blue(), 0);
      cairo_pattern_add_color_stop_rgba(p, (clearTo + 1) / 2, ink.red(), ink.green(), ink.blue(), ink.alpha() * 0.35);
      cairo_pattern_add_color_stop_rgba(p, 1, ink.red(), ink.green(), ink.blue(), ink.alpha());
      cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
      cairo_save(cr);
      cairo_set_source(cr, p);
      cairo_paint(cr);
      cairo_restore(cr);
      cairo_pattern_destroy(p);
    }
  }
}

pf::ImagePtr drawEntry(const Entry& e) {
  const pf::Size size{e.width, e.height};
  // Words are small and must stay sharp: always at the full scale.
  const float scale = e.kind == Kind::Word ? kCatalogueScale
                                           : std::min(kCatalogueScale, kLargestSide / std::max(e.width, e.height));
  const pf::Color ink = e.templated ? pf::Color::blackColor() : rgb(e.ink);
  const float side = std::min(e.width, e.height);
  if (e.kind == Kind::Glyph) {
    auto face = iconFace();
    return face ? pf::drawGlyphImage(*face, e.glyph, size, side, scale, ink) : nullptr;
  }
  pf::DrawingContext ctx(size, false, scale);
  if (!ctx.isValid()) return nullptr;
  const pf::Rect bounds{0, 0, e.width, e.height};
  switch (e.kind) {
    case Kind::Art:
    case Kind::Badge: {
      auto face = iconFace();
      if (!face) return nullptr;
      const float inner = e.kind == Kind::Art ? side * 0.45f : side;
      if (e.kind == Kind::Art) {
        ctx.fillRect(bounds, rgb(e.paper));
      } else {
        ctx.fillPath(pf::Path::ellipse(bounds.insetBy(side * 0.08f, side * 0.08f)), rgb(e.paper));
      }
      auto glyph = pf::drawGlyphImage(*face, e.glyph, size, inner, scale, ink);
      if (!glyph) return nullptr;
      ctx.drawImage(*glyph, bounds);
      break;
    }
    case Kind::Label:
      ctx.strokePath(pf::Path::roundedRect(bounds.insetBy(0.75f, 0.75f), 2), ink, 1.5f);
      drawWord(ctx, e.text, size, e.height * 0.6f, ink);
      break;
    case Kind::Word:
      drawWord(ctx, e.text, size, e.height * 0.75f, ink, e.width - 2 * e.margin);
      break;
    case Kind::FadeDown:
    case Kind::FadeUp:
    case Kind::FadeEdge:
    case Kind::FadeHalo:
    case Kind::FadeRing:
      drawGradient(ctx, size, ink, e.kind);
      break;
    case Kind::Disc:
      ctx.fillPath(pf::Path::ellipse(bounds), ink);
      break;
    case Kind::Ring:
    case Kind::Track: {
      // A thin line at any size: 2 points across up to 14, 3 from 40.
      const float line = side >= 40 ? 3.0f : 2.0f;
      const float r = side / 2 - line * 0.75f;
      pf::Path arc;
      const float sweep = e.kind == Kind::Ring ? 1.5f : 2.0f;
      // Clockwise from three o'clock (angles grow clockwise in this y-down space): the other way
      // a three-quarter sweep is the quarter left over and a whole circle is none.
      arc.addArc({e.width / 2, e.height / 2}, r, 0, static_cast<float>(M_PI * sweep), true);
      ctx.strokePath(arc, ink, line);
      break;
    }
    case Kind::Bar:
      ctx.fillPath(pf::Path::roundedRect(bounds, e.height / 2), ink);
      break;
    case Kind::Oval:
      ctx.fillPath(pf::Path::ellipse(bounds), ink);
      break;
    case Kind::Fill:
    case Kind::Glyph:
      ctx.fillRect(bounds, ink);
      break;
  }
  return ctx.image();
}

}  // namespace

std::span<const char* const> names() {
  static const std::vector<const char*> all = [] {
    std::vector<const char*> v;
    for (const Entry& e : kCatalogue) v.push_back(e.name);
    return v;
  }();
  return all;
}

pf::ImagePtr draw(const std::string& name) {
  const Entry* e = entryOf(name);
  if (!e) return nullptr;
  pf::ImagePtr image = drawEntry(*e);
  if (image && e->templated) image = image->withRenderingMode(pf::RenderingMode::AlwaysTemplate);
  return image;
}

void registerAll(pf::ImageRegistry& images) {
  // Each is drawn when first asked for (a picture of the name in the resources wins): a start
  // draws only the few its first screen shows.
  for (const Entry& e : kCatalogue) {
    images.registerMaker(e.name, [name = std::string(e.name)] { return draw(name); });
  }
}

}  // namespace melvo::sdk_images

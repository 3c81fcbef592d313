/*
 * Builds fonts as a face at a point size and scales the face's design metrics to that size.
 * Construction goes through two factories: one wraps a loaded face, the other makes up metrics for
 * a font without one. Either way the metrics are read through faceInfo(), so the scaling code
 * needs no separate path for faceless fonts. Lookups by name or system weight are passed on to the
 * current World's registry.
 */
#include "platform/text/font.h"

#include <cmath>
#include <cstdio>

#include "platform/text/font_face.h"
#include "platform/text/font_registry.h"

namespace melvo::platform {

namespace {
// Ratios of the size used by faceless fonts.
constexpr float kSynthAscent = 0.9f;
constexpr float kSynthDescent = -0.3f;
constexpr float kSynthCapHeight = 0.7f;
constexpr float kSynthXHeight = 0.5f;

// NaN and infinity fail isfinite, so they get the default size just as zero and negative sizes do.
float validSize(float s) { return (std::isfinite(s) && s > 0) ? s : Font::kDefaultPointSize; }

// Indexed by the FontWeight value, so the order must match the enum.
constexpr std::string_view kWeightNames[] = {"Light", "Regular", "Semibold", "Bold", "Heavy"};
}  // namespace

FontWeight fontWeightFromCode(int code) {
  // Unsigned comparison: negative codes are out of range too.
  if (static_cast<unsigned>(code) > 4u) return FontWeight::Regular;
  return static_cast<FontWeight>(code);
}

std::string_view fontWeightName(FontWeight w) {
  auto i = static_cast<unsigned>(w);
  return i < 5 ? kWeightNames[i] : kWeightNames[1];
}

FontPtr Font::make(FontFacePtr face, float pointSize, bool isSystemFont, FontWeight weight, bool italic) {
  if (!face) return synthetic("", pointSize, weight, italic, isSystemFont);
  auto f = std::shared_ptr<Font>(new Font());
  f->pointSize_ = validSize(pointSize);
  f->system_ = isSystemFont;
  // A registered face overrides the requested weight and italic with its own; only a system font
  // keeps what was asked for.
  f->weight_ = isSystemFont ? weight : face->info().weight;
  f->italic_ = isSystemFont ? italic : face->info().italic;
  // Moved last, because the lines above still read face->info().
  f->face_ = std::move(face);
  return f;
}

FontPtr Font::synthetic(std::string faceName, float pointSize, FontWeight weight, bool italic, bool isSystemFont) {
  auto f = std::shared_ptr<Font>(new Font());
  f->pointSize_ = validSize(pointSize);
  f->system_ = isSystemFont;
  f->weight_ = weight;
  f->italic_ = italic;
  auto info = std::make_shared<FontFaceInfo>();
  info->faceName = faceName;
  info->familyName = faceName;
  info->styleName = std::string(fontWeightName(weight)) + (italic ? " Italic" : "");
  info->weight = weight;
  info->italic = italic;
  info->unitsPerEm = 1000;
  // Rounded, not truncated, since ratios such as 0.9f have no exact binary form. At size 20 the
  // ascender comes out as 900 * 20 / 1000 = 18.
  info->ascender = static_cast<int>(std::lround(kSynthAscent * 1000));
  info->descender = static_cast<int>(std::lround(kSynthDescent * 1000));
  info->lineGap = 0;
  info->capHeight = static_cast<int>(std::lround(kSynthCapHeight * 1000));
  info->xHeight = static_cast<int>(std::lround(kSynthXHeight * 1000));
  f->syntheticInfo_ = std::move(info);
  return f;
}

FontPtr Font::named(const std::string& faceName, float pointSize) {
  return FontRegistry::shared().font(faceName, pointSize);
}

FontPtr Font::systemFont(float pointSize, FontWeight weight) {
  return FontRegistry::shared().systemFont(pointSize, weight, false);
}

FontPtr Font::italicSystemFont(float pointSize) {
  return FontRegistry::shared().systemFont(pointSize, FontWeight::Regular, true);
}

// Relies on each factory setting one of the two pointers; a Font with neither would dereference
// null here.
const FontFaceInfo& Font::faceInfo() const { return face_ ? face_->info() : *syntheticInfo_; }
const std::string& Font::faceName() const { return faceInfo().faceName; }
const std::string& Font::familyName() const { return faceInfo().familyName; }

namespace {
float scaled(const Font& f, int units) {
  const auto& info = f.faceInfo();
  return static_cast<float>(units) * f.pointSize() / static_cast<float>(info.unitsPerEm > 0 ? info.unitsPerEm : 1000);
}
}  // namespace

float Font::ascender() const { return scaled(*this, faceInfo().ascender); }
float Font::descender() const { return scaled(*this, faceInfo().descender); }
float Font::leading() const { return scaled(*this, faceInfo().lineGap); }
// The descender is negative, so subtracting it adds its depth: a synthetic font at size 10 gives 9
// + 3 + 0 = 12.
float Font::lineHeight() const { return ascender() - descender() + leading(); }
float Font::capHeight() const { return scaled(*this, faceInfo().capHeight); }
float Font::xHeight() const { return scaled(*this, faceInfo().xHeight); }

FontPtr Font::withSize(float pointSize) const {
  // The copy shares the face or synthetic metrics, which do not depend on size.
  auto f = std::shared_ptr<Font>(new Font(*this));
  f->pointSize_ = validSize(pointSize);
  return f;
}

bool Font::operator==(const Font& o) const {
  // Loaded faces compare by pointer, faceless fonts by name, and one kind never equals the other.
  bool sameFace = face_ ? face_ == o.face_ : (!o.face_ && faceName() == o.faceName());
  return sameFace && pointSize_ == o.pointSize_ && weight_ == o.weight_ && italic_ == o.italic_ && system_ == o.system_;
}

std::string Font::description() const {
  // Holds only the size; the name, of any length, is joined as a string. Example: "system(Bold
  // italic) System 17pt".
  char buf[64];
  std::snprintf(buf, sizeof buf, " %gpt", static_cast<double>(pointSize_));
  std::string out = system_ ? "system(" + std::string(fontWeightName(weight_)) + (italic_ ? " italic" : "") + ") " : "";
  return out + faceName() + buf;
}

bool sameFont(const FontPtr& a, const FontPtr& b) {
  // Also covers two nulls, so the next test only meets a single null.
  if (a == b) return true;
  if (!a || !b) return false;
  return *a == *b;
}

}  // namespace melvo::platform

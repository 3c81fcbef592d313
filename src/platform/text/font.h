#pragma once
// A font: a face at a point size. Faces come from the FontRegistry (a registered font file)
// or are the system font, whose stand-in is DejaVu Sans. Metrics are read from the face's
// own tables (horizontal header and OS/2) and scaled to the size, so they are those of the
// real font file:
//   ascender  > 0, distance from the baseline to the top of the line box
//   descender < 0, distance from the baseline to the bottom of the line box
//   leading   >= 0, the face's line gap
//   lineHeight = ascender - descender + leading
//   capHeight  height of the capitals (OS/2, else measured from "H")
// Fonts are immutable and shared as FontPtr; nullptr stands for "no font".
// A font made without a face (Font::make(nullptr, ...), or the system font on a machine
// without DejaVu) is named by the caller and uses fixed ratios of its size: ascender 0.9,
// descender -0.3, leading 0, cap height 0.7, x-height 0.5 (the fake measurer's figures).
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace melvo::platform {

// The app's weight code 0..4; any other value means Regular.
enum class FontWeight : int { Light = 0, Regular = 1, Semibold = 2, Bold = 3, Heavy = 4 };
FontWeight fontWeightFromCode(int code);
// "Light", "Regular", "Semibold", "Bold", "Heavy".
std::string_view fontWeightName(FontWeight w);

// A face's design metrics in font units (shared by every size of the face).
struct FontFaceInfo {
  std::string faceName;    // PostScript name, e.g. "Lato-Regular"
  std::string familyName;  // e.g. "Lato"
  std::string styleName;   // e.g. "Regular", "Bold Italic"
  std::string path;        // file it was read from ("" for data)
  FontWeight weight = FontWeight::Regular;
  bool italic = false;
  int unitsPerEm = 1000;
  int ascender = 0;   // > 0
  int descender = 0;  // < 0
  int lineGap = 0;
  int capHeight = 0;
  int xHeight = 0;
};

class FontFace;  // the loaded face (FreeType/HarfBuzz handles), see font_face.h
using FontFacePtr = std::shared_ptr<const FontFace>;

class Font;
using FontPtr = std::shared_ptr<const Font>;

class Font {
 public:
  // A face at a size (size <= 0 or not finite counts as the system default size 17).
  static FontPtr make(FontFacePtr face, float pointSize, bool isSystemFont = false,
                      FontWeight requestedWeight = FontWeight::Regular, bool requestedItalic = false);
  // A font with no face (for tests with the fake measurer and machines without fonts).
  static FontPtr synthetic(std::string faceName, float pointSize, FontWeight weight = FontWeight::Regular,
                           bool italic = false, bool isSystemFont = false);
  static constexpr float kDefaultPointSize = 17.0f;

  // Lookups in the current World's registry (see FontRegistry).
  // The registered face of that name at the size, or nullptr when not registered.
  static FontPtr named(const std::string& faceName, float pointSize);
  // The system font of the weight (DejaVu Sans: Light uses ExtraLight; Semibold, Bold and
  // Heavy use Bold). Never nullptr.
  static FontPtr systemFont(float pointSize, FontWeight weight = FontWeight::Regular);
  static FontPtr italicSystemFont(float pointSize);
  static FontPtr boldSystemFont(float pointSize) { return systemFont(pointSize, FontWeight::Bold); }

  const std::string& faceName() const;
  const std::string& familyName() const;
  float pointSize() const { return pointSize_; }
  // The weight asked for (the system font keeps it even when its file has fewer weights);
  // for registered faces the face's own weight.
  FontWeight weight() const { return weight_; }
  bool italic() const { return italic_; }
  bool isSystemFont() const { return system_; }

  float ascender() const;
  float descender() const;
  float leading() const;
  float lineHeight() const;
  float capHeight() const;
  float xHeight() const;

  const FontFaceInfo& faceInfo() const;
  const FontFacePtr& face() const { return face_; }

  FontPtr withSize(float pointSize) const;
  bool hasFace() const { return face_ != nullptr; }

  // Same face, size, and (system) weight and italic.
  bool operator==(const Font& other) const;
  bool operator!=(const Font& other) const { return !(*this == other); }
  std::string description() const;

 private:
  Font() = default;
  FontFacePtr face_;
  float pointSize_ = kDefaultPointSize;
  FontWeight weight_ = FontWeight::Regular;
  bool italic_ = false;
  bool system_ = false;
  std::shared_ptr<const FontFaceInfo> syntheticInfo_;  // set when there is no face
};

// Two fonts, possibly null, are the same.
bool sameFont(const FontPtr& a, const FontPtr& b);

}  // namespace melvo::platform

#pragma once
// Attributed text: a string and runs of attributes over it. Indexes and ranges count UTF-16
// code units, as the platform's strings do (an emoji outside the basic plane is 2 units), so
// ranges computed from string lengths elsewhere in the system apply unchanged. The text is
// given and read as UTF-8.
//
// The runs always cover the whole text, in order, with no gaps; neighbours with equal
// attributes are merged, so runs() is the canonical split that tests read.
// Operations with a range outside the text change nothing and answer false.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/color.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/image.h"
#include "platform/text/font.h"
#include "platform/text/paragraph_style.h"

namespace melvo::platform {

struct TextRange {
  size_t location = 0;
  size_t length = 0;
  static constexpr size_t kNotFound = static_cast<size_t>(-1);
  static TextRange notFound() { return {kNotFound, 0}; }
  bool found() const { return location != kNotFound; }
  size_t end() const { return location + length; }
  bool operator==(const TextRange&) const = default;
};

// An inline picture; its character in the text is U+FFFC (the object replacement character).
struct TextAttachment {
  ImagePtr image;
  Rect bounds;  // in points, relative to the baseline (origin.y < 0 goes below it)
  bool operator==(const TextAttachment& o) const;
};

enum class UnderlineStyle : int { None = 0, Single = 1, Thick = 2, Double = 9 };

// The attribute dictionary; an unset field is an absent key.
struct TextAttributes {
  FontPtr font;
  std::optional<Color> foregroundColor;
  std::optional<Color> backgroundColor;
  std::optional<float> kern;  // extra advance after each character, in points
  ParagraphStylePtr paragraphStyle;
  std::optional<TextAttachment> attachment;
  std::optional<UnderlineStyle> underlineStyle;
  std::optional<Color> underlineColor;
  std::optional<float> baselineOffset;

  // Every field of `other` that is set replaces this one's.
  void merge(const TextAttributes& other);
  bool empty() const;
  bool operator==(const TextAttributes& o) const;
  bool operator!=(const TextAttributes& o) const { return !(*this == o); }
};

// Keys for removing one attribute.
enum class TextAttributeKey {
  Font, ForegroundColor, BackgroundColor, Kern, ParagraphStyle, Attachment, UnderlineStyle, UnderlineColor,
  BaselineOffset,
};

struct TextRun {
  TextRange range;
  TextAttributes attributes;
};

// The object replacement character that stands for an attachment, in UTF-8.
inline constexpr const char* kAttachmentCharacter = "\xEF\xBF\xBC";

class AttributedString {
 public:
  AttributedString() = default;
  explicit AttributedString(std::string_view utf8, const TextAttributes& attributes = {});
  // One attachment character carrying the attachment.
  static AttributedString withAttachment(const TextAttachment& attachment);

  std::string string() const;  // UTF-8
  const std::u16string& utf16() const { return text_; }
  size_t length() const { return text_.size(); }  // UTF-16 units
  bool empty() const { return text_.empty(); }

  // The coalesced runs; empty for an empty string.
  std::vector<TextRun> runs() const;
  // The attributes at a UTF-16 index, and optionally the run's full range around it. An index
  // past the end answers empty attributes and a not-found range.
  TextAttributes attributesAt(size_t index, TextRange* effectiveRange = nullptr) const;

  void append(const AttributedString& other);
  void append(std::string_view utf8, const TextAttributes& attributes = {});
  // Replaces the attributes of the range wholesale.
  bool setAttributes(const TextAttributes& attributes, TextRange range);
  // Merges the given attributes into the range's existing ones.
  bool addAttributes(const TextAttributes& attributes, TextRange range);
  bool removeAttribute(TextAttributeKey key, TextRange range);
  // Replaces the characters of the range by the text; the new text takes the attributes of the
  // first replaced character (or of the character before when the range is empty), as the
  // platform does.
  bool replaceCharacters(TextRange range, std::string_view utf8);
  AttributedString substring(TextRange range) const;  // empty on a bad range

  // UTF-16 range of the first / last occurrence of the text; notFound when absent or empty.
  TextRange find(std::string_view utf8) const;
  TextRange findLast(std::string_view utf8) const;
  TextRange fullRange() const { return {0, length()}; }

  // UTF-16 <-> UTF-8 helpers (ill-formed input becomes U+FFFD).
  static std::u16string toUTF16(std::string_view utf8);
  static std::string toUTF8(std::u16string_view utf16);
  // UTF-16 length of UTF-8 text (the platform's string length).
  static size_t utf16Length(std::string_view utf8);

  bool operator==(const AttributedString& o) const;

 private:
  struct Span {
    size_t length;
    TextAttributes attributes;
  };
  bool validRange(TextRange r) const { return r.location <= text_.size() && r.length <= text_.size() - r.location; }
  // Splits spans so that a boundary falls at index; returns the span index starting there.
  size_t splitAt(size_t index);
  void coalesce();

  std::u16string text_;
  std::vector<Span> spans_;
};

}  // namespace melvo::platform

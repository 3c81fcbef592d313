/*
 * Stores text as UTF-16 and its attributes as a list of spans that hold only lengths, so a span's
 * position is the sum of the lengths before it. Those lengths must add up to the text's size. An
 * edit of a range checks it, splits spans at both ends with splitAt(), changes the whole spans
 * between, and ends with coalesce() to restore the canonical form. UTF-8 input is decoded by
 * decodeUTF8(), which both toUTF16() and utf16Length() use, so that lengths and ranges agree.
 */
#include "platform/text/attributed_string.h"

#include <algorithm>

#include "platform/text/utf8.h"

namespace melvo::platform {

// ---------------------------------------------------------------------------------------------
// Attributes

bool TextAttachment::operator==(const TextAttachment& o) const {
  // The same pointer, or two nulls, passes at once; otherwise both images must exist and match in
  // pixels and name, so separately loaded copies of one picture count as equal.
  bool sameImage = image == o.image || (image && o.image && image->samePixels(*o.image) &&
                                        image->name() == o.image->name());
  return sameImage && bounds == o.bounds;
}

// A field counts as set even when its value is zero: a kern of 0 or UnderlineStyle::None replaces
// what was there, because the test is on the optional and not on its value.
void TextAttributes::merge(const TextAttributes& o) {
  if (o.font) font = o.font;
  if (o.foregroundColor) foregroundColor = o.foregroundColor;
  if (o.backgroundColor) backgroundColor = o.backgroundColor;
  if (o.kern) kern = o.kern;
  if (o.paragraphStyle) paragraphStyle = o.paragraphStyle;
  if (o.attachment) attachment = o.attachment;
  if (o.underlineStyle) underlineStyle = o.underlineStyle;
  if (o.underlineColor) underlineColor = o.underlineColor;
  if (o.baselineOffset) baselineOffset = o.baselineOffset;
}

bool TextAttributes::empty() const {
  return !font && !foregroundColor && !backgroundColor && !kern && !paragraphStyle && !attachment &&
         !underlineStyle && !underlineColor && !baselineOffset;
}

bool TextAttributes::operator==(const TextAttributes& o) const {
  // Styles are compared by content when the pointers differ, so coalesce() can join runs whose
  // equal styles were made separately.
  bool sameStyle = paragraphStyle == o.paragraphStyle ||
                   (paragraphStyle && o.paragraphStyle && *paragraphStyle == *o.paragraphStyle);
  return sameFont(font, o.font) && foregroundColor == o.foregroundColor && backgroundColor == o.backgroundColor &&
         kern == o.kern && sameStyle && attachment == o.attachment && underlineStyle == o.underlineStyle &&
         underlineColor == o.underlineColor && baselineOffset == o.baselineOffset;
}

// ---------------------------------------------------------------------------------------------
// UTF conversions

namespace {
constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point of UTF-8 at i (advancing i); ill-formed bytes give U+FFFD.
char32_t decodeUTF8(std::string_view s, size_t& i) {
  auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int len;
  char32_t cp;
  if ((b0 & 0xE0) == 0xC0) {
    len = 2;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4;
    cp = b0 & 0x07;
  } else {
    ++i;
    return kReplacement;
  }
  // A sequence cut off by the end of the text consumes only its lead byte, and the bytes left are
  // decoded on their own: a final E2 82 gives two U+FFFD.
  if (i + len > s.size()) {
    ++i;
    return kReplacement;
  }
  for (int k = 1; k < len; ++k) {
    auto b = static_cast<unsigned char>(s[i + k]);
    // Only the lead byte is skipped, so the byte that broke the sequence is still read: E2 41 42
    // gives U+FFFD, "A", "B".
    if ((b & 0xC0) != 0x80) {
      ++i;
      return kReplacement;
    }
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC, the euro
    // sign.
    cp = (cp << 6) | (b & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are ill-formed.
  static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
  // kMin is indexed by sequence length and holds the smallest value that needs it. C0 80 decodes
  // to 0, below the 0x80 for two bytes, and is refused.
  if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return kReplacement;
  }
  i += len;
  return cp;
}

}  // namespace

std::u16string AttributedString::toUTF16(std::string_view s) {
  std::u16string out;
  // The byte count is enough room: one to three bytes give one unit, four bytes give two, and an
  // ill-formed byte gives one.
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    char32_t cp = decodeUTF8(s, i);
    if (cp >= 0x10000) {
      // Splits the 20 bits left into two halves of ten: U+1F600 leaves 0xF600, giving D83D and
      // DE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string AttributedString::toUTF8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t cp = s[i];
    // A high surrogate is joined only to a low one right after it, and the extra ++i steps over
    // that second unit. D83D DE00 gives back U+1F600.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = kReplacement;  // a lone surrogate (e.g. a range that cut a pair)
    }
    appendUtf8(out, cp);
  }
  return out;
}

size_t AttributedString::utf16Length(std::string_view s) {
  size_t n = 0, i = 0;
  while (i < s.size()) n += decodeUTF8(s, i) >= 0x10000 ? 2 : 1;
  return n;
}

// ---------------------------------------------------------------------------------------------
// AttributedString

AttributedString::AttributedString(std::string_view utf8, const TextAttributes& attributes)
    : text_(toUTF16(utf8)) {
  // Empty text gets no span, as no stored span may have length zero; the attributes given with it
  // are dropped.
  if (!text_.empty()) spans_.push_back({text_.size(), attributes});
}

AttributedString AttributedString::withAttachment(const TextAttachment& attachment) {
  TextAttributes a;
  a.attachment = attachment;
  return AttributedString(kAttachmentCharacter, a);
}

std::string AttributedString::string() const { return toUTF8(text_); }

std::vector<TextRun> AttributedString::runs() const {
  std::vector<TextRun> out;
  size_t loc = 0;
  for (const auto& s : spans_) {
    out.push_back({{loc, s.length}, s.attributes});
    loc += s.length;
  }
  return out;
}

TextAttributes AttributedString::attributesAt(size_t index, TextRange* effective) const {
  size_t loc = 0;
  for (const auto& s : spans_) {
    // The strict comparison gives a boundary to the run that starts there: with lengths 3 and 2,
    // index 3 answers the second run, {3, 2}, and index 5 is past the end.
    if (index < loc + s.length) {
      if (effective) *effective = {loc, s.length};
      return s.attributes;
    }
    loc += s.length;
  }
  if (effective) *effective = TextRange::notFound();
  return {};
}

size_t AttributedString::splitAt(size_t index) {
  size_t loc = 0;
  for (size_t i = 0; i < spans_.size(); ++i) {
    // An index already on a boundary splits nothing, so no span of length zero arises.
    if (index == loc) return i;
    if (index < loc + spans_[i].length) {
      // With one span of 5 and index 2, the tail takes 3, the head keeps 2, and the answer is 1,
      // the tail's index.
      Span tail{loc + spans_[i].length - index, spans_[i].attributes};
      spans_[i].length = index - loc;
      spans_.insert(spans_.begin() + static_cast<std::ptrdiff_t>(i) + 1, tail);
      return i + 1;
    }
    loc += spans_[i].length;
  }
  // The end of the text answers one past the last span, which callers use as an exclusive bound.
  return spans_.size();
}

void AttributedString::coalesce() {
  std::vector<Span> out;
  out.reserve(spans_.size());
  for (auto& s : spans_) {
    if (s.length == 0) continue;
    // Comparing with the last span kept, not the last one read, folds a whole row of equal
    // neighbours into one.
    if (!out.empty() && out.back().attributes == s.attributes) {
      out.back().length += s.length;
    } else {
      out.push_back(std::move(s));
    }
  }
  spans_ = std::move(out);
}

void AttributedString::append(const AttributedString& other) {
  text_ += other.text_;
  spans_.insert(spans_.end(), other.spans_.begin(), other.spans_.end());
  coalesce();
}

void AttributedString::append(std::string_view utf8, const TextAttributes& attributes) {
  append(AttributedString(utf8, attributes));
}

bool AttributedString::setAttributes(const TextAttributes& attributes, TextRange range) {
  // A not-found range from find() is refused here too, since its location is the largest size_t.
  if (!validRange(range)) return false;
  if (range.length == 0) return true;
  // The start is split first: the second split falls after it and so leaves index a valid, while
  // the reverse order would shift b. For {2, 3} in a single span of 10, the spans become 2, 3, 5
  // with a = 1 and b = 2.
  size_t a = splitAt(range.location);
  size_t b = splitAt(range.end());
  for (size_t i = a; i < b; ++i) spans_[i].attributes = attributes;
  coalesce();
  return true;
}

bool AttributedString::addAttributes(const TextAttributes& attributes, TextRange range) {
  if (!validRange(range)) return false;
  if (range.length == 0) return true;
  size_t a = splitAt(range.location);
  size_t b = splitAt(range.end());
  for (size_t i = a; i < b; ++i) spans_[i].attributes.merge(attributes);
  coalesce();
  return true;
}

bool AttributedString::removeAttribute(TextAttributeKey key, TextRange range) {
  if (!validRange(range)) return false;
  if (range.length == 0) return true;
  size_t a = splitAt(range.location);
  size_t b = splitAt(range.end());
  for (size_t i = a; i < b; ++i) {
    auto& at = spans_[i].attributes;
    switch (key) {
      case TextAttributeKey::Font: at.font.reset(); break;
      case TextAttributeKey::ForegroundColor: at.foregroundColor.reset(); break;
      case TextAttributeKey::BackgroundColor: at.backgroundColor.reset(); break;
      case TextAttributeKey::Kern: at.kern.reset(); break;
      case TextAttributeKey::ParagraphStyle: at.paragraphStyle.reset(); break;
      case TextAttributeKey::Attachment: at.attachment.reset(); break;
      case TextAttributeKey::UnderlineStyle: at.underlineStyle.reset(); break;
      case TextAttributeKey::UnderlineColor: at.underlineColor.reset(); break;
      case TextAttributeKey::BaselineOffset: at.baselineOffset.reset(); break;
    }
  }
  // Runs that differed only in the removed attribute are now equal and must be joined.
  coalesce();
  return true;
}

bool AttributedString::replaceCharacters(TextRange range, std::string_view utf8) {
  if (!validRange(range)) return false;
  std::u16string insert = toUTF16(utf8);
  // The attributes are read before the spans are cut, because the erase below may remove the run
  // they come from.
  TextAttributes attrs;
  if (range.length > 0) {
    attrs = attributesAt(range.location);
  } else if (range.location > 0) {
    attrs = attributesAt(range.location - 1);
  } else {
    // Text inserted at the very start takes the first character's attributes; in an empty string
    // these are the empty ones.
    attrs = attributesAt(0);
  }
  size_t a = splitAt(range.location);
  size_t b = splitAt(range.end());
  // An empty range gives a == b, so nothing is erased and the new span goes in at the split.
  spans_.erase(spans_.begin() + static_cast<std::ptrdiff_t>(a), spans_.begin() + static_cast<std::ptrdiff_t>(b));
  if (!insert.empty()) spans_.insert(spans_.begin() + static_cast<std::ptrdiff_t>(a), Span{insert.size(), attrs});
  // Text and spans must change by the same amount: replacing {1, 2} in a single run of 5 by three
  // units leaves spans 1, 3, 2 and a text of 6, before the spans are joined.
  text_.replace(range.location, range.length, insert);
  coalesce();
  return true;
}

AttributedString AttributedString::substring(TextRange range) const {
  AttributedString out;
  if (!validRange(range) || range.length == 0) return out;
  out.text_ = text_.substr(range.location, range.length);
  size_t loc = 0;
  for (const auto& s : spans_) {
    // Keeps the overlap of each span with the range: spans 4, 4, 4 and range {3, 5} give 1 and 4.
    // No coalesce() is needed, as neighbours in the source already differ.
    size_t b = std::max(loc, range.location);
    size_t e = std::min(loc + s.length, range.end());
    if (b < e) out.spans_.push_back({e - b, s.attributes});
    loc += s.length;
  }
  return out;
}

TextRange AttributedString::find(std::string_view utf8) const {
  std::u16string needle = toUTF16(utf8);
  // An empty needle would otherwise match at position 0. Positions count UTF-16 units, so a "b"
  // after one emoji outside the basic plane is found at {2, 1}.
  if (needle.empty()) return TextRange::notFound();
  size_t pos = text_.find(needle);
  if (pos == std::u16string::npos) return TextRange::notFound();
  return {pos, needle.size()};
}

TextRange AttributedString::findLast(std::string_view utf8) const {
  std::u16string needle = toUTF16(utf8);
  // Without this check, rfind would report an empty needle at the end of the text.
  if (needle.empty()) return TextRange::notFound();
  size_t pos = text_.rfind(needle);
  if (pos == std::u16string::npos) return TextRange::notFound();
  return {pos, needle.size()};
}

bool AttributedString::operator==(const AttributedString& o) const {
  // Comparing span by span is enough because both sides are coalesced: equal text with equal
  // attributes has the same split.
  if (text_ != o.text_ || spans_.size() != o.spans_.size()) return false;
  for (size_t i = 0; i < spans_.size(); ++i) {
    if (spans_[i].length != o.spans_[i].length || spans_[i].attributes != o.spans_[i].attributes) return false;
  }
  return true;
}

}  // namespace melvo::platform

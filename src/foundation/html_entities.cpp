#include "foundation/html_entities.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <iterator>
#include <cstdint>
#include <cstring>
#include <exception>
#include <utility>

#include "foundation/text_helpers.h"
#include "foundation/value_guards.h"
#include "platform/text/utf8.h"

namespace melvo {

namespace {

struct NamedReference {
  const char* name;
  int code;
};

// HTML 4 code points of the names the service uses, in table order.
constexpr std::array<NamedReference, 88> kNamedReferences = {{
    {"quot", 34},     {"amp", 38},      {"apos", 39},     {"lt", 60},       {"gt", 62},
    {"nbsp", 160},    {"copy", 169},    {"laquo", 171},   {"deg", 176},     {"sup2", 178},
    {"sup3", 179},    {"middot", 183},  {"sup1", 185},    {"raquo", 187},   {"frac14", 188},
    {"frac12", 189},  {"frac34", 190},  {"iquest", 191},  {"circ", 710},    {"tilde", 732},
    {"ndash", 8211},  {"mdash", 8212},  {"lsquo", 8216},  {"rsquo", 8217},  {"ldquo", 8220},
    {"rdquo", 8221},  {"bull", 8226},   {"hellip", 8230}, {"lsaquo", 8249}, {"rsaquo", 8250},
    {"euro", 8364},   {"Agrave", 192},  {"Aacute", 193},  {"Acirc", 194},   {"Atilde", 195},
    {"Auml", 196},    {"Ccedil", 199},  {"Egrave", 200},  {"Eacute", 201},  {"Ecirc", 202},
    {"Euml", 203},    {"Igrave", 204},  {"Iacute", 205},  {"Icirc", 206},   {"Iuml", 207},
    {"Ntilde", 209},  {"Ograve", 210},  {"Oacute", 211},  {"Ocirc", 212},   {"Otilde", 213},
    {"Ouml", 214},    {"Oslash", 216},  {"Ugrave", 217},  {"Uacute", 218},  {"Ucirc", 219},
    {"Uuml", 220},    {"Yacute", 221},  {"agrave", 224},  {"aacute", 225},  {"acirc", 226},
    {"atilde", 227},  {"auml", 228},    {"ccedil", 231},  {"egrave", 232},  {"eacute", 233},
    {"ecirc", 234},   {"euml", 235},    {"igrave", 236},  {"iacute", 237},  {"icirc", 238},
    {"iuml", 239},    {"ntilde", 241},  {"ograve", 242},  {"oacute", 243},  {"ocirc", 244},
    {"otilde", 245},  {"ouml", 246},    {"oslash", 248},  {"ugrave", 249},  {"uacute", 250},
    {"ucirc", 251},   {"uuml", 252},    {"yacute", 253},  {"yuml", 255},    {"spades", 9824},
    {"clubs", 9827},  {"hearts", 9829}, {"diams", 9830},
}};

constexpr const char* kTextPresentation = "\xEF\xB8\x8E";  // U+FE0E

// Where display differs from the plain character: typographic quotes become straight ones,
// the no-break space a plain space, the suits their text form.
std::string replacementFor(int code) {
  switch (code) {
    case 160:
      return " ";
    case 171:
    case 187:
    case 8216:
    case 8217:
    case 8249:
    case 8250:
      return "'";
    case 8220:
    case 8221:
      return "\"";
    case 710:
      return platform::utf8Of(0x26AC);
    case 732:
      return "~";
    case 8230:
      return "...";
    case 9824:
    case 9827:
    case 9829:
    case 9830:
      return platform::utf8Of(static_cast<char32_t>(code)) + kTextPresentation;
    default:
      return platform::utf8Of(static_cast<char32_t>(code));
  }
}

// The lengths of a reference that cleanString decodes ("&" and ";" included), in UTF-16 units.
constexpr std::size_t kMinReferenceUnits = 4;
constexpr std::size_t kMaxReferenceUnits = 10;

// Length in UTF-16 code units, as the reference length limits are counted.
std::size_t utf16Length(std::string_view text) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c & 0xC0) == 0x80) continue;  // continuation byte
    units += c >= 0xF0 ? 2 : 1;
  }
  return units;
}

int digitValue(char c, int base) {
  int v = -1;
  if (c >= '0' && c <= '9') v = c - '0';
  else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
  else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
  return v >= 0 && v < base ? v : -1;
}

// The replacement of one reference ("&...;", 4 to 10 characters); "" when unknown.
std::string decodeReference(std::string_view ref) {
  const auto& characters = Characters::characterMap();
  std::string codeText;
  if (ref[1] != '#') {
    const auto& sequences = Characters::sequenceMap();
    auto it = sequences.find(ref);
    if (it == sequences.end()) return {};
    codeText = std::to_string(it->second);
  } else {
    std::size_t pos = 2;
    int base = 10;
    if (ref[2] == 'x' || ref[2] == 'X') {
      base = 16;
      pos = 3;
    }
    const std::string_view digits = ref.substr(pos, ref.size() - 1 - pos);
    std::uint64_t number = 0;
    std::size_t count = 0;
    for (char c : digits) {
      const int v = digitValue(c, base);
      if (v < 0) break;
      number = number * base + v;  // at most 7 digits: no overflow
      ++count;
    }
    if (count == 0) return {};
    codeText = std::to_string(number);
  }
  auto it = characters.find(codeText);
  return it == characters.end() ? std::string() : it->second;
}

struct FixedReplacement {
  std::string_view find;
  std::string_view replace;
};

// Applied in this order; the second row can uncover a reference a later row decodes.
constexpr std::array<FixedReplacement, 18> kFixedReplacements = {{
    {"&amp;amp;", "&"},
    {"&amp;", "&"},
    {"&Amp;", "&"},
    {"&#38;", "&"},
    {"&#038;", "&"},
    {"&nbsp;", " "},
    {"#160;", " "},
    {"&#39;", "'"},
    {"&#039;", "'"},
    {"#039;", "'"},
    {"&ndash;", "-"},
    {"&quot;", "\""},
    {"&lsquo;", "'"},
    {"&rsquo;", "'"},
    {"&Quot;", "\""},
    {"&gt;", ">"},
    {"&lt;", "<"},
    {"&copy;", "\xC2\xA9"},
}};

// Every pattern begins with "&" or "#" and one more character. The rows whose two leading
// characters occur in a text, as bits: a row outside the set cannot match, so its pass is
// skipped; the set is worked out again after a pass whose replacements can start new pairs.
using FixedRowSet = std::uint32_t;
static_assert(kFixedReplacements.size() <= 32);

// The rows beginning with "&" (index 0) or "#" (index 1) and then a character.
using FixedRowsByPair = std::array<std::array<FixedRowSet, 256>, 2>;
constexpr FixedRowsByPair kFixedRowsByPair = [] {
  FixedRowsByPair table{};
  for (std::size_t row = 0; row < kFixedReplacements.size(); ++row) {
    const std::string_view find = kFixedReplacements[row].find;
    if (find.size() < 2 || (find[0] != '&' && find[0] != '#')) throw "a pattern must begin with & or #";
    table[find[0] == '#' ? 1 : 0][static_cast<unsigned char>(find[1])] |= FixedRowSet{1} << row;
  }
  return table;
}();

FixedRowSet fixedRowsPossibleIn(std::string_view text) {
  if (text.size() < 2) return 0;
  FixedRowSet rows = 0;
  const char* const last = text.data() + text.size() - 1;  // a pair starts before the last byte
  for (std::size_t lead = 0; lead < 2; ++lead) {
    const char leading = lead == 0 ? '&' : '#';
    for (const char* p = text.data(); p < last; ++p) {
      p = static_cast<const char*>(std::memchr(p, leading, static_cast<std::size_t>(last - p)));
      if (p == nullptr) break;
      rows |= kFixedRowsByPair[lead][static_cast<unsigned char>(p[1])];
    }
  }
  return rows;
}

// Every replacement is shorter than its pattern, and not empty.
constexpr bool replacementsShrink() {
  for (const auto& row : kFixedReplacements) {
    if (row.replace.empty() || row.replace.size() >= row.find.size()) return false;
  }
  return true;
}
static_assert(replacementsShrink());

// Whether a replacement can give a row a new chance to match: when it holds a "&" or "#", or
// its first character follows a "&" or "#" in some pattern. A pass whose replacement cannot
// leaves the set of possible rows as it was (a superset of what can still match).
constexpr bool makesNewPairs(std::string_view replace) {
  if (replace.find_first_of("&#") != std::string_view::npos) return true;
  const auto first = static_cast<unsigned char>(replace.front());
  return kFixedRowsByPair[0][first] != 0 || kFixedRowsByPair[1][first] != 0;
}

// Replaces every occurrence of `find`, left to right, in place: the text only shrinks, so what
// is written never overtakes what is still to be searched. True when there was one.
bool replaceAll(std::string& text, std::string_view find, std::string_view replace) {
  std::size_t pos = text.find(find);
  if (pos == std::string::npos) return false;
  char* const data = text.data();
  std::size_t written = pos;
  std::size_t from = pos;
  while (pos != std::string::npos) {
    if (written != from) std::memmove(data + written, data + from, pos - from);
    written += pos - from;
    std::memcpy(data + written, replace.data(), replace.size());
    written += replace.size();
    from = pos + find.size();
    pos = text.find(find, from);
  }
  std::memmove(data + written, data + from, text.size() - from);
  text.resize(written + text.size() - from);
  return true;
}

}  // namespace

const std::map<std::string, int, std::less<>>& Characters::sequenceMap() {
  static const auto* map = [] {
    auto* m = new std::map<std::string, int, std::less<>>();
    for (const auto& r : kNamedReferences) m->emplace(std::string("&") + r.name + ";", r.code);
    return m;
  }();
  return *map;
}

const std::map<std::string, std::string, std::less<>>& Characters::characterMap() {
  static const auto* map = [] {
    auto* m = new std::map<std::string, std::string, std::less<>>();
    for (const auto& r : kNamedReferences) m->emplace(std::to_string(r.code), replacementFor(r.code));
    return m;
  }();
  return *map;
}

namespace {
struct HtmlReference {
  std::string_view name;
  std::string_view text;
};
constexpr HtmlReference kHtmlReferences[] = {
#include "foundation/html_named_references.inc"
};
}  // namespace

std::optional<std::pair<std::string_view, std::size_t>> Characters::longestHtmlReference(std::string_view text) {
  // Names are letters and digits, then ";" for all but the older few: take the longest such
  // run and try it, then ever shorter prefixes of it (so "&notit;" reads as "¬it;").
  std::size_t run = 0;
  while (run < text.size() && run < kLongestHtmlReferenceName &&
         std::isalnum(static_cast<unsigned char>(text[run])) != 0) {
    ++run;
  }
  if (run == 0) return std::nullopt;
  const auto find = [](std::string_view name) -> const HtmlReference* {
    const auto* end = std::end(kHtmlReferences);
    const auto* it = std::lower_bound(std::begin(kHtmlReferences), end, name,
                                      [](const HtmlReference& r, std::string_view n) { return r.name < n; });
    return it != end && it->name == name ? it : nullptr;
  };
  if (run < text.size() && text[run] == ';') {
    if (const auto* r = find(text.substr(0, run + 1))) return std::make_pair(r->text, run + 1);
  }
  for (std::size_t length = run; length > 0; --length) {
    if (const auto* r = find(text.substr(0, length))) return std::make_pair(r->text, length);
  }
  return std::nullopt;
}

namespace {
// What HTML reads for the code of a numeric reference: the replacement character for no
// character, the Windows-1252 reading for the C1 controls that have one, else the code itself.
std::uint32_t htmlNumericCharacter(std::uint32_t cp) {
  static constexpr std::uint16_t kC1[32] = {
      0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
  if (cp >= 0x80 && cp <= 0x9F) return kC1[cp - 0x80];
  return cp;
}
}  // namespace

std::optional<std::pair<std::string, std::size_t>> Characters::readHtmlReference(std::string_view text) {
  if (text.empty()) return std::nullopt;
  if (text[0] != '#') {
    auto named = longestHtmlReference(text);
    if (!named) return std::nullopt;
    return std::make_pair(std::string(named->first), named->second);
  }
  const bool hex = text.size() > 1 && (text[1] == 'x' || text[1] == 'X');
  std::size_t pos = hex ? 2 : 1;
  const std::size_t firstDigit = pos;
  std::uint32_t cp = 0;
  for (; pos < text.size(); ++pos) {
    const int d = digitValue(text[pos], hex ? 16 : 10);
    if (d < 0) break;
    // Past the last code point the value stays "too large" however many digits follow.
    cp = cp > 0x10FFFF ? 0x110000 : cp * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
  }
  if (pos == firstDigit) return std::nullopt;  // "&#" or "&#x" without digits is text
  if (pos < text.size() && text[pos] == ';') ++pos;
  return std::make_pair(platform::utf8Of(htmlNumericCharacter(cp)), pos);
}

const std::string& Characters::middot() {
  static const std::string s = "\xC2\xB7";
  return s;
}

const std::string& Characters::tripleMiddot() {
  static const std::string s = "\xC2\xB7\xC2\xB7\xC2\xB7";
  return s;
}

namespace Util {

std::string convertHTMLEntities(std::string&& text) {
  try {
    std::string out(std::move(text));
    // Every pattern holds a "&" or a "#": text without either has nothing to replace.
    FixedRowSet possible = fixedRowsPossibleIn(out);
    for (std::size_t row = 0; possible != 0 && row < kFixedReplacements.size(); ++row) {
      if ((possible & (FixedRowSet{1} << row)) == 0) continue;
      const FixedReplacement& r = kFixedReplacements[row];
      if (replaceAll(out, r.find, r.replace) && makesNewPairs(r.replace)) possible = fixedRowsPossibleIn(out);
    }
    return out;
  } catch (const std::exception&) {
    return {};
  }
}

std::string convertHTMLEntities(std::string_view text) {
  try {
    return convertHTMLEntities(std::string(text));
  } catch (const std::exception&) {
    return {};
  }
}

std::string convertHTMLEntities(const Value* text) {
  if (!isNonEmptyString(text)) return {};
  return convertHTMLEntities(std::string_view(text->get_ref<const std::string&>()));
}

}  // namespace Util

namespace Util_n {

std::string cleanString(std::string_view text) {
  try {
    // Blanks and tabs only; line breaks stay.
    const std::string s = trimWhitespace(text);
    if (s.empty()) return {};
    std::size_t amp = s.find('&');
    if (amp == std::string::npos) return s;
    std::string out;
    out.reserve(s.size());
    std::size_t copied = 0;
    // A ";" pairs only with the nearest "&" before it, and a reference is at most
    // kMaxReferenceUnits UTF-16 units long (never more bytes than three per unit), so each
    // "&" looks only up to the next "&" and no further than that many bytes: one pass.
    while (amp != std::string::npos) {
      const std::size_t next = s.find('&', amp + 1);
      const std::size_t end = std::min({next, s.size(), amp + 1 + 3 * kMaxReferenceUnits});
      const std::size_t semi = std::string_view(s).substr(0, end).find(';', amp + 1);
      if (semi != std::string::npos) {
        const std::string_view ref = std::string_view(s).substr(amp, semi - amp + 1);
        const std::size_t length = utf16Length(ref);
        if (length >= kMinReferenceUnits && length <= kMaxReferenceUnits) {
          out.append(s, copied, amp - copied);
          out += decodeReference(ref);
          copied = semi + 1;
        }
      }
      amp = next;
    }
    out.append(s, copied, std::string::npos);
    return out;
  } catch (const std::exception&) {
    return {};
  }
}

std::string cleanString(const Value* text) {
  if (!isNonEmptyString(text)) return {};
  return cleanString(std::string_view(text->get_ref<const std::string&>()));
}

}  // namespace Util_n

namespace {

std::string asciiLowerForHtmlTag(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

std::string StringExtension::htmlDecoded(std::string_view text) {
  // Without a tag or a reference every character stays as it is (most titles): no UTF-8 check
  // and no walk needed.
  if (text.find_first_of("<&") == std::string_view::npos) return std::string(text);
  if (!platform::isValidUtf8(text)) return std::string(text);
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  std::string skipUntil;  // the closing tag of a script or style element being dropped
  while (i < text.size()) {
    const char c = text[i];
    if (c == '<') {
      const size_t close = text.find('>', i + 1);
      if (close == std::string_view::npos) {
        if (skipUntil.empty()) out.append(text.substr(i));
        break;
      }
      std::string_view tag = text.substr(i + 1, close - i - 1);
      size_t nameEnd = 0;
      const bool closing = !tag.empty() && tag[0] == '/';
      size_t nameStart = closing ? 1 : 0;
      nameEnd = nameStart;
      while (nameEnd < tag.size() && std::isalnum(static_cast<unsigned char>(tag[nameEnd]))) ++nameEnd;
      const std::string name = asciiLowerForHtmlTag(tag.substr(nameStart, nameEnd - nameStart));
      i = close + 1;
      if (!skipUntil.empty()) {
        if (closing && name == skipUntil) skipUntil.clear();
        continue;
      }
      if (!closing && (name == "script" || name == "style")) skipUntil = name;
      if (!closing && name == "br") out.push_back('\n');
      continue;
    }
    if (!skipUntil.empty()) {
      ++i;
      continue;
    }
    if (c == '&') {
      if (auto ref = Characters::readHtmlReference(text.substr(i + 1))) {
        out += ref->first;
        i += 1 + ref->second;
        continue;
      }
    }
    out.push_back(c);
    ++i;
  }
  return out;
}

}  // namespace melvo

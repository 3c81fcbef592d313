/*
 * Turns request names and text into content: files read from a folder, pictures drawn on the fly,
 * and decoded form fields and cookies. Both content functions first pass the name through
 * isPlainFileName and answer nullopt for whatever they cannot deliver. Artwork needs no stored
 * picture, as its size and colours come from the file name alone. Nothing is kept between calls.
 */
#include "static_files.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <utility>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace melvo::localservice::detail {

namespace {

constexpr int kDefaultArtworkSize = 500;
// Bounds the memory of one picture: 2000 x 2000 x 3 bytes is 12,000,000 bytes before encoding.
constexpr int kMaxArtworkSide = 2000;
constexpr int kJpegQuality = 80;

// The lower-case text after the last dot: "Cover.JPG" gives "jpg", while a name without a dot or
// ending in one gives an empty text.
std::string extensionOf(const std::string& fileName) {
  auto dot = fileName.rfind('.');
  if (dot == std::string::npos) return {};
  std::string ext = fileName.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext;
}

// The 32-bit FNV-1a hash, which relies on unsigned wrap-around. Unlike std::hash it is fixed by
// definition, so a name keeps its colours across builds and restarts.
std::uint32_t fnv1a(const std::string& text) {
  std::uint32_t hash = 2166136261u;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 16777619u;
  }
  return hash;
}

// The image writer may hand over its output in several pieces, so each is appended; `context` must
// point to the std::string that collects them.
void appendToString(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

// Parses a trailing "-<W>x<H>" of a file stem; the stem without it goes to `name`.
bool parseSizeToken(const std::string& stem, std::string& name, int& width, int& height) {
  // The last dash is used, so dashes in the name survive: "my-song-300x200" gives "my-song", 300
  // and 200.
  auto dash = stem.rfind('-');
  if (dash == std::string::npos) return false;
  std::string token = stem.substr(dash + 1);
  auto x = token.find('x');
  if (x == std::string::npos || x == 0 || x + 1 >= token.size()) return false;
  std::string w = token.substr(0, x);
  std::string h = token.substr(x + 1);
  auto digits = [](const std::string& s) {
    // At most five digits, so std::stoi below cannot overflow; "1x2x3" fails here because "2x3" is
    // not all digits.
    return !s.empty() && s.size() <= 5 && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
  };
  if (!digits(w) || !digits(h)) return false;
  width = std::stoi(w);
  height = std::stoi(h);
  name = stem.substr(0, dash);
  return true;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Bytes are compared as unsigned, so those from 0x80 up, as in UTF-8 names, are not mistaken for
// control characters.
bool isPlainFileName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  return std::none_of(name.begin(), name.end(), [](unsigned char c) {
    return c == '/' || c == '\\' || c < 0x20 || c == 0x7f;
  });
}

std::optional<StaticFile> readFileInside(const std::filesystem::path& folder, const std::string& name) {
  if (!isPlainFileName(name)) return std::nullopt;
  std::error_code ec;
  // The folder's own links are resolved too, so that both sides of the comparison below are real
  // paths.
  auto root = std::filesystem::weakly_canonical(folder, ec);
  if (ec) return std::nullopt;
  auto file = std::filesystem::weakly_canonical(root / name, ec);
  if (ec) return std::nullopt;
  // The file (after links are followed) must still lie inside the folder.
  auto rel = file.lexically_relative(root);
  // With the folder /data, a link to /other/x gives "../other/x" and is refused. The first path
  // component is compared, not the leading text, so a file named "..a" still passes.
  if (rel.empty() || *rel.begin() == "..") return std::nullopt;
  if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
  const auto size = std::filesystem::file_size(file, ec);
  if (ec) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  // Read straight into the body at its size: a font or media file is served without a copy.
  std::string body(static_cast<std::size_t>(size), '\0');
  // A file that shrank since its size was taken gives nullopt rather than a body padded with
  // zeros.
  if (!in.read(body.data(), static_cast<std::streamsize>(body.size()))) return std::nullopt;
  return StaticFile{contentTypeFor(name), std::move(body)};
}

std::optional<StaticFile> renderArtwork(const std::string& fileName) {
  if (!isPlainFileName(fileName)) return std::nullopt;
  std::string ext = extensionOf(fileName);
  if (ext != "jpg" && ext != "jpeg" && ext != "png") return std::nullopt;
  std::string stem = fileName.substr(0, fileName.rfind('.'));
  std::string name = stem;
  int width = kDefaultArtworkSize;
  int height = kDefaultArtworkSize;
  // Without a valid size token the whole stem is the name, so "my-song.png" is drawn as "my-song"
  // at the default size.
  if (!parseSizeToken(stem, name, width, height)) {
    name = stem;
    width = height = kDefaultArtworkSize;
  }
  // Sizes out of range are adjusted, not refused: "0x99999" becomes 1 x 2000. The loops and the
  // buffer below rely on both sides being at least 1.
  width = std::clamp(width, 1, kMaxArtworkSide);
  height = std::clamp(height, 1, kMaxArtworkSide);

  // A diagonal two-colour gradient, the colours drawn from the artwork's name, so every
  // picture is recognisable and the same name gives the same picture at every size.
  std::uint32_t hash = fnv1a(name);
  const std::uint8_t a[3] = {static_cast<std::uint8_t>(hash), static_cast<std::uint8_t>(hash >> 8),
                             static_cast<std::uint8_t>(hash >> 16)};
  // Each channel is 255 minus the next channel of `a`: {48, 32, 16} gives {223, 239, 207}. The two
  // colours can never be equal, as that would need every pair of channels to add up to 255, which
  // whole numbers cannot do.
  const std::uint8_t b[3] = {static_cast<std::uint8_t>(255 - a[1]), static_cast<std::uint8_t>(255 - a[2]),
                             static_cast<std::uint8_t>(255 - a[0])};
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Runs from 0 at the top left to 1 at the bottom right: for 3 x 2 the last pixel has x + y =
      // 3, and 3 + 2 - 2 is 3. A 1 x 1 picture would divide by zero, hence the fixed 0.
      double t = (width + height > 2) ? static_cast<double>(x + y) / (width + height - 2) : 0.0;
      std::size_t at = (static_cast<std::size_t>(y) * width + x) * 3;
      // The difference is taken as int and may be negative; the blend stays between the two
      // colours and so fits a byte. From 48 to 223 at 0.5 gives 135.
      for (int c = 0; c < 3; ++c) pixels[at + c] = static_cast<std::uint8_t>(a[c] + (b[c] - a[c]) * t);
    }
  }
  StaticFile out;
  if (ext == "png") {
    out.contentType = "image/png";
    // The last argument is the length of a row in bytes, with no padding between rows.
    stbi_write_png_to_func(appendToString, &out.body, width, height, 3, pixels.data(), width * 3);
  } else {
    out.contentType = "image/jpeg";
    stbi_write_jpg_to_func(appendToString, &out.body, width, height, 3, pixels.data(), kJpegQuality);
  }
  if (out.body.empty()) return std::nullopt;
  return out;
}

std::string contentTypeFor(const std::string& fileName) {
  std::string ext = extensionOf(fileName);
  if (ext == "mp3") return "audio/mpeg";
  if (ext == "m4a") return "audio/mp4";
  if (ext == "mp4") return "video/mp4";
  if (ext == "m3u8") return "application/vnd.apple.mpegurl";
  if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
  if (ext == "png") return "image/png";
  if (ext == "ttf") return "font/ttf";
  if (ext == "otf") return "font/otf";
  if (ext == "json") return "application/json";
  if (ext == "lrc" || ext == "txt") return "text/plain; charset=utf-8";
  return "application/octet-stream";
}

// Decodes in one pass, so "%2541" becomes "%41" and no further. A broken escape such as "%zz" or a
// trailing "%4" is kept as it stands.
std::string percentDecode(const std::string& text, bool plusAsSpace) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+' && plusAsSpace) {
      out.push_back(' ');
    } else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> parseUrlEncoded(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> out;
  std::size_t start = 0;
  // The "<=" allows a last, empty piece when the text ends in "&"; the step past the end then
  // stops the loop.
  while (start <= text.size()) {
    std::size_t end = text.find('&', start);
    if (end == std::string::npos) end = text.size();
    // Split before decoding, so an encoded "%26" or "%3D" stays part of its name or value.
    std::string field = text.substr(start, end - start);
    if (!field.empty()) {
      auto eq = field.find('=');
      if (eq == std::string::npos) {
        out.emplace_back(percentDecode(field, true), "");
      } else {
        // Only the first "=" separates: "a=b=c" gives "a" and "b=c". Repeated names are all kept.
        out.emplace_back(percentDecode(field.substr(0, eq), true), percentDecode(field.substr(eq + 1), true));
      }
    }
    start = end + 1;
  }
  return out;
}

// Unlike form fields, cookie values are not percent-decoded. Pieces without "=" or with nothing
// before it are dropped, and blanks around names and values are trimmed: "a = 1; b" gives only "a"
// with "1".
std::vector<std::pair<std::string, std::string>> parseCookieHeader(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> out;
  std::size_t start = 0;
  auto trim = [](std::string s) {
    auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    s.erase(s.begin(), std::find_if(s.begin(), s.end(), notSpace));
    // base() turns the reverse position into the one just after the last non-blank, so a text of
    // blanks only is erased whole.
    s.erase(std::find_if(s.rbegin(), s.rend(), notSpace).base(), s.end());
    return s;
  };
  while (start <= text.size()) {
    std::size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    std::string pair = trim(text.substr(start, end - start));
    auto eq = pair.find('=');
    if (!pair.empty() && eq != std::string::npos && eq > 0) {
      out.emplace_back(trim(pair.substr(0, eq)), trim(pair.substr(eq + 1)));
    }
    start = end + 1;
  }
  return out;
}

}  // namespace melvo::localservice::detail

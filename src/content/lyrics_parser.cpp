/*
 * Downloads a lyrics file, keeps a copy on disk and parses the text into timed or plain lines for
 * a delegate. fetchAndParseLyrics checks the URL and starts the request; its reply goes through
 * downloadFinished to parseLRCData, which cleans the text, splits it and passes the pieces to
 * parserLine. Pieces become either header fields or lyrics items, and the items are sorted by time
 * before success is reported. The results stay in the parser's own fields, where the delegate
 * reads them. A liveness token lets a late reply find out that the parser has gone.
 */
#include "content/lyrics_parser.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>
#include <utility>

#include "analytics/screen_names.h"
#include "analytics/tracking_dict.h"
#include "platform/net/http_client.h"
#include "platform/runtime/log.h"
#include "platform/runtime/value.h"
#include "platform/storage/file_io.h"
#include "platform/storage/sandbox.h"

namespace melvo {

namespace {

namespace pf = platform;

constexpr const char* kLyricsLogDomain = "lyrics";

// The header tags in the order they are tried, with the field each fills.
struct LyricsHeaderTag {
  const char* tag;
  // A pointer to member lets one loop in parserLine fill whichever field belongs to the tag; a new
  // tag needs only a new row in the table.
  std::string LyricsHeader::*field;
};
constexpr LyricsHeaderTag kLyricsHeaderTags[] = {
    {"ti", &LyricsHeader::title}, {"ar", &LyricsHeader::author}, {"al", &LyricsHeader::album},
    {"by", &LyricsHeader::by},    {"re", &LyricsHeader::editor}, {"ve", &LyricsHeader::version},
};

// The length of the line break at `at` (LF, VT, FF, CR, NEL, LINE and PARAGRAPH SEPARATOR in
// UTF-8), 0 when there is none.
std::size_t lyricsBreakAt(const std::string& text, std::size_t at) {
  // `at` must lie inside the text. CR and LF count as two breaks of one byte, so CRLF leaves an
  // empty piece between them, which parserLine skips.
  const auto c = static_cast<unsigned char>(text[at]);
  if (c >= 0x0A && c <= 0x0D) return 1;
  if (c == 0xC2 && at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) == 0x85) return 2;
  if (c == 0xE2 && at + 2 < text.size() && static_cast<unsigned char>(text[at + 1]) == 0x80) {
    const auto d = static_cast<unsigned char>(text[at + 2]);
    if (d == 0xA8 || d == 0xA9) return 3;
  }
  return 0;
}

// The length of the line break that ends the text, 0 when none.
std::size_t lyricsBreakBefore(const std::string& text) {
  const std::size_t n = text.size();
  // The length must match the distance to the end, so that only a break that finishes exactly at
  // the end of the text is counted.
  if (n >= 1 && lyricsBreakAt(text, n - 1) == 1) return 1;
  if (n >= 2 && lyricsBreakAt(text, n - 2) == 2) return 2;
  if (n >= 3 && lyricsBreakAt(text, n - 3) == 3) return 3;
  return 0;
}

// A number read by its leading characters: blanks, a sign, digits, a point and digits; 0 when
// none ("12.50" is 12.5, "+250" 250, a word 0).
double leadingLyricsNumber(const std::string& text) {
  std::size_t i = text.find_first_not_of(" \t");
  if (i == std::string::npos) return 0;
  double sign = 1;
  if (text[i] == '+' || text[i] == '-') {
    if (text[i] == '-') sign = -1;
    ++i;
  }
  double value = 0;
  // Reading stops at the first character that is no digit, so trailing text is ignored and not an
  // error.
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10 + (text[i] - '0');
  if (i < text.size() && text[i] == '.') {
    double scale = 0.1;
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, scale /= 10) value += (text[i] - '0') * scale;
  }
  return sign * value;
}

// "hh:mm:ss.xx" from the right: seconds, minutes, hours; missing parts count as 0.
double lyricsStampSeconds(const std::string& stamp) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t colon = stamp.find(':', start);
    // A part is stored even when there is no colon, so the list is never empty and parts[n - 1]
    // below is valid.
    parts.push_back(stamp.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  // Counting from the right lets short stamps work: "01:02.5" has no hours and gives 1 * 60 + 2.5
  // = 62.5 seconds. Parts beyond the third from the right are ignored.
  const std::size_t n = parts.size();
  const double seconds = leadingLyricsNumber(parts[n - 1]);
  const double minutes = n >= 2 ? leadingLyricsNumber(parts[n - 2]) : 0;
  const double hours = n >= 3 ? leadingLyricsNumber(parts[n - 3]) : 0;
  return hours * 3600 + minutes * 60 + seconds;
}

void trackLyricsDownload(const char* event, const std::string& key, const std::string& songId) {
  const std::string screen = Util_n::getScreenName(Util_n::currentTrackedScreen().get());
  Util_n::trackPageView(event, Value{{"bot_src", {{"context", key}, {"context_id", songId}, {"screen_name", screen}}}});
}

}  // namespace

std::string trimLyricsBlanks(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  // The text has a character that is not blank by now, so the search from the end must succeed.
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool isLyricsWebUrl(const std::string& url) {
  const auto schemeEnd = url.find("://");
  if (schemeEnd == std::string::npos || schemeEnd + 3 >= url.size()) return false;
  std::string scheme = url.substr(0, schemeEnd);
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  return scheme == "http" || scheme == "https";
}

LyricsParser::LyricsParser(std::weak_ptr<LyricsParserDelegate> d) : delegate(std::move(d)) {}

LyricsParser::~LyricsParser() {
  // The token ends before the cancel, so a reply that still comes through sees a dead parser and
  // leaves its members alone. A request_ of 0 means that no download is pending.
  liveness_.end();
  if (request_ != 0) pf::HttpClient::shared().cancel(request_);
}

std::optional<std::filesystem::path> LyricsParser::lyricsFileFor(const std::string& suggestedName) {
  return pf::Sandbox::fileIn(pf::Sandbox::current().documents() / kFolder, suggestedName);
}

void LyricsParser::fetchAndParseLyrics(const std::string& url, const std::string& songId, const std::string& key) {
  if (!isLyricsWebUrl(url)) {
    pf::logDebug(kLyricsLogDomain, "lyrics file URL refused (not http or https)");
    // A refused URL is reported like a failed download, to the delegate and to tracking, and the
    // delegate hears of it before this call returns.
    failWithError(LyricsParserError::kDownloadFailed);
    trackLyricsDownload(kFailureEvent, key, songId);
    return;
  }
  // The text arrives in memory and is shown from there; a copy is kept by the name the reply
  // suggests (written beside it and renamed over it: one atomic replace, so a corrected file
  // always shows). A folder that cannot be written (read-only, full) keeps no copy, and the
  // lyrics show all the same.
  pf::HttpRequest request;
  request.url = url;
  request.requireSuccessStatus = true;
  auto alive = liveness_.watch();
  request_ = pf::HttpClient::shared().start(std::move(request), [this, alive, songId, key](pf::HttpResponse response) {
    std::optional<std::string> text;
    if (response.ok()) {
      // The copy is written before the liveness test, so it is kept even if the parser has gone in
      // the meantime.
      if (const auto file = lyricsFileFor(response.suggestedFilename())) {
        if (!pf::storage::writeFileAtomically(*file, response.body, pf::storage::kPrivateFileMode,
                                              pf::storage::WriteDurability::Visible)) {
          pf::logDebug(kLyricsLogDomain, std::string("the lyrics file is shown but not kept: ") + std::strerror(errno));
        }
        // Set only when the file name was accepted. With a refused name the text stays unset, and
        // downloadFinished treats the reply as a failed download although it had a body.
        text = std::move(response.body);
      } else {
        pf::logDebug(kLyricsLogDomain, "lyrics file name refused");
      }
    }
    if (!alive.alive()) return;
    // Cleared first, so the destructor does not cancel a request that is already over.
    request_ = 0;
    downloadFinished(songId, key, text);
  });
}

void LyricsParser::downloadFinished(const std::string& songId, const std::string& key,
                                    const std::optional<std::string>& text) {
  if (!text) {
    failWithError(LyricsParserError::kDownloadFailed);
    trackLyricsDownload(kFailureEvent, key, songId);
    return;
  }
  // The event reports the download, not the parse.
  trackLyricsDownload(kSuccessEvent, key, songId);
  // An empty body has been tracked as a success, yet the delegate is told that the download
  // failed.
  if (text->empty()) {
    failWithError(LyricsParserError::kDownloadFailed);
    return;
  }
  parseLRCData(*text);
}

// The cleaning steps depend on their order: the byte-order mark goes first, then escaped breaks
// become real ones, then outer quotes go, and last the breaks at both ends. Text such as
// "\nHello\n" in quotes shows why: the breaks can be trimmed only once the quotes around them are
// gone.
void LyricsParser::parseLRCData(const std::string& raw) {
  // Files saved by common editors begin with a UTF-8 byte-order mark: it is not part of the
  // first tag.
  static constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  const std::string_view input = std::string_view(raw).starts_with(kByteOrderMark)
                                     ? std::string_view(raw).substr(kByteOrderMark.size())
                                     : std::string_view(raw);
  if (input.empty()) {
    failWithError(LyricsParserError::kNoLines);
    return;
  }
  // Texts that arrive with escaped line breaks.
  std::string text;
  text.reserve(input.size());
  for (std::size_t i = 0; i < input.size(); ++i) {
    // Matches a backslash followed by the letter n and skips both. The bound check keeps a lone
    // backslash at the very end as ordinary text.
    if (input[i] == '\\' && i + 1 < input.size() && input[i + 1] == 'n') {
      text.push_back('\n');
      ++i;
    } else {
      text.push_back(input[i]);
    }
  }
  // Strips any run of single or double quotes at the two ends, and quotes inside the text stay. A
  // text of quotes alone becomes empty and ends as kNoLines.
  const std::size_t first = text.find_first_not_of("\"'");
  text = first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of("\"'") - first + 1);
  std::size_t lead = 0;
  while (lead < text.size()) {
    const std::size_t n = lyricsBreakAt(text, lead);
    if (n == 0) break;
    lead += n;
  }
  text.erase(0, lead);
  while (const std::size_t n = lyricsBreakBefore(text)) text.resize(text.size() - n);

  std::size_t start = 0;
  // The loop runs one step past the last character and treats the end as a break of length 1;
  // without that the last line would be lost. For "a", a line feed and "b", the pieces are cut at
  // 1 and at 3.
  for (std::size_t i = 0; i <= text.size();) {
    const std::size_t n = i < text.size() ? lyricsBreakAt(text, i) : 1;
    if (n == 0) {
      ++i;
      continue;
    }
    parserLine(text.substr(start, i - start));
    i += n;
    start = i;
  }
  // Header tags add no items, so a file holding only those fails as well.
  if (lyricsItems.empty()) {
    failWithError(LyricsParserError::kNoLines);
    return;
  }
  // The sort is stable, so lines with equal stamps keep the order they had in the file.
  std::stable_sort(lyricsItems.begin(), lyricsItems.end(),
                   [](const LyricsItemPtr& a, const LyricsItemPtr& b) { return a->timestamp < b->timestamp; });
  handleSuccess();
}

void LyricsParser::parserLine(const std::string& piece) {
  if (piece.empty()) return;
  for (const auto& header : kLyricsHeaderTags) {
    if (auto value = parseHeader(header.tag, piece)) {
      headerInfo.*header.field = std::move(*value);
      return;
    }
  }
  auto item = parseLyrics(piece);
  // Numbered before the sort: this is the position among the lyrics lines of the file, which may
  // differ from the final place in the list.
  item->indexOfLine = static_cast<long>(lyricsItems.size());
  lyricsItems.push_back(std::move(item));
}

std::optional<std::string> LyricsParser::parseHeader(const std::string& tag, const std::string& piece) {
  const std::string open = "[" + tag + ":";
  // The piece must start with the tag, end in "]" and hold at least one character between, so
  // "[ti:]" is no header. "[ti:Song]" has 9 characters and an opening of 4, which leaves 4 for the
  // value.
  if (piece.size() <= open.size() + 1 || piece.compare(0, open.size(), open) != 0 || piece.back() != ']') {
    return std::nullopt;
  }
  return piece.substr(open.size(), piece.size() - open.size() - 1);
}

LyricsItemPtr LyricsParser::parseLyrics(const std::string& piece) {
  auto item = std::make_shared<LyricsItem>();
  if (!piece.empty() && piece.front() == '[') {
    // The two flags are set anew for each piece, so after parsing they describe the last lyrics
    // line read.
    isTimeStampLyrics = true;
    isTextLyrics = false;
    const std::size_t close = piece.find(']');
    if (close == std::string::npos) return item;
    // "[00:12.50] Hello" gives the stamp 12.5 and the content "Hello".
    item->timestamp = lyricsStampSeconds(piece.substr(1, close - 1));
    item->content = trimLyricsBlanks(piece.substr(close + 1));
    lyricsString += item->content + "\n";
    return item;
  }
  item->content = trimLyricsBlanks(piece);
  // Plain lines are added to the full text untrimmed, while the item holds the trimmed content.
  lyricsString += piece + "\n";
  isTimeStampLyrics = false;
  isTextLyrics = true;
  return item;
}

void LyricsParser::failWithError(int code) {
  // The delegate is held weakly: lock() keeps it alive for the call, and if it has gone the result
  // is dropped silently.
  if (auto d = delegate.lock()) d->LyricsParserFailed(*this, LyricsParserError{code});
}

void LyricsParser::handleSuccess() {
  if (auto d = delegate.lock()) d->LyricsParserSuccess(*this);
}

}  // namespace melvo

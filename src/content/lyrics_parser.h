#pragma once
// `LyricsParser` turns a time-stamped lyrics text (optional header tags, lines that begin with a
// bracketed stamp "[mm:ss.xx]", or plain lines) into the lines the lyrics panel shows and
// follows in time, sorted by stamp (stable, so plain lyrics keep their order). It also fetches
// a lyrics file by URL: it is shown from the reply's text, and a copy is kept under
// Documents/"Lyrics" by the name the reply suggests (one plain component only), replaced
// atomically by each successful download; a folder that cannot be written keeps no copy, and the
// lyrics show all the same.
// One parser per attempt; results reach a weakly held delegate on the main loop. The model
// classes of a line (`LyricsItem`), of an annotated range (`LyricsAnnotation`) and of the
// header tags (`LyricsHeader`) live here too. Main thread only.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/liveness.h"

namespace melvo {

struct LyricsHeader {
  std::string title;    // "ti"
  std::string author;   // "ar"
  std::string album;    // "al"
  std::string by;       // "by"
  std::string editor;   // "re"
  std::string version;  // "ve"
};

struct LyricsAnnotation {
  long startIndex = -1;
  long endIndex = -1;
  std::string title;
  std::string annotation;
};

struct LyricsItem {
  LyricsItem() = default;
  LyricsItem(std::string text, double time) : content(std::move(text)), indexOfLine(-1), timestamp(time) {}

  bool isAnnotationPart = false;
  std::string content;
  long indexOfLine = 0;
  double timestamp = 0;
  // Set on the last line of an annotated range only.
  std::shared_ptr<LyricsAnnotation> annotation;
};
using LyricsItemPtr = std::shared_ptr<LyricsItem>;

struct LyricsParserError {
  static constexpr const char* kDomain = "LyricsParser";
  static constexpr int kNoLines = 1001;
  static constexpr int kDownloadFailed = 9999;
  static constexpr const char* kDescription = "Missing lyrics";
  int code = 0;
  std::string description = kDescription;
};

class LyricsParser;

class LyricsParserDelegate {
 public:
  virtual ~LyricsParserDelegate() = default;
  virtual void LyricsParserSuccess(LyricsParser&) {}
  virtual void LyricsParserFailed(LyricsParser&, const LyricsParserError&) {}
};

class LyricsParser {
 public:
  static constexpr const char* kFolder = "Lyrics";
  static constexpr const char* kSuccessEvent = "iphone:success";
  static constexpr const char* kFailureEvent = "iphone:failure";

  explicit LyricsParser(std::weak_ptr<LyricsParserDelegate> delegate);
  ~LyricsParser();
  LyricsParser(const LyricsParser&) = delete;
  LyricsParser& operator=(const LyricsParser&) = delete;

  // Downloads the file at the URL (http or https only) and parses it; the song id and key
  // label the download's events.
  void fetchAndParseLyrics(const std::string& url, const std::string& songId, const std::string& key);
  void fetchAndParseLyrics(const std::string& url) { fetchAndParseLyrics(url, "", ""); }
  // Parses a text in hand and reports to the delegate before it returns.
  void parseLRCData(const std::string& text);
  void parserLine(const std::string& piece);
  LyricsItemPtr parseLyrics(const std::string& piece);
  // The value of header tag `tag` when the piece is that header ("[ti:Song]"), else nothing.
  static std::optional<std::string> parseHeader(const std::string& tag, const std::string& piece);

  // Where a downloaded file of that suggested name is kept; nothing for a name that is not one
  // plain component.
  static std::optional<std::filesystem::path> lyricsFileFor(const std::string& suggestedName);

  bool isTextLyrics = false;
  bool isTimeStampLyrics = false;
  LyricsHeader headerInfo;
  std::vector<LyricsItemPtr> lyricsItems;
  std::string lyricsString;
  std::weak_ptr<LyricsParserDelegate> delegate;

 private:
  void failWithError(int code);
  void handleSuccess();
  // `text`: the file's text, nothing when the download failed or its name was refused.
  void downloadFinished(const std::string& songId, const std::string& key, const std::optional<std::string>& text);

  // Requests still in flight are cancelled when the parser goes.
  platform::Liveness liveness_;
  std::uint64_t request_ = 0;
};

// Whether a URL from a lyrics reply may be fetched: http or https with a host.
bool isLyricsWebUrl(const std::string& url);
// The text without spaces and tabs at either end (how lines and annotations are shown).
std::string trimLyricsBlanks(const std::string& text);

}  // namespace melvo

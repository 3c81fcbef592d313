#include "platform/runtime/log_redaction.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace melvo::platform {

namespace {

// A name whose value never reaches a file. Short names count only at the start of a word
// ("x-api-key", "user_pin", not "monkey" or "spinner"); a name takes a suffix of letters,
// digits and "_" ("access_token", "sessionId", "signature") unless it is a whole word only
// ("sid", not "side"; "auth", not "author").
struct SecretName {
  std::string_view name;
  bool wordStart;
  bool restOfLine;  // an unquoted value runs to the end of the header (a header's later cookies)
  bool wholeWord = false;
  // Only as a parameter of a URL's query, right after "?" or "&" ("?code=" of a sign-in's
  // redirect, not "error code: 500").
  bool queryParameter = false;
};
constexpr SecretName kSecretNames[] = {
    {"token", false, false},  {"cookie", false, true},   {"password", false, false}, {"passwd", false, false},
    {"passphrase", false, false},
    {"authorization", false, false}, {"secret", false, false}, {"phone", false, false}, {"msisdn", false, false},
    {"apikey", false, false}, {"api_key", false, false}, {"bearer", false, false},  {"sig", true, false},
    {"key", true, false},     {"otp", true, false},      {"pin", true, false},
    {"pwd", true, false, true}, {"pass", true, false, true}, {"session", true, false}, {"sid", true, false, true},
    {"auth", true, false, true}, {"credential", true, false}, {"refresh", true, false, true},
    {"mobile", true, false},
    // A signed client assertion ("client_assertion"), a carrier's subscriber ids ("subscriberId"),
    // enciphered stream addresses ("encrypted_media_url") and a sign-in's one-time code.
    {"assertion", true, false}, {"subscriber", true, false}, {"encrypted", true, false},
    {"code", true, false, true, true},
};

bool isNameCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }
bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isBase64UrlCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-'; }

// The length of the blanks at pos, a folded line among them (a line break, CRLF or LF, followed
// by blanks: the header's value goes on on the next line); 0 when there are none.
std::size_t blanksAt(std::string_view text, std::size_t pos) {
  std::size_t i = pos;
  for (;;) {
    while (i < text.size() && isBlank(text[i])) ++i;
    std::size_t next = i;
    if (next < text.size() && text[next] == '\r') ++next;
    if (next < text.size() && text[next] == '\n') ++next;
    if (next == i || next >= text.size() || !isBlank(text[next])) return i - pos;
    i = next;
  }
}

// How a text spells the characters around a name and its value: as they are, JSON-escaped
// ("\"", "\u003d") or URL-encoded ("%22", "%3D"). `lower` is the text in lower case.
class Spelling {
 public:
  Spelling(std::string_view text, std::string_view lower) : text_(text), lower_(lower) {}
  bool at(std::size_t pos, std::string_view what) const { return lower_.compare(pos, what.size(), what) == 0; }
  // The length of a quote (plain, JSON-escaped or URL-encoded) at pos, or 0.
  std::size_t quoteAt(std::size_t pos) const {
    if (pos >= text_.size()) return 0;
    if (text_[pos] == '"' || text_[pos] == '\'') return 1;
    if (text_[pos] == '\\') {
      std::size_t n = pos;
      while (n < text_.size() && text_[n] == '\\') ++n;
      if (n < text_.size() && (text_[n] == '"' || text_[n] == '\'')) return n + 1 - pos;
      if (at(n, "u0022") || at(n, "u0027")) return n + 5 - pos;
      return 0;
    }
    if (at(pos, "%22") || at(pos, "%27")) return 3;
    return 0;
  }
  // The length of a separator ("=" or ":", plain, JSON-escaped or URL-encoded) at pos, or 0.
  std::size_t separatorAt(std::size_t pos) const {
    if (pos >= text_.size()) return 0;
    if (text_[pos] == '=' || text_[pos] == ':') return 1;
    if (at(pos, "%3d") || at(pos, "%3a")) return 3;
    if (at(pos, "\\u003d") || at(pos, "\\u003a")) return 6;
    return 0;
  }
  // Skips blanks and quotes from pos; `quote` gets the last quote's spelling.
  std::size_t skipWrapping(std::size_t pos, std::string_view* quote = nullptr) const {
    for (;;) {
      if (const std::size_t blanks = blanksAt(text_, pos)) {
        pos += blanks;
        continue;
      }
      const std::size_t q = quoteAt(pos);
      if (q == 0) return pos;
      if (quote != nullptr) *quote = text_.substr(pos, q);
      pos += q;
    }
  }

 private:
  std::string_view text_;
  std::string_view lower_;
};

// Where a bracketed value (a JSON array or object) that opens at `from` ends: after its
// matching bracket, or at the end of the line when it is not closed there.
std::size_t bracketedValueEnd(std::string_view text, std::size_t from) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = from; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n' || c == '\r') return i;
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      ++depth;
    } else if ((c == ']' || c == '}') && --depth == 0) {
      return i + 1;
    }
  }
  return text.size();
}

// Where a quoted value that starts at `from` ends: before the quote spelled as the one that
// opened it. A plain quote is closed by a quote that no backslash escapes, so an escaped
// quote inside the value does not end it.
std::size_t quotedValueEnd(const Spelling& spelling, std::string_view text, std::size_t from, std::string_view quote) {
  const char mark = quote.back();
  for (std::size_t i = from; i < text.size(); ++i) {
    if (text[i] == '\n') return i;
    if (quote.size() == 3 && quote[0] == '%') {
      if (spelling.at(i, quote == "%22" ? "%22" : "%27")) return i;
      continue;
    }
    if (quote.size() >= 5 && quote[quote.size() - 5] == 'u') {
      if (spelling.quoteAt(i) == quote.size() && text.compare(i, quote.size(), quote) == 0) return i;
      continue;
    }
    if (text[i] != '\\' && text[i] != mark) continue;
    // A run of backslashes and what follows it.
    std::size_t run = i;
    while (run < text.size() && text[run] == '\\') ++run;
    const std::size_t escapes = run - i;
    const std::size_t opening = quote.size() - 1;
    if (run < text.size() && text[run] == mark && (escapes == opening || (opening == 0 && escapes % 2 == 0))) {
      return opening == 0 ? run : i;
    }
    i = run;  // an escaped character of the value, or its quote
  }
  return text.size();
}

// The length of a bare JSON web token at pos (three dot-separated base64url parts, the first
// a JSON header "eyJ..."), or 0.
std::size_t webTokenAt(std::string_view text, std::size_t pos) {
  if (text.compare(pos, 3, "eyJ") != 0 || (pos > 0 && isBase64UrlCharacter(text[pos - 1]))) return 0;
  std::size_t i = pos;
  for (int part = 0; part < 3; ++part) {
    const std::size_t begin = i;
    while (i < text.size() && isBase64UrlCharacter(text[i])) ++i;
    if (i == begin && part < 2) return 0;
    if (part < 2) {
      if (i >= text.size() || text[i] != '.') return 0;
      ++i;
    }
  }
  return i - pos;
}

// At "://", the length of the user name and ":" before a password in a URL's user part
// ("https://user:secret@host"), with the password's end; nullopt when there is none.
std::optional<std::pair<std::size_t, std::size_t>> urlPasswordAt(std::string_view text, std::size_t pos) {
  if (text.compare(pos, 3, "://") != 0) return std::nullopt;
  const std::size_t start = pos + 3;
  std::size_t end = start;
  while (end < text.size() && text[end] != '/' && text[end] != '?' && text[end] != '#' && text[end] != '"' &&
         text[end] != '\'' && std::isspace(static_cast<unsigned char>(text[end])) == 0) {
    ++end;
  }
  const std::size_t at = text.substr(start, end - start).rfind('@');
  if (at == std::string_view::npos) return std::nullopt;
  const std::size_t colon = text.substr(start, at).find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  return std::make_pair(start + colon + 1, start + at);
}

// The end of a header's value that runs to the end of its line, folded lines (a line break
// followed by blanks) included.
std::size_t headerValueEnd(std::string_view text, std::size_t from) {
  std::size_t i = from;
  for (;;) {
    while (i < text.size() && text[i] != '\n' && text[i] != '\r') ++i;
    const std::size_t fold = blanksAt(text, i);
    if (fold == 0) return i;
    i += fold;
  }
}

// Where the text of an XML element whose name runs from `nameStart` to `nameEnd` lies
// ("<password>S3cr3t</password>", attributes and a CDATA section too, or the element written
// with character references inside a text, "&lt;password&gt;S3cr3t&lt;/password&gt;"); nullopt
// when the name does not open an element with text.
std::optional<std::pair<std::size_t, std::size_t>> xmlElementTextAt(std::string_view text, std::size_t nameStart,
                                                                    std::size_t nameEnd) {
  const auto inTagName = [](char c) { return isNameCharacter(c) || c == ':' || c == '-' || c == '.'; };
  std::size_t open = nameStart;
  while (open > 0 && inTagName(text[open - 1])) --open;
  // The tag's brackets, as they are or as character references.
  constexpr std::string_view kEscapedOpen = "&lt;";
  constexpr std::string_view kEscapedClose = "&gt;";
  std::string_view opening = "<";
  std::string_view closing = ">";
  if (open >= kEscapedOpen.size() && text.substr(open - kEscapedOpen.size(), kEscapedOpen.size()) == kEscapedOpen) {
    opening = kEscapedOpen;
    closing = kEscapedClose;
  } else if (open == 0 || text[open - 1] != '<') {
    return std::nullopt;
  }
  const std::size_t close = text.find(closing, nameEnd);
  if (close == std::string_view::npos || text[close - 1] == '/') return std::nullopt;
  // Attributes only, after a blank: nothing that opens another tag.
  if (close != nameEnd &&
      (std::isspace(static_cast<unsigned char>(text[nameEnd])) == 0 ||
       text.substr(nameEnd, close - nameEnd).find(opening) != std::string_view::npos)) {
    return std::nullopt;
  }
  const std::size_t start = close + closing.size();
  constexpr std::string_view kCdataOpen = "<![CDATA[";
  std::size_t end = 0;
  if (opening.size() == 1 && text.compare(start, kCdataOpen.size(), kCdataOpen) == 0) {
    end = text.find("]]>", start + kCdataOpen.size());
    end = end == std::string_view::npos ? text.size() : end + 3;
  } else {
    end = std::min(text.find(opening, start), text.size());
  }
  return std::make_pair(start, end);
}

// At `pos`, a Basic authorization value standing alone ("Basic dXNlcjpwYXNz", a header's value
// logged without its name): where its credentials start and end; nullopt when there is none.
// The scheme is taken as it is written, followed by blanks and one base64 word whose length is a
// multiple of four, so prose ("basic settings") is left alone.
std::optional<std::pair<std::size_t, std::size_t>> basicCredentialsAt(std::string_view text, std::size_t pos) {
  constexpr std::string_view kBasicScheme = "Basic";
  if (text.compare(pos, kBasicScheme.size(), kBasicScheme) != 0) return std::nullopt;
  if (pos > 0 && isNameCharacter(text[pos - 1])) return std::nullopt;
  const std::size_t blanks = blanksAt(text, pos + kBasicScheme.size());
  if (blanks == 0) return std::nullopt;
  std::size_t start = pos + kBasicScheme.size() + blanks;
  const auto inBase64 = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '/' || c == '='; };
  std::size_t end = start;
  while (end < text.size() && inBase64(text[end])) ++end;
  const std::size_t length = end - start;
  if (length < 4 || length % 4 != 0) return std::nullopt;
  if (end < text.size() && isNameCharacter(text[end])) return std::nullopt;
  return std::make_pair(start, end);
}

// At `from`, the length of an authorization scheme word followed by blanks and credentials
// ("Digest username=...", "Negotiate YII..."): letters, digits and "-"; 0 when there is none.
std::size_t schemeWordBeforeCredentials(std::string_view text, std::size_t from) {
  std::size_t end = from;
  while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) != 0 || text[end] == '-')) ++end;
  const std::size_t blanks = end == from ? 0 : blanksAt(text, end);
  if (blanks == 0) return 0;
  const std::size_t next = end + blanks;
  if (next >= text.size() || text[next] == '\n' || text[next] == '\r') return 0;
  return end - from;
}

// At `from`, the length of a known authorization scheme word that is all the rest of its line
// ("Authorization: Basic" with the credential on the next line); 0 otherwise. Only known schemes:
// a single word after the name is otherwise the credential itself.
std::size_t schemeWordAloneOnItsLine(std::string_view lower, std::size_t from) {
  static constexpr std::string_view kSchemes[] = {"basic", "bearer", "digest", "negotiate", "ntlm", "token", "hoba",
                                                  "mutual", "vapid", "hawk", "dpop", "mac", "scram-sha-1",
                                                  "scram-sha-256", "aws4-hmac-sha256", "privatetoken"};
  std::size_t end = from;
  while (end < lower.size() && (std::isalnum(static_cast<unsigned char>(lower[end])) != 0 || lower[end] == '-')) ++end;
  std::size_t after = end;
  while (after < lower.size() && isBlank(lower[after])) ++after;
  if (after < lower.size() && lower[after] != '\r' && lower[after] != '\n') return 0;
  const std::string_view word = lower.substr(from, end - from);
  return std::find(std::begin(kSchemes), std::end(kSchemes), word) != std::end(kSchemes) ? after - from : 0;
}

// Where the line after the one that holds `pos` starts (past its CRLF or LF), or the text's end.
std::size_t lineAfter(std::string_view text, std::size_t pos) {
  while (pos < text.size() && text[pos] != '\r' && text[pos] != '\n') ++pos;
  if (pos < text.size() && text[pos] == '\r') ++pos;
  if (pos < text.size() && text[pos] == '\n') ++pos;
  return pos;
}

}  // namespace

std::string redactSecrets(std::string_view message) {
  // A value that follows one of the names (name=value, name: value, "name":"value", the same
  // JSON-escaped or URL-encoded) or the word "Bearer", a password in a URL and a bare web token
  // never reach a file.
  std::string lower(message);
  for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const Spelling spelling(message, lower);
  const std::size_t size = message.size();
  std::string out;
  out.reserve(size);
  std::size_t i = 0;
  const auto at = [&](std::size_t pos, std::string_view text) { return spelling.at(pos, text); };
  while (i < size) {
    if (const std::size_t token = webTokenAt(message, i)) {
      out += kRedactedValue;
      i += token;
      continue;
    }
    if (const auto basic = basicCredentialsAt(message, i)) {
      out.append(message.substr(i, basic->first - i));
      out += kRedactedValue;
      i = basic->second;
      continue;
    }
    if (const auto password = urlPasswordAt(message, i)) {
      out.append(message.substr(i, password->first - i));
      if (password->second > password->first) out += kRedactedValue;
      i = password->second;
      continue;
    }
    const SecretName* found = nullptr;
    std::size_t nameEnd = 0;
    for (const SecretName& secret : kSecretNames) {
      if (!at(i, secret.name)) continue;
      if (secret.wordStart && i > 0 && std::isalnum(static_cast<unsigned char>(message[i - 1])) != 0) continue;
      std::size_t end = i + secret.name.size();
      if (secret.wholeWord && end < size && isNameCharacter(message[end])) continue;
      if (secret.queryParameter && (i == 0 || (message[i - 1] != '?' && message[i - 1] != '&'))) continue;
      while (end < size && isNameCharacter(message[end])) ++end;
      found = &secret;
      nameEnd = end;
      break;
    }
    if (found == nullptr) {
      out += message[i++];
      continue;
    }
    const bool bearer = found->name == "bearer";
    std::size_t j = spelling.skipWrapping(nameEnd);
    // "Authorization: ..." as a header: its whole value is the secret, every folded line of it.
    bool authorizationHeader = false;
    if (!bearer) {
      if (const std::size_t separator = spelling.separatorAt(j)) {
        authorizationHeader = found->name == "authorization" && message[j] == ':';
        j += separator;
      } else if (const auto element = xmlElementTextAt(message, i, nameEnd)) {
        // The text of an element named like a secret.
        out.append(message.substr(i, element->first - i));
        if (element->second > element->first) out += kRedactedValue;
        i = element->second;
        continue;
      } else {
        out.append(message.substr(i, nameEnd - i));
        i = nameEnd;
        continue;
      }
    }
    // The value starts after the blanks and quotes; a quote right before it closes it.
    std::string_view quote;
    {
      const std::size_t before = j;
      j = spelling.skipWrapping(j, &quote);
      if (j == before) quote = {};
    }
    // An authorization scheme word is kept; the credential after it is the secret: one token after
    // "Bearer" and "Basic", the whole rest of the header after any other scheme (Digest's
    // parameters, its response among them).
    bool parameters = false;
    bool tokenScheme = false;
    // A folded header line (CRLF and blanks) between the scheme and its credential is one blank.
    for (std::string_view scheme : {"bearer", "basic"}) {
      if (const std::size_t blanks = !bearer && at(j, scheme) ? blanksAt(message, j + scheme.size()) : 0) {
        j += scheme.size() + blanks;
        tokenScheme = true;
      }
    }
    if (const std::size_t scheme =
            !tokenScheme && found->name == "authorization" ? schemeWordBeforeCredentials(message, j) : 0) {
      parameters = true;
      j += scheme;
      j += blanksAt(message, j);
    } else if (const std::size_t alone =
                   !tokenScheme && authorizationHeader && quote.empty() ? schemeWordAloneOnItsLine(lower, j) : 0) {
      // A scheme word that ends the header's line: a credential written on the next line, folded
      // or not, is the secret all the same.
      parameters = true;
      j = lineAfter(message, j + alone);
    }
    std::size_t valueEnd = j;
    if (!quote.empty()) {
      // Up to the closing quote: a quoted value may hold blanks, commas and escaped quotes.
      valueEnd = quotedValueEnd(spelling, message, j, quote);
    } else if (j < size && (message[j] == '[' || message[j] == '{')) {
      // A list or an object is redacted whole, not only its bracket.
      valueEnd = bracketedValueEnd(message, j);
    } else if (found->restOfLine || parameters || (tokenScheme && authorizationHeader)) {
      valueEnd = headerValueEnd(message, j);
    } else {
      const auto ends = [&](std::size_t pos) {
        const char c = message[pos];
        return c == '"' || c == '\'' || c == '\\' || c == '&' || c == ',' || c == ';' || c == '}' || c == ']' ||
               std::isspace(static_cast<unsigned char>(c)) != 0 || at(pos, "%26") || at(pos, "%22");
      };
      while (valueEnd < size && !ends(valueEnd)) ++valueEnd;
    }
    out.append(message.substr(i, j - i));
    if (valueEnd > j) out += kRedactedValue;
    i = valueEnd;
  }
  return out;
}

}  // namespace melvo::platform

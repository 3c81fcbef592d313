// Deep links of the service's web pages and links the client cannot handle: "matching.match"
// answers the in-app link of a catalogue record's web link (matched by the token, its last path
// component), "content.handleUnsupportedDeeplink" the message the client shows, and
// "user.getUpdatedlink" the link it was given.
#include <string>

#include "melvo/localservice/catalogue.h"
#include "melvo/localservice/method_table.h"

namespace melvo::localservice {

namespace {

constexpr const char* kUnsupportedMessage = "This link can't be opened in this version of the app.";

std::string deeplinkTextOf(const Value& object, const char* key) {
  if (!object.is_object()) return {};
  auto it = object.find(key);
  if (it == object.end()) return {};
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number_integer()) return std::to_string(it->get<long long>());
  return {};
}

const Value& infoOf(const Value& record) {
  static const Value none = Value::object();
  auto it = record.is_object() ? record.find("more_info") : record.end();
  return it != record.end() && it->is_object() ? *it : none;
}

// The last path component of a web link, without its query or fragment.
std::string tokenOf(std::string url) {
  url = url.substr(0, url.find_first_of("?#"));
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url.substr(url.find_last_of('/') + 1);
}

// The in-app link that opens the record; "" for a kind deep links do not open.
std::string inAppLink(const Value& record, const std::string& token) {
  const std::string type = deeplinkTextOf(record, "type");
  if (type == "song" || type == "album" || type == "playlist" || type == "mix" || type == "artist" ||
      type == "video") {
    return "melvo://view/" + type + "/" + token;
  }
  if (type == "channel") return "melvo://view/channels/" + token;
  if (type == "show") {
    std::string season = deeplinkTextOf(record, "latest_season_sequence");
    return "melvo://view/show/" + deeplinkTextOf(record, "id") + "/" + (season.empty() ? "1" : season) + "/" + token;
  }
  if (type == "episode") {
    const Value& info = infoOf(record);
    std::string season = deeplinkTextOf(info, "season_number");
    return "melvo://view/show/" + deeplinkTextOf(info, "show_id") + "/" + (season.empty() ? "1" : season) + "/" +
           deeplinkTextOf(record, "id") + "/" + token;
  }
  return {};
}

ApiResponse match(const ApiCall& call) {
  const std::string token = tokenOf(call.paramOr("url", ""));
  const Value* record = token.empty() ? nullptr : call.catalogue.findByToken(token);
  const std::string link = record != nullptr ? inAppLink(*record, token) : std::string();
  if (link.empty()) return Value{{"results", Value::array({Value{{"no_action", true}}})}};
  return Value{
      {"results", Value::array({Value{{"deeplink", link}, {"id", deeplinkTextOf(*record, "id")}, {"type", deeplinkTextOf(*record, "type")}}})}};
}

ApiResponse unsupported(const ApiCall&) { return Value{{"msg", kUnsupportedMessage}}; }

ApiResponse updatedLink(const ApiCall& call) { return Value{{"url", call.paramOr("url", "")}}; }

}  // namespace

void registerDeeplinkMethods(MethodTable& table) {
  table.add("matching.match", match);
  table.add("content.handleUnsupportedDeeplink", unsupported);
  table.add("user.getUpdatedlink", updatedLink);
}

}  // namespace melvo::localservice

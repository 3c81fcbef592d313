/*
 * Builds the record sent for one stored statistics row. The row's event and time go in first, then
 * its detail text, its context columns and last the facts about the device. The detail text may be
 * a dictionary, a list of "key:value" parts separated by semicolons, or a plain song id; parts are
 * matched against an ordered rule table that picks the member and the piece of text to keep. All
 * steps write into the same record, so a later write to a member replaces an earlier one.
 */
#include "analytics/stats_record.h"

#include <vector>

#include "foundation/html_entities.h"
#include "foundation/value_guards.h"
#include "platform/text/utf8.h"

namespace melvo::stats_record {

namespace {

enum class Test { Contains, Equals, Fallback };
// How much of the part becomes the value: "top_src:a:b" gives "a:b", "curr_pos:3:7" gives "3:7"
// and "pos:4:9" gives just "4". The first two differ when the key is not in front:
// "x:top_src:home" gives "home", but "x:curr_pos:3" gives "curr_pos:3".
enum class Take { AfterFirstMatch, FieldsAfterFirst, SecondField };

// The position of a rule in the table matters, because short texts occur inside longer ones.
// "curr_pos:3" also contains "pos:", and "slot_id:8" also contains "id:", so the longer text has
// to come first. Put a new rule ahead of any Contains rule whose text is part of its own.
struct Rule {
  Test test;
  const char* text;
  const char* member;
  Take take;
};

// The key-value expansion table: the first rule that holds decides. Contains-tests look at
// the whole part (key and value), so a value can trigger a rule, as the service expects.
constexpr Rule kRules[] = {
    {Test::Contains, "top_src:", "top_src", Take::AfterFirstMatch},
    {Test::Contains, "top_src_id:", "top_src_id", Take::SecondField},
    {Test::Contains, "curr_pos:", "pos", Take::FieldsAfterFirst},
    {Test::Contains, "advert:", "advert", Take::SecondField},
    {Test::Contains, "curr_text:", "curr_text", Take::SecondField},
    {Test::Contains, "app_state:", "app_state", Take::SecondField},
    {Test::Equals, "s:", "songid", Take::SecondField},
    {Test::Contains, "songid:", "songid", Take::SecondField},
    {Test::Contains, "variant:", "variant", Take::SecondField},
    {Test::Contains, "a:", "albumid", Take::SecondField},
    {Test::Contains, "shid:", "showid", Take::SecondField},
    {Test::Contains, "snum:", "seasonid", Take::SecondField},
    {Test::Contains, "chid:", "chid", Take::SecondField},
    {Test::Contains, "chtype:", "chtype", Take::SecondField},
    {Test::Contains, "p:", "playlistid", Take::SecondField},
    {Test::Contains, "pos:", "position", Take::SecondField},
    {Test::Contains, "stnid:", "stationid", Take::SecondField},
    {Test::Contains, "cid:", "chartid", Take::SecondField},
    {Test::Contains, "gid:", "genreid", Take::SecondField},
    {Test::Contains, "aid:", "artistid", Take::SecondField},
    {Test::Equals, "q:", "query", Take::SecondField},
    {Test::Equals, "t:", "type", Take::SecondField},
    {Test::Contains, "cat_id:", "cat_id", Take::SecondField},
    {Test::Contains, "referral_id:", "referral_id", Take::SecondField},
    {Test::Contains, "referral_type:", "referral_type", Take::SecondField},
    {Test::Contains, "referral_name:", "referral_name", Take::SecondField},
    {Test::Contains, "source_view:", "source_view", Take::SecondField},
    {Test::Contains, "slot_id:", "slot_id", Take::SecondField},
    {Test::Contains, "companion_id:", "companion_id", Take::SecondField},
    {Test::Contains, "media_id:", "media_id", Take::SecondField},
    {Test::Contains, "ad_id:", "ad_id", Take::SecondField},
    {Test::Contains, "id:", "id", Take::SecondField},
    {Test::Contains, "slot_seq_num:", "slot_seq_num", Take::SecondField},
    {Test::Contains, "consumption_duration:", "consumption_duration", Take::SecondField},
    {Test::Contains, "initial_duration:", "initial_duration", Take::SecondField},
    {Test::Contains, "menu:", "nameofmenu", Take::SecondField},
    {Test::Contains, "saved_date:", "saved_date", Take::SecondField},
    {Test::Contains, "listitem:", "listitem", Take::SecondField},
    {Test::Contains, "stnName:", "station_name", Take::SecondField},
    {Test::Contains, "ref:", "referrer", Take::SecondField},
    {Test::Contains, "AdTitle:", "ad_title", Take::SecondField},
    {Test::Contains, "Ad_Id:", "ad_id", Take::SecondField},
    {Test::Contains, "AdCategory:", "ad_category", Take::SecondField},
    {Test::Contains, "AdSystem:", "ad_system", Take::SecondField},
    {Test::Contains, "Duration:", "duration", Take::SecondField},
};

// Keeps empty fields: "a::b" gives three, and an empty text gives one empty field. The views point
// into the caller's text, which must outlive them.
std::vector<std::string_view> split(std::string_view text, char sep) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (;;) {
    std::size_t at = text.find(sep, start);
    if (at == std::string_view::npos) {
      out.push_back(text.substr(start));
      return out;
    }
    out.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

// A text member value: the bytes when they are UTF-8, else the neutral text.
std::string textValue(std::string_view bytes) {
  return platform::isValidUtf8(bytes) ? std::string(bytes) : std::string(kDataUnknown);
}

}  // namespace

void expandKeyValuePart(Value& record, std::string_view part) {
  if (part.empty()) return;
  for (const Rule& rule : kRules) {
    // Contains is met anywhere in the part: "title:data:1" holds "a:", so it sets albumid to
    // "data", its second field.
    bool holds = rule.test == Test::Contains ? part.find(rule.text) != std::string_view::npos : part == rule.text;
    if (!holds) continue;
    switch (rule.take) {
      case Take::AfterFirstMatch: {
        std::string_view key(rule.text);
        // The search cannot fail here, since this rule was chosen because the part contains its
        // text.
        record[rule.member] = textValue(part.substr(part.find(key) + key.size()));
        return;
      }
      case Take::FieldsAfterFirst: {
        std::size_t colon = part.find(':');
        record[rule.member] = textValue(colon == std::string_view::npos ? std::string_view() : part.substr(colon + 1));
        return;
      }
      case Take::SecondField: {
        auto fields = split(part, ':');
        if (fields.size() < 2) return;  // no second field: the part is skipped
        record[rule.member] = textValue(fields[1]);
        return;
      }
    }
  }
  // Rule 46: the first field names the member, the second gives its value.
  auto fields = split(part, ':');
  // "colour:red" sets the member colour to "red", while "colour" alone adds nothing. Fields past
  // the second are dropped.
  if (fields.size() < 2) return;
  std::string key = textValue(fields[0]);
  record[key] = textValue(fields[1]);
}

// A text that parses to a non-empty dictionary is copied member by member with its value types
// kept; the rule table is not applied to it.
void addDetailMembers(Value& record, const std::string& songid) {
  Value parsed = Util_n::convertStringToDict(std::string_view(songid));
  if (Util::isNonEmptyDictionary(parsed)) {
    for (auto it = parsed.begin(); it != parsed.end(); ++it) record[it.key()] = it.value();
    return;
  }
  std::string text = songid.empty() ? songid : Util::convertHTMLEntities(std::string_view(songid));
  // The semicolon is looked for in the converted text, but the original bytes are stored. A lone
  // "pos:4" therefore becomes the songid as a whole, and an empty text gives an empty songid.
  if (text.find(';') == std::string::npos) {
    record["songid"] = textValue(songid);
    return;
  }
  // For "pos:4;" the parts are "pos:4" and an empty one, which is skipped. The views refer to the
  // local text, which lives until the loop ends.
  for (std::string_view part : split(text, ';')) expandKeyValuePart(record, part);
}

// The order of writes settles name clashes: a detail member called "model" is replaced by the
// device's model below, while one called "ts" replaces the row's time.
Value makeRecord(const StatsRow& row, const StatsDeviceFacts& facts) {
  Value record = Value::object();
  record["ev"] = textValue(row.event.value_or(""));
  record["ts"] = std::to_string(row.ts);
  if (row.songid) addDetailMembers(record, *row.songid);
  for (int i = 0; i < 5; ++i) {
    // An absent column leaves its member out, whereas an absent event above is written as "".
    if (row.context[i]) record[stats_columns::kContext[i]] = textValue(*row.context[i]);
  }
  if (Util::isNonEmptyArray(facts.features)) record["enabled_features"] = facts.features;
  record["model"] = facts.model;
  record["os_version"] = facts.osVersion;
  // Both flags are sent as text, in different spellings: "true" or "false" here, "1" or "0" for
  // the parental flag.
  record["dolby"] = facts.dolby ? "true" : "false";
  record["parental_flag"] = facts.parental ? "1" : "0";
  return record;
}

}  // namespace melvo::stats_record

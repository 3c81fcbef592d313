#pragma once
// One stored event row (`StatsRow`) and how it becomes one upload record
// (`StatsUploadRecord`): the detail text is opened up (JSON members merged, or the older
// key-value form split and its short keys replaced by long names), then the row's context
// columns and the device facts are added. Pure functions; nothing throws.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/runtime/value.h"

namespace melvo {

// Column names of the table `stats`, shared by the create, insert and migration statements.
namespace stats_columns {
inline constexpr const char* kState = "state";
inline constexpr const char* kPromode = "promode";
inline constexpr const char* kConnectionState = "connection_state";
inline constexpr const char* kAppState = "app_state";
inline constexpr const char* kTz = "tz";
// The five context columns, in table order.
inline constexpr const char* kContext[] = {kState, kPromode, kConnectionState, kAppState, kTz};
}  // namespace stats_columns

// The value stored for a missing or empty text.
inline constexpr const char* kDataUnknown = "data_unknown";

struct StatsRow {
  std::int64_t rowId = 0;
  std::optional<std::string> event;
  std::optional<std::string> songid;
  std::int64_t ts = 0;
  // state, promode, connection_state, app_state, tz (nothing: NULL, a row older than the column)
  std::optional<std::string> context[5];
};

// What the upload adds to every record of one step.
struct StatsDeviceFacts {
  Value features = Value::array();  // enabled experiments; added only when a non-empty list
  std::string model;
  std::string osVersion;
  bool dolby = false;
  bool parental = false;
};

namespace stats_record {

// The upload record of a row (the row's event must be present).
Value makeRecord(const StatsRow& row, const StatsDeviceFacts& facts);
// Adds the members of a detail text to the record.
void addDetailMembers(Value& record, const std::string& songid);
// Expands one part of a key-value detail into the record (empty parts and parts without ":"
// add nothing).
void expandKeyValuePart(Value& record, std::string_view part);

}  // namespace stats_record
}  // namespace melvo

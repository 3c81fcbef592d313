#pragma once
// The keys and status values of the content service's reply envelope, named once for every
// layer that reads replies or records: {"status": "success"|"error"|"failure", "data": ...,
// "error": {"msg": ..., "code": ...}} and the "id" of a record.
namespace melvo::reply_keys {

inline constexpr const char* kStatus = "status";
inline constexpr const char* kData = "data";
inline constexpr const char* kError = "error";
inline constexpr const char* kMsg = "msg";
inline constexpr const char* kId = "id";

// Values of "status".
inline constexpr const char* kSuccess = "success";
inline constexpr const char* kStatusError = "error";
inline constexpr const char* kFailure = "failure";

}  // namespace melvo::reply_keys

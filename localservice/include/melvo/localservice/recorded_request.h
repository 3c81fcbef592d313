#pragma once
// One request as the local service received it, kept for tests.
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace melvo::localservice {

struct RecordedRequest {
  std::string httpMethod;  // "GET", "POST", ...
  std::string path;        // "/api.php"
  std::string target;      // the request target as sent: path and raw query
  std::string rawQuery;    // the text after "?", undecoded ("" when none)
  std::string apiMethod;   // the __call parameter of /api.php requests
  // Decoded query parameters (a repeated name keeps its last value).
  std::map<std::string, std::string> query;
  // Query parameters in the order sent, decoded, repeats kept.
  std::vector<std::pair<std::string, std::string>> queryList;
  // Header fields in the order received. The HTTP library hands the values over
  // percent-decoded ("a%3Db" arrives as "a=b"), cookie values included.
  std::vector<std::pair<std::string, std::string>> headers;
  // Cookies of the Cookie header fields (name -> value).
  std::map<std::string, std::string> cookies;
  // Decoded fields of an application/x-www-form-urlencoded body.
  std::map<std::string, std::string> form;
  std::string body;
  bool tls = false;
  // Sequence number of the request in this run of the service, from 1.
  std::size_t sequence = 0;

  // The first header field of that name (case-insensitive), or nullopt.
  std::optional<std::string> header(const std::string& name) const;
  // Every header field of that name (case-insensitive).
  std::vector<std::string> headerValues(const std::string& name) const;
  // A parameter as the service reads it: the form field when present, else the query one.
  std::optional<std::string> param(const std::string& name) const;
};

}  // namespace melvo::localservice

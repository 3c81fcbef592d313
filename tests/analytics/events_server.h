#pragma once
// A minimal events server for uploads whose form body is larger than the local service's HTTP
// library parses (it refuses url-encoded bodies above 8 KiB with 413, and a batch of 500 rows
// is far larger). It accepts POST /stats.php, reads the whole body itself and records each
// request's query, form fields and the batch_params array. Loopback only.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/value.h"

namespace melvo::test {

class EventsServer {
 public:
  struct Request {
    std::map<std::string, std::string> query;
    std::map<std::string, std::string> form;
  };

  EventsServer();
  ~EventsServer();
  EventsServer(const EventsServer&) = delete;
  EventsServer& operator=(const EventsServer&) = delete;

  bool start();
  std::string baseUrl() const;

  std::vector<Request> requests() const;
  // Every batch_params array received, in arrival order, and their rows.
  std::vector<Value> statsBatches() const;
  std::vector<Value> statsRows() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace melvo::test

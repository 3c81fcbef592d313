/*
 * Runs an HTTP listener on a loopback port in its own thread and keeps what POSTs to /stats.php
 * carried. The constructor registers the handler, start() binds the port and launches the thread,
 * and the destructor stops and joins it. The handler appends to the recorded lists under a mutex,
 * and the getters return copies made under that mutex, so a test may read while the server runs.
 */
#include "events_server.h"

#include <httplib.h>

#include <mutex>
#include <thread>

namespace melvo::test {

struct EventsServer::Impl {
  httplib::Server server;
  std::thread thread;
  int port = 0;
  mutable std::mutex mutex;
  std::vector<Request> requests;
  std::vector<Value> batches;
};

EventsServer::EventsServer() : impl_(std::make_unique<Impl>()) {
  Impl* impl = impl_.get();
  impl->server.Post("/stats.php", [impl](const httplib::Request& req, httplib::Response& res,
                                         const httplib::ContentReader& reader) {
    std::string body;
    // The body can arrive in several pieces; returning true asks for the next one.
    reader([&](const char* data, std::size_t n) {
      body.append(data, n);
      return true;
    });
    httplib::Params form;
    httplib::detail::parse_query_text(body, form);
    Request recorded;
    for (const auto& [k, v] : req.params) recorded.query[k] = v;
    for (const auto& [k, v] : form) recorded.form[k] = v;
    Value batch = Value::parse(recorded.form["batch_params"], nullptr, false);
    std::lock_guard lock(impl->mutex);
    // Recorded before the array check, so a body answered with 400 still appears in requests() but
    // not in statsBatches().
    impl->requests.push_back(std::move(recorded));
    if (batch.is_discarded() || !batch.is_array()) {
      res.status = 400;
      res.set_content(R"({"status":"failure"})", "application/json");
      return;
    }
    impl->batches.push_back(std::move(batch));
    res.set_content(R"({"status":"success"})", "application/json");
  });
}

EventsServer::~EventsServer() {
  // Stopping comes first because join() waits for the listen loop to return.
  impl_->server.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

bool EventsServer::start() {
  impl_->port = impl_->server.bind_to_any_port("127.0.0.1");
  if (impl_->port <= 0) return false;
  impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
  // stop() must not come before the loop runs, or the loop would never end.
  while (!impl_->server.is_running()) std::this_thread::yield();
  return true;
}

std::string EventsServer::baseUrl() const { return "http://127.0.0.1:" + std::to_string(impl_->port); }

std::vector<EventsServer::Request> EventsServer::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->requests;
}

std::vector<Value> EventsServer::statsBatches() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->batches;
}

std::vector<Value> EventsServer::statsRows() const {
  std::vector<Value> rows;
  // Iterates over a copy, so the mutex is not held here.
  for (const auto& batch : statsBatches()) {
    for (const auto& row : batch) rows.push_back(row);
  }
  return rows;
}

}  // namespace melvo::test

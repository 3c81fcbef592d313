#pragma once
// The local service with its websocket endpoint as the socket host of a deterministic World,
// for the caller-tune socket and feed tests: real loopback I/O, waited for with runUntil.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>

#include "melvo/localservice/local_service.h"
#include "melvo/localservice/websocket_endpoint.h"
#include "platform/runtime/world.h"
#include "service/api_url.h"
#include "support/test_world.h"

namespace melvo::test {

class VekTuneServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(service.start()) << service.lastError();
    ApiHosts::setSocketServerHostName(service.socketUrl());
    ApiHosts::setApiServerHostName(service.baseUrl());
  }
  test::DrivenWorld& world() { return tw.world(); }
  localservice::WebSocketEndpoint& endpoint() { return service.webSocket(); }
  bool until(const std::function<bool()>& pred) { return world().runUntil(pred, std::chrono::seconds(10)); }
  // The main loop runs meanwhile: a message waiting for the open goes out from there.
  bool untilMessages(std::size_t count) {
    return until([&] { return endpoint().messageCount() >= count; });
  }
  // The parameters of a request url without the common ones every API path carries.
  static std::map<std::string, std::string> ownParams(const std::map<std::string, std::string>& query) {
    static const std::map<std::string, std::string> common = commonParams();
    std::map<std::string, std::string> own;
    for (const auto& [key, value] : query) {
      if (key != "__call" && common.count(key) == 0) own[key] = value;
    }
    return own;
  }

  localservice::LocalService service;  // outlives the World
  TestWorld tw;

 private:
  static std::map<std::string, std::string> commonParams() {
    std::map<std::string, std::string> keys;
    const std::string path = Util::constructApiWebSocketRequest("m", Value::object());
    std::string rest = path.substr(path.find('?') + 1);
    while (!rest.empty()) {
      const std::size_t amp = rest.find('&');
      const std::string pair = rest.substr(0, amp);
      keys[pair.substr(0, pair.find('='))] = "";
      rest = amp == std::string::npos ? std::string() : rest.substr(amp + 1);
    }
    return keys;
  }
};

}  // namespace melvo::test

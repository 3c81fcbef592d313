#pragma once
// A local service started for each test, and a plain HTTP client to talk to it.
#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <string>

#include "melvo/localservice/catalogue.h"
#include "melvo/localservice/local_service.h"

namespace melvo::localservice::testing {

class ServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(service.start()) << service.lastError();
    client = std::make_unique<httplib::Client>(service.baseUrl());
    client->set_read_timeout(10, 0);
    client->set_url_encode(false);  // targets go out exactly as written
  }
  void TearDown() override { service.stop(); }

  // GET of an API method with an already encoded query tail ("&albumid=1").
  httplib::Result call(const std::string& method, const std::string& query = "") {
    return client->Get(("/api.php?__call=" + method + query).c_str());
  }
  // The parsed JSON reply of an API method (discarded when the reply is not JSON).
  Value callJson(const std::string& method, const std::string& query = "") {
    auto result = call(method, query);
    if (!result) return Value::value_t::discarded;
    return Value::parse(result->body, nullptr, false);
  }

  LocalService service;
  std::unique_ptr<httplib::Client> client;
};

}  // namespace melvo::localservice::testing

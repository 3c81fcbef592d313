/*
 * Checks how service replies are sorted into errors, success data and everything else, and how
 * error objects turn into messages. The table tests feed parsed JSON to the MelvoApiUtil helpers
 * and compare each outcome with its row. Their fixture installs recording ports, so a toast raised
 * on the way shows up in the recorded calls. The final test needs no world and covers the fixed
 * texts and codes of ApiError and the conversion of an HTTP error.
 */
#include "service/melvo_api_util.h"

#include <gtest/gtest.h>

#include "app_data_fakes.h"
#include "platform/net/http_client.h"
#include "service/api_error.h"
#include "support/test_world.h"

namespace melvo {
namespace {

class MelvoApiUtilTest : public test::WorldTest {
 protected:
  void SetUp() override { ports = test::RecordingPorts::install(world()); }
  std::shared_ptr<test::RecordingPorts> ports;
};

// Two questions are asked of each reply. It is an API error when its status is exactly "error" or
// "failure", case included; an error object needs a non-empty string at error.msg as well. So
// {"status":"error","error":{"msg":5}} is an error that yields no object.
TEST_F(MelvoApiUtilTest, ClassifiesReplies) {
  struct Case {
    const char* name;
    Value reply;
    bool isError;
    // Left empty where no error object is expected, which can happen even when isError is true.
    std::optional<std::string> message;  // of checkAndReturnNSError
  };
  const std::vector<Case> cases = {
      {"error with msg", Value::parse(R"({"status":"error","error":{"msg":"Invalid Name","code":"INPUT_INVALID"}})"),
       true, "Invalid Name"},
      {"failure with msg", Value::parse(R"({"status":"failure","error":{"msg":"Nope"}})"), true, "Nope"},
      {"failure with top-level message", Value::parse(R"({"status":"failure","message":"m"})"), true, std::nullopt},
      {"error without msg", Value::parse(R"({"status":"error","error":{"code":"X"}})"), true, std::nullopt},
      {"error with empty msg", Value::parse(R"({"status":"error","error":{"msg":""}})"), true, std::nullopt},
      {"error member not a dictionary", Value::parse(R"({"status":"error","error":"boom"})"), true, std::nullopt},
      {"msg not a string", Value::parse(R"({"status":"error","error":{"msg":5}})"), true, std::nullopt},
      {"capital Error", Value::parse(R"({"status":"Error","error":{"msg":"x"}})"), false, std::nullopt},
      {"success", Value::parse(R"({"status":"success","data":{}})"), false, std::nullopt},
      {"no status", Value::parse(R"({"albumid":"1"})"), false, std::nullopt},
      {"status not a string", Value::parse(R"({"status":1})"), false, std::nullopt},
      {"array", Value::parse(R"([{"status":"error","error":{"msg":"x"}}])"), false, std::nullopt},
      {"empty dictionary", Value::object(), false, std::nullopt},
      {"null", Value(), false, std::nullopt},
      {"string", Value("error"), false, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MelvoApiUtil::checkAndReturnApiError(c.reply), c.isError);
    auto error = MelvoApiUtil::checkAndReturnNSError(c.reply);
    // Has to be an ASSERT: it guarantees that c.message holds a value before the block below
    // dereferences it.
    ASSERT_EQ(error.has_value(), c.message.has_value());
    if (error) {
      EXPECT_EQ(error->domain, "com.melvo.api.error");
      // The code is fixed and not taken from the reply: the row whose reply says INPUT_INVALID
      // gets 207 too.
      EXPECT_EQ(error->code, 207);
      EXPECT_EQ(error->userInfo, (Value{{"message", *c.message}}));
      EXPECT_EQ(MelvoApiUtil::getErrorMessage(error), *c.message);
    }
  }
  EXPECT_FALSE(MelvoApiUtil::checkAndReturnApiError(nullptr));
  EXPECT_FALSE(MelvoApiUtil::checkAndReturnNSError(nullptr));
  // Classifying must stay silent; only showAndReturnNSError is expected to raise a toast.
  EXPECT_TRUE(ports->calls.empty());
}

TEST_F(MelvoApiUtilTest, ShowAndReturnQueuesAnErrorToastOnlyWhenItMakesAnError) {
  auto error = MelvoApiUtil::showAndReturnNSError(Value::parse(R"({"status":"error","error":{"msg":"Invalid Name"}})"));
  ASSERT_TRUE(error);
  EXPECT_EQ(MelvoApiUtil::getErrorMessage(error), "Invalid Name");
  EXPECT_EQ(ports->calls, std::vector<std::string>{"simpleAlert:Invalid Name:3"});
  // This reply counts as an API error, but its message is at the top level and not under
  // error.msg, so no object is made and the count below stays at one.
  EXPECT_FALSE(MelvoApiUtil::showAndReturnNSError(Value::parse(R"({"status":"failure","message":"m"})")));
  EXPECT_EQ(ports->calls.size(), 1u);
}

// The domain decides, not the code: code 1 in the API domain is still read, while 207 in another
// domain is not. A message that is empty or not a string gives an empty string.
TEST_F(MelvoApiUtilTest, ErrorMessageOnlyFromTheApiDomain) {
  EXPECT_EQ(MelvoApiUtil::getErrorMessage(OptionalError{}), "");
  EXPECT_EQ(MelvoApiUtil::getErrorMessage(Error("other.domain", 207, Value{{"message", "x"}})), "");
  EXPECT_EQ(MelvoApiUtil::getErrorMessage(Error("com.melvo.api.error", 207, Value{{"message", ""}})), "");
  EXPECT_EQ(MelvoApiUtil::getErrorMessage(Error("com.melvo.api.error", 207, Value{{"message", 3}})), "");
  EXPECT_EQ(MelvoApiUtil::getErrorMessage(Error("com.melvo.api.error", 1, Value{{"message", "m"}})), "m");
}

// Unwrapping needs both a "success" status and a data member that is not null. Otherwise the whole
// reply comes back unchanged, so a caller may receive an envelope instead of data. Empty
// containers and 0 count as data and are unwrapped.
TEST_F(MelvoApiUtilTest, SuccessData) {
  struct Case {
    const char* name;
    Value reply;
    Value expected;
  };
  const Value withNull = Value::parse(R"({"status":"success","data":null})");
  const Value noData = Value::parse(R"({"status":"success","results":[1]})");
  const Value failure = Value::parse(R"({"status":"failure","data":{"a":1}})");
  const Value bare = Value::parse(R"({"albumid":"1","data":{"a":1}})");
  const std::vector<Case> cases = {
      {"data dictionary", Value::parse(R"({"status":"success","data":{"a":1}})"), Value{{"a", 1}}},
      {"data empty array", Value::parse(R"({"status":"success","data":[]})"), Value::array()},
      {"data empty dictionary", Value::parse(R"({"status":"success","data":{}})"), Value::object()},
      {"data string", Value::parse(R"({"status":"success","data":"ok"})"), Value("ok")},
      {"data number", Value::parse(R"({"status":"success","data":0})"), Value(0)},
      {"data null", withNull, withNull},
      {"no data", noData, noData},
      {"failure", failure, failure},
      {"no status", bare, bare},
      {"array", Value::array({1}), Value::array({1})},
      {"empty dictionary", Value::object(), Value::object()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MelvoApiUtil::getSuccessDataFrom(c.reply), c.expected);
  }
  EXPECT_TRUE(MelvoApiUtil::getSuccessDataFrom(nullptr).is_null());
}

// A custom error takes its text from a string "msg", then from the localized description, then
// from a sentence built out of domain and code. With msg 7 the number is skipped and "described"
// is used.
TEST(ApiErrorTest, MessagesTitlesAndErrorObjects) {
  const std::string sorry = "Sorry, we couldn\u2019t find that. Please try again.";
  struct Case {
    ApiError error;
    std::string message;
    int code;
  };
  const std::vector<Case> cases = {
      {ApiError::custom(Error("Error", -1, Value{{"msg", "content_over"}})), "content_over", 0},
      {ApiError::custom(Error("Error", -1, Value{{"msg", 7}, {"NSLocalizedDescription", "described"}})), "described", 0},
      {ApiError::custom(Error("d", 4)), "The operation couldn\u2019t be completed. (d error 4.)", 0},
      {ApiError::invalidURL(), sorry + "\n Invalid URL", 1},
      {ApiError::invalidParams(), sorry + "\n Invalid Params", 2},
      {ApiError::invalidData(), sorry + "\n Invalid Data", 3},
      {ApiError::unknown(), sorry, 4},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.message(), c.message);
    EXPECT_EQ(c.error.title(), "Oops! \xF0\x9F\x98\xAC");
    const Error e = c.error.toError();
    EXPECT_EQ(e.domain, "MelvoSDK.ApiError");
    // A custom error converts to code 0 whatever the wrapped error had, here -1 or 4.
    EXPECT_EQ(e.code, c.code);
    // The text does not travel with the converted error, so it has to be read from message()
    // beforehand.
    EXPECT_EQ(e.userInfo, Value::object());
  }
  EXPECT_EQ(ApiError::unknown().message().find('\n'), std::string::npos);

  platform::HttpError timedOut;
  timedOut.code = platform::HttpErrorCode::TimedOut;
  timedOut.message = "The request timed out.";
  const Error fromHttp = Error::fromHttp(timedOut);
  EXPECT_EQ(fromHttp.domain, platform::kHttpErrorDomain);
  EXPECT_EQ(fromHttp.code, -1001);
  EXPECT_EQ(fromHttp.localizedDescription(), "The request timed out.");
}

}  // namespace
}  // namespace melvo

// "song.getParam": the requested field paths of each song, posted in batches;
// "thirdPartyVideo.getUGC": the partner clips of a song.
#include <gtest/gtest.h>

#include "service_fixture.h"

namespace melvo::localservice::testing {
namespace {

// The tests post song ids in a form body with the wanted field paths in the query, or ask for the
// partner clips of one song, and check the parsed JSON. Unusable replies become a discarded value
// instead of an exception, so a broken answer fails a check with its text and does not end the
// test run.
class VideoMethods : public ServiceTest {
 protected:
  Value postParams(const std::string& body, const std::string& fields) {
    auto reply = client->Post(("/api.php?__call=song.getParam&fields=" + fields).c_str(), body,
                              "application/x-www-form-urlencoded");
    // The parse below gives the same discarded value for text that is not JSON, so callers test
    // one condition for both failures.
    if (!reply) return Value::value_t::discarded;
    return Value::parse(reply->body, nullptr, false);
  }
};

TEST_F(VideoMethods, AnswersTheFieldsEachSongHasKeyedBySongId) {
  const Value reply = postParams("pids=Xn5Fq2Lb,Ju3Kp7Ve,nosuchsong",
                                 "more_info.videos,more_info.shortie,more_info.video_available,more_info.video_mappings");
  ASSERT_TRUE(reply.is_object()) << reply;
  EXPECT_FALSE(reply.contains("nosuchsong"));
  // This check is fatal because reply is const, and reading an absent key from a const object is
  // not allowed.
  ASSERT_TRUE(reply.contains("Xn5Fq2Lb"));
  const Value& mapped = reply["Xn5Fq2Lb"];
  // The keys are the whole dotted paths as asked for, flat in the song's object and not nested
  // under "more_info".
  EXPECT_EQ(mapped["more_info.video_available"], true);
  EXPECT_EQ(mapped["more_info.video_mappings"], Value::array({"Vd8Nq3Rt"}));
  EXPECT_FALSE(mapped.contains("more_info.shortie"));  // a field the song lacks is left out
  const Value& clip = reply["Ju3Kp7Ve"];
  EXPECT_EQ(clip["more_info.video_available"], false);
  ASSERT_TRUE(clip["more_info.shortie"].is_object());
  EXPECT_NE(clip["more_info.shortie"].value("media_url", ""), "");
}

TEST_F(VideoMethods, NoIdsOrNoFieldsGiveEmptyAnswers) {
  EXPECT_EQ(postParams("pids=", "more_info.videos"), Value::object());
  // A known song with no fields keeps its key with an empty object, unlike an unknown song, whose
  // key is absent.
  EXPECT_EQ(postParams("pids=Xn5Fq2Lb", ""), (Value{{"Xn5Fq2Lb", Value::object()}}));
  // None of these paths leads to a value: the first has an empty part in its middle, the second
  // has only empty parts, and the third goes on below the id.
  EXPECT_EQ(postParams("pids=Xn5Fq2Lb", "more_info..x,.,id.more"), (Value{{"Xn5Fq2Lb", Value::object()}}));
}

TEST_F(VideoMethods, PartnerClipsAnswerTheSongsClipsAndTheClipAskedFor) {
  const auto get = [&](const std::string& query) {
    auto reply = client->Get(("/api.php?__call=thirdPartyVideo.getUGC&" + query).c_str());
    return reply ? Value::parse(reply->body, nullptr, false) : Value(Value::value_t::discarded);
  };
  const Value reply = get("pid=Ju3Kp7Ve&video_id=v1&partner_id=p2");
  ASSERT_TRUE(reply.is_object()) << reply;
  EXPECT_EQ(reply["third_party_videos"], Value::array());  // the song lists no partner clips
  // The clip asked for is described from the ids in the query, even though the song's own list is
  // empty.
  EXPECT_EQ(reply["extra_data"].value("video_id", ""), "v1");
  EXPECT_EQ(reply["extra_data"].value("partner_id", ""), "p2");
  EXPECT_NE(reply["extra_data"].value("title", ""), "");
  EXPECT_EQ(get("pid=nosuchsong"), Value::object());
}

}  // namespace
}  // namespace melvo::localservice::testing

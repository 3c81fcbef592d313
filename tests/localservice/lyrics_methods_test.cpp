// The lyrics methods of the local service: the files of a signed reply, the last change and the
// snippets of a list of ids.
#include <gtest/gtest.h>

#include <string>

#include "platform/crypto/base64.h"
#include "platform/crypto/digest.h"
#include "service_fixture.h"

namespace melvo::localservice::testing {
namespace {

using LyricsMethods = ServiceTest;

// The signature is built by hand from the id, the day and the salt, joined with nothing between
// them. Each address in the reply is then fetched from the same service, so a link that is named
// but not served fails here.
TEST_F(LyricsMethods, ASignedReplyNamesEveryFileAndEachIsServed) {
  // Day and salt are fixed before the call, so the signature computed below does not depend on the
  // date of the run.
  service.setState("lyrics_signature_day", "20260101");
  service.setState("lyrics_signature_salt", "11111111-2222-3333-4444-555555555555");
  // Base64 is taken over the hex text of the digest, not its raw bytes. Hex digits encode without
  // "+" or "/", so the value can go into the query unescaped.
  const std::string sig = platform::crypto::base64Encode(
      platform::crypto::asBytes(platform::crypto::sha1Hex("Tz1Cv6Ga20260101" "11111111-2222-3333-4444-555555555555")));
  const Value reply = callJson("lyrics.getLyrics", "&lyrics_id=Tz1Cv6Ga&lyrics_sig=" + sig);
  for (const char* key : {"lyrics_cdn_uri", "subtitles_cdn_uri", "annotation_cdn_uri", "pixel_tracking_url"}) {
    ASSERT_TRUE(reply.contains(key) && reply[key].is_string()) << key << " " << reply.dump();
    const std::string url = reply[key].get<std::string>();
    // A prefix check: the next line cuts the base address off by length, leaving a path that
    // starts with "/lyrics/".
    ASSERT_EQ(url.rfind(service.baseUrl() + "/lyrics/", 0), 0u) << url;
    auto file = client->Get(url.substr(service.baseUrl().size()).c_str());
    ASSERT_TRUE(file) << url;
    EXPECT_EQ(file->status, 200) << url;
  }
  // The header-tag file has CRLF line ends; the annotations are JSON ranges.
  auto lrc = client->Get("/lyrics/Tz1Cv6Ga.lrc");
  EXPECT_NE(lrc->body.find("[ti:Ferry at Eleven]\r\n"), std::string::npos);
  auto notes = client->Get("/lyrics/Tz1Cv6Ga-annotations.json");
  EXPECT_EQ(Value::parse(notes->body)["data"][0]["lines"], "0-1");
  // The configured salt, not the built-in one.
  EXPECT_TRUE(callJson("lyrics.getLyrics", "&lyrics_id=Tz1Cv6Ga&lyrics_sig=x").contains("error"));
}

TEST_F(LyricsMethods, LastChangeAndSnippets) {
  Value changed = callJson("lyrics.getLastUpdated");
  EXPECT_TRUE(changed["last_change_at"].is_number_integer());
  EXPECT_TRUE(changed["check_frequency"].is_number_integer());
  service.setState("lyrics_last_change_at", 42);
  EXPECT_EQ(callJson("lyrics.getLastUpdated")["last_change_at"], 42);

  auto post = [&](const std::string& ids) {
    auto res = client->Post("/api.php?__call=lyrics.getSnippets", httplib::Params{{"lyrics_ids", ids}});
    return res ? Value::parse(res->body, nullptr, false) : Value();
  };
  // The reply is keyed by id, flags are the strings "true" and "false", and an unknown id gets its
  // own "false" entry instead of failing the batch.
  const Value snippets = post(R"(["Hb4Wn8Ry","Pm9Ds3Ku","Qk7Lm2Zx","nope"])");
  EXPECT_EQ(snippets["Hb4Wn8Ry"]["has_lyrics"], "true");
  EXPECT_EQ(snippets["Hb4Wn8Ry"]["lyrics_snippet"], "we leave a little light on by the water");
  EXPECT_EQ(snippets["Pm9Ds3Ku"]["has_lyrics"], "true");
  EXPECT_EQ(snippets["Qk7Lm2Zx"]["has_lyrics"], "false");
  EXPECT_EQ(snippets["nope"]["has_lyrics"], "false");
  EXPECT_TRUE(post("not json").contains("error"));
}

}  // namespace
}  // namespace melvo::localservice::testing

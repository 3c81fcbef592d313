// The file name a download reply suggests: the Content-Disposition first, then the URL.
#include <gtest/gtest.h>

#include <string>

#include "platform/net/http_client.h"

namespace melvo::platform {
namespace {

TEST(SuggestedFilename, DispositionThenUrlThenUnknown) {
  struct Case {
    const char* disposition;  // nullptr: no header
    const char* url;
    const char* expected;
  };
  const Case cases[] = {
      {"attachment; filename=\"song.lrc\"", "https://cdn.example/x/y.txt", "song.lrc"},
      {"attachment; filename=plain.txt", "https://cdn.example/x/y.txt", "plain.txt"},
      {"attachment; filename=\"a \\\"b\\\".txt\"", "https://cdn.example/y.txt", "a \"b\".txt"},
      {"attachment; filename=\"fallback.txt\"; filename*=UTF-8''caf%C3%A9.txt", "https://cdn.example/y.txt",
       "caf\xC3\xA9.txt"},
      {"attachment; filename=\"\"", "https://cdn.example/lyrics/Hb4Wn8Ry.txt", "Hb4Wn8Ry.txt"},
      {"inline", "https://cdn.example/lyrics/a%20b.txt?sig=1#top", "a b.txt"},
      {nullptr, "https://cdn.example/lyrics/Hb4Wn8Ry.txt", "Hb4Wn8Ry.txt"},
      // The name is only suggested: a separator or ".." passes through for the caller to refuse.
      {"attachment; filename=\"../x\"", "https://cdn.example/y.txt", "../x"},
      {nullptr, "https://cdn.example/lyrics/", "Unknown"},
      {nullptr, "https://cdn.example", "Unknown"},
      {nullptr, "", "Unknown"},
  };
  for (const auto& c : cases) {
    HttpResponse response;
    response.url = c.url;
    if (c.disposition != nullptr) response.headers.set("Content-Disposition", c.disposition);
    EXPECT_EQ(response.suggestedFilename(), c.expected) << (c.disposition ? c.disposition : "-") << " " << c.url;
  }
}

}  // namespace
}  // namespace melvo::platform

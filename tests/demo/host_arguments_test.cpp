// The command line both hosts read through apps/host_start: the shared flags, each host's own,
// and the refusals said alike.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_start.h"

namespace melvo {
namespace {

struct Parsed {
  bool ok = false;
  apphost::HostArguments common;
  std::string script;
  bool quiet = false;
  int usages = 0;
};

// The arguments after the program's name, with a host's own flags --script FILE (a value that
// must not be empty) and --quiet.
Parsed parse(std::vector<std::string> words) {
  Parsed out;
  words.insert(words.begin(), "host");
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  const std::vector<apphost::HostFlag> own{
      {"--script", true, [&](const std::string& v) { return !(out.script = v).empty(); }},
      {"--quiet", false, [&](const std::string&) { return out.quiet = true; }},
  };
  out.ok = apphost::parseHostArguments(static_cast<int>(argv.size()), argv.data(), "host", out.common, own,
                                       [&] { ++out.usages; });
  return out;
}

TEST(HostArguments, SharedAndOwnFlagsAreReadAndRefusalsStopTheStart) {
  const Parsed all = parse({"--api-host", "http://a", "--socket-host", "ws://b", "--resources", "/r", "--sandbox",
                            "/s", "--dark", "--script", "f.txt", "--quiet"});
  ASSERT_TRUE(all.ok);
  EXPECT_EQ(all.common.apiHost, "http://a");
  EXPECT_EQ(all.common.socketHost, "ws://b");
  EXPECT_EQ(all.common.resources, "/r");
  EXPECT_EQ(all.common.sandbox, "/s");
  EXPECT_TRUE(all.common.dark);
  EXPECT_EQ(all.script, "f.txt");
  EXPECT_TRUE(all.quiet);

  struct Case {
    const char* name;
    std::vector<std::string> words;
    bool ok;
    int usages;
  };
  for (const Case& c : std::vector<Case>{
           {"nothing", {}, true, 0},
           {"an unknown argument", {"--fast"}, false, 1},
           {"a shared flag without its value", {"--sandbox"}, false, 0},
           {"an own flag without its value", {"--script"}, false, 0},
           {"a value the host refuses", {"--script", ""}, false, 0},
       }) {
    SCOPED_TRACE(c.name);
    const Parsed p = parse(c.words);
    EXPECT_EQ(p.ok, c.ok);
    EXPECT_EQ(p.usages, c.usages);
  }
}

}  // namespace
}  // namespace melvo

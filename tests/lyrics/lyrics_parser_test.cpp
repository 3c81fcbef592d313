// The time-coded lyrics parser: the text rules as one table, and the download of a lyrics file
// (its own folder, refused names, a corrected file replacing the first copy).
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "content/lyrics_parser.h"
#include "platform/runtime/world.h"
#include "support/write_faults.h"
#include "platform/storage/sandbox.h"
#include "shell/shell_fixture.h"

namespace melvo {
namespace {

// Records what the parser reports.
struct ParserProbe : LyricsParserDelegate {
  // The items are copied into strings at once because fetch() destroys its parser before the test
  // looks at the result, while the probe lives on. The lines keep the order of lyricsItems, so
  // comparing them also checks the sort.
  void LyricsParserSuccess(LyricsParser& parser) override {
    ++successes;
    for (const auto& item : parser.lyricsItems) lines.push_back(item->content + "@" + std::to_string(item->timestamp));
  }
  void LyricsParserFailed(LyricsParser&, const LyricsParserError& error) override { codes.push_back(error.code); }
  int successes = 0;
  std::vector<int> codes;
  std::vector<std::string> lines;
};

std::string at(const std::string& content, double time) { return content + "@" + std::to_string(time); }

TEST(LyricsParserText, LinesStampsAndFailures) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> lines;  // content@time, sorted; empty: the parse fails with 1001
    bool textLyrics = false;
  };
  // Stamps are summed from the right as seconds, minutes and hours: [01:02:03.5] is 3600 + 120 +
  // 3.5 = 3723.5. A part that is a word counts as 0, so [length: 03:20] becomes 3 * 60 + 20 = 200
  // and sorts before [offset:+250] at 250. In the texts with \x escapes, the character after an
  // escape must not be a hex digit, or the compiler takes it into the escape; here a bracket
  // follows each one.
  const Case cases[] = {
      {"empty text", "", {}},
      {"header tags only", "[ti:Song]\n[ar:Someone]", {}},
      {"header and one line", "[ti:Song]\n[00:01.00]a", {at("a", 1)}},
      {"an empty tag is a line", "[ti:]", {at("", 0)}},
      {"hours, minutes and seconds", "[01:02:03.5]x", {at("x", 3723.5)}},
      {"seconds only", "[5]x", {at("x", 5)}},
      {"words read as 0", "[a:b]x", {at("x", 0)}},
      {"only the first stamp", "[00:12.00][00:15.00]Hey", {at("[00:15.00]Hey", 12)}},
      {"other tags are lines", "[offset:+250]\n[length: 03:20]", {at("", 200), at("", 250)}},
      {"no closing bracket", "[00:01.00]a\n[oops", {at("", 0), at("a", 1)}},
      {"plain lyrics keep their order", "b\n  a  \nc", {at("b", 0), at("a", 0), at("c", 0)}, true},
      {"a last line of spaces", "[00:01.00]a\n   ", {at("", 0), at("a", 1)}, true},
      {"stable sort of equal and unordered stamps", "[00:09]c\n[00:01]a1\n[00:01]a2\n[00:05]b",
       {at("a1", 1), at("a2", 1), at("b", 5), at("c", 9)}},
      {"CRLF line ends", "[00:01.00]a\r\n[00:02.00]b\r\n", {at("a", 1), at("b", 2)}},
      {"escaped breaks in quotes", "\"[00:01.00]a\\n[00:02.00]b\\n\"", {at("a", 1), at("b", 2)}},
      {"a byte-order mark before the first tag", "\xEF\xBB\xBF[ti:Song]\n[00:01.00]a", {at("a", 1)}},
      {"a byte-order mark before the first stamp", "\xEF\xBB\xBF[00:01.00]a\n[00:02.00]b", {at("a", 1), at("b", 2)}},
      {"unicode line separators", "[00:01]a\xE2\x80\xA8[00:02]b\xC2\x85[00:03]c", {at("a", 1), at("b", 2), at("c", 3)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new probe and parser for each case keep the counts at zero and carry no header or items
    // over from the text before.
    auto probe = std::make_shared<ParserProbe>();
    LyricsParser parser(probe);
    // The result is checked straight after this call with no waiting, so parsing has to report
    // before it returns.
    parser.parseLRCData(c.text);
    if (c.lines.empty()) {
      EXPECT_EQ(probe->successes, 0);
      // Comparing the whole vector demands exactly one report, so a second failure code for the
      // same text would show too.
      EXPECT_EQ(probe->codes, std::vector<int>{LyricsParserError::kNoLines});
      continue;
    }
    // A failed ASSERT leaves the whole test, not just this case, so the rows after it do not run.
    ASSERT_EQ(probe->successes, 1);
    EXPECT_EQ(probe->lines, c.lines);
    // One line without a stamp is enough to expect true: "a last line of spaces" has a stamped
    // line as well. Bracketed lines such as "[oops" or "[ti:]" leave it false.
    EXPECT_EQ(parser.isTextLyrics, c.textLyrics);
  }
}

TEST(LyricsParserText, HeaderFieldsAndFileOrderIndexes) {
  auto probe = std::make_shared<ParserProbe>();
  LyricsParser parser(probe);
  // The stamps run backwards on purpose, b at 2 seconds and then a at 1, so that file order and
  // time order give different answers below.
  parser.parseLRCData("[ti:Song]\r\n[ar:Who]\r\n[al:Album]\r\n[by:Me]\r\n[re:Ed]\r\n[ve:1]\r\n[00:02]b\r\n[00:01]a");
  EXPECT_EQ(parser.headerInfo.title, "Song");
  EXPECT_EQ(parser.headerInfo.author, "Who");
  EXPECT_EQ(parser.headerInfo.album, "Album");
  EXPECT_EQ(parser.headerInfo.by, "Me");
  EXPECT_EQ(parser.headerInfo.editor, "Ed");
  EXPECT_EQ(parser.headerInfo.version, "1");
  // Stops here on a wrong size, since the lines below index into the vector.
  ASSERT_EQ(parser.lyricsItems.size(), 2u);
  EXPECT_EQ(parser.lyricsItems[0]->content, "a");
  // The index is the place among the lyric lines in the file, counted from 0 before sorting. The
  // six header lines are not counted: b is 0 and a is 1, although a is now first in the list.
  EXPECT_EQ(parser.lyricsItems[0]->indexOfLine, 1);
  // The joined text stays in file order with a break after each line, unlike the sorted items.
  EXPECT_EQ(parser.lyricsString, "b\na\n");
  EXPECT_TRUE(parser.isTimeStampLyrics);
  EXPECT_FALSE(parser.isTextLyrics);
}

TEST(LyricsParserText, AGoneDelegateGetsNothing) {
  auto probe = std::make_shared<ParserProbe>();
  LyricsParser parser(probe);
  // Drops the test's own reference. The case only means something if the parser does not keep its
  // delegate alive.
  probe.reset();
  parser.parseLRCData("[00:01]a");  // nothing to report to, nothing fails
  // The parse itself does not depend on a listener: the item is there even though nobody was told.
  EXPECT_EQ(parser.lyricsItems.size(), 1u);
}

class LyricsDownload : public test::ShellTest {
 protected:
  // Fetches the URL with a fresh parser until it reports.
  std::shared_ptr<ParserProbe> fetch(const std::string& url) {
    auto probe = std::make_shared<ParserProbe>();
    // The parser is a local, so it must outlive the wait below; one destroyed before the reply
    // reports nothing, and the wait would have nothing to end it.
    LyricsParser parser(probe);
    parser.fetchAndParseLyrics(url, "Hb4Wn8Ry", "lyrics_cdn_uri");
    // Either outcome ends the wait, so tests that expect a failure can use this helper as well.
    waitFor([&] { return probe->successes + probe->codes.size() > 0; });
    return probe;
  }
  std::filesystem::path lyricsFolder() { return platform::Sandbox::current().documents() / LyricsParser::kFolder; }
};

TEST_F(LyricsDownload, KeptInItsOwnFolderAndReplacedByACorrectedFile) {
  const std::string url = service.baseUrl() + "/lyrics/Hb4Wn8Ry.txt";
  // No reply is scripted yet, so this gets the service's own file, whose first line is at 12
  // seconds.
  auto first = fetch(url);
  ASSERT_EQ(first->successes, 1);
  EXPECT_EQ(first->lines.front(), at("We leave a little light on by the water", 12));
  EXPECT_TRUE(std::filesystem::exists(lyricsFolder() / "Hb4Wn8Ry.txt"));
  EXPECT_EQ(countEvents("iphone:success"), 1);

  // A corrected file of the same name shows at once.
  service.script("/lyrics/Hb4Wn8Ry.txt", localservice::ScriptedReply::plainText("[00:01]corrected"));
  auto second = fetch(url);
  ASSERT_EQ(second->successes, 1);
  EXPECT_EQ(second->lines, std::vector<std::string>{at("corrected", 1)});
  // No staging file is left behind.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(lyricsFolder())) names.push_back(e.path().filename());
  // The whole listing is compared, so a second copy under another name would fail here as well as
  // a leftover.
  EXPECT_EQ(names, std::vector<std::string>{"Hb4Wn8Ry.txt"});
}

// A data folder that cannot be written (a read-only folder, a full disk) keeps no copy of the
// file, and the lyrics show all the same, from the reply's text.
TEST_F(LyricsDownload, ShowFromAFolderThatCannotBeWritten) {
  struct Case {
    const char* name;
    int fault;
  };
  const std::string url = service.baseUrl() + "/lyrics/Hb4Wn8Ry.txt";
  for (const Case& c : {Case{"a read-only data folder", EROFS}, Case{"a full disk", ENOSPC}}) {
    SCOPED_TRACE(c.name);
    // Clearing in a destructor also covers the ASSERT below, which returns from the middle of the
    // loop; otherwise the fault would stay on for later tests.
    struct Lifted {
      ~Lifted() { test::clearWriteFaults(); }
    } lifted;
    test::injectWriteFault(platform::World::current().options().sandboxRoot, c.fault);
    auto probe = fetch(url);
    ASSERT_EQ(probe->successes, 1);
    // With no copy on disk, as the next line checks, this text can only have come from the reply.
    EXPECT_EQ(probe->lines.front(), at("We leave a little light on by the water", 12));
    EXPECT_FALSE(std::filesystem::exists(lyricsFolder() / "Hb4Wn8Ry.txt"));
  }
}

TEST_F(LyricsDownload, RefusedNamesMissingFilesAndOtherSchemesFail) {
  struct Case {
    const char* name;
    // Empty for the case that asks the local service for nothing.
    std::optional<localservice::ScriptedReply> reply;
    std::string url;
  };
  // The body is a valid lyrics line, so a parser that accepted the name would report success; the
  // failure has to come from the name alone.
  auto named = [](const char* disposition) {
    auto reply = localservice::ScriptedReply::plainText("[00:01]evil");
    reply.headers.push_back({"Content-Disposition", disposition});
    return reply;
  };
  const std::string url = service.baseUrl() + "/lyrics/Hb4Wn8Ry.txt";
  const Case cases[] = {
      {"a parent folder", named("attachment; filename=\"../escaped.txt\""), url},
      {"a separator", named("attachment; filename=\"a/b.txt\""), url},
      {"a dot-dot name", named("attachment; filename=\"..\""), url},
      {"not found", localservice::ScriptedReply::plainText("gone", 404), url},
      {"a dropped connection", localservice::ScriptedReply::dropConnection().always(), url},
      {"a file URL", std::nullopt, "file:///etc/passwd"},
      {"an empty file", localservice::ScriptedReply::emptyBody(), url},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.reply) service.script("/lyrics/Hb4Wn8Ry.txt", *c.reply);
    auto probe = fetch(c.url);
    EXPECT_EQ(probe->successes, 0);
    // The empty file also counts as a failed download, not as kNoLines, which is what parseLRCData
    // reports when it is handed an empty text.
    EXPECT_EQ(probe->codes, std::vector<int>{LyricsParserError::kDownloadFailed});
    // Scripts are removed after each case so that a reply left over cannot answer the next one.
    service.clearScripts();
  }
  // Taken from the lyrics folder, "../escaped.txt" would step up into documents, so that is where
  // a stray file is looked for.
  EXPECT_FALSE(std::filesystem::exists(platform::Sandbox::current().documents() / "escaped.txt"));
  EXPECT_FALSE(std::filesystem::exists(platform::Sandbox::current().documents() / "a"));
}

TEST_F(LyricsDownload, AParserGoneBeforeTheReplyReportsNothing) {
  auto probe = std::make_shared<ParserProbe>();
  {
    // Only the parser ends with this scope. The probe stays alive outside it, so silence must come
    // from the parser being gone and not from a missing delegate.
    LyricsParser parser(probe);
    parser.fetchAndParseLyrics(service.baseUrl() + "/lyrics/Hb4Wn8Ry.txt", "Hb4Wn8Ry", "lyrics_cdn_uri");
  }
  // Lets the outstanding work finish first; without it the checks could pass merely because the
  // reply had not arrived.
  settle();
  EXPECT_EQ(probe->successes, 0);
  EXPECT_TRUE(probe->codes.empty());
}

}  // namespace
}  // namespace melvo

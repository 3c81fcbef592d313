// Section codes and the module table reader: the name table both ways, the classification,
// the flag rule, module positions, item sources and the video filter.
#include <gtest/gtest.h>

#include <string>

#include "feed_layout/section_types.h"
#include "support/test_world.h"

namespace melvo {
namespace {

// Feeds DataUtil's readers and SectionClass's checks from tables of inputs with their expected
// answers, so a new rule is mostly a new row. Section codes go from text to number and back, then
// into the classification; after that come the flags, positions, sources and item lists read from
// one module record. The later tests work on a whole reply, whose "modules" object maps an id to a
// module, and on plain lists sorted by position. Unusable input is part of the contract: each
// reader is held to its own neutral answer, such as 0, -1, null, an empty text or an empty array.
struct NamedCode {
  // The spelling handed to the parser, with its case mixed on purpose.
  const char* name;
  SectionType code;
  // The one spelling the reverse lookup gives. It has its own capitals: "ss_short_videos" comes
  // back as "SS_SHORT_VIDEOS", while "VIDEO_STATION" comes back as "Video_Station".
  const char* tracking;
};

// The thirty names that parse, each given in mixed case.
const NamedCode kParsedNames[] = {
    {"Menu_Basic", 10, "Menu_Basic"},
    {"CELLS_STANDARD", 100, "Cells_Standard"},
    {"cells_Large", 101, "Cells_Large"},
    {"Cells_EditorsNote", 102, "Cells_EditorsNote"},
    {"Cells_More", 111, "Cells_More"},
    {"cells_settings", 120, "Cells_Settings"},
    {"Cells_Text", 200, "Cells_Text"},
    {"Cells_Inbox", 210, "Cells_Inbox"},
    {"Channel_GRID", 300, "Channel_Grid"},
    {"Grid_Basic", 400, "Grid_Basic"},
    {"grid_condensed", 410, "Grid_Condensed"},
    {"Grid_WideScreen", 420, "Grid_Widescreen"},
    {"SS_Basic", 1000, "SS_Basic"},
    {"ss_basic_FLUSH", 1010, "SS_Basic_Flush"},
    {"SS_Basic_Double", 1100, "SS_Basic_Double"},
    {"SS_Basic_Double_Flush", 1110, "SS_Basic_Double_Flush"},
    {"SS_Condensed", 2000, "SS_Condensed"},
    {"ss_condensed_double", 2100, "SS_Condensed_Double"},
    {"SS_Widescreen", 3000, "SS_Widescreen"},
    {"SS_Widescreen_Flush", 3010, "SS_Widescreen_Flush"},
    {"SS_Widescreen_Double", 3100, "SS_Widescreen_Double"},
    {"sS_wIdEsCrEeN_dOuBlE_fLuSh", 3110, "SS_Widescreen_Double_Flush"},
    {"SS_Carousel", 3200, "SS_Carousel"},
    {"SS_Carousel_Flush", 3210, "SS_Carousel_Flush"},
    {"SS_Description", 3300, "SS_Description"},
    {"SS_MultipleItems", 4000, "SS_MultipleItems"},
    {"SS_Video", 5000, "SS_Video"},
    {"ss_short_videos", 5001, "SS_SHORT_VIDEOS"},
    {"SS_Video_Landscape", 5010, "SS_Video_Landscape"},
    {"VIDEO_STATION", 5011, "Video_Station"},
};

// Runs each row both ways. "ss_basic_FLUSH" must read as 1010, and 1010 must give
// "SS_Basic_Flush", so the trip there and back settles the spelling whatever case came in.
TEST(SectionTypes, EveryNameParsesInAnyCaseAndTurnsBackIntoItsTrackingName) {
  for (const auto& entry : kParsedNames) {
    SCOPED_TRACE(entry.name);
    EXPECT_EQ(DataUtil::getSectionType(Value{{"scroll_type", entry.name}}), entry.code);
    EXPECT_EQ(DataUtil::getSectionTypeStringFromEnum(entry.code), entry.tracking);
  }
  // Pins the size of the table, so a row that is lost or added without thought shows up here; a
  // new name needs this number raised too.
  EXPECT_EQ(std::size(kParsedNames), 30u);
}

// Holds the parser to whole names in text form. A trailing space, a cut-off name, the number 1000
// (a real code, but not text), a missing key, a bare string and null all read as 0.
TEST(SectionTypes, NamesThatDoNotParseAndCodesWithoutTrackingName) {
  for (const Value& module : {Value{{"scroll_type", "ss_widescreen_double "}}, Value{{"scroll_type", "Cells_Download"}},
                              Value{{"scroll_type", "ss_basic_"}}, Value{{"scroll_type", "ss"}},
                              Value{{"scroll_type", ""}}, Value{{"scroll_type", 1000}}, Value::object(), Value("ss_basic"),
                              Value()}) {
    SCOPED_TRACE(module.dump());
    EXPECT_EQ(DataUtil::getSectionType(module), 0);
  }
  // Code 110 works in one direction only: it has a tracking name, yet "Cells_Download" reads as 0
  // in the loop above. That is why it is not in kParsedNames.
  EXPECT_EQ(DataUtil::getSectionTypeStringFromEnum(110), "Cells_Download");
  // Codes without a name give an empty text, also when they lie next to a named one, as 2001 does
  // to 2000, or are negative.
  for (SectionType code : {0, 1, 3, 5, 103, 104, 109, 2001, -1, 9999}) {
    EXPECT_EQ(DataUtil::getSectionTypeStringFromEnum(code), "") << code;
  }
  EXPECT_EQ(DataUtil::getSectionTypeString(Value{{"scroll_type", "SS_Basic"}}), "SS_Basic");
  // A number is not turned into text: 3 gives "", not "3".
  EXPECT_EQ(DataUtil::getSectionTypeString(Value{{"scroll_type", 3}}), "");
}

// Spells out each answer because the digits of a code do not decide it. 3300 is not widescreen
// although 3000 to 3210 are here, 5000 is condensed while 5001 is not, and 5010 is not flush
// although 1010 and 3010 are. The last column is just as irregular: 2000 has it and 2100 does not,
// but 3100 has it and 3000 does not.
TEST(SectionTypes, ClassificationOfEveryCode) {
  struct Classes {
    SectionType code;
    // The rows fill these by position and all six are bool, so changing their order would shift
    // the expectations without a compile error.
    bool scroller, condensed, widescreen, doubled, flush, feature;
  };
  const Classes table[] = {
      {0, false, false, false, false, false, false},      {110, false, false, false, false, false, false},
      {420, false, false, false, false, false, false},    {999, false, false, false, false, false, false},
      {1000, true, false, false, false, false, false},    {1010, true, false, false, false, true, false},
      {1100, true, false, false, true, false, false},     {1110, true, false, false, true, true, false},
      {2000, true, true, false, false, false, true},      {2100, true, true, false, true, false, false},
      {3000, true, false, true, false, false, false},     {3010, true, false, true, false, true, false},
      {3100, true, false, true, true, false, true},       {3110, true, false, true, true, true, true},
      {3200, true, false, true, false, false, false},     {3210, true, false, true, false, true, false},
      {3300, true, false, false, false, false, false},    {4000, true, false, false, false, false, false},
      {5000, true, true, false, false, false, true},      {5001, true, false, false, false, false, false},
      {5010, true, false, false, false, false, false},    {5011, true, false, false, false, false, false},
  };
  for (const auto& c : table) {
    // The checks below compare bare bools, so the code in the trace is what tells which row
    // failed.
    SCOPED_TRACE(c.code);
    EXPECT_EQ(SectionClass::isScroller(c.code), c.scroller);
    EXPECT_EQ(SectionClass::isCondensed(c.code), c.condensed);
    EXPECT_EQ(SectionClass::isWidescreen(c.code), c.widescreen);
    EXPECT_EQ(SectionClass::isDouble(c.code), c.doubled);
    EXPECT_EQ(SectionClass::isFlushToMargins(c.code), c.flush);
    EXPECT_EQ(SectionClass::supportsFeature(c.code), c.feature);
  }
}

// Sends one set of values through five flags, so that they cannot drift apart in what they take as
// true.
TEST(SectionTypes, FlagRuleServesEveryHeaderFlag) {
  // Text may carry a leading space, a sign and zeros before the digit that decides, as " +007"
  // does. The number 0.5 is true, so a fraction is not cut to 0 first.
  const Value trueValues[] = {"true", "YES", "1", 2, " +007", "t", true, 0.5};
  // Unknown words, the empty text and null are false, and so is an array, even one that holds a 1.
  const Value falseValues[] = {"false", "no", "0", 0, nullptr, "", "maybe", 0.0, false, Value::array({1})};
  for (const Value& v : trueValues) {
    SCOPED_TRACE(v.dump());
    // The key behind getHideMediaOfModule is "hideMeta", which differs from the method's name.
    const Value module = {{"noHeader", v}, {"simpleHeader", v}, {"featured", v}, {"hideMeta", v}};
    EXPECT_TRUE(DataUtil::getNoHeaderOfModule(module));
    EXPECT_TRUE(DataUtil::getSimpleHeaderOfModule(module));
    EXPECT_TRUE(DataUtil::getFeaturedOfModule(module));
    EXPECT_TRUE(DataUtil::getHideMediaOfModule(module));
    // The flag counts only beside a usable "source", so the record carries one; the last check of
    // this test shows the flag alone giving false.
    EXPECT_TRUE(DataUtil::isSourceAPI(Value{{"source", "x.get"}, {"source_api", v}}));
  }
  for (const Value& v : falseValues) {
    SCOPED_TRACE(v.dump());
    const Value module = {{"noHeader", v}, {"simpleHeader", v}, {"featured", v}, {"hideMeta", v}};
    EXPECT_FALSE(DataUtil::getNoHeaderOfModule(module));
    EXPECT_FALSE(DataUtil::getSimpleHeaderOfModule(module));
    EXPECT_FALSE(DataUtil::getFeaturedOfModule(module));
    EXPECT_FALSE(DataUtil::getHideMediaOfModule(module));
    EXPECT_FALSE(DataUtil::isSourceAPI(Value{{"source", "x.get"}, {"source_api", v}}));
  }
  EXPECT_FALSE(DataUtil::getNoHeaderOfModule(Value::object()));
  // A bare string equal to the key's name is not a record that holds the key.
  EXPECT_FALSE(DataUtil::getNoHeaderOfModule(Value("noHeader")));
  EXPECT_FALSE(DataUtil::isSourceAPI(Value{{"source_api", true}}));
}

// Tells a module without a position from something that is no module. A filled record lacking the
// key gives 0; an empty object or an array gives -1. Text is read as a number and a fraction is
// cut, so 3.9 gives 3.
TEST(SectionTypes, ModuleReaders) {
  EXPECT_EQ(DataUtil::getPositionOfModule(Value{{"title", "x"}}), 0);
  EXPECT_EQ(DataUtil::getPositionOfModule(Value{{"position", "7"}}), 7);
  EXPECT_EQ(DataUtil::getPositionOfModule(Value{{"position", 3.9}}), 3);
  EXPECT_EQ(DataUtil::getPositionOfModule(Value::object()), -1);
  EXPECT_EQ(DataUtil::getPositionOfModule(Value::array({1})), -1);
  EXPECT_EQ(DataUtil::getTitleOfModule(Value{{"position", 1}}), Value());
  EXPECT_EQ(DataUtil::getTitleOfModule(Value{{"title", "T"}}), Value("T"));
  // The neutral answers differ: a missing title is null, a missing subtitle is an empty text.
  // Callers that compare against one of them would break if the two were made alike.
  EXPECT_EQ(DataUtil::getSubtitleOfModule(Value::object()), Value(""));
  EXPECT_TRUE(DataUtil::isSourceClient(Value{{"source", "Client"}}));
  EXPECT_FALSE(DataUtil::isSourceClient(Value{{"source", "clients"}}));
  EXPECT_TRUE(DataUtil::isShowMoreAvailable(Value{{"showMore", {{"id", "1"}}}}));
  // An empty "showMore" object counts as none.
  EXPECT_FALSE(DataUtil::isShowMoreAvailable(Value{{"showMore", Value::object()}}));
}

// The source checks fold A-Z only, over the whole name: every spelling of "client" counts, and
// nothing that merely starts with it, contains it, or differs outside A-Z.
TEST(SectionTypes, SourceChecksForEverySpelling) {
  struct Case {
    Value source;  // null: the module has no "source"
    bool client;
    bool api;      // with "source_api" set
    bool anyClient;  // in a module table: the exact name only
  };
  // Text other than "" can be an API source once the flag is set, "client" included. The empty
  // text, numbers, bools, arrays and objects are no source at all, so the three answers are false
  // for them.
  const Case cases[] = {
      {"client", true, true, true},
      {"Client", true, true, false},
      {"CLIENT", true, true, false},
      {"cLiEnT", true, true, false},
      {"clients", false, true, false},
      {"clien", false, true, false},
      {" client", false, true, false},
      {"client ", false, true, false},
      {"c", false, true, false},
      {"CL\xc4\xb0" "ENT", false, true, false},  // a dotted capital I is not folded
      {"cl\xc9" "ent", false, true, false},
      {"cl@ent", false, true, false},
      {"client\x01", false, true, false},
      {"x.get", false, true, false},
      {"", false, false, false},
      {nullptr, false, false, false},
      {7, false, false, false},
      {true, false, false, false},
      {Value::array({"client"}), false, false, false},
      {Value{{"source", "client"}}, false, false, false},
  };
  for (const Case& c : cases) {
    // One row holds a byte that is not valid UTF-8, on which a plain dump() throws; the replace
    // handler keeps the trace printable.
    SCOPED_TRACE(c.source.dump(-1, ' ', false, Value::error_handler_t::replace));
    Value module = Value::object();
    if (!c.source.is_null()) module["source"] = c.source;
    EXPECT_EQ(DataUtil::isSourceClient(module), c.client);
    // Checked before the flag is added: whatever its name, a source without "source_api" is not an
    // API source.
    EXPECT_FALSE(DataUtil::isSourceAPI(module));
    module["source_api"] = true;
    EXPECT_EQ(DataUtil::isSourceAPI(module), c.api);
    // Asked again after the flag is set, because the flag must not change the client answer;
    // "client" is then both kinds at once.
    EXPECT_EQ(DataUtil::isSourceClient(module), c.client);
    // The table check is stricter than the one for a single module: "Client" passes isSourceClient
    // but is not found here.
    EXPECT_EQ(DataUtil::isAnyClientSourceAvailable(Value{{"modules", {{"m", module}}}}), c.anyClient);
    EXPECT_EQ(DataUtil::isAnyApiSourceAvailable(Value{{"modules", {{"m", module}}}}), c.api);
  }
  EXPECT_FALSE(DataUtil::isSourceClient(Value("client")));
  EXPECT_FALSE(DataUtil::isSourceAPI(Value::array({"client"})));
}

// The source's name is the key under which the reply holds the items. A name that is missing or
// empty gives an empty array rather than null, so callers can loop over the result unchecked.
TEST(SectionTypes, ItemsOfAModuleComeFromItsSourceUnlessTheReplyIsItselfASource) {
  const Value reply = {{"new_albums", Value::array({{{"id", "a1"}}})}, {"empty", Value::array()}};
  EXPECT_EQ(DataUtil::getContentForModule(Value("new_albums"), reply), reply["new_albums"]);
  EXPECT_EQ(DataUtil::getContentForModule(Value("empty"), reply), Value::array());
  EXPECT_EQ(DataUtil::getContentForModule(Value("missing"), reply), Value::array());
  EXPECT_EQ(DataUtil::getContentForModule(Value(""), reply), Value::array());
  EXPECT_EQ(DataUtil::getContentForModule(Value("client"), reply), Value::array());
  // "client" is no special name for this lookup: with a list under that key the items come back,
  // and without one the answer is empty. This reply has no "source" of its own, so it is read as
  // usual.
  const Value withClient = {{"client", Value::array({{{"id", "c"}}})}};
  EXPECT_EQ(DataUtil::getContentForModule(Value("client"), withClient), withClient["client"]);
  // A reply that names itself a client or API source gives nothing; the API reader ignores that.
  Value clientReply = reply;
  clientReply["source"] = "client";
  EXPECT_EQ(DataUtil::getContentForModule(Value("new_albums"), clientReply), Value::array());
  EXPECT_EQ(DataUtil::getContentForAPIModule(Value("new_albums"), clientReply), reply["new_albums"]);
}

class ModuleTableTest : public test::WorldTest {};

// Builds the smallest record the table readers work on. Tests that need a "source" write their own
// module.
Value module(const char* scrollType, int position) { return Value{{"scroll_type", scrollType}, {"position", position}}; }

// Leaving out "a" at position 1 must not leave a gap: "b" moves from 2 to 1 and "c" from 3 to 2.
TEST_F(ModuleTableTest, WithoutVideoTheVideoModulesGoAndThePositionsCloseUp) {
  const Value reply = {{"modules",
                        {{"a", module("ss_video_landscape", 1)}, {"b", module("ss_basic", 2)},
                         {"c", module("cells_standard", 3)}}}};
  const Value filtered = DataUtil::getModules(reply, false);
  EXPECT_EQ(filtered.size(), 2u);
  EXPECT_EQ(filtered["b"]["position"], 1);
  EXPECT_EQ(filtered["c"]["position"], 2);
  // With video (the device's answer) nothing changes.
  EXPECT_EQ(DataUtil::getModules(reply, true), reply["modules"]);
  // Without the second argument the result is the same as with true in this test world.
  EXPECT_EQ(DataUtil::getModules(reply), reply["modules"]);
}

// takeModules gives what getModules gives and leaves the record without the table it took; a
// record whose table gives nothing keeps what it has.
TEST_F(ModuleTableTest, TakingTheTableGivesWhatReadingGivesAndRemovesIt) {
  Value reply = {{"id", "r1"}, {"modules", {{"a", module("ss_basic", 1)}, {"b", module("cells_standard", 2)}}}};
  // Read before the table is taken, since afterwards the record has none to compare with.
  const Value read = DataUtil::getModules(reply);
  EXPECT_EQ(DataUtil::takeModules(reply), read);
  EXPECT_EQ(reply, (Value{{"id", "r1"}}));
  for (const Value& kept : {Value{{"id", "r2"}}, Value{{"id", "r3"}, {"modules", Value::object()}},
                            Value{{"id", "r4"}, {"modules", "m"}}, Value::object()}) {
    SCOPED_TRACE(kept.dump());
    // takeModules changes the record it is given, so it works on a copy and `kept` stays as the
    // measure.
    Value record = kept;
    EXPECT_TRUE(DataUtil::takeModules(record).is_null());
    EXPECT_EQ(record, kept);
  }
}

// Each module moves by the number of dropped ones before it, not by one fixed step. With 2 and 4
// gone, "a" stays at 1, "c" goes from 3 to 2, "e" from 5 to 3 and "f" from 6 to 4.
TEST_F(ModuleTableTest, TwoDroppedVideoModulesLowerEachPositionByTheDroppedOnesBelowIt) {
  const Value reply = {{"modules",
                        {{"a", module("ss_basic", 1)}, {"b", module("video_station", 2)},
                         {"c", module("ss_condensed", 3)}, {"d", module("ss_video_landscape", 4)},
                         {"e", module("cells_standard", 5)}, {"f", module("grid_basic", 6)}}}};
  const Value filtered = DataUtil::getModules(reply, false);
  ASSERT_EQ(filtered.size(), 4u);
  EXPECT_EQ(filtered["a"]["position"], 1);
  EXPECT_EQ(filtered["c"]["position"], 2);
  EXPECT_EQ(filtered["e"]["position"], 3);
  EXPECT_EQ(filtered["f"]["position"], 4);
}

TEST_F(ModuleTableTest, TableReadersAndNeutralAnswers) {
  const Value reply = {{"modules", {{"m2", module("ss_basic", 2)}, {"m1", module("cells_standard", 1)}}}};
  const Value entries = DataUtil::getModulesData(reply);
  ASSERT_EQ(entries.size(), 2u);
  // The key of the table becomes the entry's "sec_id"; the sorted reader below leaves it out.
  EXPECT_EQ(entries[0]["sec_id"], "m1");
  EXPECT_EQ(entries[1]["sec_id"], "m2");
  const Value sorted = DataUtil::getSortedModulesData(reply);
  ASSERT_EQ(sorted.size(), 2u);
  EXPECT_EQ(sorted[0]["position"], 1);
  EXPECT_FALSE(sorted[0].contains("sec_id"));
  EXPECT_EQ(DataUtil::getNumberOfModules(reply), 2);
  // A null reply, one without a table, one with an empty table and one with text in its place are
  // alike to the readers: null for the table, an empty array for the entries, 0 for the count.
  for (const Value& bad : {Value(), Value::object(), Value{{"modules", Value::object()}}, Value{{"modules", "x"}}}) {
    SCOPED_TRACE(bad.dump());
    EXPECT_TRUE(DataUtil::getModules(bad).is_null());
    EXPECT_EQ(DataUtil::getModulesData(bad), Value::array());
    EXPECT_EQ(DataUtil::getNumberOfModules(bad), 0);
  }
  EXPECT_TRUE(DataUtil::isAnyApiSourceAvailable(Value{{"modules", {{"m", {{"source", "a.b"}, {"source_api", "1"}}}}}}));
  EXPECT_FALSE(DataUtil::isAnyApiSourceAvailable(reply));
  EXPECT_TRUE(DataUtil::isAnyClientSourceAvailable(Value{{"modules", {{"m", {{"source", "client"}}}}}}));
  EXPECT_FALSE(DataUtil::isAnyClientSourceAvailable(reply));
}

// A missing position reads as 0, so "d" comes first, then "1", 1.5 and the two at 2 in their given
// order. If 1.5 were cut to 1, "b" would tie with "c" and stay ahead of it, giving "dbcae".
TEST(SectionTypes, SortingByPositionKeepsTiesAndReadsTextAndFractions) {
  const Value sections = Value::array({{{"id", "a"}, {"position", 2}},
                                       {{"id", "b"}, {"position", 1.5}},
                                       {{"id", "c"}, {"position", "1"}},
                                       {{"id", "d"}},
                                       {{"id", "e"}, {"position", 2}}});
  const Value sorted = DataUtil::sortModuleDataBasedOnPosition(sections);
  std::string order;
  for (const auto& s : sorted) order += s["id"].get<std::string>();
  EXPECT_EQ(order, "dcbae");
  EXPECT_EQ(DataUtil::sortModuleDataBasedOnPosition(Value::array()), Value::array());
  EXPECT_EQ(DataUtil::sortModuleDataBasedOnPosition(Value::object()), Value::array());
}

// The order is the one stable sort of the positions read as numbers, however many sections
// there are and in whatever order they come; a position that reads as no number ("nan") leaves
// the order to the library's stable sort, as it always did.
TEST(SectionTypes, SortingByPositionGivesTheStableOrderOfEveryList) {
  // Sections named by letters, each with the position given (none: no position).
  auto sections = [](const std::vector<std::pair<char, Value>>& spec) {
    Value out = Value::array();
    for (const auto& [id, position] : spec) {
      Value section = {{"id", std::string(1, id)}};
      // A null in the spec leaves the key out, which is not the same record as one holding a null
      // position.
      if (!position.is_null()) section["position"] = position;
      out.push_back(std::move(section));
    }
    return out;
  };
  // Joins the ids into one text, so a whole order is compared and printed at once.
  auto order = [](const Value& sorted) {
    std::string out;
    for (const auto& s : sorted) out += s["id"].get<std::string>();
    return out;
  };
  // Twenty sections in reverse order of position, ties in pairs.
  std::vector<std::pair<char, Value>> many;
  // Whole-number division makes the ties: "a" gets 10, "b" and "c" both 9, and so on down to "r"
  // and "s" at 1 and "t" alone at 0. Sorted, the pairs come in reverse but each keeps its inner
  // order: "t", "rs", "pq".
  for (int i = 0; i < 20; ++i) many.emplace_back(static_cast<char>('a' + i), (20 - i) / 2);
  struct Case {
    const char* name;
    Value sections;
    std::string order;
  };
  // Text is read as a number too: "inf" goes last, " 2" and "+0.5" take their values, and -1 comes
  // before the missing position's 0. "nan" is neither below nor above any number, so no comparison
  // of values puts "b" last.
  const Case cases[] = {
      {"in order", sections({{'a', 1}, {'b', 2}, {'c', 3}}), "abc"},
      {"reversed", sections({{'a', 3}, {'b', 2}, {'c', 1}}), "cba"},
      {"ties keep their order", sections({{'a', 2}, {'b', 1}, {'c', 2}, {'d', 1}}), "bdac"},
      {"negative, infinite and text",
       sections({{'a', "inf"}, {'b', -1}, {'c', " 2"}, {'d', Value()}, {'e', "+0.5"}}), "bdeca"},
      {"a position that is no number", sections({{'a', 2}, {'b', "nan"}, {'c', 1}, {'d', 1}}), "cdab"},
      {"more than a page has", sections(many), "trspqnolmjkhifgdebca"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(order(DataUtil::sortModuleDataBasedOnPosition(c.sections)), c.order);
  }
}

}  // namespace
}  // namespace melvo

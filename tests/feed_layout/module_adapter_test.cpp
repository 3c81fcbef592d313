// Module sections built from a reply: keys kept and set, featured split, dropped modules,
// show-more sections sorted behind their modules, and the entity kept apart from its modules.
#include <gtest/gtest.h>

#include <vector>

#include "feed_layout/module_adapter.h"
#include "feed_layout/section_types.h"
#include "support/test_world.h"

namespace melvo {
namespace {

class ModuleAdapterTest : public test::WorldTest {};

Value item(const char* id) { return Value{{"id", id}, {"type", "album"}, {"title", std::string("Album ") + id}}; }

TEST_F(ModuleAdapterTest, WholeReplySortedPutsEachShowMoreBehindItsModule) {
  const Value reply = {
      {"modules",
       {{"charts", {{"source", "charts"}, {"scroll_type", "SS_Basic"}, {"position", 2}, {"title", "Charts"},
                    {"showMore", {{"id", "more-charts"}, {"title", "ignored"}, {"type", "chart"}}}}},
        {"albums", {{"source", "albums"}, {"scroll_type", "cells_standard"}, {"position", 1}, {"title", "Albums"},
                    {"subtitle", "New"}, {"featured", "false"}, {"hideMeta", "1"}, {"headerAction", {{"x", 1}}}}},
        {"featured", {{"source", "one"}, {"scroll_type", "ss_condensed"}, {"position", "3"}, {"featured", "YES"}}},
        {"empty", {{"source", "nothing"}, {"scroll_type", "ss_basic"}, {"position", 0}}}}},
      {"charts", Value::array({item("c1"), item("c2")})},
      {"albums", Value::array({item("a1")})},
      {"one", Value::array({item("f1")})},
      {"nothing", Value::array()},
  };
  const Value sections = DataUtil::sortModuleDataBasedOnPosition(ModuleAdapter::getModuleData(reply));
  ASSERT_EQ(sections.size(), 4u) << sections.dump();

  const Value& albums = sections[0];
  EXPECT_EQ(albums["sec_id"], "albums");
  EXPECT_EQ(albums["type"], 100);
  EXPECT_EQ(albums["position"], 1);
  EXPECT_EQ(albums["title"], "Albums");
  EXPECT_EQ(albums["subtitle"], "New");
  EXPECT_EQ(albums["hideMeta"], true);
  EXPECT_EQ(albums["noHeader"], false);
  EXPECT_EQ(albums["simpleHeader"], false);
  EXPECT_EQ(albums["headerAction"], (Value{{"x", 1}})) << "pass-through keys stay";
  EXPECT_EQ(albums["contents"], Value::array({item("a1")}));
  EXPECT_FALSE(albums.contains("feature"));

  EXPECT_EQ(sections[1]["sec_id"], "charts");
  const Value& more = sections[2];
  EXPECT_EQ(more.size(), 7u) << more.dump();
  EXPECT_EQ(more["sec_id"], "showMore");
  EXPECT_EQ(more["type"], 111);
  EXPECT_EQ(more["position"], 2.5);
  EXPECT_EQ(more["noHeader"], true);
  EXPECT_EQ(more["title"], "");
  EXPECT_EQ(more["subtitle"], "");
  EXPECT_EQ(more["contents"], Value::array({{{"id", "more-charts"}, {"title", "More Charts"}, {"type", "chart"}}}));

  const Value& featured = sections[3];
  EXPECT_EQ(featured["feature"], item("f1"));
  EXPECT_EQ(featured["contents"], Value::array()) << "a featured module of one item has no contents left";
  EXPECT_FALSE(featured.contains("title"));
}

TEST_F(ModuleAdapterTest, ShowMoreOfAModuleWithoutTitleSaysMore) {
  const Value section = {{"position", 4}, {"showMore", {{"id", "m"}}}};
  const Value more = ModuleAdapter::getDefaultShowMoreModule(section);
  EXPECT_EQ(more["contents"][0]["title"], "More");
  EXPECT_EQ(more["position"], 4.5);
  EXPECT_EQ(ModuleAdapter::getDefaultShowMoreModule(Value::object()), Value::object());
  EXPECT_EQ(ModuleAdapter::getDefaultShowMoreModule(Value("x")), Value::object());
}

// The "more" row is the same seven members whatever the module's title is; its item takes the
// module's "showMore" with a title naming the module as it reads (text as it is, anything else
// written out, none or an empty one: the plain "More").
TEST_F(ModuleAdapterTest, TheMoreRowNamesItsModule) {
  struct Case {
    const char* name;
    Value title;  // discarded: the module has no title
    const char* moreTitle;
  };
  const Case cases[] = {
      {"no title", Value::value_t::discarded, "More"},
      {"null", Value(), "More"},
      {"empty", "", "More"},
      {"text", "Charts & Lists", "More Charts & Lists"},
      {"number", 7, "More 7"},
      {"flag", true, "More true"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Value section = {{"position", "3"}, {"showMore", {{"id", "m"}, {"title", "ignored"}}}};
    if (!c.title.is_discarded()) section["title"] = c.title;
    const Value expected = {{"title", ""},
                            {"subtitle", ""},
                            {"noHeader", true},
                            {"position", 3.5},
                            {"type", 111},
                            {"sec_id", "showMore"},
                            {"contents", Value::array({{{"id", "m"}, {"title", c.moreTitle}}})}};
    const Value more = ModuleAdapter::getDefaultShowMoreModule(section);
    EXPECT_EQ(more, expected);
    EXPECT_TRUE(more["type"].is_number_integer());
    EXPECT_TRUE(more["position"].is_number_float());
  }
}

TEST_F(ModuleAdapterTest, SingleModules) {
  const Value entry = {{"source", "list"}, {"scroll_type", "ss_basic"}, {"position", 2}, {"featured", 1},
                       {"sec_id", "k"}};
  const Value items = Value::array({item("1"), item("2"), item("3")});
  // Items in the reply.
  const Value fromReply = ModuleAdapter::getSingleModuleData(entry, Value{{"list", items}});
  EXPECT_EQ(fromReply["feature"], item("1"));
  EXPECT_EQ(fromReply["contents"], Value::array({item("2"), item("3")}));
  EXPECT_EQ(fromReply["sec_id"], "k");
  // No reply: the section without items; no items in the reply: dropped.
  const Value noReply = ModuleAdapter::getSingleModuleData(entry, Value::object());
  EXPECT_EQ(noReply["type"], 1000);
  EXPECT_FALSE(noReply.contains("contents"));
  EXPECT_EQ(ModuleAdapter::getSingleModuleData(entry, Value{{"other", items}}), Value::object());
  EXPECT_EQ(ModuleAdapter::getSingleModuleData(Value::object(), Value{{"list", items}}), Value::object());
  // Items the caller has.
  Value plain = entry;
  plain.erase("featured");
  EXPECT_EQ(ModuleAdapter::getSingleModuleDataFromClientData(plain, items)["contents"], items);
  EXPECT_EQ(ModuleAdapter::getSingleModuleDataFromAPIData(entry, items)["feature"], item("1"));
  EXPECT_EQ(ModuleAdapter::getSingleModuleDataFromClientData(entry, Value::array()), Value::object());
  EXPECT_EQ(ModuleAdapter::getSingleModuleDataFromAPIData(Value::object(), items), Value::object());
}

// An entry handed over (moved) gives the section a copied entry gives, for every kind of
// entry: the keys set are read from the entry as it came, not from the section being made.
TEST_F(ModuleAdapterTest, AnEntryHandedOverGivesTheSectionACopyGives) {
  const Value items = Value::array({item("1"), item("2"), item("3")});
  const Value reply = {{"list", items}, {"empty", Value::array()}};
  const std::vector<Value> entries = {
      {{"source", "list"}, {"scroll_type", "ss_basic"}, {"position", 2}, {"featured", 1}, {"sec_id", "k"}},
      {{"source", "list"}, {"scroll_type", "cells_standard"}, {"position", "3"}, {"title", "T"}, {"subtitle", "S"},
       {"simpleHeader", "1"}, {"noHeader", true}, {"hideMeta", "YES"}, {"type", "album"}},
      {{"source", "list"}, {"scroll_type", "Cells_Standard"}, {"type", 1000}, {"position", 1.5},
       {"showMore", {{"id", "m"}}}},
      {{"source", "empty"}, {"scroll_type", "ss_basic"}, {"position", 0}},
      {{"source", "missing"}},
      Value::object(),
      Value("list"),
  };
  for (const Value& entry : entries) {
    for (const Value* given : {&reply, static_cast<const Value*>(nullptr)}) {
      const Value& withReply = given != nullptr ? *given : Value::object();
      Value moved = entry;
      EXPECT_EQ(ModuleAdapter::getSingleModuleData(std::move(moved), withReply),
                ModuleAdapter::getSingleModuleData(entry, withReply))
          << entry.dump() << (given != nullptr ? " with the reply" : " without a reply");
    }
    for (const Value& list : {items, Value::array(), Value::array({item("9")})}) {
      Value moved = entry;
      EXPECT_EQ(ModuleAdapter::getSingleModuleDataFromClientData(std::move(moved), list),
                ModuleAdapter::getSingleModuleDataFromClientData(entry, list))
          << entry.dump() << " with " << list.dump();
    }
  }
  // What a copied entry gives, spelled out for one: the type word an entry brought is replaced.
  Value moved = entries[1];
  EXPECT_EQ(ModuleAdapter::getSingleModuleDataFromClientData(std::move(moved), items),
            (Value{{"source", "list"}, {"scroll_type", "cells_standard"}, {"position", 3}, {"title", "T"},
                   {"subtitle", "S"}, {"simpleHeader", true}, {"noHeader", true}, {"hideMeta", true},
                   {"type", 100}, {"contents", items}}));
}

TEST_F(ModuleAdapterTest, EntityWithoutItsModules) {
  const Value reply = {{"id", "album-1"},
                       {"modules", {{"v1", {{"scroll_type", "ss_video_landscape"}}},
                                    {"v2", {{"scroll_type", "video_station"}}}}}};
  // With video the modules are the page's, so they leave the entity.
  EXPECT_EQ(ModuleAdapter::getMediaDetailsWithoutModuleInfo(reply, true), (Value{{"id", "album-1"}}));
  // Without video every module is dropped: the key stays.
  EXPECT_EQ(ModuleAdapter::getMediaDetailsWithoutModuleInfo(reply, false), reply);
  EXPECT_EQ(ModuleAdapter::getMediaDetailsWithoutModuleInfo(Value("x")), Value::object());
  EXPECT_EQ(ModuleAdapter::getMediaDetailsWithoutModuleInfo(Value{{"id", "1"}}), (Value{{"id", "1"}}));
}

TEST_F(ModuleAdapterTest, FixedModules) {
  EXPECT_EQ(ModuleAdapter::getDefaultAlbumModules(), Value::array());
  const Value video = ModuleAdapter::getVideoModule();
  EXPECT_EQ(video["type"], 1000);
  EXPECT_EQ(video["title"], "Best of What's New");
  EXPECT_EQ(video["contents"][0]["id"], "110859068");
  EXPECT_EQ(video["contents"][0]["uid"].get<std::string>().size(), 32u);
}

}  // namespace
}  // namespace melvo

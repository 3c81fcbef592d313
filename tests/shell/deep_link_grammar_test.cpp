// The deep-link grammar on its own: how a URL text reads (action, entity word, components) and
// the token request each entity and action make, over every entity and action word, optional
// parts, letter case and malformed links.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "platform/runtime/value.h"
#include "shell/deep_link_grammar.h"

namespace melvo {
namespace {

struct GrammarCase {
  const char* url;
  bool valid;
  const char* action;
  std::size_t components;
  DeeplinkEntity entity;
  const char* params;  // the token request's parameters as JSON, nullptr: no request
};

void PrintTo(const GrammarCase& c, std::ostream* out) { *out << '"' << c.url << '"'; }

class DeepLinkGrammar : public ::testing::TestWithParam<GrammarCase> {};

TEST_P(DeepLinkGrammar, ReadsTheLinkAndItsTokenRequest) {
  const GrammarCase& c = GetParam();
  const DeepLinkParts link = readDeepLink(c.url);
  EXPECT_EQ(link.valid, c.valid);
  EXPECT_EQ(link.action, c.action);
  EXPECT_EQ(link.components.size(), c.components);
  EXPECT_EQ(entityFor(entityWordOf(link)), c.entity);
  const std::optional<Value> params = tokenRequestParams(link);
  if (c.params == nullptr) {
    EXPECT_FALSE(params.has_value()) << params->dump();
  } else {
    ASSERT_TRUE(params.has_value());
    EXPECT_EQ(*params, Value::parse(c.params));
  }
}

using E = DeeplinkEntity;

// "modules" = "false" is sent for every action except view, v, viewplay and vp.
const GrammarCase kEntitiesAndActions[] = {
    {"melvo://play/song/T", true, "play", 3, E::Song, R"({"token":"T","modules":"false"})"},
    {"melvo://p/song/T", true, "p", 3, E::Song, R"({"token":"T","modules":"false"})"},
    {"melvo://view/song/T", true, "view", 3, E::Song, R"({"token":"T"})"},
    {"melvo://v/song/T", true, "v", 3, E::Song, R"({"token":"T"})"},
    {"melvo://viewplay/song/T", true, "viewplay", 3, E::Song, R"({"token":"T"})"},
    {"melvo://vp/song/T", true, "vp", 3, E::Song, R"({"token":"T"})"},
    {"melvo://playnext/song/T", true, "playnext", 3, E::Song, R"({"token":"T","modules":"false"})"},
    {"melvo://addtoqueue/song/T", true, "addtoqueue", 3, E::Song, R"({"token":"T","modules":"false"})"},
    {"melvo://follow/song/T", true, "follow", 3, E::Song, R"({"token":"T","modules":"false"})"},
    {"melvo://vektune/song/T", true, "vektune", 3, E::Song, R"({"token":"T","modules":"false"})"},
    {"melvo://dance/song/T", true, "dance", 3, E::Song, R"({"token":"T","modules":"false"})"},
    {"melvo://view/video/T", true, "view", 3, E::Video, R"({"type":"video","token":"T"})"},
    {"melvo://play/playlist/T", true, "play", 3, E::Playlist, R"({"type":"playlist","token":"T","modules":"false"})"},
    {"melvo://vp/mix/T", true, "vp", 3, E::Mix, R"({"type":"mix","token":"T"})"},
    {"melvo://addtoqueue/album/T", true, "addtoqueue", 3, E::Album, R"({"type":"album","token":"T","modules":"false"})"},
    {"melvo://follow/channels/T", true, "follow", 3, E::Channel, R"({"type":"channel","token":"T","modules":"false"})"},
    {"melvo://v/artist/T", true, "v", 3, E::Artist, R"({"type":"artist","token":"T"})"},
    {"melvo://view/user/T", true, "view", 3, E::User, nullptr},
    {"melvo://play/radio/user/42", true, "play", 4, E::Radio, nullptr},
    {"melvo://play/search/lanterns", true, "play", 3, E::Search, nullptr},
    {"melvo://view/s/lanterns", true, "view", 3, E::Search, nullptr},
    // "channel" is not the channel word.
    {"melvo://view/channel/T", true, "view", 3, E::None, nullptr},
};
INSTANTIATE_TEST_SUITE_P(EntitiesAndActions, DeepLinkGrammar, ::testing::ValuesIn(kEntitiesAndActions));

const GrammarCase kShows[] = {
    // A show with season and token, an episode, a show opened from its id (only play asks).
    {"melvo://view/show/x/2/T", true, "view", 5, E::Show, R"({"type":"show","token":"T","season_number":"2"})"},
    {"melvo://play/show/x/2/y/T", true, "play", 6, E::Show,
     R"({"type":"episode","token":"T","season_number":"2","modules":"false"})"},
    {"melvo://play/show/x/2/y/T/z", true, "play", 7, E::Show,
     R"({"type":"episode","token":"T","season_number":"2","modules":"false"})"},
    {"melvo://p/show/S1", true, "p", 3, E::Show, R"({"show_id":"S1","season_number":"1","modules":"false"})"},
    {"melvo://play/show/S1/3", true, "play", 4, E::Show, R"({"show_id":"S1","season_number":"1","modules":"false"})"},
    {"melvo://view/show/S1", true, "view", 3, E::Show, nullptr},
    {"melvo://vp/show/S1/3", true, "vp", 4, E::Show, nullptr},
};
INSTANTIATE_TEST_SUITE_P(Shows, DeepLinkGrammar, ::testing::ValuesIn(kShows));

const GrammarCase kOptionalPartsAndCase[] = {
    // No host: the first segment becomes the action.
    {"melvo:/view/album/T", true, "view", 3, E::Album, R"({"type":"album","token":"T"})"},
    {"melvo:///view/album/T", true, "view", 3, E::Album, R"({"type":"album","token":"T"})"},
    // The entity word is lower-cased, the action is not; the scheme is not looked at.
    {"melvo://play/SoNg/T", true, "play", 3, E::Song, R"({"token":"T","modules":"false"})"},
    {"melvo://Play/song/T", true, "Play", 3, E::Song, R"({"token":"T","modules":"false"})"},
    {"melvo://VIEW/song/T", true, "VIEW", 3, E::Song, R"({"token":"T","modules":"false"})"},
    {"other+app://view/song/T", true, "view", 3, E::Song, R"({"token":"T"})"},
    // Extra components, a query and a fragment do not change the token.
    {"melvo://play/song/T/extra", true, "play", 4, E::Song, R"({"token":"T","modules":"false"})"},
    {"melvo://play/song/T?utm=1#top", true, "play", 3, E::Song, R"({"token":"T","modules":"false"})"},
};
INSTANTIATE_TEST_SUITE_P(OptionalPartsAndCase, DeepLinkGrammar, ::testing::ValuesIn(kOptionalPartsAndCase));

const GrammarCase kMalformed[] = {
    // Missing ids.
    {"melvo://play/song", true, "play", 2, E::Song, nullptr},
    {"melvo://play/song/", true, "play", 2, E::Song, nullptr},
    {"melvo://play", true, "play", 0, E::None, nullptr},
    {"melvo://play/", true, "play", 1, E::None, nullptr},
    {"melvo://play/radio/user", true, "play", 3, E::Radio, nullptr},
    // Doubled slashes add no components.
    {"melvo://play//song//T//", true, "play", 3, E::Song, R"({"token":"T","modules":"false"})"},
    {"melvo://play//song", true, "play", 2, E::Song, nullptr},
    // Percent-encoding is decoded per component: an encoded slash stays inside the token.
    {"melvo://play/%73ong/a%2Fb%26c%3Dd", true, "play", 3, E::Song, R"({"token":"a/b&c=d","modules":"false"})"},
    {"melvo://play/song/%E2%82%AC", true, "play", 3, E::Song, R"({"token":"\u20ac","modules":"false"})"},
    // Bytes that do not decode to UTF-8, broken escapes and raw bytes: no URL.
    {"melvo://play/song/%FF", false, "", 0, E::None, nullptr},
    {"melvo://play/song/%C3", false, "", 0, E::None, nullptr},
    {"melvo://play/song/%zz", false, "", 0, E::None, nullptr},
    {"melvo://play/song/T%", false, "", 0, E::None, nullptr},
    {"melvo://play/song/T\xff", false, "", 0, E::None, nullptr},
    {"melvo://play/song/\xe2\x82\xac", false, "", 0, E::None, nullptr},
    {"melvo://play/song/a b", false, "", 0, E::None, nullptr},
    {"melvo://play/song/T\n", false, "", 0, E::None, nullptr},
    {"play/song/T", false, "", 0, E::None, nullptr},
    {"://play/song/T", false, "", 0, E::None, nullptr},
    {"", false, "", 0, E::None, nullptr},
    // A path without a leading slash has no components.
    {"melvo:play/song/T", true, "", 0, E::None, nullptr},
};
INSTANTIATE_TEST_SUITE_P(Malformed, DeepLinkGrammar, ::testing::ValuesIn(kMalformed));

TEST(DeepLinkGrammarText, LinkWithoutHostIsRebuiltWithoutItsQuery) {
  const DeepLinkParts link = readDeepLink("melvo:/view/album/T?x=1");
  EXPECT_EQ(link.absolute, "melvo://view/album/T");
  EXPECT_EQ(readDeepLink("melvo://view/album/T?x=1").absolute, "melvo://view/album/T?x=1");
}

TEST(DeepLinkGrammarText, TheTextHandedOnReadsBackAsTheSameLink) {
  struct Case {
    const char* url;
    const char* action;
    std::vector<std::string> components;
  };
  const std::vector<Case> cases = {
      {"melvo:/view/album/T", "view", {"/", "album", "T"}},
      {"melvo:///view/album/T", "view", {"/", "album", "T"}},
      // First segments that make no host: the link is read as it stands.
      {"melvo:/:x//song/T", "", {"/", ":x", "song", "T"}},
      {"melvo:/:x", "", {"/", ":x"}},
      {"melvo:////view/album/T", "", {"/", "view", "album", "T"}},
      {"melvo:/@:1/song/T", "", {"/", "@:1", "song", "T"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const DeepLinkParts link = readDeepLink(c.url);
    EXPECT_TRUE(link.valid);
    EXPECT_EQ(link.action, c.action);
    EXPECT_EQ(link.components, c.components);
    const DeepLinkParts again = readDeepLink(link.absolute);
    EXPECT_EQ(again.valid, link.valid);
    EXPECT_EQ(again.absolute, link.absolute);
    EXPECT_EQ(again.action, link.action);
    EXPECT_EQ(again.components, link.components);
  }
}

TEST(DeepLinkGrammarText, ModulesAreNeededOnlyForTheViewWords) {
  for (const char* word : {"view", "v", "viewplay", "vp"}) EXPECT_TRUE(isModulesNeededForMedia(word)) << word;
  for (const char* word : {"play", "p", "playnext", "addtoqueue", "follow", "vektune", "View", ""}) {
    EXPECT_FALSE(isModulesNeededForMedia(word)) << word;
  }
}

}  // namespace
}  // namespace melvo

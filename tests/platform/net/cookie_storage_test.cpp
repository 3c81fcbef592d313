/*
 * Follows cookies from a Set-Cookie field to the Cookie header of a later request: parsing,
 * limits, expiry, matching, order, replacement, removal and the file that carries them over a
 * restart. The fixture feeds fields to the shared store of the current World, while the two limit
 * tests build stores of their own. Time is the World's clock, so a test moves it with advance()
 * and can compare expiry times exactly. After tw.restart() the tests ask for the store again,
 * which then holds what was read back from its file.
 */
#include "platform/net/cookie_storage.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/runtime/clock.h"
#include "platform/runtime/world.h"
#include "platform/storage/file_io.h"
#include "platform/storage/sandbox.h"
#include "support/refused_json.h"
#include "support/test_world.h"

namespace melvo::platform {
namespace {

// Keeps the order of the cookies, so comparing the result checks their order as well as which ones
// are there.
std::vector<std::string> names(const std::vector<Cookie>& cookies) {
  std::vector<std::string> out;
  for (const auto& c : cookies) out.push_back(c.name);
  return out;
}

class CookieStorageTest : public test::WorldTest {
 protected:
  // Looked up on each call, so the helper still answers for the current World after a restart.
  CookieStorage& shared() { return CookieStorage::shared(); }
  double now() { return world().clock().now(); }
  // Each string is one whole Set-Cookie field, so one call stands for one reply that may carry
  // several.
  void store(const std::string& url, std::vector<std::string> fields) { shared().setFromResponse(fields, url); }
};

// ---------------------------------------------------------------------------------------------
// Parsing a Set-Cookie field for the URL it came from.

struct ParseCase {
  const char* url;
  const char* field;
  bool accepted;
  // The values from here on are compared for accepted fields only; rejected rows just fill them
  // in.
  const char* domain;
  const char* path;
  // True when the cookie goes back to its exact host only; false when a Domain attribute widened
  // it to the subdomains.
  bool hostOnly;
  bool secure;
  bool httpOnly;
};

TEST_F(CookieStorageTest, ParsesFieldsForTheReplyUrl) {
  const ParseCase cases[] = {
      {"https://www.example.com/a/b/c", "SID=31d4d96e407aad42", true, "www.example.com", "/a/b", true, false, false},
      {"https://www.example.com/", "SID=1; Path=/; Domain=example.com", true, "example.com", "/", false, false, false},
      {"https://www.example.com/", "SID=1; Domain=.EXAMPLE.com", true, "example.com", "/", false, false, false},
      {"https://www.example.com/x", "SID=1; Secure; HttpOnly", true, "www.example.com", "/", true, true, true},
      {"https://www.example.com/docs/", "lang=en-US; Path=docs", true, "www.example.com", "/docs", true, false, false},
      {"https://www.example.com/", "  spaced  =  value  ; path=/p", true, "www.example.com", "/p", true, false, false},
      // Empty values are cookies too (the caller decides to delete them).
      {"https://www.example.com/", "empty=", true, "www.example.com", "/", true, false, false},
      // Rejected: no "=", no name, a Domain that does not cover the host, a top-level domain.
      {"https://www.example.com/", "novalue", false, "", "", false, false, false},
      {"https://www.example.com/", "=value", false, "", "", false, false, false},
      {"https://www.example.com/", "a=1; Domain=other.com", false, "", "", false, false, false},
      {"https://www.example.com/", "a=1; Domain=ww.example.com", false, "", "", false, false, false},
      {"https://www.example.com/", "a=1; Domain=com", false, "", "", false, false, false},
      {"not a url", "a=1", false, "", "", false, false, false},
      // A one-label Domain equal to the host gives a host-only cookie.
      {"http://localhost:8080/x/y", "a=1; Domain=localhost", true, "localhost", "/x", true, false, false},
      // IP hosts: Domain must be the address itself.
      {"http://127.0.0.1/", "a=1; Domain=127.0.0.1", true, "127.0.0.1", "/", true, false, false},
      {"http://127.0.0.1/", "a=1; Domain=0.0.1", false, "", "", false, false, false},
      // Public suffixes of more than one label, of the ICANN and the private part of the list.
      {"https://a.co.uk/", "a=1; Domain=co.uk", false, "", "", false, false, false},
      {"https://x.y.github.io/", "a=1; Domain=github.io", false, "", "", false, false, false},
      {"https://co.uk/", "a=1; Domain=co.uk", true, "co.uk", "/", true, false, false},
      {"https://www.example.co.uk/", "a=1; Domain=example.co.uk", true, "example.co.uk", "/", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.url) + " | " + c.field);
    // A rejected field is left out of the result without any error, so the count tells whether it
    // was accepted.
    auto parsed = CookieStorage::parse({c.field}, c.url, now());
    ASSERT_EQ(parsed.size(), c.accepted ? 1u : 0u);
    if (!c.accepted) continue;
    EXPECT_EQ(parsed[0].domain, c.domain);
    EXPECT_EQ(parsed[0].path, c.path);
    EXPECT_EQ(parsed[0].hostOnly, c.hostOnly);
    EXPECT_EQ(parsed[0].secure, c.secure);
    EXPECT_EQ(parsed[0].httpOnly, c.httpOnly);
    // No field in the table has Max-Age or Expires, so each accepted cookie must end with the
    // session.
    EXPECT_TRUE(parsed[0].isSessionOnly());
  }
}

// A suffix is a name under which unrelated owners register, so one more label makes a domain that
// can hold cookies: "co.uk" is a suffix, "example.co.uk" is not. "localhost" shows that a lone
// label counts as one too.
TEST_F(CookieStorageTest, PublicSuffixes) {
  for (const char* suffix : {"com", "co.uk", "github.io", "localhost"}) EXPECT_TRUE(CookieStorage::isPublicSuffix(suffix)) << suffix;
  for (const char* domain : {"example.com", "example.co.uk", "x.github.io"}) {
    EXPECT_FALSE(CookieStorage::isPublicSuffix(domain)) << domain;
  }
}

// ---------------------------------------------------------------------------------------------
// Limits: per registrable domain and in all, the oldest evicted.

Cookie cookieFor(const std::string& domain, const std::string& name, bool hostOnly = true) {
  // No expiry is set, so moving the clock in the limit tests cannot drop these cookies; only
  // eviction can.
  Cookie c;
  c.name = name;
  c.value = "v";
  c.domain = domain;
  c.hostOnly = hostOnly;
  return c;
}

TEST_F(CookieStorageTest, PerDomainLimitEvictsTheOldestOfThatDomain) {
  CookieStorage store(world().clock(), std::nullopt);
  store.set(cookieFor("other.org", "keep"));
  // These fill the limit of 50 exactly, 25 on a.example.co.uk and 25 on example.co.uk; with the
  // one of other.org the store holds 51.
  for (int i = 0; i < 50; ++i) {
    // A second between cookies gives each its own age, so there is no doubt which one is the
    // oldest.
    world().advance(1);
    // Subdomains count under their registrable domain.
    store.set(cookieFor(i % 2 == 0 ? "a.example.co.uk" : "example.co.uk", "c" + std::to_string(i), i % 2 != 0));
  }
  EXPECT_EQ(store.all().size(), 51u);
  world().advance(1);
  // A third host under the same registrable domain: it pushes out c0, which belongs to
  // a.example.co.uk, so the count is not kept per host.
  store.set(cookieFor("b.example.co.uk", "newest"));
  // The qualified call is needed because the new variable hides the function of the same name,
  // even in its own initializer.
  const auto names = melvo::platform::names(store.all());
  EXPECT_EQ(names.size(), 51u);
  EXPECT_EQ(std::count(names.begin(), names.end(), "c0"), 0) << "the oldest of the domain went";
  EXPECT_EQ(std::count(names.begin(), names.end(), "c1"), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), "newest"), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), "keep"), 1) << "other domains keep theirs";
}

TEST_F(CookieStorageTest, TotalLimitEvictsTheOldestOfAll) {
  CookieStorage store(world().clock(), std::nullopt);
  std::vector<Cookie> many;
  // 61 sites with 50 cookies each make 3050, which is 50 above the total limit of 3000. No site
  // goes over its own limit of 50, so only the total can evict.
  for (int d = 0; d < 61; ++d) {
    for (int i = 0; i < 50; ++i) many.push_back(cookieFor("site" + std::to_string(d) + ".example", "c" + std::to_string(i)));
  }
  // The clock does not advance between these cookies, so their order in the list settles which are
  // the oldest: the 50 of site0.
  store.set(many);
  const auto all = store.all();
  ASSERT_EQ(all.size(), 3000u);
  EXPECT_EQ(all.front().domain, "site1.example") << "the first 50 set went";
  EXPECT_EQ(all.back().domain, "site60.example");
}

TEST_F(CookieStorageTest, ExpiryFromMaxAgeAndExpires) {
  // One reading serves both parse() and the expected values, so t + 60 can be compared exactly.
  const double t = now();
  const std::string url = "https://example.com/";
  auto one = [&](const std::string& field) {
    auto v = CookieStorage::parse({field}, url, t);
    EXPECT_EQ(v.size(), 1u) << field;
    return v.empty() ? Cookie{} : v[0];
  };
  EXPECT_EQ(*one("a=1; Max-Age=60").expires, t + 60);
  // Max-Age wins over Expires, whatever their order.
  EXPECT_EQ(*one("a=1; Max-Age=60; Expires=Wed, 09 Jun 2021 10:18:14 GMT").expires, t + 60);
  EXPECT_EQ(*one("a=1; Expires=Wed, 09 Jun 2021 10:18:14 GMT; Max-Age=60").expires, t + 60);
  // 10:18:14 is 37094 seconds into a day that begins at 1623196800, which adds up to 1623233894.
  EXPECT_EQ(*one("a=1; Expires=Wed, 09 Jun 2021 10:18:14 GMT").expires, 1623233894.0);
  // Zero and negative numbers are well formed and give a cookie that has already expired, which is
  // how a reply deletes a stored one. Malformed values, below, must not have that effect.
  EXPECT_TRUE(one("a=1; Max-Age=0").isExpired(t));
  EXPECT_TRUE(one("a=1; Max-Age=-5").isExpired(t));
  // Malformed attributes are ignored: the cookie stays a session cookie.
  EXPECT_TRUE(one("a=1; Max-Age=12x").isSessionOnly());
  EXPECT_TRUE(one("a=1; Max-Age=").isSessionOnly());
  EXPECT_TRUE(one("a=1; Expires=soon").isSessionOnly());
  // A huge Max-Age saturates instead of overflowing.
  EXPECT_GT(*one("a=1; Max-Age=99999999999999999999999").expires, t);
}

// The first three rows write one instant in three formats, so the two-digit year 94 has to be read
// as 1994. Weekday, capitals and leading zeros may be missing, as in "1 jan 2000 0:0:0", but a day
// that the month lacks or an hour of 24 fails the whole date.
TEST_F(CookieStorageTest, ParsesCookieDates) {
  const struct {
    const char* text;
    // Optional because 0.0 is a valid result, the start of 1970, and could not also stand for a
    // failure.
    std::optional<double> unix;
  } cases[] = {
      {"Sun, 06 Nov 1994 08:49:37 GMT", 784111777.0},
      {"Sunday, 06-Nov-94 08:49:37 GMT", 784111777.0},
      {"Sun Nov  6 08:49:37 1994", 784111777.0},
      {"Thu, 01 Jan 1970 00:00:00 GMT", 0.0},
      {"Fri, 01 Jan 2027 08:00:00 GMT", 1798790400.0},
      {"1 jan 2000 0:0:0", 946684800.0},
      {"Tue, 29 Feb 2028 12:00:00 GMT", 1835438400.0},
      {"Wed, 30 Feb 2028 12:00:00 GMT", std::nullopt},  // no such day
      {"Sun, 06 Nov 1994 24:00:00 GMT", std::nullopt},
      {"Sun, 06 Nov 1500 08:49:37 GMT", std::nullopt},  // before 1601
      {"06 Nov 1994", std::nullopt},                     // no time
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CookieStorage::parseDate(c.text), c.unix) << c.text;
  }
}

// ---------------------------------------------------------------------------------------------
// Choosing cookies for a request.

TEST_F(CookieStorageTest, MatchesDomainPathAndScheme) {
  // The five are stored without moving the clock, so cookies with paths of equal length come back
  // in this order, and the expected lists rely on it.
  store("https://www.example.com/", {"host=1"});
  store("https://www.example.com/", {"dom=2; Domain=example.com"});
  store("https://www.example.com/docs/x", {"docs=3; Path=/docs"});
  store("https://www.example.com/", {"sec=4; Secure"});
  store("https://api.example.com/", {"api=5"});

  // "docs" leads wherever it matches because its path is longer than "/". A wss URL counts as
  // secure and gets "sec" too, and a URL that cannot be read gives no cookies.
  const struct {
    const char* url;
    std::vector<std::string> expected;
  } cases[] = {
      {"https://www.example.com/", {"host", "dom", "sec"}},
      {"http://www.example.com/", {"host", "dom"}},  // Secure only over https
      {"https://www.example.com/docs", {"docs", "host", "dom", "sec"}},
      {"https://www.example.com/docs/", {"docs", "host", "dom", "sec"}},
      {"https://www.example.com/docs/page", {"docs", "host", "dom", "sec"}},
      {"https://www.example.com/docsearch", {"host", "dom", "sec"}},  // not a path boundary
      {"https://example.com/", {"dom"}},
      {"https://sub.www.example.com/", {"dom"}},  // host-only cookies stay on their host
      {"https://api.example.com/x", {"dom", "api"}},
      {"https://notexample.com/", {}},
      {"https://example.org/", {}},
      {"wss://www.example.com/socket", {"host", "dom", "sec"}},
      {"garbage", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(names(shared().cookiesFor(c.url)), c.expected) << c.url;
  }
}

// A cookie path matches when it equals the request path, or when it is a prefix that ends in a
// slash or is followed by one: "/a" covers "/a/b" but not "/ab". An empty request path counts as
// "/".
TEST_F(CookieStorageTest, PathMatchingFollowsTheRfc) {
  const struct {
    const char* request;
    const char* cookie;
    bool match;
  } cases[] = {
      {"/", "/", true},           {"/a", "/", true},           {"/a/b", "/a", true},
      {"/a/", "/a", true},        {"/a", "/a/", false},        {"/ab", "/a", false},
      {"/a/b", "/a/", true},      {"/A", "/a", false},         {"", "/", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CookieStorage::pathMatches(c.request, c.cookie), c.match) << c.request << " vs " << c.cookie;
  }
  EXPECT_TRUE(CookieStorage::domainMatches("www.Example.com", "example.COM"));
  EXPECT_FALSE(CookieStorage::domainMatches("1.2.3.4", "2.3.4"));
  EXPECT_FALSE(CookieStorage::domainMatches("example.com", "www.example.com"));
}

TEST_F(CookieStorageTest, LongerPathsFirstThenOlderFirst) {
  store("https://h.example/", {"b=1; Path=/"});
  // Makes b older than a, so that b coming first follows from its age and not from its name.
  world().advance(1);
  store("https://h.example/", {"a=1; Path=/"});
  store("https://h.example/", {"deep=1; Path=/x/y"});
  store("https://h.example/", {"mid=1; Path=/x"});
  EXPECT_EQ(names(shared().cookiesFor("https://h.example/x/y/z")), (std::vector<std::string>{"deep", "mid", "b", "a"}));
  // Only names and values go into the header, in the order given; sorting is the work of
  // cookiesFor().
  EXPECT_EQ(CookieStorage::header(shared().cookiesFor("https://h.example/x/y/z")), "deep=1; mid=1; b=1; a=1");
  EXPECT_EQ(CookieStorage::header({}), "");
}

// ---------------------------------------------------------------------------------------------
// Storing, replacing, expiring, deleting.

TEST_F(CookieStorageTest, ReplacesByNameDomainAndPathKeepingOrder) {
  store("https://example.com/", {"first=1", "second=1"});
  store("https://example.com/", {"first=2"});
  store("https://example.com/", {"first=3; Path=/other"});  // another identity
  auto all = shared().all();
  ASSERT_EQ(all.size(), 3u);
  // The new value takes the place of the old one, ahead of "second", and does not move to the end.
  EXPECT_EQ(all[0].name, "first");
  EXPECT_EQ(all[0].value, "2");
  EXPECT_EQ(all[1].name, "second");
  EXPECT_EQ(all[2].path, "/other");
}

TEST_F(CookieStorageTest, ExpiredCookiesDeleteAndAreDropped) {
  store("https://example.com/", {"keep=1; Max-Age=100", "gone=1; Max-Age=100"});
  // An expired cookie of the same identity deletes the stored one.
  store("https://example.com/", {"gone=; Max-Age=0"});
  EXPECT_EQ(names(shared().all()), std::vector<std::string>{"keep"});
  // With no stored cookie to delete, an expired one is simply not added.
  store("https://example.com/", {"old=1; Expires=Thu, 01 Jan 1970 00:00:00 GMT"});
  EXPECT_EQ(names(shared().all()), std::vector<std::string>{"keep"});

  // Time comes from the World's clock.
  world().advance(100);
  // At exactly 100 seconds a cookie with Max-Age=100 is still sent; at 101 it is gone from both
  // the choice and the store.
  EXPECT_EQ(names(shared().cookiesFor("https://example.com/")), std::vector<std::string>{"keep"});
  world().advance(1);
  EXPECT_TRUE(shared().cookiesFor("https://example.com/").empty());
  EXPECT_TRUE(shared().all().empty());
}

TEST_F(CookieStorageTest, CookieExpiringExactlyNowIsStored) {
  Cookie c;
  c.name = "edge";
  c.value = "1";
  c.domain = "example.com";
  // Equal to the clock and not before it: a cookie expires only once the clock has passed this
  // time.
  c.expires = now();
  shared().set(c);
  EXPECT_EQ(names(shared().all()), std::vector<std::string>{"edge"});
}

// set() takes cookies built in code, which never went through parse(), so it has to tidy and check
// them itself. The domain loses its dot and capitals and an empty path becomes "/". A refused
// cookie leaves the store as it was.
TEST_F(CookieStorageTest, SetNormalisesAndRefusesCookiesThatBreakTheHeader) {
  Cookie good;
  good.name = "L";
  // A comma is allowed in a value, unlike the semicolon and the line break refused below.
  good.value = "hindi,english";
  good.domain = ".Example.com";
  good.path = "";
  shared().set(good);
  auto all = shared().all();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].domain, "example.com");
  EXPECT_FALSE(all[0].hostOnly);
  EXPECT_EQ(all[0].path, "/");
  EXPECT_EQ(names(shared().cookiesFor("https://www.example.com/")), std::vector<std::string>{"L"});

  // A line break could start another header line, a semicolon another cookie, and "=" in a name
  // would move the point where the value begins. The length given with "a\0" keeps the zero byte
  // in the string; without it the name would be a plain, valid "a".
  for (auto [name, value] : std::vector<std::pair<std::string, std::string>>{
           {"a", "x\r\nInjected: 1"}, {"a", "x; b=2"}, {"a=b", "1"}, {"", "1"}, {std::string("a\0", 2), "1"}}) {
    Cookie bad;
    bad.name = name;
    bad.value = value;
    bad.domain = "example.com";
    shared().set(bad);
  }
  EXPECT_EQ(shared().all().size(), 1u);
  // Without a domain there is no host the cookie could be sent back to.
  Cookie noDomain;
  noDomain.name = "x";
  shared().set(noDomain);
  EXPECT_EQ(shared().all().size(), 1u);
}

TEST_F(CookieStorageTest, RemoveAndRemoveAll) {
  store("https://example.com/", {"a=1", "b=1", "c=1; Path=/p"});
  // A copy, so it can be passed to remove() again once the stored cookie is gone.
  Cookie a = shared().all()[0];
  EXPECT_TRUE(shared().remove(a));
  EXPECT_FALSE(shared().remove(a));
  // With a removed, index 1 is c. Changing only its path makes another identity, so remove() finds
  // nothing and c stays.
  Cookie cWrongPath = shared().all()[1];
  cWrongPath.path = "/";
  EXPECT_FALSE(shared().remove(cWrongPath));
  EXPECT_EQ(names(shared().all()), (std::vector<std::string>{"b", "c"}));
  shared().removeAll();
  EXPECT_TRUE(shared().all().empty());
}

// ---------------------------------------------------------------------------------------------
// Persistence and the app-group store.

TEST_F(CookieStorageTest, PersistentCookiesSurviveARestartSessionCookiesDoNot) {
  store("https://example.com/", {"persist=1; Max-Age=3600", "session=1", "later=2; Max-Age=7200; Secure; HttpOnly"});
  tw.restart();
  auto all = CookieStorage::shared().all();
  // "session" has no expiry, so it is not carried over; the other two keep their order.
  ASSERT_EQ(names(all), (std::vector<std::string>{"persist", "later"}));
  EXPECT_TRUE(all[1].secure);
  EXPECT_TRUE(all[1].httpOnly);
  EXPECT_TRUE(all[1].hostOnly);
  // The expiry is kept as a point in time and not as seconds left, so the restart does not extend
  // it: 1767225600 is the clock's time when the cookie was stored.
  EXPECT_EQ(*all[1].expires, 1767225600.0 + 7200);

  // Cookies are secrets: their file is readable by the owner only, and in Library/Cookies.
  auto file = Sandbox::current().library() / "Cookies" / CookieStorage::kSharedFileName;
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  // The mask keeps the permission bits and drops those that tell the file type.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(CookieStorageTest, DamagedFileGivesAnEmptyStore) {
  store("https://example.com/", {"persist=1; Max-Age=3600"});
  world().runUntilIdle();  // the store's own write lands before the file is damaged
  auto file = Sandbox::current().library() / "Cookies" / CookieStorage::kSharedFileName;
  // In turn: text that is not JSON, JSON with the wrong type at the top, and a list with one good
  // entry among bad ones.
  for (const char* content : {"{not json", "[]", R"({"cookies": [{"name": 5}, 7, {"name":"ok","value":"1",
       "domain":"example.com","path":"/","expires":99999999999}]})"}) {
    ASSERT_TRUE(storage::writeFileAtomically(file, content));
    tw.restart();
    auto all = CookieStorage::shared().all();
    // For the last text, both dropping the whole file and keeping its good entry pass; a damaged
    // entry must not come through.
    EXPECT_LE(all.size(), 1u) << content;
    for (const auto& c : all) EXPECT_EQ(c.name, "ok");
  }
}

TEST_F(CookieStorageTest, FileBeyondTheJsonReadersLimitsGivesAnEmptyStore) {
  auto file = Sandbox::current().library() / "Cookies" / CookieStorage::kSharedFileName;
  // A good cookie with an expiry far ahead, so an empty store cannot be put down to its age or its
  // form.
  const std::string cookies =
      R"("cookies": [{"name":"ok","value":"1","domain":"example.com","path":"/","expires":99999999999}])";
  for (const auto& refused : test::refusedJsonTexts()) {
    // The good list goes into each refused text, so nothing may be saved from such a file, unlike
    // the damaged list in the test above.
    ASSERT_TRUE(storage::writeFileAtomically(file, test::withMember(refused.text, cookies)));
    tw.restart();
    EXPECT_TRUE(CookieStorage::shared().all().empty()) << refused.name;
  }
}

TEST_F(CookieStorageTest, AppGroupStoreIsIndependent) {
  store("https://example.com/", {"a=1; Max-Age=3600", "geo=1; Max-Age=3600"});
  CookieStorage::appGroup().set(shared().all());
  // Index 1 is "geo"; removing it here must leave the app group's copy in place.
  shared().remove(shared().all()[1]);
  EXPECT_EQ(names(shared().all()), std::vector<std::string>{"a"});
  EXPECT_EQ(names(CookieStorage::appGroup().all()), (std::vector<std::string>{"a", "geo"}));

  CookieStorage::appGroup().removeAll();
  // After the restart each store is read back on its own: emptying one has lasted and has not
  // touched the other.
  tw.restart();
  EXPECT_EQ(names(CookieStorage::shared().all()), std::vector<std::string>{"a"});
  EXPECT_TRUE(CookieStorage::appGroup().all().empty());
  EXPECT_NE(&CookieStorage::shared(), &CookieStorage::appGroup());
}

}  // namespace
}  // namespace melvo::platform

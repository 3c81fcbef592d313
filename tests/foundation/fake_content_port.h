/*
 * Answers content queries for tests without a content model: text queries read one member of the
 * value through the Util guards, and the rest give fixed answers or look up a small type table.
 * Every override calls maybeThrow() first, so setting throwEverywhere turns each port call into a
 * std::runtime_error. The two update checks append their stamp to a public vector, in call order,
 * for a test to inspect.
 */
#pragma once
// A ContentPort for foundation tests: reads a song's "id", "image", "type" and a "playable"
// flag directly, and records the refresh triggers.
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/content_port.h"
#include "foundation/value_guards.h"

namespace melvo::test {

class FakeContentPort : public ContentPort {
 public:
  std::vector<std::uint64_t> shortieStamps;
  std::vector<std::uint64_t> videoStamps;
  bool throwEverywhere = false;

  // A missing or non-string member gives "" instead of an exception: a song {"id": 7} has the id
  // "".
  static std::string text(const Value& v, const char* key) { return Util::checkAndReturnString(Util::get(v, key)); }
  void maybeThrow() {
    if (throwEverywhere) throw std::runtime_error("content model failure");
  }

  std::string getIdForChannel(const Value& c) override { maybeThrow(); return text(c, "id"); }
  int channelType(const Value&) override { maybeThrow(); return 1; }
  bool isChannelFeatured(const Value&) override { maybeThrow(); return true; }
  std::string getUserFirstnameFromMediaObject(const Value& u) override { maybeThrow(); return text(u, "firstname"); }
  std::string getUserLastnameFromMediaObject(const Value& u) override { maybeThrow(); return text(u, "lastname"); }
  std::string getUsernameFromMediaObject(const Value& u) override { maybeThrow(); return text(u, "username"); }
  // Names only code 10; the other codes that getMediaTypeFromTypeStr() returns (11, 40, 70) give
  // "", so the two are not inverses.
  std::string getMediaTypeDisplayString(int t) override { maybeThrow(); return t == 10 ? "Song" : ""; }
  int getMediaTypeFromTypeStr(std::string_view s) override {
    maybeThrow();
    if (s == "song") return 10;
    if (s == "album") return 11;
    if (s == "episode") return 40;
    if (s == "video") return 70;
    return 0;
  }
  std::string getMediaTypeString(int t) override { maybeThrow(); return t == 10 ? "song" : ""; }
  // A value without a "type" text reaches the table as "" and gets 0; {"type": "video"} gets 70,
  // which is what hasVideo() tests for.
  int mediaType(const Value& m) override { maybeThrow(); return getMediaTypeFromTypeStr(text(m, "type")); }
  bool hasVideo(const Value& m) override { maybeThrow(); return mediaType(m) == 70; }
  std::string headerTitleFor(const Value& s) override { maybeThrow(); return text(s, "title"); }
  std::string idFor(const Value& m) override { maybeThrow(); return text(m, "id"); }
  std::string titleFor(const Value& m) override { maybeThrow(); return text(m, "title"); }
  int getPlaylistType(const Value&) override { maybeThrow(); return 2; }
  Value getDetailsForShow(const Value& s) override {
    maybeThrow();
    const Value* d = Util::get(s, "show_details");
    // Returns a copy of the member whatever its kind; only a missing member becomes an empty
    // object.
    return d ? *d : Value::object();
  }
  std::string getIdForSong(const Value& s) override { maybeThrow(); return text(s, "id"); }
  std::string getImageStringForSong(const Value& s) override { maybeThrow(); return text(s, "image"); }
  std::string getSongType(const Value& s) override { maybeThrow(); return text(s, "type"); }
  bool isSongAvailableForPlay(const Value& s) override {
    maybeThrow();
    const Value* p = Util::get(s, "playable");
    // The kind check must come before get<bool>(), which throws on a non-boolean. A "playable" of
    // 1 or "true" therefore counts as not playable.
    return p != nullptr && p->is_boolean() && p->get<bool>();
  }
  bool localPathExistsForSong(const Value&) override { maybeThrow(); return false; }
  // The throw comes before the push, so a failing call leaves no stamp behind.
  void checkIfShortieUpdated(std::uint64_t stamp) override { maybeThrow(); shortieStamps.push_back(stamp); }
  void checkIfVideoMappingUpdated(std::uint64_t stamp) override { maybeThrow(); videoStamps.push_back(stamp); }
};

}  // namespace melvo::test

/*
 * Reads the small rows of a page and a user's login name, mostly as one checked lookup that falls
 * back to an empty text or list. Values are handed back as copies, independent of the record they
 * came from.
 */
#include "content/section_rows.h"

#include "content/media_util.h"
#include "content/record_reading.h"
#include "foundation/html_entities.h"

namespace melvo::MediaUtil_n {

int getLoadMoreType(const Value& row) { return getMediaTypeFromTypeStr(Read::member(row, "type")); }
int getLoadMoreSource(const Value& row) { return getMediaTypeFromTypeStr(Read::member(row, "source")); }

Value getBio(const Value& record) {
  const Value* bio = Read::list(record, "bio");
  return bio != nullptr ? *bio : Value::array();
}

std::string getBioPreview(const Value& record) {
  const Value* bio = Read::list(record, "bio");
  if (bio == nullptr) return {};
  // Taking front() needs a non-empty list, which Read::list guarantees. Only the first entry is
  // tried: if it has no text the preview is "", even when later entries have some.
  return Util::convertHTMLEntities(Read::textOf(&bio->front(), "text"));
}

std::string getLyrics(const Value& record) { return Read::textOf(record, "lyrics"); }
std::string getMoreString(const Value& row) { return Read::textOf(row, "hasMore"); }

std::string getUserLogin(const Value& user) {
  const std::string network = Read::textOf(user, "network");
  if (network == "apple" || network == "linkedfb") return {};
  return Read::textOf(user, "username");
}

Value addTopSourceTo(const Value& tracking) { return Read::isDict(tracking) ? tracking : Value::object(); }

void bookmarkAll(const Value&, bool) {}

}  // namespace melvo::MediaUtil_n

#pragma once
// Readers of the single-purpose rows of module-based pages (load-more, biography, lyrics,
// "has more" text) and of a user's login name, with the two small helpers the item play
// dispatch calls beside them.
#include <string>

#include "platform/runtime/value.h"

namespace melvo::MediaUtil_n {

// The MediaType of the row's "type" / "source"; 0.
int getLoadMoreType(const Value& row);
int getLoadMoreSource(const Value& row);
// "bio" (a list of dictionaries with "text"); [].
Value getBio(const Value& record);
// The first paragraph's text, HTML references decoded; "".
std::string getBioPreview(const Value& record);
std::string getLyrics(const Value& record);
std::string getMoreString(const Value& row);
// "username", except for users of the "apple" and "linkedfb" networks; "".
std::string getUserLogin(const Value& user);
// A copy of the tracking dictionary ({} when it is not a non-empty dictionary); the screen is
// not consulted.
Value addTopSourceTo(const Value& tracking);
// Bookmarking every item of a list: nothing to do.
void bookmarkAll(const Value& items, bool status);

}  // namespace melvo::MediaUtil_n

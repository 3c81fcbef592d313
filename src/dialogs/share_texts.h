#pragma once
// The texts with which a user shares one content item: a share message for any share target,
// a short post for a microblogging service and the subject and body of an e-mail. Each reads
// the item's names through the content accessors (HTML entities decoded) and fills a fixed
// English sentence by the item's MediaType; a type not listed gets the generic text of its
// operation. No screen calls them yet: they are ready for a share feature.
//
// The service's account name in the post and the application's store-page link are settings
// of the deployment ("shareAccountName"; the store page is the one the update dialog opens,
// dialog_links.h).
#include <string>

#include "platform/runtime/value.h"

namespace melvo::MediaUtil_n {

inline constexpr const char* kShareAppName = "VekMelvo";
inline constexpr const char* kShareAppTagline = "All your favorite music and radio, anytime, anywhere! #LetsPlay";
inline constexpr const char* kShareEmailTrack = "email";
inline constexpr const char* kShareAccountNameSetting = "shareAccountName";
// A post longer than this (in UTF-16 units) is cut once: 32 units stay free for the link the
// posting service adds to at most 140.
inline constexpr std::size_t kPostMaxUnits = 108;

std::string getGenericShareMessage(const Value& item);
// With a non-empty tracking string the link carries it as medium and source.
std::string getGenericShareMessage(const Value& item, const std::string& tracking);
std::string generateTweet(const Value& item);
std::string generateEmailSubject(const Value& item);
std::string generateEmailBody(const Value& item);

}  // namespace melvo::MediaUtil_n

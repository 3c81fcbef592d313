/*
 * Fetches page sections whose content comes from an API method and tracks each by section index.
 * loadRemoteSection checks the module and its method name, marks the index as loading and sends
 * the request; the reply moves the index out of loading_, on failure into failed_. Both handlers
 * compare the generation captured at sending with the current one, so startAssembly makes older
 * replies harmless to the new layout.
 */
#include "detail/remote_modules.h"

#include "feed_layout/section_types.h"
#include "foundation/value_guards.h"
#include "platform/runtime/log.h"
#include "service/api.h"

namespace melvo {

namespace {
bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

bool RemoteModules::isSectionMethod(const std::string& method) {
  // Splits at the first dot and needs text on both sides. "playlist.getDetails" passes; ".get" and
  // "reco." fail here, and "a.b.c" fails below because the second dot is neither letter nor digit.
  const auto dot = method.find('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 >= method.size()) return false;
  for (std::size_t i = 0; i < dot; ++i) {
    if (!isAsciiLetter(method[i])) return false;
  }
  for (std::size_t i = dot + 1; i < method.size(); ++i) {
    if (!isAsciiLetter(method[i]) && !isAsciiDigit(method[i])) return false;
  }
  return true;
}

void RemoteModules::startAssembly() {
  ++generation_;
  // Dropped replies no longer erase their indexes, so without this clear those sections would stay
  // hidden as loading.
  loading_.clear();
}

void RemoteModules::loadingIndex(std::size_t index) { loading_.insert(index); }

void RemoteModules::successfullyLoadedIndex(std::size_t index) { loading_.erase(index); }

void RemoteModules::removeIndex(std::size_t index) {
  loading_.erase(index);
  failed_.insert(index);
}

void RemoteModules::loadRemoteSection(const Value& module, std::size_t index, const Value* params, Success onSuccess,
                                      Failure onFailure) {
  if (!Util::isNonEmptyDictionary(module)) return;
  std::string method = DataUtil::getSourceInfo(module);
  if (method.empty()) return;
  if (method == kSuggestMethod) method = kSuggestMethodSent;
  if (!isSectionMethod(method)) {
    // The method comes from the service's data: a name of another shape is not sent.
    const Value* title = Util::get(module, "title");
    const std::string section = Util::isNonEmptyString(title) ? title->get<std::string>() : std::string();
    platform::logWarning(kLogDomain, "section \"" + section + "\": its source \"" + method +
                                         "\" is not a method name; the section stays hidden");
    removeIndex(index);
    return;
  }
  // Marked before the request goes out, so that whichever handler runs finds the index in loading_
  // and takes it out.
  loadingIndex(index);
  const Value* sent = params != nullptr && Util::isNonEmptyDictionary(*params) ? params : nullptr;
  API::GET(
      method, sent, true, false,
      [weak = weak_from_this(), index, generation = generation_, onSuccess = std::move(onSuccess)](const Value& reply) {
        auto self = weak.lock();
        if (!self || self->generation_ != generation) return;
        self->successfullyLoadedIndex(index);
        if (onSuccess) onSuccess(reply);
      },
      [weak = weak_from_this(), index, generation = generation_, onFailure = std::move(onFailure)](const OptionalError&) {
        auto self = weak.lock();
        if (!self || self->generation_ != generation) return;
        self->removeIndex(index);
        if (onFailure) onFailure();
      });
}

}  // namespace melvo

#pragma once
// `RemoteModules`: one per detail page. Requests the sections whose module entry names an API
// method instead of carrying its items, and remembers by section index which of them are still
// loading and which failed, so that the page's height caches hide both. It also keeps the
// number of sections a page inserted ahead of its module sections (`manualSectionOffset`).
//
// Main thread only: the request's handlers run on the main loop.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "platform/runtime/value.h"

namespace melvo {

// Held by a shared pointer: a reply that arrives after the page (and this object) went is dropped.
class RemoteModules : public std::enable_shared_from_this<RemoteModules> {
 public:
  using Success = std::function<void(const Value& reply)>;
  using Failure = std::function<void()>;

  static constexpr const char* kLogDomain = "detail";
  // Sent under another name by the service.
  static constexpr const char* kSuggestMethod = "reco.getMelvoSuggest";
  static constexpr const char* kSuggestMethodSent = "reco.getreco";

  void loadingIndex(std::size_t index);
  void successfullyLoadedIndex(std::size_t index);
  // Out of the loading set, into the failed set (for the life of this object).
  void removeIndex(std::size_t index);
  bool isLoadingModule(std::size_t index) const { return loading_.count(index) != 0; }
  bool shouldHideModule(std::size_t index) const { return isLoadingModule(index) || failed_.count(index) != 0; }

  // Requests the section of a module whose source is an API method. Nothing happens (no state
  // change, no handler) unless the module is a non-empty dictionary with a non-empty source. A
  // source that is not a method name the service knows the shape of (letters, a dot, letters
  // and digits) is never sent: the index is marked failed and the refusal logged.
  void loadRemoteSection(const Value& module, std::size_t index, const Value* params, Success onSuccess,
                         Failure onFailure);

  // A new assembly of the page's sections: requests still in flight belong to the old one,
  // and their replies are dropped without any change (the failed set stays).
  void startAssembly();
  std::uint64_t generation() const { return generation_; }

  // True for "word.word" method names: letters, one dot, then letters and digits.
  static bool isSectionMethod(const std::string& method);

  std::size_t manualSectionOffset = 0;

  const std::set<std::size_t>& loadingIndexes() const { return loading_; }
  const std::set<std::size_t>& failedIndexes() const { return failed_; }

 private:
  std::uint64_t generation_ = 0;
  std::set<std::size_t> loading_;
  std::set<std::size_t> failed_;
};

}  // namespace melvo

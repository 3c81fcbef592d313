#pragma once
// The older caller-tune page a host may create and push on its navigation controller: the
// caller-tune home page with its search field, or, in search-more mode, the caller-tune search
// ("Search VekTunes") alone. The mode is chosen when the page is made (before its view loads).
#include <memory>

#include "melvo/export.h"

namespace melvo {

namespace platform {
class ViewController;
}  // namespace platform

// A new caller-tune page; `requestMoreSearch`: in search-more mode.
MELVO_API std::shared_ptr<platform::ViewController> createVekTunesViewController(bool requestMoreSearch = false);

}  // namespace melvo

/*
 * Watches one folder through inotify and adds up rename events by target name. Events wait in the
 * kernel until counts() drains them, and onto() reports the difference from its previous call.
 */
#include "support/renames_into.h"

#include <sys/inotify.h>
#include <unistd.h>

#include "platform/storage/file_io.h"

namespace melvo::test {

RenamesInto::RenamesInto(const std::filesystem::path& folder) {
  platform::storage::ensureDirectory(folder);
  fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ >= 0) watch_ = ::inotify_add_watch(fd_, folder.c_str(), IN_MOVED_TO);
}

RenamesInto::~RenamesInto() {
  if (fd_ >= 0) ::close(fd_);
}

const std::map<std::string, int>& RenamesInto::counts() {
  alignas(inotify_event) char buffer[8192];
  while (fd_ >= 0) {
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n <= 0) break;
    // Records vary in length: each is the fixed struct followed by len bytes of name.
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if (event->len > 0) ++counts_[event->name];
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return counts_;
}

int RenamesInto::onto(const std::string& name) {
  const auto& all = counts();
  const auto it = all.find(name);
  const int total = it == all.end() ? 0 : it->second;
  // With 3 renames in total and 1 already reported, this answers 2 and remembers 3.
  const int since = total - taken_[name];
  taken_[name] = total;
  return since;
}

}  // namespace melvo::test

/*
 * Waits for a socket to have input or hang up, giving up at a deadline or once stop is signalled
 * through an eventfd polled beside it.
 */
#include "melvo/localservice/keep_alive_wait.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>

namespace melvo::localservice {

StopDescriptor::StopDescriptor() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

StopDescriptor::~StopDescriptor() {
  if (fd_ >= 0) ::close(fd_);
}

void StopDescriptor::signal() {
  // Nothing ever reads the counter back, so the descriptor stays readable.
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(fd_, &one, sizeof one);
}

bool waitForNextRequest(int sock, const StopDescriptor& stop, std::chrono::steady_clock::time_point deadline) {
  using std::chrono::steady_clock;
  pollfd entries[2] = {{sock, POLLIN, 0}, {stop.fd(), POLLIN, 0}};
  for (;;) {
    // Recomputed on each pass, so a retry after EINTR cannot stretch the deadline; a deadline
    // already past becomes a zero timeout, which still polls once.
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - steady_clock::now());
    const auto nanos = left.count() > 0 ? left.count() : 0;
    const timespec timeout{static_cast<time_t>(nanos / 1'000'000'000), static_cast<long>(nanos % 1'000'000'000)};
    const int r = ::ppoll(entries, 2, &timeout, nullptr);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    // Tested before the socket, so stop wins even when a request is already waiting.
    if (entries[1].revents != 0) return false;
    // POLLERR alone yields false.
    return (entries[0].revents & (POLLIN | POLLHUP)) != 0 && (entries[0].revents & POLLNVAL) == 0;
  }
}

}  // namespace melvo::localservice

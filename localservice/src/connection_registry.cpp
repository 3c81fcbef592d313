/*
 * Keeps a table of connected IPv4 sockets keyed by local and peer port, so that a connection can
 * be shut down by its ports alone. The system reuses descriptor numbers after a close, so each
 * entry also holds the socket's device and inode, which are compared before a shutdown. The
 * registry does not own the recorded descriptors and leaves closing them to their owner. mutex_
 * guards the table.
 */
#include "melvo/localservice/connection_registry.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

namespace melvo::localservice {

namespace {

// The (local port, peer port) of an IPv4 socket descriptor, or nothing.
std::optional<std::pair<int, int>> portsOf(int fd) {
  sockaddr_storage peer{};
  sockaddr_storage local{};
  socklen_t peerLen = sizeof peer;
  socklen_t localLen = sizeof local;
  // Fails for a socket without a peer, so a listening socket is never recorded.
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLen) != 0) return std::nullopt;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLen) != 0) return std::nullopt;
  if (peer.ss_family != AF_INET || local.ss_family != AF_INET) return std::nullopt;
  return std::make_pair(static_cast<int>(ntohs(reinterpret_cast<sockaddr_in*>(&local)->sin_port)),
                        static_cast<int>(ntohs(reinterpret_cast<sockaddr_in*>(&peer)->sin_port)));
}

}  // namespace

bool ConnectionRegistry::sameSocket(const Connection& c) {
  struct stat st {};
  return ::fstat(c.fd, &st) == 0 && S_ISSOCK(st.st_mode) && st.st_dev == c.device && st.st_ino == c.inode;
}

bool ConnectionRegistry::shutdownIfSame(const Connection& c) {
  // The duplicate is ours: what it refers to cannot change between the check and the shutdown.
  const int dup = ::fcntl(c.fd, F_DUPFD_CLOEXEC, 0);
  if (dup < 0) return false;
  struct stat st {};
  const bool same = ::fstat(dup, &st) == 0 && S_ISSOCK(st.st_mode) && st.st_dev == c.device && st.st_ino == c.inode;
  // Shutdown acts on the socket, not on one descriptor, so the connection ends for the owner's
  // descriptor too.
  if (same) ::shutdown(dup, SHUT_RDWR);
  ::close(dup);
  return same;
}

// The caller must hold mutex_. Drops entries whose descriptor was closed or now refers to
// something else.
void ConnectionRegistry::pruneLocked() {
  for (auto it = open_.begin(); it != open_.end();) {
    it = sameSocket(it->second) ? std::next(it) : open_.erase(it);
  }
}

void ConnectionRegistry::noteDescriptor(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) return;
  auto ports = portsOf(fd);
  if (!ports) return;
  std::lock_guard lock(mutex_);
  pruneLocked();
  // A new connection on the same port pair replaces the old entry.
  open_[*ports] = Connection{fd, st.st_dev, st.st_ino};
}

void ConnectionRegistry::forgetDescriptor(int fd) {
  std::lock_guard lock(mutex_);
  std::erase_if(open_, [fd](const auto& entry) { return entry.second.fd == fd; });
}

bool ConnectionRegistry::shutdown(int localPort, int peerPort) {
  std::lock_guard lock(mutex_);
  auto it = open_.find({localPort, peerPort});
  // The entry stays in the table after the shutdown.
  return it != open_.end() && shutdownIfSame(it->second);
}

int ConnectionRegistry::shutdownAll() {
  std::lock_guard lock(mutex_);
  int ended = 0;
  for (const auto& [ports, connection] : open_) ended += shutdownIfSame(connection) ? 1 : 0;
  return ended;
}

void ConnectionRegistry::clear() {
  std::lock_guard lock(mutex_);
  open_.clear();
}

}  // namespace melvo::localservice

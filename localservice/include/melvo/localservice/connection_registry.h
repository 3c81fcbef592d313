#pragma once
// The connections a server accepted, so that it can end them itself (a withheld reply, a stop
// while clients keep connections alive) without touching any other socket of the process.
//
// Each connection is known by its descriptor and the identity of its socket (device and inode).
// A descriptor is only ever shut down through a duplicate taken at that moment and checked to
// be the same socket: a number that a worker closed and the process reused for another socket
// meanwhile is left alone.
#include <sys/types.h>

#include <map>
#include <mutex>
#include <utility>

namespace melvo::localservice {

class ConnectionRegistry {
 public:
  // Notes an accepted socket, by its descriptor, while it is open: the server that accepted it
  // hands it over (nothing else of the process is looked at to find it).
  void noteDescriptor(int fd);
  // Forgets a socket just before its server closes it.
  void forgetDescriptor(int fd);
  // Ends the one connection noted for these ports; false when none is open.
  bool shutdown(int localPort, int peerPort);
  // Ends every noted connection that is still open; returns how many were ended.
  int shutdownAll();
  // Forgets every connection (after the server has stopped).
  void clear();

 private:
  struct Connection {
    int fd;
    dev_t device;
    ino_t inode;
  };
  static bool sameSocket(const Connection& c);
  static bool shutdownIfSame(const Connection& c);
  void pruneLocked();

  std::mutex mutex_;
  std::map<std::pair<int, int>, Connection> open_;  // by (local port, peer port)
};

}  // namespace melvo::localservice

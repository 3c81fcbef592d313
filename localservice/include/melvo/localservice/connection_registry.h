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
  // Notes the accepted socket whose local port and peer port are these. Call it on the thread
  // that serves the connection, while it is open (its descriptor cannot be closed meanwhile);
  // the descriptor is looked up once per connection.
  void note(int localPort, int peerPort);
  // Notes an open socket descriptor directly.
  void noteDescriptor(int fd);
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

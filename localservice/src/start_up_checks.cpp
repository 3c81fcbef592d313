/*
 * Tries out the folder, the TLS files and the port ahead of serving, and puts each failure into
 * words. The three checks share no state and can run in any order. The folder and TLS checks
 * answer nullopt when all is well, while the port check answers an empty string.
 */
#include "start_up_checks.h"

#include "platform/runtime/resources.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace melvo::localservice::detail {

namespace {

// unique_ptr calls this only for a non-null pointer, so fclose never gets null.
struct StartUpFileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using StartUpFile = std::unique_ptr<std::FILE, StartUpFileCloser>;

// The file open for reading, or why it cannot be read.
StartUpFile openForReading(const std::filesystem::path& path, std::string* why) {
  StartUpFile file(std::fopen(path.c_str(), "r"));
  if (!file) {
    *why = std::strerror(errno);
    return nullptr;
  }
  // Opening a folder for reading can succeed and fail only at the first read, so the kind of file
  // is looked at here to give a clear reason.
  struct stat info {};
  if (::fstat(::fileno(file.get()), &info) == 0 && !S_ISREG(info.st_mode)) {
    *why = S_ISDIR(info.st_mode) ? "it is a folder" : "it is not a regular file";
    return nullptr;
  }
  return file;
}

}  // namespace

std::optional<std::string> dataFolderProblem(const std::filesystem::path& folder) {
  std::error_code ec;
  const auto status = std::filesystem::status(folder, ec);
  // A status that could not be found out counts as not existing, so that case also goes on to
  // makeFolders, whose failure supplies the reason.
  if (std::filesystem::exists(status)) {
    if (std::filesystem::is_directory(status)) return std::nullopt;
    return "the data folder " + folder.string() + " is a file, not a folder";
  }
  // Made the user's only (0700, its missing parents too), whatever the umask: it keeps the
  // sessions and the libraries of the users.
  if (!platform::makeFolders(folder)) {
    return "the data folder " + folder.string() + " cannot be made: " + std::strerror(errno);
  }
  return std::nullopt;
}

std::optional<std::string> tlsFilesProblem(const TlsFiles& files) {
  std::string why;
  const std::string certificateName = "the TLS certificate " + files.certificate.string();
  const std::string keyName = "the TLS private key " + files.privateKey.string();
  StartUpFile certificateFile = openForReading(files.certificate, &why);
  if (!certificateFile) return certificateName + " cannot be read: " + why;
  StartUpFile keyFile = openForReading(files.privateKey, &why);
  if (!keyFile) return keyName + " cannot be read: " + why;
  // Reads the first certificate in the file, so with a chain the key is compared with the one at
  // the top.
  std::unique_ptr<X509, decltype(&X509_free)> certificate(PEM_read_X509(certificateFile.get(), nullptr, nullptr, nullptr),
                                                           X509_free);
  // OpenSSL keeps errors in a queue per thread. A leftover entry could be taken for the failure of
  // a later TLS call on this thread, so the queue is emptied after each step.
  ERR_clear_error();
  if (!certificate) return certificateName + " holds no PEM certificate";
  // An empty pass phrase: a key that needs one cannot serve a service started unattended.
  char noPassPhrase[] = "";
  // With no callback given, OpenSSL takes the last argument as the pass phrase itself and does not
  // stop to ask on the terminal.
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
      PEM_read_PrivateKey(keyFile.get(), nullptr, nullptr, noPassPhrase), EVP_PKEY_free);
  ERR_clear_error();
  if (!key) return keyName + " holds no PEM private key (or one locked with a pass phrase)";
  const bool belongs = X509_check_private_key(certificate.get(), key.get()) == 1;
  ERR_clear_error();
  if (!belongs) return keyName + " does not belong to " + certificateName;
  return std::nullopt;
}

std::string loopbackBindProblem(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::strerror(errno);
  // Lets the bind succeed while old connections of an earlier run linger in TIME_WAIT, which would
  // otherwise look like a port in use.
  const int yes = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string problem;
  // The listen is part of the test, because with address reuse a clash can show only there. The
  // error text is taken before close, which may change errno. The port is free again on return, so
  // the answer holds for this moment only.
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 1) != 0) {
    problem = std::strerror(errno);
  }
  ::close(fd);
  return problem;
}

}  // namespace melvo::localservice::detail

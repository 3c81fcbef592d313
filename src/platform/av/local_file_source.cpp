/*
 * Converts between "file:" URLs and absolute paths, and serves one regular file as a byte source.
 * Opening parses the URL, checks the path with stat, opens it and checks the descriptor again; the
 * first step that fails fills the caller's error and yields null. Reads go through pread at an
 * offset the source keeps itself, so looking at the head leaves them undisturbed. The stop flag is
 * borrowed by reference and must outlive the source, and once a read has set an error, later reads
 * fail too.
 */
#include "platform/av/local_file_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/runtime/log.h"
#include "platform/runtime/percent_encoding.h"

namespace melvo::platform {

namespace {

constexpr const char* kFileSourceLogDomain = "av.file";
constexpr const char* kFileScheme = "file:";
constexpr const char* kLocalHost = "localhost";
constexpr PercentEncodeSet kPathCharacters{"/"};

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  // The sizes are compared first because this form of std::equal reads as many bytes of b as a
  // has. The casts are needed since std::tolower is undefined for negative char values.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Once ("%2541" is "%41"), and never to a path holding a NUL.
std::optional<std::string> percentDecodeOnce(std::string_view text) {
  auto out = percentDecode(text);
  // The path goes to the system as a C string, so a NUL would cut it short: "/a%00.mp3" would name
  // "/a".
  if (!out || out->find('\0') != std::string::npos) return std::nullopt;
  return out;
}

MediaError notFound(const std::string& reason) {
  return MediaError::make(MediaErrorCode::NotFound, "The requested file was not found.", reason);
}

MediaError notMedia(const std::string& reason) {
  return MediaError::make(MediaErrorCode::ContentTypeRefused, "The file is not media.", reason);
}

MediaError unreadable(const std::string& reason) {
  return MediaError::make(MediaErrorCode::CannotOpen, "The file cannot be read.", reason);
}

// A failed stat or open, by its errno.
MediaError openFailure(int error) {
  // ENOTDIR means that a parent in the path is not a directory, so no file can exist under that
  // name: it counts as missing.
  if (error == ENOENT || error == ENOTDIR) return notFound(std::strerror(error));
  return unreadable(std::strerror(error));
}

// Nothing when the kind of file is playable (a regular file), else the refusal.
std::optional<MediaError> refusedKind(mode_t mode) {
  if (S_ISREG(mode)) return std::nullopt;
  if (S_ISDIR(mode)) return notMedia("a directory");
  if (S_ISCHR(mode) || S_ISBLK(mode)) return notMedia("a device");
  if (S_ISFIFO(mode)) return notMedia("a FIFO");
  if (S_ISSOCK(mode)) return notMedia("a socket");
  return notMedia("not a regular file");
}

}  // namespace

bool isFileUrl(const std::string& url) {
  const std::size_t n = std::strlen(kFileScheme);
  return url.size() >= n && equalsIgnoringCase(std::string_view(url).substr(0, n), kFileScheme);
}

std::string fileUrlOfPath(const std::string& absolutePath) {
  return "file://" + percentEncode(absolutePath, kPathCharacters).value_or("");
}

std::optional<std::string> localPathOfFileUrl(const std::string& url) {
  if (!isFileUrl(url)) return std::nullopt;
  std::string_view rest = std::string_view(url).substr(std::strlen(kFileScheme));
  // The cut comes before decoding, so an escaped "%3F" or "%23" stays part of the file name.
  rest = rest.substr(0, rest.find_first_of("?#"));
  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    // "//localhost/a%20b" splits into the authority "localhost" and the rest "/a%20b"; the slash
    // stays with the path. "file:/a" has no authority and skips this block.
    std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    std::string_view authority = rest.substr(0, slash);
    if (!authority.empty() && !equalsIgnoringCase(authority, kLocalHost)) return std::nullopt;
    rest.remove_prefix(slash);
  }
  if (rest.empty() || rest.front() != '/') return std::nullopt;
  return percentDecodeOnce(rest);
}

std::unique_ptr<FileByteSource> FileByteSource::open(const std::string& url, const std::atomic<bool>& stop,
                                                     MediaError* error) {
  auto path = localPathOfFileUrl(url);
  if (!path) {
    *error = notFound("not the URL of a local file");
    return nullptr;
  }
  struct stat info {};
  if (::stat(path->c_str(), &info) != 0) {
    *error = openFailure(errno);
    return nullptr;
  }
  if (auto refused = refusedKind(info.st_mode)) {
    *error = *refused;
    return nullptr;
  }
  // Non-blocking, so that a FIFO put in the file's place since the check cannot hold the open.
  int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    *error = openFailure(errno);
    return nullptr;
  }
  std::optional<MediaError> refused;
  // The path may have come to name something else since the stat, so the kind is checked again on
  // the descriptor. This call also gives the size that the source reports.
  if (::fstat(fd, &info) != 0) {
    refused = unreadable(std::strerror(errno));
  } else {
    refused = refusedKind(info.st_mode);
  }
  if (refused) {
    *error = *refused;
    ::close(fd);
    return nullptr;
  }
  // Takes the non-blocking flag off again once the kind is settled; a failure here does not stop
  // the opening.
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  // The descriptor now belongs to the object, whose destructor closes it. The size is the one at
  // opening and is not read again.
  return std::unique_ptr<FileByteSource>(new FileByteSource(fd, static_cast<std::int64_t>(info.st_size), stop));
}

FileByteSource::~FileByteSource() { ::close(fd_); }

std::string FileByteSource::peek(std::size_t count) const {
  std::string head(count, '\0');
  ssize_t n;
  do {
    n = ::pread(fd_, head.data(), count, 0);
  } while (n < 0 && errno == EINTR);
  // A short file gives fewer bytes than asked. A failed read gives an empty string and does not
  // set error_.
  head.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return head;
}

int FileByteSource::read(std::uint8_t* buffer, int size) {
  if (error_) return -1;
  // The flag is looked at once per call, before the read, so a stop ends the next read and not one
  // already under way.
  if (stop_.load()) {
    error_ = MediaError::make(MediaErrorCode::Unknown, "Stopped");
    return -1;
  }
  if (size <= 0) return 0;
  ssize_t n;
  do {
    n = ::pread(fd_, buffer, static_cast<std::size_t>(size), position_);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    logDebug(kFileSourceLogDomain, std::string("a read failed: ") + std::strerror(errno));
    error_ = unreadable(std::strerror(errno));
    return -1;
  }
  // Moves on by what arrived, which can be less than asked. At the end of the file pread gives 0,
  // so the position stays and 0 is returned.
  position_ += n;
  return static_cast<int>(n);
}

std::optional<std::int64_t> FileByteSource::seek(std::int64_t offset) {
  // Only a negative offset is refused. One past the end is accepted, and the next read there
  // returns 0 bytes.
  if (offset < 0) return std::nullopt;
  position_ = offset;
  return position_;
}

}  // namespace melvo::platform

#pragma once
// Reading media from a local file (a downloaded song) for the decoding backend, beside the HTTP
// road of media_fetch.h: a "file:" URL names one regular file by its absolute path; the file is
// read with plain blocking reads, seekable, its size known.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/av/media_fetch.h"

namespace melvo::platform {

// True when the URL's scheme is "file" (in any case).
bool isFileUrl(const std::string& url);

// The "file:" URL of an absolute path: every byte but letters, digits, "-._~" and "/"
// percent-encoded, so that any file name comes back whole from localPathOfFileUrl.
std::string fileUrlOfPath(const std::string& absolutePath);

// The absolute path a "file:" URL names: an empty or "localhost" authority, a path starting with
// "/", percent-decoded once (query and fragment are not part of it). Nothing for any other URL,
// a bad escape or an encoded NUL.
std::optional<std::string> localPathOfFileUrl(const std::string& url);

class FileByteSource : public ByteSource {
 public:
  // Opens the file the URL names. Nothing (with `error`) for a URL that names no local path or a
  // missing file (NotFound), something that is not a regular file: a directory, a device, a FIFO,
  // a socket (ContentTypeRefused), or a file that cannot be read (CannotOpen). Special files are
  // refused before they are opened, so opening never waits on a FIFO or touches a device.
  static std::unique_ptr<FileByteSource> open(const std::string& url, const std::atomic<bool>& stop,
                                              MediaError* error);
  ~FileByteSource() override;
  FileByteSource(const FileByteSource&) = delete;
  FileByteSource& operator=(const FileByteSource&) = delete;

  // Up to `count` bytes from the start, without moving the read position.
  std::string peek(std::size_t count) const;

  int read(std::uint8_t* buffer, int size) override;
  std::optional<std::int64_t> seek(std::int64_t offset) override;
  std::optional<std::int64_t> size() const override { return size_; }
  bool seekable() const override { return true; }
  const std::optional<MediaError>& error() const override { return error_; }
  // The whole file is at hand.
  double fetchedFraction() const override { return 1.0; }

 private:
  FileByteSource(int fd, std::int64_t size, const std::atomic<bool>& stop) : fd_(fd), size_(size), stop_(stop) {}
  int fd_;
  std::int64_t size_;
  std::int64_t position_ = 0;
  const std::atomic<bool>& stop_;
  std::optional<MediaError> error_;
};

}  // namespace melvo::platform

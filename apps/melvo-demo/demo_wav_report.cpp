#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "demo_steps.h"

namespace melvo::demo {

namespace {
// The WAV output writes its 44-byte header when it opens the file; the samples follow it.
constexpr std::uintmax_t kWavHeaderBytes = 44;
}  // namespace

std::string stoppedWavReport(const std::string& title, double seconds, const std::filesystem::path& file) {
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  char line[512];
  if (ec || size <= kWavHeaderBytes) {
    std::snprintf(line, sizeof line, "audio: \"%s\" stopped by a signal before any sound reached %s", title.c_str(),
                  file.c_str());
  } else {
    std::snprintf(line, sizeof line, "audio: \"%s\" stopped at %.2f s by a signal; %s holds what played",
                  title.c_str(), seconds, file.c_str());
  }
  return line;
}

}  // namespace melvo::demo

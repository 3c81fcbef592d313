#include "foundation/diagnostics.h"

#include <fstream>

#include "platform/runtime/dispatch.h"
#include "platform/runtime/world.h"
#include "platform/storage/sandbox.h"
#include "platform/storage/user_defaults.h"
#include "platform/text/locale.h"

namespace melvo {

namespace {
constexpr const char* kLogTimeFormat = "hh:mm:ss:SSS";

void onMainQueue(std::function<void()> work) {
  if (!platform::World::exists()) return;
  platform::DispatchQueue::main().async(std::move(work));
}
}  // namespace

std::string Util_n::getDocumentsFolderPath() {
  if (!platform::World::exists()) return "";
  return platform::Sandbox::current().documents().string();
}

std::string Util_n::logLine(std::string_view message) {
  const double now = platform::World::exists() ? platform::World::current().clock().now() : 0;
  std::string line = "time = " + platform::formatDate(now, kLogTimeFormat) + ", ";
  line.append(message);
  line += "\n";
  return line;
}

void Util_n::appendToLogFile(std::string_view fileName, std::string_view message) {
  if (!platform::World::exists()) return;
  auto path = platform::Sandbox::fileIn(platform::Sandbox::current().documents(), fileName);
  if (!path) return;
  const std::string line = logLine(message);
  // Opening for append creates a missing file, so the first line becomes the whole file.
  std::ofstream out(*path, std::ios::binary | std::ios::app);
  if (!out) return;
  out.write(line.data(), static_cast<std::streamsize>(line.size()));
}

bool Util_n::isPersistentLogEnabled() {
  if (!platform::World::exists()) return false;
  auto value = platform::UserDefaults::standard().string(kPersistentLoggingKey);
  return value && *value == kPersistentLoggingOn;
}

void Util_n::writeAdSystemToLogFile(const std::string& message) {
  onMainQueue([message] {
    if (isPersistentLogEnabled()) appendToLogFile(kAdLogFile, message);
  });
}

void Util_n::writeCrashSystemToLogFile(const std::string& message) {
  onMainQueue([message] { appendToLogFile(kCrashLogFile, message); });
}

void Util_n::writePersistentLog(const std::string& message) {
  if (isPersistentLogEnabled()) appendToLogFile(kPersistentLogFile, message);
}

}  // namespace melvo

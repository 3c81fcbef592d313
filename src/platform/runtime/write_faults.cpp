/*
 * Keeps the process's one fault source in an atomic pointer, which can be swapped while writers
 * ask.
 */
#include "platform/runtime/write_faults.h"

#include <atomic>

namespace melvo::platform {

namespace {
std::atomic<WriteFaultSource> gWriteFaultSource{nullptr};
}  // namespace

void registerWriteFaultSource(WriteFaultSource source) { gWriteFaultSource.store(source); }

int writeFaultAt(const std::filesystem::path& path) {
  // Loaded once, so the pointer checked is the one called.
  const WriteFaultSource source = gWriteFaultSource.load(std::memory_order_acquire);
  return source != nullptr ? source(path) : 0;
}

}  // namespace melvo::platform

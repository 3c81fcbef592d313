#pragma once
// The general pasteboard: one text (or URL text) that every part of the process shares, with
// the platform's change count. One per World: platform::Pasteboard::general().
#include <mutex>
#include <optional>
#include <string>

namespace melvo::platform {

class World;

class Pasteboard {
 public:
  Pasteboard() = default;
  explicit Pasteboard(World&) {}
  static Pasteboard& general();

  std::optional<std::string> string() const;
  // Replaces the contents (nothing: empties it); every write counts as a change.
  void setString(std::optional<std::string> text);
  bool hasStrings() const;
  long changeCount() const;

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> text_;
  long changes_ = 0;
};

}  // namespace melvo::platform

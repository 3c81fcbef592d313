#pragma once
// Counts the files renamed into a folder, by name, from the watch's start on: every atomic
// replacement of a store file (temporary file, then rename) is one rename onto its name.
#include <filesystem>
#include <map>
#include <string>

namespace melvo::test {

class RenamesInto {
 public:
  explicit RenamesInto(const std::filesystem::path& folder);
  ~RenamesInto();
  RenamesInto(const RenamesInto&) = delete;
  RenamesInto& operator=(const RenamesInto&) = delete;

  bool watching() const { return fd_ >= 0 && watch_ >= 0; }
  // The renames seen so far, by the name they gave.
  const std::map<std::string, int>& counts();
  // The renames onto `name` since the last call for it.
  int onto(const std::string& name);

 private:
  int fd_ = -1;
  int watch_ = -1;
  std::map<std::string, int> counts_;
  std::map<std::string, int> taken_;
};

}  // namespace melvo::test

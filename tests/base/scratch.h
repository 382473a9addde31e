#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "core/errors.h"

namespace Orrin::Testing {

/// A folder of its own under the system's temporary folder, removed with the object, so that runs of the same test
/// that overlap never share one.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& stem = "orrin-base") {
    std::string pattern = (std::filesystem::temp_directory_path() / (stem + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) throw IoError("cannot make a scratch folder");
    path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace Orrin::Testing

/*
 * Creates the missing parent folders of a file path; a bare file name needs none.
 */
#include "timeline/track_framework.h"

#include <filesystem>

#include "core/files.h"

void ConfigUti::CheckDir(const std::string& path) {
  std::string folder = std::filesystem::path(path).parent_path().string();
  if (!folder.empty() && !Orrin::DirectoryExists(folder)) Orrin::CreateDirectories(folder);
}

#pragma once
// Local files, for a host that passes no file system of its own.

#include <string>

#include "datatables/interfaces.h"

namespace basetools {

class CDefaultFileSystem final : public IExternalFileSystem {
 public:
  /// The file's bytes, or null with "读取文件时发生异常(reason) .  File:path" as the last error.
  ByteArray ReadAllBytes(const std::string& strFilePath) override;
  /// True when a regular file exists at the path.
  bool IsFileExist(const std::string& strFilePath) override;
  std::string GetLastError() override { return m_strLastError; }

 private:
  std::string m_strLastError;
};

}  // namespace basetools

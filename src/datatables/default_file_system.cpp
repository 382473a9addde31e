/*
 * Reads whole local files into shared buffers and tests for regular files, reporting trouble by
 * return value and, for reads, a stored text.
 */
#include "datatables/default_file_system.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "core/format.h"

namespace basetools {

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

ByteArray CDefaultFileSystem::ReadAllBytes(const std::string& strFilePath) {
  auto fail = [&](int error) -> ByteArray {
    m_strLastError = Orrin::Format("读取文件时发生异常({0}) .  File:{1}", std::strerror(error), strFilePath);
    return nullptr;
  };
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(strFilePath.c_str(), "rb"));
  if (!file) return fail(errno);
  auto bytes = std::make_shared<std::vector<std::uint8_t>>();
  // No file size is needed: 100000 bytes arrive as 65536 and then 34464, and that short count ends
  // the loop.
  constexpr std::size_t kBlock = 64 * 1024;
  for (;;) {
    const std::size_t used = bytes->size();
    bytes->resize(used + kBlock);
    const std::size_t got = std::fread(bytes->data() + used, 1, kBlock, file.get());
    bytes->resize(used + got);
    if (got < kBlock) break;
  }
  // A short count also follows a failed read, and only ferror tells that from the end of the file.
  if (std::ferror(file.get())) return fail(errno);
  return bytes;
}

bool CDefaultFileSystem::IsFileExist(const std::string& strFilePath) {
  std::error_code error;
  return std::filesystem::is_regular_file(strFilePath, error);
}

}  // namespace basetools

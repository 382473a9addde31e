#pragma once
// Shared by the download engine's tests: a handler that writes down what it hears, the pattern resource of the
// fault server, scratch folders and test certificates.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/sync.h"
#include "net/download_task.h"

namespace Orrin::Base::Testing {

/// Long enough for a loaded, sanitized run; only bounds a failure.
inline constexpr std::chrono::milliseconds kWaitLimit{30000};

/// Byte i of the fault server's resources.
inline uint8_t PatternByte(int64_t i) { return static_cast<uint8_t>((i * 7 + i / 256) % 251); }
std::string Pattern(int64_t start, int64_t end);

/// Hears one or more tasks and keeps everything, under its own lock.
class RecordingHandler : public Object, public DownloadHandler {
  ORRIN_OBJECT_CLASS;
  struct Error {
    int32_t code;
    std::string text;
    TASK_STATE state;
  };

  void OnDataStream(const Ref<Task>& task, const Bytes& data, int32_t length) override;
  void OnFinished(const Ref<Task>& task) override;
  void OnError(const Ref<Task>& task, int32_t errorcode, const std::string& errordesc) override;

  /// Waits until `count` tasks have ended (finished or failed).
  bool WaitForEnds(int count = 1);

  std::string Body() const;
  int DataCalls() const;
  int32_t LargestChunk() const;
  int Finished() const;
  std::vector<Error> Errors() const;
  /// The offsets of the resource that the deliveries claimed, first to last, and whether they followed each other.
  bool Contiguous() const;

  /// Called inside OnDataStream, after the bytes are kept.
  std::function<void(const Ref<Task>&)> onData;

 private:
  mutable std::mutex lock_;
  std::string body_;
  int dataCalls_ = 0;
  int32_t largest_ = 0;
  int finished_ = 0;
  int ended_ = 0;
  bool contiguous_ = true;
  int64_t nextOffset_ = -1;
  std::vector<Error> errors_;
  WaitEvent changed_{ResetMode::Auto};
};

/// A folder of its own under the system's temporary folder, removed with the object.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

/// A certificate authority and a server certificate for 127.0.0.1 signed by it, and a second, self-signed one
/// that nothing trusts.
struct TestCertificates {
  std::filesystem::path caFile;
  std::filesystem::path serverCertificate;
  std::filesystem::path serverKey;
  std::filesystem::path strangerCertificate;
  std::filesystem::path strangerKey;
};
TestCertificates MakeCertificates(const std::filesystem::path& folder);

void WriteFile(const std::filesystem::path& path, const std::string& content);

/// One GET on a fresh connection to a loopback port; the answer's body.
std::string PlainGet(uint16_t port, const std::string& path);

}  // namespace Orrin::Base::Testing

#pragma once
// FtpClient: the FTP requests of the system library, each one request made on the calling thread, in binary mode.
//
//   FtpClient ftp("user", "secret");
//   ftp.Upload("ftp://127.0.0.1:2121/logs/run.txt", bytes);
//   std::string names = ftp.ListNames("ftp://127.0.0.1:2121/logs/");
//
// A URL names a file ("ftp://host/folder/file") or, ending in "/", a folder. A failure raises `FtpError` with the
// server's reply code where there was one (550 for a missing file).

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/bytes.h"
#include "core/errors.h"
#include "core/reflect.h"
#include "engine/engine.h"

namespace Engine {

class FtpError : public IoError {
 public:
  FtpError(int32_t code, const std::string& message) : IoError(message), code_(code) {}
  /// The server's last reply code; 0 when it never answered.
  int32_t Code() const { return code_; }

 private:
  int32_t code_;
};

class HOST_ONLY FtpClient {
 public:
  FtpClient(std::string user, std::string password) : user_(std::move(user)), password_(std::move(password)) {}

  /// Each request's limit; 0 for none.
  void SetTimeout(int32_t milliseconds) { timeoutMs_ = milliseconds; }

  /// STOR: writes `data` as the file.
  void Upload(const std::string& url, std::span<const uint8_t> data);
  /// RETR: the file's content.
  Bytes Download(const std::string& url);
  /// DELE.
  void Delete(const std::string& url);
  /// LIST of a folder: the server's lines as it sends them.
  std::string ListDetails(const std::string& folderUrl);
  /// NLST of a folder: one name a line.
  std::string ListNames(const std::string& folderUrl);
  /// MKD.
  void MakeDirectory(const std::string& url);
  /// SIZE of a file, in bytes.
  int64_t Size(const std::string& url);
  /// RNFR and RNTO: gives the file `newName` (a name or a path on the server).
  void Rename(const std::string& url, const std::string& newName);

 private:
  /// Runs one request on a prepared handle; `received` takes the body.
  void Perform(const std::string& url, const std::string& what, void* easy, std::string* received);
  /// A command on the folder of `url` about its last part.
  void Command(const std::string& url, const std::string& what, const std::vector<std::string>& commands);

  std::string user_;
  std::string password_;
  int32_t timeoutMs_ = 0;
};

}  // namespace Engine

#pragma once
// FtpWeb: a small stand-alone FTP client for trying servers by hand: upload, download, delete, list, make a folder,
// query a size, rename, and change the current remote folder. Nothing in the client calls it and scripts do not see
// it. Every request goes to `ftpURI` followed by the given name, with the user name and password as credentials;
// each operation catches its own failures, reports them to `Insert_Standard_ErrorLog`, and returns its failure
// value. Names that hold a line break are refused, since they would end the command.

#include <cstdint>
#include <optional>
#include <string>

#include "core/bytes.h"
#include "core/list.h"
#include "core/reflect.h"

namespace Engine {
class FtpClient;
}

namespace FtpTest1 {

/// Where the client's failures go; it keeps nothing.
class REACH_NONE NO_HOOKS Insert_Standard_ErrorLog : public Orrin::Object {
  ORRIN_CLASS(Insert_Standard_ErrorLog, Orrin::Object);

 public:
  static void Insert(const std::string& source, const std::string& message);
};

class REACH_NONE NO_HOOKS FtpWeb : public Orrin::Object {
  ORRIN_CLASS(FtpWeb, Orrin::Object);

 public:
  /// `FtpServerIP` is a host or address, optionally with ":port".
  FtpWeb(std::string FtpServerIP, std::string FtpRemotePath, std::string FtpUserID, std::string FtpPassword);

  /// Uploads the local file under its own name, in blocks.
  void Upload(const std::string& filename);
  /// Uploads `buff` under `filename`.
  void Upload(const std::string& filename, const Orrin::Bytes& buff);
  /// Writes the remote file into `filePath` + "//" + `fileName`.
  void Download(const std::string& filePath, const std::string& fileName);
  void Delete(const std::string& fileName);
  /// The listing's lines after the first two; null on failure or an empty listing.
  Orrin::List<std::string> GetFilesDetailList();
  /// The names, those that start with the part of `mask` before its first "*" unless it is empty or "*.*"; null on
  /// failure.
  Orrin::List<std::string> GetFileList(const std::string& mask);
  /// The folders of the detail listing (each line from column 54, trimmed), then one empty entry; null when the
  /// listing failed.
  Orrin::List<std::string> GetDirectoryList();
  bool DirectoryExist(const std::string& RemoteDirectoryName);
  bool FileExist(const std::string& RemoteFileName);
  void MakeDir(const std::string& dirName);
  /// The remote file's size; 0 on failure.
  int64_t GetFileSize(const std::string& filename);
  void ReName(const std::string& currentFilename, const std::string& newFilename);
  /// `ReName` with the folder as the new name.
  void MovieFile(const std::string& currentFilename, const std::string& newDirectory);
  /// With `IsRoot` the remote path becomes `DirectoryName`; otherwise the name and "/" are appended to it.
  void GotoDirectory(const std::string& DirectoryName, bool IsRoot);

  std::string ftpServerIP;
  std::string ftpRemotePath;
  std::string ftpUserID;
  std::string ftpPassword;
  std::string ftpURI;

 private:
  void RebuildUri();
  /// A client for one request under the credentials.
  NO_HOOK Engine::FtpClient Client() const;
};

}  // namespace FtpTest1

/*
 * Sends one FTP request per call, to an address built from the stored host, the current remote
 * path and a name. Name checks, requests and local file work throw inside each request method's
 * try block, and the catch turns the exception into a report and a null, zero or plain return. The
 * reporter's body is empty, so a return value is all a caller can go by. The folder and existence
 * queries send nothing themselves: they filter what the listing methods return.
 */
#include "base/ftp_web.h"

#include <vector>

#include "core/errors.h"
#include "core/files.h"
#include "core/text.h"
#include "engine/web/ftp_client.h"

namespace FtpTest1 {

using namespace Orrin;

namespace {

constexpr char kSource[] = "FtpWeb";
constexpr size_t kDetailLinesSkipped = 2;
constexpr size_t kNameColumn = 54;
constexpr int32_t kFileUnavailable = 550;

// Call this inside the caller's try block, so that a refused name ends as a reported failure
// instead of an exception leaving the class.
void CheckName(const std::string& name) {
  if (name.find_first_of("\r\n") != std::string::npos) throw ArgumentError("a remote name cannot hold a line break");
}

/// A reply split at "\n" once its last "\n" is gone; an empty reply is a failure.
std::vector<std::string> Lines(const std::string& reply) {
  const size_t last = reply.rfind('\n');
  if (last == std::string::npos) throw IoError("the listing is empty");
  // Cutting the last newline first keeps an empty entry off the end: "a\nb\n" gives "a" and "b".
  return Split(std::string_view(reply).substr(0, last), "\n");
}

void Report(std::string_view prefix, const std::exception& error) {
  Insert_Standard_ErrorLog::Insert(kSource, std::string(prefix) + error.what());
}

}  // namespace

void Insert_Standard_ErrorLog::Insert(const std::string&, const std::string&) {}

FtpWeb::FtpWeb(std::string FtpServerIP, std::string FtpRemotePath, std::string FtpUserID, std::string FtpPassword)
    : ftpServerIP(std::move(FtpServerIP)),
      ftpRemotePath(std::move(FtpRemotePath)),
      ftpUserID(std::move(FtpUserID)),
      ftpPassword(std::move(FtpPassword)) {
  // The address is built from the members, because the parameters have been moved from by now.
  RebuildUri();
}

void FtpWeb::RebuildUri() { ftpURI = "ftp://" + ftpServerIP + "/" + ftpRemotePath + "/"; }

// The credentials are read anew for each request and are not part of `ftpURI`, so changing them
// needs no rebuild.
Engine::FtpClient FtpWeb::Client() const { return Engine::FtpClient(ftpUserID, ftpPassword); }

void FtpWeb::Upload(const std::string& filename) {
  try {
    const std::string name(FileName(filename));
    CheckName(name);
    const Bytes content = ReadAllBytes(filename);
    Client().Upload(ftpURI + name, content.Span());
  } catch (const std::exception& error) {
    Report("Upload Error --> ", error);
  }
}

void FtpWeb::Upload(const std::string& filename, const Bytes& buff) {
  try {
    CheckName(filename);
    Client().Upload(ftpURI + filename, buff.Span());
  } catch (const std::exception& error) {
    Report("Upload Error --> ", error);
  }
}

void FtpWeb::Download(const std::string& filePath, const std::string& fileName) {
  try {
    CheckName(fileName);
    // The whole file is in memory before the local one is written, so a download that throws
    // leaves the local file untouched.
    const Bytes content = Client().Download(ftpURI + fileName);
    WriteAllBytes(filePath + "//" + fileName, content.Span());
  } catch (const std::exception& error) {
    Report("Download Error --> ", error);
  }
}

void FtpWeb::Delete(const std::string& fileName) {
  try {
    CheckName(fileName);
    Client().Delete(ftpURI + fileName);
  } catch (const std::exception& error) {
    // Written out instead of calling `Report`, which has no room for the file name after the error
    // text.
    Insert_Standard_ErrorLog::Insert(kSource, std::string("Delete Error --> ") + error.what() + "  文件名:" + fileName);
  }
}

List<std::string> FtpWeb::GetFilesDetailList() {
  try {
    const std::vector<std::string> lines = Lines(Client().ListDetails(ftpURI));
    List<std::string> result;
    // A reply of one or two lines gives an empty list, not null; null is kept for failure.
    for (size_t i = kDetailLinesSkipped; i < lines.size(); ++i) result.Add(lines[i]);
    return result;
  } catch (const std::exception& error) {
    Report("GetFilesDetailList Error --> ", error);
    return nullptr;
  }
}

List<std::string> FtpWeb::GetFileList(const std::string& mask) {
  try {
    const std::vector<std::string> lines = Lines(Client().ListNames(ftpURI));
    const std::string trimmed = Trim(mask);
    const bool all = trimmed.empty() || trimmed == "*.*";
    // "log*.txt" gives "log", and the text after the star plays no part. Without a star `find`
    // returns npos, so the whole mask becomes the prefix.
    const std::string prefix = trimmed.substr(0, trimmed.find('*'));
    List<std::string> result;
    for (const std::string& line : lines) {
      if (all || line.starts_with(prefix)) result.Add(line);
    }
    return result;
  } catch (const Engine::FtpError& error) {
    // A missing file or folder is an expected answer, not worth a report.
    if (error.Code() != kFileUnavailable) Report("GetFileList Error --> ", error);
    // Null comes back whether or not the error was reported, so callers cannot tell a missing
    // folder from another failure.
    return nullptr;
  } catch (const std::exception& error) {
    Report("GetFileList Error --> ", error);
    return nullptr;
  }
}

List<std::string> FtpWeb::GetDirectoryList() {
  const List<std::string> details = GetFilesDetailList();
  if (!details) return nullptr;
  List<std::string> folders;
  for (const std::string& line : details) {
    const std::string start = TrimStart(line);
    // The folder mark is looked for after leading blanks, but the name column counts from the
    // start of the untrimmed line. A line needs at least 55 characters to hold any name.
    if (start.empty() || (start[0] != 'D' && start[0] != 'd') || line.size() <= kNameColumn) continue;
    folders.Add(Trim(std::string_view(line).substr(kNameColumn)));
  }
  // A listing without folders therefore returns one empty entry, which differs from the null of a
  // failed one.
  folders.Add("");
  return folders;
}

bool FtpWeb::DirectoryExist(const std::string& RemoteDirectoryName) {
  const List<std::string> folders = GetDirectoryList();
  if (!folders) return false;
  const std::string wanted = Trim(RemoteDirectoryName);
  for (const std::string& folder : folders) {
    if (Trim(folder) == wanted) return true;
  }
  return false;
}

bool FtpWeb::FileExist(const std::string& RemoteFileName) {
  const List<std::string> files = GetFileList("*.*");
  // A failed listing gives the same answer as an absent file.
  if (!files) return false;
  const std::string wanted = Trim(RemoteFileName);
  for (const std::string& file : files) {
    if (Trim(file) == wanted) return true;
  }
  return false;
}

void FtpWeb::MakeDir(const std::string& dirName) {
  try {
    CheckName(dirName);
    Client().MakeDirectory(ftpURI + dirName);
  } catch (const std::exception& error) {
    Report("MakeDir Error --> ", error);
  }
}

int64_t FtpWeb::GetFileSize(const std::string& filename) {
  try {
    CheckName(filename);
    return Client().Size(ftpURI + filename);
  } catch (const std::exception& error) {
    Report("GetFileSize Error --> ", error);
    // An empty remote file also has size 0, so this value alone does not prove a failure.
    return 0;
  }
}

void FtpWeb::ReName(const std::string& currentFilename, const std::string& newFilename) {
  try {
    CheckName(currentFilename);
    CheckName(newFilename);
    // The current name goes as a full address, the new one just as given.
    Client().Rename(ftpURI + currentFilename, newFilename);
  } catch (const std::exception& error) {
    Report("ReName Error --> ", error);
  }
}

void FtpWeb::MovieFile(const std::string& currentFilename, const std::string& newDirectory) {
  ReName(currentFilename, newDirectory);
}

// Nothing is sent here, so a folder that does not exist shows up only in a later request.
void FtpWeb::GotoDirectory(const std::string& DirectoryName, bool IsRoot) {
  ftpRemotePath = IsRoot ? DirectoryName : ftpRemotePath + DirectoryName + "/";
  // `ftpURI` is a stored copy, so it must be rebuilt after each change of the path or requests
  // would still go to the old folder.
  RebuildUri();
}

}  // namespace FtpTest1

#include "base/ftp_web.h"

#include <curl/curl.h>

#include <fstream>
#include <memory>
#include <vector>

#include "core/errors.h"
#include "core/files.h"
#include "core/text.h"

namespace FtpTest1 {

using namespace Orrin;

namespace {

constexpr char kSource[] = "FtpWeb";
constexpr size_t kBlockSize = 2048;
constexpr size_t kDetailLinesSkipped = 2;
constexpr size_t kNameColumn = 54;
constexpr long kFileUnavailable = 550;

/// A failed request, with the server's last reply code.
class FtpError : public IoError {
 public:
  FtpError(const std::string& message, long replyCode) : IoError(message), replyCode(replyCode) {}
  long replyCode;
};

using CurlHandle = std::unique_ptr<CURL, decltype(&curl_easy_cleanup)>;
using CurlList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

void CheckName(const std::string& name) {
  if (name.find_first_of("\r\n") != std::string::npos) throw ArgumentError("a remote name cannot hold a line break");
}

size_t Collect(char* data, size_t size, size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

size_t WriteToFile(char* data, size_t size, size_t count, void* target) {
  static_cast<std::ofstream*>(target)->write(data, static_cast<std::streamsize>(size * count));
  return static_cast<std::ofstream*>(target)->good() ? size * count : 0;
}

struct Source {
  std::ifstream* file = nullptr;
  const Bytes* bytes = nullptr;
  size_t position = 0;
};

/// Hands the upload over in blocks of at most `kBlockSize` bytes.
size_t ReadUpload(char* buffer, size_t size, size_t count, void* target) {
  auto* source = static_cast<Source*>(target);
  const size_t wanted = std::min(size * count, kBlockSize);
  if (source->file) {
    source->file->read(buffer, static_cast<std::streamsize>(wanted));
    return static_cast<size_t>(source->file->gcount());
  }
  const size_t chunk = std::min(wanted, source->bytes->Size() - source->position);
  std::copy_n(source->bytes->Data() + source->position, chunk, buffer);
  source->position += chunk;
  return chunk;
}

struct NoInspection {
  void operator()(CURL*) const {}
};

/// One request to `url` under the credentials; `prepare` sets what the request does, `inspect` reads its outcome.
template <class Prepare, class Inspect = NoInspection>
void Perform(const FtpWeb& ftp, const std::string& url, Prepare prepare, Inspect inspect = {}) {
  static const bool started = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  if (!started) throw IoError("cannot start the transfer library");
  CurlHandle curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) throw IoError("cannot make a transfer");
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_USERNAME, ftp.ftpUserID.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_PASSWORD, ftp.ftpPassword.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_TRANSFERTEXT, 0L);  // binary
  CurlList commands(nullptr, &curl_slist_free_all);
  prepare(curl.get(), commands);
  if (commands) curl_easy_setopt(curl.get(), CURLOPT_QUOTE, commands.get());
  const CURLcode result = curl_easy_perform(curl.get());
  if (result != CURLE_OK) {
    long reply = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &reply);
    throw FtpError(curl_easy_strerror(result), reply);
  }
  inspect(curl.get());
}

/// Sends one command on its own, with no transfer.
void Command(const FtpWeb& ftp, const std::string& command) {
  Perform(ftp, ftp.ftpURI, [&](CURL* curl, CurlList& commands) {
    commands.reset(curl_slist_append(nullptr, command.c_str()));
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  });
}

/// A reply split at "\n" once its last "\n" is gone; an empty reply is a failure.
std::vector<std::string> Lines(const std::string& reply) {
  const size_t last = reply.rfind('\n');
  if (last == std::string::npos) throw IoError("the listing is empty");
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
  RebuildUri();
}

void FtpWeb::RebuildUri() { ftpURI = "ftp://" + ftpServerIP + "/" + ftpRemotePath + "/"; }

std::string FtpWeb::RemotePathOf(const std::string& name) const {
  CheckName(name);
  return ftpRemotePath.empty() ? name : ftpRemotePath + "/" + name;
}

void FtpWeb::Upload(const std::string& filename) {
  try {
    std::ifstream file(filename, std::ios::binary);
    if (!file) throw IoError("cannot open \"" + filename + "\"");
    const std::string name(FileName(filename));
    CheckName(name);
    Source source{&file};
    const int64_t size = FileSize(filename);
    Perform(*this, ftpURI + name, [&](CURL* curl, CurlList&) {
      curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
      curl_easy_setopt(curl, CURLOPT_READFUNCTION, &ReadUpload);
      curl_easy_setopt(curl, CURLOPT_READDATA, &source);
      curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
      curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    });
  } catch (const std::exception& error) {
    Report("Upload Error --> ", error);
  }
}

void FtpWeb::Upload(const std::string& filename, const Bytes& buff) {
  try {
    CheckName(filename);
    Source source{nullptr, &buff};
    Perform(*this, ftpURI + filename, [&](CURL* curl, CurlList&) {
      curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
      curl_easy_setopt(curl, CURLOPT_READFUNCTION, &ReadUpload);
      curl_easy_setopt(curl, CURLOPT_READDATA, &source);
      curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(buff.Size()));
      curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    });
  } catch (const std::exception& error) {
    Report("Upload Error --> ", error);
  }
}

void FtpWeb::Download(const std::string& filePath, const std::string& fileName) {
  try {
    CheckName(fileName);
    std::ofstream out(filePath + "//" + fileName, std::ios::binary | std::ios::trunc);
    if (!out) throw IoError("cannot create \"" + filePath + "//" + fileName + "\"");
    Perform(*this, ftpURI + fileName, [&](CURL* curl, CurlList&) {
      curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteToFile);
      curl_easy_setopt(curl, CURLOPT_WRITEDATA, &out);
    });
  } catch (const std::exception& error) {
    Report("Download Error --> ", error);
  }
}

void FtpWeb::Delete(const std::string& fileName) {
  try {
    Command(*this, "DELE " + RemotePathOf(fileName));
  } catch (const std::exception& error) {
    Insert_Standard_ErrorLog::Insert(kSource, std::string("Delete Error --> ") + error.what() + "  文件名:" + fileName);
  }
}

List<std::string> FtpWeb::GetFilesDetailList() {
  try {
    std::string reply;
    Perform(*this, ftpURI, [&](CURL* curl, CurlList&) {
      curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
      curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
    });
    const std::vector<std::string> lines = Lines(reply);
    List<std::string> result;
    for (size_t i = kDetailLinesSkipped; i < lines.size(); ++i) result.Add(lines[i]);
    return result;
  } catch (const std::exception& error) {
    Report("GetFilesDetailList Error --> ", error);
    return nullptr;
  }
}

List<std::string> FtpWeb::GetFileList(const std::string& mask) {
  try {
    std::string reply;
    Perform(*this, ftpURI, [&](CURL* curl, CurlList&) {
      curl_easy_setopt(curl, CURLOPT_DIRLISTONLY, 1L);
      curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
      curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply);
    });
    const std::string trimmed = Trim(mask);
    const bool all = trimmed.empty() || trimmed == "*.*";
    const std::string prefix = trimmed.substr(0, trimmed.find('*'));
    List<std::string> result;
    for (const std::string& line : Lines(reply)) {
      if (all || line.starts_with(prefix)) result.Add(line);
    }
    return result;
  } catch (const FtpError& error) {
    // A missing file or folder is an expected answer, not worth a report.
    if (error.replyCode != kFileUnavailable) Report("GetFileList Error --> ", error);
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
    if (start.empty() || (start[0] != 'D' && start[0] != 'd') || line.size() <= kNameColumn) continue;
    folders.Add(Trim(std::string_view(line).substr(kNameColumn)));
  }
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
  if (!files) return false;
  const std::string wanted = Trim(RemoteFileName);
  for (const std::string& file : files) {
    if (Trim(file) == wanted) return true;
  }
  return false;
}

void FtpWeb::MakeDir(const std::string& dirName) {
  try {
    Command(*this, "MKD " + RemotePathOf(dirName));
  } catch (const std::exception& error) {
    Report("MakeDir Error --> ", error);
  }
}

int64_t FtpWeb::GetFileSize(const std::string& filename) {
  try {
    CheckName(filename);
    curl_off_t size = -1;
    Perform(
        *this, ftpURI + filename, [](CURL* curl, CurlList&) { curl_easy_setopt(curl, CURLOPT_NOBODY, 1L); },
        [&](CURL* curl) { curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size); });
    return size > 0 ? static_cast<int64_t>(size) : 0;
  } catch (const std::exception& error) {
    Report("GetFileSize Error --> ", error);
    return 0;
  }
}

void FtpWeb::ReName(const std::string& currentFilename, const std::string& newFilename) {
  try {
    Perform(*this, ftpURI, [&](CURL* curl, CurlList& commands) {
      curl_slist* list = curl_slist_append(nullptr, ("RNFR " + RemotePathOf(currentFilename)).c_str());
      list = curl_slist_append(list, ("RNTO " + RemotePathOf(newFilename)).c_str());
      commands.reset(list);
      curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    });
  } catch (const std::exception& error) {
    Report("ReName Error --> ", error);
  }
}

void FtpWeb::MovieFile(const std::string& currentFilename, const std::string& newDirectory) {
  ReName(currentFilename, newDirectory);
}

void FtpWeb::GotoDirectory(const std::string& DirectoryName, bool IsRoot) {
  ftpRemotePath = IsRoot ? DirectoryName : ftpRemotePath + DirectoryName + "/";
  RebuildUri();
}

}  // namespace FtpTest1

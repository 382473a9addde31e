#include "engine/web/ftp_client.h"

#include <curl/curl.h>

#include <vector>

#include "core/text.h"
#include "engine/web/transfer.h"

namespace Engine {
namespace {

struct Outgoing {
  std::span<const uint8_t> data;
  size_t at = 0;
};

size_t Keep(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

size_t Give(char* buffer, size_t size, size_t count, void* user) {
  auto& upload = *static_cast<Outgoing*>(user);
  const size_t piece = std::min(size * count, upload.data.size() - upload.at);
  std::copy_n(upload.data.data() + upload.at, piece, buffer);
  upload.at += piece;
  return piece;
}

/// A name must not carry a line break into the command it is sent in, which would add commands of its own.
void CheckName(const std::string& name) {
  if (name.empty() || name.find_first_of("\r\n") != std::string::npos)
    throw ArgumentError("\"" + name + "\" is no file name for FTP");
}

CURL* NewEasy() {
  Web::InitialiseCurl();
  CURL* easy = curl_easy_init();
  if (!easy) throw FtpError(0, "cannot start an FTP request");
  return easy;
}

struct Easy {
  CURL* handle = NewEasy();
  ~Easy() { curl_easy_cleanup(handle); }
};

/// The decoded last part of a URL: the name a command is about.
std::string LastPart(const std::string& url) {
  const size_t slash = url.find_last_of('/');
  return Web::PercentDecode(slash == std::string::npos ? url : url.substr(slash + 1));
}

}  // namespace

void FtpClient::Perform(const std::string& url, const std::string& what, void* easyHandle, std::string* received) {
  Web::IgnoreBrokenPipes();
  CURL* easy = static_cast<CURL*>(easyHandle);
  char errorText[CURL_ERROR_SIZE] = {};
  std::string sink;
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "ftp");
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_USERNAME, user_.c_str());
  curl_easy_setopt(easy, CURLOPT_PASSWORD, password_.c_str());
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Keep);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, received ? received : &sink);
  curl_easy_setopt(easy, CURLOPT_TRANSFERTEXT, 0L);
  if (timeoutMs_ > 0) curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutMs_));
  const CURLcode code = curl_easy_perform(easy);
  if (code == CURLE_OK) return;
  long reply = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &reply);
  std::string message = what + " " + url + " failed: " + curl_easy_strerror(code);
  if (*errorText) message += " (" + TrimEnd(errorText) + ")";
  throw FtpError(static_cast<int32_t>(reply), message);
}

void FtpClient::Command(const std::string& url, const std::string& what, const std::vector<std::string>& commands) {
  const size_t slash = url.find_last_of('/');
  const std::string folder = slash == std::string::npos ? url : url.substr(0, slash + 1);
  Easy easy;
  curl_slist* list = nullptr;
  for (const std::string& command : commands) list = curl_slist_append(list, command.c_str());
  // After the change into the folder, so that the name is taken inside it.
  curl_easy_setopt(easy.handle, CURLOPT_POSTQUOTE, list);
  curl_easy_setopt(easy.handle, CURLOPT_NOBODY, 1L);
  try {
    Perform(folder, what, easy.handle, nullptr);
  } catch (...) {
    curl_slist_free_all(list);
    throw;
  }
  curl_slist_free_all(list);
}

void FtpClient::Upload(const std::string& url, std::span<const uint8_t> data) {
  Easy easy;
  Outgoing upload{data};
  curl_easy_setopt(easy.handle, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(easy.handle, CURLOPT_READFUNCTION, Give);
  curl_easy_setopt(easy.handle, CURLOPT_READDATA, &upload);
  curl_easy_setopt(easy.handle, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(data.size()));
  Perform(url, "STOR", easy.handle, nullptr);
}

Bytes FtpClient::Download(const std::string& url) {
  Easy easy;
  std::string received;
  Perform(url, "RETR", easy.handle, &received);
  return Bytes::FromString(received);
}

void FtpClient::Delete(const std::string& url) {
  const std::string name = LastPart(url);
  CheckName(name);
  Command(url, "DELE", {"DELE " + name});
}

std::string FtpClient::ListDetails(const std::string& folderUrl) {
  Easy easy;
  std::string received;
  Perform(folderUrl, "LIST", easy.handle, &received);
  return received;
}

std::string FtpClient::ListNames(const std::string& folderUrl) {
  Easy easy;
  std::string received;
  curl_easy_setopt(easy.handle, CURLOPT_DIRLISTONLY, 1L);
  Perform(folderUrl, "NLST", easy.handle, &received);
  return received;
}

void FtpClient::MakeDirectory(const std::string& url) {
  std::string trimmed = url;
  while (!trimmed.empty() && trimmed.back() == '/') trimmed.pop_back();
  const std::string name = LastPart(trimmed);
  CheckName(name);
  Command(trimmed, "MKD", {"MKD " + name});
}

int64_t FtpClient::Size(const std::string& url) {
  Easy easy;
  curl_easy_setopt(easy.handle, CURLOPT_NOBODY, 1L);
  Perform(url, "SIZE", easy.handle, nullptr);
  curl_off_t size = -1;
  curl_easy_getinfo(easy.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size);
  if (size < 0) throw FtpError(0, "SIZE " + url + " failed: the server did not say");
  return size;
}

void FtpClient::Rename(const std::string& url, const std::string& newName) {
  const std::string name = LastPart(url);
  CheckName(name);
  CheckName(newName);
  Command(url, "RENAME", {"RNFR " + name, "RNTO " + newName});
}

}  // namespace Engine

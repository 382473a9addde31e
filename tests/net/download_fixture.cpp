#include "net/download_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "core/errors.h"

namespace Orrin::Base::Testing {

std::string Pattern(int64_t start, int64_t end) {
  std::string out;
  out.reserve(static_cast<size_t>(end - start));
  for (int64_t i = start; i < end; ++i) out += static_cast<char>(PatternByte(i));
  return out;
}

void RecordingHandler::OnDataStream(const Ref<Task>& task, const Bytes& data, int32_t length) {
  {
    std::lock_guard guard(lock_);
    body_.append(reinterpret_cast<const char*>(data.Data()), static_cast<size_t>(length));
    ++dataCalls_;
    largest_ = std::max(largest_, length);
    const int64_t offset = task->GetStartPos() + task->GetLength() - length;
    if (nextOffset_ >= 0 && offset != nextOffset_) contiguous_ = false;
    nextOffset_ = offset + length;
  }
  if (onData) onData(task);
}

void RecordingHandler::OnFinished(const Ref<Task>& task) {
  {
    std::lock_guard guard(lock_);
    EXPECT_EQ(task->GetState(), TASK_STATE::Finished);
    EXPECT_EQ(task->GetLength(), task->GetSize());
    ++finished_;
    ++ended_;
  }
  changed_.Set();
}

void RecordingHandler::OnError(const Ref<Task>& task, int32_t errorcode, const std::string& errordesc) {
  {
    std::lock_guard guard(lock_);
    errors_.push_back({errorcode, errordesc, task->GetState()});
    ++ended_;
  }
  changed_.Set();
}

bool RecordingHandler::WaitForEnds(int count) {
  const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
  for (;;) {
    {
      std::lock_guard guard(lock_);
      if (ended_ >= count) return true;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    changed_.Wait(left);
  }
}

std::string RecordingHandler::Body() const {
  std::lock_guard guard(lock_);
  return body_;
}

int RecordingHandler::DataCalls() const {
  std::lock_guard guard(lock_);
  return dataCalls_;
}

int32_t RecordingHandler::LargestChunk() const {
  std::lock_guard guard(lock_);
  return largest_;
}

int RecordingHandler::Finished() const {
  std::lock_guard guard(lock_);
  return finished_;
}

std::vector<RecordingHandler::Error> RecordingHandler::Errors() const {
  std::lock_guard guard(lock_);
  return errors_;
}

bool RecordingHandler::Contiguous() const {
  std::lock_guard guard(lock_);
  return contiguous_;
}

ScratchFolder::ScratchFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "orrin-download-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw IoError("cannot make a scratch folder");
  path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void WriteFile(const std::filesystem::path& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary);
  out << content;
  if (!out) throw IoError("cannot write " + path.string());
}

std::string PlainGet(uint16_t port, const std::string& path) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    throw IoError("cannot reach the test server");
  }
  const std::string request = "GET " + path + " HTTP/1.1\r\nHost: x\r\n\r\n";
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string answer;
  char block[4096];
  for (ssize_t n; (n = ::recv(fd, block, sizeof block, 0)) > 0;) answer.append(block, static_cast<size_t>(n));
  ::close(fd);
  const size_t body = answer.find("\r\n\r\n");
  return body == std::string::npos ? "" : answer.substr(body + 4);
}

namespace {

void Run(const std::string& command) {
  if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) throw IoError("failed: " + command);
}

}  // namespace

TestCertificates MakeCertificates(const std::filesystem::path& folder) {
  TestCertificates files{folder / "ca.pem", folder / "server.pem", folder / "server.key", folder / "stranger.pem",
                         folder / "stranger.key"};
  const std::string dir = folder.string();
  Run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=OrrinTestCA -keyout " + dir + "/ca.key -out " +
      files.caFile.string());
  Run("openssl req -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -keyout " + files.serverKey.string() + " -out " + dir +
      "/server.csr");
  WriteFile(folder / "server.ext", "subjectAltName=IP:127.0.0.1\n");
  Run("openssl x509 -req -days 2 -in " + dir + "/server.csr -CA " + files.caFile.string() + " -CAkey " + dir +
      "/ca.key -CAcreateserial -extfile " + dir + "/server.ext -out " + files.serverCertificate.string());
  Run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 "
      "-keyout " +
      files.strangerKey.string() + " -out " + files.strangerCertificate.string());
  return files;
}

}  // namespace Orrin::Base::Testing

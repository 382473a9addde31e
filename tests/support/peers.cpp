#include "support/peers.h"

#include "core/errors.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace Orrin::Testing {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Sanitized test programs and a loaded machine make start-up slow; these only bound a failure.
constexpr auto kStartTimeout = std::chrono::seconds(30);
/// How long a peer whose output closed may take to end before it counts as still running.
constexpr auto kReapPatience = std::chrono::seconds(5);
constexpr auto kStopTimeout = std::chrono::seconds(5);
// How often a starting or stopping process is looked at: it is a real process, there is no clock to step.
constexpr auto kPollInterval = milliseconds(10);
// Another process may take a free port between our look and nginx's bind; that many tries make it vanishingly rare.
constexpr int kPortAttempts = 5;

[[noreturn]] void Fail(const std::string& what) { throw IoError(what); }

[[noreturn]] void FailErrno(const std::string& what) { Fail(what + ": " + std::strerror(errno)); }

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A port that nobody on 127.0.0.1 listens on right now.
std::uint16_t FreeLoopbackPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) FailErrno("socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(fd);
    FailErrno("looking for a free port");
  }
  ::close(fd);
  return ntohs(address.sin_port);
}

bool Accepts(std::uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) FailErrno("socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

std::filesystem::path MakeTemporaryFolder(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / prefix).string();
  pattern.append(6, 'X');  // what mkdtemp replaces
  if (!::mkdtemp(pattern.data())) FailErrno("creating a temporary folder");
  return pattern;
}

std::filesystem::path NginxBinary() {
  std::filesystem::path binary = Environment("ORRIN_NGINX");
  if (binary.empty()) binary = SourceDir() / "build/peers/nginx/usr/sbin/nginx";
  if (!std::filesystem::exists(binary)) {
    Fail("nginx is not at " + binary.string() +
         ": run the tests through ctest or ./dev, which unpack it into build/peers/nginx");
  }
  return binary;
}

std::filesystem::path PythonBinary() {
  std::string python = Environment("ORRIN_PYTHON");
  return python.empty() ? "/usr/bin/python3" : python;
}

}  // namespace

/// A child process with standard input from /dev/null and, if asked, standard output on a pipe.
class PeerProcess {
 public:
  PeerProcess(const std::vector<std::string>& command, bool captureOutput) {
    int pipeEnds[2] = {-1, -1};
    if (captureOutput && ::pipe2(pipeEnds, O_CLOEXEC) != 0) FailErrno("pipe");

    std::vector<char*> arguments;
    for (const std::string& argument : command) arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);
    // The child reports a failed exec through this pipe, which closes by itself when the exec succeeds.
    int execReport[2];
    if (::pipe2(execReport, O_CLOEXEC) != 0) FailErrno("pipe");
    pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ < 0) FailErrno("fork");
    if (pid_ == 0) {
      // The peer dies with the test, so a test that aborts leaves no server behind holding CTest's output pipe.
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != parent) ::_exit(127);
      int input = ::open("/dev/null", O_RDONLY);
      if (input >= 0) ::dup2(input, STDIN_FILENO);
      if (captureOutput) ::dup2(pipeEnds[1], STDOUT_FILENO);
      ::execve(arguments[0], arguments.data(), environ);
      int error = errno;
      [[maybe_unused]] ssize_t written = ::write(execReport[1], &error, sizeof error);
      ::_exit(127);
    }
    ::close(execReport[1]);
    if (captureOutput) ::close(pipeEnds[1]);
    int error = 0;
    ssize_t got = ::read(execReport[0], &error, sizeof error);
    ::close(execReport[0]);
    if (got == sizeof error) {
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
      if (captureOutput) ::close(pipeEnds[0]);
      errno = error;
      FailErrno("starting " + command[0]);
    }
    output_ = pipeEnds[0];
  }

  ~PeerProcess() {
    Stop();
    if (forwarder_.joinable()) {
      stopForwarding_ = true;
      forwarder_.join();
    }
    if (output_ >= 0) ::close(output_);
  }

  /// Whether the process has ended; its status is then in `ExitText`.
  bool Exited() {
    if (pid_ > 0 && ::waitpid(pid_, &status_, WNOHANG) == pid_) pid_ = -1;
    return pid_ <= 0;
  }

  /// Why a process gave no answer on its output: how it ended, or, when it still runs, `silence`. The output closes
  /// a moment before a dying process can be reaped, so it gets that moment.
  std::string WhySilent(const std::string& silence) {
    const auto reaped = Clock::now() + kReapPatience;
    while (!Exited() && Clock::now() < reaped) std::this_thread::sleep_for(milliseconds(5));
    return Exited() ? ExitText() : silence;
  }

  std::string ExitText() const {
    if (WIFEXITED(status_)) return "exited with status " + std::to_string(WEXITSTATUS(status_));
    if (WIFSIGNALED(status_)) return std::string("was killed by ") + ::strsignal(WTERMSIG(status_));
    return "ended";
  }

  /// The first line of standard output, without its end, or nullopt if the output closed or time ran out first.
  std::optional<std::string> ReadLine(Clock::time_point deadline) {
    std::string line;
    while (Clock::now() < deadline) {
      auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
      pollfd ready{output_, POLLIN, 0};
      int count = ::poll(&ready, 1, static_cast<int>(left.count()) + 1);
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) break;
      char byte;
      ssize_t got = ::read(output_, &byte, 1);
      if (got <= 0) return std::nullopt;
      if (byte == '\n') return line;
      line += byte;
    }
    return std::nullopt;
  }

  /// Copies whatever else the process prints to our standard error, so that a failing test shows it, and so that
  /// the process never blocks on a full pipe.
  void ForwardOutput() {
    forwarder_ = std::thread([this] {
      char buffer[4096];
      while (!stopForwarding_) {
        pollfd ready{output_, POLLIN, 0};
        if (::poll(&ready, 1, static_cast<int>(kPollInterval.count())) <= 0) continue;
        ssize_t got = ::read(output_, buffer, sizeof buffer);
        if (got <= 0) return;
        [[maybe_unused]] ssize_t written = ::write(STDERR_FILENO, buffer, static_cast<size_t>(got));
      }
    });
  }

  /// Asks the process to end, kills it if it does not within kStopTimeout, and reaps it.
  void Stop() {
    if (Exited()) return;
    ::kill(pid_, SIGTERM);
    auto deadline = Clock::now() + kStopTimeout;
    while (!Exited() && Clock::now() < deadline) std::this_thread::sleep_for(kPollInterval);
    if (Exited()) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status_, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int status_ = 0;
  int output_ = -1;
  std::thread forwarder_;
  std::atomic<bool> stopForwarding_{false};
};

std::filesystem::path SourceDir() {
  std::string root = Environment("ORRIN_SOURCE_DIR");
  if (root.empty()) Fail("ORRIN_SOURCE_DIR is not set: run the tests through ctest");
  return root;
}

NginxPeer::NginxPeer(Options options) : options_(std::move(options)) {
  options_.root = std::filesystem::absolute(options_.root);
  std::filesystem::path binary = NginxBinary();
  folder_ = MakeTemporaryFolder("orrin-nginx-");
  for (int attempt = 1; attempt <= kPortAttempts; ++attempt) {
    std::uint16_t port = FreeLoopbackPort();
    WriteConfig(port);
    std::filesystem::remove(folder_ / "error.log");
    process_ = std::make_unique<PeerProcess>(
        std::vector<std::string>{binary.string(), "-p", folder_.string(), "-c", (folder_ / "nginx.conf").string(), "-e",
                                 (folder_ / "error.log").string()},
        false);
    auto deadline = Clock::now() + kStartTimeout;
    while (!Accepts(port) && !process_->Exited() && Clock::now() < deadline) std::this_thread::sleep_for(kPollInterval);
    if (!process_->Exited() && Accepts(port)) {
      port_ = port;
      return;
    }
    bool portTaken = ErrorLog().find("Address already in use") != std::string::npos;
    std::string failure = "nginx " + process_->ExitText() + ":\n" + ErrorLog();
    process_.reset();
    if (!portTaken || attempt == kPortAttempts) {
      std::filesystem::remove_all(folder_);
      Fail(failure);
    }
  }
}

NginxPeer::~NginxPeer() {
  process_.reset();
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

std::string NginxPeer::Url(std::string_view path) const {
  std::string scheme = options_.tlsCertificate ? "https" : "http";
  return scheme + "://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::string NginxPeer::ErrorLog() const { return ReadFile(folder_ / "error.log"); }

// One process, in the foreground, every file in our folder: nothing touches the system's nginx set-up.
void NginxPeer::WriteConfig(std::uint16_t port) const {
  const std::string folder = folder_.string();
  std::ofstream config(folder_ / "nginx.conf");
  config << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
         << "pid " << folder << "/nginx.pid;\n"
         << "error_log " << folder << "/error.log info;\n"
         << "events { worker_connections 256; }\n"
         << "http {\n"
         << "  access_log off;\n  default_type application/octet-stream;\n";
  for (const char* kind : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"}) {
    config << "  " << kind << "_temp_path " << folder << "/" << kind << ";\n";
  }
  const bool tls = options_.tlsCertificate && options_.tlsKey;
  config << "  server {\n    listen 127.0.0.1:" << port << (tls ? " ssl" : "") << ";\n";
  if (tls) {
    config << "    ssl_certificate " << options_.tlsCertificate->string() << ";\n"
           << "    ssl_certificate_key " << options_.tlsKey->string() << ";\n";
  }
  config << "    root " << options_.root.string() << ";\n"
         << "    " << options_.serverConfig << "\n  }\n}\n";
  if (!config) Fail("writing " + (folder_ / "nginx.conf").string());
}

PythonPeer::PythonPeer(const std::filesystem::path& script, const std::vector<std::string>& arguments) {
  std::vector<std::string> command{PythonBinary().string(), "-u", script.string()};
  command.insert(command.end(), arguments.begin(), arguments.end());
  process_ = std::make_unique<PeerProcess>(command, true);

  const std::string name = script.filename().string();
  std::optional<std::string> line = process_->ReadLine(Clock::now() + kStartTimeout);
  if (!line) {
    std::string why = process_->WhySilent("printed no port in time");
    process_.reset();
    Fail(name + " " + why);
  }
  char* end = nullptr;
  long port = std::strtol(line->c_str(), &end, 10);
  if (line->empty() || *end != '\0' || port <= 0 || port > 65535) {
    process_.reset();
    Fail(name + " printed \"" + *line + "\" where its port should be");
  }
  port_ = static_cast<std::uint16_t>(port);
  process_->ForwardOutput();
}

PythonPeer::~PythonPeer() = default;

VirtualDisplay::VirtualDisplay(int width, int height) {
  // Xvfb takes the first free number itself and writes it to the descriptor named, once it takes clients.
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  process_ = std::make_unique<PeerProcess>(
      std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp"}, true);
  std::optional<std::string> number = process_->ReadLine(Clock::now() + kStartTimeout);
  if (!number || number->empty() || number->find_first_not_of("0123456789") != std::string::npos) {
    std::string why = process_->WhySilent("named no display in time");
    process_.reset();
    Fail("Xvfb " + why);
  }
  name_ = ":" + *number;
  if (const char* former = std::getenv("DISPLAY")) formerDisplay_ = former;
  ::setenv("DISPLAY", name_.c_str(), 1);
}

VirtualDisplay::~VirtualDisplay() {
  process_.reset();
  if (formerDisplay_)
    ::setenv("DISPLAY", formerDisplay_->c_str(), 1);
  else
    ::unsetenv("DISPLAY");
}

}  // namespace Orrin::Testing

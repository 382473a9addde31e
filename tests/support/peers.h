#pragma once
// Real servers for tests, on loopback, living exactly as long as the object that started them.
//
//   NginxPeer web({.root = folder});                       // serves `folder` at web.Url("/file.bin")
//   PythonPeer ftp(SourceDir() / "tests/net/ftp_peer.py", {"--root", folder.string()});
//   Connect("127.0.0.1", ftp.Port());
//
// Neither installs anything nor leaves a process behind: the destructor stops the server and waits for it. Link
// `orrin_test_support` to use them. Where the programs come from:
//   - nginx is unpacked (not installed) into build/peers/nginx, by `./dev` or by CTest before the first test that
//     needs it (unpack_nginx.sh); ORRIN_NGINX names another binary.
//   - Python is /usr/bin/python3, whose Debian packages hold the FTP and SMTP servers (python3-pyftpdlib,
//     python3-aiosmtpd); ORRIN_PYTHON names another interpreter.
//   - Xvfb, for a display, is Debian's (/usr/bin/Xvfb, from xvfb).
//   - ORRIN_SOURCE_DIR, which CTest passes to every test, is the root of the source tree.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Orrin::Testing {

/// The root of the source tree, for fixtures and peer scripts. Throws IoError when the test was not started by CTest.
std::filesystem::path SourceDir();

class PeerProcess;

/// A static file server: nginx with a configuration of its own, on a free port of 127.0.0.1. GET and HEAD of files
/// under `root`, with ranges, as nginx serves them; anything else comes from `serverConfig`.
class NginxPeer {
 public:
  struct Options {
    /// The folder that is served as "/".
    std::filesystem::path root = {};
    /// Directives added inside the `server` block, e.g. "location /slow/ { limit_rate 1k; }".
    std::string serverConfig = {};
    /// With both set, the server speaks HTTPS only, with this certificate chain and key (PEM files).
    std::optional<std::filesystem::path> tlsCertificate = {};
    std::optional<std::filesystem::path> tlsKey = {};
  };

  /// Starts nginx and returns once it accepts connections; throws IoError, with nginx's own log, when it cannot.
  explicit NginxPeer(Options options);
  /// Stops nginx and removes its configuration and logs.
  ~NginxPeer();
  NginxPeer(const NginxPeer&) = delete;
  NginxPeer& operator=(const NginxPeer&) = delete;

  std::uint16_t Port() const { return port_; }
  /// "http://127.0.0.1:PORT" (or https) followed by `path`, which should start with '/'.
  std::string Url(std::string_view path = "/") const;
  /// nginx's error log so far, to show when a test fails.
  std::string ErrorLog() const;

 private:
  void WriteConfig(std::uint16_t port) const;

  Options options_;
  std::filesystem::path folder_;  // configuration, logs and nginx's temporary files
  std::unique_ptr<PeerProcess> process_;
  std::uint16_t port_ = 0;
};

/// A server written in Python for a test. The script binds 127.0.0.1 on a port of its own choosing (port 0) and
/// prints that port alone on its first line of standard output, flushed (`print(port, flush=True)`); the rest of
/// its output is copied to the test's standard error. It should run until it gets SIGTERM.
class PythonPeer {
 public:
  /// Runs `script` with `arguments` and waits for its port; throws IoError if the script exits first, prints
  /// something else, or stays silent for too long.
  explicit PythonPeer(const std::filesystem::path& script, const std::vector<std::string>& arguments = {});
  /// Stops the script (SIGTERM, then SIGKILL if it lingers) and waits for it.
  ~PythonPeer();
  PythonPeer(const PythonPeer&) = delete;
  PythonPeer& operator=(const PythonPeer&) = delete;

  std::uint16_t Port() const { return port_; }

 private:
  std::unique_ptr<PeerProcess> process_;
  std::uint16_t port_ = 0;
};

/// A virtual X display for tests that open real windows: Xvfb on a display number that no other server holds, with
/// one screen of 24-bit colour. While it lives, DISPLAY names it, for this process and the programs it starts.
class VirtualDisplay {
 public:
  /// Starts Xvfb and returns once it takes clients; throws IoError when it cannot.
  explicit VirtualDisplay(int width = 1600, int height = 900);
  /// Stops Xvfb and gives DISPLAY back its former value.
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  /// ":N", as DISPLAY holds it.
  const std::string& Name() const { return name_; }

 private:
  std::unique_ptr<PeerProcess> process_;
  std::string name_;
  std::optional<std::string> formerDisplay_;
};

}  // namespace Orrin::Testing

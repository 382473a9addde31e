/*
 * Provides the web tests with folders of their own and with TLS files made by running the openssl
 * program through the shell. Certificate making goes in steps that depend on each other: the
 * authority first, then the one server key, then the certificates that need both.
 */
#include "web_fixture.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "core/files.h"

namespace Engine::Testing {
namespace {

// Keeps a path with spaces together as one word for the shell.
std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// Has to return void, because ASSERT_EQ leaves the function with a plain return. That ends only
// this function: the test is marked as failed, and MakeCertificates goes on to its next command.
void Run(const std::string& command) {
  const std::string quiet = command + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(quiet.c_str()), 0) << command;
}

}  // namespace

ScratchFolder::ScratchFolder() {
  static std::atomic<int> counter{0};
  // The process id separates test programs running side by side, and the counter separates folders
  // within one: the first ends in -0, the next in -1.
  path_ = std::filesystem::path(::testing::TempDir()) /
          ("orrin-web-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
  // Process ids come round again, so a folder left by a run that broke off may have this very
  // name.
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // The overload with an error code does not throw for a file system error, which a destructor
  // must not let out.
  std::filesystem::remove_all(path_, ignored);
}

Certificates MakeCertificates(const ScratchFolder& folder) {
  // Filled in the order of the struct's members. These are only paths; the files come into being
  // below.
  Certificates made{folder / "ca.pem", folder / "server.key", folder / "loopback.pem", folder / "elsewhere.pem",
                    folder / "self.pem"};
  const std::string caKey = folder / "ca.key";
  Run("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=OrrinTestCA -keyout " + Quoted(caKey) + " -out " +
      Quoted(made.authority));
  Run("openssl genrsa -out " + Quoted(made.key) + " 2048");
  // Signs one certificate for the shared server key. The names go into an extension file because
  // `openssl x509 -req` takes them from there. The serial file is created at the first signing and
  // used again at the second.
  auto sign = [&](const std::string& out, const std::string& names) {
    const std::string request = out + ".csr";
    const std::string extensions = out + ".ext";
    WriteAllText(extensions, "subjectAltName=" + names + "\n");
    Run("openssl req -new -key " + Quoted(made.key) + " -subj /CN=server -out " + Quoted(request));
    Run("openssl x509 -req -days 2 -in " + Quoted(request) + " -CA " + Quoted(made.authority) + " -CAkey " +
        Quoted(caKey) + " -CAcreateserial -extfile " + Quoted(extensions) + " -out " + Quoted(out));
  };
  sign(made.loopback, "IP:127.0.0.1,DNS:localhost");
  sign(made.elsewhere, "DNS:elsewhere.invalid");
  // Carries the right address but is its own issuer, so a client can object only to the chain.
  Run("openssl req -x509 -key " + Quoted(made.key) +
      " -days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -out " + Quoted(made.selfSigned));
  return made;
}

std::filesystem::path WebPeerScript() { return Orrin::Testing::SourceDir() / "tests/engine/web_peer.py"; }

}  // namespace Engine::Testing

/*
 * Starts real nginx and Python servers and checks what a client sees of them through plain
 * sockets, with no HTTP library between. A peer's constructor returns with its port known; Connect
 * opens a socket to it, Exchange sends one request and collects the answer, and Get wraps that for
 * HTTP. The lifetime tests keep the port in a variable outside the peer's scope, so that they can
 * connect again after the destructor and expect a refusal. The failure tests look for the telling
 * words in the message of the IoError that the constructor throws.
 */
#include "support/peers.h"

#include "core/errors.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>

namespace Orrin::Testing {
namespace {

// A connected loopback socket, or -1.
int Connect(std::uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  // A failed socket() needs no branch of its own: connect on a descriptor of -1 fails as well and
  // ends in the same -1.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Sends `request` and reads until the peer closes, or until `until` has arrived.
std::string Exchange(std::uint16_t port, const std::string& request, const std::string& until = {}) {
  int fd = Connect(port);
  EXPECT_GE(fd, 0);
  if (fd < 0) return {};
  EXPECT_EQ(::write(fd, request.data(), request.size()), static_cast<ssize_t>(request.size()));
  std::string answer;
  char buffer[4096];
  // The search covers the whole answer, not just the latest chunk, so an `until` split between two
  // reads is still found. With `until` empty only the peer's close, or a read error, ends the
  // loop.
  while (until.empty() || answer.find(until) == std::string::npos) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got <= 0) break;
    answer.append(buffer, static_cast<size_t>(got));
  }
  ::close(fd);
  return answer;
}

// HTTP/1.0 without keep-alive makes nginx close the connection after its answer, and that close is
// what ends Exchange here. The answer holds status line, headers and body in one string.
std::string Get(std::uint16_t port, const std::string& path) {
  return Exchange(port, "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
}

class NginxPeerTest : public testing::Test {
 protected:
  void SetUp() override {
    // CTest runs the tests of this suite side by side, each in a process of its own.
    root = std::filesystem::current_path() / ("nginx_root_" + std::string(CurrentTestName()));
    std::filesystem::create_directories(root / "sub");
    std::ofstream(root / "sub/hello.txt") << "hello, peer";
  }
  void TearDown() override { std::filesystem::remove_all(root); }

  static const char* CurrentTestName() { return testing::UnitTest::GetInstance()->current_test_info()->name(); }

  std::filesystem::path root;
};

TEST_F(NginxPeerTest, ServesFilesAndStopsWithItsObject) {
  std::uint16_t port;
  {
    NginxPeer web({.root = root});
    port = web.Port();
    EXPECT_EQ(web.Url("/sub/hello.txt"), "http://127.0.0.1:" + std::to_string(port) + "/sub/hello.txt");

    std::string found = Get(port, "/sub/hello.txt");
    EXPECT_EQ(found.substr(0, found.find("\r\n")), "HTTP/1.1 200 OK");
    // The first blank line ends the headers; the 4 steps over its "\r\n\r\n" to the body.
    EXPECT_EQ(found.substr(found.find("\r\n\r\n") + 4), "hello, peer");

    std::string missing = Get(port, "/sub/absent.txt");
    EXPECT_EQ(missing.substr(0, missing.find("\r\n")), "HTTP/1.1 404 Not Found");
  }
  EXPECT_EQ(Connect(port), -1) << "nginx outlived its NginxPeer";
}

TEST_F(NginxPeerTest, TakesServerDirectives) {
  NginxPeer web({.root = root, .serverConfig = "location = /teapot { return 418; }"});
  std::string answer = Get(web.Port(), "/teapot");
  // nginx has no reason phrase for 418, so the status line stops at the space after the code.
  EXPECT_EQ(answer.substr(0, answer.find("\r\n")), "HTTP/1.1 418 ");
}

TEST_F(NginxPeerTest, ReportsABadConfigurationWithNginxsWords) {
  try {
    NginxPeer web({.root = root, .serverConfig = "no_such_directive on;"});
    FAIL() << "nginx started with a bad configuration";
  } catch (const IoError& error) {
    EXPECT_NE(std::string(error.what()).find("no_such_directive"), std::string::npos) << error.what();
  }
}

// The peer copies the script's output on a thread of its own.
TEST(PythonPeerThreaded, ReadsThePortAndTalksToTheScript) {
  std::uint16_t port;
  {
    PythonPeer echo(SourceDir() / "tests/support/echo_peer.py");
    port = echo.Port();
    // The newline ends the read, so the test does not depend on the script closing the connection.
    EXPECT_EQ(Exchange(port, "ping\n", "\n"), "ping\n");
  }
  EXPECT_EQ(Connect(port), -1) << "the script outlived its PythonPeer";
}

TEST(PythonPeerThreaded, FailsClearlyWhenTheScriptDoesNotServe) {
  struct Case {
    const char* argument;
    const char* expected;
  };
  for (Case c : {Case{"--fail", "exited with status 3"}, Case{"--garble", "printed \"listening soon\""}}) {
    try {
      PythonPeer echo(SourceDir() / "tests/support/echo_peer.py", {c.argument});
      // ADD_FAILURE, unlike FAIL, does not leave the test, so the second argument is still tried
      // when the first one wrongly yields a port.
      ADD_FAILURE() << c.argument << " gave port " << echo.Port();
    } catch (const IoError& error) {
      EXPECT_NE(std::string(error.what()).find(c.expected), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace Orrin::Testing

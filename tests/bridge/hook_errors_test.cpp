// Script hooks that raise where no error may leave: a destructor, a noexcept method, the guard that ends a
// connection's receive thread. Each is a logged error naming the class and method, the method's own body runs, and
// the process goes on.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bridge/fixture/probe.h"
#include "bridge/lua_machine.h"
#include "core/log.h"
#include "net/tcp_socket_client.h"

namespace Orrin::BridgeTest {
namespace {

/// The errors logged while it lives.
class LoggedErrors {
 public:
  LoggedErrors()
      : listener_([this](const std::string& message, const std::string&, LogType type) {
          if (type != LogType::Error) return;
          std::lock_guard guard(lock_);
          errors_.push_back(message);
        }) {
    AddLogListener(listener_);
  }
  ~LoggedErrors() { RemoveLogListener(listener_); }

  /// The errors that contain `part`.
  std::vector<std::string> With(const std::string& part) {
    std::lock_guard guard(lock_);
    std::vector<std::string> found;
    for (const std::string& error : errors_) {
      if (error.find(part) != std::string::npos) found.push_back(error);
    }
    return found;
  }

 private:
  std::mutex lock_;
  std::vector<std::string> errors_;
  LogListener listener_;
};

/// A listening socket on a free loopback port.
class Listener {
 public:
  Listener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd_, 1) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      ADD_FAILURE() << "no loopback port to listen on";
    }
    port_ = ntohs(address.sin_port);
  }
  ~Listener() { ::close(fd_); }

  uint16_t Port() const { return port_; }
  /// The next connection, or -1 when none comes within a few seconds.
  int Accept() {
    pollfd watch{fd_, POLLIN, 0};
    if (::poll(&watch, 1, 5000) != 1) return -1;
    return ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

/// Waits, up to a few seconds, for `done`.
template <class F>
bool Eventually(F done) {
  for (int tries = 0; tries < 500 && !done(); ++tries) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return done();
}

TEST(HookErrors, AHookThatRaisesWhileAConnectionEndsIsALoggedError) {
  LoggedErrors logged;
  Bridge::LuaMachine machine;
  machine.Run(R"(
    released = 0
    Host.SetHook('Orrin.Base.TcpPacker', 'Release', function(packer, pool)
      released = released + 1
      error('release refused')
    end)
  )",
              "hook");
  Listener server;
  Ref<Base::TCPSocketClient> client = New<Base::TCPSocketClient>();
  client->CreateConnection("127.0.0.1", server.Port());
  int accepted = server.Accept();
  ASSERT_GE(accepted, 0);
  ASSERT_TRUE(Eventually([&] { return client->IsConnected(); }));
  ::close(accepted);  // the server ends the link: the receive thread's guard releases the packer

  ASSERT_TRUE(Eventually([&] { return !logged.With("Orrin.Base.TcpPacker.Release").empty(); }));
  std::vector<std::string> errors = logged.With("Orrin.Base.TcpPacker.Release");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("release refused"), std::string::npos) << errors[0];
  EXPECT_EQ(machine.Run("return released")[0].As<int>(), 1);
  client->Close();
}

TEST(HookErrors, DestructorsAndNoexceptMethodsLogTheHooksErrorAndRunTheirOwnBodies) {
  LoggedErrors logged;
  Bridge::LuaMachine machine;
  // Inside a hook no scope is open: the error of a method it calls reaches the script as anywhere else.
  machine.Run(R"(
    local probe = Host.Orrin.BridgeTest.Probe
    Host.SetHook('Orrin.BridgeTest.Probe', 'Hit', function() error('hit refused') end)
    seen = {}
    Host.SetHook('Orrin.BridgeTest.Closer', 'Close', function(closer)
      seen[#seen + 1] = tostring(closer)
      hitFailed = not pcall(function() Host.Engine.SceneObject('p'):AddComponent(probe):Hit(1) end)
      error('close refused')
    end)
    Host.SetHook('Orrin.BridgeTest.Closer', 'Stop', function() error('stop refused') end)
  )",
              "hooks");
  const int closed = Closer::closed;
  const int stopped = Closer::stopped;
  Ref<Closer> closer = New<Closer>();

  machine.Compile("local closer = ...; closer:Stop()", "stop").Call<Bridge::LuaResults>(closer);  // its own hook raises
  EXPECT_EQ(Closer::stopped, stopped + 1);
  EXPECT_EQ(logged.With("Orrin.BridgeTest.Closer.Stop").size(), 1u);

  closer->Settle();  // a noexcept method calling hooked ones
  EXPECT_EQ(Closer::stopped, stopped + 2);
  EXPECT_EQ(Closer::closed, closed + 1);

  machine.Run("collectgarbage()");
  machine.Tick();
  closer = nullptr;  // the destructor closes
  EXPECT_EQ(Closer::closed, closed + 2);
  std::vector<std::string> errors = logged.With("Orrin.BridgeTest.Closer.Close");
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[1].find("close refused"), std::string::npos) << errors[1];
  EXPECT_TRUE(machine.Run("return hitFailed")[0].As<bool>());
  EXPECT_TRUE(logged.With("hit refused").empty());
  // A closer being freed reaches the script as nil: a reference to it would free it again.
  EXPECT_EQ(machine.Run("return seen[1]:match('^[^:]+') .. ' ' .. seen[2]")[0].As<std::string>(),
            "Orrin.BridgeTest.Closer nil");

  // Outside such a place the hook's error reaches the caller.
  Ref<Closer> open = New<Closer>();
  EXPECT_THROW(open->Close(), Error);
  machine.Run("Host.ClearHook('Orrin.BridgeTest.Closer', 'Close')");
}

}  // namespace
}  // namespace Orrin::BridgeTest

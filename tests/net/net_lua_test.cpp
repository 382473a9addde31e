#include <gtest/gtest.h>

#include <thread>

#include "bridge/lua_machine.h"
#include "engine/scene/runtime.h"
#include "engine/scene/time.h"
#include "net/net_fixture.h"

namespace Orrin::Script {
namespace {

using Base::Testing::Hex;
using Base::Testing::kPatience;
using Base::Testing::Message;
using Base::Testing::PeerScript;
using Orrin::Testing::PythonPeer;

// The scripts' side of the link: sending through the wire format, and receiving action and plain messages.
constexpr std::string_view kScript = R"(
  local Net = Host.Orrin.Script.Net
  reports, messages, events = {}, {}, {}
  nodes = {}
  local function connect(port, into)
    local node = Host.Engine.SceneObject("net")
    nodes[#nodes + 1] = node
    local net = node:AddComponent(Net)
    net:RegistMessageFunction(function(src, dst, module, action, sid, body)
      into[#into + 1] = {src = src, dst = dst, module = module, action = action, sid = sid, body = body}
    end)
    net:Connect("127.0.0.1", port, 1, function(code, reason) events[#events + 1] = code .. "," .. reason end)
    return net
  end
  sender = connect(reportPort, reports)
  receiver = connect(sendPort, messages)
  function sendAll()
    sender:SendMessage(1, 2, 0x0304, 399, "AB")
    for _, size in ipairs({16375, 16376, 32758, 39992}) do sender:SendMessage(1, 2, 3, 400, string.rep("\0", size)) end
  end
)";

TEST(NetLuaThreaded, ScriptsSendAndReceiveTheWireFormat) {
  Engine::Time::SetClock(std::make_unique<Engine::SteppedClock>(0.016));
  PythonPeer report(PeerScript("game_peer.py"), {"report"});
  const std::string action = "0e00" + Hex(Message(399, {10, 0, 0, 0, 'A', 'B'}));
  const std::string plain = "0e00" + Hex(Message(400, {10, 0, 0, 0, 'A', 'B'}));
  PythonPeer sender(PeerScript("game_peer.py"), {"send", action, plain, "--bytewise"});
  Bridge::LuaMachine machine;
  machine.SetGlobal("reportPort", static_cast<int64_t>(report.Port()));
  machine.SetGlobal("sendPort", static_cast<int64_t>(sender.Port()));
  machine.Run(kScript, "net_script");

  auto framesUntil = [&](std::string_view condition) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!machine.Run(std::string("return ") + std::string(condition))[0].As<bool>()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      Engine::Runtime::RunFrame();
    }
    return true;
  };
  ASSERT_TRUE(framesUntil("#events == 2 and sender.isConnected"));
  machine.Run("sendAll()");
  ASSERT_TRUE(framesUntil("#reports == 5 and #messages == 2"));

  machine.Run(R"(
    assert(reports[1].body:find('"head": "010204038f0100004142"', 1, true), reports[1].body)
    local frames = {}
    for i = 1, 5 do frames[i] = reports[i].body:match('"frames": (%b[])') end
    assert(table.concat(frames, " ") == "[10] [16383, 4] [16383, 1] [16383, 16383, 4] [16383, 16383, 7234]",
           table.concat(frames, " "))
    local first, second = messages[1], messages[2]
    assert(first.action == 399 and first.sid == 10 and first.body == "AB", first.body)
    assert(second.action == 400 and second.sid == 0 and second.body == "\10\0\0\0AB", #second.body)
  )",
              "checks");
  // Destroying the objects closes the connections and waits for their threads.
  machine.Run("for _, node in ipairs(nodes) do Host.Engine.EngineObject.DestroyNow(node) end", "cleanup");
}

}  // namespace
}  // namespace Orrin::Script

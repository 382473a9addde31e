#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>

#include "bridge/lua_machine.h"
#include "core/log.h"
#include "engine/scene/runtime.h"
#include "engine/scene/time.h"
#include "net/net.h"
#include "net/net_fixture.h"

namespace Orrin::Script {
namespace {

using Base::Testing::Hex;
using Base::Testing::kPatience;
using Base::Testing::Message;
using Base::Testing::PeerScript;
using Orrin::Testing::PythonPeer;

TEST(NetLua, ScriptsGetBackTheBuffersThatTheFormatWrites) {
  // Lua strings cannot be written to: the filled buffer comes back as a result.
  Bridge::LuaMachine machine;
  machine.Run(R"(
    local Base = Host.Orrin.Base
    local count, frame = Base.TcpPacker():Pack("\1\2\3\4\5", 1, 3, string.rep("\0", 16), 2)
    assert(count == 5, count)
    assert(frame == "\0\0\3\0\2\3\4" .. string.rep("\0", 9), #frame)
    local header, at = Base.NetData.Push(0x8f0104, 4, 1, "\0\0\0\0\0")
    assert(header == "\0\4\1\143\0" and at == 5, at)
  )",
              "pack");
}

TEST(NetLua, ScriptsReachTheQueuesAndPools) {
  Bridge::LuaMachine machine;
  machine.Run(R"(
    local Base = Host.Orrin.Base
    local pool = Base.MemPool()
    pool:Create()
    local node = pool:Aloc(100)
    assert(#node.item.data == 128 and node.item.nLen == 0, #node.item.data)

    local queue = Base.ByteDataQueue()
    assert(not pcall(queue.Push, queue, node), "a queue is made before it is used")
    queue:Create()
    node.item.nLen = 7
    queue:Push(node)
    assert(queue:Size() == 1 and not queue:IsEmpty())
    local popped = queue:Pop()
    assert(popped.item.nLen == 7 and popped.next == nil and queue:Pop() == nil)
    assert(Base.TcpPacker().RecvQueue:Size() == 0)

    local switch = Base.BytesSwitchQueue()
    switch:Push("a")
    switch:Switch()
    assert(not switch:Empty() and switch:Pop() == "a" and switch:Empty())

    local Net = Host.Orrin.Script.Net
    assert(Net.MAX_CACHE_SIZE == 100 and Net.ConnectErrorCode.Lost == 2 and Net.CONNECT_TYPE.Connect_Type_TCP == 1)
    assert(Net.STATIC_MAX_LOOP == 50)
    Net.STATIC_MAX_LOOP = 10
    assert(Net.STATIC_MAX_LOOP == 10, "the scripts set the most messages a frame hands over")
    assert(Base.NetData.MAX_ACTION_MODULE_MSG == 400 and Base.TcpPacker.CompressFlag == 0x8000)

    -- A message that no connection of this component is waiting for is dropped, and the scripts can count it.
    local dropped = Net.droppedMessageCount
    local node = Host.Engine.SceneObject("idle")
    local idle = node:AddComponent(Net)
    local message = "\0\0\0\0\144\1\0\0body"
    idle:OnReceive(1, message, 0, #message)
    assert(Net.droppedMessageCount == dropped + 1, "dropped " .. Net.droppedMessageCount - dropped)
    Host.Engine.EngineObject.DestroyNow(node)

    local values = Base.ValueQueueEx()
    values:Create()
    assert(values:Pop() == nil)
    values:Push("first")
    values:Push(2)
    assert(values:Size() == 2 and values:Pop() == "first" and values:Pop() == 2)
  )",
              "queues");
}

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

TEST(NetLua, ConnectingBeforeAnyAddressIsResolvedSaysSo) {
  Bridge::LuaMachine machine;
  testing::internal::CaptureStderr();
  machine.Run(R"(
    local client = Host.Orrin.Base.TCPSocketClient()
    client:Connected()
    assert(not client:IsConnected(), "a client with no address is not connected")
  )",
              "connected");
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("Connected: no address to connect to"), std::string::npos) << log;
}

TEST(NetLuaThreaded, ScriptsSendAndReceiveTheWireFormat) {
  Engine::Time::SetClock(std::make_unique<Engine::SteppedClock>(0.016));
  PythonPeer report(PeerScript("game_peer.py"), {"report"});
  const std::string action = "0e00" + Hex(Message(399, {10, 0, 0, 0, 'A', 'B'}));
  const std::string plain = "0e00" + Hex(Message(400, {10, 0, 0, 0, 'A', 'B'}));
  // Action and sid stay unsigned on their way to Lua.
  const std::string highSid = "0d00" + Hex(Message(399, {0xFE, 0xFF, 0xFF, 0xFF, 0}));
  const std::string highAction = "0900" + Hex(Message(0xFFFFFFFF, {0}));
  PythonPeer sender(PeerScript("game_peer.py"), {"send", action, plain, highSid, highAction, "--bytewise"});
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
  ASSERT_TRUE(framesUntil("#reports == 5 and #messages == 4"));

  machine.Run(R"(
    assert(reports[1].body:find('"head": "010204038f0100004142"', 1, true), reports[1].body)
    local frames = {}
    for i = 1, 5 do frames[i] = reports[i].body:match('"frames": (%b[])') end
    assert(table.concat(frames, " ") == "[10] [16383, 4] [16383, 1] [16383, 16383, 4] [16383, 16383, 7234]",
           table.concat(frames, " "))
    local first, second = messages[1], messages[2]
    assert(first.action == 399 and first.sid == 10 and first.body == "AB", first.body)
    assert(second.action == 400 and second.sid == 0 and second.body == "\10\0\0\0AB", #second.body)
    local third, fourth = messages[3], messages[4]
    assert(third.action == 399 and third.sid == 4294967294 and third.body == "\0", third.sid)
    assert(fourth.action == 4294967295 and fourth.sid == 0 and fourth.body == "\0", fourth.action)
  )",
              "checks");
  // Destroying the objects closes the connections and waits for their threads.
  machine.Run("for _, node in ipairs(nodes) do Host.Engine.EngineObject.DestroyNow(node) end", "cleanup");
}

// A compressed frame that continues its message, and the per-frame limit with a failing message function.
constexpr std::string_view kReceivingScript = R"(
  local Net = Host.Orrin.Script.Net
  nodes, events, joined, modules, perFrame = {}, {}, {}, {}, {}
  local function add(name)
    local node = Host.Engine.SceneObject(name)
    nodes[#nodes + 1] = node
    return node:AddComponent(Net)
  end
  local lzo = add("lzo")
  lzo:RegistMessageFunction(function(src, dst, module, action, sid, body)
    joined[#joined + 1] = {action = action, body = body}
  end)
  lzo:Connect("127.0.0.1", lzoPort, 1, function() end)
  flood = add("flood")
  flood:Connect("127.0.0.1", floodPort, 1, function(code, reason) events[#events + 1] = code .. "," .. reason end)
  -- Registered only once the server has closed, so that every message already waits in the queue.
  function listen()
    flood:RegistMessageFunction(function(src, dst, module, action, sid, body)
      modules[#modules + 1] = module
      assert(body == string.rep(string.char(module % 256), 92), "body of " .. module)
      if #modules == 7 then error("a script error") end
    end)
  end
)";

TEST(NetLuaThreaded, ScriptsReceiveCompressedFramesAndFiftyMessagesAFrame) {
  Engine::Time::SetClock(std::make_unique<Engine::SteppedClock>(0.016));
  PythonPeer lzo(PeerScript("game_peer.py"), {"lzo"});
  PythonPeer flood(PeerScript("game_peer.py"), {"flood", "--count", "120"});
  Bridge::LuaMachine machine;
  machine.SetGlobal("lzoPort", static_cast<int64_t>(lzo.Port()));
  machine.SetGlobal("floodPort", static_cast<int64_t>(flood.Port()));
  machine.Run(kReceivingScript, "net_script");

  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!machine.Run("return #joined == 1 and events[#events] == '2,2'")[0].As<bool>()) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Engine::Runtime::RunFrame();
  }
  machine.Run("listen()");
  for (int i = 0; i < 4; ++i) {
    Engine::Runtime::RunFrame();
    machine.Run("perFrame[#perFrame + 1] = flood.recvMessageCount");
  }

  machine.Run(R"(
    local message = joined[1]
    assert(message.action == 400 and #message.body == 16380, #message.body)
    assert(message.body:byte(1) == 0 and message.body:byte(16380) == 16379 * 7 % 256)
    assert(table.concat(perFrame, " ") == "50 50 20 0", table.concat(perFrame, " "))
    assert(#modules == 120, #modules)
    for i, module in ipairs(modules) do assert(module == i - 1, "out of order at " .. i) end
  )",
              "checks");
  machine.Run("for _, node in ipairs(nodes) do Host.Engine.EngineObject.DestroyNow(node) end", "cleanup");
}

// A message function may replace itself, or destroy its connection, while it is being called.
constexpr std::string_view kReplacingScript = R"(
  node = Host.Engine.SceneObject("net")
  net = node:AddComponent(Host.Orrin.Script.Net)
  first, later = 0, 0
  local function afterwards() later = later + 1 end
  net:RegistMessageFunction(function()
    first = first + 1
    net:RegistMessageFunction(afterwards)
    collectgarbage()
  end)
  net:Connect("127.0.0.1", port, 1, function() end)
  ending = Host.Engine.SceneObject("ending")
  local last = ending:AddComponent(Host.Orrin.Script.Net)
  ended = 0
  last:RegistMessageFunction(function()
    ended = ended + 1
    Host.Engine.EngineObject.DestroyNow(ending)
    collectgarbage()
  end)
  last:Connect("127.0.0.1", port, 1, function() end)
)";

TEST(NetLuaThreaded, AMessageFunctionMayReplaceItselfOrEndItsConnection) {
  Engine::Time::SetClock(std::make_unique<Engine::SteppedClock>(0.016));
  PythonPeer flood(PeerScript("game_peer.py"), {"flood", "--count", "10"});
  // The destroyed connection stops its delivery quietly: no failure of its frame call is logged.
  std::vector<std::string> failures;
  const LogListener listener([&failures](const std::string& message, const std::string&, LogType type) {
    if (type == LogType::Exception || type == LogType::Error) failures.push_back(message);
  });
  AddLogListener(listener);
  Bridge::LuaMachine machine;
  machine.SetGlobal("port", static_cast<int64_t>(flood.Port()));
  machine.Run(kReplacingScript, "replacing");
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (!machine.Run("return first + later == 10 and ended == 1")[0].As<bool>()) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Engine::Runtime::RunFrame();
  }
  for (int i = 0; i < 3; ++i) Engine::Runtime::RunFrame();
  EXPECT_TRUE(machine.Run("return first == 1 and later == 9 and ended == 1")[0].As<bool>());
  machine.Run("Host.Engine.EngineObject.DestroyNow(node)", "end");
  RemoveLogListener(listener);
  EXPECT_EQ(failures, std::vector<std::string>{});
}

// A server that sends long messages before the scripts listen: what waits for them is bounded, and the spare records
// keep no long body once the messages are handled.
constexpr std::string_view kHoardedScript = R"(
  node = Host.Engine.SceneObject("net")
  net = node:AddComponent(Host.Orrin.Script.Net)
  events, received = {}, 0
  net:Connect("127.0.0.1", port, 1, function(code, reason) events[#events + 1] = code .. " " .. reason end)
  function listen() net:RegistMessageFunction(function() received = received + 1 end) end
  function longestSpareBody()
    local spare, longest = net.m_oRecieveRecycle, 0
    for _ = 1, spare:Size() do
      local record = spare:Pop()
      if record.item.Data then longest = math.max(longest, #record.item.Data.item.data) end
      spare:Push(record)
    end
    return longest
  end
)";

TEST(NetLuaThreaded, LongMessagesThatWaitForTheScriptsAreBounded) {
  Engine::Time::SetClock(std::make_unique<Engine::SteppedClock>(0.016));
  // Twelve messages of 8 MiB, 50 KB on the wire each: eight fill the 64 MiB that may wait.
  constexpr int64_t kLong = int64_t{8} << 20;
  ASSERT_EQ(Base::MaxWaitingLength(), 8 * kLong);
  PythonPeer hoard(PeerScript("game_peer.py"), {"hoard", "--count", "12", "--size", std::to_string(kLong)});
  std::vector<std::string> lines;
  const LogListener listener([&lines](const std::string& message, const std::string&, LogType type) {
    if (type == LogType::Error && message.find("ThreadReceive error:") != std::string::npos) lines.push_back(message);
  });
  AddLogListener(listener);
  const int64_t dropped = Net::GetdroppedMessageCount();
  const int64_t peakBefore = Base::Testing::ResidentKiB();
  Bridge::LuaMachine machine;
  machine.SetGlobal("port", static_cast<int64_t>(hoard.Port()));
  machine.Run(kHoardedScript, "hoarded");
  const auto until = [&machine](const char* condition) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!machine.Run(std::string("return ") + condition)[0].As<bool>()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      Engine::Runtime::RunFrame();
    }
    return true;
  };
  ASSERT_TRUE(until("events[#events] == '1 3'"))
      << machine.Run("return table.concat(events, ', ')")[0].As<std::string>();
  std::printf("peak resident memory grew by %lld KiB\n",
              static_cast<long long>(Base::Testing::ResidentKiB() - peakBefore));
  RemoveLogListener(listener);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("a message of 8388608 bytes would make those waiting for the scripts longer than 67108864"),
            std::string::npos)
      << lines[0];
  // Those that waited reach the scripts; the refused one and the rest of its read are counted.
  machine.Run("listen()");
  ASSERT_TRUE(until("received == 8"));
  EXPECT_GT(Net::GetdroppedMessageCount(), dropped);
  EXPECT_LE(machine.Run("return longestSpareBody()")[0].As<int64_t>(), Net::kKeptBodyLength);
  machine.Run("Host.Engine.EngineObject.DestroyNow(node)", "end");
}

// A hook that the receive thread meets inside the connection's sink lock takes the script lock there, while a script
// that reconnects holds the script lock and waits for the sink lock: the wait must let the script lock go. A flood
// keeps the receive thread inside the sink lock most of the time.
constexpr std::string_view kHookedScript = R"(
  hooked, received = 0, 0
  Host.SetHook("Orrin.Base.NetData", "SetClassID", function(self, id)
    self.m_nClassID = id
    hooked = hooked + 1
  end)
  node = Host.Engine.SceneObject("net")
  net = node:AddComponent(Host.Orrin.Script.Net)
  net:RegistMessageFunction(function() received = received + 1 end)
  function reconnect()
    net:Disconnect()
    received = 0
    net:Connect("127.0.0.1", port, 1, function() end)
  end
)";

TEST(NetLuaThreaded, AHookInsideTheSinkLockLetsAScriptReconnect) {
  Engine::Time::SetClock(std::make_unique<Engine::SteppedClock>(0.016));
  PythonPeer stream(PeerScript("game_peer.py"), {"flood", "--count", "20000"});
  Bridge::LuaMachine machine;
  machine.SetGlobal("port", static_cast<int64_t>(stream.Port()));
  machine.Run(kHookedScript, "hooked");
  for (int round = 0; round < 20; ++round) {
    machine.Run("reconnect()");
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!machine.Run("return received >= 5")[0].As<bool>()) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << round;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      Engine::Runtime::RunFrame();
    }
  }
  EXPECT_TRUE(machine.Run("return hooked >= 100")[0].As<bool>());
  machine.Run("Host.ClearHook('Orrin.Base.NetData', 'SetClassID'); Host.Engine.EngineObject.DestroyNow(node)", "end");
}

}  // namespace
}  // namespace Orrin::Script

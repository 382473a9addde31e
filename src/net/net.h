#pragma once
// Net: the game-server connection as scripts see it.
//
//   local net = node:AddComponent(Host.Orrin.Script.Net)
//   net:RegistMessageFunction(function(src, dst, module, action, sid, body) ... end)
//   net:Connect("game.example", 9000, 1, function(code, reason) ... end)   -- type 1: TCP
//   net:SendMessage(1, 2, 0x0304, 399, "body")
//   net:Disconnect()
//
// The client's threads hand events and messages over through lock-free queues; once per frame, on the main thread,
// `Net` reports at most one connection event to the callback and hands at most `STATIC_MAX_LOOP` messages to the
// message function, under the script lock. Every `Connect` makes a new client with a new socket id, and whatever
// arrives with an older id is dropped.
//
// Where a message from the server can stop short of the message function. Each stop is counted in
// `droppedMessageCount` and told by one "Net Debug" line per kind and connection (net/message_stops.h):
//   - the link ends before it is handed on: `TcpPacker::Release` drops the half-joined message, and whole ones
//     that an error in the same read (a frame that does not decode, a message too long or too short) kept back;
//   - it is longer than the setting "net.maxMessageBytes" allows: the link ends with a format error;
//   - the messages waiting for the message function would grow past `Base::MaxWaitingLength`: the link ends with a
//     format error, and those already waiting still reach the scripts;
//   - nobody hears it: the TCP client is being closed, or a client has no sink;
//   - it comes from a connection that is no longer current: `OnReceive` or `executePacket` drops it;
//   - it is still queued when the scripts call `Disconnect`, or when the component is destroyed.
// A message that does not parse (shorter than its header) ends the link with an error instead. Without a message
// function messages wait, in order, until one is registered; a message function that raises is logged and the next
// message follows.

#include <atomic>
#include <cstdint>
#include <deque>
#include <string>

#include "core/any.h"
#include "core/bytes.h"
#include "core/callback.h"
#include "core/list.h"
#include "core/reflect.h"
#include "core/sync.h"
#include "engine/scene/component.h"
#include "net/mem_pool.h"
#include "net/net_data.h"
#include "net/socket_client.h"
#include "net/thread_queue.h"

namespace Orrin::Script {

class Net : public Engine::Component, public Base::ISocketSink {
  ORRIN_CLASS(Net, Engine::Component);

 public:
  /// Action keys below it are action messages, whose sid goes to the scripts.
  static constexpr uint32_t MAX_ACTION_MODULE_MSG = 400;
  static constexpr int32_t MESSAGE_HEAD_LEN = 8;
  static constexpr int32_t CONNECT_INDEX_NONE = -1;
  /// A recycle queue of message nodes keeps at most this many.
  static constexpr int32_t MAX_CACHE_SIZE = 100;
  /// A spare record keeps a body buffer up to this long for the next message; a longer one goes.
  HOST_ONLY static constexpr int32_t kKeptBodyLength = Base::NetData::MAX_NET_PACKAGE_SIZE;
  /// Most messages handed to the scripts per frame; the scripts may change it.
  static inline int32_t STATIC_MAX_LOOP = 50;

  enum class CONNECT_TYPE : int32_t { Connect_Type_UDP = 0, Connect_Type_TCP = 1, Connect_Type_Max = 2 };
  /// The first argument of the connection callback.
  enum class ConnectErrorCode : int32_t { Unknow = -1, Success = 0, Error = 1, Lost = 2 };

  /// Called per delivered message: source, destination, module, action, sid (0 from action 400 on), body.
  using MessageFunction = Callback<void(uint8_t, uint8_t, uint16_t, uint32_t, uint32_t, Bytes)>;
  /// Called with (code, reason).
  using ConnectCallback = Callback<void(int32_t, int32_t)>;

  Net();
  ~Net() override;

  /// Replaces the message function.
  void RegistMessageFunction(MessageFunction callback);
  /// Connects unless already connected; type 0 (UDP) and port 0 report `Lost` at the next frame.
  void Connect(const std::string& ip, int32_t port, int32_t type, ConnectCallback callback);
  /// Runs the connect again on the current client; the id stays.
  void ReConnect(const std::string& ip, int32_t port);
  /// Retires the current client and drops the messages still queued; the message function stays.
  void Disconnect();
  /// Queues a message on the current client; without one it is dropped.
  void SendMessage(uint8_t srcEndPoint, uint8_t dstEndPoint, uint16_t keyModule, uint32_t keyAction,
                   const Bytes& messageBuffer);
  PROPERTY SCRIPT_NAME(isConnected) bool GetisConnected();
  /// Messages handled in the current frame.
  PROPERTY SCRIPT_NAME(recvMessageCount) int32_t GetrecvMessageCount();
  /// Messages from game servers that stopped short of a message function since the start, over every connection.
  PROPERTY SCRIPT_NAME(droppedMessageCount) static int64_t GetdroppedMessageCount();

  /// Calls the message function under the script lock with the first `nLen` bytes of `buffer` as the body.
  void HandleMessage(uint8_t src, uint8_t dst, uint16_t module, uint32_t action, uint32_t sid, const Bytes& buffer,
                     int32_t nLen);
  /// Hands one received record on, unless it belongs to an older connection.
  void executePacket(const Ref<Base::NetData>& record);
  /// The frame's delivery: the pending event, then up to `STATIC_MAX_LOOP` messages.
  void ProccessMessage();
  /// Reports the pending connection event, once a callback is bound.
  void CheckConnectError();

  // The sink, on the client's threads.
  void OnReceive(uint32_t nSocketID, const Bytes& buffer, int32_t nOffset, int32_t size) override;
  void OnConnect(uint32_t nSocketID) override;
  void OnClose(uint32_t nSocketID) override;
  void OnConnectError(uint32_t nSocketID, Base::SOCKET_ERROR eReason) override;
  void OnReconnect(uint32_t nSocketID) override;
  void OnFinishSendData(const Ref<Base::QueueNode<Base::NetData>>& node) override;

  void OnCreate() override;
  void OnUpdate() override;
  void OnDestroy() override;

 private:
  /// Moves the current client to the retired list after its `Disconnect`.
  HOST_ONLY void RetireClient();
  /// The oldest received node, no longer counted as waiting; null when none waits.
  HOST_ONLY Ref<Base::QueueNode<Base::NetData>> TakeReceived();
  /// Gives a handled node back to the receive thread, or drops it when enough are spare.
  HOST_ONLY void RecycleReceived(const Ref<Base::QueueNode<Base::NetData>>& node);
  /// Ends the link over a message that would make the waiting ones longer than `m_maxWaitingLength`.
  [[noreturn]] HOST_ONLY void RefuseWaiting(uint32_t nSocketID, int32_t size);
  /// The one message's delivery: the code of `ProccessMessage`'s loop.
  HOST_ONLY bool DeliverOne();
  /// Whether a sink call with this id comes from the current client; under the sink lock.
  HOST_ONLY bool IsCurrent(uint32_t nSocketID) const;

  Ref<Base::ThreadQueue<Base::NetData>> m_oSendRecycle;
  Ref<Base::ThreadQueue<Base::NetData>> m_oRecieveRecycle;
  Ref<Base::ThreadQueue<Base::NetData>> m_oRecieveQueue;
  Ref<Base::MemPool> m_oRecieveMemPool;
  uint32_t m_nCurSocketID = 0;
  HOST_ONLY std::atomic<Base::SOCKET_ERROR> m_eReason{Base::SOCKET_ERROR::SOCKET_ERROR_NON};
  // The main thread writes the count on every message and the receive thread reads the fields around it on every
  // message: a line of its own spares both threads a miss each time.
  alignas(Base::kCacheLineSize) int32_t recvMessageCount = 0;
  alignas(Base::kCacheLineSize) HOST_ONLY std::atomic<bool> isConnected{false};
  Ref<Base::ISocketClient> m_CurrentSocketClient;
  List<Ref<Base::ISocketClient>> m_SocketList;
  HOST_ONLY std::deque<Any> m_Queue;
  HOST_ONLY std::atomic<ConnectErrorCode> m_ConnErrorCode{ConnectErrorCode::Success};
  ConnectCallback m_ConnectAction;
  ConnectCallback m_LuaConnectCallback;
  MessageFunction m_MessageFunc;
  std::string m_IP = "127.0.0.1";
  int32_t m_Port = 0;

  /// Covers each sink callback's test and write, and the main thread's change of client, so that a retired
  /// client's threads never overlap the current one's on the single-producer queues and the pool.
  /// The receive thread takes it on every message, so it keeps to a line of its own.
  alignas(Base::kCacheLineSize) HOST_ONLY Mutex m_sinkLock;
  /// Body bytes of the messages waiting in `m_oRecieveQueue`: added by the receive thread, taken by the main one.
  HOST_ONLY std::atomic<int64_t> m_waitingLength{0};
  /// The most body bytes that may wait for the message function (`Base::MaxWaitingLength`) when the current client
  /// was made; under the sink lock.
  HOST_ONLY int64_t m_maxWaitingLength = Base::MaxWaitingLength();
  /// The body handed to the message function, reused from message to message.
  alignas(Base::kCacheLineSize) HOST_ONLY Bytes m_body;
};

}  // namespace Orrin::Script

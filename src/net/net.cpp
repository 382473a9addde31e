#include "net/net.h"

#include <algorithm>
#include <cstring>

#include "base/log_debug.h"
#include "core/errors.h"
#include "core/format.h"
#include "core/log.h"
#include "core/script_lock.h"
#include "engine/scene/scene_object.h"
#include "net/message_stops.h"
#include "net/tcp_socket_client.h"

namespace Orrin::Script {

using Base::kNetTag;
using Base::MessageStop;
using Base::NetData;
using Base::QueueNode;
using Base::SOCKET_ERROR;

namespace {

const char* CodeName(Net::ConnectErrorCode code) {
  switch (code) {
    case Net::ConnectErrorCode::Unknow: return "Unknow";
    case Net::ConnectErrorCode::Success: return "Success";
    case Net::ConnectErrorCode::Error: return "Error";
    case Net::ConnectErrorCode::Lost: return "Lost";
  }
  return "Unknow";
}

Ref<QueueNode<NetData>> NewRecordNode() {
  auto node = New<QueueNode<NetData>>();
  node->item = New<NetData>();
  return node;
}

}  // namespace

Net::Net() {
  m_oSendRecycle = New<Base::ThreadQueue<NetData>>();
  m_oSendRecycle->Create();
  m_oRecieveRecycle = New<Base::ThreadQueue<NetData>>();
  m_oRecieveRecycle->Create();
  m_oRecieveQueue = New<Base::ThreadQueue<NetData>>();
  m_oRecieveQueue->Create();
  m_oRecieveMemPool = New<Base::MemPool>();
  m_oRecieveMemPool->Create();
}

Net::~Net() = default;

void Net::OnCreate() {
  HOOK(OnCreate);
  if (Ref<Engine::SceneObject> owner = Owner()) owner->KeepAlive();
}

// ---- the scripts' calls ------------------------------------------------------------------------------------------

void Net::RegistMessageFunction(MessageFunction callback) {
  HOOK(RegistMessageFunction, callback);
  m_MessageFunc = std::move(callback);
}

void Net::Connect(const std::string& ip, int32_t port, int32_t type, ConnectCallback callback) {
  HOOK(Connect, ip, port, type, callback);
  if (isConnected) return;
  m_Port = port;
  m_IP = ip;
  if (!(callback == m_LuaConnectCallback)) {
    m_LuaConnectCallback = std::move(callback);
    m_ConnectAction = ConnectCallback([this](int32_t code, int32_t reason) {
      if (m_LuaConnectCallback) m_LuaConnectCallback(code, reason);
    });
  }
  LogInfo(Format(" udp==0,tcp==1 当前尝试连接的类型 :{0}连接IP:{1}连接的端口：{2}", type, ip, port));
  if (type == static_cast<int32_t>(CONNECT_TYPE::Connect_Type_UDP)) {
    m_Port = 0;
    LogInfo(" 当前不支持 udp功能，暂时屏蔽，待优化完成后开放！");
  }
  if (m_Port == 0) {
    m_ConnErrorCode = ConnectErrorCode::Lost;  // the reason stays that of the previous event
    return;
  }
  RetireClient();
  Ref<Base::TCPSocketClient> client = New<Base::TCPSocketClient>();
  uint32_t id = 0;
  {
    Mutex::Guard guard(m_sinkLock);
    m_maxWaitingLength = Base::MaxWaitingLength();
    m_CurrentSocketClient = client;
    id = ++m_nCurSocketID;
    m_eReason = SOCKET_ERROR::SOCKET_ERROR_NON;
  }
  client->SetSink(Ref<Base::ISocketSink>(this));
  client->SetSocketID(id);
  Base::LogDebug::LogWarning(Format("Connect Socket, socketID:{0}", id), kNetTag);
  ReConnect(m_IP, m_Port);
}

void Net::ReConnect(const std::string& ip, int32_t port) {
  HOOK(ReConnect, ip, port);
  if (!m_CurrentSocketClient) return;
  m_ConnErrorCode = ConnectErrorCode::Unknow;
  try {
    m_CurrentSocketClient->CreateConnection(ip, port);
  } catch (const IoError& error) {
    m_ConnErrorCode = ConnectErrorCode::Error;
    LogError(Format("connecting {0}:{1}, {2}", ip, port, error.what()));
  }
}

void Net::Disconnect() {
  HOOK(Disconnect);
  m_ConnectAction = nullptr;
  m_LuaConnectCallback = nullptr;
  RetireClient();
  m_Queue.clear();
  while (Ref<QueueNode<NetData>> node = TakeReceived()) {
    Base::CountDroppedMessages(MessageStop::Disconnected, this, node->item->GetClassID());
    RecycleReceived(node);
  }
  isConnected = false;
}

void Net::RetireClient() {
  Ref<Base::ISocketClient> retired;
  {
    Mutex::Guard guard(m_sinkLock);
    retired = std::move(m_CurrentSocketClient);
    m_CurrentSocketClient = nullptr;
  }
  if (!retired) return;
  retired->Disconnect();
  m_SocketList.Add(retired);
}

void Net::SendMessage(uint8_t srcEndPoint, uint8_t dstEndPoint, uint16_t keyModule, uint32_t keyAction,
                      const Bytes& messageBuffer) {
  HOOK(SendMessage, srcEndPoint, dstEndPoint, keyModule, keyAction, messageBuffer);
  if (!m_CurrentSocketClient) return;
  Ref<QueueNode<NetData>> node = m_oSendRecycle->Pop();
  if (!node || !node->item) node = NewRecordNode();
  node->item->BuildMessage(srcEndPoint, dstEndPoint, keyModule, keyAction, messageBuffer);
  try {
    m_CurrentSocketClient->Send(node);
  } catch (const Base::SocketException& error) {
    LogError(Format("_ThreadSend error>>:{0} {1} {2} {3}", error.Code(), error.Name(), error.what(), error.FullText()));
  } catch (const Error& error) {
    LogError(Format("_ThreadSend error:{0}", error.what()));
  }
}

bool Net::GetisConnected() {
  HOOK(GetisConnected);
  return isConnected;
}

int32_t Net::GetrecvMessageCount() {
  HOOK(GetrecvMessageCount);
  return recvMessageCount;
}

int64_t Net::GetdroppedMessageCount() {
  HOOK_STATIC(GetdroppedMessageCount);
  return Base::DroppedMessageCount();
}

// ---- once per frame ----------------------------------------------------------------------------------------------

void Net::OnUpdate() {
  HOOK(OnUpdate);
  for (int32_t i = 0; i < m_SocketList.Count(); ++i) {
    Ref<Base::ISocketClient> retired = m_SocketList[i];
    if (retired->CanClose()) {
      m_SocketList.RemoveAt(i);
      retired->Close();
      break;
    }
  }
  if (m_CurrentSocketClient) m_CurrentSocketClient->Update();
  ProccessMessage();
}

void Net::ProccessMessage() {
  HOOK(ProccessMessage);
  try {
    CheckConnectError();
  } catch (const std::exception& error) {
    LogError(Format("connection callback failed: {0}", error.what()));
    return;
  }
  if (!m_CurrentSocketClient || !m_MessageFunc) return;
  int32_t countdown = STATIC_MAX_LOOP;
  recvMessageCount = 0;
  while (DeliverOne() && --countdown > 0) {
  }
}

bool Net::DeliverOne() {
  Ref<QueueNode<NetData>> node = TakeReceived();
  if (!node) return false;
  executePacket(node->item);
  ++recvMessageCount;
  // The message function may have destroyed this component: its queues are gone, and so is the rest of the work.
  if (IsDestroyed()) return false;
  RecycleReceived(node);
  return true;
}

Ref<QueueNode<NetData>> Net::TakeReceived() {
  Ref<QueueNode<NetData>> node = m_oRecieveQueue->Pop();
  if (node) m_waitingLength -= node->item->Data->item->nLen;
  return node;
}

void Net::RecycleReceived(const Ref<QueueNode<NetData>>& node) {
  // A long body goes with its message: a run of long messages would otherwise leave every spare record holding one.
  const Ref<QueueNode<Base::ByteData>>& body = node->item->Data;
  if (body && body->item->data.Size() > static_cast<size_t>(kKeptBodyLength)) node->item->Data = nullptr;
  if (m_oRecieveRecycle->HoldsFewerThan(MAX_CACHE_SIZE)) m_oRecieveRecycle->Push(node);
}

void Net::RefuseWaiting(uint32_t nSocketID, int32_t size) {
  // Those already waiting stay for the scripts; the link's error line says why it ended.
  Base::CountDroppedMessages(MessageStop::Backlogged, this, nSocketID);
  throw FormatError(Format("a message of {0} bytes would make those waiting for the scripts longer than {1} bytes",
                           size, m_maxWaitingLength));
}

void Net::CheckConnectError() {
  HOOK(CheckConnectError);
  if (!m_ConnectAction) return;
  // One exchange takes the event, so that one stored meanwhile waits for the next frame instead of being lost.
  const ConnectErrorCode code = m_ConnErrorCode.exchange(ConnectErrorCode::Unknow);
  if (code == ConnectErrorCode::Unknow) return;
  const SOCKET_ERROR reason = m_eReason;
  isConnected = code == ConnectErrorCode::Success;
  Base::LogDebug::LogWarning(Format("OnConnectError error:{0},error reason:{1},调用回调处理函数", CodeName(code),
                                    Base::SocketErrorName(reason)),
                             kNetTag);
  ConnectCallback action = m_ConnectAction;  // the callback may disconnect, which forgets it
  action(static_cast<int32_t>(code), static_cast<int32_t>(reason));
}

void Net::executePacket(const Ref<NetData>& record) {
  HOOK(executePacket, record);
  if (record->GetClassID() != m_nCurSocketID) {
    Base::CountDroppedMessages(MessageStop::OldConnection, this, record->GetClassID());
    return;
  }
  const uint32_t action = record->m_keyAction;
  const uint32_t sid = action < MAX_ACTION_MODULE_MSG ? record->m_sid : 0;
  const Base::ByteData& body = *record->Data->item;
  try {
    HandleMessage(record->m_srcEndPoint, record->m_dstEndPoint, record->m_keyModule, action, sid, body.data, body.nLen);
  } catch (const Error& error) {
    if (action >= MAX_ACTION_MODULE_MSG) {
      LogError(error.what());
    } else {
      LogWarning(Format("action message failed in the script: {0} Module={1}, ID={2}", error.what(),
                        record->m_keyModule, action));
    }
  }
}

void Net::HandleMessage(uint8_t src, uint8_t dst, uint16_t module, uint32_t action, uint32_t sid, const Bytes& buffer,
                        int32_t nLen) {
  HOOK(HandleMessage, src, dst, module, action, sid, buffer, nLen);
  if (nLen < 0 || static_cast<size_t>(nLen) > buffer.Size()) throw RangeError("message body outside its buffer");
  ScriptLock::Guard scripts;
  // The body buffer is reused: the scripts receive its bytes as a string of their own.
  if (!m_body) m_body = Bytes();
  m_body.Resize(static_cast<size_t>(nLen));
  if (nLen) std::memcpy(m_body.Data(), buffer.Data(), static_cast<size_t>(nLen));
  m_MessageFunc(src, dst, module, action, sid, m_body);
}

// ---- the sink ----------------------------------------------------------------------------------------------------

bool Net::IsCurrent(uint32_t nSocketID) const { return m_CurrentSocketClient && nSocketID == m_nCurSocketID; }

void Net::OnReceive(uint32_t nSocketID, const Bytes& buffer, int32_t nOffset, int32_t size) {
  HOOK(OnReceive, nSocketID, buffer, nOffset, size);
  {
    Mutex::Guard guard(m_sinkLock);
    if (IsCurrent(nSocketID)) {
      // A server may send faster than the scripts take messages, or before they listen: what waits is bounded.
      if (m_waitingLength + size > m_maxWaitingLength) RefuseWaiting(nSocketID, size);
      Ref<QueueNode<NetData>> node = m_oRecieveRecycle->Pop();
      if (!node || !node->item) node = NewRecordNode();
      node->item->ParseData(buffer, size, nOffset, m_oRecieveMemPool);
      node->item->SetClassID(nSocketID);
      m_waitingLength += node->item->Data->item->nLen;
      m_oRecieveQueue->Push(node);
      return;
    }
  }
  Base::CountDroppedMessages(MessageStop::OldConnection, this, nSocketID);
}

void Net::OnConnect(uint32_t nSocketID) {
  HOOK(OnConnect, nSocketID);
  Mutex::Guard guard(m_sinkLock);
  if (!IsCurrent(nSocketID)) return;
  isConnected = true;
  m_ConnErrorCode = ConnectErrorCode::Success;
}

void Net::OnClose(uint32_t nSocketID) {
  HOOK(OnClose, nSocketID);
  Mutex::Guard guard(m_sinkLock);
  if (!IsCurrent(nSocketID)) return;
  m_eReason = SOCKET_ERROR::SOCKET_ERROR_CONNECT_CLOSE;
  m_ConnErrorCode = ConnectErrorCode::Lost;
}

void Net::OnConnectError(uint32_t nSocketID, SOCKET_ERROR eReason) {
  HOOK(OnConnectError, nSocketID, eReason);
  Mutex::Guard guard(m_sinkLock);
  if (!m_CurrentSocketClient) {
    Base::LogDebug::LogError(Format("OnConnectError error:{0},ISocketClient 未初始化, socket id:{1}",
                                    Base::SocketErrorName(eReason), nSocketID),
                             kNetTag);
  } else if (nSocketID != m_nCurSocketID) {
    Base::LogDebug::LogError(Format("OnConnectError error:{0},current socket id:{1}, error occur socket id:{2}",
                                    Base::SocketErrorName(eReason), m_nCurSocketID, nSocketID),
                             kNetTag);
  } else {
    Base::LogDebug::LogError(Format("OnConnectError error:{0}", Base::SocketErrorName(eReason)), kNetTag);
    m_eReason = eReason;
    m_ConnErrorCode = ConnectErrorCode::Error;
  }
}

void Net::OnReconnect(uint32_t nSocketID) {
  HOOK(OnReconnect, nSocketID);
  Mutex::Guard guard(m_sinkLock);
  if (IsCurrent(nSocketID)) m_ConnErrorCode = ConnectErrorCode::Lost;
}

void Net::OnFinishSendData(const Ref<QueueNode<NetData>>& node) {
  HOOK(OnFinishSendData, node);
  Mutex::Guard guard(m_sinkLock);
  if (m_oSendRecycle->HoldsFewerThan(MAX_CACHE_SIZE)) m_oSendRecycle->Push(node);
}

// ---- destruction -------------------------------------------------------------------------------------------------

void Net::OnDestroy() {
  HOOK(OnDestroy);
  m_MessageFunc = nullptr;
  Disconnect();
  // Every client goes now, whatever its threads are doing: Close waits for them.
  for (const Ref<Base::ISocketClient>& client : m_SocketList) client->Close();
  m_SocketList.Clear();
  m_oSendRecycle->Release();
  m_oRecieveRecycle->Release();
  m_oRecieveQueue->Release();
}

}  // namespace Orrin::Script

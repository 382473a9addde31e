#include "net/mem_pool.h"

namespace Orrin::Base {

MemPool::MemPool() {
  for (int32_t bound = MIN_SIZE; bound <= MAX_SIZE; bound *= 2) m_aryPowerBounds.Add(bound);
}

MemPool::~MemPool() = default;

bool MemPool::Create() {
  HOOK(Create);
  m_dicMemPool.clear();
  for (int32_t bound : m_aryPowerBounds) {
    Ref<ThreadQueue<ByteData>> queue = New<ThreadQueue<ByteData>>();
    queue->Create();
    m_dicMemPool.emplace(bound, std::move(queue));
  }
  return true;
}

void MemPool::Release() {
  HOOK(Release);
  for (auto& [bound, queue] : m_dicMemPool) queue->Release();
  m_dicMemPool.clear();
}

int32_t MemPool::GetBoundSize(int32_t nSize) {
  HOOK(GetBoundSize, nSize);
  for (int32_t bound : m_aryPowerBounds) {
    if (bound > nSize) return bound;
  }
  return 0;
}

Ref<QueueNode<ByteData>> MemPool::Aloc(int32_t nSize) {
  HOOK(Aloc, nSize);
  int32_t bound = GetBoundSize(nSize);
  if (bound > 0) {
    auto found = m_dicMemPool.find(bound);
    if (found != m_dicMemPool.end()) {
      if (Ref<QueueNode<ByteData>> node = found->second->Pop()) {
        node->item->nLen = 0;
        return node;
      }
    }
  }
  Ref<QueueNode<ByteData>> node = New<QueueNode<ByteData>>();
  node->item = New<ByteData>();
  node->item->data = Bytes::Zeroed(static_cast<size_t>(bound > 0 ? bound : std::max(nSize, 0)));
  return node;
}

void MemPool::Recycle(Ref<QueueNode<ByteData>>& node) {
  HOOK(Recycle, node);
  if (!node || !node->item || !node->item->data) return;
  auto found = m_dicMemPool.find(static_cast<int32_t>(node->item->data.Size()));
  if (found != m_dicMemPool.end() && found->second->Size() < m_nQueueMaxSize) found->second->Push(node);
}

void MemPool::SetMaxQueueSize(int32_t nSize) {
  HOOK(SetMaxQueueSize, nSize);
  m_nQueueMaxSize = nSize;
}

ThreadDataSwap::ThreadDataSwap() = default;
ThreadDataSwap::~ThreadDataSwap() = default;

bool ThreadDataSwap::Create() {
  HOOK(Create);
  m_oMemPool = New<MemPool>();
  m_oMemPool->Create();
  m_oDataQueue = New<ThreadQueue<ByteData>>();
  m_oDataQueue->Create();
  m_oRecycleQueue = New<ThreadQueue<ByteData>>();
  m_oRecycleQueue->Create();
  return true;
}

void ThreadDataSwap::Release() {
  HOOK(Release);
  if (m_oMemPool) m_oMemPool->Release();
  if (m_oDataQueue) m_oDataQueue->Release();
  if (m_oRecycleQueue) m_oRecycleQueue->Release();
  m_oMemPool = nullptr;
  m_oDataQueue = nullptr;
  m_oRecycleQueue = nullptr;
}

Ref<QueueNode<ByteData>> ThreadDataSwap::Aloc(int32_t nSize) {
  HOOK(Aloc, nSize);
  return m_oMemPool->Aloc(nSize);
}

void ThreadDataSwap::Push(const Ref<QueueNode<ByteData>>& node) {
  HOOK(Push, node);
  m_oDataQueue->Push(node);
}

Ref<QueueNode<ByteData>> ThreadDataSwap::Pop() {
  HOOK(Pop);
  return m_oDataQueue->Pop();
}

void ThreadDataSwap::Recycle(Ref<QueueNode<ByteData>>& node) {
  HOOK(Recycle, node);
  m_oRecycleQueue->Push(node);
}

void ThreadDataSwap::Update() {
  HOOK(Update);
  while (Ref<QueueNode<ByteData>> node = m_oRecycleQueue->Pop()) m_oMemPool->Recycle(node);
}

int32_t ThreadDataSwap::DataCount() {
  HOOK(DataCount);
  return m_oDataQueue->Size();
}

}  // namespace Orrin::Base

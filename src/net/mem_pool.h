#pragma once
// Byte buffers and the pools that recycle them, so that steady traffic on the game-server link allocates nothing.
//
//   MemPool pool;  pool.Create();
//   Ref<QueueNode<ByteData>> node = pool.Aloc(100);   // a 128-byte buffer, nLen 0
//   ...fill node->item->data, set nLen...
//   pool.Recycle(node);                               // back to the 128-byte queue, or dropped when it is full
//
// A pool's bound queues are `ThreadQueue`s: at most one thread allocates from a pool and at most one recycles into
// it at a time.

#include <cstdint>
#include <map>

#include "core/bytes.h"
#include "core/list.h"
#include "core/reflect.h"
#include "net/thread_queue.h"

namespace Orrin::Base {

/// One byte buffer: `data` is the storage, whose length is the capacity, and `nLen` the bytes in use from index 0.
class ByteData : public Object {
  ORRIN_CLASS(ByteData, Object);

 public:
  Bytes data = nullptr;
  int32_t nLen = 0;
};

ORRIN_INSTANCE(ByteDataNode, QueueNode<ByteData>);
ORRIN_INSTANCE(ByteDataQueue, ThreadQueue<ByteData>);

/// A source of pooled byte buffers.
class IMemPool {
  ORRIN_INTERFACE(IMemPool);

 public:
  virtual ~IMemPool() = default;
  virtual bool Create() = 0;
  virtual void Release() = 0;
  /// A node whose buffer holds at least `nSize` bytes, `nLen` 0.
  virtual Ref<QueueNode<ByteData>> Aloc(int32_t nSize) = 0;
  /// Takes the node back; the caller must not use it afterwards.
  virtual void Recycle(IN_OUT Ref<QueueNode<ByteData>>& node) = 0;
  virtual void SetMaxQueueSize(int32_t nSize) = 0;
};

/// Buffers in power-of-two bounds from 8 to 1024 bytes, each bound keeping at most `m_nQueueMaxSize` spares.
/// A request gets the smallest bound strictly greater than it; one of 1024 bytes or more gets a buffer of exactly
/// its size, which is never pooled.
class MemPool : public Object, public IMemPool {
  ORRIN_CLASS(MemPool, Object);

 public:
  static constexpr int32_t MIN_SIZE = 8;
  static constexpr int32_t MAX_SIZE = 1024;
  static constexpr int32_t kDefaultQueueMaxSize = 30;

  MemPool();
  ~MemPool() override;

  /// Makes one queue per bound.
  bool Create() override;
  /// Drops every queue; the pool is unusable until the next `Create`.
  void Release() override;
  Ref<QueueNode<ByteData>> Aloc(int32_t nSize) override;
  /// Queues the node under its buffer's length when that is a bound with room; drops it otherwise.
  void Recycle(IN_OUT Ref<QueueNode<ByteData>>& node) override;
  /// The smallest bound strictly greater than `nSize`; 0 from 1024 on.
  int32_t GetBoundSize(int32_t nSize);
  void SetMaxQueueSize(int32_t nSize) override;

  List<int32_t> m_aryPowerBounds;

 private:
  HOST_ONLY std::map<int32_t, Ref<ThreadQueue<ByteData>>> m_dicMemPool;
  int32_t m_nQueueMaxSize = kDefaultQueueMaxSize;
};

/// Hands filled buffers from a producer thread to a consumer thread, and the used ones back. The producer calls
/// `Aloc`, `Push` and `Update`; the consumer `Pop` and `Recycle`; so the pool is touched by the producer alone.
class ThreadDataSwap : public Object {
  ORRIN_CLASS(ThreadDataSwap, Object);

 public:
  ThreadDataSwap();
  ~ThreadDataSwap() override;

  bool Create();
  void Release();
  Ref<QueueNode<ByteData>> Aloc(int32_t nSize);
  void Push(const Ref<QueueNode<ByteData>>& node);
  Ref<QueueNode<ByteData>> Pop();
  /// The consumer hands a used node back.
  void Recycle(IN_OUT Ref<QueueNode<ByteData>>& node);
  /// The producer returns every handed-back node to the pool.
  void Update();
  int32_t DataCount();

 private:
  Ref<MemPool> m_oMemPool;
  Ref<ThreadQueue<ByteData>> m_oDataQueue;
  Ref<ThreadQueue<ByteData>> m_oRecycleQueue;
};

}  // namespace Orrin::Base

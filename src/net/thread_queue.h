#pragma once
// Queues that move messages and buffers between the main thread and the connection threads without a lock on the
// hot path.
//
//   ThreadQueue<NetData> queue;        // one producer thread, one consumer thread
//   queue.Create();
//   producer: queue.Push(node);        // the node's item is queued; the node becomes the queue's new sentinel
//   consumer: Ref<QueueNode<NetData>> got = queue.Pop();   // another node, carrying the oldest item
//
// Nodes rotate through a queue: the node that `Pop` returns is, in general, not the one that was pushed with that
// item, and whoever holds a node after `Pop` owns it. An item of an Object class travels as a `Ref` (`QueueItem`).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <type_traits>
#include <utility>

#include "core/any.h"
#include "core/bytes.h"
#include "core/errors.h"
#include "core/reflect.h"

namespace Orrin::Base {

/// The width of a cache line. The two ends of a queue sit on lines of their own: a store by one thread to a line
/// that the other thread reads costs that thread a miss on every message.
inline constexpr size_t kCacheLineSize = 64;

/// What a queue holds for a T: a reference for an Object class, the value itself otherwise.
template <class T>
using QueueItem = std::conditional_t<std::is_base_of_v<Object, T>, Ref<T>, T>;

/// One node of a `ThreadQueue`.
template <class T>
class NO_HOOKS QueueNode : public Object {
  ORRIN_CLASS(QueueNode, Object);

 public:
  QueueNode() = default;
  /// Frees the chain behind it one node at a time, so that a long queue never recurses.
  ~QueueNode() override;

  /// The carried value; empty after construction.
  QueueItem<T> item{};
  /// The following node, owning one reference; written by the producer, published with a release store.
  HOST_ONLY std::atomic<QueueNode*> next{nullptr};

  /// The following node, as scripts read it.
  PROPERTY SCRIPT_NAME(next) Ref<QueueNode> GetNext() const {
    return Ref<QueueNode>(next.load(std::memory_order_acquire));
  }
};

/// A first-in first-out queue for exactly one producer thread and one consumer thread, with one sentinel node.
/// The queue is empty exactly when the head has no `next`; the queued items sit in the head and every node after
/// it but the tail.
template <class T>
class NO_HOOKS ThreadQueue : public Object {
  ORRIN_CLASS(ThreadQueue, Object);

 public:
  using Node = QueueNode<T>;

  ThreadQueue() = default;
  ~ThreadQueue() override = default;

  /// Makes the sentinel; must run once before any other operation.
  bool Create() {
    m_oHeadNode = New<Node>();
    m_oTailNode = m_oHeadNode.Get();
    return true;
  }

  /// Producer: queues the item of `n`, which must be in no queue; `n` becomes the new sentinel.
  void Push(const Ref<Node>& n) {
    if (!m_oTailNode) throw StateError("ThreadQueue.Push before Create");
    Node& tail = *m_oTailNode;
    tail.item = n->item;
    n->next.store(nullptr, std::memory_order_relaxed);
    Ref<Node> linked = n;
    m_oTailNode = linked.Get();
    tail.next.store(linked.Detach(), std::memory_order_release);  // publishes the item
    m_nPushCount.store(m_nPushCount.load(std::memory_order_relaxed) + 1, std::memory_order_release);
  }

  /// Consumer: the oldest item in the returned node, or null when the queue is empty.
  Ref<Node> Pop() {
    Node* following = m_oHeadNode->next.load(std::memory_order_acquire);
    if (!following) return nullptr;
    m_nPopCount.store(m_nPopCount.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    Ref<Node> old = std::exchange(m_oHeadNode, Ref<Node>::Adopt(following));
    old->next.store(nullptr, std::memory_order_relaxed);
    return old;
  }

  bool IsEmpty() const { return m_oHeadNode->next.load(std::memory_order_acquire) == nullptr; }
  /// Pushes less pops. Read by the other side it is an estimate: operations may be in flight.
  int32_t Size() const {
    return static_cast<int32_t>(static_cast<uint32_t>(m_nPushCount.load(std::memory_order_acquire)) -
                                static_cast<uint32_t>(m_nPopCount.load(std::memory_order_acquire)));
  }

  /// Producer: whether fewer than `count` items wait, as `Size` would say. The consumer's count is read only when an
  /// earlier reading of it leaves the answer in doubt: pops only add up, so an earlier reading overstates the size,
  /// and a cap that is far from full costs the producer no look at the consumer's line.
  HOST_ONLY bool HoldsFewerThan(int32_t count) {
    const uint32_t pushes = static_cast<uint32_t>(m_nPushCount.load(std::memory_order_relaxed));
    if (static_cast<int32_t>(pushes - m_nSeenPopCount) < count) return true;
    m_nSeenPopCount = static_cast<uint32_t>(m_nPopCount.load(std::memory_order_acquire));
    return static_cast<int32_t>(pushes - m_nSeenPopCount) < count;
  }

  /// Pops until empty; the queue stays usable.
  void Release() {
    while (Pop()) {
    }
  }

  // The state below is the queue's own; it is public, and hidden from scripts, only because the reflection of a
  // class template's instances reads the types of its fields from outside the class.

  alignas(kCacheLineSize) HOST_ONLY Ref<Node> m_oHeadNode;  // touched by the consumer only
  // Touched by the producer only. The chain from the head owns every node, the tail too, so the tail takes no
  // reference of its own: taking one and dropping the last would touch a node that the consumer may be reading.
  alignas(kCacheLineSize) HOST_ONLY Node* m_oTailNode = nullptr;
  HOST_ONLY std::atomic<int32_t> m_nPushCount{0};
  HOST_ONLY uint32_t m_nSeenPopCount = 0;  // the producer's last reading of the pop count
  alignas(kCacheLineSize) HOST_ONLY std::atomic<int32_t> m_nPopCount{0};
};

/// A `ThreadQueue` of plain values, which recycles its nodes through a second queue going the other way: the
/// producer of items is the consumer of spare nodes and conversely, so both queues keep one producer and one
/// consumer.
template <class T>
class NO_HOOKS ThreadQueueEx : public Object {
  ORRIN_CLASS(ThreadQueueEx, Object);

 public:
  using Item = QueueItem<T>;

  bool Create() {
    m_queueNormal = New<ThreadQueue<T>>();
    m_queueRecyle = New<ThreadQueue<T>>();
    return m_queueNormal->Create() && m_queueRecyle->Create();
  }

  /// Producer.
  void Push(Item n) {
    Ref<QueueNode<T>> node = m_queueRecyle->Pop();
    if (!node) node = New<QueueNode<T>>();
    node->item = std::move(n);
    m_queueNormal->Push(node);
  }

  /// Consumer: the oldest item, or the empty value when there is none.
  Item Pop() {
    Ref<QueueNode<T>> node = m_queueNormal->Pop();
    if (!node) return m_defT;
    Item taken = std::exchange(node->item, m_defT);
    m_queueRecyle->Push(node);
    return taken;
  }

  bool IsEmpty() const { return m_queueNormal->IsEmpty(); }
  int32_t Size() const { return m_queueNormal->Size(); }

  void Release() {
    m_queueNormal->Release();
    m_queueRecyle->Release();
  }

  // Public, and hidden from scripts, for the reflection of instances (see ThreadQueue).
  HOST_ONLY Ref<ThreadQueue<T>> m_queueNormal;
  HOST_ONLY Ref<ThreadQueue<T>> m_queueRecyle;
  HOST_ONLY Item m_defT{};
};

/// The exchange helper of the networking code.
class Utility : public Object {
  ORRIN_CLASS(Utility, Object);

 public:
  Utility() = default;

  template <class V>
  static void Swap(V& t1, V& t2) {
    HOOK_STATIC(Swap, t1, t2);
    std::swap(t1, t2);
  }
};

/// A double-buffered queue for any number of producers and one consumer: producers fill one side under the lock,
/// and the consumer switches sides, then reads its side without a lock. It keeps the weight of what waits on both
/// sides, whoever pushes, pops or clears, so that a producer can bound it.
template <class T>
class NO_HOOKS SwitchQueue : public Object {
  ORRIN_CLASS(SwitchQueue, Object);

 public:
  using Item = QueueItem<T>;
  static constexpr int32_t kDefaultCapacity = 16;

  SwitchQueue() : SwitchQueue(kDefaultCapacity) {}
  /// The capacity is a hint; the sides grow as needed.
  explicit SwitchQueue(int32_t capcity) { (void)capcity; }

  /// Any producer thread.
  void Push(Item obj) {
    const int64_t weight = WeightOf(obj);
    std::lock_guard guard(lock_);
    mProduceQueue.push_back(std::move(obj));
    weight_.fetch_add(weight, std::memory_order_relaxed);
  }

  /// The consumer: makes what was pushed so far readable. Leftovers of the consume side go to the produce side,
  /// in front of what is pushed afterwards.
  void Switch() {
    std::lock_guard guard(lock_);
    Utility::Swap(mConsumeQueue, mProduceQueue);
  }

  /// The consumer: true when its side holds nothing.
  bool Empty() const { return mConsumeQueue.empty(); }

  /// The consumer: the oldest element of its side. Throws `StateError` on an empty side.
  Item Pop() {
    if (mConsumeQueue.empty()) throw StateError("SwitchQueue.Pop on an empty queue");
    Item front = std::move(mConsumeQueue.front());
    mConsumeQueue.pop_front();
    weight_.fetch_sub(WeightOf(front), std::memory_order_relaxed);
    return front;
  }

  void Clear() {
    std::lock_guard guard(lock_);
    mConsumeQueue.clear();
    mProduceQueue.clear();
    weight_.store(0, std::memory_order_relaxed);
  }

  /// What waits on both sides: `Weigh` of each item.
  HOST_ONLY int64_t Weight() const { return weight_.load(std::memory_order_relaxed); }
  /// What an item weighs while it waits, `bytes` being a byte buffer's length (0 for other items): its bytes, and
  /// the bookkeeping of its slot, its object and the heap's headers.
  HOST_ONLY static constexpr int64_t Weigh(size_t bytes) { return static_cast<int64_t>(bytes) + kItemBookkeeping; }

  // Public, and hidden from scripts, for the reflection of instances (see ThreadQueue).
  HOST_ONLY std::deque<Item> mConsumeQueue;
  HOST_ONLY std::deque<Item> mProduceQueue;
  HOST_ONLY std::mutex lock_;  // held only for a push or a swap, never across a wait
  HOST_ONLY std::atomic<int64_t> weight_{0};
  HOST_ONLY static constexpr int64_t kItemBookkeeping = 128;
  HOST_ONLY static int64_t WeightOf(const Item& item) {
    if constexpr (std::is_same_v<Item, Bytes>) return Weigh(item ? item.Size() : 0);
    return Weigh(0);
  }
};

// The instances that scripts reach; the queues of records and buffers are declared beside their items.
ORRIN_INSTANCE(BytesSwitchQueue, SwitchQueue<Bytes>);
ORRIN_INSTANCE(ValueQueueEx, ThreadQueueEx<Any>);

template <class T>
QueueNode<T>::~QueueNode() {
  QueueNode* following = next.exchange(nullptr, std::memory_order_acquire);
  while (following) {
    // A node that only this chain holds is unlinked before it goes, so its own destructor has nothing to walk.
    if (following->ReferenceCount() != 1) {
      Ref<QueueNode>::Adopt(following);
      return;
    }
    QueueNode* after = following->next.exchange(nullptr, std::memory_order_acquire);
    Ref<QueueNode>::Adopt(following);
    following = after;
  }
}

}  // namespace Orrin::Base

/*
 * Checks the queues and the buffer pool that carry data between threads: order, reads from an
 * empty queue, caps and reuse. Items travel in nodes, and a popped node can go back to its
 * producer through a second queue. The single-threaded tests trace exact behaviour step by step,
 * and the threaded ones check order while both sides run at once.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "net/mem_pool.h"
#include "net/thread_queue.h"

namespace Orrin::Base {
namespace {

class Item : public Object {
 public:
  explicit Item(int value) : value(value) {}
  int value;
};

Ref<QueueNode<Item>> NodeWith(int value) {
  Ref<QueueNode<Item>> node = New<QueueNode<Item>>();
  node->item = New<Item>(value);
  return node;
}

TEST(ThreadQueue, NodesRotateAndItemsKeepTheirOrder) {
  ThreadQueue<Item> queue;
  ASSERT_TRUE(queue.Create());
  EXPECT_TRUE(queue.IsEmpty());
  EXPECT_EQ(queue.Size(), 0);
  EXPECT_FALSE(queue.Pop());

  Ref<QueueNode<Item>> a = NodeWith(1);
  queue.Push(a);
  queue.Push(NodeWith(2));
  EXPECT_EQ(queue.Size(), 2);
  // `Create` leaves a sentinel S, so the chain is S, a, b. Popping puts the 1 from a into S,
  // returns S and makes a the new sentinel. A pushed node therefore stays in the queue's use even
  // after its item has been taken.
  Ref<QueueNode<Item>> first = queue.Pop();
  ASSERT_TRUE(first);
  EXPECT_NE(first, a);  // the old sentinel comes back, carrying the oldest item
  EXPECT_EQ(first->item->value, 1);
  EXPECT_EQ(queue.Pop()->item->value, 2);
  EXPECT_FALSE(queue.Pop());
  EXPECT_EQ(queue.Size(), 0);
  EXPECT_TRUE(queue.IsEmpty());
}

TEST(ThreadQueue, TheProducersCapTestSeesThePopsSinceItLastLooked) {
  // The producer reads the consumer's count only when its last reading says the cap is reached; once it is read
  // again, the pops made meanwhile make room.
  constexpr int32_t kCap = 3;
  ThreadQueue<int> queue;
  queue.Create();
  for (int i = 0; i < kCap; ++i) {
    EXPECT_TRUE(queue.HoldsFewerThan(kCap));
    queue.Push(New<QueueNode<int>>());
  }
  // Pushes minus pops, step by step: 3 - 0 is at the cap, 3 - 1 leaves room after one pop, and 4 -
  // 1 is at the cap again after the next push.
  EXPECT_FALSE(queue.HoldsFewerThan(kCap));
  ASSERT_TRUE(queue.Pop());
  EXPECT_TRUE(queue.HoldsFewerThan(kCap));
  queue.Push(New<QueueNode<int>>());
  EXPECT_FALSE(queue.HoldsFewerThan(kCap));
  while (queue.Pop()) {
  }
  EXPECT_TRUE(queue.HoldsFewerThan(1));
}

TEST(ThreadQueue, LongChainsAreFreedWithoutRecursion) {
  // A queue nobody drains: destroying it must not recurse once per node.
  auto queue = New<ThreadQueue<int>>();
  queue->Create();
  for (int i = 0; i < 1'000'000; ++i) {
    auto node = New<QueueNode<int>>();
    node->item = i;
    queue->Push(node);
  }
  EXPECT_EQ(queue->Size(), 1'000'000);
  // The last reference goes here. If each node released the next from its own destructor, a
  // million nested calls would exhaust the stack.
  queue = nullptr;
}

TEST(ThreadQueueThreaded, OneProducerOneConsumerSeeEveryItemInOrder) {
  constexpr int kCount = 200'000;
  ThreadQueue<Item> queue;
  queue.Create();
  // The roles swap here: the consumer pushes and the producer pops, so both queues keep one
  // pushing and one popping thread.
  ThreadQueue<Item> recycle;  // nodes back from consumer to producer, as the connection does
  recycle.Create();
  std::thread producer([&] {
    for (int i = 0; i < kCount; ++i) {
      Ref<QueueNode<Item>> node = recycle.Pop();
      if (!node) node = New<QueueNode<Item>>();
      node->item = New<Item>(i);
      queue.Push(node);
    }
  });
  int expected = 0;
  while (expected < kCount) {
    if (Ref<QueueNode<Item>> node = queue.Pop()) {
      ASSERT_EQ(node->item->value, expected);
      ++expected;
      recycle.Push(node);
    } else {
      std::this_thread::yield();
    }
  }
  producer.join();
  EXPECT_TRUE(queue.IsEmpty());
}

TEST(ThreadQueueEx, PopsValuesAndTheEmptyValue) {
  ThreadQueueEx<int> queue;
  ASSERT_TRUE(queue.Create());
  // An empty queue yields 0, or a null `Ref` for objects. A pushed 0 looks the same, so `IsEmpty`
  // has to tell them apart.
  EXPECT_EQ(queue.Pop(), 0);
  queue.Push(7);
  queue.Push(8);
  EXPECT_EQ(queue.Size(), 2);
  EXPECT_EQ(queue.Pop(), 7);
  EXPECT_EQ(queue.Pop(), 8);
  EXPECT_EQ(queue.Pop(), 0);
  EXPECT_TRUE(queue.IsEmpty());

  ThreadQueueEx<Item> objects;
  objects.Create();
  EXPECT_FALSE(objects.Pop());
}

TEST(SwitchQueue, LeftoversComeBackAfterTheNextSwitch) {
  // Pushes go to one list, pops come from the other, and `Switch` exchanges them. The unread 2
  // thus lands on the push side, 4 lines up behind it, and the third switch yields 2, then 4.
  SwitchQueue<int> queue;
  queue.Push(1);
  queue.Push(2);
  queue.Switch();
  EXPECT_EQ(queue.Pop(), 1);
  queue.Push(3);
  queue.Switch();
  EXPECT_EQ(queue.Pop(), 3);
  // True although 2 is still held: `Empty` looks just at the list being popped.
  EXPECT_TRUE(queue.Empty());
  queue.Push(4);
  queue.Switch();
  EXPECT_EQ(queue.Pop(), 2);
  EXPECT_EQ(queue.Pop(), 4);
  EXPECT_TRUE(queue.Empty());
  EXPECT_THROW(queue.Pop(), StateError);
  queue.Push(5);
  queue.Clear();
  queue.Switch();
  EXPECT_TRUE(queue.Empty());
}

size_t Capacity(const Ref<QueueNode<ByteData>>& node) { return node->item->data.Size(); }

TEST(MemPool, BoundsAreStrictlyGreaterThanTheRequest) {
  MemPool pool;
  pool.Create();
  struct Case {
    int32_t request;
    size_t capacity;
  };
  // Below 1024 a request gets the next bound strictly above it, so 8 takes 16 and 128 takes 256,
  // while a negative size takes the smallest, 8. At 1024 and 17408 the buffer has exactly the size
  // asked for.
  for (Case c : {Case{-5, 8}, Case{0, 8}, Case{8, 16}, Case{100, 128}, Case{128, 256}, Case{1023, 1024},
                 Case{1024, 1024}, Case{17408, 17408}}) {
    Ref<QueueNode<ByteData>> node = pool.Aloc(c.request);
    EXPECT_EQ(Capacity(node), c.capacity) << c.request;
    EXPECT_EQ(node->item->nLen, 0);
  }
}

TEST(MemPool, RecyclesIntoBoundsUpToTheCap) {
  MemPool pool;
  pool.Create();
  Ref<QueueNode<ByteData>> node = pool.Aloc(1000);
  node->item->nLen = 99;
  ByteData* buffer = node->item.Get();
  pool.Recycle(node);
  Ref<QueueNode<ByteData>> again = pool.Aloc(1000);
  EXPECT_EQ(again->item.Get(), buffer);
  EXPECT_EQ(again->item->nLen, 0);

  Ref<QueueNode<ByteData>> large = pool.Aloc(17408);
  ByteData* largeBuffer = large->item.Get();
  pool.Recycle(large);
  EXPECT_NE(pool.Aloc(17408)->item.Get(), largeBuffer);

  // 31 buffers of one bound: the last is dropped, 30 come back.
  std::vector<Ref<QueueNode<ByteData>>> nodes;
  for (int i = 0; i < 31; ++i) nodes.push_back(pool.Aloc(20));
  std::vector<ByteData*> buffers;
  for (auto& n : nodes) buffers.push_back(n->item.Get());
  for (auto& n : nodes) pool.Recycle(n);
  // Buffers return in the order they were recycled. The loop also empties this bound, so the calls
  // after it can't be served from earlier leftovers.
  for (int i = 0; i < 30; ++i) EXPECT_EQ(pool.Aloc(20)->item.Get(), buffers[static_cast<size_t>(i)]);
  EXPECT_NE(pool.Aloc(20)->item.Get(), buffers[30]);

  pool.SetMaxQueueSize(0);
  Ref<QueueNode<ByteData>> dropped = pool.Aloc(20);
  ByteData* droppedBuffer = dropped->item.Get();
  pool.Recycle(dropped);
  EXPECT_NE(pool.Aloc(20)->item.Get(), droppedBuffer);
}

TEST(ThreadDataSwapThreaded, BuffersGoOverAndComeBack) {
  ThreadDataSwap swap;
  ASSERT_TRUE(swap.Create());
  constexpr int kCount = 20'000;
  std::atomic<bool> done{false};
  std::thread consumer([&] {
    int expected = 0;
    while (expected < kCount) {
      if (Ref<QueueNode<ByteData>> node = swap.Pop()) {
        // The byte holds i modulo 256, so item 256 reads 0 again; a lost or swapped neighbour
        // still shows.
        EXPECT_EQ(node->item->data[0], static_cast<uint8_t>(expected));
        ++expected;
        swap.Recycle(node);
      } else {
        std::this_thread::yield();
      }
    }
    done = true;
  });
  for (int i = 0; i < kCount; ++i) {
    // `Update`, `Aloc` and `Push` stay on this thread, `Pop` and `Recycle` on the consumer's;
    // `Release` comes after the join, when nobody else uses the swap.
    swap.Update();
    Ref<QueueNode<ByteData>> node = swap.Aloc(100);
    node->item->data[0] = static_cast<uint8_t>(i);
    node->item->nLen = 1;
    swap.Push(node);
  }
  consumer.join();
  EXPECT_TRUE(done);
  EXPECT_EQ(swap.DataCount(), 0);
  swap.Release();
}

}  // namespace
}  // namespace Orrin::Base

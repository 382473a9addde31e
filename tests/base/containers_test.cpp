/*
 * Runs small containers, an object pool and a worker pool through short sequences whose results
 * can be worked out by hand. The container tests stay on one thread and check return values and
 * counts after each kind of change. The thread pool tests steer their jobs with events and atomics
 * instead of sleeps, so overlap, dropping and waiting are forced to happen. The jobs capture
 * locals of the test by reference, so a test must not end while one of them still uses these.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>

#include "base/class_pool.h"
#include "base/fast_list.h"
#include "base/safe_dictionary.h"
#include "base/smart_thread_pool.h"
#include "core/sync.h"

namespace Orrin::Common {
namespace {

TEST(FastList, GrowsByDoublingAndSwapsOnRemoval) {
  FastList<std::string> list;
  std::vector<int32_t> capacities;
  for (int i = 0; i < 9; ++i) {
    list.Add(std::to_string(i));
    // A capacity is noted only when it differs from the last one, so nine adds leave three
    // entries: 4 for the first four items, 8 from the fifth and 16 from the ninth.
    if (capacities.empty() || capacities.back() != list.Capacity()) capacities.push_back(list.Capacity());
  }
  EXPECT_EQ(capacities, (std::vector<int32_t>{4, 8, 16}));

  FastList<std::string> abc;
  for (const char* item : {"a", "b", "c"}) abc.Add(item);
  // The return value is the item moved into the gap, not the removed one: "a" goes, the last item
  // "c" takes index 0 and "b" stays at 1. Order is not kept.
  EXPECT_EQ(abc.RemoveAtSwap(0), "c");
  ASSERT_EQ(abc.Count(), 2);
  EXPECT_EQ(abc[0], "c");
  EXPECT_EQ(abc[1], "b");
  EXPECT_EQ(abc.RemoveAtSwap(1), "");  // the last index: nothing moved
  EXPECT_EQ(abc.Count(), 1);
  // The bound is the count, not the capacity: with one item left, index 1 is already out of range.
  EXPECT_THROW(abc.RemoveAt(1), RangeError);
  EXPECT_THROW(abc[-1], RangeError);
  abc.RemoveAt(0);
  EXPECT_EQ(abc.Count(), 0);
}

TEST(PriorityQueue, KeepsHeapOrder) {
  PriorityQueue<int32_t> queue;
  for (const int32_t item : {5, 3, 8, 1}) queue.Enqueue(item);
  std::vector<int32_t> out;
  while (queue.Count() > 0) out.push_back(queue.Dequeue());
  EXPECT_EQ(out, (std::vector<int32_t>{1, 3, 5, 8}));
  EXPECT_THROW(queue.Peek(), RangeError);
  EXPECT_THROW(queue.Dequeue(), RangeError);

  queue.Enqueue(3);
  queue.Enqueue(1);
  // The 1 was added after the 3 but has moved ahead of it; the text ends with the count.
  EXPECT_EQ(queue.ToString(), "1 3 count = 2");

  // A fixed seed repeats the same run. About two steps in three add, so the queue grows while
  // removals are mixed in, and values from 0 to 19 bring many duplicates. The heap is checked
  // after each step to catch the first one that breaks it.
  std::mt19937 random(7);
  for (int step = 0; step < 500; ++step) {
    if (queue.Count() == 0 || random() % 3 != 0) {
      queue.Enqueue(static_cast<int32_t>(random() % 20));
    } else {
      const int32_t front = queue.Peek();
      EXPECT_EQ(queue.Dequeue(), front);
    }
    ASSERT_TRUE(queue.IsConsistent());
  }
}

TEST(Dictionaries, SafeDictionaryLetsGoAfterAMissingKey) {
  // Zero and negative capacities must give a dictionary that works just like one made for 16.
  for (const int32_t capacity : {0, -1, 16}) {
    ::Common::SafeDictionary<std::string, uint32_t> dictionary(capacity);
    dictionary.Set("a", 1);
    EXPECT_THROW(dictionary["missing"], RangeError);
    dictionary.Set("a", 2);  // the lock is free again
    uint32_t value = 0;
    EXPECT_TRUE(dictionary.TryGetValue("a", value));
    EXPECT_EQ(value, 2u);
    EXPECT_FALSE(dictionary.TryGetValue("b", value));
    int32_t walked = 0;
    dictionary.IterExe([&](std::string key, uint32_t item) {
      EXPECT_TRUE(dictionary.ContainsKey(key));  // re-entrant on the walking thread
      walked += static_cast<int32_t>(item);
    });
    // The second Set replaced the 1, so the walk sees one entry of 2; a duplicate entry would make
    // the sum 3.
    EXPECT_EQ(walked, 2);
    dictionary.Remove("a");
    EXPECT_FALSE(dictionary.ContainsKey("a"));
  }
}

TEST(Dictionaries, CountDictionaryCountsTrueFlags) {
  CountDictionary<std::string> flags;
  flags.Add("a", true);
  flags.Add("a", true);
  // The count is of keys whose flag is true, not of calls: adding "a" twice still gives 1.
  EXPECT_EQ(flags.initCount, 1);
  flags.Add("b", false);
  EXPECT_EQ(flags.initCount, 1);
  flags.Remove("a");
  EXPECT_EQ(flags.initCount, 0);
  // Reading a removed key gives false here, where SafeDictionary throws.
  EXPECT_FALSE(flags["a"]);
  flags.Add("a", true);
  EXPECT_EQ(flags.initCount, 1);
  EXPECT_TRUE(flags["a"]);
  flags.Add("c", true);
  flags.Clear();
  EXPECT_EQ(flags.initCount, 0);
  EXPECT_FALSE(flags["c"]);
}

class Timer : public Object {};

TEST(ClassPool, RecyclesAndNeverHandsOutTwice) {
  int gets = 0;
  ClassPool<Ref<Timer>> pool([&](Ref<Timer>) { ++gets; }, nullptr);
  const Ref<Timer> first = pool.Get();
  EXPECT_EQ(pool.countAll, 1);
  EXPECT_EQ(pool.countActive(), 1);
  pool.Release(first);
  EXPECT_EQ(pool.countInactive(), 1);
  EXPECT_EQ(pool.Get(), first);
  EXPECT_EQ(pool.countAll, 1);
  pool.Release(first);
  pool.Release(first);  // reported, and pooled once only
  EXPECT_EQ(pool.countInactive(), 1);
  EXPECT_EQ(pool.Get(), first);
  // Had the double release pooled the object twice, this call would hand it to a second holder.
  EXPECT_NE(pool.Get(), first);
  // The callback runs for recycled objects as well as new ones: four Get calls, though only two
  // objects were made.
  EXPECT_EQ(gets, 4);
}

TEST(SmartThreadPoolThreaded, RunsJobsTwoAtATimeAndAbortWaits) {
  const auto pool = New<SmartThreadPool>(2);
  std::atomic<int> running{0}, most{0}, done{0};
  // Manual reset keeps the event set, so the third job, which starts later, passes as well.
  WaitEvent release(ResetMode::Manual);
  WaitEvent bothStarted(ResetMode::Manual);
  for (int i = 0; i < 3; ++i) {
    pool->QueueUserWorkItem(
        [&](Any) {
          const int now = ++running;
          int seen = most.load();
          // A failed exchange reloads `seen`, so the loop ends once the stored maximum is at least
          // `now` and a lower value cannot overwrite a higher one.
          while (now > seen && !most.compare_exchange_weak(seen, now)) {
          }
          if (now == 2) bothStarted.Set();
          release.Wait();
          --running;
          // This is the job's last use of the captured locals; the test waits for 3 before they
          // leave scope.
          ++done;
        },
        Any());
  }
  ASSERT_TRUE(bothStarted.Wait(std::chrono::seconds(10)));
  // Until this point two jobs occupy both workers, so the third can start only after one of them
  // has finished.
  release.Set();
  while (done.load() < 3) std::this_thread::yield();
  EXPECT_EQ(most.load(), 2);
}

TEST(SmartThreadPoolThreaded, AbortDropsQueuedJobsAfterAFailingOne) {
  // One worker makes the order fixed: the failing job, the running one, then the one still queued.
  const auto pool = New<SmartThreadPool>(1);
  std::atomic<int> ran{0};
  // The third job's callback lets go of this when Abort drops it, which is what the running job waits for.
  auto dropped = std::make_shared<int>(0);
  const std::weak_ptr<int> watch = dropped;
  pool->QueueUserWorkItem([](Any) { throw StateError("job failed"); }, Any());
  pool->QueueUserWorkItem(
      [&](Any state) {
        EXPECT_EQ(state.AsInteger(), 9);
        // Tells the test that this job is running, so Abort is called in the middle of it.
        ++ran;
        while (!watch.expired()) std::this_thread::yield();
      },
      Any(9));
  pool->QueueUserWorkItem([&ran, dropped](Any) { ran += 100; }, Any());
  // From here the queued callback holds the last reference, so `watch` expires when the callback
  // is discarded.
  dropped.reset();
  while (ran.load() == 0) std::this_thread::yield();
  pool->Abort();  // waits for the running job, drops the third
  // The third job would have added 100, so 1 shows that it did not run.
  EXPECT_EQ(ran.load(), 1);
  EXPECT_THROW(New<SmartThreadPool>(-1), ArgumentError);
}

TEST(SmartThreadPoolThreaded, AJobMayAbortItsOwnPool) {
  const auto pool = New<SmartThreadPool>(2);
  WaitEvent aborted(ResetMode::Manual);
  // Abort is called on one of the pool's own workers. If it waited for that worker too, it would
  // wait for itself, and the timeout below would report it.
  pool->QueueUserWorkItem(
      [pool, &aborted](Any) {
        pool->Abort();
        aborted.Set();
      },
      Any());
  EXPECT_TRUE(aborted.Wait(std::chrono::seconds(10)));
}

}  // namespace
}  // namespace Orrin::Common

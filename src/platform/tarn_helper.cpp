#include "platform/tarn_helper.h"

#include <mutex>

#include "core/log.h"
#include "core/sync.h"
#include "engine/scene/scene_object.h"

namespace Orrin::Platform {
namespace {

// Shared by the SDK's threads and the main thread. The flag lets a frame with nothing queued skip the lock.
struct Queue {
  Mutex lock;
  std::vector<Callback<void()>> tasks_;
  Ref<TarnHelper> live;
};
Queue& TheQueue() {
  static Queue* queue = new Queue;  // lives as long as the process, as SDK threads may outlive main's statics
  return *queue;
}
std::atomic<bool> hasTasks_{false};

}  // namespace

Ref<TarnHelper> TarnHelper::GetLive() {
  Queue& queue = TheQueue();
  Mutex::Guard hold(queue.lock);
  return queue.live ? queue.live : nullptr;
}

void TarnHelper::CreateObject() {
  if (GetLive()) return;
  auto owner = New<Engine::SceneObject>("TarnHelper");
  Ref<TarnHelper> helper = owner->AddComponent<TarnHelper>();
  Queue& queue = TheQueue();
  Mutex::Guard hold(queue.lock);
  queue.live = helper;
}

void TarnHelper::RunOnGameThread(Callback<void()> task) {
  if (!task) return;
  Queue& queue = TheQueue();
  Mutex::Guard hold(queue.lock);
  if (!queue.live) return;
  queue.tasks_.push_back(std::move(task));
  hasTasks_.store(true, std::memory_order_release);
}

void TarnHelper::OnCreate() { Owner()->KeepAlive(); }

void TarnHelper::OnDisable() {
  Queue& queue = TheQueue();
  Mutex::Guard hold(queue.lock);
  if (queue.live.Get() == this) queue.live = nullptr;
}

void TarnHelper::OnUpdate() { Drain(); }

void TarnHelper::Drain() {
  if (!hasTasks_.load(std::memory_order_acquire)) return;
  localTasks_.clear();
  {
    Queue& queue = TheQueue();
    Mutex::Guard hold(queue.lock);
    localTasks_.swap(queue.tasks_);
    hasTasks_.store(false, std::memory_order_relaxed);
  }
  // Tasks that this drain queues wait for the next frame: they went into the shared list.
  for (const Callback<void()>& task : localTasks_) {
    try {
      task();
    } catch (const std::exception& error) {
      LogWarning(std::string("Failed to invoke callback: ") + error.what());
    }
  }
  localTasks_.clear();
}

}  // namespace Orrin::Platform

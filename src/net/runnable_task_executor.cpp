/*
 * Shares the frame among HTTP routines: `AddTask` appends an entry, and `OnUpdate` resumes a
 * bounded number of entries from `curNode` on, dropping those that end or throw. `curNode`
 * persists between frames, so the turns go round the list. `OnCreate` makes sure the single
 * instance exists and hands this executor to `CHttp`.
 */
#include "net/runnable_task_executor.h"

#include "base/string_ex.h"
#include "core/log.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/time.h"
#include "net/http_front_door.h"
#include "net/http_range_request.h"

namespace Orrin::Base {

RunableTaskExecutor::RunableTaskExecutor() : curNode(ieContainer.end()) {}
RunableTaskExecutor::~RunableTaskExecutor() = default;

Ref<RunableTaskExecutor> RunableTaskExecutor::Getinstance() {
  HOOK_STATIC(Getinstance);
  if (!_initialized) Initialize();
  return _instance;
}

void RunableTaskExecutor::Initialize() {
  HOOK_STATIC(Initialize);
  if (_initialized) return;
  // Set before the component is added: if adding it runs `OnCreate` at once, the nested
  // `Initialize` returns here instead of starting over.
  _initialized = true;
  const std::string name = "RunableTaskExecutor";
  Ref<Engine::SceneObject> holder = Engine::Scene::FindObject(name);
  if (!holder) holder = New<Engine::SceneObject>(name);
  Ref<RunableTaskExecutor> executor = holder->FindComponent<RunableTaskExecutor>();
  if (!executor) executor = holder->AddComponent<RunableTaskExecutor>();
  _instance = executor;
  holder->KeepAlive();
}

void RunableTaskExecutor::OnCreate() {
  HOOK(OnCreate);
  Initialize();
  CHttp::GetInstance()->Create(Ref<IRunnableTaskExecutor>(this));
}

void RunableTaskExecutor::AddTask(const Ref<IRunnableTask>& task) {
  HOOK(AddTask, task);
  HttpRoutine routine = task->OnExcute();
  ieContainer.push_back({task, std::move(routine)});
}

void RunableTaskExecutor::SetMaxConcurrent(int32_t v) {
  HOOK(SetMaxConcurrent, v);
  mConcurrentCount = v;
}

int32_t RunableTaskExecutor::GetCount() {
  HOOK(GetCount);
  return static_cast<int32_t>(ieContainer.size());
}

void RunableTaskExecutor::OnUpdate() {
  HOOK(OnUpdate);
  StringEx::frameCount = static_cast<int32_t>(Engine::Time::FrameCount());
  StringEx::realtimeSinceStartup = Engine::Time::Real();
  // With 25 lasting routines and a limit of 10, the frames take 10, 10, then the last 5 and the
  // first 5. The cap at the list's size keeps a routine from running twice in one frame.
  const auto n = std::min<size_t>(mConcurrentCount < 0 ? 0 : static_cast<size_t>(mConcurrentCount), ieContainer.size());
  for (size_t i = 0; i < n; ++i) {
    if (curNode == ieContainer.end()) curNode = ieContainer.begin();
    if (curNode == ieContainer.end()) return;
    bool alive = false;
    try {
      // `alive` stays false when the routine throws, so a failed one is erased like a finished
      // one.
      alive = curNode->routine.Step();
    } catch (const std::exception& failure) {
      LogError(Detail::DescribeFailure(failure));
    }
    // Moves on before the erase, which invalidates only iterators to the erased node.
    const auto current = curNode++;
    if (!alive) ieContainer.erase(current);
  }
}

void RunableTaskExecutor::OnDestroy() {
  HOOK(OnDestroy);
  // An entry ends its routine before its task, and the task may hold this executor: the list goes after the move.
  std::list<Entry> tasks = std::move(ieContainer);
  ieContainer.clear();
  curNode = ieContainer.end();
}

}  // namespace Orrin::Base
